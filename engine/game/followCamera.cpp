/*
 * Keeps a camera at a fixed offset from the tracked object, within an optional box, and remembers
 * which way it faced when the box stops it. The block's offsets and extents are sent to the client
 * and checked in preload before use. Each frame the ghost's advanceTime calls updateFollow on its
 * server object and copies the resulting transform, so both ends show the same place. The facing
 * can also be restored by script, with setFacingDirection followed by forceAcquiredOnLoad.
 */
#include "game/followCamera.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/shapeBaseText.h"
#include "math/mathTypes.h"
#include "net/netConnection.h"

IMPLEMENT_CO_DATABLOCK_V1(FollowCameraData);
IMPLEMENT_CO_NETOBJECT_V1(FollowCamera);

namespace
{
void writePoint(BitStream* stream, const Point3F& p)
{
   stream->write(p.x);
   stream->write(p.y);
   stream->write(p.z);
}

Point3F readPoint(BitStream* stream)
{
   Point3F p;
   stream->read(&p.x);
   stream->read(&p.y);
   stream->read(&p.z);
   return p;
}
} // namespace

// ---- FollowCameraData --------------------------------------------------------------------------

FollowCameraData::FollowCameraData() = default;

void FollowCameraData::initPersistFields()
{
   Parent::initPersistFields();
   addField("targetOffset", TypePoint3F, Offset(targetOffset, FollowCameraData));
   addField("ray", TypePoint3F, Offset(ray, FollowCameraData));
   addField("hasExtents", TypeBool, Offset(hasExtents, FollowCameraData));
   addField("minExtent", TypePoint3F, Offset(minExtent, FollowCameraData));
   addField("maxExtent", TypePoint3F, Offset(maxExtent, FollowCameraData));
}

void FollowCameraData::packData(BitStream* stream)
{
   Parent::packData(stream);
   writePoint(stream, targetOffset);
   writePoint(stream, ray);
   // The extents are sent only behind a set flag; with it clear, the receiving block keeps the
   // extents it already has.
   if (stream->writeFlag(hasExtents))
   {
      writePoint(stream, minExtent);
      writePoint(stream, maxExtent);
   }
}

void FollowCameraData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   targetOffset = readPoint(stream);
   ray = readPoint(stream);
   hasExtents = stream->readFlag();
   if (hasExtents)
   {
      minExtent = readPoint(stream);
      maxExtent = readPoint(stream);
   }
}

bool FollowCameraData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // A NaN or infinity would pass through the sums in updateFollow into the camera's transform.
   // The extents are tested only when hasExtents makes them count.
   if (!CameraShape::isFinite(targetOffset) || !CameraShape::isFinite(ray) ||
       (hasExtents && (!CameraShape::isFinite(minExtent) || !CameraShape::isFinite(maxExtent))))
   {
      std::snprintf(errorBuffer, bufferSize, "FollowCameraData: an offset or an extent is not a number");
      return false;
   }
   return true;
}

// ---- FollowCamera ------------------------------------------------------------------------------

FollowCamera::FollowCamera() = default;

bool FollowCamera::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another type leaves mFollowData null, and updateFollow then does nothing.
   mFollowData = dynamic_cast<FollowCameraData*>(dataBlock);
   return mFollowData && Parent::onNewDataBlock(dataBlock);
}

void FollowCamera::updateFollow()
{
   GameBase* tracked = mTrackedObject;
   if (!tracked || !mFollowData)
      return;
   const Point3F look = tracked->getRenderTransform().getPosition() + mFollowData->targetOffset;
   // The unclamped place is kept beside the clamped one, since comparing the two is how the code
   // knows that the box is pressing.
   const Point3F wanted = look + mFollowData->ray;
   Point3F place = wanted;
   if (mFollowData->hasExtents)
      for (U32 axis = 0; axis < 3; axis++)
         place[axis] = std::max(std::min(place[axis], mFollowData->maxExtent[axis]), mFollowData->minExtent[axis]);
   // With the look point at the origin, ray (0, 1, 1) and a maximum z of 0.5, the place becomes
   // (0, 1, 0.5). It differs from the wanted place, so an acquired mFacing is used instead of this
   // direction.
   Point3F direction = place - look;
   // Pressed against the box: the camera keeps the facing it came with.
   if (mFollowData->hasExtents && !(place == wanted) && mFacingAcquired)
      direction = mFacing;
   else
   {
      // Stored on each unpressed frame, so the value kept during contact is the one from the last
      // frame before it.
      mFacing = direction;
      mFacingAcquired = true;
   }
   setPosition(place, lookRotation(direction));
}

void FollowCamera::advanceTime(F32 dt)
{
   // Calls GameBase directly and so skips the versions of the classes in between.
   GameBase::advanceTime(dt);
   FollowCamera* server = isGhost() ? dynamic_cast<FollowCamera*>(getServerObject()) : nullptr;
   // Without a reachable server object, or with nothing tracked, the ghost keeps its present
   // transform.
   if (!server || !server->getTrackingObject())
      return;
   server->updateFollow();
   SceneObject::setTransform(server->getTransform());
}

void FollowCamera::forceAcquiredOnLoad()
{
   mFacingAcquired = true;
   if (!isServerObject())
      return;
   NetConnection* serverEnd = NetConnection::getLocalClientConnection();
   NetConnection* clientEnd = NetConnection::getServerConnection();
   // The server's end of the local connection knows the ghost index of this camera, and the
   // client's end turns that index into the ghost. An index of -1 means that there is none to
   // update.
   const S32 index = serverEnd ? serverEnd->getGhostIndex(this) : -1;
   if (index < 0 || !clientEnd)
      return;
   if (FollowCamera* ghost = dynamic_cast<FollowCamera*>(clientEnd->resolveGhost(U32(index))))
   {
      ghost->mFacing = mFacing;
      ghost->mFacingAcquired = true;
   }
}

// ---- script methods ----------------------------------------------------------------------------

ConsoleMethod(FollowCamera, setTrackingObject, void, 3, 3, "")
{
   object->setTrackingObject(CameraShape::findTrackableObject(argv[2]));
}

ConsoleMethod(FollowCamera, forceAcquiredOnLoad, void, 2, 2, "") { object->forceAcquiredOnLoad(); }

ConsoleMethod(FollowCamera, getFacingDirection, const char*, 2, 2, "")
{
   return ShapeBaseText::returnVector(object->getFacing());
}

ConsoleMethod(FollowCamera, setFacingDirection, void, 3, 3, "")
{
   // Sets the vector alone. Until the facing counts as acquired, the next updateFollow overwrites
   // it, even against the box.
   object->setFacing(ShapeBaseText::scanVector(argv[2]));
}
