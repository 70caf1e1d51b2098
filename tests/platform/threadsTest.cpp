#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "platform/threads.h"

namespace
{
using namespace std::chrono_literals;

/// Runs body on a helper thread and waits at most limit for it. A body that
/// does not finish is a deadlock nothing can undo, so the program ends at once
/// with a message instead of hanging until the test timeout.
void finishesWithin(std::chrono::milliseconds limit, const char* what, const std::function<void()>& body)
{
   std::mutex m;
   std::condition_variable cv;
   bool done = false;
   std::thread worker([&] {
      body();
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_one();
   });
   std::unique_lock<std::mutex> lock(m);
   if (!cv.wait_for(lock, limit, [&] { return done; }))
   {
      std::fprintf(stderr, "DEADLOCK: %s did not finish\n", what);
      std::_Exit(1);
   }
   lock.unlock();
   worker.join();
}

/// Polls until predicate holds, for at most two seconds.
bool eventually(const std::function<bool()>& predicate)
{
   for (int i = 0; i < 400; ++i)
   {
      if (predicate())
         return true;
      std::this_thread::sleep_for(5ms);
   }
   return predicate();
}

/// A thread body that counts its runs and then waits until the test lets it go.
struct GatedBody
{
   void* go = Semaphore::create(0);
   std::atomic<int> runs{0};
   ~GatedBody() { Semaphore::destroy(go); }

   static void run(void* arg)
   {
      GatedBody* self = static_cast<GatedBody*>(arg);
      ++self->runs;
      Semaphore::acquire(self->go, true);
   }
   /// Lets the body go a little later, from another thread, so that the
   /// caller can be inside a join while the body still runs.
   std::thread releaseLater()
   {
      return std::thread([this] {
         std::this_thread::sleep_for(50ms);
         Semaphore::release(go);
      });
   }
};

void countRun(void* arg) { ++*static_cast<std::atomic<int>*>(arg); }

/// Checks that wait (run on another thread) is still blocked after a while
/// and finishes once release is called.
void expectBlocksUntilReleased(const std::function<bool()>& wait, const std::function<void()>& release)
{
   struct Waiter
   {
      std::function<bool()> wait;
      std::atomic<bool> finished{false};
      bool result = false;
   } waiter{wait};
   Thread thread(
      [](void* arg) {
         Waiter* w = static_cast<Waiter*>(arg);
         w->result = w->wait();
         w->finished = true;
      },
      &waiter);
   std::this_thread::sleep_for(50ms);
   EXPECT_FALSE(waiter.finished) << "the waiter did not wait";
   release();
   finishesWithin(5s, "the released waiter", [&] { thread.join(); });
   EXPECT_TRUE(waiter.finished);
   EXPECT_TRUE(waiter.result);
}

/// The result of fn run on another (engine) thread.
bool onOtherThread(const std::function<bool()>& fn)
{
   struct Call
   {
      std::function<bool()> fn;
      bool result = false;
   } call{fn};
   finishesWithin(5s, "a call on another thread", [&] {
      Thread thread([](void* arg) {
         Call* c = static_cast<Call*>(arg);
         c->result = c->fn();
      },
                    &call);
      thread.join();
   });
   return call.result;
}
} // namespace

// ---- Thread ---------------------------------------------------------------

TEST(Thread, StartFalseRunsOnlyAfterStartAndSecondStartDoesNothing)
{
   GatedBody body;
   Thread thread(&GatedBody::run, &body, false);
   std::this_thread::sleep_for(30ms);
   EXPECT_EQ(body.runs, 0);
   EXPECT_FALSE(thread.isAlive());
   EXPECT_FALSE(thread.join()) << "nothing to wait for";

   thread.start();
   ASSERT_TRUE(eventually([&] { return body.runs == 1; }));
   EXPECT_TRUE(thread.isAlive());
   finishesWithin(5s, "a second start while running", [&] { thread.start(); });
   EXPECT_EQ(body.runs, 1);

   std::thread releaser = body.releaseLater();
   EXPECT_TRUE(thread.join());
   releaser.join();
   EXPECT_FALSE(thread.isAlive());
   EXPECT_EQ(body.runs, 1);
}

TEST(Thread, RestartsAfterJoinAndAfterAnUnjoinedEnd)
{
   // Each join comes while the body still runs, so it is the join that waits.
   GatedBody body;
   Thread thread(&GatedBody::run, &body);
   finishesWithin(5s, "start, join, start, join", [&] {
      for (int round = 0; round < 2; ++round)
      {
         if (round > 0)
            thread.start();
         std::thread releaser = body.releaseLater();
         EXPECT_TRUE(thread.join()) << "round " << round;
         releaser.join();
      }
   });
   EXPECT_EQ(body.runs, 2);

   std::atomic<int> runs{0};
   Thread counter(&countRun, &runs);
   counter.join();

   // A body that ended without a join: the next start waits for the old
   // thread itself instead of leaking it.
   finishesWithin(5s, "a start after an unjoined end", [&] {
      counter.start();
      ASSERT_TRUE(eventually([&] { return !counter.isAlive(); }));
      counter.start();
      counter.join();
   });
   EXPECT_EQ(runs, 3);
}

TEST(Thread, IsAliveFollowsTheBody)
{
   GatedBody body;
   Thread thread(&GatedBody::run, &body);
   ASSERT_TRUE(eventually([&] { return body.runs == 1; }));
   EXPECT_TRUE(thread.isAlive());
   EXPECT_TRUE(thread.isAlive()) << "asking must not take the gate away";
   Semaphore::release(body.go);
   EXPECT_TRUE(eventually([&] { return !thread.isAlive(); }));
   EXPECT_FALSE(thread.join()) << "the body had already ended";
}

TEST(Thread, DestructorWaitsForTheBody)
{
   std::atomic<bool> finished{false};
   {
      Thread thread([](void* arg) {
         std::this_thread::sleep_for(50ms);
         *static_cast<std::atomic<bool>*>(arg) = true;
      },
                    &finished);
   }
   EXPECT_TRUE(finished);
}

TEST(Thread, SubclassRunGetsTheArgument)
{
   struct Worker : Thread
   {
      void* seen = nullptr;
      U32 id = 0;
      U32 idAtEnd = 1;
      explicit Worker(void* arg) : Thread(nullptr, arg, false) {}
      ~Worker() override { join(); }
      void run(void* arg) override
      {
         id = getCurrentThreadId();
         seen = arg;
         Platform::sleep(2);
         idAtEnd = getCurrentThreadId();
      }
   };
   int token = 0;
   Worker worker(&token), other(&token);
   worker.start();
   other.start();
   worker.join();
   other.join();
   EXPECT_EQ(worker.seen, &token);
   // A thread keeps its id while it runs; running threads have different ones.
   EXPECT_EQ(worker.idAtEnd, worker.id);
   EXPECT_EQ(other.idAtEnd, other.id);
   EXPECT_NE(worker.id, other.id);
   EXPECT_NE(worker.id, Thread::getCurrentThreadId());
   EXPECT_NE(other.id, Thread::getCurrentThreadId());

   // Without a run function the default body does nothing.
   Thread idle(nullptr, nullptr);
   idle.join();
}

// ---- Mutex ----------------------------------------------------------------

TEST(Mutex, RecursiveForTheHolderTryLockFailsAtOnceForOthers)
{
   void* mutex = Mutex::create();
   ASSERT_NE(mutex, nullptr);
   // On a helper thread, so that a mutex that is not recursive fails the
   // test instead of hanging it.
   finishesWithin(5s, "locking the mutex again", [&] {
   auto tryLockElsewhere = [&] {
      return onOtherThread([&] {
         const bool got = Mutex::lock(mutex, false);
         if (got)
            Mutex::unlock(mutex);
         return got;
      });
   };

   EXPECT_TRUE(tryLockElsewhere()) << "a free mutex";
   EXPECT_TRUE(Mutex::lock(mutex, true));
   EXPECT_TRUE(Mutex::lock(mutex, true));
   EXPECT_TRUE(Mutex::lock(mutex, false)) << "held by this thread";
   EXPECT_FALSE(tryLockElsewhere());
   Mutex::unlock(mutex);
   Mutex::unlock(mutex);
   EXPECT_FALSE(tryLockElsewhere()) << "still locked once";
   Mutex::unlock(mutex);
   EXPECT_TRUE(tryLockElsewhere());
   });
   Mutex::destroy(mutex);
}

TEST(Mutex, BlockingLockWaitsForTheHolder)
{
   void* mutex = Mutex::create();
   ASSERT_TRUE(Mutex::lock(mutex, true));
   expectBlocksUntilReleased(
      [&] {
         const bool got = Mutex::lock(mutex, true);
         Mutex::unlock(mutex);
         return got;
      },
      [&] { Mutex::unlock(mutex); });
   Mutex::destroy(mutex);
}

// ---- Semaphore ------------------------------------------------------------

TEST(Semaphore, NonBlockingAcquireTakesExactlyTheCount)
{
   for (U32 initial : {0u, 1u, 3u})
   {
      void* semaphore = Semaphore::create(initial);
      ASSERT_NE(semaphore, nullptr);
      finishesWithin(5s, "non-blocking acquires", [&] {
         for (U32 i = 0; i < initial; ++i)
            EXPECT_TRUE(Semaphore::acquire(semaphore, false)) << initial << " #" << i;
         EXPECT_FALSE(Semaphore::acquire(semaphore, false)) << "count 0 after " << initial;
         Semaphore::release(semaphore);
         EXPECT_TRUE(Semaphore::acquire(semaphore, false));
         EXPECT_FALSE(Semaphore::acquire(semaphore, false));
      });
      Semaphore::destroy(semaphore);
   }
}

TEST(Semaphore, BlockingAcquireWaitsForARelease)
{
   void* semaphore = Semaphore::create(0);
   expectBlocksUntilReleased([&] { return Semaphore::acquire(semaphore, true); },
                             [&] { Semaphore::release(semaphore); });
   Semaphore::destroy(semaphore);
}

// ---- ThreadStorage --------------------------------------------------------

TEST(ThreadStorage, EachThreadHasItsOwnValue)
{
   ThreadStorage slot;
   int mine = 0, theirs = 0;
   EXPECT_EQ(slot.get(), nullptr);
   slot.set(&mine);
   EXPECT_TRUE(onOtherThread([&] {
      const bool startsEmpty = slot.get() == nullptr;
      slot.set(&theirs);
      return startsEmpty && slot.get() == &theirs;
   }));
   EXPECT_EQ(slot.get(), &mine);
}
