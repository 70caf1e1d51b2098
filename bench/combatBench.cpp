// A battle's combat rules at steady state: a combat director with 12 party
// members and 12 enemies, each with its initiative timer bank (a basic
// attack and an item timer from its inventory), and a queue held at 20
// entries. One tick is the director's queue step and every bank's
// countdown; an entry leaves at each step the director allows, and is
// queued again, and a bank whose timers are all ready is refilled, as the
// battle scripts do; the callbacks ("AttackDequeued", "onTimerExpiration")
// find no script function, so the engine's side is what is timed. Reports
// microseconds per tick (goal at most 50 us), microseconds per enqueue into
// a queue of 20 mixed entries, and allocations per steady tick (goal 0).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/textureManager.h"
#include "game/combat/combatDirector.h"
#include "game/combat/initiativeTimerBank.h"
#include "game/combat/inventory.h"
#include "game/combat/party.h"
#include "gameTestObjects.h"
#include "playerTestObjects.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 PartySize = 12;
constexpr U32 QueuedEntries = 20;

struct World
{
   CombatDirector* director = nullptr;
   std::vector<InitiativeTimerBank*> banks;
   std::vector<std::string> ids;

   World()
   {
      gameTest::startGameWorld();
      odeInit();
      TextureManager::create();
      Con::evaluate(R"(
         datablock AIBehaviourModifierData(DefaultAIBehaviour) { shadowEnable = false; };
         new Attack(Slash) { initiativePoints = 4; };
         datablock CombatItemData(Potion) { closeDistance = 2; };
         new SimSet(InitiativeTimerGroup);
         new SimSet(LevelStatObjects);
         LevelStatObjects.add(new LevelStats() { name = "Hero"; level = 1; XP = 0; hitPoints = 100; speed = 2;
            attack1 = "Slash"; attack1InitiativePoints = 4; itemInitiativePoints = 3; });
         new Party(Heroes);
         new Party(Foes);
         Foes.setEnemyParty(true);
         new CombatDirector(BenchDirector);
         BenchDirector.setParties(Heroes, Foes);
      )");
      PlayerData* data = playerTest::makeCharacterData("BenchHero");
      if (!data)
         return;
      data->characterType = StringTable::insert("Hero");
      director = dynamic_cast<CombatDirector*>(Sim::findObject("BenchDirector"));
      Party* heroes = dynamic_cast<Party*>(Sim::findObject("Heroes"));
      SimSet* group = dynamic_cast<SimSet*>(Sim::findObject("InitiativeTimerGroup"));
      for (U32 i = 0; i < 2 * PartySize; i++)
      {
         playerTest::TestPlayer* character = playerTest::makeCharacter(data, {F32(i), 0, 0});
         Inventory* inventory = new Inventory;
         inventory->registerObject();
         inventory->addObject(Sim::findObject("Slash"), false, 1);
         inventory->addObject(Sim::findObject("Potion"), false, 1);
         InitiativeTimerBank* bank = new InitiativeTimerBank;
         bank->registerObject();
         group->addObject(bank);
         bank->attachToInventory(inventory, character, nullptr);
         bank->activate();
         banks.push_back(bank);
         ids.push_back(std::to_string(character->getId()));
         if (i < PartySize)
            heroes->addMember(character);
         else
            director->addCombatant(character, true);
      }
      director->doNextAttack();
      while (director->getQueue().size() < QueuedEntries)
         queueOne(director->getQueue().size());
   }
   ~World() { gameTest::stopGameWorld(); }

   /// An entry of attacker n against the one across, every fifth a priority entry.
   void queueOne(U32 n)
   {
      CombatQueueItem* item = director->makeItem();
      item->actionId = S32(n);
      const U32 attacker = n % ids.size();
      CombatQueueItem::setText(item->attackers, ids[attacker].c_str(), "attackers");
      CombatQueueItem::setText(item->targets, ids[(attacker + PartySize) % ids.size()].c_str(), "targets");
      item->priority = n % 5 == 0;
      director->enqueue(item);
   }

   void tick()
   {
      director->tick();
      // The script's side: the action is over at once, and queued again.
      if (director->attackInProgress)
      {
         director->doNextAttack();
         queueOne(U32(director->getQueue().size()));
      }
      for (InitiativeTimerBank* bank : banks)
      {
         bank->advanceTimers();
         if (!bank->isAnyTimerRunning())
            bank->restartTimers();
      }
   }
};

void BM_DirectorAndBankTicks(benchmark::State& state)
{
   World world;
   if (world.banks.size() != 2 * PartySize || !world.director)
   {
      state.SkipWithError("the battle could not be set up");
      return;
   }
   for (int tick = 0; tick < 200; tick++)
      world.tick();
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      world.tick();
   benchSupport::reportAllocations(state, before);
   state.counters["queued"] = F64(world.director->getQueue().size());
   state.SetLabel("12 + 12 combatants, one bank each, 20 queued");
}
BENCHMARK(BM_DirectorAndBankTicks)->Unit(benchmark::kMicrosecond);

void BM_Enqueue(benchmark::State& state)
{
   CombatQueue queue;
   const char* flags[] = {"", "p", "l", "", "e"};
   auto entry = [&](U32 n) {
      CombatQueueItem* item = queue.make();
      item->actionId = S32(n % 7);
      const char* f = flags[n % 5];
      item->priority = f[0] == 'p';
      item->lastInQueue = f[0] == 'l';
      item->effect = item->immediate = f[0] == 'e';
      return item;
   };
   U32 n = 0;
   while (queue.size() < QueuedEntries)
      queue.enqueue(entry(n++));
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
   {
      queue.enqueue(entry(n++));
      queue.release(queue.popFront());
   }
   benchSupport::reportAllocations(state, before);
   state.SetLabel("into 20 mixed entries (one leaves each time)");
}
BENCHMARK(BM_Enqueue)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
