// The tonewav tool: its help, its refusals with exit status 2, and a file
// the engine's WAV reader takes with the frames and level asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio/wavFile.h"
#include "core/boundedReader.h"
#include "support/testSupport.h"

namespace
{
/// Runs tonewav; its exit status, with standard output and error into output.
int runTool(const std::string& arguments, std::string& output)
{
   output.clear();
   // 2>&1 sends the tool's error text into the same captured output, so the messages of a refusal
   // can be searched just like the help text.
   return testSupport::runCommand(std::string(TONEWAV_PATH) + " " + arguments + " 2>&1", &output);
}
} // namespace

TEST(TonewavTool, HelpAndRefusals)
{
   testSupport::TempFolder folder("tonewav");
   const std::string out = folder.file("out.wav");
   // Each row gives the arguments, the exit status and a fragment of the message. After --fade the
   // note 440:10 stands where a number is expected, so the option is refused. Two notes of 40000
   // ms pass one by one but add up to 80 seconds, over the limit of 60. The last row is well
   // formed and fails at writing, hence status 1 and not 2.
   const struct
   {
      std::string arguments;
      int status;
      const char* says;
   } cases[] = {
      {"--help", 0, "usage: tonewav"},
      {"", 2, "usage: tonewav"},
      {out, 2, "usage: tonewav"},
      {"440:100", 2, "usage: tonewav"},
      {"440 " + out, 2, "a note is FREQUENCY:MILLISECONDS"},
      {"440:0 " + out, 2, "a note is FREQUENCY:MILLISECONDS"},
      {"30000:10 " + out, 2, "a note is FREQUENCY:MILLISECONDS"},
      {"--rate 4000 440:10 " + out, 2, "a value out of range follows: '--rate'"},
      {"--volume 2 440:10 " + out, 2, "a value out of range follows: '--volume'"},
      {"--fade 440:10 " + out, 2, "a value out of range follows: '--fade'"},
      {"--loud 440:10 " + out, 2, "unknown option: '--loud'"},
      {"440:40000 440:40000 " + out, 2, "the notes last longer than 60 seconds"},
      {"440:10 " + folder.file("missing/out.wav"), 1, "cannot write"},
   };
   for (const auto& c : cases)
   {
      std::string output;
      EXPECT_EQ(runTool(c.arguments, output), c.status) << c.arguments;
      EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << "\n" << output;
   }
   // The refused rows that name a file share this one path, so a single look after the loop covers
   // them.
   EXPECT_TRUE(testSupport::readFile(out).empty()) << "nothing written by a refused call";
}

TEST(TonewavTool, WritesTheNotesOneAfterAnother)
{
   testSupport::TempFolder folder("tonewav");
   const std::string out = folder.file("chime.wav");
   std::string output;
   ASSERT_EQ(runTool("--rate 8000 --volume 0.25 660:100 0:50 880:150 " + out, output), 0) << output;
   const std::vector<U8> bytes = testSupport::readFile(out);
   // The frames found by the reader lie inside bytes, so bytes has to outlive the conversion
   // below.
   BoundedReader reader(bytes);
   WavInfo info;
   ASSERT_TRUE(wavFile::read(reader, info)) << reader.reason();
   EXPECT_EQ(info.rate, 8000u);
   EXPECT_EQ(info.channels, 1u);
   // At 8000 frames a second, 100, 50 and 150 ms give 800, 400 and 1200 frames; the note of
   // frequency 0 is a rest.
   EXPECT_EQ(info.frameCount, 800u + 400u + 1200u);
   std::vector<S16> samples(info.frameCount);
   wavFile::convertToS16(info, samples.data());
   // Largest magnitude in the half-open range [from, to). Widening to S32 before abs lets -32768
   // become 32768.
   auto peak = [&samples](size_t from, size_t to) {
      S32 most = 0;
      for (size_t i = from; i < to; i++)
         most = std::max(most, std::abs(S32(samples[i])));
      return most;
   };
   // A volume of 0.25 of the full scale 32768 is 8192.
   EXPECT_NEAR(peak(0, 800), 8192, 100);
   EXPECT_EQ(peak(800, 1200), 0) << "the rest is silent";
   EXPECT_NEAR(peak(1200, 2400), 8192, 100);
   EXPECT_LT(std::abs(S32(samples[0])), 50) << "notes fade in";
   EXPECT_LT(std::abs(S32(samples[799])), 50) << "and out";
}
