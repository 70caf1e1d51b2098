/*
 * Stores and transmits the four script texts of a context data block, and keeps a small fixed set
 * of such blocks for an object. The list's own methods make their changes through assign, which
 * keeps the simulation's reference registrations in step with the slots. The variants taking a
 * name or an id first look the object up and check its type, then hand it to add or set.
 */
#include "game/contextList.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(ContextDatablock);

namespace
{
/// The four texts in their order of registration and transmission.
StringTableEntry ContextDatablock::* const ContextTexts[] = {&ContextDatablock::mIcon, &ContextDatablock::mCommand,
                                                              &ContextDatablock::mDirection,
                                                              &ContextDatablock::mCondition};
} // namespace

void ContextDatablock::initPersistFields()
{
   Parent::initPersistFields();
   addField("Icon", TypeFilename, Offset(mIcon, ContextDatablock));
   addField("Command", TypeString, Offset(mCommand, ContextDatablock));
   addField("Direction", TypeString, Offset(mDirection, ContextDatablock));
   addField("Condition", TypeString, Offset(mCondition, ContextDatablock));
}

void ContextDatablock::packData(BitStream* stream)
{
   Parent::packData(stream);
   // A text that was never set is null and goes out as an empty string. The strings carry no tags,
   // so unpackData must walk the same table in the same order.
   for (StringTableEntry ContextDatablock::*text : ContextTexts)
      stream->writeString(this->*text ? this->*text : "");
}

void ContextDatablock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (StringTableEntry ContextDatablock::*text : ContextTexts)
      this->*text = stream->readInternedString();
}

// Unregisters the slots' addresses, which the simulation would otherwise still write to after the
// list's memory is gone.
ContextList::~ContextList() { clear(); }

void ContextList::clear()
{
   for (U32 i = 0; i < MaxContexts; i++)
      assign(i, nullptr);
}

namespace
{
ContextDatablock* findNamedContext(const char* text)
{
   ContextDatablock* context = dynamic_cast<ContextDatablock*>(Sim::findObject(text));
   // The text is printed as an integer, so a failed lookup by a name such as "talk" reports object
   // 0.
   if (!context)
      Con::errorf("Object: %d is not a ContextDatablock", dAtoi(text));
   return context;
}
} // namespace

bool ContextList::addNamed(const char* text)
{
   ContextDatablock* context = findNamedContext(text);
   return context && add(context);
}

bool ContextList::setNamed(U32 slot, const char* text)
{
   ContextDatablock* context = findNamedContext(text);
   return context && set(slot, context);
}

void ContextList::assign(U32 slot, SimObject* object)
{
   if (mSlots[slot] == object)
      return;
   // The registration is tied to the slot's address: the old object must let go of it before the
   // slot is overwritten, while its pointer is still at hand.
   if (mSlots[slot])
      mSlots[slot]->unregisterReference(&mSlots[slot]);
   mSlots[slot] = object;
   if (object)
      object->registerReference(&mSlots[slot]);
}

bool ContextList::add(ContextDatablock* context)
{
   // Duplicates are not looked for: adding one block twice fills two slots, and remove then
   // empties the lower one first.
   for (U32 i = 0; i < MaxContexts; i++)
      if (!mSlots[i])
      {
         assign(i, context);
         return true;
      }
   Con::errorf("Too many contexts added!");
   return false;
}

bool ContextList::addId(U32 id)
{
   ContextDatablock* context = dynamic_cast<ContextDatablock*>(Sim::findObject(id));
   return context && add(context);
}

ContextDatablock* ContextList::getChecked(U32 slot) const
{
   if (slot >= MaxContexts)
   {
      Con::errorf("No such context!");
      return nullptr;
   }
   return get(slot);
}

bool ContextList::set(U32 slot, ContextDatablock* context)
{
   if (slot >= MaxContexts)
   {
      Con::errorf("No such context!");
      return false;
   }
   // A null context is accepted here and empties the slot.
   assign(slot, context);
   return true;
}

bool ContextList::remove(U32 id)
{
   for (U32 i = 0; i < MaxContexts; i++)
      if (mSlots[i] && mSlots[i]->getId() == id)
      {
         assign(i, nullptr);
         return true;
      }
   Con::errorf("Do not have object!");
   return false;
}

U32 ContextList::count() const
{
   U32 filled = 0;
   for (SimObject* slot : mSlots)
      filled += slot ? 1 : 0;
   return filled;
}

S32 ContextList::getId(U32 slot) const
{
   if (slot >= MaxContexts)
   {
      Con::errorf("No such context!");
      return -1;
   }
   return mSlots[slot] ? S32(mSlots[slot]->getId()) : -1;
}
