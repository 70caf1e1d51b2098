// The movie player's sound, clock and text-to-number hooks on the engine.
//
// FMOD_sound_handler plays the movies' sounds through the audio layer's
// low-level system: a handle is a slot 0..31 holding a sound made from
// memory and the channel it last played on. The movie's sound stream is
// marked by playing sound_handler::STREAM_MARKER: the next sound played is
// the stream, whose end (a channel callback, inside the audio update) only
// clears a flag. While audio is off ("quorl::noAudio") every operation does
// nothing and create answers -1; every layer result goes to FMODErrCheck.
//
// The clock: scripts time against the game's virtual clock (so movie timers
// stand still with the game); profiling uses real time. Text becomes a
// number as a whole decimal text, else as hexadecimal digits ("12e4ff").
#pragma once

#include "audio/fmodEvent.h"
#include "swf/gameswf.h"

namespace gameswf
{
class FMOD_sound_handler : public sound_handler
{
public:
   static constexpr S32 SoundSlots = 32;

   /// The handler over the audio layer's low-level system as it is now (none when audio is not set up).
   FMOD_sound_handler();
   /// Releases every sound still held.
   ~FMOD_sound_handler() override;

   S32 create_sound(void* data, S32 data_bytes, S32 sample_count, format_type format, S32 sample_rate,
                    bool stereo) override;
   /// Sounds are made whole: appends are ignored.
   void append_sound(S32 sound_handle, void* data, S32 data_bytes) override;
   void play_sound(S32 sound_handle, S32 loop_count) override;
   /// Sets the gain of the sound's channel (volume 0..100).
   void set_volume(S32 sound_handle, S32 volume) override;
   void stop_sound(S32 sound_handle) override;
   void delete_sound(S32 sound_handle) override;
   S32 get_stream_position() override;
   void stop_all_sounds() override;
   void delete_all_sounds() override;

   FMOD::Sound sound_at(S32 handle) const { return valid(handle) ? m_sounds[handle] : FMOD::Sound(); }
   FMOD::Channel channel_at(S32 handle) const { return valid(handle) ? m_channels[handle] : FMOD::Channel(); }

   /// The stream's state, one for the program.
   static S32 streamSoundId;
   static bool nextIsStream;
   static bool streamPlaying;
   static bool streamStarted;
   static void reset_stream_state();

private:
   static bool valid(S32 handle) { return handle >= 0 && handle < SoundSlots; }
   /// Stops the handle's channel (a channel that has ended is no error).
   void stop_channel(S32 handle);

   FMOD::System m_system;
   FMOD::Sound m_sounds[SoundSlots];
   FMOD::Channel m_channels[SoundSlots];
};

/// The player's clock on the engine's clocks.
clock_hooks engine_clock_hooks();
/// A whole decimal text, else hexadecimal digits after an optional "0x"; false otherwise.
bool engine_string_to_number(const char* text, F64* result);
} // namespace gameswf
