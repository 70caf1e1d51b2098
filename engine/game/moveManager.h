// Moves: one tick of the player's input (movement on three axes, rotation
// on three axes, free look and six triggers), built each client tick from
// the "mv*" console variables, quantised so that both ends compute with the
// same values, and sent in every packet until the server has used it.
//
// Concepts:
// - The record's layout (64 bytes) is stored in demo files as is.
// - Quantisation: angles to 16 bits (q = angle x 65536 / 2 pi, rebuilt in
//   [-pi, pi)); axes to 0..32 (rebuilt as (q - 16) / 16, so -1..1).
// - A trigger is set while its counter ("mvTriggerCount%d") is odd, or once
//   when it went from even to a different even value between two moves.
//
// Rules: main thread only.
#pragma once

#include "platform/types.h"

class BitStream;

struct Move
{
   S32 px = 16;
   S32 py = 16;
   S32 pz = 16;
   U32 pyaw = 0;
   U32 ppitch = 0;
   U32 proll = 0;
   F32 x = 0;
   F32 y = 0;
   F32 z = 0;
   F32 yaw = 0;
   F32 pitch = 0;
   F32 roll = 0;
   U32 id = 0;
   U32 sendCount = 0;
   bool freeLook = false;
   bool trigger[6] = {};
   U8 padding = 0;

   static constexpr U32 TriggerCount = 6;
   static constexpr U32 AngleBits = 16;
   static constexpr U32 AxisBits = 6;

   /// Quantises, then rebuilds the floats from the quantised values.
   void clamp();
   /// Rebuilds the floats from the quantised values.
   void unclamp();
   void pack(BitStream* stream) const;
   /// Reads what pack wrote (absent angles are 0); rebuilds the floats.
   void unpack(BitStream* stream);
};
static_assert(sizeof(Move) == 64, "the move record is part of the demo file format");

extern const Move NullMove;

/// The console variables moves are built from.
struct MoveManager
{
   static F32 mForwardAction, mBackwardAction, mUpAction, mDownAction, mLeftAction, mRightAction;
   static bool mFreeLook;
   static F32 mPitch, mYaw, mRoll;
   static F32 mPitchUpSpeed, mPitchDownSpeed, mYawLeftSpeed, mYawRightSpeed, mRollLeftSpeed, mRollRightSpeed;
   static U32 mTriggerCount[Move::TriggerCount];
   /// Registers "mvForwardAction" ... "mvTriggerCount5".
   static void init();
};
