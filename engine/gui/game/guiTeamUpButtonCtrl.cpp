/*
 * Holds up to four timer bank references that script fills, and works out the button's active flag
 * from them on every render, so a change in a bank's timers shows at the next draw without a
 * notification. An empty slot takes no part in the readiness test or the id list. Script can only
 * empty the slots together, and it polls for the ready ids as text.
 */
#include "gui/game/guiTeamUpButtonCtrl.h"

#include "console/stringStack.h"
#include "game/combat/initiativeTimerBank.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(GuiTeamUpButtonCtrl);

namespace
{
/// An id's text and its space: a 32-bit id has at most ten digits.
constexpr U32 IdTextLength = 11;
} // namespace

bool GuiTeamUpButtonCtrl::addTimer(InitiativeTimerBank* bank)
{
   if (!bank)
      return false;
   for (SimObjectPtr<InitiativeTimerBank>& slot : mBanks)
      if (slot.isNull())
      {
         slot = bank;
         return true;
      }
   return false;
}

void GuiTeamUpButtonCtrl::clearTimers()
{
   for (SimObjectPtr<InitiativeTimerBank>& slot : mBanks)
      slot = nullptr;
}

bool GuiTeamUpButtonCtrl::isTeamReady() const
{
   // Two banks at 0 and 40 percent give held 2 and running 1, so the button is active; at 10 and
   // 40 running is 2 and it is not.
   U32 held = 0, running = 0;
   for (const SimObjectPtr<InitiativeTimerBank>& slot : mBanks)
      if (const InitiativeTimerBank* bank = slot)
      {
         ++held;
         running += bank->getTeamUpInitiativePercentage() > 0 ? 1 : 0;
      }
   return held >= 1 && running < 2;
}

const char* GuiTeamUpButtonCtrl::getExpiredBankString() const
{
   // Four entries of 11 characters and the terminator: 45 bytes.
   char* text = Con::getReturnBuffer(MaxBanks * IdTextLength + 1);
   U32 length = 0;
   text[0] = 0;
   for (const SimObjectPtr<InitiativeTimerBank>& slot : mBanks)
      if (const InitiativeTimerBank* bank = slot; bank && bank->isSpecialAttackReady())
         length += U32(dSprintf(text + length, IdTextLength + 1, "%u ", bank->getId()));
   return text;
}

void GuiTeamUpButtonCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   mActive = isTeamReady();
   Parent::onRender(offset, updateRect);
}

// ---- console methods -------------------------------------------------------------------------------

ConsoleMethod(GuiTeamUpButtonCtrl, addTimer, void, 3, 3, "")
{
   InitiativeTimerBank* bank = nullptr;
   if (Sim::findObject(argv[2], bank))
      object->addTimer(bank);
}
ConsoleMethod(GuiTeamUpButtonCtrl, clearTimers, void, 2, 2, "") { object->clearTimers(); }
ConsoleMethod(GuiTeamUpButtonCtrl, getExpiredBankString, const char*, 2, 2, "")
{
   return object->getExpiredBankString();
}
