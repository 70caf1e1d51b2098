// Shapes: their records read into layers of styled paths, tessellated
// once into a mesh set, and drawn through the render handler; texts drawn
// from their fonts' glyph images.
#pragma once

#include "swf/swfDefinition.h"

namespace gameswf::detail
{
class SwfReader;

/// The error tolerance (twips) of the one mesh set a shape is tessellated into.
constexpr F32 TessellationTolerance = 5.0f;
/// The most edges one shape or glyph may have.
constexpr U32 MaxShapeEdges = 1u << 16;

/// A shape with its style lists (DefineShape, 2 or 3 by shapeVersion).
bool readShapeWithStyles(SwfReader& in, S32 shapeVersion, ShapeDef& shape);
/// A glyph outline: records with their bit counts and no style lists.
bool readGlyphShape(SwfReader& in, std::vector<Path>& paths);

/// Tessellates the shape's layers at tolerance.
MeshSet buildMeshSet(const ShapeDef& shape, F32 tolerance);
/// The shape's mesh set, tessellated now when it has none (counted).
const MeshSet& ensureMeshSet(ShapeDef& shape);
/// Draws the shape through m and cx; without a render handler only
/// tessellates.
void displayShape(ShapeDef& shape, const MovieDefinitionImpl& def, render_handler* handler, const matrix& m,
                  const cxform& cx);
/// Draws a text's glyphs from its fonts' glyph images (made at first display).
void displayText(TextDef& text, const MovieDefinitionImpl& def, render_handler* handler, const matrix& m,
                 const cxform& cx);
/// The handler's copy of the bitmap's pixels, made on first need.
bitmap_info* bitmapInfoOf(BitmapDef& bitmap, render_handler* handler);
} // namespace gameswf::detail
