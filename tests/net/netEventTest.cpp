// Net events: the three guarantees over a lossy pair, the event section's
// layout, ordered sequence numbers on both ends, lost packets, refused
// events, and the local pair's reentrancy.
#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "connectionTestSupport.h"
#include "core/bitStream.h"
#include "net/netInterface.h"

using namespace connectionTest;

namespace
{
/// An event only a client end may receive.
class ClientBoundProbe : public NetEvent
{
   typedef NetEvent Parent;

public:
   void pack(NetConnection*, BitStream*) override {}
   void unpack(NetConnection*, BitStream*) override {}
   // No ProbeEvent here has the serial 9999, so if this event runs on an end that should refuse
   // it, the shared record shows it.
   void process(NetConnection*) override { ProbeEvent::processed.push_back(9999); }
   DECLARE_CONOBJECT(ClientBoundProbe);
};

/// Runs scripts' worst cases when processed: a nested frame of sends, or
/// deleting the connection it arrived on.
class TroubleEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   enum Kind : U32
   {
      ReplyAndSend = 0,
      DeleteConnection = 1,
   };
   TroubleEvent() = default;
   explicit TroubleEvent(Kind kind) : mKind(kind) {}
   // One bit holds the two kinds, 0 and 1. A third kind would need a wider field here and in
   // unpack alike.
   void pack(NetConnection*, BitStream* stream) override { stream->writeInt(S32(mKind), 1); }
   void unpack(NetConnection*, BitStream* stream) override { mKind = Kind(stream->readInt(1)); }
   void process(NetConnection* connection) override
   {
      if (mKind == DeleteConnection)
      {
         connection->deleteObject();
         // The connection is gone after the delete, so nothing below may touch it.
         return;
      }
      connection->postNetEvent(new ProbeEvent(500, NetEvent::GuaranteedOrdered));
      // Runs whole frames while the packet that carried this event is still being read, which is
      // the nesting the local pair must withstand.
      testSupport::exchangePackets(2);
   }
   DECLARE_CONOBJECT(TroubleEvent);

private:
   Kind mKind = ReplyAndSend;
};
} // namespace
// This macro limits its class to client ends, which the test of refused events relies on.
// TroubleEvent travels from client to server and so needs the one without that limit.
IMPLEMENT_CO_CLIENTEVENT_V1(ClientBoundProbe);
IMPLEMENT_CO_NETEVENT_V1(TroubleEvent);

namespace
{
// The width of a class id in an event section. It depends on how many event classes the program
// has, so the tests ask for it instead of fixing a number.
U32 eventIdBits() { return AbstractClassRep::getNetClassBitSize(NetClassGroupGame, NetClassTypeEvent); }
U32 classIdOf(AbstractClassRep& rep) { return U32(rep.getClassId(NetClassGroupGame)); }

/// A connection that is no end of a pair: its sections are written and
/// read by hand.
class LoneConnection
{
public:
   // The member's initializer has already made the connection when this body runs. The destructor
   // deletes it, so the connection lives as long as this object.
   LoneConnection() { connection->registerObject(); }
   ~LoneConnection() { connection->deleteObject(); }
   NetConnection* operator->() const { return connection; }
   NetConnection* get() const { return connection; }

   /// Writes one event section into a fresh packet and keeps its note.
   std::vector<U8> writeSection(NetConnection::SentPacketNote& note)
   {
      // A section carries at most 126 ordered events, each with a few flags, a class id and a
      // 32-bit serial, so 8192 bytes are ample.
      U8 buffer[8192];
      BitStream stream(buffer, sizeof(buffer));
      connection->writeEvents(&stream, &note);
      return std::vector<U8>(buffer, buffer + stream.getPosition());
   }

private:
   NetConnection* connection = new NetConnection;
};

/// The seq of each event a packet's note carries.
std::vector<S32> seqsOf(const NetConnection::SentPacketNote& note)
{
   std::vector<S32> seqs;
   for (const NetEventNote* walk = note.eventNotes; walk; walk = walk->next)
      seqs.push_back(walk->seq);
   return seqs;
}

std::vector<U32> serialsOf(const NetConnection::SentPacketNote& note)
{
   std::vector<U32> serials;
   // The cast holds only for notes whose events are all ProbeEvents; do not use this on a packet
   // that carries another class.
   for (const NetEventNote* walk = note.eventNotes; walk; walk = walk->next)
      serials.push_back(static_cast<ProbeEvent*>(walk->event)->getSerial());
   return serials;
}

/// An event section of ProbeEvents given as (7-bit seq, serial) pairs, all ordered.
std::vector<U8> orderedSection(const std::vector<std::pair<U32, U32>>& events)
{
   U8 buffer[1024];
   BitStream stream(buffer, sizeof(buffer));
   // Ends the unordered list at once, so the reader goes straight to the ordered events.
   stream.writeFlag(false);
   for (const auto& [seq, serial] : events)
   {
      stream.writeFlag(true);
      // A 0 here says that the 7-bit sequence follows. It is written out for each event, even a
      // consecutive one, so callers can leave gaps or repeat a number.
      stream.writeFlag(false);
      stream.writeInt(S32(seq), 7);
      stream.writeClassId(classIdOf(ProbeEvent::dynClassRep), NetClassTypeEvent, NetClassGroupGame);
      stream.writeInt(S32(serial), 32);
   }
   stream.writeFlag(false);
   return std::vector<U8>(buffer, buffer + stream.getPosition());
}

void readSection(NetConnection* connection, std::vector<U8> bytes)
{
   BitStream stream(bytes.data(), S32(bytes.size()));
   connection->readEvents(&stream);
}

class NetEventTest : public ConnectionTest
{
};

TEST_F(NetEventTest, OverALossyPairEachGuaranteeHolds)
{
   const LossyPair pair = makeLossyPair();
   ASSERT_NE(pair.client, nullptr);
   // Loss in both directions: dropped packets from the server lose events, and dropped packets
   // from the client lose the acknowledgements.
   pair.server->lossChance = 0.3;
   pair.client->lossChance = 0.3;
   // A fixed seed makes the same packets drop in each run.
   pair.client->random.seed(11);
   const U32 count = 300;
   for (U32 frame = 0, serial = 0; frame < 3000 && ProbeEvent::outcomes.size() < count; frame++)
   {
      for (U32 i = 0; i < 10 && serial < count; i++, serial++)
         pair.server->postNetEvent(new ProbeEvent(serial, S32(serial % 3)));
      // If events are still open by frame 2000, the loss stops, which leaves 1000 clean frames to
      // settle them before the loop gives up.
      if (frame == 2000)
         pair.server->lossChance = pair.client->lossChance = 0;
      testSupport::exchangePackets();
   }
   ASSERT_EQ(ProbeEvent::outcomes.size(), count) << "every event learns its outcome";

   std::vector<U32> ordered, guaranteed;
   std::multiset<U32> unguaranteed;
   for (U32 serial : ProbeEvent::processed)
   {
      if (serial % 3 == NetEvent::GuaranteedOrdered)
         ordered.push_back(serial);
      else if (serial % 3 == NetEvent::Guaranteed)
         guaranteed.push_back(serial);
      else
         unguaranteed.insert(serial);
   }
   std::vector<U32> allOrdered, allGuaranteed;
   for (U32 serial = 0; serial < count; serial++)
   {
      if (serial % 3 == NetEvent::GuaranteedOrdered)
         allOrdered.push_back(serial);
      else if (serial % 3 == NetEvent::Guaranteed)
         allGuaranteed.push_back(serial);
   }
   EXPECT_EQ(ordered, allOrdered) << "ordered events: each once, in posting order";
   // Guaranteed events may arrive in any order, so they are sorted before comparing. A duplicate
   // would still show as an extra entry.
   std::sort(guaranteed.begin(), guaranteed.end());
   EXPECT_EQ(guaranteed, allGuaranteed) << "guaranteed events: each once";
   for (const auto& [serial, delivered] : ProbeEvent::outcomes)
   {
      if (serial % 3 != 2)
         EXPECT_TRUE(delivered) << serial;
      else
         EXPECT_EQ(unguaranteed.count(serial), delivered ? 1u : 0u) << "unguaranteed " << serial;
   }
   EXPECT_LT(unguaranteed.size(), count / 3) << "some unguaranteed events were lost";
   for (LossyConnection* end : {pair.client, pair.server})
   {
      EXPECT_EQ(end->misreported, 0u);
      // Each packet an end wrote must be accounted for: received, dropped, or still in flight.
      EXPECT_EQ(end->packetsReceived + end->packetsDropped + end->getPacketsInFlight(), end->packetsWritten);
      EXPECT_GT(end->packetsDropped, 0u);
   }
}

TEST_F(NetEventTest, TheSectionCarriesConsecutiveSequencesInOneBitEach)
{
   LoneConnection sender;
   NetConnection::SentPacketNote empty;
   std::vector<U8> bytes = sender.writeSection(empty);
   {
      BitStream stream(bytes.data(), S32(bytes.size()));
      EXPECT_FALSE(stream.readFlag());
      EXPECT_FALSE(stream.readFlag());
      EXPECT_EQ(stream.getBitPosition(), 2) << "a packet without events carries two 0 flags";
   }

   for (U32 serial = 0; serial < 5; serial++)
      sender->postNetEvent(new ProbeEvent(serial, NetEvent::GuaranteedOrdered));
   // These five take sequences 0 to 4. Reporting them received moves the last acknowledged one to
   // 4, so the next section starts at 5.
   NetConnection::SentPacketNote first;
   sender.writeSection(first);
   sender->eventsReceived(&first);
   EXPECT_EQ(sender->getLastAckedEventSeq(), 4);

   for (U32 serial = 5; serial < 8; serial++)
      sender->postNetEvent(new ProbeEvent(serial, NetEvent::GuaranteedOrdered));
   NetConnection::SentPacketNote note;
   bytes = sender.writeSection(note);
   BitStream stream(bytes.data(), S32(bytes.size()));
   EXPECT_FALSE(stream.readFlag()) << "no unordered events";
   for (U32 serial = 5; serial < 8; serial++)
   {
      EXPECT_TRUE(stream.readFlag());
      const bool consecutive = stream.readFlag();
      // Event 5 opens the section and writes its sequence in 7 bits; 6 and 7 each follow the one
      // before and cost a single 1 bit.
      EXPECT_EQ(consecutive, serial != 5);
      if (!consecutive)
         EXPECT_EQ(stream.readInt(7), 5);
      EXPECT_EQ(U32(stream.readInt(S32(eventIdBits()))), classIdOf(ProbeEvent::dynClassRep));
      EXPECT_EQ(U32(stream.readInt(32)), serial);
   }
   EXPECT_FALSE(stream.readFlag());
   // Nothing follows the closing flag except the padding of the last byte.
   EXPECT_EQ(stream.getPosition(), bytes.size());
   // The note still holds three events; reporting the packet dropped gives them back to the sender
   // before it is deleted.
   sender->eventsDropped(&note);
}

TEST_F(NetEventTest, ConnectionMessagesPackSequenceMessageAndGhostCount)
{
   ConnectionMessageEvent event(5, 0xABCDEF01u, 4097);
   U8 buffer[16];
   BitStream out(buffer, sizeof(buffer));
   event.pack(nullptr, &out);
   // 48 bits in all. The constructor takes the message first, but the sequence is packed first.
   // 4097 needs all 13 bits, and 5 all 3.
   EXPECT_EQ(out.getBitPosition(), 32 + 3 + 13);
   BitStream in(buffer, sizeof(buffer));
   EXPECT_EQ(U32(in.readInt(32)), 0xABCDEF01u);
   EXPECT_EQ(in.readInt(3), 5);
   EXPECT_EQ(in.readInt(13), 4097);
}

TEST_F(NetEventTest, NoMoreThan126OrderedEventsTravelPastTheLastOneDelivered)
{
   LoneConnection sender;
   for (U32 serial = 0; serial < 11; serial++)
      sender->postNetEvent(new ProbeEvent(serial, NetEvent::GuaranteedOrdered));
   NetConnection::SentPacketNote a, b, c, d;
   // Packet a carries 0 to 10. The next 127 events get 11 to 137.
   sender.writeSection(a);
   for (U32 serial = 11; serial < 138; serial++)
      sender->postNetEvent(new ProbeEvent(serial, NetEvent::GuaranteedOrdered));
   // With nothing delivered the limit is -1 + 126 = 125, so b takes 11 to 125 and the other twelve
   // stay queued.
   sender.writeSection(b);
   EXPECT_EQ(seqsOf(b).back(), 125) << "126 past the last delivered (-1)";
   sender->eventsReceived(&a);
   EXPECT_EQ(sender->getLastAckedEventSeq(), 10);
   // Now the limit is 10 + 126 = 136, so c takes 126 to 136 and leaves 137 behind.
   sender.writeSection(c);
   EXPECT_EQ(seqsOf(c).front(), 126);
   EXPECT_EQ(seqsOf(c).back(), 136) << "137 waits for 11";
   // b delivers up to 125, which raises the limit to 251 and lets 137 go.
   sender->eventsReceived(&b);
   sender.writeSection(d);
   EXPECT_EQ(seqsOf(d), std::vector<S32>{137});
   for (NetConnection::SentPacketNote* note : {&c, &d})
      sender->eventsReceived(note);
   EXPECT_EQ(sender->getLastAckedEventSeq(), 137);
}

TEST_F(NetEventTest, ReceivedSequencesWidenInsideTheWindowOnly)
{
   LoneConnection sender, receiver;
   for (U32 serial = 0; serial < 130; serial++)
      sender->postNetEvent(new ProbeEvent(serial, NetEvent::GuaranteedOrdered));
   // 130 events need two packets: the first carries 126, and the last four may go only after it is
   // reported received.
   for (int packet = 0; packet < 2; packet++)
   {
      NetConnection::SentPacketNote note;
      readSection(receiver.get(), sender.writeSection(note));
      sender->eventsReceived(&note);
   }
   ASSERT_EQ(receiver->getNextRecvEventSeq(), 130u);
   // Drops the records of events 0 to 129, so the checks below see just what arrives from here on.
   ProbeEvent::clearRecords();

   // 3 widens to 131 and waits for 130.
   readSection(receiver.get(), orderedSection({{3, 131}}));
   EXPECT_EQ(receiver->getWaitingEventCount(), 1u);
   // 1 would widen to 257: outside the window, a stale copy; 3 again is a duplicate.
   readSection(receiver.get(), orderedSection({{1, 257}, {3, 1131}}));
   EXPECT_EQ(receiver->getWaitingEventCount(), 1u);
   EXPECT_TRUE(ProbeEvent::processed.empty());
   // 130 arrives: both run, 130 first.
   readSection(receiver.get(), orderedSection({{2, 130}}));
   EXPECT_EQ(ProbeEvent::processed, (std::vector<U32>{130, 131}));
   EXPECT_EQ(receiver->getNextRecvEventSeq(), 132u);
   // An old copy of 131 widens to 259, past the window: dropped.
   readSection(receiver.get(), orderedSection({{3, 1131}}));
   EXPECT_EQ(receiver->getWaitingEventCount(), 0u);
   EXPECT_EQ(ProbeEvent::processed.size(), 2u);
   EXPECT_STREQ(NetConnection::getErrorBuffer(), "");
}

TEST_F(NetEventTest, ALostPacketLosesUnguaranteedEventsAndResendsGuaranteedOnesFirst)
{
   LoneConnection sender;
   sender->postNetEvent(new ProbeEvent(1, NetEvent::Unguaranteed));
   sender->postNetEvent(new ProbeEvent(2, NetEvent::Guaranteed));
   sender->postNetEvent(new ProbeEvent(3, NetEvent::GuaranteedOrdered));
   NetConnection::SentPacketNote lost;
   sender.writeSection(lost);
   sender->postNetEvent(new ProbeEvent(4, NetEvent::Guaranteed));
   sender->postNetEvent(new ProbeEvent(5, NetEvent::GuaranteedOrdered));
   // Events 4 and 5 are posted but not yet written when the loss is reported, so the returned
   // events have newer ones to be placed before.
   sender->eventsDropped(&lost);
   // The unguaranteed event ends here. Events 2 and 3 will be sent again, so they have no outcome
   // yet.
   EXPECT_EQ(ProbeEvent::outcomes, (std::vector<std::pair<U32, bool>>{{1, false}}));

   NetConnection::SentPacketNote again;
   sender.writeSection(again);
   // Unordered events precede ordered ones in a section, and within each list the resent event
   // comes first: 2 before 4, then 3 before 5.
   EXPECT_EQ(serialsOf(again), (std::vector<U32>{2, 4, 3, 5}));
   sender->eventsReceived(&again);
   EXPECT_EQ(ProbeEvent::outcomes.size(), 5u);
}

TEST_F(NetEventTest, RefusedEventsStopThePacket)
{
   struct Case
   {
      const char* what;
      const char* error;
      std::function<void(BitStream&)> write;
      bool cutAfter; ///< the packet ends right after what write wrote
   };
   const U32 probeId = classIdOf(ProbeEvent::dynClassRep);
   // The all-ones id used below is past the classes only while the field has a spare value. With 8
   // classes in 3 bits, 7 would be a real id.
   ASSERT_LT(AbstractClassRep::getNetClassCount(NetClassGroupGame, NetClassTypeEvent), 1u << eventIdBits());
   const Case cases[] = {
      {"an event for clients on a server end", "Invalid Packet.",
       [](BitStream& s) {
          s.writeFlag(true);
          s.writeClassId(classIdOf(ClientBoundProbe::dynClassRep), NetClassTypeEvent, NetClassGroupGame);
       },
       false},
      {"a class id past the event classes", "Invalid packet.",
       [](BitStream& s) {
          s.writeFlag(true);
          s.writeInt(S32((1u << eventIdBits()) - 1), S32(eventIdBits()));
       },
       false},
      {"a body cut short", "Invalid packet.",
       [probeId](BitStream& s) {
          s.writeFlag(true);
          s.writeClassId(probeId, NetClassTypeEvent, NetClassGroupGame);
          // Eight bits of a serial that takes 32, so the reader runs out of data inside the
          // event's body.
          s.writeInt(7, 8);
       },
       true},
   };
   for (const Case& c : cases)
   {
      LoneConnection receiver;
      U8 buffer[64] = {};
      BitStream out(buffer, sizeof(buffer));
      c.write(out);
      // Taken before the trailing event is written, so the short case's reader stops ahead of it.
      const S32 cut = S32(out.getPosition());
      // Followed by an event that must not run.
      out.writeFlag(true);
      out.writeClassId(probeId, NetClassTypeEvent, NetClassGroupGame);
      out.writeInt(1, 32);
      out.writeFlag(false);
      out.writeFlag(false);
      BitStream in(buffer, c.cutAfter ? cut : S32(sizeof(buffer)));
      // The error text is shared by all connections, so a message left by the previous case would
      // pass for this one's.
      NetConnection::clearLastError();
      receiver->readEvents(&in);
      EXPECT_STREQ(NetConnection::getErrorBuffer(), c.error) << c.what;
      EXPECT_TRUE(ProbeEvent::processed.empty()) << c.what;
   }
}

TEST_F(NetEventTest, NothingIsPostedWhileSendingIsOff)
{
   LoneConnection sender;
   sender->setSendingEvents(false);
   EXPECT_FALSE(sender->postNetEvent(new ProbeEvent(1, NetEvent::GuaranteedOrdered)));
   sender->setSendingEvents(true);
   EXPECT_TRUE(sender->postNetEvent(new ProbeEvent(2, NetEvent::GuaranteedOrdered)));
   // The accepted event took sequence 0. The refused one used up no number, which would have left
   // a gap the receiver waits on.
   EXPECT_EQ(sender->getNextSendEventSeq(), 1u);
}

TEST_F(NetEventTest, ALocalPairSurvivesEventsThatSendOrDeleteWhileTheyRun)
{
   testSupport::LocalPair pair = testSupport::makeLocalPair();
   ASSERT_NE(pair.client, nullptr);
   // A reply sent, and two nested frames run, from inside an event: the
   // nested packets wait for the one being read, nothing runs twice.
   pair.client->postNetEvent(new TroubleEvent(TroubleEvent::ReplyAndSend));
   pair.client->postNetEvent(new ProbeEvent(1, NetEvent::GuaranteedOrdered));
   testSupport::exchangePackets(3);
   std::vector<U32> processed = ProbeEvent::processed;
   // The order in which the reply and the second event run is not checked, only that each runs
   // once.
   std::sort(processed.begin(), processed.end());
   EXPECT_EQ(processed, (std::vector<U32>{1, 500}));

   // An event that deletes the connection it arrived on ends the packet there.
   ProbeEvent::clearRecords();
   // pair.server is left dangling once the event deletes the connection; this pointer turns null
   // instead and can be tested.
   SimObjectPtr<NetConnection> server = pair.server;
   pair.client->postNetEvent(new TroubleEvent(TroubleEvent::DeleteConnection));
   pair.client->postNetEvent(new ProbeEvent(2, NetEvent::GuaranteedOrdered));
   testSupport::exchangePackets(2);
   EXPECT_TRUE(server.isNull());
   // Event 2 was posted right behind the deleting one and must not run on a connection that is
   // gone.
   EXPECT_TRUE(ProbeEvent::processed.empty());
   EXPECT_EQ(pair.client->getRemoteConnection(), nullptr);
}

TEST_F(NetEventTest, WaitingEventsSurviveAStartBlock)
{
   LoneConnection receiver;
   // Sequence 0 runs at once and the receiver then expects 1. Sequences 2 and 3 wait for it, and
   // the start block has to carry those two along with the expected number.
   readSection(receiver.get(), orderedSection({{0, 10}, {2, 12}, {3, 13}}));
   ASSERT_EQ(receiver->getWaitingEventCount(), 2u);
   ResizeBitStream block(256);
   receiver->writeEventStartBlock(&block);
   block.setPosition(0);
   LoneConnection copy;
   ASSERT_TRUE(copy->readEventStartBlock(&block));
   EXPECT_EQ(copy->getNextRecvEventSeq(), 1u);
   EXPECT_EQ(copy->getWaitingEventCount(), 2u);
}
} // namespace
