// The engine's emitter node: ParticleEmitterNode, a placeable mission object
// that streams particles of a ParticleEmitterData from its position along
// its own z axis (smoke from a chimney, steam from a vent), and its data
// block ParticleEmitterNodeData (a time multiple of 0.01 to 100, whether a
// node on it starts active).
//
// Concepts:
// - The node lives on the server and is ghosted; only a client copy owns a
//   ParticleEmitter (game/engineParticleEmitter.h), fed every frame from the
//   node's fixed point while the node is active. The emitter joins the
//   node's group; the node holds it through a cleared-on-delete reference,
//   as that group may delete it first.
// - activate / deactivate travel to the clients (mask bit 0x80); assigning
//   the data block resets the state to its activeOnStartup.
// - setEmitterDataBlock on a client copy swaps in a new emitter and lets
//   the old one die out where it is; on the server node it changes nothing.
// - The update carries the transform and scale, the emitter data's id (a
//   client copy resolves it once, when it registers) and, after a change,
//   the active state.
//
// Rules: main thread only.
#pragma once

#include "game/engineParticleEmitter.h"
#include "game/gameBase.h"

class ParticleEmitterNodeData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr F32 MinTimeMultiple = 0.01f;
   static constexpr F32 MaxTimeMultiple = 100.0f;

   /// Keeps timeMultiple within its range (with a warning); never refuses for it.
   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(ParticleEmitterNodeData);

   F32 timeMultiple = 1;
   bool activeOnStartup = true;
};

class ParticleEmitterNode : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 ActiveMask = GameBase::NextFreeMask;
   static constexpr U32 EnvironmentObjectType = 0x2;

   ParticleEmitterNode();

   /// Needs its emitter data; a client copy makes and registers its emitter.
   bool onAdd() override;
   /// A client copy's emitter dies out by itself.
   void onRemove() override;
   /// The emitter joins the node's group.
   void onGroupAdd() override;
   /// Refuses anything but a ParticleEmitterNodeData; the active state
   /// follows its activeOnStartup.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// A client copy feeds its emitter the frame's time while active.
   void advanceTime(F32 dt) override;

   /// A client copy with an emitter builds a new one of data (the old one
   /// dies out); nothing otherwise.
   void setEmitterDataBlock(ParticleEmitterData* data);
   /// Sets the active state and mask bit 0x80.
   void setActive(bool active);

   ParticleEmitter* getEmitter() const { return mEmitter; }
   ParticleEmitterData* getEmitterData() const { return mEmitterData; }
   ParticleEmitterNodeData* getNodeData() const { return mNodeData; }
   bool isActive() const { return mActive; }
   F32 getEjectionSpeed() const { return mVelocity; }

   static void initPersistFields();
   DECLARE_CONOBJECT(ParticleEmitterNode);

private:
   /// A new registered emitter of data; none (after the warning) when refused.
   ParticleEmitter* makeEmitter(ParticleEmitterData* data);

   ParticleEmitterData* mEmitterData = nullptr;
   F32 mVelocity = 1;
   bool mActive = true;
   ParticleEmitterNodeData* mNodeData = nullptr;
   /// The emitter data's id as received (0 for none).
   S32 mEmitterDataId = 0;
   SimObjectPtr<ParticleEmitter> mEmitter;
};
