// The font maker: FreeType glyphs packed into pages, written as ".fnt" and PNG.
#include "fontMaker.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "dgl/gFont.h"
#include "platform/platformFile.h"

namespace
{
/// Empty space to the right of and below every glyph on a page.
const U32 GlyphGap = 1;

// One rendered character: its metrics in pixels, its coverage as width * height bytes without row
// padding, and the place pack() gives it. yOffset counts down from the top of the line.
struct Glyph
{
   U32 code;
   S32 width, height;
   S32 xOffset, yOffset, xAdvance;
   std::vector<U8> coverage;
   S32 page = 0;
   S32 x = 0, y = 0;
};

struct Rendered
{
   S32 lineHeight = 0;
   S32 base = 0;
   std::vector<Glyph> glyphs;
};

// FreeType metrics are 26.6 fixed point, 64 units to a pixel. Adding 63 before the shift rounds
// up: 64 gives 1 pixel, 65 gives 2.
S32 ceilPixels(FT_Pos value) { return S32((value + 63) >> 6); }

// Owns the FreeType instance. It must outlive every Face opened from it, since FT_Done_FreeType
// also destroys the faces that are left.
class FreeTypeLibrary
{
public:
   FreeTypeLibrary() { mOk = FT_Init_FreeType(&mLibrary) == 0; }
   ~FreeTypeLibrary()
   {
      if (mOk)
         FT_Done_FreeType(mLibrary);
   }
   bool ok() const { return mOk; }
   FT_Library get() const { return mLibrary; }

private:
   FT_Library mLibrary = nullptr;
   bool mOk = false;
};

// Owns one FT_Face, which stays null until open() succeeds in reading a file; the destructor
// releases whatever is held.
class Face
{
public:
   ~Face()
   {
      if (mFace)
         FT_Done_Face(mFace);
   }
   bool open(FT_Library library, const std::string& path, std::string& error)
   {
      if (FT_New_Face(library, path.c_str(), 0, &mFace) != 0)
      {
         // Null keeps the destructor from releasing a face that was never made.
         mFace = nullptr;
         error = "cannot read the font file " + path;
         return false;
      }
      // Bitmap-only fonts are refused because slanting and emboldening work on outlines. The face
      // stays held here and is released by the destructor.
      if (!FT_IS_SCALABLE(mFace))
      {
         error = "the font file " + path + " holds no outline font";
         return false;
      }
      return true;
   }
   FT_Face get() const { return mFace; }

private:
   FT_Face mFace = nullptr;
};

// Renders every character of the ranges at one size into out, in range order, each with its own
// copy of the coverage. Positions on the pages are left to pack().
bool renderSize(FT_Face face, U32 size, U32 style, const FontMakerOptions& options, Rendered& out,
                std::string& error)
{
   // A width of 0 means the same as the height.
   if (FT_Set_Pixel_Sizes(face, 0, size) != 0)
   {
      error = "the font cannot be set to size " + std::to_string(size);
      return false;
   }
   out.lineHeight = ceilPixels(face->size->metrics.height);
   out.base = ceilPixels(face->size->metrics.ascender);
   // A style is synthesised only when the face does not already carry it, so a bold file flagged
   // as bold is not thickened a second time.
   const bool emboldening = (style & GFont::Bold) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
   const bool slanting = (style & GFont::Italic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
   for (const FontMakerOptions::Range& range : options.ranges)
      for (U32 code = range.first; code <= range.last; ++code)
      {
         const FT_UInt index = FT_Get_Char_Index(face, code);
         // Index 0 is the font's missing-glyph entry. Such a character is skipped without an
         // error, so the descriptor can hold fewer characters than the ranges name.
         if (index == 0)
            continue;
         // Embedded bitmaps are ignored so that the slot holds an outline for the two style steps
         // below.
         if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0)
         {
            error = "FreeType cannot load the glyph of U+" + std::to_string(code);
            return false;
         }
         FT_GlyphSlot slot = face->glyph;
         // Both style changes must come before FT_Render_Glyph, which replaces the outline in the
         // slot with a bitmap.
         if (slanting)
            FT_GlyphSlot_Oblique(slot);
         if (emboldening)
            FT_GlyphSlot_Embolden(slot);
         if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
         {
            error = "FreeType cannot render the glyph of U+" + std::to_string(code);
            return false;
         }
         const FT_Bitmap& bitmap = slot->bitmap;
         Glyph glyph;
         glyph.code = code;
         glyph.width = S32(bitmap.width);
         glyph.height = S32(bitmap.rows);
         glyph.xOffset = slot->bitmap_left;
         // bitmap_top counts up from the baseline, while the descriptor counts down from the
         // line's top. With base 12 and bitmap_top 9 the glyph starts 3 pixels down.
         glyph.yOffset = out.base - slot->bitmap_top;
         // The advance is rounded to the nearest pixel, unlike the line metrics: 480 units (7.5
         // pixels) give 8, 479 give 7.
         glyph.xAdvance = S32((slot->advance.x + 32) >> 6);
         // A blank such as the space has no pixels. Its coverage is then empty and the row loop
         // does not run, but the glyph is kept for its advance.
         glyph.coverage.resize(size_t(glyph.width) * size_t(glyph.height));
         // Rows are copied one at a time because the bitmap's pitch can differ from its width. The
         // copy is needed at all because the next FT_Load_Glyph reuses the slot.
         for (S32 row = 0; row < glyph.height; ++row)
            std::memcpy(&glyph.coverage[size_t(row) * size_t(glyph.width)],
                        bitmap.buffer + std::ptrdiff_t(row) * bitmap.pitch, size_t(glyph.width));
         out.glyphs.push_back(std::move(glyph));
      }
   return true;
}

/// Shelf packing in code order; answers the number of pages.
bool pack(std::vector<Glyph>& glyphs, U32 pageSize, U32& pages, std::string& error)
{
   const S32 side = S32(pageSize);
   S32 x = 0, y = 0, rowHeight = 0, page = 0;
   for (Glyph& glyph : glyphs)
   {
      const S32 w = glyph.width + S32(GlyphGap), h = glyph.height + S32(GlyphGap);
      // The gap counts toward the size, so on a 256-pixel page the largest glyph side is 255.
      // Passing this check guarantees that the glyph fits at the start of an empty page.
      if (w > side || h > side)
      {
         error = "the glyph of U+" + std::to_string(glyph.code) + " does not fit on a page of " +
                 std::to_string(pageSize) + " pixels";
         return false;
      }
      // A full row starts a new shelf below its tallest glyph. On a 64-pixel page, glyphs 20 wide
      // take 21 each: three reach x = 63 and the fourth wraps.
      if (x + w > side)
      {
         x = 0;
         y += rowHeight;
         rowHeight = 0;
      }
      // Tested after the wrap, since moving to a new shelf can itself run past the bottom. Earlier
      // pages are not revisited, even when a smaller glyph would still fit there.
      if (y + h > side)
      {
         page++;
         x = y = rowHeight = 0;
      }
      glyph.page = page;
      glyph.x = x;
      glyph.y = y;
      x += w;
      rowHeight = std::max(rowHeight, h);
   }
   // page is an index, so the count is one more; an empty glyph list still gives one blank page.
   pages = U32(page + 1);
   return true;
}

// Writes the whole buffer to path. The conditions run left to right, so the path is checked before
// the file is opened.
bool writeFile(const std::string& path, const void* data, size_t size, std::string& error)
{
   FileStream stream;
   if (!Platform::isWritablePath(path.c_str()) || !stream.open(path.c_str(), File::FileWrite) ||
       !stream.write(U32(size), data))
   {
      error = "cannot write " + path;
      return false;
   }
   stream.close();
   return true;
}

// Draws the glyphs that pack() put on this page into a one-byte-per-pixel bitmap and saves it as
// PNG. pageSize must be the one given to pack(), or the offsets would miss the rows.
bool writePage(const std::vector<Glyph>& glyphs, U32 page, U32 pageSize, const std::string& path,
               std::string& error)
{
   GBitmap bitmap(pageSize, pageSize, false, TextureFormat::Alpha);
   // Zero is no coverage, which is what the gaps and the unused rest of the page must hold.
   std::memset(bitmap.pixels, 0, bitmap.byteSize);
   for (const Glyph& glyph : glyphs)
      if (U32(glyph.page) == page)
         for (S32 row = 0; row < glyph.height; ++row)
            std::memcpy(bitmap.pixels + size_t(glyph.y + row) * pageSize + size_t(glyph.x),
                        &glyph.coverage[size_t(row) * size_t(glyph.width)], size_t(glyph.width));
   FileStream stream;
   if (!Platform::isWritablePath(path.c_str()) || !stream.open(path.c_str(), File::FileWrite) ||
       !bitmap.writePNG(stream, false))
   {
      error = "cannot write " + path;
      return false;
   }
   stream.close();
   return true;
}

// Builds the descriptor: the info and common lines, the page list, then one line per character. It
// needs packed glyphs, because each char line carries a position and a page number that refers to
// a page id above.
std::string descriptorText(const FontMakerOptions& options, U32 size, U32 style, const Rendered& rendered,
                           const std::vector<std::string>& pageFiles)
{
   char line[512];
   std::string text;
   std::snprintf(line, sizeof(line),
                 "info face=\"%s\" size=%u bold=%u italic=%u charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
                 "padding=0,0,0,0 spacing=%u,%u\n",
                 options.face.c_str(), size, style & GFont::Bold ? 1u : 0u, style & GFont::Italic ? 1u : 0u,
                 GlyphGap, GlyphGap);
   text += line;
   std::snprintf(line, sizeof(line), "common lineHeight=%d base=%d scaleW=%u scaleH=%u pages=%u packed=0\n",
                 rendered.lineHeight, rendered.base, options.pageSize, options.pageSize, U32(pageFiles.size()));
   text += line;
   // The id is the position in pageFiles, so the files must be listed in the page order of pack().
   for (size_t k = 0; k < pageFiles.size(); ++k)
   {
      std::snprintf(line, sizeof(line), "page id=%u file=\"%s\"\n", U32(k), pageFiles[k].c_str());
      text += line;
   }
   std::snprintf(line, sizeof(line), "chars count=%u\n", U32(rendered.glyphs.size()));
   text += line;
   for (const Glyph& g : rendered.glyphs)
   {
      std::snprintf(line, sizeof(line),
                    "char id=%-5u x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
                    "page=%-2d chnl=15\n",
                    g.code, g.x, g.y, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance, g.page);
      text += line;
   }
   return text;
}

/// "Face Style N" (or "Face Style" for size 0), as GFont names descriptors.
std::string baseName(const FontMakerOptions& options, U32 style, U32 size)
{
   // The same name serves the descriptor and, with "_0.png" and so on added, its pages.
   std::string name = options.face + GFont::getStyleSuffix(style);
   if (size)
      name += " " + std::to_string(size);
   return name;
}

// Checks the options before FreeType or any file is touched. error must be empty on entry, because
// the result is read from it. The face name may not hold a quote, as it is written between quotes
// unescaped, nor a slash, as it becomes part of a file name. A power of two shares no bit with its
// predecessor: 256 & 255 is 0, while 300 & 299 is 296.
bool checkOptions(const FontMakerOptions& options, std::string& error)
{
   if (options.fontFile.empty())
      error = "no font file given (--font)";
   else if (options.face.empty())
      error = "no face name given (--face)";
   else if (options.face.find('"') != std::string::npos || options.face.find('/') != std::string::npos)
      error = "the face name may not hold '\"' or '/'";
   else if (options.sizes.empty())
      error = "no sizes given (--sizes)";
   else if (options.outputFolder.empty())
      error = "no output folder given (--out)";
   else if (options.pageSize < 64 || options.pageSize > 4096 || (options.pageSize & (options.pageSize - 1)))
      error = "the page size must be a power of two from 64 to 4096";
   else
   {
      for (U32 size : options.sizes)
         if (size < 1 || size > 512)
            error = "sizes must lie in 1..512";
      // A style is two bits, bold 1 and italic 2, so 3 is both.
      for (U32 style : options.styles)
         if (style > 3)
            error = "styles are 0 to 3";
      // The upper limit also lets the character loop in renderSize() end, since its U32 counter
      // can pass range.last.
      for (const FontMakerOptions::Range& range : options.ranges)
         if (range.first > range.last || range.last > 0xFFFF)
            error = "character ranges must be increasing and end at U+FFFF at most";
   }
   return error.empty();
}
} // namespace

bool makeFonts(const FontMakerOptions& options, std::string& error, std::vector<std::string>* written)
{
   // checkOptions() takes any text in error as a failure, so a message left from an earlier call
   // must go first.
   error.clear();
   if (!checkOptions(options, error))
      return false;
   FreeTypeLibrary library;
   if (!library.ok())
   {
      error = "FreeType does not start";
      return false;
   }
   // Declared after library so that they are destroyed before it.
   Face regular, bold;
   if (!regular.open(library.get(), options.fontFile, error))
      return false;
   if (!options.boldFontFile.empty() && !bold.open(library.get(), options.boldFontFile, error))
      return false;

   const std::string folder = options.outputFolder + "/";
   for (U32 style : options.styles)
   {
      // Bold italic takes the bold file as well and is then slanted if that face is upright.
      // Without a bold file the regular face is used and renderSize() thickens it.
      FT_Face face = (style & GFont::Bold) && bold.get() ? bold.get() : regular.get();
      for (size_t s = 0; s < options.sizes.size(); ++s)
      {
         const U32 size = options.sizes[s];
         Rendered rendered;
         U32 pages = 0;
         // A failure stops the whole run. Files finished before it stay on disk and remain listed
         // in written.
         if (!renderSize(face, size, style, options, rendered, error) ||
             !pack(rendered.glyphs, options.pageSize, pages, error))
            return false;
         const std::string name = baseName(options, style, size);
         std::vector<std::string> pageFiles;
         // The pages come before the descriptor, which needs their names.
         for (U32 k = 0; k < pages; ++k)
         {
            pageFiles.push_back(name + "_" + std::to_string(k) + ".png");
            if (!writePage(rendered.glyphs, k, options.pageSize, folder + pageFiles.back(), error))
               return false;
            if (written)
               written->push_back(folder + pageFiles.back());
         }
         const std::string text = descriptorText(options, size, style, rendered, pageFiles);
         std::vector<std::string> descriptors = {folder + name + ".fnt"};
         // The family descriptor takes the first size in the list, not the smallest. It has the
         // same text, so it names that size's pages and needs none of its own.
         if (options.family && s == 0)
            descriptors.push_back(folder + baseName(options, style, 0) + ".fnt");
         for (const std::string& path : descriptors)
         {
            if (!writeFile(path, text.data(), text.size(), error))
               return false;
            if (written)
               written->push_back(path);
         }
      }
   }
   return true;
}

// ---- the command line -----------------------------------------------------------------------

const char* fontMakerUsage()
{
   return "Usage: fontmaker --font FILE --face NAME --sizes N[,N...] --out FOLDER [options]\n"
          "Renders a TrueType/OpenType font into glyph-sheet fonts: for each style and size\n"
          "\"FOLDER/NAME[ Bold][ Italic] N.fnt\" and its page PNGs.\n"
          "\n"
          "  --font FILE          the font file (regular style)\n"
          "  --bold-font FILE     the font file of the bold styles (else bold is synthesised)\n"
          "  --face NAME          the face name of the descriptors and file names\n"
          "  --sizes N[,N...]     pixel sizes, 1 to 512\n"
          "  --styles S[,S...]    regular, bold, italic, bolditalic (default regular)\n"
          "  --range A-B[,A-B]    code points, decimal or 0x hexadecimal (default 32-126)\n"
          "  --family             also write \"NAME[ style].fnt\" holding the first size\n"
          "  --page-size N        side of the page PNGs, a power of two 64..4096 (default 256)\n"
          "  --out FOLDER         where the files go (inside the working directory's tree)\n"
          "  --help               this text\n"
          "\n"
          "Exit status: 0 done, 1 the fonts could not be made, 2 a wrong command line.\n";
}

namespace
{
// Splits at commas and keeps empty parts: "14,,18" gives "14", "" and "18", and an empty text
// gives one empty part. The parsers that receive the parts refuse empty ones, so a stray comma
// becomes an error.
std::vector<std::string> splitList(const std::string& text)
{
   std::vector<std::string> parts;
   size_t start = 0;
   while (start <= text.size())
   {
      const size_t comma = text.find(',', start);
      parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos)
         break;
      start = comma + 1;
   }
   return parts;
}

// Reads a whole string as a U32; value is left alone on failure.
bool parseNumber(const std::string& text, U32& value)
{
   if (text.empty())
      return false;
   char* end = nullptr;
   // Base 0 lets the prefix choose the base: "0x20" is 32, and a leading 0 means octal.
   const unsigned long number = std::strtoul(text.c_str(), &end, 0);
   // Trailing characters are refused, and so is a leading minus, which strtoul would accept and
   // wrap to a large number. The last test matters where unsigned long is wider than 32 bits.
   if (*end != 0 || text[0] == '-' || number > 0xFFFFFFFFul)
      return false;
   value = U32(number);
   return true;
}

bool parseStyle(const std::string& text, U32& style)
{
   // The order matters: the index is the style's bit value, so "italic" gives 2 and "bolditalic"
   // 3.
   static const char* const names[4] = {"regular", "bold", "italic", "bolditalic"};
   for (U32 i = 0; i < 4; ++i)
      if (text == names[i])
      {
         style = i;
         return true;
      }
   return false;
}
} // namespace

bool parseFontMakerArguments(const std::vector<std::string>& arguments, FontMakerOptions& options, bool& help,
                             std::string& error)
{
   help = false;
   error.clear();
   // The first --range or --styles replaces the default; later ones add to it.
   bool rangesGiven = false, stylesGiven = false;
   for (size_t i = 0; i < arguments.size(); ++i)
   {
      const std::string& option = arguments[i];
      // Options without a value are handled before the step that requires one. Help ends parsing
      // at once, so later arguments are not examined.
      if (option == "--help" || option == "-h")
      {
         help = true;
         return true;
      }
      if (option == "--family")
      {
         options.family = true;
         continue;
      }
      if (i + 1 >= arguments.size())
      {
         error = option.rfind("--", 0) == 0 ? option + " needs a value" : "unknown argument " + option;
         return false;
      }
      // The next argument is taken whatever it looks like, even when it starts with dashes. The
      // increment keeps the loop from reading it again as an option.
      const std::string& value = arguments[++i];
      if (option == "--font")
         options.fontFile = value;
      else if (option == "--bold-font")
         options.boldFontFile = value;
      else if (option == "--face")
         options.face = value;
      else if (option == "--out")
         options.outputFolder = value;
      else if (option == "--page-size")
      {
         if (!parseNumber(value, options.pageSize))
            error = "--page-size needs a number, not " + value;
      }
      else if (option == "--sizes")
      {
         // Unlike styles and ranges, a repeated --sizes replaces the earlier list.
         options.sizes.clear();
         for (const std::string& part : splitList(value))
         {
            U32 size = 0;
            if (!parseNumber(part, size))
               error = "--sizes needs numbers, not " + value;
            options.sizes.push_back(size);
         }
      }
      else if (option == "--styles")
      {
         if (!stylesGiven)
            options.styles.clear();
         stylesGiven = true;
         for (const std::string& part : splitList(value))
         {
            U32 style = 0;
            if (!parseStyle(part, style))
               error = "unknown style " + part + " (regular, bold, italic, bolditalic)";
            options.styles.push_back(style);
         }
      }
      else if (option == "--range")
      {
         if (!rangesGiven)
            options.ranges.clear();
         rangesGiven = true;
         for (const std::string& part : splitList(value))
         {
            // Splits at the first dash: "0x20-0x7E" gives 32 and 126. Whether the ends are in
            // order is left to checkOptions().
            const size_t dash = part.find('-');
            FontMakerOptions::Range range = {0, 0};
            if (dash == std::string::npos || !parseNumber(part.substr(0, dash), range.first) ||
                !parseNumber(part.substr(dash + 1), range.last))
               error = "--range needs A-B, not " + part;
            options.ranges.push_back(range);
         }
      }
      else
         error = "unknown option " + option;
      // The one exit for all value errors above; entries pushed for a bad part do not matter, as
      // the caller gets false.
      if (!error.empty())
         return false;
   }
   return true;
}
