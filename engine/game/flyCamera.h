// FlyCamera: a free camera driven by its controlling client's moves. In fly
// mode it flies along its own axes at $Camera::movementSpeed (doubled while
// the first or second trigger is held); in orbit mode it circles a point
// taken from an object, the forward axis changing its distance. The moves'
// yaw and pitch turn it; pitch stops at about 80 degrees either way.
// FlyCameraData is its data block; it adds nothing to ShapeBaseData.
//
// Concepts:
// - One tick is 0.032 s: at the default speed a full forward move covers
//   1.28 units (2.56 with a trigger held), and in orbit mode shortens the
//   distance by 1.28, down to the minimum distance (no upper bound).
// - The orbit point is fixed when orbit mode starts (1.5 times the length
//   of the object box's maximum corner away); the camera is ticked after
//   the object and falls back to fly mode when the object is deleted.
// - Its control data is a single set flag; a ghost over the local
//   connection takes its server object's transform between ticks, a remote
//   ghost keeps the place its own ticks gave it.
//
// Rules: main thread only. Mode changes are taken on the server only.
#pragma once

#include "game/cameraShape.h"

class FlyCameraData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(FlyCameraData);
};

class FlyCamera : public CameraShape
{
   typedef CameraShape Parent;

public:
   enum Mode : S32
   {
      FlyMode = 0,
      OrbitMode = 1,
   };

   /// Pitch stops here either way (radians, about 80 degrees).
   static constexpr F32 MaxPitch = 1.3962f;
   static constexpr F32 OrbitDistanceFactor = 1.5f;

   FlyCamera();

   // ---- ShapeBase ----
   void onDeleteNotify(SimObject* object) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void interpolateTick(F32 delta) override;
   void writePacketData(GameConnection* connection, BitStream* stream) override;
   void readPacketData(GameConnection* connection, BitStream* stream) override;

   // ---- modes ----
   /// Circles the object's position, turned towards it from where it stands.
   void setOrbitMode(SceneObject* object, F32 minDistance);
   void setFlyMode();

   S32 getMode() const { return mMode; }
   SceneObject* getOrbitObject() const { return mOrbitObject; }
   F32 getOrbitDistance() const { return mOrbitDistance; }
   F32 getMinOrbitDistance() const { return mMinOrbitDistance; }
   const Point3F& getOrbitPoint() const { return mOrbitPoint; }

   DECLARE_CONOBJECT(FlyCamera);

private:
   FlyCameraData* mFlyData = nullptr;
   S32 mMode = FlyMode;
   SimObjectPtr<SceneObject> mOrbitObject;
   F32 mMinOrbitDistance = 0;
   F32 mOrbitDistance = 0;
   Point3F mOrbitPoint;
};
