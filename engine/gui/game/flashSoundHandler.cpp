/*
 * Keeps the movies' sounds in a fixed table where create_sound fills the first empty slot,
 * play_sound stores the channel beside the sound, and delete_sound empties both. The stream state
 * is static and so shared by all handlers; it is set in two plays, first the marker and then the
 * real handle. The two free functions at the end give the player its clocks and its number
 * parsing.
 */
#include "gui/game/flashSoundHandler.h"

#include <cstdlib>

#include "audio/fmodManager.h"
#include "platform/platform.h"

namespace gameswf
{
S32 FMOD_sound_handler::streamSoundId = -1;
bool FMOD_sound_handler::nextIsStream = false;
bool FMOD_sound_handler::streamPlaying = false;
bool FMOD_sound_handler::streamStarted = false;

namespace
{
bool audioOff() { return gAudioPreferences.noAudio; }

// Works on the static flag alone, so no handler has to be passed through the callback's arguments.
FMOD::Result streamEnded(FMOD::Channel, FMOD::ChannelCallbackType, void*, void*)
{
   FMOD_sound_handler::streamPlaying = false;
   return FMOD::ResultOk;
}

/// An answer about a handle that has gone stale (a channel that ended, a
/// system shut down) is expected, not an error.
void check(FMOD::Result result) { FMODErrCheck(result, result != FMOD::ResultInvalidHandle); }
} // namespace

// Restores the starting values only; a channel that is playing goes on playing.
void FMOD_sound_handler::reset_stream_state()
{
   streamSoundId = -1;
   nextIsStream = false;
   streamPlaying = false;
   streamStarted = false;
}

FMOD_sound_handler::FMOD_sound_handler() : m_system(gFMODManager.getLowLevelSystem()) {}

FMOD_sound_handler::~FMOD_sound_handler()
{
   // Without a system create_sound refuses every request, so there is nothing to release.
   if (!m_system)
      return;
   for (FMOD::Sound& sound : m_sounds)
      if (sound)
         check(sound.release());
}

S32 FMOD_sound_handler::create_sound(void* data, S32 data_bytes, S32, format_type format, S32 sample_rate,
                                     bool stereo)
{
   // The -1 fails valid(), so later calls made with it do nothing.
   if (audioOff() || !m_system || !data || data_bytes <= 0)
      return -1;
   const bool pcm = format == FORMAT_NATIVE16;
   if (!pcm && format != FORMAT_MP3)
      return -1;
   FMOD::CREATESOUNDEXINFO info;
   info.cbsize = sizeof(info);
   info.length = U32(data_bytes);
   info.fileoffset = 0;
   // Raw PCM has no header, so the channel count, rate and format have to be given here.
   info.numchannels = stereo ? 2 : 1;
   info.defaultfrequency = sample_rate;
   info.format = pcm ? FMOD::FormatPCM16 : FMOD::FormatMPEG;
   info.suggestedsoundtype = pcm ? FMOD::SoundTypeUnknown : FMOD::SoundTypeMPEG;
   // MP3 data stays compressed in memory and is decoded as it plays, while PCM is opened raw.
   const U32 mode = pcm ? FMOD::ModeOpenMemory | FMOD::ModeOpenRaw : FMOD::ModeOpenMemory | FMOD::ModeCreateCompressedSample;
   FMOD::Sound sound;
   FMODErrCheck(m_system.createSound(static_cast<const char*>(data), mode, &info, &sound));
   if (!sound)
      return -1;
   // Deleted handles are used again: with slots 0, 1 and 2 filled and 1 deleted, the next sound
   // gets 1.
   for (S32 slot = 0; slot < SoundSlots; slot++)
      if (!m_sounds[slot])
      {
         m_sounds[slot] = sound;
         return slot;
      }
   // All slots are taken, so the new sound is released here, as no handle would ever reach it.
   check(sound.release());
   return -1;
}

void FMOD_sound_handler::append_sound(S32, void*, S32) {}

void FMOD_sound_handler::play_sound(S32 handle, S32 loop_count)
{
   if (audioOff())
      return;
   // Tested before valid(), because the marker is a signal and not a slot.
   if (handle == STREAM_MARKER)
   {
      nextIsStream = true;
      return;
   }
   if (nextIsStream)
   {
      streamSoundId = handle;
      nextIsStream = false;
      streamStarted = true;
   }
   if (!valid(handle) || !m_sounds[handle])
      return;
   FMOD::Channel channel;
   FMODErrCheck(m_system.playSound(FMOD::ChannelFree, m_sounds[handle], false, &channel));
   m_channels[handle] = channel;
   if (!channel)
      return;
   FMODErrCheck(channel.setLoopCount(loop_count));
   if (handle == streamSoundId)
   {
      streamPlaying = true;
      // The match is by handle, so playing the stream's sound again without the marker still
      // counts as the stream.
      FMODErrCheck(channel.setCallback(FMOD::ChannelCallbackEnd, streamEnded, 0));
   }
}

void FMOD_sound_handler::set_volume(S32 handle, S32 volume)
{
   if (audioOff() || !valid(handle) || !m_channels[handle])
      return;
   check(m_channels[handle].setVolume(F32(volume) / 100.0f));
}

// Does no range check of its own; callers must test valid() first.
void FMOD_sound_handler::stop_channel(S32 handle)
{
   if (m_channels[handle])
      check(m_channels[handle].stop());
}

void FMOD_sound_handler::stop_sound(S32 handle)
{
   if (audioOff() || !valid(handle))
      return;
   stop_channel(handle);
   if (handle == streamSoundId)
      streamPlaying = false;
}

void FMOD_sound_handler::delete_sound(S32 handle)
{
   if (audioOff() || !valid(handle) || !m_system || !m_sounds[handle])
      return;
   // The channel is stopped before its sound is released, so it is not left playing freed data.
   stop_channel(handle);
   m_channels[handle].clear();
   if (handle == streamSoundId)
      streamPlaying = false;
   check(m_sounds[handle].release());
   m_sounds[handle].clear();
}

S32 FMOD_sound_handler::get_stream_position()
{
   if (audioOff() || !valid(streamSoundId) || !m_channels[streamSoundId])
      return 0;
   U32 ms = 0;
   check(m_channels[streamSoundId].getPosition(&ms, FMOD::TimeUnitMS));
   return S32(ms);
}

void FMOD_sound_handler::stop_all_sounds()
{
   for (S32 handle = 0; handle < SoundSlots; handle++)
      stop_sound(handle);
}

void FMOD_sound_handler::delete_all_sounds()
{
   for (S32 handle = 0; handle < SoundSlots; handle++)
      delete_sound(handle);
}

// ---- the clock and numbers ------------------------------------------------------------------------

clock_hooks engine_clock_hooks()
{
   clock_hooks hooks;
   hooks.get_ticks_ms = []() { return Platform::getVirtualMilliseconds(); };
   hooks.get_ticks_s = []() { return F64(Platform::getVirtualMilliseconds()) * 0.001; };
   // A negative wait becomes 0; cast directly to U32, -1 would be a sleep of 4294967295 ms.
   hooks.sleep = [](S32 ms) { Platform::sleep(U32(ms > 0 ? ms : 0)); };
   hooks.get_profile_ticks = []() { return U64(Platform::getRealMilliseconds()); };
   hooks.profile_ticks_to_seconds = [](U64 ticks) { return F64(ticks) * 0.001; };
   return hooks;
}

bool engine_string_to_number(const char* text, F64* result)
{
   if (!text || !result)
      return false;
   char* end = nullptr;
   const F64 decimal = std::strtod(text, &end);
   // Decimal wins when both readings fit: "12e4" gives 120000. In "12e4ff" the parse stops at the
   // first f, so the text goes on to the hexadecimal test.
   if (*end == 0)
   {
      *result = decimal;
      return true;
   }
   if (dIsHexString(text))
   {
      *result = F64(U32(dAtoiHex(text)));
      return true;
   }
   return false;
}
} // namespace gameswf
