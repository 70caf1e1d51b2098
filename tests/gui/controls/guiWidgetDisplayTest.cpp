// Widgets on a real GL context (Mesa under a private Xvfb): a flipped
// bitmap, a screenshot taken as a bitmap's texture, a colour picker
// reading its colour back from the frame and markup text whose glyphs
// stand where its layout puts them. Each frame is kept as a PNG in
// the build folder (WIDGET_FRAME_FOLDER).
#include "gui/controls/guiControls.h"
// Last: it brings Xlib and its macros.
#include "gui/guiDisplayTestSupport.h"

namespace
{
// The size of the frames read back. Content's Extent in SetUp repeats these numbers as text, so
// change them together.
constexpr S32 Width = 800;
constexpr S32 Height = 600;

// Each test adds its widgets to Content, draws a frame through the canvas and samples single
// pixels well inside the areas it expects to be coloured.
class GuiWidgetDisplayTest : public guiDisplayTest::GuiDisplayFixture
{
protected:
   GuiWidgetDisplayTest() : GuiDisplayFixture("Widgets") {}

   void SetUp() override
   {
      GuiDisplayFixture::SetUp();
      // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
      // checked here before anything uses the canvas.
      if (IsSkipped() || HasFatalFailure())
         return;
      // The demo's fonts, made by the build: the profiles load theirs at wake.
      Con::setVariable("$fontPath", GAME_CONTENT_DIR "/fonts");
      // The order matters: profiles before the controls that name them, and Content before the
      // canvas takes it. Backdrop is opaque black, so a pixel no widget painted reads 0 0 0, which
      // several tests check.
      eval("new GuiControlProfile(GuiDefaultProfile);"
           "new GuiControlProfile(Backdrop) { opaque = true; fillColor = \"0 0 0 255\"; };"
           "new GuiControl(Content) { Profile = Backdrop; Extent = \"800 600\"; };");
      canvas = new GuiCanvas;
      setCurrentCanvas(canvas);
      // Registering gives the canvas its script name, which the next line needs.
      ASSERT_TRUE(canvas->registerObject("Canvas"));
      eval("Canvas.setContent(Content); Canvas.cursorOff();");
   }

   static void eval(const std::string& script) { Con::evaluate(script.c_str(), false, "widgets.cs"); }

   /// One whole frame drawn, read back and kept as name.png.
   GBitmap* frame(const char* name)
   {
      // The caller owns the bitmap returned and deletes it.
      return keepFrame(*canvas, std::string(WIDGET_FRAME_FOLDER "/") + name + ".png", Width, Height);
   }

   static ColorI pixel(const GBitmap& screen, S32 x, S32 y) { return testSupport::pixelAt(screen, x, y); }
   // The tolerance leaves room for small differences in filtering and colour rounding.
   static bool near(const ColorI& a, const ColorI& b, S32 tolerance = 16) { return testSupport::colorsNear(a, b, tolerance); }

   GuiCanvas* canvas = nullptr;
};

// A colour written with braces needs parentheses around it, because the preprocessor splits
// arguments at the commas inside. x and y are evaluated more than once, so pass nothing with side
// effects. The do-while makes the macro a single statement.
#define EXPECT_COLOR(screen, x, y, color)                                                                             \
   do                                                                                                                 \
   {                                                                                                                  \
      const ColorI seen = pixel(screen, x, y);                                                                        \
      EXPECT_TRUE(near(seen, color)) << #color << " at " << (x) << "," << (y) << ": " << int(seen.red) << " "        \
                                     << int(seen.green) << " " << int(seen.blue);                                     \
   } while (0)

const ColorI Red{255, 0, 0, 255};
const ColorI Green{0, 255, 0, 255};
const ColorI Blue{0, 0, 255, 255};

TEST_F(GuiWidgetDisplayTest, AFlippedBitmapShowsItsRightColumnAtTheLeft)
{
   // 2 x 2: the left column red, the right green.
   GBitmap image(2, 2, false, TextureFormat::RGB);
   for (U32 y = 0; y < 2; ++y)
   {
      image.setPixelColor(0, y, Red);
      image.setPixelColor(1, y, Green);
   }
   const std::string path = std::string(WIDGET_FRAME_FOLDER "/twoColumns.png");
   FileStream file;
   ASSERT_TRUE(file.open(path.c_str(), File::FileWrite));
   ASSERT_TRUE(image.writePNG(file));
   // Closed before the script runs, so that the whole PNG is on disk when the two controls load
   // it.
   file.close();
   eval("new GuiBitmapCtrl(Plain) { Position = \"100 100\"; Extent = \"80 80\"; bitmap = \"" + path + "\"; };"
        "new GuiBitmapCtrl(Flipped) { Position = \"300 100\"; Extent = \"80 80\"; flip = \"flipX\"; bitmap = \"" +
        path + "\"; };"
        "Content.addGuiControl(Plain); Content.addGuiControl(Flipped);");
   GBitmap* screen = frame("flipX");
   // Sampled 4 pixels inside each side of the 80-pixel squares, away from the middle, where
   // stretching two columns may blend them.
   EXPECT_COLOR(*screen, 104, 140, Red);
   EXPECT_COLOR(*screen, 176, 140, Green);
   EXPECT_COLOR(*screen, 304, 140, Green);
   EXPECT_COLOR(*screen, 376, 140, Red);
   EXPECT_COLOR(*screen, 50, 50, (ColorI{0, 0, 0, 255}));
   delete screen;
}

TEST_F(GuiWidgetDisplayTest, AScreenshotTextureKeepsTheScreenTheRightWayUp)
{
   // Shot covers exactly the area of Top and Bottom together, and stays hidden so that it is not
   // in its own picture.
   eval("new GuiControlProfile(RedFill) { opaque = true; fillColor = \"255 0 0 255\"; };"
        "new GuiControlProfile(BlueFill) { opaque = true; fillColor = \"0 0 255 255\"; };"
        "new GuiControl(Top) { Profile = RedFill; Position = \"200 100\"; Extent = \"100 50\"; };"
        "new GuiControl(Bottom) { Profile = BlueFill; Position = \"200 150\"; Extent = \"100 50\"; };"
        "new GuiBitmapCtrl(Shot) { Position = \"200 100\"; Extent = \"100 100\"; Visible = false; };"
        "Content.addGuiControl(Top); Content.addGuiControl(Bottom); Content.addGuiControl(Shot);");
   // The picture is taken from what has been drawn, so one frame must come first. Its bitmap is
   // not needed.
   delete frame("beforeScreenshot");
   // The picture is taken before the originals are hidden. Shot then moves to 500 300, so its red
   // half spans y = 300 to 350 and its blue half 350 to 400; a picture upside down would swap
   // them.
   eval("Shot.takeScreenShotAndSetAsTexture(); Top.setVisible(false); Bottom.setVisible(false);"
        "Shot.setVisible(true); Shot.setPosition(500, 300);");
   GBitmap* screen = frame("screenshot");
   EXPECT_COLOR(*screen, 550, 320, Red);
   EXPECT_COLOR(*screen, 550, 380, Blue);
   EXPECT_COLOR(*screen, 250, 125, (ColorI{0, 0, 0, 255})); // the originals are hidden
   delete screen;
}

TEST_F(GuiWidgetDisplayTest, AVerticalHuePickerReadsRedAtItsBottomRow)
{
   // The selector's y of 500 is limited to 139, the last row, which is y = 239 on the screen. The
   // callback must be defined before the frame, since the colour is reported while drawing.
   eval("$info = \"\"; function setColorInfo(%r, %g, %b, %a) { $info = %r SPC %g SPC %b; }"
        "new GuiColorPickerCtrl(Hues) { Position = \"400 100\"; Extent = \"20 140\"; DisplayMode = \"VertColor\"; };"
        "Content.addGuiControl(Hues); Hues.setSelectorPos(\"10 500\");");
   GBitmap* screen = frame("vertColor");
   // The hues run full circle, so top and bottom are both red. x = 405 keeps clear of the selector
   // at x = 410.
   EXPECT_COLOR(*screen, 405, 239, Red);
   EXPECT_COLOR(*screen, 405, 100, Red);
   EXPECT_COLOR(*screen, 405, 100 + 140 / 3, Blue); // a third of the way down
   F32 r = 0, g = 0, b = 0;
   // An $info still empty yields no numbers and stops the test here, so a callback that never ran
   // is not taken for black.
   ASSERT_EQ(dSscanf(Con::getVariable("$info"), "%f %f %f", &r, &g, &b), 3) << Con::getVariable("$info");
   EXPECT_GT(r, 0.9f);
   EXPECT_LT(g, 0.1f);
   EXPECT_LT(b, 0.15f);
   delete screen;
}

TEST_F(GuiWidgetDisplayTest, MarkupGlyphsStandWhereTheLayoutPutsThem)
{
   eval("new GuiControlProfile(MarkupProfile) { fontType = \"Arial\"; fontSize = 24; fontColor = \"255 255 255\"; };"
        "new GuiMLTextCtrl(Markup) { Profile = MarkupProfile; Position = \"100 100\"; Extent = \"300 20\"; };"
        "Content.addGuiControl(Markup);"
        "Markup.setText(\"<color:ff0000>I<br><lmargin:60><color:00ff00>I\");");
   GuiMLTextCtrl* markup = nullptr;
   ASSERT_TRUE(Sim::findObject("Markup", markup));
   // Drawn first, so that the layout examined below is the one on the screen.
   GBitmap* screen = frame("markup");
   const MLText::Layout& layout = markup->getLayout();
   // The loop indexes two pieces, so a different count has to stop the test.
   ASSERT_EQ(layout.pieces.size(), 2u);
   ASSERT_EQ(layout.lines.size(), 2u);
   const ColorI colors[2] = {Red, Green};
   for (U32 i = 0; i < 2; ++i)
   {
      SCOPED_TRACE(i);
      const MLText::Piece& piece = layout.pieces[i];
      GFont* font = markup->styleFont(piece.style);
      const FontGlyph& glyph = font->getGlyph('I');
      // The middle of the letter's stem, from the piece's place and the glyph's metrics.
      const S32 x = 100 + S32(piece.x + glyph.xOrigin + glyph.width / 2);
      // The baseline lies getBaseline() below the top of the piece and the glyph's top yOrigin
      // above that; half the height leads to its middle. The 100 is the control's Position.
      const S32 y = 100 + S32(piece.y + font->getBaseline() - glyph.yOrigin + glyph.height / 2);
      EXPECT_COLOR(*screen, x, y, colors[i]);
      // Nothing left of it.
      EXPECT_COLOR(*screen, x - S32(glyph.width) - 3, y, (ColorI{0, 0, 0, 255}));
   }
   EXPECT_EQ(layout.pieces[1].x, 60) << "the second line starts at its margin";
   // The font size is 24, so a line break has to move the text down by more than 20.
   EXPECT_GT(layout.pieces[1].y, layout.pieces[0].y + 20) << "one line below";
   delete screen;
}
} // namespace
