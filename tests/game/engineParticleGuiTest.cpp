// The GUI particle effect: its emitter's life with the control's waking and
// sleeping, when and where it emits, the "emit" fields, restart, and its
// drawing clipped to the parent (over the recording GL table).
#include "dgl/glRecorder.h"
#include "dgl/gSurface.h"
#include "engineParticleTestSupport.h"
#include "gui/game/guiParticleEffect.h"
#include "gui/game/guiSceneViewCtrl.h"

namespace
{
using namespace engineParticleTest;

// Each test starts with Screen asleep and holding Effect, and with no PlayGui object. A test must
// therefore wake Screen before it can expect an emitter, and create a game view before it can
// expect particles.
class EngineParticleGuiTest : public EngineParticleTest
{
protected:
   void SetUp() override
   {
      EngineParticleTest::SetUp();
      registerTexture("epg/star");
      // The two-second life outlasts the time any test here advances, so particle counts are never
      // lowered by expiry.
      ASSERT_NE(particle("Star", "lifetimeMS = 2000; textureName = \"epg/star\";"), nullptr);
      // The order inside the script matters: Effect names Twinkle, which names Star, so each block
      // has to exist before the object that refers to it.
      eval("datablock FEParticleEmitterData(Twinkle) { particles = \"Star\"; ejectionPeriodMS = 50; };"
           "datablock FEParticleEmitterData(Glitter) { particles = \"Star\"; ejectionPeriodMS = 10; };"
           "new GuiControl(Screen) { Position = \"100 100\"; Extent = \"300 200\"; };"
           "new GuiParticleEffect(Effect) { Position = \"30 40\"; Extent = \"64 64\"; emitterData = Twinkle;"
           "   direction = \"0 -1 0\"; };"
           "Screen.add(Effect);");
      ASSERT_TRUE(Sim::findObject("Screen", screen) && Sim::findObject("Effect", effect));
   }

   // Kept out of SetUp because emission depends on this object's name and class, and some tests
   // need it absent.
   void makeGameView() { eval("new GuiSceneViewCtrl(PlayGui);"); }

   /// Advances the effect as the tick pass does.
   void advance(F32 seconds) { effect->advanceTime(seconds); }

   GuiControl* screen = nullptr;
   GuiParticleEffect* effect = nullptr;
};

TEST_F(EngineParticleGuiTest, AnAwakeEffectOwnsAGuiEmitterWithItsTexturesLoaded)
{
   ParticleData* star = dynamic_cast<ParticleData*>(Sim::findObject("Star"));
   // A planted wrong value. Star names a single texture, so finding 1 after waking shows that the
   // frames were counted during the wake.
   star->numFrames = 7;
   EXPECT_EQ(effect->getEmitter(), nullptr);
   screen->awaken();
   ParticleEmitter* emitter = effect->getEmitter();
   ASSERT_NE(emitter, nullptr);
   EXPECT_TRUE(emitter->isGuiMode());
   EXPECT_TRUE(emitter->isProperlyAdded());
   EXPECT_STREQ(emitter->getEmitterData()->getName(), "Twinkle");
   EXPECT_EQ(star->numFrames, 1u) << "the effect's blocks are never preloaded: it loads their textures";
   // SimObjectPtr turns null when its object is deleted, so this tells a deleted emitter from one
   // the effect has merely let go of.
   SimObjectPtr<ParticleEmitter> held = emitter;
   screen->sleep();
   EXPECT_TRUE(held.isNull());
   EXPECT_EQ(effect->getEmitter(), nullptr);
   screen->awaken();
   EXPECT_NE(effect->getEmitter(), nullptr) << "made again on waking";
}

TEST_F(EngineParticleGuiTest, ItEmitsOnlyWhenVisibleAndOnceTheGameViewExists)
{
   screen->awaken();
   ParticleEmitter* emitter = effect->getEmitter();
   ASSERT_NE(emitter, nullptr);
   // Two of Twinkle's 50 ms periods, enough to emit if nothing held it back.
   advance(0.1f);
   EXPECT_EQ(emitter->getParticleCount(), 0u) << "no game view yet";
   eval("new GuiControl(PlayGui);");
   advance(0.1f);
   EXPECT_EQ(emitter->getParticleCount(), 0u) << "a PlayGui that is no 3D view";
   // Frees the name, so that the lookup of PlayGui can only find the real view made next.
   eval("PlayGui.delete();");
   makeGameView();
   effect->setVisible(false);
   advance(0.1f);
   EXPECT_EQ(emitter->getParticleCount(), 0u) << "hidden";
   effect->setVisible(true);
   advance(0.1f);
   ASSERT_GT(emitter->getParticleCount(), 0u);
   // At the control's screen position, depth 1.
   Particle* newest = emitter->getParticles();
   EXPECT_EQ(newest->position.z, 1);
   // Screen's x of 100 plus Effect's 30. The direction has no x part, so the particle does not
   // drift sideways.
   EXPECT_NEAR(newest->position.x, 130, 1e-3f);
   EXPECT_NEAR(newest->birthDirection.y, -1, 1e-5f);
}

TEST_F(EngineParticleGuiTest, ANewGameViewIsFoundAfterTheOldOneWent)
{
   screen->awaken();
   makeGameView();
   advance(0.05f);
   ParticleEmitter* emitter = effect->getEmitter();
   const U32 first = emitter->getParticleCount();
   EXPECT_GT(first, 0u);
   eval("PlayGui.delete();");
   advance(0.05f);
   // Exact equality works because the earlier particles are still alive: only new emission could
   // change the count.
   EXPECT_EQ(emitter->getParticleCount(), first);
   makeGameView();
   advance(0.05f);
   EXPECT_GT(emitter->getParticleCount(), first);
}

TEST_F(EngineParticleGuiTest, ChangingAnEmitFieldHandsTheEmitterTheNewBlock)
{
   screen->awaken();
   ParticleEmitter* emitter = effect->getEmitter();
   ASSERT_NE(emitter, nullptr);
   // Setting any emit field passes the block on again, so the emitter must still hold Twinkle
   // afterwards.
   eval("Effect.direction = \"1 0 0\";");
   EXPECT_STREQ(emitter->getEmitterData()->getName(), "Twinkle");
   eval("Effect.emitterData = Glitter;");
   EXPECT_EQ(effect->getEmitter(), emitter) << "the same emitter";
   EXPECT_STREQ(emitter->getEmitterData()->getName(), "Glitter");
   // Asleep, a change makes no emitter; waking does.
   screen->sleep();
   eval("Effect.emitterData = Twinkle;");
   EXPECT_EQ(effect->getEmitter(), nullptr);
}

TEST_F(EngineParticleGuiTest, RestartStartsTheEmitterOverWithItsFirstBurst)
{
   // Restarting while asleep has to be harmless, since there is no emitter to reset yet.
   eval("Effect.restart();");
   screen->awaken();
   makeGameView();
   // 0.12 s gives 120 on the emitter's millisecond clock, so the later zero must come from the
   // restart.
   advance(0.12f);
   ParticleEmitter* emitter = effect->getEmitter();
   EXPECT_EQ(emitter->getInternalClock(), 120u);
   eval("Effect.restart();");
   EXPECT_EQ(emitter->getInternalClock(), 0u);
   EXPECT_EQ(emitter->getNextRelease(), 0u);
}

TEST_F(EngineParticleGuiTest, ItDrawsItsParticlesClippedToItsParentAndPutsTheClipBack)
{
   screen->awaken();
   makeGameView();
   advance(0.2f);
   const U32 count = effect->getEmitter()->getParticleCount();
   ASSERT_GT(count, 0u);
   // Larger than Screen, so the narrowed clip and the restored one cannot be confused.
   const RectI outer{{0, 0}, {800, 600}};
   GSurface::setClipRect(outer);
   GLRecorder::clear();
   effect->onRender(effect->getScreenPosition(), {effect->getScreenPosition(), effect->getExtent()});
   const std::vector<GLCall> scissors = GLRecorder::callsTo("glScissor");
   // One call narrows the clip before drawing and one restores it afterwards.
   ASSERT_EQ(scissors.size(), 2u);
   // Screen's 300 by 200 is expected although the rectangle passed in is Effect's own 64 by 64, so
   // particles may spill over the control but not its parent.
   EXPECT_EQ(scissors[0].intArg(2), 300) << "the parent's width";
   EXPECT_EQ(scissors[0].intArg(3), 200);
   EXPECT_EQ(GSurface::getClipRect().extent.x, outer.extent.x);
   EXPECT_EQ(GLRecorder::count("glBegin"), count);
}
} // namespace
