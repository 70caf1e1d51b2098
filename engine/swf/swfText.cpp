// Texts: each font's glyphs drawn once into an alpha image (a grid of
// cells, a power of two on each side, as the render handler wants it), then
// each glyph of a text drawn as a part of that image in the text's colour.
#include <algorithm>
#include <cmath>

#include "swf/swfShape.h"
#include "swf/swfTessellator.h"

namespace gameswf::detail
{
namespace
{
constexpr S32 CellPixels = 64;
constexpr S32 MaxAtlasPixels = 1024;
/// Supersamples per pixel on each axis.
constexpr S32 Samples = 4;
/// The tolerance (em units) glyph outlines are flattened at.
constexpr F32 GlyphTolerance = 4.0f;

S32 nextPowerOfTwo(S32 n)
{
   S32 p = 1;
   while (p < n)
      p <<= 1;
   return p;
}

/// Adds the even-odd coverage of the segments (cell pixels) to the cell's pixels.
void rasterize(const std::vector<Segment>& segments, S32 cellX, S32 cellY, S32 cell, S32 atlasSize,
               std::vector<F32>& coverage)
{
   std::vector<F32> crossings;
   for (S32 row = 0; row < cell; row++)
      for (S32 sub = 0; sub < Samples; sub++)
      {
         const F32 y = F32(row) + (F32(sub) + 0.5f) / Samples;
         crossings.clear();
         for (const Segment& s : segments)
            if ((s.y0 <= y) != (s.y1 <= y))
               crossings.push_back(s.x0 + (y - s.y0) * (s.x1 - s.x0) / (s.y1 - s.y0));
         std::sort(crossings.begin(), crossings.end());
         F32* line = coverage.data() + size_t(cellY + row) * size_t(atlasSize) + size_t(cellX);
         for (size_t i = 0; i + 1 < crossings.size(); i += 2)
         {
            const F32 a = std::clamp(crossings[i], 0.0f, F32(cell)), b = std::clamp(crossings[i + 1], 0.0f, F32(cell));
            for (S32 x = S32(a); x < cell && F32(x) < b; x++)
            {
               const F32 covered = std::min(b, F32(x + 1)) - std::max(a, F32(x));
               if (covered > 0)
                  line[x] += covered / Samples;
            }
         }
      }
}

/// Draws every glyph of the font into one alpha image and makes it a bitmap.
void buildAtlas(FontDef& font, render_handler* handler)
{
   font.atlasTried = true;
   const S32 count = S32(font.glyphs.size());
   if (count == 0)
      return;
   const S32 columns = S32(std::ceil(std::sqrt(F64(count))));
   const S32 cell = std::max(8, std::min(CellPixels, MaxAtlasPixels / columns));
   const S32 size = nextPowerOfTwo(std::max(columns * cell, 1));
   std::vector<F32> coverage(size_t(size) * size_t(size), 0.0f);
   font.images.assign(size_t(count), GlyphImage());
   std::vector<point> points;
   std::vector<Segment> segments;
   for (S32 g = 0; g < count; g++)
   {
      segments.clear();
      for (const Path& path : font.glyphs[size_t(g)])
      {
         points.clear();
         flattenPath(path, GlyphTolerance, points);
         appendSegments(point{path.startX, path.startY}, points, segments);
      }
      if (segments.empty())
         continue;
      F32 minX = segments[0].x0, maxX = minX, minY = segments[0].y0, maxY = minY;
      for (const Segment& s : segments)
      {
         minX = std::min({minX, s.x0, s.x1}), maxX = std::max({maxX, s.x0, s.x1});
         minY = std::min({minY, s.y0, s.y1}), maxY = std::max({maxY, s.y0, s.y1});
      }
      if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY))
         continue;
      // One pixel of margin round the glyph keeps neighbours apart when the image is filtered.
      const F32 extent = std::max({maxX - minX, maxY - minY, 1.0f});
      const F32 scale = F32(cell - 2) / std::max(extent, 1024.0f * 0.5f);
      const S32 cellX = (g % columns) * cell, cellY = (g / columns) * cell;
      for (Segment& s : segments)
      {
         s.x0 = (s.x0 - minX) * scale + 1, s.x1 = (s.x1 - minX) * scale + 1;
         s.y0 = (s.y0 - minY) * scale + 1, s.y1 = (s.y1 - minY) * scale + 1;
      }
      rasterize(segments, cellX, cellY, cell, size, coverage);
      GlyphImage& im = font.images[size_t(g)];
      im.empty = false;
      const F32 margin = 1.0f / scale;
      im.coords = rect{minX - margin, minX + F32(cell) / scale - margin, minY - margin, minY + F32(cell) / scale - margin};
      im.uv = rect{F32(cellX) / size, F32(cellX + cell) / size, F32(cellY) / size, F32(cellY + cell) / size};
   }
   std::vector<U8> alpha(coverage.size());
   for (size_t i = 0; i < coverage.size(); i++)
      alpha[i] = U8(std::min(coverage[i], 1.0f) * 255.0f);
   font.atlas = handler->create_bitmap_info_alpha(size, size, alpha.data());
}
} // namespace

void displayText(TextDef& text, const MovieDefinitionImpl& def, render_handler* handler, const matrix& m,
                 const cxform& cx)
{
   if (!handler)
      return;
   matrix base = m;
   base.concatenate(text.textMatrix);
   for (const TextRecord& record : text.records)
   {
      FontDef* font = def.findAs<FontDef>(record.fontId, CharacterKind::Font);
      if (!font)
         continue;
      if (!font->atlasTried)
         buildAtlas(*font, handler);
      if (!font->atlas)
         continue;
      const rgba color = cx.transform(record.color);
      const F32 scale = record.height / 1024.0f;
      F32 x = record.x;
      for (const GlyphEntry& entry : record.glyphs)
      {
         if (entry.index < font->images.size() && !font->images[entry.index].empty)
         {
            matrix at = base;
            at.concatenate_translation(x, record.y);
            at.concatenate_scale(scale, scale);
            const GlyphImage& im = font->images[entry.index];
            handler->draw_bitmap(at, font->atlas, im.coords, im.uv, color);
         }
         x += entry.advance;
      }
   }
}
} // namespace gameswf::detail
