// Net events and the connection's event section: queues, the bit layout,
// and what happens when a packet carrying events arrives or is lost.
#include "net/netEvent.h"

#include "core/bitStream.h"
#include "core/chunkedAllocator.h"
#include "net/netConnection.h"

// Carries events from one end of a connection to the other. Posted events wait as notes in an
// ordered or an unordered queue; writeEvents moves them into a packet and onto that packet's
// SentPacketNote, where they stay until eventsReceived or eventsDropped settles them. On the other
// end readEvents processes unordered events as they are read and parks ordered ones in
// mWaitSeqEvents until no sequence number is missing before them. A note sits in one list at a
// time and holds a reference on its event. The start block functions save and restore the
// receiving state.
IMPLEMENT_CO_NETEVENT_V1(ConnectionMessageEvent);

namespace
{
// Part of the wire layout: writeEvents and readEvents must agree on this width, and
// MaxOrderedInFlight has to stay below the 128 values it can tell apart.
constexpr U32 SeqBits = 7;
constexpr U32 SeqMask = (1 << SeqBits) - 1;
/// Ordered events sent past the last one known delivered, so 7 bits stay unambiguous.
constexpr S32 MaxOrderedInFlight = 126;
// One more than this is -1, which no posted ordered event carries, so the first ordered event in a
// packet always writes its 7 bits.
constexpr S32 NoPreviousSeq = -2;
constexpr S32 NotePoolBlockSize = 16376;

/// The note pool shared by all connections.
struct NotePool
{
   ChunkedAllocator allocator{NotePoolBlockSize};
   // Destroyed notes, linked through their own next pointers, for create to reuse before it asks
   // the allocator.
   NetEventNote* freeList = nullptr;
   U32 live = 0;
};

NotePool& notePool()
{
   // Never destroyed: connections may outlive static destruction order.
   static NotePool* pool = new NotePool;
   return *pool;
}


// Overwrites note->next, so the note must already be unlinked from any other list.
void append(NetEventNote*& head, NetEventNote*& tail, NetEventNote* note)
{
   note->next = nullptr;
   if (tail)
      tail->next = note;
   else
      head = note;
   tail = note;
}

// The list must not be empty: head is read without a check. Clearing tail with the last note
// matters because append decides by tail whether the list is empty.
NetEventNote* takeHead(NetEventNote*& head, NetEventNote*& tail)
{
   NetEventNote* note = head;
   head = note->next;
   if (!head)
      tail = nullptr;
   note->next = nullptr;
   return note;
}

/// The event of a class id read from stream, or none (the error text set).
NetEvent* createEvent(BitStream* stream, U32 group)
{
   const S32 classId = stream->readClassId(NetClassTypeEvent, group);
   if (classId < 0 || stream->getErrorFlag())
   {
      NetConnection::setLastError("Invalid packet.");
      return nullptr;
   }
   ConsoleObject* made = AbstractClassRep::create(group, NetClassTypeEvent, U32(classId));
   // An id can produce an object that is not a NetEvent, or nothing at all. Both give null here,
   // and deleting a null pointer is harmless.
   NetEvent* event = dynamic_cast<NetEvent*>(made);
   if (!event)
   {
      delete made;
      NetConnection::setLastError("Invalid packet.");
   }
   return event;
}

void writeClassIdOf(NetEvent* event, BitStream* stream, U32 group)
{
   stream->writeClassId(U32(event->getClassRep()->getClassId(group)), NetClassTypeEvent, group);
}
} // namespace

// ---- events and notes -------------------------------------------------------------------

void NetEvent::decRef()
{
   // An event that was never referenced is deleted as well, which lets postNetEvent dispose of a
   // fresh event with a single call.
   if (mRefCount == 0 || --mRefCount == 0)
      delete this;
}

NetEventNote* NetEventNote::create(NetEvent* event, S32 seq)
{
   NotePool& pool = notePool();
   NetEventNote* note = pool.freeList;
   if (note)
      pool.freeList = note->next;
   else
      note = static_cast<NetEventNote*>(pool.allocator.alloc(sizeof(NetEventNote)));
   note->event = event;
   note->seq = seq;
   note->next = nullptr;
   // The note's own reference, given back in destroy. A caller's reference stays separate.
   event->incRef();
   pool.live++;
   return note;
}

void NetEventNote::destroy(NetEventNote* note)
{
   NotePool& pool = notePool();
   // Copied out first because freeBlocks below may release the memory the note lives in.
   NetEvent* event = note->event;
   note->next = pool.freeList;
   pool.freeList = note;
   // With no note in use, the blocks go back at once. The free list must be emptied with them,
   // since its entries point into those blocks.
   if (--pool.live == 0)
   {
      pool.allocator.freeBlocks();
      pool.freeList = nullptr;
   }
   event->decRef();
}

U32 NetEventNote::getLiveCount() { return notePool().live; }

// ---- connection messages ------------------------------------------------------------------

void ConnectionMessageEvent::pack(NetConnection*, BitStream* stream)
{
   // unpack reads the same three fields in the same order and widths; change both together.
   stream->writeInt(S32(mSequence), 32);
   stream->writeInt(S32(mMessage), MessageBits);
   stream->writeInt(S32(mGhostCount), GhostCountBits);
}

void ConnectionMessageEvent::unpack(NetConnection*, BitStream* stream)
{
   mSequence = U32(stream->readInt(32));
   mMessage = U32(stream->readInt(MessageBits));
   mGhostCount = U32(stream->readInt(GhostCountBits));
}

void ConnectionMessageEvent::process(NetConnection* connection)
{
   connection->handleConnectionMessage(mMessage, mSequence, mGhostCount);
}

void NetConnection::sendConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   postNetEvent(new ConnectionMessageEvent(message, sequence, ghostCount));
}

// ---- posting ------------------------------------------------------------------------------

bool NetConnection::postNetEvent(NetEvent* event)
{
   // The event is handed over in either case: kept by a note, or released here when this
   // connection sends no events, so the caller must not use it after false unless it holds a
   // reference.
   if (!mSendingEvents)
   {
      event->decRef();
      return false;
   }
   NetEventNote* note = NetEventNote::create(event, -1);
   if (event->mGuaranteeType == NetEvent::GuaranteedOrdered)
   {
      // Numbers are given out in posting order, which keeps the ordered queue sorted by seq
      // without a search.
      note->seq = S32(mNextSendEventSeq++);
      append(mSendEventQueueHead, mSendEventQueueTail, note);
   }
   else
      append(mUnorderedSendEventQueueHead, mUnorderedSendEventQueueTail, note);
   return true;
}

// Returns the link to write through when inserting: the first one whose note has seq or higher, or
// the final null link. For 8 in a list of 5, 7, 9 that is the next pointer of 7. The after note is
// a shortcut for ascending insertions and must still be in the list; if it is not below seq, the
// walk starts at head.
NetEventNote** NetConnection::findSeqPlace(NetEventNote** head, NetEventNote* after, S32 seq)
{
   NetEventNote** walk = after && after->seq < seq ? &after->next : head;
   while (*walk && (*walk)->seq < seq)
      walk = &(*walk)->next;
   return walk;
}

U32 NetConnection::getWaitingEventCount() const
{
   U32 count = 0;
   for (const NetEventNote* note = mWaitSeqEvents; note; note = note->next)
      count++;
   return count;
}

// ---- the event section ---------------------------------------------------------------------

void NetConnection::writeEvents(BitStream* stream, SentPacketNote* note)
{
   NetEventNote* packetHead = nullptr;
   NetEventNote* packetTail = nullptr;

   // Fullness is tested before an event, not after, so the last one packed may run past the point
   // where the packet counts as full.
   while (mUnorderedSendEventQueueHead && !isPacketFull(stream))
   {
      NetEventNote* event = takeHead(mUnorderedSendEventQueueHead, mUnorderedSendEventQueueTail);
      stream->writeFlag(true);
      writeClassIdOf(event->event, stream, mNetClassGroup);
      event->event->pack(this, stream);
      append(packetHead, packetTail, event);
   }
   stream->writeFlag(false);

   S32 previousSeq = NoPreviousSeq;
   // Only the head is compared with the window, which works because the queue is sorted. With 9 as
   // the last acknowledged number, events up to 135 may go out.
   while (mSendEventQueueHead && !isPacketFull(stream) &&
          mSendEventQueueHead->seq <= mLastAckedEventSeq + MaxOrderedInFlight)
   {
      NetEventNote* event = takeHead(mSendEventQueueHead, mSendEventQueueTail);
      stream->writeFlag(true);
      // A run of consecutive numbers costs one bit per event. For 130, 131, 133, the first sends
      // 130 & 127 = 2, the second only the flag, and the third sends 5.
      if (!stream->writeFlag(event->seq == previousSeq + 1))
         stream->writeInt(event->seq & SeqMask, SeqBits);
      previousSeq = event->seq;
      writeClassIdOf(event->event, stream, mNetClassGroup);
      event->event->pack(this, stream);
      append(packetHead, packetTail, event);
   }

   for (NetEventNote* walk = packetHead; walk; walk = walk->next)
      walk->event->notifySent(this);
   // The packet's note now owns the chain, in the order written; eventsReceived or eventsDropped
   // empties it.
   note->eventNotes = packetHead;
   stream->writeFlag(false);
}

void NetConnection::readEvents(BitStream* stream)
{
   // process may delete this connection. The pointer then turns null, and the loops below leave
   // before touching a member.
   SimObjectPtr<NetConnection> self(this);
   bool unordered = true;
   S32 previousSeq = NoPreviousSeq;
   NetEventNote* lastPlaced = nullptr;
   for (;;)
   {
      bool more = stream->readFlag();
      // The first false flag ends the unordered part, so the flag after it already belongs to the
      // ordered part. A second false ends the section.
      if (unordered && !more)
      {
         unordered = false;
         more = stream->readFlag();
      }
      // Checked before more, so that a stream that ran out is reported as an error and not taken
      // for the end of the section.
      if (stream->getErrorFlag())
      {
         setLastError("Invalid packet.");
         return;
      }
      if (!more)
         break;

      S32 seq = -1;
      if (!unordered)
      {
         seq = stream->readFlag() ? S32((previousSeq + 1) & SeqMask) : stream->readInt(SeqBits);
         previousSeq = seq;
      }

      NetEvent* event = createEvent(stream, mNetClassGroup);
      if (!event)
         return;
      const S32 direction = event->getClassRep()->eventDirection;
      if ((direction == NetEventDirServerToClient && !isConnectionToServer()) ||
          (direction == NetEventDirClientToServer && isConnectionToServer()))
      {
         // Deleted directly, as no reference has been taken yet; after the incRef below, decRef
         // does this job.
         delete event;
         setLastError("Invalid Packet.");
         return;
      }
      event->mSourceId = getId();
      event->incRef();
      event->unpack(this, stream);
      // unpack has no return value, so text in the error buffer is how it reports a failure.
      if (smErrorBuffer[0] || stream->getErrorFlag())
      {
         if (!smErrorBuffer[0])
            setLastError("Invalid packet.");
         event->decRef();
         return;
      }

      if (unordered)
      {
         event->process(this);
         event->decRef();
         if (self.isNull() || smErrorBuffer[0])
            return;
         continue;
      }

      // Widen the 7-bit sequence into the receive window; anything that
      // lands outside the sender's 126 in flight, or twice, is a stale copy.
      U32 wide = U32(seq) | (mNextRecvEventSeq & ~SeqMask);
      // With 250 expected, the base is 128. A received 5 gives 133, which is below 250 and becomes
      // 261, 11 ahead, and is accepted. A received 120 gives 248, then 376, which is 126 ahead and
      // is not placed.
      if (wide < mNextRecvEventSeq)
         wide += SeqMask + 1;
      if (wide - mNextRecvEventSeq < U32(MaxOrderedInFlight))
      {
         NetEventNote** place = findSeqPlace(&mWaitSeqEvents, lastPlaced, S32(wide));
         // A note with the same number is already waiting, so the second copy is not linked and
         // goes away with the decRef below.
         if (!*place || (*place)->seq != S32(wide))
         {
            lastPlaced = NetEventNote::create(event, S32(wide));
            lastPlaced->next = *place;
            *place = lastPlaced;
         }
      }
      event->decRef();
   }

   // Runs only while the next expected number is at the front. With 5 expected and 5, 6, 8
   // waiting, 5 and 6 are processed and 8 stays until 7 arrives.
   while (mWaitSeqEvents && mWaitSeqEvents->seq == S32(mNextRecvEventSeq))
   {
      mNextRecvEventSeq++;
      NetEventNote* note = mWaitSeqEvents;
      mWaitSeqEvents = note->next;
      NetEvent* event = note->event;
      // Destroying the note drops its reference, which may be the last. The note is unlinked and
      // the counter advanced before process, so the list is consistent whatever process does to
      // the connection.
      event->incRef();
      NetEventNote::destroy(note);
      event->process(this);
      event->decRef();
      if (self.isNull() || smErrorBuffer[0])
         return;
   }
}

// ---- outcomes -------------------------------------------------------------------------------

void NetConnection::eventsReceived(SentPacketNote* note)
{
   NetEventNote* lastPlaced = nullptr;
   while (NetEventNote* event = note->eventNotes)
   {
      note->eventNotes = event->next;
      // Events without an order are reported at once; ordered ones must wait until all before them
      // are confirmed.
      if (event->event->mGuaranteeType != NetEvent::GuaranteedOrdered)
      {
         event->event->notifyDelivered(this, true);
         NetEventNote::destroy(event);
         continue;
      }
      NetEventNote** place = findSeqPlace(&mNotifyEventList, lastPlaced, event->seq);
      event->next = *place;
      *place = event;
      lastPlaced = event;
   }
   // Advancing mLastAckedEventSeq opens the send window in writeEvents. If 4 was last and 6 is
   // confirmed first, 6 waits here; once 5 is confirmed both are notified, in order, and the value
   // becomes 6.
   while (mNotifyEventList && mNotifyEventList->seq == mLastAckedEventSeq + 1)
   {
      NetEventNote* event = mNotifyEventList;
      mNotifyEventList = event->next;
      mLastAckedEventSeq = event->seq;
      event->event->notifyDelivered(this, true);
      NetEventNote::destroy(event);
   }
}

// Takes every note off the lost packet: unguaranteed events are told of the loss and released, the
// others are queued again for writeEvents.
void NetConnection::eventsDropped(SentPacketNote* note)
{
   // Guaranteed events go back in front of newer ones, in their packet order.
   NetEventNote* resendHead = nullptr;
   NetEventNote* resendTail = nullptr;
   NetEventNote* lastPlaced = nullptr;
   while (NetEventNote* event = note->eventNotes)
   {
      note->eventNotes = event->next;
      switch (event->event->mGuaranteeType)
      {
      case NetEvent::Unguaranteed:
         event->event->notifyDelivered(this, false);
         NetEventNote::destroy(event);
         break;
      case NetEvent::Guaranteed:
         append(resendHead, resendTail, event);
         break;
      default:
      {
         // The event keeps its number and returns to its sorted place, since the receiver cannot
         // pass the gap without it.
         NetEventNote** place = findSeqPlace(&mSendEventQueueHead, lastPlaced, event->seq);
         event->next = *place;
         *place = event;
         lastPlaced = event;
         // Inserted at the end, or into an empty queue: without this, the next append would work
         // from an outdated tail.
         if (!event->next)
            mSendEventQueueTail = event;
         break;
      }
      }
   }
   if (resendHead)
   {
      resendTail->next = mUnorderedSendEventQueueHead;
      // The tail changes only if the queue was empty; otherwise its last note is still the last.
      mUnorderedSendEventQueueHead = resendHead;
      if (!mUnorderedSendEventQueueTail)
         mUnorderedSendEventQueueTail = resendTail;
   }
}

// Every queued event is notified as delivered, even one that was never sent. Received events still
// waiting are left to releaseWaitingEvents.
void NetConnection::clearEventQueues()
{
   for (NetEventNote** list : {&mNotifyEventList, &mUnorderedSendEventQueueHead, &mSendEventQueueHead})
   {
      while (NetEventNote* event = *list)
      {
         *list = event->next;
         event->event->notifyDelivered(this, true);
         NetEventNote::destroy(event);
      }
   }
   mUnorderedSendEventQueueTail = nullptr;
   mSendEventQueueTail = nullptr;
}

// Drops the waiting events without processing them and leaves mNextRecvEventSeq as it is.
void NetConnection::releaseWaitingEvents()
{
   while (NetEventNote* note = mWaitSeqEvents)
   {
      mWaitSeqEvents = note->next;
      NetEventNote::destroy(note);
   }
}

// ---- start block ------------------------------------------------------------------------------

void NetConnection::writeEventStartBlock(ResizeBitStream* stream)
{
   stream->writeInt(S32(mNextRecvEventSeq), 32);
   for (NetEventNote* note = mWaitSeqEvents; note; note = note->next)
   {
      stream->writeFlag(true);
      writeClassIdOf(note->event, stream, mNetClassGroup);
      // Stored with write, not pack, and read back with unpack. The sequence number is not stored,
      // only the order.
      note->event->write(this, stream);
      stream->growIfNeeded();
   }
   stream->writeFlag(false);
}

bool NetConnection::readEventStartBlock(BitStream* stream)
{
   // Earlier waiting events would be numbered against the old counter, so they go first.
   releaseWaitingEvents();
   mNextRecvEventSeq = U32(stream->readInt(32));
   // The waiting events lost their sequence numbers: they queue behind the
   // one that was missing, in their recorded order.
   U32 seq = mNextRecvEventSeq + 1;
   NetEventNote* tail = nullptr;
   while (stream->readFlag())
   {
      // Keeps restored numbers inside the window readEvents accepts: with 40 expected, notes get
      // 41 to 165, and one more event makes the read fail.
      if (seq - mNextRecvEventSeq >= U32(MaxOrderedInFlight))
         return false;
      NetEvent* event = createEvent(stream, mNetClassGroup);
      if (!event)
         return false;
      event->incRef();
      event->unpack(this, stream);
      const bool ok = !stream->getErrorFlag() && !smErrorBuffer[0];
      if (ok)
      {
         NetEventNote* note = NetEventNote::create(event, S32(seq++));
         if (tail)
            tail->next = note;
         else
            mWaitSeqEvents = note;
         tail = note;
      }
      event->decRef();
      // Notes linked before a failure stay in mWaitSeqEvents, where releaseWaitingEvents can free
      // them.
      if (!ok)
         return false;
   }
   return !stream->getErrorFlag();
}
