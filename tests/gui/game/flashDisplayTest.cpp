// A swfmaker movie drawn by GuiFlash on a real GL context (Mesa under a
// private Xvfb): its red square, the disc its mask leaves of a two-colour
// rectangle and its text at known pixels, the square moved by frame 2, and
// "onFinished" once "_root.done" is set. The frames stay in the build folder.
#include <string>

#include "gui/game/flashHost.h"
#include "gui/game/guiFlash.h"
#include "support/pixelTestSupport.h"
#include "swfDescription.h"

// Last: it brings Xlib and its macros.
#include "gui/guiDisplayTestSupport.h"

namespace
{
/// 200 x 100 on a black stage: a red square, a disc (green left half,
/// yellow right half) seen through a round mask, and "Hi" in white.
const char* const Movie = "movie 200 100 rate 10\n"
                          "background 0 0 0\n"
                          "shape 1\n  fill 255 0 0\n  rect 0 0 20 20 fill 1\nend\n"
                          "shape 2\n  fill 255 255 255\n  circle 150 50 30 fill 1\nend\n"
                          "shape 3\n  fill 0 255 0\n  fill 255 255 0\n"
                          "  rect 100 0 50 100 fill 1\n  rect 150 0 50 100 fill 2\nend\n"
                          "font 4 /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \"Hi\"\n"
                          "text 5 font 4 size 40 color 255 255 255 at 40 90 \"Hi\"\n"
                          "frame\n  place 1 1 at 10 10\n  place 2 2 clip 3\n  place 3 3\n  place 4 5\n"
                          "frame\n  move 1 at 40 10\n"
                          "frame\n  actions\n    set done true\n  end\n";

U32 gClockMs = 0;
U32 testClock() { return gClockMs; }

class FlashDisplayTest : public guiDisplayTest::GuiDisplayFixture
{
protected:
   FlashDisplayTest() : GuiDisplayFixture("Flash") {}

   void TearDown() override
   {
      unregisterFlashHost();
      GuiCanvas::smRealMilliseconds = Platform::getRealMilliseconds;
      GuiDisplayFixture::TearDown();
   }

   /// The frame as drawn now, kept as name.png in the build folder.
   GBitmap* frame(GuiCanvas& canvas, const char* name)
   {
      return keepFrame(canvas, std::string(FLASH_FRAME_DIR "/") + name + ".png");
   }
   static bool at(const GBitmap& screen, S32 x, S32 y, ColorI color)
   {
      return testSupport::colorsNear(testSupport::pixelAt(screen, x, y), color, 40);
   }
};

TEST_F(FlashDisplayTest, AMovieShowsItsShapesMaskAndTextMovesByFrameAndFinishesOnce)
{
   std::vector<U8> bytes;
   std::string error;
   ASSERT_TRUE(swfmaker::buildMovie(Movie, ".", bytes, error)) << error;
   ASSERT_TRUE(testSupport::writeFile(std::string(Platform::getUserDataDirectory()) + "/flashDisplay/movie.swf", bytes));

   GuiCanvas::smRealMilliseconds = testClock;
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   ASSERT_TRUE(canvas->registerObject("Canvas"));
   GuiControl* content = new GuiControl;
   ASSERT_TRUE(content->registerObject());
   content->resize({0, 0}, {800, 600});
   GuiFlash* flash = new GuiFlash;
   ASSERT_TRUE(flash->registerObject("DisplayedFlash"));
   // The movie is inset 1.6 pixels left and right and 1 pixel top and bottom: at this size it is drawn 1:1.
   flash->resize({0, 0}, {203.2f, 102});
   content->addObject(flash);
   canvas->setContent(content);
   Con::evaluate("$displayFinished = 0; function DisplayedFlash::onFinished(%this) { $displayFinished++; }", false,
                 "flash.cs");
   flash->loadMovie("flashDisplay/movie.swf");
   ASSERT_TRUE(flash->hasMovie()) << console.joined();
   flash->playMovie();

   GBitmap* first = frame(*canvas, "flash-frame1");
   const ColorI black{0, 0, 0, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255}, yellow{255, 255, 0, 255};
   // Movie pixel (x, y) lands at window (x + 1.6, y + 1).
   EXPECT_TRUE(at(*first, 22, 21, red)) << "the square";
   EXPECT_TRUE(at(*first, 52, 21, black)) << "beside it, the stage";
   EXPECT_TRUE(at(*first, 135, 51, green)) << "the disc's left half";
   EXPECT_TRUE(at(*first, 165, 51, yellow)) << "its right half";
   EXPECT_TRUE(at(*first, 112, 51, black)) << "the rectangle outside the mask";
   EXPECT_TRUE(at(*first, 195, 6, black));
   const S32 text = testSupport::countNear(*first, RectI{{40, 55}, {50, 38}}, ColorI{255, 255, 255, 255}, 40);
   EXPECT_GT(text, 150) << "the glyphs of \"Hi\"";
   EXPECT_GT(testSupport::countNear(*first, RectI{{40, 55}, {50, 38}}, black, 40), 300) << "with the stage between";
   delete first;

   gClockMs += 100;
   GBitmap* second = frame(*canvas, "flash-frame2");
   EXPECT_TRUE(at(*second, 52, 21, red)) << "frame 2 moved the square";
   EXPECT_TRUE(at(*second, 22, 21, black));
   delete second;

   for (int i = 0; i < 4; i++)
   {
      gClockMs += 100;
      delete frame(*canvas, "flash-frame3");
   }
   EXPECT_STREQ(Con::getVariable("$displayFinished"), "1") << "\"_root.done\" fires onFinished once";
   EXPECT_FALSE(flash->isPlaying());
   canvas->setContent(nullptr);
   content->deleteObject();
   canvas->deleteObject();
}
} // namespace
