// InitiativeTimerBank's ghost update: the state flags, the one-shot flags of
// the last refill, zeroing or adjustment, the pause count and every timer.
// The reader keeps the ghost's own button timers (made by script on the
// client) and adjusts them as the server adjusted its timers.
#include <algorithm>
#include <vector>

#include "core/bitStream.h"
#include "game/combat/initiativeTimerBank.h"
#include "net/netConnection.h"

namespace
{
/// One timer on the wire: menu id, id, remaining, maximum (4 bytes each) and the kind's low byte.
constexpr S32 TimerBits = 4 * 32 + 8;
} // namespace

U32 InitiativeTimerBank::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   if (stream->writeFlag(mask & UpdateMask))
   {
      stream->writeFlag(isActive());
      stream->writeFlag(mTimersRefilled);
      stream->writeFlag(mTimersZeroed);
      if (stream->writeFlag(mTimersAdjusted))
         stream->write(mAdjustAmount);
      stream->write(mPauseCount);
      stream->write(S32(mTimers.size()));
      for (const InitiativeTimer& timer : mTimers)
      {
         stream->write(timer.menuId);
         stream->write(timer.id);
         stream->write(timer.remaining);
         stream->write(timer.maximum);
         stream->write(U8(timer.kind & 0xFF));
      }
   }
   mTimersRefilled = mTimersZeroed = mTimersAdjusted = false;
   return 0;
}

void InitiativeTimerBank::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   if (!stream->readFlag())
      return;
   const bool active = stream->readFlag();
   const bool refilled = stream->readFlag();
   const bool zeroed = stream->readFlag();
   const bool adjusted = stream->readFlag();
   F32 amount = 0;
   if (adjusted)
      stream->read(&amount);
   S32 pauseCount = 0;
   S32 count = 0;
   stream->read(&pauseCount);
   stream->read(&count);
   // At most 7 bits of a partly read byte lie beyond the whole bytes left.
   const S64 fitting = (S64(stream->getReadByteSize()) * 8 + 7) / TimerBits;
   if (stream->getErrorFlag() || count < 0 || count > fitting)
   {
      NetConnection::setLastError("Invalid packet: initiative timer bank with %d timers", count);
      return;
   }
   setActive(active);
   mPauseCount = pauseCount;

   // The ghost's button timers stay, after the timers read, adjusted as the server's were.
   std::vector<InitiativeTimer> buttons;
   for (InitiativeTimer& timer : mTimers)
   {
      if (timer.kind != InitiativeTimer::ButtonTimer)
         continue;
      if (refilled)
         timer.remaining = timer.interpolationBase = timer.maximum;
      else if (zeroed)
      {
         timer.remaining = ZeroedSeconds;
         timer.interpolationBase = 0;
      }
      else if (adjusted)
         timer.remaining = timer.interpolationBase = std::min(timer.remaining + amount, timer.maximum);
      buttons.push_back(std::move(timer));
   }
   mTimers.clear();
   for (S32 i = 0; i < count; i++)
   {
      InitiativeTimer timer;
      U8 kind = 0;
      stream->read(&timer.menuId);
      stream->read(&timer.id);
      stream->read(&timer.remaining);
      stream->read(&timer.maximum);
      stream->read(&kind);
      timer.kind = kind;
      timer.interpolationBase = timer.remaining;
      mTimers.push_back(std::move(timer));
   }
   for (InitiativeTimer& timer : buttons)
      mTimers.push_back(std::move(timer));
}
