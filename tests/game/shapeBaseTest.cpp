// The shape base object: damage states, energy and repair, the camera fov,
// script threads, mounts, the data block's preload, the collision queue,
// fades, cloak, flash and invincibility, control data and the wire box.
#include <cmath>
#include <vector>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "dgl/glRecorder.h"
#include "game/gameFunctions.h"
#include "shapeBaseTestSupport.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"

namespace
{
using gameTest::TestGameData;
using gameTest::TestShape;
using shapeBaseTest::callLog;
using shapeBaseTest::clearCallLog;

/// A shape whose control data is larger than one packet (as a subclass's may be).
class BulkyShape : public ShapeBase
{
public:
   // The 1000 words of four bytes come to 4000 bytes on top of the base data, well past the 1500
   // bytes the checksum test asks for.
   static constexpr U32 Words = 1000;
   U32 last = 7;
   void writePacketData(GameConnection* connection, BitStream* stream) override
   {
      ShapeBase::writePacketData(connection, stream);
      // Stops one word short so that last is the final word on the stream. The product wraps
      // modulo 2^32, which is defined for unsigned values, so each call writes the same bytes.
      for (U32 i = 0; i + 1 < Words; i++)
         stream->write(i * 2654435761u);
      stream->write(last);
   }
};

class ShapeBaseObjectTest : public shapeBaseTest::ShapeBaseTest
{
protected:
   /// A data block named name (its callbacks logged) on the stage shape.
   TestGameData* loggedStage(const char* name)
   {
      // The name must not be null: the logging functions are defined in the script namespace of
      // that name.
      TestGameData* data = stageData(name);
      shapeBaseTest::logCallbacks(name, {"onEnabled", "onDisabled", "onDestroyed", "onDamage", "onEndSequence",
                                         "onMount", "onUnmount", "onCollision", "onTrigger"});
      return data;
   }

   // Fills the first %s of format with the object's id and the second, if there is one, with more.
   // A format with a single %s ignores the extra argument, so the default does no harm.
   static const char* eval(const char* format, const SimObject* object, const char* more = "")
   {
      return Con::evaluatef(format, object->getIdString(), more);
   }
};

TEST_F(ShapeBaseObjectTest, DamageStatesCallTheirCallbacksWithTheStateLeft)
{
   TestShape* shape = makeShapeOn(loggedStage("StageData"));
   // Each case gives the state to start from, the state to enter and the exact log expected.
   // Enabled to Destroyed passes through two callbacks, and both carry Enabled, the state before
   // the call, not an intermediate Disabled. Destroyed to Disabled is silent.
   struct Case
   {
      S32 from, to;
      const char* calls;
   } cases[] = {
      {ShapeBase::Enabled, ShapeBase::Destroyed, "onDisabled Enabled|onDestroyed Enabled"},
      {ShapeBase::Disabled, ShapeBase::Destroyed, "onDestroyed Disabled"},
      {ShapeBase::Destroyed, ShapeBase::Disabled, ""},
      {ShapeBase::Disabled, ShapeBase::Enabled, "onEnabled Disabled"},
      {ShapeBase::Enabled, ShapeBase::Enabled, ""},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(ShapeBase::getDamageStateName(c.from)) + " to " + ShapeBase::getDamageStateName(c.to));
      shape->setDamageState(c.from);
      // Reaching the start state may call callbacks too, so the log is emptied between the two
      // changes.
      clearCallLog();
      shape->setDamageState(c.to);
      EXPECT_EQ(shape->getDamageState(), c.to);
      EXPECT_EQ(callLog(), c.calls);
   }
   // State names from script are matched without regard to case, and the name read back has its
   // standard spelling.
   EXPECT_STREQ(eval("return %s.setDamageState(\"dEsTrOyEd\");", shape), "1");
   EXPECT_STREQ(eval("return %s.getDamageState();", shape), "Destroyed");
   // An unknown name is refused and leaves the shape Destroyed, which the hulk position and the
   // two answers below rely on.
   EXPECT_STREQ(eval("return %s.setDamageState(\"Broken\");", shape), "0");
   EXPECT_EQ(shape->getHulkThreadPosition(), 1.0f);
   // The two answers are joined into one string: "1" for disabled, then "0" for enabled. A
   // destroyed shape therefore counts as disabled.
   EXPECT_STREQ(eval("return %s.isDisabled() @ %s.isEnabled();", shape, shape->getIdString()), "10");
   shape->setDamageState(ShapeBase::Enabled);
   EXPECT_EQ(shape->getHulkThreadPosition(), 0.0f);
}

TEST_F(ShapeBaseObjectTest, TheDamageThreadShowsTheHitPointsLost)
{
   TestGameData* data = stageData();
   TestShape* shape = makeShapeOn(data);
   ShapeBaseStats& s = shape->getStats();
   // The position is the points lost from 100, divided by destroyedLevel and held to 1: 95 points
   // give 5 / 10 = 0.5, 98 give 0.2, and 50 give 5, cut to 1. A level of zero, below zero or NaN
   // cannot divide, so a loss shows as 1, while full points at level 0 show 0. A destroyed shape
   // shows 0 whatever it lost.
   struct Case
   {
      F32 destroyedLevel;
      S32 hitPoints;
      S32 state;
      F32 position;
   } cases[] = {
      {10, 100, ShapeBase::Enabled, 0},   {10, 95, ShapeBase::Enabled, 0.5f}, {10, 98, ShapeBase::Enabled, 0.2f},
      {10, 50, ShapeBase::Enabled, 1},    {10, 5, ShapeBase::Enabled, 1},     {10, 5, ShapeBase::Destroyed, 0},
      {0, 50, ShapeBase::Enabled, 1},     {0, 100, ShapeBase::Enabled, 0},    {-3, 50, ShapeBase::Enabled, 1},
      {NAN, 50, ShapeBase::Enabled, 1},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.destroyedLevel << " " << c.hitPoints << " " << c.state);
      // The level and the hit points are written straight into their fields, so updateDamageLevel
      // has to run after both before the position is read.
      data->destroyedLevel = c.destroyedLevel;
      shape->setDamageState(c.state);
      s.hitPoints = c.hitPoints;
      shape->updateDamageLevel();
      EXPECT_NEAR(shape->getDamageThreadPosition(), c.position, 1e-5f);
   }
}

TEST_F(ShapeBaseObjectTest, EnergyRechargesWhileEnabledAndRepairPaysOutPerTick)
{
   TestGameData* data = loggedStage("RepairData");
   data->maxEnergy = 10;
   data->repairRate = 5;
   TestShape* shape = makeShapeOn(data);
   shape->setRechargeRate(3);
   // Three points are added per tick up to maxEnergy: 3, 6, 9, then 12 is cut to 10 and stays
   // there.
   const F32 energy[] = {3, 6, 9, 10, 10};
   for (F32 expected : energy)
   {
      shape->processTick(nullptr);
      EXPECT_EQ(shape->getEnergyLevel(), expected);
   }
   EXPECT_EQ(shape->getEnergyPercent(), 1.0f);
   shape->setDamageState(ShapeBase::Disabled);
   EXPECT_EQ(shape->getEnergyLevel(), 0.0f) << "leaving Enabled empties it";
   // The recharge rate is still 3 here, so this tick would show 3 if a disabled shape recharged.
   shape->processTick(nullptr);
   shape->setEnergyLevel(5);
   EXPECT_EQ(shape->getEnergyLevel(), 0.0f) << "no recharge and no setting while disabled";
   // Back to Enabled, because the rider's setEnergyLevel below has to be accepted by this shape.
   shape->setDamageState(ShapeBase::Enabled);

   // A rider that inherits its mount's energy reads and sets the mount's.
   TestGameData* riderData = makeData();
   riderData->inheritEnergyFromMount = true;
   TestShape* rider = makeShapeOn(riderData);
   // Without a mount there is nothing to inherit, and the level reads as 0.
   EXPECT_EQ(rider->getEnergyLevel(), 0.0f);
   shape->mountObject(rider, 0);
   rider->setEnergyLevel(4);
   EXPECT_EQ(shape->getEnergyLevel(), 4.0f);
   EXPECT_EQ(rider->getEnergyLevel(), 4.0f);
   // The percentage is taken against the mount's maximum as well: 4 of 10.
   EXPECT_EQ(rider->getEnergyPercent(), 0.4f);

   // repairRate 0, the data block's 5 and applyRepair(12): 5, 5, then 2 points.
   shape->setRechargeRate(0);
   // Recharge is off and the points are set by hand, so the ticks below start from exactly 50.
   shape->getStats().hitPoints = 50;
   eval("%s.applyRepair(12);", shape);
   clearCallLog();
   // The 12 points are paid out at no more than 5 per tick: 50 + 5 = 55, 60, then the last 2 make
   // 62. The fourth tick has nothing left to pay.
   const S32 hitPoints[] = {55, 60, 62, 62};
   for (S32 expected : hitPoints)
   {
      shape->processTick(nullptr);
      EXPECT_EQ(shape->getStats().hitPoints, expected);
   }
   // onDamage reports repair too, with the points really added. Four ticks give three calls, since
   // a tick that repairs nothing is silent.
   EXPECT_EQ(callLog(), "onDamage 5|onDamage 5|onDamage 2");
}

TEST_F(ShapeBaseObjectTest, TheCameraFovStaysWithinTheDataBlockLimits)
{
   TestShape* shape = makeShapeOn(stageData());
   EXPECT_EQ(shape->getCameraFov(), 64.0f) << "the data block's default";
   // Values outside the limits are moved to the nearer limit and not refused: 200 becomes 90 and 1
   // becomes 5.
   shape->setCameraFov(200);
   EXPECT_EQ(shape->getCameraFov(), 90.0f);
   shape->setCameraFov(1);
   EXPECT_EQ(shape->getCameraFov(), 5.0f);
   // The validity check uses the same limits but changes nothing; it tells the caller whether a
   // value would survive the clamp.
   EXPECT_TRUE(shape->isValidCameraFov(45));
   EXPECT_FALSE(shape->isValidCameraFov(100));
   // An edited field goes through the clamp and becomes the game's fov.
   gameSetCameraTargetFov(30);
   eval("%s.cameraFov = 120;", shape);
   EXPECT_EQ(shape->getCameraFov(), 90.0f);
   EXPECT_EQ(gameGetCameraFov(), 90.0f);
   EXPECT_EQ(gameCameraFovState().targetFov, 90.0f) << "no zoom toward the old fov";
}

TEST_F(ShapeBaseObjectTest, ScriptThreadsPlayStopTurnAndReportTheirEnd)
{
   TestShape* shape = makeShapeOn(loggedStage("ThreadData"));
   const char* id = shape->getIdString();
   const S32 open = shape->getShapeResource()->findSequence(shape->getShapeResource()->findName("open"));
   // Thread indexes run from 0 to 3, so 4, 7 and -1 are refused. Thread 1 is in range but has had
   // no sequence yet, so playing it without a name, stopping it and turning it all fail. An
   // unknown sequence name fails as well.
   struct Call
   {
      const char* script;
      const char* answer;
   } refusals[] = {
      {"playThread(4, \"open\")", "0"}, {"playThread(-1, \"open\")", "0"},  {"playThread(0, \"missing\")", "0"},
      {"playThread(1)", "0"},           {"stopThread(1)", "0"},             {"setThreadDir(1, false)", "0"},
      {"pauseThread(7)", "0"},          {"setThreadDir(-1, true)", "0"},
   };
   for (const Call& call : refusals)
      EXPECT_STREQ(Con::evaluatef("return %s.%s;", id, call.script), call.answer) << call.script;

   EXPECT_STREQ(Con::evaluatef("return %s.playThread(0, \"open\");", id), "1");
   EXPECT_EQ(shape->getScriptThread(0).sequence, open);
   for (int i = 0; i < 10; i++)
      shape->processTick(nullptr);
   const F32 position = shape->getShapeInstance()->getThreadPos(shape->getScriptThread(0).thread);
   // Each tick moves the thread by 0.032, so ten ticks bring it to 0.32.
   EXPECT_NEAR(position, 0.32f, 1e-4f);
   // Emptied here so that the mask read below shows just what the repeated play and the repeated
   // direction mark.
   shape->clearThreadDirtyMask();
   EXPECT_STREQ(Con::evaluatef("return %s.playThread(0, \"open\");", id), "1");
   EXPECT_EQ(shape->getShapeInstance()->getThreadPos(shape->getScriptThread(0).thread), position)
      << "playing what plays changes nothing";
   // Setting the direction it already has still answers "1": the answer tells that the thread is
   // usable, not that something changed.
   EXPECT_STREQ(Con::evaluatef("return %s.setThreadDir(0, true);", id), "1");
   EXPECT_EQ(shape->getThreadDirtyMask(), 0u) << "the same direction marks nothing";
   EXPECT_FALSE(shape->setThreadSequence(0, 63, true)) << "sequences travel in 6 bits";

   clearCallLog();
   // From 0.32 the end at 1 is 22 ticks away. The other 18 ticks run with the thread at its end
   // and would show a repeated callback.
   for (int i = 0; i < 40; i++)
      shape->processTick(nullptr);
   EXPECT_EQ(callLog(), "onEndSequence 0") << "once, at the end";
   EXPECT_TRUE(shape->getScriptThread(0).atEnd);

   // Backwards from the end to the start reports again.
   EXPECT_STREQ(Con::evaluatef("return %s.setThreadDir(0, false);", id), "1");
   // Bit 0 stands for thread 0; a real change of direction marks it for sending.
   EXPECT_EQ(shape->getThreadDirtyMask(), 1u);
   clearCallLog();
   // The way back from 1 to 0 takes 32 ticks, again fewer than the 40 run here.
   for (int i = 0; i < 40; i++)
      shape->processTick(nullptr);
   EXPECT_EQ(callLog(), "onEndSequence 0");
   // The first stop succeeds and the second finds the thread already stopped, which gives "1" and
   // "0".
   EXPECT_STREQ(Con::evaluatef("return %s.stopThread(0) @ %s.stopThread(0);", id, id), "10");
   // Stopping keeps the sequence, so pausing and playing without a name both work here, unlike on
   // thread 1 above.
   EXPECT_STREQ(Con::evaluatef("return %s.pauseThread(0) @ %s.playThread(0);", id, id), "11");

   // A looping sequence never ends.
   EXPECT_STREQ(Con::evaluatef("return %s.playThread(2, \"spin\");", id), "1");
   clearCallLog();
   for (int i = 0; i < 100; i++)
      shape->processTick(nullptr);
   EXPECT_EQ(callLog(), "");
}

TEST_F(ShapeBaseObjectTest, MountsOnTheThirtyTwoMountPoints)
{
   TestGameData* stage = loggedStage("MountData");
   TestShape* base = makeShapeOn(stage, {10, 0, 0});
   TestShape* rider = makeShapeOn(stage);
   const std::string args = std::string(rider->getIdString());
   // Nodes 0 to 31 are taken. The texts "-1", "32" and "x" leave the rider unmounted; "x" is not
   // read as 0. storedNode counts in the mounted cases alone.
   struct Case
   {
      const char* node;
      bool mounted;
      U32 storedNode;
   } cases[] = {{"-1", false, 0}, {"31", true, 31}, {"32", false, 0}, {"x", false, 0}, {"0", true, 0}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.node);
      // Starting unmounted makes a refused node show as a null mount and not as the mount left by
      // the case before.
      rider->unmount();
      // Script gets "1" as soon as the rider is found, even when the node is refused, so the
      // result has to be read from getObjectMount.
      EXPECT_STREQ(Con::evaluatef("return %s.mountObject(%s, \"%s\");", base->getIdString(), args.c_str(), c.node),
                   "1");
      EXPECT_EQ(rider->getObjectMount(), c.mounted ? base : nullptr);
      if (c.mounted)
         EXPECT_EQ(rider->getMountNode(), c.storedNode);
   }
   EXPECT_STREQ(Con::evaluatef("return %s.mountObject(NoSuchShape, 0);", base->getIdString()), "0");
   // The virtual call takes 32 or more as point 0.
   EXPECT_TRUE(base->mountObject(rider, 40));
   EXPECT_EQ(rider->getMountNode(), 0u);

   // A rider follows its mount point: mount0 sits at (1, 0, 1) on the stage.
   rider->processTick(nullptr);
   EXPECT_NEAR((rider->getPosition() - Point3F{11, 0, 1}).len(), 0, 1e-5f);
   // The repair point lies 3 above the base's own position of (10, 0, 0).
   EXPECT_EQ(base->getAIRepairPoint(), (Point3F{10, 0, 3}));

   // Slots and indexes are read unsigned: a negative one is out of range.
   struct Call
   {
      const char* method;
      bool position; ///< only the position of a transform
      const char* answer;
   } calls[] = {
      {"getSlotTransform(0)", true, "11 0 1"},   {"getSlotTransform(-1)", true, "0 0 0"},
      {"getSlotTransform(4)", true, "0 0 0"},    {"stopAudio(2)", false, "1"},
      {"stopAudio(7)", false, "0"},              {"stopAudio(-1)", false, "0"},
      {"getMountedObject(-1)", false, "0"},      {"getMountedObjectNode(-1)", false, "-1"},
   };
   for (const Call& call : calls)
   {
      const char* id = base->getIdString();
      // A transform's text has the position in its first three words; the rotation after it is cut
      // off before comparing.
      const char* answer = call.position ? Con::evaluatef("return getWords(%s.%s, 0, 2);", id, call.method)
                                         : Con::evaluatef("return %s.%s;", id, call.method);
      EXPECT_STREQ(answer, call.answer) << call.method;
   }
   // This shape's block is not on the stage shape, so the point falls back to the origin, without
   // the shape's position added.
   TestShape* plain = makeShape(makeData());
   EXPECT_EQ(plain->getAIRepairPoint(), Point3F()) << "no AIRepairNode";
   EXPECT_STREQ(Con::evaluatef("return %s.getAIRepairPoint();", plain->getIdString()), "0 0 0");
}

TEST_F(ShapeBaseObjectTest, MountListsRemountsCyclesAndDeletedMounts)
{
   TestGameData* data = loggedStage("ListData");
   TestShape* a = makeShapeOn(data);
   TestShape* b = makeShapeOn(data);
   TestShape* c = makeShapeOn(data);
   // Two shapes may share a mount point. The list puts the newer rider first, so index 0 is c
   // although a was mounted before it.
   ASSERT_TRUE(b->mountObject(a, 1));
   ASSERT_TRUE(b->mountObject(c, 1));
   EXPECT_EQ(b->getMountedObjectCount(), 2u);
   EXPECT_EQ(b->getMountedObject(0), c);
   EXPECT_EQ(b->getMountedObject(1), a);
   EXPECT_EQ(b->getMountedObject(2), nullptr);
   EXPECT_EQ(b->getMountedObject(-1), nullptr);
   EXPECT_EQ(b->getMountNodeObject(1), c) << "the newer of two on one point";
   EXPECT_EQ(b->getMountedObjectNode(5), -1);

   // Remounting unmounts from the old mount first.
   clearCallLog();
   ASSERT_TRUE(a->mountObject(c, 0));
   // The ids are copied while both shapes exist; a's is still needed for the log after a has been
   // deleted.
   const std::string aId = a->getIdString(), bId = b->getIdString();
   EXPECT_EQ(callLog(), "onUnmount " + bId + " 1|onMount " + aId + " 0");
   EXPECT_EQ(b->getMountedObjectCount(), 1u);

   // Loops are refused: c rides a rides b.
   ASSERT_TRUE(b->mountObject(a, 0));
   EXPECT_FALSE(c->mountObject(b, 0)) << "b would ride what rides it";
   EXPECT_FALSE(a->mountObject(a, 0)) << "a shape on itself";
   EXPECT_EQ(b->getObjectMount(), nullptr);
   // The answer is "1" even though c is not mounted on b directly. The call must leave c's real
   // mount alone.
   EXPECT_STREQ(Con::evaluatef("return %s.unmountObject(%s);", b->getIdString(), c->getIdString()), "1");
   EXPECT_EQ(c->getObjectMount(), a) << "c rides a, not b";

   // Deleting a mount unmounts what rides it.
   clearCallLog();
   a->deleteObject();
   EXPECT_EQ(c->getObjectMount(), nullptr);
   // Deletion cuts the links both ways: a's rider loses its mount, and b loses a from its list.
   EXPECT_EQ(b->getMountedObjectCount(), 0u);
   // Searched and not compared whole, because a itself also leaves b while it is being deleted.
   EXPECT_NE(callLog().find("onUnmount " + aId + " 0"), std::string::npos) << callLog();
}

TEST_F(ShapeBaseObjectTest, APreloadRefusesMissingShapesForeignCopiesAndPathsFromTheServer)
{
   // This block is not registered, so the test owns it and deletes it directly.
   TestGameData* data = new TestGameData;
   data->shapeName = StringTable::insert("shapeBaseFiles/missing.dts");
   char error[256] = "";
   EXPECT_FALSE(data->preload(true, error, sizeof(error)));
   EXPECT_STREQ(error, "ShapeBaseData: Couldn't load shape \"shapeBaseFiles/missing.dts\"");
   delete data;

   // The server's CRC travels with the block; another file on the client is refused.
   const std::string stageFile = shapeBaseTest::writeDataFile("crc.dts", shapeWriter::writeShape(shapeBaseTest::stageShape()));
   TestGameData* serverData = makeShapeData(stageFile);
   serverData->computeCRC = true;
   // The server's preload computes the CRC from the real file. Later changes to the name fields
   // leave it as it is, so the bad paths travel with a valid CRC.
   ASSERT_TRUE(serverData->preload(true, error, sizeof(error)));
   EXPECT_NE(serverData->mCRC, 0u);
   // Every name the client would load must be a plain data path.
   struct Case
   {
      const char* name;
      // The member that receives value for this case; null leaves the block with its good names.
      StringTableEntry ShapeBaseData::*field;
      const char* value;
      U32 crcChange;
      const char* error;
   } cases[] = {
      {"the same file", nullptr, nullptr, 0, ""},
      {"another file", nullptr, nullptr, 1, "Shape \"shapeBaseFiles/crc.dts\" does not match version on server."},
      {"an absolute path", &ShapeBaseData::shapeName, "/tmp/crc.dts", 0, "refused a file name from the server"},
      {"a path upwards", &ShapeBaseData::shapeName, "shapeBaseFiles/../../crc.dts", 0,
       "refused a file name from the server"},
      {"a debris shape upwards", &ShapeBaseData::debrisShapeName, "../debris.dts", 0,
       "refused a file name from the server"},
      {"an absolute cloak texture", &ShapeBaseData::cloakTexName, "/tmp/cloak", 0,
       "refused a file name from the server"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      // The case before may have overwritten one of these names, so all three are set again and
      // each case has a single fault.
      serverData->shapeName = StringTable::insert(stageFile.c_str());
      serverData->debrisShapeName = serverData->cloakTexName = StringTable::EmptyString;
      if (c.field)
         serverData->*c.field = StringTable::insert(c.value);
      U8 buffer[1024] = {};
      BitStream out(buffer, sizeof(buffer));
      serverData->packData(&out);
      TestGameData received;
      BitStream in(buffer, sizeof(buffer));
      received.unpackData(&in);
      // Adding 1 makes the received CRC differ from the file's without writing a second file.
      received.mCRC += c.crcChange;
      error[0] = 0;
      // An empty expected error stands for success. The text search below finds an empty string in
      // any message, so for the good file this line is the real check.
      EXPECT_EQ(received.preload(false, error, sizeof(error)), c.error[0] == 0);
      EXPECT_NE(std::string(error).find(c.error), std::string::npos) << error;
   }
   EXPECT_TRUE(console.mentions("Validation required for shape: shapeBaseFiles/crc.dts"));
}

TEST_F(ShapeBaseObjectTest, APairReportsACollisionOnceInAQuarterSecond)
{
   TestGameData* data = loggedStage("TouchData");
   TestShape* a = makeShapeOn(data);
   TestShape* b = makeShapeOn(data);
   const std::string aId = a->getIdString(), bId = b->getIdString();
   // The shape that queued the collision is called first and hears of b, then b hears of a. Both
   // get the vector as queued; it is not reversed for the second shape.
   const std::string expected = "onCollision " + bId + " 1 0 0 1|onCollision " + aId + " 1 0 0 1";
   clearCallLog();
   a->queueCollision(b, {1, 0, 0});
   a->notifyCollisions();
   EXPECT_EQ(callLog(), expected) << "each of the pair hears of the other";

   // Counted from the first report, the steps come at 100, 200, 260 and 260 ms. Only the third is
   // past 250. The silent attempts at 100 and 200 must not restart the time, or 260 would be just
   // 60 ms after the last. The report at 260 does restart it, so the fourth step is silent.
   struct Step
   {
      U32 advanceMs;
      bool reported;
   } steps[] = {{100, false}, {100, false}, {60, true}, {0, false}};
   for (const Step& step : steps)
   {
      SCOPED_TRACE(step.advanceMs);
      Sim::advanceTime(step.advanceMs);
      clearCallLog();
      a->queueCollision(b, {1, 0, 0});
      a->notifyCollisions();
      EXPECT_EQ(callLog(), step.reported ? expected : "");
   }
   EXPECT_NE(a->findCollision(b->getId()), nullptr);

   // A callback that deletes the other shape: that one hears nothing, and
   // the walk goes on to the next record.
   TestShape* doomed = makeShapeOn(data);
   TestShape* spared = makeShapeOn(data);
   const std::string doomedId = doomed->getIdString(), sparedId = spared->getIdString();
   Con::evaluatef("%s.doomed = true;", doomedId.c_str());
   // Replaces the logging callback for this data block. It logs before it deletes, so the call
   // that removes the shape still appears. Plain evaluate does no formatting, so the percent signs
   // are single here.
   Con::evaluate("function TouchData::onCollision(%db, %obj, %other) { logCall(\"onCollision\", %other);"
                 " if (%other.doomed) %other.delete(); }");
   Sim::advanceTime(300);
   a->queueCollision(doomed, {0, 1, 0});
   a->queueCollision(spared, {0, 0, 1});
   clearCallLog();
   a->notifyCollisions();
   // The newest record is handled first: a hears of spared and spared hears of a. Then a hears of
   // doomed and deletes it, so the call that doomed would get is missing.
   EXPECT_EQ(callLog(), "onCollision " + sparedId + "|onCollision " + aId + "|onCollision " + doomedId);
   EXPECT_EQ(Sim::findObject(doomedId.c_str()), nullptr);

   // A callback that deletes this shape ends the walk without touching it.
   TestShape* c = makeShapeOn(data);
   // Now the shape that hears of the collision deletes itself, which here is a, the shape whose
   // records are being walked.
   Con::evaluate("function TouchData::onCollision(%db, %obj, %other) { logCall(\"onCollision\", %other); %obj.delete(); }");
   Sim::advanceTime(300);
   a->queueCollision(b, {0, 1, 0});
   a->queueCollision(c, {0, 0, 1});
   clearCallLog();
   a->notifyCollisions();
   // The record of c is the newest, so a hears of c and is gone. Neither c's own call nor the
   // record of b follows.
   EXPECT_EQ(callLog(), std::string("onCollision ") + c->getIdString());
   EXPECT_EQ(Sim::findObject(aId.c_str()), nullptr);
}

TEST_F(ShapeBaseObjectTest, FadesCloakFlashAndTheInvincibilityPulse)
{
   TestGameData* data = stageData();
   TestShape* shape = makeShapeOn(data);
   // A fade-out of 1000 ms after 500 ms: the server holds the start value for
   // the delay; the ghost hears of it then and fades over the second.
   eval("%s.startFade(1000, 500, true);", shape);
   TestShape ghost;
   ghost.forceGhost();
   // A tick is 32 ms: fifteen make 480 ms, still inside the delay, and the sixteenth below reaches
   // 512.
   for (int tick = 0; tick < 15; tick++)
   {
      shape->processTick(nullptr);
      EXPECT_EQ(shape->getFadeValue(), 1.0f);
   }
   // Even with every mask bit set, the update must not start the fade on the ghost.
   copyUpdate(shape, &ghost, 0xFFFFFFFF);
   EXPECT_FALSE(ghost.isFading()) << "not sent before its delay passed";
   shape->processTick(nullptr);
   copyUpdate(shape, &ghost, ShapeBase::CloakFadeMask);
   EXPECT_TRUE(ghost.isFading());
   EXPECT_EQ(ghost.getFadeValue(), 1.0f);
   ghost.advanceTime(0.25f);
   EXPECT_NEAR(ghost.getFadeValue(), 0.75f, 1e-5f);
   // Together with the first quarter this makes 1.05 s, so the fade has ended and the value rests
   // at 0 without passing below it.
   ghost.advanceTime(0.8f);
   EXPECT_FALSE(ghost.isFading());
   EXPECT_EQ(ghost.getFadeValue(), 0.0f);
   eval("%s.startFade(1000, 0, false);", shape);
   EXPECT_EQ(shape->getFadeValue(), 0.0f) << "a fade-in starts invisible";
   copyUpdate(shape, &ghost, ShapeBase::CloakFadeMask);
   ghost.advanceTime(0.5f);
   EXPECT_NEAR(ghost.getFadeValue(), 0.5f, 1e-5f);

   // Cloak: a jump before the object is added, 2 per second after.
   TestShape fresh;
   fresh.setCloakedState(true);
   EXPECT_EQ(fresh.getCloakLevel(), 1.0f);
   TestShape* added = new TestShape;
   added->forceGhost();
   added->setDataBlock(data);
   ASSERT_TRUE(added->registerObject());
   added->setCloakedState(true);
   // A quarter second at 2 per second gives 0.5. On the way back a full second would take off 2,
   // and the level stops at 0.
   added->advanceTime(0.25f);
   EXPECT_NEAR(added->getCloakLevel(), 0.5f, 1e-5f);
   added->setCloakedState(false);
   added->advanceTime(1);
   EXPECT_EQ(added->getCloakLevel(), 0.0f);

   // The pulse climbs by its speed each frame, turns at 0.35 and stops when its time is out.
   added->setInvincibleMode(0.1f, 0.1f);
   // The step is the speed of 0.1 per call, not scaled by the time passed. The limit is met after
   // a step, so the value reaches 0.4 before it turns back to 0.3 and 0.2.
   const F32 pulse[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.2f};
   for (F32 expected : pulse)
   {
      added->advanceTime(0.01f);
      EXPECT_NEAR(added->getInvincibleEffect(), expected, 1e-5f);
   }
   // Six frames took 0.06 s of the 0.1 s; six more pass the end at 0.12 s.
   for (int i = 0; i < 6; i++)
      added->advanceTime(0.01f);
   EXPECT_EQ(added->getInvincibleEffect(), 0.0f);
   added->deleteObject();

   eval("%s.setDamageFlash(2); %s.setWhiteOut(2);", shape, shape->getIdString());
   // The limits differ: a damage flash of 2 is cut to 1, a white-out of 2 to 1.5. One tick then
   // takes 0.007 from each.
   EXPECT_EQ(shape->getDamageFlash(), 1.0f);
   EXPECT_EQ(shape->getWhiteOut(), 1.5f);
   shape->processTick(nullptr);
   EXPECT_NEAR(shape->getDamageFlash(), 0.993f, 1e-6f);
   EXPECT_NEAR(shape->getWhiteOut(), 1.493f, 1e-6f);
}

TEST_F(ShapeBaseObjectTest, TheControlDataChecksumDependsOnTheDataAlone)
{
   TestGameData* data = stageData();
   data->maxEnergy = 50;
   ShapeBase* shapes[2];
   // The loop variable is a reference to the pointer, so the assignment fills the array. The two
   // shapes differ in identity but hold the same data.
   for (ShapeBase*& shape : shapes)
   {
      shape = new ShapeBase;
      shape->setDataBlock(data);
      ASSERT_TRUE(shape->registerObject());
      shape->setEnergyLevel(20);
      shape->setRechargeRate(0.5f);
   }
   U8 bytes[8];
   BitStream stream(bytes, sizeof(bytes));
   shapes[0]->writePacketData(nullptr, &stream);
   // The expected checksum is built by hand from the same writer, over the written bytes alone and
   // not the whole buffer.
   const U32 crc = crc32Buffer(bytes, stream.getPosition());
   shapes[1]->setEnergyLevel(30);
   EXPECT_NE(shapes[1]->getPacketDataChecksum(nullptr), crc);
   shapes[1]->setEnergyLevel(20);
   EXPECT_EQ(shapes[0]->getPacketDataChecksum(nullptr), crc);
   EXPECT_EQ(shapes[1]->getPacketDataChecksum(nullptr), crc);
   for (ShapeBase* shape : shapes)
      shape->deleteObject();

   // Control data past the first 1500 bytes still counts whole, and the same
   // data gives the same checksum again.
   BulkyShape bulky;
   // Room for the 4000 bytes of words, with 64 to spare for what the base class writes before
   // them.
   std::vector<U8> whole(BulkyShape::Words * 4 + 64);
   BitStream wholeStream(whole.data(), S32(whole.size()));
   bulky.writePacketData(nullptr, &wholeStream);
   // Guards the test itself: with less data, the checks below would not reach beyond the first
   // 1500 bytes.
   ASSERT_GT(wholeStream.getPosition(), 1500);
   const U32 bulkyCrc = crc32Buffer(whole.data(), U32(wholeStream.getPosition()));
   EXPECT_EQ(bulky.getPacketDataChecksum(nullptr), bulkyCrc);
   // Flips one bit in the last word on the stream, so a checksum over a shortened stream would
   // miss it. The same operation below restores the value.
   bulky.last ^= 1;
   EXPECT_NE(bulky.getPacketDataChecksum(nullptr), bulkyCrc) << "the last word counts";
   bulky.last ^= 1;
   EXPECT_EQ(bulky.getPacketDataChecksum(nullptr), bulkyCrc);
}

TEST_F(ShapeBaseObjectTest, TheWireBoxIsSixLineLoopsOfFourCorners)
{
   GLRecorder::install();
   // The first argument holds half the box's size and the second its centre, so x runs from 9 to
   // 11, y from 18 to 22 and z from 27 to 33.
   ShapeBase::renderWireBox({1, 2, 3}, {10, 20, 30});
   GLRecorder::restore();
   const std::vector<GLCall> begins = GLRecorder::callsTo("glBegin");
   ASSERT_EQ(begins.size(), 6u);
   for (const GLCall& call : begins)
      EXPECT_EQ(call.enumArg(0), GLenum(GL_LINE_LOOP));
   const std::vector<GLCall> vertices = GLRecorder::callsTo("glVertex3f");
   ASSERT_EQ(vertices.size(), 24u);
   EXPECT_EQ(GLRecorder::callsTo("glEnd").size(), 6u);
   ASSERT_EQ(GLRecorder::callsTo("glDisable").size(), 1u);
   EXPECT_EQ(GLRecorder::callsTo("glDisable")[0].enumArg(0), GLenum(GL_CULL_FACE));
   // The first face is corners 0, 2, 6, 4: the low z face.
   const F32 firstFace[4][3] = {{9, 18, 27}, {9, 22, 27}, {11, 22, 27}, {11, 18, 27}};
   for (int k = 0; k < 4; k++)
      for (int axis = 0; axis < 3; axis++)
         EXPECT_EQ(vertices[size_t(k)].floatArg(size_t(axis)), firstFace[k][axis]);
   // Each line loop is one quadrilateral: every face keeps one coordinate fixed.
   for (size_t face = 0; face < 6; face++)
   {
      // Counts the axes on which all four corners agree. None would mean a skewed loop and two a
      // face collapsed to a line; a proper face has exactly one.
      int fixedAxes = 0;
      for (size_t axis = 0; axis < 3; axis++)
      {
         bool same = true;
         for (size_t k = 1; k < 4; k++)
            same = same && vertices[face * 4 + k].floatArg(axis) == vertices[face * 4].floatArg(axis);
         fixedAxes += same;
      }
      EXPECT_EQ(fixedAxes, 1) << "face " << face;
   }
}

TEST_F(ShapeBaseObjectTest, AGhostExplodesWhenItLearnsOfItsDestruction)
{
   TestShape* shape = makeShapeOn(stageData());
   TestShape fresh;
   fresh.forceGhost();
   shape->setDamageState(ShapeBase::Destroyed);
   copyUpdate(shape, &fresh, 0xFFFFFFFF);
   EXPECT_EQ(fresh.getDamageState(), ShapeBase::Destroyed);
   EXPECT_EQ(fresh.explosions, 0u) << "a ghost not yet added shows the hulk only";

   // The second ghost must first learn of a whole shape, so that the later update is a change to
   // Destroyed after it was added.
   shape->setDamageState(ShapeBase::Enabled);
   TestShape* ghost = new TestShape;
   ghost->forceGhost();
   copyUpdate(shape, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject());
   // Differs from the (0, 0, 1) expected on the ghost after its explosion.
   shape->setDamageDirection({1, 0, 0});
   shape->setDamageState(ShapeBase::Destroyed);
   copyUpdate(shape, ghost, ShapeBase::StatsMask);
   EXPECT_EQ(ghost->explosions, 1u);
   EXPECT_EQ(ghost->getDamageDirection(), (Point3F{0, 0, 1})) << "explode resets the direction";
   // The same state arrives a second time; without a change of state there is no new explosion.
   copyUpdate(shape, ghost, ShapeBase::StatsMask);
   EXPECT_EQ(ghost->explosions, 1u) << "once";
   ghost->deleteObject();
}

TEST_F(ShapeBaseObjectTest, ACameraRidingTheShapeGivesItTopPriority)
{
   TestGameData* data = stageData();
   TestShape* vehicle = makeShapeOn(data);
   TestShape* player = makeShapeOn(data, {50, 0, 0});
   CameraScopeQuery query;
   query.camera = player;
   query.visibleDistance = 100;
   // The ordinary case first: the camera is another shape 50 units away and not mounted, so the
   // priority stays below the top value of 10.
   EXPECT_LT(vehicle->getUpdatePriority(&query, 0, 0), 10.0f);
   vehicle->mountObject(player, 0);
   EXPECT_EQ(vehicle->getUpdatePriority(&query, 0, 0), 10.0f);
   // A camera that is the shape itself gets the same top value as one riding it.
   query.camera = vehicle;
   EXPECT_EQ(vehicle->getUpdatePriority(&query, 0, 0), 10.0f);
}
TEST_F(ShapeBaseObjectTest, DeployTransformsStandOnTheirNormalAndChecksNeedAShape)
{
   stageData("DeployData");
   makeData("BareData");
   // Straight up: no turn; along +x the frame turns by a third of a circle.
   EXPECT_STREQ(Con::evaluate("$deploy = DeployData.getDeployTransform(\"1 2 3\", \"0 0 5\");"
                              "return getWords($deploy, 0, 2) SPC getWord($deploy, 6);"),
                "1 2 3 0");
   // A third of a circle is 120 degrees, whose cosine is -0.5. Comparing the cosine also accepts
   // the same turn written as 240 degrees about the opposite axis.
   const F32 angle = F32(dAtof(Con::evaluate("return getWord(BareData.getDeployTransform(\"0 0 0\", \"1 0 0\"), 6);")));
   EXPECT_NEAR(std::cos(angle), -0.5f, 1e-4f);
   EXPECT_STREQ(Con::evaluate("return BareData.checkDeployPos(\"0 0 0 0 0 1 0\");"), "0") << "no shape";
   EXPECT_STREQ(Con::evaluate("return DeployData.checkDeployPos(\"0 0 0 0 0 1 0\");"), "1") << "nothing in the way";
}

} // namespace
