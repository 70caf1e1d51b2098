// The sound-event layer's low-level surface: sounds made from memory,
// channels with their loop counts, positions and end callbacks (run inside
// update), and the sounds and channels gone stale.
#include <gtest/gtest.h>

#include <vector>

#include "audio/fmodEvent.h"
#include "support/audioTestSupport.h"
#include "support/testSupport.h"

using namespace FMOD;

namespace
{
// A global, because the end callback is a plain function and is registered without a pointer to
// the test.
std::vector<U32> gEndedChannels;

// Records the handle's value in the order the ends are reported, so tests can check which channel
// ended and how often.
Result recordChannelEnd(Channel channel, ChannelCallbackType type, void*, void*)
{
   EXPECT_EQ(type, ChannelCallbackEnd);
   gEndedChannels.push_back(channel.value());
   return ResultOk;
}

// Works on the layer directly, without FMODManager. Time moves only when a test advances the
// session, so positions and ends can be checked to the millisecond.
class SoundChannelsTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      gEndedChannels.clear();
      ASSERT_EQ(FMOD_EventSystem_Create(&events), ResultOk);
      ASSERT_EQ(events.init(64, Init3DRightHanded, nullptr, 0), ResultOk);
      ASSERT_EQ(events.getSystemObject(&system), ResultOk);
   }
   // The result is not checked, because a test may already have released the system itself.
   void TearDown() override { events.release(); }

   /// A mono sound of ms milliseconds at 1000 Hz (one sample a millisecond).
   Sound makeSound(U32 ms, U32 mode = ModeOpenMemory | ModeOpenRaw, SoundFormat format = FormatPCM16)
   {
      // The buffer is a member so that it outlives this call. The next makeSound overwrites it, so
      // no test may count on an older sound's samples.
      samples.assign(ms, 1000);
      CREATESOUNDEXINFO info;
      info.cbsize = sizeof(info);
      // The length is in bytes, two for each 16-bit sample: 250 ms gives 250 samples and 500
      // bytes.
      info.length = ms * 2;
      info.numchannels = 1;
      info.defaultfrequency = 1000;
      info.format = format;
      Sound sound;
      // The result is kept in "last" instead of being asserted, since the format test also makes
      // sounds that must be refused.
      last = system.createSound(reinterpret_cast<const char*>(samples.data()), mode, &info, &sound);
      return sound;
   }
   Channel play(Sound sound)
   {
      Channel channel;
      EXPECT_EQ(system.playSound(ChannelFree, sound, false, &channel), ResultOk);
      EXPECT_EQ(channel.setCallback(ChannelCallbackEnd, recordChannelEnd, 0), ResultOk);
      return channel;
   }
   // Both steps are needed: the clock decides which channels are due, but their callbacks run only
   // in update. With 0 ms it is a bare update.
   void after(U32 ms)
   {
      session.advance(ms);
      ASSERT_EQ(events.update(), ResultOk);
   }
   S32 channelsPlaying()
   {
      // Starts at -1 so that a call that writes nothing cannot pass for zero channels.
      S32 count = -1;
      EXPECT_EQ(system.getChannelsPlaying(&count), ResultOk);
      return count;
   }

   testSupport::AudioSession session{""};
   EventSystem events;
   System system;
   std::vector<S16> samples;
   Result last = ResultOk;
};

TEST_F(SoundChannelsTest, OnlyRaw16BitSoundsInMemoryAreMade)
{
   struct Case
   {
      const char* what;
      U32 mode;
      SoundFormat format;
      Result result;
   };
   const Case cases[] = {
      {"PCM16 from memory", ModeOpenMemory | ModeOpenRaw, FormatPCM16, ResultOk},
      {"MPEG", ModeOpenMemory | ModeCreateCompressedSample, FormatMPEG, ResultFormat},
      {"not from memory", ModeOpenRaw, FormatPCM16, ResultInvalidParam},
      {"8-bit samples", ModeOpenMemory | ModeOpenRaw, FormatPCM8, ResultInvalidParam},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      const Sound sound = makeSound(100, c.mode, c.format);
      EXPECT_EQ(last, c.result);
      EXPECT_EQ(bool(sound), c.result == ResultOk);
   }
   CREATESOUNDEXINFO shortRecord;
   // The mode is one accepted in the table above, but a record size other than the structure's own
   // is refused.
   shortRecord.cbsize = 100;
   Sound sound;
   EXPECT_EQ(system.createSound("", ModeOpenMemory | ModeOpenRaw, &shortRecord, &sound), ResultInvalidParam);
   U32 length = 0;
   EXPECT_EQ(makeSound(250).getLength(&length, TimeUnitMS), ResultOk);
   EXPECT_EQ(length, 250u);
}

TEST_F(SoundChannelsTest, AChannelPlaysItsLoopsThenItsEndCallbackRunsInUpdate)
{
   struct Case
   {
      // Counts the repeats after the first play, so 2 loops of a 100 ms sound end after 3 * 100 =
      // 300 ms.
      S32 loops;
      U32 endsAfter;
   };
   for (const Case& c : {Case{0, 100}, Case{2, 300}})
   {
      SCOPED_TRACE(c.loops);
      gEndedChannels.clear();
      const Channel channel = play(makeSound(100));
      ASSERT_EQ(channel.setLoopCount(c.loops), ResultOk);
      // Stops one millisecond short of the end, at 99 or 299 ms. Position restarts with each loop,
      // and 299 - 200 is 99 again, so both rows expect the same value.
      after(c.endsAfter - 1);
      U32 position = 0;
      EXPECT_EQ(channel.getPosition(&position, TimeUnitMS), ResultOk);
      EXPECT_EQ(position, 99u) << "the position is inside the loop now playing";
      EXPECT_EQ(channelsPlaying(), 1);
      EXPECT_TRUE(gEndedChannels.empty());
      after(1);
      EXPECT_EQ(gEndedChannels, std::vector<U32>{channel.value()});
      EXPECT_EQ(channelsPlaying(), 0);
      EXPECT_EQ(channel.getPosition(&position, TimeUnitMS), ResultInvalidHandle) << "an ended channel goes stale";
   }
}

TEST_F(SoundChannelsTest, StoppingAChannelEndsItAtTheNextUpdateAndReleasingItsSoundStopsIt)
{
   const Sound sound = makeSound(1000);
   const Channel stopped = play(sound);
   const Channel looping = play(sound);
   ASSERT_EQ(looping.setLoopCount(-1), ResultOk);
   ASSERT_EQ(stopped.stop(), ResultOk);
   // Starts as true, so the false below must have been written by the call.
   bool playing = true;
   EXPECT_EQ(stopped.isPlaying(&playing), ResultOk);
   EXPECT_FALSE(playing);
   // stop() takes effect at once, yet the handle stays valid and the callback waits for this
   // update, which needs no time to pass.
   after(0);
   EXPECT_EQ(gEndedChannels, std::vector<U32>{stopped.value()});
   // 60000 ms is 60 times the sound's length, and a loop count of -1 still does not run out.
   after(60000);
   EXPECT_EQ(channelsPlaying(), 1) << "a channel that loops for ever plays on";
   EXPECT_EQ(sound.release(), ResultOk);
   EXPECT_EQ(channelsPlaying(), 0);
   EXPECT_EQ(looping.stop(), ResultInvalidHandle);
   EXPECT_EQ(gEndedChannels.size(), 1u) << "a released sound's channels end without their callbacks";
   Channel channel;
   EXPECT_EQ(system.playSound(ChannelFree, sound, false, &channel), ResultInvalidHandle);
}

TEST_F(SoundChannelsTest, APausedChannelKeepsItsTimeAndItsVolumeIsClamped)
{
   const Channel channel = play(makeSound(100));
   after(40);
   ASSERT_EQ(channel.setPaused(true), ResultOk);
   // Had the pause not held the clock, the channel would stand at 540 ms, well past its 100 ms
   // end, and its handle would be stale.
   after(500);
   ASSERT_EQ(channel.setPaused(false), ResultOk);
   U32 position = 0;
   EXPECT_EQ(channel.getPosition(&position, TimeUnitMS), ResultOk);
   EXPECT_EQ(position, 40u);
   for (F32 volume : {-1.0f, 0.25f, 4.0f})
   {
      F32 got = -1;
      ASSERT_EQ(channel.setVolume(volume), ResultOk);
      ASSERT_EQ(channel.getVolume(&got), ResultOk);
      // The range is 0 to 1: -1 becomes 0, 0.25 is kept and 4 becomes 1.
      EXPECT_FLOAT_EQ(got, volume < 0 ? 0.0f : (volume > 1 ? 1.0f : volume));
   }
}

TEST_F(SoundChannelsTest, AnEndCallbackMayReleaseTheWholeSystem)
{
   // Static, because a lambda passed as a plain function pointer cannot capture the fixture. It is
   // assigned separately, since an initialiser would run only once and keep an old fixture's
   // address if the test were repeated.
   static EventSystem* gSystem = nullptr;
   gSystem = &events;
   const Channel channel = play(makeSound(10));
   ASSERT_EQ(channel.setCallback(ChannelCallbackEnd,
                                 [](Channel, ChannelCallbackType, void*, void*) {
                                    gSystem->release();
                                    return ResultOk;
                                 },
                                 0),
             ResultOk);
   // A second channel due in the same update, so update may still have an end to handle when the
   // callback has released everything. It must not go on using the channels after that.
   play(makeSound(10));
   session.advance(20);
   EXPECT_EQ(events.update(), ResultOk);
   S32 count = 0;
   EXPECT_EQ(system.getChannelsPlaying(&count), ResultInvalidHandle);
}
} // namespace
