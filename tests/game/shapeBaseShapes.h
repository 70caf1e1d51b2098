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

/// A demo shape's description from game/quorl/data/shapes (an empty one,
/// after a message, when it does not parse).
shapeWriter::ShapeDesc demoShape(const char* file);
/// The demo's sword (game/quorl/data/shapes/sword.txt): nodes mountPoint,
/// MountFX, ejectPoint, retractionPoint and glint (hidden by "fire_vis");
/// sequences fire_vis, fire, ambient and spin.
shapeWriter::ShapeDesc swordShape();
/// The demo's healing potion (game/quorl/data/shapes/potion.txt), a bottle
/// about 0.3 across: a combat item on it has the smallest sphere.
shapeWriter::ShapeDesc potionShape();
/// An image whose "mountPoint" hangs off a turned node: root (0), "arm" (1,
/// at 0 0 0.5, turned a quarter about z), "mountPoint" (2, on arm at 0.2 0
/// 0), "MountFX" (3, at 0 1 0) and "tip" (4, on MountFX at 0 0.5 0); a box
/// on root; no retraction node; sequences "fire" and "reload" (0.5 s each).
shapeWriter::ShapeDesc turnedImageShape();
/// An image of one node ("root") and a box: no mount point, no effect nodes.
shapeWriter::ShapeDesc bareImageShape();

/// Writes bytes under the working folder's "shapeBaseFiles" and answers the
/// relative name (a plain data path).
std::string writeDataFile(const std::string& name, const std::vector<U8>& bytes);

/// The shape of desc read from memory and filed in the resource dictionary
/// under path (no file is written), which holds it; null when it does not
/// read back or the dictionary refuses the path.
TSShape* fileShapeResource(const char* path, const shapeWriter::ShapeDesc& desc);
} // namespace shapeBaseTest
