// A mounted image drawn by Mesa under a private Xvfb through the client
// scene graph: the demo's sword on "mount0" of a character ghost stands
// where its render image transform puts it, and its state's billboard
// faces the camera however the character turns. The frame is kept as
// IMAGE_SCREEN_OUTPUT in the build folder.
#include <memory>

#include "console/console.h"
#include "core/fileStream.h"
#include "math/mQuat.h"
#include "playerTestObjects.h"
#include "shapeDisplayTestSupport.h"

namespace
{
using gameTest::TestShape;
using shapeBaseTest::Height;
using shapeBaseTest::Width;

class ImageDisplayTest : public shapeBaseTest::ShapeDisplayTest
{
protected:
   void SetUp() override
   {
      ShapeDisplayTest::SetUp();
      // The character's skin, the sword's steel and the glint, each in a colour of its own.
      const std::pair<const char*, ColorI> colours[] = {{"shapeBaseFiles/base.character", {230, 120, 40, 255}},
                                                        {"shapeBaseFiles/sword", {40, 210, 60, 255}}};
      for (const auto& [name, colour] : colours)
         for (bool clamp : {false, true})
            textures.emplace_back(name, shaderTest::solidBitmap(2, 2, {colour}), TextureType::Mesh, clamp);
      textures.emplace_back("shapeBaseFiles/glint", shaderTest::solidBitmap(2, 2, {{0, 0, 255, 255}}),
                            TextureType::Bitmap, false);
   }

   /// A character ghost holding the sword in slot 0 (its billboard state entered).
   TestShape* swordsman()
   {
      static const std::string character =
         shapeBaseTest::writeDataFile("character.dts", shapeWriter::writeShape(playerTest::characterShape()));
      static const std::string sword =
         shapeBaseTest::writeDataFile("sword.dts", shapeWriter::writeShape(shapeBaseTest::swordShape()));
      gameTest::TestGameData* data = makeShapeData(character, "Swordsman");
      Con::evaluate(("datablock ShapeBaseImageData(DisplaySword) { shapeFile = \"" + sword +
                     "\"; bulletHitDecalName = \"\"; stateName[0] = \"Shine\";"
                     "stateBillboardTexture[0] = \"shapeBaseFiles/glint\"; stateBillboardScale[0] = 0.3; };")
                       .c_str());
      image = dynamic_cast<ShapeBaseImageData*>(Sim::findObject("DisplaySword"));
      char error[256] = "";
      if (!data || !image || !image->preload(false, error, sizeof(error)))
         return nullptr;
      TestShape* ghost = new TestShape;
      ghost->forceGhost();
      ghost->setDataBlock(data);
      if (!ghost->registerObject())
         return nullptr;
      Sim::getRootGroup()->addObject(ghost);
      ghost->mountImage(image, 0, true, 0);
      return ghost;
   }

   std::unique_ptr<GBitmap> draw()
   {
      GL::ClearColor(shapeBaseTest::Ground.red / 255.0f, shapeBaseTest::Ground.green / 255.0f,
                     shapeBaseTest::Ground.blue / 255.0f, 1);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      GL::Enable(GL_DEPTH_TEST);
      gClientSceneGraph->renderScene(0xFFFFFFFF);
      GL::Disable(GL_DEPTH_TEST);
      EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
      return std::unique_ptr<GBitmap>(testSupport::readBackBuffer(0, 0, Width, Height));
   }

   /// The sword's node in the world, where its render image transform puts it.
   static Point3F swordNode(TestShape* ghost, const char* name)
   {
      Matrix4F node;
      ghost->getRenderImageNodeTransformByName(0, name, &node);
      return node.getPosition();
   }

   static bool isSword(const ColorI& c) { return c.green > c.red + 40 && c.green > c.blue + 40; }
   /// The additive blue glint over the grey ground.
   static bool isGlint(const ColorI& c) { return c.blue > c.red + 30 && c.blue > c.green + 30; }

   ShapeBaseImageData* image = nullptr;
};
} // namespace

TEST_F(ImageDisplayTest, TheSwordStandsInTheHandAndItsGlintFacesTheCamera)
{
   TestShape* ghost = swordsman();
   ASSERT_NE(ghost, nullptr);
   ASSERT_NE(ghost->getMountedImageRecord(0).shapeInstance, nullptr);
   light.type = LightPoint;
   light.position = {0, -6, 3};
   light.radius = 40;
   light.color = {1, 1, 1, 1};
   gClientSceneGraph->getLightManager().addLight(&light);
   setUpView({0, -5, 1.4f}, 0.05f);

   std::unique_ptr<GBitmap> screen = draw();
   ASSERT_TRUE(screen);
   FileStream out;
   EXPECT_TRUE(out.open(IMAGE_SCREEN_OUTPUT, File::FileWrite) && screen->writePNG(out)) << IMAGE_SCREEN_OUTPUT;

   // The blade in the steel's colour, halfway up; the hand's mount point under the grip.
   const Point3F blade = swordNode(ghost, "blade");
   const ColorI bladeColour = at(*screen, onScreen(blade));
   EXPECT_TRUE(isSword(bladeColour)) << text(bladeColour);
   Matrix4F hand;
   ghost->getRenderSlotTransform(0, &hand);
   EXPECT_NEAR((swordNode(ghost, "mountPoint") - hand.getPosition()).len(), 0, 1e-4f) << "the grip is in the hand";
   // Beside the tip, where only the glint reaches: blue over the ground.
   const Point3F tip = swordNode(ghost, "MountFX");
   const ColorI beside = at(*screen, onScreen(tip + Point3F{0.22f, 0, 0}));
   EXPECT_TRUE(isGlint(beside)) << text(beside);
   // Facing the camera it is as tall as it is wide.
   const ColorI above = at(*screen, onScreen(tip + Point3F{0.15f, 0, 0.22f}));
   EXPECT_TRUE(isGlint(above)) << text(above);
   EXPECT_TRUE(isGround(at(*screen, onScreen(tip + Point3F{0.5f, 0, 0})))) << "past the glint's half size";

   // Drawn at the render transform: moved for drawing only, the sword goes with it.
   Matrix4F drawnAt = ghost->getRenderTransform();
   drawnAt.setPosition({1.2f, 0, 0});
   ghost->setRenderTransform(drawnAt);
   screen = draw();
   EXPECT_TRUE(isSword(at(*screen, onScreen(swordNode(ghost, "blade")))));
   EXPECT_NEAR(swordNode(ghost, "blade").x - blade.x, 1.2f, 1e-4f);
   EXPECT_TRUE(isGround(at(*screen, onScreen(blade)))) << text(at(*screen, onScreen(blade)));

   // Turned a quarter, the character shows its side; the glint still faces the camera.
   Matrix4F turned;
   AngleAxisF{{0, 0, 1}, 1.5707964f}.toMatrix(turned);
   turned.setPosition({0, 0, 0});
   ghost->setTransform(turned);
   screen = draw();
   const Point3F turnedTip = swordNode(ghost, "MountFX");
   EXPECT_GT((turnedTip - tip).len(), 0.1f) << "the tip moved with the hand";
   const ColorI turnedBeside = at(*screen, onScreen(turnedTip + Point3F{0.22f, 0, 0}));
   EXPECT_TRUE(isGlint(turnedBeside)) << text(turnedBeside);
   const ColorI turnedBelow = at(*screen, onScreen(turnedTip + Point3F{-0.2f, 0, -0.22f}));
   EXPECT_TRUE(isGlint(turnedBelow)) << text(turnedBelow);
}
