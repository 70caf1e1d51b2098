// Text: measuring, line breaking and wrapping in a GFont, and drawing
// glyph runs with GSurface (rotation, outline and shadow passes).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/unicode.h"
#include "dgl/gFont.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "platform/platform.h"
#include "platform/platformVideo.h"

namespace
{
const UTF16 Tab = 9;
const UTF16 Space = 32;
const UTF16 Newline = 10;

/// Up to maxCharacters characters of a UTF-8 text as UTF-16 in frame-allocator
/// scratch (the caller holds the scope). Never reads past the text's end.
struct ConvertedText
{
   const UTF16* units = nullptr;
   U32 count = 0;
};

// Null text or failed scratch gives null units and count 0, which the measuring, breaking and
// drawing methods here test for before reading any unit. The units live in the caller's
// FrameAllocatorScope and are gone once it closes.
ConvertedText convertText(const char* text, U64 maxCharacters)
{
   ConvertedText out;
   if (!text)
      return out;
   // A character takes at least one byte, so the text's length bounds the units.
   const U64 bytes = dStrlen(text);
   // The 64-bit comparison comes before the narrowing, so WholeText falls back to the byte length
   // instead of being cut to 32 bits. "héllo" is 6 bytes, so its capacity is 6 although it holds 5
   // characters.
   const U32 capacity = U32(maxCharacters < bytes ? maxCharacters : bytes);
   UTF16* units = static_cast<UTF16*>(FrameAllocator::alloc((capacity + 1) * sizeof(UTF16)));
   if (!units)
      return out;
   out.count = convertUTF8toUTF16(reinterpret_cast<const UTF8*>(text), units, capacity);
   out.units = units;
   return out;
}

/// Every character of a text.
const U64 WholeText = ~U64(0);

/// A UTF-16 measure of the font over at most maxCharacters characters of a UTF-8 text.
U32 measureUTF8(GFont& font, const char* text, U64 maxCharacters, U32 (GFont::*measure)(const UTF16*, U32))
{
   // The scope has to open before the conversion and stay open until the measure has returned,
   // because the converted units lie in its scratch.
   FrameAllocatorScope scope;
   const ConvertedText converted = convertText(text, maxCharacters);
   return (font.*measure)(converted.units, converted.count);
}

/// The advance a unit adds to a measured width.
F32 measuredAdvance(GFont& font, UTF16 unit)
{
   // The font's own glyph comes first, so the three-space rule for a tab applies where the font
   // has no tab glyph. Other units without a glyph add nothing, just as drawGlyphRun skips them.
   if (font.isValidChar(unit))
      return font.getGlyph(unit).xAdvance;
   if (unit == Tab)
      return 3 * font.getGlyph(Space).xAdvance;
   return 0;
}

/// A measured width as whole pixels: 0 for nothing (or not a number), the
/// largest width for sums of absurd advances a font file may hold.
U32 pixelWidth(F32 width)
{
   if (!(width > 0))
      return 0;
   // 4294967040 is the largest float below 2^32. Converting a float of 2^32 or more to U32 is
   // undefined, so the cap is tested before the cast.
   return width >= 4294967040.0f ? 0xFFFFFFFFu : U32(width);
}

// Compares against the six ASCII characters directly, so a byte of 0x80 or above is not
// whitespace, whatever the locale or the signedness of char.
bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

/// A byte of single-byte text as the code unit it stands for (0x80.. as 0xFF80..).
UTF16 byteUnit(char c) { return UTF16(S16(S8(c))); }

/// The six outline directions, in drawing order.
const Point2F OutlineDirections[6] = {{0.866f, 0.5f},   {0, 1},  {-0.866f, 0.5f},
                                      {-0.866f, -0.5f}, {0, -1}, {0.866f, -0.5f}};

/// The colour with its alpha multiplied by the base alpha (floats back to bytes).
ColorI withBaseAlpha(const ColorI& color, const ColorI& base)
{
   // Both alphas are scaled to 0..1, multiplied, and rounded once by colorByte: 128 with 128 gives
   // about 0.252, which becomes 64. Fading the base colour thus fades outline and shadow with it.
   const F32 inv = 1.0f / 255.0f;
   ColorI out = color;
   out.alpha = GSurface::colorByte(color.alpha * inv * (base.alpha * inv));
   return out;
}
} // namespace

// ---- measuring ------------------------------------------------------------------------------

U32 GFont::getStringWidth16(const UTF16* text, U32 count)
{
   if (!text || !text[0] || count == 0)
      return 0;
   F32 sum = 0;
   for (U32 i = 0; i < count && text[i]; ++i)
      sum += measuredAdvance(*this, text[i]);
   // One pixel is added and the sum rounded up, so advances totalling 10.2 give 12 and exactly 10
   // gives 11. Text whose units all lack glyphs still measures 1; the early return gives 0 for
   // empty text.
   return pixelWidth(std::ceil(sum + 1));
}

U32 GFont::getStringWidthN(const char* text, U32 n)
{
   return measureUTF8(*this, text, U64(n) + 1, &GFont::getStringWidth16);
}

U32 GFont::getStringWidth(const char* text) { return measureUTF8(*this, text, WholeText, &GFont::getStringWidth16); }

// Fills one width per byte: entry i is the width of the text up to and including the character
// that byte i belongs to. With advances 5 and 6, "aé" (3 bytes) gives 6, 12, 12. Null text leaves
// the vector empty.
void GFont::getPrefixWidths(const char* text, std::vector<U32>& widths)
{
   const U32 length = text ? dStrlen(text) : 0;
   widths.resize(length);
   F32 sum = 0;
   for (U32 i = 0; i < length;)
   {
      U32 consumed = 1;
      const UTF32 c = oneUTF8toUTF32(reinterpret_cast<const UTF8*>(text + i), &consumed);
      // At least one byte guarantees that the loop advances; at most the bytes left keeps the
      // writes below inside widths when a sequence is cut off at the text's end.
      consumed = std::clamp<U32>(consumed, 1, length - i);
      // A character beyond 16 bits does not fit one code unit, so it is measured once, as the
      // replacement character.
      sum += measuredAdvance(*this, c > 0xFFFF ? UTF16(ReplacementChar) : UTF16(c));
      const U32 width = pixelWidth(std::ceil(sum + 1));
      for (U32 j = 0; j < consumed; ++j)
         widths[i + j] = width;
      i += consumed;
   }
}

U32 GFont::getPreciseWidth16(const UTF16* text, U32 count)
{
   if (!text || !text[0] || count == 0)
      return 0;
   F32 sum = 0;
   U32 i = 0;
   for (; i < count && text[i]; ++i)
      sum += measuredAdvance(*this, text[i]);
   // The last glyph may reach past its advance.
   const UTF16 last = text[i < count - 1 ? i : count - 1];
   if (isValidChar(last))
   {
      const FontGlyph& glyph = getGlyph(last);
      if (glyph.width > glyph.xAdvance)
         sum += glyph.width - glyph.xAdvance;
   }
   // Truncates where getStringWidth16 rounds up: a sum of 10.2 gives 11 here and 12 there.
   return pixelWidth(sum + 1);
}

U32 GFont::getPreciseWidth(const char* text, U32 n)
{
   return measureUTF8(*this, text, n, &GFont::getPreciseWidth16);
}

U32 GFont::getPreciseStringWidth(const char* text)
{
   return measureUTF8(*this, text, WholeText, &GFont::getPreciseWidth16);
}

// ---- line breaking --------------------------------------------------------------------------

U32 GFont::findLineBreak(const char* text, U32 length, U32 width, bool breakAtWhitespace)
{
   // The answer counts UTF-16 units of the converted text, not bytes of the input; the two differ
   // as soon as a character takes more than one byte.
   if (length == 0)
      return 0;
   FrameAllocatorScope scope;
   const ConvertedText converted = convertText(text, U64(length) + 1);
   return findLineBreak16(converted.units, converted.count, width, breakAtWhitespace);
}

// Answers how many units fit in width and records in mLastBreakKind why it stopped: 0 for the end
// of the text, 1 for a break after a space or tab, 2 for a break at the unit that did not fit. It
// can answer 0 when the first glyph is too wide, so a caller looping over lines must handle no
// progress. Empty input leaves mLastBreakKind unchanged.
U32 GFont::findLineBreak16(const UTF16* units, U32 count, U32 width, bool breakAtWhitespace)
{
   if (count == 0 || !units)
      return 0;
   F32 remaining = F32(width);
   U32 lastSpace = 0;
   U32 i = 0;
   bool stopped = false;
   for (; i < count && units[i]; ++i)
   {
      UTF16 unit = units[i];
      // A tab borrows the space's glyph, which also makes it a place to break.
      if (unit == Tab)
         unit = Space;
      if (!isValidChar(unit))
         continue;
      // Recorded before the fit test, so a space that itself overflows can still end the line. The
      // stored index is one past the space, which keeps the space on the line being broken.
      if (unit == Space)
         lastSpace = i + 1;
      const FontGlyph& glyph = getGlyph(unit);
      // Both the drawn width and the advance must fit, so a glyph reaching past its advance is not
      // cut off at the edge.
      if (glyph.width > remaining || glyph.xAdvance > remaining)
      {
         stopped = true;
         break;
      }
      // The fraction is dropped after each glyph, so small losses add up: in 20 pixels, advances
      // of 6.5 leave 13, then 6, and the third does not fit although the three total 19.5.
      remaining = std::trunc(remaining - glyph.xAdvance);
   }
   if (!stopped)
   {
      mLastBreakKind = 0;
      return i;
   }
   if (lastSpace != 0 && breakAtWhitespace)
   {
      mLastBreakKind = 1;
      return lastSpace;
   }
   mLastBreakKind = 2;
   return i;
}

// Greedy wrapping into parallel arrays: each line adds one byte offset to starts and one byte
// count to lengths. Every branch moves next past pos, so the loop ends. A final newline adds no
// empty line after it.
void GFont::wrapString(const char* text, U32 width, DynamicArray<U32>& starts, DynamicArray<U32>& lengths)
{
   Con::errorf("GFont::wrapString(): Not yet converted to be UTF-8 safe");
   starts.clear();
   lengths.clear();
   if (!text || !text[0])
      return;
   // A width below that of a 'W' yields no lines at all, leaving both arrays empty.
   if (F32(width) < std::trunc(getGlyph('W').width))
      return;

   const U32 length = dStrlen(text);
   U32 pos = 0;
   while (pos < length)
   {
      starts.push_back(pos);
      F32 lineWidth = 0;
      U32 i = pos;
      for (; i < length; ++i)
      {
         const UTF16 unit = byteUnit(text[i]);
         // A newline ends the line whether or not the font has a glyph for it.
         if (unit == Newline)
            break;
         if (!isValidChar(unit))
            continue;
         const F32 newWidth = std::trunc(lineWidth + getGlyph(unit).xAdvance);
         if (newWidth > F32(width))
            break;
         lineWidth = newWidth;
      }
      if (i == length)
      {
         lengths.push_back(length - pos);
         return;
      }
      U32 next;
      if (text[i] == '\n')
      {
         lengths.push_back(i - pos);
         next = i + 1;
      }
      else
      {
         // Walks back from the overflowing character to the start of its word. With 10-pixel
         // advances and width 50, "aaa bbb" overflows at index 5, k stops at 4, and the lines are
         // (0, 3) and (4, 3).
         U32 k = i;
         while (k > pos && !isWhitespace(text[k - 1]))
            --k;
         if (k > pos)
         {
            // The whitespace at k - 1 ends the line and is dropped.
            lengths.push_back(k - 1 - pos);
            next = k;
         }
         else if (i > pos)
         {
            lengths.push_back(i - pos);
            next = i;
         }
         else
         {
            // A character wider than the line takes a line of its own.
            lengths.push_back(1);
            next = i + 1;
         }
      }
      // Whitespace at the start of the following line is swallowed, but a newline is left in place
      // so that it still ends a line of its own, possibly an empty one.
      while (next < length && text[next] != '\n' && isWhitespace(text[next]))
         ++next;
      pos = next;
   }
}

// ---- drawing --------------------------------------------------------------------------------

F32 GSurface::drawGlyphRun(const UTF16* text, U32 count, GFont* font, const Matrix4F& transform, const ColorI& color)
{
   const F32 z = get2DDepth();
   const TextureObject* inUse = nullptr;
   F32 pen = 0;
   // Applies the rotation and translation on the CPU, so the modelview matrix need not change
   // between passes. The texture coordinate goes first because GL attaches the current one to each
   // vertex as it is issued.
   auto emit = [&](F32 u, F32 v, F32 x, F32 y) {
      GL::TexCoord2f(u, v);
      GL::Vertex3f(transform.m[0] * x + transform.m[1] * y + transform.m[3],
                   transform.m[4] * x + transform.m[5] * y + transform.m[7], z);
   };
   for (U32 i = 0; i < count && text[i]; ++i)
   {
      const UTF16 unit = text[i];
      if (unit == Tab)
      {
         pen += 3 * font->getGlyph(Space).xAdvance;
         continue;
      }
      if (!font->isValidChar(unit))
         continue;
      const FontGlyph& glyph = font->getGlyph(unit);
      if (glyph.sheet == -1 || U32(glyph.sheet) >= font->getSheetCount())
      {
         pen += glyph.xAdvance + glyph.xOrigin;
         continue;
      }
      const TextureObject* sheet = font->getSheet(U32(glyph.sheet)).getObject();
      if (sheet != inUse)
      {
         // GL does not allow a texture bind between Begin and End, so the open batch is closed
         // before the sheet changes.
         if (inUse)
            GL::End();
         GL::BindTexture(GL_TEXTURE_2D, sheet ? sheet->glName : 0);
         GL::Begin(GL_QUADS);
         inUse = sheet;
      }
      if (glyph.width == 0 || glyph.height == 0)
      {
         pen += glyph.xAdvance;
         continue;
      }
      pen += glyph.xOrigin;
      // A missing or zero sheet size becomes 1 to avoid dividing by zero.
      const F32 texWidth = F32(sheet && sheet->texWidth ? sheet->texWidth : 1);
      const F32 texHeight = F32(sheet && sheet->texHeight ? sheet->texHeight : 1);
      // Text space has y = 0 at the top of the line, and yOrigin is the glyph top's height above
      // the baseline: baseline 14 and yOrigin 11 put the top at 3.
      const F32 left = pen, top = font->getBaseline() - glyph.yOrigin;
      const F32 right = left + glyph.width, bottom = top + glyph.height;
      // Glyph sizes are in screen pixels and the sheet holds them getTexScale times larger. At x
      // 32, width 8, scale 2 and a 256-texel sheet, u runs from 0.125 to 0.1875.
      const F32 uL = glyph.x / texWidth, uR = (glyph.x + glyph.width * font->getTexScale()) / texWidth;
      const F32 vT = glyph.y / texHeight, vB = (glyph.y + glyph.height * font->getTexScale()) / texHeight;
      GL::Color4ub(color.red, color.green, color.blue, color.alpha);
      emit(uL, vB, left, bottom);
      emit(uR, vB, right, bottom);
      emit(uR, vT, right, top);
      emit(uL, vT, left, top);
      // xOrigin was added before the quad to offset it, so it is taken off again and the pen moves
      // by exactly xAdvance.
      pen += glyph.xAdvance - glyph.xOrigin;
   }
   if (inUse)
      GL::End();
   return pen;
}

S32 GSurface::drawTextN16(GFont* font, const Point2F& position, const UTF16* text, U32 count, const ColorI* color,
                          const TextDrawStyle* style)
{
   if (count == 0 || !font || !text)
      return S32(position.x);

   Matrix4F transform;
   // The style's degrees become radians here, 90 turning into about 1.571. The rotation is built
   // once; each pass replaces just the position.
   if (style)
      MathRoutines::eulerToMatrix({0, 0, style->rotation * (M_PI_F / 180.0f)}, transform);
   ColorI base;
   if (color)
      base = *color;
   else
      getModulationColor(base);

   // The state is set once for all passes, since drawGlyphRun itself does no more than bind sheets
   // and issue coloured quads.
   GL::Disable(GL_LIGHTING);
   GL::Enable(GL_TEXTURE_2D);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   GL::Enable(GL_BLEND);
   GL::DisableClientState(GL_VERTEX_ARRAY);
   GL::DisableClientState(GL_COLOR_ARRAY);
   GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);

   auto pass = [&](F32 x, F32 y, const ColorI& passColor) {
      transform.setPosition({x, y, 0});
      return drawGlyphRun(text, count, font, transform, passColor);
   };
   if (style)
   {
      const F32 scale = Video::getResolutionScale();
      const bool shadow = style->shadowOffset.x > 0 || style->shadowOffset.y > 0;
      // Once either component is above 0, both become at least one pixel: at scale 1 an offset of
      // (2, 0) is drawn as (2, 1).
      const F32 sx = shadow ? std::max(style->shadowOffset.x * scale, 1.0f) : 0;
      const F32 sy = shadow ? std::max(style->shadowOffset.y * scale, 1.0f) : 0;
      const ColorI shadowColor = withBaseAlpha(style->shadowColor, base);
      if (style->outlineSize > 0)
      {
         const F32 r = std::max(style->outlineSize * scale, 1.0f);
         // Passes are painted back to front: shadow, outline, then the text itself. An outlined
         // text's shadow repeats all six outline directions, so outline with shadow takes 13
         // passes, outline alone 7 and shadow alone 2.
         if (shadow)
            for (const Point2F& d : OutlineDirections)
               pass(position.x + r * d.x + sx, position.y + r * d.y + sy, shadowColor);
         const ColorI outlineColor = withBaseAlpha(style->outlineColor, base);
         for (const Point2F& d : OutlineDirections)
            pass(position.x + r * d.x, position.y + r * d.y, outlineColor);
      }
      else if (shadow)
         pass(position.x + sx, position.y + sy, shadowColor);
   }
   const F32 advance = pass(position.x, position.y, base);

   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   // These act on the texture still bound, normally the last sheet drawn, and set its mipmap range
   // to GL's defaults.
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
   GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
   return S32(advance);
}

S32 GSurface::drawText16(GFont* font, const Point2F& position, const UTF16* text, const ColorI* color,
                         const TextDrawStyle* style)
{
   // The null test keeps lengthUTF16 from running on a null pointer; a count of 0 makes
   // drawTextN16 return at once.
   return drawTextN16(font, position, text, text ? lengthUTF16(text) : 0, color, style);
}

S32 GSurface::drawTextN(GFont* font, const Point2F& position, const char* text, U32 n, const ColorI* color,
                        const TextDrawStyle* style)
{
   FrameAllocatorScope scope;
   const ConvertedText converted = convertText(text, WholeText);
   // n is capped at the converted count, so a larger n draws the whole text.
   return drawTextN16(font, position, converted.units, n < converted.count ? n : converted.count, color, style);
}

S32 GSurface::drawText(GFont* font, const Point2F& position, const char* text, const ColorI* color,
                       const TextDrawStyle* style)
{
   FrameAllocatorScope scope;
   const ConvertedText converted = convertText(text, WholeText);
   return drawTextN16(font, position, converted.units, converted.count, color, style);
}
