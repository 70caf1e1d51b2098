/*
 * Reads shape outlines from a movie's bits and turns them into triangles and line strips that a
 * render handler can draw. Reading yields layers, each with its own fill and line lists and the
 * paths that index them; a style list in mid-shape opens a new layer. On first display the layers
 * are tessellated once into a mesh set kept on the shape, and later displays reuse it. Mesh layers
 * run parallel to shape layers, and meshes to fills, so drawing takes geometry from one and styles
 * from the other. Style indices count from 1, with 0 for none.
 */
#include "swf/swfShape.h"

#include <algorithm>

#include "swf/swfStream.h"
#include "swf/swfTessellator.h"

namespace gameswf::detail
{
namespace
{
// ---- style lists ---------------------------------------------------------------------------------

U32 readStyleCount(SwfReader& in, S32 shapeVersion)
{
   // From version 2 on, 0xFF announces a 16-bit count; in version 1 it simply means 255.
   U32 count = in.u8();
   if (count == 0xFF && shapeVersion >= 2)
      count = in.u16();
   return count;
}

/// A gradient is drawn in its first colour.
rgba readGradientAsColor(SwfReader& in, S32 shapeVersion, bool focal)
{
   // The count is in the low four bits. Every stop is read, although one colour is kept, so that
   // the reader ends up behind the gradient; with no stops the colour stays as rgba's default.
   const U32 count = in.u8() & 0x0F;
   rgba first;
   for (U32 i = 0; i < count; i++)
   {
      in.u8();
      const rgba color = shapeVersion >= 3 ? in.readRGBA() : in.readRGB();
      if (i == 0)
         first = color;
   }
   if (focal)
      in.u16();
   return first;
}

bool readFillStyles(SwfReader& in, S32 shapeVersion, std::vector<FillStyle>& out)
{
   const U32 count = readStyleCount(in, shapeVersion);
   // Every style takes at least one byte.
   if (count > in.remaining())
      return in.fail("a fill style count is above the bytes left");
   // The count was checked first so that a damaged one cannot ask for a huge list.
   out.resize(count);
   for (FillStyle& style : out)
   {
      const U8 type = in.u8();
      switch (type)
      {
      case 0x00: style.color = shapeVersion >= 3 ? in.readRGBA() : in.readRGB(); break;
      case 0x10:
      case 0x12:
      case 0x13:
         in.readMatrix();
         style.color = readGradientAsColor(in, shapeVersion, type == 0x13);
         break;
      case 0x40:
      case 0x41:
      case 0x42:
      case 0x43:
         // The kinds differ only in repeating or clamping here: 0x40 and 0x42 repeat, 0x41 and
         // 0x43 clamp.
         style.type = (type == 0x40 || type == 0x42) ? FillStyle::BitmapRepeat : FillStyle::BitmapClip;
         style.bitmapId = in.u16();
         style.bitmapMatrix = in.readMatrix();
         break;
      default: return in.fail("a fill style is of an unknown kind");
      }
   }
   return in.ok();
}

bool readLineStyles(SwfReader& in, S32 shapeVersion, std::vector<LineStyle>& out)
{
   const U32 count = readStyleCount(in, shapeVersion);
   // A line style takes at least five bytes: two of width and three of colour.
   if (count > in.remaining() / 5)
      return in.fail("a line style count is above the bytes left");
   out.resize(count);
   for (LineStyle& style : out)
   {
      style.width = in.u16();
      style.color = shapeVersion >= 3 ? in.readRGBA() : in.readRGB();
   }
   return in.ok();
}

/// A style index of the layer, 0 (none) when the layer has no such style.
U32 checkedStyle(U32 index, size_t count) { return index <= count ? index : 0; }

/// The records after the style lists; glyph outlines have one implied fill style.
bool readRecords(SwfReader& in, S32 shapeVersion, bool glyph, std::vector<ShapeLayer>& layers)
{
   // Widths in bits of the style indices below; each new pair of style lists brings its own.
   U32 fillBits = in.ub(4), lineBits = in.ub(4);
   F32 x = 0, y = 0;
   U32 fill0 = 0, fill1 = 0, line = 0;
   Path* path = nullptr;
   U32 edges = 0;
   // Opens a path at the pen with the current styles. Adding a path or a layer may move the stored
   // ones, so path is set again here before another edge is appended.
   auto startPath = [&]() {
      ShapeLayer& layer = layers.back();
      layer.paths.push_back(Path{checkedStyle(fill0, layer.fills.size()), checkedStyle(fill1, layer.fills.size()),
                                 checkedStyle(line, layer.lines.size()), x, y, {}});
      path = &layer.paths.back();
   };
   while (in.ok())
   {
      if (!in.ub(1))
      {
         const U32 flags = in.ub(5);
         if (flags == 0)
            break;
         if (flags & 0x01)
         {
            const U32 bits = in.ub(5);
            // A move gives the pen's place in the shape's own coordinates, not an offset from
            // where it was.
            x = F32(in.sb(bits));
            y = F32(in.sb(bits));
         }
         if (flags & 0x02)
            fill0 = in.ub(fillBits);
         if (flags & 0x04)
            fill1 = in.ub(fillBits);
         if (flags & 0x08)
            line = in.ub(lineBits);
         // The fields above are read in file order, and new styles come last. Glyphs and version 1
         // shapes have no such lists, so the flag is ignored for them.
         if ((flags & 0x10) && !glyph && shapeVersion >= 2)
         {
            in.align();
            layers.emplace_back();
            if (!readFillStyles(in, shapeVersion, layers.back().fills) ||
                !readLineStyles(in, shapeVersion, layers.back().lines))
               return false;
            fillBits = in.ub(4);
            lineBits = in.ub(4);
            // Old indices refer to the previous layer's lists, so the new layer starts without
            // styles.
            fill0 = fill1 = line = 0;
         }
         startPath();
         continue;
      }
      // Counted over all layers of the shape, not for each path.
      if (++edges > MaxShapeEdges)
         return in.fail("a shape has too many edges");
      Edge edge;
      const bool straight = in.ub(1) != 0;
      // The stored width is two less than the real one, so deltas have 2 to 17 bits.
      const U32 bits = in.ub(4) + 2;
      if (straight)
      {
         F32 dx = 0, dy = 0;
         // A set bit means a general line with both deltas; otherwise the next bit tells a
         // vertical line (1) from a horizontal one (0).
         if (in.ub(1))
         {
            dx = F32(in.sb(bits));
            dy = F32(in.sb(bits));
         }
         else if (in.ub(1))
            dy = F32(in.sb(bits));
         else
            dx = F32(in.sb(bits));
         edge.ax = x + dx;
         edge.ay = y + dy;
      }
      else
      {
         edge.curve = true;
         // The control point is relative to the pen and the end point to the control point. From
         // (100, 100), deltas (20, 0) and (0, 20) give a control point at (120, 100) and an end at
         // (120, 120).
         edge.cx = x + F32(in.sb(bits));
         edge.cy = y + F32(in.sb(bits));
         edge.ax = edge.cx + F32(in.sb(bits));
         edge.ay = edge.cy + F32(in.sb(bits));
      }
      // Edges before the first style record still get a path, at the origin and without styles.
      if (!path)
         startPath();
      path->edges.push_back(edge);
      x = edge.ax;
      y = edge.ay;
   }
   in.align();
   // Each style record opens a path, even when another follows before an edge, so the empty ones
   // are dropped here.
   for (ShapeLayer& layer : layers)
      layer.paths.erase(std::remove_if(layer.paths.begin(), layer.paths.end(),
                                       [](const Path& p) { return p.edges.empty(); }),
                        layer.paths.end());
   return in.ok();
}

// ---- tessellation -------------------------------------------------------------------------------

S16 toS16(F32 v)
{
   // The negated test also catches NaN, whose conversion to an integer would be undefined.
   if (!(v > -32768.0f))
      return -32768;
   return v < 32767.0f ? S16(v) : S16(32767);
}

// Collects the outline of one fill from the paths that have it on exactly one side. A path with
// fills 1 and 2 bounds both regions; one with fill 1 on both sides bounds neither. Even-odd
// filling makes the direction of the edges irrelevant.
void tessellateFill(const ShapeLayer& layer, U32 fill, F32 tolerance, Mesh& mesh)
{
   std::vector<Segment> segments;
   std::vector<point> points;
   for (const Path& path : layer.paths)
   {
      // An edge with the style on both sides lies inside the region.
      if ((path.fill0 == fill) == (path.fill1 == fill))
         continue;
      points.clear();
      flattenPath(path, tolerance, points);
      appendSegments(point{path.startX, path.startY}, points, segments);
   }
   tessellateEvenOdd(segments, mesh.triangles);
   mesh.present = !mesh.triangles.empty();
}

void buildLines(const ShapeLayer& layer, F32 tolerance, MeshLayer& out)
{
   std::vector<point> points;
   for (const Path& path : layer.paths)
   {
      if (path.line == 0)
         continue;
      points.clear();
      flattenPath(path, tolerance, points);
      LineStrip strip;
      strip.style = path.line;
      // The start is added separately, as in tessellateFill, because flattenPath's points are
      // joined on to it.
      strip.coords.push_back(toS16(path.startX));
      strip.coords.push_back(toS16(path.startY));
      for (const point& p : points)
      {
         strip.coords.push_back(toS16(p.m_x));
         strip.coords.push_back(toS16(p.m_y));
      }
      out.lines.push_back(std::move(strip));
   }
}

// Sets the handler's fill; false when the bitmap is missing or has no handler bitmap, and
// displayShape then skips that mesh.
bool applyFill(render_handler* handler, const MovieDefinitionImpl& def, const FillStyle& style)
{
   if (style.type == FillStyle::Solid)
   {
      handler->fill_style_color(0, style.color);
      return true;
   }
   BitmapDef* bitmap = def.findAs<BitmapDef>(style.bitmapId, CharacterKind::Bitmap);
   bitmap_info* info = bitmap ? bitmapInfoOf(*bitmap, handler) : nullptr;
   if (!info)
      return false;
   matrix toPixels;
   // The style's matrix takes bitmap pixels to shape coordinates, while the handler is given the
   // opposite direction.
   toPixels.set_inverse(style.bitmapMatrix);
   handler->fill_style_bitmap(0, info, toPixels, style.type == FillStyle::BitmapClip ? WRAP_CLAMP : WRAP_REPEAT);
   return true;
}
} // namespace

bool readShapeWithStyles(SwfReader& in, S32 shapeVersion, ShapeDef& shape)
{
   shape.bounds = in.readRect();
   shape.layers.emplace_back();
   if (!readFillStyles(in, shapeVersion, shape.layers.back().fills) ||
       !readLineStyles(in, shapeVersion, shape.layers.back().lines))
      return false;
   return readRecords(in, shapeVersion, false, shape.layers);
}

bool readGlyphShape(SwfReader& in, std::vector<Path>& paths)
{
   std::vector<ShapeLayer> layers(1);
   // One default fill makes index 1 pass checkedStyle; with no line styles, line indices become 0.
   layers.back().fills.resize(1);
   if (!readRecords(in, 1, true, layers))
      return false;
   paths = std::move(layers.back().paths);
   return true;
}

MeshSet buildMeshSet(const ShapeDef& shape, F32 tolerance)
{
   MeshSet set;
   set.tolerance = tolerance;
   for (const ShapeLayer& layer : shape.layers)
   {
      MeshLayer meshes;
      meshes.meshes.resize(layer.fills.size());
      // Fill n of the layer goes to slot n - 1, which displayShape relies on to pair a mesh with
      // its style.
      for (U32 fill = 1; fill <= layer.fills.size(); fill++)
         tessellateFill(layer, fill, tolerance, meshes.meshes[fill - 1]);
      buildLines(layer, tolerance, meshes);
      set.layers.push_back(std::move(meshes));
   }
   return set;
}

const MeshSet& ensureMeshSet(ShapeDef& shape)
{
   // Sets already present are used as they are, and the first one serves whatever the matrix, so
   // scaling causes no new tessellation.
   if (shape.meshSets.empty())
   {
      shape.meshSets.push_back(buildMeshSet(shape, TessellationTolerance));
      counters().shapes_tessellated++;
   }
   return shape.meshSets.front();
}

void displayShape(ShapeDef& shape, const MovieDefinitionImpl& def, render_handler* handler, const matrix& m,
                  const cxform& cx)
{
   const MeshSet& set = ensureMeshSet(shape);
   // Checked after the mesh set is built, so a call without a handler still does the costly
   // preparation.
   if (!handler)
      return;
   handler->set_matrix(m);
   handler->set_cxform(cx);
   const size_t layers = std::min(set.layers.size(), shape.layers.size());
   for (size_t l = 0; l < layers; l++)
   {
      const ShapeLayer& styles = shape.layers[l];
      const MeshLayer& meshes = set.layers[l];
      const size_t fills = std::min(meshes.meshes.size(), styles.fills.size());
      for (size_t i = 0; i < fills; i++)
      {
         const Mesh& mesh = meshes.meshes[i];
         // Whole triangles only: cached data may hold anything.
         const S32 corners = S32(mesh.triangles.size() / 6 * 3);
         if (!mesh.present || corners == 0 || !applyFill(handler, def, styles.fills[i]))
            continue;
         handler->draw_triangle_list(mesh.triangles.data(), corners);
         if (mesh.strip.size() >= 6)
            handler->draw_mesh_strip(mesh.strip.data(), S32(mesh.strip.size() / 2));
      }
      for (const LineStrip& strip : meshes.lines)
      {
         // The style must exist in this layer, and a strip needs two points, hence four
         // coordinates.
         if (strip.style == 0 || strip.style > styles.lines.size() || strip.coords.size() < 4)
            continue;
         const LineStyle& style = styles.lines[strip.style - 1];
         handler->line_style_color(style.color);
         handler->line_style_width(F32(style.width));
         handler->draw_line_strip(strip.coords.data(), S32(strip.coords.size() / 2));
      }
   }
}

bitmap_info* bitmapInfoOf(BitmapDef& bitmap, render_handler* handler)
{
   // Created on first need and kept on the bitmap. When creation is not possible or gives null, a
   // later call tries again.
   if (!bitmap.info && handler && bitmap.pixels.m_width > 0)
      bitmap.info = bitmap.pixels.m_type == image::RGBA ? handler->create_bitmap_info_rgba(bitmap.pixels)
                                                        : handler->create_bitmap_info_rgb(bitmap.pixels);
   return bitmap.info;
}
} // namespace gameswf::detail
