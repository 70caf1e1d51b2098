/*
 * Turns the controlling client's moves into a camera transform, either flying freely or circling a
 * fixed point. The mode setters act on the server object and choose which branch processTick
 * takes; processTick adds yaw and pitch first and then moves the camera by that new or current
 * orientation. Between ticks interpolateTick lets a ghost copy its server object where one can be
 * reached. Losing the orbited object returns the server to fly mode.
 */
#include "game/flyCamera.h"

#include <algorithm>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/camera.h"
#include "game/moveManager.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(FlyCameraData);
IMPLEMENT_CO_NETOBJECT_V1(FlyCamera);

FlyCamera::FlyCamera() = default;

bool FlyCamera::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another type leaves mFlyData null as well as being refused.
   mFlyData = dynamic_cast<FlyCameraData*>(dataBlock);
   return mFlyData && Parent::onNewDataBlock(dataBlock);
}

// ---- modes -------------------------------------------------------------------------------------

void FlyCamera::setOrbitMode(SceneObject* object, F32 minDistance)
{
   if (!isServerObject() || !object)
      return;
   mOrbitPoint = object->getPosition();
   mMode = OrbitMode;
   const Point3F position = getPosition();
   // lookRotation takes the vector from the target to the camera, not the view direction.
   setPosition(position, lookRotation(position - mOrbitPoint));
   mMinOrbitDistance = minDistance;
   // A box whose maximum corner is (1, 2, 2) has length 3, so the orbit starts 4.5 units out. The
   // minimum distance is first applied in the next tick.
   mOrbitDistance = OrbitDistanceFactor * object->getObjBox().max.len();
   retrack(mOrbitObject, object);
}

void FlyCamera::setFlyMode()
{
   if (!isServerObject())
      return;
   mMode = FlyMode;
   retrack<SceneObject>(mOrbitObject, nullptr);
}

void FlyCamera::onDeleteNotify(SimObject* object)
{
   Parent::onDeleteNotify(object);
   if (object != mOrbitObject)
      return;
   mOrbitObject = nullptr;
   if (isServerObject())
      mMode = FlyMode;
}

// ---- ticks -------------------------------------------------------------------------------------

void FlyCamera::processTick(const Move* move)
{
   Parent::processTick(move);
   if (!move)
      return;
   const Point3F rotation{std::clamp(mRotation.x + move->pitch, -MaxPitch, MaxPitch), 0, mRotation.z + move->yaw};
   const F32 speed = Camera::smMovementSpeed;
   if (mMode == OrbitMode)
   {
      mOrbitDistance = std::max(mOrbitDistance - speed * move->y * TickSeconds, mMinOrbitDistance);
      // Placing the camera on the orbit point first builds the matrix for the new rotation; the
      // camera is then moved back along that matrix's forward column by the orbit distance.
      setPosition(mOrbitPoint, rotation);
      Matrix4F placement = getTransform();
      placement.setPosition(mOrbitPoint - placement.getColumn3(1) * mOrbitDistance);
      SceneObject::setTransform(placement);
      return;
   }
   const F32 k = move->trigger[0] || move->trigger[1] ? speed * 2 : speed;
   const Matrix4F& placement = getTransform();
   // The step uses the axes from before this tick's turn, since placement is read ahead of
   // setPosition.
   const Point3F step = placement.getColumn3(0) * move->x + placement.getColumn3(1) * move->y +
                        placement.getColumn3(2) * move->z;
   setPosition(getPosition() + step * (TickSeconds * k), rotation);
}

void FlyCamera::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   // A remote ghost has no server object: it stays where its own ticks put it.
   if (SceneObject* server = isGhost() ? dynamic_cast<SceneObject*>(getServerObject()) : nullptr)
      setTransform(server->getTransform());
}

void FlyCamera::writePacketData(GameConnection*, BitStream* stream) { stream->writeFlag(true); }

// The flag's value is ignored, but it must be read to keep the stream in step with
// writePacketData.
void FlyCamera::readPacketData(GameConnection*, BitStream* stream) { stream->readFlag(); }

// ---- script methods ----------------------------------------------------------------------------

ConsoleMethod(FlyCamera, setOrbitMode, void, 4, 4, "")
{
   SceneObject* target = dynamic_cast<SceneObject*>(Sim::findObject(argv[2]));
   if (!target)
   {
      Con::warnf("Cannot orbit non-existing object.");
      object->setFlyMode();
      return;
   }
   object->setOrbitMode(target, F32(dAtof(argv[3])));
}

ConsoleMethod(FlyCamera, setFlyMode, void, 2, 2, "") { object->setFlyMode(); }
