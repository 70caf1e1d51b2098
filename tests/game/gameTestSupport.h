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

   GameConnection* client = nullptr;
   GameConnection* server = nullptr;
   testSupport::ConsoleCapture console;
};
} // namespace gameTest
