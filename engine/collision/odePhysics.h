// The bridge to the ODE physics library.
//
// Concepts:
// - One world (gravity (0, 0, -19.62)), one contact joint group, five flat
//   simple spaces and one shared ray geom, made by odeInit and destroyed by
//   odeShutdown, each run once by the program (later calls do nothing).
// - Category bits say what a geom is, collide bits what it wants to hit.
//   odeAssignSpace files a geom by them (first match wins): collide bits
//   set -> Colliders; a category bit of HardCollideeMask -> Hard Collidees;
//   only bits of ContextMask -> Contexts; no bits or a bit of IgnoredMask
//   -> Ignored; otherwise Soft Collidees.
// - Surface materials: triangle-mesh faces get the bit of the first word of
//   odeSurfaceMaterials found in their lower-cased material name (0x1 for
//   none), plus 0x100 for "decal" and 0x200 for "terrain".
// - The fixed step (odeStepWorld): whole steps of 1/60 s, at most 5 per
//   update; colliders meet the soft collidees once per update and the hard
//   collidees and each other every step; registered objects see every
//   contact before its joint is made and may drop it, and are told after
//   each step and once after the last.
// - odeRayCast: the nearest contact facing the ray among the soft, hard,
//   context and collider spaces (never Ignored), at most 64 contacts.
//
// Rules:
// - Only server-side scene objects own geoms; a geom's user data is its
//   owning SceneObject (or null).
// - The library aborts the program on bad arguments, so every call is
//   guarded: lengths and radii are at least MinGeomLength, non-finite
//   placements are not passed on, a mass of 0 or less is never set, and a
//   collision is never asked for 0 contacts.
// - Main thread only; the shared ray, contact group and spaces are unlocked.
#pragma once

#include <ode/ode.h>

#include "collision/odeGeom.h"
#include "core/dynamicArray.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"

class SceneObject;

// ---- category bits --------------------------------------------------------------------

namespace OdeCategory
{
enum : U32
{
   NoMaterial = 0x1,
   Concrete = 0x2,
   Dirt = 0x4,
   Grass = 0x8,
   Water = 0x10,
   Wood = 0x20,
   Metal = 0x40,
   Glass = 0x80,
   Decal = 0x100,
   Terrain = 0x200,
   /// Any of these makes a non-colliding geom a Hard Collidee.
   HardCollideeMask = 0x207cff,
   /// A geom whose bits all lie here (and are not 0) is a Context.
   ContextMask = 0x30000,
   /// Any of these sends the remaining geoms to Ignored.
   IgnoredMask = 0xc0000,
   /// The surface materials, the mask most ground casts use.
   SurfaceMask = 0xff,
};
} // namespace OdeCategory

/// One surface material: a word looked for in material names.
struct OdeSurfaceMaterial
{
   const char* word;
   U32 categoryBit;
   U8 color[3];
};
/// The surface materials in lookup order.
extern const OdeSurfaceMaterial odeSurfaceMaterials[7];
constexpr U32 OdeSurfaceMaterialCount = 7;
/// The debug colour of bits without a surface material.
constexpr U8 OdeNoMaterialColor[3] = {128, 128, 128};

/// The category bits of a material name (case ignored; names past 255
/// characters are cut there).
U32 odeMaterialCategory(const char* materialName);
/// The debug colour of the first surface material whose bit is in bits.
const U8* odeCategoryColor(U32 bits);

/// Lengths and radii are never below this (the library refuses 0 or less).
constexpr F32 MinGeomLength = 0.001f;
/// |length|, or MinGeomLength for a tiny or non-finite one.
F32 odeSafeLength(F32 length);

// ---- the module --------------------------------------------------------------------------

enum class OdeSpace : U32
{
   Colliders,
   SoftCollidees,
   HardCollidees,
   Contexts,
   Ignored,
   Count
};

/// Library start-up and the module state; true when the bridge is running.
bool odeInit();
void odeShutdown();
bool odeIsInitialised();

dWorldID odeGetWorld();
dJointGroupID odeGetContactGroup();
dSpaceID odeGetSpace(OdeSpace space);
/// The space a geom with these bits belongs in.
OdeSpace odeSpaceFor(U32 collideBits, U32 categoryBits);
/// Moves the geom into the space its bits pick (nothing when it is there already).
void odeAssignSpace(dGeomID geom);

// ---- frames and motion -------------------------------------------------------------------

struct OdeTransform
{
   /// out = the rotation's rows and the position, bottom row (0, 0, 0, 1).
   static void set(Matrix4F& out, const dReal* position, const dReal* rotation);
};
/// The matrix's translation and upper 3 x 3 rows (columns normalised when asked).
void odeMatrixToGeomFrame(dVector3 position, dMatrix3 rotation, const Matrix4F& matrix, bool normalise);
/// The three axes become the rotation's columns.
void odeMatrixFromAxes(dMatrix3 rotation, const Point3F& a, const Point3F& b, const Point3F& c);
void odeMatrixToAxes(Point3F& a, Point3F& b, Point3F& c, const dMatrix3 rotation);
/// Places a geom; a non-finite position or rotation entry is not passed on
/// (0 and the identity stand in).
void odeSetGeomFrame(dGeomID geom, const dVector3 position, const dMatrix3 rotation);

/// (target - current) / time, clamped to maxSpeed when that is above 0.
Point3F odeLinearVelocityToward(const Point3F& target, const Point3F& current, F32 time, F32 maxSpeed);
/// (target - current) / time x gain, with the same clamp.
Point3F odeScaledVelocityToward(const Point3F& target, const Point3F& current, F32 gain, F32 time, F32 maxSpeed);
/// The turn from current to target (unit directions) in time, clamped to maxRate.
Point3F odeAngularVelocityToward(const Point3F& targetDirection, const Point3F& currentDirection, F32 time,
                                 F32 maxRate);
/// The angular velocity that turns the unit axis second onto first within
/// time (odeAngularVelocityToward: none for axes within 0.9999 of each other
/// or of each other's opposite), clamped to limit when that is above 0.
inline Point3F odeAlignmentVelocity(const Point3F& first, const Point3F& second, F32 time, F32 limit)
{
   return odeAngularVelocityToward(first, second, time, limit);
}
/// The moment that changes the angular velocity current into wanted within
/// time for a body of mass: (wanted - current) / time x mass, clamped to limit.
inline Point3F odeVelocityChangeMoment(const Point3F& wanted, const Point3F& current, F32 mass, F32 time, F32 limit)
{
   return odeScaledVelocityToward(wanted, current, mass, time, limit);
}

// ---- the ray cast ----------------------------------------------------------------------------

/// What the physics ray cast hit.
struct RayInfo
{
   SceneObject* object = nullptr;
   dGeomID geom = nullptr;
   U32 categoryBits = 0;
   Point3F point;
   Point3F normal;
   /// From the segment's start, along it.
   F32 distance = 0;
};

constexpr U32 OdeRayMaxContacts = 64;
/// The nearest hit facing the ray among geoms whose category meets mask;
/// false (out untouched) on a miss, for mask 0 and for a segment of no length.
bool odeRayCast(RayInfo* out, const Point3F* start, const Point3F* end, U32 collideMask);
/// The local client's ghost of a server object; null without one.
SceneObject* odeGetClientObject(SceneObject* serverObject);

// ---- the fixed step -------------------------------------------------------------------------

constexpr F32 OdeStepSeconds = 0.016666668f;
constexpr F32 OdeStepsPerSecond = 59.999996f;
constexpr U32 OdeMaxStepsPerUpdate = 5;
constexpr F32 OdeMaxAccumulated = 0.083333336f;
constexpr U32 OdeMaxContactsPerPair = 16;

void odeStepWorld(F32 elapsedSeconds);
/// Time not yet consumed by whole steps.
F32 odeGetStepAccumulator();
void odeRegisterPhysicsObject(SceneObject* object);
void odeUnregisterPhysicsObject(SceneObject* object);
const DynamicArray<SceneObject*>& odeGetRegisteredObjects();
/// The library's near callback for space collisions (data is null).
void odeNearCallback(void* data, dGeomID a, dGeomID b);

// ---- debug tools -----------------------------------------------------------------------------

/// Shape-based objects draw their physics geometry while this is set.
bool odeGetCollisionRender();
void odeRenderSphere(F32 radius, const ColorF& lineColor, bool fill, const ColorF& fillColor);
void odeRenderBox(const Point3F& halfExtents, const ColorF& lineColor, bool fill, const ColorF& fillColor);
void odeRenderCapsule(F32 radius, F32 length, const ColorF& lineColor, bool fill, const ColorF& fillColor);
/// A triangle mesh geom's triangles in the geom's own frame (nothing for other classes).
void odeRenderTriMesh(dGeomID geom, const ColorF& lineColor, bool fill, const ColorF& fillColor);
/// A geom at its library pose, by its class (capsules only when allowed).
void odeRenderGeom(dGeomID geom, bool capsules, const ColorF& lineColor, bool fill, const ColorF& fillColor);
/// Prints every space's geoms to the console.
void odeDumpCollisionSpaces();
