// Key-letter animation, shared by fxLight (game/fxLight.h) and fxSunLight
// (game/fxSunLight.h): a value animated over a period is a string of
// letters "A" to "Z" (either case) standing for 0 to 25, played at
// (length - 1) / period key positions a second, so "A" gives the channel's
// minimum and "Z" its maximum.
//
// Rules: a period that is not above 0 plays as MinPeriod (a channel's time
// must wrap); a key position past the end of a key string reads its last
// letter (separate colour keys share the positions of the red ones).
#pragma once

#include "platform/types.h"

namespace LightKeys
{
constexpr F32 MinPeriod = 0.1f;
/// 25 x 0.04 = 1: "Z" reaches the maximum.
constexpr F32 KeyFactor = 0.04f;

/// Where a step landed: keys i and j, f of the way from i to j.
struct Position
{
   U32 i = 0;
   U32 j = 0;
   F32 f = 0;
};

/// One animated value's clock.
struct Channel
{
   F32 time = 0;
   /// Key positions a second.
   F32 rate = 0;

   /// Time 0 and the rate of keys over period.
   void reset(U32 keyLength, F32 period);
   /// Advances by dt, wrapped into period; lerp off lands on whole keys.
   Position step(F32 dt, F32 period, bool lerp);
};

/// A letter's value: "A" (or "a") 0 to "Z" 25; anything else 0.
U32 letterValue(char letter);
/// The period a channel plays (MinPeriod for one not above 0).
F32 playedPeriod(F32 period);
/// min + (max - min) x 0.04 x the keys interpolated at at; false, out
/// unchanged, for empty keys.
bool keyValue(const char* keys, U32 length, const Position& at, F32 min, F32 max, F32* out);
} // namespace LightKeys
