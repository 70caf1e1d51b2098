// CD audio against an MCI layer of the test's own, the processor and math
// start-up, the loading screen on a real window with its GL context, and
// the wave-out sound output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "platform/platformAudio.h"
#include "platform/platformWindow.h"
#include "platform/processor.h"
#include "platformWindows/winProcessorRules.h"
#include "platformWindows/winRedBook.h"
#include "platformWindows/winState.h"
#include "util/loadingAdjunct.h"
#include "windowsTestSupport.h"

namespace
{
/// An MCI layer with one disc of ten tracks and one mixer (or none).
class FakeMci : public MciLayer
{
public:
   // Cleared before open, this leaves no volume control at all, because getAuxCount also reports
   // none.
   bool hasMixer = true;
   U32 tracks = 10;
   std::string openedRoot;
   U32 opens = 0;
   // The starting volume differs from every value the volume test stores (65535, 32768 and 0), so
   // a restored volume cannot be mistaken for one that was set.
   U32 mixerValue = 40000;
   U32 playedFrom = 0, playedTo = 0;

   U32 openCdAudio(const char* driveRoot, bool, U32& deviceId) override
   {
      openedRoot = driveRoot;
      opens++;
      // The notification test passes this same id to onMciNotify.
      deviceId = 7;
      // Zero is success for an MCI call; the other calls of this fake return it too.
      return 0;
   }
   U32 setMillisecondFormat(U32) override { return 0; }
   U32 getTrackCount(U32, U32& count) override
   {
      count = tracks;
      return 0;
   }
   U32 getTrackPosition(U32, U32 track, U32& position) override
   {
      // MCI counts tracks from 1, so track 1 starts at 0 and track 3 at 120000 ms.
      position = (track - 1) * 60000;
      return 0;
   }
   U32 getTrackLength(U32, U32, U32& length) override
   {
      // One second shorter than the distance between two starts, so the end of a track (179000 for
      // track 3) can be told from the start of the next (180000).
      length = 59000;
      return 0;
   }
   U32 play(U32, U32 from, U32 to) override
   {
      playedFrom = from;
      playedTo = to;
      return 0;
   }
   U32 stop(U32) override { return 0; }
   U32 close(U32) override { return 0; }
   bool getErrorText(U32, char* text, U32 size) override
   {
      dStrcpyBounded(text, size, "fake MCI error");
      return true;
   }
   U32 getMixerCount() override { return hasMixer ? 1 : 0; }
   bool openMixerVolume(U32, MixerVolume& volume) override
   {
      // The fake's own address serves as a non-null handle. The read and write calls ignore it and
      // work on mixerValue.
      volume.mixer = this;
      volume.controlId = 3;
      return true;
   }
   bool readMixerVolume(const MixerVolume&, U32& value) override
   {
      value = mixerValue;
      return true;
   }
   bool writeMixerVolume(const MixerVolume&, U32 value) override
   {
      mixerValue = value;
      return true;
   }
   void closeMixer(const MixerVolume&) override {}
   U32 getAuxCount() override { return 0; }
   bool isCdAuxWithVolume(U32) override { return false; }
   bool readAuxVolume(U32, U32&) override { return false; }
   bool writeAuxVolume(U32, U32) override { return false; }
};

class WindowsRedBook : public ::testing::Test
{
protected:
   // The layer is replaced before a test body creates its device, so opens go to the fake and not
   // to a real drive.
   void SetUp() override { setMciLayer(&mci); }
   void TearDown() override
   {
      // RedBook is destroyed while the fake is still installed, so a device it still holds can
      // make its last calls there. The pointer is reset afterwards because mci dies with the
      // fixture.
      RedBook::destroy();
      setMciLayer(nullptr);
   }
   FakeMci mci;
};
} // namespace

TEST_F(WindowsRedBook, EachDeviceOpensItsOwnDriveOnce)
{
   Win32RedBookDevice device("E:\\");
   ASSERT_TRUE(device.open());
   EXPECT_EQ(mci.openedRoot, "E:\\");
   // The second open must fail before it reaches the MCI layer, which is why opens stays at 1.
   EXPECT_FALSE(device.open());
   EXPECT_STREQ(RedBook::getLastError(), "Device is already open.");
   EXPECT_EQ(mci.opens, 1u);
}

TEST_F(WindowsRedBook, VolumeIsKeptWithinZeroToOneAndRestoredAtClose)
{
   Win32RedBookDevice device("E:\\");
   ASSERT_TRUE(device.open());
   // The volume is clamped to 0..1 and scaled to 65535 with rounding: 0.5 gives 32767.5 and is
   // stored as 32768, while 2.0 and -1.0 end at the two limits.
   const struct
   {
      F32 volume;
      U32 stored;
   } cases[] = {{1.0f, 65535}, {0.5f, 32768}, {2.0f, 65535}, {-1.0f, 0}, {0.0f, 0}};
   for (const auto& c : cases)
   {
      ASSERT_TRUE(device.setVolume(c.volume));
      EXPECT_EQ(mci.mixerValue, c.stored) << c.volume;
   }
   ASSERT_TRUE(device.setVolume(0.5f));
   F32 volume = 0;
   ASSERT_TRUE(device.getVolume(&volume));
   // Reading back gives 32768 / 65535, about 0.500008, so the comparison needs a tolerance.
   EXPECT_NEAR(volume, 0.5f, 1e-4f);
   ASSERT_TRUE(device.close());
   EXPECT_EQ(mci.mixerValue, 40000u) << "the volume found at open comes back";
}

TEST_F(WindowsRedBook, TracksPlayWithinTheDiscAndTheEndCallsTheScript)
{
   RedBook::installDevice(new Win32RedBookDevice("E:\\"));
   ASSERT_TRUE(RedBook::open("E:\\"));
   // RedBook counts tracks from 0, so on a disc of ten the index 10 is the first one out of range.
   EXPECT_FALSE(RedBook::play(10));
   EXPECT_STREQ(RedBook::getLastError(), "Track index is out of range");
   // Index 2 is MCI track 3: it starts at 2 * 60000 = 120000 and ends 59000 later at 179000.
   ASSERT_TRUE(RedBook::play(2));
   EXPECT_EQ(mci.playedFrom, 120000u);
   EXPECT_EQ(mci.playedTo, 179000u);

   Con::evaluate("function RedBookCallback(%what) { $winTestRedBook = %what; }");
   // The variable is emptied first, so the check after the aborted notification shows that the
   // script function was not called.
   Con::setVariable("$winTestRedBook", "");
   Win32RedBook::onMciNotify(4, 7); // aborted
   EXPECT_STREQ(Con::getVariable("$winTestRedBook"), "");
   // The value 1 is MCI_NOTIFY_SUCCESSFUL, the play range reached its end; only this one leads to
   // the callback here.
   Win32RedBook::onMciNotify(1, 7);
   EXPECT_STREQ(Con::getVariable("$winTestRedBook"), "PlayFinished");
}

TEST_F(WindowsRedBook, WithoutAVolumeControlTheDriveStillOpens)
{
   // Must be set before open, where the device looks for its volume control.
   mci.hasMixer = false;
   Win32RedBookDevice device("E:\\");
   ASSERT_TRUE(device.open());
   EXPECT_FALSE(device.setVolume(0.5f));
   EXPECT_STREQ(RedBook::getLastError(), "Volume failed to initialize");
   device.close();
   // After close the device refuses commands with its own message.
   EXPECT_FALSE(device.stop());
   EXPECT_STREQ(RedBook::getLastError(), "Device has not been acquired");
}

// ---- processor and math -------------------------------------------------------------------------

TEST(WindowsProcessorStartup, ItReportsTheClockAndInstallsItsImageRoutines)
{
   // Emptied so that the first line checked below is the first one init prints.
   winTest::clearLines();
   Processor::init();
   ASSERT_FALSE(winTest::gLines.empty());
   EXPECT_EQ(winTest::gLines[0], "Processor Init:");
   // A find result of 0 means that the line begins with this text; what follows the comma is left
   // open.
   EXPECT_EQ(winTest::gLines[1].find("   " + std::string(gProcessorInfo.name) + ", "), 0u);
   EXPECT_GT(gProcessorInfo.mhz, 0u);
   // These checks depend on the processor running the test, so they are skipped where MMX is
   // missing.
   if (gProcessorInfo.properties & ProcessorMMX)
   {
      EXPECT_TRUE(winTest::hasLine("   MMX detected"));
      EXPECT_EQ(GBitmap::mipFilterTable.rgb, WinImage::rgbLevelMMX);
      EXPECT_EQ(GBitmap::mipFilterTable.rgbToRgb5551, WinImage::rgbToRgb5551MMX);
   }
   // This filter stays the portable one with or without MMX.
   EXPECT_EQ(GBitmap::mipFilterTable.rgb5551, GBitmap::portableMipFilters.rgb5551);
}

TEST(WindowsProcessorStartup, MathInitTakesWordsAndDetect)
{
   // The properties are set by hand, so the result of DETECT does not depend on the machine.
   gProcessorInfo.properties = ProcessorPlainC | ProcessorFPU | ProcessorMMX | ProcessorSSE;
   winTest::clearLines();
   // MMX is not named here, so its line below can come only from DETECT.
   Con::evaluate("mathInit(\"SSE\", \"DETECT\");");
   EXPECT_TRUE(winTest::hasLine("   Installing MMX extensions")) << "DETECT takes the processor's own properties";
   EXPECT_TRUE(winTest::hasLine("   Installing SSE extensions"));
   winTest::clearLines();
   // An unknown word is reported and skipped while the other words still count. FPU and SSE stay
   // out although the processor properties include them.
   Con::evaluate("mathInit(\"MMX\", \"bogus\");");
   EXPECT_TRUE(winTest::hasLine("Error: MathInit(): ignoring unknown math extension 'bogus'"));
   EXPECT_TRUE(winTest::hasLine("   Installing MMX extensions"));
   EXPECT_FALSE(winTest::hasLine("   Installing SSE extensions"));
   EXPECT_FALSE(winTest::hasLine("   Installing FPU extensions"));
}

// ---- the loading screen ---------------------------------------------------------------------------

namespace
{
// The window, its GL context and the texture are made once for the suite and shared by its tests;
// only the captured log lines are cleared before each one.
class WindowsLoadingScreen : public ::testing::Test
{
protected:
   static void SetUpTestSuite()
   {
      Platform::registerWindowClasses();
      Platform::setWindowSize(320, 240);
      ASSERT_TRUE(Platform::createWindowAndContext(320, 240, false, false));
      // Needs the GL context made just above.
      TextureManager::create();
      // The background: a red bitmap, registered under a name the screen loads.
      GBitmap* red = new GBitmap(64, 64, false, TextureFormat::RGB);
      for (U32 y = 0; y < 64; y++)
         for (U32 x = 0; x < 64; x++)
            red->setPixelColor(x, y, ColorI{255, 0, 0, 255});
      sBackground = new TextureRef("winTest/red", red, TextureType::Bitmap, true);
   }
   static void TearDownTestSuite()
   {
      // Taken down in reverse order: the reference before its manager, and the manager while the
      // GL context still exists.
      delete sBackground;
      TextureManager::shutdown();
      Platform::destroyWindowAndContext(false);
   }
   void SetUp() override { winTest::clearLines(); }

   static DWORD timed(void (*step)())
   {
      const DWORD start = GetTickCount();
      step();
      // Unsigned subtraction keeps the span right even when the tick count wraps to zero between
      // the two readings.
      return GetTickCount() - start;
   }

   static TextureRef* sBackground;
};
TextureRef* WindowsLoadingScreen::sBackground = nullptr;
} // namespace

TEST_F(WindowsLoadingScreen, OneThreadRunsAndItsEndFadesOutForAThirdOfASecond)
{
   LoadingAdjunct::start("winTest/red", false);
   ASSERT_TRUE(LoadingAdjunct::isRunning());
   // A start while the screen runs must leave the one thread in place; the single end below is
   // enough to stop it.
   LoadingAdjunct::start("", true);
   EXPECT_TRUE(LoadingAdjunct::isRunning());
   Sleep(200);
   const DWORD ending = timed(LoadingAdjunct::end);
   EXPECT_FALSE(LoadingAdjunct::isRunning());
   // The fade takes about 333 ms. The lower limit allows for the coarse steps of GetTickCount, the
   // upper one for a slow machine.
   EXPECT_GE(ending, 250u);
   EXPECT_LT(ending, 3000u);
   // One end ended the one thread: a second end finds none.
   LoadingAdjunct::end();
   // The whole list is compared, so a further error from the earlier calls would fail the test as
   // well.
   EXPECT_EQ(winTest::gErrors, std::vector<std::string>{"endLoadingAdjunct: Thread handle should be set."});

   // The last frame the screen swapped stays in front: red in its corners
   // (read from what the window shows, top down).
   HDC shown = GetDC(gWinState.window);
   // The points lie two pixels inside a 320 by 240 client area, whose last pixel is 319, 239.
   for (const auto& corner : {std::pair<int, int>{2, 2}, {317, 2}, {2, 237}, {317, 237}})
      EXPECT_EQ(GetPixel(shown, corner.first, corner.second), RGB(255, 0, 0)) << corner.first << " " << corner.second;
   ReleaseDC(gWinState.window, shown);
}

TEST_F(WindowsLoadingScreen, AfterAHideTheEndReturnsAtOnce)
{
   LoadingAdjunct::start("winTest/red", true);
   ASSERT_TRUE(LoadingAdjunct::isRunning());
   const DWORD hiding = timed(LoadingAdjunct::hide);
   // The hide waits for the fade itself, which is why the end further down has nothing left to
   // wait for.
   EXPECT_GE(hiding, 250u);
   // A second hide only logs an error; the thread keeps running until the end.
   LoadingAdjunct::hide();
   EXPECT_EQ(winTest::gErrors,
             std::vector<std::string>{"hideLoadingAdjunctProgress: Looks like HideProgress was already called."});
   EXPECT_TRUE(LoadingAdjunct::isRunning()) << "until the end, also after the fade";
   EXPECT_LT(timed(LoadingAdjunct::end), 200u);
   EXPECT_FALSE(LoadingAdjunct::isRunning());
}

TEST(WindowsLoadingAnimation, TheCogTurnsAQuarterOfPiPerSecondAndFadesInAThird)
{
   F32 angle = 0, fade = 1;
   // A hundred steps of 0.01 make one second: the angle goes to -pi/4, and the fade stays at 1
   // because the last argument is false.
   for (int i = 0; i < 100; i++)
      LoadingAdjunct::advance(angle, fade, 0.01f, false);
   EXPECT_NEAR(angle, -0.785398f, 1e-4f);
   EXPECT_EQ(fade, 1.0f);
   // The fade drops by 3 per second, so 0.1 seconds take it from 1 to 0.7.
   LoadingAdjunct::advance(angle, fade, 0.1f, true);
   EXPECT_NEAR(fade, 0.7f, 1e-5f);
   // Another half second would give -0.8, so the fade has to stop at 0.
   LoadingAdjunct::advance(angle, fade, 0.5f, true);
   EXPECT_EQ(fade, 0.0f);
   // The steps of this test add up to 11.6 seconds, or about -9.11 without wrapping, so the check
   // holds only if advance brings the angle back within a turn.
   for (int i = 0; i < 10; i++)
      LoadingAdjunct::advance(angle, fade, 1.0f, true);
   EXPECT_GT(angle, -6.2832f) << "within one turn";
}

// ---- sound output -----------------------------------------------------------------------------------

TEST(WindowsSound, TheWaveOutDeviceOpensAndFillsOrGivesItsReason)
{
   // Static, so the lambda can use it without a capture; the interlocked increment keeps the count
   // right if the fill runs on another thread.
   static volatile LONG fills = 0;
   auto fill = [](void*, S16* samples, U32 frames, U32 channels) {
      // Silence: the buffer holds one 16-bit sample per channel for each frame.
      dMemset(samples, 0, frames * channels * sizeof(S16));
      InterlockedIncrement(&fills);
   };
   PlatformAudio::Format format;
   char error[256] = "";
   if (!PlatformAudio::open(nullptr, format, fill, nullptr, error, sizeof(error)))
   {
      // No device here (wine without a sound card): the reason, and nothing open.
      EXPECT_NE(error[0], 0);
      EXPECT_FALSE(PlatformAudio::isOpen());
      // With nothing open, lock, unlock and close must still return without harm.
      PlatformAudio::lock();
      PlatformAudio::unlock();
      PlatformAudio::close();
      return;
   }
   EXPECT_TRUE(PlatformAudio::isOpen());
   EXPECT_FALSE(PlatformAudio::open(nullptr, format, fill, nullptr, error, sizeof(error))) << "one output at a time";
   // Read without any waiting, so at least one fill must have happened by the time open has
   // returned.
   EXPECT_GT(fills, 0) << "the buffers are filled before they play";
   PlatformAudio::close();
   EXPECT_FALSE(PlatformAudio::isOpen());
}
