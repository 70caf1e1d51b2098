/*
 * Parsing runs one line at a time: readLine cuts the text into words, ProjectReader picks a
 * handler by the first word, and the handler checks the entry before appending it to the
 * description. Words and path names are views into the current line's buffer, so whatever outlives
 * the line is copied into a string first. Sets kept beside the output vectors answer whether a
 * path is already known, while the vectors keep the order met. The first fault is reported through
 * the BoundedReader, and false then travels up through every caller to end the read.
 */
#include "audio/soundProject.h"

#include <set>
#include <string_view>

#include "core/boundedReader.h"
#include "platform/platform.h"

namespace
{
typedef SoundProjectDesc Desc;

constexpr char FormatName[] = "soundproject";
constexpr char FormatVersion[] = "1";

struct Line
{
   // Counts blank and comment lines too, so messages match what an editor shows; the first line is
   // 1.
   U32 number = 0;
   std::string text;
   // Views into text, valid only until the next readLine clears and refills it.
   std::vector<std::string_view> words;
};

/// Reads the next line (without its "\r\n"); false at the end or on a fault.
bool readLine(BoundedReader& reader, Line& line)
{
   // A file that ends in a newline gives no extra empty line after it.
   if (reader.atEnd())
      return false;
   line.number++;
   line.text.clear();
   line.words.clear();
   U8 byte = 0;
   // The end is tested before reading, so a last line without a newline ends the loop without a
   // failed read.
   while (!reader.atEnd() && reader.readU8(byte) && byte != '\n')
   {
      if (line.text.size() == Desc::MaxLineLength)
         return reader.fail("line %u is longer than %u characters", line.number, Desc::MaxLineLength);
      // Bytes from 0x80 up pass here, so comments may hold UTF-8 text.
      if (byte < 0x20 && byte != '\t' && byte != '\r')
         return reader.fail("line %u holds the control character 0x%02x", line.number, byte);
      line.text.push_back(char(byte));
   }
   if (!reader.ok())
      return false;
   if (!line.text.empty() && line.text.back() == '\r')
      line.text.pop_back();
   // The views are taken only once the text is complete, because growing or trimming the string
   // earlier could leave them dangling.
   const std::string_view text(line.text);
   for (size_t at = 0; at < text.size();)
   {
      const size_t start = text.find_first_not_of(" \t\r", at);
      if (start == std::string_view::npos)
         break;
      // The last word has no separator after it; min turns npos into the end of the text.
      const size_t end = std::min(text.find_first_of(" \t\r", start), text.size());
      line.words.push_back(text.substr(start, end - start));
      at = end;
   }
   return true;
}

bool isNameCharacter(char c) { return dIsalnum(U8(c)) || c == '_' || c == '-' || c == '.'; }

bool isName(std::string_view name)
{
   // "." and ".." would pass the character test below, so they are refused by name.
   if (name.empty() || name.size() > Desc::MaxNameLength || name == "." || name == "..")
      return false;
   for (char c : name)
      if (!isNameCharacter(c))
         return false;
   return true;
}

/// Splits a "/" path into its names; false when a name is not valid or there are too many.
bool splitPath(std::string_view path, std::vector<std::string_view>& names)
{
   names.clear();
   for (size_t at = 0;;)
   {
      const size_t slash = path.find('/', at);
      const std::string_view name = path.substr(at, slash == std::string_view::npos ? slash : slash - at);
      // An empty name is refused, which rules out "", "/a", "a/" and "a//b". The depth is tested
      // before the push, so a ninth name fails.
      if (!isName(name) || names.size() == Desc::MaxPathDepth)
         return false;
      names.push_back(name);
      if (slash == std::string_view::npos)
         return true;
      at = slash + 1;
   }
}

/// A decimal number with at most three decimals, in thousandths.
bool parseThousandths(std::string_view text, U32 limit, U32& out)
{
   // With limit 3600, "2.5" gives 2, then 2000, then 5 × 100 more: 2500. ".5" is accepted as 500,
   // but "5." is not. out is written only on success.
   U64 value = 0;
   size_t at = 0;
   for (; at < text.size() && dIsdigit(U8(text[at])); at++)
   {
      value = value * 10 + U32(text[at] - '0');
      // Stopping as soon as the limit is passed keeps a long run of digits from overflowing value.
      if (value > limit)
         return false;
   }
   const bool wholeDigits = at > 0;
   value *= 1000;
   if (at < text.size() && text[at] == '.')
   {
      U64 scale = 100;
      size_t decimals = 0;
      for (at++; at < text.size() && dIsdigit(U8(text[at])) && decimals < 3; at++, decimals++, scale /= 10)
         value += U64(text[at] - '0') * scale;
      if (decimals == 0)
         return false;
   }
   else if (!wholeDigits)
      return false;
   // A fourth decimal or any other leftover character stops short of the end and fails here. The
   // limit is tested again because decimals can pass it: "1.001" with limit 1 gives 1001.
   if (at != text.size() || value > U64(limit) * 1000)
      return false;
   out = U32(value);
   return true;
}

bool parseCount(std::string_view text, U32 low, U32 high, U32& out)
{
   U32 value = 0;
   // Four digits reach 9999 at most, so the sum cannot overflow; leading zeros are allowed within
   // that length.
   if (text.empty() || text.size() > 4)
      return false;
   for (char c : text)
   {
      if (!dIsdigit(U8(c)))
         return false;
      value = value * 10 + U32(c - '0');
   }
   if (value < low || value > high)
      return false;
   out = value;
   return true;
}

bool isWavName(std::string_view name)
{
   // The size test demands at least one character before the extension, whose case is ignored.
   // isName admits no "/", which keeps the name a plain file name.
   return isName(name) && name.size() > 4 && dStrncasecmp(name.data() + name.size() - 4, ".wav", 4) == 0;
}

// Serves a single read: the sets start empty with the object, and mLine and mNames are scratch
// space that each line overwrites.
class ProjectReader
{
public:
   ProjectReader(BoundedReader& reader, Desc& out) : mReader(reader), mOut(out) {}

   bool run()
   {
      // Besides dropping old contents, this empties the name, and an empty name is how the later
      // checks know that no project line has been met.
      mOut = Desc();
      bool sawHeader = false;
      while (readLine(mReader, mLine))
      {
         // Words are never empty, so the first character exists. Only a "#" that begins a line's
         // first word makes a comment; further along it is an ordinary word.
         if (mLine.words.empty() || mLine.words[0][0] == '#')
            continue;
         if (!sawHeader)
         {
            if (!readHeader())
               return false;
            sawHeader = true;
         }
         else if (!readEntry())
            return false;
      }
      // readLine answers false both at the end and on a fault; only the reader's state tells them
      // apart.
      if (!mReader.ok())
         return false;
      if (!sawHeader)
         return mReader.fail("the file holds no \"%s %s\" line", FormatName, FormatVersion);
      if (mOut.name.empty())
         return mReader.fail("the file names no project");
      return true;
   }

private:
   bool fail(const char* what)
   {
      // The views are not null-terminated, hence the explicit length in the format; the cap of 32
      // keeps a long word from filling the message.
      const std::string_view word = mLine.words.empty() ? std::string_view() : mLine.words[0];
      return mReader.fail("line %u (%.*s): %s", mLine.number, int(std::min<size_t>(word.size(), 32)), word.data(),
                          what);
   }

   bool readHeader()
   {
      if (mLine.words.size() != 2 || mLine.words[0] != FormatName)
         return mReader.fail("line %u: the file does not begin with \"%s %s\"", mLine.number, FormatName,
                             FormatVersion);
      // Tested apart from the first word so that a file of another format version gets its own
      // message.
      if (mLine.words[1] != FormatVersion)
         return mReader.fail("line %u: format version %.*s is not %s", mLine.number,
                             int(std::min<size_t>(mLine.words[1].size(), 16)), mLine.words[1].data(), FormatVersion);
      return true;
   }

   bool readEntry()
   {
      const std::string_view command = mLine.words[0];
      if (command == "project")
         return readProject();
      // Checked after "project" itself, so every other entry, even an unknown one, is refused
      // until the project has a name.
      if (mOut.name.empty())
         return fail("the project line must come first");
      if (command == "category")
         return readCategory();
      if (command == "group")
         return readGroup();
      if (command == "event")
         return readEvent();
      return fail("unknown entry");
   }

   bool readProject()
   {
      if (!mOut.name.empty())
         return fail("a second project line");
      if (mLine.words.size() != 2 || !isName(mLine.words[1]))
         return fail("a project line is \"project <name>\"");
      mOut.name = mLine.words[1];
      return true;
   }

   bool readCategory()
   {
      if (mLine.words.size() != 2 || !splitPath(mLine.words[1], mNames))
         return fail("a category line is \"category <path>\"");
      // "master" exists implicitly and is stored as the empty path, so declaring it is accepted
      // but adds nothing.
      if (mLine.words[1] == "master")
         return true;
      return addPath(mNames, mNames.size(), mOut.categories, mCategorySet, Desc::MaxCategories, "categories");
   }

   bool readGroup()
   {
      if (mLine.words.size() != 2 || !splitPath(mLine.words[1], mNames))
         return fail("a group line is \"group <path>\"");
      return addPath(mNames, mNames.size(), mOut.groups, mGroupSet, Desc::MaxGroups, "groups");
   }

   bool readEvent()
   {
      // At least two names are needed, one for the group and one for the event. As the whole path
      // holds at most 8, the group part holds at most 7.
      if (mLine.words.size() < 2 || !splitPath(mLine.words[1], mNames) || mNames.size() < 2)
         return fail("an event line is \"event <group path>/<name> [options]\"");
      if (mOut.events.size() == Desc::MaxEvents)
         return fail("more events than the project may hold");
      // Uniqueness covers the whole path, so two groups may each have an event of the same name.
      if (!mEventSet.insert(std::string(mLine.words[1])).second)
         return fail("the event is given twice");
      const size_t groupDepth = mNames.size() - 1;
      // For "level1/ambience/forest" this adds "level1" and "level1/ambience" where missing. They
      // stay in the output if an option fails later, which the unspecified result on failure
      // permits.
      if (!addPath(mNames, groupDepth, mOut.groups, mGroupSet, Desc::MaxGroups, "groups"))
         return false;
      Desc::Event event;
      event.group = joined(mNames, groupDepth);
      event.name = mNames.back();
      // Options may come in any order, and a repeated one overwrites the earlier value.
      for (size_t i = 2; i < mLine.words.size(); i++)
         if (!readOption(mLine.words[i], event))
            return false;
      if (!event.durationMs && !event.loop && event.sound.empty())
         return fail("the event needs a duration, a sound or loop");
      mOut.events.push_back(std::move(event));
      return true;
   }

   bool readOption(std::string_view option, Desc::Event& event)
   {
      if (option == "loop")
      {
         event.loop = true;
         return true;
      }
      // Without "=", the whole word becomes the key and the value stays empty, which every option
      // below refuses.
      const size_t equals = option.find('=');
      const std::string_view key = option.substr(0, equals);
      const std::string_view value = equals == std::string_view::npos ? std::string_view() : option.substr(equals + 1);
      if (key == "category")
      {
         // Parents that addPath created count as declared, so after "category a/b" an event may
         // also name "a".
         if (value != "master" && !mCategorySet.count(std::string(value)))
            return fail("the event names a category not declared above it");
         event.category = value == "master" ? "" : value;
         return true;
      }
      if (key == "duration")
      {
         // Zero is refused separately because a stored 0 means that no duration was given.
         if (!parseThousandths(value, Desc::MaxDurationMs / 1000, event.durationMs) || !event.durationMs)
            return fail("a duration is seconds above 0 and up to 3600");
         return true;
      }
      if (key == "volume")
      {
         U32 thousandths = 0;
         if (!parseThousandths(value, 1, thousandths))
            return fail("a volume is a number from 0 to 1");
         event.volume = F32(thousandths) / 1000.0f;
         return true;
      }
      if (key == "instances")
      {
         if (!parseCount(value, 1, Desc::MaxInstances, event.instances))
            return fail("instances is a whole number from 1 to 64");
         return true;
      }
      if (key == "sound")
      {
         if (!isWavName(value))
            return fail("a sound is the name of a .wav file beside the project");
         event.sound = value;
         return true;
      }
      return fail("unknown event option");
   }

   static std::string joined(const std::vector<std::string_view>& names, size_t count)
   {
      std::string path;
      for (size_t i = 0; i < count; i++)
         (path += i ? "/" : "") += names[i];
      return path;
   }

   /// Adds the path of the first count names and each of its parents that is missing.
   bool addPath(const std::vector<std::string_view>& names, size_t count, std::vector<std::string>& paths,
                std::set<std::string>& known, U32 limit, const char* what)
   {
      // Going from the shortest path to the longest puts each parent before its child: "a/b/c"
      // adds "a", "a/b", then "a/b/c".
      for (size_t depth = 1; depth <= count; depth++)
      {
         std::string path = joined(names, depth);
         // Known paths are passed over before the limit is tested, so repeating one is no fault
         // even when the list is full.
         if (known.count(path))
            continue;
         if (paths.size() == limit)
            return mReader.fail("line %u: more %s than the project may hold (%u)", mLine.number, what, limit);
         known.insert(path);
         paths.push_back(std::move(path));
      }
      return true;
   }

   BoundedReader& mReader;
   Desc& mOut;
   Line mLine;
   // The current path's names, viewing mLine.text; splitPath refills it.
   std::vector<std::string_view> mNames;
   // Full paths already stored. The first two must grow together with mOut.categories and
   // mOut.groups.
   std::set<std::string> mCategorySet, mGroupSet, mEventSet;
};
} // namespace

namespace soundProject
{
bool read(BoundedReader& reader, SoundProjectDesc& out) { return ProjectReader(reader, out).run(); }
} // namespace soundProject
