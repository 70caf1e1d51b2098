// NetConnection: rate agreement, simulated loss and latency, the local
// pair, removal with packets in flight, pings and time-outs, the address
// table, the console methods and the start block.
#include "connectionTestSupport.h"
#include "core/bitStream.h"
#include "net/connectionStringTable.h"
#include "net/netInterface.h"
#include "net/netStringTable.h"
#include "platform/platform.h"
#include "sim/simBase.h"

using namespace connectionTest;

namespace
{
// Drives connections by hand through three set-ups: a lossy pair, a local pair, and single
// connections that get handwritten packet bodies or made-up addresses. Packets move when a test
// processes an interface side or exchanges packets, and time-outs and latency are reached by
// passing or advancing a time instead of waiting. Connections that a test creates by itself are
// deleted before it ends, since the connection list and the address table are shared by the whole
// program.
class NetConnectionTest : public ConnectionTest
{
};

// The count of 1 covers the method name itself, so this suits methods called without arguments.
const char* method(SimObject* object, const char* name) { return Con::executef(object, 1, name); }

/// Loopback: pings these connections send go nowhere.
NetAddress ipAddress(U8 last, U16 port) { return testSupport::loopbackAddress(last, port); }

/// A registered network connection to address that sends into the void.
NetConnection* networkConnection(const NetAddress& address)
{
   // The address and the type flag are in place before markEstablished, so the connection has both
   // when it becomes established. The caller has to delete it.
   NetConnection* connection = new NetConnection;
   connection->registerObject();
   connection->setNetAddress(address);
   connection->setTypeFlag(NetConnection::NetworkConnection);
   connection->markEstablished();
   return connection;
}

/// A packet body: the two rate fields, then an empty event section.
std::vector<U8> rateBody(bool current, U32 delay, U32 size, bool max, U32 maxDelay, U32 maxSize)
{
   // With both rates present the body is 27 + 27 + 2 = 56 bits, or 7 bytes, so 32 bytes are
   // enough.
   U8 buffer[32] = {};
   BitStream stream(buffer, sizeof(buffer));
   if (stream.writeFlag(current))
   {
      stream.writeInt(S32(delay), 10);
      stream.writeInt(S32(size), 16);
   }
   if (stream.writeFlag(max))
   {
      stream.writeInt(S32(maxDelay), 10);
      stream.writeInt(S32(maxSize), 16);
   }
   // These two 0 flags end the unordered and the ordered event lists, both empty.
   stream.writeFlag(false);
   stream.writeFlag(false);
   return std::vector<U8>(buffer, buffer + stream.getPosition());
}

TEST_F(NetConnectionTest, BothEndsSettleOnTheAgreedRate)
{
   const LossyPair pair = makeLossyPair();
   ASSERT_NE(pair.client, nullptr);
   // Before any exchange the current rate is still the default, although the maximum is already
   // 100000.
   EXPECT_EQ(pair.client->getCurrentRate().packetSize, NetConnection::DefaultPacketSize);
   EXPECT_EQ(pair.client->getMaxRate().packetSize, 100000u);
   testSupport::exchangePackets(3);
   for (NetConnection* end : {static_cast<NetConnection*>(pair.client), static_cast<NetConnection*>(pair.server)})
   {
      // 100000 travels in 16 bits as 34464.
      EXPECT_EQ(end->getCurrentRate().updateDelay, 102u);
      // 100000 - 65536 = 34464, the low 16 bits. Both ends must use this value, or they would send
      // at different rates.
      EXPECT_EQ(end->getCurrentRate().packetSize, 34464u);
   }
}

TEST_F(NetConnectionTest, APeersSmallerMaximumIsAgreedAndSentBack)
{
   NetConnection* connection = new NetConnection;
   ASSERT_TRUE(connection->registerObject());
   // The peer offers a delay of 50 and a size of 500. The agreed rate keeps the larger delay, 102,
   // and takes the smaller size, 500.
   std::vector<U8> body = rateBody(false, 0, 0, true, 50, 500);
   BitStream stream(body.data(), S32(body.size()));
   connection->handleDataPacket(&stream);
   EXPECT_EQ(connection->getCurrentRate().updateDelay, 102u);
   EXPECT_EQ(connection->getCurrentRate().packetSize, 500u);
   EXPECT_TRUE(connection->getCurrentRate().changed);

   // The peer's current rate is taken as it is.
   body = rateBody(true, 300, 700, false, 0, 0);
   // The body was reassigned, so its storage and length may differ from what the first stream was
   // given; the second body needs a stream of its own.
   BitStream second(body.data(), S32(body.size()));
   connection->handleDataPacket(&second);
   EXPECT_EQ(connection->getCurrentRate().updateDelay, 300u);
   EXPECT_EQ(connection->getCurrentRate().packetSize, 700u);
   connection->deleteObject();
}

TEST_F(NetConnectionTest, BeforeTheRateExchangeAPacketHoldsAboutTwoHundredBytes)
{
   const LossyPair pair = makeLossyPair();
   ASSERT_NE(pair.client, nullptr);
   // Far more events than one packet can hold, so the size limit and not the supply ends the
   // packet.
   for (U32 serial = 0; serial < 200; serial++)
      pair.server->postNetEvent(new ProbeEvent(serial, NetEvent::GuaranteedOrdered));
   NetInterface::get()->processServer();
   // The entry that crosses the line is still written whole.
   EXPECT_GT(NetStats::bitsSent, 200);
   // The counter is compared in bytes: 38 events with two flags and a 32-bit serial already take
   // 38 * 34 = 1292 bits, well over 208.
   EXPECT_LT(NetStats::bitsSent, 200 + 8);
   // An event's class id takes as many bits as the program's event classes
   // need, so the count moves a little as classes are added.
   EXPECT_LT(ProbeEvent::processed.size(), 50u);
   EXPECT_GE(ProbeEvent::processed.size(), 38u);
}

TEST_F(NetConnectionTest, SimulatedLossFillsTheWindowWhilePingsStillTravel)
{
   const LossyPair pair = makeLossyPair();
   ASSERT_NE(pair.client, nullptr);
   // The count of 3 is the method name plus two arguments: a loss of 1, which drops each data
   // packet, and no added ping.
   Con::executef(pair.client, 3, "setSimulatedNetParams", "1", "0");
   // Forty frames are ten more than the window holds, so the last ten find it full.
   for (int frame = 0; frame < 40; frame++)
      NetInterface::get()->processClient();
   EXPECT_EQ(pair.client->packetsWritten, 30u) << "no packet is built once the window is full";
   EXPECT_EQ(pair.server->getLastReceivedSeq(), 0u) << "none left";
   ConnectionProtocol::setLogging(true);
   // Logging is on just for this ping, so the two lines come from it and its answer. The 30
   // matches the data packets written before it, none of which arrived.
   pair.client->sendPing();
   ConnectionProtocol::setLogging(false);
   EXPECT_TRUE(console.mentions("Recv 30 PingPacket"));
   EXPECT_TRUE(console.mentions("Recv 0 AckPacket"));
}

TEST_F(NetConnectionTest, SimulatedPingHoldsEachPacketBackInOrder)
{
   const LossyPair pair = makeLossyPair();
   ASSERT_NE(pair.client, nullptr);
   pair.client->setSimulatedNetParams(0, 200);
   for (U32 serial = 0; serial < 3; serial++)
   {
      pair.client->postNetEvent(new ProbeEvent(serial, NetEvent::Unguaranteed));
      NetInterface::get()->processClient();
      Sim::advanceTime(10);
   }
   EXPECT_TRUE(ProbeEvent::processed.empty());
   // The packets leave at 0, 10 and 20 ms and the loop ends at 30. This step brings the clock to
   // 200, when the first is due; 20 ms more brings it to 220, when the third is due.
   Sim::advanceTime(200 - 30);
   EXPECT_EQ(ProbeEvent::processed, std::vector<U32>{0});
   Sim::advanceTime(20);
   EXPECT_EQ(ProbeEvent::processed, (std::vector<U32>{0, 1, 2}));
}

TEST_F(NetConnectionTest, TheLocalPairsEndsKnowEachOther)
{
   const testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   EXPECT_EQ(pair.client->getRemoteConnection(), pair.server);
   EXPECT_EQ(pair.server->getRemoteConnection(), pair.client);
   EXPECT_TRUE(pair.client->isConnectionToServer());
   EXPECT_FALSE(pair.server->isConnectionToServer());
   EXPECT_TRUE(pair.server->getTypeFlags() & NetConnection::LocalClientEnd);
   EXPECT_STREQ(pair.server->getName(), "LocalClientConnection");
   EXPECT_EQ(NetConnection::getLocalClientConnection(), pair.server);
   EXPECT_STREQ(method(pair.client, "getAddress"), "local");
   EXPECT_STREQ(method(pair.server, "getAddress"), "local");
   // Neither end is in the address table or times out.
   Platform::advanceTime(100000);
   // 100 seconds is longer than the 16 * 4501 ms, about 72 seconds, after which a silent network
   // connection is given up.
   EXPECT_FALSE(pair.client->checkTimeout(Platform::getVirtualMilliseconds()));
   NetInterface::get()->checkTimeouts();
   // Being in the connection list and being in the address table are separate: the server end is
   // found here, but not by its address.
   EXPECT_EQ(NetConnection::getConnectionList(), pair.server);
   EXPECT_EQ(NetConnection::findConnection(pair.server->getNetAddress()), nullptr);
}

TEST_F(NetConnectionTest, AFailedConnectLocalDeletesBothEndsAndSaysWhy)
{
   struct Case
   {
      const char* className;
      const char* result;
   };
   const Case cases[] = {{"NetConnection", "Unknown Error"}, {"RefusingConnection", "Server full"}};
   for (const Case& c : cases)
   {
      SimObject* made = dynamic_cast<SimObject*>(AbstractClassRep::create(c.className));
      ASSERT_NE(made, nullptr);
      ASSERT_TRUE(made->registerObject());
      // The connect deletes the object, so made must not be used after it. This pointer becomes
      // null on deletion, and the id is saved beforehand for the same reason.
      SimObjectPtr<SimObject> client = made;
      const U32 clientId = made->getId();
      EXPECT_STREQ(method(made, "connectLocal"), c.result) << c.className;
      EXPECT_TRUE(client.isNull()) << c.className;
      // This relies on ids being given out in sequence: a server end registered right after the
      // client would have the next one.
      EXPECT_EQ(Sim::findObject(clientId + 1), nullptr) << "no server end is left behind";
      EXPECT_EQ(NetConnection::getConnectionList(), nullptr);
   }
}

TEST_F(NetConnectionTest, RemovingAConnectionReportsItsPacketsInFlightLostInOrder)
{
   const LossyPair pair = makeLossyPair();
   ASSERT_NE(pair.client, nullptr);
   // With each packet dropped no acknowledgement comes back, so all five stay in flight until the
   // connection is removed.
   pair.client->lossChance = 1;
   for (U32 serial = 0; serial < 5; serial++)
   {
      pair.client->postNetEvent(new ProbeEvent(serial, NetEvent::Unguaranteed));
      NetInterface::get()->processClient();
   }
   ASSERT_EQ(pair.client->getPacketsInFlight(), 5u);
   // Posted without another processClient, so this event is still queued and in no packet when the
   // connection goes.
   pair.client->postNetEvent(new ProbeEvent(5, NetEvent::GuaranteedOrdered));
   pair.client->deleteObject();
   // Removal reports the events in flight first, oldest packet first, as not delivered. The queued
   // guaranteed event comes last and is reported with true although it was never sent, so true is
   // no proof of arrival here.
   const std::vector<std::pair<U32, bool>> expected = {{0, false}, {1, false}, {2, false},
                                                       {3, false}, {4, false}, {5, true}};
   EXPECT_EQ(ProbeEvent::outcomes, expected);
   EXPECT_EQ(NetEventNote::getLiveCount(), 0u);
}

TEST_F(NetConnectionTest, ASilentPeerIsPingedEveryFourAndAHalfSecondsThenTimedOut)
{
   NetConnection* connection = networkConnection(ipAddress(1, 4000));
   U32 time = Platform::getVirtualMilliseconds();
   // Times are passed in, so the clock itself need not move. 4500 ms sends no ping and 4501 ms
   // does: the interval has to be exceeded, not just reached.
   EXPECT_FALSE(connection->checkTimeout(time + 4500));
   EXPECT_EQ(connection->getPingSendCount(), 0u);
   for (U32 ping = 1; ping <= 15; ping++)
   {
      time += 4501;
      EXPECT_FALSE(connection->checkTimeout(time));
      EXPECT_EQ(connection->getPingSendCount(), ping);
      EXPECT_FALSE(connection->checkTimeout(time + 100)) << "no ping before 4.5 s passed";
   }
   // Fifteen pings have gone unanswered, and the next interval that runs out ends the connection
   // instead of sending a sixteenth.
   EXPECT_TRUE(connection->checkTimeout(time + 4501));

   // Any accepted packet is a sign of life.
   connection->onPeerAlive();
   EXPECT_EQ(connection->getPingSendCount(), 0u);
   connection->deleteObject();
}

TEST_F(NetConnectionTest, TheAddressTableFindsEstablishedNetworkConnections)
{
   // Both addresses share a host and differ in port alone, so a lookup must compare the port too,
   // and removing one entry must leave the other reachable.
   const NetAddress first = ipAddress(7, 1000);
   const NetAddress samePlace = ipAddress(7, 1001);
   NetConnection* a = networkConnection(first);
   NetConnection* b = networkConnection(samePlace);
   EXPECT_EQ(NetConnection::findConnection(first), a);
   EXPECT_EQ(NetConnection::findConnection(samePlace), b);
   EXPECT_EQ(NetConnection::findConnection(ipAddress(8, 1000)), nullptr);
   a->deleteObject();
   EXPECT_EQ(NetConnection::findConnection(first), nullptr);
   EXPECT_EQ(NetConnection::findConnection(samePlace), b);
   b->deleteObject();
}

TEST_F(NetConnectionTest, ConsoleMethods)
{
   const testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   testSupport::exchangePackets(4);
   EXPECT_STREQ(method(pair.client, "getPing"), "0") << "no virtual time passed";
   EXPECT_STREQ(method(pair.client, "getPacketLoss"), "0");
   method(pair.client, "clearPaths");
   Con::executef(pair.client, 3, "setSimulatedNetParams", "0.5", "120");
   method(pair.client, "checkMaxRate");
   // checkMaxRate must compare before it marks: a call that finds the same values leaves the flag
   // clear.
   EXPECT_FALSE(pair.client->getMaxRate().changed) << "the maximum has not changed";
   EXPECT_STREQ(Con::executef(pair.client, 2, "resolveGhostID", "4096"), "0");

   NetConnection* remote = networkConnection(ipAddress(9, 28001));
   EXPECT_STREQ(method(remote, "getAddress"), "IP:127.0.0.9:28001");
   remote->deleteObject();

   NetConnection* fresh = new NetConnection;
   ASSERT_TRUE(fresh->registerObject());
   // The ipx prefix is accepted but the rest is no net and node number. The failed connect leaves
   // the object alive, so the test deletes it.
   Con::executef(fresh, 2, "connect", "ipx:nonsense");
   EXPECT_TRUE(console.mentions("NetConnection::connect: invalid address - ipx:nonsense"));
   fresh->deleteObject();
}

TEST_F(NetConnectionTest, TheStartBlockCarriesPingStringsAndPacketsInFlight)
{
   const testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   const U32 id = NetStringTable::get()->addString("Start block text");
   pair.server->getStringTable()->checkString(id);
   testSupport::exchangePackets(2);
   // The test gives up its hold on the string here, yet the lookup at the end must still find the
   // text.
   NetStringTable::get()->removeString(id);
   // One more client frame without a server frame after it, so that the block is written while a
   // packet may still await its outcome.
   NetInterface::get()->processClient();
   ResizeBitStream block(256);
   pair.client->writeStartBlock(&block);
   // The block is written and read through the same stream, so it has to be rewound first.
   block.setPosition(0);

   NetConnection* copy = new NetConnection;
   ASSERT_TRUE(copy->registerObject());
   ASSERT_TRUE(copy->readStartBlock(&block));
   EXPECT_EQ(copy->getPacketsInFlight(), pair.client->getPacketsInFlight());
   EXPECT_EQ(copy->getLastSentSeq(), pair.client->getLastSentSeq());
   EXPECT_EQ(copy->getPingTime(), pair.client->getPingTime());
   // The slot is the number the server sends in place of the string. The copy must turn it back
   // into the same text, which shows that the block carried the client's half of the mapping. Slot
   // 0 would mean that there is none.
   const U32 slot = pair.server->getNetSendId(id);
   ASSERT_NE(slot, 0u);
   EXPECT_STREQ(NetStringTable::get()->lookupString(copy->translateRemoteStringId(slot)), "Start block text");
   copy->deleteObject();
}

TEST_F(NetConnectionTest, ABadBodyIsReportedOnceAsAnError)
{
   NetConnection* connection = new NetConnection;
   ASSERT_TRUE(connection->registerObject());
   U8 buffer[16] = {};
   BitStream out(buffer, sizeof(buffer));
   out.writeFlag(false);
   out.writeFlag(false);
   out.writeFlag(true); // an unordered event whose class id is past every class
   // Thirty-two 1 bits make the class id read as all ones, however many bits it takes.
   out.writeInt(-1, 32);
   BitStream in(buffer, sizeof(buffer));
   connection->handleDataPacket(&in);
   // Comparing the whole list also catches a second report of the same packet.
   EXPECT_EQ(console.at(ConsoleLevelError), std::vector<std::string>{"Invalid packet."});
   connection->deleteObject();
}
} // namespace
