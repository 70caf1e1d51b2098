/*
 * Builds outlines for rectangles, circles and font glyphs, and encodes outlines as bit-packed
 * shape records. The rectangle and circle builders scale pixels to twips; readGlyphs has FreeType
 * walk each character's outline through four callbacks, which gather its contours in an
 * OutlineCollector in 1024-unit em coordinates. Both kinds have the form writeRecords takes, which
 * rounds points to whole units and stores each edge relative to the point before it.
 */
#include "swfOutlines.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace swfmaker
{
S32 twips(F64 pixels) { return S32(std::lround(pixels * Twips)); }

/// Writes outlines as shape records (coordinates already in twips).
void writeRecords(BitWriter& out, const std::vector<Outline>& outlines, U32 fillBits, U32 lineBits, bool glyph)
{
   out.ub(fillBits, 4);
   out.ub(lineBits, 4);
   // The rounded pen position. Deltas are taken between rounded points, so rounding errors do not
   // add up along an outline.
   S32 x = 0, y = 0;
   bool first = true;
   for (const Outline& o : outlines)
   {
      const S32 sx = S32(std::lround(o.start.x)), sy = S32(std::lround(o.start.y));
      // Style change: move, fill 0, fill 1 (the first time) and line.
      const U32 flags = 0x01 | 0x02 | (first ? 0x04 : 0) | (glyph ? 0 : 0x08);
      out.ub(0, 1);
      out.ub(flags, 5);
      const U32 moveBits = std::max(BitWriter::signedBits(sx), BitWriter::signedBits(sy));
      out.ub(moveBits, 5);
      out.sb(sx, moveBits);
      out.sb(sy, moveBits);
      out.ub(o.fill, fillBits);
      // A style stays in force until it is changed, so fill 1 needs its 0 only once.
      if (first)
         out.ub(0, fillBits);
      if (!glyph)
         out.ub(o.line, lineBits);
      first = false;
      x = sx, y = sy;
      for (const Outline::Edge& e : o.edges)
      {
         const S32 ax = S32(std::lround(e.anchor.x)), ay = S32(std::lround(e.anchor.y));
         out.ub(1, 1);
         if (!e.curve)
         {
            const S32 dx = ax - x, dy = ay - y;
            // The 4-bit field holds the width less 2, hence the minimum of 2: dx 100, dy 0 needs 8
            // bits, stored as 6.
            const U32 bits = std::max({2u, BitWriter::signedBits(dx), BitWriter::signedBits(dy)});
            out.ub(1, 1);
            out.ub(bits - 2, 4);
            out.ub(1, 1);
            out.sb(dx, bits);
            out.sb(dy, bits);
         }
         else
         {
            const S32 cx = S32(std::lround(e.control.x)), cy = S32(std::lround(e.control.y));
            // The control point is relative to the pen, the anchor relative to the control point.
            const S32 d[4] = {cx - x, cy - y, ax - cx, ay - cy};
            U32 bits = 2;
            for (S32 v : d)
               bits = std::max(bits, BitWriter::signedBits(v));
            out.ub(0, 1);
            out.ub(bits - 2, 4);
            for (S32 v : d)
               out.sb(v, bits);
         }
         x = ax, y = ay;
      }
   }
   // A non-edge record with no flag set ends the shape.
   out.ub(0, 6);
   out.flushBits();
}

Outline rectOutline(F64 x, F64 y, F64 w, F64 h)
{
   Outline o;
   o.start = {x * Twips, y * Twips};
   // The last corner is the start again, which closes the outline.
   for (Point p : {Point{x + w, y}, Point{x + w, y + h}, Point{x, y + h}, Point{x, y}})
      o.edges.push_back({false, {}, {p.x * Twips, p.y * Twips}});
   return o;
}

Outline circleOutline(F64 cx, F64 cy, F64 r)
{
   Outline o;
   const F64 pi = 3.14159265358979323846;
   o.start = {(cx + r) * Twips, cy * Twips};
   // Each control point lies where the tangents at its arc's two ends meet, so neighbouring curves
   // join smoothly: r 100 gives about 108.24.
   const F64 controlRadius = r / std::cos(pi / 8);
   for (int i = 0; i < 8; i++)
   {
      const F64 mid = (i + 0.5) * pi / 4, end = (i + 1) * pi / 4;
      o.edges.push_back({true,
                         {(cx + controlRadius * std::cos(mid)) * Twips, (cy + controlRadius * std::sin(mid)) * Twips},
                         {(cx + r * std::cos(end)) * Twips, (cy + r * std::sin(end)) * Twips}});
   }
   return o;
}

namespace
{
struct OutlineCollector
{
   std::vector<Outline> outlines;
   F64 scale = 1;
   Point at{0, 0};
   // Font y grows upwards and movie y downwards, hence the minus.
   Point map(const FT_Vector* v) const { return {F64(v->x) * scale, -F64(v->y) * scale}; }
};

// FreeType opens each contour with this call, so the other callbacks can rely on outlines.back().
// Returning 0 lets the walk go on.
int moveTo(const FT_Vector* to, void* user)
{
   auto* c = static_cast<OutlineCollector*>(user);
   c->outlines.emplace_back();
   c->outlines.back().start = c->at = c->map(to);
   c->outlines.back().fill = 1;
   return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
   auto* c = static_cast<OutlineCollector*>(user);
   c->at = c->map(to);
   c->outlines.back().edges.push_back({false, {}, c->at});
   return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
   auto* c = static_cast<OutlineCollector*>(user);
   c->at = c->map(to);
   c->outlines.back().edges.push_back({true, c->map(control), c->at});
   return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
   // One quadratic through the cubic's mean control point is close enough for titles.
   auto* c = static_cast<OutlineCollector*>(user);
   const Point a = c->map(c1), b = c->map(c2);
   c->at = c->map(to);
   c->outlines.back().edges.push_back({true, {(a.x + b.x) / 2, (a.y + b.y) / 2}, c->at});
   return 0;
}

} // namespace

std::vector<U32> codePoints(const std::string& text)
{
   std::vector<U32> out;
   for (size_t i = 0; i < text.size();)
   {
      const U8 c = U8(text[i]);
      U32 cp = c;
      // The lead byte tells how many continuation bytes follow, and the mask below strips its
      // marker bits. For C3 A9, extra is 1: 0xC3 & 0x1F is 3, then 3 << 6 | 0x29 gives 0xE9.
      size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
      if (extra)
         cp = c & (0x3F >> extra);
      i++;
      for (; extra && i < text.size(); extra--, i++)
         cp = cp << 6 | (U8(text[i]) & 0x3F);
      out.push_back(cp);
   }
   return out;
}


// Adds to info without clearing it: characters it already holds are skipped, and a failure midway
// leaves the glyphs added so far.
bool readGlyphs(const std::string& fontFile, const std::string& characters, FontInfo& info, std::string& error)
{
   FT_Library library = nullptr;
   FT_Face face = nullptr;
   if (FT_Init_FreeType(&library) != 0)
   {
      error = "FreeType does not start";
      return false;
   }
   // Holds references, so it sees the face opened after it, and on every return path releases the
   // face before its library.
   struct Release
   {
      FT_Library& library;
      FT_Face& face;
      ~Release()
      {
         if (face)
            FT_Done_Face(face);
         FT_Done_FreeType(library);
      }
   } release{library, face};
   if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face))
   {
      face = nullptr;
      error = "cannot read the outline font " + fontFile;
      return false;
   }
   // Glyphs are loaded unscaled, in font units, so outlines and advances both need this factor:
   // 0.5 for a font of 2048 units per em.
   const F64 scale = 1024.0 / face->units_per_EM;
   for (U32 code : codePoints(characters))
   {
      if (info.indexOf.count(code))
         continue;
      if (FT_Load_Char(face, code, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
      {
         error = "the font has no glyph for U+" + std::to_string(code);
         return false;
      }
      OutlineCollector collector;
      collector.scale = scale;
      FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector);
      BitWriter shape;
      // One fill bit is enough for fill 1, and glyphs have no lines. A character without contours,
      // such as a space, still gets a shape: the two bytes 10 00.
      writeRecords(shape, collector.outlines, 1, 0, true);
      // Take the index before shapes grows; advances and shapes are both addressed by it.
      info.indexOf[code] = U32(info.shapes.size());
      info.advances.push_back(F64(face->glyph->metrics.horiAdvance) * scale);
      info.shapes.push_back(shape.bytes);
   }
   return true;
}
} // namespace swfmaker
