// StatePropState and StateProp: fields, the packed forms, preload, the
// state lookup and the three block-pointer field types.
#include "game/stateProp.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "console/console.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "game/gameBase.h"
#include "game/statePropEvent.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "ts/tsShapeConstruct.h"

// Defines two datablocks, a prop and the named states it can be in, with their fields, packed
// forms and checks. A prop refers to states, events and contexts in fixed arrays of slots.
// packData writes these as ids; unpackData stores the ids, clears the pointers and sets
// idsUnresolved; preload then loads the shape, turns the ids into pointers through resolveIds and
// requires at least one state. The helpers in StatePropBlock and StatePropFixed give both blocks
// the same error reports, the same treatment of empty names and the same fixed-point numbers.
IMPLEMENT_CO_DATABLOCK_V1(StatePropState);
IMPLEMENT_CO_DATABLOCK_V1(StateProp);

// ---- shared helpers ------------------------------------------------------------------------------

namespace
{
/// The longest name a message gives a block by its id.
constexpr U32 LabelSize = 16;

/// The id a slot sends: the block's, or the received id while unresolved.
template <class T> U32 slotId(T* block, U32 receivedId, bool unresolved)
{
   // Between unpackData and a successful preload the pointers are null, and going by them would
   // send 0 and lose the reference. With a received id of 57 and a null pointer, 57 is sent on.
   if (unresolved)
      return receivedId;
   return block ? block->getId() : 0;
}

/// Resolves one received id into a T (what names it in messages); false (after the message) when it names none.
template <class T> bool resolveSlot(U32 id, T*& slot, const char* what, const char* label, char* errorBuffer,
                                    U32 bufferSize)
{
   // Cleared first, so a failed lookup leaves null and not an earlier block.
   slot = nullptr;
   // slotId sends 0 for an empty slot, so 0 succeeds and leaves the slot null.
   if (id == 0)
      return true;
   // The cast also gives null for an object of another class, so a wrong type and a missing object
   // end in the same message.
   slot = dynamic_cast<T*>(Sim::findObject(id));
   return slot ||
          StatePropBlock::fail(errorBuffer, bufferSize, "StateProp:%s: Failed to find %s with id: %d.", label, what, S32(id));
}
} // namespace

// Formats the message once, logs it and copies it to the caller's buffer. The result is false on
// each call, so a check can report and leave in one statement, as in "return fail(...)".
bool StatePropBlock::fail(char* errorBuffer, U32 bufferSize, const char* format, ...)
{
   // A longer message is cut to 255 characters and the terminator by vsnprintf.
   char message[256];
   va_list arguments;
   va_start(arguments, format);
   std::vsnprintf(message, sizeof(message), format, arguments);
   va_end(arguments);
   // Passed through "%s" because the finished text can contain a percent sign from a name or path,
   // which must not be read as a format.
   Con::errorf("%s", message);
   // A null buffer or a size of 0 skips the copy; the console has the message already.
   if (errorBuffer && bufferSize)
      std::snprintf(errorBuffer, bufferSize, "%s", message);
   return false;
}

// Turns an empty text into null, the reverse of writeName, which sends null as an empty text. An
// unset name thus stays null across the stream, while a name set to "" arrives as null, so users
// of these names must test for null.
StringTableEntry StatePropBlock::readName(BitStream* stream)
{
   StringTableEntry text = stream->readInternedString();
   return text[0] ? text : nullptr;
}

void StatePropBlock::writeName(BitStream* stream, StringTableEntry name) { stream->writeString(name ? name : ""); }

// Gives messages something to call a block by: its name, else its id as text, else "?" for null.
const char* statePropBlockLabel(const SimObject* block)
{
   if (!block)
      return "?";
   if (block->getName())
      return block->getName();
   // The largest 32-bit id, 4294967295, takes ten digits and a terminator, so it fits in
   // LabelSize.
   return Con::getReturnBufferf(LabelSize, "%u", block->getId());
}

// Sends the value as a signed count of 1/65536 steps: 1.5 goes out as 98304 and read divides it
// back to 1.5. The conversion drops the fraction, so 0.1 becomes 6553 and comes back slightly
// below 0.1. Infinities are clamped to plus or minus Limit, and NaN is sent as 0.
void StatePropFixed::write(BitStream* stream, F32 value)
{
   // A value outside the 32 bits would wrap; NaN has no integer at all.
   const F32 clamped = std::isnan(value) ? 0.0f : std::fmax(-Limit, std::fmin(Limit, value));
   // Limit has to stay below 32768, because 32768 * 65536 is one more than the largest S32 and
   // converting such a float is undefined.
   stream->writeSignedInt(S32(clamped * 65536.0f), 32);
}

F32 StatePropFixed::read(BitStream* stream) { return F32(stream->readSignedInt(32)) / 65536.0f; }

// ---- the field types -------------------------------------------------------------------------------------

// ConsoleType's class, reporting itself as a data-block reference.
#define StatePropBlockType(type, nativeType, className)                                                             \
   class ConsoleType##type : public ConsoleBaseType                                                                 \
   {                                                                                                                \
   public:                                                                                                          \
      ConsoleType##type() : ConsoleBaseType(S32(sizeof(nativeType*)), &type, #type) {}                              \
      void setData(void* dptr, S32 argc, const char** argv, EnumTable*, U32) override                              \
      {                                                                                                             \
         DataBlockField::set<nativeType>(dptr, argc, argv, className);                                             \
      }                                                                                                             \
      const char* getData(void* dptr, EnumTable*, U32) override                                                     \
      {                                                                                                             \
         return DataBlockField::getText(*static_cast<nativeType**>(dptr));                                         \
      }                                                                                                             \
      const char* getTypeClassName() override { return className; }                                               \
      bool isDatablock() override { return true; }                                                                  \
   };                                                                                                               \
   S32 type = -1;                                                                                                   \
   static ConsoleType##type g##type##Instance;

// Each use defines a console type class, its id variable and one static instance that registers
// it. The class takes the address of the id variable before the macro defines it, so the variable
// must already be declared in a header.
StatePropBlockType(TypeStatePropStatePtr, StatePropState, "StatePropState")
StatePropBlockType(TypeStatePropEventPtr, StatePropEvent, "StatePropEvent")
StatePropBlockType(TypeStatePropPtr, StateProp, "StateProp")

// ---- StatePropState --------------------------------------------------------------------------------------------

StatePropState::StatePropState() = default;

void StatePropState::initPersistFields()
{
   Parent::initPersistFields();
   addField("name", TypeString, Offset(name, StatePropState));
   addField("sequenceName", TypeString, Offset(sequenceName, StatePropState));
   addField("firstFrame", TypeS32, Offset(firstFrame, StatePropState));
   addField("lastFrame", TypeS32, Offset(lastFrame, StatePropState));
   addField("loop", TypeBool, Offset(loop, StatePropState));
   addField("randomInitialFrame", TypeBool, Offset(randomInitialFrame, StatePropState));
   // Field names fold case: the particles' spelling serves both.
   addField("lifetime", TypeS32, Offset(lifeTime, StatePropState));
   addField("lifetimeVariance", TypeS32, Offset(lifeTimeVariance, StatePropState));
   addField("timeScale", TypeF32, Offset(timeScale, StatePropState));
   addField("nextStateName", TypeString, Offset(nextStateName, StatePropState));
   addField("nextStateOnCollision", TypeString, Offset(nextStateOnCollision, StatePropState));
   // This flag and the three collideWith flags below are not written by packData, so their values
   // stay on the side that set them.
   addField("removeCollisionInThisState", TypeBool, Offset(removeCollisionInThisState, StatePropState));
   addField("collideWithActors", TypeBool, Offset(collideWithActors, StatePropState));
   addField("collideWithProps", TypeBool, Offset(collideWithProps, StatePropState));
   addField("collideWithBounds", TypeBool, Offset(collideWithBounds, StatePropState));
}

// A state has to have a name because findState passes over nameless ones, so no other state could
// lead to it by name.
bool StatePropState::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (!name || !name[0])
      return StatePropBlock::fail(errorBuffer, bufferSize, "StatePropState:%s: Field stateName must be defined.",
                                  statePropBlockLabel(this));
   return true;
}

// unpackData must read the same values in the same order, since nothing in the stream marks where
// one ends. timeScale goes in fixed point and can arrive up to 1/65536 nearer to zero than it was.
void StatePropState::packData(BitStream* stream)
{
   Parent::packData(stream);
   StatePropBlock::writeName(stream, name);
   StatePropBlock::writeName(stream, sequenceName);
   stream->write(firstFrame);
   stream->write(lastFrame);
   stream->writeFlag(loop);
   stream->writeFlag(randomInitialFrame);
   stream->write(lifeTime);
   stream->write(lifeTimeVariance);
   StatePropFixed::write(stream, timeScale);
   StatePropBlock::writeName(stream, nextStateName);
   StatePropBlock::writeName(stream, nextStateOnCollision);
}

void StatePropState::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   name = StatePropBlock::readName(stream);
   sequenceName = StatePropBlock::readName(stream);
   stream->read(&firstFrame);
   stream->read(&lastFrame);
   loop = stream->readFlag();
   randomInitialFrame = stream->readFlag();
   stream->read(&lifeTime);
   stream->read(&lifeTimeVariance);
   timeScale = StatePropFixed::read(stream);
   // An unset follow-up name arrives as null here, and StateProp::findState answers null for a
   // null name, so no state follows from it.
   nextStateName = StatePropBlock::readName(stream);
   nextStateOnCollision = StatePropBlock::readName(stream);
}

// ---- StateProp ------------------------------------------------------------------------------------------------------

StateProp::StateProp()
   : geometryType(StringTable::EmptyString), collisionSound(StringTable::EmptyString),
     collisionDecal(StringTable::EmptyString)
{
}

// Gives back the reference that setShape took on the current shape.
StateProp::~StateProp() { setShape(nullptr); }

void StateProp::initPersistFields()
{
   Parent::initPersistFields();
   addField("shapeName", TypeFilename, Offset(shapeName, StateProp));
   addField("states", TypeStatePropStatePtr, Offset(states, StateProp), MaxStates);
   addField("events", TypeStatePropEventPtr, Offset(events, StateProp), MaxEvents);
   // Field names fold case: "Contexts" is the game objects' spelling.
   addField("Contexts", TypeContextDatablockPtr, Offset(contexts.mSlots, StateProp), MaxContexts);
   addField("hasRigidBody", TypeBool, Offset(hasRigidBody, StateProp));
   addField("saveState", TypeBool, Offset(saveState, StateProp));
   addField("orientOnVelocity", TypeBool, Offset(orientOnVelocity, StateProp));
   addField("geometryType", TypeString, Offset(geometryType, StateProp));
   addField("collisionSound", TypeString, Offset(collisionSound, StateProp));
   addField("collisionDecal", TypeString, Offset(collisionDecal, StateProp));
   addField("collisionDecalColor", TypeColorF, Offset(collisionDecalColor, StateProp));
   addField("substantialImpactThreshold", TypeF32, Offset(substantialImpactThreshold, StateProp));
   addField("overrideCollisionRadius", TypeF32, Offset(overrideCollisionRadius, StateProp));
   addField("noCollision", TypeBool, Offset(noCollision, StateProp));
}

// Links the block's name as a namespace below its class, so a callback that is not defined for the
// name falls back to the class. A block without a name, or whose link fails, keeps the namespace
// it had.
bool StateProp::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // One prop's block can have callbacks of its own (onTrigger).
   if (getName() && getName()[0] && Con::linkNamespaces(getClassName(), getName()))
      setNamespace(Con::lookupNamespace(getName()));
   return true;
}

// Takes the new reference before it drops the old one. When the same shape is set again with a
// count of 1, the count goes to 2 and back to 1; the other order would reach 0 and could free the
// shape still in use. Passing null just lets go of the current shape.
void StateProp::setShape(TSShape* shape)
{
   if (shape)
      RefCountedObj::AddRef(shape);
   RefCountedObj::Release(mShape);
   mShape = shape;
}

// Stops at the first id that fails. Slots before it are already filled, the failing one is null
// and later ones are untouched. idsUnresolved stays set in that case, so another preload starts
// again from the stored ids.
bool StateProp::resolveIds(char* errorBuffer, U32 bufferSize)
{
   const char* label = statePropBlockLabel(this);
   for (U32 i = 0; i < MaxStates; i++)
      if (!resolveSlot(stateIds[i], states[i], "StatePropState datablock", label, errorBuffer, bufferSize))
         return false;
   for (U32 i = 0; i < MaxEvents; i++)
      if (!resolveSlot(eventIds[i], events[i], "StatePropEvent datablock", label, errorBuffer, bufferSize))
         return false;
   for (U32 i = 0; i < MaxContexts; i++)
   {
      ContextDatablock* context = nullptr;
      const bool found = resolveSlot(contextIds[i], context, "ContextDatablock", label, errorBuffer, bufferSize);
      // The context goes through a local because the slots are written with assign. Assigning
      // before the test also clears the slot when the lookup failed.
      contexts.assign(i, context);
      if (!found)
         return false;
   }
   return true;
}

bool StateProp::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // A prop without a shape name is accepted and loads nothing, whereas a name that doesn't load
   // fails the preload.
   if (shapeName && shapeName[0])
   {
      // A resource that is not a TSShape becomes null and counts as a failed load. setShape has
      // released the previous shape by the time the result is tested.
      setShape(dynamic_cast<TSShape*>(ResourceAccess::load(shapeName)));
      if (!mShape)
         return StatePropBlock::fail(errorBuffer, bufferSize, "StateProp:%s: Failed to load shape: %s.",
                                     statePropBlockLabel(this), shapeName);
   }
   // Pointers set by script need no lookup, and resolving them anyway would replace them with
   // whatever the id arrays hold.
   if (idsUnresolved)
   {
      if (!resolveIds(errorBuffer, bufferSize))
         return false;
      // Cleared after all slots resolved; from here on slotId takes the ids from the blocks
      // themselves.
      idsUnresolved = false;
   }
   // One filled slot is enough, wherever it is; gaps between states are allowed.
   for (StatePropState* state : states)
      if (state)
         return true;
   return StatePropBlock::fail(errorBuffer, bufferSize, "StateProp:%s: No states defined.", statePropBlockLabel(this));
}

// Ignores case, so "Idle" finds a state named "idle". If two states share a name, the one in the
// lower slot wins. Null comes back for a null name and for one that matches nothing, so callers
// must check the result.
StatePropState* StateProp::findState(const char* stateName) const
{
   if (!stateName)
      return nullptr;
   for (StatePropState* state : states)
      if (state && state->name && dStrcasecmp(state->name, stateName) == 0)
         return state;
   return nullptr;
}

void StateProp::packData(BitStream* stream)
{
   Parent::packData(stream);
   StatePropBlock::writeName(stream, shapeName);
   // All slots are written, empty ones as 0, so no count is sent and MaxStates, MaxEvents and
   // MaxContexts are part of the packed form. Changing one of them changes what the other side has
   // to read.
   for (U32 i = 0; i < MaxStates; i++)
      stream->write(slotId(states[i], stateIds[i], idsUnresolved));
   for (U32 i = 0; i < MaxEvents; i++)
      stream->write(slotId(events[i], eventIds[i], idsUnresolved));
   for (U32 i = 0; i < MaxContexts; i++)
      stream->write(slotId(contexts.get(i), contextIds[i], idsUnresolved));
   stream->writeFlag(hasRigidBody);
   stream->writeFlag(saveState);
   stream->writeFlag(orientOnVelocity);
   stream->writeFlag(noCollision);
   StatePropBlock::writeName(stream, geometryType);
   StatePropBlock::writeName(stream, collisionSound);
   StatePropBlock::writeName(stream, collisionDecal);
   stream->writeColorF(collisionDecalColor);
   StatePropFixed::write(stream, substantialImpactThreshold);
   // Sent as a plain float, unlike the threshold before it. Both take 32 bits, so reading one in
   // the other's form would give a wrong number without upsetting the rest of the stream.
   stream->write(overrideCollisionRadius);
}

void StateProp::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   shapeName = StatePropBlock::readName(stream);
   // A server names shapes inside the game's data only.
   if (shapeName && !TSShapeConstructor::isPlainDataPath(shapeName))
   {
      // The name is logged before it is cleared. Reading then continues, which keeps the remaining
      // values in step, and preload skips the shape load because the name is null.
      Con::errorf("StateProp: refused the shape name \"%s\" from the server", shapeName);
      shapeName = nullptr;
   }
   for (U32 i = 0; i < MaxStates; i++)
   {
      // Zero stands for an empty slot, which is what remains if the read stores nothing.
      stateIds[i] = 0;
      stream->read(&stateIds[i]);
      // Drops a pointer left from an earlier unpack. Until preload resolves the ids, findState
      // finds no state in these slots.
      states[i] = nullptr;
   }
   for (U32 i = 0; i < MaxEvents; i++)
   {
      eventIds[i] = 0;
      stream->read(&eventIds[i]);
      events[i] = nullptr;
   }
   for (U32 i = 0; i < MaxContexts; i++)
   {
      contextIds[i] = 0;
      stream->read(&contextIds[i]);
      contexts.assign(i, nullptr);
   }
   // Tells preload to resolve the ids just read, and makes packData pass them on unchanged until
   // it has.
   idsUnresolved = true;
   hasRigidBody = stream->readFlag();
   saveState = stream->readFlag();
   orientOnVelocity = stream->readFlag();
   noCollision = stream->readFlag();
   // These three are read without readName, so an empty text stays a string and does not become
   // null, in keeping with the constructor, which starts them at StringTable::EmptyString.
   geometryType = stream->readInternedString();
   collisionSound = stream->readInternedString();
   collisionDecal = stream->readInternedString();
   stream->readColorF(&collisionDecalColor);
   substantialImpactThreshold = StatePropFixed::read(stream);
   stream->read(&overrideCollisionRadius);
}
