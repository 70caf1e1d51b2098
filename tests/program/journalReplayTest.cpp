// The built program records a run with outside inputs (a clock seed for the
// random numbers, a TCP conversation with a listener of the test's own) and
// replays it from the journal with no listener present; a journal cut short
// ends its playback with an error and the game plays on; a recording killed
// mid-run plays back up to the kill.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "programRunner.h"

using namespace programTest;

namespace
{
const std::string Program = QUORL_EP1_PATH;

/// argv2 is "record" or "play", argv3 the listener's port. The replay is
/// given another seed on purpose: the recorded one must win.
const char* const JournalScript = R"(
enableWinConsole(true);
if ($Game::argv2 $= "record")
{
   saveJournal("inputs.jrn");
   setRandomSeed();
}
else
{
   playJournal("inputs.jrn");
   setRandomSeed(1);
}
echo("seed " @ getRandomSeed() @ " draws " @ getRandom() @ " " @ getRandom(1000000));

function Link::onConnected(%this) { echo("connected"); %this.send("hello\n"); }
function Link::onConnectFailed(%this) { echo("connect failed"); quit(); }
function Link::onLine(%this, %line) { echo("line [" @ %line @ "] at " @ getSimTime()); }
function Link::onDisconnect(%this) { echo("disconnected"); quit(); }
function onExit() { echo("exit at " @ getSimTime()); }

new TCPObject(Link);
Link.connect("127.0.0.1:" @ $Game::argv3);
schedule(20000, 0, quit);
)";

/// A one-connection TCP listener on 127.0.0.1: answers the first line it
/// reads with two lines, then closes.
class LineListener
{
public:
   LineListener()
   {
      mFd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address = {};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof(address);
      if (mFd < 0 || bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(mFd, 1) != 0 ||
          getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
         return;
      mPort = ntohs(address.sin_port);
      mThread = std::thread([this] { serveOne(); });
   }
   ~LineListener()
   {
      if (mThread.joinable())
         mThread.join();
      if (mFd >= 0)
         close(mFd);
   }
   int port() const { return mPort; }
   /// What the listener read before it answered.
   const std::string& received() const { return mReceived; }
   /// Waits for the conversation to end.
   void finish()
   {
      if (mThread.joinable())
         mThread.join();
   }

private:
   void serveOne()
   {
      pollfd waiting = {mFd, POLLIN, 0};
      if (poll(&waiting, 1, 30000) != 1)
         return;
      const int peer = accept(mFd, nullptr, nullptr);
      if (peer < 0)
         return;
      char byte;
      while (mReceived.find('\n') == std::string::npos && recv(peer, &byte, 1, 0) == 1)
         mReceived += byte;
      const char answer[] = "welcome\r\nbye\n";
      send(peer, answer, sizeof(answer) - 1, MSG_NOSIGNAL);
      close(peer);
   }

   int mFd = -1;
   int mPort = 0;
   std::string mReceived;
   std::thread mThread;
};

/// The console lines the script prints about its inputs, in order.
std::vector<std::string> scriptLines(const std::string& output)
{
   std::vector<std::string> found;
   for (const std::string& line : consoleLines(output))
      for (const char* prefix : {"seed ", "connect", "line ", "disconnected", "exit at "})
         if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
   return found;
}
} // namespace

TEST(JournalReplayTest, SeedsAndSocketResultsReplayFromTheJournal)
{
   const std::string dir = makeTempDir();
   writeMainScript(dir, JournalScript);

   std::string port;
   RunResult recorded;
   {
      LineListener listener;
      ASSERT_GT(listener.port(), 0);
      port = std::to_string(listener.port());
      recorded = run(Program, {"-dedicated", "record", port}, dir);
      listener.finish();
      EXPECT_EQ(listener.received(), "hello\n");
   }
   ASSERT_EQ(recorded.status, 0) << recorded.output;
   const std::vector<std::string> lines = scriptLines(recorded.output);
   ASSERT_EQ(lines.size(), 6u) << recorded.output;
   EXPECT_EQ(lines[1], "connected");
   EXPECT_EQ(lines[2].rfind("line [welcome] at ", 0), 0u) << lines[2];
   EXPECT_EQ(lines[3].rfind("line [bye] at ", 0), 0u) << lines[3];
   EXPECT_EQ(lines[4], "disconnected");

   // The listener is gone: a live connect would fail.
   const RunResult replayed = run(Program, {"-dedicated", "play", port}, dir);
   EXPECT_EQ(replayed.status, 0) << replayed.output;
   EXPECT_EQ(scriptLines(replayed.output), lines) << replayed.output;
   EXPECT_EQ(replayed.output.find("Journal playback ends"), std::string::npos) << replayed.output;
}

namespace
{
/// argv2: "record", "recordThenHang" (hangs in tick 5, to be killed), "play"
/// or "playToTheEnd" (break-at-end); argv3: the journal. A tick every 150 ms
/// of the simulation; ticks 1 to 5 draw a seed from the clock (a value item
/// in the journal); tick 10 quits (status 0).
const char* const TickScript = R"(
enableWinConsole(true);
$mode = $Game::argv2;
function tick(%n)
{
   if (%n <= 5)
   {
      setRandomSeed();
      echo("tick " @ %n @ " seed " @ getRandomSeed() @ " draws " @ getRandom(1000000));
   }
   else
      echo("tick " @ %n);
   if (%n == 5 && $mode $= "recordThenHang")
   {
      echo("ready to be killed");
      while (1) {}
   }
   if (%n == 10)
      quit();
   else
      schedule(150, 0, tick, %n + 1);
}
if ($mode $= "play")
   playJournal($Game::argv3);
else if ($mode $= "playToTheEnd")
   playJournal($Game::argv3, true);
else
   saveJournal($Game::argv3);
schedule(150, 0, tick, 1);
)";

std::vector<std::string> tickLines(const std::string& output)
{
   std::vector<std::string> found;
   for (const std::string& line : consoleLines(output))
      if (line.rfind("tick ", 0) == 0)
         found.push_back(line);
   return found;
}

bool mentions(const RunResult& result, const std::string& text)
{
   return result.output.find(text) != std::string::npos;
}

class JournalMendTest : public testing::Test
{
protected:
   void SetUp() override { writeMainScript(dir, TickScript); }
   RunResult runIn(const char* mode) { return run(Program, {"-dedicated", mode, journal}, dir); }

   const std::string dir = makeTempDir();
   const std::string journal = dir + "/ticks.jrn";
};

TEST_F(JournalMendTest, AJournalCutShortEndsPlaybackWithAnErrorAndTheGamePlaysOn)
{
   const RunResult recorded = runIn("record");
   ASSERT_EQ(recorded.status, 0) << recorded.output;
   const std::vector<std::string> ticks = tickLines(recorded.output);
   ASSERT_EQ(ticks.size(), 10u) << recorded.output;

   // Cut in the middle: what lies beyond would be read past the file.
   const auto size = std::filesystem::file_size(journal);
   std::filesystem::resize_file(journal, size / 2 + 3);
   const RunResult played = runIn("play");
   EXPECT_EQ(played.status, 0) << played.output;
   EXPECT_TRUE(mentions(played, "Journal playback ends: ")) << played.output;
   const std::vector<std::string> replayed = tickLines(played.output);
   ASSERT_EQ(replayed.size(), 10u) << "live play took over and ran to the last tick\n" << played.output;
   EXPECT_EQ(replayed[0], ticks[0]) << "the part before the cut replays";

   // Played to its end, the damaged journal ends the run with a failure status.
   const RunResult ended = runIn("playToTheEnd");
   EXPECT_EQ(ended.status, 1) << ended.output;
   EXPECT_TRUE(mentions(ended, "Journal playback ends: ")) << ended.output;
}

TEST_F(JournalMendTest, ARecordingKilledMidRunPlaysBackUpToTheKill)
{
   // Killed while its last tick runs, right after that tick wrote its seed.
   const RunResult killed = runUntilKilled(Program, {"-dedicated", "recordThenHang", journal}, dir, "ready to be killed");
   ASSERT_EQ(killed.status, -SIGKILL) << killed.output;
   const std::vector<std::string> ticks = tickLines(killed.output);
   ASSERT_EQ(ticks.size(), 5u) << killed.output;

   const RunResult played = runIn("play");
   EXPECT_EQ(played.status, 0) << played.output;
   EXPECT_FALSE(mentions(played, "Journal playback ends")) << "nothing the recording wrote was lost\n"
                                                            << played.output;
   const std::vector<std::string> replayed = tickLines(played.output);
   ASSERT_EQ(replayed.size(), 10u) << played.output;
   EXPECT_EQ(std::vector<std::string>(replayed.begin(), replayed.begin() + 5), ticks)
      << "the five recorded ticks, seeds and draws replay";
}
} // namespace
