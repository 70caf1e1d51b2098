/*
 * Plays key-letter strings as animated values: a channel's reset fixes its key rate, each step
 * advances the clock and gives a key position, and keyValue turns that position into a value
 * between min and max. A channel must be reset before it is stepped, or its rate stays 0 and it
 * holds the first key.
 */
#include "game/lightKeys.h"

#include <algorithm>
#include <cmath>

namespace LightKeys
{
U32 letterValue(char letter)
{
   if (letter >= 'A' && letter <= 'Z')
      return U32(letter - 'A');
   if (letter >= 'a' && letter <= 'z')
      return U32(letter - 'a');
   return 0;
}

F32 playedPeriod(F32 period) { return period > 0 ? period : MinPeriod; }

void Channel::reset(U32 keyLength, F32 period)
{
   time = 0;
   // Five keys over 2 s give (5 - 1) / 2 = 2 keys a second, so the last key is reached just as the
   // period ends.
   rate = keyLength > 0 ? F32(keyLength - 1) / playedPeriod(period) : 0.0f;
}

Position Channel::step(F32 dt, F32 period, bool lerp)
{
   const F32 played = playedPeriod(period);
   if (std::isfinite(dt) && dt > 0)
      time += dt;
   // One wrap for the common case, fmod for a long pause between steps.
   if (time > played)
      time -= played;
   if (time > played)
      time = std::fmod(time, played);
   if (!(time >= 0) || !std::isfinite(time))
      time = 0;
   Position at;
   const F32 p = time * (std::isfinite(rate) ? std::max(rate, 0.0f) : 0.0f);
   const F32 whole = std::floor(p);
   at.i = whole < 4.0e9f ? U32(whole) : 0u;
   if (lerp)
   {
      const F32 up = std::ceil(p);
      at.j = up < 4.0e9f ? U32(up) : 0u;
      at.f = p - whole;
   }
   else
      at.j = at.i;
   return at;
}

bool keyValue(const char* keys, U32 length, const Position& at, F32 min, F32 max, F32* out)
{
   if (!keys || !length)
      return false;
   const F32 a = F32(letterValue(keys[std::min(at.i, length - 1)]));
   const F32 b = F32(letterValue(keys[std::min(at.j, length - 1)]));
   *out = min + (max - min) * KeyFactor * (a + at.f * (b - a));
   return true;
}
} // namespace LightKeys
