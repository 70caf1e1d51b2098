// Journal recording and playback, and journals damaged on disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "../console/consoleTestSupport.h"
#include "core/fileStream.h"
#include "game/gameMain.h"
#include "gameEventTestSupport.h"
#include "platform/platform.h"
#include "platform/platformAssert.h"
#include "platform/platformProcess.h"
#include "support/testSupport.h"

using namespace gameTest;

namespace
{
typedef std::vector<U8> Bytes;

// Joins pieces into one journal image, so a test can spell out a file in the order it is written.
// The left side is taken by value and extended, leaving the caller's bytes alone.
Bytes operator+(Bytes a, const Bytes& b)
{
   a.insert(a.end(), b.begin(), b.end());
   return a;
}

/// The record with every body byte set to c (so no text in it ends).
Bytes filledBody(Bytes record, U8 c)
{
   // The header, sizeof(Event) bytes, keeps its type and size, so the record passes the size
   // checks and fails on its text. The record must be at least as long as the header.
   std::fill(record.begin() + sizeof(Event), record.end(), c);
   return record;
}

// Shortens the bytes but not the size stored in the record's header, which is how a record that
// promises more than the file holds is made.
Bytes cut(Bytes bytes, size_t n)
{
   bytes.resize(n);
   return bytes;
}

// The four bytes of v as they lie in memory, the form in which journalWrite() puts a value into
// the file.
Bytes value(U32 v)
{
   Bytes bytes(4);
   std::memcpy(bytes.data(), &v, 4);
   return bytes;
}

class JournalTest : public consoleTest::ConsoleTest
{
protected:
   const testSupport::TempFolder folder{"journal_test"};
   // Named after the running test, so tests do not share a file. It is built from folder, which
   // must therefore stay declared above it.
   std::string path = folder.file(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".jrn");

   // Replaces the whole file. The stream closes on return, so the bytes are on disk before
   // playback opens the file.
   void writeFile(const Bytes& bytes)
   {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
   }

   // Opens the file separately from the journal stream, so it can also be used during a recording
   // and then sees what has been flushed so far. A missing file reads as empty.
   Bytes readFile()
   {
      std::ifstream in(path, std::ios::binary);
      return Bytes(std::istreambuf_iterator<char>(in), {});
   }

   /// Playback steps until it ends (bounded, so a fault cannot hang the test).
   int playToEnd(RecordingGame& game)
   {
      int steps = 0;
      // Playback can end in two ways: the journal mode leaves play, or with break-at-end the game
      // stops running. The limit of 100 steps covers the case where neither happens.
      while (game.isJournalReading() && game.isRunning() && steps < 100)
      {
         game.journalProcess();
         steps++;
      }
      return steps;
   }

   // The journal stream is reached through a static function and shared by all games, so a test
   // that stops early would leave it open for the next one. This also closes the file before the
   // folder member goes away.
   void TearDown() override { GameInterface::getJournalStream().close(); }
};

// Checks the file byte for byte first and then plays it back, so an error in writing is not hidden
// by a matching error in reading. Reads must follow the order of the writes, because the file does
// not mark what is a record and what is a value.
TEST_F(JournalTest, ARecordedRunReplaysItsRecordsAndValues)
{
   {
      RecordingGame recorder;
      ASSERT_TRUE(recorder.journalRecord(path.c_str()));
      recorder.postEvent(asEvent(timeRecord(16)));
      recorder.postEvent(asEvent(consoleRecord("echo(\"hi\");")));
      recorder.processEvents();
      recorder.journalWrite(1234567);
      // The length of the block that follows. journalWriteBytes() stores the bare bytes, so the
      // recorder writes the length itself and the player reads it back into v first.
      recorder.journalWrite(3);
      recorder.journalWriteBytes(3, "abc");
      recorder.postEvent(asEvent(timeRecord(1024)));
      recorder.processEvents();
      // The stream is shared, so the recording must be closed before the same file can be opened
      // for playback.
      GameInterface::getJournalStream().close();
   }
   const Bytes expected = timeRecord(16) + consoleRecord("echo(\"hi\");") + value(1234567) + value(3) +
                          Bytes{'a', 'b', 'c'} + timeRecord(1024);
   EXPECT_EQ(readFile(), expected);

   RecordingGame player;
   ASSERT_TRUE(player.journalPlay(path.c_str(), false));
   // One step handles one record. After two steps the stream stands at the first value; a third
   // step here would take that value for a record header.
   player.journalProcess();
   player.journalProcess();
   EXPECT_EQ(player.handled, (std::vector<std::string>{"time:16", "console:echo(\"hi\");"}));

   U32 v = 0;
   EXPECT_TRUE(player.journalRead(&v));
   EXPECT_EQ(v, 1234567u);
   EXPECT_TRUE(player.journalRead(&v));
   // One byte more than the block and zeroed, so the three bytes read form a terminated string.
   char block[4] = {};
   EXPECT_TRUE(player.journalReadBytes(v, block));
   EXPECT_STREQ(block, "abc");

   player.journalProcess();
   EXPECT_EQ(player.handled.back(), "time:1024");
   // The step that handles the last record does not notice the end. It takes one more step, which
   // finds nothing to read and switches the journal off.
   player.journalProcess();
   EXPECT_EQ(player.getJournalMode(), GameInterface::JournalOff) << "the end of the file ends playback";
   EXPECT_TRUE(player.isRunning());
   EXPECT_EQ(prints.joined().find("Journal"), std::string::npos) << "a clean end is quiet";
}

// Reads the file while the recorder still has it open, so each check passes only if the item was
// flushed and not left in a buffer.
TEST_F(JournalTest, EveryItemReachesTheFileAsItIsWritten)
{
   // A recording killed now still leaves every item it wrote.
   RecordingGame recorder;
   ASSERT_TRUE(recorder.journalRecord(path.c_str()));
   recorder.postEvent(asEvent(timeRecord(16)));
   recorder.processEvents();
   EXPECT_EQ(readFile(), timeRecord(16));
   recorder.journalWrite(1234567);
   EXPECT_EQ(readFile(), timeRecord(16) + value(1234567));
   ASSERT_TRUE(recorder.journalWriteBytes(3, "abc"));
   const Bytes all = timeRecord(16) + value(1234567) + Bytes{'a', 'b', 'c'};
   EXPECT_EQ(readFile(), all);
}

/// Journals one value per time record from its handler, as a script that
/// draws a seed or opens a socket in its frame does.
class ValueWritingGame : public RecordingGame
{
public:
   std::vector<U32> readBack;
   // Runs the same path when recording and when playing, so the value is written and read at the
   // same point after its record. With the journal off it does neither. A failed read adds nothing
   // to readBack.
   void processTimeEvent(const TimeEvent* event) override
   {
      RecordingGame::processTimeEvent(event);
      U32 value = event->elapsedTime * 100;
      if (isJournalWriting())
         journalWrite(value);
      else if (isJournalReading() && journalRead(&value))
         readBack.push_back(value);
   }
};

TEST_F(JournalTest, AHandlersValuesFollowItsRecordEvenWhenMoreRecordsWait)
{
   {
      ValueWritingGame recorder;
      ASSERT_TRUE(recorder.journalRecord(path.c_str()));
      // Posted in one pass, handled in one drain.
      recorder.postEvent(asEvent(timeRecord(7)));
      recorder.postEvent(asEvent(timeRecord(9)));
      recorder.processEvents();
      GameInterface::getJournalStream().close();
   }
   // A record goes into the file when it is handled, not when it is posted. Otherwise both records
   // would come first, and on playback the handler of time 7 would read the start of the second
   // record instead of 700.
   EXPECT_EQ(readFile(), timeRecord(7) + value(700) + timeRecord(9) + value(900));

   ValueWritingGame player;
   ASSERT_TRUE(player.journalPlay(path.c_str(), false));
   playToEnd(player);
   EXPECT_EQ(player.handled, (std::vector<std::string>{"time:7", "time:9"}));
   EXPECT_EQ(player.readBack, (std::vector<U32>{700, 900}));
   EXPECT_EQ(prints.joined().find("Journal"), std::string::npos);
}

// While a journal plays, posted console and time events are dropped so that they cannot disturb
// the replay, but a quit gets through so the program can still be closed. "time:5" comes from the
// file and the quit from the live queue.
TEST_F(JournalTest, LiveInputIsIgnoredDuringPlaybackButQuitStillArrives)
{
   writeFile(timeRecord(5));
   RecordingGame player;
   ASSERT_TRUE(player.journalPlay(path.c_str(), false));
   player.postEvent(asEvent(consoleRecord("typed")));
   player.postEvent(asEvent(timeRecord(33)));
   player.postEvent(asEvent(makeRecord(QuitEventType, 4)));
   player.journalProcess();
   player.processEvents();
   EXPECT_EQ(player.handled, (std::vector<std::string>{"time:5", "quit"}));
}

// Three cases in which there is nothing to play: an empty file, an empty file with break-at-end,
// and a file that does not exist.
TEST_F(JournalTest, EmptyOrMissingJournalEndsOnTheFirstStep)
{
   writeFile({});
   {
      RecordingGame player;
      ASSERT_TRUE(player.journalPlay(path.c_str(), false));
      player.journalProcess();
      EXPECT_EQ(player.getJournalMode(), GameInterface::JournalOff);
      EXPECT_TRUE(player.isRunning());
   }
   {
      RecordingGame player;
      ASSERT_TRUE(player.journalPlay(path.c_str(), true));
      player.journalProcess();
      EXPECT_FALSE(player.isRunning()) << "break-at-end quits at the end";
   }
   {
      RecordingGame player;
      EXPECT_FALSE(player.journalPlay(folder.file("missing.jrn").c_str(), false));
      // A failed open returns false and yet leaves the game in play mode. The first step then ends
      // playback as it does for an empty journal.
      EXPECT_EQ(player.getJournalMode(), GameInterface::JournalPlay);
      player.journalProcess();
      EXPECT_EQ(player.getJournalMode(), GameInterface::JournalOff);
   }
}

struct MalformedJournal
{
   const char* label;
   Bytes file;
   /// Records handled before the damage.
   std::vector<std::string> handled;
   // Part of the expected message, searched for within everything printed.
   const char* error;
};

TEST_F(JournalTest, ValuesAndBlocksBeyondTheFileEndPlaybackWithAnError)
{
   {
      // The length says 1000 but three bytes follow. The request is checked against the rest of
      // the file before anything is copied, so the buffer keeps its '-' and playback ends.
      writeFile(value(1000) + Bytes{'a', 'b', 'c'});
      RecordingGame player;
      ASSERT_TRUE(player.journalPlay(path.c_str(), false));
      U32 length = 0;
      ASSERT_TRUE(player.journalRead(&length));
      EXPECT_EQ(length, 1000u);
      std::vector<char> block(length, '-');
      EXPECT_FALSE(player.journalReadBytes(length, block.data()));
      EXPECT_EQ(block[0], '-') << "nothing is read";
      EXPECT_EQ(player.getJournalMode(), GameInterface::JournalOff);
      EXPECT_NE(prints.joined().find("byte block goes beyond the end of the file"), std::string::npos);
   }
   {
      prints.clear();
      writeFile(Bytes{1, 2});
      RecordingGame player;
      ASSERT_TRUE(player.journalPlay(path.c_str(), false));
      // Starts at a value other than 0 to show that a failed read sets the variable to 0 rather
      // than leaving it as it was.
      U32 v = 77;
      EXPECT_FALSE(player.journalRead(&v));
      EXPECT_EQ(v, 0u);
      EXPECT_EQ(player.getJournalMode(), GameInterface::JournalOff);
      EXPECT_NE(prints.joined().find("value item goes beyond the end of the file"), std::string::npos);
   }
}

TEST_F(JournalTest, MalformedJournalsEndPlaybackWithAnError)
{
   // Most rows begin with a good record, to show that playback handles what comes before the
   // damage, and some end with one, to show that it does not go on after it. The notify row adds
   // four zero bytes after the record, so the file is long enough and the record's own size is
   // what fails.
   const MalformedJournal cases[] = {
      {"size below the header", timeRecord(1) + makeRecord(TimeEventType, 2), {"time:1"}, "below the record header"},
      {"size zero", makeRecord(QuitEventType, 0) + timeRecord(1), {}, "below the record header"},
      {"time event below its size", timeRecord(1) + makeRecord(TimeEventType, 6) + timeRecord(2), {"time:1"},
       "below its type's size"},
      {"notify event below its size", makeRecord(ConnectedNotifyEventType, 8) + Bytes(4, 0), {}, "below its type's size"},
      {"console line without terminator", timeRecord(1) + filledBody(makeRecord(ConsoleEventType, 8), 'a'),
       {"time:1"}, "no terminator"},
      {"script text without terminator", filledBody(makeRecord(ScriptEventType, 516), 'x'), {}, "no terminator"},
      {"record beyond the end of the file", timeRecord(1) + cut(makeRecord(ConsoleEventType, 600), 10), {"time:1"},
       "beyond the end of the file"},
      {"header cut short", timeRecord(1) + Bytes{5, 0}, {"time:1"}, "header goes beyond the end"},
   };
   for (const MalformedJournal& c : cases)
   {
      // The prints of all cases go to the same place, so without this an earlier row's message
      // could satisfy a later row that expects the same text.
      prints.clear();
      writeFile(c.file);
      RecordingGame player;
      ASSERT_TRUE(player.journalPlay(path.c_str(), false)) << c.label;
      playToEnd(player);
      EXPECT_EQ(player.getJournalMode(), GameInterface::JournalOff) << c.label;
      EXPECT_EQ(player.handled, c.handled) << c.label;
      EXPECT_NE(prints.joined().find(c.error), std::string::npos) << c.label << ": " << prints.joined();
   }
}
// Runs the real main loop pass instead of calling journalProcess() directly, to check how playback
// and the live time event share one pass.
TEST_F(JournalTest, AMainLoopPassTakesItsEventsFromThePlayingJournalOnly)
{
   writeFile(timeRecord(5));
   RecordingGame game;
   ASSERT_TRUE(game.journalPlay(path.c_str(), false));
   // Puts the last time 20 ms into the past, so the pass has elapsed time to report and produces a
   // live time event that playback must then drop.
   setTimeManagerLastTime(Platform::getRealMilliseconds() - 20);
   runMainLoopPass();
   EXPECT_EQ(game.handled, std::vector<std::string>{"time:5"}) << "the live time event is dropped while playing";

   // The end of the journal: live events again, from this very pass on.
   setTimeManagerLastTime(Platform::getRealMilliseconds() - 20);
   runMainLoopPass();
   EXPECT_EQ(game.getJournalMode(), GameInterface::JournalOff);
   ASSERT_EQ(game.handled.size(), 2u);
   // Tests for the prefix alone, because the elapsed time of a live pass varies from run to run.
   EXPECT_EQ(game.handled[1].rfind("time:", 0), 0u) << "the pass's own time event is handled in the same pass";
}
TEST_F(JournalTest, BreakAtEndEndsTheRunAfterTheLastRecordAndReportsDamageInTheStatus)
{
   // Without a debugger to stop in, the last record is handled and the next
   // step ends the run with the status the scripts set.
   ASSERT_FALSE(Platform::isDebuggerPresent());
   writeFile(timeRecord(1) + timeRecord(2));
   {
      RecordingGame player;
      // Stands for a status set by scripts. A clean end of the journal must keep it, which the
      // check for 3 below confirms.
      player.setExitStatus(3);
      ASSERT_TRUE(player.journalPlay(path.c_str(), true));
      player.journalProcess();
      player.journalProcess();
      EXPECT_TRUE(player.isRunning()) << "the last record is handled first";
      EXPECT_EQ(player.handled, (std::vector<std::string>{"time:1", "time:2"}));
      player.journalProcess();
      EXPECT_FALSE(player.isRunning());
      EXPECT_EQ(player.getExitStatus(), 3);
   }

   // Size 5 is enough for the header but too small for a time event. The good record after it must
   // not be handled, and the damage must show in the exit status.
   writeFile(timeRecord(1) + makeRecord(TimeEventType, 5) + timeRecord(2));
   RecordingGame player;
   ASSERT_TRUE(player.journalPlay(path.c_str(), true));
   playToEnd(player);
   EXPECT_FALSE(player.isRunning()) << "with break-at-end a damaged journal quits";
   EXPECT_EQ(player.getExitStatus(), DamagedJournalStatus);
   EXPECT_EQ(player.handled, std::vector<std::string>{"time:1"});
   EXPECT_NE(prints.joined().find("below its type's size"), std::string::npos);
}
} // namespace
