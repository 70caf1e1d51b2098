// GuiParticleEffect: a control that runs one of the engine's particle
// emitters in screen space, for particle decorations on the GUI screens.
//
// Concepts:
// - Awake with emitterData set, the control owns a GUI-mode ParticleEmitter
//   (game/engineParticleEmitter.h) whose blocks load their textures when it
//   is made (GUI blocks are never preloaded); asleep, it has none. Setting
//   a field whose name begins with "emit" hands an existing emitter the new
//   block, or makes one.
// - Each frame a visible control emits at its screen position (z 1) along
//   "direction", from where it emitted last, but only once the main game
//   view (the object named "PlayGui", a 3D view) exists: that reference is
//   shared by every particle effect, looked up once and forgotten whenever
//   one is destroyed.
// - The particles are drawn clipped to the parent control, a particle of
//   size 1 as wide as this control; the children are drawn over them.
//
// Rules: main thread only.
#pragma once

#include "game/engineParticleEmitter.h"
#include "gui/shiny/guiTickCtrl.h"

class GuiTSCtrl;

class GuiParticleEffect : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   ~GuiParticleEffect() override;

   void onStaticModified(const char* slotName) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void advanceTime(F32 seconds) override;

   /// The emitter's counters and timers restart; nothing without an emitter.
   void restart();
   ParticleEmitter* getEmitter() const { return mEmitter; }

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiParticleEffect);

   FEParticleEmitterData* mEmitterData = nullptr;
   Point3F mDirection;

private:
   /// Hands the emitter the block, or makes one (GUI mode, textures loaded, registered).
   void createEmitter();
   void deleteEmitter();
   /// The shared main game view; none until it exists.
   static GuiTSCtrl* findGameView();

   SimObjectPtr<ParticleEmitter> mEmitter;
};
