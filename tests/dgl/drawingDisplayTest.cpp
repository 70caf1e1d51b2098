// The drawing surface on a real GL context (Mesa under a private Xvfb): a
// test screen of rectangles, a stretched and flipped bitmap, a stencil
// mask, a pie gauge and outlined, shadowed text, read back and compared
// with the reference image kept beside this test (and at chosen pixels).
// The rendered screen is kept as DRAWING_SCREEN_OUTPUT in the build folder;
// with DRAWING_REMAKE_REFERENCE=1 in the environment it becomes the new
// reference.
#include "drawingTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "core/fileStream.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "dgl/textureManager.h"
// Last: it brings Xlib and its macros.
#include "platform/displayTestSupport.h"

using namespace drawingTest;

namespace
{
const S32 ScreenWidth = 256;
const S32 ScreenHeight = 192;

class DrawingDisplayTest : public ::testing::Test
{
protected:
   static void SetUpTestSuite() { startDrawingServices(); }
   void SetUp() override
   {
      REQUIRE_XVFB();
      ASSERT_TRUE(window.open("Drawing Test")) << SDL_GetError();
      TextureManager::create();
      GSurface::forgetStencilBitCount();
      GSurface::resetStencilBits();
      GSurface::clearModulationColor();
   }
   void TearDown() override
   {
      ResourceMgr::GetShared()->Clear();
      TextureManager::shutdown();
   }

   /// An RGBA bitmap whose pixel (x, y) is colour(x, y).
   template <class Colour> static GBitmap* makeBitmap(U32 width, U32 height, Colour colour)
   {
      GBitmap* bitmap = new GBitmap(width, height, false, TextureFormat::RGBA);
      for (U32 y = 0; y < height; ++y)
         for (U32 x = 0; x < width; ++x)
            bitmap->setPixelColor(x, y, colour(x, y));
      return bitmap;
   }

   /// The top-left ScreenWidth x ScreenHeight of the back buffer as RGB rows, top first.
   static GBitmap* readScreen() { return videoTest::readBackBuffer(0, 600 - ScreenHeight, ScreenWidth, ScreenHeight); }

   static bool writePng(const GBitmap& bitmap, const char* path)
   {
      FileStream stream;
      return stream.open(path, File::FileWrite) && bitmap.writePNG(stream);
   }

   static ColorI pixel(const GBitmap& screen, S32 x, S32 y) { return videoTest::pixelAt(screen, x, y); }
   static bool near(const ColorI& a, const ColorI& b, S32 tolerance = 24) { return videoTest::colorNear(a, b, tolerance); }

   videoTest::GameWindow window;
   testSupport::ConsoleCapture console;
};

TEST_F(DrawingDisplayTest, TheTestScreenMatchesItsReference)
{
   // A font of our own maker.
   const std::string fonts = "drawingDisplay";
   FixtureFonts text;
   text.folder = fonts;
   text.face = "Screen Sans";
   text.sizes = {20};
   text.style = GFont::Bold;
   makeFonts(text);
   Con::setVariable("$fontPath", fonts.c_str());
   GFont* font = dynamic_cast<GFont*>(ResourceAccess::load((fonts + "/Screen Sans Bold 20.fnt").c_str()));
   ASSERT_NE(font, nullptr) << console.joined();

   // A left-to-right red-to-blue ramp, a round mask, a plain white picture.
   TextureRef ramp(nullptr, makeBitmap(16, 16, [](U32 x, U32) { return ColorI{U8(255 - x * 17), 0, U8(x * 17), 255}; }),
                   TextureType::Bitmap, true);
   TextureRef mask(nullptr, makeBitmap(16, 16, [](U32 x, U32 y) {
                      const S32 dx = S32(x) * 2 - 15, dy = S32(y) * 2 - 15;
                      return ColorI{255, 255, 255, U8(dx * dx + dy * dy < 200 ? 255 : 0)};
                   }),
                   TextureType::Bitmap, true);
   TextureRef white(nullptr, makeBitmap(16, 16, [](U32, U32) { return ColorI{255, 255, 255, 255}; }),
                    TextureType::Bitmap, true);
   mask.setFilterNearest(true);

   GSurface::setClipRect({{0, 0}, {800, 600}});
   GL::ClearColor(0.1f, 0.1f, 0.1f, 1);
   GL::ClearStencil(0);
   GL::Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

   GSurface::fillRect({{10, 10}, {60, 40}}, {220, 40, 40, 255});
   GSurface::drawRectOutline({{80, 10}, {60, 40}}, {40, 220, 40, 255});
   GSurface::drawLine({150, 10}, {240, 50}, {240, 240, 240, 255});
   GSurface::fillRect({{150, 30}, {90, 20}}, {40, 40, 220, 128});

   // The ramp mirrored: blue on the left.
   GSurface::drawBitmapStretch(ramp.getObject(), {{10, 60}, {64, 48}}, 1);
   // Only the mask's round texels let the green through.
   GSurface::drawBitmapBlend(mask.getObject(), {{90, 60}, {48, 48}}, {{0, 0}, {16, 16}}, 0, 0,
                             BitmapStencilMaskWrite, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, nullptr);
   const ColorI green = {40, 200, 80, 255};
   GSurface::drawBitmapBlend(white.getObject(), {{84, 54}, {60, 60}}, {{0, 0}, {16, 16}}, 0, 0,
                             BitmapStencilMaskTest, GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, &green);
   // A gauge of three eighths, starting at the bottom middle.
   const ColorI yellow = {230, 200, 30, 255};
   GSurface::drawBitmapPie(white.getObject(), {{160, 60}, {48, 48}}, 0, 0.375f, 32, 0, BitmapModulate, GL_FUNC_ADD,
                           GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, &yellow);

   TextDrawStyle style;
   style.outlineSize = 1;
   style.outlineColor = {0, 0, 0, 255};
   style.shadowOffset = {2, 2};
   style.shadowColor = {120, 60, 160, 255};
   const ColorI textColor = {250, 250, 250, 255};
   const S32 advance = GSurface::drawText(font, {10, 130}, "Halcyne 42", &textColor, &style);
   EXPECT_GT(advance, 60);
   EXPECT_EQ(GL::GetError(), GLenum(GL_NO_ERROR));

   GBitmap* screen = readScreen();
   ASSERT_TRUE(writePng(*screen, DRAWING_SCREEN_OUTPUT)) << DRAWING_SCREEN_OUTPUT;

   // Chosen pixels, whatever the reference says.
   EXPECT_TRUE(near(pixel(*screen, 40, 30), {220, 40, 40, 255})) << "the fill";
   EXPECT_TRUE(near(pixel(*screen, 80, 30), {40, 220, 40, 255})) << "the outline's left edge";
   EXPECT_TRUE(near(pixel(*screen, 110, 30), {25, 25, 25, 255})) << "inside the outline";
   EXPECT_GT(pixel(*screen, 14, 84).blue, 180) << "mirrored ramp: blue on the left";
   EXPECT_GT(pixel(*screen, 70, 84).red, 180) << "and red on the right";
   EXPECT_TRUE(near(pixel(*screen, 114, 84), green)) << "the mask's centre";
   EXPECT_TRUE(near(pixel(*screen, 92, 62), {25, 25, 25, 255})) << "a corner of the mask stays unpainted";
   EXPECT_TRUE(near(pixel(*screen, 86, 84), {25, 25, 25, 255})) << "outside the mask, inside the test draw";
   EXPECT_TRUE(near(pixel(*screen, 195, 90), yellow)) << "inside the gauge's arc, lower right";
   EXPECT_TRUE(near(pixel(*screen, 172, 72), {25, 25, 25, 255})) << "the gauge's open upper left";
   U32 bright = 0, outlined = 0;
   for (S32 y = 130; y < 160; ++y)
      for (S32 x = 10; x < 10 + advance; ++x)
      {
         const ColorI c = pixel(*screen, x, y);
         bright += c.red > 230 && c.green > 230 && c.blue > 230;
         outlined += c.red < 15 && c.green < 15 && c.blue < 15;
      }
   EXPECT_GT(bright, 100u) << "the text";
   EXPECT_GT(outlined, 100u) << "its black outline";

   // The whole screen against the reference, with a tolerance for drivers.
   if (const char* remake = std::getenv("DRAWING_REMAKE_REFERENCE"); remake && *remake == '1')
      ASSERT_TRUE(writePng(*screen, DRAWING_REFERENCE));
   FileStream referenceFile;
   ASSERT_TRUE(referenceFile.open(DRAWING_REFERENCE, File::FileRead)) << DRAWING_REFERENCE;
   GBitmap reference;
   ASSERT_TRUE(BitmapReadPng(reference, referenceFile));
   ASSERT_EQ(reference.width, U32(ScreenWidth));
   ASSERT_EQ(reference.height, U32(ScreenHeight));
   U32 differing = 0;
   for (S32 y = 0; y < ScreenHeight; ++y)
      for (S32 x = 0; x < ScreenWidth; ++x)
         differing += !near(pixel(*screen, x, y), pixel(reference, x, y), 16);
   EXPECT_LE(differing, U32(ScreenWidth * ScreenHeight / 100))
      << "pixels off by more than 16; the screen is " << DRAWING_SCREEN_OUTPUT;
   RefCountedObj::Release(screen);
}
} // namespace
