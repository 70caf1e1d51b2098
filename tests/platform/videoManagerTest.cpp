// The video manager against a recording display device: start modes, the
// resolution scale, the mode-list walks and filters, gamma and vertical sync.
#include "videoTestSupport.h"

using namespace videoTest;

namespace
{
// The device is installed but not activated, so a test that needs an active one calls
// Video::setDevice first. The fixture never deletes the pointer after handing it to installDevice.
// The video manager is static state, which is why SetUp and TearDown both reset the current mode.
class VideoManagerTest : public consoleTest::ConsoleTest
{
protected:
   void SetUp() override
   {
      platform.state.desktopWidth = 1280;
      platform.state.desktopHeight = 1024;
      platform.state.desktopBitsPerPixel = 32;
      Video::init();
      Video::resetCurrentMode();
      device = new FakeDisplayDevice();
      Video::installDevice(device);
   }
   void TearDown() override
   {
      // The mode is reset after destroy, and the resolution scale is refreshed last so that it
      // follows the reset mode and not the last one a test applied.
      Video::destroy();
      Video::resetCurrentMode();
      Video::updateResolutionScale();
   }
   void setList(std::vector<Resolution> list) { device->mResolutionList = std::move(list); }
   // Changes only the manager's idea of the current mode, as windowed. The device is not asked for
   // anything, so its modes list does not grow.
   void setMode(U32 w, U32 h, U32 bpp) { Video::setCurrentMode({w, h, bpp}, false); }

   PlatformStateScope platform;
   RecordingGame game;
   FakeDisplayDevice* device = nullptr;
};

// The request for 1600x1200x16 full screen is ignored in each case. A start mode must be smaller
// than the desktop in both directions: an 801x601 desktop just admits 800x600, while an 800x600
// desktop falls to 640x480. 1024x600 is wide enough for 800 but not taller than 600, so it gets
// 800x480. Even 1280x1024 gets no more than 800x600.
TEST_F(VideoManagerTest, StartModeFollowsTheDesktopNotTheRequest)
{
   struct Case
   {
      S32 desktopW, desktopH;
      Resolution expected;
   };
   const Case cases[] = {
      {1280, 1024, {800, 600, 32}},
      {800, 600, {640, 480, 32}},
      {1024, 600, {800, 480, 32}},
      {801, 601, {800, 600, 32}},
   };
   for (const Case& c : cases)
   {
      platform.state.desktopWidth = c.desktopW;
      platform.state.desktopHeight = c.desktopH;
      // Emptied per case, because naming the device that is already active has to activate it
      // again, exactly once.
      device->activations.clear();
      EXPECT_EQ(call({"setDisplayDevice", "Fake", "1600", "1200", "16", "1"}), "1");
      ASSERT_EQ(device->activations.size(), 1u);
      EXPECT_EQ(device->activations[0], c.expected) << c.desktopW << "x" << c.desktopH;
      EXPECT_FALSE(Video::isFullScreen());
   }
   platform.state.desktopWidth = 1280;
   platform.state.desktopHeight = 1024;
   // A request of all zeros ends in the same start mode, again taken from the desktop.
   Video::setDevice("Fake", 0, 0, 0, false);
   EXPECT_EQ(call({"getRes"}), "800 600 32");
}

TEST_F(VideoManagerTest, UnknownDeviceWarnsAndFails)
{
   EXPECT_EQ(call({"setDisplayDevice", "Glide"}), "0");
   EXPECT_EQ(call({"getResolutionList", "Glide"}), "");
   EXPECT_EQ(call({"isDeviceFullScreenOnly", "Glide"}), "0");
   // Each of the three calls has to warn, and no other text may be printed, since the loop checks
   // every captured line.
   ASSERT_GE(prints.lines().size(), 3u);
   for (const auto& line : prints.lines())
   {
      EXPECT_EQ(line.text, "\"Glide\" display device not found!");
      EXPECT_EQ(line.level, U32(ConsoleLevelWarning));
   }
   EXPECT_EQ(Video::getDevice(), nullptr);
}

TEST_F(VideoManagerTest, SwitchingDevicesKillsAndResurrectsTextures)
{
   FakeDisplayDevice* other = new FakeDisplayDevice("Other");
   Video::installDevice(other);
   // The first activation has no previous device to leave, so no textures are killed. The
   // resurrect count of 1 after the next switch shows that none were resurrected here either.
   ASSERT_TRUE(Video::setDevice("Fake", 0, 0, 0, false));
   EXPECT_EQ(game.kills, 0);
   ASSERT_TRUE(Video::setDevice("Other", 0, 0, 0, false));
   EXPECT_EQ(device->shutdowns, 1);
   EXPECT_EQ(game.kills, 1);
   EXPECT_EQ(game.resurrects, 1);
   EXPECT_EQ(Video::getDevice(), other);
   EXPECT_NE(prints.joined().find("Deactivating the previous display device..."), std::string::npos);
   EXPECT_NE(prints.joined().find("Activating the Other display device..."), std::string::npos);
   EXPECT_EQ(call({"getDisplayDeviceList"}), "Fake\tOther");

   // A failed activation leaves the textures killed.
   device->activateResult = false;
   // The active device is Other at this point, so this is a real switch: the kill happens before
   // Fake is tried, and the resurrect is skipped when activate returns false.
   EXPECT_FALSE(Video::setDevice("Fake", 0, 0, 0, false));
   EXPECT_EQ(game.kills, 2);
   EXPECT_EQ(game.resurrects, 1);
}

TEST_F(VideoManagerTest, ResolutionScaleTable)
{
   struct Case
   {
      U32 w, h;
      F32 scale;
   };
   // The values agree with the smaller of w/1280 and h/800: 1920x1080 gives min(1.5, 1.35) = 1.35
   // and 1024x768 gives min(0.8, 0.96) = 0.8. A zero height or an all-zero size yields 1.0 instead
   // of 0.
   const Case cases[] = {
      {1920, 1080, 1.35f}, {1024, 768, 0.8f}, {1280, 1024, 1.0f}, {2560, 1600, 2.0f},
      {640, 480, 0.5f},    {800, 0, 1.0f},    {0, 0, 1.0f},       {1280, 720, 0.9f},
   };
   ASSERT_TRUE(Video::setDevice("Fake", 0, 0, 0, false));
   for (const Case& c : cases)
   {
      EXPECT_NEAR(Video::computeResolutionScale(c.w, c.h), c.scale, 1e-5f) << c.w << "x" << c.h;
      // The same size is also applied as a mode, to show that the stored scale read by the script
      // function follows each mode change and matches the computed one.
      Video::setScreenMode(c.w, c.h, 32, false);
      EXPECT_NEAR(dAtof(call({"getResolutionScale"}).c_str()), c.scale, 1e-5f) << c.w << "x" << c.h;
   }
}

TEST_F(VideoManagerTest, NextAndPreviousResolutionWalkTheList)
{
   const std::vector<Resolution> list = {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 1024, 32}};
   struct Case
   {
      const char* function;
      std::vector<Resolution> list;
      Resolution current;
      bool result;
      Resolution applied; ///< {0,0,0}: nothing applied
   };
   // Stepping past either end counts as success and applies the end entry again. A current mode
   // that is absent from the list still finds an entry, as 640x480 does with only 1024x768 listed.
   // Entries of another bit depth do not count, so a 32-bit mode with a purely 16-bit list fails,
   // just like an empty list.
   const Case cases[] = {
      {"nextResolution", list, {800, 600, 32}, true, {1024, 768, 32}},
      {"nextResolution", list, {640, 480, 32}, true, {800, 600, 32}},
      {"nextResolution", list, {1280, 1024, 32}, true, {1280, 1024, 32}}, // the last entry again
      {"prevResolution", list, {800, 600, 32}, true, {640, 480, 32}},
      {"prevResolution", list, {1280, 1024, 32}, true, {1024, 768, 32}},
      {"prevResolution", list, {640, 480, 32}, true, {640, 480, 32}},
      {"nextResolution", {{1024, 768, 32}}, {640, 480, 32}, true, {1024, 768, 32}},
      {"nextResolution", {{640, 480, 16}, {800, 600, 16}}, {640, 480, 32}, false, {0, 0, 0}},
      {"prevResolution", {}, {640, 480, 32}, false, {0, 0, 0}},
   };
   ASSERT_TRUE(Video::setDevice("Fake", 0, 0, 0, false));
   for (const Case& c : cases)
   {
      setList(c.list);
      setMode(c.current.w, c.current.h, c.current.bpp);
      // Cleared because setDevice and the earlier cases have already recorded modes; what remains
      // must come from this one call.
      device->modes.clear();
      EXPECT_EQ(call({c.function}), c.result ? "1" : "0") << c.function << " from " << c.current.w;
      if (c.applied.w)
      {
         ASSERT_EQ(device->modes.size(), 1u);
         EXPECT_EQ(device->modes[0], c.applied) << c.function << " from " << c.current.w;
      }
      else
         EXPECT_TRUE(device->modes.empty());
   }
}

TEST_F(VideoManagerTest, ResolutionListFiltersArePermanent)
{
   // The 1600x900 entry is the telling one. It is 16-bit, so only16 would keep it, but clipHigh
   // has already removed it from the device's own list. That is why the only16 query below returns
   // just 640x480.
   setList({{640, 480, 16}, {800, 600, 32}, {1152, 864, 32}, {1280, 1024, 32}, {1600, 900, 16}});
   EXPECT_EQ(call({"getResolutionList", "Fake"}),
             "640 480 16\t800 600 32\t1152 864 32\t1280 1024 32\t1600 900 16");
   Con::setBoolVariable("$pref::Video::clipHigh", true);
   EXPECT_EQ(call({"getResolutionList", "Fake"}), "640 480 16\t800 600 32\t1152 864 32");
   Con::setBoolVariable("$pref::Video::clipHigh", false);
   // Reads the device's list directly: turning the preference off does not bring back the two
   // entries the query erased.
   EXPECT_EQ(device->mResolutionList.size(), 3u) << "the list stays shortened";
   Con::setBoolVariable("$pref::Video::only16", true);
   EXPECT_EQ(call({"getResolutionList", "Fake"}), "640 480 16");
   Con::setBoolVariable("$pref::Video::only16", false);
   setList({});
   EXPECT_EQ(call({"getResolutionList", "Fake"}), "");
}

TEST_F(VideoManagerTest, SwitchBitDepthOnlyInFullScreen)
{
   ASSERT_TRUE(Video::setDevice("Fake", 0, 0, 0, false));
   device->modes.clear();
   prints.clear();
   EXPECT_EQ(call({"switchBitDepth"}), "0");
   EXPECT_TRUE(device->modes.empty());
   EXPECT_EQ(prints.joined(), "Can only switch bit depth in full-screen mode!");

   // Marks the mode as full screen without a device call, so the single recorded mode below is the
   // switch itself: same size, 32 bits turned into 16.
   Video::setCurrentMode({800, 600, 32}, true);
   EXPECT_EQ(call({"switchBitDepth"}), "1");
   ASSERT_EQ(device->modes.size(), 1u);
   EXPECT_EQ(device->modes[0], (Resolution{800, 600, 16}));
}

TEST_F(VideoManagerTest, SetResKeepsBppUnless16Or32)
{
   ASSERT_TRUE(Video::setDevice("Fake", 0, 0, 0, false));
   const struct
   {
      std::vector<const char*> argv;
      Resolution applied;
   } cases[] = {
      {{"setRes", "1024", "768"}, {1024, 768, 32}},
      {{"setRes", "1024", "768", "24"}, {1024, 768, 32}},
      {{"setRes", "640", "480", "16"}, {640, 480, 16}},
   };
   for (const auto& c : cases)
   {
      // Back to 32 bits for each case, so a depth that is missing or is 24 has a known current
      // depth to fall back to.
      setMode(800, 600, 32);
      device->modes.clear();
      call(c.argv);
      ASSERT_EQ(device->modes.size(), 1u);
      EXPECT_EQ(device->modes[0], c.applied);
   }
}

// The value written is the device's gamma plus 0.5 minus the setting, with the setting clamped to
// 0 through 1. The device's gamma is read at the first real change and then kept as the base, so
// shifts do not add up: 1.2 gives 0.7 at setting 1 and 1.7 at setting 0. An unchanged offset
// causes no write.
TEST_F(VideoManagerTest, GammaSettingReadsTheDeviceOnceAndShiftsIt)
{
   ASSERT_TRUE(Video::setDevice("Fake", 0, 0, 0, false));
   device->deviceGamma = 1.2f;
   call({"videoSetGammaCorrection", "0"}); // offset 0.5: the initial setting
   EXPECT_EQ(device->gammaReads, 0);
   EXPECT_TRUE(device->gammaWrites.empty());

   call({"videoSetGammaCorrection", "0.5"});
   EXPECT_EQ(device->gammaReads, 1);
   ASSERT_EQ(device->gammaWrites.size(), 1u);
   EXPECT_FLOAT_EQ(device->gammaWrites[0], 1.2f);

   call({"videoSetGammaCorrection", "1"});
   EXPECT_EQ(device->gammaReads, 1);
   ASSERT_EQ(device->gammaWrites.size(), 2u);
   EXPECT_FLOAT_EQ(device->gammaWrites[1], 0.7f);

   call({"videoSetGammaCorrection", "1"});
   call({"videoSetGammaCorrection", "7"}); // clamped to 1: the same offset
   EXPECT_EQ(device->gammaWrites.size(), 2u);

   call({"videoSetGammaCorrection", "-3"}); // clamped to 0
   ASSERT_EQ(device->gammaWrites.size(), 3u);
   EXPECT_FLOAT_EQ(device->gammaWrites[2], 1.7f);

   call({"videoSetGammaCorrection", "nan"}); // counts as 0: the setting it already has
   EXPECT_EQ(device->gammaWrites.size(), 3u);
}

// The flag changes only after the device accepts the request, so getVerticalSync keeps reporting 1
// through the refused call and turns 0 once the repeat succeeds.
TEST_F(VideoManagerTest, FailedVerticalSyncKeepsTheFlag)
{
   EXPECT_EQ(call({"setVerticalSync", "1"}), "0") << "no device";
   ASSERT_TRUE(Video::setDevice("Fake", 0, 0, 0, false));
   EXPECT_EQ(call({"setVerticalSync", "1"}), "1");
   EXPECT_EQ(call({"getVerticalSync"}), "1");
   device->vsyncResult = false;
   EXPECT_EQ(call({"setVerticalSync", "0"}), "0");
   EXPECT_EQ(call({"getVerticalSync"}), "1");
   device->vsyncResult = true;
   EXPECT_EQ(call({"setVerticalSync", "0"}), "1");
   EXPECT_EQ(call({"getVerticalSync"}), "0");
}

TEST_F(VideoManagerTest, InitialResolutionMatchesTheDesktopAspect)
{
   ASSERT_TRUE(Video::setDevice("Fake", 0, 0, 0, false));
   // The desktop is 5:4, and three entries share that shape. The answer is the one equal to the
   // desktop, not the larger 1600x1280. With a 16:9 desktop no entry matches, and the answer is
   // 800x600x32 although the list lacks it.
   setList({{640, 512, 32}, {1024, 768, 32}, {1280, 1024, 32}, {1600, 1280, 32}});
   EXPECT_EQ(call({"getInitialRes"}), "1280 1024 32");
   platform.state.desktopWidth = 1920;
   platform.state.desktopHeight = 1080;
   EXPECT_EQ(call({"getInitialRes"}), "800 600 32");
}

// Fake is installed here but never activated, which is enough to make each operation fail. The
// swap counter is the exception: it advances by one even with no device to swap.
TEST_F(VideoManagerTest, OperationsWithoutADeviceAnswerFalse)
{
   EXPECT_FALSE(Video::setScreenMode(800, 600, 32, false));
   EXPECT_FALSE(Video::setResolution(800, 600, 32));
   EXPECT_FALSE(Video::toggleFullScreen());
   EXPECT_FALSE(Video::nextResolution());
   F32 gamma;
   EXPECT_FALSE(Video::getGammaCorrection(gamma));
   EXPECT_EQ(call({"getVideoDriverInfo"}), "");
   const U32 swaps = Video::getSwapCount();
   Video::swapBuffers();
   EXPECT_EQ(Video::getSwapCount(), swaps + 1);
}
} // namespace
