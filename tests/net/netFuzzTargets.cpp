// Fuzz targets of the connection layer, one source for three programs:
//   net_packet (FUZZ_NET_PACKET):       input = 1 byte choosing the receiving
//       end (bit 0: the client end), then a whole connection packet
//   net_events (FUZZ_NET_EVENTS):       input = 1 byte of end flags (bit 0:
//       client end, bit 1: receives ghosts), then an event section
//   net_handshake (FUZZ_NET_HANDSHAKE): input = 1 byte of set-up (bit 0: put
//       the right digest into a connect request, bit 1: put the pending
//       connection's sequence after the type byte, bit 2: come from the
//       pending connection's server), then one datagram
// Seeds are packets, sections and datagrams our own connections write.
#include <string>
#include <vector>

#include "core/bitStream.h"
#include "fuzzTarget.h"
#include "game/netTest.h"
#include "game/remoteCommand.h"
#include "net/fileDownload.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "platform/platform.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"
#include "support/connectionPair.h"
#include "support/testSupport.h"

namespace
{
typedef std::vector<U8> Bytes;

/// Keeps the packets it would send instead of sending them.
class CapturingConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   std::vector<Bytes> captured;
   // Copies the bytes written so far, because the stream's buffer is not kept here, and reports
   // NoError so that the sender goes on as if the packet had left. fuzzSeeds reads the copies back
   // in the order they were sent.
   Net::Error transmitPacket(BitStream* stream) override
   {
      captured.emplace_back(stream->getBuffer(), stream->getBuffer() + stream->getPosition());
      return Net::NoError;
   }
   DECLARE_CONOBJECT(CapturingConnection);
};
} // namespace
IMPLEMENT_CONOBJECT(CapturingConnection);
IMPLEMENT_REMOTE_CREATION(CapturingConnection);

namespace
{
// Runs its body once per process, since fuzzOne is called for many inputs in a row and the
// console, string table and Sim are shared by them all. Both fuzzOne and fuzzSeeds have to call it
// before they touch a connection.
void setUp()
{
   static bool done = false;
   if (done)
      return;
   done = true;
   testSupport::startConsole();
   NetStringTable::create();
   Sim::init();
}

[[maybe_unused]] void deleteConnections()
{
   // Takes the list's head afresh on each turn instead of walking on from a deleted connection.
   // The loop ends because a deleted connection leaves the list, even if deleting one end takes
   // others with it.
   while (NetConnection* connection = NetConnection::getConnectionList())
      connection->deleteObject();
   // The last error is shared state, so an error left by one input would otherwise still stand
   // when the next one starts.
   NetConnection::clearLastError();
}

[[maybe_unused]] void checkBounds(NetConnection* connection)
{
   // Accepts null, because callers pass a SimObjectPtr that turns null if the connection was
   // deleted while reading. A count of 126 still passes and 127 fails.
   if (connection && connection->getWaitingEventCount() > 126)
      fuzzFail("more ordered events wait than the receive window holds");
}

[[maybe_unused]] void checkNoNotesLeft()
{
   // The count covers the whole process, so this check makes sense only after the connections of
   // the input have been deleted.
   if (NetEventNote::getLiveCount() != 0)
      fuzzFail("event notes outlive their connections");
   // A ghost made by an event must leave the scene with its connection.
   if (gClientContainer.getFirstObject() || gServerContainer.getFirstObject())
      fuzzFail("scene objects outlive their connections");
}

/// Events of every transport kind and a remote command, posted on sender.
[[maybe_unused]] void postAssortedEvents(NetConnection* sender)
{
   const U32 tag = NetStringTable::get()->addString("Jump");
   char command[16];
   // Writes the byte 1 and then the tag's number in decimal, so tag 5 gives the two characters
   // \x01 and 5. The escape ends at the percent sign, which is no hex digit. The longest U32 has
   // 10 digits, which makes 12 bytes with the terminator, so 16 are enough.
   dSprintf(command, sizeof(command), "\x01%u", tag);
   const char* argv[] = {command, "high", "-2147483648", "12"};
   sendRemoteCommand(sender, 4, argv);
   // Undoes addString so that repeated calls do not pile up references. It has to follow
   // sendRemoteCommand, which is handed the tag's number and not its text.
   NetStringTable::get()->removeString(tag);
   sender->postNetEvent(new SimpleMessageEvent("hello there"));
   sender->sendConnectionMessage(NetConnection::FileDownloadSizeMessage, 130);
   // The 60 bytes not listed are zero, so the whole chunk is defined and the seeds come out the
   // same on each run.
   const U8 chunk[63] = {1, 2, 3};
   sender->postNetEvent(new FileChunkEvent(chunk, 63));
   sender->postNetEvent(new FileDownloadRequestEvent(std::vector<std::string>{"a.png", "b/c.dts"}));
   SimpleMessageEvent* unordered = new SimpleMessageEvent("unordered");
   // Has to be set before the post, which hands the event over to the connection.
   unordered->mGuaranteeType = NetEvent::Unguaranteed;
   sender->postNetEvent(unordered);
}

/// A fresh pair of capturing ends; the first packets each end writes.
struct CapturedPair
{
   CapturingConnection* client = nullptr;
   CapturingConnection* server = nullptr;
};

[[maybe_unused]] CapturedPair capturedPair()
{
   CapturingConnection* client = new CapturingConnection;
   client->registerObject();
   client->connectLocal();
   // The cast is unchecked. It relies on connectLocal making the server end of the same class as
   // the client end.
   CapturingConnection* server = static_cast<CapturingConnection*>(NetConnection::getLocalClientConnection());
   client->setTranslatesStrings(true);
   server->setTranslatesStrings(true);
   return {client, server};
}

// Builds an input in the layout fuzzOne takes apart: data[0] is the set-up byte and the body
// starts at data[1].
Bytes withSetUp(U8 setUpByte, const Bytes& body)
{
   return joinSeed({setUpByte}, body.data(), body.size());
}
} // namespace

#if defined(FUZZ_NET_PACKET)

int fuzzOne(const U8* data, size_t size)
{
   setUp();
   if (size < 1)
      return 0;
   const testSupport::LocalPair pair = testSupport::makeLocalPair();
   if (!pair.client)
      fuzzFail("the local pair could not be made");
   NetConnection* receiver = data[0] & 1 ? pair.client : pair.server;
   receiver->setReceivesGhosts(true);
   // BitStream wants a writable buffer and data is const, so the packet is copied. The copy has
   // the exact size of the input, and an input of one byte gives an empty packet.
   Bytes packet(data + 1, data + size);
   BitStream stream(packet.data(), S32(packet.size()));
   // Receiving a packet may delete the receiver. This pointer then becomes null, where the raw one
   // would dangle.
   SimObjectPtr<NetConnection> alive = receiver;
   receiver->receivePacket(&stream);
   checkBounds(alive);
   deleteConnections();
   checkNoNotesLeft();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   setUp();
   // The loop value doubles as the set-up byte: 0 has the server end receive what the client
   // wrote, 1 the other way round.
   for (U8 toClient = 0; toClient < 2; toClient++)
   {
      CapturedPair pair = capturedPair();
      CapturingConnection* sender = toClient ? pair.server : pair.client;
      postAssortedEvents(sender);
      if (toClient)
      {
         SimpleNetObject* object = new SimpleNetObject;
         object->registerObject();
         sender->ghostObject(object);
         sender->sendNextPacket();
         // Deleted between the two sends, so the first packet is written while the object exists
         // and the second after it is gone.
         object->deleteObject();
      }
      else
         sender->sendNextPacket();
      sender->sendNextPacket();
      for (size_t i = 0; i < sender->captured.size(); i++)
         seeds.add(std::string(toClient ? "to_client" : "to_server") + std::to_string(i),
                   withSetUp(toClient, sender->captured[i]));
      deleteConnections();
   }
}

#elif defined(FUZZ_NET_EVENTS)

int fuzzOne(const U8* data, size_t size)
{
   setUp();
   if (size < 1)
      return 0;
   NetConnection* connection = new NetConnection;
   connection->registerObject();
   connection->setTranslatesStrings(true);
   if (data[0] & 1)
      connection->setTypeFlag(NetConnection::ConnectionToServer);
   connection->setReceivesGhosts(data[0] & 2);
   Bytes section(data + 1, data + size);
   BitStream stream(section.data(), S32(section.size()));
   SimObjectPtr<NetConnection> alive = connection;
   connection->readEvents(&stream);
   checkBounds(alive);
   // Reading may already have deleted the connection, and a second delete would touch freed
   // memory.
   if (!alive.isNull())
      connection->deleteObject();
   NetConnection::clearLastError();
   checkNoNotesLeft();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   setUp();
   // The four values cover both flag bits in every combination. The events posted are the same
   // each time, so only the receiving end's set-up differs.
   for (U8 flags = 0; flags < 4; flags++)
   {
      NetConnection* writer = new NetConnection;
      writer->registerObject();
      writer->setTranslatesStrings(true);
      postAssortedEvents(writer);
      U8 buffer[4096];
      BitStream stream(buffer, sizeof(buffer));
      NetConnection::SentPacketNote note;
      writer->writeEvents(&stream, &note);
      seeds.add("section" + std::to_string(flags), withSetUp(flags, Bytes(buffer, buffer + stream.getPosition())));
      // Reports the section as delivered, which settles the events recorded in the note before the
      // note and the writer go away.
      writer->eventsReceived(&note);
      writer->deleteObject();
   }
}

#else // FUZZ_NET_HANDSHAKE

namespace
{
const NetAddress PendingServer = testSupport::loopbackAddress(2, 28000);
const NetAddress Stranger = testSupport::loopbackAddress(3, 40000);

/// A handshake datagram: the type byte, a sequence, then the rest.
struct Datagram
{
   U8 buffer[512] = {};
   BitStream stream{buffer, sizeof(buffer)};
   explicit Datagram(U8 type, U32 sequence)
   {
      stream.write(1, &type);
      stream.write(4, &sequence);
   }
   Datagram& u32(U32 value)
   {
      stream.write(4, &value);
      return *this;
   }
   Bytes bytes() const { return Bytes(buffer, buffer + stream.getPosition()); }
};
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   setUp();
   if (size < 2)
      return 0;
   NetInterface* net = NetInterface::get();
   net->setAllowsConnections(true);
   Platform::advanceTime(1000);

   testSupport::TestConnection* pending = new testSupport::TestConnection;
   pending->registerObject();
   pending->setNetAddress(PendingServer);
   net->startConnection(pending);
   SimObjectPtr<NetConnection> pendingAlive = pending;

   Bytes datagram(data + 1, data + size);
   const NetAddress& from = data[0] & 4 ? PendingServer : Stranger;
   // Five bytes are the type and the sequence; a shorter datagram has no room for the patch and
   // goes in as it is.
   if ((data[0] & 2) && datagram.size() >= 5)
   {
      const U32 sequence = pending->getHandshakeSequence();
      dMemcpy(&datagram[1], &sequence, 4);
   }
   // 21 bytes are 1 of type, 4 of sequence and 16 of digest. The sequence is read back from the
   // datagram after the patch above, so the digest matches even with both bits set. Random input
   // would hardly ever hit a matching digest by itself.
   if ((data[0] & 1) && datagram.size() >= 21)
   {
      U32 sequence;
      dMemcpy(&sequence, &datagram[1], 4);
      U32 digest[4];
      net->computeConnectDigest(from, sequence, digest);
      dMemcpy(&datagram[5], digest, sizeof(digest));
   }
   net->processPacket(from, datagram.data(), U32(datagram.size()));

   // Has to run before the clean-up below, while a connection made by the datagram is still
   // listed. The walk takes in the pending connection too if it is listed, so its class must allow
   // remote creation as well.
   for (NetConnection* walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      if (!NetConnection::allowsRemoteCreation(walk->getClassRep()))
         fuzzFail("a handshake made a connection of a class peers may not create");
   if (!pendingAlive.isNull())
      pending->deleteObject();
   deleteConnections();
   // Deleting a connection must also take it out of the interface's pending list, or later packets
   // could reach a dead object.
   if (net->getPendingConnectionCount() != 0)
      fuzzFail("a deleted connection is still pending");
   checkNoNotesLeft();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   setUp();
   testSupport::TestConnection sample;
   U8 requestBuffer[256] = {};
   BitStream request(requestBuffer, sizeof(requestBuffer));
   request.writeString("TestConnection");
   sample.writeConnectRequest(&request);
   const Bytes requestTail(requestBuffer, requestBuffer + request.getPosition());

   seeds.add("challenge_request", withSetUp(0, Datagram(NetInterface::ConnectChallengeRequest, 7).bytes()));
   Datagram connect(NetInterface::ConnectRequest, 7);
   // Four zero words hold the place of the digest at bytes 5 to 20. The set-up byte 1 makes
   // fuzzOne overwrite them with the right one for sequence 7.
   connect.u32(0).u32(0).u32(0).u32(0);
   connect.stream.write(U32(requestTail.size()), requestTail.data());
   seeds.add("connect_request", withSetUp(1, connect.bytes()));
   // Set-up byte 6 is bits 1 and 2: the datagram comes from the pending server, and the sequence 0
   // written here is replaced by the pending one.
   seeds.add("challenge_response",
             withSetUp(6, Datagram(NetInterface::ConnectChallengeResponse, 0).u32(1).u32(2).u32(3).u32(4).bytes()));
   Datagram reject(NetInterface::ConnectReject, 0);
   reject.stream.writeString("Server full");
   seeds.add("connect_reject", withSetUp(6, reject.bytes()));
   seeds.add("connect_accept", withSetUp(6, Datagram(NetInterface::ConnectAccept, 0).bytes()));
   Datagram disconnect(NetInterface::Disconnect, 0);
   disconnect.stream.writeString("bye");
   seeds.add("disconnect", withSetUp(6, disconnect.bytes()));
   seeds.add("info", withSetUp(0, Bytes{20, 1, 2, 3}));
   // Set-up byte 4 picks the pending server as the source but leaves the sequence bytes untouched.
   seeds.add("data_packet", withSetUp(4, Bytes{0x01, 0x02, 0x00, 0x00, 0x00}));
}

#endif
