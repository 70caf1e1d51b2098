// Rigid shapes on the server: the data block's corrections, the sub-steps,
// falling onto a static shape and coming to rest, freezing, reset, impulses
// and the triggers, items and shapes a crate touches.
#include "console/console.h"
#include "game/trigger.h"
#include "rigidShapeTestSupport.h"
#include "sim/simBase.h"

namespace
{
using namespace rigidShapeTest;

// Adds nothing to the base; it gives the server tests a suite name of their own.
class RigidShapeServerTest : public RigidShapeTest
{
};

// Each case makes a new block, preloads it and reads back the corrected fields. Every block also
// asks for a mass centre of 1 2 3, which preload has to discard.
TEST_F(RigidShapeServerTest, PreloadCorrectsDragVertFactorIntegrationAndMassCentre)
{
   struct Case
   {
      const char* fields;
      const char* warning; ///< expected in the console, or none
      F32 dragForce;
      F32 vertFactor;
      S32 integration;
   };
   // Values out of range go to the nearer limit: a vertFactor of 1.5 becomes 1 and -0.2 becomes 0,
   // an integration of -1 becomes 0 and 40 becomes 32. Fields left out keep their defaults, 0.25
   // and 1, while the drag force of the first row ends at its minimum of 0.01.
   const Case cases[] = {
      {"", "dragForce must be at least 0.01", 0.01f, 0.25f, 1},
      {"dragForce = 0.5; vertFactor = 1.5;", "vert factor must be [0, 1]", 0.5f, 1.0f, 1},
      {"dragForce = 0.5; vertFactor = -0.2;", "vert factor must be [0, 1]", 0.5f, 0.0f, 1},
      {"dragForce = 0.5; integration = -1;", "integration must be [0, 32]", 0.5f, 0.25f, 0},
      {"dragForce = 0.5; integration = 40;", "integration must be [0, 32]", 0.5f, 0.25f, 32},
      {"dragForce = 0.5; integration = 4;", nullptr, 0.5f, 0.25f, 4},
   };
   int n = 0;
   for (const Case& c : cases)
   {
      console.clear();
      // The counter keeps the names apart, since the blocks stay registered and are looked up by
      // name.
      const std::string name = "Corrected" + std::to_string(n++);
      eval("datablock RigidShapeData(" + name + ") { shapeFile = \"quorl/data/shapes/crate.dts\"; massCenter = \"1 2 3\"; " +
           c.fields + " };");
      RigidShapeData* data = dynamic_cast<RigidShapeData*>(Sim::findObject(name.c_str()));
      ASSERT_NE(data, nullptr) << c.fields;
      char error[256] = "";
      ASSERT_TRUE(data->preload(true, error, sizeof(error))) << error;
      EXPECT_FLOAT_EQ(data->dragForce, c.dragForce) << c.fields;
      EXPECT_FLOAT_EQ(data->vertFactor, c.vertFactor) << c.fields;
      EXPECT_EQ(data->integration, c.integration) << c.fields;
      EXPECT_EQ(data->massCenter, (Point3F{0, 0, 0})) << "the centre of mass is always the shape's origin";
      if (c.warning)
         EXPECT_NE(console.joined().find(c.warning), std::string::npos) << c.fields << console.joined();
      else
         EXPECT_EQ(console.joined().find("RigidShapeData::preload"), std::string::npos) << console.joined();
   }
}

// Preload raises an integration of -1 to 0, so the last two rows both expect a crate that hangs
// still without a single sub-step.
TEST_F(RigidShapeServerTest, IntegrationSetsTheSubStepsOfATick)
{
   struct Case
   {
      S32 integration;
      U32 subSteps;
      bool moves;
   };
   const Case cases[] = {{4, 4, true}, {1, 1, true}, {0, 0, false}, {-1, 0, false}};
   for (const Case& c : cases)
   {
      // One is added because a minus sign cannot be part of an object name: -1 gives Steps0, 1
      // gives Steps2 and 4 gives Steps5. The two names used after the loop depend on this.
      const std::string name = "Steps" + std::to_string(c.integration + 1);
      eval("datablock RigidShapeData(" + name + " : RigidCrate) { integration = " + std::to_string(c.integration) +
           "; };");
      ASSERT_TRUE(preloadBlock(name.c_str()));
      RigidShape* crate = makeCrate({0, 0, 10}, name.c_str());
      ASSERT_NE(crate, nullptr) << console.joined();
      ticks(crate, 3);
      EXPECT_EQ(crate->getLastSubSteps(), c.subSteps) << c.integration;
      EXPECT_EQ(crate->getPosition().z < 10, c.moves) << c.integration;
      crate->deleteObject();
   }
   // Four sub-steps of 8 ms fall the same way as one of 32 ms, only finer.
   RigidShape* fine = makeCrate({0, 0, 10}, "Steps5");
   // Placed 5 units to the side, so the two crates fall without touching each other.
   RigidShape* coarse = makeCrate({5, 0, 10}, "Steps2");
   ticks(fine, 10);
   ticks(coarse, 10);
   EXPECT_NEAR(fine->getVelocity().z, coarse->getVelocity().z, 0.1f);
   // Ten ticks of 32 ms at 20 units/s^2 would give 6.4 without drag; the bound of 5 leaves room
   // for what the drag takes.
   EXPECT_LT(fine->getVelocity().z, -5.0f) << "20 units/s^2 less the drag";
}

// The starting points are off the plinth's centre, so the contacts are not symmetrical. Each crate
// is deleted before the next one falls, as they would land on each other.
TEST_F(RigidShapeServerTest, ACrateDroppedOnAPlinthComesToRestOnItsTop)
{
   ASSERT_NE(makeStatic("StonePlinth", {0, 0, 0}), nullptr) << console.joined();
   // Dropped 2 m at a few places: it tumbles a little and rests within 3 s.
   for (const Point3F& at : {Point3F{0.13f, 0.07f, 0}, Point3F{-0.4f, 0.3f, 0}, Point3F{0.5f, -0.45f, 0}})
   {
      RigidShape* crate = makeCrate({at.x, at.y, RestHeight + 2});
      ASSERT_NE(crate, nullptr) << console.joined();
      // 94 ticks of 32 ms are 3.008 s. The loop also ends at the first tick at rest, so the checks
      // below see the state in which rest was taken.
      int tick = 0;
      for (; tick < 94 && !crate->getRigid().atRest; tick++)
         ticks(crate, 1);
      EXPECT_TRUE(crate->getRigid().atRest) << at.x << ": resting within 3 s";
      // Exact zeros are expected, because taking rest clears the velocities instead of letting
      // them fade.
      EXPECT_EQ(crate->getVelocity(), (Point3F{0, 0, 0}));
      EXPECT_NEAR(crate->getPosition().z, RestHeight, 0.05f) << "on the plinth, not through it";
      // At rest it stays: every later sub-step puts it to rest again.
      const Point3F rested = crate->getPosition();
      ticks(crate, 20);
      EXPECT_TRUE(crate->getRigid().atRest);
      EXPECT_NEAR((crate->getPosition() - rested).len(), 0, 0.01f);
      crate->deleteObject();
   }
}

// Follows the rest counter tick by tick. It may reach 10 while the crate is awake, and the
// sub-step that brings it to 11 puts the crate to rest.
TEST_F(RigidShapeServerTest, RestComesInTheEleventhLowEnergySubStepAndContactlessStepsRestartTheCount)
{
   ASSERT_NE(makeStatic("StonePlinth", {0, 0, 0}), nullptr);
   // One sub-step a tick, so each tick's count is one sub-step's.
   eval("datablock RigidShapeData(SingleStepCrate : RigidCrate) { integration = 1; };");
   ASSERT_TRUE(preloadBlock("SingleStepCrate"));
   RigidShape* crate = makeCrate({0.1f, 0.2f, RestHeight + 0.5f}, "SingleStepCrate");
   ASSERT_NE(crate, nullptr);
   S32 lastCount = 0;
   // The limit of 200 ticks keeps a crate that does not settle from looping for ever; the
   // assertion after the loop then reports it.
   for (int tick = 0; tick < 200 && !crate->getRigid().atRest; tick++)
   {
      ticks(crate, 1);
      const S32 count = crate->getRestTicks();
      if (crate->getRigid().atRest)
         EXPECT_EQ(count, 11) << "rest is taken in the 11th low-energy sub-step";
      else
         EXPECT_LE(count, 10);
      lastCount = count;
   }
   ASSERT_TRUE(crate->getRigid().atRest);
   EXPECT_EQ(lastCount, 11);
   // Lifted clear of the plinth: a sub-step without contacts, the count starts again.
   Matrix4F lifted = crate->getTransform();
   // At z 5 the crate is far above the plinth's top at 0.6, so one tick of falling cannot bring it
   // back into contact.
   lifted.setPosition({0, 0, 5});
   crate->setTransform(lifted);
   EXPECT_FALSE(crate->getRigid().atRest) << "a new transform wakes it";
   ticks(crate, 1);
   // With one sub-step a tick, a single tick is enough to show the restart from 11 to 0.
   EXPECT_EQ(crate->getRestTicks(), 0);
   EXPECT_FALSE(crate->getRigid().atRest);
}

// Walks the crate through frozen, falling and reset in that order, so the reset meets a crate that
// really has a velocity to lose.
TEST_F(RigidShapeServerTest, FreezeHoldsTheCrateInTheAirAndResetStopsItDead)
{
   RigidShape* crate = makeCrate({0, 0, 10});
   ASSERT_NE(crate, nullptr);
   // Empties the list of pending updates, so a FreezeMask bit found below was set by freezeSim()
   // and not left over from creating the crate.
   NetObject::collapseDirtyList();
   eval("$made.freezeSim(true);");
   EXPECT_TRUE(crate->isFrozen());
   EXPECT_NE(crate->getDirtyMaskBits() & RigidShape::FreezeMask, 0u);
   ticks(crate, 10);
   EXPECT_FLOAT_EQ(crate->getPosition().z, 10) << "frozen: no integration";
   eval("$made.freezeSim(false);");
   ticks(crate, 10);
   EXPECT_LT(crate->getPosition().z, 10);
   EXPECT_LT(crate->getVelocity().z, 0);

   NetObject::collapseDirtyList();
   // Taken after a second collapse, because the falling ticks have marked the crate dirty. Any bit
   // that reset() added would show as a difference.
   const U32 before = crate->getDirtyMaskBits();
   eval("$made.reset();");
   EXPECT_EQ(crate->getVelocity(), (Point3F{0, 0, 0}));
   EXPECT_TRUE(crate->getRigid().atRest);
   EXPECT_EQ(crate->getDirtyMaskBits(), before) << "reset sends no update of its own";
}

// The push acts 0.25 above the centre with 4 along x. The speed becomes 4 / 2 = 2, and the turning
// moment 0.25 x 4 = 1 points along +y, hence the positive sign expected there.
TEST_F(RigidShapeServerTest, AnImpulseAboveTheCentreTumblesTheCrate)
{
   RigidShape* crate = makeCrate({0, 0, 10});
   ASSERT_NE(crate, nullptr);
   // The reset comes first because it puts the crate at rest; without it the test could not show
   // that the impulse wakes it.
   eval("$made.reset(); $made.applyImpulse(\"0 0 10.25\", \"4 0 0\");");
   EXPECT_FALSE(crate->getRigid().atRest) << "an impulse wakes it";
   EXPECT_NEAR(crate->getVelocity().x, 2, 1e-4f) << "mass 2";
   EXPECT_GT(crate->getRigid().angularVelocity.y, 0) << "pushed above its centre it turns about y";
   const QuaternionF before = crate->getRigid().orientation;
   ticks(crate, 5);
   EXPECT_FALSE(crate->getRigid().orientation == before);
}

// Two independent parts, 5 units apart: a frozen crate inside a trigger, then a crate that falls
// onto a plinth. The script callbacks append to $worldLog, which takeLog() reads.
TEST_F(RigidShapeServerTest, TheCrateEntersATriggerItsBoxFindsAndReportsShapesItHits)
{
   eval("datablock TriggerData(CrateZone) { tickPeriodMS = 100; };"
        "function CrateZone::onEnterTrigger(%data, %trigger, %obj) { $worldLog = $worldLog @ \"enter;\"; }"
        "function RigidCrate::onCollision(%data, %obj, %other, %vec, %speed) { $worldLog = $worldLog @ \"collide \" @ "
        "%other.getName() @ \";\"; }");
   // The box runs from -1 to 1 in x and y and from 0 to 2 in z, so the crate made at 0 0 1 sits in
   // its middle.
   eval("new Trigger(CrateTrigger) { dataBlock = CrateZone; polyhedron = \"" + worldObjectTest::boxText({-1, -1, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}) +
        "\"; };");
   Trigger* trigger = dynamic_cast<Trigger*>(Sim::findObject("CrateTrigger"));
   ASSERT_NE(trigger, nullptr) << console.joined();
   RigidShape* crate = makeCrate({0, 0, 1});
   ASSERT_NE(crate, nullptr);
   // A frozen crate does not integrate but still looks for triggers in its tick, so it is found
   // without leaving the box.
   eval("$made.freezeSim(true);");
   ticks(crate, 1);
   EXPECT_EQ(trigger->getNumObjects(), 1u) << "found through the container search";
   ticks(trigger, 1);
   EXPECT_EQ(takeLog(), "enter;");

   StaticShape* plinth = makeStatic("StonePlinth", {5, 0, 0});
   ASSERT_NE(plinth, nullptr);
   // $made holds the object made last, so the name has to be given before makeCrate() replaces it.
   eval("$made.setName(CratePlinth);");
   RigidShape* falling = makeCrate({5.1f, 0.1f, RestHeight + 1});
   // 40 ticks are 1.28 s, ample for a fall of 1 unit at 20 units/s^2.
   for (int i = 0; i < 40; i++)
      ticks(falling, 1);
   EXPECT_NE(takeLog().find("collide CratePlinth;"), std::string::npos) << "the impact queued a collision with the plinth";
}
} // namespace
