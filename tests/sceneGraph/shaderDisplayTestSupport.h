// The fixture of the display tests that draw through the shader system: the
// 800 x 600 game window on the private X server, the texture manager with
// the toon ramp the shaders load, a perspective view, one vector light, and
// the shader system put back after each test.
#pragma once

#include "shaderTestSupport.h"

#include <cmath>
#include <string>

#include "dgl/gBitmap.h"
#include "dgl/glState.h"
#include "dgl/textureManager.h"
#include "sceneGraph/lightManager.h"
// Last: it brings Xlib and its macros.
#include "platform/displayTestSupport.h"

namespace shaderTest
{
class DisplayTest : public ::testing::Test
{
protected:
   static constexpr S32 Width = 800;
   static constexpr S32 Height = 600;

   static void SetUpTestSuite() { startConsoleAndFrameAllocator(); }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Shader Display Test")) << SDL_GetError();
      TextureManager::create();
      toonRamp = makeToonRamp();
      console.clear();
   }
   void TearDown() override
   {
      resetShaderSystem();
      toonRamp.release();
      TextureManager::shutdown();
   }

   /// The whole window in perspective, fovY degrees high, near 0.1 and far
   /// 100, seen through the camera (world to eye; recorded as the camera).
   static void setUpView(F32 fovY, const Matrix4F& worldToEye)
   {
      GLState::setViewport({{0, 0}, {Width, Height}});
      GLState::setMatrixMode(GL_PROJECTION);
      const F32 top = 0.1f * std::tan(fovY * 0.5f * F32(M_PI) / 180);
      const F32 right = top * Width / Height;
      GLState::setProjection(-right, right, -top, top, 0.1f, 100, false);
      GLState::setMatrixMode(GL_MODELVIEW);
      GLState::loadMatrix(worldToEye, true);
   }

   /// The vector light at the centre, shining along +y, selected for the
   /// sphere under the current camera and handed to the shaders.
   void lightSphere(const Point3F& centre, F32 radius)
   {
      light.type = LightVector;
      light.position = centre;
      lights.addLight(&light);
      SphereF sphere;
      sphere.center = centre;
      sphere.radius = radius;
      lights.setupLightsForSphere(sphere, ~0u);
      ShaderManager::setLightManager(&lights);
   }

   /// The whole back buffer, top row first.
   static GBitmap* readScreen() { return testSupport::readBackBuffer(0, 0, Width, Height); }
   static ColorI at(const GBitmap& screen, S32 x, S32 y) { return testSupport::pixelAt(screen, x, y); }
   static std::string text(const ColorI& c) { return testSupport::colorText(c); }

   videoTest::GameWindow window;
   testSupport::ConsoleCapture console;
   TextureRef toonRamp;
   ManagedLight light;
   LightManager lights;
};
} // namespace shaderTest
