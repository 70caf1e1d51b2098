// CombatDirector's debug overlay: the queue and the timer banks as lines of
// text at the window's top left, in the font of "GuiDefaultProfile". It
// draws only while debugEnabled ("enableDebug") and combat are on and the
// queue holds fewer than 50 entries; whoever draws the GUI may call it.
#include <cstdio>

#include "dgl/gFont.h"
#include "dgl/gSurface.h"
#include "game/combat/combatDirector.h"
#include "game/combat/combatSets.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/player.h"
#include "gui/core/guiTypes.h"

namespace
{
constexpr U32 MaxListedEntries = 50;
constexpr U32 LineSize = 512;

/// A colour of float channels (alpha 1) as bytes.
constexpr ColorI colorOf(F32 red, F32 green, F32 blue)
{
   return ColorI{U8(red * 255 + 0.5f), U8(green * 255 + 0.5f), U8(blue * 255 + 0.5f), 255};
}

constexpr ColorI HeadingColor = colorOf(0.6f, 0.3f, 0.8f);
constexpr ColorI UnknownAttackerColor = colorOf(0.8f, 0.7f, 0.5f);
constexpr ColorI EnemyAttackerColor = colorOf(0.6f, 0.6f, 0.0f);
constexpr ColorI FriendAttackerColor = colorOf(0.3f, 0.7f, 0.8f);
constexpr ColorI RunningBankColor = colorOf(0.1f, 0.7f, 0.1f);
constexpr ColorI StoppedBankColor = colorOf(0.8f, 0.3f, 0.2f);

const char* nameOr(const SimObject* object, const char* fallback)
{
   return object && object->getName() ? object->getName() : object ? "" : fallback;
}

/// The text lines, each one font line below the one before.
struct Lines
{
   GFont* font;
   F32 y;

   void draw(F32 x, const char* text, const ColorI& color)
   {
      GSurface::drawText(font, Point2F{x, y}, text, &color);
      y += font->getHeight();
   }
};
} // namespace

void CombatDirector::renderDebugOverlay()
{
   if (!debugEnabled || !combatActive || mQueue.size() >= MaxListedEntries)
      return;
   const GuiControlProfile* profile = dynamic_cast<GuiControlProfile*>(Sim::findObject("GuiDefaultProfile"));
   GFont* font = profile ? profile->mFont.get() : nullptr;
   if (!font)
      return;
   Lines lines{font, 50};
   char text[LineSize];
   std::snprintf(text, sizeof(text), "Queued Combat Items: %u", mQueue.size());
   lines.draw(10, text, HeadingColor);
   for (U32 i = 0; i < mQueue.size(); i++)
   {
      const CombatQueueItem* item = mQueue.at(i);
      const Player* attacker = dynamic_cast<Player*>(Sim::findObject(item->attackers));
      const Player* target = dynamic_cast<Player*>(Sim::findObject(item->targets));
      std::snprintf(text, sizeof(text), "Attacker: %s (%s) Opponent: %s Attack: %s", nameOr(attacker, "Unknown"),
                    item->attackers, nameOr(target, "Unknown"), item->attackName);
      lines.draw(15, text, !attacker ? UnknownAttackerColor : attacker->isEnemy() ? EnemyAttackerColor
                                                                                   : FriendAttackerColor);
   }
   auto listBank = [&](InitiativeTimerBank* bank) {
      const Player* character = bank->getCharacter();
      const bool running = bank->isActive() && bank->getPauseCount() == 0;
      const char* state = !bank->isActive() ? "Inactive" : running ? "Active" : "Paused";
      std::snprintf(text, sizeof(text), "Timer Bank: %s Player: %s (%u) - %s", nameOr(bank, ""),
                    nameOr(character, "Undefined"), bank->getCharacterId(), state);
      lines.draw(10, text, running ? RunningBankColor : StoppedBankColor);
      return false;
   };
   CombatSets::visitMembers<InitiativeTimerBank>(CombatSets::find(CombatSets::InitiativeTimerGroup), listBank);
}
