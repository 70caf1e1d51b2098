/*
 * Places a camera where a ray from a look point meets a plane, turns it towards that point and
 * passes the placement to clients. processTick adds the data block's offset to the tracked
 * object's position, asks findPlanePoint for the place and, on a ghost, leaves a tick position and
 * a delta for interpolateTick. The ghost update and the control data share the five-float layout
 * of writePlacement and readPlacement, so those two must change together.
 */
#include "game/planarCamera.h"

#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "math/mathTypes.h"

IMPLEMENT_CO_DATABLOCK_V1(PlanarCameraData);
IMPLEMENT_CO_NETOBJECT_V1(PlanarCamera);

namespace
{
/// The plane z = 10.
constexpr F32 DefaultPlaneHeight = 10.0f;
/// What a ray parallel to the plane meets it at: far outside the segment.
constexpr F32 NoIntersection = 1e20f;

F32 readRawFloat(BitStream* stream)
{
   F32 value = 0;
   stream->read(&value);
   return value;
}
} // namespace

// ---- PlanarCameraData --------------------------------------------------------------------------

PlanarCameraData::PlanarCameraData() { plane.set({0, 0, -1}, DefaultPlaneHeight); }

void PlanarCameraData::initPersistFields()
{
   Parent::initPersistFields();
   addField("targetOffset", TypePoint3F, Offset(targetOffset, PlanarCameraData));
   addField("ray", TypePoint3F, Offset(ray, PlanarCameraData));
   addField("plane", TypePlaneF, Offset(plane, PlanarCameraData));
}

// Ten raw floats follow the parent's data; unpackData lists the same fields in the same order.
void PlanarCameraData::packData(BitStream* stream)
{
   Parent::packData(stream);
   for (F32 value : {targetOffset.x, targetOffset.y, targetOffset.z, ray.x, ray.y, ray.z, plane.x, plane.y, plane.z,
                     plane.d})
      stream->write(value);
}

void PlanarCameraData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (F32* value : {&targetOffset.x, &targetOffset.y, &targetOffset.z, &ray.x, &ray.y, &ray.z, &plane.x, &plane.y,
                      &plane.z, &plane.d})
      *value = readRawFloat(stream);
}

bool PlanarCameraData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (!CameraShape::isFinite(targetOffset) || !CameraShape::isFinite(ray) ||
       !CameraShape::isFinite(plane.getNormal()) || !std::isfinite(plane.d))
   {
      std::snprintf(errorBuffer, bufferSize, "PlanarCameraData: the offset, the ray or the plane is not a number");
      return false;
   }
   return true;
}

// ---- PlanarCamera ------------------------------------------------------------------------------

PlanarCamera::PlanarCamera() = default;

bool PlanarCamera::onNewDataBlock(GameBaseData* dataBlock)
{
   // A data block of another type casts to null and is refused; processTick and findPlanePoint
   // both test for that null.
   mPlanarData = dynamic_cast<PlanarCameraData*>(dataBlock);
   return mPlanarData && Parent::onNewDataBlock(dataBlock);
}

// ---- ticks -------------------------------------------------------------------------------------

bool PlanarCamera::findPlanePoint(const Point3F& look, Point3F* point) const
{
   if (!mPlanarData)
      return false;
   const PlaneF& plane = mPlanarData->plane;
   const Point3F far = look + mPlanarData->ray * RayLength;
   const Point3F segment = far - look;
   const Point3F normal = plane.getNormal();
   const F32 den = mDot(segment, normal);
   // Solves normal . (look + u * segment) + d = 0 for u. With the default plane and ray and a look
   // point (0, 0, 2), den is -1000 and the bracket is 8, so u is 0.008 and the point is (0, 8,
   // 10).
   const F32 u = den == 0 ? NoIntersection : -(mDot(normal, look) + plane.d) / den;
   // Written as a negated range test so that a NaN u is refused too. A look point at z = 12 with
   // the default plane and ray gives u = -0.002, behind the ray's start; point is then left
   // untouched.
   if (!(u >= 0 && u <= 1))
      return false;
   *point = look * (1 - u) + far * u;
   return true;
}

void PlanarCamera::processTick(const Move* move)
{
   Parent::processTick(move);
   GameBase* tracked = mTrackedObject;
   if (!tracked || !mPlanarData)
      return;
   // Read before setPosition moves the camera, because the ghost's delta below needs the former
   // place.
   const Point3F old = getPosition();
   const Point3F look = tracked->getPosition() + mPlanarData->targetOffset;
   Point3F place = old;
   if (findPlanePoint(look, &place))
   {
      setPosition(place, lookRotation(place - look));
      if (isServerObject())
         setMaskBits(PlacementMask);
   }
   // No plane point: the ghost stays still until the next one.
   if (isGhost())
   {
      // The delta points back to the former place: a move from x = 4 to x = 6 stores 6 and -2.
      // Without a plane point, place still equals old and the delta is zero.
      mPositionAtTick = place;
      mPositionDelta = old - place;
   }
}

void PlanarCamera::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   if (mTrackedObject.isNull())
      return;
   // A delta of 1 gives the former tick position and 0 the new one; with 6 and -2, 0.25 draws the
   // camera at 5.5. The rotation is not blended.
   setPosition(mPositionAtTick + mPositionDelta * delta, mRotation);
}

// ---- ghost update and control data -------------------------------------------------------------

void PlanarCamera::writePlacement(BitStream* stream)
{
   // The rotation's y is not sent; readPlacement sets it to 0.
   const Point3F position = getPosition();
   for (F32 value : {position.x, position.y, position.z, mRotation.x, mRotation.z})
      stream->write(value);
}

bool PlanarCamera::readPlacement(BitStream* stream)
{
   // All five floats are consumed before the check, so a refused placement still leaves the stream
   // at the next field.
   F32 values[5];
   for (F32& value : values)
      value = readRawFloat(stream);
   const Point3F position{values[0], values[1], values[2]};
   if (!isFinite(position) || !std::isfinite(values[3]) || !std::isfinite(values[4]))
      return false;
   setPosition(position, {values[3], 0, values[4]});
   // The tick position and delta restart here, otherwise interpolateTick would draw the camera
   // back along its earlier move.
   mPositionAtTick = position;
   mPositionDelta = {0, 0, 0};
   return true;
}

U32 PlanarCamera::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retry = Parent::packUpdate(connection, mask, stream);
   // The controlling client gets the camera through the control data.
   if (stream->writeFlag(connection && connection == getControllingClient() && !(mask & InitialUpdateMask)))
      return retry;
   if (stream->writeFlag(mask & PlacementMask))
      writePlacement(stream);
   return retry;
}

void PlanarCamera::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // After an error reported by the parent no further bit is read. Otherwise a true first flag
   // means that nothing follows for the controlling client.
   if (NetConnection::getErrorBuffer()[0] || stream->readFlag())
      return;
   if (stream->readFlag())
      readPlacement(stream);
}

void PlanarCamera::writePacketData(GameConnection* connection, BitStream* stream)
{
   Parent::writePacketData(connection, stream);
   // Both sides set the point from the camera's position. The placement itself is raw floats, so
   // it does not matter that the reader sets the point only after reading it.
   stream->setCompressionPoint(getPosition());
   writePlacement(stream);
   GameBase* tracked = mTrackedObject;
   // Ghost index 0 is valid, so -1 stands for nothing to send: no tracked object or no connection.
   const S32 index = tracked && connection ? connection->getGhostIndex(tracked) : -1;
   if (stream->writeFlag(index >= 0))
      stream->writeInt(index, NetConnection::GhostIdBitSize);
}

void PlanarCamera::readPacketData(GameConnection* connection, BitStream* stream)
{
   Parent::readPacketData(connection, stream);
   readPlacement(stream);
   stream->setCompressionPoint(getPosition());
   if (!stream->readFlag())
      return;
   const U32 index = U32(stream->readInt(NetConnection::GhostIdBitSize));
   // Only a game object can be tracked: any other ghost (or none) detaches.
   setTrackingObject(connection ? dynamic_cast<GameBase*>(connection->resolveGhost(index)) : nullptr);
}

// ---- script methods ----------------------------------------------------------------------------

ConsoleMethod(PlanarCamera, setTrackingObject, void, 3, 3, "")
{
   object->setTrackingObject(CameraShape::findTrackableObject(argv[2]));
}
