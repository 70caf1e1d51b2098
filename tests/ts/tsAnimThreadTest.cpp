// Animation threads: keyframe choice, wrapping, triggers along the path,
// transitions and dirty marking.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "instanceTest.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

using namespace shapeWriter;
using shapeFixtures::SequenceBuilder;
using Seq = TSShape::Sequence;

namespace
{
class AnimThread : public shapeFixtures::InstanceTest
{
protected:
   /// Sequences: 0 "still" (5 keys, not cyclic), 1 "loop" (5 keys, cyclic),
   /// 2 "path" (cyclic, triggers at 0.25 state 1 and 0.75 state 2 inverted).
   TSShapeInstance* standard()
   {
      ShapeDesc d = shapeFixtures::chainShape();
      SequenceBuilder(d, "still", 5, 1.0f).rotate(1, {0, 0.1f, 0.2f, 0.3f, 0.4f});
      SequenceBuilder(d, "loop", 5, 2.0f, Seq::Cyclic).rotate(1, {0, 0.1f, 0.2f, 0.3f, 0.4f});
      SequenceBuilder(d, "path", 5, 1.0f, Seq::Cyclic)
         .rotate(1, {0, 0.1f, 0.2f, 0.3f, 0.4f})
         .trigger(0.25f, 1)
         .trigger(0.75f, 2, true, true);
      return make(d);
   }
};
} // namespace

TEST_F(AnimThread, KeyframesAndWrapping)
{
   TSShapeInstance* si = standard();
   TSAnimThread* t = si->createThread();
   ASSERT_TRUE(t);
   struct Case
   {
      S32 sequence;
      F32 start;
      F32 delta; // 0: only set
      F32 position;
      S32 firstKey, secondKey;
      F32 keyPosition;
      bool atEnd;
   };
   const Case cases[] = {
      {0, 0.5f, 0, 0.5f, 2, 3, 0, false},
      {0, 1.0f, 0, 1.0f, 4, 4, 0, true},
      {1, 1.0f, 0, 0.9999f, 3, 4, 0.9996f, false},
      {1, 0.9f, 0.3f, 0.2f, 0, 1, 0.8f, false},
      {0, 0.9f, 0.3f, 1.0f, 4, 4, 0, true},
      {1, 0.2f, -0.5f, 0.7f, 2, 3, 0.8f, false},
      {0, 0.2f, -0.5f, 0.0f, 0, 1, 0, false},
   };
   for (const Case& c : cases)
   {
      si->setThreadSequence(t, c.sequence, c.start);
      if (c.delta != 0)
         t->advancePosition(c.delta);
      const std::string at = std::to_string(c.sequence) + " " + std::to_string(c.start) + "+" + std::to_string(c.delta);
      EXPECT_NEAR(t->position, c.position, 1e-5f) << at;
      EXPECT_EQ(t->firstKey, c.firstKey) << at;
      EXPECT_EQ(t->secondKey, c.secondKey) << at;
      EXPECT_NEAR(t->keyPosition, c.keyPosition, 1e-3f) << at;
      EXPECT_EQ(si->isThreadAtEnd(t), c.atEnd) << at;
   }
   // A cyclic sequence's last key wraps to the first.
   si->setThreadSequence(t, 1, 0.9999f);
   EXPECT_EQ(t->firstKey, 3);
   EXPECT_EQ(si->getThreadFrameCount(t), 6);

   // Time scales and durations.
   si->setThreadSequence(t, 1, 0);
   si->setThreadTimeScale(t, -2);
   si->advanceThread(t, 0.25f); // 0.25 s x -2 over 2 s: -0.25
   EXPECT_NEAR(si->getThreadPos(t), 0.75f, 1e-6f);
   EXPECT_NEAR(si->getThreadTime(t), 1.5f, 1e-6f);
   EXPECT_EQ(si->getThreadScaledDuration(t), 1.0f);

   // Steps made from bad data: a non-finite one leaves the thread where it
   // is; one past the int range still lands inside the cycle.
   const F32 badSteps[] = {std::nanf(""), std::numeric_limits<F32>::infinity(), 3.0e9f, -3.0e9f};
   for (const F32 step : badSteps)
   {
      si->setThreadSequence(t, 1, 0.25f);
      si->setThreadTimeScale(t, 1);
      t->advancePosition(step);
      EXPECT_TRUE(t->position >= 0.0f && t->position < 1.0f) << step;
      if (!std::isfinite(step))
         EXPECT_EQ(t->position, 0.25f) << step;
   }
}

TEST_F(AnimThread, AdvanceMarksDirtyBitsAboveTheThreshold)
{
   TSShapeInstance* si = standard();
   TSAnimThread* t = si->createThread();
   si->clearDirty(TSShapeInstance::AllDirtyMask);
   t->advancePosition(0.000005f);
   EXPECT_GT(t->position, 0.0f);
   EXPECT_EQ(si->getDirty(0), 0u);
   t->advancePosition(0.1f);
   EXPECT_EQ(si->getDirty(0), U32(Seq::AnimatesTransforms));
}

TEST_F(AnimThread, TriggersAlongThePath)
{
   TSShapeInstance* si = standard();
   TSAnimThread* t = si->createThread();
   struct Case
   {
      F32 start, delta;
      bool state1, state2;
      bool lastPassed;
      S32 loops;
   };
   const Case cases[] = {
      {0.2f, 0.6f, true, true, true, 0},    // both forwards
      {0.3f, 0.4f, false, false, false, 0}, // between them: nothing
      {0.8f, -0.6f, true, false, false, 0}, // both backwards, state 2 inverted
      {0.8f, -1.7f, true, false, false, -1},
      {0.8f, 0.3f, false, false, false, 1}, // 0.8 -> 1, then 0 -> 0.1: none
      {0.5f, 2.25f, true, true, true, 2},  // two loops: (e, 1) then (0, e)
   };
   for (const Case& c : cases)
   {
      si->setThreadSequence(t, 2, c.start);
      si->clearTriggerStates();
      t->advancePosition(c.delta);
      const std::string at = std::to_string(c.start) + "+" + std::to_string(c.delta);
      EXPECT_EQ(t->pathLoops, c.loops) << at;
      EXPECT_EQ(si->testAndClearTriggerState(1, false), c.state1) << at;
      EXPECT_EQ(si->testAndClearTriggerState(2, false), c.state2) << at;
      EXPECT_EQ(si->lastTriggerPassed(), c.lastPassed) << at;
   }
   // -1.7 from 0.8: down to 0 through both triggers (2 inverted to off, then 1 on),
   // then from 1 down to 0.1 through both again.
   si->setThreadSequence(t, 2, 0.8f);
   si->setTriggerState(2, true);
   t->advancePosition(-1.7f);
   EXPECT_NEAR(t->position, 0.1f, 1e-5f);
   EXPECT_NEAR(t->pathStart, 0.8f, 1e-6f);
   EXPECT_FALSE(si->testAndClearTriggerState(2, false));
}

TEST_F(AnimThread, TriggerStatesOutsideTheVectorAreIgnored)
{
   ShapeDesc d = shapeFixtures::chainShape();
   SequenceBuilder(d, "far", 2, 1.0f).rotate(1, {0, 1}).trigger(0.5f, 300).trigger(0.6f, 255);
   TSShapeInstance* si = make(d);
   TSAnimThread* t = si->createThread();
   t->advancePosition(0.9f);
   EXPECT_TRUE(si->testAndClearTriggerState(255, true));
   EXPECT_FALSE(si->hasAnyTriggerState()) << "state 300 is past the 256 states";
   EXPECT_FALSE(si->testAndClearTriggerState(300 & 0xFF, false));
}

TEST_F(AnimThread, Transitions)
{
   TSShapeInstance* si = standard();
   TSAnimThread* a = si->createThread();
   TSAnimThread* b = si->createThread();
   si->setThreadSequence(a, 1, 0.25f);
   si->setThreadSequence(b, 0, 0.5f);

   // A transition of 0.5 s halfway through when another one starts keeps 0.25 s.
   si->blendToSequence(a, 0, 0, 0.5f, true);
   EXPECT_TRUE(si->isThreadInTransition(a));
   si->advanceThread(a, 0.25f);
   EXPECT_NEAR(a->transitionPosition, 0.5f, 1e-6f);
   si->blendToSequence(b, 1, 0, 1.0f, false);
   EXPECT_NEAR(a->transitionDuration, 0.25f, 1e-6f);
   EXPECT_EQ(a->transitionPosition, 0.0f);
   EXPECT_EQ(si->transitionThreads.size(), 2u);
   EXPECT_TRUE(si->transitionRotationNodes.test(1));

   // Held still (keep playing off): b's sequence does not move during its transition.
   si->advanceThread(b, 0.5f);
   EXPECT_EQ(b->position, 0.0f);
   EXPECT_NEAR(si->getThreadPos(b), 0.5f, 1e-6f);
   // Past the end the transition ends and the sequence stays.
   si->advanceThread(b, 0.6f);
   EXPECT_FALSE(si->isThreadInTransition(b));
   EXPECT_EQ(si->getThreadSequence(b), 1);
   EXPECT_EQ(si->transitionThreads.size(), 1u);

   // Backwards below 0: back on the prior sequence at its prior position.
   si->setThreadTimeScale(a, -1);
   si->advanceThread(a, 0.1f);
   EXPECT_FALSE(si->isThreadInTransition(a));
   EXPECT_EQ(si->getThreadSequence(a), 1);
   // The prior position, then the step rescaled by the transition's 0.25 s over the sequence's 2 s.
   EXPECT_NEAR(a->position, 0.25f - 0.4f * 0.25f / 2.0f, 1e-5f);
   EXPECT_TRUE(si->transitionThreads.empty());
   EXPECT_FALSE(si->transitionRotationNodes.test(1));

   si->deleteThread(a);
   EXPECT_EQ(si->getThreadCount(), 1);
   EXPECT_EQ(si->getThread(0), b);
}

TEST_F(AnimThread, NoSequencesNoThread)
{
   TSShapeInstance* si = make(shapeFixtures::chainShape());
   EXPECT_EQ(si->createThread(), nullptr);
   si->deleteThread(nullptr);
}
