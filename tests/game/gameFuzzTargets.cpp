// Fuzz targets of the game connection's readers:
// - FUZZ_GAME_PACKET: a packet body (game data with moves and the control
//   object's state, events with data blocks and ghost-always objects,
//   ghosts with game object updates) read by either end of a local pair;
//   the first byte picks the end.
// - FUZZ_DEMO_FILE: a demo file played back to its end.
// Seeds come from a small world of test shapes run for a few frames.
#include <string>

#include "core/bitStream.h"
#include "fuzzTarget.h"
#include "game/processList.h"
#include "gameTestObjects.h"
#include "net/netEvent.h"
#include "sim/simBase.h"
#include "support/testSupport.h"

using namespace gameTest;

namespace
{
/// A world of four shapes, ghosting on, one control object; the pair.
struct World
{
   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
};

World startWorld()
{
   startGameWorld();
   gServerProcessList.reset();
   gClientProcessList.reset();
   TestGameData* data = makeTestData("FuzzData");
   if (!data)
      fuzzFail("the test data block could not be registered");
   TestShape* control = nullptr;
   for (int i = 0; i < 4; i++)
   {
      TestShape* shape = makeTestShape(data, {F32(i) * 3, 0, 0});
      if (!control)
         control = shape;
   }
   World world;
   if (!connectGamePair(world.client, world.server))
      fuzzFail("the local pair could not be made");
   world.server->transmitDataBlocks(1);
   world.server->activateGhosting();
   world.server->setControlObject(control);
   return world;
}

void checkNoNotesLeft()
{
   if (NetEventNote::getLiveCount() != 0)
      fuzzFail("event notes outlived their connections");
}
} // namespace

#if defined(FUZZ_GAME_PACKET)

int fuzzOne(const U8* data, size_t size)
{
   if (size < 1)
      return 0;
   World world = startWorld();
   SimObjectPtr<GameConnection> alive = data[0] & 1 ? world.client : world.server;
   runFrames(2);
   // The pair must still stand before the input is read: anything else is a
   // fault of the world, not of the packet.
   if (alive.isNull())
      fuzzFail("the local pair ended before the packet was read");
   GameConnection* receiver = alive;
   std::vector<U8> body(data + 1, data + size);
   BitStream stream(body.data(), S32(body.size()));
   receiver->readPacketBody(&stream);
   if (!alive.isNull() && NetConnection::getErrorBuffer()[0])
      receiver->onPacketError(NetConnection::getErrorBuffer());
   NetConnection::clearLastError();
   stopGameWorld();
   checkNoNotesLeft();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   World world = startWorld();
   for (int frame = 0; frame < 6; frame++)
   {
      for (U8 toClient = 0; toClient < 2; toClient++)
      {
         GameConnection* writer = toClient ? world.server : world.client;
         std::vector<U8> bytes(NetConnection::MaxPacketSize + 1);
         BitStream stream(bytes.data() + 1, S32(NetConnection::MaxPacketSize));
         NetConnection::SentPacketNote* note = writer->newSentPacketNote();
         writer->writePacketBody(&stream, note);
         writer->packetDropped(note);
         delete note;
         bytes[0] = toClient;
         bytes.resize(1 + stream.getPosition());
         seeds.add(std::string(toClient ? "to_client" : "to_server") + std::to_string(frame), bytes);
      }
      runFrames(1);
   }
   stopGameWorld();
}

#elif defined(FUZZ_DEMO_FILE)

int fuzzOne(const U8* data, size_t size)
{
   startGameWorld();
   gClientProcessList.reset();
   testSupport::TempFolder folder("demo_fuzz");
   const std::string path = folder.file("input.dem");
   testSupport::writeFile(path, data, size);
   GameConnection* player = new GameConnection;
   player->registerObject();
   SimObjectPtr<GameConnection> alive = player;
   if (player->replayDemoRecord(path.c_str()))
   {
      player->onEstablished(true);
      // Each tick plays at least one block: the file's size bounds the ticks.
      for (size_t tick = 0; tick <= size && !alive.isNull(); tick++)
         gClientProcessList.advanceClientTime(ProcessList::TickMs);
   }
   if (!alive.isNull())
      player->deleteObject();
   NetConnection::clearLastError();
   stopGameWorld();
   checkNoNotesLeft();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   World world = startWorld();
   runFrames(10);
   testSupport::TempFolder folder("demo_seed");
   const std::string path = folder.file("seed.dem");
   world.client->startDemoRecord(path.c_str());
   runFrames(6);
   world.client->stopRecording();
   seeds.add("recorded", testSupport::readFile(path));
   stopGameWorld();
}

#endif
