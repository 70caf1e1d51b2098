// The demo's start screen on a real GL context (Mesa under a private Xvfb):
// the demo's profiles and controls from game/startScreen.cs with the images
// and fonts the build made, one canvas frame read back from the back buffer,
// checked at chosen pixels and kept as GUI_SCREEN_OUTPUT in the build folder.
#include <cstring>

// Last: it brings Xlib and its macros.
#include "gui/guiDisplayTestSupport.h"

namespace
{
constexpr S32 Width = 800;
constexpr S32 Height = 600;

class GuiDisplayTest : public guiDisplayTest::GuiDisplayFixture
{
protected:
   GuiDisplayTest() : GuiDisplayFixture("Start Screen") {}

   /// The demo's start-screen script with its image paths made absolute.
   static std::string startScreenScript()
   {
      std::string text = testSupport::readText(GAME_SOURCE_DIR "/startScreen.cs");
      const std::string from = "\"gui/", to = "\"" GAME_CONTENT_DIR "/gui/";
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
         text.replace(at, from.size(), to);
      return text;
   }

   static ColorI pixel(const GBitmap& screen, S32 x, S32 y) { return testSupport::pixelAt(screen, x, y); }
   static bool near(const ColorI& a, const ColorI& b, S32 tolerance = 12) { return testSupport::colorsNear(a, b, tolerance); }

   /// Pixels of the area (glyphs, say) in about that colour.
   static S32 countNear(const GBitmap& screen, const RectI& area, const ColorI& color)
   {
      return testSupport::countNear(screen, area, color, 24);
   }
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

   GBitmap* screen = keepFrame(*canvas, GUI_SCREEN_OUTPUT, Width, Height);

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
      const ColorI seen = testSupport::pixelAt(*screen, spot.x, spot.y);
      EXPECT_TRUE(testSupport::colorsNear(seen, spot.color, 12))
         << spot.what << " at " << spot.x << "," << spot.y << ": " << testSupport::colorText(seen);
   }
   EXPECT_GT(testSupport::countNear(*screen, RectI{{350, 180}, {100, 32}}, {255, 236, 190, 255}, 24), 40)
      << "the title's letters in its font colour";
   EXPECT_EQ(testSupport::countNear(*screen, RectI{{240, 180}, {60, 32}}, {255, 236, 190, 255}, 24), 0)
      << "centred: none at the title bar's left end";
   EXPECT_TRUE(console.mentions("Demo: showing the Frames page")) << "a loaded book shows its last page";
   delete screen;
}
} // namespace
