// Particle display tests: a particle fixture whose frames Mesa draws under a
// private Xvfb (an 800 x 600 window and the real driver instead of the
// recording GL table), and the client scene drawn from (0, -6, 1) along +y.
#pragma once

#include <memory>

#include "core/frameAllocator.h"
#include "dgl/glState.h"
#include "sceneGraph/sceneGraph.h"
// Last: it brings Xlib and its macros.
#include "platform/displayTestSupport.h"

namespace particleTest
{
constexpr S32 DisplayWidth = 800;
constexpr S32 DisplayHeight = 600;
const ColorI DisplayBackground{30, 30, 60, 255};

template <class Fixture> class ParticleDisplay : public Fixture
{
protected:
   /// The PNG writer works in the frame allocator the program makes at start.
   static void SetUpTestSuite()
   {
      if (FrameAllocator::getSize() == 0)
         FrameAllocator::init(3u << 20);
   }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Particle Display Test")) << SDL_GetError();
      this->mRecordGL = false;
      Fixture::SetUp();
   }
   void TearDown() override
   {
      // The driver's own threads idle before the world goes.
      GL::Finish();
      Fixture::TearDown();
   }

   static void clear()
   {
      GL::ClearColor(DisplayBackground.red / 255.0f, DisplayBackground.green / 255.0f,
                     DisplayBackground.blue / 255.0f, 1);
      GL::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
   }

   /// The view from (0, -6, 1) along +y.
   static void setUpView()
   {
      Matrix4F worldToEye;
      worldToEye.setPosition({0, 6, -1});
      testSupport::setUpPerspective(worldToEye, DisplayWidth, DisplayHeight);
   }

   static Point2I onScreen(const Point3F& world)
   {
      Point2I point;
      EXPECT_TRUE(testSupport::windowPoint(world, point));
      return point;
   }

   /// The client scene drawn on the background; the frame read back.
   static std::unique_ptr<GBitmap> drawScene()
   {
      setUpView();
      clear();
      GL::Enable(GL_DEPTH_TEST);
      gClientSceneGraph->renderScene(0xFFFFFFFF);
      GL::Disable(GL_DEPTH_TEST);
      EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));
      return std::unique_ptr<GBitmap>(testSupport::readBackBuffer(0, 0, DisplayWidth, DisplayHeight));
   }

   static S32 brightness(const ColorI& c) { return c.red + c.green + c.blue; }

   videoTest::GameWindow window;
};
} // namespace particleTest
