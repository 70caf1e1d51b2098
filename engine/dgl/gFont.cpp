// GFont: creation by face, size and style, scaled copies, glyphs and the
// sheets a glyph source fills.
#include "dgl/gFont.h"

#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/stringTable.h"
#include "core/unicode.h"
#include "dgl/gBitmap.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformFile.h"
#include "platform/platformWindow.h"
#include "platform/threads.h"

namespace
{
// descriptorName takes a reference to an array of exactly this length, so a buffer of another size
// does not compile.
const U32 PathSize = 1024;

/// The size range a family's descriptors are looked for in.
const U32 SmallestCachedSize = 8;
const U32 LargestCachedSize = 72;

void descriptorName(char (&buffer)[PathSize], const char* folder, const char* face, U32 style, U32 size)
{
   // getDescriptorFileName takes face before folder and size before style, the reverse of this
   // helper; a swapped pair would still compile.
   GFont::getDescriptorFileName(face, folder, size, style, 0, buffer, PathSize);
}

/// A loaded font of that path, or null (the resource manager holds it).
GFont* loadFont(const char* path) { return dynamic_cast<GFont*>(ResourceAccess::load(path)); }

// A descriptor inside an archive counts as much as one in a plain file.
bool existsOnDisk(const char* path) { return ArchiveMgr::GetShared()->HasFile(path) || Platform::isFile(path); }
} // namespace

// Glyph sheets made by fonts and strip imports share one numbering.
U32 gNewFontSheetCounter = 0;

GFont::GFont()
{
   mLock = Mutex::create();
}

GFont::~GFont()
{
   // The font owns the pixel array of each glyph in its list, so two fonts must never hold the
   // same pixels pointer.
   for (FontGlyph& glyph : mGlyphs)
      delete[] glyph.pixels;
   delete mPlatformSource;
   Mutex::destroy(mLock);
   // The table comes from calloc, hence free rather than delete; it is still null if no glyph was
   // ever added.
   std::free(mRemap);
}

ResourceObj* GFont::newResource() { return new GFont; }

bool FontLoadDescriptor(ResourceObj* resource, Stream* stream)
{
   GFont* font = dynamic_cast<GFont*>(resource);
   return font && FontReadTextDescriptor(font, stream);
}

void GFont::setFaceInfo(const char* face, U32 size, U32 style, U32 charset)
{
   mFace = StringTable::insert(face ? face : "");
   mSize = size;
   mStyle = style;
   mCharset = charset;
}

// Baseline counts from the top of the line: height 20 and baseline 15 give ascent 15 and descent
// 5.
void GFont::setLineMetrics(F32 height, F32 baseline)
{
   mHeight = height;
   mBaseline = baseline;
   mAscent = baseline;
   mDescent = height - baseline;
}

void GFont::addGlyph(UTF16 unit, const FontGlyph& glyph)
{
   // The table is made with the first glyph: a font that maps nothing needs none.
   if (!mRemap)
      mRemap = static_cast<U32*>(std::calloc(RemapSize, sizeof(U32)));
   mGlyphs.push_back(glyph);
   // Entries are one-based, because the calloc'd 0 has to mean "no glyph". The first glyph stores
   // 1, and lookups subtract 1 again, so the push must come before this line.
   mRemap[unit] = mGlyphs.size();
}

// ---- names --------------------------------------------------------------------------------

const char* GFont::getStyleSuffix(U32 style)
{
   static const char* const suffixes[4] = {"", " Bold", " Italic", " Bold Italic"};
   // Bit 0 is bold and bit 1 italic, so 3 picks both; the mask keeps higher style bits from
   // reading past the table.
   return suffixes[style & 3];
}

void GFont::getDescriptorFileName(const char* face, const char* folder, U32 size, U32 style, U32 /*charset*/,
                                  char* buffer, U32 bufferSize)
{
   // Size 0 leaves the suffix empty, which names the family's own descriptor: "folder/Face
   // Bold.fnt" against "folder/Face Bold 14.fnt" for size 14.
   char sizeSuffix[16] = "";
   if (size)
      dSprintf(sizeSuffix, sizeof(sizeSuffix), " %u", size);
   dSprintf(buffer, bufferSize, "%s/%s%s%s.fnt", folder, face, getStyleSuffix(style), sizeSuffix);
}

// Unlike the descriptor name, this one always carries the size, even 0, and adds the character set
// in brackets.
void GFont::getCacheFileName(const char* face, const char* folder, U32 size, U32 style, U32 charset, char* buffer,
                             U32 bufferSize)
{
   dSprintf(buffer, bufferSize, "%s/%s%s %u (%s).uft", folder, face, getStyleSuffix(style), size,
            getCharSetName(S32(charset)));
}

// ---- creation -------------------------------------------------------------------------------

ResourceRef<GFont> GFont::create(const char* face, U32 size, U32 style, const char* /*cacheDirectory*/, U32 /*charset*/)
{
   const char* fontPath = Con::getVariable("$fontPath");
   char name[PathSize];

   descriptorName(name, fontPath, FallbackFace, 0, FallbackSize);
   GFont* fallback = loadFont(name);
   AssertISV(fallback, "Failed to load fallback font.");

   descriptorName(name, fontPath, face, style, size);
   if (GFont* found = loadFont(name))
      return ResourceRef<GFont>(found);

   // The source to scale is chosen in steps, each overriding the last: the fallback font, the
   // family's unsized descriptor, then the family's nearest existing size.
   GFont* source = fallback;
   if (GFont* family = findCachedFamily(face, fontPath, style))
   {
      source = family;
      S32 best = -1;
      S32 bestDistance = 65535;
      for (S32 cached : family->mCachedSizes)
      {
         const S32 distance = std::abs(cached - S32(size));
         // The strict comparison keeps the earlier entry on a tie. With scanned sizes 12 and 16
         // and a request for 14, both are 2 away and 12 wins.
         if (distance < bestDistance)
         {
            best = cached;
            bestDistance = distance;
         }
      }
      // Beyond this reach the family font itself is scaled instead of a sized one.
      if (best >= 0 && bestDistance <= NearestSizeReach)
      {
         char nearest[PathSize];
         descriptorName(nearest, fontPath, face, style, U32(best));
         if (GFont* sized = loadFont(nearest))
            source = sized;
      }
   }
   // Only an assertion that let the program go on leaves no source at all.
   if (!source)
      return ResourceRef<GFont>::adopt(new GFont);

   GFont* copy = createScaledCopy(source, size);
   // The name buffer still holds the path of the requested face and size, since the nearest size
   // was built in a buffer of its own. The copy is therefore registered as the font asked for,
   // even when it was scaled from the fallback.
   copy->SetPath(name);
   ResourceMgr::GetShared()->Insert(copy);
   return ResourceRef<GFont>::adopt(copy);
}

GFont* GFont::findCachedFamily(const char* face, const char* folder, U32 style, U32 /*charset*/)
{
   char name[PathSize];
   descriptorName(name, folder, face, style, 0);
   GFont* family = loadFont(name);
   // A family with a glyph source is turned down here, so create then scales the fallback.
   if (!family || family->mPlatformSource)
      return nullptr;
   // The list is kept on the family font, so the probing of 65 file names is normally done once; a
   // family without sized files is probed again on every call.
   if (family->mCachedSizes.empty())
      family->scanCachedSizes(folder);
   return family;
}

// Sizes are appended in ascending order, which decides ties in create. The names are built from
// this font's own face and style, not from those the caller asked for.
void GFont::scanCachedSizes(const char* folder)
{
   char name[PathSize];
   for (U32 size = SmallestCachedSize; size <= LargestCachedSize; ++size)
   {
      descriptorName(name, folder, mFace, mStyle, size);
      if (existsOnDisk(name))
         mCachedSizes.push_back(S32(size));
   }
}

GFont* GFont::createScaledCopy(GFont* source, U32 size)
{
   GFont* copy = new GFont;
   copy->setFaceInfo(source->mFace, size, source->mStyle, source->mCharset);
   // A source without a size (or a size of 0 asked for) cannot be scaled by a ratio.
   const F32 scale = (source->mSize && size) ? F32(size) / F32(source->mSize) : 1.0f;
   // The inverse scale leads from drawn size back to sheet pixels. From size 16 to 24 the scale is
   // 1.5: a glyph 10 wide becomes 15, and 15 times 0.667 is 10 again.
   copy->mTexScale = 1.0f / scale;
   copy->mHeight = scale * source->mHeight;
   copy->mBaseline = scale * source->mBaseline;
   copy->mAscent = copy->mBaseline;
   copy->mDescent = scale * source->mHeight - scale * source->mBaseline;
   // The copy uses the source's sheets, so glyph positions stay in unscaled sheet pixels while
   // sizes, origins and advances are scaled. The glyphs' pixels pointer is deliberately not
   // carried over, as both destructors would free it.
   copy->mSheets = source->mSheets;
   for (const FontGlyph& from : source->mGlyphs)
   {
      FontGlyph glyph;
      glyph.sheet = from.sheet;
      glyph.x = from.x;
      glyph.y = from.y;
      glyph.width = from.width * scale;
      glyph.height = from.height * scale;
      glyph.xOrigin = from.xOrigin * scale;
      glyph.yOrigin = from.yOrigin * scale;
      glyph.xAdvance = from.xAdvance * scale;
      copy->mGlyphs.push_back(glyph);
   }
   if (source->mRemap)
   {
      // The copy gets its own table, so glyphs the source gains later do not appear in it.
      copy->mRemap = static_cast<U32*>(std::calloc(RemapSize, sizeof(U32)));
      std::memcpy(copy->mRemap, source->mRemap, RemapSize * sizeof(U32));
   }
   return copy;
}

// ---- glyphs ---------------------------------------------------------------------------------

bool GFont::isValidChar(UTF16 unit) const
{
   return isMapped(unit) || (mPlatformSource && mPlatformSource->hasGlyph(unit));
}

const FontGlyph& GFont::replacementGlyph()
{
   static const UTF16 underscore = [] {
      UTF16 units[2] = {};
      convertUTF8toUTF16("_", units, 1);
      return units[0];
   }();
   static const FontGlyph empty;
   // This must be loadGlyph and not getGlyph: getGlyph falls back to this method and would recurse
   // without end in a font that has no underscore.
   if (!loadGlyph(underscore))
      return empty;
   return mGlyphs[mRemap[underscore] - 1];
}

const FontGlyph& GFont::getGlyph(UTF16 unit)
{
   if (loadGlyph(unit))
      return mGlyphs[mRemap[unit] - 1];
   return replacementGlyph();
}

bool GFont::loadGlyph(UTF16 unit)
{
   if (isMapped(unit))
      return true;
   if (!mPlatformSource || !mPlatformSource->hasGlyph(unit))
      return false;
   Mutex::lock(mLock);
   FontGlyph glyph = mPlatformSource->renderGlyph(unit);
   // A glyph without a bitmap takes no sheet space but is still mapped. Packing has to precede
   // addGlyph, which stores a copy: sheet and position written afterwards would be lost.
   if (glyph.pixels)
      packGlyphBitmap(glyph);
   addGlyph(unit, glyph);
   Mutex::unlock(mLock);
   return true;
}

void GFont::setGlyphSource(GlyphSource* source)
{
   // The font owns its source, so setting the same one again must not delete it. Glyphs already
   // mapped stay as they are.
   if (source == mPlatformSource)
      return;
   delete mPlatformSource;
   mPlatformSource = source;
}

void GFont::addSheet()
{
   GBitmap* bitmap = new GBitmap(SheetSize, SheetSize, false, TextureFormat::Alpha);
   // A new bitmap is filled with 255, which in an alpha sheet would make the gaps and unused space
   // opaque.
   std::memset(bitmap->pixels, 0, bitmap->byteSize);
   char name[32];
   dSprintf(name, sizeof(name), "newfont_%u", gNewFontSheetCounter++);
   TextureRef sheet(name, bitmap, TextureType::Bitmap, false);
   sheet.setFilterNearest(true);
   mSheets.push_back(sheet);
   // Packing restarts at the top left of the new sheet; space left on the previous one is not used
   // again.
   mPackX = 0;
   mPackY = 0;
   mPackSheet = S32(mSheets.size()) - 1;
}

// Glyphs are set left to right in rows of one font height, with one empty pixel after each glyph
// and each row. From 0, 0 with font height 16 and glyph width 10, right is 11 and bottom 17, so
// the next glyph starts at x 11.
void GFont::packGlyphBitmap(FontGlyph& glyph)
{
   const S32 rowHeight = S32(mPlatformSource ? mPlatformSource->getFontHeight() : U32(glyph.height));
   const S32 glyphWidth = S32(glyph.width);
   const S32 limit = S32(SheetSize) - 1;
   S32 bottom = mPackY + rowHeight + 1;
   S32 right;
   if (mPackSheet == -1 || bottom > limit)
   {
      addSheet();
      bottom = rowHeight + 1;
      right = glyphWidth + 1;
   }
   else
      right = mPackX + glyphWidth + 1;
   // The row is full, so the glyph moves to the start of the next one.
   if (right > limit)
   {
      mPackX = 0;
      mPackY = bottom;
      bottom = mPackY + rowHeight + 1;
      right = glyphWidth + 1;
   }
   // The row just opened may itself run off the sheet. Only right is recomputed, because bottom is
   // not read after this.
   if (bottom > limit)
   {
      addSheet();
      right = glyphWidth + 1;
   }
   glyph.sheet = S16(mPackSheet);
   glyph.x = F32(mPackX);
   glyph.y = F32(mPackY);
   mPackX = right;

   // A glyph larger than a sheet keeps only what fits.
   TextureRef& sheet = mSheets[U32(mPackSheet)];
   GBitmap* bitmap = sheet.getBitmap();
   if (!bitmap || !bitmap->pixels)
      return;
   const U32 glyphHeight = U32(glyph.height);
   const U32 x0 = U32(glyph.x), y0 = U32(glyph.y);
   for (U32 row = 0; row < glyphHeight && y0 + row < bitmap->height; ++row)
      for (U32 column = 0; column < U32(glyphWidth) && x0 + column < bitmap->width; ++column)
         bitmap->pixels[(y0 + row) * bitmap->width + x0 + column] = glyph.pixels[row * U32(glyphWidth) + column];
   // The pixels were written straight into the sheet's bitmap, so the texture is refreshed after
   // every packed glyph.
   sheet.refresh();
}

// ---- information ----------------------------------------------------------------------------

void GFont::dumpInfo() const
{
   const char* styleName = mStyle == 3 ? "BoldItalic" : (mStyle == 1 ? "Bold" : (mStyle == 2 ? "Italic" : ""));
   Con::printf("   '%s' %dpt %s", mFace ? mFace : "", S32(mSize), styleName);
   U32 mapped = 0;
   // -1 means nothing found yet. Units are visited in ascending order, so the first hit is the
   // lowest and the last hit the highest.
   S32 lowest = -1, highest = -1;
   for (U32 unit = 0; unit < RemapSize; ++unit)
      if (isMapped(UTF16(unit)))
      {
         mapped++;
         if (lowest < 0)
            lowest = S32(unit);
         highest = S32(unit);
      }
   Con::printf("      - %d texture sheets, %d mapped characters.", S32(mSheets.size()), S32(mapped));
   if (mapped)
      Con::printf("      - Codepoints range from 0x%x to 0x%x.", U32(lowest), U32(highest));
   else
      Con::printf("      - No mapped codepoints.");
   Con::printf("      - Platform font is %s.", mPlatformSource ? "present" : "not present");
}
