// The output device through SDL's silent "dummy" driver (a real audio
// thread, no sound card): the fill callback runs, and the layer's events
// play through the mixer while it is open; without a device they play silently.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "audio/fmodEvent.h"
#include "audio/soundLayerControls.h"
#include "platform/platform.h"
#include "platform/platformAudio.h"
#include "support/audioTestSupport.h"
#include "support/testSupport.h"

using namespace FMOD;

namespace
{
/// SDL offers its dummy driver only when the environment asks for it.
void useDummyDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

// The fill callback: writes silence to all interleaved samples (512 frames of 2 channels are 1024
// values) and adds the frames to the counter behind user. The counter is atomic because the audio
// thread adds while the test reads.
void countFrames(void* user, S16* samples, U32 frames, U32 channels)
{
   for (U32 i = 0; i < frames * channels; i++)
      samples[i] = 0;
   static_cast<std::atomic<U32>*>(user)->fetch_add(frames);
}

// Polls every 10 ms and returns at the first filled buffer; after about 5 seconds without one it
// gives up, so a dead driver fails the test instead of hanging it.
bool waitFor(const std::atomic<U32>& frames)
{
   for (U32 waited = 0; waited < 5000 && frames.load() == 0; waited += 10)
      Platform::sleep(10);
   return frames.load() > 0;
}
} // namespace

TEST(AudioDevice, TheDriverPullsSamplesOnItsOwnThreadUntilClosed)
{
   useDummyDriver();
   std::atomic<U32> frames{0};
   PlatformAudio::Format format;
   format.rate = 22050;
   // Deliberately no power of two: open writes the format it really got back into the struct, here
   // 512 for the 600 asked.
   format.bufferFrames = 600;
   char error[256] = "";
   ASSERT_TRUE(PlatformAudio::open("dummy", format, countFrames, &frames, error, sizeof(error))) << error;
   EXPECT_TRUE(PlatformAudio::isOpen());
   EXPECT_EQ(format.rate, 22050u);
   EXPECT_EQ(format.bufferFrames, 512u) << "a power of two";
   EXPECT_TRUE(waitFor(frames));
   // The refused second open must leave the first one running; it is closed only further down.
   EXPECT_FALSE(PlatformAudio::open("dummy", format, countFrames, &frames, error, sizeof(error)));
   EXPECT_STREQ(error, "an output is open already");
   // Taken while the audio thread is filling buffers: the pair has to return without a deadlock.
   PlatformAudio::lock();
   PlatformAudio::unlock();
   PlatformAudio::close();
   EXPECT_FALSE(PlatformAudio::isOpen());
   // Closing with nothing open must do no harm.
   PlatformAudio::close();
}

TEST(AudioDevice, ADriverThatIsNotThereFails)
{
   std::atomic<U32> frames{0};
   PlatformAudio::Format format;
   char error[256] = "";
   EXPECT_FALSE(PlatformAudio::open("nosuchdriver", format, countFrames, &frames, error, sizeof(error)));
   EXPECT_STRNE(error, "");
   EXPECT_FALSE(PlatformAudio::isOpen());
}

TEST(AudioDevice, EventsPlayTheirSoundsThroughAnOpenDeviceAndSilentlyWithoutOne)
{
   useDummyDriver();
   testSupport::AudioSession session("");
   session.writeMediaFile("device.fev", std::string("soundproject 1\nproject device\nevent sfx/tone sound=tone.wav\n"));
   session.writeMediaFile("tone.wav", testSupport::toneWav(440, 2000));
   // The same steps run with an output that opens the device and with one that does not, so both
   // passes must agree on everything except the console line and the channel count.
   for (const OutputType output : {OutputAutodetect, OutputESD})
   {
      SCOPED_TRACE(output);
      layerControls().openDevice = true;
      testSupport::ConsoleCapture console;
      EventSystem system;
      System mixer;
      ASSERT_EQ(FMOD_EventSystem_Create(&system), ResultOk);
      ASSERT_EQ(system.getSystemObject(&mixer), ResultOk);
      ASSERT_EQ(mixer.setOutput(output), ResultOk);
      ASSERT_EQ(system.init(16, InitNormal, nullptr, 0), ResultOk) << "init succeeds either way";
      ASSERT_EQ(system.setMediaPath(session.mediaFolder().c_str()), ResultOk);
      ASSERT_EQ(system.load("device.fev", nullptr, nullptr), ResultOk);
      const bool opened = output == OutputAutodetect;
      EXPECT_EQ(console.mentions("Sound: output open at 48000 Hz, 2 channels."), opened) << console.joined();
      EXPECT_EQ(console.mentions("Sound: no output device ("), !opened) << console.joined();

      Event tone;
      ASSERT_EQ(system.getEvent("device/sfx/tone", EventDefault, &tone), ResultOk);
      ASSERT_EQ(tone.start(), ResultOk);
      FMOD_EVENT_INFO info;
      ASSERT_EQ(tone.getInfo(nullptr, nullptr, &info), ResultOk);
      EXPECT_EQ(info.instancesactive, 1);
      // Without a device the event still counts as an active instance, but no mixer channel plays
      // for it.
      EXPECT_EQ(info.channelsplaying, opened ? 1 : 0);
      // The length comes from the 2000 ms tone file and is known with or without a device.
      EXPECT_EQ(info.lengthms, 2000);
      ASSERT_EQ(tone.setVolume(0.5f), ResultOk);
      ASSERT_EQ(tone.stop(), ResultOk);
      ASSERT_EQ(tone.getInfo(nullptr, nullptr, &info), ResultOk);
      EXPECT_EQ(info.channelsplaying, 0);
      // Releasing the system must also close the output, or the next pass would start with one
      // already open.
      ASSERT_EQ(system.release(), ResultOk);
      EXPECT_FALSE(PlatformAudio::isOpen());
   }
}
