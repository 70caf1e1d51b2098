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

/// Collision geometry: detail "Collision-1" (sub-shape 0) holds the object
/// "floor" (a 10 x 10 quad at z 0 as two triangles, drawn clockwise from
/// above: material 0 "Rough_Concrete_Terrain" where y < x, material 1
/// "WoodenGrassMat" where y > x), "mixed" (a mesh with a list and a strip)
/// and "pillar" (a box's front face, x = 1, as two triangles of materials
/// 2 "stone" and 3 "stone_decal"); detail "col-1" (sub-shape 1) holds
/// "visual", a quad at z 5.
shapeWriter::ShapeDesc collisionShape();

/// A skin mesh whose vertex 0 has the given influences (bone, weight).
shapeWriter::MeshDesc skinMesh(const std::vector<std::pair<S32, F32>>& influences, S32 boneCount);

/// Reads bytes into a fresh shape; null (after the error) when refused.
TSShape* readShape(const std::vector<U8>& bytes);

/// Fills desc from a shape writer description file; false with the reason
/// when it cannot be read or parsed.
bool describedShape(const std::string& path, shapeWriter::ShapeDesc& desc, std::string& error);
} // namespace shapeFixtures

namespace shapeFixtures
{
/// Nodes root (0), upper (1, under root at 1 0 0), lower (2, under upper at
/// 0 1 0) and side (3, under root at 0 0 1); one box object on each (body,
/// upperBox, lowerBox, sideBox); details "detail0" (size 100) and "detail1"
/// (size 50, object detail 0 as well). Finished: sequences come after.
shapeWriter::ShapeDesc chainShape();

/// Appends one sequence to a description; its keys go to the end of the
/// pools, so build one sequence completely before the next, and name nodes
/// and objects in increasing order.
class SequenceBuilder
{
public:
   SequenceBuilder(shapeWriter::ShapeDesc& desc, const std::string& name, S32 keyframes, F32 duration, U32 flags = 0,
                   S32 priority = 0);
   /// Z rotation keys in radians, one a keyframe.
   SequenceBuilder& rotate(S32 node, const std::vector<F32>& zRadians);
   SequenceBuilder& translate(S32 node, const std::vector<Point3F>& keys);
   /// Uniform scale keys (marks the sequence uniform-scaled).
   SequenceBuilder& scale(S32 node, const std::vector<F32>& keys);
   SequenceBuilder& visibility(S32 node, const std::vector<F32>& keys);
   /// Object states of the objects (in increasing order), one a keyframe each: mesh and material frames.
   SequenceBuilder& frames(S32 object, const std::vector<S32>& meshFrames, const std::vector<S32>& matFrames = {});
   SequenceBuilder& ifl(S32 iflMaterial);
   SequenceBuilder& trigger(F32 position, S32 state, bool on = true, bool invert = false);
   SequenceBuilder& ground(const std::vector<Point3F>& translations);
   TSShape::Sequence& sequence() { return mDesc.sequences[mIndex]; }

private:
   shapeWriter::ShapeDesc& mDesc;
   size_t mIndex;
};
} // namespace shapeFixtures
