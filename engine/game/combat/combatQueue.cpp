/*
 * Keeps combat entries in the order they will be handled and recycles those that leave. An entry
 * from make is placed by enqueue or pushFront, leaves through popFront or takeAt, and belongs to
 * the caller until release takes it back. The queued list and the kept list both hold owning raw
 * pointers, so an entry must be in one of them at most, and only once.
 */
#include "game/combat/combatQueue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "platform/platform.h"

namespace
{
/// The queue's and the kept entries' room grows in blocks of this many.
constexpr size_t QueueBlock = 16;
/// At most this many entries are kept for reuse.
constexpr size_t MaxKept = 64;

} // namespace

// ---- entries ----------------------------------------------------------------------------------------

bool CombatQueueItem::setText(char (&field)[TextSize], const char* text, const char* fieldName)
{
   const size_t length = std::strlen(text);
   // The terminator needs a place too: 135 characters fit, 136 are refused and the field keeps its
   // old text.
   if (length >= TextSize)
   {
      Con::warnf("CombatDirector: the queue entry's %s \"%.32s...\" is too long (%u characters at most); the entry "
                 "is not queued",
                 fieldName, text, TextSize - 1);
      return false;
   }
   std::memcpy(field, text, length + 1);
   return true;
}

S32 CombatQueueItem::pieceValue(const char* begin, const char* end)
{
   char piece[TextSize];
   // dAtoi needs a terminated string, so the piece is copied out of the list first, clipped to the
   // buffer.
   const size_t length = std::min(size_t(end - begin), size_t(TextSize - 1));
   std::memcpy(piece, begin, length);
   piece[length] = 0;
   return dAtoi(piece);
}

S32 CombatQueueItem::getTargetId() const { return dAtoi(targets); }

// ---- the queue ----------------------------------------------------------------------------------------

CombatQueue::CombatQueue()
{
   mItems.reserve(QueueBlock);
   mKept.reserve(QueueBlock);
}

CombatQueue::~CombatQueue()
{
   // The flush comes first: it moves queued entries into mKept or deletes them, and the loop then
   // frees what was kept.
   flush();
   for (CombatQueueItem* item : mKept)
      delete item;
}

CombatQueueItem* CombatQueue::make()
{
   if (mKept.empty())
      return new CombatQueueItem;
   // A reused entry is reset to the defaults, so no flag or text of its last use leaks into the
   // next action.
   CombatQueueItem* item = mKept.back();
   mKept.pop_back();
   *item = CombatQueueItem();
   return item;
}

void CombatQueue::release(CombatQueueItem* item)
{
   if (!item)
      return;
   if (mKept.size() >= MaxKept)
   {
      delete item;
      return;
   }
   if (mKept.size() == mKept.capacity())
      mKept.reserve(mKept.size() + QueueBlock);
   mKept.push_back(item);
}

void CombatQueue::insertAt(size_t index, CombatQueueItem* item)
{
   if (mItems.size() == mItems.capacity())
      mItems.reserve(mItems.size() + QueueBlock);
   mItems.insert(mItems.begin() + std::ptrdiff_t(index), item);
}

void CombatQueue::enqueue(CombatQueueItem* item)
{
   if (!item)
      return;
   const size_t count = mItems.size();
   // The first matching flag decides, and the later ones are not looked at.
   if (item->appendAtEnd)
      return insertAt(count, item);
   // With actions 5, 5, 7, 8 queued, an effect of action 5 lands between 7 and 8.
   if (item->effect)
   {
      // In front of the first entry of another action whose predecessor is of another action too.
      for (size_t i = 0; i < count; i++)
         if (mItems[i]->actionId != item->actionId && (i == 0 || mItems[i - 1]->actionId != item->actionId))
            return insertAt(i, item);
      return insertAt(count, item);
   }
   if (item->flee || item->immediate)
      return insertAt(0, item);
   if (item->lastInQueue)
      return insertAt(count, item);
   // Going before the first entry without priority keeps priority entries in their order of
   // arrival.
   if (item->priority)
   {
      for (size_t i = 0; i < count; i++)
         if (!mItems[i]->priority)
            return insertAt(i, item);
      return insertAt(count, item);
   }
   for (size_t i = 0; i < count; i++)
      if (mItems[i]->lastInQueue)
         return insertAt(i, item);
   insertAt(count, item);
}

void CombatQueue::pushFront(CombatQueueItem* item)
{
   if (item)
      insertAt(0, item);
}

CombatQueueItem* CombatQueue::popFront() { return mItems.empty() ? nullptr : takeAt(0); }

// The index must be below size(); popFront checks for an empty queue itself.
CombatQueueItem* CombatQueue::takeAt(U32 index)
{
   CombatQueueItem* item = mItems[index];
   mItems.erase(mItems.begin() + index);
   return item;
}

void CombatQueue::flush()
{
   while (!mItems.empty())
   {
      release(mItems.back());
      mItems.pop_back();
   }
}
