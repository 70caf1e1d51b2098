// The GUI editor over the demo's start screen on a real GL context (Mesa
// under a private Xvfb), one button selected: black 5 x 5 handles in white
// frames at its corners and edges, green guide lines to the screen's edges.
// The frame stays in the build folder as EDITOR_SCREEN_OUTPUT.
#include "gui/editor/guiEditor.h"

// Last: it brings Xlib and its macros.
#include "gui/guiDisplayTestSupport.h"

namespace
{
class GuiEditorDisplayTest : public guiDisplayTest::GuiDisplayFixture
{
protected:
   GuiEditorDisplayTest() : GuiDisplayFixture("GUI Editor") {}

   static std::string startScreenScript()
   {
      std::string text = testSupport::readText(GAME_SOURCE_DIR "/startScreen.cs");
      const std::string from = "\"gui/", to = "\"" GAME_CONTENT_DIR "/gui/";
      for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
         text.replace(at, from.size(), to);
      return text;
   }
};

TEST_F(GuiEditorDisplayTest, ASelectedButtonShowsBlackHandlesAndGreenGuides)
{
   Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
   Con::evaluate(startScreenScript().c_str(), false, "startScreen.cs");
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   ASSERT_TRUE(canvas->registerObject("Canvas"));
   Con::evaluate("new GuiControlProfile(EditorClear) { opaque = false; modal = true; canKeyFocus = true; };"
                 "new GuiControl(EditorLayer) { Profile = EditorClear; Extent = \"800 600\";"
                 "  new GuiEditCtrl(Editor) { Profile = EditorClear; Extent = \"800 600\"; }; };"
                 "showStartScreen(); Canvas.pushDialog(EditorLayer); Editor.setRoot(Canvas.getContent());"
                 "Canvas.setCursorPos(20, 580);",
                 false, "editor.cs");
   GuiEditCtrl* editor = nullptr;
   GuiControl* button = nullptr;
   ASSERT_TRUE(Sim::findObject("Editor", editor));
   ASSERT_TRUE(Sim::findObject("StartQuitButton", button));
   editor->setSelection(button);
   editor->setFirstResponder();
   ASSERT_EQ(editor->selection().size(), 1u);

   GBitmap* screen = keepFrame(*canvas, EDITOR_SCREEN_OUTPUT);
   const Point2F at = button->localToGlobalCoord({0, 0});
   const S32 lx = S32(at.x), ty = S32(at.y);
   const S32 rx = S32(at.x + button->getWidth() - 1), by = S32(at.y + button->getHeight() - 1);
   const S32 cx = (lx + rx) >> 1, cy = (ty + by) >> 1;
   const ColorI black{0, 0, 0, 255}, white{255, 255, 255, 255};
   const struct
   {
      const char* what;
      S32 x, y;
      ColorI color;
   } spots[] = {
      {"top-left handle", lx, ty, black},       {"top-left handle's corner", lx - 2, ty - 2, black},
      {"top-left handle's frame", lx - 3, ty, white}, {"top-right handle", rx + 2, ty + 2, black},
      {"bottom-left handle", lx, by, black},    {"bottom-right handle", rx - 2, by + 2, black},
      {"top edge handle", cx, ty, black},       {"left edge handle", lx, cy, black},
      {"bottom-right handle's frame", rx + 3, by + 3, white},
   };
   for (const auto& spot : spots)
   {
      const ColorI seen = testSupport::pixelAt(*screen, spot.x, spot.y);
      EXPECT_TRUE(testSupport::colorsNear(seen, spot.color, 12))
         << spot.what << " at " << spot.x << "," << spot.y << ": " << testSupport::colorText(seen);
   }
   // The guides: green from the left edge to the top-left corner, and from the top edge.
   for (const Point2I& p : {Point2I{lx / 2, ty}, Point2I{lx, ty / 2}, Point2I{rx, ty / 2}})
   {
      const ColorI seen = testSupport::pixelAt(*screen, p.x, p.y);
      EXPECT_GT(S32(seen.green), S32(seen.red) + 60) << p.x << "," << p.y << ": " << testSupport::colorText(seen);
      EXPECT_GT(S32(seen.green), S32(seen.blue) + 40) << p.x << "," << p.y << ": " << testSupport::colorText(seen);
   }
   const ColorI background = testSupport::pixelAt(*screen, lx / 2, ty + 8);
   EXPECT_LT(S32(background.green), S32(background.blue)) << "off the guide the screen shows";
   delete screen;
}
} // namespace
