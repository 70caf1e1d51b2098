// State prop events: the timed effects of a prop's states. StatePropEvent
// is the base data block (the state it runs in, a trigger frame or time,
// stateChangeKill); its kinds play a sound, run an emitter, run a particle
// light, shake the camera (all on the client side of an instance), launch
// an attack or call a script method (on the server side).
//
// Concepts:
// - A StateProp lists up to 16 events; each instance keeps one
//   StatePropEventInstance slot per event, holding what the event made for
//   that instance (an emitter, a light) and whether it is active.
// - The instance decides when an event is due (statePropInstance.h) and
//   calls fire once per pass through the state, and update every frame;
//   createInstanceData and releaseInstanceData bracket the slot's life
//   (the prop's set-up and release).
// - Both sides of an instance run the timing, so each event fires once on
//   each side; the side it does not belong to ignores it.
// - A particle event's particleGroup belongs to the block and so is shared
//   by every instance of the prop: any set-up or state change that cleans up
//   replaces it with a new, empty group.
//
// Rules: main thread only. A script event calls funcName as a method of the
// instance: its text is never evaluated.
#pragma once

#include "console/consoleTypes.h"
#include "math/mPoint.h"
#include "sim/simDataBlock.h"

class NewParticleEmitter;
class NewParticleEmitterDataBlock;
class ParticleLight;
class SimGroup;
class StatePropEvent;
class StatePropInstance;

/// One instance's slot for one event of its prop.
struct StatePropEventInstance
{
   /// None: an empty slot.
   StatePropEvent* event = nullptr;
   /// A particle event's emitter, owned by the slot (cleared should anything delete it).
   SimObjectPtr<NewParticleEmitter> emitter;
   /// A light event's light, owned by the slot.
   SimObjectPtr<ParticleLight> light;
   /// The slot's effect is emitting.
   bool active = false;
};

class StatePropEvent : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   /// The kinds a block carries (its class says it; nothing reads a received one).
   enum Kind : S32
   {
      PlainKind = -1,
      AudioKind = 0,
      ParticleKind = 1,
      ParticleLightKind = 2,
      CameraShakeKind = 3,
      AttackKind = 4,
      ScriptKind = 5,
   };

   StatePropEvent() : StatePropEvent(PlainKind) {}

   /// Needs stateName and a trigger frame or time.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   // The event's work for one instance; the base does nothing.
   virtual void releaseInstanceData(StatePropEventInstance& slot) {}
   virtual void createInstanceData(StatePropEventInstance& slot) {}
   /// Once when the event becomes due in the current pass through its state.
   virtual void fire(StatePropEventInstance& slot, StatePropInstance* instance) {}
   /// Every frame, for every slot of the prop (dt in seconds).
   virtual void update(F32 dt, StatePropEventInstance& slot, StatePropInstance* instance) {}

   S32 getKind() const { return mKind; }

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropEvent);

   StringTableEntry stateName = nullptr;
   S32 triggerFrame = -1;
   S32 triggerTime = -1;
   bool stateChangeKill = false;

protected:
   explicit StatePropEvent(Kind kind) : mKind(kind) {}
   /// The kind's own checks after the base's (the message is written here).
   virtual bool preloadKind(char* errorBuffer, U32 bufferSize) { return true; }

private:
   S32 mKind;
};

class StatePropAudioEvent : public StatePropEvent
{
   typedef StatePropEvent Parent;

public:
   StatePropAudioEvent() : StatePropEvent(AudioKind) {}
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// A client instance plays soundEventName where it stands.
   void fire(StatePropEventInstance& slot, StatePropInstance* instance) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropAudioEvent);

   StringTableEntry soundEventName = nullptr;
};

class StatePropParticleEvent : public StatePropEvent
{
   typedef StatePropEvent Parent;

public:
   /// Where the particles come from and how fast they are carried.
   struct Placement
   {
      Point3F position;
      Point3F up{0, 0, 1};
      Point3F side{1, 0, 0};
      Point3F velocity;
   };

   StatePropParticleEvent() : StatePropParticleEvent(ParticleKind) {}
   ~StatePropParticleEvent() override;

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// A new emitter (a new group first, when cleanup is on); it waits for fire.
   void createInstanceData(StatePropEventInstance& slot) override;
   /// The emitter is let go to die out; the group goes with its particles.
   void releaseInstanceData(StatePropEventInstance& slot) override;
   void fire(StatePropEventInstance& slot, StatePropInstance* instance) override;
   void update(F32 dt, StatePropEventInstance& slot, StatePropInstance* instance) override;

   /// The instance's node (nodeName) or its own place, plus offset.
   Placement getPlacement(const StatePropInstance* instance) const;
   /// Deletes the group and every particle in it, and makes a new, empty one.
   void renewParticleGroup();
   SimGroup* getParticleGroup() const;

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropParticleEvent);

   NewParticleEmitterDataBlock* emitter = nullptr;
   StringTableEntry nodeName = nullptr;
   /// World space, added to the emission point unturned.
   Point3F offset{0, 0, 0};
   bool noOrientation = false;
   bool cleanUpStatePropParticlesOnStateChange = false;
   /// Received: emitterId holds the block's id until preload.
   bool idsUnresolved = false;
   U32 emitterId = 0;

protected:
   explicit StatePropParticleEvent(Kind kind) : StatePropEvent(kind) {}
   bool preloadKind(char* errorBuffer, U32 bufferSize) override;
   void deleteParticleGroup();

private:
   /// Shared by every instance of the prop (cleared when deleted).
   SimObjectPtr<SimGroup> mParticleGroup;
};

class StatePropParticleLightEvent : public StatePropParticleEvent
{
   typedef StatePropParticleEvent Parent;

public:
   StatePropParticleLightEvent() : StatePropParticleEvent(ParticleLightKind) {}

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   // The particle event's operations are replaced, not extended.
   void createInstanceData(StatePropEventInstance& slot) override;
   void releaseInstanceData(StatePropEventInstance& slot) override;
   void fire(StatePropEventInstance& slot, StatePropInstance* instance) override;
   void update(F32 dt, StatePropEventInstance& slot, StatePropInstance* instance) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropParticleLightEvent);

   /// A particle light is always a point light: "Spot" acts as "Point".
   S32 type = 0;
   S32 mask = 0x7CFF;
   F32 noiseFreq = 8.0f;
   F32 noiseScale = 0.25f;
   /// Carried to clients; nothing here reads it.
   F32 lightScale = 20.0f;
};

class StatePropCameraShakeEvent : public StatePropEvent
{
   typedef StatePropEvent Parent;

public:
   StatePropCameraShakeEvent() : StatePropEvent(CameraShakeKind) {}
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// A client instance starts a shake of (frequency, frequency, 0), whatever its distance.
   void fire(StatePropEventInstance& slot, StatePropInstance* instance) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropCameraShakeEvent);

   F32 duration = 1.0f;
   F32 frequency = 10.0f;
   F32 amplitude = 5.0f;
   F32 falloff = 10.0f;
};

class StatePropAttackEvent : public StatePropEvent
{
   typedef StatePropEvent Parent;

public:
   StatePropAttackEvent() : StatePropEvent(AttackKind) {}
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// A server instance aims the named Attack at itself and tells its script
   /// ("onStatePropAttackEvent" with the attack's id).
   void fire(StatePropEventInstance& slot, StatePropInstance* instance) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropAttackEvent);

   StringTableEntry attackObjectName = nullptr;
};

class StatePropScriptEvent : public StatePropEvent
{
   typedef StatePropEvent Parent;

public:
   StatePropScriptEvent();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// A server instance calls its script method funcName with userData.
   void fire(StatePropEventInstance& slot, StatePropInstance* instance) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(StatePropScriptEvent);

   StringTableEntry funcName;
   StringTableEntry userData;
};
