// PlanarCamera: a tracking camera that lives on a plane of the world. Each
// tick it casts a ray from a look point near the tracked object along a
// fixed direction, stands where the ray meets its data block's plane and
// looks back at the look point. PlanarCameraData holds the look-point
// offset, the ray and the plane.
//
// Concepts:
// - The ray runs 1000 ray lengths from the look point; a ray parallel to
//   the plane, or one that meets it behind the look point or beyond that
//   length, leaves the camera where it stands.
// - Sides: the server ticks it; the controlling client's ghost gets its
//   place and its tracked object through the control data and runs the
//   same tick, drawn between ticks; every other client's ghost moves only
//   by the ghost update (PlacementMask, set whenever a tick places it).
// - A peer's update and control data are checked: a non-finite position or
//   facing drops its block, and the tracked object's ghost index resolves
//   only to a GameBase ghost, else to none.
//
// Rules: main thread only. A steady tick allocates nothing.
#pragma once

#include "game/cameraShape.h"
#include "math/mPlane.h"

class PlanarCameraData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   PlanarCameraData();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// Refuses a non-finite offset, ray or plane.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;
   static void initPersistFields();
   DECLARE_CONOBJECT(PlanarCameraData);

   Point3F targetOffset{0, 0, 0};
   Point3F ray{0, 1, 1};
   /// Points x with normal . x + d = 0; by default the plane z = 10.
   PlaneF plane;
};

class PlanarCamera : public TrackingCamera
{
   typedef TrackingCamera Parent;

public:
   static constexpr U32 PlacementMask = 0x100000;
   /// How many ray lengths the ray runs from the look point.
   static constexpr F32 RayLength = 1000.0f;

   PlanarCamera();

   // ---- ShapeBase ----
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void interpolateTick(F32 delta) override;
   void writePacketData(GameConnection* connection, BitStream* stream) override;
   void readPacketData(GameConnection* connection, BitStream* stream) override;

   // ---- tracking ----
   /// Where the ray from the look point meets the plane; false when it does not.
   bool findPlanePoint(const Point3F& look, Point3F* point) const;
   const Point3F& getPositionAtTick() const { return mPositionAtTick; }
   const Point3F& getPositionDelta() const { return mPositionDelta; }

   DECLARE_CONOBJECT(PlanarCamera);

private:
   /// A placement read from a peer (position, pitch, yaw); false when not finite.
   bool readPlacement(BitStream* stream);
   void writePlacement(BitStream* stream);

   PlanarCameraData* mPlanarData = nullptr;
   Point3F mPositionAtTick;
   Point3F mPositionDelta;
};
