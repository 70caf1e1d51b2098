// InitiativeTimerBank's script methods.
#include "console/console.h"
#include "game/combat/attack.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/inventory.h"
#include "game/player.h"
#include "sim/simBase.h"

namespace
{
// A name that finds nothing and an object of another class both come out as null, because
// dynamic_cast passes null through; callers have to allow for it.
template <class T> T* findAs(const char* text) { return dynamic_cast<T*>(Sim::findObject(text)); }
} // namespace

// The two numbers bound argc, which counts the method name and the object as well: 2, 2 is a call
// without arguments, and the first script argument is argv[2].
ConsoleMethod(InitiativeTimerBank, isActive, bool, 2, 2, "") { return object->isActive(); }

ConsoleMethod(InitiativeTimerBank, activate, void, 2, 2, "") { object->activate(); }

ConsoleMethod(InitiativeTimerBank, deactivate, void, 2, 2, "") { object->deactivate(); }

ConsoleMethod(InitiativeTimerBank, pause, void, 2, 2, "") { object->pause(); }

ConsoleMethod(InitiativeTimerBank, unpause, void, 2, 2, "") { object->unpause(); }

ConsoleMethod(InitiativeTimerBank, clear, void, 2, 2, "") { object->clear(); }

ConsoleMethod(InitiativeTimerBank, isInUse, bool, 2, 2, "") { return object->isInUse(); }

ConsoleMethod(InitiativeTimerBank, zeroAllTimers, void, 2, 2, "") { object->zeroAllTimers(); }

ConsoleMethod(InitiativeTimerBank, restartTimers, void, 2, 2, "") { object->restartTimers(); }

ConsoleMethod(InitiativeTimerBank, resetInitiative, void, 3, 3, "") { object->resetInitiative(dAtoi(argv[2])); }

ConsoleMethod(InitiativeTimerBank, resetSingleTimerInitiative, void, 3, 3, "")
{
   object->resetSingleTimerInitiative(dAtoi(argv[2]));
}

ConsoleMethod(InitiativeTimerBank, resetTeamUpInitiative, void, 2, 2, "") { object->resetTeamUpInitiative(); }

ConsoleMethod(InitiativeTimerBank, getInitiativePercentage, F32, 3, 3, "")
{
   // Despite the name this is a fraction of the wait still left: 3 s remaining of a 12 s maximum
   // gives 0.25, and -1 means no such timer.
   return object->getInitiativePercentage(dAtoi(argv[2]));
}

ConsoleMethod(InitiativeTimerBank, calculatePostCombatInitiative, void, 3, 3, "")
{
   object->calculatePostCombatInitiative(dAtof(argv[2]));
}

// high [, low (default 0)]
ConsoleMethod(InitiativeTimerBank, subtractRandomInitiative, void, 3, 4, "")
{
   // The upper bound comes first, so a single argument of 0.5 draws a fraction between 0 and 0.5.
   object->subtractRandomInitiative(dAtof(argv[2]), argc > 3 ? dAtof(argv[3]) : 0.0f);
}

// inventory, character [, stats character]
ConsoleMethod(InitiativeTimerBank, attachToInventory, void, 4, 5, "")
{
   Inventory* inventory = findAs<Inventory>(argv[2]);
   Player* character = findAs<Player>(argv[3]);
   // A stats character that is left out and one that cannot be found look the same to the bank:
   // both arrive as null.
   Player* statsCharacter = argc > 4 ? findAs<Player>(argv[4]) : nullptr;
   object->attachToInventory(inventory, character, statsCharacter);
}

ConsoleMethod(InitiativeTimerBank, syncToAttackObject, void, 3, 3, "")
{
   // An unknown attack leaves the timers as they are.
   if (Attack* attack = findAs<Attack>(argv[2]))
      object->syncToAttackObject(attack);
}

ConsoleMethod(InitiativeTimerBank, createButtonTimer, S32, 4, 4, "")
{
   // Seconds come first, then the menu id. The result is the new timer's id, the value that
   // setTimerMax and resetSingleTimerInitiative take.
   return object->createButtonTimer(dAtof(argv[2]), dAtoi(argv[3]));
}

ConsoleMethod(InitiativeTimerBank, setTimerCallback, void, 2, 2, "") { object->setTimerCallbackEnabled(true); }

ConsoleMethod(InitiativeTimerBank, clearTimerCallback, void, 2, 2, "") { object->setTimerCallbackEnabled(false); }

ConsoleMethod(InitiativeTimerBank, getPlayer, S32, 2, 2, "") { return S32(object->getCharacterId()); }

ConsoleMethod(InitiativeTimerBank, resetAllTimers, void, 2, 2, "") { object->resetAllTimers(); }

ConsoleMethod(InitiativeTimerBank, resetToItemInitiative, void, 2, 2, "") { object->resetToItemInitiative(); }

ConsoleMethod(InitiativeTimerBank, isSpecialAttackReady, bool, 2, 2, "") { return object->isSpecialAttackReady(); }

ConsoleMethod(InitiativeTimerBank, getItemTimer, S32, 2, 2, "")
{
   // This is a timer id and not a slot index, or -1 while the bank has no item timer.
   return object->findTimerIdOfKind(InitiativeTimer::ItemTimer);
}

ConsoleMethod(InitiativeTimerBank, setTimerMax, void, 4, 4, "")
{
   object->setTimerMax(dAtoi(argv[2]), dAtof(argv[3]));
}

// fraction [, timer id (default all)]
ConsoleMethod(InitiativeTimerBank, setTimePercentage, void, 3, 4, "")
{
   // Any negative id selects every timer. The fraction is the wait left, not the progress made:
   // 0.25 on an 8 s timer leaves 2 s, and 0 makes it ready.
   object->fillTimers(dAtof(argv[2]), argc > 3 ? dAtoi(argv[3]) : -1);
}

// The result is a raw InitiativeTimer::Kind value; the kinds are not contiguous (5 is followed by
// 11), so scripts depend on these exact numbers.
ConsoleMethod(InitiativeTimerBank, getTimerType, S32, 3, 3, "") { return object->getTimerType(dAtoi(argv[2])); }
