// Triggers and physical zones: the polyhedron's text form, entering and
// leaving on real physics boxes (the announcements, the leave check's
// period, deletions inside), the zone's clamps, active bit and containment.
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/physicalZone.h"
#include "game/trigger.h"
#include "sim/simBase.h"
#include "worldObjectTestSupport.h"

namespace
{
using namespace worldObjectTest;

// Drives triggers and physical zones directly, without a running world: objects are offered with
// enterObject, and time passes only when a test calls ticks. The script handlers append to
// $worldLog, and takeLog hands back what gathered there and empties it, so each check sees just
// the announcements since the last one. Entering is announced at a tick, leaving either by a
// periodic check or at once on deletion. The zone tests use the same boxes, but ask for
// containment and dirty bits instead of announcements.
class TriggerTest : public WorldObjectTest
{
protected:
   void SetUp() override
   {
      WorldObjectTest::SetUp();
      // EagerData has no enter handler, so its log holds leaves alone. The handlers write
      // getName(), which is why block() names what it makes.
      eval("datablock TriggerData(ZoneData) { tickPeriodMS = 100; };"
           "datablock TriggerData(EagerData) { tickPeriodMS = 0; };"
           "function ZoneData::onEnterTrigger(%data, %trigger, %obj) { $worldLog = $worldLog @ \"enter \" @ %obj.getName() @ \";\"; }"
           "function ZoneData::onLeaveTrigger(%data, %trigger, %obj) { $worldLog = $worldLog @ \"leave \" @ %obj.getName() @ \";\"; }"
           "function EagerData::onLeaveTrigger(%data, %trigger, %obj) { $worldLog = $worldLog @ \"leave \" @ %obj.getName() @ \";\"; }");
   }

   /// A trigger on data over the unit box from origin.
   Trigger* makeTrigger(const char* data = "ZoneData", const Point3F& origin = {0, 0, 0})
   {
      eval("$trigger = new Trigger() { dataBlock = " + std::string(data) + "; polyhedron = \"" + boxText(origin) +
           "\"; };");
      // The cast gives null if the object was not created or is of another class, so callers
      // assert on the result first.
      return dynamic_cast<Trigger*>(Sim::findObject(eval("return $trigger;").c_str()));
   }

   /// A named block at position.
   WorldBlock* block(const char* name, const Point3F& position)
   {
      WorldBlock* made = makeBlock(position);
      // ASSERT_NE returns without a value and so cannot stand in a function that returns a
      // pointer; the null is passed on for the caller to assert.
      EXPECT_NE(made, nullptr);
      if (made)
         made->assignName(name);
      return made;
   }

   /// Ticks of the trigger alone.
   static void ticks(Trigger* trigger, int count)
   {
      // Each call adds 32 ms to the trigger's leave counter, and no other object moves on with it.
      for (int i = 0; i < count; i++)
         trigger->processTick(nullptr);
   }
};

// ---- the text form ---------------------------------------------------------------------------------

TEST_F(TriggerTest, TheUnitBoxReadsBackAsItsTwelveNumbers)
{
   Trigger* trigger = makeTrigger();
   ASSERT_NE(trigger, nullptr);
   // The text is a corner followed by three edge vectors: the origin, then x, y and z of length 1.
   EXPECT_EQ(eval("return $trigger.polyhedron;"), "0.0000000 0.0000000 0.0000000 1.0000000 0.0000000 0.0000000 "
                                                   "0.0000000 1.0000000 0.0000000 0.0000000 0.0000000 1.0000000");
   const Polyhedron& p = trigger->getPolyhedron();
   EXPECT_EQ(p.pointList.size(), 8u);
   EXPECT_EQ(p.planeList.size(), 6u);
   EXPECT_EQ(p.edgeList.size(), 12u);
   EXPECT_EQ(trigger->getObjBox().min, (Point3F{0, 0, 0}));
   EXPECT_EQ(trigger->getObjBox().max, (Point3F{1, 1, 1}));
}

TEST_F(TriggerTest, BadTextsLeaveTheFieldAsItWas)
{
   Trigger* trigger = makeTrigger();
   ASSERT_NE(trigger, nullptr);
   const std::string before = eval("return $trigger.polyhedron;");
   // Eleven numbers are one short of a corner and three edges, so the text is refused as a whole
   // and nothing is taken from it.
   eval("$trigger.polyhedron = \"1 2 3 4 5 6 7 8 9 10 11\";");
   EXPECT_TRUE(console.mentions("Bad polyhedron!"));
   EXPECT_EQ(eval("return $trigger.polyhedron;"), before);
   // The first string alone would be valid and double the box, so an unchanged field shows that
   // the whole call was refused. setData is called directly to hand over two arguments.
   const char* two[2] = {"0 0 0 2 0 0 0 2 0 0 0 2", "1"};
   ConsoleBaseType::getType(TypeTriggerPolyhedron)->setData(&trigger->mVolume.polyhedron, 2, two, nullptr, 0);
   EXPECT_TRUE(console.mentions("(TypeTriggerPolyhedron) multiple args not supported for polyhedra"));
   EXPECT_EQ(eval("return $trigger.polyhedron;"), before);
}

TEST_F(TriggerTest, WithoutAPolyhedronTheBoxIsTheUnitCubeAndTheTextIsEmpty)
{
   eval("$trigger = new Trigger() { dataBlock = ZoneData; };");
   Trigger* trigger = dynamic_cast<Trigger*>(Sim::findObject(eval("return $trigger;").c_str()));
   ASSERT_NE(trigger, nullptr);
   EXPECT_EQ(eval("return $trigger.polyhedron;"), "");
   // The fallback box is centred on the object, while a polyhedron given from the origin runs from
   // 0 to 1.
   EXPECT_EQ(trigger->getObjBox().min, (Point3F{-0.5f, -0.5f, -0.5f}));
   EXPECT_EQ(trigger->getObjBox().max, (Point3F{0.5f, 0.5f, 0.5f}));
}

// ---- entering and leaving --------------------------------------------------------------------------

TEST_F(TriggerTest, OffersBetweenTicksAreAnnouncedNewestFirstAndOnlyOnce)
{
   Trigger* trigger = makeTrigger();
   WorldBlock* a = block("BlockA", {0.5f, 0.5f, 0.5f});
   WorldBlock* b = block("BlockB", {0.4f, 0.6f, 0.5f});
   WorldBlock* away = block("Away", {5, 5, 5});
   ASSERT_TRUE(trigger && a && b && away);
   // Offered objects count as inside at once, but their announcement waits for the tick, which
   // takes the newest first: B before A.
   trigger->enterObject(a, false);
   trigger->enterObject(b, false);
   trigger->enterObject(away, false);
   EXPECT_EQ(trigger->getNumObjects(), 2u) << "the one-contact test keeps out what does not touch";
   EXPECT_EQ(takeLog(), "") << "nothing is announced before the trigger's tick";
   ticks(trigger, 1);
   EXPECT_EQ(takeLog(), "enter BlockB;enter BlockA;");
   // a is already in the list, so offering it again neither adds an entry nor announces it.
   trigger->enterObject(a, true);
   ticks(trigger, 1);
   EXPECT_EQ(takeLog(), "") << "an object inside is not taken twice";
   EXPECT_EQ(trigger->getNumObjects(), 2u);
}

// A period of 100 ms takes four ticks of 32 to cover (96, then 128), so the limit of 5 leaves one
// to spare. A period of 0 has to report within 2.
TEST_F(TriggerTest, TheLeaveCheckFollowsTheTickPeriod)
{
   // (data block, ticks after the move within which the leave is reported)
   const struct
   {
      const char* data;
      int within;
   } cases[] = {{"ZoneData", 5}, {"EagerData", 2}};
   for (const auto& c : cases)
   {
      Trigger* trigger = makeTrigger(c.data);
      WorldBlock* mover = block("Mover", {0.5f, 0.5f, 0.5f});
      ASSERT_TRUE(trigger && mover);
      trigger->enterObject(mover, false);
      ticks(trigger, 1);
      // ZoneData has logged the enter by now; left in place it would be taken for the leave below.
      takeLog();
      mover->moveTo({9, 9, 9});
      int reported = 0;
      // The loop stops at the first report. A leave at tick 6 breaks the upper limit, and one that
      // never comes leaves reported at 0 and breaks the lower.
      for (int tick = 1; tick <= 6 && !reported; tick++)
      {
         ticks(trigger, 1);
         if (!takeLog().empty())
            reported = tick;
      }
      EXPECT_GE(reported, 1) << c.data;
      EXPECT_LE(reported, c.within) << c.data;
      EXPECT_EQ(trigger->getNumObjects(), 0u) << c.data;
      // Both go before the next round, which makes another Mover and another trigger in the same
      // place.
      trigger->deleteObject();
      mover->deleteObject();
   }
}

TEST_F(TriggerTest, TheCounterWaitsWhileNothingIsInside)
{
   Trigger* trigger = makeTrigger();
   WorldBlock* a = block("BlockA", {0.5f, 0.5f, 0.5f});
   ASSERT_TRUE(trigger && a);
   trigger->enterObject(a, false);
   ticks(trigger, 2);
   // Two ticks of 32 ms, still below the period of 100, so no leave check has reset the count.
   EXPECT_EQ(trigger->getLeaveCheckCounter(), 64u);
   a->moveTo({9, 9, 9});
   // Four ticks bring the count past the period, so the check runs and finds the block gone.
   ticks(trigger, 4);
   ASSERT_EQ(trigger->getNumObjects(), 0u);
   const U32 stood = trigger->getLeaveCheckCounter();
   // 320 ms would be enough for several periods, but with nothing inside the count does not move.
   ticks(trigger, 10);
   EXPECT_EQ(trigger->getLeaveCheckCounter(), stood);
   a->moveTo({0.5f, 0.5f, 0.5f});
   trigger->enterObject(a, false);
   ticks(trigger, 1);
   EXPECT_EQ(trigger->getLeaveCheckCounter(), stood + 32) << "counting resumes where it stood";
}

TEST_F(TriggerTest, DeletionsInsideLeaveAtOnce)
{
   Trigger* trigger = makeTrigger();
   WorldBlock* announced = block("Announced", {0.5f, 0.5f, 0.5f});
   WorldBlock* fresh = block("Fresh", {0.5f, 0.5f, 0.4f});
   ASSERT_TRUE(trigger && announced && fresh);
   trigger->enterObject(announced, false);
   ticks(trigger, 1);
   takeLog();
   // No tick follows the deletion: the leave is logged from within deleteObject, while the object
   // can still give its name.
   announced->deleteObject();
   EXPECT_EQ(takeLog(), "leave Announced;") << "a plain scene object inside leaves too, at once";
   trigger->enterObject(fresh, false);
   // Fresh is inside but not yet announced. Deleting it logs a leave without an enter and also
   // takes it off the pending list, so the later ticks do not reach for a deleted object.
   fresh->deleteObject();
   EXPECT_EQ(takeLog(), "leave Fresh;");
   ticks(trigger, 6);
   EXPECT_EQ(takeLog(), "") << "an object deleted before its enter is never announced";
   EXPECT_EQ(trigger->getNumObjects(), 0u);
   EXPECT_EQ(trigger->getPendingCount(), 0u);
}

TEST_F(TriggerTest, GetObjectAnswersMinusOneOutsideTheList)
{
   Trigger* trigger = makeTrigger();
   WorldBlock* a = block("BlockA", {0.5f, 0.5f, 0.5f});
   ASSERT_TRUE(trigger && a);
   trigger->enterObject(a, false);
   EXPECT_EQ(eval("return $trigger.getNumObjects();"), "1");
   EXPECT_EQ(eval("return $trigger.getObject(0);"), std::to_string(a->getId()));
   EXPECT_EQ(eval("return $trigger.getObject(-1);"), "-1");
   // The count itself is the first index past the end, here 1 with a single object inside.
   EXPECT_EQ(eval("return $trigger.getObject($trigger.getNumObjects());"), "-1");
}

TEST_F(TriggerTest, TheDefaultHandlersTellTheTriggersGroup)
{
   // PlainData defines no handlers of its own, so the default ones run and pass the event to the
   // trigger's group as onTrigger, with state 1 for an enter and 0 for a leave.
   eval("datablock TriggerData(PlainData) { tickPeriodMS = 100; };"
        "function Listener::onTrigger(%this, %trigger, %obj, %state) { $worldLog = $worldLog @ %state @ \";\"; }"
        "new SimGroup(TriggerGroup) { new ScriptObject(Listener) { internalName = \"listener\"; }; };");
   Trigger* trigger = makeTrigger("PlainData");
   WorldBlock* a = block("BlockA", {0.5f, 0.5f, 0.5f});
   ASSERT_TRUE(trigger && a);
   // The trigger has to join Listener's group before the enter is announced, or the listener would
   // not hear it.
   eval("TriggerGroup.add($trigger);");
   trigger->enterObject(a, true);
   ticks(trigger, 1);
   a->deleteObject();
   EXPECT_EQ(takeLog(), "1;0;");
}

TEST_F(TriggerTest, TheGhostUpdateCarriesThePolyhedronAndRefusesNonBoxes)
{
   Trigger* trigger = makeTrigger("ZoneData", {1, 2, 3});
   ASSERT_NE(trigger, nullptr);
   GhostOf<Trigger> ghost;
   // All mask bits are set, so the update carries every part of the trigger's state, as a first
   // one would.
   copyUpdate(trigger, &ghost, 0xFFFFFFFF);
   EXPECT_EQ(NetConnection::getErrorBuffer()[0], 0);
   EXPECT_EQ(ghost.getPolyhedron().pointList.size(), 8u);
   // The unit box from {1, 2, 3} ends at {2, 3, 4}.
   EXPECT_EQ(ghost.getObjBox().max, (Point3F{2, 3, 4}));
   // (points, planes, edges, edge index) the peer claims: more than a box holds, or an index past the counts.
   const U32 bad[][4] = {{9, 6, 12, 0}, {8, 7, 12, 0}, {8, 6, 13, 0}, {8, 6, 12, 8}};
   // Each row breaks one rule and keeps the others: 9 points, 7 planes, 13 edges, or vertex index
   // 8 where 8 points allow 0 to 7.
   for (const auto& c : bad)
   {
      // A copy is altered, so the trigger's own polyhedron stays valid for the next row.
      Polyhedron claimed = trigger->getPolyhedron();
      claimed.pointList.setSize(c[0]);
      claimed.planeList.setSize(c[1]);
      claimed.edgeList.setSize(c[2]);
      claimed.edgeList[0].vertex[1] = c[3];
      U8 buffer[2048] = {};
      BitStream out(buffer, sizeof(buffer));
      TriggerPolyhedron::write(&out, claimed);
      // The second stream starts at the front of the same buffer and reads back what was just
      // written.
      BitStream in(buffer, sizeof(buffer));
      Polyhedron read;
      EXPECT_FALSE(TriggerPolyhedron::read(&in, read)) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
   }
}

// ---- physical zones --------------------------------------------------------------------------------

class PhysicalZoneTest : public WorldObjectTest
{
protected:
   PhysicalZone* makeZone(const std::string& fields)
   {
      eval("$zone = new PhysicalZone() { " + fields + " };");
      return dynamic_cast<PhysicalZone*>(Sim::findObject(eval("return $zone;").c_str()));
   }
};

TEST_F(PhysicalZoneTest, OutOfRangeSettingsAreClampedWithTheirMessages)
{
   // 50 becomes 40, -41 becomes -40, and the force's z of -50000 becomes -40000. Its x and y are 0
   // and in range, so no message may name x.
   PhysicalZone* zone = makeZone("velocityMod = 50; gravityMod = -41; appliedForce = \"0 0 -50000\";");
   ASSERT_NE(zone, nullptr);
   EXPECT_EQ(zone->mVelocityMod, 40.0f);
   EXPECT_EQ(zone->mGravityMod, -40.0f);
   EXPECT_EQ(zone->mAppliedForce, (Point3F{0, 0, -40000}));
   EXPECT_TRUE(console.mentions("PhysicalZone: velocity mod out of range.  [-40, 40]"));
   EXPECT_TRUE(console.mentions("PhysicalZone: GravityMod out of range.  [-40, 40]"));
   EXPECT_TRUE(console.mentions("PhysicalZone: applied force: z out of range.  [-40000, 40000]"));
   EXPECT_FALSE(console.mentions("applied force: x"));
}

TEST_F(PhysicalZoneTest, TheActiveBitIsSetOnlyOnAChange)
{
   PhysicalZone* zone = makeZone("polyhedron = \"" + boxText({0, 0, 0}) + "\";");
   ASSERT_NE(zone, nullptr);
   // Emptying the dirty list clears the bits left from creation, so the next check sees only what
   // activate() sets. The zone starts out active, so that call changes nothing.
   NetObject::collapseDirtyList();
   eval("$zone.activate();");
   EXPECT_EQ(zone->getDirtyMaskBits() & PhysicalZone::ActiveMask, 0u);
   eval("$zone.deactivate();");
   EXPECT_NE(zone->getDirtyMaskBits() & PhysicalZone::ActiveMask, 0u);
   EXPECT_FALSE(zone->isActive());
   // Cleared again, or the bit set by deactivate() would still stand and hide whether activate()
   // sets its own.
   NetObject::collapseDirtyList();
   eval("$zone.activate();");
   EXPECT_NE(zone->getDirtyMaskBits() & PhysicalZone::ActiveMask, 0u);
   GhostOf<PhysicalZone> ghost;
   copyUpdate(zone, &ghost, 0xFFFFFFFF);
   EXPECT_TRUE(ghost.isActive());
   EXPECT_EQ(ghost.getObjBox().max, (Point3F{1, 1, 1}));
}

TEST_F(PhysicalZoneTest, ContainmentClipsAgainstEveryPlane)
{
   // A slanted prism: its bounding box holds points its slanted face leaves out.
   PhysicalZone* zone = makeZone("polyhedron = \"" + boxText({0, 0, 0}, {1, 0, 0}, {1, 1, 0}) + "\";");
   // Left without a polyhedron on purpose, to be asked about the same block that the prism
   // contains.
   PhysicalZone* empty = makeZone("");
   // The second edge {1, 1, 0} shifts x along with y, so at y = 0.5 the prism spans x from 0.5 to
   // 1.5 and x = 1 lies in the middle.
   WorldBlock* inside = makeBlock({1, 0.5f, 0.5f}, 0.05f);
   // At y = 0.8 the prism starts at x = 0.8, so x = 0.2 is outside, although the bounding box runs
   // from 0 to 2 in x. A test against the box alone would accept this block.
   WorldBlock* beyondSlant = makeBlock({0.2f, 0.8f, 0.5f}, 0.05f);
   WorldBlock* far = makeBlock({5, 5, 5}, 0.05f);
   ASSERT_TRUE(zone && empty && inside && beyondSlant && far);
   EXPECT_TRUE(zone->testObject(inside));
   EXPECT_FALSE(zone->testObject(beyondSlant)) << "outside one plane, inside the box";
   EXPECT_FALSE(zone->testObject(far));
   EXPECT_FALSE(empty->testObject(inside)) << "a zone without a polyhedron contains nothing";
}
} // namespace
