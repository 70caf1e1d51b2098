/*
 * Builds the fixtures for the GUI tests: skin images, a letter font, language tables, and the
 * console and Sim state around a test. SetUp() starts the base drawing fixture, the font path and
 * Sim in that order, and TearDown() undoes them in reverse. Profiles are created by running script
 * through eval() and then looked up by name, so tests use the same route as scripts do. Helpers
 * that use EXPECT record a failure and still return.
 */
#include "gui/guiTestSupport.h"

#include "core/fileStream.h"
#include "core/memStream.h"
#include "dgl/gBitmap.h"
#include "platform/platformFile.h"

namespace guiTest
{
namespace
{
// Pieces are painted with blue 0, so no piece colour can match this, whatever its shade.
const ColorI Separator = {255, 0, 255, 255};
} // namespace

void writeSkinPng(const std::string& relativePath, const std::vector<SkinBand>& bands)
{
   // Starts at 1 for the leading separator, and every piece or band adds its size plus one. Widths
   // 3, 4 and 5 give 1 + 4 + 5 + 6 = 16.
   U32 width = 1, height = 1;
   for (const SkinBand& band : bands)
   {
      U32 bandWidth = 1;
      for (U32 w : band.widths)
         bandWidth += w + 1;
      width = std::max(width, bandWidth);
      height += band.height + 1;
   }
   GBitmap bitmap(width, height, false, TextureFormat::RGBA);
   for (U32 y = 0; y < height; ++y)
      for (U32 x = 0; x < width; ++x)
         bitmap.setPixelColor(x, y, Separator);
   U32 top = 1;
   U8 shade = 10;
   for (const SkinBand& band : bands)
   {
      U32 left = 1;
      for (U32 w : band.widths)
      {
         for (U32 y = top; y < top + band.height; ++y)
            for (U32 x = left; x < left + w; ++x)
               bitmap.setPixelColor(x, y, ColorI{shade, U8(255 - shade), 0, 255});
         // Neighbouring pieces get different colours. The byte wraps after the thirteenth: 250 +
         // 20 becomes 14.
         shade = U8(shade + 20);
         left += w + 1;
      }
      top += band.height + 1;
   }
   ASSERT_TRUE(Platform::createPath(relativePath.c_str()));
   FileStream stream;
   ASSERT_TRUE(stream.open(relativePath.c_str(), File::FileWrite));
   ASSERT_TRUE(bitmap.writePNG(stream));
}

ResourceRef<GFont> makeLetterFont()
{
   ResourceRef<GFont> font = ResourceRef<GFont>::adopt(new GFont);
   font->setFaceInfo("Mem", 16, 0, 0);
   font->setLineMetrics(20, 15);
   // The sheet is blank, since the tests check where letters are placed and not how they look.
   font->addSheetTexture(TextureRef(nullptr, new GBitmap(128, 64, false, TextureFormat::Alpha),
                                    TextureType::Bitmap, false));
   // Lower-case letters and the space are the only glyphs. Their tops lie 15 - 10 = 5 pixels below
   // the top of the line.
   for (const char* c = "abcdefghijklmnopqrstuvwxyz "; *c; ++c)
   {
      FontGlyph glyph;
      glyph.sheet = 0;
      glyph.width = 8;
      glyph.height = 12;
      glyph.xOrigin = 0;
      glyph.yOrigin = 10;
      glyph.xAdvance = 10;
      font->addGlyph(UTF16(*c), glyph);
   }
   return font;
}

void giveLetterFont(GuiControlProfile* profile)
{
   // The first use is taken before the font is set, so anything it loads is replaced by the letter
   // font and not the other way round.
   if (profile->getRefCount() == 0)
      profile->incRefCount();
   profile->mFont = makeLetterFont();
}

LangTable* makeLanguageTable(const char* mod, const std::vector<std::string>& strings)
{
   std::string bytes;
   for (const std::string& s : strings)
      bytes += char(s.size()) + s;
   MemStream stream(U32(bytes.size()), bytes.data());
   LangFile* file = new LangFile("english");
   file->readFromStream(stream);
   LangTable* table = new LangTable;
   EXPECT_TRUE(table->registerObject());
   table->setDefaultLanguage(table->addLanguage(file));
   Con::setIntVariable((std::string("$I18N::") + mod).c_str(), S32(table->getId()));
   return table;
}

void GuiTest::SetUp()
{
   DrawingTest::SetUp();
   // Every font request needs the fallback face; one folder serves all tests.
   static const char* const FontFolder = "guiTestFonts";
   static bool fontsMade = false;
   if (!fontsMade)
   {
      drawingTest::makeFallbackFont(FontFolder);
      fontsMade = true;
   }
   Con::setVariable("$fontPath", FontFolder);
   Sim::init();
   // Comes last, so messages from starting up are not counted by a test.
   console.clear();
}

void GuiTest::TearDown()
{
   // Cleared before Sim shuts down, so the global does not keep pointing at a canvas from the
   // finished test.
   setCurrentCanvas(nullptr);
   Sim::shutdown();
   DrawingTest::TearDown();
}

std::string GuiTest::eval(const std::string& script)
{
   // A named block stays on the console's list of code blocks, where the
   // functions it defines keep it (an anonymous one is reached only through them).
   static U32 serial = 0;
   const std::string name = "guiTest" + std::to_string(++serial) + ".cs";
   const char* result = Con::evaluate(script.c_str(), false, name.c_str());
   // A null result becomes an empty string, because std::string cannot be built from a null
   // pointer.
   return result ? result : "";
}

GuiControlProfile* GuiTest::makeProfile(const char* name, const std::string& fields)
{
   eval("new GuiControlProfile(" + std::string(name) + ") {" + fields + "};");
   GuiControlProfile* profile = nullptr;
   EXPECT_TRUE(Sim::findObject(name, profile)) << name;
   return profile;
}

GuiCanvas* GuiTest::makeCanvas()
{
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   EXPECT_TRUE(canvas->registerObject("Canvas"));
   // Settles the canvas size at once, since tests place controls against the screen edges without
   // running a frame first.
   canvas->maintainSizing();
   return canvas;
}
} // namespace guiTest
