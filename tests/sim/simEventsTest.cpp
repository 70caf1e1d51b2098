// The clock, event order, scheduled script calls and calls from other threads.
#include <atomic>

#include "platform/threads.h"
#include "simTestSupport.h"

namespace simTest
{
namespace
{
// The log shared by RecordEvent and recordCall, emptied for each test. Entries end with the clock
// at the moment they ran, so one comparison checks both order and time.
std::vector<std::string> gRan;

/// Logs its label and the clock when it runs; may post a follow-up.
class RecordEvent : public SimEvent
{
public:
   explicit RecordEvent(std::string label, S32 followUpDelay = -1)
       : mLabel(std::move(label)), mFollowUpDelay(followUpDelay)
   {
   }
   void process(SimObject* object) override
   {
      gRan.push_back(mLabel + "@" + std::to_string(Sim::getCurrentTime()));
      // The follow-up is built with the default delay of -1 and so posts nothing itself; the chain
      // ends after one step. A delay of 0 counts as a follow-up too.
      if (mFollowUpDelay >= 0)
         Sim::postCurrentEvent(object, new RecordEvent(mLabel + "+"), U32(mFollowUpDelay));
   }

private:
   std::string mLabel;
   S32 mFollowUpDelay;
};

void recordCall(SimObject* object, S32 argc, const char** argv)
{
   // The object is null for a plain function call, which is how the log tells a scheduled function
   // from a scheduled method.
   std::string text = object ? "method" : "function";
   for (S32 i = 0; i < argc; ++i)
      text += std::string(" ") + argv[i];
   gRan.push_back(text + " @" + std::to_string(Sim::getCurrentTime()));
}

const char* echoCall(SimObject*, S32 argc, const char** argv) { return argv[1]; }

class SimEventsTest : public SimTest
{
protected:
   static void SetUpTestSuite()
   {
      SimTest::SetUpTestSuite();
      // A maximum of 0 sets no upper limit, so the recording functions take however many arguments
      // a test schedules.
      Con::addCommand(nullptr, "simTestRecord", recordCall, "", 1, 0);
      Con::addCommand(nullptr, "simTestEcho", echoCall, "", 2, 2);
      Con::addCommand("SimTestObject", "record", recordCall, "", 2, 0);
   }
   void SetUp() override
   {
      SimTest::SetUp();
      gRan.clear();
   }
};

TEST_F(SimEventsTest, EventsRunInTimeOrderFirstInFirstOutAtEqualTimes)
{
   SimObject* target = make();
   struct Case
   {
      const char* name;
      std::vector<std::pair<U32, const char*>> posts;
      U32 advance;
      std::vector<std::string> ran;
   };
   const Case table[] = {
      {"by time", {{30, "c"}, {10, "a"}, {20, "b"}}, 30, {"a@10", "b@20", "c@30"}},
      {"equal times keep posting order", {{5, "x"}, {5, "y"}, {1, "w"}, {5, "z"}}, 5, {"w@1", "x@5", "y@5", "z@5"}},
      {"later events wait", {{5, "now"}, {6, "later"}}, 5, {"now@5"}},
   };
   for (const Case& row : table)
   {
      SCOPED_TRACE(row.name);
      // Each row restarts the simulation, so the clock begins at 0 and the expected times hold.
      // That ends the earlier target, hence a new one for every row.
      Sim::shutdown();
      Sim::init();
      target = make();
      gRan.clear();
      for (const auto& [time, label] : row.posts)
         EXPECT_NE(Sim::postEvent(target, new RecordEvent(label), time), 0u);
      Sim::advanceTime(row.advance);
      EXPECT_EQ(gRan, row.ran);
      // The clock stops at the full advance even when the last event ran earlier or one is still
      // waiting.
      EXPECT_EQ(Sim::getCurrentTime(), row.advance);
   }
}

TEST_F(SimEventsTest, PostingNumbersEventsFromOneAndRefusesNoObject)
{
   SimObject* target = make();
   // A post without an object returns 0 and uses up no number, as the next event still gets 1.
   EXPECT_EQ(Sim::postEvent(nullptr, new RecordEvent("lost"), 0), 0u);
   EXPECT_EQ(Sim::postEvent(target, new RecordEvent("first"), 0), 1u);
   EXPECT_EQ(Sim::postEvent(target, new RecordEvent("second"), 0), 2u);
}

TEST_F(SimEventsTest, HandlersPostingDueEventsRunInTheSameAdvance)
{
   SimObject* target = make();
   Sim::postEvent(target, new RecordEvent("a", 0), 10);
   Sim::postEvent(target, new RecordEvent("b"), 10);
   Sim::postEvent(target, new RecordEvent("c", 50), 10);
   Sim::advanceTime(20);
   // The handler of "a" posts "a+" for time 10 while "b" and "c" are already waiting for 10, so it
   // runs after them but within the same advance. The follow-up of "c" is due at 10 + 50 = 60 and
   // stays pending.
   EXPECT_EQ(gRan, (std::vector<std::string>{"a@10", "b@10", "c@10", "a+@10"}));
   EXPECT_EQ(Sim::getPendingEventCount(), 1u);
   Sim::advanceTime(40);
   EXPECT_EQ(gRan.back(), "c+@60");
}

TEST_F(SimEventsTest, ScheduledCallsAndTheirDelays)
{
   SimObject* target = make();
   struct Case
   {
      const char* delay;
      U32 notYet;
      U32 due;
   };
   // Delays are truncated toward zero; a negative delay runs at the next advance.
   const Case table[] = {{"0", 0, 0}, {"99.9", 98, 1}, {"100", 99, 1}, {"-5", 0, 0}, {"-2000", 0, 0}};
   for (const Case& row : table)
   {
      SCOPED_TRACE(row.delay);
      gRan.clear();
      const std::string event = call("schedule", {row.delay, idText(target).c_str(), "simTestRecord", "x"});
      EXPECT_NE(event, "0");
      EXPECT_TRUE(gRan.empty()) << "a scheduled call never runs at once";
      if (row.notYet)
      {
         Sim::advanceTime(row.notYet);
         EXPECT_TRUE(gRan.empty());
      }
      // For the rows with 0 this is an advance of no time at all, which must still run a call that
      // is already due.
      Sim::advanceTime(row.due);
      EXPECT_EQ(gRan.size(), 1u);
      EXPECT_EQ(call("isEventPending", {event.c_str()}), "0");
   }
   EXPECT_EQ(gRan.back(), "function simTestRecord x @" + std::to_string(Sim::getCurrentTime()));
}

TEST_F(SimEventsTest, ThreeCallsWithEqualDelaysRunInPostingOrder)
{
   SimObject* target = make();
   for (const char* label : {"one", "two", "three"})
      call("schedule", {"100", idText(target).c_str(), "simTestRecord", label});
   Sim::advanceTime(99);
   EXPECT_TRUE(gRan.empty());
   Sim::advanceTime(1);
   EXPECT_EQ(gRan, (std::vector<std::string>{"function simTestRecord one @100", "function simTestRecord two @100",
                                             "function simTestRecord three @100"}));
}

TEST_F(SimEventsTest, QueriesAndCancelling)
{
   SimObject* target = make();
   const std::string event = call("schedule", {"1000", idText(target).c_str(), "simTestRecord"});
   EXPECT_EQ(call("getEventTimeLeft", {event.c_str()}), "1000");
   Sim::advanceTime(400);
   EXPECT_EQ(call("getEventTimeLeft", {event.c_str()}), "600");
   EXPECT_EQ(call("getTimeSinceStart", {event.c_str()}), "400");
   EXPECT_EQ(call("getScheduleDuration", {event.c_str()}), "1000");
   EXPECT_EQ(call("isEventPending", {event.c_str()}), "1");

   call("cancel", {event.c_str()});
   EXPECT_EQ(call("isEventPending", {event.c_str()}), "0");
   // Cancelling an event that is already gone must do no harm, and every query about it answers
   // "0".
   call("cancel", {event.c_str()});
   for (const char* query : {"getEventTimeLeft", "getTimeSinceStart", "getScheduleDuration"})
      EXPECT_EQ(call(query, {event.c_str()}), "0") << query;
   Sim::advanceTime(1000);
   EXPECT_TRUE(gRan.empty());
}

TEST_F(SimEventsTest, TheReferenceObjectOfAScheduledCall)
{
   // An unknown reference object refuses the call with "0", while the reference "0" on the
   // following line is accepted.
   EXPECT_EQ(call("schedule", {"0", "nothing", "simTestRecord"}), "0");
   const std::string onRoot = call("schedule", {"0", "0", "simTestRecord", "root"});
   EXPECT_NE(onRoot, "0");
   SimObject* reference = make();
   call("schedule", {"10", idText(reference).c_str(), "simTestRecord", "dies"});
   // The pending call depends on its reference object: deleting that drops the call, so only
   // "root" is ever logged.
   reference->deleteObject();
   Sim::advanceTime(20);
   EXPECT_EQ(gRan, (std::vector<std::string>{"function simTestRecord root @0"}));
}

TEST_F(SimEventsTest, DestroyingAnUnregisteredObjectDropsItsEventsAndReferences)
{
   SimTestObject* loose = new SimTestObject;
   Sim::postEvent(loose, new RecordEvent("orphan"), 5);
   SimObjectPtr<SimObject> ptr = loose;
   // The object was never registered, so it is deleted directly. Its destructor must still null
   // the reference and drop the event, which would otherwise run on freed memory.
   delete loose;
   EXPECT_TRUE(ptr.isNull());
   Sim::advanceTime(10);
   EXPECT_TRUE(gRan.empty());
}

TEST_F(SimEventsTest, ScheduledMethodCalls)
{
   SimObject* object = make("Caller");
   const std::string event = callMethod(object, "schedule", {"50", "record", "a", "b"});
   EXPECT_NE(event, "0");
   Sim::advanceTime(50);
   // The object's id is put in as the argument after the method name, before the scheduled ones.
   EXPECT_EQ(gRan, (std::vector<std::string>{"method record " + idText(object) + " a b @50"}));

   callMethod(object, "schedule", {"10", "record"});
   object->deleteObject();
   Sim::advanceTime(10);
   EXPECT_EQ(gRan.size(), 1u);
}

/// Calls a script function from another thread, keeping its result.
struct OtherThreadCall
{
   // "unset" differs from every result the tests expect, so a thread that never stored one is
   // noticed.
   std::string result = "unset";
   std::atomic<bool> done{false};
   const char* argument = "";

   static void run(void* arg)
   {
      OtherThreadCall* self = static_cast<OtherThreadCall*>(arg);
      const char* argv[] = {"simTestEcho", self->argument};
      const char* result = Con::execute(2, argv);
      self->result = result ? result : "(none)";
      // Set last: once the main thread sees done, the result is completely written.
      self->done = true;
   }
};

/// Advances the clock until the call is done (or a generous limit passes).
void advanceUntilDone(OtherThreadCall& call)
{
   // The waiting call runs only while the main thread advances the clock, so the wait has to pump
   // it. 20000 rounds of 1 ms give at least 20 seconds.
   for (int i = 0; i < 20000 && !call.done; ++i)
   {
      Sim::advanceTime(1);
      Platform::sleep(1);
   }
}

TEST_F(SimEventsTest, ACallFromAnotherThreadRunsOnTheMainThreadAndReturnsItsResult)
{
   OtherThreadCall request;
   request.argument = "hello";
   Thread thread(OtherThreadCall::run, &request);
   advanceUntilDone(request);
   thread.join();
   EXPECT_EQ(request.result, "hello");
}

TEST_F(SimEventsTest, AWaitingThreadIsReleasedWhenTheSimulationShutsDown)
{
   OtherThreadCall request;
   request.argument = "never";
   Thread thread(OtherThreadCall::run, &request);
   // Waits without advancing the clock, since an advance would run the call and leave nothing for
   // the shutdown to release.
   for (int i = 0; i < 20000 && Sim::getPendingEventCount() == 0; ++i)
      Platform::sleep(1);
   ASSERT_EQ(Sim::getPendingEventCount(), 1u);
   Sim::shutdown();
   thread.join();
   // Released by the shutdown, the call returns an empty string, not null, which run would have
   // stored as "(none)".
   EXPECT_EQ(request.result, "");

   // With no simulation the call returns at once, empty.
   OtherThreadCall late;
   late.argument = "late";
   Thread second(OtherThreadCall::run, &late);
   second.join();
   EXPECT_EQ(late.result, "");
}
} // namespace
} // namespace simTest
