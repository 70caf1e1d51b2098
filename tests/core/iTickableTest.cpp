/*
 * Checks when ITickable calls its objects and in what order. Probes append each callback as text
 * to the shared gCalls, which the tests compare after calling processTickables with elapsed
 * milliseconds. A pass handles deferred deletes first, then ticks, interpolation and the time
 * advance. Ticks are 32 ms apart on a global clock, so the fixture aligns that clock before each
 * test. Tests clear gCalls between passes to see one pass at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/iTickable.h"
#include "platform/platform.h"

namespace
{
// Every call of every probe, in order: "tick", "interp 0.6875", "advance".
std::vector<std::string> gCalls;

class Probe : public ITickable
{
 public:
   std::string name;
   explicit Probe(std::string n = "") : name(std::move(n)) {}
   void interpolateTick(F32 delta) override
   {
      char text[64];
      // %g drops trailing zeros, so the expected texts read "interp 0" and "interp 0.75".
      dSprintf(text, sizeof(text), "%sinterp %g", prefix().c_str(), delta);
      gCalls.push_back(text);
   }
   void processTick() override { gCalls.push_back(prefix() + "tick"); }
   void advanceTime(F32 seconds) override
   {
      char text[64];
      dSprintf(text, sizeof(text), "%sadvance %g", prefix().c_str(), seconds);
      gCalls.push_back(text);
   }

 private:
   std::string prefix() const { return name.empty() ? "" : name + " "; }
};

/// Queues itself for deletion and deletes itself when asked.
class SelfDeleting : public Probe
{
 public:
   // Static, so the count outlives the deleted object; the test resets it before use.
   static int deleted;
   ~SelfDeleting() override { ++deleted; }
   // Requires an object made with new, and nothing may touch the object afterwards.
   void destroyDeferred() override { delete this; }
};
int SelfDeleting::deleted = 0;

class ITickableTest : public ::testing::Test
{
 protected:
   void SetUp() override
   {
      // The tick clock is global: bring it to a tick boundary so every case
      // starts as from time 0. A 0 ms pass reports how far off it is.
      Probe probe;
      gCalls.clear();
      ITickable::processTickables(0);
      F32 delta = 0;
      ASSERT_EQ(std::sscanf(gCalls[0].c_str(), "interp %f", &delta), 1);
      // The delta is the part of a 32 ms tick still to come: 0.6875 means 22 ms. Adding 0.5 rounds
      // to the nearest millisecond before the cast truncates.
      ITickable::processTickables(U32(delta * 32.0f + 0.5f));
      gCalls.clear();
   }
};
} // namespace

TEST_F(ITickableTest, TickSequenceOfTenMillisecondPasses)
{
   struct Pass
   {
      U32 elapsed;
      bool ticked;
      std::vector<std::string> calls;
   };
   // Deltas follow from the clock: at 10 ms, 22 of 32 ms remain, giving 0.6875. A tick fires when
   // its interval is entered, so the first pass ticks at once. At 40 ms the boundary at 32 is
   // crossed: "interp 0" finishes the old interval, then the tick runs and 24/32 remains. The last
   // pass goes from 64 to 128 and enters two intervals.
   const Pass passes[] = {
      {10, true, {"tick", "interp 0.6875", "advance 0.01"}},
      {10, false, {"interp 0.375", "advance 0.01"}},
      {10, false, {"interp 0.0625", "advance 0.01"}},
      {10, true, {"interp 0", "tick", "interp 0.75", "advance 0.01"}},
      {0, false, {"interp 0.75", "advance 0"}},
      {24, false, {"interp 0", "advance 0.024"}}, // exactly on a boundary: no tick yet
      {64, true, {"tick", "tick", "interp 0", "advance 0.064"}},
   };
   Probe probe;
   for (const Pass& pass : passes)
   {
      SCOPED_TRACE(pass.elapsed);
      gCalls.clear();
      EXPECT_EQ(ITickable::processTickables(pass.elapsed), pass.ticked);
      EXPECT_EQ(gCalls, pass.calls);
   }
}

TEST_F(ITickableTest, StoppedObjectsOnlyAdvanceAndNewcomersWaitAPass)
{
   Probe stopped("stopped");
   stopped.setProcessTicks(false);
   EXPECT_FALSE(stopped.isProcessingTicks());
   ITickable::processTickables(64);
   // With ticks switched off, both processTick and interpolateTick are skipped, while advanceTime
   // still gets the elapsed time.
   EXPECT_EQ(gCalls, std::vector<std::string>{"stopped advance 0.064"});

   // An object made during a pass is ticked from the next pass on.
   struct Spawner : Probe
   {
      Probe* child = nullptr;
      void processTick() override
      {
         Probe::processTick();
         if (!child)
            child = new Probe("child");
      }
   } spawner;
   spawner.name = "spawner";
   gCalls.clear();
   ITickable::processTickables(32);
   // The child was created during this pass's tick, so it gets no call of any kind yet, not even
   // the time advance.
   EXPECT_EQ(gCalls, (std::vector<std::string>{"spawner tick", "spawner interp 0", "stopped advance 0.032",
                                               "spawner advance 0.032"}));
   gCalls.clear();
   ITickable::processTickables(32);
   EXPECT_EQ(gCalls, (std::vector<std::string>{"spawner tick", "child tick", "spawner interp 0",
                                               "child interp 0", "stopped advance 0.032",
                                               "spawner advance 0.032", "child advance 0.032"}));
   delete spawner.child;
}

TEST_F(ITickableTest, DeferredDeletesHappenAtTheStartOfTheNextPass)
{
   SelfDeleting::deleted = 0;
   SelfDeleting* doomed = new SelfDeleting;
   doomed->name = "doomed";
   // Lets the object take part in one pass, so the later silence comes from its deletion.
   ITickable::processTickables(32);
   ITickable::queueDeferredDelete(doomed);
   // A second queue entry would delete the same object twice.
   ITickable::queueDeferredDelete(doomed); // queued once only
   EXPECT_EQ(SelfDeleting::deleted, 0);
   gCalls.clear();
   ITickable::processTickables(32);
   EXPECT_EQ(SelfDeleting::deleted, 1);
   // The deletion comes before the ticks, so the object gets no callback in that pass.
   EXPECT_TRUE(gCalls.empty());
}

TEST_F(ITickableTest, DeferredDeleteWithoutOverrideDoesNotHang)
{
   // Probe keeps the default destroyDeferred, which deletes nothing.
   Probe survivor("survivor");
   ITickable::processTickables(32);
   ITickable::queueDeferredDelete(&survivor);
   gCalls.clear();
   ITickable::processTickables(32);
   // It stays active and is not called for deletion again.
   EXPECT_EQ(gCalls, (std::vector<std::string>{"survivor tick", "survivor interp 0", "survivor advance 0.032"}));
}

TEST_F(ITickableTest, DestroyedObjectsLeaveEveryList)
{
   Probe* early = new Probe("early");
   Probe kept("kept");
   delete early; // still incoming
   ITickable::processTickables(32);
   EXPECT_EQ(gCalls, (std::vector<std::string>{"kept tick", "kept interp 0", "kept advance 0.032"}));

   Probe* late = new Probe("late");
   // A pass of 0 ms moves the newcomer among the active objects without a tick. Unregistering is
   // thus tested on that list, while "early" covered the incoming one.
   ITickable::processTickables(0);
   ITickable::unregister(late);
   gCalls.clear();
   ITickable::processTickables(32);
   EXPECT_EQ(gCalls, (std::vector<std::string>{"kept tick", "kept interp 0", "kept advance 0.032"}));
   // The destructor has to cope with an object that was unregistered already.
   delete late;
}
