// The two holders through which scene objects own physics geoms (the bridge
// itself is collision/odePhysics.h). Light on purpose: scene objects embed a
// holder, so this header names the library's handles without including it.
//
// - OdeGeomHolder: one geom sized from the owner's box (box or sphere).
// - OdeGeomPair: a geom attached to a rigid body with a mass (sphere, box or
//   capsule), for objects that move under physics.
// Both set the geom's user data to the owner, copy the owner's category and
// collide masks into it and file it into its collision space. Every
// operation but create does nothing while the holder is empty; create does
// nothing (the holder stays empty) before the bridge is initialised.
#pragma once

#include "math/color.h"
#include "platform/types.h"

// The library's opaque handles, declared as the library declares them.
struct dxGeom;
struct dxBody;
typedef struct dxGeom* dGeomID;
typedef struct dxBody* dBodyID;
struct dContact;

class SceneObject;

class OdeGeomHolder
{
public:
   enum Kind : S32
   {
      Box = 0,
      Sphere = 1,
   };

   OdeGeomHolder() = default;
   ~OdeGeomHolder() { destroy(); }
   OdeGeomHolder(const OdeGeomHolder&) = delete;
   OdeGeomHolder& operator=(const OdeGeomHolder&) = delete;

   /// Forgets the geom without destroying it.
   void clear() { mGeom = nullptr; }
   void destroy();
   /// Replaces any old geom with one of kind (Box or Sphere; any other kind
   /// leaves the holder empty), sized, placed, masked and filed.
   void create(SceneObject* object, S32 kind);
   /// Box lengths (or sphere radius: half the largest) from object box x scale.
   void updateSize();
   /// At the world-box centre with the transform's rotation.
   void updateTransform();
   void applyCategoryBits();
   /// Also re-files the geom.
   void applyCollideBits();
   dGeomID getGeom() const { return mGeom; }
   /// Debug drawing at the geom's library pose.
   void render(const ColorF& lineColor, bool fill, const ColorF& fillColor) const;

private:
   dGeomID mGeom = nullptr;
};

class OdeGeomPair
{
public:
   enum Kind : S32
   {
      Sphere = 0,
      Box = 1,
      Capsule = 2,
   };
   /// setSize with this density resizes the geom and keeps the body's mass.
   static constexpr F32 KeepMass = -1.0f;

   OdeGeomPair() = default;
   ~OdeGeomPair() { destroy(); }
   OdeGeomPair(const OdeGeomPair&) = delete;
   OdeGeomPair& operator=(const OdeGeomPair&) = delete;

   void destroy();
   /// Replaces any old geom and body with a geom of kind on a new body,
   /// sized with density, placed, masked and filed; another kind leaves it empty.
   void create(SceneObject* object, S32 kind, F32 density);
   /// Geom size from object box x scale, and the body's mass from density.
   void setSize(F32 density);
   void updateTransform();
   void applyCategoryBits();
   void applyCollideBits();
   dGeomID getGeom() const { return mGeom; }
   dBodyID getBody() const { return mBody; }
   void render(const ColorF& lineColor, bool fill, const ColorF& fillColor) const;

private:
   dGeomID mGeom = nullptr;
   dBodyID mBody = nullptr;
};
