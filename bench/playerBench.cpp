// Characters walking: 3 party members and 20 other characters on the demo's
// character shape walk back and forth on a physics floor. One 32 ms tick is
// every server character's processTick, the physics steps of the tick (with
// the characters' contact filter and step hooks), every client object's
// advanceTime, and one character ghost update packed and read. Reports
// microseconds per tick (the time column; the goal is under 1 ms) and
// allocations per steady tick (goal 0); a second benchmark times the ghost
// update alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "allocationCounter.h"
#include "collision/odePhysics.h"
#include "core/bitStream.h"
#include "dgl/textureManager.h"
#include "game/processList.h"
#include "gameTestObjects.h"
#include "playerTestObjects.h"
#include "support/connectionPair.h"

namespace
{
constexpr U32 PartyMembers = 3;
constexpr U32 OtherCharacters = 20;
constexpr F32 TickSeconds = ProcessList::TickMs / 1000.0f;
/// Each character walks this far from its start and back.
constexpr F32 WalkLength = 6.0f;
constexpr U32 UpdateMask = Player::PartyMask | Player::CombatMask | Player::ContextIconMask;

/// The world: floors, the characters with their client objects, a local pair.
struct World
{
   std::vector<std::unique_ptr<playerTest::Floor>> floors;
   std::vector<playerTest::TestPlayer*> servers;
   std::vector<playerTest::TestPlayer*> clients;
   std::vector<Point3F> starts;
   testSupport::LocalPair pair;
   U8 buffer[1024] = {};

   World()
   {
      gameTest::startGameWorld();
      odeInit();
      TextureManager::create();
      PlayerData* data = playerTest::makeCharacterData("BenchHero");
      if (!data)
         return;
      // Three floors of 10 x 10 side by side, clear of the fixture's pillar.
      for (S32 i = 0; i < 3; i++)
         floors.push_back(std::make_unique<playerTest::Floor>(Point3F{F32(i) * 10, 0, 0}));
      for (U32 i = 0; i < PartyMembers + OtherCharacters; i++)
      {
         // Rows along y at x -4, -3, ... keeping the pillar (x = 1) of each floor away.
         const Point3F start{-4.5f + F32(i % 4) * 1.2f + F32(i / 12) * 10, -4.0f + F32((i / 4) % 3), 0.05f};
         playerTest::TestPlayer* server = playerTest::makeCharacter(data, start);
         server->setInParty(i < PartyMembers);
         servers.push_back(server);
         clients.push_back(playerTest::makeClientOf(server));
         starts.push_back({start.x, start.y, 0});
      }
      pair = testSupport::makeLocalPair();
      // Landed and parked before the walk starts.
      for (int tick = 0; tick < 20; tick++)
         odeStepWorld(TickSeconds);
   }
   ~World() { gameTest::stopGameWorld(); }

   /// An idle character turns back along its line.
   void keepWalking()
   {
      for (size_t i = 0; i < servers.size(); i++)
      {
         Player* server = servers[i];
         if (server->isInMoveState())
            continue;
         const bool atStart = horizontal(server->getPosition() - starts[i]) < 1.0f;
         server->setMoveDestination(starts[i] + Point3F{0, atStart ? WalkLength : 0, 0}, false, true);
      }
   }

   void tick()
   {
      keepWalking();
      for (Player* server : servers)
         server->processTick(nullptr);
      odeStepWorld(TickSeconds);
      for (Player* client : clients)
         client->advanceTime(TickSeconds);
      ghostUpdate(servers[0], clients[0]);
   }

   void ghostUpdate(Player* server, Player* client)
   {
      BitStream out(buffer, sizeof(buffer));
      server->packUpdate(pair.server, UpdateMask, &out);
      BitStream in(buffer, sizeof(buffer));
      client->unpackUpdate(pair.client, &in);
   }

   static F32 horizontal(const Point3F& v) { return std::hypot(v.x, v.y); }
};

void BM_CharactersWalkingPerTick(benchmark::State& state)
{
   World world;
   if (world.servers.size() != PartyMembers + OtherCharacters || !world.pair.client)
   {
      state.SkipWithError("the characters could not be made");
      return;
   }
   // Warm up: the first moves, blends and packets size what the steady state reuses.
   for (int tick = 0; tick < 200; tick++)
      world.tick();
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      world.tick();
   benchSupport::reportAllocations(state, before);
   U32 moving = 0;
   for (Player* server : world.servers)
      moving += server->isInMoveState() ? 1 : 0;
   state.counters["moving_at_end"] = F64(moving);
   state.SetLabel("23 characters, 3 in the party");
}
BENCHMARK(BM_CharactersWalkingPerTick)->Unit(benchmark::kMicrosecond);

void BM_CharacterGhostUpdate(benchmark::State& state)
{
   World world;
   if (world.servers.empty() || !world.pair.client)
   {
      state.SkipWithError("the characters could not be made");
      return;
   }
   world.ghostUpdate(world.servers[0], world.clients[0]);
   const U64 before = benchSupport::allocationCount();
   for (auto _ : state)
      world.ghostUpdate(world.servers[0], world.clients[0]);
   benchSupport::reportAllocations(state, before);
}
BENCHMARK(BM_CharacterGhostUpdate);
} // namespace

BENCHMARK_MAIN();
