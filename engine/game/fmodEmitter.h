// FMODEmitter: a placeable mission object naming one sound event
// ("FMOD_Event"). A trigger's script calls its "onTrigger" as an object
// enters or leaves; for the player character the emitter starts its event
// at its position (state 1) or stops the event by name (any other state).
//
// Concepts:
// - Ghostable, but its update carries nothing: a client copy only draws a
//   black box while the mission editor is open ("editingMission").
// - A named emitter gets a script namespace of its name under the class's,
//   so a mission may define methods for one emitter.
//
// Rules: main thread only; only the server object plays.
#pragma once

#include "sim/sceneObject.h"

class FMODEmitter : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 MarkerObjectType = 0x40;

   FMODEmitter();

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override { return 0; }
   void unpackUpdate(NetConnection* connection, BitStream* stream) override {}
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;

   /// What "onTrigger" does for object and state.
   void onTrigger(SimObject* object, S32 state);

   static void initPersistFields();
   DECLARE_CONOBJECT(FMODEmitter);

   StringTableEntry mEventName = nullptr;
};
