// The application object's queue and dispatcher, and the record check.
#include <gtest/gtest.h>

#include <cstring>

#include "../console/consoleTestSupport.h"
#include "gameEventTestSupport.h"
#include "platform/platform.h"
#include "platform/threads.h"

using namespace gameTest;

namespace
{
class GameInterfaceTest : public consoleTest::ConsoleTest
{
protected:
   RecordingGame game;
};

struct FaultCase
{
   const char* label;
   std::vector<U8> record;
   const char* fault; ///< a piece of the expected fault text, or none
};

// Copies text over the record from offset on, cut to the room left and without its NUL. "abcd" in
// an 8-byte record fills bytes 4 to 7 and leaves no terminator, while 511 characters in a 516-byte
// record leave the last byte zero. offset must not exceed the record's length, or the unsigned
// subtraction wraps.
std::vector<U8> withText(std::vector<U8> record, const char* text, U32 offset = 4)
{
   std::memcpy(record.data() + offset, text, std::min(record.size() - offset, std::strlen(text)));
   return record;
}

TEST(EventRecordCheck, FaultsOfRecordsFromOutside)
{
   // Sizes sit on both sides of each limit: a datagram record passes at 20 bytes and fails at 19,
   // a console record passes at 5 and fails at 4. An unknown type is no fault in itself, but its
   // size must still cover the header.
   const FaultCase cases[] = {
      {"size below the header", makeRecord(TimeEventType, 3), "below the record header"},
      {"size zero", makeRecord(QuitEventType, 0), "below the record header"},
      {"time event one byte short", makeRecord(TimeEventType, 7), "below its type's size"},
      {"datagram without its address", makeRecord(PacketReceiveEventType, 19), "below its type's size"},
      {"datagram of no bytes", makeRecord(PacketReceiveEventType, 20), nullptr},
      {"accept event short", makeRecord(ConnectedAcceptEventType, 27), "below its type's size"},
      {"empty console line", makeRecord(ConsoleEventType, 5), nullptr},
      {"console line without NUL", withText(makeRecord(ConsoleEventType, 8), "abcd"), "no terminator"},
      {"console line of header only", makeRecord(ConsoleEventType, 4), "below its type's size"},
      {"script text filling all 512 bytes", withText(makeRecord(ScriptEventType, 516), std::string(512, 'x').c_str()),
       "no terminator"},
      {"script text ending in the last byte", withText(makeRecord(ScriptEventType, 516), std::string(511, 'x').c_str()),
       nullptr},
      {"unknown type", makeRecord(10, 4), nullptr},
      {"unknown type, size below the header", makeRecord(200, 2), "below the record header"},
   };
   for (const FaultCase& c : cases)
   {
      const char* fault = findEventRecordFault(asEvent(c.record));
      if (c.fault)
      {
         // Stops the test here on null, since strstr needs a real string.
         ASSERT_NE(fault, nullptr) << c.label;
         EXPECT_NE(std::strstr(fault, c.fault), nullptr) << c.label << ": " << fault;
      }
      else
         EXPECT_EQ(fault, nullptr) << c.label << ": " << fault;
   }
}

TEST_F(GameInterfaceTest, RecordsRunInPostingOrderAndPostsFromHandlersWaitForTheNextPass)
{
   // The handler of time:1 posts this record while the first pass is running, so it must still be
   // pending when that pass ends.
   game.postFromHandler = timeRecord(99);
   // The temporary vector dies at the end of this statement, so the later pass can't rely on its
   // bytes.
   game.postEvent(asEvent(timeRecord(1)));
   game.postEvent(asEvent(consoleRecord("echo(1);")));
   game.postEvent(asEvent(makeRecord(12, 8))); // unknown type: dropped
   game.postEvent(asEvent(timeRecord(2)));

   game.processEvents();
   EXPECT_EQ(game.handled, (std::vector<std::string>{"time:1", "console:echo(1);", "time:2"}));
   EXPECT_EQ(game.getPendingEventCount(), 1u);

   // Cleared so that the second pass is compared alone. The handler's record was used up in the
   // first pass, so time:99 posts nothing and the queue ends empty.
   game.handled.clear();
   game.processEvents();
   EXPECT_EQ(game.handled, (std::vector<std::string>{"time:99"}));
   EXPECT_EQ(game.getPendingEventCount(), 0u);
}

// The time record posted behind the quit must not reach its handler, even though it was queued
// before the pass began.
TEST_F(GameInterfaceTest, AQuitDropsTheRestOfThePass)
{
   game.postEvent(asEvent(timeRecord(1)));
   game.postEvent(asEvent(makeRecord(QuitEventType, 4)));
   game.postEvent(asEvent(timeRecord(2)));
   game.processEvents();
   EXPECT_EQ(game.handled, (std::vector<std::string>{"time:1", "quit"}));
   EXPECT_FALSE(game.isRunning());
}

TEST_F(GameInterfaceTest, MalformedRecordIsNotQueued)
{
   game.postEvent(asEvent(withText(makeRecord(ConsoleEventType, 8), "abcd")));
   EXPECT_EQ(game.getPendingEventCount(), 0u);
   // Type 5 is the ConsoleEventType of the record posted above, whose four text bytes leave no
   // room for a NUL.
   EXPECT_NE(prints.joined().find("dropped a record of type 5"), std::string::npos);
}

TEST_F(GameInterfaceTest, PostsFromManyThreadsAllArrive)
{
   constexpr int Threads = 4;
   constexpr int PostsEach = 200;
   struct Poster
   {
      // One Poster serves all the threads, which only read its pointer; each post builds its own
      // record. It lives on this test's stack, so the threads must be joined before the test
      // returns.
      GameInterface* game;
      static void run(void* arg)
      {
         auto* self = static_cast<Poster*>(arg);
         for (int i = 0; i < PostsEach; i++)
            self->game->postEvent(asEvent(timeRecord(7)));
      }
   } poster{&game};
   std::vector<std::unique_ptr<Thread>> threads;
   for (int i = 0; i < Threads; i++)
      threads.push_back(std::make_unique<Thread>(Poster::run, &poster));
   // Joining first means that every post has been made before the single pass below, which must
   // then handle 4 * 200 = 800 records.
   for (auto& thread : threads)
      thread->join();
   game.processEvents();
   EXPECT_EQ(game.handled.size(), size_t(Threads * PostsEach));
}

TEST_F(GameInterfaceTest, TimeManagerPostsTheElapsedRealTime)
{
   // Sets the last time 50 ms back, so the elapsed time has a known lower bound without sleeping.
   setTimeManagerLastTime(Platform::getRealMilliseconds() - 50);
   TimeManagerProcess();
   game.processEvents();
   ASSERT_EQ(game.handled.size(), 1u);
   // Skips the five characters of "time:", so "time:52" gives 52.
   const U32 elapsed = std::stoul(game.handled[0].substr(5));
   EXPECT_GE(elapsed, 50u);
   // The wide upper limit leaves room for a slow machine.
   EXPECT_LT(elapsed, 1000u);
}
} // namespace
