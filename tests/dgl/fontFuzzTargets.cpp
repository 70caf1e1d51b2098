// Fuzz targets of the font descriptor reader (FUZZ_FONT_DESCRIPTOR) and the
// vector-file reader (FUZZ_VECTOR_FIELD), one source for both programs.
//
// Promises checked: an accepted descriptor maps every unit to a glyph that
// exists and every glyph with an image to a sheet that exists, with sizes of
// 0 or more, and measuring, breaking and wrapping text with it stays inside
// the font; an accepted vector file has w x h vectors that write back as the
// bytes read.
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/memStream.h"
#include "dgl/gFont.h"
#include "dgl/vectorField.h"
#include "fuzzTarget.h"
#include "support/testSupport.h"

namespace
{
void setUp()
{
   static bool started = false;
   if (!started)
   {
      started = true;
      testSupport::startConsole();
      // Refused inputs and wrapping print a line each; millions of runs must not keep them.
      Con::setBoolVariable("Con::logBufferEnabled", false);
   }
   if (FrameAllocator::getSize() == 0)
      FrameAllocator::init(3u << 20);
}

#ifdef FUZZ_FONT_DESCRIPTOR
/// Every page "loads" as an empty texture handle: no files, no GL.
bool acceptPage(const char*, TextureRef& page)
{
   page = TextureRef();
   return true;
}

void checkFont(GFont& font)
{
   // The units a descriptor can name are the ASCII and Latin-1 ones a mutation
   // reaches easily, and the ends of the table.
   for (U32 unit : {0u, 9u, 32u, 65u, 95u, 255u, 0xFFFFu})
   {
      const S32 index = font.getRemap(UTF16(unit));
      if (index < -1 || (index >= 0 && U32(index) >= font.getGlyphCount()))
         fuzzFail("a unit maps past the glyphs");
   }
   for (U32 i = 0; i < font.getGlyphCount(); ++i)
   {
      const FontGlyph& glyph = font.getGlyphAt(i);
      if (glyph.sheet != -1 && (glyph.sheet < 0 || U32(glyph.sheet) >= font.getSheetCount()))
         fuzzFail("a glyph lies on a sheet the font lacks");
      if (glyph.width < 0 || glyph.height < 0)
         fuzzFail("a glyph has a negative size");
   }
   const char* text = "The quick brown fox\tjumps\nover the lazy dog";
   font.getStringWidth(text);
   font.getPreciseStringWidth(text);
   font.findLineBreak(text, U32(std::strlen(text)), 40, true);
   DynamicArray<U32> starts, lengths;
   font.wrapString(text, 40, starts, lengths);
   for (U32 i = 0; i < starts.size(); ++i)
      if (U64(starts[i]) + lengths[i] > std::strlen(text))
         fuzzFail("a wrapped line reaches past the text");
}
#endif
} // namespace

#ifdef FUZZ_FONT_DESCRIPTOR
int fuzzOne(const U8* data, size_t size)
{
   setUp();
   GFont* font = new GFont;
   if (readFontDescriptor(*font, data, size, "fuzz.fnt", acceptPage))
      checkFont(*font);
   RefCountedObj::Release(font);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   // The layout our font maker writes (tools/fontmaker), with two pages.
   std::string text = "info face=\"Seed Sans\" size=14 bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 "
                      "aa=1 padding=0,0,0,0 spacing=1,1\n"
                      "common lineHeight=16 base=13 scaleW=64 scaleH=64 pages=2 packed=0\n"
                      "page id=0 file=\"Seed Sans Bold 14_0.png\"\n"
                      "page id=1 file=\"Seed Sans Bold 14_1.png\"\n"
                      "chars count=4\n"
                      "char id=32    x=0     y=0     width=0     height=0     xoffset=0     yoffset=13    "
                      "xadvance=4     page=0  chnl=15\n"
                      "char id=65    x=1     y=0     width=9     height=10    xoffset=0     yoffset=3     "
                      "xadvance=9     page=0  chnl=15\n"
                      "char id=95    x=11    y=0     width=8     height=1     xoffset=0     yoffset=15    "
                      "xadvance=7     page=1  chnl=15\n"
                      "char id=9     x=0     y=0     width=0     height=0     xoffset=0     yoffset=0     "
                      "xadvance=16    page=1  chnl=15\n";
   seeds.add("two-pages.fnt", text);
   // Other generators leave the count line out.
   const size_t countLine = text.find("chars count=4\n");
   seeds.add("uncounted.fnt", text.substr(0, countLine) + text.substr(countLine + 14) +
                                 "kernings count=1\nkerning first=65 second=95 amount=-1\n");
   seeds.add("no-glyphs.fnt", "info face=\"E\" size=9 bold=0 italic=1\ncommon lineHeight=9 base=7 pages=0\n"
                              "chars count=0\n");
}
#elif defined(FUZZ_VECTOR_FIELD)
int fuzzOne(const U8* data, size_t size)
{
   setUp();
   VectorField field;
   if (!readVectorField(field, data, size, "fuzz.vec"))
   {
      if (!field.isEmpty())
         fuzzFail("a refused file left vectors");
      return 0;
   }
   const Point2I fieldSize = field.getSize();
   if (field.vectors().size() != size_t(fieldSize.x) * size_t(fieldSize.y) ||
       field.gridPositions().size() != field.vectors().size())
      fuzzFail("an accepted field's arrays do not match its size");
   std::vector<U8> written(8 + field.vectors().size() * 8);
   MemStream stream(U32(written.size()), written.data());
   if (!field.write(stream) || std::memcmp(written.data(), data, written.size()) != 0)
      fuzzFail("an accepted field does not write back as read");
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   for (Point2I size : {Point2I{2, 2}, Point2I{3, 2}, Point2I{16, 12}})
   {
      VectorField field(size, 1, 1, VectorField::MirrorX);
      std::vector<U8> bytes(8 + size_t(size.x) * size_t(size.y) * 8);
      MemStream stream(U32(bytes.size()), bytes.data());
      if (!field.write(stream))
         fuzzFail("a seed field does not write");
      seeds.add("field" + std::to_string(size.x) + "x" + std::to_string(size.y) + ".vec", bytes);
   }
}
#endif
