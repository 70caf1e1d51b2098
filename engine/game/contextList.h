// Interaction contexts: the data blocks of what the player can do with an
// object (talk, pick up, ...), four slots per game object. The adventure
// gameplay fills ContextDatablock with its fields.
#pragma once

#include "console/consoleTypes.h"
#include "sim/simDataBlock.h"

class ContextDatablock : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(ContextDatablock);
};

class ContextList
{
public:
   static constexpr U32 MaxContexts = 4;

   ContextList() = default;
   ~ContextList();
   ContextList(const ContextList&) = delete;
   ContextList& operator=(const ContextList&) = delete;

   /// Into the first free slot; "Too many contexts added!" and false when full.
   bool add(ContextDatablock* context);
   /// "No such context!" for a slot above 3.
   bool set(U32 slot, ContextDatablock* context);
   /// "Do not have object!" when absent.
   bool remove(U32 id);
   U32 count() const;
   /// The id in the slot; -1 when empty ("No such context!" above 3).
   S32 getId(U32 slot) const;
   ContextDatablock* get(U32 slot) const
   {
      return slot < MaxContexts ? static_cast<ContextDatablock*>(mSlots[slot]) : nullptr;
   }
   /// Empties every slot.
   void clear();

   // The script methods' steps: the text names the context ("Object: %d is
   // not a ContextDatablock" with its integer value when it names none).
   bool addNamed(const char* text);
   bool setNamed(U32 slot, const char* text);

private:
   friend class GameBase;
   friend class StateProp;
   friend class StatePropInstance;
   /// Cleared by the simulation when their data block is deleted.
   void assign(U32 slot, SimObject* object);
   SimObject* mSlots[MaxContexts] = {};
};

/// A field of MaxContexts context slots (the "Contexts" field of game objects).
DefineConsoleType(TypeContextDatablockPtr)
