// GuiTeamUpButtonCtrl: the button of a team-up attack, which needs several
// party members ready. It watches up to four timer banks and is active
// when it holds at least one and at most one of them still runs its
// team-up (kind 4) timer; it tells script which banks have their special
// attack ready. See engine/game/game.h (the HUD and menu controls).
#pragma once

#include "gui/controls/guiBitmapButtonCtrl.h"

class InitiativeTimerBank;

class GuiTeamUpButtonCtrl : public GuiBitmapButtonCtrl
{
   typedef GuiBitmapButtonCtrl Parent;

public:
   static constexpr U32 MaxBanks = 4;

   SimObjectPtr<InitiativeTimerBank> mBanks[MaxBanks];

   /// Into the first empty slot (the same bank may fill several); false when all are used.
   bool addTimer(InitiativeTimerBank* bank);
   void clearTimers();
   /// Whether the button may be used now (see the header).
   bool isTeamReady() const;
   /// The ids of the banks whose special attack is ready, each followed by a
   /// space, in slot order ("" for none); whole however long the ids are.
   const char* getExpiredBankString() const;

   /// Sets the active flag directly (no redraw request or focus change), then draws as a bitmap button.
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiTeamUpButtonCtrl);
};
