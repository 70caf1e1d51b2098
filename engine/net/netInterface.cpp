/*
 * Sorts incoming datagrams by their first byte, runs both ends of the connection handshake and
 * drives sending and timeouts. A client attempt sits in the pending list from startConnection
 * until an accept, a reject or too many sends takes it out. The answering side stores nothing per
 * client until a connect request brings back a digest that it can recompute from the key. The send
 * helpers fill one shared packet stream, so each packet is begun, written and sent before the
 * next. Passes that can run scripts collect connection ids first and look each one up again before
 * use.
 */
#include "net/netInterface.h"

#include <vector>

#include "console/console.h"
#include "core/bitStream.h"
#include "net/netConnection.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "sim/simBase.h"

namespace
{
NetInterface gNetInterface;

constexpr U32 DigestWords = 4;

U32 now() { return Platform::getVirtualMilliseconds(); }

// Zeroes value first, so a failed read does not leave the caller's variable uninitialised. The
// result comes from the stream's error flag, which is how the handlers notice a datagram that ends
// too early.
bool readU32(BitStream* stream, U32& value)
{
   value = 0;
   stream->read(sizeof(value), &value);
   return !stream->getErrorFlag();
}

void writeU32(BitStream* stream, U32 value) { stream->write(sizeof(value), &value); }

/// The shared packet stream with the handshake packet's type byte written.
BitStream* startPacket(NetInterface::PacketType type)
{
   // This is the one shared stream, and sendPacketStream is later called without naming a stream.
   // A second startPacket before that send would disturb the packet being built.
   BitStream* stream = BitStream::getPacketStream();
   const U8 byte = type;
   stream->write(1, &byte);
   return stream;
}

/// Words from the system's random source; taken from the journal while one
/// plays back, and written to it while one is recorded, so runs replay.
bool drawRandomWords(U32* words, U32 count)
{
   // With no Game object the words come straight from the system and nothing is journaled. The
   // read and write loops both go one word at a time in the same order, which playback depends on.
   // On a false return, words may be partly filled and must not be used.
   if (Game && Game->isJournalReading())
   {
      for (U32 i = 0; i < count; i++)
         if (!Game->journalRead(&words[i]))
            return false;
      return true;
   }
   if (!Platform::getSystemRandomBytes(words, count * sizeof(U32)))
      return false;
   if (Game && Game->isJournalWriting())
      for (U32 i = 0; i < count; i++)
         Game->journalWrite(words[i]);
   return true;
}

U32 ipWord(const NetAddress& address)
{
   return U32(address.netNum[0]) | U32(address.netNum[1]) << 8 | U32(address.netNum[2]) << 16 |
          U32(address.netNum[3]) << 24;
}

// Needs bits from 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value. The shift table only holds 4 to 23.
U32 rotateLeft(U32 value, U32 bits) { return (value << bits) | (value >> (32 - bits)); }

const U32 Md5Sines[64] = {
   0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
   0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
   0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
   0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
   0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
   0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
   0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
   0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
/// Rotation of each round's four steps.
const U32 Md5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
} // namespace

// Handles exactly one block and adds no padding or length, so the result differs from the MD5 of
// the same 64 bytes as a message. Both ends of a comparison must come from this function.
void netMD5Block(const U32 block[16], U32 digest[4])
{
   const U32 start[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
   U32 a = start[0], b = start[1], c = start[2], d = start[3];
   for (U32 i = 0; i < 64; i++)
   {
      // Each round covers 16 steps and picks its own mixing function and block word order. Step 17
      // is in round 1: word (5 * 17 + 1) % 16 = 6, rotation Md5Shifts[1][1] = 9. Step 35 is in
      // round 2: word (3 * 35 + 5) % 16 = 14, rotation Md5Shifts[2][3] = 23.
      const U32 round = i / 16;
      U32 f;
      U32 word;
      switch (round)
      {
      case 0:
         f = (b & c) | (~b & d);
         word = i;
         break;
      case 1:
         f = (d & b) | (~d & c);
         word = (5 * i + 1) % 16;
         break;
      case 2:
         f = b ^ c ^ d;
         word = (3 * i + 5) % 16;
         break;
      default:
         f = c ^ (b | ~d);
         word = (7 * i) % 16;
         break;
      }
      // The sum must be taken before the four variables shift along, since it uses the old a and
      // an f made from the old b, c and d. Overflow wraps modulo 2^32, as the algorithm requires.
      const U32 sum = f + a + Md5Sines[i] + block[word];
      a = d;
      d = c;
      c = b;
      b = b + rotateLeft(sum, Md5Shifts[round][i % 4]);
   }
   digest[0] = start[0] + a;
   digest[1] = start[1] + b;
   digest[2] = start[2] + c;
   digest[3] = start[3] + d;
}

NetInterface* NetInterface::get() { return &gNetInterface; }

// The static start is set by the first call and kept for the process, so later attempts get larger
// numbers as the clock advances. handleConnectRequest relies on that growth to tell a newer
// attempt from an older one. Two calls within the same millisecond return the same value.
U32 NetInterface::newHandshakeSequence()
{
   // 31 random bits leave room for about 24 days of virtual time before
   // the sequence would wrap and stop growing.
   static const U32 start = [] {
      U32 word = 0;
      // If no random word can be had, the real clock times a large odd constant stands in, so a
      // connection attempt can still start.
      if (!drawRandomWords(&word, 1))
         word = Platform::getRealMilliseconds() * 2654435761u;
      return word & 0x7FFFFFFFu;
   }();
   return start + now();
}

// Draws the key on first need and then keeps it, because a new key would make digests already
// handed out fail their check. After a failed draw the flag stays false, so the next challenge
// request tries again.
void NetInterface::ensureConnectKey()
{
   if (mConnectKeyReady)
      return;
   mConnectKeyReady = drawRandomWords(mConnectKey, ConnectKeyWords);
   if (!mConnectKeyReady)
      Con::errorf("NetInterface: the system's random source failed; connect requests are not answered.");
}

void NetInterface::computeConnectDigest(const NetAddress& address, U32 sequence, U32 digest[4])
{
   // Words 0 to 3 identify the attempt and words 4 to 15 hold the 12 key words, which fills the
   // block exactly; a larger ConnectKeyWords would write past its end. The port is included, so a
   // digest issued to one port does not match a request from another port of the same host.
   U32 block[16] = {U32(address.type), ipWord(address), address.port, sequence};
   for (U32 i = 0; i < ConnectKeyWords; i++)
      block[4 + i] = mConnectKey[i];
   netMD5Block(block, digest);
}

// ---- rate limits --------------------------------------------------------------------------------

namespace
{
bool sameHost(const NetAddress& a, const NetAddress& b) { return a.type == b.type && ipWord(a) == ipWord(b); }

void printLeftOutConnectRequests(const NetAddress& host, U32 leftOut)
{
   const U8* n = host.netNum;
   Con::printf("Got Connect Request: %u more from %d.%d.%d.%d left out", leftOut, n[0], n[1], n[2], n[3]);
}
} // namespace

bool HostRateLimiter::admit(const NetAddress& address, U32 now, LeftOutReport report)
{
   // The multiplication spreads the address bits and the shift keeps the top 8, giving a slot from
   // 0 to 255. Different hosts can land on one slot, hence the sameHost test below.
   Window& window = mWindows[(ipWord(address) * 2654435761u >> 24) % Slots];
   // The unsigned difference stays right when the clock wraps. A window started at 5000 still
   // counts at 5999 and is replaced at 6000.
   if (!window.used || !sameHost(window.host, address) || now - window.start >= WindowMs)
   {
      // The old host and its count must be reported before the window is overwritten, or they are
      // lost. Without a report function the refusals are dropped silently, as happens for
      // challenge replies.
      if (window.used && window.leftOut > 0 && report)
         report(window.host, window.leftOut);
      window = Window{address, true, now, 0, 0};
   }
   // With a limit of 4, the first four calls in a window pass and raise count to 4; the fifth is
   // refused and makes leftOut 1.
   if (window.count >= mPerSecond)
   {
      window.leftOut++;
      return false;
   }
   window.count++;
   return true;
}

// Covers hosts that went quiet, whose windows admit would not visit again. Clearing leftOut keeps
// a later admit on the slot from reporting the same refusals twice.
void HostRateLimiter::reportEnded(U32 now, LeftOutReport report)
{
   for (Window& window : mWindows)
      if (window.used && window.leftOut > 0 && now - window.start >= WindowMs)
      {
         report(window.host, window.leftOut);
         window.leftOut = 0;
      }
}

// ---- dispatch -------------------------------------------------------------------------------

void NetInterface::processPacketReceiveEvent(const PacketReceiveEvent* event)
{
   // The event's size includes its header, so a smaller value would make the subtraction below
   // yield a bogus payload length.
   if (event->size < PacketReceiveEvent::HeaderSize)
      return;
   processPacket(event->sourceAddress, event->data, event->size - PacketReceiveEvent::HeaderSize);
}

void NetInterface::processPacket(const NetAddress& address, const U8* data, U32 size)
{
   if (size == 0)
      return;
   BitStream stream(const_cast<U8*>(data), S32(size));
   // Only peeks at the byte, so a connection receives the stream from its very start. The
   // handshake path reads the type byte off first, and its handlers begin at the sequence.
   if (data[0] & 1)
   {
      if (NetConnection* connection = NetConnection::findConnection(address))
         connection->receivePacket(&stream);
      return;
   }
   U8 type = 0;
   stream.read(1, &type);
   if (type <= LastInfoPacket)
   {
      handleInfoPacket(address, type, &stream);
      return;
   }
   // The handshake packets; every other even type is ignored.
   static const struct
   {
      PacketType type;
      void (NetInterface::*handle)(const NetAddress&, BitStream*);
   } Handlers[] = {
      {ConnectChallengeRequest, &NetInterface::handleChallengeRequest},
      {ConnectChallengeResponse, &NetInterface::handleChallengeResponse},
      {ConnectRequest, &NetInterface::handleConnectRequest},
      {ConnectReject, &NetInterface::handleConnectReject},
      {ConnectAccept, &NetInterface::handleConnectAccept},
      {Disconnect, &NetInterface::handleDisconnect},
   };
   for (const auto& handler : Handlers)
      if (handler.type == type)
         (this->*handler.handle)(address, &stream);
}

// ---- the client's side of the handshake --------------------------------------------------------

NetConnection* NetInterface::findPendingConnection(const NetAddress& address, U32 sequence) const
{
   // Address and sequence must both match, so a late answer to an earlier attempt at the same
   // server finds nothing and is ignored.
   for (U32 i = 0; i < mPendingConnections.size(); i++)
   {
      NetConnection* connection = mPendingConnections[i];
      if (NetCompareAddresses(connection->getNetAddress(), address) && connection->getHandshakeSequence() == sequence)
         return connection;
   }
   return nullptr;
}

void NetInterface::removePendingConnection(NetConnection* connection)
{
   const S32 index = mPendingConnections.indexOf(connection);
   if (index >= 0)
      mPendingConnections.erase(U32(index));
}

void NetInterface::startConnection(NetConnection* connection)
{
   Con::printf("Adding a pending connection");
   // Removing first keeps a restarted connection from appearing twice in the list. An absent
   // connection is simply ignored.
   removePendingConnection(connection);
   mPendingConnections.push_back(connection);
   // Must be reset before the send below, which raises it to 1. checkTimeouts judges the attempt
   // by this count.
   connection->mConnectSendCount = 0;
   const U32 sequence = newHandshakeSequence();
   connection->setHandshakeSequence(sequence);
   connection->setAttemptSequence(sequence);
   connection->setTypeFlag(NetConnection::ConnectionToServer);
   connection->setConnectionState(NetConnection::ChallengeSent);
   sendChallengeRequest(connection);
}

void NetInterface::sendChallengeRequest(NetConnection* connection)
{
   Con::printf("Sending Connect challenge Request");
   BitStream* stream = startPacket(ConnectChallengeRequest);
   writeU32(stream, connection->getHandshakeSequence());
   connection->mConnectSendCount++;
   connection->mConnectLastSendTime = now();
   BitStream::sendPacketStream(connection->getNetAddress());
}

void NetInterface::sendConnectRequest(NetConnection* connection)
{
   // The order written here is what handleConnectRequest reads: sequence, four digest words, class
   // name, then the connection's own data. Changing one side means changing the other.
   BitStream* stream = startPacket(ConnectRequest);
   writeU32(stream, connection->getHandshakeSequence());
   for (U32 i = 0; i < DigestWords; i++)
      writeU32(stream, connection->getConnectDigest()[i]);
   stream->writeString(connection->getClassName());
   connection->writeConnectRequest(stream);
   connection->mConnectSendCount++;
   connection->mConnectLastSendTime = now();
   BitStream::sendPacketStream(connection->getNetAddress());
}

void NetInterface::handleChallengeResponse(const NetAddress& address, BitStream* stream)
{
   Con::printf("Got Connect challenge Response");
   U32 sequence;
   if (!readU32(stream, sequence))
      return;
   NetConnection* connection = findPendingConnection(address, sequence);
   // A repeated challenge response arrives when the state is already RequestSent and stops here,
   // so it neither resets the send count nor triggers another request.
   if (!connection || connection->getConnectionState() != NetConnection::ChallengeSent)
      return;
   U32 digest[DigestWords];
   for (U32& word : digest)
      if (!readU32(stream, word))
         return;
   // The digest is stored so that checkTimeouts can resend the request without a new challenge.
   // The count restarts because each state has its own allowance of sends.
   connection->setConnectDigest(digest);
   connection->setConnectionState(NetConnection::RequestSent);
   connection->mConnectSendCount = 0;
   Con::printf("Sending Connect Request");
   sendConnectRequest(connection);
}

void NetInterface::handleConnectAccept(const NetAddress& address, BitStream* stream)
{
   U32 sequence;
   if (!readU32(stream, sequence))
      return;
   NetConnection* connection = findPendingConnection(address, sequence);
   if (!connection || connection->getConnectionState() != NetConnection::RequestSent)
      return;
   const char* error = nullptr;
   // The error flag is tested after the connection has read its part, so a truncated accept also
   // counts as a failure. error may still be null then, which is why an empty text is passed on.
   const bool accepted = connection->readConnectAccept(stream, &error) && !stream->getErrorFlag();
   removePendingConnection(connection);
   if (!accepted)
   {
      connection->onAcceptFailed(error ? error : "");
      connection->deleteObject();
      return;
   }
   connection->setTypeFlag(NetConnection::NetworkConnection);
   connection->onEstablished(true);
   connection->markEstablished();
   connection->setAttemptSequence(sequence);
}

void NetInterface::handleConnectReject(const NetAddress& address, BitStream* stream)
{
   U32 sequence;
   if (!readU32(stream, sequence))
      return;
   NetConnection* connection = findPendingConnection(address, sequence);
   if (!connection || (connection->getConnectionState() != NetConnection::ChallengeSent &&
                       connection->getConnectionState() != NetConnection::RequestSent))
      return;
   removePendingConnection(connection);
   char reason[ReasonSize];
   stream->readString(reason);
   // An unreadable reason still ends the attempt, just with an empty text.
   if (stream->getErrorFlag())
      reason[0] = 0;
   connection->onRejected(reason);
   connection->deleteObject();
}

// ---- the server's side ------------------------------------------------------------------------

void NetInterface::handleChallengeRequest(const NetAddress& address, BitStream* stream)
{
   U32 sequence;
   // The sequence is read first, so a datagram too short to hold one does not use up the host's
   // allowance.
   if (!readU32(stream, sequence) || !mChallengeReplies.admit(address, now()))
      return;
   char text[Net::AddressTextSize];
   NetAddressToString(address, text, sizeof(text));
   Con::printf("Got Connect challenge Request from %s", text);
   if (!mAllowConnections)
      return;
   ensureConnectKey();
   if (!mConnectKeyReady)
      return;
   U32 digest[DigestWords];
   computeConnectDigest(address, sequence, digest);
   BitStream* reply = startPacket(ConnectChallengeResponse);
   writeU32(reply, sequence);
   for (U32 word : digest)
      writeU32(reply, word);
   BitStream::sendPacketStream(address);
}

void NetInterface::sendConnectAccept(NetConnection* connection)
{
   BitStream* stream = startPacket(ConnectAccept);
   writeU32(stream, connection->getHandshakeSequence());
   connection->writeConnectAccept(stream);
   BitStream::sendPacketStream(connection->getNetAddress());
}

void NetInterface::sendConnectReject(NetConnection* connection, const char* reason)
{
   BitStream* stream = startPacket(ConnectReject);
   writeU32(stream, connection->getHandshakeSequence());
   stream->writeString(reason);
   BitStream::sendPacketStream(connection->getNetAddress());
}

void NetInterface::handleConnectRequest(const NetAddress& address, BitStream* stream)
{
   if (!mAllowConnections)
      return;
   // Every request is handled; a flood only costs one line per host and second beyond the few.
   if (mConnectRequestLines.admit(address, now(), printLeftOutConnectRequests))
      Con::printf("Got Connect Request");
   U32 sequence;
   if (!readU32(stream, sequence))
      return;
   NetConnection* existing = NetConnection::findConnection(address);
   // The same sequence means the client is repeating a request that was already accepted.
   // Answering again avoids building a second connection for it.
   if (existing && existing->getHandshakeSequence() == sequence)
   {
      // Our accept was lost.
      sendConnectAccept(existing);
      return;
   }
   U32 digest[DigestWords];
   for (U32& word : digest)
      if (!readU32(stream, word))
         return;
   // Without a key no digest was ever handed out, so there is nothing a request could match.
   if (!mConnectKeyReady)
      return;
   U32 expected[DigestWords];
   computeConnectDigest(address, sequence, expected);
   for (U32 i = 0; i < DigestWords; i++)
      if (digest[i] != expected[i])
         return;
   if (existing)
   {
      // A lower sequence belongs to an attempt older than the current connection and is dropped; a
      // higher one is a newer attempt that replaces it. With 5000 connected, 4000 is ignored and
      // 9000 deletes the old connection.
      if (existing->getHandshakeSequence() > sequence)
         return;
      existing->deleteObject();
   }

   char className[ReasonSize];
   stream->readString(className);
   if (stream->getErrorFlag())
      return;
   // Nothing of a class is built before it is known to be a connection that
   // peers may create.
   AbstractClassRep* rep = AbstractClassRep::findClassRep(className);
   if (!rep || !NetConnection::allowsRemoteCreation(rep))
      return;
   ConsoleObject* made = rep->create();
   NetConnection* connection = dynamic_cast<NetConnection*>(made);
   if (!connection)
   {
      // Also reached when create returned null, where delete does nothing.
      delete made;
      return;
   }
   if (!connection->registerObject())
   {
      delete connection;
      return;
   }
   // Address and sequence must be set before the request is read, because sendConnectReject takes
   // both from the connection.
   connection->setNetAddress(address);
   connection->setTypeFlag(NetConnection::NetworkConnection);
   connection->setHandshakeSequence(sequence);
   const char* error = nullptr;
   if (!connection->readConnectRequest(stream, &error) || stream->getErrorFlag())
   {
      // A reject goes out only when the connection gave a reason. Otherwise the client hears
      // nothing and keeps resending until its own attempt runs out.
      if (error && error[0])
         sendConnectReject(connection, error);
      connection->deleteObject();
      return;
   }
   connection->onEstablished(false);
   connection->markEstablished();
   connection->setAttemptSequence(sequence);
   sendConnectAccept(connection);
}

// ---- either side --------------------------------------------------------------------------------

void NetInterface::sendDisconnectPacket(NetConnection* connection, const char* reason)
{
   Con::printf("Issuing Disconnect packet.");
   BitStream* stream = startPacket(Disconnect);
   writeU32(stream, connection->getHandshakeSequence());
   stream->writeString(reason ? reason : "");
   BitStream::sendPacketStream(connection->getNetAddress());
}

void NetInterface::handleDisconnect(const NetAddress& address, BitStream* stream)
{
   NetConnection* connection = NetConnection::findConnection(address);
   if (!connection)
      return;
   U32 sequence;
   if (!readU32(stream, sequence))
      return;
   char reason[ReasonSize];
   stream->readString(reason);
   // The sequence check keeps a late disconnect from an earlier connection at this address from
   // ending the current one.
   if (stream->getErrorFlag() || sequence != connection->getHandshakeSequence())
      return;
   connection->onDisconnected(reason);
   connection->deleteObject();
}

// ---- each frame ------------------------------------------------------------------------------------

void NetInterface::checkTimeouts()
{
   const U32 time = now();
   // Checks run more than 1500 ms apart, while a resend needs over 2500 ms of silence. A packet
   // sent at 0 is passed over by a check at 1501 and resent by one at 3002.
   if (time - mLastTimeoutCheckTime <= TimeoutCheckIntervalMs)
      return;
   mConnectRequestLines.reportEnded(time, printLeftOutConnectRequests);

   // Scripts run by the hooks may delete any connection: walk ids.
   std::vector<U32> ids;
   ids.swap(mIdScratch);
   ids.clear();
   for (U32 i = 0; i < mPendingConnections.size(); i++)
      ids.push_back(mPendingConnections[i]->getId());
   for (U32 id : ids)
   {
      NetConnection* connection = dynamic_cast<NetConnection*>(Sim::findObject(id));
      // A hook run for an earlier id may have deleted this connection or taken it off the pending
      // list, so both are checked again.
      if (!connection || mPendingConnections.indexOf(connection) < 0)
         continue;
      const NetConnection::ConnectionState state = connection->getConnectionState();
      if ((state != NetConnection::ChallengeSent && state != NetConnection::RequestSent) ||
          time - connection->mConnectLastSendTime <= ConnectRetryIntervalMs)
         continue;
      // The first send makes the count 1 and four resends bring it to 5; the next check that finds
      // it overdue ends the attempt.
      if (connection->mConnectSendCount > MaxConnectSends)
      {
         connection->onConnectAttemptTimedOut();
         // The hook may already have deleted the connection, so from here the pointer is only
         // compared, until the id lookup shows that the object still exists.
         removePendingConnection(connection);
         if (Sim::findObject(id) == connection)
            connection->deleteObject();
      }
      else if (state == NetConnection::ChallengeSent)
         sendChallengeRequest(connection);
      else
         sendConnectRequest(connection);
   }
   mLastTimeoutCheckTime = time;

   ids.clear();
   for (NetConnection* walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      ids.push_back(walk->getId());
   for (U32 id : ids)
   {
      NetConnection* connection = dynamic_cast<NetConnection*>(Sim::findObject(id));
      if (connection && connection->isEstablished() && connection->checkTimeout(time))
      {
         connection->onTimedOut();
         if (Sim::findObject(id) == connection)
            connection->deleteObject();
      }
   }
   // Hands the vector back with its capacity, so the next pass can reuse the memory.
   mIdScratch.swap(ids);
}

void NetInterface::sendPackets(bool connectionsToServer)
{
   NetObject::collapseDirtyList();
   // A packet may run scripts on the other end of a local pair, and those
   // may delete connections: walk ids, not the list. (A nested pass, from
   // such a script, finds the scratch taken and uses its own.)
   std::vector<U32> ids;
   ids.swap(mIdScratch);
   ids.clear();
   for (NetConnection* walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      if (walk->isConnectionToServer() == connectionsToServer && walk->hasPeer())
         ids.push_back(walk->getId());
   for (U32 id : ids)
   {
      NetConnection* connection = dynamic_cast<NetConnection*>(Sim::findObject(id));
      // Tested again because sending to an earlier connection may have changed this one since the
      // ids were collected.
      if (connection && connection->isEstablished() && connection->hasPeer())
         connection->sendNextPacket();
   }
   mIdScratch.swap(ids);
}

// Selects connections flagged ConnectionToServer, which startConnection sets. Those made by
// handleConnectRequest do not get that flag there and go out through processServer.
void NetInterface::processClient() { sendPackets(true); }

void NetInterface::processServer() { sendPackets(false); }

// ---- console --------------------------------------------------------------------------------------

ConsoleFunction(allowConnections, void, 2, 2, "") { NetInterface::get()->setAllowsConnections(dAtob(argv[1])); }

ConsoleFunction(DNetSetLogging, void, 2, 2, "") { ConnectionProtocol::setLogging(dAtob(argv[1])); }
