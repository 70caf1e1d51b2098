// The sound-event project: a small text file that names the events of a game,
// the groups they sit in, the categories that mix them and their sounds.
//
//    # comments and blank lines are ignored
//    soundproject 1
//    project quorl_ep1
//    category music
//    category ingame/dialog_nopause/props
//    group level1/ambience
//    event permanent/Global/generic_item_click category=ingame sound=click.wav
//    event permanent/music/theme category=music loop instances=1 sound=theme.wav volume=0.8
//    event level1/ambience/forest category=ambience duration=2.5
//
// - The first line that is not a comment is "soundproject 1"; then comes one
//   "project" line with the project's name, which begins every event path
//   ("quorl_ep1/permanent/Global/generic_item_click").
// - "category" lines name categories below "master", which always exists; a
//   category's parents are made as needed. Events mix in "master" unless they
//   name a category declared on a line above them.
// - "event" gives the event's group path and its own name; the groups are made
//   as needed ("group" makes a group that holds no event yet). Its options:
//   duration (seconds above 0 and up to 3600, at most three decimals), loop (plays until stopped), sound (a WAV
//   file beside the project; the event lasts as long as the sound unless a
//   duration is given), volume (0 to 1, default 1) and instances (how many
//   may play at once, 1 to 64, default 4). An event needs a duration, a
//   sound or loop.
// - Names are letters, digits, "_", "-" and "." (no name is "." or ".."),
//   at most 63 characters each; a path holds at most 8 names. A sound file
//   is a plain file name ending in ".wav": it never leaves the project's folder.
//
// Rules: the reader refuses the whole file at the first fault, with the line
// number in its reason; counts are capped (MaxEvents, MaxGroups,
// MaxCategories) so a file can never ask for more than that.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

class BoundedReader;

struct SoundProjectDesc
{
   static constexpr U32 MaxEvents = 4096;
   static constexpr U32 MaxGroups = 1024;
   static constexpr U32 MaxCategories = 64;
   static constexpr U32 MaxNameLength = 63;
   static constexpr U32 MaxPathDepth = 8;
   static constexpr U32 MaxLineLength = 1024;
   static constexpr U32 MaxDurationMs = 3600 * 1000;
   static constexpr U32 MaxInstances = 64;
   static constexpr U32 DefaultInstances = 4;

   struct Event
   {
      /// The group path below the project ("permanent/Global").
      std::string group;
      std::string name;
      /// The category path below "master"; empty for "master" itself.
      std::string category;
      /// 0 when the file gives none (the sound's length is used).
      U32 durationMs = 0;
      bool loop = false;
      F32 volume = 1.0f;
      U32 instances = DefaultInstances;
      /// The WAV file beside the project; empty for a silent event.
      std::string sound;
   };

   std::string name;
   /// Category paths below "master", each after its parent.
   std::vector<std::string> categories;
   /// Group paths below the project, each after its parent, in the order met.
   std::vector<std::string> groups;
   std::vector<Event> events;
};

namespace soundProject
{
/// Reads a whole project file; false with the reader's reason (and out
/// unspecified) when any line is wrong.
bool read(BoundedReader& reader, SoundProjectDesc& out);
} // namespace soundProject
