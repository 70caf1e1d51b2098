// OdeGeomHolder and OdeGeomPair: geoms (and bodies) owned by scene objects.
#include "collision/odeGeom.h"

#include <algorithm>
#include <cmath>

#include "collision/odePhysics.h"
#include "sim/sceneObject.h"

namespace
{
struct Lengths
{
   F32 x, y, z;
   F32 largest() const { return std::max(x, std::max(y, z)); }
};

/// Object box extents x scale per axis, each kept to a size the library takes.
Lengths objectLengths(const SceneObject* object)
{
   const Box3F& box = object->getObjBox();
   const Point3F& scale = object->getScale();
   return {odeSafeLength((box.max.x - box.min.x) * scale.x), odeSafeLength((box.max.y - box.min.y) * scale.y),
           odeSafeLength((box.max.z - box.min.z) * scale.z)};
}

/// The geom at the object's world-box centre with its transform's rotation.
void placeAtObject(dGeomID geom, const SceneObject* object)
{
   dVector3 position;
   dMatrix3 rotation;
   odeMatrixToGeomFrame(position, rotation, object->getTransform(), false);
   const Box3F& box = object->getWorldBox();
   const Point3F centre = (box.min + box.max) * 0.5f;
   for (U32 i = 0; i < 3; i++)
      position[i] = centre[i];
   odeSetGeomFrame(geom, position, rotation);
}

/// User data, masks and filing, as every new geom gets them.
void attachToObject(dGeomID geom, SceneObject* object)
{
   dGeomSetData(geom, object);
   dGeomSetCategoryBits(geom, object->getCategoryBits());
   dGeomSetCollideBits(geom, object->getCollideBits());
   odeAssignSpace(geom);
}

SceneObject* ownerOf(dGeomID geom) { return static_cast<SceneObject*>(dGeomGetData(geom)); }

void applyCategory(dGeomID geom)
{
   if (geom)
      dGeomSetCategoryBits(geom, ownerOf(geom)->getCategoryBits());
}

void applyCollide(dGeomID geom)
{
   if (!geom)
      return;
   dGeomSetCollideBits(geom, ownerOf(geom)->getCollideBits());
   odeAssignSpace(geom);
}
} // namespace

// ---- the holder -----------------------------------------------------------------------------

void OdeGeomHolder::destroy()
{
   // After shutdown the library has freed every geom with its space.
   if (mGeom && odeIsInitialised())
      dGeomDestroy(mGeom);
   mGeom = nullptr;
}

void OdeGeomHolder::create(SceneObject* object, S32 kind)
{
   destroy();
   if (!odeIsInitialised())
      return;
   if (kind == Box)
      mGeom = dCreateBox(nullptr, 1, 1, 1);
   else if (kind == Sphere)
      mGeom = dCreateSphere(nullptr, 1);
   else
      return;
   dGeomSetData(mGeom, object);
   updateSize();
   updateTransform();
   attachToObject(mGeom, object);
}

void OdeGeomHolder::updateSize()
{
   if (!mGeom)
      return;
   const Lengths lengths = objectLengths(ownerOf(mGeom));
   if (dGeomGetClass(mGeom) == dBoxClass)
      dGeomBoxSetLengths(mGeom, lengths.x, lengths.y, lengths.z);
   else if (dGeomGetClass(mGeom) == dSphereClass)
      dGeomSphereSetRadius(mGeom, lengths.largest() * 0.5f);
}

void OdeGeomHolder::updateTransform()
{
   if (mGeom)
      placeAtObject(mGeom, ownerOf(mGeom));
}

void OdeGeomHolder::applyCategoryBits() { applyCategory(mGeom); }
void OdeGeomHolder::applyCollideBits() { applyCollide(mGeom); }

void OdeGeomHolder::render(const ColorF& lineColor, bool fill, const ColorF& fillColor) const
{
   odeRenderGeom(mGeom, false, lineColor, fill, fillColor);
}

// ---- the pair --------------------------------------------------------------------------------

void OdeGeomPair::destroy()
{
   // After shutdown the library has freed every geom and body with the spaces and the world.
   if (mGeom && odeIsInitialised())
      dGeomDestroy(mGeom);
   if (mBody && odeIsInitialised())
      dBodyDestroy(mBody);
   mGeom = nullptr;
   mBody = nullptr;
}

void OdeGeomPair::create(SceneObject* object, S32 kind, F32 density)
{
   destroy();
   if (!odeIsInitialised())
      return;
   if (kind == Sphere)
      mGeom = dCreateSphere(nullptr, 1);
   else if (kind == Box)
      mGeom = dCreateBox(nullptr, 1, 1, 1);
   else if (kind == Capsule)
      mGeom = dCreateCapsule(nullptr, 1, 1);
   else
      return;
   mBody = dBodyCreate(odeGetWorld());
   dGeomSetBody(mGeom, mBody);
   dGeomSetData(mGeom, object);
   setSize(density);
   updateTransform();
   attachToObject(mGeom, object);
}

void OdeGeomPair::setSize(F32 density)
{
   if (!mGeom)
      return;
   const Lengths l = objectLengths(ownerOf(mGeom));
   // A density of 0 or less (or not a number) gives no usable mass, and the
   // library aborts on one: the body keeps what it had.
   const bool keepMass = !(density > 0 && std::isfinite(density));
   dMass mass;
   dMassSetZero(&mass);
   switch (dGeomGetClass(mGeom))
   {
   case dSphereClass:
   {
      const F32 radius = l.largest() * 0.5f;
      dGeomSphereSetRadius(mGeom, radius);
      if (!keepMass)
         dMassSetSphere(&mass, density, radius);
      break;
   }
   case dBoxClass:
      dGeomBoxSetLengths(mGeom, l.x, l.y, l.z);
      if (!keepMass)
         dMassSetBox(&mass, density, l.x, l.y, l.z);
      break;
   case dCapsuleClass:
   {
      // Along local z: the largest extent is the total length, the larger
      // of the other two the diameter.
      const F32 total = l.largest();
      F32 diameter;
      if (total == l.x)
         diameter = std::max(l.y, l.z);
      else if (total == l.y)
         diameter = std::max(l.x, l.z);
      else
         diameter = std::max(l.x, l.y);
      const F32 radius = diameter * 0.5f;
      dGeomCapsuleSetParams(mGeom, radius, total - diameter);
      if (!keepMass)
         dMassSetCapsule(&mass, density, 3, radius, total - diameter);
      break;
   }
   default:
      return;
   }
   if (!keepMass && mass.mass > 0 && std::isfinite(mass.mass))
      dBodySetMass(mBody, &mass);
}

void OdeGeomPair::updateTransform()
{
   if (mGeom)
      placeAtObject(mGeom, ownerOf(mGeom));
}

void OdeGeomPair::applyCategoryBits() { applyCategory(mGeom); }
void OdeGeomPair::applyCollideBits() { applyCollide(mGeom); }

void OdeGeomPair::render(const ColorF& lineColor, bool fill, const ColorF& fillColor) const
{
   odeRenderGeom(mGeom, true, lineColor, fill, fillColor);
}
