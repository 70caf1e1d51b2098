// The physics bridge's module state, the space rule, the surface materials,
// frame conversions and the motion helpers.
#include "collision/odePhysics.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "collision/odeState.h"
#include "sim/sceneObject.h"

// Keeps the state of the physics bridge and the small rules that geoms and moving objects share.
// odeInit builds the world, spaces, contact group and ray in gOde, and odeShutdown takes them
// down; calls that need these handles belong between the two. A geom's masks decide its space, so
// they are set before odeAssignSpace files it. The remaining functions keep no state: they turn
// material names into category bits, convert between engine matrices and the library's rows of 4,
// and compute clamped velocities.
const OdeSurfaceMaterial odeSurfaceMaterials[OdeSurfaceMaterialCount] = {
   {"concrete", OdeCategory::Concrete, {75, 75, 75}},  {"dirt", OdeCategory::Dirt, {128, 100, 0}},
   {"grass", OdeCategory::Grass, {0, 128, 0}},         {"water", OdeCategory::Water, {0, 0, 200}},
   {"wood", OdeCategory::Wood, {200, 100, 0}},         {"metal", OdeCategory::Metal, {119, 158, 160}},
   {"glass", OdeCategory::Glass, {0, 64, 128}},
};

OdeModule gOde;

// ---- start-up and shutdown ------------------------------------------------------------------

bool odeInit()
{
   if (gOde.initialised)
      return true;
   // Nothing has been made yet when this fails, so a later call can simply try again.
   if (!dInitODE2(0))
      return false;
   gOde.world = dWorldCreate();
   gOde.contactGroup = dJointGroupCreate(0);
   dWorldSetGravity(gOde.world, 0, 0, -19.62);
   // The spaces have no parent, so each one must be destroyed on its own in odeShutdown.
   for (dSpaceID& space : gOde.spaces)
      space = dSimpleSpaceCreate(nullptr);
   gOde.ray = dCreateRay(nullptr, 0);
   // With no category bits the ray matches no other geom's collide mask; what it meets depends on
   // its own collide bits alone.
   dGeomSetCategoryBits(gOde.ray, 0);
   dGeomRaySetClosestHit(gOde.ray, 1);
   // Set last, so odeAssignSpace and the geom holders do nothing until every handle exists.
   gOde.initialised = true;
   return true;
}

void odeShutdown()
{
   if (!gOde.initialised)
      return;
   // The ray was made outside any space, so destroying the spaces would not free it.
   dGeomDestroy(gOde.ray);
   dJointGroupDestroy(gOde.contactGroup);
   // The test runs before the decrement, so the unsigned index goes from 4 to 0 and stops without
   // wrapping. Destroying a space also frees the geoms in it, which is why the holders skip
   // dGeomDestroy once the bridge is down.
   for (U32 i = U32(OdeSpace::Count); i-- > 0;)
      dSpaceDestroy(gOde.spaces[i]);
   dWorldDestroy(gOde.world);
   dCloseODE();
   gOde.ray = nullptr;
   gOde.contactGroup = nullptr;
   gOde.world = nullptr;
   for (dSpaceID& space : gOde.spaces)
      space = nullptr;
   // The objects are reached through the list, so their flags are reset before it is cleared.
   for (SceneObject* object : gOde.registered)
      object->setPhysicsStepRegistered(false);
   gOde.registered.clear();
   gOde.initialised = false;
}

bool odeIsInitialised() { return gOde.initialised; }
dWorldID odeGetWorld() { return gOde.world; }
dJointGroupID odeGetContactGroup() { return gOde.contactGroup; }
// The enum value is used as an unchecked index, so Count must not be passed.
dSpaceID odeGetSpace(OdeSpace space) { return gOde.spaces[U32(space)]; }

// ---- the space rule -------------------------------------------------------------------------

OdeSpace odeSpaceFor(U32 collideBits, U32 categoryBits)
{
   using namespace OdeCategory;
   if (collideBits)
      return OdeSpace::Colliders;
   // One hard bit outweighs any context bit: 0x10001 is a Hard Collidee.
   if (categoryBits & HardCollideeMask)
      return OdeSpace::HardCollidees;
   // A single bit outside the mask disqualifies the geom: 0x10000 is a Context, but 0x10100 falls
   // through to Soft Collidees.
   if ((categoryBits & ContextMask) && !(categoryBits & ~U32(ContextMask)))
      return OdeSpace::Contexts;
   if (!categoryBits || (categoryBits & IgnoredMask))
      return OdeSpace::Ignored;
   return OdeSpace::SoftCollidees;
}

void odeAssignSpace(dGeomID geom)
{
   if (!geom || !gOde.initialised)
      return;
   const dSpaceID target =
      odeGetSpace(odeSpaceFor(U32(dGeomGetCollideBits(geom)), U32(dGeomGetCategoryBits(geom))));
   const dSpaceID current = dGeomGetSpace(geom);
   if (current == target)
      return;
   // A geom can be in one space at a time, so it has to leave the old one before dSpaceAdd. A
   // newly created geom has none to leave.
   if (current)
      dSpaceRemove(current, geom);
   dSpaceAdd(target, geom);
}

// ---- surface materials ------------------------------------------------------------------------

U32 odeMaterialCategory(const char* materialName)
{
   char lower[256];
   // One byte is kept for the terminator, and a null name counts as length 0, which ends as
   // NoMaterial.
   const size_t length = materialName ? std::min(std::strlen(materialName), sizeof(lower) - 1) : 0;
   // tolower is undefined for negative values, so characters above 127 go through unsigned char
   // first.
   for (size_t i = 0; i < length; i++)
      lower[i] = char(std::tolower(static_cast<unsigned char>(materialName[i])));
   lower[length] = 0;

   U32 bits = OdeCategory::NoMaterial;
   // Table order decides, not the position in the name: "wood_concrete" gives Concrete, 0x2.
   for (const OdeSurfaceMaterial& material : odeSurfaceMaterials)
      if (std::strstr(lower, material.word))
      {
         bits = material.categoryBit;
         break;
      }
   // These bits are added to the material found: "Grass_Terrain" gives 0x8 | 0x200 = 0x208, and
   // "decal" alone gives 0x1 | 0x100 = 0x101.
   if (std::strstr(lower, "terrain"))
      bits |= OdeCategory::Terrain;
   if (std::strstr(lower, "decal"))
      bits |= OdeCategory::Decal;
   return bits;
}

const U8* odeCategoryColor(U32 bits)
{
   // With several material bits the earlier table entry wins, so 0x22 gets the concrete colour and
   // not the wood one.
   for (const OdeSurfaceMaterial& material : odeSurfaceMaterials)
      if (bits & material.categoryBit)
         return material.color;
   return OdeNoMaterialColor;
}

F32 odeSafeLength(F32 length)
{
   // A negative scale gives a negative length; its size is kept, so -2 becomes 2.
   const F32 size = std::fabs(length);
   return std::isfinite(size) && size >= MinGeomLength ? size : MinGeomLength;
}

// ---- frames ----------------------------------------------------------------------------------

void OdeTransform::set(Matrix4F& out, const dReal* position, const dReal* rotation)
{
   for (U32 row = 0; row < 3; row++)
   {
      // The library's rows are 4 wide with the last entry as padding, which is skipped.
      for (U32 col = 0; col < 3; col++)
         out(row, col) = F32(rotation[row * 4 + col]);
      out(row, 3) = F32(position[row]);
   }
   out(3, 0) = out(3, 1) = out(3, 2) = 0;
   out(3, 3) = 1;
}

void odeMatrixToGeomFrame(dVector3 position, dMatrix3 rotation, const Matrix4F& matrix, bool normalise)
{
   Point3F columns[3] = {matrix.getColumn3(0), matrix.getColumn3(1), matrix.getColumn3(2)};
   if (normalise)
      for (Point3F& column : columns)
      {
         const F32 length = column.len();
         // A column of length 0 is left alone, as it has no direction and the division would give
         // non-finite entries.
         if (length > 0)
            column = column * (1.0f / length);
      }
   for (U32 row = 0; row < 3; row++)
   {
      for (U32 col = 0; col < 3; col++)
         rotation[row * 4 + col] = columns[col][row];
      // The padding has to be finite as well, because odeSetGeomFrame checks all 12 entries before
      // it accepts a rotation.
      rotation[row * 4 + 3] = 0;
      position[row] = matrix(row, 3);
   }
   position[3] = 0;
}

void odeMatrixFromAxes(dMatrix3 rotation, const Point3F& a, const Point3F& b, const Point3F& c)
{
   // The axes are copied as given, so the caller must supply unit, mutually perpendicular ones. b
   // fills entries 1, 5 and 9.
   const Point3F* axes[3] = {&a, &b, &c};
   for (U32 row = 0; row < 3; row++)
   {
      for (U32 col = 0; col < 3; col++)
         rotation[row * 4 + col] = (*axes[col])[row];
      rotation[row * 4 + 3] = 0;
   }
}

void odeMatrixToAxes(Point3F& a, Point3F& b, Point3F& c, const dMatrix3 rotation)
{
   Point3F* axes[3] = {&a, &b, &c};
   for (U32 col = 0; col < 3; col++)
      for (U32 row = 0; row < 3; row++)
         (*axes[col])[row] = F32(rotation[row * 4 + col]);
}

void odeSetGeomFrame(dGeomID geom, const dVector3 position, const dMatrix3 rotation)
{
   dReal p[3];
   // Position is repaired per coordinate, so (NaN, 2, 3) becomes (0, 2, 3). Rotation is replaced
   // whole, since swapping single entries would no longer leave a rotation.
   for (U32 i = 0; i < 3; i++)
      p[i] = std::isfinite(position[i]) ? position[i] : 0;
   bool finite = true;
   for (U32 i = 0; i < 12; i++)
      finite = finite && std::isfinite(rotation[i]);
   dMatrix3 identity;
   dRSetIdentity(identity);
   dGeomSetPosition(geom, p[0], p[1], p[2]);
   dGeomSetRotation(geom, finite ? rotation : identity);
}

// ---- motion ----------------------------------------------------------------------------------

namespace
{
/// A time of 0 or less has no velocity (the division would give infinities).
Point3F clampLength(Point3F v, F32 maxLength)
{
   // Catches a division by a time of 0: a real difference turns infinite and a zero difference
   // turns into NaN, and both end as no motion.
   if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
      return {0, 0, 0};
   const F32 length = v.len();
   // A limit of 0 or less means no limit. Scaling keeps the direction: (3, 4, 0) with a limit of
   // 2.5 becomes (1.5, 2, 0).
   if (maxLength > 0 && length > maxLength)
      v = v * (maxLength / length);
   return v;
}
} // namespace

Point3F odeLinearVelocityToward(const Point3F& target, const Point3F& current, F32 time, F32 maxSpeed)
{
   return clampLength((target - current) * (1.0f / time), maxSpeed);
}

Point3F odeScaledVelocityToward(const Point3F& target, const Point3F& current, F32 gain, F32 time, F32 maxSpeed)
{
   // The gain is applied before the clamp, so the limit holds for the final result. A difference
   // of 2 over 0.5 s with gain 3 gives 12.
   return clampLength((target - current) * (1.0f / time) * gain, maxSpeed);
}

Point3F odeAngularVelocityToward(const Point3F& targetDirection, const Point3F& currentDirection, F32 time,
                                 F32 maxRate)
{
   const F32 d = mDot(targetDirection, currentDirection);
   // Nearly parallel directions need no turn, and nearly opposite ones give no dependable axis.
   // The test also keeps 1 - d * d from going negative when rounding pushes d past 1.
   if (d > 0.9999f || d < -0.9999f)
      return {0, 0, 0};
   const F32 angle = std::atan2(std::sqrt(1 - d * d), d);
   // The cross product's order turns current towards target. From x to y in 0.5 s, d is 0, the
   // angle is pi / 2 and the result is about 3.14 around +z.
   return clampLength(mCross(currentDirection, targetDirection) * (angle / time), maxRate);
}
