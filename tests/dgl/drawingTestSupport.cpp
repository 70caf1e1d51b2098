/*
 * Turns the recorder's log of GL calls into primitives, writes the files and fonts the tests load,
 * and gives a test a known graphics state. SetUp installs the recorder before it creates the
 * texture manager, and TearDown takes things down in the opposite order. The file and font helpers
 * use ASSERT macros, which leave just the helper on failure, so the calling test runs on.
 */
#include "drawingTestSupport.h"

#include <cstring>

#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "dgl/textureManager.h"
#include "fontMaker.h"
#include "platform/platformFile.h"

namespace drawingTest
{
namespace
{
const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

std::vector<Primitive> recordedPrimitives()
{
   std::vector<Primitive> out;
   Primitive current;
   bool open = false;
   // Texture coordinate and colour live outside the blocks, as GL's current values do: a
   // glColor4ub before glBegin counts for the vertices after it and stays set for later blocks.
   Point2F texCoord;
   ColorI color = {255, 255, 255, 255};
   for (const GLCall& call : GLRecorder::calls())
   {
      const std::string name = call.function;
      if (name == "glBegin")
      {
         current = Primitive{};
         current.mode = call.enumArg(0);
         open = true;
      }
      else if (name == "glEnd" && open)
      {
         // A block enters the result at its glEnd, so one still open when the log ends is not
         // returned.
         out.push_back(current);
         open = false;
      }
      else if (name == "glTexCoord2f")
         texCoord = {call.floatArg(0), call.floatArg(1)};
      else if (name == "glColor4ub")
         color = {U8(call.intArg(0)), U8(call.intArg(1)), U8(call.intArg(2)), U8(call.intArg(3))};
      else if ((name == "glVertex2f" || name == "glVertex3f") && open)
      {
         current.vertices.push_back(
            {call.floatArg(0), call.floatArg(1), name == "glVertex3f" ? call.floatArg(2) : 0.0f});
         current.texCoords.push_back(texCoord);
         current.colors.push_back(color);
      }
   }
   return out;
}

std::vector<Primitive> recordedPrimitives(GLenum mode)
{
   std::vector<Primitive> out;
   // Filters a replay of the whole log, so a colour set inside a block of another mode still
   // carries over.
   for (const Primitive& primitive : recordedPrimitives())
      if (primitive.mode == mode)
         out.push_back(primitive);
   return out;
}

void startDrawingServices() { testSupport::startResourceServices(); }

void writeUserFile(const std::string& relativePath, const std::string& text)
{
   ASSERT_TRUE(testSupport::writeFile(std::string(Platform::getUserDataDirectory()) + "/" + relativePath, text));
}

void writePagePng(const std::string& relativePath, U32 width, U32 height, U8 fill)
{
   GBitmap page(width, height, false, TextureFormat::Alpha);
   std::memset(page.pixels, fill, page.byteSize);
   ASSERT_TRUE(Platform::createPath(relativePath.c_str()));
   FileStream stream;
   ASSERT_TRUE(stream.open(relativePath.c_str(), File::FileWrite));
   ASSERT_TRUE(page.writePNG(stream));
}

void makeFonts(const FixtureFonts& fonts)
{
   FontMakerOptions options;
   options.fontFile = fonts.fontFile ? fonts.fontFile : DejaVuSans;
   options.face = fonts.face;
   options.sizes = fonts.sizes;
   options.styles = {fonts.style};
   options.ranges = {{fonts.first, fonts.last}};
   options.outputFolder = fonts.folder;
   options.family = fonts.family;
   options.pageSize = fonts.pageSize;
   // The added "/x" makes this a file path inside the folder, the same form writePagePng passes.
   ASSERT_TRUE(Platform::createPath((fonts.folder + "/x").c_str()));
   std::string error;
   ASSERT_TRUE(makeFonts(options, error)) << error;
}

void makeFallbackFont(const std::string& folder)
{
   FixtureFonts fallback;
   fallback.folder = folder;
   fallback.face = GFont::FallbackFace;
   fallback.sizes = {GFont::FallbackSize};
   // 'A' to '_' is 65 to 95, 31 code points without digits or lower case.
   fallback.first = 'A';
   fallback.last = '_';
   makeFonts(fallback);
}

std::string DrawingTest::testFolder()
{
   // There is a current test just while one runs, so this must not be called from SetUpTestSuite.
   const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
   return std::string(info->test_suite_name()) + "_" + info->name();
}

void DrawingTest::SetUp()
{
   GLRecorder::install();
   TextureManager::create();
   TextureManager::setSmallTexturesActive(false);
   GSurface::clearModulationColor();
   GSurface::set2DDepth(0);
   GSurface::resetStencilBits();
   GSurface::forgetStencilBitCount();
   Con::setVariable("$fontPath", testFolder().c_str());
   // Comes last so that messages printed during the set-up don't show up in the test's capture.
   console.clear();
}

void DrawingTest::TearDown()
{
   // Resources go first, while the texture manager and the recording table they may use are still
   // there.
   ResourceMgr::GetShared()->Clear();
   TextureManager::shutdown();
   GLRecorder::restore();
}
} // namespace drawingTest
