/*
 * Runs each test with physics started and an empty script log, and connects the local client only
 * when a test first asks for a ghost. Later ghostOf calls reuse that connection, or one the test
 * made itself, and just run more frames.
 */
#include "worldObjectTestSupport.h"

#include "collision/odePhysics.h"
#include "console/console.h"

namespace worldObjectTest
{
void WorldObjectTest::SetUp()
{
   GameTest::SetUp();
   ASSERT_TRUE(odeInit());
   eval("$worldLog = \"\"; $editingMission = false;");
}

void WorldObjectTest::TearDown()
{
   eval("$editingMission = false;");
   GameTest::TearDown();
}

std::string WorldObjectTest::eval(const std::string& script) { return Con::evaluate(script.c_str()); }

std::string WorldObjectTest::takeLog()
{
   const std::string log = eval("return $worldLog;");
   eval("$worldLog = \"\";");
   return log;
}

NetObject* WorldObjectTest::ghostOf(NetObject* object)
{
   if (!server)
   {
      EXPECT_TRUE(connect());
      if (!server)
         return nullptr;
      server->setScopeObject(makeShape(makeData("WorldScopeData"), {0, 0, 0}));
      server->transmitDataBlocks(1);
      server->activateGhosting();
   }
   frames(6);
   const S32 index = server->getGhostIndex(object);
   // A negative index means the object has no ghost on this connection.
   return index < 0 ? nullptr : client->resolveGhost(U32(index));
}
} // namespace worldObjectTest
