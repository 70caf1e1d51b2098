// Fuzz target: an event-project file; what the reader accepts must hold
// together (every event's group and category listed, each path after its parent).
#include <algorithm>
#include <string>

#include "audio/soundProject.h"
#include "core/boundedReader.h"
#include "fuzzTarget.h"
#include "support/audioTestSupport.h"

namespace
{
bool listed(const std::vector<std::string>& paths, const std::string& path)
{
   return std::find(paths.begin(), paths.end(), path) != paths.end();
}

/// Each path's parent comes before it.
bool parentsFirst(const std::vector<std::string>& paths)
{
   // For example, a/b/c at index 2 needs a/b at index 0 or 1; a path without a slash has no parent
   // to look for.
   for (size_t i = 0; i < paths.size(); i++)
   {
      const size_t slash = paths[i].rfind('/');
      if (slash == std::string::npos)
         continue;
      const auto parent = std::find(paths.begin(), paths.end(), paths[i].substr(0, slash));
      if (parent == paths.end() || size_t(parent - paths.begin()) >= i)
         return false;
   }
   return true;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   BoundedReader reader(data, size);
   SoundProjectDesc desc;
   if (!soundProject::read(reader, desc))
   {
      // A refusal is a proper outcome for arbitrary bytes, but it must say why.
      if (!*reader.reason())
         fuzzFail("a refused project has no reason");
      return 0;
   }
   // The caps are checked first, which also bounds the searches below: they walk a list again for
   // each entry.
   if (desc.events.size() > SoundProjectDesc::MaxEvents || desc.groups.size() > SoundProjectDesc::MaxGroups ||
       desc.categories.size() > SoundProjectDesc::MaxCategories)
      fuzzFail("a count is above its cap");
   if (!parentsFirst(desc.groups) || !parentsFirst(desc.categories))
      fuzzFail("a path comes before its parent");
   for (const SoundProjectDesc::Event& event : desc.events)
   {
      // An empty category is allowed, as an event need not name one; the group must always be
      // listed.
      if (!listed(desc.groups, event.group) || (!event.category.empty() && !listed(desc.categories, event.category)))
         fuzzFail("an event names a group or category that is not listed");
      // The sound must be a bare file name, since it is read beside the project; a slash would
      // lead to another folder.
      if (event.sound.find('/') != std::string::npos || event.volume < 0.0f || event.volume > 1.0f ||
          event.durationMs > SoundProjectDesc::MaxDurationMs || event.instances < 1 ||
          event.instances > SoundProjectDesc::MaxInstances)
         fuzzFail("an event option is out of range");
   }
   return 0;
}

// The second seed uses the event options with CRLF line ends. The last one's duration of 0 is
// refused, which gives the fuzzer a start on the error path.
void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("demo.fev", std::string(testSupport::AudioSession::DemoProject));
   seeds.add("options.fev", std::string("# every option\r\nsoundproject 1\r\nproject p\r\ncategory a/b\r\n"
                                        "group g/empty\r\nevent g/e category=a/b duration=1.25 volume=0.5 "
                                        "instances=3 sound=e.wav\r\nevent g/loop loop\r\n"));
   seeds.add("refused.fev", std::string("soundproject 1\nproject p\nevent g/e duration=0\n"));
}
