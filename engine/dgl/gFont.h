// GFont: glyph-sheet fonts read from ".fnt" descriptors.
//
// Concepts:
// - A font is a resource: glyph records pointing into sheet textures, a
//   65536-entry table from UTF-16 code unit to glyph (-1: none) and the line
//   metrics (height, baseline = ascent, descent = height - baseline).
// - Descriptors are text files in the AngelCode layout (info, common, one
//   line per page, a count line, one line per character); the pages are
//   textures under "$fontPath". FontReadTextDescriptor checks every key and
//   number: ids outside 0..65535, pages beyond those read, negative sizes
//   and counts are refused with one "Font <file> is damaged: ..." line.
// - GFont::create finds "<fontPath>/<face><style><size>.fnt"; failing that
//   it scales the family's nearest size on disk (within 11), the family
//   font itself, or the fallback "Blambot Casual" 24, and registers the
//   scaled copy under the asked-for name. A scaled copy shares its source's
//   sheets and draws their glyph images at texScale texels per pixel.
// - A GlyphSource (none is made in this program) renders missing glyphs on
//   demand; they are packed into 256x256 Alpha sheets of the font's own.
// - A character is usable when the font maps it or its glyph source can
//   render it; getGlyph answers "_" for the others.
// - Strips: exportStrip writes every glyph image side by side into one
//   PNG; importStrip reads such a strip back and repacks it into new sheets.
// - Measuring, line breaking and wrapping are here too (gText.cpp); drawing
//   text is GSurface's.
//
// Rules: main thread only; glyph loading from a glyph source runs under the
// font's recursive lock.
#pragma once

#include <vector>

#include "core/dynamicArray.h"
#include "core/resourceRef.h"
#include "dgl/textureManager.h"
#include "platform/types.h"

class Stream;

/// One glyph: where its image lies in which sheet, and how it sits on the line.
struct FontGlyph
{
   /// Index into the font's sheets; -1 when the glyph has no image.
   S16 sheet = -1;
   /// Top-left pixel of the image in its sheet.
   F32 x = 0;
   F32 y = 0;
   /// Image size in pixels (for a scaled copy, of the drawn quad).
   F32 width = 0;
   F32 height = 0;
   /// From the pen to the image's left edge.
   F32 xOrigin = 0;
   /// From the baseline up to the image's top edge.
   F32 yOrigin = 0;
   F32 xAdvance = 0;
   /// Owned 8-bit coverage (width x height, rows top down) of a rendered glyph; else null.
   U8* pixels = nullptr;
};

/// A platform renderer of glyphs the descriptor lacks.
class GlyphSource
{
public:
   virtual ~GlyphSource() = default;
   virtual bool hasGlyph(UTF16 unit) = 0;
   /// The row height for packing, in pixels.
   virtual U32 getFontHeight() = 0;
   /// A glyph whose pixels (new[]) the font takes over.
   virtual FontGlyph renderGlyph(UTF16 unit) = 0;
};

class GFont : public ResourceObj
{
public:
   static constexpr U32 RemapSize = 65536;
   /// The side of the sheets the font makes itself.
   static constexpr U32 SheetSize = 256;
   enum Style : U32
   {
      Bold = 1,
      Italic = 2,
   };
   /// The face GFont::create falls back on, at FallbackSize.
   static constexpr const char* FallbackFace = "Blambot Casual";
   static constexpr U32 FallbackSize = 24;
   /// How far (in sizes) a family's size on disk may be from the one asked for.
   static constexpr S32 NearestSizeReach = 11;

   GFont();
   ~GFont() override;
   GFont(const GFont&) = delete;
   GFont& operator=(const GFont&) = delete;

   // ---- creation -------------------------------------------------------------------
   /// The font of that face, size and style from "$fontPath" (never null;
   /// see the header's notes). cacheDirectory and charset have no effect.
   static ResourceRef<GFont> create(const char* face, U32 size, U32 style = 0, const char* cacheDirectory = nullptr,
                                    U32 charset = 0);
   /// The resource manager's factory for ".fnt".
   static ResourceObj* newResource();
   /// The family descriptor (no size in its name) held by the resource
   /// manager, with the sizes beside it listed once; null without one.
   static GFont* findCachedFamily(const char* face, const char* folder, U32 style, U32 charset = 0);
   /// A new font (the caller's reference) drawing source's glyphs at size.
   static GFont* createScaledCopy(GFont* source, U32 size);
   /// "<folder>/<face><style suffix><size suffix>.fnt"; size 0 has no suffix.
   static void getDescriptorFileName(const char* face, const char* folder, U32 size, U32 style, U32 charset,
                                     char* buffer, U32 bufferSize);
   /// "<folder>/<face><style suffix> <size> (<charset name>).uft"; nothing reads such files.
   static void getCacheFileName(const char* face, const char* folder, U32 size, U32 style, U32 charset, char* buffer,
                                U32 bufferSize);
   /// " Bold", " Italic", " Bold Italic" or "".
   static const char* getStyleSuffix(U32 style);

   // ---- glyphs ---------------------------------------------------------------------
   /// Mapped or renderable.
   bool isValidChar(UTF16 unit) const;
   /// The unit's glyph, loaded on first use; otherwise the glyph of "_"
   /// (an empty glyph when the font lacks that too).
   const FontGlyph& getGlyph(UTF16 unit);
   /// True when the unit is mapped now (rendering it from the glyph source if needed).
   bool loadGlyph(UTF16 unit);
   /// Takes ownership of the source (null removes it).
   void setGlyphSource(GlyphSource* source);
   GlyphSource* getGlyphSource() const { return mPlatformSource; }
   /// A new empty 256x256 Alpha sheet texture becomes the packing target.
   void addSheet();
   /// Places a rendered glyph in the packing sheet and copies its pixels there.
   void packGlyphBitmap(FontGlyph& glyph);

   // ---- strips and information -------------------------------------------------------
   void exportStrip(const char* path, S32 margin, S32 kerning);
   void importStrip(const char* path, S32 margin, S32 kerning);
   void dumpInfo() const;

   // ---- measuring and line breaking (gText.cpp) ------------------------------------------
   /// Advances of the first count units (stopping at a 0 unit), a tab that
   /// the font lacks counting three spaces: ceil(sum + 1); 0 for no text.
   U32 getStringWidth16(const UTF16* text, U32 count);
   /// The first n + 1 characters of the UTF-8 text (fewer when it ends first).
   U32 getStringWidthN(const char* text, U32 n);
   U32 getStringWidth(const char* text);
   /// widths[i] = the width of the UTF-8 text's bytes 0 .. i, as getStringWidth
   /// measures the whole characters they begin (a character's later bytes add
   /// nothing); one pass over the text, resized to its length.
   void getPrefixWidths(const char* text, std::vector<U32>& widths);
   /// As getStringWidth16 plus the last glyph's overhang: trunc(sum + 1).
   U32 getPreciseWidth16(const UTF16* text, U32 count);
   /// The first n characters.
   U32 getPreciseWidth(const char* text, U32 n);
   U32 getPreciseStringWidth(const char* text);
   /// How many of the first length + 1 characters fit in width; with
   /// breakAtWhitespace, the end of the last space when the text does not
   /// fit. Records the kind: 0 all fit, 1 broke after a space, 2 broke anywhere.
   U32 findLineBreak(const char* text, U32 length, U32 width, bool breakAtWhitespace);
   /// The same over exactly count UTF-16 units (stopping at a 0 unit); 0 for none.
   U32 findLineBreak16(const UTF16* units, U32 count, U32 width, bool breakAtWhitespace);
   U8 getLastBreakKind() const { return mLastBreakKind; }
   /// Splits single-byte text into lines no wider than width (newlines,
   /// then the last whitespace, then anywhere); starts and lengths of each line.
   void wrapString(const char* text, U32 width, DynamicArray<U32>& starts, DynamicArray<U32>& lengths);

   // ---- metrics and contents ----------------------------------------------------------------
   const char* getFace() const { return mFace; }
   U32 getSize() const { return mSize; }
   U32 getStyle() const { return mStyle; }
   U32 getCharset() const { return mCharset; }
   F32 getHeight() const { return mHeight; }
   F32 getBaseline() const { return mBaseline; }
   F32 getAscent() const { return mAscent; }
   F32 getDescent() const { return mDescent; }
   F32 getTexScale() const { return mTexScale; }
   U32 getSheetCount() const { return U32(mSheets.size()); }
   const TextureRef& getSheet(U32 index) const { return mSheets[index]; }
   U32 getGlyphCount() const { return mGlyphs.size(); }
   const FontGlyph& getGlyphAt(U32 index) const { return mGlyphs[index]; }
   /// The glyph index of a unit, -1 when unmapped.
   S32 getRemap(UTF16 unit) const { return mRemap ? S32(mRemap[unit]) - 1 : -1; }
   bool isMapped(UTF16 unit) const { return mRemap && mRemap[unit] != 0; }
   const DynamicArray<S32>& getCachedSizes() const { return mCachedSizes; }

   // ---- what the descriptor reader fills ------------------------------------------------
   void setFaceInfo(const char* face, U32 size, U32 style, U32 charset);
   /// height, baseline = ascent, descent = height - baseline.
   void setLineMetrics(F32 height, F32 baseline);
   void addSheetTexture(const TextureRef& sheet) { mSheets.push_back(sheet); }
   /// Appends a glyph and maps the unit to it.
   void addGlyph(UTF16 unit, const FontGlyph& glyph);

private:
   /// The glyph of "_" (or an empty one), for units the font cannot show.
   const FontGlyph& replacementGlyph();
   void scanCachedSizes(const char* folder);

   GlyphSource* mPlatformSource = nullptr;
   std::vector<TextureRef> mSheets;
   S32 mPackX = -1;
   S32 mPackY = -1;
   S32 mPackSheet = -1;
   const char* mFace = nullptr;
   U32 mSize = 0;
   U32 mStyle = 0;
   U32 mCharset = 0;
   F32 mHeight = 0;
   F32 mBaseline = 0;
   F32 mAscent = 0;
   F32 mDescent = 0;
   F32 mTexScale = 1;
   DynamicArray<S32> mCachedSizes;
   DynamicArray<FontGlyph> mGlyphs;
   /// The glyph index + 1 of each unit, 0 when unmapped; made with the first glyph.
   U32* mRemap = nullptr;
   U8 mLastBreakKind = 0;
   void* mLock = nullptr;
};

/// Fills font from a ".fnt" descriptor on the stream; false (with one
/// console line) for a damaged descriptor or a page texture that does not load.
bool FontReadTextDescriptor(GFont* font, Stream* stream);
/// The ".fnt" resource loader (FontReadTextDescriptor for a GFont).
bool FontLoadDescriptor(ResourceObj* resource, Stream* stream);

/// Loads one page texture of a descriptor (path as "$fontPath/<file>").
typedef bool (*FontPageLoader)(const char* path, TextureRef& page);
/// The descriptor reader over bytes already read; fileName names the file
/// in the error line. The loader defaults to the texture manager.
bool readFontDescriptor(GFont& font, const U8* data, size_t size, const char* fileName,
                        FontPageLoader loader = nullptr);
