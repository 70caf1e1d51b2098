// The packet protocol without sockets: headers, sequence widening, the
// window, acknowledgements and delivery notification, over a channel in
// memory.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/bitStream.h"
#include "net/connectionProtocol.h"
#include "net/net.h"
#include "support/testSupport.h"

namespace
{
typedef std::vector<U8> Packet;

/// One end that keeps what it sends and what the protocol tells it.
class ProtocolEnd : public ConnectionProtocol
{
public:
   std::vector<Packet> sent;
   std::vector<bool> notifications;
   std::vector<U32> bodies; ///< the serial each new data packet carried
   U32 alive = 0;
   U32 established = 0;
   /// What the log of events looked like, in order ("ack", "alive", "body").
   std::vector<std::string> order;

   // Nothing travels here: the bytes are copied into sent and the protocol is told NoError. A test
   // carries them over itself by passing an entry of sent to the other end's receive.
   Net::Error transmitPacket(BitStream* stream) override
   {
      sent.emplace_back(stream->getBuffer(), stream->getBuffer() + stream->getPosition());
      order.push_back("sent");
      return Net::NoError;
   }
   void onPeerAlive() override
   {
      alive++;
      order.push_back("alive");
   }
   void onProtocolEstablished() override { established++; }
   void onPacketNotify(bool delivered) override { notifications.push_back(delivered); }
   void handleDataPacket(BitStream* stream) override
   {
      bodies.push_back(U32(stream->readInt(32)));
      order.push_back("body");
   }

   /// A data packet carrying serial as its body (not sent).
   Packet dataPacket(U32 serial)
   {
      U8 buffer[64];
      BitStream stream(buffer, sizeof(buffer));
      // Writing the header takes the next sequence number, so the packet counts as sent from here
      // on even if it is never delivered. Tests lose a packet simply by not passing it to receive.
      writePacketHeader(&stream, DataPacket);
      stream.writeInt(S32(serial), 32);
      return Packet(buffer, buffer + stream.getPosition());
   }
   // The packet comes by value, so the stream works on a private copy and the caller can deliver
   // the same packet again.
   void receive(Packet packet)
   {
      BitStream stream(packet.data(), S32(packet.size()));
      receivePacket(&stream);
   }
};

/// A header made field by field.
Packet header(U32 attemptBit, U32 sequence, U32 highestAcked, U32 type, U32 ackBytes = 0, U32 mask = 0,
              U32 body = 0)
{
   U8 buffer[64] = {};
   BitStream stream(buffer, sizeof(buffer));
   stream.writeFlag(true);
   // This field is the low bit of the attempt sequence: an end set to 5 writes 1, and an end set
   // to 2 accepts 0 and refuses 1.
   stream.writeInt(S32(attemptBit), 1);
   stream.writeInt(S32(sequence & 511), 9);
   stream.writeInt(S32(highestAcked & 511), 9);
   stream.writeInt(S32(type), 2);
   stream.writeInt(S32(ackBytes), 3);
   // The three-bit count can say 5, but at most four mask bytes follow, because the mask is a
   // 32-bit value. The malformed-packet test relies on being able to write that count of 5.
   if (ackBytes)
      stream.writeInt(S32(mask), S32(8 * (ackBytes > 4 ? 4 : ackBytes)));
   stream.writeInt(S32(body), 32);
   return Packet(buffer, buffer + stream.getPosition());
}

/// Reads the fields of a header back.
struct Fields
{
   U32 flag, attempt, sequence, highest, type, ackBytes, mask;
};
// The reads must follow the order in which header() writes, since each one moves the stream on.
// The mask is 0 when no mask bytes follow; otherwise their count may be 4 at most to fit the
// 32-bit result.
Fields readHeader(Packet packet)
{
   BitStream stream(packet.data(), S32(packet.size()));
   Fields f;
   f.flag = U32(stream.readInt(1));
   f.attempt = U32(stream.readInt(1));
   f.sequence = U32(stream.readInt(9));
   f.highest = U32(stream.readInt(9));
   f.type = U32(stream.readInt(2));
   f.ackBytes = U32(stream.readInt(3));
   f.mask = f.ackBytes ? U32(stream.readInt(S32(8 * f.ackBytes))) : 0;
   return f;
}

/// Brings a fresh end to lastReceivedSeq = last with crafted data packets.
void receiveUpTo(ProtocolEnd& end, U32 last)
{
   // Numbers start at 1 and rise by one, so each packet is the next one expected. The acknowledged
   // number stays 0 because the end has sent nothing yet. Attempt bit 0 means that the end's
   // attempt sequence must be even, or the packets are refused. The number doubles as the body.
   for (U32 seq = 1; seq <= last; seq++)
      end.receive(header(0, seq, 0, ConnectionProtocol::DataPacket, 0, 0, seq));
}

TEST(ConnectionProtocol, HeaderFieldsAndTheMaskThatIsStillNeeded)
{
   ProtocolEnd a;
   a.setAttemptSequence(5);
   const Fields first = readHeader(a.dataPacket(1));
   EXPECT_EQ(first.flag, 1u);
   EXPECT_EQ(first.attempt, 1u);
   EXPECT_EQ(first.sequence, 1u);
   EXPECT_EQ(first.type, U32(ConnectionProtocol::DataPacket));
   // Nothing received: no mask at all, the header is 25 bits.
   EXPECT_EQ(first.ackBytes, 0u);
   EXPECT_EQ(a.getLastSentSeq(), 1u);

   // Three received packets the peer has not seen acknowledged: one byte of mask.
   ProtocolEnd b;
   receiveUpTo(b, 3);
   const Fields ack = readHeader(b.dataPacket(1));
   EXPECT_EQ(ack.highest, 3u);
   EXPECT_EQ(ack.ackBytes, 1u);
   EXPECT_EQ(ack.mask, 0x7u);
}

TEST(ConnectionProtocol, SequenceNumbersWidenAcrossTheNineBitWrap)
{
   struct Case
   {
      U32 low;
      bool accepted;
      U32 widened;
   };
   // After 510: 3 is 515 (within 31 ahead), 509 widens to 1021 (far ahead: an old packet).
   const Case cases[] = {{511, true, 511}, {3, true, 515}, {29, true, 541}, {30, false, 0}, {509, false, 0}};
   // 29 and 30 sit on either side of the limit: 29 widens to 512 + 29 = 541, exactly 31 ahead of
   // 510, and is taken; 30 widens to 542, 32 ahead, and is dropped.
   for (const Case& c : cases)
   {
      ProtocolEnd end;
      receiveUpTo(end, 510);
      const U32 aliveBefore = end.alive;
      end.receive(header(0, c.low, 0, ConnectionProtocol::DataPacket, 0, 0, 777));
      EXPECT_EQ(end.alive, aliveBefore + (c.accepted ? 1 : 0)) << c.low;
      EXPECT_EQ(end.getLastReceivedSeq(), c.accepted ? c.widened : 510u) << c.low;
      EXPECT_EQ(end.bodies.back(), c.accepted ? 777u : 510u) << c.low;
   }
}

TEST(ConnectionProtocol, MalformedAndStalePacketsChangeNothing)
{
   struct Case
   {
      const char* what;
      Packet packet;
   };
   // Sequence 4 is the one expected after receiveUpTo(end, 3), so a refusal comes from the named
   // flaw alone. The sequence case uses 35, which is 32 ahead of 3, and the cut packet holds 16 of
   // the 25 header bits.
   const Case cases[] = {
      {"wrong attempt bit", header(1, 4, 0, ConnectionProtocol::DataPacket)},
      {"packet type 3", header(0, 4, 0, ConnectionProtocol::InvalidPacketType)},
      {"five mask bytes", header(0, 4, 0, ConnectionProtocol::DataPacket, 5, 0xFFFFFFFF)},
      {"acknowledges a packet never sent", header(0, 4, 1, ConnectionProtocol::DataPacket)},
      {"more than 31 ahead", header(0, 3 + 32, 0, ConnectionProtocol::DataPacket)},
      {"cut inside the header", Packet{0x01, 0x02}},
   };
   for (const Case& c : cases)
   {
      ProtocolEnd end;
      // 2 is even, so its low bit matches the attempt bit 0 of receiveUpTo's packets; an odd value
      // would make the setup itself fail.
      end.setAttemptSequence(2);
      receiveUpTo(end, 3);
      const U32 received = end.getLastReceivedSeq();
      const U32 mask = end.getReceivedMask();
      end.receive(c.packet);
      EXPECT_EQ(end.alive, 3u) << c.what;
      EXPECT_EQ(end.getLastReceivedSeq(), received) << c.what;
      EXPECT_EQ(end.getReceivedMask(), mask) << c.what;
      EXPECT_EQ(end.bodies.size(), 3u) << c.what;
      EXPECT_TRUE(end.notifications.empty()) << c.what;
      EXPECT_TRUE(end.sent.empty()) << c.what;
   }
}

TEST(ConnectionProtocol, APingGetsExactlyOneAckBeforeThePeerCountsAsAlive)
{
   ProtocolEnd client, server;
   client.sendPing();
   ASSERT_EQ(client.sent.size(), 1u);
   EXPECT_EQ(readHeader(client.sent[0]).type, U32(ConnectionProtocol::PingPacket));
   EXPECT_EQ(client.getLastSentSeq(), 0u) << "a ping takes no sequence number";

   server.receive(client.sent[0]);
   ASSERT_EQ(server.sent.size(), 1u);
   EXPECT_EQ(readHeader(server.sent[0]).type, U32(ConnectionProtocol::AckPacket));
   // The ack must leave before onPeerAlive runs. If the protocol reported the peer first, the log
   // would read "alive", "sent".
   EXPECT_EQ(server.order, (std::vector<std::string>{"sent", "alive"}));
   EXPECT_TRUE(server.bodies.empty());

   client.receive(server.sent[0]);
   EXPECT_EQ(client.sent.size(), 1u) << "an ack is not answered";
   EXPECT_EQ(client.alive, 1u);
   EXPECT_TRUE(client.bodies.empty());
}

TEST(ConnectionProtocol, TheWindowFillsAtThirtyAndOneAckFreesIt)
{
   ProtocolEnd sender, receiver;
   std::vector<Packet> packets;
   while (!sender.isWindowFull())
      packets.push_back(sender.dataPacket(U32(packets.size())));
   EXPECT_EQ(packets.size(), 30u);
   receiver.receive(packets[0]);
   // The acknowledgement rides in the header of the receiver's own data packet, whose body does
   // not matter. It confirms number 1 only, so 29 packets stay open and the sender may build one
   // more.
   sender.receive(receiver.dataPacket(0));
   EXPECT_FALSE(sender.isWindowFull());
   EXPECT_EQ(sender.notifications, std::vector<bool>{true});
   EXPECT_EQ(sender.established, 1u);
}

TEST(ConnectionProtocol, ALostPacketInTheMiddleIsNotifiedLostInOrder)
{
   ProtocolEnd sender, receiver;
   const Packet p1 = sender.dataPacket(1);
   const Packet p2 = sender.dataPacket(2);
   const Packet p3 = sender.dataPacket(3);
   receiver.receive(p1);
   receiver.receive(p3);
   // p2 is never delivered, so this one header reports 3 as the highest number received, with a
   // gap at 2. The sender settles all three packets from it, oldest first. getPeerAckedSeq then
   // gives 3 although 2 was lost: it is a highest number, not a count.
   sender.receive(receiver.dataPacket(0));
   EXPECT_EQ(sender.notifications, (std::vector<bool>{true, false, true}));
   EXPECT_EQ(sender.getPeerAckedSeq(), 3u);
}

TEST(ConnectionProtocol, ARepeatedDataPacketIsAcknowledgedButItsBodyIsNotRead)
{
   ProtocolEnd sender, receiver;
   const Packet packet = sender.dataPacket(9);
   receiver.receive(packet);
   receiver.receive(packet);
   EXPECT_EQ(receiver.alive, 2u);
   EXPECT_EQ(receiver.bodies, std::vector<U32>{9});
}

TEST(ConnectionProtocol, AcknowledgementsThePeerHasSeenAreNoLongerSent)
{
   ProtocolEnd a, b;
   b.receive(a.dataPacket(1));
   a.receive(b.dataPacket(1));
   // a's ping acknowledges b's packet 1, which carried b's acknowledgement of
   // a's packet 1: b need not repeat it.
   a.sendPing();
   b.receive(a.sent.back());
   EXPECT_EQ(b.getAckHorizonSeq(), b.getLastReceivedSeq());
   // With nothing left to repeat, the mask is dropped and the header shrinks to 25 bits, but the
   // highest received number still goes out.
   const Fields next = readHeader(b.dataPacket(2));
   EXPECT_EQ(next.ackBytes, 0u);
   EXPECT_EQ(next.highest, 1u);
}

TEST(ConnectionProtocol, OverALossyChannelEveryPacketIsNotifiedOnceInOrderAndTruly)
{
   // The fixed seed makes the losses repeat from run to run with the same standard library, so a
   // failure can be reproduced.
   std::mt19937 random(1234);
   std::bernoulli_distribution lose(0.3);
   ProtocolEnd a, b;
   U32 nextSerial = 0;
   std::vector<U32> serialsSent; // by a, in order
   for (int frame = 0; frame < 2000; frame++)
   {
      if (!a.isWindowFull())
      {
         const Packet packet = a.dataPacket(nextSerial);
         // The serial is recorded before the packet may be lost. Every packet built gets an entry,
         // so entry i belongs to notification i, which the last loop depends on.
         serialsSent.push_back(nextSerial++);
         if (!lose(random))
            b.receive(packet);
      }
      if (!b.isWindowFull())
      {
         const Packet packet = b.dataPacket(0);
         if (!lose(random))
            a.receive(packet);
      }
      // Now and then a pings (and b's ack travels back, or is lost too).
      if (frame % 50 == 0)
      {
         a.sendPing();
         // If the ping is lost, b sends nothing. Comparing the count keeps the code below from
         // delivering an older ack again, or from calling back() on an empty vector.
         const size_t acks = b.sent.size();
         if (!lose(random))
            b.receive(a.sent.back());
         if (b.sent.size() > acks && !lose(random))
            a.receive(b.sent.back());
      }
   }
   // Notified in order, each once, and delivered exactly when b read it.
   ASSERT_LE(a.notifications.size(), serialsSent.size());
   // The window holds 30 packets, so at most that many can still wait for their fate when the loop
   // ends.
   EXPECT_GE(a.notifications.size() + 30, serialsSent.size());
   std::vector<bool> readByB(nextSerial, false);
   for (U32 serial : b.bodies)
   {
      ASSERT_LT(serial, nextSerial);
      EXPECT_FALSE(readByB[serial]) << "body read twice: " << serial;
      readByB[serial] = true;
   }
   for (size_t i = 0; i < a.notifications.size(); i++)
      EXPECT_EQ(a.notifications[i], readByB[serialsSent[i]]) << "packet " << i;
}

TEST(ConnectionProtocol, LoggingNamesEveryStep)
{
   testSupport::startConsole();
   testSupport::ConsoleCapture console;
   // The switch is static and so applies to both ends. It is turned off again before the checks,
   // so that later tests do not log.
   ConnectionProtocol::setLogging(true);
   ProtocolEnd a, b;
   const Packet p1 = a.dataPacket(1);
   a.dataPacket(2);
   const Packet p3 = a.dataPacket(3);
   b.receive(p1);
   b.receive(p3);
   a.receive(b.dataPacket(0));
   a.sendPing();
   ConnectionProtocol::setLogging(false);
   // Packet 2 is never delivered, so b logs it as not received when 3 arrives. In a's lines the
   // second number is the outcome: "Ack 2 0" for the lost packet, "Ack 3 1" for the delivered one.
   for (const char* line :
        {"build hdr 1 0", "Recv 1 DataPacket", "Not recv 2", "Recv 3 DataPacket", "Ack 2 0", "Ack 3 1", "send ping 3"})
      EXPECT_TRUE(console.mentions(line)) << line << "\n" << console.joined();
}

TEST(ConnectionProtocol, TheStartBlockRestoresTheWholeState)
{
   ProtocolEnd a, b;
   a.setAttemptSequence(77);
   b.setAttemptSequence(77);
   b.receive(a.dataPacket(1));
   a.receive(b.dataPacket(1));
   // One more packet, not acknowledged, puts the last sent number at 2 while the peer has
   // acknowledged only 1. A start block that mixed up the two would now be noticed.
   a.dataPacket(2);
   ResizeBitStream block(64);
   a.writeStartBlock(&block);
   block.setPosition(0);

   ProtocolEnd copy;
   ASSERT_TRUE(copy.readStartBlock(&block));
   EXPECT_EQ(copy.getLastSentSeq(), a.getLastSentSeq());
   EXPECT_EQ(copy.getLastReceivedSeq(), a.getLastReceivedSeq());
   EXPECT_EQ(copy.getPeerAckedSeq(), a.getPeerAckedSeq());
   EXPECT_EQ(copy.getReceivedMask(), a.getReceivedMask());
   EXPECT_EQ(copy.getAttemptSequence(), 77u);
   EXPECT_EQ(copy.getAckHorizonSeq(), a.getAckHorizonSeq());
   EXPECT_TRUE(copy.isProtocolEstablished());
   // The copy writes the same next header.
   EXPECT_EQ(copy.dataPacket(5), a.dataPacket(5));
}
} // namespace
