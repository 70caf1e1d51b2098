// FMODManager's set-up and shutdown, watched through the layer's call log:
// driver, output, buffer, hardware and format choices, the stereo retry, the
// failures with their script functions, and what audio-off leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/fmodManager.h"
#include "console/console.h"
#include "support/audioTestSupport.h"
#include "support/testSupport.h"

using namespace FMOD;

namespace
{
// Tests drive gFMODManager through the console functions and then read the call log, so a check
// can pin both the calls made and those that must not happen. The manager and gAudioPreferences
// are globals, so a test that runs several set-ups has to put both back between them.
class FMODSetupTest : public ::testing::Test
{
protected:
   // Each failure function leaves its own word in $setUpFailed. A test can therefore tell a
   // refused driver from a refused output or a failed init, and an empty value means that no
   // failure function ran.
   void SetUp() override
   {
      // Under a file name, so the console keeps the code block on its list.
      Con::evaluate("function SetFMODInitFailedFlag() { $setUpFailed = \"init\"; }"
                    "function SetFMODInitDriverIndexFailed() { $setUpFailed = \"driver\"; }"
                    "function SetFMODInitLinuxOutputModeFailed() { $setUpFailed = \"output\"; }",
                    false, "fmodSetupTest.cs");
      // The variable is a console global, so a word left by an earlier test would otherwise read
      // as a failure of this one.
      Con::setVariable("$setUpFailed", "");
   }

   /// Whether the entries appear in the log in this order (others between them).
   ::testing::AssertionResult logHasInOrder(const std::vector<std::string>& wanted)
   {
      // One forward pass, where "at" is the index of the next wanted entry. With A, B wanted and
      // A, C, B logged, it goes 1, 1, 2 and the match succeeds. An entry advances it by one at
      // most, so a call wanted twice must be logged twice. Comparison is exact, including a result
      // suffix such as " -> 56".
      const std::vector<std::string>& entries = audio.log().entries();
      size_t at = 0;
      for (const std::string& entry : entries)
         if (at < wanted.size() && entry == wanted[at])
            at++;
      // An empty wanted list succeeds at once, which the table rows with nothing to order rely on.
      if (at == wanted.size())
         return ::testing::AssertionSuccess();
      // Here "at" is still below wanted.size(), so the index is valid and names the first entry
      // that was not found in its place.
      return ::testing::AssertionFailure() << "missing \"" << wanted[at] << "\" in order; the log:\n"
                                           << audio.log().joined();
   }

   // Declared before the console capture, so it is built first and destroyed last.
   testSupport::AudioSession audio;
   testSupport::ConsoleCapture console;
};

// The order matters, because the default set-up test compares the whole log with it. Parents stand
// before their children, as with ingame, ingame/dialog_nopause and ingame/dialog_nopause/props.
const std::vector<std::string> CategoryCalls = {
   "EventSystem::getCategory(master)",
   "EventSystem::getCategory(music)",
   "EventSystem::getCategory(pause_menu)",
   "EventSystem::getCategory(ingame)",
   "EventSystem::getCategory(ingame/dialog_nopause)",
   "EventSystem::getCategory(ingame/dialog_nopause/props)",
   "EventSystem::getCategory(ingame/dialog_pause)",
   "EventSystem::getCategory(ingame/dialog_pause/combatentry_pause)",
   "EventSystem::getCategory(cutscenes)",
   "EventSystem::getCategory(flash_minigames)",
   "EventSystem::getCategory(agency_screen)",
   "EventSystem::getCategory(ambience)",
};
} // namespace

// Comparing the full log also catches a call that was added, repeated or moved, which an in-order
// search would let through. Any deliberate change to the set-up sequence has to be made here too.
TEST_F(FMODSetupTest, TheDefaultSetUpMakesTheseCallsInThisOrder)
{
   Con::evaluate("FMODInit();");
   std::vector<std::string> expected = {
      "FMOD_Memory_Initialize(none, 0)",
      "FMOD_EventSystem_Create()",
      "EventSystem::getSystemObject()",
      "System::getVersion()",
      "System::getNumDrivers()",
      "System::getDriverCaps(0)",
      "System::setSpeakerMode(2)",
      "System::setDSPBufferSize(1024, 10)",
      "System::getSoftwareFormat()",
      "System::setHardwareChannels(0, 0, 0, 0)",
      "EventSystem::init(256, 2, none, 0)",
      "EventSystem::setMediaPath(quorl/data/sounds/ep_1/)",
      "EventSystem::load(quorl_ep1.fev)",
   };
   // The 13 set-up calls are followed by the 12 category lookups, 25 entries in all. The lookups
   // come last because categories are found only once the project is loaded.
   expected.insert(expected.end(), CategoryCalls.begin(), CategoryCalls.end());
   EXPECT_EQ(audio.log().entries(), expected) << audio.log().joined();
   EXPECT_TRUE(gFMODManager.isSetUp());
   EXPECT_TRUE(gFMODManager.project);
   for (const EventCategory& category : gFMODManager.categories)
      EXPECT_TRUE(category);
   EXPECT_TRUE(gFMODManager.getLowLevelSystem());
   EXPECT_TRUE(console.at(ConsoleLevelWarning).empty()) << console.joined();
}

// Each row runs one complete set-up from a fresh manager. Rows state only the calls that matter to
// them, so unrelated steps can change without touching the table.
TEST_F(FMODSetupTest, TheSetUpFollowsItsArgumentsPreferencesAndTheDriver)
{
   const DriverDesc plain{"Plain device", 0, SpeakerStereo};
   // Differs from the plain device only in its capability bit, so the 1024 buffer in a row can be
   // put down to that bit alone.
   const DriverDesc emulated{"Emulated device", CapsHardwareEmulated, SpeakerStereo};
   // Differs from the plain device only in its speaker mode. Its row injects no result, so the
   // stereo retry there comes from the driver description.
   const DriverDesc surround{"Surround device", 0, Speaker5Point1};
   const struct Case
   {
      const char* what;
      const char* call;
      std::vector<DriverDesc> drivers;
      // Filled by position: the third value forces software, the fourth is the SigmaTel mode and
      // the fifth the big buffer. Reordering the fields of AudioPreferences would silently change
      // what the rows test.
      AudioPreferences prefs;
      U32 version;
      // An injected result is used up by one call. One 56 for EventSystem::init lets the stereo
      // retry succeed, while two make the retry fail as well.
      std::vector<std::pair<const char*, Result>> injected;
      // Whole log entries, so a call that is expected to fail needs its result suffix here.
      std::vector<std::string> inOrder;
      // Prefixes, not whole entries. "System::setDSPBufferSize(1024" forbids the small buffer in a
      // row that still expects the 4096 one.
      std::vector<const char*> absent;
      // The word expected in $setUpFailed, empty for no failure. It also decides whether audio
      // must be off afterwards.
      const char* failure;
      // True does not prove that a project was loaded: the low-version row expects true although
      // EventSystem::init must be absent from its log.
      bool setUp;
   } cases[] = {
      {"driver -1 keeps the default driver", "FMODInit(true, false, -1);", {emulated, plain}, {}, LayerVersion, {},
       {"System::getNumDrivers()", "System::getDriverCaps(0)"}, {"System::setDriver"}, "", true},
      {"a driver index picks the driver", "FMODInit(true, false, 1);", {emulated, plain}, {}, LayerVersion, {},
       {"System::setDriver(1)", "System::getDriverCaps(1)"}, {"System::setDSPBufferSize"}, "", true},
      {"an index equal to the count fails", "FMODInit(true, false, 2);", {emulated, plain}, {}, LayerVersion, {},
       {"System::getNumDrivers()", "EventSystem::release()"}, {"System::setDriver", "EventSystem::init"}, "driver",
       false},
      {"a negative index other than -1 fails", "FMODInit(true, false, -2);", {emulated}, {}, LayerVersion, {},
       {"EventSystem::release()"}, {"EventSystem::init"}, "driver", false},
      {"a driver the layer refuses fails", "FMODInit(true, false, 0);", {emulated}, {}, LayerVersion,
       {{"System::setDriver", ResultInvalidParam}}, {"System::setDriver(0) -> 2", "EventSystem::release()"},
       {"EventSystem::init"}, "driver", false},
      {"ALSA selects output 12", "FMODInit(true, false, -1, \"ALSA\");", {emulated}, {}, LayerVersion, {},
       {"System::setOutput(12)", "EventSystem::init(256, 2, none, 0)"}, {}, "", true},
      {"OSS selects output 11", "FMODInit(true, false, -1, \"OSS\");", {emulated}, {}, LayerVersion, {},
       {"System::setOutput(11)"}, {}, "", true},
      {"ESD selects output 13", "FMODInit(true, false, -1, \"ESD\");", {emulated}, {}, LayerVersion, {},
       {"System::setOutput(13)"}, {}, "", true},
      {"alsa in other letter case selects nothing", "FMODInit(true, false, -1, \"alsa\");", {emulated}, {},
       LayerVersion, {}, {"EventSystem::init(256, 2, none, 0)"}, {"System::setOutput"}, "", true},
      {"an output the layer refuses fails", "FMODInit(true, false, -1, \"ALSA\");", {emulated}, {}, LayerVersion,
       {{"System::setOutput", ResultInvalidParam}}, {"EventSystem::release()"}, {"EventSystem::init"}, "output",
       false},
      {"the big buffer follows the emulated one", "FMODInit(true);", {emulated}, {false, false, false, false, true},
       LayerVersion, {}, {"System::setDSPBufferSize(1024, 10)", "System::setDSPBufferSize(4096, 10)"}, {}, "", true},
      {"the big buffer alone", "FMODInit(true);", {plain}, {false, false, false, false, true}, LayerVersion, {},
       {"System::setDSPBufferSize(4096, 10)"}, {"System::setDSPBufferSize(1024"}, "", true},
      {"no buffer change without the capability", "FMODInit(true);", {plain}, {}, LayerVersion, {}, {},
       {"System::setDSPBufferSize"}, "", true},
      {"hardware allowed keeps the hardware voices", "FMODInit(true);", {emulated}, {}, LayerVersion, {}, {},
       {"System::setHardwareChannels", "System::setSoftwareFormat"}, "", true},
      {"forced software takes them away", "FMODInit(true);", {emulated}, {false, false, true, false, false},
       LayerVersion, {}, {"System::setHardwareChannels(0, 0, 0, 0)"}, {"System::setSoftwareFormat"}, "", true},
      {"SigmaTel mode sets the float format", "FMODInit(true, true);", {emulated}, {}, LayerVersion, {},
       {"System::getSoftwareFormat()", "System::setHardwareChannels(0, 0, 0, 0)",
        "System::setSoftwareFormat(48000, 5, 0, 0, 1)"},
       {}, "", true},
      {"the SigmaTel preference too", "FMODInit(true);", {emulated}, {false, false, false, true, false}, LayerVersion,
       {}, {"System::setSoftwareFormat(48000, 5, 0, 0, 1)"}, {}, "", true},
      {"a 5.1 driver is retried in stereo", "FMODInit();", {surround}, {}, LayerVersion, {},
       {"System::setSpeakerMode(5)", "EventSystem::init(256, 2, none, 0)", "System::setSpeakerMode(2)",
        "EventSystem::init(256, 2, none, 0)", "EventSystem::load(quorl_ep1.fev)"},
       {}, "", true},
      {"result 56 is retried in stereo", "FMODInit();", {emulated}, {}, LayerVersion,
       {{"EventSystem::init", ResultOutputFormat}},
       {"EventSystem::init(256, 2, none, 0) -> 56", "System::setSpeakerMode(2)", "EventSystem::init(256, 2, none, 0)",
        "EventSystem::load(quorl_ep1.fev)"},
       {}, "", true},
      {"a second 56 fails", "FMODInit();", {emulated}, {}, LayerVersion,
       {{"EventSystem::init", ResultOutputFormat}, {"EventSystem::init", ResultOutputFormat}},
       {"EventSystem::init(256, 2, none, 0) -> 56", "EventSystem::init(256, 2, none, 0) -> 56",
        "EventSystem::release()"},
       {"EventSystem::load"}, "init", false},
      {"another init failure fails at once", "FMODInit();", {emulated}, {}, LayerVersion,
       {{"EventSystem::init", ResultNoMemory}}, {"EventSystem::init(256, 2, none, 0) -> 8", "EventSystem::release()"},
       {"EventSystem::load"}, "init", false},
      {"a low version stops the set-up quietly", "FMODInit();", {emulated}, {}, 0x41015, {},
       {"System::getVersion()"}, {"System::getNumDrivers", "EventSystem::init", "EventSystem::release"}, "", true},
      {"the lowest version passes", "FMODInit();", {emulated}, {}, 0x41016, {}, {"EventSystem::load(quorl_ep1.fev)"},
       {}, "", true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // Results are injected before the script call, since set-up makes all its layer calls inside
      // that one evaluation.
      for (const auto& [call, result] : c.injected)
         layerControls().injectResult(call, result);
      layerControls().drivers = c.drivers;
      layerControls().version = c.version;
      gAudioPreferences = c.prefs;
      Con::setVariable("$setUpFailed", "");
      // Drops the previous row's calls, among them the EventSystem::release() logged by its
      // shutdown, which would upset the absence checks.
      audio.log().clear();

      Con::evaluate(c.call);
      EXPECT_TRUE(logHasInOrder(c.inOrder));
      for (const char* prefix : c.absent)
         EXPECT_EQ(audio.log().count(prefix), 0u) << prefix << "\n" << audio.log().joined();
      EXPECT_STREQ(Con::getVariable("$setUpFailed"), c.failure);
      EXPECT_EQ(gFMODManager.isSetUp(), c.setUp);
      // The first character of the word is zero only when the word is empty, so this expects
      // noAudio exactly in the failing rows.
      EXPECT_EQ(gAudioPreferences.noAudio, *c.failure != 0) << "a failure turns audio off";

      // A failing row leaves noAudio on, and the next FMODInit would then do nothing.
      gAudioPreferences = AudioPreferences();
      // Must come before the assignment below, which overwrites the manager's handles. The new
      // manager then also clears the project handle, which shutdown keeps.
      gFMODManager.shutdown();
      gFMODManager = FMODManager();
   }
}

TEST_F(FMODSetupTest, AFailedSetUpLeavesNothingSoReInitCanTryAgain)
{
   // Index 7 is beyond the session's drivers, so set-up fails after the system was created and has
   // to undo that work.
   Con::evaluate("FMODInit(true, false, 7);");
   EXPECT_STREQ(Con::getVariable("$setUpFailed"), "driver");
   EXPECT_TRUE(Con::getBoolVariable("$quorl::noAudio"));
   EXPECT_FALSE(gFMODManager.isSetUp());
   EXPECT_FALSE(gFMODManager.getLowLevelSystem());
   EXPECT_FALSE(gFMODManager.categories[CategoryMaster]);

   audio.log().clear();
   // The failure itself turned audio off, so a retry stays idle until the script clears
   // $quorl::noAudio.
   Con::evaluate("FMODReInit(true);");
   EXPECT_TRUE(audio.log().entries().empty()) << "audio is off";
   Con::evaluate("$quorl::noAudio = false; FMODReInit(true);");
   EXPECT_TRUE(gFMODManager.isSetUp());
   // The log was cleared after the failure, so this one creation belongs to the retry.
   EXPECT_EQ(audio.log().count("FMOD_EventSystem_Create()"), 1u);
   EXPECT_EQ(audio.log().count("System::setDriver"), 0u) << "FMODReInit keeps the default driver";
   EXPECT_TRUE(gFMODManager.categories[CategoryAmbience]);
}

TEST_F(FMODSetupTest, AudioOffLeavesTheSetUpFunctionsIdle)
{
   // The fifth value turns audio off before the first layer call, so even the ALSA choice leaves
   // no trace in the log.
   Con::evaluate("FMODInit(true, false, -1, \"ALSA\", true);");
   EXPECT_TRUE(Con::getBoolVariable("$quorl::noAudio")) << "the last value sets it";
   EXPECT_TRUE(audio.log().entries().empty()) << audio.log().joined();
   Con::evaluate("FMODInit(); FMODReInit(); FMODShutdown();");
   EXPECT_TRUE(audio.log().entries().empty()) << audio.log().joined();
   EXPECT_FALSE(gFMODManager.isSetUp());
   EXPECT_STREQ(Con::getVariable("$setUpFailed"), "") << "no failure is signalled";
}

TEST_F(FMODSetupTest, ShutdownReleasesTheSystemAndForgetsItsHandles)
{
   // Play requests are ignored here so that the later check sees shutdown reset the flag, not
   // merely its starting value.
   Con::evaluate("FMODInit(); FMODIgnorePlayRequests(true);");
   const EventProject project = gFMODManager.project;
   audio.log().clear();
   Con::evaluate("FMODInit();");
   EXPECT_TRUE(audio.log().entries().empty()) << "a second FMODInit while set up does nothing";

   Con::evaluate("FMODShutdown();");
   EXPECT_EQ(audio.log().entries(), (std::vector<std::string>{"EventSystem::release()"}));
   EXPECT_FALSE(gFMODManager.isSetUp());
   EXPECT_FALSE(gFMODManager.getLowLevelSystem());
   EXPECT_FALSE(gFMODManager.ambienceEvent);
   for (const EventCategory& category : gFMODManager.categories)
      EXPECT_FALSE(category);
   EXPECT_FALSE(gFMODManager.ignorePlayRequests);
   EXPECT_EQ(gFMODManager.project, project) << "the project handle is kept (stale)";
   S32 groups = 0;
   // The kept handle still compares equal, but the layer rejects it once its system is released.
   // Code must not take a non-empty project handle as a sign that audio is up.
   EXPECT_EQ(gFMODManager.project.getNumGroups(&groups), ResultInvalidHandle);

   Con::evaluate("FMODShutdown();");
   // The log was not cleared since the first shutdown, so a count of one shows that the second
   // released nothing.
   EXPECT_EQ(audio.log().count("EventSystem::release()"), 1u);
   // "FMODReInit" also starts from nothing.
   Con::evaluate("FMODReInit(false, true);");
   EXPECT_TRUE(gFMODManager.isSetUp());
   EXPECT_EQ(audio.log().count("System::setSoftwareFormat(48000, 5, 0, 0, 1)"), 1u);
}

TEST_F(FMODSetupTest, ReInitShutsDownFirst)
{
   Con::evaluate("FMODInit();");
   audio.log().clear();
   Con::evaluate("FMODReInit();");
   // Releasing first matters because FMODInit does nothing while the manager is set up.
   EXPECT_TRUE(logHasInOrder({"EventSystem::release()", "FMOD_EventSystem_Create()", "EventSystem::init(256, 2, none, 0)"}));
   EXPECT_TRUE(gFMODManager.isSetUp());
}

TEST_F(FMODSetupTest, SigmaTelIsFoundInAnyDriverNameInAnyLetterCase)
{
   EXPECT_STREQ(Con::evaluate("return FMODIsAudioSigmatel();"), "0") << "before set-up";
   const struct
   {
      // The name is searched for as an unbroken run of letters: "xxsigmatelxx" matches, "Sigma
      // Tel" with its space does not. An empty driver list answers "0".
      std::vector<DriverDesc> drivers;
      const char* answer;
   } cases[] = {
      {{DriverDesc{"Realtek HD"}, DriverDesc{"SigmaTel HD Audio"}}, "1"},
      {{DriverDesc{"xxsigmatelxx"}}, "1"},
      {{DriverDesc{"Realtek HD"}, DriverDesc{"Sigma Tel"}}, "0"},
      {{}, "0"},
   };
   for (const auto& c : cases)
   {
      layerControls().drivers = c.drivers;
      Con::evaluate("FMODInit(true, false);");
      EXPECT_STREQ(Con::evaluate("return FMODIsAudioSigmatel();"), c.answer);
      Con::evaluate("$quorl::noAudio = true;");
      EXPECT_STREQ(Con::evaluate("return FMODIsAudioSigmatel();"), c.answer) << "while audio is off too";
      // Audio must be on again and the manager shut down, or the next row's FMODInit would be
      // skipped and its drivers never seen.
      Con::evaluate("$quorl::noAudio = false; FMODShutdown();");
   }
}

TEST_F(FMODSetupTest, AMissingProjectIsReportedAndTheSetUpGoesOn)
{
   // The file exists but its third line is refused, so loading fails after the system itself came
   // up.
   audio.writeMediaFile(FMODManager::ProjectFile, std::string("soundproject 1\nproject x\nevent a/b\n"));
   Con::evaluate("FMODInit();");
   EXPECT_TRUE(gFMODManager.isSetUp());
   EXPECT_TRUE(console.mentions("Sound project quorl/data/sounds/ep_1/quorl_ep1.fev is damaged: line 3 (event)"))
      << console.joined();
   EXPECT_TRUE(console.mentions("FMOD ErrCheck failed - code 7")) << console.joined();
   // Each failed lookup reports on its own and the loop carries on: 12 categories less master give
   // 11 reports of code 5.
   EXPECT_EQ(console.count("FMOD ErrCheck failed - code 5"), CategoryCount - 1) << "only master exists";
   EXPECT_TRUE(gFMODManager.categories[CategoryMaster]);
   EXPECT_FALSE(gFMODManager.categories[CategoryMusic]);
   EXPECT_EQ(audio.log().count("EventSystem::getCategory("), size_t(CategoryCount));
}

TEST_F(FMODSetupTest, CallsWithTooManyValuesAreRefused)
{
   Con::evaluate("FMODInit();");
   audio.log().clear();
   // The console refuses them: nothing runs.
   Con::evaluate("FMODReInit(true, true, true); FMODInit(1, 2, 3, 4, 5, 6); FMODShutdown(1);");
   EXPECT_TRUE(audio.log().entries().empty()) << audio.log().joined();
   EXPECT_TRUE(gFMODManager.isSetUp());
}
