// State prop data blocks: StateProp, the script-written description of a
// data-driven prop (its shape, up to 16 states, up to 16 timed events, up to
// 4 contexts, its physics and impact feedback), and StatePropState, one
// state (a sequence range, a lifetime, the state that follows it and the one
// a collision leads to). The events are StatePropEvent (statePropEvent.h);
// the world object that plays a prop is StatePropInstance
// (statePropInstance.h).
//
// Concepts:
// - Both are data blocks: shared by every instance, sent to clients and
//   checked by preload on both sides. A StateProp read from the network
//   holds block ids (idsUnresolved) until preload turns them into pointers.
// - States and events are matched by name: findState compares ignoring
//   case and searches every slot (empty slots are allowed anywhere).
// - Fractions travel in units of 1/65536 (StatePropFixed), clamped to
//   +-32767 first so that they fit the 32 bits.
//
// Rules: main thread only. Every name and number from the network is
// checked: a shape name is loaded only as a plain path in the game's data.
#pragma once

#include "console/consoleTypes.h"
#include "game/contextList.h"
#include "math/color.h"
#include "sim/simDataBlock.h"

class BitStream;
class StatePropEvent;
class TSShape;

/// Values sent as value x 65536 in a signed 32-bit integer.
namespace StatePropFixed
{
/// The largest magnitude that fits (larger ones are clamped; NaN sends 0).
constexpr F32 Limit = 32767.0f;
void write(BitStream* stream, F32 value);
F32 read(BitStream* stream);
} // namespace StatePropFixed

/// A state-prop block in messages: its name, its id as text, or "?" for none.
const char* statePropBlockLabel(const SimObject* block);

/// The steps the state-prop blocks' checks and packed forms share.
namespace StatePropBlock
{
/// A preload failure: the message goes to the console and into the caller's buffer; false.
bool fail(char* errorBuffer, U32 bufferSize, const char* format, ...) PRINTF_FORMAT(3, 4);
/// A received name: "" becomes none.
StringTableEntry readName(BitStream* stream);
/// A name as the packed forms carry it ("" for none).
void writeName(BitStream* stream, StringTableEntry name);
} // namespace StatePropBlock

class StatePropState : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   StatePropState();

   /// Fails ("Field stateName must be defined.") without a name.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropState);

   StringTableEntry name = nullptr;
   /// None: the state plays no animation.
   StringTableEntry sequenceName = nullptr;
   /// -1: the start (first) or the end (last) of the sequence.
   S32 firstFrame = -1;
   S32 lastFrame = -1;
   bool loop = false;
   bool randomInitialFrame = false;
   /// Milliseconds; negative: no time limit.
   S32 lifeTime = -1;
   S32 lifeTimeVariance = 0;
   F32 timeScale = 1.0f;
   StringTableEntry nextStateName = nullptr;
   StringTableEntry nextStateOnCollision = nullptr;
   // Applied by the server only; not sent.
   bool removeCollisionInThisState = false;
   bool collideWithActors = true;
   bool collideWithProps = true;
   bool collideWithBounds = true;
};

class StateProp : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   static constexpr U32 MaxStates = 16;
   static constexpr U32 MaxEvents = 16;
   static constexpr U32 MaxContexts = ContextList::MaxContexts;

   StateProp();
   ~StateProp() override;

   /// Links a namespace named after the block under the class's.
   bool onAdd() override;
   /// Loads the shape, resolves received ids and asks for at least one state.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   /// The first state, in slot order, whose name equals name ignoring case; none.
   StatePropState* findState(const char* stateName) const;
   /// The loaded shape (a counted reference held), or none.
   TSShape* getShape() const { return mShape; }
   ContextDatablock* getContext(U32 slot) const { return contexts.get(slot); }

   static void initPersistFields();
   DECLARE_CONOBJECT(StateProp);

   StringTableEntry shapeName = nullptr;
   StatePropState* states[MaxStates] = {};
   StatePropEvent* events[MaxEvents] = {};
   bool hasRigidBody = false;
   bool saveState = false;
   bool orientOnVelocity = false;
   StringTableEntry geometryType;
   StringTableEntry collisionSound;
   StringTableEntry collisionDecal;
   ColorF collisionDecalColor{0, 0, 0, 1};
   /// Impact speed along the contact normal; 0 counts one contact a frame.
   F32 substantialImpactThreshold = 2.0f;
   F32 overrideCollisionRadius = 0;
   bool noCollision = false;

   /// Received slots hold the ids below until preload resolves them.
   bool idsUnresolved = false;
   U32 stateIds[MaxStates] = {};
   U32 eventIds[MaxEvents] = {};
   U32 contextIds[MaxContexts] = {};

private:
   friend class StatePropInstance;
   /// The received ids into pointers; false after the first that fails.
   bool resolveIds(char* errorBuffer, U32 bufferSize);
   void setShape(TSShape* shape);

   ContextList contexts;
   TSShape* mShape = nullptr;
};

/// Fields naming one state-prop data block (a state, an event, a prop).
DefineConsoleType(TypeStatePropStatePtr)
DefineConsoleType(TypeStatePropEventPtr)
DefineConsoleType(TypeStatePropPtr)
