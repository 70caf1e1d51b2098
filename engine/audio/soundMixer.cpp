/*
 * Mixes a fixed array of voices into interleaved 16-bit output, resampling by linear
 * interpolation. play claims a free voice and returns an id, which the other per-voice controls
 * resolve through find, so a stale id changes nothing. mix sums the active, unpaused voices chunk
 * by chunk, and mixVoice frees a voice that has run out. A voice keeps only a pointer to its
 * sample, so stopSample must come before the sample goes. Nothing here locks; callers on different
 * threads must serialise their calls.
 */
#include "audio/soundMixer.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr U32 IndexBits = 8;
constexpr U32 IndexMask = (1u << IndexBits) - 1;
constexpr U32 ChunkFrames = 256;

// Index 3 with serial 5 gives 5 << 8 | 3 = 1283. find splits it again, and once the slot is reused
// its new serial no longer matches.
inline U32 voiceId(U32 index, U32 serial) { return serial << IndexBits | index; }
} // namespace

static_assert(SoundMixer::MaxVoices <= IndexMask + 1, "voice indices must fit the id");

SoundMixer::Voice* SoundMixer::find(U32 voice)
{
   Voice& v = mVoices[voice & IndexMask];
   return voice && v.active && v.serial == voice >> IndexBits ? &v : nullptr;
}

const SoundMixer::Voice* SoundMixer::find(U32 voice) const { return const_cast<SoundMixer*>(this)->find(voice); }

U32 SoundMixer::play(const SoundSample& sample, F32 gain, bool loop, bool paused)
{
   // Zero frames would make mixVoice's modulo divide by zero, and a zero rate would give a step of
   // 0, a voice that never ends.
   if (!sample.data || !sample.frames || !sample.rate || sample.channels < 1 || sample.channels > 2)
      return 0;
   for (U32 i = 0; i < mVoiceLimit; i++)
   {
      Voice& v = mVoices[i];
      if (v.active)
         continue;
      v.sample = &sample;
      // Serials wrap within the id's 24 bits and skip 0.
      v.serial = mNextSerial;
      mNextSerial = (mNextSerial + 1) & (U32_MAX >> IndexBits);
      if (!mNextSerial)
         mNextSerial = 1;
      v.loop = loop;
      v.loopsLeft = -1;
      v.paused = paused;
      v.gain = gain;
      v.position = 0;
      // Frames in 32.32 fixed point: a 24000 Hz sample at 48000 Hz output steps 0x80000000, half a
      // frame.
      v.step = (U64(sample.rate) << 32) / mOutputRate;
      v.active = true;
      return voiceId(i, v.serial);
   }
   return 0;
}

void SoundMixer::stop(U32 voice)
{
   if (Voice* v = find(voice))
      v->active = false;
}

void SoundMixer::setGain(U32 voice, F32 gain)
{
   if (Voice* v = find(voice))
      v->gain = gain;
}

void SoundMixer::setPaused(U32 voice, bool paused)
{
   if (Voice* v = find(voice))
      v->paused = paused;
}

void SoundMixer::setLoopCount(U32 voice, S32 count)
{
   if (Voice* v = find(voice))
   {
      // Counts repeats, not plays: 2 gives three passes in all, a negative count loops until
      // stopped, and 0 lets the current pass finish.
      v->loop = count != 0;
      v->loopsLeft = count < 0 ? -1 : count;
   }
}

bool SoundMixer::isPlaying(U32 voice) const { return find(voice) != nullptr; }

void SoundMixer::stopSample(const SoundSample& sample)
{
   for (Voice& v : mVoices)
      if (v.sample == &sample)
         v.active = false;
}

void SoundMixer::stopAll()
{
   for (Voice& v : mVoices)
      v.active = false;
}

U32 SoundMixer::playingCount() const
{
   return U32(std::count_if(std::begin(mVoices), std::end(mVoices), [](const Voice& v) { return v.active; }));
}

void SoundMixer::mixVoice(Voice& voice, F32* sums, U32 frameCount)
{
   const SoundSample& s = *voice.sample;
   const U64 end = U64(s.frames) << 32;
   for (U32 i = 0; i < frameCount; i++)
   {
      if (voice.position >= end)
      {
         if (!voice.loop)
         {
            voice.active = false;
            return;
         }
         // The modulo keeps the overshoot past the end, so a loop stays in time.
         voice.position %= end;
         if (voice.loopsLeft > 0 && --voice.loopsLeft == 0)
            voice.loop = false;
      }
      const U32 frame = U32(voice.position >> 32);
      const F32 blend = F32(voice.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      // The frame after the last is the first again for a loop, else the last itself.
      const U32 next = frame + 1 < s.frames ? frame + 1 : (voice.loop ? 0 : frame);
      for (U32 c = 0; c < 2; c++)
      {
         const U32 channel = s.channels == 2 ? c : 0;
         const F32 a = s.data[frame * s.channels + channel];
         const F32 b = s.data[next * s.channels + channel];
         sums[2 * i + c] += (a + (b - a) * blend) * voice.gain;
      }
      voice.position += voice.step;
   }
}

void SoundMixer::mix(S16* out, U32 frameCount, U32 channels)
{
   // Summing in float lets loud voices exceed the 16-bit range until the final clamp; chunks bound
   // this stack buffer whatever frameCount is.
   F32 sums[ChunkFrames * 2];
   while (frameCount)
   {
      const U32 frames = std::min(frameCount, ChunkFrames);
      std::fill(sums, sums + frames * 2, 0.0f);
      for (Voice& v : mVoices)
         if (v.active && !v.paused)
            mixVoice(v, sums, frames);
      for (U32 i = 0; i < frames; i++)
      {
         const F32 left = sums[2 * i], right = sums[2 * i + 1];
         if (channels == 1)
            *out++ = S16(std::clamp((left + right) * 0.5f, -32768.0f, 32767.0f));
         else
         {
            *out++ = S16(std::clamp(left, -32768.0f, 32767.0f));
            *out++ = S16(std::clamp(right, -32768.0f, 32767.0f));
         }
      }
      frameCount -= frames;
   }
}
