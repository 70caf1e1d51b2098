// RigidShape's networking: the ghost update and the control packet, the
// client's prediction, warping and interpolation, and its camera.
#include <algorithm>
#include <cmath>

#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/rigidShape.h"
#include "net/netConnection.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// Half the 0.032 s tick: the warp's speed is the mean of two speeds.
constexpr F32 HalfTick = 0.016f;
/// Body values a peer sends are refused past this size: the simulation
/// would overflow them into infinities.
constexpr F32 MaxBodyValue = 1.0e7f;

// Writes ten floats: the orientation, then the linear and angular momentum. Origin and rest flag
// stay with the callers, because the ghost update compresses the origin while the control packet
// sends it in full.
void writeBody(BitStream* stream, const RigidBody& body)
{
   for (F32 f : {body.orientation.x, body.orientation.y, body.orientation.z, body.orientation.w})
      stream->write(f);
   for (const Point3F* p : {&body.linearMomentum, &body.angularMomentum})
      for (U32 c = 0; c < 3; c++)
         stream->write((*p)[c]);
}

// Must read in the order writeBody writes. The values are unchecked here, so both callers read
// into a copy and pass it to acceptBody before the shape's own body changes.
void readBody(BitStream* stream, RigidBody& body)
{
   for (F32* f : {&body.orientation.x, &body.orientation.y, &body.orientation.z, &body.orientation.w})
      stream->read(f);
   for (Point3F* p : {&body.linearMomentum, &body.angularMomentum})
      for (U32 c = 0; c < 3; c++)
         stream->read(&(*p)[c]);
}

// The limit holds for each component, not for the vector's length.
bool withinBounds(const Point3F& p)
{
   return mAllFinite(&p.x, 3) && std::fabs(p.x) <= MaxBodyValue && std::fabs(p.y) <= MaxBodyValue &&
          std::fabs(p.z) <= MaxBodyValue;
}
} // namespace

bool RigidShape::acceptBody(RigidBody& body)
{
   // The quaternion needs no size limit, only finite parts, since normalizing brings it to unit
   // length. The body passed in is changed by that, so callers must take the orientation from it
   // afterwards.
   QuaternionF& q = body.orientation;
   if (!withinBounds(body.origin) || !withinBounds(body.linearMomentum) || !withinBounds(body.angularMomentum) ||
       !mAllFinite(&q.x, 4))
      return false;
   // A zero quaternion becomes the identity; any other is made a rotation.
   q.normalize();
   return true;
}

// ---- the ghost update ------------------------------------------------------------------------------------

U32 RigidShape::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // The controlling client has the body from the control packet.
   if (stream->writeFlag(static_cast<NetConnection*>(getControllingClient()) == connection &&
                         !(mask & InitialUpdateMask)))
      return remaining;
   // The move goes out whatever the mask says: the ghost predicts from it between position
   // updates.
   mDelta.move.pack(stream);
   if (stream->writeFlag(mask & PositionMask))
   {
      stream->writeCompressedPoint(mRigid.origin);
      writeBody(stream, mRigid);
      stream->writeFlag(mRigid.atRest);
   }
   if (stream->writeFlag(mask & FreezeMask))
      stream->writeFlag(mFrozen);
   return remaining;
}

void RigidShape::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   // An error from the parent leaves the read position unreliable, so nothing more is read.
   // Otherwise the flag tells that this client controls the shape and that no body follows.
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getErrorBuffer()[0] || stream->readFlag())
      return;
   Move move;
   move.unpack(stream);
   // Everything is read into locals first; a refused update leaves the move, the body and the
   // frozen flag as they were.
   RigidBody body = mRigid;
   const bool placed = stream->readFlag();
   if (placed)
   {
      stream->readCompressedPoint(&body.origin);
      readBody(stream, body);
      body.atRest = stream->readFlag();
   }
   const bool freezeBlock = stream->readFlag();
   const bool frozen = freezeBlock && stream->readFlag();
   if (stream->getErrorFlag() || (placed && !acceptBody(body)))
   {
      NetConnection::setLastError("Invalid packet (rigid shape).");
      return;
   }
   mDelta.move = move;
   if (placed)
   {
      mPredictionTicks = PredictionTicks;
      // The speed has to be taken before updateVelocities replaces the velocity, because setUpWarp
      // averages the old and the new speed.
      const F32 speedBefore = mRigid.linearVelocity.len();
      mDelta.warpRot[0] = mRigid.orientation;
      mRigid.origin = body.origin;
      mRigid.orientation = body.orientation;
      mRigid.linearMomentum = body.linearMomentum;
      mRigid.angularMomentum = body.angularMomentum;
      mRigid.atRest = body.atRest;
      // Only momenta travel, so the velocities are derived from them here.
      mRigid.updateVelocities();
      if (isProperlyAdded())
         setUpWarp(speedBefore);
      else
      {
         // Before the object is added nothing has been drawn that could be blended from: start and
         // end of the tick coincide and the object is placed directly.
         mDelta.dt = 0;
         mDelta.pos = mRigid.origin;
         mDelta.posVec = {};
         mDelta.rot[0] = mDelta.rot[1] = mRigid.orientation;
         mDelta.warpCount = mDelta.warpTicks = 0;
         placeObject(mRigid.orientation, mRigid.origin);
      }
   }
   if (freezeBlock)
      mFrozen = frozen;
}

// ---- warping and interpolation ---------------------------------------------------------------------------

void RigidShape::setUpWarp(F32 speedBefore)
{
   // delta is the part of the current tick still to be drawn, so drawn is where the shape appears
   // right now. The correction starts there and not at the tick's end, which avoids a visible
   // jump.
   const F32 delta = mDelta.dt;
   const Point3F drawn = mDelta.pos + mDelta.posVec * delta;
   mDelta.warpOffset = mRigid.origin - drawn;
   // The mean speed times one tick gives the distance covered per tick, and q is the correction
   // measured in such ticks. At a speed of 10 before and after, covered is 0.32; an offset of 0.5
   // gives q = 1.56, and with delta 0.25 ticks becomes ceil(1.31) + 0.25 = 2.25. A body without
   // speed, or a q above 3, takes delta + 3.
   const F32 covered = (mRigid.linearVelocity.len() + speedBefore) * HalfTick;
   F32 ticks = delta + F32(MaxWarpTicks);
   if (covered != 0)
   {
      const F32 q = mDelta.warpOffset.len() / covered;
      if (q <= delta)
         ticks = delta;
      else if (q <= F32(MaxWarpTicks))
         ticks = std::ceil(q - delta) + delta;
   }
   if (delta != 0)
   {
      // The correction starts inside the current tick, from where the shape is drawn now.
      mDelta.pos = drawn + mDelta.warpOffset * (delta / ticks);
      // posVec is chosen so that pos + posVec * delta is again the drawn point. In the example pos
      // moves 1/9 of the offset (0.25 / 2.25), and the two whole ticks left take 4/9 each, the
      // same rate.
      mDelta.posVec = (drawn - mDelta.pos) * (1.0f / delta);
      QuaternionF now;
      now.slerp(mDelta.rot[1], mDelta.rot[0], delta);
      mDelta.rot[1].slerp(now, mRigid.orientation, delta / ticks);
      // The start rotation is the one from which this delta draws the current one.
      mDelta.rot[0].inverseSlerp(mDelta.rot[1], now, delta);
   }
   mDelta.warpCount = 0;
   // With delta below 1, floor drops the current tick's share, which was handled above. Zero means
   // the correction ends within this tick, and skipping the block also avoids a division by zero.
   mDelta.warpTicks = S32(std::floor(ticks));
   if (mDelta.warpTicks != 0)
   {
      mDelta.warpOffset = (mRigid.origin - mDelta.pos) * (1.0f / F32(mDelta.warpTicks));
      mDelta.warpRot[0] = mDelta.rot[1];
      mDelta.warpRot[1] = mRigid.orientation;
   }
}

void RigidShape::warpTick()
{
   // Needs warpTicks above zero. Counting before the slerp makes three ticks use 1/3, 2/3 and 1,
   // so the last one lands exactly on warpRot[1].
   mDelta.warpCount++;
   mDelta.pos = getTransform().getPosition() + mDelta.warpOffset;
   mDelta.rot[0] = mDelta.rot[1];
   mDelta.rot[1].slerp(mDelta.warpRot[0], mDelta.warpRot[1], F32(mDelta.warpCount) / F32(mDelta.warpTicks));
   placeObject(mDelta.rot[1], mDelta.pos);
   // posVec leads from the tick's end back to its start, hence the minus sign.
   mDelta.posVec = -mDelta.warpOffset;
}

void RigidShape::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   QuaternionF rotation = mDelta.rot[1];
   Point3F position = mDelta.pos;
   // delta runs from 1 down to 0, so it weighs the start of the tick: with pos.x 10, posVec.x -2
   // and delta 0.25 the shape is drawn at 9.5. At 0 the end values are used as they are.
   if (delta != 0)
   {
      rotation.slerp(mDelta.rot[1], mDelta.rot[0], delta);
      position = mDelta.pos + mDelta.posVec * delta;
   }
   Matrix4F matrix;
   rotation.toMatrix(matrix);
   matrix.setPosition(position);
   setRenderTransform(matrix);
   // setUpWarp needs this to find where the shape was last drawn.
   mDelta.dt = delta;
}

void RigidShape::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   // Velocity pushes the offset backwards while decay pulls it to zero. They balance at -velocity
   // * cameraLag / cameraDecay: speed 20, lag 0.1 and decay 2 settle at 1 unit behind.
   mCameraOffset = mCameraOffset - (mCameraOffset * mDataBlock->cameraDecay +
                                    mRigid.linearVelocity * mDataBlock->cameraLag) * dt;
}

// ---- the control packet ----------------------------------------------------------------------------------

void RigidShape::writePacketData(GameConnection* connection, BitStream* stream)
{
   Parent::writePacketData(connection, stream);
   for (U32 c = 0; c < 3; c++)
      stream->write(mRigid.origin[c]);
   writeBody(stream, mRigid);
   stream->writeFlag(mRigid.atRest);
   stream->writeFlag(mContacts.count == 0);
   stream->writeFlag(mFrozen);
   // Compressed points are coded relative to this point, so readPacketData must set the same one;
   // that is why the origin is sent uncompressed.
   stream->setCompressionPoint(mRigid.origin);
}

void RigidShape::readPacketData(GameConnection* connection, BitStream* stream)
{
   Parent::readPacketData(connection, stream);
   RigidBody body = mRigid;
   for (U32 c = 0; c < 3; c++)
      stream->read(&body.origin[c]);
   readBody(stream, body);
   const bool atRest = stream->readFlag();
   const bool noContacts = stream->readFlag();
   const bool frozen = stream->readFlag();
   // The flags are read before this test so that it covers them too; until it passes, mRigid,
   // mContacts and mFrozen stay untouched.
   if (stream->getErrorFlag() || !acceptBody(body))
   {
      NetConnection::setLastError("Invalid packet (rigid shape control).");
      return;
   }
   mRigid.origin = body.origin;
   mRigid.orientation = body.orientation;
   mRigid.linearMomentum = body.linearMomentum;
   mRigid.angularMomentum = body.angularMomentum;
   mRigid.atRest = atRest;
   if (noContacts)
      mContacts.count = 0;
   mRigid.updateWorldInertia();
   mRigid.updateVelocities();
   mFrozen = frozen;
   stream->setCompressionPoint(mRigid.origin);
}

// ---- the camera ------------------------------------------------------------------------------------------

void RigidShape::getCameraParameters(F32* min, F32* max, Point3F* offset, Matrix4F* rotation)
{
   *min = mDataBlock->cameraMinDist;
   *max = mDataBlock->cameraMaxDist;
   *offset = {0, 0, mDataBlock->cameraOffset};
   *rotation = Matrix4F();
}

void RigidShape::orientCamera(const Matrix4F& eye, const Matrix4F& rotation, Matrix4F* matrix)
{
   if (mDataBlock->cameraRoll)
   {
      Parent::orientCamera(eye, rotation, matrix);
      return;
   }
   // Level: the up axis stays in the vertical plane through the eye's forward axis.
   const Point3F forward = eye.getColumn3(1);
   // Forward (0,1,0) gives side (1,0,0) and then up (0,0,1). Both cross products are normalized
   // because a pitched forward axis shortens the first one.
   Point3F side = mCross(forward, {0, 0, 1});
   MathRoutines::normalize3F(side);
   Point3F up = mCross(side, forward);
   MathRoutines::normalize3F(up);
   Matrix4F level;
   level.setColumn3(0, side);
   level.setColumn3(1, forward);
   level.setColumn3(2, up);
   MathRoutines::multiplyMatrices(level, rotation, *matrix);
}
