// One use of an area attack at steady state: 12 characters of the struck
// party and 8 cover props inside its radius (the attack takes the first 8
// characters, its list's capacity, so the 12 are all walked). A use is the aim,
// attackTrigger (the gathering), calculateDamage (the roll, the ratings,
// each target's side with its hooks asked) and applyDamage (hit points,
// the props' states, the hooks); no hook is defined, so the engine's side
// is what is timed. Everyone has hit points enough for every use. Reports
// microseconds per use (goal at most 20 us) and allocations per use after
// the first (goal 0).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/textureManager.h"
#include "game/combat/attack.h"
#include "game/combat/combatStateProp.h"
#include "game/combat/party.h"
#include "gameTestObjects.h"
#include "playerTestObjects.h"
#include "sim/simBase.h"
#include "sim/simSet.h"

namespace
{
constexpr U32 Targets = 12;
constexpr U32 Props = 8;
constexpr S32 Plenty = 1000000000;

struct World
{
   Attack* attack = nullptr;
   Player* attacker = nullptr;
   Party* foes = nullptr;
   SimGroup* cover = nullptr;
   std::vector<Player*> targets;
   std::vector<CombatStatePropInstance*> props;

   World()
   {
      gameTest::startGameWorld();
      odeInit();
      TextureManager::create();
      Con::evaluate(R"(
         new SimSet(LevelStatObjects);
         LevelStatObjects.add(new LevelStats() { name = "Hero"; level = 1; XP = 0; hitPoints = 100; speed = 2;
            toughness = 1; criticalHitProbability = 0.1; });
         new Party(BenchFoes);
         new SimGroup(BenchCover);
         new AreaAttack(BenchQuake) { radius = 50; weaponRatingMin = 5; weaponRatingMax = 9; };
      )");
      PlayerData* data = playerTest::makeCharacterData("BenchFighter");
      if (!data)
         return;
      data->characterType = StringTable::insert("Hero");
      attack = dynamic_cast<Attack*>(Sim::findObject("BenchQuake"));
      foes = dynamic_cast<Party*>(Sim::findObject("BenchFoes"));
      cover = dynamic_cast<SimGroup*>(Sim::findObject("BenchCover"));
      attacker = playerTest::makeCharacter(data, {0, -5, 0});
      for (U32 i = 0; i < Targets; i++)
      {
         Player* target = playerTest::makeCharacter(data, {F32(i % 4) * 2, F32(i / 4) * 2, 0});
         foes->addMember(target);
         targets.push_back(target);
      }
      for (U32 i = 0; i < Props; i++)
      {
         CombatStatePropInstance* prop = new CombatStatePropInstance;
         prop->setPosition({F32(i) * 3 - 10, 8, 0});
         prop->hitPoints = Plenty;
         prop->onStaticModified("hitPoints");
         prop->registerObject();
         cover->addObject(prop);
         props.push_back(prop);
      }
      refill();
   }
   ~World() { gameTest::stopGameWorld(); }

   void refill()
   {
      for (Player* target : targets)
         target->getStats().maxHitPoints = target->getStats().hitPoints = Plenty;
   }

   void use()
   {
      attack->setTargetPoint({3, 2, 0});
      attack->trigger(attacker, foes, false, cover, nullptr);
      attack->computeDamage(8, 25, 0, false);
      attack->applyDamageToTargets();
   }
};

void BM_AreaAttackUse(benchmark::State& state)
{
   World world;
   if (!world.attack || world.targets.size() != Targets)
   {
      state.SkipWithError("the battle could not be set up");
      return;
   }
   world.use();
   if (world.attack->getNumTargets() != Attack::MaxTargets || world.attack->getNumProps() != Props)
   {
      state.SkipWithError(("the attack gathered " + std::to_string(world.attack->getNumTargets()) + " targets and " +
                           std::to_string(world.attack->getNumProps()) + " props, not 8 and 8")
                             .c_str());
      return;
   }
   benchSupport::steady(state, [&world] { world.use(); });
   state.SetLabel("12 in the party (8 taken), 8 cover props");
}
BENCHMARK(BM_AreaAttackUse)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
