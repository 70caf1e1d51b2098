// The engine's particles drawn by Mesa under a private Xvfb. A mission's
// ParticleEmitterNode made on the server end of a local game streams smoke
// through its client copy's emitter and the client scene graph: the frame
// shows it above the node, and no more once deactivate() and the puffs'
// life have passed. A GUI emitter draws its quads in the screen plane, where
// the GUI's projection sees them. The smoke frame is kept as
// ENGINE_PARTICLE_SCREEN_OUTPUT in the build folder.
#include "core/fileStream.h"
#include "dgl/gSurface.h"
#include "engineParticleTestSupport.h"
// Last: it brings Xlib and its macros.
#include "particleDisplayTestSupport.h"

namespace
{
using namespace engineParticleTest;
using particleTest::DisplayHeight;
using particleTest::DisplayWidth;

const ColorI Background = particleTest::DisplayBackground;

class EngineParticleDisplayTest : public particleTest::ParticleDisplay<EngineParticleTest>
{
protected:
   void SetUp() override
   {
      ParticleDisplay::SetUp();
      if (!IsSkipped() && !HasFatalFailure())
         registerTexture("epdisplay/puff", 16);
   }
};

TEST_F(EngineParticleDisplayTest, ANodesSmokeShowsAboveItUntilDeactivatedAndGone)
{
   eval("datablock ParticleData(DisplayPuff) { textureName = \"epdisplay/puff\"; lifetimeMS = 400;"
        "   sizes[0] = 0.8; sizes[1] = 0.8; colors[0] = \"1 1 1 0.9\"; colors[1] = \"1 1 1 0.9\"; };"
        "datablock ParticleEmitterData(DisplaySmoke) { particles = \"DisplayPuff\"; ejectionPeriodMS = 10;"
        "   ejectionVelocity = 1; velocityVariance = 0; };"
        "datablock ParticleEmitterNodeData(DisplayNodeData) { timeMultiple = 1; };"
        "new SimGroup(MissionGroup);"
        "$smokeNode = new ParticleEmitterNode() { dataBlock = DisplayNodeData; emitter = DisplaySmoke;"
        "   position = \"0 0 0.5\"; };"
        "MissionGroup.add($smokeNode);");
   ParticleEmitterNode* node = dynamic_cast<ParticleEmitterNode*>(Sim::findObject(eval("return $smokeNode;").c_str()));
   ASSERT_NE(node, nullptr);
   ParticleEmitterNode* ghost = dynamic_cast<ParticleEmitterNode*>(localGhostOf(node));
   ASSERT_NE(ghost, nullptr) << "the node reaches the client";
   ParticleEmitter* emitter = ghost->getEmitter();
   ASSERT_NE(emitter, nullptr);
   gameFrames(6);
   EXPECT_GT(emitter->getParticleCount(), 10u);

   std::unique_ptr<GBitmap> smoke = drawScene();
   ASSERT_TRUE(smoke);
   FileStream out;
   EXPECT_TRUE(out.open(ENGINE_PARTICLE_SCREEN_OUTPUT, File::FileWrite) && smoke->writePNG(out))
      << ENGINE_PARTICLE_SCREEN_OUTPUT;
   // The puffs rise at 1 unit a second for up to 0.4 s.
   const Point2I above = onScreen({0, 0, 0.7f});
   const ColorI puff = testSupport::pixelAt(*smoke, above.x, above.y);
   EXPECT_GT(brightness(puff), brightness(Background) + 150) << testSupport::colorText(puff);
   const Point2I below = onScreen({0, 0, -0.6f});
   EXPECT_TRUE(testSupport::colorsNear(testSupport::pixelAt(*smoke, below.x, below.y), Background, 2))
      << "nothing below the node";

   eval("$smokeNode.deactivate();");
   gameFrames(20);
   EXPECT_EQ(emitter->getParticleCount(), 0u);
   std::unique_ptr<GBitmap> clearSky = drawScene();
   const ColorI after = testSupport::pixelAt(*clearSky, above.x, above.y);
   EXPECT_TRUE(testSupport::colorsNear(after, Background, 2)) << testSupport::colorText(after);
}

TEST_F(EngineParticleDisplayTest, AGuiEmittersQuadsShowInTheScreenPlane)
{
   ASSERT_NE(particle("ScreenDot", "textureName = \"epdisplay/puff\"; lifetimeMS = 2000; sizes[0] = 0.5;"
                                   "sizes[1] = 0.5; colors[0] = \"1 1 0 1\"; colors[1] = \"1 1 0 1\";"),
             nullptr);
   ParticleEmitterData* data = emitterData("ScreenDots", "ScreenDot", "ejectionVelocity = 0; velocityVariance = 0;");
   ASSERT_NE(data, nullptr);
   ParticleEmitter* emitter = makeEmitter(data, true);
   // A control's emission point: its screen position at depth 1.
   emitter->emitParticles({400, 300, 1}, true, {0, -1, 0}, {}, 0);
   emitter->advanceTime(0.032f);
   GSurface::setClipRect({{0, 0}, {DisplayWidth, DisplayHeight}});
   clear();
   emitter->renderGui({100, 100});
   std::unique_ptr<GBitmap> screen(testSupport::readBackBuffer(0, 0, DisplayWidth, DisplayHeight));
   ASSERT_TRUE(screen);
   const ColorI dot = testSupport::pixelAt(*screen, 400, 300);
   EXPECT_GT(dot.red, 200) << testSupport::colorText(dot);
   EXPECT_GT(dot.green, 200) << testSupport::colorText(dot);
   // Half of 100 pixels wide: nothing 40 pixels out.
   EXPECT_TRUE(testSupport::colorsNear(testSupport::pixelAt(*screen, 440, 300), Background, 2));
}
} // namespace
