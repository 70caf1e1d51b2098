// The GUI editor over the demo's start screen on a real GL context (Mesa
// under a private Xvfb), one button selected: black 5 x 5 handles in white
// frames at its corners and edges, green guide lines to the screen's edges.
// A menu bar's open File menu: its list below the bar, a separator drawn as
// a grey and a white line, and near the canvas bottom the list above the
// bar. The frames stay in the build folder (EDITOR_SCREEN_OUTPUT, MENU_*).
#include <cmath>

#include "gui/editor/guiEditor.h"

// Last: it brings Xlib and its macros.
#include "gui/guiDisplayTestSupport.h"

namespace
{
// Draws the start screen with an editor layer on top into a bitmap, and checks single pixels
// around the selected button. The start script's image paths are rewritten first, so that they can
// be found from wherever the test runs.
class GuiEditorDisplayTest : public guiDisplayTest::GuiDisplayFixture
{
protected:
   GuiEditorDisplayTest() : GuiDisplayFixture("GUI Editor") {}

   // Puts the content folder in front of each path that begins with "gui/ in the script, so
   // "gui/x.png" becomes the content folder followed by /gui/x.png.
   static std::string startScreenScript()
   {
      std::string text = testSupport::readText(GAME_SOURCE_DIR "/startScreen.cs");
      const std::string from = "\"gui/", to = "\"" GAME_CONTENT_DIR "/gui/";
      // The search goes on behind the inserted text, so a path is replaced once and the loop comes
      // to an end.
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
   // The editor lies in a dialog above the content, and its profile is not opaque, so the start
   // screen stays visible below the handles and guides. The root is set only after
   // showStartScreen(), because it is taken from the canvas's current content.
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
   // With no selection, or more than one control, the pixel checks below would fail one after
   // another without naming the cause, so the test stops here.
   ASSERT_EQ(editor->selection().size(), 1u);

   // The bitmap belongs to the test, which deletes it at the end.
   GBitmap* screen = keepFrame(*canvas, EDITOR_SCREEN_OUTPUT);
   const Point2F at = button->localToGlobalCoord({0, 0});
   const S32 lx = S32(at.x), ty = S32(at.y);
   // The right and bottom edges are the button's last pixels, hence the - 1: left 100 and width 50
   // give 149. The middle is halved downwards, (100 + 149) >> 1 = 124, as in the editor's hit
   // test.
   const S32 rx = S32(at.x + button->getWidth() - 1), by = S32(at.y + button->getHeight() - 1);
   const S32 cx = (lx + rx) >> 1, cy = (ty + by) >> 1;
   const ColorI black{0, 0, 0, 255}, white{255, 255, 255, 255};
   // A 5 x 5 handle reaches 2 pixels each way from its centre, so an offset of 2 must still be
   // black and an offset of 3 must lie on the white frame.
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
      // Allows each colour a difference of 12, so small rounding in the drawing does not fail the
      // test.
      EXPECT_TRUE(testSupport::colorsNear(seen, spot.color, 12))
         << spot.what << " at " << spot.x << "," << spot.y << ": " << testSupport::colorText(seen);
   }
   // The guides: green from the left edge to the top-left corner, and from the top edge.
   for (const Point2I& p : {Point2I{lx / 2, ty}, Point2I{lx, ty / 2}, Point2I{rx, ty / 2}})
   {
      const ColorI seen = testSupport::pixelAt(*screen, p.x, p.y);
      // Asks only that green clearly outweighs red and blue, not for an exact shade.
      EXPECT_GT(S32(seen.green), S32(seen.red) + 60) << p.x << "," << p.y << ": " << testSupport::colorText(seen);
      EXPECT_GT(S32(seen.green), S32(seen.blue) + 40) << p.x << "," << p.y << ": " << testSupport::colorText(seen);
   }
   // The control sample: 8 pixels below the guide blue outweighs green, so the green found above
   // comes from the line and not from the start screen.
   const ColorI background = testSupport::pixelAt(*screen, lx / 2, ty + 8);
   EXPECT_LT(S32(background.green), S32(background.blue)) << "off the guide the screen shows";
   delete screen;
}
} // namespace

namespace
{
// Builds a canvas with a menu bar at a chosen height, opens its File menu by a press, and hands
// the menu's list to the tests. They compare the list's frame and separator with pixels of the
// drawn canvas.
class GuiMenuDisplayTest : public guiDisplayTest::GuiDisplayFixture
{
protected:
   GuiMenuDisplayTest() : GuiDisplayFixture("Menu bar") {}

   /// A dark canvas with a bar at y holding File (Open, a separator, Save).
   GuiMenuBar* makeBar(GuiCanvas*& canvas, S32 y)
   {
      Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
      // The canvas goes back through the reference parameter, since the caller needs it to draw
      // the frame.
      canvas = new GuiCanvas;
      setCurrentCanvas(canvas);
      // EXPECT instead of ASSERT, because a fatal assertion returns without a value and this
      // function returns a pointer.
      EXPECT_TRUE(canvas->registerObject("Canvas"));
      // The item text "-" makes the separator, so the list has three rows: Open, the separator and
      // Save. The dark blue background and the lighter blue menu colour differ enough for the
      // tests to tell them apart.
      const std::string script =
         "new GuiControlProfile(Dark) { opaque = true; fillColor = \"0 0 40 255\"; modal = true; };"
         "new GuiControlProfile(MenuLook) { opaque = true; fillColor = \"40 60 120 255\"; border = 1;"
         "  borderColor = \"0 0 0 255\"; fontType = \"Arial\"; fontSize = 14; fontColor = \"255 255 255 255\";"
         "  canKeyFocus = true; modal = true; };"
         "new GuiControl(Back) { Profile = Dark; Extent = \"800 600\";"
         "  new GuiMenuBar(Bar) { Profile = MenuLook; Position = \"0 " + std::to_string(y) +
         "\"; Extent = \"800 22\"; }; };"
         "Canvas.setContent(Back); Bar.addMenu(\"File\", 1); Bar.addMenuItem(\"File\", \"Open\", 1);"
         "Bar.addMenuItem(\"File\", \"-\", 2); Bar.addMenuItem(\"File\", \"Save\", 3, \"ctrl s\");"
         "Canvas.setCursorPos(700, 300);";
      Con::evaluate(script.c_str(), false, "menu.cs");
      GuiMenuBar* bar = nullptr;
      EXPECT_TRUE(Sim::findObject("Bar", bar));
      return bar;
   }

   /// Opens File with a press at its middle.
   GuiMenuTextListCtrl* open(GuiMenuBar* bar)
   {
      // The menu's bounds are read just below, so the bar prepares its layout first, as it would
      // before a frame.
      bar->preRender();
      GuiEvent press;
      const GuiMenuBar::Menu* file = bar->findMenu("File");
      // The bounds are relative to the bar, while mouse events carry canvas coordinates.
      press.mousePoint = bar->localToGlobalCoord(file->bounds.point + file->bounds.extent * 0.5f);
      press.mouseClickCount = 1;
      bar->onMouseDown(press);
      return bar->getMenuList();
   }
};

TEST_F(GuiMenuDisplayTest, AnOpenFileMenuShowsItsListBelowWithAGreyAndWhiteSeparator)
{
   GuiCanvas* canvas = nullptr;
   GuiMenuTextListCtrl* list = open(makeBar(canvas, 0));
   ASSERT_NE(list, nullptr);
   GBitmap* screen = keepFrame(*canvas, MENU_SCREEN_OUTPUT);
   const Point2F at = list->getScreenPosition();
   const F32 rowHeight = list->getCellSize().y;
   const S32 x = S32(at.x + 20);
   // The separator is the second row, so its middle lies one and a half rows down. With rows 17
   // pixels high that is 25.5, rounded to 26. The grey line is expected there and the white one a
   // pixel lower.
   const S32 line = S32(std::lround(at.y + rowHeight * 1.5f));
   EXPECT_TRUE(testSupport::colorsNear(testSupport::pixelAt(*screen, x, line), ColorI{128, 128, 128, 255}, 12))
      << testSupport::colorText(testSupport::pixelAt(*screen, x, line));
   EXPECT_TRUE(testSupport::colorsNear(testSupport::pixelAt(*screen, x, line + 1), ColorI{255, 255, 255, 255}, 12))
      << testSupport::colorText(testSupport::pixelAt(*screen, x, line + 1));
   // Between the frame's outline and its list lies the frame's fill.
   const ColorI frame = testSupport::pixelAt(*screen, S32(at.x) - 2, S32(at.y + rowHeight * 2.5f));
   // Two pixels left of the list is still inside the frame that holds it, at the height of the
   // third row.
   EXPECT_TRUE(testSupport::colorsNear(frame, ColorI{40, 60, 120, 255}, 12))
      << "the list's frame below the bar: " << testSupport::colorText(frame);
   EXPECT_EQ(list->getParent()->getTop(), 22 - 2) << "on the menu's bottom (a menu is 2 pixels lower than the bar)";
   const ColorI beside = testSupport::pixelAt(*screen, 600, 300);
   EXPECT_TRUE(testSupport::colorsNear(beside, ColorI{0, 0, 40, 255}, 12))
      << "the background leaves the screen clear: " << testSupport::colorText(beside);
   delete screen;
}

TEST_F(GuiMenuDisplayTest, NearTheCanvasBottomTheListOpensUpwards)
{
   GuiCanvas* canvas = nullptr;
   // 578 + 22 is 600, the canvas's full height, so nothing fits below the bar.
   GuiMenuTextListCtrl* list = open(makeBar(canvas, 578));
   ASSERT_NE(list, nullptr);
   GBitmap* screen = keepFrame(*canvas, MENU_UP_SCREEN_OUTPUT);
   const GuiControl* frame = list->getParent();
   EXPECT_EQ(frame->getTop() + frame->getHeight(), 578) << "the frame's bottom on the menu's top";
   // The frame's top is 578 less its height. The sample lies 20 pixels below that and 1 pixel
   // inside the left edge, where the frame's fill shows beside the list.
   const ColorI above = testSupport::pixelAt(*screen, S32(frame->getLeft()) + 1, 578 - S32(frame->getHeight()) + 20);
   EXPECT_TRUE(testSupport::colorsNear(above, ColorI{40, 60, 120, 255}, 12)) << testSupport::colorText(above);
   delete screen;
}
} // namespace
