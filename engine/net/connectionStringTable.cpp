// The per-connection string table, NetStringEvent, and the connection's
// string packing.
#include "net/connectionStringTable.h"

#include <climits>
#include <cerrno>
#include <cstdlib>

#include "core/bitStream.h"
#include "net/netConnection.h"
#include "net/netStringTable.h"
#include "platform/platform.h"

IMPLEMENT_CO_NETEVENT_V1(NetStringEvent);

namespace
{
/// The 2-bit kinds of packString.
enum StringKind : U32
{
   // These values travel in the stream and select the branch in unpackString, so both ends must
   // agree on them.
   EmptyString = 0,
   PlainString = 1,
   TaggedString = 2,
   IntegerString = 3,
};
constexpr U32 KindBits = 2;
constexpr U32 StringTextSize = 256;

NetStringTable* strings() { return NetStringTable::get(); }

void reference(U32 id)
{
   // Id 0 means no string, so callers can pass empty slots without testing them; release follows
   // the same rule.
   if (id && strings())
      strings()->incStringRef(id);
}

void release(U32 id)
{
   if (id && strings())
      strings()->removeString(id);
}

bool isTagged(const char* text) { return text && U8(text[0]) == 0x01; }
} // namespace

bool isIntegerText(const char* text, S32* value)
{
   if (!text || !text[0])
      return false;
   // strtoll sets errno on overflow but does not clear it on success, so an old error would
   // otherwise reject a good number.
   errno = 0;
   char* end = nullptr;
   const long long parsed = std::strtoll(text, &end, 10);
   if (errno != 0 || *end != 0 || parsed < INT_MIN || parsed > INT_MAX)
      return false;
   // Only text that prints back identically counts. "007", "+5" and "-0" are refused, because
   // sending them as integers would lose their spelling.
   char printed[16];
   dSprintf(printed, sizeof(printed), "%d", S32(parsed));
   if (dStrcmp(printed, text) != 0)
      return false;
   *value = S32(parsed);
   return true;
}

// ---- the table ------------------------------------------------------------------------------

ConnectionStringTable::ConnectionStringTable(NetConnection* connection) : mConnection(connection)
{
   // The two sentinels bound a list running from least to most recently used. NoSlot is left out
   // of it, so checkString cannot pick that entry for reuse.
   mLRUHead.nextLRU = &mLRUTail;
   mLRUTail.prevLRU = &mLRUHead;
   for (U32 slot = 0; slot < SlotCount; slot++)
   {
      mEntries[slot].index = slot;
      if (slot != NoSlot)
         pushMostRecent(&mEntries[slot]);
   }
}

ConnectionStringTable::~ConnectionStringTable()
{
   for (U32 slot = 0; slot < SlotCount; slot++)
   {
      // Both directions hold references: the strings we assigned to slots and those the peer
      // mapped for us.
      release(mEntries[slot].string);
      release(mRemoteStrings[slot]);
   }
}

void ConnectionStringTable::unlinkLRU(Entry* entry)
{
   // Needs no null checks, because the sentinels give a listed entry a neighbour on both sides.
   // The entry's own links stay stale until pushMostRecent sets them.
   entry->prevLRU->nextLRU = entry->nextLRU;
   entry->nextLRU->prevLRU = entry->prevLRU;
}

void ConnectionStringTable::pushMostRecent(Entry* entry)
{
   entry->prevLRU = mLRUTail.prevLRU;
   entry->nextLRU = &mLRUTail;
   mLRUTail.prevLRU->nextLRU = entry;
   mLRUTail.prevLRU = entry;
}

ConnectionStringTable::Entry* ConnectionStringTable::find(U32 id) const
{
   for (Entry* walk = mBuckets[id % SlotCount]; walk; walk = walk->nextHash)
      if (walk->string == id)
         return walk;
   return nullptr;
}

void ConnectionStringTable::removeFromBucket(Entry* entry)
{
   // Walks the links rather than the entries, so the bucket's head needs no special case. It must
   // run while entry->string still holds the old id, which selects the bucket.
   for (Entry** walk = &mBuckets[entry->string % SlotCount]; *walk; walk = &(*walk)->nextHash)
   {
      if (*walk == entry)
      {
         *walk = entry->nextHash;
         break;
      }
   }
   entry->nextHash = nullptr;
}

// Returns the slot to send for id, assigning one if needed. A known id becomes the most recently
// used; a new one takes over the least recently used slot, and a NetStringEvent tells the peer
// about it. onOtherSide becomes true only after that event is confirmed, so until then the caller
// should send the text itself.
U32 ConnectionStringTable::checkString(U32 id, bool* onOtherSide)
{
   if (onOtherSide)
      *onOtherSide = false;
   // An id without text would be sent as an empty slot's text, and take a
   // reference the table does not have.
   if (!id || !strings() || !strings()->lookupString(id))
      return NoSlot;
   if (Entry* known = find(id))
   {
      unlinkLRU(known);
      pushMostRecent(known);
      if (onOtherSide)
         *onOtherSide = known->receiveConfirmed;
      return known->index;
   }
   Entry* entry = mLRUHead.nextLRU;
   unlinkLRU(entry);
   pushMostRecent(entry);
   if (entry->string)
   {
      removeFromBucket(entry);
      release(entry->string);
   }
   entry->string = id;
   reference(id);
   // The peer may still hold the slot's previous string, so an earlier confirmation says nothing
   // about the new one.
   entry->receiveConfirmed = false;
   entry->nextHash = mBuckets[id % SlotCount];
   mBuckets[id % SlotCount] = entry;
   mConnection->postNetEvent(new NetStringEvent(entry->index, id));
   return entry->index;
}

// Unlike checkString, this neither assigns a slot nor refreshes its age. An id that has not been
// through checkString, or has since been evicted, gives NoSlot.
U32 ConnectionStringTable::getNetSendId(U32 id) const
{
   const Entry* entry = id ? find(id) : nullptr;
   return entry ? entry->index : NoSlot;
}

void ConnectionStringTable::mapString(U32 slot, U32 id)
{
   if (slot == NoSlot || slot >= SlotCount)
      return;
   // Taking the new reference before dropping the old one keeps the string alive when a slot is
   // mapped to the id it already holds.
   reference(id);
   release(mRemoteStrings[slot]);
   mRemoteStrings[slot] = id;
}

U32 ConnectionStringTable::lookupRemote(U32 slot) const { return slot < SlotCount ? mRemoteStrings[slot] : 0; }

void ConnectionStringTable::confirm(U32 slot, U32 id)
{
   // The slot may have been reused since the event was sent. If slot 5 went out with id 40 and now
   // holds 77, the late confirmation of 40 is ignored.
   if (slot < SlotCount && mEntries[slot].string == id)
      mEntries[slot].receiveConfirmed = true;
}

void ConnectionStringTable::writeDemoStartBlock(ResizeBitStream* stream)
{
   // Saves the peer's slots as text, one flag per slot, because readDemoStartBlock adds the
   // strings anew and may get different ids.
   for (U32 slot = 0; slot < SlotCount; slot++)
   {
      stream->growIfNeeded();
      const char* text = mRemoteStrings[slot] && strings() ? strings()->lookupString(mRemoteStrings[slot]) : nullptr;
      if (stream->writeFlag(text != nullptr))
         stream->writeString(text);
   }
}

bool ConnectionStringTable::readDemoStartBlock(BitStream* stream)
{
   for (U32 slot = 0; slot < SlotCount; slot++)
   {
      if (!stream->readFlag())
         continue;
      char text[StringTextSize];
      stream->readString(text);
      if (stream->getErrorFlag() || !strings())
         return false;
      // mapString takes the slot's own reference, so the one that came with addString is given
      // back afterwards.
      const U32 id = strings()->addString(text);
      mapString(slot, id);
      release(id);
   }
   return !stream->getErrorFlag();
}

// ---- the event that fills a peer's slot --------------------------------------------------------

NetStringEvent::NetStringEvent(U32 slot, U32 id) : mIndex(slot) { setString(id); }

NetStringEvent::~NetStringEvent() { release(mString); }

void NetStringEvent::setString(U32 id)
{
   reference(id);
   release(mString);
   mString = id;
}

void NetStringEvent::pack(NetConnection*, BitStream* stream)
{
   stream->writeInt(S32(mIndex), ConnectionStringTable::SlotBits);
   // The text is looked up at packing time. The event's own reference covers the wait, even if the
   // slot has been given to another string meanwhile.
   const char* text = strings() ? strings()->lookupString(mString) : nullptr;
   stream->writeString(text ? text : "");
}

void NetStringEvent::unpack(NetConnection*, BitStream* stream)
{
   mIndex = U32(stream->readInt(ConnectionStringTable::SlotBits));
   char text[StringTextSize];
   stream->readString(text);
   if (stream->getErrorFlag() || !strings())
      return;
   const U32 id = strings()->addString(text);
   setString(id);
   release(id);
}

void NetStringEvent::process(NetConnection* connection)
{
   // Runs on the receiving end and fills the remote slots; notifyDelivered runs on the sending end
   // and confirms the local entry.
   if (ConnectionStringTable* table = connection->getStringTable())
      table->mapString(mIndex, mString);
}

void NetStringEvent::notifyDelivered(NetConnection* connection, bool delivered)
{
   if (!delivered || connection->isDeleted() || connection->isRemoved())
      return;
   if (ConnectionStringTable* table = connection->getStringTable())
      table->confirm(mIndex, mString);
}

// ---- the connection's string operations -----------------------------------------------------------

void NetConnection::setTranslatesStrings(bool on)
{
   // Turning translation off keeps the table and its slots, and turning it on again reuses them.
   // The functions below test for the table, not for this flag.
   mTranslatesStrings = on;
   if (on && !mStringTable)
      mStringTable = new ConnectionStringTable(this);
}

void NetConnection::validateSendString(const char* text)
{
   // Called for its side effect: it gives the tagged string a slot and queues the event, so that
   // getNetSendId can find the slot later.
   if (isTagged(text) && mStringTable)
      mStringTable->checkString(parseTaggedString(text));
}

U32 NetConnection::getNetSendId(U32 id) const
{
   return mStringTable ? mStringTable->getNetSendId(id) : ConnectionStringTable::NoSlot;
}

U32 NetConnection::translateRemoteStringId(U32 slot) const
{
   return mStringTable ? mStringTable->lookupRemote(slot) : 0;
}

// Picks the encoding by content: empty, tagged, canonical integer, then plain text. The order
// matters, since the later tests assume a non-empty, untagged string.
void NetConnection::packString(BitStream* stream, const char* text)
{
   S32 value = 0;
   if (!text || !text[0])
   {
      stream->writeInt(EmptyString, KindBits);
      return;
   }
   if (isTagged(text))
   {
      // The caller has put the slot there; anything wider names no slot.
      const U32 slot = parseTaggedString(text);
      stream->writeInt(TaggedString, KindBits);
      stream->writeInt(S32(slot < ConnectionStringTable::SlotCount ? slot : ConnectionStringTable::NoSlot),
                       ConnectionStringTable::SlotBits);
      return;
   }
   // The smallest integer's magnitude does not fit 31 bits: it goes as text.
   if (isIntegerText(text, &value) && value != INT_MIN)
   {
      // Sign, size flags and magnitude follow the kind: 100 takes 2 + 1 + 1 + 7 = 11 bits, and
      // 1000 takes 2 + 1 + 2 + 15 = 20.
      stream->writeInt(IntegerString, KindBits);
      stream->writeFlag(value < 0);
      const U32 magnitude = U32(value < 0 ? -value : value);
      if (stream->writeFlag(magnitude <= 127))
         stream->writeInt(S32(magnitude), 7);
      else if (stream->writeFlag(magnitude <= 32767))
         stream->writeInt(S32(magnitude), 15);
      else
         stream->writeInt(S32(magnitude), 31);
      return;
   }
   stream->writeInt(PlainString, KindBits);
   stream->writeString(text);
}

// The buffer must have room for UnpackBufferSize characters. It is cleared first, so the empty
// kind leaves an empty string.
void NetConnection::unpackString(BitStream* stream, char* buffer)
{
   buffer[0] = 0;
   switch (stream->readInt(KindBits))
   {
   case PlainString:
      stream->readString(buffer);
      break;
   case TaggedString:
      // The number after the tag byte is the sender's slot, not a local id: slot 12 becomes the
      // byte 1 followed by "12". It still has to go through translateRemoteStringId.
      dSprintf(buffer, UnpackBufferSize, "\x01%u", U32(stream->readInt(ConnectionStringTable::SlotBits)));
      break;
   case IntegerString:
   {
      const bool negative = stream->readFlag();
      S32 magnitude;
      if (stream->readFlag())
         magnitude = stream->readInt(7);
      else if (stream->readFlag())
         magnitude = stream->readInt(15);
      else
         magnitude = stream->readInt(31);
      dSprintf(buffer, UnpackBufferSize, "%d", negative ? -magnitude : magnitude);
      break;
   }
   default:
      break;
   }
}

void NetConnection::packNetStringHandle(BitStream* stream, U32 id)
{
   if (!stream->writeFlag(id != 0))
      return;
   if (mStringTable)
   {
      bool onOtherSide = false;
      // The first sends of an id carry its text, while checkString queues the event that fills the
      // peer's slot. Once that is confirmed, the slot number alone is enough.
      const U32 slot = mStringTable->checkString(id, &onOtherSide);
      if (stream->writeFlag(onOtherSide))
      {
         stream->writeInt(S32(slot), ConnectionStringTable::SlotBits);
         return;
      }
   }
   else
      stream->writeFlag(false);
   const char* text = strings() ? strings()->lookupString(id) : nullptr;
   stream->writeString(text ? text : "");
}

U32 NetConnection::unpackNetStringHandle(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   if (stream->readFlag())
   {
      const U32 id = translateRemoteStringId(U32(stream->readInt(ConnectionStringTable::SlotBits)));
      // The slot keeps its own reference, so the caller gets another one, matching the addString
      // path below. Whichever way a non-zero id arrives, the caller has one reference to release.
      reference(id);
      return id;
   }
   char text[StringTextSize];
   stream->readString(text);
   return !stream->getErrorFlag() && strings() ? strings()->addString(text) : 0;
}
