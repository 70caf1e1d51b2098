/*
 * Numbers outgoing data packets, writes and parses packet headers, and turns the peer's
 * acknowledgement mask into delivery notices. On sending, writePacketHeader records which incoming
 * sequence the packet acknowledged. On receiving, receivePacket validates the header before it
 * changes any sequence state, then updates the mask, reports the newly acknowledged packets, moves
 * the counters and hands over the body last. The start-block pair saves and restores the same
 * counters, so both must keep one field order.
 */
#include "net/connectionProtocol.h"

#include <initializer_list>

#include "console/console.h"
#include "core/bitStream.h"
#include "platform/platform.h"

bool ConnectionProtocol::smLogging = false;

namespace
{
constexpr U32 TypeBits = 2;
constexpr U32 AckByteCountBits = 3;
/// The acknowledgement mask never needs to reach further back than this.
constexpr U32 AckHorizonSpan = 32;
} // namespace

S32 NetStats::bitsSent = 0;
S32 NetStats::bitsReceived = 0;
S32 NetStats::ghostUpdates = 0;

ConnectionProtocol::ConnectionProtocol()
{
   for (U32& seq : mRecvSeqAtSend)
      seq = 0;
}

const char* ConnectionProtocol::packetTypeName(U32 type)
{
   switch (type)
   {
   case DataPacket:
      return "DataPacket";
   case PingPacket:
      return "PingPacket";
   case AckPacket:
      return "AckPacket";
   default:
      return "";
   }
}

// The result lies between reference and reference + 511. With reference 510, low 3 first gives 3
// and then 515. A late packet therefore looks far ahead: 18 after 20 widens to 530, which the
// window check in receivePacket drops.
U32 ConnectionProtocol::widen(U32 low, U32 reference)
{
   U32 wide = low | (reference & ~SequenceMask);
   if (wide < reference)
      wide += SequenceMask + 1;
   return wide;
}

U32 ConnectionProtocol::ackByteCount() const
{
   // Rounds up to whole bytes: 10 sequences past the horizon need (10 + 7) >> 3 = 2 bytes.
   const U32 count = (mLastReceivedSeq - mAckHorizonSeq + 7) >> 3;
   return count > MaxAckBytes ? MaxAckBytes : count;
}

void ConnectionProtocol::writePacketHeader(BitStream* stream, PacketType type)
{
   const U32 ackBytes = ackByteCount();
   // Ping and ack packets repeat the last data sequence, so they use up no number that the peer
   // would have to report on.
   if (type == DataPacket)
      mLastSentSeq++;
   stream->writeFlag(true);
   stream->writeInt(S32(mAttemptSequence & 1), 1);
   stream->writeInt(S32(mLastSentSeq & SequenceMask), SequenceBits);
   stream->writeInt(S32(mLastReceivedSeq & SequenceMask), SequenceBits);
   stream->writeInt(S32(type), TypeBits);
   stream->writeInt(S32(ackBytes), AckByteCountBits);
   // Four bytes are a separate case because shifting a 32-bit value by 32 is undefined; two bytes
   // keep the low 16 bits.
   if (ackBytes)
      stream->writeInt(S32(ackBytes == 4 ? mReceivedMask : mReceivedMask & ((1u << (8 * ackBytes)) - 1)),
                       S32(8 * ackBytes));
   // The 32 entries are reused in a ring, so an entry survives until its packet is acknowledged as
   // long as senders respect isWindowFull.
   if (type == DataPacket)
      mRecvSeqAtSend[mLastSentSeq & 31] = mLastReceivedSeq;
   if (smLogging)
      Con::printf("build hdr %d %d", mLastSentSeq, type);
}

void ConnectionProtocol::sendControlPacket(PacketType type)
{
   U8 buffer[ControlPacketBytes];
   BitStream stream(buffer, sizeof(buffer));
   writePacketHeader(&stream, type);
   if (smLogging)
      Con::printf(type == PingPacket ? "send ping %d" : "send ack %d", mLastSentSeq);
   transmitPacket(&stream);
}

void ConnectionProtocol::sendPing() { sendControlPacket(PingPacket); }

void ConnectionProtocol::sendAck() { sendControlPacket(AckPacket); }

void ConnectionProtocol::notifyAcknowledged(U32 highestAcked, U32 ackMask)
{
   // Bit 0 of the mask stands for highestAcked. With mPeerAckedSeq 9, highestAcked 12 and mask 101
   // in binary, 10 and 12 are delivered and 11 is lost. Comparing with != keeps the walk correct
   // when the counter wraps.
   for (U32 i = mPeerAckedSeq + 1; i != highestAcked + 1; i++)
   {
      const U32 back = highestAcked - i;
      const bool delivered = back < 32 && (ackMask >> back) & 1;
      onPacketNotify(delivered);
      if (smLogging)
         Con::printf("Ack %d %d", i, delivered);
      if (!delivered)
         continue;
      // The delivered packet carried our acknowledgements up to this sequence, so later masks need
      // not reach behind it.
      mAckHorizonSeq = mRecvSeqAtSend[i & 31];
      if (!mFirstAckSeen)
      {
         mFirstAckSeen = true;
         onProtocolEstablished();
      }
   }
}

void ConnectionProtocol::receivePacket(BitStream* stream)
{
   NetStats::bitsReceived = S32(stream->getStreamSize());
   stream->readFlag();
   const U32 attemptBit = U32(stream->readInt(1));
   const U32 sequenceLow = U32(stream->readInt(SequenceBits));
   const U32 highestLow = U32(stream->readInt(SequenceBits));
   const U32 type = U32(stream->readInt(TypeBits));
   const U32 ackBytes = U32(stream->readInt(AckByteCountBits));
   if (attemptBit != (mAttemptSequence & 1) || ackBytes > MaxAckBytes || type > AckPacket)
      return;
   const U32 ackMask = ackBytes ? U32(stream->readInt(S32(8 * ackBytes))) : 0;
   if (stream->getErrorFlag())
      return;

   const U32 sequence = widen(sequenceLow, mLastReceivedSeq);
   if (mLastReceivedSeq + MaxSequenceAhead < sequence)
      return;
   const U32 highestAcked = widen(highestLow, mPeerAckedSeq);
   // Drops acknowledgements of packets not yet sent, and also older ones, which widen past
   // mLastSentSeq.
   if (mLastSentSeq < highestAcked)
      return;

   if (smLogging)
   {
      for (U32 missed = mLastReceivedSeq + 1; missed < sequence; missed++)
         Con::printf("Not recv %d", missed);
      Con::printf("Recv %d %s", sequence, packetTypeName(type));
   }

   // Bit 0 stands for the newest sequence. Going from 7 to data packet 10 shifts the mask by 3 and
   // sets bit 0, leaving the bits of 8 and 9 clear as missed.
   const U32 shift = sequence - mLastReceivedSeq;
   mReceivedMask = shift < 32 ? mReceivedMask << shift : 0;
   if (type == DataPacket)
      mReceivedMask |= 1;

   // Must run before mPeerAckedSeq moves, since the walk starts from its old value.
   notifyAcknowledged(highestAcked, ackMask);
   if (sequence - mAckHorizonSeq > AckHorizonSpan)
      mAckHorizonSeq = sequence - AckHorizonSpan;
   mPeerAckedSeq = highestAcked;

   // The received sequence moves before anything is sent or read: an ack
   // must name the packet its mask starts at, and the body may run scripts
   // that send on this connection or delete it, so it comes last.
   const bool newData = type == DataPacket && sequence != mLastReceivedSeq;
   // A repeat of the last data packet has shift 0 and newData false, so its header is processed
   // but its body is not handled twice.
   mLastReceivedSeq = sequence;
   if (type == PingPacket)
      sendAck();
   onPeerAlive();
   if (newData)
      handleDataPacket(stream);
}

void ConnectionProtocol::writeStartBlock(ResizeBitStream* stream)
{
   for (U32 seq : mRecvSeqAtSend)
   {
      stream->growIfNeeded();
      stream->writeInt(S32(seq), 32);
   }
   for (U32 value : {mLastReceivedSeq, mPeerAckedSeq, mLastSentSeq, mReceivedMask, mAttemptSequence, mAckHorizonSeq})
   {
      stream->growIfNeeded();
      stream->writeInt(S32(value), 32);
   }
   stream->growIfNeeded();
   stream->writeInt(mFirstAckSeen ? 1 : 0, 8);
}

bool ConnectionProtocol::readStartBlock(BitStream* stream)
{
   for (U32& seq : mRecvSeqAtSend)
      seq = U32(stream->readInt(32));
   for (U32* value : {&mLastReceivedSeq, &mPeerAckedSeq, &mLastSentSeq, &mReceivedMask, &mAttemptSequence,
                      &mAckHorizonSeq})
      *value = U32(stream->readInt(32));
   mFirstAckSeen = stream->readInt(8) != 0;
   return true;
}
