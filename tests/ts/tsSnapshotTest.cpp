// Snapshots and billboard details: the pixel combination and the
// supersampling factor as pure functions, the two passes over the recording
// GL table, and a billboard's pictures, their cameras and the view choice.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/frameAllocator.h"
#include "dgl/drawingTestSupport.h"
#include "dgl/gBitmap.h"
#include "dgl/glState.h"
#include "dgl/textureManager.h"
#include "renderTestSupport.h"
#include "ts/tsBillboard.h"

using namespace shapeWriter;

namespace
{
constexpr F32 Pi = 3.14159265f;

ColorI combine(const std::vector<U8>& black, const std::vector<U8>& white, U32 s, bool highQuality)
{
   return TSShapeInstance::combineSnapshotSamples(black.data(), white.data(), s * 3, s, highQuality);
}

std::string text(const ColorI& c)
{
   return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + "," +
          std::to_string(c.alpha);
}
} // namespace

TEST(Snapshot, APixelOverBlackAndOverWhiteGivesColourAndCoverage)
{
   struct Case
   {
      std::vector<U8> black, white;
      U32 samples;
      bool highQuality;
      ColorI expected;
   };
   const Case cases[] = {
      // Half-transparent red.
      {{128, 0, 0}, {255, 127, 127}, 1, false, {255, 0, 0, 128}},
      // Fully transparent, in both modes.
      {{0, 0, 0}, {255, 255, 255}, 1, false, {0, 0, 0, 0}},
      {{0, 0, 0}, {255, 255, 255}, 1, true, {0, 0, 0, 0}},
      // Opaque: the colour as drawn.
      {{10, 20, 30}, {10, 20, 30}, 1, false, {10, 20, 30, 255}},
      // A 2 x 2 block, two opaque red samples and two clear ones: the covered
      // samples' colour, their average coverage as alpha.
      {{200, 0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0}, {200, 0, 0, 255, 255, 255, 255, 255, 255, 200, 0, 0}, 2, true,
       {200, 0, 0, 255}},
      // A block of one half-covered sample and three clear ones.
      {{128, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {255, 127, 127, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 2, true,
       {255, 0, 0, 128}},
   };
   for (const Case& c : cases)
   {
      const ColorI got = combine(c.black, c.white, c.samples, c.highQuality);
      EXPECT_EQ(got, c.expected) << text(got) << " for " << text(c.expected);
   }
}

TEST(Snapshot, HighQualitySupersamplesWhatFitsTheWindowUpToTwice)
{
   struct Case
   {
      U32 width, height, windowWidth, windowHeight;
      bool highQuality;
      U32 expected;
   };
   const Case cases[] = {
      {64, 64, 1024, 768, true, 2},    {600, 400, 1024, 768, true, 1}, {64, 64, 1024, 768, false, 1},
      {100, 100, 150, 150, true, 1},   {100, 50, 200, 100, true, 2},   {10, 10, 0, 0, true, 1},
   };
   for (const Case& c : cases)
      EXPECT_EQ(TSShapeInstance::snapshotSupersampling(c.width, c.height, c.windowWidth, c.windowHeight, c.highQuality),
                c.expected)
         << c.width << "x" << c.height << " in " << c.windowWidth << "x" << c.windowHeight;
}

namespace
{
class SnapshotDrawing : public renderTest::RecordedRenderTest
{
protected:
   void SetUp() override
   {
      RecordedRenderTest::SetUp();
      if (FrameAllocator::getSize() == 0)
         FrameAllocator::init(3u << 20);
      TextureManager::create();
   }
   void TearDown() override
   {
      RecordedRenderTest::TearDown();
      TextureManager::shutdown();
   }
   drawingTest::WindowSizeScope window{800, 600};
};
} // namespace

TEST_F(SnapshotDrawing, TheInstanceIsDrawnOverBlackThenWhiteInTheMiddleOfTheWindow)
{
   make(renderTest::oneObject({makeBox({1, 1, 1})}));
   renderTest::NotingShader& shader = overrideWithNotingShader();
   // The caller's perspective view, whose scale detail selection reads.
   GLState::setViewport(RectI{{0, 0}, {800, 600}});
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::setProjection(-0.5f, 0.5f, -0.375f, 0.375f, 0.5f, 500.0f, false);
   GLState::setMatrixMode(GL_MODELVIEW);
   const F32 callerScale = GLState::getWorldToScreenScale();
   Matrix4F camera;
   std::unique_ptr<GBitmap> picture(instance->snapshot(64, 64, true, camera, 0, 1.0f, true));
   ASSERT_TRUE(picture);
   EXPECT_FALSE(GLState::isOrtho()) << "the caller's projection is recorded again";
   EXPECT_EQ(GLState::getWorldToScreenScale(), callerScale);
   F32 left, right, bottom, top, nearDist, farDist;
   GLState::getProjectionParams(left, right, bottom, top, nearDist, farDist);
   EXPECT_EQ(nearDist, 0.5f);
   EXPECT_EQ(farDist, 500.0f);
   EXPECT_EQ(picture->getWidth(), 64u);
   EXPECT_EQ(picture->internalFormat, TextureFormat::RGBA);
   EXPECT_GT(picture->getNumMipLevels(), 1u);
   // Twice the size (supersampled), centred: 800 / 2 - 64 and 600 / 2 - 64.
   const std::vector<GLCall> reads = GLRecorder::callsTo("glReadPixels");
   ASSERT_EQ(reads.size(), 2u);
   for (const GLCall& read : reads)
   {
      EXPECT_EQ(read.intArg(0), 336);
      EXPECT_EQ(read.intArg(1), 236);
      EXPECT_EQ(read.intArg(2), 128);
      EXPECT_EQ(read.intArg(3), 128);
   }
   const std::vector<GLCall> clears = GLRecorder::callsTo("glClearColor");
   ASSERT_EQ(clears.size(), 3u) << "black, white, and the caller's colour back";
   EXPECT_EQ(clears[0].floatArg(0), 0.0f);
   EXPECT_EQ(clears[1].floatArg(3), 1.0f);
   EXPECT_EQ(shader.passes.size(), 2 * 6u) << "the box drawn once per background";
   // The camera looked along its forward axis from 10 radii back, and was inverted.
   EXPECT_NEAR(camera.getPosition().y, 10 * shape->radius, 1e-4f);

   drawingTest::WindowSizeScope noWindow(0, 0);
   EXPECT_EQ(instance->renderSnapshot(64, 64, false, camera, false), nullptr);
   drawingTest::WindowSizeScope small(32, 32);
   EXPECT_EQ(instance->renderSnapshot(64, 64, false, camera, false), nullptr) << "larger than the window";
}

TEST_F(SnapshotDrawing, ABillboardHoldsOnePicturePerDirectionAndChoosesByTheView)
{
   EXPECT_EQ(TSBillboardDetail::imageCount(4, 1, true), 14u);
   EXPECT_EQ(TSBillboardDetail::imageCount(8, 2, false), 40u);
   make(renderTest::oneObject({makeBox({1, 1, 1})}));
   overrideWithNotingShader();
   const F32 polarAngle = Pi / 4;
   TSBillboardDetail billboard(instance.get(), 4, 1, polarAngle, true, 0, 16);
   ASSERT_EQ(billboard.textures.size(), 14u);
   for (size_t i = 0; i < billboard.textures.size(); i++)
   {
      EXPECT_TRUE(billboard.textures[i]) << i;
      EXPECT_EQ(billboard.bitmaps[i], billboard.textures[i].getBitmap()) << i;
   }
   EXPECT_EQ(GLRecorder::count("glReadPixels"), 28u);
   EXPECT_EQ(billboard.quad[1], (Point3F{shape->radius, 0, shape->radius}));

   // The pictures' cameras: picture 12 looks down at the shape, 13 up; in the
   // band, the first elevation of each step looks up.
   auto forward = [&](U32 image) { return TSBillboardDetail::imageCamera(image, 4, 1, polarAngle, true).getColumn3(1); };
   EXPECT_NEAR(forward(12).z, -1, 1e-5f);
   EXPECT_NEAR(forward(13).z, 1, 1e-5f);
   EXPECT_GT(forward(3).z, 0.5f);
   EXPECT_NEAR(forward(4).z, 0, 1e-5f);

   struct Case
   {
      Point3F centre; ///< where the eye sees the centre (no rotation)
      S32 image;
   };
   const Case cases[] = {
      // Nearly level, ahead: equator step 1, its middle elevation.
      {{0, 10, -1}, 4},
      // Ahead and looking up a little: the step's first elevation.
      {{0, 10, 3}, 3},
      // Straight down at the shape, straight up at it: the poles.
      {{0, 0, -10}, 12},
      {{0, 0, 10}, 13},
      // Behind: equator step 3.
      {{0.01f, -10, -1}, 10},
   };
   for (const Case& c : cases)
   {
      Matrix4F eye;
      eye.setPosition(c.centre);
      billboard.chooseView(eye);
      EXPECT_EQ(billboard.bitmapIndex, c.image) << c.centre.x << " " << c.centre.y << " " << c.centre.z;
   }
}
