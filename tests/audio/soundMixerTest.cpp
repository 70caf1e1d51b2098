// The software mixer: gains and sums, resampling, ends and loops, pauses,
// and voice ids that go stale.
#include <gtest/gtest.h>

#include <vector>

#include "audio/soundMixer.h"

namespace
{
// The sample is given a pointer into data, so the vector must live as long as the mixer may read
// from it.
SoundSample monoSample(const std::vector<S16>& data, U32 rate)
{
   return SoundSample{rate, 1, U32(data.size()), data.data()};
}

std::vector<S16> mix(SoundMixer& mixer, U32 frames, U32 channels = 2)
{
   // Filled with 12345, so a sample that mix leaves unwritten shows up; silence has to be written
   // as zeros.
   std::vector<S16> out(frames * channels, 12345);
   mixer.mix(out.data(), frames, channels);
   return out;
}
} // namespace

TEST(SoundMixer, VoicesAreScaledSummedAndClipped)
{
   const std::vector<S16> a = {1000, -2000, 30000}, b = {500, 500, 30000};
   const SoundSample sa = monoSample(a, 8000), sb = monoSample(b, 8000);
   SoundMixer mixer;
   mixer.setOutputRate(8000);
   ASSERT_NE(mixer.play(sa, 0.5f, false, false), 0u);
   ASSERT_NE(mixer.play(sb, 1.0f, false, false), 0u);
   // Frame by frame: 1000 * 0.5 + 500 = 1000, -2000 * 0.5 + 500 = -500, and 30000 * 0.5 + 30000 =
   // 45000, clipped to 32767. Each mono value appears on both sides.
   EXPECT_EQ(mix(mixer, 3), (std::vector<S16>{1000, 1000, -500, -500, 32767, 32767}));
   // Both ended with their samples: silence follows.
   EXPECT_EQ(mix(mixer, 2), (std::vector<S16>{0, 0, 0, 0}));
   EXPECT_EQ(mixer.playingCount(), 0u);
}

TEST(SoundMixer, StereoKeepsItsSidesAndMonoOutputAveragesThem)
{
   const std::vector<S16> data = {1000, -1000, 400, 800};
   const SoundSample stereo{8000, 2, 2, data.data()};
   SoundMixer mixer;
   mixer.setOutputRate(8000);
   mixer.play(stereo, 1.0f, false, false);
   EXPECT_EQ(mix(mixer, 1), (std::vector<S16>{1000, -1000}));
   // The second frame is 400 and 800, averaged to 600 for the one channel.
   EXPECT_EQ(mix(mixer, 1, 1), (std::vector<S16>{600}));
}

TEST(SoundMixer, ResamplesLinearlyToTheOutputRate)
{
   const std::vector<S16> data = {0, 1000, 2000, 3000};
   const SoundSample s = monoSample(data, 4000);
   SoundMixer mixer;
   mixer.setOutputRate(8000);
   mixer.play(s, 1.0f, false, false);
   const std::vector<S16> out = mix(mixer, 8, 1);
   // The position moves 4000 / 8000 = half a sample per output frame, so 500 lies midway between 0
   // and 1000. The last frame, at 3.5, has no next sample and repeats 3000.
   EXPECT_EQ(out, (std::vector<S16>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000}));
}

TEST(SoundMixer, LoopsWrapAndPausesHoldThePlace)
{
   const std::vector<S16> data = {100, 200, 300};
   const SoundSample s = monoSample(data, 8000);
   SoundMixer mixer;
   mixer.setOutputRate(8000);
   const U32 voice = mixer.play(s, 1.0f, true, false);
   EXPECT_EQ(mix(mixer, 4, 1), (std::vector<S16>{100, 200, 300, 100}));
   mixer.setPaused(voice, true);
   EXPECT_EQ(mix(mixer, 2, 1), (std::vector<S16>{0, 0}));
   mixer.setPaused(voice, false);
   mixer.setGain(voice, 2.0f);
   // The loop had wrapped and given 100, so 200 and 300 come next, doubled by the new gain; the
   // two paused frames did not move the place.
   EXPECT_EQ(mix(mixer, 2, 1), (std::vector<S16>{400, 600}));
   EXPECT_TRUE(mixer.isPlaying(voice));
   mixer.stopSample(s);
   EXPECT_FALSE(mixer.isPlaying(voice));
}

TEST(SoundMixer, ALoopCountPlaysTheSampleThatManyMoreTimes)
{
   const std::vector<S16> data = {100, 200};
   const SoundSample s = monoSample(data, 8000);
   SoundMixer mixer;
   mixer.setOutputRate(8000);
   const U32 voice = mixer.play(s, 1.0f, false, false);
   mixer.setLoopCount(voice, 2);
   // Two more times makes three runs of two samples, then silence.
   EXPECT_EQ(mix(mixer, 8, 1), (std::vector<S16>{100, 200, 100, 200, 100, 200, 0, 0}));
   EXPECT_FALSE(mixer.isPlaying(voice));
}

TEST(SoundMixer, AnOldVoiceIdNoLongerReachesTheVoice)
{
   const std::vector<S16> data = {100, 100, 100, 100};
   const SoundSample s = monoSample(data, 8000);
   SoundMixer mixer;
   mixer.setOutputRate(8000);
   mixer.setVoiceLimit(1);
   const U32 first = mixer.play(s, 1.0f, true, false);
   EXPECT_EQ(mixer.play(s, 1.0f, true, false), 0u) << "one voice only";
   mixer.stop(first);
   const U32 second = mixer.play(s, 1.0f, true, false);
   ASSERT_NE(second, 0u);
   EXPECT_NE(second, first);
   // These calls use the old id. Had they reached the new voice, it would have stopped, or the mix
   // below would give 0 and not 100.
   mixer.stop(first);
   mixer.setGain(first, 0.0f);
   EXPECT_TRUE(mixer.isPlaying(second));
   EXPECT_EQ(mix(mixer, 1, 1), (std::vector<S16>{100}));
   EXPECT_EQ(mixer.play(SoundSample{}, 1.0f, false, false), 0u) << "an empty sample plays nothing";
}
