// The handshake over UDP on 127.0.0.1: the program's port on one side and
// a plain socket of the test, speaking the handshake packets by hand, on the
// other. Also the datagram dispatch and the digest, without sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "connectionTestSupport.h"
#include "core/bitStream.h"
#include "net/net.h"
#include "net/netInterface.h"
#include "netTestSupport.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "sim/simBase.h"

using namespace connectionTest;

namespace
{
/// Counts its constructions; peers may not create it.
class CountingConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   // Nothing resets this count, so a test that expects 0 holds only while no code in the whole
   // test program builds one, not even directly with new.
   static inline U32 constructed = 0;
   CountingConnection() { constructed++; }
   DECLARE_CONOBJECT(CountingConnection);
};

/// Remembers how its handshake ended.
class WatchedConnection : public NetConnection
{
   typedef NetConnection Parent;

public:
   // Static, so the entries outlive the connections that wrote them: tests read them after the
   // program has deleted the object. HandshakeTest::SetUp() clears the list, and the order of the
   // entries is the order of the calls.
   static inline std::vector<std::string> endings;
   void onRejected(const char* reason) override { endings.push_back(std::string("rejected ") + reason); }
   void onConnectAttemptTimedOut() override { endings.push_back("timed out"); }
   void onDisconnected(const char* reason) override { endings.push_back(std::string("disconnected ") + reason); }
   // The flag tells the two ends apart: true for the side that called connect, false for the side
   // that was connected to.
   void onEstablished(bool isInitiator) override { endings.push_back(isInitiator ? "initiator" : "accepted"); }
   DECLARE_CONOBJECT(WatchedConnection);
};
} // namespace
// Registered by name but without IMPLEMENT_REMOTE_CREATION, unlike WatchedConnection below. That
// difference is what the test of refused class names relies on; adding the macro here would defeat
// it.
IMPLEMENT_CONOBJECT(CountingConnection);
IMPLEMENT_CONOBJECT(WatchedConnection);
IMPLEMENT_REMOTE_CREATION(WatchedConnection);

namespace
{
typedef std::vector<U8> Datagram;

/// The program's side: every datagram goes to the one NetInterface.
class InterfaceGame : public GameInterface
{
public:
   // Reached through Game->processEvents() in RawPeer::receive(), so the program handles what a
   // test sent when that test next waits for a datagram.
   void processPacketReceiveEvent(const PacketReceiveEvent* event) override
   {
      NetInterface::get()->processPacketReceiveEvent(event);
   }
};

/// A plain UDP socket of the test on 127.0.0.1.
class RawPeer
{
public:
   RawPeer()
   {
      // The port in inet stays 0, so the kernel picks a free one. Binding now, not at the first
      // send, makes the port known before any traffic, as address() and addressText() need it.
      fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in inet = {};
      inet.sin_family = AF_INET;
      inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      bind(fd, reinterpret_cast<sockaddr*>(&inet), sizeof(inet));
      port = netTest::boundPort(fd);
   }
   ~RawPeer() { close(fd); }

   // Hands the bytes to the kernel and returns without pumping the program. A test must call
   // receive() afterwards, even when it expects no answer, or the program does not get to see the
   // datagram.
   void send(const Datagram& bytes, U16 toPort) const
   {
      sockaddr_in to = {};
      to.sin_family = AF_INET;
      to.sin_port = htons(toPort);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
   }
   /// The next datagram, pumping the program meanwhile; empty after waitMs.
   Datagram receive(U32 waitMs = 2000) const
   {
      const U32 start = Platform::getRealMilliseconds();
      do
      {
         // Pumping comes before the poll, so an answer the program gives in this pass can be
         // picked up in the same pass. The do-while form pumps at least once, whatever waitMs is.
         NetProcess();
         Game->processEvents();
         pollfd poll = {fd, POLLIN, 0};
         // Waiting up to 1 ms here keeps the loop from spinning at full speed while the next pump
         // stays close.
         if (::poll(&poll, 1, 1) > 0)
         {
            U8 buffer[2048];
            // An empty datagram gives 0 and an error gives -1; both just let the wait go on. An
            // empty result of receive() therefore means that nothing with content came in time.
            const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
            if (got > 0)
               return Datagram(buffer, buffer + got);
         }
      } while (Platform::getRealMilliseconds() - start < waitMs);
      return {};
   }
   // The address under which the program sees this socket, and so the key for
   // NetConnection::findConnection().
   NetAddress address() const { return testSupport::loopbackAddress(1, port); }
   // Has to match the program's own text form of an address, prefix included, because it is
   // compared with console lines and with the result of getAddress.
   std::string addressText() const { return "IP:127.0.0.1:" + std::to_string(port); }

   int fd = -1;
   U16 port = 0;
};

/// Handshake packets as our side writes them.
class Packet
{
public:
   // The type goes in first because datagrams are dispatched by their first byte. The other
   // writers append in call order and return the packet, so a chain of calls reads like the layout
   // on the wire.
   explicit Packet(U8 type) { stream.write(1, &type); }
   Packet& u32(U32 value)
   {
      // The four bytes go in as they lie in memory, and Reader::u32() takes them out the same way.
      // No byte order is converted on either side.
      stream.write(4, &value);
      return *this;
   }
   Packet& text(const char* value)
   {
      stream.writeString(value);
      return *this;
   }
   /// What a connection of that class writes after its class name.
   Packet& requestOf(NetConnection* connection)
   {
      // The connection writes its own part, so this packet follows the class when that format
      // changes instead of repeating it here.
      connection->writeConnectRequest(&stream);
      return *this;
   }
   // Copies just the part written so far out of the 512 bytes. The copy does not depend on the
   // packet, which is often a temporary that ends with the statement.
   Datagram bytes() const { return Datagram(buffer, buffer + stream.getPosition()); }
   // Implicit on purpose: send() can take a chain of writers directly, and connectRequest() can
   // return its packet as a Datagram.
   operator Datagram() const { return bytes(); }

private:
   U8 buffer[512] = {};
   // Writes straight into buffer, so buffer has to be declared before it, and a Packet should not
   // be copied: the stream of the copy could still refer to the first one's bytes.
   BitStream stream{buffer, sizeof(buffer)};
};

/// Reads a received handshake packet.
class Reader
{
public:
   // Members are initialized in the order of their declaration, so data already owns the bytes
   // when stream takes its pointer. The pointer must come from the member, since the parameter has
   // been moved from by then.
   explicit Reader(Datagram bytes) : data(std::move(bytes)), stream(data.data(), S32(data.size())) {}
   U8 type()
   {
      // The value that remains if the read stores nothing, as with the empty datagram of a
      // receive() that ran out of time. Starting from 0 would make that look like a packet of type
      // 0.
      U8 value = 0xFF;
      stream.read(1, &value);
      return value;
   }
   U32 u32()
   {
      U32 value = 0;
      stream.read(4, &value);
      return value;
   }
   std::string text()
   {
      // readString() is given no size, so the buffer itself has to be large enough for the longest
      // string it can deliver.
      char value[256];
      stream.readString(value);
      return value;
   }
   // Meant to be asked after the last read, so that one check covers the whole row of fields, as
   // challenge() does with its sequence and four words.
   bool ok() const { return !stream.getErrorFlag(); }

private:
   Datagram data;
   BitStream stream;
};

struct Digest
{
   U32 words[4] = {};
   // Comparing the raw bytes is exact here because four U32 leave no padding between them.
   bool operator==(const Digest& other) const { return std::memcmp(words, other.words, sizeof(words)) == 0; }
};

class HandshakeTest : public ConnectionTest
{
protected:
   // Chosen once for the suite, while the socket on it is opened in SetUp() and closed in
   // TearDown() of each test.
   static inline U16 programPort = 0;
   InterfaceGame game;

   static void SetUpTestSuite()
   {
      ConnectionTest::SetUpTestSuite();
      programPort = netTest::freePort(SOCK_DGRAM);
   }
   void SetUp() override
   {
      // A fatal failure in SetUp() makes the framework skip the test body, so no test runs against
      // a port that did not open.
      ASSERT_TRUE(NetOpenPort(programPort));
      NetInterface::get()->setAllowsConnections(true);
      WatchedConnection::endings.clear();
      // A fresh second for the challenge limit.
      Platform::advanceTime(2000);
   }
   void TearDown() override
   {
      ConnectionTest::TearDown();
      // The interface is shared by the whole program. A test that switched connections off would
      // otherwise pass that on to tests outside this fixture, which do not run this SetUp().
      NetInterface::get()->setAllowsConnections(true);
      NetShutdown();
   }

   /// Asks for a challenge with sequence; the digest the program answered.
   Digest challenge(const RawPeer& peer, U32 sequence)
   {
      // Each call uses up one of the replies the program grants this address per second. A test
      // that needs more of them than ChallengeRepliesPerSecond has to advance the clock in
      // between.
      peer.send(Packet(NetInterface::ConnectChallengeRequest).u32(sequence), programPort);
      Reader reply(peer.receive());
      Digest digest;
      // These checks do not stop the caller. If no reply came they fail here and the digest is of
      // no use, so the failures that follow in the test are consequences of this one.
      EXPECT_EQ(reply.type(), NetInterface::ConnectChallengeResponse);
      EXPECT_EQ(reply.u32(), sequence);
      for (U32& word : digest.words)
         word = reply.u32();
      EXPECT_TRUE(reply.ok());
      return digest;
   }
   Datagram connectRequest(U32 sequence, const Digest& digest, const char* className)
   {
      // The order on the wire is type, sequence, the four digest words, class name and then the
      // connection's own part. The program must find the same sequence that the digest was issued
      // for.
      Packet packet(NetInterface::ConnectRequest);
      packet.u32(sequence);
      for (U32 word : digest.words)
         packet.u32(word);
      packet.text(className);
      // A plain NetConnection supplies the last part whatever className says. Requests for
      // different classes thus differ in the name alone, and a refusal can be put down to it.
      NetConnection sample;
      packet.requestOf(&sample);
      return packet;
   }
   /// A full handshake from peer with sequence; the connection the program made.
   NetConnection* connectFrom(const RawPeer& peer, U32 sequence, const char* className = "TestConnection")
   {
      const Digest digest = challenge(peer, sequence);
      peer.send(connectRequest(sequence, digest, className), programPort);
      Reader accept(peer.receive());
      EXPECT_EQ(accept.type(), NetInterface::ConnectAccept);
      EXPECT_EQ(accept.u32(), sequence);
      // Looks the connection up by the peer's address, since the accept packet does not name the
      // object. The result is null if the program made none, so callers assert on it before use.
      return NetConnection::findConnection(peer.address());
   }
};

TEST_F(HandshakeTest, AChallengedRequestMakesTheNamedConnection)
{
   RawPeer peer;
   const Digest first = challenge(peer, 1000);
   EXPECT_TRUE(challenge(peer, 1000) == first) << "the server keeps nothing: the same digest again";
   // The digest depends on the sequence: one issued for 1000 cannot be used for a request with
   // 1001.
   EXPECT_FALSE(challenge(peer, 1001) == first);
   EXPECT_TRUE(console.mentions("Got Connect challenge Request from " + peer.addressText()));

   // Sends the first digest although two more challenges came after it. A digest stays good for
   // its own sequence and is not replaced by later ones.
   peer.send(connectRequest(1000, first, "TestConnection"), programPort);
   Reader accept(peer.receive());
   EXPECT_EQ(accept.type(), NetInterface::ConnectAccept);
   EXPECT_EQ(accept.u32(), 1000u);
   EXPECT_TRUE(console.mentions("Got Connect Request"));

   NetConnection* connection = NetConnection::findConnection(peer.address());
   ASSERT_NE(connection, nullptr);
   EXPECT_STREQ(connection->getClassName(), "TestConnection");
   EXPECT_TRUE(connection->isNetworkConnection());
   EXPECT_FALSE(connection->isConnectionToServer());
   EXPECT_EQ(connection->getHandshakeSequence(), 1000u);
   EXPECT_STREQ(Con::executef(connection, 1, "getAddress"), peer.addressText().c_str());
}

TEST_F(HandshakeTest, RepeatedNewerAndOlderRequests)
{
   RawPeer peer;
   NetConnection* connection = connectFrom(peer, 1000);
   ASSERT_NE(connection, nullptr);
   // The id is kept because the object is deleted further down, when a newer request replaces it;
   // the pointer would dangle by then, while an id can still be looked up.
   const U32 id = connection->getId();
   // The same request again: our accept was lost; nothing new is made.
   peer.send(connectRequest(1000, challenge(peer, 1000), "TestConnection"), programPort);
   EXPECT_EQ(Reader(peer.receive()).type(), NetInterface::ConnectAccept);
   EXPECT_EQ(NetConnection::findConnection(peer.address())->getId(), id);

   // An older attempt is ignored.
   peer.send(connectRequest(900, challenge(peer, 900), "TestConnection"), programPort);
   // That nothing is sent can only be shown by waiting, so this costs the full 200 ms. The
   // sequence 900 is below the 1000 of the live connection, and its digest is valid, which leaves
   // age as the reason for the silence.
   EXPECT_TRUE(peer.receive(200).empty());
   EXPECT_EQ(NetConnection::findConnection(peer.address())->getId(), id);

   // A newer one replaces the connection.
   NetConnection* newer = connectFrom(peer, 2000);
   ASSERT_NE(newer, nullptr);
   EXPECT_NE(newer->getId(), id);
   // Looking for the id shows that the old object is gone altogether, not merely removed from the
   // address lookup.
   EXPECT_EQ(Sim::findObject(id), nullptr);
}

TEST_F(HandshakeTest, NothingIsAnsweredWhileConnectionsAreNotAllowed)
{
   RawPeer peer;
   // Fetched while connections are still allowed, so the request sent below is valid in every
   // other respect and its silence can only come from the switch.
   const Digest digest = challenge(peer, 5);
   Con::evaluate("allowConnections(false);");
   // Drops the line that the first challenge printed; otherwise it would satisfy the check for
   // "still logged" below.
   console.clear();
   peer.send(Packet(NetInterface::ConnectChallengeRequest).u32(6), programPort);
   EXPECT_TRUE(peer.receive(200).empty());
   EXPECT_TRUE(console.mentions("Got Connect challenge Request from")) << "still logged";
   peer.send(connectRequest(5, digest, "TestConnection"), programPort);
   EXPECT_TRUE(peer.receive(200).empty());
   EXPECT_EQ(NetConnection::findConnection(peer.address()), nullptr);
}

TEST_F(HandshakeTest, OnlyAllowedConnectionClassesAreEverBuilt)
{
   RawPeer peer;
   const Digest digest = challenge(peer, 77);
   // Each name fails in its own way, among them the base class, a connection class not opened to
   // peers, a class that is no connection and a name that is not registered. The digest is valid
   // for all of them, so the name is what stops the request.
   for (const char* className : {"NetConnection", "CountingConnection", "SimObject", "NoSuchClass", ""})
   {
      peer.send(connectRequest(77, digest, className), programPort);
      EXPECT_TRUE(peer.receive(100).empty()) << className;
   }
   EXPECT_EQ(CountingConnection::constructed, 0u) << "refused before any constructor ran";
   EXPECT_EQ(NetConnection::getConnectionList(), nullptr);
   // A wrong digest is ignored as well.
   Digest wrong = digest;
   // One flipped bit in the third word: a comparison that looked at the first word or two would
   // let this through.
   wrong.words[2] ^= 1;
   peer.send(connectRequest(77, wrong, "TestConnection"), programPort);
   EXPECT_TRUE(peer.receive(100).empty());
   EXPECT_EQ(NetConnection::getConnectionList(), nullptr);
}

TEST_F(HandshakeTest, ARefusedRequestIsRejectedWithItsReason)
{
   RawPeer peer;
   peer.send(connectRequest(8, challenge(peer, 8), "RefusingConnection"), programPort);
   Reader reject(peer.receive());
   EXPECT_EQ(reject.type(), NetInterface::ConnectReject);
   // The reject echoes the sequence before the reason, which lets the client match it to the
   // attempt it made.
   EXPECT_EQ(reject.u32(), 8u);
   EXPECT_EQ(reject.text(), "Server full");
   EXPECT_EQ(NetConnection::getConnectionList(), nullptr);
}

TEST_F(HandshakeTest, ChallengeRepliesAreLimitedPerAddressAndSecond)
{
   RawPeer peer;
   // All twenty are sent before the first pump, so they wait in the program's socket and are
   // handled together. Each has a different sequence, so the limit cannot be one per sequence.
   for (U32 i = 0; i < 20; i++)
      peer.send(Packet(NetInterface::ConnectChallengeRequest).u32(i), programPort);
   U32 replies = 0;
   // Each receive() returns one reply, and the first 300 ms without one end the count.
   while (!peer.receive(300).empty())
      replies++;
   EXPECT_EQ(replies, NetInterface::ChallengeRepliesPerSecond);
   Platform::advanceTime(1000);
   peer.send(Packet(NetInterface::ConnectChallengeRequest).u32(99), programPort);
   EXPECT_FALSE(peer.receive().empty());
}

TEST_F(HandshakeTest, ADisconnectNeedsTheHandshakeSequence)
{
   RawPeer peer;
   NetConnection* made = connectFrom(peer, 4242, "WatchedConnection");
   ASSERT_NE(made, nullptr);
   // Becomes null when the object is deleted, which makes it possible to ask afterwards whether
   // the connection still exists. The plain pointer could not tell.
   SimObjectPtr<NetConnection> connection = made;
   peer.send(Packet(NetInterface::Disconnect).u32(4241).text("guess"), programPort);
   // Called for its pumping; the result does not matter.
   peer.receive(200);
   EXPECT_FALSE(connection.isNull());
   peer.send(Packet(NetInterface::Disconnect).u32(4242).text("bye"), programPort);
   peer.receive(200);
   EXPECT_TRUE(connection.isNull());
   // Two entries and no more: the packet with 4241 neither deleted the connection nor reached
   // onDisconnected().
   EXPECT_EQ(WatchedConnection::endings, (std::vector<std::string>{"accepted", "disconnected bye"}));
}

TEST_F(HandshakeTest, TheClientSideRunsTheHandshakeAndResends)
{
   RawPeer server;
   // Accepted.
   WatchedConnection* client = new WatchedConnection;
   ASSERT_TRUE(client->registerObject());
   const std::string address = "127.0.0.1:" + std::to_string(server.port);
   Con::executef(client, 2, "connect", address.c_str());
   EXPECT_TRUE(console.mentions("Adding a pending connection"));
   EXPECT_TRUE(console.mentions("Sending Connect challenge Request"));
   Reader request(server.receive());
   ASSERT_EQ(request.type(), NetInterface::ConnectChallengeRequest);
   // The client picks the sequence, and the packets sent back to it below must carry the same
   // number to count for this attempt.
   const U32 sequence = request.u32();
   EXPECT_EQ(sequence, client->getHandshakeSequence());
   EXPECT_NE(sequence, Platform::getVirtualMilliseconds()) << "the sequence starts from a random value";
   EXPECT_EQ(client->getAttemptSequence(), sequence);

   // The digest is made up. To the client it is four opaque words that it returns unchanged, so 1
   // to 4 are enough to check value and order.
   server.send(Packet(NetInterface::ConnectChallengeResponse).u32(sequence).u32(1).u32(2).u32(3).u32(4), programPort);
   Reader connect(server.receive());
   ASSERT_EQ(connect.type(), NetInterface::ConnectRequest);
   EXPECT_EQ(connect.u32(), sequence);
   for (U32 word : {1u, 2u, 3u, 4u})
      EXPECT_EQ(connect.u32(), word);
   EXPECT_EQ(connect.text(), "WatchedConnection");
   // A second response for a connection past that state is ignored.
   server.send(Packet(NetInterface::ConnectChallengeResponse).u32(sequence).u32(9).u32(9).u32(9).u32(9), programPort);
   EXPECT_TRUE(server.receive(200).empty());

   server.send(Packet(NetInterface::ConnectAccept).u32(sequence), programPort);
   server.receive(200);
   EXPECT_TRUE(client->isEstablished());
   EXPECT_TRUE(client->isNetworkConnection());
   EXPECT_TRUE(client->isConnectionToServer());
   EXPECT_EQ(NetConnection::findConnection(server.address()), client);
   // An established connection has left the pending list, so the time-out pass no longer resends
   // or ends it.
   EXPECT_EQ(NetInterface::get()->getPendingConnectionCount(), 0u);

   // Rejected.
   RawPeer other;
   SimObjectPtr<WatchedConnection> rejected = new WatchedConnection;
   ASSERT_TRUE(rejected->registerObject());
   // Sets the address and starts the attempt directly, where the first part went through the
   // script method connect.
   rejected->setNetAddress(other.address());
   // Sequences advance with the virtual clock from the random start. Nothing has moved that clock
   // since the first attempt, so these 10 ms are the exact difference checked below.
   Platform::advanceTime(10);
   NetInterface::get()->startConnection(rejected);
   Reader second(other.receive());
   ASSERT_EQ(second.type(), NetInterface::ConnectChallengeRequest);
   const U32 secondSequence = second.u32();
   EXPECT_EQ(secondSequence, sequence + 10) << "later attempts have larger sequences";
   other.send(Packet(NetInterface::ConnectReject).u32(secondSequence).text("go away"), programPort);
   other.receive(200);
   // The program deletes a rejected connection itself after onRejected(), so the test must not
   // delete it again.
   EXPECT_TRUE(rejected.isNull());

   // Never answered: five challenge requests 2500 ms apart, then the attempt ends.
   RawPeer silent;
   SimObjectPtr<WatchedConnection> waiting = new WatchedConnection;
   ASSERT_TRUE(waiting->registerObject());
   waiting->setNetAddress(silent.address());
   NetInterface::get()->startConnection(waiting);
   U32 sent = silent.receive().empty() ? 0 : 1;
   // One step of 1501 ms stays below the 2500 ms gap and two steps, 3002 ms, pass it. Counted from
   // the last send, that gives a resend at checks 2, 4, 6 and 8 and the end at check 10; the bound
   // of 12 stops the loop if the attempt does not end.
   for (int check = 0; check < 12 && !waiting.isNull(); check++)
   {
      Platform::advanceTime(1501);
      NetInterface::get()->checkTimeouts();
      while (!silent.receive(50).empty())
         sent++;
   }
   EXPECT_TRUE(waiting.isNull());
   EXPECT_EQ(sent, 5u);
   EXPECT_EQ(WatchedConnection::endings,
             (std::vector<std::string>{"initiator", "rejected go away", "timed out"}));
}

// ---- without sockets ----------------------------------------------------------------------

/// Keeps the types that reach the info-packet hook.
class RecordingInterface : public NetInterface
{
public:
   std::vector<U32> infoTypes;
   void handleInfoPacket(const NetAddress&, U8 type, BitStream*) override { infoTypes.push_back(type); }
};

TEST_F(ConnectionTest, DatagramsAreDispatchedByTheirFirstByte)
{
   // An object of its own instead of the shared interface, so the packets below go straight into
   // processPacket() with no socket involved.
   RecordingInterface net;
   NetAddress from = {};
   from.netNum[0] = 127;
   from.netNum[3] = 1;
   from.port = 5;
   // The counter is a U32 because a U8 would wrap from 255 to 0 and the loop would not end.
   for (U32 type = 0; type < 256; type++)
   {
      // Handshake types need a sequence to act on; here they read none and do nothing.
      if (type == NetInterface::ConnectChallengeRequest || type % 2 == 1)
         continue;
      const U8 byte = U8(type);
      net.processPacket(from, &byte, 1);
   }
   std::vector<U32> expected;
   for (U32 type = 0; type <= NetInterface::LastInfoPacket; type += 2)
      expected.push_back(type);
   // Even types above LastInfoPacket were sent too, so equality also shows that they do not reach
   // the hook.
   EXPECT_EQ(net.infoTypes, expected);
   // An odd first byte is a connection packet: from an unknown address it is dropped.
   const U8 data[8] = {0x01, 0x22, 0x33};
   net.processPacket(from, data, sizeof(data));
   // With a size of 0 there is no first byte to dispatch by, although the pointer is valid.
   net.processPacket(from, data, 0);
   EXPECT_EQ(NetConnection::getConnectionList(), nullptr);
}

TEST_F(ConnectionTest, AConnectRequestFloodPrintsAFewLinesPerHostAndSecondThenTheCount)
{
   NetInterface net;
   const auto host = [](U8 last, U16 port) {
      NetAddress a = {};
      a.netNum[0] = 10;
      a.netNum[3] = last;
      a.port = port;
      return a;
   };
   // Requests without a valid digest, as a forger sends them; a new port each, as a forger picks.
   const auto flood = [&](U8 last, U32 count) {
      for (U32 i = 0; i < count; i++)
      {
         // The type and a four-byte sequence, and then the packet ends: the digest and the class
         // name are missing altogether.
         U8 request[5] = {NetInterface::ConnectRequest, U8(i), 0, 0, 0};
         net.processPacket(host(last, U16(1000 + i)), request, sizeof(request));
      }
   };
   const U32 few = NetInterface::ConnectRequestLinesPerSecond;
   Platform::advanceTime(5000);
   console.clear();
   flood(1, 20);
   flood(2, 2);
   // The hosts are counted apart: of the 20 requests from the first, few are printed, and both
   // from the second. This needs few to be at least 2.
   EXPECT_EQ(console.count("Got Connect Request"), few + 2) << console.joined();

   // Once the second is over, the time-out pass reports what was left out, once.
   Platform::advanceTime(2000);
   console.clear();
   net.checkTimeouts();
   // The whole output is compared, so it also shows that the second host, which had nothing left
   // out, gets no line.
   EXPECT_EQ(console.joined(), "Got Connect Request: " + std::to_string(20 - few) + " more from 10.0.0.1 left out");
   Platform::advanceTime(2000);
   console.clear();
   net.checkTimeouts();
   EXPECT_EQ(console.joined(), "");

   // A host's next second has its few lines again; its end, when the host
   // comes back first, is reported with its next request.
   flood(1, few + 3);
   Platform::advanceTime(1000);
   console.clear();
   flood(1, 1);
   // Of few + 3 requests 3 were left out. No time-out pass ran in between, so the next request
   // prints that count first and then its own line, as the first of a new second.
   EXPECT_EQ(console.joined(), "Got Connect Request: 3 more from 10.0.0.1 left out\nGot Connect Request");
}

TEST(NetDigest, TheCompressionFunctionIsMD5s)
{
   struct Case
   {
      const char* message;
      // The digest bytes read as little-endian words: the MD5 of "abc" starts with the bytes 90 01
      // 50 98, which gives 0x98500190.
      U32 words[4];
   };
   // The one-block messages "" and "abc", padded as MD5 pads them.
   const Case cases[] = {
      {"", {0xd98c1dd4, 0x04b2008f, 0x980980e9, 0x7e42f8ec}},
      {"abc", {0x98500190, 0xb04fd23c, 0x7d3f96d6, 0x727fe128}},
   };
   for (const Case& c : cases)
   {
      U8 bytes[64] = {};
      const size_t length = std::strlen(c.message);
      std::memcpy(bytes, c.message, length);
      // MD5 puts a single 1 bit after the message, and the zeros from the initializer fill the gap
      // up to the length.
      bytes[length] = 0x80;
      // The length counts bits, not bytes, and takes the last eight bytes of the block: 24 for
      // "abc". MD5 wants it little-endian, which a plain copy gives on a little-endian machine.
      const U64 bits = U64(length) * 8;
      std::memcpy(bytes + 56, &bits, sizeof(bits));
      U32 block[16];
      std::memcpy(block, bytes, sizeof(block));
      U32 digest[4];
      // One call has to yield the finished digest, so the function starts from MD5's initial state
      // by itself and takes none from the caller.
      netMD5Block(block, digest);
      for (int i = 0; i < 4; i++)
         EXPECT_EQ(digest[i], c.words[i]) << "\"" << c.message << "\" word " << i;
   }
}
} // namespace
