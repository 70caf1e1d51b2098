// Shapes drawn by Mesa under a private Xvfb: the figure of
// data/figure.txt (skinned body, head, crate), written by our shape writer,
// at a frame of its walk through the per-fragment toon shader, kept as
// TS_RENDER_OUTPUT in the build folder; and a 64-pixel snapshot of it, kept
// as TS_SNAPSHOT_OUTPUT.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/fileStream.h"
#include "shapeFixtures.h"
#include "ts/tsShapeInstance.h"
// Last: it brings Xlib and its macros.
#include "sceneGraph/shaderDisplayTestSupport.h"

namespace
{
const Point3F Eye{0.5f, -5, 1.05f};

class ShapeDisplayTest : public shaderTest::DisplayTest
{
protected:
   void SetUp() override
   {
      DisplayTest::SetUp();
      if (HasFatalFailure())
         return;
      // The shape's material list asks for clamped textures, the toon shaders
      // for unclamped ones of the same names: both are registered.
      for (bool clamp : {false, true})
      {
         materialTextures.emplace_back("figure_skin", shaderTest::solidBitmap(2, 2, {{220, 170, 120, 255}}),
                                       TextureType::Mesh, clamp);
         materialTextures.emplace_back("figure_crate", shaderTest::solidBitmap(2, 2, {{90, 160, 230, 255}}),
                                       TextureType::Mesh, clamp);
      }
      ASSERT_TRUE(ShaderManager::init());
      ShaderManager::setShadingModeHint(1);

      shapeWriter::ShapeDesc desc;
      std::string error;
      ASSERT_TRUE(shapeFixtures::describedShape(TS_TEST_DATA "/figure.txt", desc, error)) << error;
      shape.reset(shapeFixtures::readShape(shapeWriter::writeShape(desc)));
      ASSERT_TRUE(shape);
      instance = std::make_unique<TSShapeInstance>(shape.get(), true);
      TSAnimThread* walk = instance->createThread();
      instance->setThreadSequence(walk, shape->findSequence(shape->findName("walk")), 0.25f);
      instance->animateCurrentDetail();
   }
   void TearDown() override
   {
      instance.reset();
      shape.reset();
      TSShapeInstance::initStatics();
      materialTextures.clear();
      DisplayTest::TearDown();
   }

   /// A 45 degree view from Eye along +y.
   static void setUpView()
   {
      Matrix4F worldToEye;
      worldToEye.setPosition(-Eye);
      DisplayTest::setUpView(45, worldToEye);
   }

   /// The vector light, selected for the shape under the current camera.
   void lightTheShape() { lightSphere(shape->center, shape->radius); }

   /// Where a world point lands in the window (y down).
   static Point2I onScreen(const Point3F& world)
   {
      Point3F window;
      EXPECT_TRUE(GLState::projectToScreen(world, window));
      return {S32(std::lround(window.x)), S32(std::lround(window.y))};
   }

   static ColorI at(const GBitmap& screen, Point2I p) { return DisplayTest::at(screen, p.x, p.y); }
   static bool isBackground(const ColorI& c) { return c.red < 20 && c.green < 20 && c.blue > 235; }
   static bool isDark(const ColorI& c) { return c.red < 40 && c.green < 40 && c.blue < 40; }
   std::vector<TextureRef> materialTextures;
   std::unique_ptr<TSShape> shape;
   std::unique_ptr<TSShapeInstance> instance;
};
} // namespace

TEST_F(ShapeDisplayTest, TheWalkingFigureShowsThroughTheToonShaderWithADarkOutline)
{
   setUpView();
   lightTheShape();
   GL::ClearColor(0, 0, 1, 1);
   GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   GL::Enable(GL_DEPTH_TEST);
   instance->render();
   GL::Disable(GL_DEPTH_TEST);
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
   std::unique_ptr<GBitmap> screen(readScreen());
   FileStream out;
   EXPECT_TRUE(out.open(TS_RENDER_OUTPUT, File::FileWrite) && screen->writePNG(out)) << TS_RENDER_OUTPUT;

   // The torso, the head and the crate are covered in their own colours.
   const ColorI torso = at(*screen, onScreen({0, -0.15f, 1.35f}));
   EXPECT_FALSE(isBackground(torso)) << text(torso);
   EXPECT_GT(torso.red, 60) << text(torso);
   EXPECT_GT(torso.red, torso.blue) << text(torso);
   const ColorI head = at(*screen, onScreen({0, -0.2f, 1.9f}));
   EXPECT_FALSE(isBackground(head)) << text(head);
   const ColorI crateFront = at(*screen, onScreen({1.2f, -0.3f, 0.3f}));
   EXPECT_FALSE(isBackground(crateFront)) << text(crateFront);
   EXPECT_GT(crateFront.blue, crateFront.red) << text(crateFront);
   // The background stays clear.
   EXPECT_TRUE(isBackground(at(*screen, {20, 20}))) << text(at(*screen, {20, 20}));
   EXPECT_TRUE(isBackground(at(*screen, onScreen({0.6f, 0, 1.35f})))) << "between the figure and the crate";

   // Outwards from the torso along its row: dark outline pixels before the background.
   const Point2I start = onScreen({0, -0.15f, 1.35f});
   S32 dark = 0;
   for (S32 x = start.x; x < Width && !isBackground(at(*screen, {x, start.y})); x++)
      dark += isDark(at(*screen, {x, start.y}));
   EXPECT_GT(dark, 0) << "the outline separates the torso from the background";
}

TEST_F(ShapeDisplayTest, ASnapshotIsClearAroundTheShape)
{
   lightTheShape();
   Matrix4F camera; // looking along +y
   std::unique_ptr<GBitmap> picture(instance->snapshot(64, 64, false, camera, 0, 1.0f, true));
   ASSERT_TRUE(picture);
   ASSERT_EQ(picture->internalFormat, TextureFormat::RGBA);
   // Its rows run bottom first, as the billboard quad maps them; the kept copy is upright.
   GBitmap upright(64, 64, false, TextureFormat::RGBA);
   for (U32 y = 0; y < 64; y++)
      std::memcpy(upright.getWritableBits() + y * 64 * 4, picture->getBits() + (63 - y) * 64 * 4, 64 * 4);
   FileStream out;
   EXPECT_TRUE(out.open(TS_SNAPSHOT_OUTPUT, File::FileWrite) && upright.writePNG(out)) << TS_SNAPSHOT_OUTPUT;
   S32 covered = 0, borderCovered = 0;
   for (U32 y = 0; y < 64; y++)
      for (U32 x = 0; x < 64; x++)
      {
         ColorI c;
         picture->getPixelColor(x, y, c);
         covered += c.alpha > 200;
         if (x == 0 || y == 0 || x == 63 || y == 63)
            borderCovered += c.alpha != 0;
      }
   EXPECT_EQ(borderCovered, 0);
   EXPECT_GT(covered, 200) << "the figure and the crate";
   EXPECT_LT(covered, 64 * 64 / 2);
}
