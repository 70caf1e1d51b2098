/*
 * Places a camera or moves it along a path. Mode, path and time live on the server object, where
 * the script calls change them. Each frame the local ghost's advanceTime calls the server object's
 * advancePath, which adds the time, asks getPathPosition for a place and direction and stores the
 * transform that the ghost then copies. getPathPosition goes through resolvePath, which looks the
 * path up after setFollowMode and restarts its time. A server object's own advanceTime does not
 * advance the path.
 */
#include "game/camera.h"

#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/shapeBaseText.h"
#include "game/simPath.h"
#include "math/mathUtils.h"
#include "sim/pathManager.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(CameraData);
IMPLEMENT_CO_NETOBJECT_V1(Camera);

F32 Camera::smMovementSpeed = Camera::DefaultMovementSpeed;

namespace
{
/// Where a new camera stands.
constexpr F32 StartHeight = 100.0f;

/// The orientation along direction at position.
Matrix4F alongDirection(const Point3F& position, const Point3F& direction)
{
   Matrix4F matrix = orientationFromDirection(direction);
   matrix.setPosition(position);
   return matrix;
}
} // namespace

Camera::Camera()
{
   Matrix4F start;
   start.setPosition({0, 0, StartHeight});
   // The qualified call goes past the override and its server check, so a ghost starts at this
   // height too.
   SceneObject::setTransform(start);
}

void Camera::initPersistFields()
{
   Parent::initPersistFields();
   addField("cutCamOnRangedAttack", TypeBool, Offset(mCutCamOnRangedAttack, Camera));
}

void Camera::consoleInit() { Con::addVariable("Camera::movementSpeed", TypeF32, &smMovementSpeed); }

// ---- placement ---------------------------------------------------------------------------------

void Camera::setTransform(const Matrix4F& matrix)
{
   if (isGhost())
      return;
   setPosition(matrix.getPosition(), rotationOf(matrix));
}

void Camera::setPosition(const Point3F& position, const Point3F& rotation)
{
   if (isServerObject())
      Parent::setPosition(position, rotation);
}

// A single placement: the camera does not follow the object afterwards. With the object at the
// origin facing +y, distance 10 and height 2 put the camera at (0, 10, 2). The height is in both
// points whose difference gives the facing, so the view looks level along -y, over the object's
// origin by 2.
void Camera::lookAt(SceneObject* object, F32 distance, F32 height)
{
   if (!isServerObject() || !object)
      return;
   // Leaves path following first, or the next frame would move the camera back onto its path.
   mMode = StationaryMode;
   const Matrix4F& placement = object->getTransform();
   const Point3F p = placement.getPosition();
   const Point3F up{0, 0, height};
   const Point3F camera = p + placement.getColumn3(1) * distance + up;
   setPosition(camera, lookRotation(camera - (p + up)));
}

void Camera::setStationaryMode()
{
   if (isServerObject())
      mMode = StationaryMode;
}

// ---- paths -------------------------------------------------------------------------------------

void Camera::setFollowMode(S32 pathObjectId)
{
   if (!isServerObject())
      return;
   mPathObjectId = pathObjectId;
   mMode = PathFollowMode;
   // Forgetting the index makes the next evaluation look the path up and reset its time and
   // looping flag. The id is not checked here, and a pause set earlier stays in force.
   mPathIndex = NoPath;
   mReachedEndOfPath = false;
}

S32 Camera::resolvePath()
{
   if (mPathIndex == NoPath)
   {
      Path* path = mPathObjectId < 0 ? nullptr : dynamic_cast<Path*>(Sim::findObject(U32(mPathObjectId)));
      if (!path)
      {
         Con::warnf("Unable to retrieve path %d for dynamic object", mPathObjectId);
         return NoPath;
      }
      mPathIndex = path->getPathId();
      mPathTime = 0;
      mPathLooping = path->mIsLooping;
   }
   // Checked at every use: cleared paths leave the index pointing nowhere.
   if (!gPathManager || U32(mPathIndex) >= gPathManager->getPathCount() ||
       gPathManager->getPathNumWaypoints(U32(mPathIndex)) == 0)
   {
      Con::warnf("Invalid PATH!!!");
      // Resolved again next time: the rejected index is never handed to the manager.
      mPathIndex = NoPath;
      return NoPath;
   }
   return mPathIndex;
}

// False has two meanings. When the path cannot be resolved the outputs are untouched; when a path
// that does not loop has reached its total they hold the end point. advancePath depends on both.
bool Camera::getPathPosition(Point3F* position, Point3F* direction)
{
   const S32 index = resolvePath();
   if (index == NoPath)
      return false;
   const U32 total = gPathManager->getPathTotalTime(U32(index));
   bool ended = false;
   // With a total of 4000 ms, a time of 4100 becomes 100 on a looping path; otherwise it is held
   // at 4000 and counts as ended. Reaching the total exactly is already the end.
   if (mPathLooping)
      // A total of 0 (a path frozen by a second snap) holds the camera at the start.
      mPathTime = total ? mPathTime % total : 0;
   else if (mPathTime >= total)
   {
      mPathTime = total;
      ended = true;
   }
   QuaternionF rotation;
   gPathManager->getPathPosition(U32(index), F64(mPathTime), *position, rotation);
   Matrix4F rotationMatrix;
   rotation.toMatrix(rotationMatrix);
   *direction = rotationMatrix.getColumn3(1);
   mPathPosition = *position;
   return !ended;
}

void Camera::snapToPathPosition()
{
   if (!isServerObject())
      return;
   mPathTime = 0;
   // Right after setFollowMode the index is still NoPath, so the path's times survive the first
   // snap. Once a snap or a rendered frame has resolved the path, the next snap clears them.
   if (mPathIndex != NoPath && gPathManager)
      gPathManager->clearPathTime(U32(mPathIndex));
   Point3F position, direction;
   // With a total of 0, a path that does not loop counts as ended at once, so the camera keeps its
   // present transform here.
   if (getPathPosition(&position, &direction))
      SceneObject::setTransform(alongDirection(position, direction));
   mPathTime = 0;
}

void Camera::advancePath(F32 dt)
{
   if (mMode != PathFollowMode || mPathPaused)
      return;
   // Whole milliseconds only; a frame of no time (or no number) adds nothing.
   const F32 ms = dt * 1000.0f;
   // A frame of 0.0167 s adds 16 ms and drops the rest. The upper bound is 2^32, beyond which the
   // conversion to U32 would be undefined; NaN fails the first comparison.
   if (ms >= 1.0f && ms < 4294967296.0f)
      mPathTime += U32(ms);
   // A path that cannot be resolved leaves the camera where it stands.
   Point3F position = getPosition();
   // These are filled in beforehand because getPathPosition leaves them alone when it finds no
   // path. Such a frame also sets the end flag, as its false is not told apart from a finished
   // path.
   Point3F direction = getTransform().getColumn3(1);
   mReachedEndOfPath = !getPathPosition(&position, &direction);
   SceneObject::setTransform(alongDirection(position, direction));
}

void Camera::advanceTime(F32 dt)
{
   // Skips the shape base's animation: a camera has none.
   GameBase::advanceTime(dt);
   Camera* server = isGhost() ? dynamic_cast<Camera*>(getServerObject()) : nullptr;
   if (!server)
      return;
   // The server object moves first, so the ghost shows this frame's place and not the last one's.
   // The copy uses the scene object's setter because Camera::setTransform returns at once on a
   // ghost.
   server->advancePath(dt);
   SceneObject::setTransform(server->getTransform());
}

// ---- script methods ----------------------------------------------------------------------------

ConsoleMethod(Camera, setStationaryMode, void, 2, 2, "") { object->setStationaryMode(); }

ConsoleMethod(Camera, setFollowMode, void, 3, 4, "")
{
   // A second argument is accepted and ignored.
   object->setFollowMode(dAtoi(argv[2]));
}

ConsoleMethod(Camera, snapToPathPosition, void, 2, 2, "") { object->snapToPathPosition(); }

// The target may be any scene object, not just a player; the other two arguments are distance and
// height.
ConsoleMethod(Camera, setLookAtPlayer, void, 5, 5, "")
{
   SceneObject* target = dynamic_cast<SceneObject*>(Sim::findObject(argv[2]));
   if (!target)
   {
      Con::warnf("Cannot find non-existing object.");
      return;
   }
   object->lookAt(target, F32(dAtof(argv[3])), F32(dAtof(argv[4])));
}

// Answers for the object it is called on. Path following changes the flag on the server object, so
// a ghost keeps its initial true.
ConsoleMethod(Camera, reachedEndOfPath, bool, 2, 2, "") { return object->hasReachedEndOfPath(); }

ConsoleMethod(Camera, getFacingDirection, const char*, 2, 2, "")
{
   return ShapeBaseText::returnVector(object->getTransform().getColumn3(1));
}

ConsoleMethod(Camera, setFacingDirection, void, 3, 3, "") {}

ConsoleMethod(Camera, forceAcquiredOnLoad, void, 2, 2, "") {}
