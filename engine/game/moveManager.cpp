/*
 * Reduces a player's move to small integers for the network and exposes the raw input values to
 * scripts. clamp turns the float angles and axes into integers and then sets the floats back from
 * them; pack sends the integers and buttons, and unpack rebuilds the floats the same way, so both
 * ends work with the same rounded values. clamp therefore has to run before pack. The input values
 * are static, one set for the program, and init binds them to console variables.
 */
#include "game/moveManager.h"

#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"

const Move NullMove;

F32 MoveManager::mForwardAction = 0;
F32 MoveManager::mBackwardAction = 0;
F32 MoveManager::mUpAction = 0;
F32 MoveManager::mDownAction = 0;
F32 MoveManager::mLeftAction = 0;
F32 MoveManager::mRightAction = 0;
bool MoveManager::mFreeLook = false;
F32 MoveManager::mPitch = 0;
F32 MoveManager::mYaw = 0;
F32 MoveManager::mRoll = 0;
F32 MoveManager::mPitchUpSpeed = 0;
F32 MoveManager::mPitchDownSpeed = 0;
F32 MoveManager::mYawLeftSpeed = 0;
F32 MoveManager::mYawRightSpeed = 0;
F32 MoveManager::mRollLeftSpeed = 0;
F32 MoveManager::mRollRightSpeed = 0;
U32 MoveManager::mTriggerCount[Move::TriggerCount] = {};

namespace
{
constexpr F64 AngleToQuantum = 10430.378350470453; // 65536 / 2 pi
constexpr F64 QuantumToAngle = 9.587379924285257e-05; // 2 pi / 65536

U32 quantiseAngle(F32 angle)
{
   const F64 scaled = F64(angle) * AngleToQuantum;
   // A value outside the signed 16-bit range (or NaN) does not fit.
   const S32 q = (scaled > -32769.0 && scaled < 32768.0) ? S32(scaled) : -32768;
   return U32(U16(S16(q)));
}

F32 angleOf(U32 q) { return F32(F64(S16(U16(q))) * QuantumToAngle); }

// Maps -1..1 to 0..32 with 16 as rest, in steps of 1/16: 0.5 gives 24 and comes back as 0.5, while
// 0.99 gives 31.84, cut to 31, and comes back as 0.9375.
S32 quantiseAxis(F32 value)
{
   if (value < -1)
      return 0;
   if (value > 1)
      return 32;
   // NaN fails both earlier comparisons and this one, so it is caught here before the integer
   // cast, which is undefined for it.
   if (!(value >= -1))
      return 16; // NaN: no movement
   return S32((value + 1) * 16);
}

F32 axisOf(S32 q) { return F32(q - 16) * 0.0625f; }
} // namespace

void Move::clamp()
{
   pyaw = quantiseAngle(yaw);
   ppitch = quantiseAngle(pitch);
   proll = quantiseAngle(roll);
   px = quantiseAxis(x);
   py = quantiseAxis(y);
   pz = quantiseAxis(z);
   unclamp();
}

void Move::unclamp()
{
   yaw = angleOf(pyaw);
   pitch = angleOf(ppitch);
   roll = angleOf(proll);
   x = axisOf(px);
   y = axisOf(py);
   z = axisOf(pz);
}

void Move::pack(BitStream* stream) const
{
   if (stream->writeFlag(pyaw != 0))
      stream->writeInt(S32(pyaw), AngleBits);
   if (stream->writeFlag(ppitch != 0))
      stream->writeInt(S32(ppitch), AngleBits);
   if (stream->writeFlag(proll != 0))
      stream->writeInt(S32(proll), AngleBits);
   stream->writeInt(px, AxisBits);
   stream->writeInt(py, AxisBits);
   stream->writeInt(pz, AxisBits);
   stream->writeFlag(freeLook);
   for (bool down : trigger)
      stream->writeFlag(down);
}

void Move::unpack(BitStream* stream)
{
   // An absent angle is set to 0 rather than left alone, so a reused Move keeps no angle from the
   // previous packet.
   pyaw = stream->readFlag() ? U32(stream->readInt(AngleBits)) : 0;
   ppitch = stream->readFlag() ? U32(stream->readInt(AngleBits)) : 0;
   proll = stream->readFlag() ? U32(stream->readInt(AngleBits)) : 0;
   px = stream->readInt(AxisBits);
   py = stream->readInt(AxisBits);
   pz = stream->readInt(AxisBits);
   freeLook = stream->readFlag();
   for (bool& down : trigger)
      down = stream->readFlag();
   unclamp();
}

void MoveManager::init()
{
   Con::addVariable("mvForwardAction", TypeF32, &mForwardAction);
   Con::addVariable("mvBackwardAction", TypeF32, &mBackwardAction);
   Con::addVariable("mvUpAction", TypeF32, &mUpAction);
   Con::addVariable("mvDownAction", TypeF32, &mDownAction);
   Con::addVariable("mvLeftAction", TypeF32, &mLeftAction);
   Con::addVariable("mvRightAction", TypeF32, &mRightAction);
   Con::addVariable("mvFreeLook", TypeBool, &mFreeLook);
   Con::addVariable("mvPitch", TypeF32, &mPitch);
   Con::addVariable("mvYaw", TypeF32, &mYaw);
   Con::addVariable("mvRoll", TypeF32, &mRoll);
   Con::addVariable("mvPitchUpSpeed", TypeF32, &mPitchUpSpeed);
   Con::addVariable("mvPitchDownSpeed", TypeF32, &mPitchDownSpeed);
   Con::addVariable("mvYawLeftSpeed", TypeF32, &mYawLeftSpeed);
   Con::addVariable("mvYawRightSpeed", TypeF32, &mYawRightSpeed);
   Con::addVariable("mvRollLeftSpeed", TypeF32, &mRollLeftSpeed);
   Con::addVariable("mvRollRightSpeed", TypeF32, &mRollRightSpeed);
   for (U32 i = 0; i < Move::TriggerCount; i++)
   {
      // Long enough for any index: 14 letters, up to 10 digits and the terminator make 25.
      char name[32];
      std::snprintf(name, sizeof(name), "mvTriggerCount%u", i);
      Con::addVariable(name, TypeS32, &mTriggerCount[i]);
   }
}
