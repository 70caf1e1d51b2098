// Game object tests: a fixture with the simulation, the connection layer
// and both process lists (the test classes are in gameTestObjects.h).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "game/processList.h"
#include "game/shapeBase.h"
#include "gameTestObjects.h"
#include "support/connectionPair.h"
#include "support/testSupport.h"

namespace gameTest
{
class GameTest : public ::testing::Test
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// A registered data block (named when given).
   TestGameData* makeData(const char* name = nullptr);
   /// A registered shape in the server scene at position.
   TestShape* makeShape(TestGameData* data, const Point3F& position = {});
   /// A local pair of game connections; false when connectLocal failed.
   bool connect();
   /// Frames of 32 ms: server ticks, server packets, simulation, client ticks, client packets.
   void frames(int count, U32 ms = 32);
   /// Writes object's update for mask and reads it into ghost, through the
   /// ends of a local pair of connections made on first use (an update
   /// always travels on a connection: its names go through its string table);
   /// the bits written.
   S32 copyUpdate(NetObject* object, NetObject* ghost, U32 mask);

   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
   testSupport::ConsoleCapture console;

private:
   testSupport::LocalPair mUpdatePair;
};
} // namespace gameTest
