// Followers and battle staging: a leader (the player character) walking
// 20 m back and forth with its two comrades following by their navigators,
// among 20 other characters walking lines, on open physics ground.
// - BM_FollowWorldTick: one 32 ms tick of everybody (navigators, steering,
//   physics); 600 ticks; allocations per steady tick (goal 0).
// - BM_FollowerGetNextDestination: one comrade's navigator query while the
//   leader walks, with its rays (goal at most 5 us).
// - BM_ChoreographerTick: a choreographer tick with 24 jump movers in
//   motion (each poses its small character on its arc); allocations (goal 0).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "dgl/textureManager.h"
#include "game/aiNavigator.h"
#include "game/combat/combatChoreographer.h"
#include "game/combat/combatDirector.h"
#include "game/combat/party.h"
#include "game/processList.h"
#include "game/simPath.h"
#include "gameTestObjects.h"
#include "playerTestObjects.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 Walkers = 20;
constexpr F32 TickSeconds = ProcessList::TickMs / 1000.0f;
constexpr F32 LeaderWalk = 20.0f;
constexpr F32 WalkerLine = 6.0f;

struct World
{
   std::unique_ptr<playerTest::Floor> ground;
   PlayerData* data = nullptr;
   Player* leader = nullptr;
   std::vector<Player*> comrades;
   std::vector<Player*> walkers;
   std::vector<Point3F> starts;
   CombatDirector director;
   Party* party = nullptr;

   World()
   {
      gameTest::startGameWorld();
      odeInit();
      TextureManager::create();
      ground = std::make_unique<playerTest::Floor>(Point3F{0, 0, 0}, playerTest::groundShape(40));
      data = playerTest::makeCharacterData("FollowHero");
      if (!data)
         return;
      leader = playerTest::makeCharacter(data, {0, -10, 0});
      leader->setAsPC();
      // Script-driven like a cutscene: the leader's own navigator steps aside.
      leader->disableAIFollowMode();
      party = makeParty();
      party->addMember(leader);
      for (F32 side : {-1.0f, 1.0f})
      {
         Player* comrade = playerTest::makeCharacter(data, {side * 2.5f, -12, 0});
         comrade->setAsComrade();
         comrade->getNavigator()->setFollowAngle(side * -1.0471976f);
         party->addMember(comrade);
         comrades.push_back(comrade);
      }
      director.setParties(party, makeParty());
      CombatDirector::current = &director;
      for (U32 i = 0; i < Walkers; i++)
      {
         const Point3F start{-30.0f + F32(i % 10) * 3, i < 10 ? 14.0f : 24.0f, 0};
         walkers.push_back(playerTest::makeCharacter(data, start));
         starts.push_back(start);
      }
      for (int tick = 0; tick < 10; tick++)
         odeStepWorld(TickSeconds);
   }
   ~World()
   {
      CombatDirector::current = nullptr;
      Player::smPlayerCharacter = nullptr;
      gameTest::stopGameWorld();
   }
   /// A registered party, deleted with the world.
   static Party* makeParty()
   {
      Party* made = new Party;
      made->registerObject();
      Sim::getRootGroup()->addObject(made);
      return made;
   }
   bool ready() const { return leader && walkers.size() == Walkers; }

   /// Idle characters turn back along their lines; the leader along its 20 m.
   void keepWalking()
   {
      if (!leader->isInMoveState())
      {
         const bool atStart = leader->getPosition().y < 0;
         leader->setMoveDestination({0, atStart ? -10 + LeaderWalk : -10, 0}, false, true);
      }
      for (size_t i = 0; i < walkers.size(); i++)
         if (!walkers[i]->isInMoveState())
         {
            const bool atStart = std::fabs(walkers[i]->getPosition().y - starts[i].y) < 1;
            walkers[i]->setMoveDestination(starts[i] + Point3F{0, atStart ? WalkerLine : 0, 0}, false, true);
         }
   }

   void tick()
   {
      keepWalking();
      leader->processTick(nullptr);
      for (Player* comrade : comrades)
         comrade->processTick(nullptr);
      for (Player* walker : walkers)
         walker->processTick(nullptr);
      odeStepWorld(TickSeconds);
   }
};

void BM_FollowWorldTick(benchmark::State& state)
{
   World world;
   if (!world.ready())
   {
      state.SkipWithError("the characters could not be made");
      return;
   }
   for (int tick = 0; tick < 100; tick++)
      world.tick();
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      world.tick();
   benchSupport::reportAllocations(state, before);
   state.counters["comrade_gap"] =
      F64((world.comrades[0]->getPosition() - world.leader->getPosition()).len());
   state.SetLabel("leader, 2 comrades, 20 walkers");
}
BENCHMARK(BM_FollowWorldTick)->Iterations(600)->Unit(benchmark::kMicrosecond);

void BM_FollowerGetNextDestination(benchmark::State& state)
{
   World world;
   if (!world.ready())
   {
      state.SkipWithError("the characters could not be made");
      return;
   }
   // Far enough ahead that the comrade follows, and walking.
   for (int tick = 0; tick < 40; tick++)
      world.tick();
   Player* comrade = world.comrades[0];
   AINavigator* navigator = comrade->getNavigator();
   benchSupport::steady(state, [&] { benchmark::DoNotOptimize(navigator->getNextDestination(comrade)); });
   state.counters["leader_moving"] = world.leader->isInMoveState() ? 1 : 0;
}
BENCHMARK(BM_FollowerGetNextDestination)->Unit(benchmark::kMicrosecond);

void BM_ChoreographerTick(benchmark::State& state)
{
   World world;
   if (!world.ready())
   {
      state.SkipWithError("the characters could not be made");
      return;
   }
   CombatChoreographer* stage = new CombatChoreographer;
   BehaviourBaseData* block = new BehaviourBaseData;
   Sim::getRootGroup()->addObject(block);
   char error[256] = "";
   if (!block->assignId() || !block->registerObject() || !block->preload(true, error, sizeof(error)))
   {
      state.SkipWithError("the choreographer's block was refused");
      return;
   }
   stage->setDataBlock(block);
   stage->defaultMovementType = JumpMovement;
   // Jumps long enough never to end while timed.
   stage->jumpTime = 1.0e6f;
   stage->registerObject();
   SimGroup* group = new SimGroup;
   group->registerObject();
   // Deleted with the world, its members with it.
   Sim::getRootGroup()->addObject(group);
   group->addObject(stage);
   for (U32 slot = 0; slot < CombatChoreographer::MaxEntries; slot++)
   {
      const Point3F at{F32(slot % 6) * 2 - 6, -30.0f + F32(slot / 6) * 2, 0};
      Player* fighter = playerTest::makeCharacter(world.data, at);
      fighter->setScale({0.5f, 0.5f, 0.5f});
      group->addObject(fighter);
      Marker* spot = new Marker;
      Matrix4F placement;
      placement.setPosition(at + Point3F{0, 10, 0});
      spot->setTransform(placement);
      spot->registerObject();
      group->addObject(spot);
   }
   stage->enable();
   // The first tick places everybody (it makes the movers); the steady ones move them.
   benchSupport::steady(state, [&] { stage->processTick(nullptr); });
   U32 moving = 0;
   for (U32 slot = 0; slot < CombatChoreographer::MaxEntries; slot++)
      moving += stage->getMover(slot) && stage->getMover(slot)->isMoving();
   state.counters["moving_movers"] = moving;
}
BENCHMARK(BM_ChoreographerTick)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
