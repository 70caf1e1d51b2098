// The software mixer behind the sound-event layer's output: voices that play
// 16-bit samples at their own rate, resampled linearly to the output rate
// and summed with a gain each.
//
// Rules: mix() runs on the output's thread; every other operation runs on the
// main thread and is made while the owner holds the output lock, so mix()
// never sees a voice half changed. A voice id (never 0) names one playing of
// a voice; once the voice plays something else, calls with the old id do
// nothing. Nothing here allocates.
#pragma once

#include "platform/types.h"

struct SoundSample
{
   U32 rate = 0;
   U16 channels = 0;
   U32 frames = 0;
   /// frames × channels interleaved samples, owned by whoever made the sample.
   const S16* data = nullptr;
};

class SoundMixer
{
public:
   static constexpr U32 MaxVoices = 256;

   void setOutputRate(U32 rate) { mOutputRate = rate ? rate : 1; }
   /// At most MaxVoices.
   void setVoiceLimit(U32 count) { mVoiceLimit = count < MaxVoices ? count : MaxVoices; }

   /// Starts a voice; 0 when every voice is busy or the sample is empty.
   U32 play(const SoundSample& sample, F32 gain, bool loop, bool paused);
   void stop(U32 voice);
   void setGain(U32 voice, F32 gain);
   void setPaused(U32 voice, bool paused);
   /// -1 loops for ever, 0 plays to the end, n plays n more times from the start.
   void setLoopCount(U32 voice, S32 count);
   /// Still playing (a non-looping voice ends at the end of its sample).
   bool isPlaying(U32 voice) const;
   /// Stops every voice that plays the sample.
   void stopSample(const SoundSample& sample);
   void stopAll();
   U32 playingCount() const;

   /// Fills frameCount frames of 1 or 2 interleaved channels.
   void mix(S16* out, U32 frameCount, U32 channels);

private:
   struct Voice
   {
      const SoundSample* sample = nullptr;
      U32 serial = 0;
      bool active = false;
      bool loop = false;
      /// Plays left after this one while loop is set; -1 for ever.
      S32 loopsLeft = -1;
      bool paused = false;
      F32 gain = 1.0f;
      /// Frames, 32.32 fixed point.
      U64 position = 0;
      U64 step = 0;
   };

   Voice* find(U32 voice);
   const Voice* find(U32 voice) const;
   /// Adds the voice's next frames to the stereo sums.
   void mixVoice(Voice& voice, F32* sums, U32 frameCount);

   Voice mVoices[MaxVoices];
   U32 mVoiceLimit = MaxVoices;
   U32 mOutputRate = 48000;
   U32 mNextSerial = 1;
};
