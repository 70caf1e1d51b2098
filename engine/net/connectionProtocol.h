// The lowest layer of every connection: packet numbering, the packet header,
// acknowledgements and delivery notification.
//
// Concepts:
// - Every packet starts with a 25-bit header (game-packet flag, attempt bit,
//   9-bit sequence, 9-bit highest acknowledged, 2-bit type, 3-bit mask byte
//   count) and up to 4 bytes of acknowledgement mask. Data packets take the
//   next sequence number and carry a body; ping and ack packets carry only
//   the header.
// - Sequence numbers are full 32-bit counters on each end; only their low 9
//   bits travel and the receiver widens them against what it last saw.
// - At most 30 data packets are in flight (isWindowFull), so the 32-bit
//   received mask always covers every packet the peer waits to hear about.
// - The peer learns of every data packet we sent exactly once, in sending
//   order, through onPacketNotify(delivered). Nothing is resent here.
//
// Rules: stale, out-of-window and malformed packets are dropped silently and
// change no state. handleDataPacket is the last thing receivePacket does, so
// a packet body may run code that deletes the connection.
#pragma once

#include "net/net.h"
#include "platform/types.h"

class BitStream;
class ResizeBitStream;

/// The counters behind "Stats::netBitsSent", "Stats::netBitsReceived" and
/// "Stats::netGhostUpdates" (bound by NetConnection's console set-up).
struct NetStats
{
   static S32 bitsSent;
   static S32 bitsReceived;
   static S32 ghostUpdates;
};

class ConnectionProtocol
{
public:
   enum PacketType : U32
   {
      DataPacket = 0,
      PingPacket = 1,
      AckPacket = 2,
      InvalidPacketType = 3,
   };

   static constexpr U32 SequenceBits = 9;
   static constexpr U32 SequenceMask = (1 << SequenceBits) - 1;
   /// Data packets in flight before the window is full.
   static constexpr U32 WindowSize = 30;
   /// How far ahead of the last received sequence a packet may be.
   static constexpr U32 MaxSequenceAhead = 31;
   static constexpr U32 MaxAckBytes = 4;
   /// The fixed part of a header, in bits.
   static constexpr U32 HeaderBits = 25;
   /// Room for a ping or ack packet (at most 57 bits).
   static constexpr U32 ControlPacketBytes = 16;

   ConnectionProtocol();
   virtual ~ConnectionProtocol() = default;

   /// The protocol state as one start-block piece (demo recording).
   virtual void writeStartBlock(ResizeBitStream* stream);
   virtual bool readStartBlock(BitStream* stream);
   /// One received packet: header, acknowledgements, then the body of a new data packet.
   virtual void receivePacket(BitStream* stream);
   /// Hands the written bytes to the peer.
   virtual Net::Error transmitPacket(BitStream* stream) = 0;
   /// Every accepted packet.
   virtual void onPeerAlive() = 0;
   /// Once, when the first data packet is acknowledged.
   virtual void onProtocolEstablished() = 0;
   /// Once per data packet sent, in sequence order.
   virtual void onPacketNotify(bool delivered) = 0;
   /// The body of a new data packet; the stream stands after the header.
   virtual void handleDataPacket(BitStream* stream) = 0;

   /// Writes the header; a DataPacket takes the next sequence number.
   void writePacketHeader(BitStream* stream, PacketType type);
   void sendPing();
   void sendAck();
   bool isWindowFull() const { return mLastSentSeq - mPeerAckedSeq >= WindowSize; }

   void setAttemptSequence(U32 sequence) { mAttemptSequence = sequence; }
   U32 getAttemptSequence() const { return mAttemptSequence; }
   U32 getLastSentSeq() const { return mLastSentSeq; }
   U32 getLastReceivedSeq() const { return mLastReceivedSeq; }
   U32 getPeerAckedSeq() const { return mPeerAckedSeq; }
   U32 getAckHorizonSeq() const { return mAckHorizonSeq; }
   U32 getReceivedMask() const { return mReceivedMask; }
   bool isProtocolEstablished() const { return mFirstAckSeen; }

   /// The log flag of every connection ("DNetSetLogging").
   static bool isLogging() { return smLogging; }
   static void setLogging(bool on) { smLogging = on; }
   /// "DataPacket", "PingPacket", "AckPacket"; "" for other values.
   static const char* packetTypeName(U32 type);

private:
   /// Widens a 9-bit number against a full counter it follows.
   static U32 widen(U32 low, U32 reference);
   /// Number of acknowledgement mask bytes the next header carries (0 to 4).
   U32 ackByteCount() const;
   void sendControlPacket(PacketType type);
   void notifyAcknowledged(U32 highestAcked, U32 ackMask);

   U32 mRecvSeqAtSend[32];
   U32 mLastReceivedSeq = 0;
   U32 mPeerAckedSeq = 0;
   U32 mLastSentSeq = 0;
   U32 mReceivedMask = 0;
   U32 mAttemptSequence = 0;
   U32 mAckHorizonSeq = 0;
   bool mFirstAckSeen = false;

   static bool smLogging;
};
