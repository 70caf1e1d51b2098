/*
 * Shared placement, editor drawing and tracking links for the cameras. A matrix or a position with
 * a facing ends up in placementMatrix, whose result goes to the scene object while mRotation keeps
 * the facing. In the mission editor prepRenderImage queues an image and renderObject draws it as a
 * wire box. linkTracked and unlinkTracked keep process order and delete notices in step with the
 * tracked object.
 */
#include "game/cameraShape.h"

#include <cmath>

#include "console/console.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

CameraShape::CameraShape()
{
   mTypeMask |= CameraObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
}

bool CameraShape::onAdd()
{
   if (!Parent::onAdd())
      return false;
   const Point3F& scale = getScale();
   // The order matters: the world box is derived from the object box, and the container files the
   // object by its bounds. The box takes the scale as it is now.
   mObjBox = {-scale, scale};
   resetWorldBox();
   if (Container* container = getContainer())
      container->checkBins(this);
   return true;
}

void CameraShape::onEditorWake() { mNetFlags |= Ghostable; }

void CameraShape::onEditorSleep() { mNetFlags &= ~Ghostable; }

bool CameraShape::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   // Remembered before the tests below, so a repeated call with the same state and key ends early
   // whether or not an image was queued.
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (mHidden || !Con::getBoolVariable("$editingMission", false) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   state->insertRenderImage(image);
   return false;
}

void CameraShape::renderObject(SceneState* state, SceneRenderImage* image)
{
   renderShape(state, image);
   GSurface::resetRenderState();
}

void CameraShape::renderShape(SceneState*, SceneRenderImage*)
{
   if (!Con::getBoolVariable("$editingMission", false))
      return;
   const Point3F& scale = getScale();
   GLState::pushMatrix();
   GLState::multMatrix(getTransform());
   GLState::scale(scale.x, scale.y, scale.z);
   renderWireBox({1, 1, 1}, {0, 0, 0});
   GLState::popMatrix();
}

void CameraShape::getCameraTransform(F32*, Matrix4F* matrix) { getEyeTransform(matrix); }

Matrix4F CameraShape::placementMatrix(const Point3F& position, const Point3F& rotation)
{
   Matrix4F yaw, pitch, matrix;
   MathRoutines::eulerToMatrix({0, 0, rotation.z}, yaw);
   MathRoutines::eulerToMatrix({rotation.x, 0, 0}, pitch);
   MathRoutines::multiplyMatrices(yaw, pitch, matrix);
   matrix.setPosition(position);
   return matrix;
}

// Forward (1, 0, 0) gives yaw pi/2 and pitch 0; forward (0, 1, 1) gives pitch -pi/4, since looking
// up is negative. Straight up or down both atan2 arguments of the yaw are 0, so the yaw comes out
// as 0 or pi and the earlier heading is lost.
Point3F CameraShape::rotationOf(const Matrix4F& matrix)
{
   const Point3F forward = matrix.getColumn3(1);
   const F32 horizontal = std::sqrt(forward.x * forward.x + forward.y * forward.y);
   return {-std::atan2(forward.z, horizontal), 0, std::atan2(forward.x, forward.y)};
}

Point3F CameraShape::lookRotation(const Point3F& v)
{
   F32 yaw = 0, pitch = 0;
   getYawPitchFromVector(v, yaw, pitch);
   // The pitch of v needs no change of sign: a camera above its target has a rising v, and a
   // positive pitch looks down. The yaw is not wrapped back into one turn.
   return {pitch, 0, yaw + Pi};
}

bool CameraShape::isFinite(const Point3F& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void CameraShape::setTransform(const Matrix4F& matrix) { setPosition(matrix.getPosition(), rotationOf(matrix)); }

void CameraShape::setRenderTransform(const Matrix4F& matrix)
{
   setRenderPosition(matrix.getPosition(), rotationOf(matrix));
}

void CameraShape::setPosition(const Point3F& position, const Point3F& rotation)
{
   // The call must stay qualified: the virtual setTransform of this class calls setPosition and
   // would recurse without end.
   SceneObject::setTransform(placementMatrix(position, rotation));
   mRotation = rotation;
}

void CameraShape::setRenderPosition(const Point3F& position, const Point3F& rotation)
{
   SceneObject::setRenderTransform(placementMatrix(position, rotation));
   // The render placement shares mRotation with the object's own, so getRotation gives whichever
   // was set last.
   mRotation = rotation;
}

GameBase* CameraShape::findTrackableObject(const char* name) { return dynamic_cast<GameBase*>(Sim::findObject(name)); }

void CameraShape::unlinkTracked(SceneObject* old)
{
   if (!old)
      return;
   // The process order is cleared only if it still points at the old object, so an order set since
   // then for another object survives.
   if (getProcessAfter() == old)
      clearProcessAfter();
   clearNotify(old);
}

void CameraShape::linkTracked(SceneObject* object)
{
   if (!object)
      return;
   // A scene object that is no GameBase gets the delete notice but no place in the process order.
   if (GameBase* game = dynamic_cast<GameBase*>(object))
      processAfter(game);
   deleteNotify(object);
}

void TrackingCamera::onDeleteNotify(SimObject* object)
{
   Parent::onDeleteNotify(object);
   if (object == mTrackedObject)
      mTrackedObject = nullptr;
}
