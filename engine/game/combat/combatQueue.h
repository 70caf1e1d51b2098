// CombatQueueItem: one entry of the combat director's queue, an action a
// character may take (an attack, a special or team-up attack, an item, a
// counter-attack, an effect, fleeing), queued by script and handed back to
// script when it leaves the queue.
//
// Concepts:
// - attackers names the acting characters' object ids separated by
//   spaces (a team-up attack names several), targets the target's id; the
//   other texts and numbers pass back unchanged. A text too long for its
//   field is refused whole (setText), never cut.
// - CombatQueue::enqueue places a new entry by its ordering flags
//   (appendAtEnd, effect, flee or immediate, lastInQueue, priority, in
//   that order of precedence; see combatQueue.cpp).
// - The queue keeps the entries that left it for the next ones, so a
//   steady battle allocates nothing.
//
// Rules: main thread only.
#pragma once

#include <vector>

#include "platform/types.h"

struct CombatQueueItem
{
   /// Room for a text field with its terminator: twelve ids of ten digits and their spaces.
   static constexpr U32 TextSize = 136;

   S32 actionId = 0;
   char attackers[TextSize] = "";
   char extra[TextSize] = "";
   char targets[TextSize] = "";
   bool scriptFlag = false;
   bool lastInQueue = false;
   bool flee = false;
   bool immediate = false;
   bool effect = false;
   bool priority = false;
   bool appendAtEnd = false;
   char attackName[TextSize] = "";

   /// Copies text into field; false (with a warning naming the field) when it does not fit.
   static bool setText(char (&field)[TextSize], const char* text, const char* fieldName);
   /// Calls fn with each id attackers names (pieces split at spaces, tabs
   /// and newlines, read as decimal numbers) until it answers true; whether it did.
   template <class Fn> bool forEachAttacker(Fn fn) const
   {
      for (const char* p = attackers; *p;)
      {
         const char* end = p;
         while (*end && !isSeparator(*end))
            end++;
         if (end != p && fn(pieceValue(p, end)))
            return true;
         p = *end ? end + 1 : end;
      }
      return false;
   }
   bool namesAttacker(S32 id) const
   {
      return forEachAttacker([id](S32 attacker) { return attacker == id; });
   }
   /// The decimal value of targets.
   S32 getTargetId() const;

private:
   static bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }
   /// The decimal value of the piece from begin to end.
   static S32 pieceValue(const char* begin, const char* end);
};

class CombatQueue
{
public:
   CombatQueue();
   ~CombatQueue();
   CombatQueue(const CombatQueue&) = delete;
   CombatQueue& operator=(const CombatQueue&) = delete;

   /// A cleared entry to fill (from the kept ones when there are).
   CombatQueueItem* make();
   /// Gives an entry back (destroyed or kept for reuse).
   void release(CombatQueueItem* item);

   /// Places item by its ordering flags; none is ignored.
   void enqueue(CombatQueueItem* item);
   /// Puts item at the head.
   void pushFront(CombatQueueItem* item);
   /// Takes the head out; none when empty.
   CombatQueueItem* popFront();
   /// Takes the entry at index out (the caller releases it).
   CombatQueueItem* takeAt(U32 index);
   /// Releases every entry, from the tail.
   void flush();

   U32 size() const { return U32(mItems.size()); }
   bool empty() const { return mItems.empty(); }
   CombatQueueItem* at(U32 index) const { return mItems[index]; }

private:
   void insertAt(size_t index, CombatQueueItem* item);

   std::vector<CombatQueueItem*> mItems;
   std::vector<CombatQueueItem*> mKept;
};
