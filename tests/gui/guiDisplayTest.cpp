// The demo's start screen on a real GL context (Mesa under a private Xvfb):
// the demo's profiles and controls from game/startScreen.cs with the images
// and fonts the build made, one canvas frame read back from the back buffer,
// checked at chosen pixels and kept as GUI_SCREEN_OUTPUT in the build folder.
#include "dgl/drawingTestSupport.h"

#include <cstring>

#include "core/fileStream.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "gui/core/guiCore.h"
// Last: it brings Xlib and its macros.
#include "platform/displayTestSupport.h"

namespace
{
constexpr S32 Width = 800;
constexpr S32 Height = 600;

class GuiDisplayTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { drawingTest::startDrawingServices(); }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Start Screen")) << SDL_GetError();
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

   /// The demo's start-screen script with its image paths made absolute.
   static std::string startScreenScript()
   {
      std::string text = testSupport::readText(GAME_SOURCE_DIR "/startScreen.cs");
      const std::string from = "\"gui/", to = "\"" GAME_CONTENT_DIR "/gui/";
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
         text.replace(at, from.size(), to);
      return text;
   }

   /// The back buffer as RGB rows, top first.
   static GBitmap* readScreen() { return videoTest::readBackBuffer(0, 0, Width, Height); }

   static ColorI pixel(const GBitmap& screen, S32 x, S32 y) { return videoTest::pixelAt(screen, x, y); }
   static bool near(const ColorI& a, const ColorI& b, S32 tolerance = 12) { return videoTest::colorNear(a, b, tolerance); }

   /// Pixels of the area (glyphs, say) in about that colour.
   static S32 countNear(const GBitmap& screen, const RectI& area, const ColorI& color)
   {
      S32 count = 0;
      for (S32 y = area.point.y; y < area.point.y + area.extent.y; ++y)
         for (S32 x = area.point.x; x < area.point.x + area.extent.x; ++x)
            count += near(pixel(screen, x, y), color, 24) ? 1 : 0;
      return count;
   }

   videoTest::GameWindow window;
   testSupport::ConsoleCapture console;
};

TEST_F(GuiDisplayTest, TheDemoStartScreenShowsItsPanelTitleButtonWindowAndCursor)
{
   Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
   Con::evaluate(startScreenScript().c_str(), false, "startScreen.cs");
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   ASSERT_TRUE(canvas->registerObject("Canvas"));
   Con::evaluate("showStartScreen(); Canvas.setCursorPos(400, 300);", false, "show.cs");
   EXPECT_FALSE(console.mentions("Failed to load/create")) << console.joined();
   EXPECT_FALSE(console.mentions("Failed to load profile bitmap (" GAME_CONTENT_DIR)) << console.joined();

   canvas->renderFrame(false, false);
   GBitmap* screen = readScreen();
   FileStream out;
   ASSERT_TRUE(out.open(GUI_SCREEN_OUTPUT, File::FileWrite));
   ASSERT_TRUE(screen->writePNG(out));
   out.close();

   struct Spot
   {
      const char* what;
      S32 x, y;
      ColorI color;
   };
   // The panel is centred: 360 x 280 at (220, 160); its title 328 x 40 at
   // (236, 176); the button 140 x 40 at (330, 360). The window is 200 x 300
   // at (590, 40), its title bar unfocused (the button has the focus); its
   // book's tabs from (596, 70), the frame set's page below them from
   // (596, 94), 188 x 238, in two evenly divided columns and rows.
   const Spot spots[] = {
      {"background", 20, 20, {24, 28, 44, 255}},
      {"panel rim", 221, 260, {150, 170, 220, 255}},
      {"panel centre", 300, 300, {70, 90, 140, 255}},
      {"title centre", 300, 196, {150, 110, 60, 255}},
      {"button fill", 380, 380, {90, 120, 180, 255}},
      {"button light edge", 331, 380, {200, 220, 255, 255}},
      {"cursor body", 402, 306, {70, 90, 140, 255}},
      {"window title bar", 700, 58, {90, 90, 96, 255}},
      {"window left edge", 592, 200, {70, 90, 140, 255}},
      {"inactive tab", 600, 74, {44, 54, 86, 255}},
      {"top-left frame", 620, 140, {120, 150, 90, 255}},
      {"column divider", 690, 140, {20, 24, 36, 255}},
      {"top-right frame", 740, 140, {150, 110, 60, 255}},
      {"bottom-left frame", 620, 300, {150, 110, 60, 255}},
   };
   for (const Spot& spot : spots)
   {
      const ColorI seen = pixel(*screen, spot.x, spot.y);
      EXPECT_TRUE(near(seen, spot.color)) << spot.what << " at " << spot.x << "," << spot.y << ": " << int(seen.red)
                                          << " " << int(seen.green) << " " << int(seen.blue);
   }
   EXPECT_GT(countNear(*screen, RectI{{350, 180}, {100, 32}}, {255, 236, 190, 255}), 40)
      << "the title's letters in its font colour";
   EXPECT_EQ(countNear(*screen, RectI{{240, 180}, {60, 32}}, {255, 236, 190, 255}), 0)
      << "centred: none at the title bar's left end";
   EXPECT_TRUE(console.mentions("Demo: showing the Frames page")) << "a loaded book shows its last page";
   delete screen;
}
} // namespace
