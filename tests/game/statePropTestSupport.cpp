/*
 * Builds the world that state prop tests run in and drives it frame by frame. Setup files the demo
 * shapes with the resource manager before any script can name them. Props and instances are then
 * made by evaluating script text, while client objects are constructed directly and filled through
 * the same update path that later sends changes. A test moves time either with whole frames, which
 * include physics and networking, or with a pass of the tickables alone.
 */
#include "statePropTestSupport.h"

#include "collision/odePhysics.h"
#include "core/bitStream.h"
#include "core/iTickable.h"
#include "core/resManager.h"
#include "dgl/textureManager.h"
#include "math/mRandom.h"
#include "net/netInterface.h"
#include "platform/platform.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"

namespace statePropTest
{
void StatePropTest::SetUp()
{
   WorldObjectTest::SetUp();
   // Setup runs for each test but the resource manager is shared, so the static flag keeps the
   // .dts type from being registered again.
   static bool registered = false;
   if (!registered)
   {
      registered = true;
      ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
   }
   TextureManager::create();
   for (const char* shape : {"chest", "barrel", "rock", "ground"})
      ASSERT_NE(shapeBaseTest::fileShapeResource((std::string("quorl/data/shapes/") + shape + ".dts").c_str(),
                                                 shapeBaseTest::demoShape((std::string(shape) + ".txt").c_str())),
                nullptr)
         << shape;
   // A fixed seed makes the random draws repeat from run to run.
   globalRandom.setSeed(20521);
   gMissionEditorActive = false;
}

void StatePropTest::TearDown()
{
   WorldObjectTest::TearDown();
   // Lights and emitters queued for deletion go now, while their blocks are gone already.
   ITickable::processTickables(0);
   TextureManager::shutdown();
}

StateProp* StatePropTest::chestProp(const std::string& extra)
{
   eval("datablock StatePropState(ChestClosed) { name = \"Closed\"; sequenceName = \"open\"; firstFrame = 0; "
        "lastFrame = 0; };"
        "datablock StatePropState(ChestOpening) { name = \"Opening\"; sequenceName = \"open\"; nextStateName = "
        "\"Open\"; };"
        "datablock StatePropState(ChestOpen) { name = \"Open\"; sequenceName = \"open\"; firstFrame = 30; "
        "lastFrame = 30; };");
   return declare<StateProp>("StateProp", "TestChest",
                             "shapeName = \"quorl/data/shapes/chest.dts\"; states[0] = ChestClosed; "
                             "states[1] = ChestOpening; states[2] = ChestOpen; " +
                                extra);
}

StatePropInstance* StatePropTest::makeInstance(const std::string& fields, const char* name)
{
   // The new object's id goes through the script global $made; the lookup below gives null if no
   // such instance was created.
   eval(std::string("$made = new StatePropInstance(") + (name ? name : "") + ") { " + fields + " };");
   return dynamic_cast<StatePropInstance*>(Sim::findObject(eval("return $made;").c_str()));
}

S32 StatePropTest::update(StatePropInstance* server, StatePropInstance* ghost, U32 mask)
{
   return copyUpdate(server, ghost, mask);
}

StatePropInstance* StatePropTest::makeGhost(StatePropInstance* server)
{
   PropGhost* ghost = new PropGhost(server);
   // All mask bits are read in before registration, so the client object already has its server's
   // state when registerObject runs.
   update(server, ghost, 0xFFFFFFFF);
   if (!ghost->registerObject())
   {
      ADD_FAILURE() << "the client object was refused";
      delete ghost;
      return nullptr;
   }
   // In the tree, so that it goes with the simulation (before the blocks it uses).
   Sim::getRootGroup()->addObject(ghost);
   return ghost;
}

void StatePropTest::propFrames(int count, U32 ms)
{
   for (int i = 0; i < count; i++)
   {
      // The clock and the physics step come first, so the server's ticks and packets work with
      // this frame's body poses, and the client runs last. ODE steps in seconds: 32 ms become
      // 0.032.
      Platform::advanceTime(ms);
      odeStepWorld(F32(ms) * 0.001f);
      gServerProcessList.advanceServerTime(ms);
      NetInterface::get()->processServer();
      Sim::advanceTime(ms);
      ITickable::processTickables(ms);
      gClientProcessList.advanceClientTime(ms);
      NetInterface::get()->processClient();
   }
}

void StatePropTest::tick(U32 ms) { ITickable::processTickables(ms); }
} // namespace statePropTest
