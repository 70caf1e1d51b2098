// PathCamera: a camera travelling along a CameraSpline of at most 20 knots,
// which scripts feed at either end while it moves. PathCameraData is its
// data block; it adds nothing to ShapeBaseData.
//
// Concepts:
// - Absolute knot numbers: the spline's knots are numbered nodeBase ..
//   nodeBase + nodeCount - 1 and the position is a real number in them, so
//   knots dropped at the front (a push at 20 knots, popFront) raise
//   nodeBase and leave the camera's place on the path unchanged.
// - Each 32 ms tick (server and ghost alike) the camera moves forward or
//   backward at the knots' interpolated speed, stops at an armed target,
//   and on the server calls its data block's "onNode" (camera, node) when
//   the whole knot number under it changes. Between ticks the ghost is
//   drawn between the last two tick positions.
// - The ghost update (only while the mission editor makes it ghostable):
//   the four dirty masks all carry bit 20, so any of them sends the state,
//   the position, the target and the knots together.
// - A peer's update is checked: a knot count outside 1..20 refuses the
//   packet and keeps the old spline; a non-finite position, target or
//   knot, or a knot of an unknown type, drops its part and keeps the old
//   value; a state above 2 means Stop.
//
// Rules: main thread only. The spline always holds at least one knot once
// the camera is added. A steady tick allocates nothing.
#pragma once

#include "game/cameraShape.h"
#include "game/cameraSpline.h"

class PathCameraData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(PathCameraData);
};

class PathCamera : public CameraShape
{
   typedef CameraShape Parent;

public:
   enum State : S32
   {
      Forward = 0,
      Backward = 1,
      Stop = 2,
   };

   enum PathCameraMasks : U32
   {
      KnotWindowMask = 0x100000,
      PositionMask = 0x100001,
      TargetMask = 0x100002,
      StateMask = 0x100003,
   };

   static constexpr S32 MaxNodes = 20;
   static constexpr U32 StateBits = 3;
   static constexpr U32 KnotTypeBits = 2;
   static constexpr U32 KnotPathBits = 1;

   PathCamera();

   // ---- ShapeBase ----
   /// The first knot from the current transform when none was given.
   bool onAdd() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// The whole matrix: its knots' rotations may roll.
   void setTransform(const Matrix4F& matrix) override { SceneObject::setTransform(matrix); }
   void setRenderTransform(const Matrix4F& matrix) override { SceneObject::setRenderTransform(matrix); }
   void processTick(const Move* move) override;
   void interpolateTick(F32 delta) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// The render eye transform.
   void getCameraTransform(F32* positionFactor, Matrix4F* matrix) override;

   // ---- the path ----
   /// Moves by milliseconds in the direction of the state (one tick is 32).
   void advance(S32 milliseconds);
   /// Clamped into the knot window; placed there at once.
   void setPathPosition(F32 position);
   /// Armed ahead of or behind the position (Forward, Backward); equal stops.
   void setTarget(F32 target);
   void setState(S32 state);
   /// One knot at the current place, with speed unless it is 0; back to node 0.
   void reset(F32 speed);
   /// Take ownership of the knot; at 20 knots the other end's knot goes.
   void pushBack(CameraSpline::Knot* knot);
   void pushFront(CameraSpline::Knot* knot);
   /// Drops the front knot (never the last one); nodeBase rises.
   void popFront();

   F32 getPathPosition() const { return mPosition; }
   S32 getState() const { return mState; }
   F32 getTarget() const { return mTarget; }
   bool isTargetSet() const { return mTargetSet; }
   S32 getNodeBase() const { return mNodeBase; }
   S32 getNodeCount() const { return mNodeCount; }
   F32 getPositionAtTick() const { return mPositionAtTick; }
   F32 getPositionDelta() const { return mPositionDelta; }
   CameraSpline& getSpline() { return mSpline; }

   /// "forward", "backward" (any case); anything else is Stop.
   static S32 stateFromText(const char* text);
   /// A knot from the script arguments (transform "x y z ax ay az angle", speed, type, path).
   static CameraSpline::Knot* knotFromText(const char* transform, const char* speed, const char* type,
                                           const char* path);

   DECLARE_CONOBJECT(PathCamera);

private:
   /// The transform at an absolute position.
   Matrix4F transformAt(F32 position);
   F32 firstNode() const { return F32(mNodeBase); }
   F32 lastNode() const { return F32(mNodeBase) + F32(mNodeCount - 1); }
   void packKnots(BitStream* stream);
   /// False (the spline kept) for a block that cannot be used.
   bool unpackKnots(BitStream* stream);

   PathCameraData* mPathData = nullptr;
   CameraSpline mSpline;
   F32 mPositionAtTick = 0;
   F32 mPositionDelta = 0;
   S32 mNodeBase = 0;
   S32 mNodeCount = 0;
   F32 mPosition = 0;
   S32 mState = Forward;
   F32 mTarget = 0;
   bool mTargetSet = false;
};
