// The sound-event layer's low-level surface: sounds made from 16-bit
// samples in memory and the channels that play them, timed like events
// (silently without an output device) and ended inside update.
#include <algorithm>
#include <cstring>

#include "audio/soundLayerControls.h"
#include "audio/soundLayerInternal.h"

namespace FMOD::detail
{
namespace
{
/// A sound of more than this many bytes is refused.
constexpr U32 MaxSoundBytes = 64u << 20;

F32 clampVolume(F32 volume) { return volume >= 0.0f ? (volume <= 1.0f ? volume : 1.0f) : 0.0f; }

/// Every play of the channel, in milliseconds; U32_MAX for ever.
U32 totalMs(const ChannelRec& channel)
{
   // setLoopCount lets through no negative count but -1, which means endless play.
   if (channel.loopCount < 0)
      return U32_MAX;
   // The loop count is the number of repeats after the first play: a 1500 ms sound with a count of
   // 2 lasts 1500 * 3 = 4500 ms. The product is taken in 64 bits because a long sound with a large
   // count passes 32 bits.
   const U64 total = U64(channel.sound->lengthMs) * (U64(channel.loopCount) + 1);
   // A finite total stops one short of U32_MAX, the value that stands for endless play.
   return total < U32_MAX ? U32(total) : U32_MAX - 1;
}

// Brings the channel's clock up to now. Call it before reading elapsedMs and before changing
// paused, because the time since the last tick is judged by the flags as they stand at the call.
void settle(ChannelRec& channel, U32 now)
{
   // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 10
   // gives 16.
   const U32 delta = now - channel.lastTickMs;
   // The tick moves on while paused too, so paused time is dropped instead of being added after
   // the channel resumes.
   channel.lastTickMs = now;
   // The sum stops at U32_MAX; wrapping round would make a long-running channel look newly
   // started.
   if (channel.playing && !channel.paused)
      channel.elapsedMs = delta > U32_MAX - channel.elapsedMs ? U32_MAX : channel.elapsedMs + delta;
}

// A voice of 0 means the channel has none, so a second call does nothing. The record itself stays.
void stopVoice(ChannelRec& channel)
{
   if (!channel.voice)
      return;
   MixerLock lock(*channel.mixer);
   channel.mixer->mixer.stop(channel.voice);
   channel.voice = 0;
}

ChannelRec* channelOf(Handle handle) { return lookup<ChannelRec>(handle, Kind::Channel); }
SoundRec* soundOf(Handle handle) { return lookup<SoundRec>(handle, Kind::Sound); }
// Null stands for both a stale handle and a system that is not initialised; playSound looks the
// handle up once more to tell them apart.
MixerRec* initialisedMixer(Handle handle)
{
   MixerRec* mixer = lookup<MixerRec>(handle, Kind::System);
   return mixer && mixer->owner->initialized ? mixer : nullptr;
}

// Stops the voice, retires the handle and destroys the record, without running the callback. The
// caller's pointer dangles afterwards, and so does any iterator into mixer.channels.
void forgetChannel(MixerRec& mixer, ChannelRec* channel)
{
   // The voice and the handle are both read from the record, so they must be dealt with before the
   // erase destroys it.
   stopVoice(*channel);
   layer().handles.remove(channel->handle);
   auto& channels = mixer.channels;
   channels.erase(std::remove_if(channels.begin(), channels.end(),
                                 [channel](const std::unique_ptr<ChannelRec>& c) { return c.get() == channel; }),
                  channels.end());
}
} // namespace

// Works in two passes: the first settles the clocks and collects the ended channels, the second
// removes them and runs their callbacks. Returns false once a callback has released the event
// system; the caller must not touch the mixer after that.
bool updateChannels(MixerRec& mixer, U32 systemHandle)
{
   const U32 now = layerMilliseconds();
   std::vector<U32> ended;
   for (auto& channel : mixer.channels)
   {
      settle(*channel, now);
      // The end is decided by the clock and not by the mixer, so channels end on time without a
      // device as well. One that Channel::stop cleared earlier is also collected below and gets
      // its callback here.
      if (channel->playing && channel->elapsedMs >= totalMs(*channel))
         channel->playing = false;
      if (!channel->playing)
         ended.push_back(channel->handle);
   }
   // Each callback may release sounds, channels or the whole system: look every handle up again.
   for (U32 handle : ended)
   {
      // An earlier callback may have released this channel's sound, and the channel with it.
      ChannelRec* channel = channelOf(Channel(handle));
      if (!channel)
         continue;
      // The callback and the mixer are copied out first, since forgetChannel destroys the record
      // that holds them.
      const ChannelCallback callback = channel->callback;
      MixerRec& owner = *channel->mixer;
      // The channel goes before its callback runs, so the handle passed on only tells the receiver
      // which channel ended.
      forgetChannel(owner, channel);
      if (callback)
         callback(Channel(handle), ChannelCallbackEnd, nullptr, nullptr);
      if (!lookup<EventSystemRec>(Handle(systemHandle), Kind::EventSystem))
         return false;
   }
   return true;
}

// Drops all channels and sounds without callbacks. Channels go first because each points to its
// sound and its voice plays that sound's samples.
void releaseChannels(MixerRec& mixer)
{
   HandleTable& handles = layer().handles;
   for (auto& channel : mixer.channels)
   {
      stopVoice(*channel);
      handles.remove(channel->handle);
   }
   mixer.channels.clear();
   for (auto& sound : mixer.sounds)
      handles.remove(sound->handle);
   mixer.sounds.clear();
}
} // namespace FMOD::detail

using namespace FMOD;
using namespace FMOD::detail;

// ---- the system's sounds and channels -------------------------------------------------------------

Result System::createSound(const char* nameOrData, U32 mode, CREATESOUNDEXINFO* info, Sound* sound) const
{
   if (Result r = enter("System::createSound", "%u, %s", mode, info ? "info" : "none"))
      return r;
   if (!sound)
      return ResultInvalidParam;
   // Cleared before the checks, so every failure below leaves the caller with an empty handle.
   sound->clear();
   MixerRec* mixer = lookup<MixerRec>(*this, Kind::System);
   if (!mixer)
      return ResultInvalidHandle;
   if (!mixer->owner->initialized)
      return ResultUninitialized;
   // Only sounds in memory are taken, so nameOrData is sample data here and not a file name. The
   // size check refuses a structure of another layout.
   if (!(mode & ModeOpenMemory) || !info || info->cbsize != S32(sizeof(CREATESOUNDEXINFO)) || !nameOrData)
      return ResultInvalidParam;
   // Compressed or non-raw data gets its own result, which lets a caller tell an unsupported
   // format from bad parameters.
   if (info->format == FormatMPEG || info->suggestedsoundtype == SoundTypeMPEG || !(mode & ModeOpenRaw))
      return ResultFormat;
   // The lower bound on the frequency also keeps the division for lengthMs below away from zero.
   if (info->format != FormatPCM16 || info->numchannels < 1 || info->numchannels > 2 ||
       info->defaultfrequency < S32(1000) || info->defaultfrequency > 192000 || info->length > MaxSoundBytes)
      return ResultInvalidParam;
   // One frame is a 16-bit sample for each channel, 4 bytes in stereo. An incomplete last frame is
   // dropped: 1003 stereo bytes give 250 frames, of which 1000 bytes are copied.
   const U32 frameBytes = U32(info->numchannels) * 2;
   const U32 frames = info->length / frameBytes;
   if (frames == 0)
      return ResultInvalidParam;
   auto rec = std::make_unique<SoundRec>();
   rec->mixer = mixer;
   rec->samples.bytes = size_t(frames) * frameBytes;
   rec->samples.storage = static_cast<S16*>(layerAlloc(rec->samples.bytes));
   if (!rec->samples.storage)
      return ResultNoMemory;
   // The samples are copied, so the sound does not depend on the caller's buffer after this call.
   std::memcpy(rec->samples.storage, nameOrData + info->fileoffset, rec->samples.bytes);
   rec->samples.sample = SoundSample{U32(info->defaultfrequency), U16(info->numchannels), frames, rec->samples.storage};
   // Rounded down: 22050 frames at 44100 Hz give 500 ms, and 10 frames give 0. getPosition
   // therefore has to allow for a length of 0.
   rec->lengthMs = U32(U64(frames) * 1000 / U32(info->defaultfrequency));
   rec->handle = layer().handles.add(Kind::Sound, rec.get());
   if (!rec->handle)
      return ResultNoMemory;
   *sound = Sound(rec->handle);
   // Moving the unique_ptr leaves the record at the same address, so the pointer given to the
   // handle table still holds.
   mixer->sounds.push_back(std::move(rec));
   return ResultOk;
}

Result System::playSound(ChannelIndex index, Sound sound, bool paused, Channel* channel) const
{
   if (Result r = enter("System::playSound", "%d, %u, %d", S32(index), sound.value(), paused))
      return r;
   if (!channel)
      return ResultInvalidParam;
   channel->clear();
   MixerRec* mixer = initialisedMixer(*this);
   SoundRec* played = soundOf(sound);
   // The second lookup separates a live but uninitialised system from a stale handle.
   if (!mixer)
      return lookup<MixerRec>(*this, Kind::System) ? ResultUninitialized : ResultInvalidHandle;
   // A sound plays only on the system that made it, and the caller cannot pick a channel: each
   // play makes a new record.
   if (!played || played->mixer != mixer || index != ChannelFree)
      return !played ? ResultInvalidHandle : ResultInvalidParam;
   auto rec = std::make_unique<ChannelRec>();
   rec->mixer = mixer;
   rec->sound = played;
   rec->paused = paused;
   // Time counts from here; the first settle adds only what has passed since.
   rec->lastTickMs = layerMilliseconds();
   rec->handle = layer().handles.add(Kind::Channel, rec.get());
   if (!rec->handle)
      return ResultNoMemory;
   // The mixer keeps the channel's voice with or without a device: without
   // one nothing mixes it and it goes with the channel.
   {
      // The voice starts without looping; setLoopCount passes a repeat count on later.
      MixerLock lock(*mixer);
      rec->voice = mixer->mixer.play(played->samples.sample, rec->volume, false, paused);
   }
   *channel = Channel(rec->handle);
   mixer->channels.push_back(std::move(rec));
   return ResultOk;
}

Result System::getChannelsPlaying(S32* channels) const
{
   if (Result r = enter("System::getChannelsPlaying", "%s", ""))
      return r;
   if (!channels)
      return ResultInvalidParam;
   *channels = 0;
   MixerRec* mixer = lookup<MixerRec>(*this, Kind::System);
   if (!mixer)
      return ResultInvalidHandle;
   // The clocks are not settled here, so a channel that has run out still counts until the next
   // update, although isPlaying already reports false for it.
   for (auto& channel : mixer->channels)
      if (channel->playing)
         (*channels)++;
   return ResultOk;
}

Result System::getVoicesPlaying(S32* voices) const
{
   if (Result r = enter("System::getVoicesPlaying", "%s", ""))
      return r;
   if (!voices)
      return ResultInvalidParam;
   *voices = 0;
   MixerRec* mixer = lookup<MixerRec>(*this, Kind::System);
   if (!mixer)
      return ResultInvalidHandle;
   // Counts the mixer's own voices and not the channel records, so the number can differ from that
   // of getChannelsPlaying.
   MixerLock lock(*mixer);
   *voices = S32(mixer->mixer.playingCount());
   return ResultOk;
}

Result System::update() const
{
   if (Result r = enter("System::update", "%s", ""))
      return r;
   MixerRec* mixer = lookup<MixerRec>(*this, Kind::System);
   if (!mixer)
      return ResultInvalidHandle;
   // A callback may have released the system, so nothing here uses the mixer after this call and
   // the result can be ignored.
   updateChannels(*mixer, mixer->owner->handle);
   return ResultOk;
}

// ---- sounds ------------------------------------------------------------------------------------------

Result Sound::release() const
{
   if (Result r = enter("Sound::release", "%u", mValue))
      return r;
   SoundRec* sound = soundOf(*this);
   if (!sound)
      return ResultInvalidHandle;
   MixerRec& mixer = *sound->mixer;
   // Its channels stop with it, without their callbacks.
   std::vector<ChannelRec*> playing;
   // Collected first, because forgetChannel erases from the list this loop walks.
   for (auto& channel : mixer.channels)
      if (channel->sound == sound)
         playing.push_back(channel.get());
   for (ChannelRec* channel : playing)
      forgetChannel(mixer, channel);
   // The handle is read from the record, so it is removed before the erase destroys the sound.
   layer().handles.remove(sound->handle);
   auto& sounds = mixer.sounds;
   sounds.erase(std::remove_if(sounds.begin(), sounds.end(),
                               [sound](const std::unique_ptr<SoundRec>& s) { return s.get() == sound; }),
                sounds.end());
   return ResultOk;
}

// Gives the length of a single play, whatever a channel's loop count. Units other than PCM frames
// are answered in milliseconds.
Result Sound::getLength(U32* length, TimeUnit unit) const
{
   if (Result r = enter("Sound::getLength", "%u, %u", mValue, U32(unit)))
      return r;
   if (!length)
      return ResultInvalidParam;
   *length = 0;
   SoundRec* sound = soundOf(*this);
   if (!sound)
      return ResultInvalidHandle;
   *length = unit == TimeUnitPCM ? sound->samples.sample.frames : sound->lengthMs;
   return ResultOk;
}

// ---- channels ------------------------------------------------------------------------------------------

Result Channel::setLoopCount(S32 count) const
{
   if (Result r = enter("Channel::setLoopCount", "%u, %d", mValue, count))
      return r;
   ChannelRec* channel = channelOf(*this);
   if (!channel)
      return ResultInvalidHandle;
   if (count < -1)
      return ResultInvalidParam;
   // The new count applies to the whole time since the start: with a 1000 ms sound at 2500 ms
   // elapsed, a count of 0 makes the total 1000, so the next update ends the channel.
   channel->loopCount = count;
   if (channel->voice)
   {
      MixerLock lock(*channel->mixer);
      channel->mixer->mixer.setLoopCount(channel->voice, count);
   }
   return ResultOk;
}

Result Channel::getLoopCount(S32* count) const
{
   if (Result r = enter("Channel::getLoopCount", "%u", mValue))
      return r;
   if (!count)
      return ResultInvalidParam;
   ChannelRec* channel = channelOf(*this);
   *count = channel ? channel->loopCount : 0;
   return channel ? ResultOk : ResultInvalidHandle;
}

Result Channel::setCallback(ChannelCallbackType type, ChannelCallback callback, S32 command) const
{
   if (Result r = enter("Channel::setCallback", "%u, %d, %d", mValue, S32(type), command))
      return r;
   ChannelRec* channel = channelOf(*this);
   if (!channel)
      return ResultInvalidHandle;
   if (type != ChannelCallbackEnd)
      return ResultInvalidParam;
   // A null callback removes the current one; updateChannels tests for it before calling.
   channel->callback = callback;
   return ResultOk;
}

Result Channel::getPosition(U32* position, TimeUnit unit) const
{
   if (Result r = enter("Channel::getPosition", "%u, %u", mValue, U32(unit)))
      return r;
   if (!position)
      return ResultInvalidParam;
   *position = 0;
   ChannelRec* channel = channelOf(*this);
   if (!channel)
      return ResultInvalidHandle;
   settle(*channel, layerMilliseconds());
   const U32 length = channel->sound->lengthMs;
   // The remainder is the position within the current repeat: 3200 ms into a looping 1500 ms sound
   // gives 200. In PCM units that becomes 8820 frames at 44100 Hz, so frame positions move in
   // steps of a millisecond.
   const U32 ms = length ? channel->elapsedMs % length : 0;
   *position = unit == TimeUnitPCM ? U32(U64(ms) * channel->sound->samples.sample.rate / 1000) : ms;
   return ResultOk;
}

Result Channel::stop() const
{
   if (Result r = enter("Channel::stop", "%u", mValue))
      return r;
   ChannelRec* channel = channelOf(*this);
   if (!channel)
      return ResultInvalidHandle;
   // The sound falls silent at once, but the record and its handle last until the next update,
   // which removes them and runs the callback.
   channel->playing = false;
   stopVoice(*channel);
   return ResultOk;
}

Result Channel::setVolume(F32 volume) const
{
   if (Result r = enter("Channel::setVolume", "%u, %g", mValue, F64(volume)))
      return r;
   ChannelRec* channel = channelOf(*this);
   if (!channel)
      return ResultInvalidHandle;
   // The clamped value is kept in the record, so getVolume returns 1 after a request for 1.5, and
   // it still works once the voice is gone.
   channel->volume = clampVolume(volume);
   if (channel->voice)
   {
      MixerLock lock(*channel->mixer);
      channel->mixer->mixer.setGain(channel->voice, channel->volume);
   }
   return ResultOk;
}

Result Channel::getVolume(F32* volume) const
{
   if (Result r = enter("Channel::getVolume", "%u", mValue))
      return r;
   if (!volume)
      return ResultInvalidParam;
   ChannelRec* channel = channelOf(*this);
   *volume = channel ? channel->volume : 0.0f;
   return channel ? ResultOk : ResultInvalidHandle;
}

Result Channel::setPaused(bool paused) const
{
   if (Result r = enter("Channel::setPaused", "%u, %d", mValue, paused))
      return r;
   ChannelRec* channel = channelOf(*this);
   if (!channel)
      return ResultInvalidHandle;
   // The time up to now must be counted under the old state. Setting the flag first would lose the
   // time played before a pause and add the pause itself on resuming.
   settle(*channel, layerMilliseconds());
   channel->paused = paused;
   if (channel->voice)
   {
      MixerLock lock(*channel->mixer);
      channel->mixer->mixer.setPaused(channel->voice, paused);
   }
   return ResultOk;
}

Result Channel::isPlaying(bool* playing) const
{
   if (Result r = enter("Channel::isPlaying", "%u", mValue))
      return r;
   if (!playing)
      return ResultInvalidParam;
   *playing = false;
   ChannelRec* channel = channelOf(*this);
   if (!channel)
      return ResultInvalidHandle;
   // Reports the end as soon as the time is up, before update has noticed it. The playing flag is
   // left alone, so update still finds the channel and runs its callback.
   settle(*channel, layerMilliseconds());
   *playing = channel->playing && channel->elapsedMs < totalMs(*channel);
   return ResultOk;
}
