/*
 * Holds a polyhedral volume in the scene, keeps its clip list in step with its placement, and
 * sends both to clients. A shape enters through applyPolyhedron, which copies it and then calls
 * setTransform; that rebuilds the clip list and, on the server, marks PlacementMask. The placement
 * block carries the transform, scale, polyhedron and settings together, so packUpdate and
 * unpackUpdate must keep one field order.
 */
#include "game/physicalZone.h"

#include <algorithm>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "math/mathTypes.h"
#include "net/netConnection.h"

IMPLEMENT_CO_NETOBJECT_V1(PhysicalZone);

PhysicalZone::PhysicalZone()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= PhysicalZoneObjectType;
}

void PhysicalZone::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("velocityMod", TypeF32, Offset(mVelocityMod, PhysicalZone));
   addField("gravityMod", TypeF32, Offset(mGravityMod, PhysicalZone));
   addField("appliedForce", TypePoint3F, Offset(mAppliedForce, PhysicalZone));
   addField("polyhedron", TypeTriggerPolyhedron, Offset(mVolume.polyhedron, PhysicalZone));
   endGroup("Misc");
}

namespace
{
/// value clamped into [-limit, limit]; message (error level) when it moved.
void clampReported(F32& value, F32 limit, const char* message, const char* axis = nullptr)
{
   // A NaN from a script is no setting at all: it becomes the nearer end of nothing, 0.
   const F32 clamped = value == value ? std::clamp(value, -limit, limit) : 0.0f;
   // NaN differs from everything, itself included, so it fails this test and is stored as 0 with a
   // message. With a limit of 40, a value of 40 passes silently and 55 becomes 40.
   if (clamped == value)
      return;
   value = clamped;
   // With an axis the message is a format holding one %s; without one it is printed as plain text.
   if (axis)
      Con::errorf(message, axis);
   else
      Con::errorf("%s", message);
}
} // namespace

void PhysicalZone::clampSettings()
{
   clampReported(mVelocityMod, ModLimit, "PhysicalZone: velocity mod out of range.  [-40, 40]");
   clampReported(mGravityMod, ModLimit, "PhysicalZone: GravityMod out of range.  [-40, 40]");
   static const char* const Axes[3] = {"x", "y", "z"};
   for (U32 axis = 0; axis < 3; axis++)
      clampReported(mAppliedForce[axis], ForceLimit, "PhysicalZone: applied force: %s out of range.  [-40000, 40000]",
                    Axes[axis]);
}

bool PhysicalZone::onAdd()
{
   if (!Parent::onAdd())
      return false;
   clampSettings();
   // applyPolyhedron writes into mVolume.polyhedron, so the source has to be a separate copy.
   const Polyhedron copy = mVolume.polyhedron;
   applyPolyhedron(copy);
   addToScene();
   return true;
}

void PhysicalZone::onRemove()
{
   mVolume.convexList.deleteAll();
   removeFromScene();
   Parent::onRemove();
}

void PhysicalZone::applyPolyhedron(const Polyhedron& polyhedron)
{
   TriggerPolyhedron::copy(polyhedron, mVolume.polyhedron);
   mVolume.applyBox(this);
   // Setting the same transform again is not idle: it reloads the clip list for the new shape and
   // marks the placement on the server.
   setTransform(getTransform());
}

void PhysicalZone::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   mVolume.reloadClipList(this);
   if (isServerObject())
      setMaskBits(PlacementMask);
}

void PhysicalZone::buildConvex(const Box3F& box, Convex* convex) { mVolume.buildConvex(this, box, convex); }

void PhysicalZone::setActive(bool active)
{
   // A ghost takes its flag from unpackUpdate alone, and an unchanged value sends nothing.
   if (isGhost() || mActive == active)
      return;
   mActive = active;
   setMaskBits(ActiveMask);
}

U32 PhysicalZone::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & PlacementMask))
   {
      for (F32 value : getTransform().m)
         stream->write(value);
      for (U32 axis = 0; axis < 3; axis++)
         stream->write(getScale()[axis]);
      TriggerPolyhedron::write(stream, mVolume.polyhedron);
      stream->write(mVelocityMod);
      stream->write(mGravityMod);
      for (U32 axis = 0; axis < 3; axis++)
         stream->write(mAppliedForce[axis]);
   }
   // Written outside the placement block, so switching the zone on or off does not resend the
   // shape. The reader expects this bit after either value of the placement flag.
   stream->writeFlag(mActive);
   return remaining;
}

void PhysicalZone::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      Matrix4F transform;
      for (F32& value : transform.m)
         stream->read(&value);
      Point3F scale;
      for (U32 axis = 0; axis < 3; axis++)
         stream->read(&scale[axis]);
      Polyhedron received;
      const bool polyhedronRead = TriggerPolyhedron::read(stream, received);
      F32 settings[5] = {};
      for (F32& value : settings)
         stream->read(&value);
      // All values are read into locals first, so a refused block leaves the shape, settings and
      // active flag as they were.
      if (!polyhedronRead || stream->getErrorFlag() || !mAllFinite(transform.m, 16) || !mAllFinite(&scale.x, 3) ||
          !mAllFinite(settings, 5))
      {
         NetConnection::setLastError("Invalid packet (physical zone).");
         return;
      }
      mVelocityMod = settings[0];
      mGravityMod = settings[1];
      mAppliedForce = {settings[2], settings[3], settings[4]};
      // This rebuilds the clip list with the old transform; the setTransform below rebuilds it
      // once the received scale and matrix are known, so it has to come last.
      applyPolyhedron(received);
      setScale(scale);
      setTransform(transform);
   }
   mActive = stream->readFlag();
}

ConsoleMethod(PhysicalZone, activate, void, 2, 2, "")
{
   if (object->isServerObject())
      object->activate();
}

ConsoleMethod(PhysicalZone, deactivate, void, 2, 2, "")
{
   if (object->isServerObject())
      object->deactivate();
}
