// The fontmaker command: help, refused command lines, and fonts the engine reads.
#include "drawingTestSupport.h"

#include "console/console.h"
#include "core/resManager.h"

using namespace drawingTest;

namespace
{
class FontMakerToolTest : public DrawingTest
{
protected:
   /// Runs fontmaker in the folder with the arguments; its exit status, all it printed into text.
   int run(const std::string& arguments, std::string* text = nullptr)
   {
      // The cd makes relative arguments such as "--out f" land in the temporary folder, and the &&
      // keeps the tool from running if the cd fails. 2>&1 joins the error stream to the output, so
      // refusal messages reach text too.
      return testSupport::runCommand(
         "cd '" + folder.path().string() + "' && " + FONTMAKER_PATH + " " + arguments + " 2>&1", text);
   }

   testSupport::TempFolder folder{"fontmaker"};
};

TEST_F(FontMakerToolTest, HelpAndWrongCommandLines)
{
   std::string text;
   EXPECT_EQ(run("--help", &text), 0);
   EXPECT_NE(text.find("Usage: fontmaker --font FILE"), std::string::npos) << text;
   struct Row
   {
      const char* arguments;
      int status;
      const char* message;
   };
   // Status 2 goes with arguments that cannot be parsed, status 1 with settings or files that are
   // missing or not accepted. No step creates x.ttf, so the rows naming it expect their complaint
   // before the font file is read.
   const Row rows[] = {
      {"--face A --sizes 12 --out f", 1, "no font file given (--font)"},
      {"--font x.ttf --sizes 12 --out f", 1, "no face name given (--face)"},
      {"--font x.ttf --face A --out f", 1, "no sizes given (--sizes)"},
      {"--font x.ttf --face A --sizes 12", 1, "no output folder given (--out)"},
      {"--font x.ttf --face A --sizes 12,zz --out f", 2, "--sizes needs numbers"},
      {"--font x.ttf --face A --sizes 12 --styles heavy --out f", 2, "unknown style heavy"},
      {"--font x.ttf --face A --sizes 12 --range 90-80 --out f", 1, "character ranges must be increasing"},
      {"--font x.ttf --face A --sizes 12 --page-size 100 --out f", 1, "power of two"},
      {"--font x.ttf --face A --sizes 12 --frobnicate 1 --out f", 2, "unknown option --frobnicate"},
      {"--font x.ttf --face A --sizes", 2, "--sizes needs a value"},
      {"--font missing.ttf --face A --sizes 12 --out f", 1, "cannot read the font file missing.ttf"},
      {"--font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --face A --sizes 12 --out /proc/fonts", 1,
       "cannot write /proc/fonts"},
   };
   for (const Row& row : rows)
   {
      EXPECT_EQ(run(row.arguments, &text), row.status) << row.arguments << ": " << text;
      EXPECT_NE(text.find(row.message), std::string::npos) << row.arguments << ": " << text;
   }
}

TEST_F(FontMakerToolTest, TheFontsItMakesLoadInTheEngine)
{
   std::string text;
   // Two styles in two sizes give four descriptors, and --family adds one per style, which makes
   // the six names loaded below. The ranges mix hexadecimal and decimal: 0x41-0x5A is 65 to 90, 26
   // capitals, and 97-122 is 26 small letters, 52 glyphs together.
   ASSERT_EQ(run("--font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --bold-font "
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf --face 'My Face' --sizes 10,20 "
                 "--styles regular,bolditalic --range 0x41-0x5A,97-122 --family --page-size 64 --out fonts",
                 &text),
             0)
      << text;
   EXPECT_NE(text.find("fontmaker: wrote"), std::string::npos) << text;
   const std::string fonts = folder.file("fonts");
   // Replaces the folder SetUp chose, since these fonts lie in the temporary folder.
   Con::setVariable("$fontPath", fonts.c_str());
   for (const char* name : {"My Face 10.fnt", "My Face 20.fnt", "My Face.fnt", "My Face Bold Italic 10.fnt",
                            "My Face Bold Italic 20.fnt", "My Face Bold Italic.fnt"})
   {
      GFont* font = dynamic_cast<GFont*>(ResourceAccess::load((fonts + "/" + name).c_str()));
      ASSERT_NE(font, nullptr) << name << ": " << console.joined();
      EXPECT_STREQ(font->getFace(), "My Face");
      EXPECT_EQ(font->getGlyphCount(), 52u) << name;
      // '@' is 64, one below the first range, so an off-by-one at its start would show here.
      EXPECT_EQ(font->getRemap('@'), -1) << "outside the ranges";
      EXPECT_GE(font->getRemap('a'), 0);
      EXPECT_GT(font->getHeight(), F32(font->getSize())) << "the face's line height";
   }
   // The loop above has already asserted that this name and the family's load as a GFont.
   GFont* big = dynamic_cast<GFont*>(ResourceAccess::load((fonts + "/My Face Bold Italic 20.fnt").c_str()));
   EXPECT_EQ(big->getStyle(), 3u);
   // A 64x64 page has 4096 pixels, about 78 for each of 52 glyphs, or less than 9x9.
   EXPECT_GT(big->getSheetCount(), 1u) << "52 glyphs of 20 pixels need more than one 64-pixel page";
   GFont* family = dynamic_cast<GFont*>(ResourceAccess::load((fonts + "/My Face.fnt").c_str()));
   EXPECT_EQ(family->getSize(), 10u) << "the family descriptor holds the first size";
}
} // namespace
