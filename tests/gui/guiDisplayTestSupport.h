// The fixture of the GUI display tests: controls drawn on a real GL context
// (Mesa under a private Xvfb), their frames read back from the back buffer
// and kept as PNGs in the build folder. Include it last: it brings Xlib and
// its macros.
#pragma once

#include <string>

#include "core/fileStream.h"
#include "core/resManager.h"
#include "dgl/drawingTestSupport.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "gui/core/guiCore.h"
#include "platform/displayTestSupport.h"

namespace guiDisplayTest
{
/// A window titled title with the drawing services, the texture manager and
/// the sim started before each test and shut after it (skipped without Xvfb).
class GuiDisplayFixture : public ::testing::Test
{
protected:
   explicit GuiDisplayFixture(const char* title) : mTitle(title) {}

   static void SetUpTestSuite() { drawingTest::startDrawingServices(); }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open(mTitle)) << SDL_GetError();
      TextureManager::create();
      Sim::init();
   }
   void TearDown() override
   {
      setCurrentCanvas(nullptr);
      Sim::shutdown();
      ResourceMgr::GetShared()->Clear();
      TextureManager::shutdown();
   }

   /// One whole frame of canvas drawn, read back (width x height from the
   /// corner) and written as a PNG at path.
   static GBitmap* keepFrame(GuiCanvas& canvas, const std::string& path, S32 width = 800, S32 height = 600)
   {
      canvas.resetUpdateRegions();
      canvas.renderFrame(false, false);
      GBitmap* screen = testSupport::readBackBuffer(0, 0, width, height);
      FileStream out;
      EXPECT_TRUE(out.open(path.c_str(), File::FileWrite)) << path;
      EXPECT_TRUE(screen->writePNG(out)) << path;
      return screen;
   }

   videoTest::GameWindow window;
   testSupport::ConsoleCapture console;

private:
   const char* mTitle;
};
} // namespace guiDisplayTest
