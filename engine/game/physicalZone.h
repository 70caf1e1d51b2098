// PhysicalZone: an invisible volume of a mission that carries three
// movement settings for what is inside it (a velocity factor, a gravity
// factor, a constant force), switched on and off by scripts.
//
// Concepts:
// - A plain scene object (not ticked), ghosted to every client for its
//   whole life. Its shape is a polyhedron in object space
//   (game/triggerPolyhedron.h).
// - testObject is its offer to other objects: whether any polygon an object
//   emits reaches inside every plane. No object applies the settings yet.
// - The settings are clamped (with messages) when the zone is added; later
//   script changes travel with the next whole update (a transform change).
//
// Rules: main thread only.
#pragma once

#include "game/triggerPolyhedron.h"
#include "sim/sceneObject.h"

class PhysicalZone : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 PhysicalZoneObjectType = 0x800000;
   static constexpr U32 PlacementMask = 0x1;
   static constexpr U32 ActiveMask = 0x2;
   static constexpr F32 ModLimit = 40.0f;
   static constexpr F32 ForceLimit = 40000.0f;

   PhysicalZone();

   bool onAdd() override;
   void onRemove() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const Matrix4F& matrix) override;
   void buildConvex(const Box3F& box, Convex* convex) override;

   /// Whether the object lies inside (false without a polyhedron); the
   /// active flag takes no part.
   bool testObject(SceneObject* object) { return mVolume.contains(this, object); }
   /// Server only; a change sets the active bit.
   void activate() { setActive(true); }
   void deactivate() { setActive(false); }
   bool isActive() const { return mActive; }

   static void initPersistFields();
   DECLARE_CONOBJECT(PhysicalZone);

   F32 mVelocityMod = 1.0f;
   F32 mGravityMod = 1.0f;
   Point3F mAppliedForce{0, 0, 0};
   PolyhedronVolume mVolume;

private:
   void setActive(bool active);
   void applyPolyhedron(const Polyhedron& polyhedron);
   /// The settings clamped into their ranges, each clamp reported.
   void clampSettings();

   bool mActive = true;
};
