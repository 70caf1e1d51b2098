// The state machine and the event timing on the chest's 30-key sequence:
// lifetimes that wait for the state to go out, ranges forwards, backwards,
// looping and held, trigger frames and times, restarts, a sequence without
// keys, the instance's own lifetime and the state callback.
#include <gtest/gtest.h>

#include <cstdlib>

#include "console/console.h"
#include "core/iTickable.h"
#include "game/processList.h"
#include "shapeBaseShapes.h"
#include "statePropTestSupport.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

namespace
{
using namespace statePropTest;

// Advances a prop instance's clock by hand and checks what its states and events do at known
// moments. A test declares states and script events as datablocks, creates an instance from them
// and calls tick(ms), so positions and firings follow from plain arithmetic. Events append their
// tag to the script variable $rings, which rings() counts; tests that loop over cases share that
// variable and empty it before each new instance. What depends on the server's state reaching a
// client is driven with makeGhost and update.
class StatePropTimingTest : public StatePropTest
{
protected:
   void SetUp() override
   {
      StatePropTest::SetUp();
      // Script events name the state they fired in.
      eval("$rings = \"\"; function StatePropInstance::ring(%this, %data) { $rings = $rings @ %data @ \" \"; }");
   }

   /// A prop on the chest shape with the states and events of body (they
   /// are declared first, by script).
   StateProp* prop(const std::string& blocks, const std::string& slots)
   {
      // The blocks have to exist before the prop is declared, because slots refers to them by
      // name, as in states[0] = Lit.
      eval(blocks);
      // The prop is declared as Timed on each call, the name start() relies on, so a test that
      // loops over cases declares it anew every round.
      return declare<StateProp>("StateProp", "Timed", "shapeName = \"quorl/data/shapes/chest.dts\"; " + slots);
   }
   /// A script event of state, ringing tag.
   static std::string ring(const char* name, const char* state, const char* timing, const char* tag)
   {
      // timing is pasted in as it stands and must bring its own semicolons: ring("Mid", "Swing",
      // "triggerFrame = 15;", "mid") gives a block Mid for frame 15 of Swing. The tag has to be a
      // single word, since rings() counts words.
      return std::string("datablock StatePropScriptEvent(") + name + ") { stateName = \"" + state + "\"; " + timing +
             " funcName = \"ring\"; userData = \"" + tag + "\"; };";
   }
   StatePropInstance* start(const char* state)
   {
      return makeInstance(std::string("prop = Timed; stateName = \"") + state + "\";");
   }
   // Each firing adds its tag and a blank, so "mid mid mid " counts as 3 firings.
   static int rings() { return std::atoi(eval("return getWordCount($rings);").c_str()); }
};

// 999 + 1 ms reach the lifeTime of 1000, but Lit has not been sent, so the server holds it instead
// of moving on to a state whose predecessor no client saw.
TEST_F(StatePropTimingTest, ALifeTimeEndsTheStateOnlyOnceItWentOut)
{
   ASSERT_NE(prop("datablock StatePropState(Lit) { name = \"Lit\"; lifeTime = 1000; nextStateName = \"Out\"; };"
                  "datablock StatePropState(Out) { name = \"Out\"; };",
                  "states[0] = Lit; states[1] = Out;"),
             nullptr);
   StatePropInstance* lamp = start("Lit");
   ASSERT_NE(lamp, nullptr);
   EXPECT_FALSE(lamp->isStateSent()) << "a script assignment waits for the ghost stream";
   tick(999);
   EXPECT_FALSE(lamp->isStateEnded());
   tick(1);
   EXPECT_STREQ(lamp->getCurrentState()->name, "Lit") << "not sent yet: the state waits";
   EXPECT_FALSE(lamp->isStateEnded()) << "the test repeats on the next advance";

   // Making the ghost sends Lit. The overdue lifetime then takes effect on the next tick, and Out
   // starts unsent in its turn.
   StatePropInstance* ghost = makeGhost(lamp);
   ASSERT_NE(ghost, nullptr);
   EXPECT_TRUE(lamp->isStateSent());
   tick(32);
   EXPECT_STREQ(lamp->getCurrentState()->name, "Out");
   EXPECT_FALSE(lamp->isStateSent());
   // The client ends the state by its own clock and waits for the server's next one.
   tick(968);
   // The ghost's own count is 32 + 968 = 1000 ms, so Lit has just run out there. It ends but does
   // not follow nextStateName by itself; the state update below takes it to Out.
   EXPECT_STREQ(ghost->getCurrentState()->name, "Lit");
   EXPECT_TRUE(ghost->isStateEnded());
   tick(100);
   EXPECT_STREQ(ghost->getCurrentState()->name, "Lit");
   update(lamp, ghost, StatePropInstance::StateMask);
   EXPECT_STREQ(ghost->getCurrentState()->name, "Out");
   EXPECT_TRUE(lamp->isStateSent());
}

TEST_F(StatePropTimingTest, AFrameTriggerFiresOncePerPassOfItsRange)
{
   const struct
   {
      const char* loop;
      int rings;
   } cases[] = {{"true", 3}, {"false", 1}};
   for (const auto& c : cases)
   {
      ASSERT_NE(prop(std::string("datablock StatePropState(Swing) { name = \"Swing\"; sequenceName = \"open\"; loop = ") +
                        c.loop + "; };" + ring("Mid", "Swing", "triggerFrame = 15;", "mid"),
                     "states[0] = Swing; events[0] = Mid;"),
                nullptr);
      eval("$rings = \"\";");
      StatePropInstance* swing = start("Swing");
      // 100 ticks of 32 ms are 3200 ms. Frame 15 of the 1 s sequence comes round at about 500,
      // 1500 and 2500 ms, and next at 3500, hence three rings when looping and one otherwise.
      for (int i = 0; i < 100; i++)
         tick(32);
      EXPECT_EQ(rings(), c.rings) << "loop " << c.loop << ": " << eval("return $rings;");
      // A looping instance left alive would go on adding to $rings in the next round.
      swing->deleteObject();
   }
}

// A firstFrame above lastFrame is what makes the range run backwards. The direction of -1
// multiplies the timeScale of 0.5 into the thread's -0.5.
TEST_F(StatePropTimingTest, ABackwardsRangePlaysDownAndEndsBackAtItsStart)
{
   ASSERT_NE(prop("datablock StatePropState(Back) { name = \"Back\"; sequenceName = \"open\"; firstFrame = 20; "
                  "lastFrame = 10; timeScale = 0.5; };" +
                     ring("Eleven", "Back", "triggerFrame = 11;", "eleven"),
                  "states[0] = Back; events[0] = Eleven;"),
             nullptr);
   StatePropInstance* back = start("Back");
   EXPECT_FLOAT_EQ(back->getStartPos(), 20 / ChestFrameSpan);
   EXPECT_FLOAT_EQ(back->getEndPos(), 10 / ChestFrameSpan);
   EXPECT_EQ(back->getDirection(), -1.0f);
   EXPECT_EQ(back->getShapeInstance()->getThreadTimeScale(back->getThread()), -0.5f);
   // 10 frames of a 1 s, 30-frame sequence at half speed: 0.67 s.
   for (int i = 0; i < 10; i++)
      tick(32);
   // 320 ms at half speed cover 0.16 of the sequence: the position falls from 0.667 to about
   // 0.507, still above frame 11 at 0.367, so the event has to be silent.
   EXPECT_LT(back->getThreadPos(), 20 / ChestFrameSpan);
   EXPECT_GT(back->getThreadPos(), 11 / ChestFrameSpan);
   EXPECT_EQ(rings(), 0);
   for (int i = 0; i < 20; i++)
      tick(32);
   // 30 ticks are 960 ms, beyond the 667 ms the range takes; frame 11 was passed at about 600 ms.
   EXPECT_TRUE(back->isStateEnded());
   EXPECT_EQ(rings(), 1) << "frame 11 fires once the position falls to it";
   EXPECT_FLOAT_EQ(back->getThreadPos(), 20 / ChestFrameSpan) << "an ended backwards range stands at its start";
   EXPECT_FLOAT_EQ(back->getShapeInstance()->getThreadPos(back->getThread()), 20 / ChestFrameSpan);
}

// Each row brackets the moment of firing: silent at beforeMs, rung by afterMs. Frame 5 at 167 ms
// beats the time of 500, and the time of 100 beats frame 25. The two zero triggers show that
// entering a state fires nothing by itself; the first tick does.
TEST_F(StatePropTimingTest, TriggersFireAtWhicheverComesFirstAndOnce)
{
   // Frame 5 lies at 167 ms, frame 25 at 833 ms.
   const struct
   {
      const char* timing;
      U32 beforeMs;
      U32 afterMs;
   } cases[] = {{"triggerTime = 500; triggerFrame = 5;", 160, 200},
                {"triggerTime = 100; triggerFrame = 25;", 96, 128},
                {"triggerFrame = 0;", 0, 32},
                {"triggerTime = 0;", 0, 32}};
   int index = 0;
   for (const auto& c : cases)
   {
      // A block of its own each: a block declared again keeps the fields it is not given.
      const std::string once = "Once" + std::to_string(index++);
      ASSERT_NE(prop("datablock StatePropState(Go) { name = \"Go\"; sequenceName = \"open\"; };" +
                        ring(once.c_str(), "Go", c.timing, "once"),
                     "states[0] = Go; events[0] = " + once + ";"),
                nullptr);
      eval("$rings = \"\";");
      StatePropInstance* go = start("Go");
      // The last step is cut to the remainder so that the clock stops exactly at beforeMs; with 0
      // there is no tick at all.
      for (U32 ms = 0; ms < c.beforeMs; ms += 32)
         tick(std::min(32u, c.beforeMs - ms));
      EXPECT_EQ(rings(), 0) << c.timing;
      tick(c.afterMs - c.beforeMs);
      EXPECT_EQ(rings(), 1) << c.timing;
      // 1920 ms more also pass the later of the two triggers, which must not ring a second time.
      for (int i = 0; i < 60; i++)
         tick(32);
      EXPECT_EQ(rings(), 1) << c.timing << ": once per pass through the state";
      go->deleteObject();
   }
}

TEST_F(StatePropTimingTest, TheSameNameRestartsTheStateAndAnEmptyOneReentersIt)
{
   // The lifeTime of 5000 outlasts the 416 ms run here (320 + 3 * 32), so each new start comes
   // from the assignment and not from the state's own end.
   ASSERT_NE(prop("datablock StatePropState(Go) { name = \"Go\"; sequenceName = \"open\"; lifeTime = 5000; };" +
                     ring("Start", "Go", "triggerTime = 0;", "start"),
                  "states[0] = Go; events[0] = Start;"),
             nullptr);
   StatePropInstance* go = start("Go");
   for (int i = 0; i < 10; i++)
      tick(32);
   EXPECT_EQ(rings(), 1);
   EXPECT_GT(go->getThreadPos(), 0.25f);
   // State names match without regard to case, and an empty name starts the current state over
   // instead of clearing it.
   for (const char* name : {"Go", "go", ""})
   {
      // The assignment works at once: clock, position and fired events are zero before any tick.
      // With the fired events cleared, Start rings again in the tick below, which makes 1 + 3 = 4.
      eval(std::string("$made.stateName = \"") + name + "\";");
      EXPECT_EQ(go->getStateElapsedMs(), 0.0f) << name;
      EXPECT_EQ(go->getThreadPos(), 0.0f) << name;
      EXPECT_EQ(go->getFiredEvents(), 0u) << name;
      ASSERT_NE(go->getCurrentState(), nullptr) << name;
      tick(32);
   }
   EXPECT_EQ(rings(), 4) << "every restart fires the state's events again";
}

// A range of one frame has no length, so it is complete at each advance. Without loop it ends in
// the first tick after one ring; with loop each of the five ticks starts it over and rings.
TEST_F(StatePropTimingTest, EqualFramesEndAtOnceOrRestartEveryFrame)
{
   const struct
   {
      const char* loop;
      int rings;
      bool ended;
   } cases[] = {{"false", 1, true}, {"true", 5, false}};
   for (const auto& c : cases)
   {
      ASSERT_NE(prop(std::string("datablock StatePropState(Still) { name = \"Still\"; sequenceName = \"open\"; "
                                 "firstFrame = 10; lastFrame = 10; loop = ") +
                        c.loop + "; };" + ring("Each", "Still", "triggerTime = 0;", "each"),
                     "states[0] = Still; events[0] = Each;"),
                nullptr);
      eval("$rings = \"\";");
      StatePropInstance* still = start("Still");
      for (int i = 0; i < 5; i++)
         tick(32);
      EXPECT_EQ(rings(), c.rings) << "loop " << c.loop;
      EXPECT_EQ(still->isStateEnded(), c.ended) << "loop " << c.loop;
      EXPECT_FLOAT_EQ(still->getShapeInstance()->getThreadPos(still->getThread()), 10 / ChestFrameSpan);
      still->deleteObject();
   }
}

TEST_F(StatePropTimingTest, ASequenceWithoutKeysHoldsPositionZero)
{
   TSShape* shape = shapeBaseTest::fileShapeResource("quorl/data/shapes/keyless.dts", shapeBaseTest::demoShape("chest.txt"));
   ASSERT_NE(shape, nullptr);
   // The key count is changed in the shape resource itself, before an instance uses it. The shape
   // has a file name of its own, so chest.dts keeps its keys.
   shape->sequences[0].numKeyframes = 0;
   eval("datablock StatePropState(Flat) { name = \"Flat\"; sequenceName = \"open\"; firstFrame = 7; lastFrame = 20; "
        "loop = true; };" +
        ring("Seven", "Flat", "triggerFrame = 7;", "seven") +
        "datablock StateProp(Keyless) { shapeName = \"quorl/data/shapes/keyless.dts\"; states[0] = Flat; "
        "events[0] = Seven; };");
   StatePropInstance* flat = makeInstance("prop = Keyless; stateName = \"Flat\";");
   ASSERT_NE(flat, nullptr);
   // A span of 0 cannot turn a frame into a position by division, so frames 7 and 20 both lie at 0
   // and the loop behaves like one over equal frames.
   EXPECT_EQ(flat->getFrameSpan(), 0.0f);
   EXPECT_EQ(flat->getStartPos(), 0.0f);
   EXPECT_EQ(flat->getEndPos(), 0.0f);
   tick(32);
   tick(32);
   EXPECT_EQ(flat->getThreadPos(), 0.0f);
   EXPECT_EQ(rings(), 2) << "every frame lies at position 0; the range restarts each frame";
}

TEST_F(StatePropTimingTest, AnUnknownStateWarnsAndLeavesNoState)
{
   ASSERT_NE(chestProp(), nullptr);
   StatePropInstance* chest = makeInstance("prop = TestChest; stateName = \"Opening\";", "Lidded");
   ASSERT_NE(chest->getThread(), nullptr);
   console.clear();
   eval("Lidded.stateName = \"Ajar\";");
   EXPECT_TRUE(console.mentions("StatePropInstance:Lidded: Failed to find state: Ajar in prop: TestChest"))
      << console.joined();
   // A failed lookup does not keep the previous state: state and thread are both dropped, and the
   // tick below runs the instance without either.
   EXPECT_EQ(chest->getCurrentState(), nullptr);
   EXPECT_EQ(chest->getThread(), nullptr);
   EXPECT_EQ(chest->getShapeInstance()->getThreadCount(), 0);
   tick(32);
   EXPECT_TRUE(chest->hasState("open") && !chest->hasState("Ajar"));

   // A state whose sequence the shape lacks, or a prop without a shape, runs on its clock.
   eval("datablock StatePropState(Wave) { name = \"Wave\"; sequenceName = \"beckon\"; lifeTime = 10; };"
        "datablock StateProp(Shapeless) { states[0] = Wave; };"
        "TestChest.states[3] = Wave;");
   console.clear();
   eval("Lidded.stateName = \"Wave\";");
   EXPECT_TRUE(console.mentions("Couldn't find sequence: beckon for state: Wave of prop: TestChest")) << console.joined();
   StatePropInstance* bare = makeInstance("prop = Shapeless; stateName = \"Wave\";", "Bare");
   EXPECT_TRUE(console.mentions("State: Wave uses sequence: beckon but prop: Shapeless has no shape."))
      << console.joined();
   // 32 ms exceed Wave's lifeTime of 10, which ends the state although there is no thread to time
   // it.
   tick(32);
   EXPECT_TRUE(bare->isStateEnded());
}

TEST_F(StatePropTimingTest, TheLifeTimeRemainingDeletesTheServerObject)
{
   ASSERT_NE(chestProp(), nullptr);
   // A SimObjectPtr turns null when its object is deleted, which makes the deletion visible; a raw
   // pointer would dangle.
   SimObjectPtr<StatePropInstance> chest = makeInstance("prop = TestChest; stateName = \"Closed\";");
   chest->setLifeTime(2.5f);
   for (int i = 0; i < 4; i++)
      tick(500);
   EXPECT_FALSE(chest.isNull());
   // 2.5 s less four times 500 ms. These values are exact in binary, so a plain equality holds.
   EXPECT_EQ(chest->getLifeTimeRemaining(), 0.5f);
   tick(500);
   EXPECT_FALSE(chest.isNull()) << "queued at the advance that reaches 2.5 s";
   // Even an advance of 0 ms makes a pass, and that pass carries out the queued deletion.
   tick(0);
   EXPECT_TRUE(chest.isNull()) << "and deleted at the next pass";
   // Paused or hidden, nothing runs.
   SimObjectPtr<StatePropInstance> other = makeInstance("prop = TestChest; stateName = \"Opening\";");
   other->setLifeTime(0.1f);
   ProcessList::pause(false);
   // 500 ms would use up the life of 0.1 s five times over if the clock ran.
   tick(500);
   EXPECT_EQ(other->getStateElapsedMs(), 0.0f);
   // Resumed before the object is hidden, so that hiding alone has to stop the clock in the second
   // half.
   ProcessList::resume();
   other->setObjectHidden(true);
   tick(500);
   EXPECT_EQ(other->getStateElapsedMs(), 0.0f);
   EXPECT_FALSE(other.isNull());
}

TEST_F(StatePropTimingTest, EnteringAStateTellsTheScriptOfAPropThatSavesIt)
{
   ASSERT_NE(chestProp("saveState = true;"), nullptr);
   eval("$adopted = \"\"; function Saver::onAdoptNewState(%this, %state) { $adopted = $adopted @ %state.getName() @ \" \"; }");
   // The state is given while the object is being built, before it is registered, so Opening never
   // appears in $adopted.
   StatePropInstance* chest = makeInstance("prop = TestChest; stateName = \"Opening\";", "Saver");
   ASSERT_NE(chest, nullptr);
   EXPECT_EQ(eval("return $adopted;"), "") << "an unregistered instance is not told";
   makeGhost(chest);
   // 1280 ms take the server from Opening to ChestOpen. The ghost runs through the same time, yet
   // the log holds one entry.
   for (int i = 0; i < 40; i++)
      tick(32);
   EXPECT_EQ(eval("return $adopted;"), "ChestOpen ") << "the server alone is told, once per state";
   // The assignment calls the handler directly; no tick lies between it and the check.
   eval("Saver.stateName = \"Closed\";");
   EXPECT_EQ(eval("return $adopted;"), "ChestOpen ChestClosed ");
}
} // namespace
