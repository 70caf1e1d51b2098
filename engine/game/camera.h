// Camera: the game's scripted camera. It stands still (placed by script or
// aimed at an object) or rides a path of the path manager in real time and
// reports when it reached the path's end. The game's level introductions
// use the Camera named "levelIntroCam": the presentation manager puts it
// on a Path of Markers, snaps it to the start, makes it the connection's
// camera and hands over to the gameplay camera at the end.
// CameraData is its data block; it adds nothing to ShapeBaseData.
//
// Concepts:
// - Modes: StationaryMode (moves only when placed) and PathFollowMode
//   (setFollowMode). The path is resolved from its Path object on the first
//   evaluation after setFollowMode; a path that cannot be resolved is
//   resolved again at the next one.
// - Path time: milliseconds along the path, advanced once per rendered
//   frame by the frame's whole milliseconds (shorter frames add nothing).
//   A looping path wraps by its total time (a total of 0 holds the camera
//   at the start); another one stops at its total and reports its end
//   until setFollowMode.
// - The camera sends nothing over the network: a ghost over the local
//   connection advances its server object each frame and copies its
//   transform; a remote ghost stays where it is.
// - A second snapToPathPosition sets the path's total time to 0 in the path
//   manager (what the presentation manager relies on to freeze a replayed
//   intro).
// - $Camera::movementSpeed (40) is bound here; FlyCamera reads it.
//
// Rules: main thread only. Changes of state are taken on the server
// object only; a ghost ignores them.
#pragma once

#include "game/cameraShape.h"

class CameraData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(CameraData);
};

class Camera : public CameraShape
{
   typedef CameraShape Parent;

public:
   enum Mode : S32
   {
      StationaryMode = 0,
      PathFollowMode = 1,
   };

   static constexpr S32 NoPath = -1;
   static constexpr F32 DefaultMovementSpeed = 40.0f;
   /// $Camera::movementSpeed.
   static F32 smMovementSpeed;

   Camera();

   // ---- ShapeBase ----
   /// Server objects only.
   void setTransform(const Matrix4F& matrix) override;
   /// A ghost over the local connection advances its server object along
   /// its path and takes its transform.
   void advanceTime(F32 dt) override;

   // ---- placement and paths ----
   using SceneObject::setPosition;
   /// Server objects only.
   void setPosition(const Point3F& position, const Point3F& rotation);
   /// Stationary, standing distance along the object's forward axis and height above it, facing it.
   void lookAt(SceneObject* object, F32 distance, F32 height);
   void setStationaryMode();
   void setFollowMode(S32 pathObjectId);
   /// Back to the start of the path, facing along it.
   void snapToPathPosition();
   /// True while on the path: the position and forward direction at pathTime.
   bool getPathPosition(Point3F* position, Point3F* direction);
   /// One frame of path following (dt in seconds).
   void advancePath(F32 dt);
   bool hasReachedEndOfPath() const { return mReachedEndOfPath; }
   void setPathPaused(bool paused) { mPathPaused = paused; }
   bool isPathPaused() const { return mPathPaused; }
   S32 getMode() const { return mMode; }
   S32 getPathIndex() const { return mPathIndex; }
   U32 getPathTime() const { return mPathTime; }
   const Point3F& getPathPositionPoint() const { return mPathPosition; }

   static void initPersistFields();
   static void consoleInit();
   DECLARE_CONOBJECT(Camera);

   bool mCutCamOnRangedAttack = false;

private:
   /// The path's manager index, resolving it when needed; NoPath (after
   /// the warning) when it cannot be used.
   S32 resolvePath();

   S32 mMode = StationaryMode;
   S32 mPathIndex = NoPath;
   U32 mPathTime = 0;
   S32 mPathObjectId = NoPath;
   bool mPathLooping = false;
   bool mReachedEndOfPath = true;
   bool mPathPaused = false;
   Point3F mPathPosition;
};
