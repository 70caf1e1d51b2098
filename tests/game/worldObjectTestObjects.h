// World object test objects, shared by the tests, the fuzz targets and the
// benchmark: a plain box (a scene object with a box geom and box polygons)
// and a stand-in light that scene objects' light groups may name.
#pragma once

#include <string>

#include "sim/sceneObject.h"

namespace worldObjectTest
{
/// A server scene object: an object box of half size half around its
/// origin, the default box geom (category 0x1000), the box's polygons.
class WorldBlock : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 BlockCategory = 0x1000;
   /// StaticObjectType, so container searches find it.
   static constexpr U32 BlockType = 0x1;
   explicit WorldBlock(F32 half = 0.25f);
   bool onAdd() override;
   void onRemove() override;
   bool buildPolyList(AbstractPolyList* polyList, const Box3F& box, const SphereF& sphere) override;
   /// Moves the block (and its geom) to position.
   void moveTo(const Point3F& position);
   DECLARE_CONOBJECT(WorldBlock);

private:
   F32 mHalf;
};

/// A registered block at position in the server scene and the root group (null when refused).
WorldBlock* makeBlock(const Point3F& position, F32 half = 0.25f);

/// A ghostable, scope-always object that counts as a light object once
/// installLightObjects has run.
class WorldTestLight : public SceneObject
{
   typedef SceneObject Parent;

public:
   WorldTestLight() { mNetFlags |= Ghostable | ScopeAlways; }
   DECLARE_CONOBJECT(WorldTestLight);
};
void installLightObjects();

/// The polyhedron text of a box from origin o with edge vectors a, b, c.
std::string boxText(const Point3F& o, const Point3F& a = {1, 0, 0}, const Point3F& b = {0, 1, 0},
                    const Point3F& c = {0, 0, 1});
} // namespace worldObjectTest
