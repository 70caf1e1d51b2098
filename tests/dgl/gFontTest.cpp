// Glyph-sheet fonts: the descriptor reader and its refusals, create's
// exact, nearest, family and fallback rules, scaled copies, glyphs from a
// glyph source and their packing, strips, and the information dump.
#include "drawingTestSupport.h"

#include <csignal>
#include <cstring>

#include "console/console.h"
#include "core/resManager.h"
#include "dgl/gBitmap.h"
#include "platform/platformAssert.h"
#include "platform/platformFile.h"

using namespace drawingTest;

namespace
{
/// A descriptor of one page with the character lines given.
std::string descriptor(const std::string& info, const std::string& pageFile, const std::vector<std::string>& chars,
                       S32 base = 26)
{
   // The first line ends in CR LF and the others in LF, so each descriptor built here also checks
   // that the reader takes both line ends.
   std::string text = info + "\r\n";
   text += "common lineHeight=32 base=" + std::to_string(base) + " scaleW=64 scaleH=64 pages=1 packed=0\n";
   text += "page id=0 file=\"" + pageFile + "\"\n";
   // The count is taken from the vector, so it always matches the lines that follow. Tests that
   // need a wrong or absent count write their descriptor text by hand.
   text += "chars count=" + std::to_string(chars.size()) + "\n";
   for (const std::string& line : chars)
      text += line + "\n";
   return text;
}

// Code 65. Its offsets and sizes are repeated as expected values below: with base 26, yoffset 4
// must become a yOrigin of 22.
const char* const LetterA =
   "char id=65 x=10 y=20 width=8 height=12 xoffset=1 yoffset=4 xadvance=9 page=0 chnl=15";
// Code 95, the character that stands in for missing ones. With base 26 its yoffset 24 becomes a
// yOrigin of 2.
const char* const Underscore =
   "char id=95 x=0 y=0 width=6 height=2 xoffset=0 yoffset=24 xadvance=7 page=0 chnl=15";

// Gives each test a folder holding page.png, the page texture that the descriptors name by
// relative file name. Tests write their own .fnt files beside it and read them with load().
class FontTest : public DrawingTest
{
protected:
   void SetUp() override
   {
      // The base set-up runs before the folder is asked for, and the page is written before any
      // descriptor that names it is loaded.
      DrawingTest::SetUp();
      folder = testFolder();
      writePagePng(folder + "/page.png", 64, 64);
   }

   // Null means either that the load failed or that the resource is not a GFont, because of the
   // dynamic_cast. The pointer is borrowed: the tests never release it, and loading a name again
   // is expected to give the same object.
   GFont* load(const std::string& name) { return dynamic_cast<GFont*>(ResourceAccess::load((folder + "/" + name).c_str())); }

   std::string folder;
};

TEST_F(FontTest, ADescriptorGivesItsFaceStyleMetricsAndGlyphs)
{
   struct Row
   {
      const char* bold;
      const char* italic;
      U32 style;
   };
   // Style is a bit set: bold is 1, italic is 2, both are 3. The last row shows that any non-zero
   // number counts as set: bold=7 still gives 1, not 7.
   const Row rows[] = {{"0", "0", 0}, {"1", "0", 1}, {"0", "1", 2}, {"1", "1", 3}, {"7", "0", 1}};
   for (const Row& row : rows)
   {
      // Both flags go into the name, so each row has a file of its own. The first row's file,
      // style00.fnt, is loaded again after the loop for the metrics.
      const std::string name = std::string("style") + row.bold + row.italic + ".fnt";
      writeUserFile(folder + "/" + name,
                    descriptor(std::string("info face=\"Test Face\" size=20 bold=") + row.bold + " italic=" + row.italic,
                               "page.png", {LetterA, Underscore}));
      GFont* font = load(name);
      ASSERT_NE(font, nullptr) << name << console.joined();
      EXPECT_EQ(font->getStyle(), row.style) << name;
      EXPECT_STREQ(font->getFace(), "Test Face");
      EXPECT_EQ(font->getSize(), 20u);
   }

   GFont* font = load("style00.fnt");
   EXPECT_EQ(font->getHeight(), 32);
   EXPECT_EQ(font->getBaseline(), 26);
   EXPECT_EQ(font->getAscent(), 26);
   // Line height less base: 32 - 26 = 6.
   EXPECT_EQ(font->getDescent(), 6);
   ASSERT_EQ(font->getSheetCount(), 1u);
   EXPECT_FALSE(font->getSheet(0).isNull());
   // The remap turns a character code into an index for getGlyphAt, or -1 when the font lacks the
   // character. This is an ASSERT because the lines below read glyph 0.
   ASSERT_EQ(font->getRemap('A'), 0);
   const FontGlyph& a = font->getGlyphAt(0);
   EXPECT_EQ(a.sheet, 0);
   EXPECT_EQ(a.x, 10);
   EXPECT_EQ(a.y, 20);
   EXPECT_EQ(a.width, 8);
   EXPECT_EQ(a.height, 12);
   EXPECT_EQ(a.xOrigin, 1);
   EXPECT_EQ(a.yOrigin, 22) << "base 26 - yoffset 4";
   EXPECT_EQ(a.xAdvance, 9);
   EXPECT_EQ(font->getRemap('B'), -1);
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();
}

TEST_F(FontTest, DamagedDescriptorsAreRefusedWithOneLine)
{
   const std::string info = "info face=\"F\" size=20 bold=0 italic=0";
   // Shorter than the line descriptor() writes: scaleW, scaleH and packed are left out, and the
   // fonts further down still load with it.
   const std::string common = "common lineHeight=32 base=26 pages=1\n";
   const std::string page = "page id=0 file=\"page.png\"\n";
   struct Row
   {
      const char* what;
      std::string text;
      // A part of the expected message, searched for anywhere in the error line.
      const char* reason;
   };
   // The rows follow the order in which a descriptor is laid out. Each one keeps the lines before
   // its fault well formed, so that the reader gets as far as the fault and reports that reason
   // rather than an earlier one.
   const std::vector<Row> rows = {
      {"an empty file", "", "the file ends before the info line"},
      {"no face", "info size=20 bold=0 italic=0\n", "the info line has no \"face=\""},
      {"an unquoted face", "info face=F size=20 bold=0 italic=0\n", "not a quoted name"},
      {"no number", "info face=\"F\" size=x bold=0 italic=0\n", "\"size=\" of the info line is not a number"},
      {"a huge number", "info face=\"F\" size=99999999999 bold=0 italic=0\n", "out of range"},
      {"a negative size", "info face=\"F\" size=-20 bold=0 italic=0\n", "negative"},
      {"no common line", info + "\n", "the file ends before the common line"},
      {"pages out of order", info + "\n" + common + "page id=1 file=\"page.png\"\n", "page 0 is numbered 1"},
      {"a missing page texture", info + "\n" + common + "page id=0 file=\"none.png\"\n", "does not load"},
      {"a negative count", info + "\n" + common + page + "chars count=-1\n", "negative"},
      {"more characters than lines", info + "\n" + common + page + "chars count=3\n" + LetterA + "\n",
       "the file ends before the character line"},
      {"neither a count nor a character", info + "\n" + common + page + "chars number=1\n" + LetterA + "\n",
       "the count line has no \"count=\""},
      {"a count larger than the file", info + "\n" + common + page + "chars count=2000000000\n",
       "character count 2000000000 exceeds"},
      {"an id past 65535", info + "\n" + common + page + "chars count=1\nchar id=65536 x=0 y=0 width=1 height=1 "
                          "xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n", "outside 0..65535"},
      {"a negative id", info + "\n" + common + page + "chars count=1\nchar id=-1 x=0 y=0 width=1 height=1 "
                          "xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n", "outside 0..65535"},
      {"a page beyond those read", info + "\n" + common + page + "chars count=1\nchar id=65 x=0 y=0 width=1 "
                          "height=1 xoffset=0 yoffset=0 xadvance=1 page=1 chnl=15\n", "lies on page 1 of 1"},
      {"a negative width", info + "\n" + common + page + "chars count=1\nchar id=65 x=0 y=0 width=-4 height=1 "
                          "xoffset=0 yoffset=0 xadvance=1 page=0 chnl=15\n", "\"width=\" of the character line is negative"},
      {"no channel", info + "\n" + common + page + "chars count=1\nchar id=65 x=0 y=0 width=1 height=1 "
                          "xoffset=0 yoffset=0 xadvance=1 page=0\n", "no \"chnl=\""},
   };
   for (size_t i = 0; i < rows.size(); ++i)
   {
      // The index keeps the names apart, so no row meets the file or the resource of another.
      const std::string name = "bad" + std::to_string(i) + ".fnt";
      writeUserFile(folder + "/" + name, rows[i].text);
      // Cleared for each row, since the check below counts the errors of this load alone.
      console.clear();
      EXPECT_EQ(load(name), nullptr) << rows[i].what;
      const std::vector<std::string> errors = console.at(ConsoleLevelError);
      // A refusal must give exactly one error line. It is an ASSERT because errors[0] is read
      // next.
      ASSERT_EQ(errors.size(), 1u) << rows[i].what << ": " << console.joined();
      // rfind with position 0 can only match at the start, so this checks that the message begins
      // with the full path of the font.
      EXPECT_EQ(errors[0].rfind("Font " + folder + "/" + name + " is damaged: ", 0), 0u) << errors[0];
      EXPECT_NE(errors[0].find(rows[i].reason), std::string::npos) << rows[i].what << ": " << errors[0];
   }

   // A given count is read as it stands, whatever lines follow: 0 is a font
   // without glyphs, 1 takes the first line only. A long line is cut, not refused.
   const struct
   {
      const char* name;
      std::string text;
      U32 glyphs;
   } counted[] = {
      {"empty.fnt", info + "\n" + common + page + "chars count=0\n", 0},
      {"zero.fnt", info + "\n" + common + page + "chars count=0\n" + LetterA + "\n", 0},
      {"one.fnt", info + "\n" + common + page + "chars count=1\n" + LetterA + "\n" + Underscore + "\n", 1},
   };
   for (const auto& c : counted)
   {
      writeUserFile(folder + "/" + c.name, c.text);
      console.clear();
      GFont* font = load(c.name);
      ASSERT_NE(font, nullptr) << c.name << ": " << console.joined();
      EXPECT_EQ(font->getGlyphCount(), c.glyphs) << c.name;
      // The underscore is missing in all three: the first two fonts have no glyphs, and the third
      // stops after the letter A although the underscore line follows.
      EXPECT_EQ(font->getRemap('_'), -1) << c.name;
      EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << c.name << ": " << console.joined();
   }
   // The 600 blanks make the info line overlong, but all the fields it needs stand before them, so
   // the cut loses nothing. The rest of that line must be skipped as well, because the reader
   // expects the common line next.
   writeUserFile(folder + "/long.fnt", info + std::string(600, ' ') + "tail=1\n" + common + page + "chars count=0\n");
   EXPECT_NE(load("long.fnt"), nullptr);
}

TEST_F(FontTest, WithoutACountLineTheCharacterLinesGiveTheCount)
{
   // Ends after the page line, so each body below starts where the count line would stand.
   const std::string head = "info face=\"F\" size=20 bold=0 italic=0\ncommon lineHeight=32 base=26 pages=1\n"
                            "page id=0 file=\"page.png\"\n";
   struct Row
   {
      const char* what;
      std::string body;
      U32 glyphs;
   };
   // The characters end at the first line that is not one, so the kerning lines add nothing to the
   // count of 2. The third row mixes leading blanks, a tab, CR LF and a last line without an end.
   // The last row gives the count and must lead to the same font.
   const Row rows[] = {
      {"two characters", std::string(LetterA) + "\n" + Underscore + "\n", 2},
      {"kernings after them", std::string(LetterA) + "\n" + Underscore +
                                 "\nkernings count=1\nkerning first=65 second=95 amount=-1\n",
       2},
      {"indented, no last line end, CR LF", std::string("  ") + LetterA + "\r\n\t" + Underscore, 2},
      {"the count given", std::string("chars count=2\n") + LetterA + "\n" + Underscore + "\n", 2},
   };
   for (size_t i = 0; i < std::size(rows); ++i)
   {
      SCOPED_TRACE(rows[i].what);
      const std::string name = "uncounted" + std::to_string(i) + ".fnt";
      writeUserFile(folder + "/" + name, head + rows[i].body);
      console.clear();
      GFont* font = load(name);
      ASSERT_NE(font, nullptr) << console.joined();
      EXPECT_EQ(font->getGlyphCount(), rows[i].glyphs);
      EXPECT_EQ(font->getRemap('A'), 0);
      EXPECT_EQ(font->getRemap('_'), 1);
      EXPECT_EQ(font->getGlyphAt(1).yOrigin, 2) << "base 26 - yoffset 24";
      EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();
   }
}

TEST_F(FontTest, AMissingCharacterIsDrawnAsTheUnderscore)
{
   writeUserFile(folder + "/f.fnt", descriptor("info face=\"F\" size=20 bold=0 italic=0", "page.png",
                                                {LetterA, Underscore}));
   GFont* font = load("f.fnt");
   ASSERT_NE(font, nullptr);
   // Addresses are compared, not values: getGlyph must hand out the stored underscore glyph
   // itself.
   EXPECT_EQ(&font->getGlyph('Z'), &font->getGlyphAt(1));
   // 0xFFFF is the highest value a 16-bit character can have, the far edge of the remap.
   EXPECT_EQ(&font->getGlyph(0xFFFF), &font->getGlyphAt(1));
   EXPECT_EQ(&font->getGlyph('A'), &font->getGlyphAt(0));
   EXPECT_FALSE(font->isValidChar('Z'));

   writeUserFile(folder + "/g.fnt", descriptor("info face=\"G\" size=20 bold=0 italic=0", "page.png", {LetterA}));
   GFont* without = load("g.fnt");
   ASSERT_NE(without, nullptr);
   // The reference can still be read, but its sheet of -1 is no index for getSheet, so drawing
   // code has to test for it.
   const FontGlyph& nothing = without->getGlyph('Z');
   EXPECT_EQ(nothing.sheet, -1) << "no underscore either: an empty glyph";
   EXPECT_EQ(nothing.xAdvance, 0);
}

TEST_F(FontTest, CreateScalesTheNearestSizeOfTheFamily)
{
   // Has to exist before create is called, because create ends the program when it needs the
   // fallback font and cannot load it.
   makeFallbackFont(folder);
   FixtureFonts arial;
   arial.folder = folder;
   arial.face = "Arial";
   arial.style = GFont::Bold;
   // Both sizes lie 2 away from the 14 asked for below, so this also settles a tie: the size
   // listed first wins.
   arial.sizes = {12, 16};
   arial.family = true;
   makeFonts(arial);

   ResourceRef<GFont> font = GFont::create("Arial", 14, GFont::Bold);
   ASSERT_TRUE(font);
   EXPECT_EQ(font->getSize(), 14u);
   // The scale is source size over asked size, about 0.857 here. Metrics are multiplied by the
   // inverse, 14 / 12.
   EXPECT_FLOAT_EQ(font->getTexScale(), 12.0f / 14.0f) << "the nearer of 12 and 16 is the first, 12";
   GFont* twelve = load("Arial Bold 12.fnt");
   ASSERT_NE(twelve, nullptr);
   EXPECT_EQ(font->getSheet(0).getObject(), twelve->getSheet(0).getObject()) << "the sheets are shared";
   EXPECT_FLOAT_EQ(font->getHeight(), twelve->getHeight() * 14 / 12);
   // The scaled copy keeps the glyph indices of its source, so one index serves both fonts below.
   const S32 a = font->getRemap('a');
   ASSERT_GE(a, 0);
   EXPECT_FLOAT_EQ(font->getGlyphAt(U32(a)).xAdvance, twelve->getGlyphAt(U32(a)).xAdvance * 14 / 12);
   EXPECT_EQ(font->getGlyphAt(U32(a)).x, twelve->getGlyphAt(U32(a)).x) << "image places are not scaled";
   char path[1024];
   font->GetFullPath(path, sizeof(path));
   // The copy bears the name of the size asked for, not of the size it was made from. This is what
   // lets the next create find it.
   EXPECT_EQ(std::string(path), folder + "/Arial Bold 14.fnt");

   ResourceRef<GFont> again = GFont::create("Arial", 14, GFont::Bold);
   EXPECT_EQ(again.get(), font.get()) << "the copy is found under the asked-for name";
   ResourceRef<GFont> exact = GFont::create("Arial", 16, GFont::Bold);
   EXPECT_EQ(exact.get(), load("Arial Bold 16.fnt"));
   // An exact size is the loaded font itself, not a copy, so nothing is scaled.
   EXPECT_EQ(exact->getTexScale(), 1);
}

TEST_F(FontTest, TheNearestSizeReachesElevenAndTheFallbackCoversTheRest)
{
   makeFallbackFont(folder);
   struct Row
   {
      const char* face;
      std::vector<U32> sizes;
      U32 asked;
      /// The size the copy was scaled from; 0 for "the family font itself" (its first size).
      U32 source;
   };
   // The reach is 11 sizes. Wide: 20 is 12 from 8 and 10 from 30, so 30 is used. Near: 19 is 11
   // from both, and the first listed wins. Far: 8 is 12 from 20, out of reach, so the family font
   // is scaled. Edge: 9 is exactly 11 away and still counts.
   const Row rows[] = {
      {"Wide", {8, 30}, 20, 30},
      {"Near", {8, 30}, 19, 8},
      {"Far", {8}, 20, 0},
      {"Edge", {9}, 20, 9},
   };
   for (const Row& row : rows)
   {
      FixtureFonts fonts;
      fonts.folder = folder;
      fonts.face = row.face;
      fonts.sizes = row.sizes;
      fonts.family = true;
      fonts.first = 'a';
      fonts.last = 'z';
      makeFonts(fonts);
      ResourceRef<GFont> font = GFont::create(row.face, row.asked, 0);
      // For Far the family font has the first size, 8, so the expected scale is 8 / 20 = 0.4.
      const U32 source = row.source ? row.source : row.sizes[0];
      EXPECT_FLOAT_EQ(font->getTexScale(), F32(source) / F32(row.asked)) << row.face;
      const GFont* family = GFont::findCachedFamily(row.face, folder.c_str(), 0);
      ASSERT_NE(family, nullptr);
      std::vector<S32> listed(family->getCachedSizes().begin(), family->getCachedSizes().end());
      // The list must still hold only the sizes written above, in their order: the scaled copy
      // that create has just made is not added to it.
      EXPECT_EQ(listed, std::vector<S32>(row.sizes.begin(), row.sizes.end())) << row.face;
   }

   // No family at all: the fallback font is scaled.
   ResourceRef<GFont> unknown = GFont::create("Nowhere", 12, 0);
   ASSERT_TRUE(unknown);
   EXPECT_STREQ(unknown->getFace(), GFont::FallbackFace);
   // The fallback font has size 24, so a copy at 12 has a scale of 2.
   EXPECT_FLOAT_EQ(unknown->getTexScale(), 24.0f / 12.0f);
   // Falling back must not leave a family entry under the unknown face.
   EXPECT_EQ(GFont::findCachedFamily("Nowhere", folder.c_str(), 0), nullptr);
}

TEST_F(FontTest, AMissingFallbackFontStopsTheProgram)
{
   // The block runs in a child process, so the replaced assert handler and the exit do not touch
   // the other tests. No fallback font is written here on purpose. If create returned, _exit(0)
   // would follow, and the predicate refuses just that ending; a signal or any other exit code
   // passes.
   EXPECT_EXIT(
      {
         class Reporter : public PlatformAssert
         {
         public:
            bool displayMessageBox(const char* title, const char* message, bool) override
            {
               // Goes to stderr because EXPECT_EXIT matches its pattern against what the child
               // writes there.
               fprintf(stderr, "box [%s] [%s]\n", title, message);
               return false;
            }
         };
         PlatformAssert::create(new Reporter);
         GFont::create("Arial", 14, 0);
         _exit(0);
      },
      [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }, "Failed to load fallback font\\.");
}

TEST_F(FontTest, FileNamesCarryStyleSizeAndCharset)
{
   char name[256];
   struct Row
   {
      U32 size, style;
      const char* descriptor;
      const char* cache;
   };
   // Only the cache name carries the charset, and 0 gives "(ansi)". Size 0 differs too: the
   // descriptor name drops the number, which is the name of a family font, while the cache name
   // prints the 0.
   const Row rows[] = {
      {14, 0, "fonts/Arial 14.fnt", "fonts/Arial 14 (ansi).uft"},
      {14, 1, "fonts/Arial Bold 14.fnt", "fonts/Arial Bold 14 (ansi).uft"},
      {9, 2, "fonts/Arial Italic 9.fnt", "fonts/Arial Italic 9 (ansi).uft"},
      {24, 3, "fonts/Arial Bold Italic 24.fnt", "fonts/Arial Bold Italic 24 (ansi).uft"},
      {0, 1, "fonts/Arial Bold.fnt", "fonts/Arial Bold 0 (ansi).uft"},
   };
   for (const Row& row : rows)
   {
      GFont::getDescriptorFileName("Arial", "fonts", row.size, row.style, 0, name, sizeof(name));
      EXPECT_STREQ(name, row.descriptor);
      GFont::getCacheFileName("Arial", "fonts", row.size, row.style, 0, name, sizeof(name));
      EXPECT_STREQ(name, row.cache);
   }
}

/// Renders every glyph as a w x 20 block of coverage w.
class BlockSource : public GlyphSource
{
public:
   explicit BlockSource(U32 width) : mWidth(width) {}
   // Covers codes 65 to 264. The packing test needs 145 of them, the last being 209, while '0'
   // (48) lies below the range and serves as the invalid character.
   bool hasGlyph(UTF16 unit) override { return unit >= 'A' && unit < 'A' + 200; }
   U32 getFontHeight() override { return 20; }
   FontGlyph renderGlyph(UTF16 unit) override
   {
      FontGlyph glyph;
      glyph.width = F32(mWidth);
      glyph.height = 20;
      glyph.xAdvance = F32(mWidth + 1);
      glyph.yOrigin = 15;
      // Allocated with new[] and handed over with the glyph: the source keeps no pointer to it and
      // does not free it.
      glyph.pixels = new U8[mWidth * 20];
      // The low byte of the character code is the fill value, so a pixel in a sheet tells which
      // glyph was put there: 65 for A, 66 for B.
      std::memset(glyph.pixels, U8(unit), mWidth * 20);
      rendered++;
      return glyph;
   }
   // Public so that a test can tell a new rendering from a glyph the font already had.
   U32 rendered = 0;

private:
   U32 mWidth;
};

TEST_F(FontTest, GlyphsFromAGlyphSourcePackIntoSheetsOfTheirOwn)
{
   ResourceRef<GFont> font = ResourceRef<GFont>::adopt(new GFont);
   font->setFaceInfo("Rendered", 20, 0, 0);
   // The raw pointer is kept only to read the counter while the font uses the source. The test
   // does not delete it after handing it over.
   BlockSource* source = new BlockSource(20);
   font->setGlyphSource(source);
   EXPECT_TRUE(font->isValidChar('A'));
   EXPECT_FALSE(font->isValidChar('0'));

   // 20-pixel glyphs with a gap: 12 to a row (12 x 21 = 252), 12 rows to a sheet (row 13 would end at 273).
   const U32 perRow = 12, rows = 12;
   for (U32 i = 0; i < perRow * rows + 1; ++i)
      font->getGlyph(UTF16('A' + i));
   EXPECT_EQ(source->rendered, perRow * rows + 1);
   font->getGlyph('A');
   EXPECT_EQ(source->rendered, perRow * rows + 1) << "a glyph is rendered once";
   // Checked before the glyphs are read: exactly one glyph more than a full sheet gives exactly
   // one more sheet.
   ASSERT_EQ(font->getSheetCount(), 2u);
   const FontGlyph& second = font->getGlyph('A' + 1);
   // Width 20 plus the gap of 1 puts the second glyph at 21.
   EXPECT_EQ(second.x, 21);
   EXPECT_EQ(second.y, 0);
   const FontGlyph& nextRow = font->getGlyph(UTF16('A' + perRow));
   EXPECT_EQ(nextRow.x, 0);
   EXPECT_EQ(nextRow.y, 21);
   const FontGlyph& lastOfSheet = font->getGlyph(UTF16('A' + perRow * rows - 1));
   EXPECT_EQ(lastOfSheet.sheet, 0);
   // The twelfth row starts at 231 and ends at 251, inside the 256 pixels of the sheet.
   EXPECT_EQ(lastOfSheet.y, 21 * 11);
   const FontGlyph& overflow = font->getGlyph(UTF16('A' + perRow * rows));
   EXPECT_EQ(overflow.sheet, 1);
   EXPECT_EQ(overflow.x, 0);
   EXPECT_EQ(overflow.y, 0);

   // The coverage went into the sheet, the sheets are nearest-filtered Alpha textures.
   const TextureObject* sheet = font->getSheet(0).getObject();
   ASSERT_NE(sheet, nullptr);
   EXPECT_EQ(std::string(sheet->name).rfind("newfont_", 0), 0u);
   EXPECT_TRUE(sheet->filterNearest);
   const GBitmap* bitmap = sheet->bitmap;
   ASSERT_EQ(bitmap->internalFormat, TextureFormat::Alpha);
   // Alpha holds one byte for each pixel and the sheet is 256 wide, so pixel (x, y) is at y * 256
   // + x.
   EXPECT_EQ(bitmap->pixels[0], U8('A'));
   // Column 40, the last of the second glyph, which covers columns 21 to 40.
   EXPECT_EQ(bitmap->pixels[21 + 19], U8('B'));
   EXPECT_EQ(bitmap->pixels[20], 0) << "the gap stays empty";
   EXPECT_EQ(bitmap->pixels[20 * 256], 0) << "so does the row below";
}

TEST_F(FontTest, AStripRoundTripKeepsEveryGlyphImage)
{
   FixtureFonts fonts;
   fonts.folder = folder;
   fonts.face = "Strip";
   fonts.sizes = {16};
   fonts.first = 'A';
   fonts.last = 'Z';
   fonts.pageSize = 128;
   makeFonts(fonts);
   GFont* font = load("Strip 16.fnt");
   ASSERT_NE(font, nullptr);
   const U32 glyphCount = font->getGlyphCount();
   // Copied by value, because importStrip rewrites the font's glyphs in place and the old places
   // and sizes are needed afterwards.
   std::vector<FontGlyph> before(font->getGlyphCount());
   for (U32 i = 0; i < glyphCount; ++i)
      before[i] = font->getGlyphAt(i);
   // Still valid after the import, since the new sheet is added behind this one and does not
   // replace it.
   const GBitmap* oldSheet = font->getSheet(0).getBitmap();
   ASSERT_NE(oldSheet, nullptr);

   // Two different non-zero values, so that mixing them up or leaving one out changes the results
   // below.
   const S32 margin = 2, kerning = 1;
   const std::string strip = folder + "/strip.png";
   font->exportStrip(strip.c_str(), margin, kerning);
   ASSERT_TRUE(Platform::isFile(strip.c_str())) << console.joined();
   // Takes the same margin and kerning as the export, because the sizes of the cells in the strip
   // depend on them.
   font->importStrip(strip.c_str(), margin, kerning);
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();
   ASSERT_EQ(font->getSheetCount(), 2u) << "the new sheet follows the old one";

   for (U32 i = 0; i < glyphCount; ++i)
   {
      const FontGlyph& was = before[i];
      const FontGlyph& now = font->getGlyphAt(i);
      // A glyph without an area has no image to move, so nothing is expected of it.
      if (was.width == 0 || was.height == 0)
         continue;
      EXPECT_EQ(now.sheet, 1) << i;
      // The margin counts on both sides and the kerning once: a glyph 8 wide and 12 high gets a
      // cell of 8 + 1 + 4 = 13 by 12 + 4 = 16.
      EXPECT_EQ(now.width, was.width + kerning + 2 * margin) << i;
      EXPECT_EQ(now.height, was.height + 2 * margin) << i;
      // Only the kerning widens the advance; the margin is room in the image and does not move the
      // next character.
      EXPECT_EQ(now.xAdvance, was.xAdvance + kerning) << i;
      // The cell holds the old image after the kerning and the margin.
      const GBitmap* newSheet = font->getSheet(1).getBitmap();
      for (S32 row = 0; row < S32(was.height); ++row)
         for (S32 column = 0; column < S32(was.width); ++column)
         {
            const U8 old = oldSheet->pixels[(S32(was.y) + row) * S32(oldSheet->width) + S32(was.x) + column];
            // The old top left pixel lies 3 to the right (margin 2 and kerning 1) and 2 down in
            // the new cell. Kerning shifts columns only, so it is missing from the row term.
            const U8 moved = newSheet->pixels[(S32(now.y) + margin + row) * S32(newSheet->width) + S32(now.x) +
                                              margin + kerning + column];
            // An ASSERT, so a shifted image ends the test at its first wrong pixel instead of
            // reporting each one.
            ASSERT_EQ(moved, old) << "glyph " << i << " at " << column << ", " << row;
         }
   }
}

TEST_F(FontTest, StripFailuresAreReportedAndLeaveTheFont)
{
   writeUserFile(folder + "/f.fnt", descriptor("info face=\"F\" size=20 bold=0 italic=0", "page.png",
                                                {LetterA, Underscore}));
   GFont* font = load("f.fnt");
   ASSERT_NE(font, nullptr);
   // Nothing can create a folder under /proc, so opening this path fails even for a privileged
   // user.
   font->exportStrip("/proc/no/strip.png", 0, 0);
   EXPECT_TRUE(console.mentions("GFont::exportStrip - failed to open '/proc/no/strip.png' for writing."));
   EXPECT_FALSE(Platform::isFile("/proc/no/strip.png"));

   console.clear();
   font->importStrip((folder + "/missing.png").c_str(), 0, 0);
   // The whole list is compared, so a second error line would fail as well.
   EXPECT_EQ(console.at(ConsoleLevelError),
             (std::vector<std::string>{"GFont::importStrip - could not load file '" + folder + "/missing.png'!"}));
   EXPECT_EQ(font->getSheetCount(), 1u);
   // Still the width from the descriptor: a strip that does not load leaves the glyphs as they
   // were and adds no sheet.
   EXPECT_EQ(font->getGlyphAt(0).width, 8);
}

TEST_F(FontTest, DumpInfoDescribesTheFont)
{
   writeUserFile(folder + "/f.fnt", descriptor("info face=\"F\" size=20 bold=1 italic=1", "page.png",
                                                {LetterA, Underscore}));
   GFont* font = load("f.fnt");
   ASSERT_NE(font, nullptr);
   console.clear();
   font->dumpInfo();
   // The range runs from the lowest to the highest mapped code, 65 (0x41) to 95 (0x5f), and says
   // nothing of the gaps between. Style 3 is written here as one word, unlike in the file names.
   EXPECT_EQ(console.joined(), "   'F' 20pt BoldItalic\n"
                               "      - 1 texture sheets, 2 mapped characters.\n"
                               "      - Codepoints range from 0x41 to 0x5f.\n"
                               "      - Platform font is not present.");
   // A font with a face but no glyphs has no lowest or highest code, so a line of its own must
   // replace the range.
   ResourceRef<GFont> empty = ResourceRef<GFont>::adopt(new GFont);
   empty->setFaceInfo("E", 9, 0, 0);
   console.clear();
   empty->dumpInfo();
   EXPECT_TRUE(console.mentions("No mapped codepoints."));
   // Style 0 adds no word, but the blank after the size is still printed.
   EXPECT_TRUE(console.mentions("   'E' 9pt "));
}
} // namespace
