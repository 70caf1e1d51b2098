// Shapes of the shape base tests, benchmarks and fuzz targets, made by the
// shape writer: a stage with mount points, an eye, collision details and
// sequences, and a plain pillar.
#pragma once

#include <string>
#include <vector>

#include "shapeWriter.h"

class TSShape;

namespace shapeBaseTest
{
/// Nodes root (0), arm (1, at 0 0 1), mount0 (2, on arm at 1 0 0), mount1
/// (3, at -1 0 0), AIRepairNode (4, at 0 0 3) and eye (5, at 0 -4 1.5); a
/// body box of half size 1 on root; details "detail0", "Collision-1" and
/// "LOS-2"; sequences "open" (1 s, not cyclic: the arm turns a quarter about
/// z), "spin" (cyclic, the same), "Damage" (turns mount1) and "Visibility"
/// (turns AIRepairNode), 1 s each.
shapeWriter::ShapeDesc stageShape();
/// A 2 x 2 x 2 pillar standing on its origin: node root, node "centre" at
/// 0 0 1 carrying the box, detail "detail0", material "pillar".
shapeWriter::ShapeDesc pillarShape();

/// Writes bytes under the working folder's "shapeBaseFiles" and answers the
/// relative name (a plain data path).
std::string writeDataFile(const std::string& name, const std::vector<U8>& bytes);

/// The shape of desc read from memory and filed in the resource dictionary
/// under path (no file is written), which holds it; null when it does not
/// read back or the dictionary refuses the path.
TSShape* fileShapeResource(const char* path, const shapeWriter::ShapeDesc& desc);
} // namespace shapeBaseTest
