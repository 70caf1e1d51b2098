// FollowCamera: the game's gameplay camera. It keeps the offset ray from a
// look point tied to the tracked object (normally the player's character),
// optionally held inside an axis-aligned box of the world, and looks back
// at that point. The scripts store it in the client connection's field
// "Camera"; the presentation manager asks it for its place (updateFollow)
// when it hands over from a level introduction.
// FollowCameraData holds the offsets and the box.
//
// Concepts:
// - Look point l = tracked object's render position + targetOffset; camera
//   at l + ray, clamped into [minExtent, maxExtent] when hasExtents (the
//   minimum wins where they cross).
// - Facing: the direction from the look point to the camera. While the box
//   presses the camera (the clamp moved it) it keeps the facing it had
//   when it first touched the box; a fresh camera takes the clamped
//   direction itself. A facing restored from a save game counts as
//   acquired after forceAcquiredOnLoad.
// - The ghost over the local connection drives it every frame: it updates
//   its server object and copies the server object's transform. It is
//   ticked after the tracked object and stops, keeping its place, when
//   that object is deleted.
//
// Rules: main thread only. A steady frame allocates nothing.
#pragma once

#include "game/cameraShape.h"

class FollowCameraData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   FollowCameraData();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// Refuses non-finite offsets and extents.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   static void initPersistFields();
   DECLARE_CONOBJECT(FollowCameraData);

   Point3F targetOffset{0, 0, 0};
   Point3F ray{0, 1, 1};
   bool hasExtents = false;
   Point3F minExtent{-1000, -1000, -1000};
   Point3F maxExtent{1000, 1000, 1000};
};

class FollowCamera : public TrackingCamera
{
   typedef TrackingCamera Parent;

public:
   FollowCamera();

   // ---- ShapeBase ----
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// The local ghost runs its server object's follow and takes its transform.
   void advanceTime(F32 dt) override;

   // ---- following ----
   /// The camera's place for the tracked object's current position.
   void updateFollow();
   const Point3F& getFacing() const { return mFacing; }
   void setFacing(const Point3F& facing) { mFacing = facing; }
   bool isFacingAcquired() const { return mFacingAcquired; }
   /// Marks the facing acquired, here and on the local client's ghost.
   void forceAcquiredOnLoad();

   DECLARE_CONOBJECT(FollowCamera);

private:
   FollowCameraData* mFollowData = nullptr;
   Point3F mFacing{0, 1, 0};
   bool mFacingAcquired = false;
};
