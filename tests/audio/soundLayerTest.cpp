// The sound-event layer on its own: events that end by time or by stop with
// their callbacks, instances and stale handles, categories, sounds read
// beside the project, refused files, memory, and the settings before init.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio/fmodEvent.h"
#include "platform/platform.h"
#include "support/audioTestSupport.h"
#include "support/testSupport.h"

using namespace FMOD;

namespace
{
// The lengths feed the sums in the tests: click lasts 500 ms and has two instances, door lasts
// 1000 ms, and theme loops with one instance. The last three sfx events name neither category nor
// duration, so they sit directly under master and depend on their sound file for a length.
const char* const LayerProject = "soundproject 1\n"
                                 "project test\n"
                                 "category ingame/props\n"
                                 "category music\n"
                                 "event sfx/click category=ingame duration=0.5 instances=2\n"
                                 "event sfx/door category=ingame/props duration=1\n"
                                 "event sfx/tone sound=tone.wav\n"
                                 "event sfx/broken sound=broken.wav\n"
                                 "event sfx/lost sound=lost.wav\n"
                                 "event music/theme category=music loop instances=1\n";

struct Ended
{
   U32 event;
   S32 type;
   bool operator==(const Ended&) const = default;
};
// Shared by the callbacks, which are plain functions and cannot reach the fixture. SetUp empties
// it; a test that counts again midway must clear it or include the earlier entries in its count.
std::vector<Ended> gEnded;

Result recordEnd(Event event, CallbackType type, void*, void*, void*)
{
   gEnded.push_back(Ended{event.value(), S32(type)});
   return ResultOk;
}

class SoundLayerTest : public ::testing::Test
{
protected:
   // Writes the files but creates no system, because some tests check what happens before init and
   // create it themselves. lost.wav is not written, which is what makes sfx/lost a missing sound.
   void SetUp() override
   {
      gEnded.clear();
      session.writeMediaFile("test.fev", std::string(LayerProject));
      session.writeMediaFile("tone.wav", testSupport::toneWav(440, 250));
      session.writeMediaFile("broken.wav", std::string("RIFF....not a wave file"));
   }
   // Some tests have already released the system by now, so the handle may be stale and the result
   // is not checked.
   void TearDown() override { system.release(); }

   // The order matters: load answers ResultUninitialized before init, and the media folder must be
   // set before load looks up the bare name test.fev. A failed ASSERT leaves this function but not
   // the test that called it.
   void start()
   {
      ASSERT_EQ(FMOD_EventSystem_Create(&system), ResultOk);
      ASSERT_EQ(system.init(64, Init3DRightHanded, nullptr, 0), ResultOk);
      ASSERT_EQ(system.setMediaPath(session.mediaFolder().c_str()), ResultOk);
      ASSERT_EQ(system.load("test.fev", nullptr, &project), ResultOk);
   }
   // The callback is set before start, so an event that ends early is still recorded. When every
   // instance already plays, getEvent hands out a shared one and start restarts it. EXPECT is used
   // because ASSERT needs a function that returns void.
   Event play(const char* name)
   {
      Event event;
      EXPECT_EQ(system.getEvent(name, EventDefault, &event), ResultOk) << name;
      EXPECT_EQ(event.setCallback(recordEnd, nullptr), ResultOk);
      EXPECT_EQ(event.start(), ResultOk);
      return event;
   }
   // A stale handle counts as not playing, because getState must succeed before the state bit is
   // looked at.
   bool playing(Event event)
   {
      U32 state = 0;
      return event.getState(&state) == ResultOk && (state & StatePlaying);
   }
   /// Moves the clock and updates the system.
   void after(U32 ms)
   {
      // The clock moves first so that update sees the new time; events that have come due end,
      // with their callbacks, inside update.
      session.advance(ms);
      ASSERT_EQ(system.update(), ResultOk);
   }
   EventCategory category(const char* name)
   {
      EventCategory found;
      EXPECT_EQ(system.getCategory(name, &found), ResultOk) << name;
      return found;
   }

   testSupport::AudioSession session{""};
   EventSystem system;
   EventProject project;
};
} // namespace

TEST_F(SoundLayerTest, EventsEndWhenTheirTimeIsUpOrWhenStoppedAndCallTheirCallback)
{
   start();
   const Event click = play("test/sfx/click");
   const Event theme = play("test/music/theme");
   after(499);
   EXPECT_TRUE(playing(click));
   EXPECT_TRUE(gEnded.empty());
   // The total is now exactly 500 ms: an event ends when its length is reached, not only once it
   // is passed.
   after(1);
   EXPECT_FALSE(playing(click));
   EXPECT_EQ(gEnded, (std::vector<Ended>{{click.value(), CallbackEventFinished}}));

   after(3600 * 1000);
   EXPECT_TRUE(playing(theme)) << "a loop plays until stopped";
   gEnded.clear();
   theme.stop();
   EXPECT_FALSE(playing(theme));
   // No update runs between stop and this check, so the callback must have been called before stop
   // returned.
   EXPECT_EQ(gEnded, (std::vector<Ended>{{theme.value(), CallbackEventFinished}})) << "inside stop";
   theme.stop();
   EXPECT_EQ(gEnded.size(), 1u) << "stopping an ended event calls nothing";
}

TEST_F(SoundLayerTest, PausedEventsAndEventsOfPausedCategoriesDoNotAdvance)
{
   start();
   Event door = play("test/sfx/door");
   Event click = play("test/sfx/click");
   after(200);
   // "ingame" holds "ingame/props", the door's category.
   ASSERT_EQ(category("ingame").setPaused(true), ResultOk);
   // The click is now held twice, by its category and by its own pause; lifting one must not lift
   // the other.
   ASSERT_EQ(click.setPaused(true), ResultOk);
   after(5000);
   EXPECT_TRUE(playing(door));
   EXPECT_TRUE(playing(click));
   ASSERT_EQ(category("ingame").setPaused(false), ResultOk);
   // The door has played 200 + 799 = 999 of its 1000 ms, so the next millisecond ends it.
   after(799);
   EXPECT_TRUE(playing(door));
   EXPECT_TRUE(playing(click)) << "the click is paused itself";
   after(1);
   EXPECT_FALSE(playing(door));
   ASSERT_EQ(click.setPaused(false), ResultOk);
   // The click goes on from 200 ms, where it was paused: 200 + 299 = 499 of 500.
   after(299);
   EXPECT_TRUE(playing(click));
   after(1);
   EXPECT_FALSE(playing(click));
}

TEST_F(SoundLayerTest, InstancesAreSharedWhenAllPlayAndHandedOutAgainUnderNewHandles)
{
   start();
   const Event a = play("test/sfx/click");
   after(100);
   const Event b = play("test/sfx/click");
   EXPECT_NE(a.value(), b.value());
   // Both of the two instances play: the oldest is shared, and starting it restarts it.
   Event c;
   ASSERT_EQ(system.getEvent("test/sfx/click", EventDefault, &c), ResultOk);
   EXPECT_EQ(c.value(), a.value());
   after(100);
   ASSERT_EQ(c.start(), ResultOk);
   // The clock stands at 500 ms, where a would have ended without the restart at 200. b, started
   // at 100, has 100 ms left.
   after(300);
   EXPECT_TRUE(playing(a)) << "restarted 300 ms ago";
   EXPECT_TRUE(playing(b));
   // At 700 ms both are over: b was due at 600, and a, restarted at 200, is due exactly now.
   after(200);
   EXPECT_FALSE(playing(a));
   EXPECT_FALSE(playing(b));

   // The idle instance handed out longest ago (b's) comes back under a new handle.
   Event d;
   ASSERT_EQ(system.getEvent("test/sfx/click", EventDefault, &d), ResultOk);
   // a's instance was handed out again as c at 200 ms, b's last at 100 ms, so b's is the one
   // reused. The new handle makes the old one stale, which keeps its holder from controlling the
   // new event.
   EXPECT_NE(d.value(), b.value());
   EXPECT_EQ(b.start(), ResultInvalidHandle);
   const char* name = nullptr;
   EXPECT_EQ(a.getInfo(nullptr, &name, nullptr), ResultOk) << "an ended event keeps its handle";
   EXPECT_STREQ(name, "click");
}

TEST_F(SoundLayerTest, StaleAndMadeUpHandlesAnswerInvalidHandle)
{
   start();
   Event event = play("test/sfx/click");
   EventCategory music = category("music");
   EventGroup group;
   ASSERT_EQ(system.getGroup("test/sfx", false, &group), ResultOk);
   System mixer;
   ASSERT_EQ(system.getSystemObject(&mixer), ResultOk);

   const Handle madeUp(0x1234567);
   // The calls capture the handles by reference and run only after the release below. They use
   // event, category, group, project, mixer and system handles, since releasing the system must
   // make each of these kinds stale.
   const std::vector<std::function<Result()>> calls = {
      [&] { return event.start(); },
      [&] { return event.setVolume(0.5f); },
      [&] { return event.getInfo(nullptr, nullptr, nullptr); },
      [&] { return music.setVolume(0.5f); },
      [&] { return music.stopAllEvents(); },
      [&] { return group.freeEventData(); },
      [&] { S32 n; return project.getNumGroups(&n); },
      [&] { return mixer.setDriver(0); },
      [&] { return system.update(); },
      [&] { return system.getCategory("music", &music); },
   };
   // Made-up values, and handles of one kind used as another, reach nothing.
   EXPECT_EQ(Event(madeUp.value()).stop(), ResultInvalidHandle);
   // The music handle is live, but as a category: the lookup must check the kind as well as the
   // number.
   EXPECT_EQ(Event(music.value()).stop(), ResultInvalidHandle);
   EXPECT_EQ(EventCategory(event.value()).setPaused(true), ResultInvalidHandle);
   EXPECT_EQ(EventGroup(0xFFFFFFFFu).getInfo(nullptr, nullptr), ResultInvalidHandle);
   EXPECT_EQ(EventSystem(mixer.value()).update(), ResultInvalidHandle);
   EXPECT_LT(S32(event.value()), S32_MAX);
   EXPECT_GT(S32(event.value()), 0) << "handles pass through scripts as positive integers";

   ASSERT_EQ(system.release(), ResultOk);
   for (size_t i = 0; i < calls.size(); i++)
      EXPECT_EQ(calls[i](), ResultInvalidHandle) << "call " << i << " after release";
   // The click was started and no time has passed, so it was still playing at release; its
   // recordEnd would have left an entry.
   EXPECT_TRUE(gEnded.empty()) << "release calls no callback";
}

TEST_F(SoundLayerTest, InformationHandlesDescribeAnEventButPlayNothing)
{
   start();
   Event info;
   ASSERT_EQ(system.getEvent("test/sfx/door", EventInfoOnly, &info), ResultOk);
   FMOD_EVENT_INFO details;
   const char* name = nullptr;
   ASSERT_EQ(info.getInfo(nullptr, &name, &details), ResultOk);
   EXPECT_STREQ(name, "door");
   EXPECT_EQ(details.instancesactive, 0);
   EXPECT_EQ(details.lengthms, 1000);
   EXPECT_EQ(info.start(), ResultInvalidParam);
   U32 state = 0;
   ASSERT_EQ(info.getState(&state), ResultOk);
   EXPECT_EQ(state, StateInfoOnly);

   Event byId;
   ASSERT_EQ(system.getEventBySystemID(details.systemid, EventDefault, &byId), ResultOk);
   ASSERT_EQ(byId.start(), ResultOk);
   // The details are a snapshot and must be read again; the same information handle now counts the
   // instance started through byId.
   ASSERT_EQ(info.getInfo(nullptr, nullptr, &details), ResultOk);
   EXPECT_EQ(details.instancesactive, 1);
   EXPECT_EQ(details.channelsplaying, 0) << "no output device";
   EXPECT_EQ(system.getEventBySystemID(999, EventDefault, &byId), ResultEventNotFound);
   // byId held a valid instance before this lookup, so a failure must clear the output and not
   // leave the old handle in it.
   EXPECT_FALSE(byId);
   EXPECT_EQ(system.getEvent("test/sfx/nothing", EventDefault, &byId), ResultEventNotFound);
   EXPECT_EQ(system.getEvent("other/sfx/door", EventDefault, &byId), ResultEventNotFound);
   EXPECT_EQ(system.getEvent("test/sfx", EventDefault, &byId), ResultEventNotFound);
}

TEST_F(SoundLayerTest, CategoriesFormATreeWithVolumesAndStopTheirWholeSubtree)
{
   start();
   EventCategory master = category("master"), ingame = category("ingame");
   EXPECT_EQ(system.getCategory("ingame/nothing", &ingame), ResultEventNotFound);
   // The failed lookup above was given this handle as its output, so it is fetched again before
   // use.
   ingame = category("ingame");
   S32 count = 0;
   ASSERT_EQ(master.getNumCategories(&count), ResultOk);
   // Only direct children count: ingame/props belongs to ingame and is not included.
   EXPECT_EQ(count, 2) << "ingame and music";
   EventCategory child;
   ASSERT_EQ(master.getCategoryByIndex(1, &child), ResultOk);
   const char* name = nullptr;
   ASSERT_EQ(child.getInfo(nullptr, &name), ResultOk);
   EXPECT_STREQ(name, "music");
   EXPECT_EQ(master.getCategoryByIndex(2, &child), ResultInvalidParam);
   ASSERT_EQ(master.getNumEvents(&count), ResultOk);
   // Events are counted the same way: click, door and theme lie in categories below master, which
   // leaves 3 of the 6.
   EXPECT_EQ(count, 3) << "tone, broken and lost name no category";

   // Volumes outside 0 to 1 are clamped and still answer ResultOk: 1.5 is kept as 1 and -1 as 0.
   for (const auto& [given, kept] : std::vector<std::pair<F32, F32>>{{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.25f, 0.25f}})
   {
      ASSERT_EQ(ingame.setVolume(given), ResultOk);
      F32 volume = -1.0f;
      ASSERT_EQ(ingame.getVolume(&volume), ResultOk);
      EXPECT_EQ(volume, kept) << given;
   }

   const Event click = play("test/sfx/click"), door = play("test/sfx/door"), theme = play("test/music/theme");
   // The click is in ingame itself and the door in ingame/props below it; theme lies outside and
   // must go on. No update follows, so both callbacks come from inside the call.
   ASSERT_EQ(ingame.stopAllEvents(), ResultOk);
   EXPECT_FALSE(playing(click));
   EXPECT_FALSE(playing(door));
   EXPECT_TRUE(playing(theme));
   EXPECT_EQ(gEnded.size(), 2u);
   ASSERT_EQ(master.stopAllEvents(), ResultOk);
   EXPECT_FALSE(playing(theme));
}

TEST_F(SoundLayerTest, ASoundIsReadAtTheFirstStartGivesItsLengthAndIsFreedWithItsGroup)
{
   start();
   // The local variable after hides the fixture's method of that name, so this test cannot move
   // the clock with a plain after(ms) call.
   S32 before = 0, during = 0, after = 0;
   FMOD_Memory_GetStats(&before, nullptr);
   const Event tone = play("test/sfx/tone");
   FMOD_Memory_GetStats(&during, nullptr);
   // 250 ms of 8000 frames a second, 2 bytes each.
   EXPECT_GE(during - before, 4000);
   FMOD_EVENT_INFO info;
   ASSERT_EQ(tone.getInfo(nullptr, nullptr, &info), ResultOk);
   // The project line gives no duration; the length comes from the wave file, 2000 frames at 8000
   // a second.
   EXPECT_EQ(info.lengthms, 250);

   EventGroup sfx;
   ASSERT_EQ(tone.getParentGroup(&sfx), ResultOk);
   ASSERT_EQ(sfx.freeEventData(tone, false), ResultOk);
   EXPECT_FALSE(playing(tone)) << "a playing event ends before its data goes";
   EXPECT_EQ(gEnded.size(), 1u);
   FMOD_Memory_GetStats(&after, nullptr);
   EXPECT_GE(during - after, 4000) << "the samples went (the instance stays)";

   EventGroup music;
   ASSERT_EQ(system.getGroup("test/music", false, &music), ResultOk);
   EXPECT_EQ(music.freeEventData(tone, true), ResultInvalidParam) << "not an event of that group";
}

TEST_F(SoundLayerTest, ADamagedOrMissingSoundIsReportedOnceAndTheEventPlaysSilently)
{
   start();
   // Capturing begins after start, so the lines seen come from playing the two events. play also
   // checks that starting answers ResultOk, so a bad file does not make the event's start fail.
   testSupport::ConsoleCapture console;
   const Event broken = play("test/sfx/broken");
   const Event lost = play("test/sfx/lost");
   EXPECT_TRUE(console.mentions("Sound " + session.mediaFolder() + "broken.wav is damaged: "))
      << console.joined();
   EXPECT_TRUE(console.mentions("Sound " + session.mediaFolder() + "lost.wav is missing.")) << console.joined();
   after(0);
   EXPECT_FALSE(playing(broken)) << "no sound, no duration: it ends at the next update";
   EXPECT_FALSE(playing(lost));
   console.clear();
   // The failed read is remembered, so a second start of the same event adds no new message.
   play("test/sfx/broken");
   EXPECT_TRUE(console.lines().empty()) << console.joined();
}

TEST_F(SoundLayerTest, ADamagedOrMissingProjectIsRefused)
{
   session.writeMediaFile("bad.fev", std::string("soundproject 1\nproject bad\nevent g/e duration=forever\n"));
   ASSERT_EQ(FMOD_EventSystem_Create(&system), ResultOk);
   EventProject bad;
   // The file exists and is damaged, yet the answer is ResultUninitialized: the missing init is
   // noticed before the file's contents.
   EXPECT_EQ(system.load("bad.fev", nullptr, &bad), ResultUninitialized);
   ASSERT_EQ(system.init(8, InitNormal, nullptr, 0), ResultOk);
   ASSERT_EQ(system.setMediaPath(session.mediaFolder().c_str()), ResultOk);
   testSupport::ConsoleCapture console;
   EXPECT_EQ(system.load("bad.fev", nullptr, &bad), ResultFileBad);
   EXPECT_FALSE(bad);
   EXPECT_TRUE(console.mentions("Sound project " + session.mediaFolder() +
                                "bad.fev is damaged: line 3 (event): a duration is seconds"))
      << console.joined();
   EXPECT_EQ(system.load("none.fev", nullptr, &bad), ResultFileNotFound);
   EXPECT_TRUE(console.mentions("Sound project " + session.mediaFolder() + "none.fev is missing.")) << console.joined();
}

namespace
{
// A copy of the fixture's handle for the callback below. It must be set after start has created
// the system and before an event can end.
EventSystem gReleasing;

Result releaseInCallback(Event, CallbackType, void*, void*, void*)
{
   gEnded.push_back(Ended{0, 0});
   gReleasing.release();
   return ResultOk;
}
} // namespace

TEST_F(SoundLayerTest, ACallbackMayReleaseTheEventSystem)
{
   start();
   gReleasing = system;
   Event first = play("test/sfx/click"), second = play("test/sfx/door");
   ASSERT_EQ(first.setCallback(releaseInCallback, nullptr), ResultOk);
   ASSERT_EQ(second.setCallback(releaseInCallback, nullptr), ResultOk);
   // Both events are due in this one update. The first callback releases the system, so the update
   // must not go on to the second event, and it still has to answer ResultOk.
   after(5000);
   EXPECT_EQ(gEnded.size(), 1u) << "the second event went with the system";
   EXPECT_EQ(system.update(), ResultInvalidHandle);

   // The same inside stop and stopAllEvents.
   start();
   // The callback released the first system, so start has built a new one and its handle must be
   // copied again.
   gReleasing = system;
   first = play("test/sfx/click");
   ASSERT_EQ(first.setCallback(releaseInCallback, nullptr), ResultOk);
   play("test/sfx/door");
   EXPECT_EQ(category("master").stopAllEvents(), ResultOk);
   // One entry is from the update above and one from here. The door, with recordEnd attached,
   // would have added a third.
   EXPECT_EQ(gEnded.size(), 2u);
}

TEST_F(SoundLayerTest, SettingsChangeOnlyBeforeInitAndInitWantsMonoOrStereo)
{
   ASSERT_EQ(FMOD_EventSystem_Create(&system), ResultOk);
   System mixer;
   ASSERT_EQ(system.getSystemObject(&mixer), ResultOk);
   Event event;
   EXPECT_EQ(system.getEvent("test/sfx/click", EventDefault, &event), ResultUninitialized);
   EXPECT_EQ(system.update(), ResultOk) << "nothing to do before init";

   // These run before init, so a refusal is due to the value itself; afterwards the setters answer
   // ResultInitialized, as checked below.
   const std::vector<std::function<Result()>> refused = {
      [&] { return mixer.setDriver(1); },
      [&] { return mixer.setDriver(-1); },
      [&] { return mixer.setOutput(OutputType(7)); },
      [&] { return mixer.setSpeakerMode(SpeakerMode(9)); },
      [&] { return mixer.setDSPBufferSize(16, 4); },
      [&] { return mixer.setDSPBufferSize(1024, 1); },
      [&] { return mixer.setSoftwareFormat(48000, FormatPCM24, 0, 0, ResamplerLinear); },
      [&] { return mixer.setSoftwareFormat(4000, FormatPCM16, 0, 0, ResamplerLinear); },
      [&] { return mixer.setHardwareChannels(0, -1, 0, 0); },
      [&] { return system.init(0, InitNormal, nullptr, 0); },
   };
   for (size_t i = 0; i < refused.size(); i++)
      EXPECT_EQ(refused[i](), ResultInvalidParam) << "call " << i;

   ASSERT_EQ(mixer.setSpeakerMode(Speaker5Point1), ResultOk);
   // The setter takes 5.1 and init then refuses it. The failed init leaves the system
   // uninitialized, so the mode can be changed and init tried again.
   EXPECT_EQ(system.init(64, InitNormal, nullptr, 0), ResultOutputFormat);
   ASSERT_EQ(mixer.setSpeakerMode(SpeakerStereo), ResultOk);
   ASSERT_EQ(system.init(64, InitNormal, nullptr, 0), ResultOk);
   EXPECT_EQ(system.init(64, InitNormal, nullptr, 0), ResultInitialized);
   EXPECT_EQ(mixer.setOutput(OutputALSA), ResultInitialized);
   EXPECT_EQ(mixer.setDSPBufferSize(4096, 10), ResultInitialized);
   U32 length = 0;
   S32 count = 0;
   ASSERT_EQ(mixer.getDSPBufferSize(&length, &count), ResultOk);
   // Every setDSPBufferSize call in this test was refused, so 1024 is the length a new system
   // starts with.
   EXPECT_EQ(length, 1024u) << "unchanged";
}

namespace
{
// Counts the blocks now held through the callbacks. A resized block is still one block, so
// countingRealloc leaves the count alone.
U32 gBlocks = 0;
void* countingAlloc(U32 size) { return ++gBlocks, dMalloc(size); }
void* countingRealloc(void* block, U32 size) { return dRealloc(block, size); }
void countingFree(void* block)
{
   gBlocks--;
   dFree(block);
}
} // namespace

TEST_F(SoundLayerTest, MemoryComesFromTheCallbacksAndAllOfItGoesBack)
{
   EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, countingAlloc, nullptr, countingFree), ResultInvalidParam);
   char pool[64];
   EXPECT_EQ(FMOD_Memory_Initialize(pool, 64, countingAlloc, countingRealloc, countingFree), ResultInvalidParam);
   // Must come before start: once the system is in use, a change is refused with
   // ResultInitialized, as checked below.
   ASSERT_EQ(FMOD_Memory_Initialize(nullptr, 0, countingAlloc, countingRealloc, countingFree), ResultOk);
   gBlocks = 0;
   start();
   play("test/sfx/tone");
   S32 current = 0, peak = 0;
   ASSERT_EQ(FMOD_Memory_GetStats(&current, &peak), ResultOk);
   EXPECT_GT(gBlocks, 10u);
   EXPECT_GT(current, 4000);
   EXPECT_GE(peak, current);
   EXPECT_EQ(FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr), ResultInitialized);
   // Released here and not left to TearDown, so that the statistics and the block count can be
   // checked with nothing held.
   ASSERT_EQ(system.release(), ResultOk);
   ASSERT_EQ(FMOD_Memory_GetStats(&current, &peak), ResultOk);
   EXPECT_EQ(current, 0);
   EXPECT_EQ(gBlocks, 0u);
   EXPECT_GT(peak, 4000);
}

TEST_F(SoundLayerTest, GroupsAreFoundByTheirFullPath)
{
   start();
   S32 count = 0;
   ASSERT_EQ(project.getNumGroups(&count), ResultOk);
   EXPECT_EQ(count, 2);
   EventGroup group;
   ASSERT_EQ(project.getGroupByIndex(1, false, &group), ResultOk);
   const char* name = nullptr;
   ASSERT_EQ(group.getInfo(nullptr, &name), ResultOk);
   EXPECT_STREQ(name, "music");
   EXPECT_EQ(project.getGroupByIndex(2, false, &group), ResultInvalidParam);
   EXPECT_FALSE(group);
   EXPECT_EQ(system.getGroup("test/sfx", false, &group), ResultOk);
   // A path starts with the project's name, so the group's own name is not enough; a path that
   // goes on to an event finds no group either.
   EXPECT_EQ(system.getGroup("sfx", false, &group), ResultEventNotFound);
   EXPECT_EQ(system.getGroup("test/sfx/click", false, &group), ResultEventNotFound);
}
