// A text list on a real GL context (Mesa under a private Xvfb): three rows
// in a font our font maker made, row 1 selected, one canvas frame read back
// from the back buffer, checked at chosen pixels and kept as
// LIST_SCREEN_OUTPUT in the build folder.
#include "gui/controls/guiControls.h"
// Last: it brings Xlib and its macros.
#include "gui/guiDisplayTestSupport.h"

namespace
{
using testSupport::colorsNear;
using testSupport::countNear;
using testSupport::pixelAt;

class GuiListDisplayTest : public guiDisplayTest::GuiDisplayFixture
{
protected:
   GuiListDisplayTest() : GuiDisplayFixture("Text List") {}
};

TEST_F(GuiListDisplayTest, TheSelectedRowIsFilledInTheHighlightColour)
{
   drawingTest::FixtureFonts fonts;
   fonts.folder = "listDisplayFonts";
   fonts.face = "List Sans";
   fonts.sizes = {16};
   drawingTest::makeFonts(fonts);
   drawingTest::makeFallbackFont(fonts.folder);
   Con::setVariable("$fontPath", fonts.folder.c_str());
   Con::evaluate("new GuiControlProfile(BackProfile) { opaque = true; fillColor = \"20 30 40\"; };"
                 "new GuiControlProfile(ListProfile) { fontType = \"List Sans\"; fontSize = 16;"
                 "  fontColor = \"230 230 230\"; fontColorHL = \"255 240 120\";"
                 "  fillColorHL = \"180 40 40\"; borderColorHL = \"180 40 40\"; };"
                 "new GuiControl(Back) { profile = BackProfile; position = \"0 0\"; extent = \"800 600\";"
                 "  new GuiTextListCtrl(L) { profile = ListProfile; position = \"100 100\"; extent = \"300 60\";"
                 "    columns = \"0 150\"; fitParentWidth = false; }; };"
                 "L.addRow(1, \"first\" TAB \"one\"); L.addRow(2, \"second\" TAB \"two\"); L.addRow(3, \"third\");",
                 false, "list.cs");
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   ASSERT_TRUE(canvas->registerObject("Canvas"));
   Con::evaluate("Canvas.setContent(Back); L.setSelectedRow(1);", false, "show.cs");
   EXPECT_FALSE(console.mentions("Failed to load/create")) << console.joined();
   GuiTextListCtrl* list = nullptr;
   ASSERT_TRUE(Sim::findObject("L", list));
   const S32 rowHeight = S32(list->mCellSize.y), rowWidth = S32(list->mCellSize.x);
   ASSERT_GT(rowHeight, 10);
   ASSERT_GT(rowWidth, 150);

   GBitmap* screen = keepFrame(*canvas, LIST_SCREEN_OUTPUT);

   // In the room the cells keep right of the widest text, in the middle of each row.
   const S32 x = 100 + rowWidth - 4;
   struct Spot
   {
      const char* what;
      S32 row;
      ColorI color;
   };
   const Spot spots[] = {
      {"row 0", 0, {20, 30, 40, 255}},
      {"row 1, selected", 1, {180, 40, 40, 255}},
      {"row 2", 2, {20, 30, 40, 255}},
   };
   for (const Spot& spot : spots)
   {
      const S32 y = 100 + spot.row * rowHeight + rowHeight / 2;
      const ColorI seen = pixelAt(*screen, x, y);
      EXPECT_TRUE(colorsNear(seen, spot.color, 12)) << spot.what << " at " << x << "," << y << ": " << int(seen.red) << " "
                                          << int(seen.green) << " " << int(seen.blue);
   }
   // The texts: row 1's in the highlight font colour, each column's text in its column.
   const RectI firstColumn{{100, 100 + rowHeight}, {140, rowHeight}};
   const RectI secondColumn{{250, 100 + rowHeight}, {100, rowHeight}};
   EXPECT_GT(countNear(*screen, firstColumn, {255, 240, 120, 255}, 60), 20);
   EXPECT_GT(countNear(*screen, secondColumn, {255, 240, 120, 255}, 60), 10);
   EXPECT_GT(countNear(*screen, RectI{{100, 100}, {140, rowHeight}}, {230, 230, 230, 255}, 60), 20);
   EXPECT_EQ(countNear(*screen, RectI{{100, 100}, {140, rowHeight}}, {255, 240, 120, 255}, 60), 0);
   delete screen;
}
} // namespace
