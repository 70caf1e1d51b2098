// FMODManager's playback and its script functions on the demo project:
// events by name and handle, ignored play requests, the ambience slot,
// category operations, fades, freeing level sounds, script callbacks, the
// listener, the dump and the memory line, and audio off.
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
// Click and Theme lie in the permanent group, the others in level1 and cutscenes; the test that
// frees level sounds depends on this split.
const char* const Click = "quorl_ep1/permanent/Global/generic_item_click";
const char* const Door = "quorl_ep1/level1/props/door";
const char* const Theme = "quorl_ep1/permanent/music/theme";
const char* const Forest = "quorl_ep1/level1/ambience/Forest_Day";
const char* const Cave = "quorl_ep1/level1/ambience/cave";
const char* const Intro = "quorl_ep1/cutscenes/intro";

// Each test gets a new audio session and console capture, while gFMODManager is global. Tests
// drive it through script text or direct calls, move time with after, and compare the logged
// calls.
class FMODPlaybackTest : public ::testing::Test
{
protected:
   // Initialises through the script function, then empties the log and the console so that a test
   // sees only its own calls. A failed assertion here skips the test body.
   void SetUp() override
   {
      run("FMODInit();");
      ASSERT_TRUE(gFMODManager.isSetUp());
      audio.log().clear();
      console.clear();
   }

   /// Runs script text under a file name of its own, so the console keeps
   /// the code blocks of the functions it defines on its list.
   const char* run(const std::string& text)
   {
      // Static, so the number goes on across tests and no two scripts in the process share a file
      // name.
      static U32 runs = 0;
      const std::string name = "fmodPlaybackTest" + std::to_string(++runs) + ".cs";
      return Con::evaluate(text.c_str(), false, name.c_str());
   }
   // A handle whose state cannot be read counts as not playing, so this also works for events that
   // are gone.
   static bool playing(Event event)
   {
      U32 state = 0;
      return event.getState(&state) == ResultOk && (state & StatePlaying);
   }
   static F32 volumeOf(FMODCategoryIndex index)
   {
      // Starts at -1, so a failed read cannot pass for a volume of 0.
      F32 volume = -1.0f;
      gFMODManager.categories[index].getVolume(&volume);
      return volume;
   }
   // Moves the time first and then runs a single manager update, as one frame of that length:
   // after(1000) is one step, not many small ones.
   void after(U32 ms)
   {
      audio.advance(ms);
      gFMODManager.update();
   }
   std::string handleText(Event event) { return std::to_string(event.value()); }

   testSupport::AudioSession audio;
   testSupport::ConsoleCapture console;
};
} // namespace

TEST_F(FMODPlaybackTest, AScriptPlaysStopsDumpsAndCountsAnEvent)
{
   // Starts again with explicit arguments instead of the defaults SetUp used. The position has two
   // numbers only; the missing z must become 0.
   run("FMODShutdown(); FMODInit(true, false, -1, \"ALSA\");"
       "$handle = FMODPlayEvent(\"quorl_ep1/permanent/Global/generic_item_click\", \"1 2\"); echo($handle);");
   const S32 handle = Con::getIntVariable("$handle");
   ASSERT_GT(handle, 0) << console.joined();
   EXPECT_TRUE(console.mentions(std::to_string(handle)));
   const Event event{U32(handle)};
   Point3F position;
   ASSERT_EQ(event.get3DAttributes(&position), ResultOk);
   EXPECT_EQ(position, (Point3F{1, 2, 0}));
   EXPECT_TRUE(playing(event));

   // Cleared so that the comparison below can cover the complete console output, dump and memory
   // line together.
   console.clear();
   run("FMODDumpCurrentlyPlayingInfoToConsole(); FMODMemoryStats();");
   S32 current = 0, peak = 0;
   FMOD_Memory_GetStats(&current, &peak);
   EXPECT_GT(current, 0);
   EXPECT_GE(peak, current);
   // Whole lines: nothing may follow the last number.
   EXPECT_EQ(console.joined(), "generic_item_click   channelsplaying: 0   instances active: 1\n"
                               "FMOD Memory: " + std::to_string(current) + " alloc, " + std::to_string(peak) + " max");

   audio.log().clear();
   run("FMODStopEventByID($handle);");
   // The whole log is compared, so the stop by handle must make this one call and no other.
   EXPECT_EQ(audio.log().entries(), (std::vector<std::string>{"Event::stop(" + std::to_string(handle) + ", 0)"}));
   EXPECT_FALSE(playing(event));
   console.clear();
   run("FMODDumpCurrentlyPlayingInfoToConsole();");
   EXPECT_TRUE(console.lines().empty()) << console.joined();
}

TEST_F(FMODPlaybackTest, MissingEventsAndMadeUpHandlesAreReportedAndPlayNothing)
{
   // The script gets "0", which is no valid handle, and the failed lookup is reported once the
   // name is not found.
   EXPECT_STREQ(run("return FMODPlayEvent(\"quorl_ep1/permanent/Global/nothing\");"), "0");
   EXPECT_TRUE(console.mentions("FMOD ErrCheck failed - code 5")) << console.joined();
   console.clear();
   run("FMODStopEventByID(123456789); FMODStopEventByID(0); FMODStopEventByID(\"junk\");");
   // Of the three handles only 123456789 gets as far as Event::stop, where it fails with code 1;
   // the other two are dropped before any call.
   EXPECT_EQ(console.count("FMOD ErrCheck failed - code 1"), 1u) << console.joined();
   EXPECT_EQ(audio.log().count("Event::stop"), 1u) << "0 and junk stop nothing";
}

TEST_F(FMODPlaybackTest, IgnoredPlayRequestsStartNothingButTransformAndAmbienceStillPlay)
{
   // Set directly on the manager, so that the direct calls and the script functions below meet the
   // same flag.
   gFMODManager.setIgnorePlayRequests(true);
   Event slot;
   EXPECT_FALSE(gFMODManager.playEvent(Click));
   gFMODManager.playInterruptibleEvent(Click, slot);
   EXPECT_FALSE(slot);
   EXPECT_STREQ(run(std::string("return FMODPlayEvent(\"") + Click + "\");"), "0");
   run(std::string("FMODPlayEventWithCallback(\"") + Click + "\", \"onClickEnded\");");
   // 0 is a real identifier here, as the next line shows: the request is ignored because of the
   // flag, while looking up an identifier still works.
   EXPECT_FALSE(gFMODManager.playEventByID(0));
   EXPECT_EQ(gFMODManager.getEventSystemID(Click), 0);
   EXPECT_EQ(audio.log().count("Event::start"), 0u) << audio.log().joined();

   Matrix4F transform;
   transform.setPosition(Point3F{4, 5, 6});
   const Event footstep = gFMODManager.playEventAtTransform(Door, transform);
   EXPECT_TRUE(playing(footstep));
   Point3F position;
   footstep.get3DAttributes(&position);
   EXPECT_EQ(position, (Point3F{4, 5, 6}));
   gFMODManager.playAmbienceEvent(Forest);
   EXPECT_TRUE(playing(gFMODManager.ambienceEvent));
   // The door and the ambience, which start although the flag is still set.
   EXPECT_EQ(audio.log().count("Event::start"), 2u);
}

TEST_F(FMODPlaybackTest, TheSameAmbienceInOtherLetterCaseGoesOnAndAnotherOneReplacesIt)
{
   run(std::string("FMODPlayAmbienceEvent(\"") + Forest + "\");");
   const Event forest = gFMODManager.ambienceEvent;
   ASSERT_TRUE(playing(forest));
   audio.log().clear();
   // Once the full path in other letter case, once the bare event name: both must be recognised as
   // the ambience that is already playing.
   gFMODManager.playAmbienceEvent("QUORL_EP1/level1/ambience/forest_day");
   gFMODManager.playAmbienceEvent("forest_DAY");
   EXPECT_EQ(gFMODManager.ambienceEvent, forest);
   // The prefix matches both Event::start and Event::stop, so one count rules out a restart of
   // either kind.
   EXPECT_EQ(audio.log().count("Event::st"), 0u) << audio.log().joined();
   // Even when it has ended.
   gFMODManager.stopAmbience();
   // Asking for the ambience already in the slot does not restart it, even when stopped;
   // startAmbience does, on the same handle.
   gFMODManager.playAmbienceEvent(Forest);
   EXPECT_FALSE(playing(forest));
   gFMODManager.startAmbience();
   EXPECT_TRUE(playing(forest));

   audio.log().clear();
   gFMODManager.playAmbienceEvent(Cave);
   EXPECT_FALSE(playing(forest));
   EXPECT_TRUE(playing(gFMODManager.ambienceEvent));
   EXPECT_NE(gFMODManager.ambienceEvent, forest);
   // The order matters: the old ambience stops before the new one starts, so the two never
   // overlap.
   EXPECT_EQ(audio.log().matching("Event::st"),
             (std::vector<std::string>{"Event::stop(" + handleText(forest) + ", 0)",
                                       "Event::start(" + handleText(gFMODManager.ambienceEvent) + ")"}));

   audio.log().clear();
   run("FMODPauseAmbience(true); FMODAmbienceVolumeAdjust(1.5);");
   // Pausing reaches both the event and its category, while the volume goes to the event alone,
   // with 1.5 clamped to 1.
   EXPECT_EQ(audio.log().entries(),
             (std::vector<std::string>{"Event::setPaused(" + handleText(gFMODManager.ambienceEvent) + ", 1)",
                                       "EventCategory::setPaused(ambience, 1)",
                                       "Event::setVolume(" + handleText(gFMODManager.ambienceEvent) + ", 1)"}));
}

TEST_F(FMODPlaybackTest, AFadeHalvesTheMasterVolumeHalfwayThenStopsAllAndRestoresIt)
{
   // A start volume other than 1 shows that the fade scales the current volume: 0.8 x (1 - 1/2) =
   // 0.4 after one of two seconds, and 0.8 again at the end.
   gFMODManager.categories[CategoryMaster].setVolume(0.8f);
   const Event theme = gFMODManager.playEvent(Theme);
   run("FMODFadeOutAll(2);");
   after(1000);
   EXPECT_FLOAT_EQ(volumeOf(CategoryMaster), 0.4f);
   EXPECT_TRUE(playing(theme));
   after(1000);
   EXPECT_FLOAT_EQ(volumeOf(CategoryMaster), 0.0f);
   EXPECT_TRUE(playing(theme)) << "exactly 2 s is still inside the fade";
   // One millisecond past the end is what stops the events and restores the volume.
   after(1);
   EXPECT_FALSE(playing(theme));
   EXPECT_FLOAT_EQ(volumeOf(CategoryMaster), 0.8f);
   // -1 marks that no fade is running; a later update then leaves the categories alone.
   EXPECT_EQ(gFMODManager.fadeDuration, -1.0f);
   audio.log().clear();
   after(5000);
   EXPECT_EQ(audio.log().count("EventCategory::"), 0u) << "the fade is over";
}

TEST_F(FMODPlaybackTest, AFadeOfNoLengthStopsAndRestoresAtTheNextUpdate)
{
   // Passed as strings, so the script function has to convert them, "nan" included. None of them
   // may divide by zero or leave the volume changed.
   for (const char* seconds : {"0", "-3", "nan"})
   {
      gFMODManager.categories[CategoryMaster].setVolume(0.6f);
      const Event theme = gFMODManager.playEvent(Theme);
      run(std::string("FMODFadeOutAll(\"") + seconds + "\");");
      // No time passes; the update alone must finish the fade.
      after(0);
      EXPECT_FALSE(playing(theme)) << seconds;
      EXPECT_FLOAT_EQ(volumeOf(CategoryMaster), 0.6f) << seconds;
   }
}

TEST_F(FMODPlaybackTest, FreeingLevelSoundsStopsEverythingAndKeepsThePermanentGroup)
{
   // One event each from the permanent group, the cutscenes and the level, the last in the
   // ambience slot, so that all three have something to stop.
   gFMODManager.playEvent(Click);
   gFMODManager.playEvent(Intro);
   gFMODManager.playAmbienceEvent(Cave);
   audio.log().clear();
   run("FMODStopAndFreeAllLevelSounds();");
   // Only the data of level1 and cutscenes is freed, but stopping goes through the master category
   // and so silences the permanent click too, which the empty dump below confirms.
   EXPECT_EQ(audio.log().matching("EventGroup::freeEventData"),
             (std::vector<std::string>{"EventGroup::freeEventData(level1, all, 1)",
                                       "EventGroup::freeEventData(cutscenes, all, 1)"}));
   EXPECT_EQ(audio.log().count("EventCategory::stopAllEvents(master)"), 1u);
   EXPECT_FALSE(gFMODManager.ambienceEvent);
   console.clear();
   run("FMODDumpCurrentlyPlayingInfoToConsole();");
   EXPECT_TRUE(console.lines().empty()) << console.joined();

   audio.log().clear();
   // The argument makes no difference: the same two groups are freed.
   run("FMODFreeAllAndReload(\"anything\");");
   EXPECT_EQ(audio.log().count("EventGroup::freeEventData"), 2u) << "the same as FMODStopAndFreeAllLevelSounds";
   audio.log().clear();
   // Two spellings of the same group, but just one of the requests may free it.
   run("FMODFreeEventGroup(\"quorl_ep1/permanent\"); FMODFreeEventGroup(\"permanent\");");
   EXPECT_EQ(audio.log().matching("EventGroup::freeEventData"),
             (std::vector<std::string>{"EventGroup::freeEventData(permanent, all, 1)"}));
   run("FMODLoadEventGroup(\"quorl_ep1/level1\"); FMODLoadPermanentEventGroup(\"quorl_ep1/permanent\");");
   // The log was last cleared before the two free requests, so the 2 lookups cover all four calls.
   EXPECT_EQ(audio.log().count("EventSystem::getGroup"), 2u) << "loading does nothing";
}

TEST_F(FMODPlaybackTest, TheSFXVolumeIsClampedAndSetOnItsFiveCategoriesOnly)
{
   // Set to a value none of the adjustments below use, so a stray write to one of these three
   // would show.
   for (FMODCategoryIndex index : {CategoryMaster, CategoryMusic, CategoryCutscenes})
      gFMODManager.categories[index].setVolume(0.3f);
   audio.log().clear();
   run("FMODSFXVolumeAdjust(1.7);");
   // The full log is compared: 1.7 arrives as 1 on these five categories, in this order, and
   // nothing else is called.
   EXPECT_EQ(audio.log().entries(), (std::vector<std::string>{
                                       "EventCategory::setVolume(ingame, 1)",
                                       "EventCategory::setVolume(ambience, 1)",
                                       "EventCategory::setVolume(pause_menu, 1)",
                                       "EventCategory::setVolume(agency_screen, 1)",
                                       "EventCategory::setVolume(flash_minigames, 1)",
                                    }));
   for (FMODCategoryIndex index : {CategoryMaster, CategoryMusic, CategoryCutscenes})
      EXPECT_FLOAT_EQ(volumeOf(index), 0.3f) << FMODCategoryNames[index];
   // Clamped at both ends: -2 becomes 0 and 9 becomes 1, while 0.25 passes unchanged.
   run("FMODSFXVolumeAdjust(-2); FMODMusicVolumeAdjust(0.25); FMODCutsceneVolumeAdjust(9);");
   EXPECT_EQ(volumeOf(CategoryInGame), 0.0f);
   EXPECT_EQ(volumeOf(CategoryFlashMiniGames), 0.0f);
   EXPECT_EQ(volumeOf(CategoryMusic), 0.25f);
   EXPECT_EQ(volumeOf(CategoryCutscenes), 1.0f);
}

TEST_F(FMODPlaybackTest, EachCategoryFunctionReachesItsCategory)
{
   // Each script line is paired with the one call it must cause. The arguments vary on purpose:
   // true, 1, 2 and "TRUE" all arrive as 1, false and 0 as 0.
   const struct
   {
      const char* script;
      const char* call;
   } cases[] = {
      {"FMODPauseInGame(true);", "EventCategory::setPaused(ingame, 1)"},
      {"FMODPauseInGameForDialog(1);", "EventCategory::setPaused(ingame/dialog_pause, 1)"},
      {"FMODPauseInGameCombatEntry(true);", "EventCategory::setPaused(ingame/dialog_pause/combatentry_pause, 1)"},
      {"FMODPauseInGameDialogNoPauseProps(\"TRUE\");", "EventCategory::setPaused(ingame/dialog_nopause/props, 1)"},
      {"FMODPauseCutscenes(false);", "EventCategory::setPaused(cutscenes, 0)"},
      {"FMODPauseFlashMiniGames(2);", "EventCategory::setPaused(flash_minigames, 1)"},
      {"FMODPauseAgencyScreen(0);", "EventCategory::setPaused(agency_screen, 0)"},
      {"FMODPauseMusic(true);", "EventCategory::setPaused(music, 1)"},
      {"FMODStopAgencyScreen();", "EventCategory::stopAllEvents(agency_screen)"},
      {"FMODStopCutscenes();", "EventCategory::stopAllEvents(cutscenes)"},
      {"FMODStopFlashMiniGames();", "EventCategory::stopAllEvents(flash_minigames)"},
      {"FMODStopMusic();", "EventCategory::stopAllEvents(music)"},
      {"FMODMusicVolumeAdjust(0.5);", "EventCategory::setVolume(music, 0.5)"},
      {"FMODCutsceneVolumeAdjust(0.5);", "EventCategory::setVolume(cutscenes, 0.5)"},
   };
   for (const auto& c : cases)
   {
      audio.log().clear();
      run(c.script);
      // Comparing all entries also catches a function that reaches a second category by mistake.
      EXPECT_EQ(audio.log().entries(), (std::vector<std::string>{c.call})) << c.script;
   }
   audio.log().clear();
   gFMODManager.muteInGame(true);
   EXPECT_EQ(audio.log().entries(), (std::vector<std::string>{"EventCategory::setMute(ingame, 1)"}));

   // A paused category holds its events.
   const Event click = gFMODManager.playEvent(Click);
   run("FMODPauseInGame(true);");
   // Ten times the 500 ms that suffice to end the click once the category runs again.
   after(5000);
   EXPECT_TRUE(playing(click));
   run("FMODPauseInGame(false);");
   after(500);
   EXPECT_FALSE(playing(click));
}

TEST_F(FMODPlaybackTest, WhileAudioIsOffTheFunctionsDoNothing)
{
   run("function onEnded() { $ended = true; }");
   // This script variable switches audio off after a normal start, so the manager is set up and
   // the functions still have to hold back.
   run("$quorl::noAudio = true;");
   audio.log().clear();
   // Nearly the whole script interface, from playing to shutting down and initialising again. The
   // log is not cleared between calls; the first entry points to the function that let a call
   // through.
   const char* const calls[] = {
      "FMODIgnorePlayRequests(true);",
      "FMODPlayEventWithCallback(\"quorl_ep1/permanent/Global/generic_item_click\", \"onEnded\");",
      "FMODStopEventByID(65537);",
      "FMODStopEvent(\"quorl_ep1/permanent/music/theme\");",
      "FMODPlayAmbienceEvent(\"quorl_ep1/level1/ambience/cave\");",
      "FMODPauseAmbience(true);",
      "FMODAmbienceVolumeAdjust(0.5);",
      "FMODStopMusic();",
      "FMODMusicVolumeAdjust(0.5);",
      "FMODCutsceneVolumeAdjust(0.5);",
      "FMODSFXVolumeAdjust(0.5);",
      "FMODFadeOutAll(1);",
      "FMODPauseInGame(true);",
      "FMODPauseInGameForDialog(true);",
      "FMODPauseInGameCombatEntry(true);",
      "FMODPauseInGameDialogNoPauseProps(true);",
      "FMODPauseCutscenes(true);",
      "FMODPauseFlashMiniGames(true);",
      "FMODPauseAgencyScreen(true);",
      "FMODPauseMusic(true);",
      "FMODStopAgencyScreen();",
      "FMODStopCutscenes();",
      "FMODStopFlashMiniGames();",
      "FMODLoadEventGroup(\"quorl_ep1/level1\");",
      "FMODLoadPermanentEventGroup(\"quorl_ep1/permanent\");",
      "FMODFreeEventGroup(\"quorl_ep1/level1\");",
      "FMODStopAndFreeAllLevelSounds();",
      "FMODFreeAllAndReload(1);",
      "FMODDumpCurrentlyPlayingInfoToConsole();",
      "FMODShutdown();",
      "FMODReInit();",
      "FMODInit();",
   };
   for (const char* call : calls)
   {
      run(call);
      EXPECT_TRUE(audio.log().entries().empty()) << call << "\n" << audio.log().joined();
   }
   // The first call in the list asked for true, so even the manager's own flag must stay untouched
   // while audio is off.
   EXPECT_FALSE(gFMODManager.ignorePlayRequests);
   gFMODManager.update();
   EXPECT_TRUE(audio.log().entries().empty()) << "nor does the frame's update";
   // With audio off the answer is -1, unlike the 0 for an ignored request or a missing event.
   EXPECT_STREQ(run(std::string("return FMODPlayEvent(\"") + Click + "\");"), "-1");
   EXPECT_TRUE(audio.log().entries().empty());

   // These three work while audio is off.
   run("FMODSetInGame(true);");
   EXPECT_TRUE(gFMODManager.inGame);
   console.clear();
   run("FMODMemoryStats();");
   EXPECT_TRUE(console.mentions("FMOD Memory: ")) << console.joined();
   EXPECT_STREQ(run("return FMODIsAudioSigmatel();"), "0");
   // Warnings are checked over the output since the last clear, which covers the functions that
   // still work.
   EXPECT_TRUE(console.at(ConsoleLevelWarning).empty()) << "no error reports while off: " << console.joined();
}

TEST_F(FMODPlaybackTest, EachEventStartedWithACallbackCallsItsOwnFunctionWhileInGame)
{
   run("function onFirstEnded() { $calls = $calls @ \"first \"; }"
       "function onSecondEnded() { $calls = $calls @ \"second \"; }"
       "$calls = \"\"; FMODSetInGame(true);");
   // The two door events overlap by 500 ms. At 1000 ms the first has ended and the second, 500 ms
   // old, has not, so the order of the texts shows that each instance kept its own function name.
   run(std::string("FMODPlayEventWithCallback(\"") + Door + "\", \"onFirstEnded\");");
   after(500);
   run(std::string("FMODPlayEventWithCallback(\"") + Door + "\", \"onSecondEnded\");");
   after(500);
   EXPECT_STREQ(Con::getVariable("$calls"), "first ");
   after(500);
   EXPECT_STREQ(Con::getVariable("$calls"), "first second ");

   // Out of a game the function does not run, and it is not kept for later.
   run("FMODSetInGame(false);");
   // The click ends while the game flag is off. Turning the flag on afterwards must not bring the
   // call back.
   run(std::string("FMODPlayEventWithCallback(\"") + Click + "\", \"onFirstEnded\");");
   after(500);
   run("FMODSetInGame(true);");
   after(500);
   EXPECT_STREQ(Con::getVariable("$calls"), "first second ");

   // A name longer than 127 characters is cut there.
   const std::string longName(140, 'f');
   // The function is defined under the first 127 of the 140 characters, so it runs only if the
   // name is cut at exactly that length.
   run("function " + longName.substr(0, 127) + "() { $calls = \"cut\"; }");
   run(std::string("FMODPlayEventWithCallback(\"") + Click + "\", \"" + longName + "\");");
   after(500);
   EXPECT_STREQ(Con::getVariable("$calls"), "cut");
}

TEST_F(FMODPlaybackTest, AnInterruptibleSlotCutsThePreviousEvent)
{
   // The slot belongs to the caller: the manager stops whatever event it holds and stores the new
   // one in it.
   Event slot;
   gFMODManager.playInterruptibleEvent(Door, slot);
   // A copy of the handle, because the next call overwrites the slot.
   const Event first = slot;
   ASSERT_TRUE(playing(first));
   gFMODManager.playInterruptibleEvent(Click, slot);
   EXPECT_FALSE(playing(first));
   EXPECT_TRUE(playing(slot));
   EXPECT_NE(slot, first);
   EXPECT_EQ(audio.log().count("EventSystem::getEvent(quorl_ep1/permanent/Global/generic_item_click, 1)"), 1u)
      << audio.log().joined();
}

TEST_F(FMODPlaybackTest, EventsAreFoundByNameOrIdentifierAndStoppedByName)
{
   // Identifiers start at 0, so not found has to be -1.
   const S32 id = gFMODManager.getEventSystemID(Intro);
   EXPECT_GE(id, 0);
   EXPECT_EQ(gFMODManager.getEventSystemID("quorl_ep1/cutscenes/outro"), -1);
   const Point3F where{7, 8, 9};
   // The position is passed by pointer; the call in the ignored-requests test leaves it out.
   const Event intro = gFMODManager.playEventByID(id, &where);
   ASSERT_TRUE(playing(intro));
   const char* name = nullptr;
   intro.getInfo(nullptr, &name, nullptr);
   EXPECT_STREQ(name, "intro");
   Matrix4F transform;
   transform.setPosition(Point3F{1, 1, 1});
   // Moves an event that is already playing; the position read back must be the new one, not the
   // 7, 8, 9 it started with.
   gFMODManager.setEventTransform(intro, transform);
   Point3F position;
   intro.get3DAttributes(&position);
   EXPECT_EQ(position, (Point3F{1, 1, 1}));

   // The theme has one instance: asking for it by name gives the one that plays.
   const Event theme = gFMODManager.playEvent(Theme);
   run(std::string("FMODStopEvent(\"") + Theme + "\");");
   EXPECT_FALSE(playing(theme));
   gFMODManager.stopEvent(intro);
   EXPECT_FALSE(playing(intro));
   gFMODManager.freeEventData(intro);
   // Freeing through an event names that event and logs 0 at the end, where freeing a whole group
   // logs "all" and 1.
   EXPECT_EQ(audio.log().count("EventGroup::freeEventData(cutscenes, " + handleText(intro) + ", 0)"), 1u);
}

TEST_F(FMODPlaybackTest, TheListenerFollowsTheCamera)
{
   gFMODManager.update();
   EXPECT_EQ(audio.log().count("EventSystem::set3DListenerAttributes"), 0u) << "no camera";
   // Static, so that the lambda below can use it without capturing anything.
   static Matrix4F camera;
   camera = Matrix4F();
   // Forward along x, up along z: the second and third columns.
   camera.setColumn3(0, Point3F{0, -1, 0});
   // Column 1 is the forward axis; column 2 keeps the (0, 0, 1) of the fresh matrix and serves as
   // up.
   camera.setColumn3(1, Point3F{1, 0, 0});
   camera.setPosition(Point3F{10, 20, 30});
   FMODManager::cameraTransform = [](Matrix4F& transform, Point3F& velocity) {
      transform = camera;
      velocity = Point3F{5, 5, 5};
      return true;
   };
   gFMODManager.update();
   // Taken away again before the check: the hook is static and would otherwise reach the tests
   // that follow.
   FMODManager::cameraTransform = nullptr;
   // Position, velocity, forward and up. The camera's velocity of 5 5 5 is not passed on: the
   // listener gets 0 0 0.
   EXPECT_EQ(audio.log().matching("EventSystem::set3DListenerAttributes"),
             (std::vector<std::string>{"EventSystem::set3DListenerAttributes(0, 10 20 30, 0 0 0, 1 0 0, 0 0 1)"}));
}

TEST_F(FMODPlaybackTest, TheMemoryTextCountsKilobytes)
{
   char text[128];
   gFMODManager.getMemoryStatsText(text);
   // Read after the text was made, with nothing played in between, so both see the same numbers.
   S32 bytes = 0, peakBytes = 0;
   FMOD_Memory_GetStats(&bytes, &peakBytes);
   // Integer division drops the remainder, so 1536 bytes read as 1K.
   EXPECT_EQ(std::string(text), "FMOD Memory: " + std::to_string(bytes / 1024) + "K alloc, " +
                                   std::to_string(peakBytes / 1024) + "K max");
}
