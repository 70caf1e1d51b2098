// Shapes the ts tests (and the fuzz seeds) read: described with the shape
// writer's library, written for whichever version a test asks for.
#pragma once

#include "shapeWriter.h"

namespace shapeFixtures
{
/// Nodes root (0) with children arm (1) and leg (2, translated); a box
/// object on root with two details, a skinned object on arm, a sorted mesh,
/// a decal on the box, an IFL material, a "collision-1" detail, two
/// materials (the second translucent), a cyclic sequence "walk" with
/// rotation keys, ground frames and two triggers.
shapeWriter::ShapeDesc standardShape(S32 version = TSShape::CurrentVersion);

/// A skin mesh whose vertex 0 has the given influences (bone, weight).
shapeWriter::MeshDesc skinMesh(const std::vector<std::pair<S32, F32>>& influences, S32 boneCount);

/// Reads bytes into a fresh shape; null (after the error) when refused.
TSShape* readShape(const std::vector<U8>& bytes);
} // namespace shapeFixtures
