/*
 * Flies a camera along a spline of at most MaxNodes knots, driven by script calls and copied to
 * clients through ghost updates. Knots have running numbers that stay with them as others are
 * added or dropped, and mPosition is measured in those numbers; firstNode() is taken off before
 * the spline is asked. Each tick advance moves mPosition and transformAt turns it into a
 * placement, while interpolateTick blends between the last two ticks. mNodeCount must equal the
 * spline's size, and mNodeBase must change together with the front knot. Script operations set
 * mask bits, which pick the parts packUpdate sends.
 */
#include "game/pathCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "game/shapeBaseText.h"
#include "net/netConnection.h"

IMPLEMENT_CO_DATABLOCK_V1(PathCameraData);
IMPLEMENT_CO_NETOBJECT_V1(PathCamera);

namespace
{
constexpr F32 StartHeight = 700.0f;
constexpr F32 DefaultKnotSpeed = 1.0f;
/// Knot numbers beyond this lose their whole-number steps in a float position.
constexpr S32 MaxNodeBase = 1 << 24;

/// The whole knot number of a position (toward zero), as a float.
F32 wholeNode(F32 position) { return std::trunc(position); }

bool isFiniteKnot(const CameraSpline::Knot& knot)
{
   const QuaternionF& q = knot.rotation;
   return CameraShape::isFinite(knot.position) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) &&
          std::isfinite(q.w) && std::isfinite(knot.speed);
}

/// A raw 32-bit float, 0 when the stream has run out.
F32 readRawFloat(BitStream* stream)
{
   F32 value = 0;
   stream->read(&value);
   return value;
}
} // namespace

PathCamera::PathCamera()
{
   // Ghosted only while the mission editor makes it so.
   mNetFlags &= ~(Ghostable | ScopeAlways);
   Matrix4F start;
   start.setPosition({0, 0, StartHeight});
   SceneObject::setTransform(start);
}

bool PathCamera::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Gives a camera without knots one at its present place, so ticks have something to evaluate.
   // Knots set before this point are kept.
   if (mNodeCount == 0)
   {
      mSpline.removeAll();
      QuaternionF rotation;
      rotation.fromMatrix(getTransform());
      mSpline.pushBack(new CameraSpline::Knot(getPosition(), rotation, DefaultKnotSpeed));
      mNodeCount = 1;
   }
   return true;
}

bool PathCamera::onNewDataBlock(GameBaseData* dataBlock)
{
   // A datablock of another class casts to null and is refused. The script callback runs only
   // after the parent has accepted the block.
   mPathData = dynamic_cast<PathCameraData*>(dataBlock);
   if (!mPathData || !Parent::onNewDataBlock(dataBlock))
      return false;
   scriptOnNewDataBlock();
   return true;
}

// ---- placement ---------------------------------------------------------------------------------

Matrix4F PathCamera::transformAt(F32 position)
{
   CameraSpline::Knot knot;
   // The spline counts from 0: with the first knot numbered 5, position 6.5 is asked for as 1.5.
   mSpline.value(position - firstNode(), &knot);
   Matrix4F matrix;
   knot.rotation.toMatrix(matrix);
   matrix.setPosition(knot.position);
   return matrix;
}

void PathCamera::getCameraTransform(F32*, Matrix4F* matrix) { getRenderEyeTransform(matrix); }

// ---- ticks -------------------------------------------------------------------------------------

void PathCamera::advance(S32 milliseconds)
{
   const F32 old = mPosition;
   if (mState == Forward || mState == Backward)
   {
      const bool forward = mState == Forward;
      const F32 t = mSpline.advanceTime(old - firstNode(), forward ? milliseconds : -milliseconds);
      // Stops at the end knots: with four knots numbered from 2, a time of 3.4 is cut to 3 and
      // gives position 5. The state stays Forward or Backward there, so the camera moves on once a
      // knot is added beyond the end.
      const F32 next = (forward ? std::min(t, F32(mNodeCount - 1)) : std::max(t, 0.0f)) + firstNode();
      // Reaching or passing the target in the direction of travel puts the camera exactly on it
      // and ends the move.
      if (mTargetSet && (forward ? next >= mTarget : next <= mTarget))
      {
         mPosition = mTarget;
         mTargetSet = false;
         mState = Stop;
      }
      else
         mPosition = next;
   }
   mPositionAtTick = mPosition;
   // Points back from the new position to the old, as interpolateTick expects: from 2.0 to 2.1, a
   // delta of 1 draws 2.0, 0.5 draws 2.05 and 0 draws 2.1.
   mPositionDelta = old - mPosition;
   // Compares whole knot numbers, so a tick from 2.9 to 4.1 makes one call, with 4, and none for
   // 3. Going back from 3.1 to 2.9 reports 2.
   if (wholeNode(old) != wholeNode(mPosition) && isServerObject())
      scriptCallback("onNode", ShapeBaseText::Int(S32(wholeNode(mPosition))));
}

void PathCamera::processTick(const Move* move)
{
   Parent::processTick(move);
   if (mSpline.isEmpty())
      return;
   advance(TickMs);
   SceneObject::setTransform(transformAt(mPosition));
}

void PathCamera::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   if (mSpline.isEmpty())
      return;
   SceneObject::setRenderTransform(transformAt(mPositionAtTick + delta * mPositionDelta));
}

// ---- script operations -------------------------------------------------------------------------

void PathCamera::setPathPosition(F32 position)
{
   // An infinity or NaN is replaced here, because NaN would not be caught by the comparisons of
   // min and max.
   if (!std::isfinite(position))
      position = firstNode();
   // The lower bound wins when the window is empty.
   mPosition = std::max(std::min(position, lastNode()), firstNode());
   // Moves the object at once instead of waiting for the next tick.
   if (!mSpline.isEmpty())
      SceneObject::setTransform(transformAt(mPosition));
   setMaskBits(PositionMask);
}

void PathCamera::setTarget(F32 target)
{
   // The target is not limited to the present knots. With target 10 and a last knot of 5, the
   // camera waits at 5, still in Forward, and goes on as further knots are pushed.
   mTarget = target;
   if (target > mPosition)
   {
      mTargetSet = true;
      mState = Forward;
   }
   else if (target < mPosition)
   {
      mTargetSet = true;
      mState = Backward;
   }
   else
   {
      mTargetSet = false;
      mState = Stop;
   }
   setMaskBits(StateMask);
}

void PathCamera::setState(S32 state)
{
   mState = state;
   setMaskBits(StateMask);
}

S32 PathCamera::stateFromText(const char* text)
{
   // Case is ignored, and a text matching neither word means Stop.
   if (!dStrcasecmp(text, "forward"))
      return Forward;
   if (!dStrcasecmp(text, "backward"))
      return Backward;
   return Stop;
}

void PathCamera::reset(F32 speed)
{
   CameraSpline::Knot* knot = new CameraSpline::Knot;
   // Samples the current view into the new knot. This must come before removeAll, which takes away
   // the knots it is worked out from.
   if (!mSpline.isEmpty())
      mSpline.value(mPosition - firstNode(), knot);
   // A speed of 0 keeps the speed sampled from the path.
   if (speed != 0)
      knot->speed = speed;
   mSpline.removeAll();
   mSpline.pushBack(knot);
   mNodeCount = 1;
   // Numbering starts again at 0 with the single knot left, and the camera stands on it.
   mNodeBase = 0;
   mPosition = 0;
   mTargetSet = false;
   mState = Forward;
   setMaskBits(StateMask);
}

void PathCamera::pushBack(CameraSpline::Knot* knot)
{
   // A full window loses its front knot. Raising the base by one keeps the other knots' numbers:
   // if the first was 0, it is now 1. removeKnot hands the knot back, so it is deleted here.
   if (mNodeCount == MaxNodes)
   {
      delete mSpline.removeKnot(mSpline.front());
      mNodeBase++;
   }
   else
      mNodeCount++;
   mSpline.pushBack(knot);
   setMaskBits(KnotWindowMask);
   // The camera may have stood before the new first knot. Left there, it would ask the spline for
   // a negative time.
   if (mPosition < firstNode())
   {
      mPosition = firstNode();
      setMaskBits(PositionMask);
   }
}

void PathCamera::pushFront(CameraSpline::Knot* knot)
{
   if (mNodeCount == MaxNodes)
      delete mSpline.removeKnot(mSpline.back());
   else
      mNodeCount++;
   // Lowered whether or not the window was full, since the new knot takes the number just below
   // the old first one.
   mNodeBase--;
   mSpline.pushFront(knot);
   setMaskBits(KnotWindowMask);
   // Can only happen when a full window has lost its back knot. With the first knot at 0 and the
   // camera on the last, MaxNodes - 1, the push makes the first -1 and draws the camera back to
   // MaxNodes - 2.
   if (mPosition > firstNode() + F32(MaxNodes - 1))
   {
      mPosition = firstNode() + F32(MaxNodes - 1);
      setMaskBits(PositionMask);
   }
}

void PathCamera::popFront()
{
   // The last knot is never removed, so there is still a place to evaluate.
   if (mNodeCount <= 1)
      return;
   mNodeCount--;
   delete mSpline.removeKnot(mSpline.front());
   // As at a push at 20 knots: the remaining knots keep their numbers.
   mNodeBase++;
   setMaskBits(KnotWindowMask);
   if (mPosition < firstNode())
   {
      mPosition = firstNode();
      setMaskBits(PositionMask);
   }
}

CameraSpline::Knot* PathCamera::knotFromText(const char* transform, const char* speed, const char* type,
                                             const char* path)
{
   // Three numbers of position, three of axis and an angle in radians. Those missing from the text
   // stay 0; with no angle, the rotation is the identity.
   F32 v[7] = {0, 0, 0, 0, 0, 0, 0};
   std::sscanf(transform, "%g %g %g %g %g %g %g", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
   // Axis times sin(angle / 2), the axis taken as given.
   const F32 s = std::sin(v[6] * 0.5f);
   QuaternionF rotation;
   rotation.x = v[3] * s;
   rotation.y = v[4] * s;
   rotation.z = v[5] * s;
   rotation.w = std::cos(v[6] * 0.5f);
   // An unknown type text gives Normal, and below an unknown path text gives Spline.
   CameraSpline::Knot::Type knotType = CameraSpline::Knot::Normal;
   if (!dStrcasecmp(type, "Position Only"))
      knotType = CameraSpline::Knot::PositionOnly;
   else if (!dStrcasecmp(type, "Kink"))
      knotType = CameraSpline::Knot::Kink;
   const CameraSpline::Knot::Path knotPath =
      !dStrcasecmp(path, "Linear") ? CameraSpline::Knot::Linear : CameraSpline::Knot::Spline;
   // The caller owns the new knot until pushBack or pushFront takes it over.
   return new CameraSpline::Knot({v[0], v[1], v[2]}, rotation, F32(dAtof(speed)), knotType, knotPath);
}

// ---- ghost update ------------------------------------------------------------------------------

U32 PathCamera::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retry = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & StateMask))
      stream->writeInt(mState, StateBits);
   if (stream->writeFlag(mask & PositionMask))
      stream->write(mPosition);
   // The second flag is written only when the first is set, so unpackUpdate has to nest its reads
   // the same way. A cleared target is sent as set, then not set.
   if (stream->writeFlag(mask & TargetMask) && stream->writeFlag(mTargetSet))
      stream->write(mTarget);
   if (stream->writeFlag(mask & KnotWindowMask))
      packKnots(stream);
   stream->writeFlag(connection && connection == getControllingClient() && !(mask & InitialUpdateMask));
   return retry;
}

void PathCamera::packKnots(BitStream* stream)
{
   // The reader takes exactly mNodeCount knots while the loop writes as many as the spline holds;
   // if the two differed, everything after would be misread.
   stream->write(mNodeBase);
   stream->write(mNodeCount);
   CameraSpline::Knot* knot = mSpline.front();
   for (S32 i = 0; i < mSpline.size(); i++, knot = knot->next)
   {
      for (F32 value : {knot->position.x, knot->position.y, knot->position.z, knot->rotation.x, knot->rotation.y,
                        knot->rotation.z, knot->rotation.w, knot->speed})
         stream->write(value);
      stream->writeInt(knot->type, KnotTypeBits);
      stream->writeInt(knot->path, KnotPathBits);
   }
}

void PathCamera::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // After an error in the parent's part the stream's place is unknown, so nothing more is read.
   if (NetConnection::getErrorBuffer()[0])
      return;
   if (stream->readFlag())
   {
      const S32 state = stream->readInt(StateBits);
      // The bit field may hold numbers above the last state; these become Stop.
      mState = state > Stop ? Stop : state;
   }
   if (stream->readFlag())
   {
      const F32 position = readRawFloat(stream);
      if (std::isfinite(position))
      {
         // Both positions are set and the delta cleared, so the drawn camera jumps to the new
         // place instead of sweeping over from the old one.
         mPosition = mPositionAtTick = position;
         mPositionDelta = 0;
      }
   }
   if (stream->readFlag())
   {
      mTargetSet = stream->readFlag();
      if (mTargetSet)
      {
         const F32 target = readRawFloat(stream);
         if (std::isfinite(target))
            mTarget = target;
         else
            mTargetSet = false;
      }
   }
   // Only a bad base or count stops the reading here. Unusable knots are dropped, but reading goes
   // on.
   if (stream->readFlag() && !unpackKnots(stream))
      return;
   // Whether this end controls the camera: nothing depends on it.
   stream->readFlag();
}

bool PathCamera::unpackKnots(BitStream* stream)
{
   S32 nodeBase = 0, nodeCount = 0;
   stream->read(&nodeBase);
   stream->read(&nodeCount);
   if (nodeCount < 1 || nodeCount > MaxNodes || nodeBase < -MaxNodeBase || nodeBase > MaxNodeBase)
   {
      // The block's length is unknown: the rest of the packet cannot be read.
      NetConnection::setLastError("Invalid packet (path camera knots).");
      return false;
   }
   // Read into a local array first, so the live path stays as it was until the whole block has
   // been checked.
   CameraSpline::Knot knots[MaxNodes];
   bool usable = true;
   for (S32 i = 0; i < nodeCount; i++)
   {
      CameraSpline::Knot& knot = knots[i];
      // A braced list is evaluated from left to right, so x, y and z leave the stream in the order
      // they were written.
      knot.position = {readRawFloat(stream), readRawFloat(stream), readRawFloat(stream)};
      knot.rotation.x = readRawFloat(stream);
      knot.rotation.y = readRawFloat(stream);
      knot.rotation.z = readRawFloat(stream);
      knot.rotation.w = readRawFloat(stream);
      knot.speed = readRawFloat(stream);
      const S32 type = stream->readInt(KnotTypeBits);
      knot.path = CameraSpline::Knot::Path(stream->readInt(KnotPathBits));
      // A bad knot does not end the loop: the rest must still be read to reach the data that
      // follows.
      usable = usable && type <= CameraSpline::Knot::Kink && isFiniteKnot(knot);
      knot.type = CameraSpline::Knot::Type(type);
   }
   // The error flag is tested as well because floats read past the end come back as 0, which
   // passes for finite. The block is then ignored whole and the old path kept.
   if (!usable || stream->getErrorFlag())
      return true;
   // Knots, base and count change together, so positions keep referring to the right knots.
   mSpline.setKnots(knots, nodeCount);
   mNodeBase = nodeBase;
   mNodeCount = nodeCount;
   return true;
}

// ---- script methods ----------------------------------------------------------------------------

ConsoleMethod(PathCamera, setPosition, void, 3, 3, "") { object->setPathPosition(F32(dAtof(argv[2]))); }

ConsoleMethod(PathCamera, setTarget, void, 3, 3, "") { object->setTarget(F32(dAtof(argv[2]))); }

ConsoleMethod(PathCamera, setState, void, 3, 3, "") { object->setState(PathCamera::stateFromText(argv[2])); }

// Without an argument the speed is 1; an explicit 0 keeps the speed the path has at that point.
ConsoleMethod(PathCamera, reset, void, 2, 3, "") { object->reset(argc > 2 ? F32(dAtof(argv[2])) : 1.0f); }

ConsoleMethod(PathCamera, pushBack, void, 6, 6, "")
{
   object->pushBack(PathCamera::knotFromText(argv[2], argv[3], argv[4], argv[5]));
}

ConsoleMethod(PathCamera, pushFront, void, 6, 6, "")
{
   object->pushFront(PathCamera::knotFromText(argv[2], argv[3], argv[4], argv[5]));
}

ConsoleMethod(PathCamera, popFront, void, 2, 2, "") { object->popFront(); }
