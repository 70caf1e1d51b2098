// Interaction contexts: what the player can do with an object (talk, pick
// up, an exit, ...).
//
// Concepts:
// - ContextDatablock: one context, declared by scripts: "Icon" (the bitmap
//   shown), "Command" (its script command), "Direction" (an exit's way),
//   "Condition" (when it is offered). The engine stores and sends them; the
//   scripts and the main game view interpret them. A client never
//   evaluates a "Command" or "Condition" it received from a server.
// - ContextList: the four slots of a game object's (and a state prop's)
//   "Contexts" field; slots may be empty anywhere; it owns nothing.
// - TypeContextDatablockPtr: the field's console type.
//
// Rules: main thread only.
#pragma once

#include "console/consoleTypes.h"
#include "sim/simDataBlock.h"

class ContextDatablock : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(ContextDatablock);

   StringTableEntry mIcon = nullptr;
   StringTableEntry mCommand = nullptr;
   StringTableEntry mDirection = nullptr;
   StringTableEntry mCondition = nullptr;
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
   /// The context data block of that id into the first free slot; false
   /// (and no slot taken) when the id names none.
   bool addId(U32 id);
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
   /// get with "No such context!" above 3 (the script's way in).
   ContextDatablock* getChecked(U32 slot) const;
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
