// The collision library: polygon lists, convex volumes and contacts.
//
// Concepts:
// - AbstractPolyList (abstractPolyList.h) is the sink through which any
//   geometry describes its surfaces: points, optional planes, then polygons
//   as begin / vertices / one plane / end. ClippedPolyList keeps what lies
//   inside a set of clip planes, EarlyOutPolyList stops at the first thing
//   inside them, ConcretePolyList keeps everything, ExtrudedPolyList finds
//   the earliest contact of a swept polyhedron, OptimizedPolyList welds
//   points and planes, PlaneExtractorPolyList collects distinct planes,
//   DepthSortList (depthSortList.h) orders what lies in front of a viewer
//   front to back and cuts an outline into pieces on it (the projected
//   shadows' receivers).
// - Polyhedron and Polytope (polyhedron.h) describe convex volumes.
// - A Convex (convex.h) is one convex piece of an object's collision shape;
//   its working list names the convexes near it, and a collision state per
//   pair (gjk.h) tracks their distance with the GJK algorithm.
// - CollisionHit / CollisionHitList (below) are the contacts every query fills.
// - The physics bridge (odePhysics.h) hands physical collision to the ODE
//   library: one geom per server-side scene object (odeGeom.h), five
//   collision spaces chosen by category and collide bits, the physics ray
//   cast, the fixed 60 Hz step with its contact hooks, and triangle meshes
//   built from shape collision details (odeTriMesh.h).
//
// Rules: geometry is 32-bit float with absolute tolerances in world units
// (0.01 for side tests and welding, 0.0001 for face activation and time
// windows). Steady-state queries allocate nothing: arrays keep their storage
// when emptied and ring entries are recycled through free lists. Masks hold
// one bit per plane, so a list takes at most 32 clip or extruded planes and
// refuses more.
#pragma once

#include "math/mMath.h"

class SceneObject;

/// One contact.
struct CollisionHit
{
   SceneObject* object = nullptr; ///< whose polygon or convex was hit
   Point3F point;                 ///< contact point, list (or world) space
   Point3F normal;                ///< unit normal of what was hit
   U32 material = 0;
   S32 face = 0;       ///< polyhedron face whose sweep made the hit (extruded list)
   F32 faceDot = 0;    ///< -(polygon normal . face normal) (extruded list)
   F32 distance = 0;   ///< signed distance, negative when penetrating (convex tests)
};

/// The contacts of one query, at most MaxHits, all at the earliest time.
struct CollisionHitList
{
   static constexpr U32 MaxHits = 64;
   /// The time before any contact was found.
   static constexpr F32 NoTime = 2.0f;

   U32 count = 0;
   CollisionHit hits[MaxHits];
   F32 t = NoTime;   ///< earliest contact as a fraction of the move
   F32 maxHeight = 0; ///< highest reached vertex among the earliest polygons

   bool isFull() const { return count >= MaxHits; }
   /// The next free hit, or null when full.
   CollisionHit* append() { return isFull() ? nullptr : &hits[count++]; }
};
