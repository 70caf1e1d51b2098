// The event-project reader: a good project with every option, and the faults
// it refuses with the line that holds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "audio/soundProject.h"
#include "core/boundedReader.h"

namespace
{
bool readText(const std::string& text, SoundProjectDesc& out, std::string& reason)
{
   // The length is passed along with the bytes, so a text that holds a zero byte is still read
   // beyond it.
   BoundedReader reader(text.data(), text.size());
   const bool ok = soundProject::read(reader, out);
   // Copied into the caller's string, because the reader that gives the reason is gone when this
   // returns.
   reason = reader.reason();
   return ok;
}

const char* const Header = "soundproject 1\nproject quorl_ep1\n";
} // namespace

TEST(SoundProject, ReadsCategoriesGroupsAndEventsWithTheirOptions)
{
   // Beyond the options, the text mixes in what the reader must tolerate: CRLF line ends, a
   // comment, a blank line, a double space, a leading tab, and a last line without a line end.
   const std::string text = "# a comment, then a blank line\r\n"
                            "\r\n"
                            "soundproject 1\r\n"
                            "project quorl_ep1\r\n"
                            "category ingame/dialog_nopause/props\r\n"
                            "category master\r\n"
                            "group level1/empty\r\n"
                            "event permanent/Global/generic_item_click category=ingame sound=Click.WAV\r\n"
                            "event level1/music/theme  category=master loop instances=1 volume=0.75\r\n"
                            "\tevent level1/props/door category=ingame/dialog_nopause/props duration=2.5\r\n"
                            "event level1/short duration=.001";
   SoundProjectDesc desc;
   std::string reason;
   ASSERT_TRUE(readText(text, desc, reason)) << reason;
   EXPECT_EQ(desc.name, "quorl_ep1");
   // A path brings in its missing parents ahead of it, so one category line gives three entries.
   // master is the root and is not listed, though the file declares it.
   EXPECT_EQ(desc.categories, (std::vector<std::string>{"ingame", "ingame/dialog_nopause", "ingame/dialog_nopause/props"}));
   // The group line's paths come first, then the groups that the events name, in file order.
   // level1 is already there when level1/music needs it, so it is not repeated.
   EXPECT_EQ(desc.groups, (std::vector<std::string>{"level1", "level1/empty", "permanent", "permanent/Global",
                                                    "level1/music", "level1/props"}));
   ASSERT_EQ(desc.events.size(), 4u);

   const SoundProjectDesc::Event& click = desc.events[0];
   EXPECT_EQ(click.group, "permanent/Global");
   EXPECT_EQ(click.name, "generic_item_click");
   EXPECT_EQ(click.category, "ingame");
   EXPECT_EQ(click.sound, "Click.WAV");
   // The event gives a sound and no duration, so 0 stands for a length that the project does not
   // state.
   EXPECT_EQ(click.durationMs, 0u);
   EXPECT_FALSE(click.loop);
   EXPECT_EQ(click.instances, SoundProjectDesc::DefaultInstances);
   EXPECT_EQ(click.volume, 1.0f);

   const SoundProjectDesc::Event& theme = desc.events[1];
   // Naming master is the same as naming no category.
   EXPECT_EQ(theme.category, "");
   EXPECT_TRUE(theme.loop);
   EXPECT_EQ(theme.instances, 1u);
   EXPECT_FLOAT_EQ(theme.volume, 0.75f);

   EXPECT_EQ(desc.events[2].durationMs, 2500u);
   EXPECT_EQ(desc.events[2].category, "ingame/dialog_nopause/props");
   EXPECT_EQ(desc.events[3].group, "level1");
   // .001 has no digit before the point and is still read, as 1 ms.
   EXPECT_EQ(desc.events[3].durationMs, 1u);
}

TEST(SoundProject, RefusesFaultsNamingTheirLine)
{
   const std::string longName(64, 'a');
   // Each reason is a part of the message, long enough to tell which check refused the text.
   // Several cases try a range from both ends, such as 0 and 65 instances.
   const struct
   {
      // A std::string and not a char pointer, because one text holds a zero byte: its length of 16
      // covers the 14 characters of the event, the zero and the line end.
      std::string text;
      const char* reason;
   } cases[] = {
      {"", "no \"soundproject 1\" line"},
      {"# only a comment\n", "no \"soundproject 1\" line"},
      {"soundproject 1\n", "names no project"},
      {"soundproject 2\nproject p\n", "line 1: format version 2 is not 1"},
      {"sound project 1\n", "line 1: the file does not begin with"},
      {"soundproject 1\ncategory music\n", "line 2 (category): the project line must come first"},
      {"soundproject 1\nproject p\nproject q\n", "line 3 (project): a second project line"},
      {"soundproject 1\nproject p q\n", "line 2 (project): a project line is"},
      {"soundproject 1\nproject p\nbank music\n", "line 3 (bank): unknown entry"},
      {std::string(Header) + "category a//b\n", "line 3 (category): a category line"},
      {std::string(Header) + "group ../up\n", "line 3 (group): a group line"},
      {std::string(Header) + "group a/" + longName + "\n", "line 3 (group)"},
      {std::string(Header) + "group 1/2/3/4/5/6/7/8/9\n", "line 3 (group)"},
      {std::string(Header) + "event click duration=1\n", "line 3 (event): an event line"},
      {std::string(Header) + "event g/e*x duration=1\n", "line 3 (event): an event line"},
      {std::string(Header) + "event g/e\n", "needs a duration, a sound or loop"},
      {std::string(Header) + "event g/e duration=0\n", "a duration is seconds"},
      {std::string(Header) + "event g/e duration=3600.001\n", "a duration is seconds"},
      {std::string(Header) + "event g/e duration=1.2.3\n", "a duration is seconds"},
      {std::string(Header) + "event g/e duration=-1\n", "a duration is seconds"},
      {std::string(Header) + "event g/e duration=\n", "a duration is seconds"},
      {std::string(Header) + "event g/e loop volume=1.5\n", "a volume is a number"},
      {std::string(Header) + "event g/e loop instances=0\n", "instances is a whole number"},
      {std::string(Header) + "event g/e loop instances=65\n", "instances is a whole number"},
      {std::string(Header) + "event g/e sound=../x.wav\n", "a sound is the name of a .wav file"},
      {std::string(Header) + "event g/e sound=sub/x.wav\n", "a sound is the name of a .wav file"},
      {std::string(Header) + "event g/e sound=x.mp3\n", "a sound is the name of a .wav file"},
      {std::string(Header) + "event g/e sound=.wav\n", "a sound is the name of a .wav file"},
      {std::string(Header) + "event g/e loop category=music\n", "a category not declared above it"},
      {std::string(Header) + "event g/e loop colour=red\n", "unknown event option"},
      {std::string(Header) + "event g/e loop\nevent g/e duration=1\n", "line 4 (event): the event is given twice"},
      {std::string(Header) + "event g/e loop\x01\n", "line 3 holds the control character 0x01"},
      {std::string(Header) + std::string("event g/e loop\0\n", 16), "line 3 holds the control character 0x00"},
      {std::string(Header) + "group " + std::string(1100, 'x') + "\n", "line 3 is longer than 1024 characters"},
   };
   for (const auto& c : cases)
   {
      SoundProjectDesc desc;
      std::string reason;
      EXPECT_FALSE(readText(c.text, desc, reason)) << c.text;
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.text << "\nreason: " << reason;
   }
}

TEST(SoundProject, CountsAreCappedBeforeAnythingGrowsPastThem)
{
   const struct
   {
      // The number gives each entry a name of its own, so it is the cap that is met and not the
      // check for repeated events.
      const char* format;
      U32 limit;
      const char* reason;
   } cases[] = {
      {"event g/e%u loop\n", SoundProjectDesc::MaxEvents, "more events than the project may hold"},
      {"group g%u\n", SoundProjectDesc::MaxGroups, "more groups than the project may hold (1024)"},
      {"category c%u\n", SoundProjectDesc::MaxCategories, "more categories than the project may hold (64)"},
   };
   for (const auto& c : cases)
   {
      std::string text = Header;
      const U32 fits = c.limit;
      char line[64];
      // Fills the project to exactly its cap, with the numbers 0 to limit - 1; this much must
      // still be read.
      for (U32 i = 0; i < fits; i++)
      {
         snprintf(line, sizeof(line), c.format, i);
         text += line;
      }
      SoundProjectDesc desc;
      std::string reason;
      EXPECT_TRUE(readText(text, desc, reason)) << c.format << ": " << reason;
      // The next unused number makes one entry more than fits. For categories, c0 to c63 are read
      // and c64 is refused.
      snprintf(line, sizeof(line), c.format, fits);
      EXPECT_FALSE(readText(text + line, desc, reason)) << c.format;
      EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
   }
}
