// CD audio: the device registry and its last error, the Linux device on a
// stand-in drive, and SDL's own no-drive path.
#include "platform/platform.h"
#include "platformX86UNIX/x86UNIXRedBook.h"
#include "videoTestSupport.h"

using namespace videoTest;

namespace
{
/// One drive whose disc, status and volume the test controls.
class FakeDrive : public CDBackend
{
public:
   bool init() override { return true; }
   const char* getError() override { return "drive error"; }
   S32 driveCount() override { return drives; }
   const char* driveName(S32 index) override { return index == 0 ? "/dev/cdrom" : "/dev/cdrom1"; }
   // The drive itself serves as the opaque handle; the other methods ignore it because there is
   // just one drive. With opens false the null result makes the device report getError's text.
   void* open(S32) override { return opens ? this : nullptr; }
   void close(void*) override { ++closes; }
   Status status(void*) override { return state; }
   S32 trackCount(void*) override { return tracks; }
   // Records the track number as received and switches to playing, so a test that later sets the
   // state to stopped imitates a track running out.
   bool playTrack(void*, S32 track) override
   {
      played.push_back(track);
      state = StatusPlaying;
      return true;
   }
   bool stop(void*) override
   {
      state = StatusStopped;
      return true;
   }
   // On failure the caller's channels are left untouched.
   bool readVolume(void*, U8 channels[4]) override
   {
      if (!volumeWorks)
         return false;
      for (int i = 0; i < 4; ++i)
         channels[i] = volume[i];
      return true;
   }
   // Succeeds even when volumeWorks is false, so a refused volume change in the tests stems from
   // the failed read.
   bool writeVolume(void*, const U8 channels[4]) override
   {
      for (int i = 0; i < 4; ++i)
         volume[i] = channels[i];
      return true;
   }
   const char* getSystemError() override { return "Input/output error"; }

   S32 drives = 1;
   bool opens = true;
   bool volumeWorks = true;
   Status state = StatusStopped;
   S32 tracks = 5;
   // Four different values, so that a channel restored into the wrong place is noticed.
   U8 volume[4] = {200, 100, 7, 9};
   std::vector<S32> played;
   S32 closes = 0;
};

// Global because the console callback is a plain function without access to the fixture; SetUp
// empties it, since it outlives a single test.
std::vector<std::string> gCallbacks;
void redBookCallback(SimObject*, S32 argc, const char** argv) { gCallbacks.push_back(argc > 1 ? argv[1] : ""); }

class RedBookTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      setCDBackend(&drive);
      gCallbacks.clear();
      Con::addCommand(nullptr, "RedBookCallback", redBookCallback, "", 2, 2);
   }
   void TearDown() override
   {
      // Comes first, while the fake is still installed, so that an open device can be closed
      // through the drive it was opened on. The backend pointer is then reset because the drive
      // dies with the fixture.
      RedBook::destroy();
      setCDBackend(nullptr);
   }
   std::string lastError() { return call({"redbookGetLastError"}); }

   FakeDrive drive;
};

TEST_F(RedBookTest, NothingOpenYet)
{
   // RedBook::init has not run, so there is neither a current device nor a registered one. That is
   // why even index 0 is refused below.
   EXPECT_EQ(call({"redbookPlay", "1"}), "0");
   EXPECT_EQ(lastError(), "No device is currently open");
   EXPECT_EQ(call({"redbookGetTrackCount"}), "0");
   EXPECT_EQ(call({"redbookGetVolume"}), "0");
   EXPECT_EQ(call({"redbookClose"}), "0");
   EXPECT_EQ(call({"redbookGetDeviceName", "0"}), "");
   EXPECT_EQ(lastError(), "Invalid device index");
}

TEST_F(RedBookTest, LastErrorRefusesMissingAndOverlongTexts)
{
   RedBook::setLastError("fine");
   EXPECT_STREQ(RedBook::getLastError(), "fine");
   // A null text does not keep the previous error but replaces it with a fixed message.
   RedBook::setLastError(nullptr);
   EXPECT_STREQ(RedBook::getLastError(), "Invalid error string passed");
   // LastErrorSize includes the terminating null: a text of LastErrorSize - 1 characters is kept
   // whole, and one character more is refused rather than cut.
   const std::string longest(RedBook::LastErrorSize - 1, 'e');
   RedBook::setLastError(longest.c_str());
   EXPECT_EQ(RedBook::getLastError(), longest);
   const std::string tooLong(RedBook::LastErrorSize, 'e');
   RedBook::setLastError(tooLong.c_str());
   EXPECT_STREQ(RedBook::getLastError(), "Invalid error string passed");
}

TEST_F(RedBookTest, RealSdlWithoutDrives)
{
   // Takes out the fake installed by SetUp; a null backend means the real SDL one.
   setCDBackend(nullptr);
   RedBook::init();
   const std::string text = prints.joined();
   // Searching backwards from position 0 can match only at the start, so this is a "begins with"
   // check.
   EXPECT_EQ(text.rfind("CD Audio Init:\n", 0), 0u) << text;
   if (RedBook::getDeviceCount() != 0)
      GTEST_SKIP() << "this machine has a CD drive";
   // Both outcomes are valid without a drive: SDL started and found none, or its CD part could not
   // start at all.
   EXPECT_TRUE(text == "CD Audio Init:\n   No drives found." ||
               text.find("   Unable to initialize CD Audio: ") != std::string::npos)
      << text;
   EXPECT_EQ(call({"redbookOpen"}), "0");
   EXPECT_EQ(lastError(), "Failed to find device");
   EXPECT_EQ(call({"redbookGetDeviceCount"}), "0");
}

TEST_F(RedBookTest, OpenPlayAndVolume)
{
   RedBook::init();
   EXPECT_EQ(prints.joined(), "CD Audio Init:\n   Installing CD Audio device: /dev/cdrom\n ");
   EXPECT_EQ(call({"redbookGetDeviceCount"}), "1");
   EXPECT_EQ(call({"redbookGetDeviceName", "0"}), "/dev/cdrom");
   // Device names are matched without regard to case.
   EXPECT_EQ(call({"redbookOpen", "/DEV/CDROM"}), "1");
   EXPECT_EQ(lastError(), "");
   // An unknown name leaves the earlier device current and open, which the following checks rely
   // on.
   EXPECT_EQ(call({"redbookOpen", "nope"}), "0");
   EXPECT_EQ(lastError(), "Failed to find device");

   // The same device again: it is closed first, then opened.
   RedBookDevice* device = RedBook::getCurrentDevice();
   ASSERT_NE(device, nullptr);
   EXPECT_FALSE(RedBook::getCurrentDevice() == nullptr);
   EXPECT_FALSE(device->open());
   EXPECT_EQ(lastError(), "Device is already open.");

   EXPECT_EQ(call({"redbookGetTrackCount"}), "5");
   // Tracks count from 0, so with five tracks 4 is the last valid index.
   EXPECT_EQ(call({"redbookPlay", "5"}), "0");
   EXPECT_EQ(lastError(), "Track index is out of range");
   EXPECT_EQ(call({"redbookPlay", "2"}), "1");
   EXPECT_EQ(drive.played, std::vector<S32>{2});

   // The volume is read from the first channel alone: 200 / 255 is about 0.784, while the average
   // with the second channel's 100 would give about 0.588.
   EXPECT_NEAR(dAtof(call({"redbookGetVolume"}).c_str()), 200.0f / 255.0f, 1e-6f);
   const struct
   {
      const char* value;
      U8 level;
   } levels[] = {{"2.0", 255}, {"-1", 0}, {"0.5", 127}, {"1", 255}, {"nan", 0}};
   for (const auto& l : levels)
   {
      EXPECT_EQ(call({"redbookSetVolume", l.value}), "1");
      EXPECT_EQ(drive.volume[0], l.level) << l.value;
      EXPECT_EQ(drive.volume[1], l.level) << l.value;
      // Setting the volume writes the last two channels as 0, so closing has to restore them as
      // well, not just the two audible ones.
      EXPECT_EQ(drive.volume[2], 0);
      EXPECT_EQ(drive.volume[3], 0);
   }

   EXPECT_EQ(call({"redbookClose"}), "1");
   const U8 original[4] = {200, 100, 7, 9};
   EXPECT_EQ(std::vector<U8>(drive.volume, drive.volume + 4), std::vector<U8>(original, original + 4))
      << "closing restores the drive's volume";
   EXPECT_EQ(RedBook::getCurrentDevice(), nullptr);
}

TEST_F(RedBookTest, TrayAndVolumeFailures)
{
   // Set before opening: a drive whose volume can't be read still opens, and just the volume
   // commands fail.
   drive.volumeWorks = false;
   RedBook::init();
   ASSERT_EQ(call({"redbookOpen"}), "1");
   EXPECT_EQ(call({"redbookSetVolume", "1"}), "0");
   EXPECT_EQ(lastError(), "Volume failed to initialize");
   // The drive's state changes while the device stays open, so the commands must ask for it anew
   // instead of relying on what opening found.
   drive.state = CDBackend::StatusTrayEmpty;
   EXPECT_EQ(call({"redbookGetTrackCount"}), "0");
   EXPECT_EQ(lastError(), "CD tray empty");
   drive.state = CDBackend::StatusError;
   EXPECT_EQ(call({"redbookPlay", "0"}), "0");
   EXPECT_EQ(lastError(), "Error accessing device");
   // The device is still open here. The error is the drive's own and not "Device is already
   // open.", which shows that the command closes the current device before opening again.
   drive.opens = false;
   EXPECT_EQ(call({"redbookOpen"}), "0");
   EXPECT_EQ(lastError(), "drive error");
}

TEST_F(RedBookTest, EndOfTrackCallsTheScriptOnceWithinASecond)
{
   RedBook::init();
   ASSERT_EQ(call({"redbookOpen"}), "1");
   ASSERT_EQ(call({"redbookPlay", "1"}), "1");
   // Makes the next checkPlayback poll at once, whatever the time of an earlier poll.
   gRedBookPolled = false;
   RedBook::checkPlayback(); // the first poll happens at once
   EXPECT_TRUE(gCallbacks.empty());

   // Changed behind RedBook's back, without a stop command, so that just a poll can notice it.
   drive.state = CDBackend::StatusStopped; // the track ended
   Platform::advanceTime(500);
   RedBook::checkPlayback();
   EXPECT_TRUE(gCallbacks.empty()) << "at most one poll per second";
   // Now 1000 ms have passed since the first poll, so the next one is due and sees playing turn
   // into stopped.
   Platform::advanceTime(500);
   RedBook::checkPlayback();
   EXPECT_EQ(gCallbacks, std::vector<std::string>{"PlayFinished"});
   // Another poll is due, but the end was already reported and must not be reported again.
   Platform::advanceTime(2000);
   RedBook::checkPlayback();
   EXPECT_EQ(gCallbacks.size(), 1u);
}
} // namespace
