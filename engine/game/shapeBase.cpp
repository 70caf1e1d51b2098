#include "game/shapeBase.h"

#include <cmath>

#include "game/gameConnection.h"
#include "math/mMathFn.h"

IMPLEMENT_CO_NETOBJECT_V1(ShapeBase);

namespace
{
/// Without a sky the scoping distance is 1000 units.
constexpr F32 DefaultVisibleDistance = 1000.0f;
constexpr F32 DefaultCameraFovDegrees = 90.0f;
} // namespace

ShapeBase::~ShapeBase() = default;

void ShapeBase::getCameraTransform(F32* position, Matrix4F* matrix)
{
   *matrix = getRenderTransform();
   if (position)
      *position = 0;
}

void ShapeBase::setControllingClient(GameConnection* connection) { Parent::setControllingClient(connection); }

void ShapeBase::onCameraScopeQuery(NetConnection* connection, CameraScopeQuery* query)
{
   Matrix4F eye;
   getCameraTransform(nullptr, &eye);
   query->camera = this;
   query->pos = eye.getPosition();
   query->orientation = eye.getColumn3(1);
   F32 fov = DefaultCameraFovDegrees;
   if (GameConnection* game = dynamic_cast<GameConnection*>(connection))
      game->getControlCameraFov(&fov);
   query->fov = mDegToRad(fov) * 0.5f;
   query->sinFov = std::sin(query->fov);
   query->cosFov = std::cos(query->fov);
   query->visibleDistance = DefaultVisibleDistance;

   connection->objectInScope(this);
   if (ShapeBase* mount = getObjectMount())
      connection->objectInScope(mount);
   for (SceneObject* object = gServerContainer.getFirstObject(); object; object = gServerContainer.getNextObject(object))
      if (object->isScopeable())
         connection->objectInScope(object);
}
