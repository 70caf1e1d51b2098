// The emitter node: NewParticleEmitterNode, a placeable mission object that
// runs one particle emitter at its position along its own up axis and may
// play a sound event there once, and its data block
// NewParticleEmitterNodeData (time multiple 0.01 to 100, whether a node on
// it starts active).
//
// Concepts:
// - The node lives on the server and is ghosted; the emitter exists only on
//   the client ghost (a PlanarParticleEmitter for a planar block), which
//   drives it every frame while active. On a local connection the server
//   node knows its ghost (clientNode) so that script methods called on the
//   server node act on the client's emitter.
// - Swapping the block or resetting builds a new emitter; the old one is
//   released (its particles die out where they are).
// - The emitter joins the node's group; the node holds it through a
//   cleared-on-delete reference, as that group may delete it first.
// - The update always carries the transform, scale, emitter block id and
//   the debug flag; the active state when its mask bit is set.
//
// Rules: main thread only. The sound plays on the object whose field was
// set (the field is not sent).
#pragma once

#include "audio/fmodEvent.h"
#include "game/gameBase.h"
#include "game/particleEmitter.h"

class NewParticleEmitterNodeData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr F32 MinTimeMultiple = 0.01f;
   static constexpr F32 MaxTimeMultiple = 100.0f;

   /// Clamps timeMultiple into its range (with a warning); never fails for it.
   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(NewParticleEmitterNodeData);

   F32 timeMultiple = 1;
   bool activeOnStartup = true;
};

class NewParticleEmitterNode : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 ActiveMask = GameBase::NextFreeMask;
   static constexpr U32 EnvironmentObjectType = 0x2;

   NewParticleEmitterNode();

   bool onAdd() override;
   void onRemove() override;
   /// The emitter joins the node's group.
   void onGroupAdd() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// Starts the sound event once.
   void processTick(const Move* move) override;
   /// A client node emits for the frame while active.
   void advanceTime(F32 dt) override;

   // ---- the script methods (see the header for which node they act on) ----
   /// The client-side node: the ghost itself, else a local server node's ghost; none without.
   NewParticleEmitterNode* getClientSideNode();
   /// Builds a new emitter of dataBlock in place of the current one (client-side node only).
   void rebuildEmitter(NewParticleEmitterDataBlock* dataBlock);
   void resetEmitter();
   void setActive(bool active);
   /// Also stops a playing sound event.
   void deactivate();
   void setDebug(bool debug);
   void stopSound();

   NewParticleEmitter* getEmitter() const { return mEmitter; }
   NewParticleEmitterDataBlock* getEmitterData() const { return mEmitterData; }
   NewParticleEmitterNodeData* getNodeData() const { return mNodeData; }
   bool isActive() const { return mActive; }
   bool isDebug() const { return mDebug; }
   bool isSoundStarted() const { return mSoundStarted; }
   NewParticleEmitterNode* getClientNode() const { return mClientNode; }

   static void initPersistFields();
   DECLARE_CONOBJECT(NewParticleEmitterNode);

private:
   /// A new emitter of dataBlock (planar for a planar block), registered; none when refused.
   NewParticleEmitter* makeEmitter(NewParticleEmitterDataBlock* dataBlock);

   NewParticleEmitterDataBlock* mEmitterData = nullptr;
   F32 mVelocity = 1;
   bool mActive = true;
   StringTableEntry mSoundEventName;

   NewParticleEmitterNodeData* mNodeData = nullptr;
   S32 mEmitterDataBlockId = 0;
   FMOD::Event mSound;
   bool mSoundStarted = false;
   SimObjectPtr<NewParticleEmitter> mEmitter;
   bool mDebug = false;
   SimObjectPtr<NewParticleEmitterNode> mClientNode;
};
