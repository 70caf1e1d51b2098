// An emitter node of a mission drawn by Mesa under a private Xvfb: a script
// defines the sprite and emitter blocks, the node is made on the server end
// of a local game and its ghost's emitter draws through the client scene
// graph. Its additive glow brightens the node's pixel; deactivated, the
// glow dies out; enableDebug(1) on the server node draws the magenta axis.
// The frame is kept as PARTICLE_SCREEN_OUTPUT in the build folder.
#include "core/fileStream.h"
#include "particleTestSupport.h"
// Last: it brings Xlib and its macros.
#include "particleDisplayTestSupport.h"

namespace
{
using namespace particleTest;

using ParticleDisplayTest = ParticleDisplay<ParticleTest>;

const ColorI Background = DisplayBackground;

TEST_F(ParticleDisplayTest, ANodesGlowBrightensItsPixelAndItsAxisShowsInMagenta)
{
   eval("datablock SpriteParticleDataBlock(GlowDot) {"
        "   lifetime = 300; period = 10; particlesPerPeriod = 2; billboard = true; rho = 0; phiVariance = 0;"
        "   baseSizeX = 0.6; baseSizeY = 0.6; color[0] = \"1 0.8 0.4 0.8\"; color[4] = \"1 0.8 0.4 0.8\"; };"
        "datablock NewParticleEmitterDataBlock(GlowDotEmitter) { name[0] = \"GlowDot\"; };"
        "datablock NewParticleEmitterNodeData(GlowNodeData) { timeMultiple = 1; };"
        "new SimGroup(MissionGroup);"
        "$glowNode = new NewParticleEmitterNode() { dataBlock = GlowNodeData; emitter = GlowDotEmitter;"
        "   position = \"0 0 1\"; };"
        "MissionGroup.add($glowNode);");
   ASSERT_TRUE(connect());
   gameTest::TestShape* eye = makeShape(makeData("EyeData"), {0, -6, 1});
   server->setScopeObject(eye);
   server->transmitDataBlocks(1);
   server->activateGhosting();
   gameFrames(12);
   NewParticleEmitterNode* node = dynamic_cast<NewParticleEmitterNode*>(Sim::findObject(eval("return $glowNode;").c_str()));
   ASSERT_NE(node, nullptr);
   ASSERT_NE(node->getClientNode(), nullptr) << "the node reaches the client";
   NewParticleEmitter* emitter = node->getClientNode()->getEmitter();
   ASSERT_NE(emitter, nullptr);
   EXPECT_GT(emitter->getParticleCount(), 0u);

   std::unique_ptr<GBitmap> lit = drawScene();
   ASSERT_TRUE(lit);
   FileStream out;
   EXPECT_TRUE(out.open(PARTICLE_SCREEN_OUTPUT, File::FileWrite) && lit->writePNG(out)) << PARTICLE_SCREEN_OUTPUT;
   const Point2I centre = onScreen({0, 0, 1});
   const ColorI glow = testSupport::pixelAt(*lit, centre.x, centre.y);
   EXPECT_GT(brightness(glow), brightness(Background) + 150) << testSupport::colorText(glow);
   EXPECT_TRUE(testSupport::colorsNear(testSupport::pixelAt(*lit, 20, 20), Background, 2)) << "far from the node";

   // Deactivated, the releases stop and the glow dies out.
   eval("$glowNode.deactivate();");
   gameFrames(15);
   EXPECT_EQ(emitter->getParticleCount(), 0u);
   std::unique_ptr<GBitmap> dark = drawScene();
   const ColorI after = testSupport::pixelAt(*dark, centre.x, centre.y);
   EXPECT_LT(brightness(after), brightness(glow) - 150) << testSupport::colorText(after);
   EXPECT_TRUE(testSupport::colorsNear(after, Background, 2)) << testSupport::colorText(after);

   // The emission axis: magenta up from the node by its speed.
   eval("$glowNode.activate(); $glowNode.enableDebug(1);");
   gameFrames(3);
   eval("$glowNode.deactivate();");
   gameFrames(15);
   std::unique_ptr<GBitmap> axis = drawScene();
   const Point2I onAxis = onScreen({0, 0, 1.6f});
   const ColorI line = testSupport::pixelAt(*axis, onAxis.x, onAxis.y);
   EXPECT_GT(line.red, 200) << testSupport::colorText(line);
   EXPECT_GT(line.blue, 200) << testSupport::colorText(line);
   EXPECT_LT(line.green, 80) << testSupport::colorText(line);
}
} // namespace
