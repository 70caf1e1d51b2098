// Text: widths (rounded and precise), line breaks of each kind, wrapping,
// and drawing: glyph quads, batches per sheet, rotation, outline and shadow.
#include "drawingTestSupport.h"

#include <cmath>

#include "dgl/gBitmap.h"
#include "dgl/gSurface.h"
#include "dgl/textureManager.h"
#include "platform/platformVideo.h"

using namespace drawingTest;

namespace
{
/// A font built in memory: every letter of the text advances 10 pixels
/// with an 8 x 12 image; sheets are textures of 128 x 64.
class TextTest : public DrawingTest
{
protected:
   void SetUp() override
   {
      // The base class prepares first; the font and its sheets are then built for each test, so
      // glyphs added by one test are not seen by the next.
      DrawingTest::SetUp();
      font = ResourceRef<GFont>::adopt(new GFont);
      font->setFaceInfo("Mem", 16, 0, 0);
      // The 15 is the baseline. With a yOrigin of 10 a glyph's image starts at 15 - 10 = 5 below
      // the top of the line and, being 12 high, ends at 17.
      font->setLineMetrics(20, 15);
      // Two sheets, so that a test can place glyphs on different textures and watch the batches
      // split.
      for (U32 k = 0; k < 2; ++k)
      {
         GBitmap* bitmap = new GBitmap(128, 64, false, TextureFormat::Alpha);
         font->addSheetTexture(TextureRef(nullptr, bitmap, TextureType::Bitmap, false));
      }
      // Calls recorded while the sheets were set up are dropped, so that tests count only their
      // own drawing.
      GLRecorder::clear();
   }

   /// A glyph on sheet 0 unless said otherwise.
   void glyph(UTF16 unit, F32 advance, F32 width = 8, S16 sheet = 0, F32 x = 0)
   {
      // A width of 0 also makes the height 0: such a glyph has no image and only moves the pen, as
      // a space does. The xOrigin of 1 shifts each quad one pixel to the right of the pen.
      FontGlyph g;
      g.sheet = sheet;
      g.x = x;
      g.width = width;
      g.height = width ? 12 : 0;
      g.xOrigin = 1;
      g.yOrigin = 10;
      g.xAdvance = advance;
      font->addGlyph(unit, g);
   }
   void letters(const char* text, F32 advance = 10)
   {
      // One char becomes one UTF-16 unit, which is right for the ASCII letters used here.
      for (const char* c = text; *c; ++c)
         glyph(UTF16(*c), advance);
   }

   ResourceRef<GFont> font;
};

TEST_F(TextTest, WidthsAreRoundedUpAndPreciseWidthsAddTheOverhang)
{
   // The image is 9 wide but the advance only 7.5, so this glyph sticks out by 1.5, which the
   // precise width has to include when it comes last.
   glyph('a', 7.5f, 9);
   glyph(' ', 4, 0);
   letters("bcdefghijklmnopqrstuvwxyz");
   struct Row
   {
      const char* what;
      U32 (*measure)(GFont&);
      U32 expected;
   };
   // Both measures add 1 to a text that is not empty. The plain one rounds up, 8.5 to 9; the
   // precise one cuts, 7.5 + 10 + 1 = 18.5 to 18. The N form measures one character beyond its
   // count if there is one: 4 x 10 + 1 = 41 for a count of 3. The tab is 3 x 4 = 12, so 10 + 12 +
   // 10 + 1 = 33.
   const Row rows[] = {
      {"empty text", [](GFont& f) { return f.getStringWidth(""); }, 0},
      {"null text", [](GFont& f) { return f.getStringWidth(nullptr); }, 0},
      {"one glyph: ceil(7.5 + 1)", [](GFont& f) { return f.getStringWidth("a"); }, 9},
      {"precise: 7.5 + 1.5 + 1", [](GFont& f) { return f.getPreciseStringWidth("a"); }, 10},
      {"precise without overhang", [](GFont& f) { return f.getPreciseStringWidth("ab"); }, 18},
      {"n + 1 characters of a longer text", [](GFont& f) { return f.getStringWidthN("bcdefghijk", 3); }, 41},
      {"the whole of a text of n", [](GFont& f) { return f.getStringWidthN("bcd", 3); }, 31},
      {"precise n characters", [](GFont& f) { return f.getPreciseWidth("bcdefghijk", 3); }, 31},
      {"an unmapped tab is three spaces", [](GFont& f) { return f.getStringWidth("b\tc"); }, 33},
      {"precise tab", [](GFont& f) { return f.getPreciseStringWidth("b\tc"); }, 33},
      {"unmapped characters add nothing", [](GFont& f) { return f.getStringWidth("b#c"); }, 21},
      {"a zero count", [](GFont& f) { return f.getPreciseWidth("bcd", 0); }, 0},
   };
   for (const Row& row : rows)
      EXPECT_EQ(row.measure(*font), row.expected) << row.what;

   // A count of units is never read past, terminated or not.
   UTF16* exact = new UTF16[3]{'b', 'c', 'd'};
   // The array has exactly three units and no terminator, so reading a fourth would leave the
   // allocation. Here the count is exact, without the extra character of the N form.
   EXPECT_EQ(font->getStringWidth16(exact, 3), 31u);
   EXPECT_EQ(font->getPreciseWidth16(exact, 3), 31u);
   EXPECT_EQ(font->getStringWidth16(exact, 2), 21u);
   delete[] exact;
   const UTF16 stopped[] = {'b', 0, 'c', 'd'};
   EXPECT_EQ(font->getStringWidth16(stopped, 4), 11u) << "a 0 unit ends the text";
}

TEST_F(TextTest, AbsurdAdvancesFromAFontFileGiveBoundedWidths)
{
   // Font files are outside input: advances whose sum leaves the 32-bit
   // range, or are negative or not a number, measure to the ends of it.
   glyph('h', 3e9f, 0);
   // Two of these sum to -100, which must become 0; converting a negative float straight to an
   // unsigned integer is undefined in C++.
   glyph('n', -50, 0);
   glyph('q', NAN, 0);
   struct Row
   {
      const char* text;
      U32 width;
   };
   // 2 x 3e9 is more than 32 bits hold and stops at the largest value. A single 3e9 still fits,
   // and the usual extra 1 is lost because floats of that size are 256 apart.
   const Row rows[] = {{"hh", 0xFFFFFFFFu}, {"h", 3000000000u}, {"nn", 0}, {"q", 0}};
   for (const Row& row : rows)
   {
      EXPECT_EQ(font->getStringWidth(row.text), row.width) << row.text;
      EXPECT_EQ(font->getPreciseStringWidth(row.text), row.width) << row.text;
   }
}

TEST_F(TextTest, LineBreaksRecordTheirKind)
{
   glyph(' ', 5, 0);
   letters("abcdefghijklmnopqrstuvwxyz");
   struct Row
   {
      const char* text;
      U32 width;
      bool atWhitespace;
      U32 answer;
      U8 kind;
   };
   // Kind 0 means the rest fits, 1 a break after whitespace, 2 a break inside a word. In 60 pixels
   // "abc de" takes 55 and the f would make 65, so 6 characters fit; going back to the space gives
   // 4. With no whitespace to go back to, the word is cut even when a whitespace break was asked
   // for. The tab no longer fits into 23 but still counts with its line.
   const Row rows[] = {
      {"abc def", 200, true, 7, 0},
      {"abc defgh", 60, true, 4, 1},
      {"abc defgh", 60, false, 6, 2},
      {"abcdefgh", 35, true, 3, 2},
      {"ab\tcd", 23, true, 3, 1},
   };
   for (const Row& row : rows)
   {
      const U32 answer = font->findLineBreak(row.text, U32(strlen(row.text)), row.width, row.atWhitespace);
      EXPECT_EQ(answer, row.answer) << row.text << " in " << row.width;
      EXPECT_EQ(font->getLastBreakKind(), row.kind) << row.text << " in " << row.width;
   }
   // This call leaves kind 1 behind, which shows that the next one, with a length of 0, returns 0
   // and does not touch the record.
   font->findLineBreak("abc defgh", 9, 60, true);
   EXPECT_EQ(font->findLineBreak("abc", 0, 1, true), 0u);
   EXPECT_EQ(font->getLastBreakKind(), 1) << "a length of 0 records nothing";
}

TEST_F(TextTest, WrappingSplitsAtNewlinesThenWhitespaceThenAnywhere)
{
   glyph(' ', 10, 0);
   glyph('\t', 10, 0);
   // The wrapping refuses a line narrower than a W, as the last row shows, so the letter needs a
   // width of its own here.
   glyph('W', 10);
   letters("abcdefghijklmnopqrstuvwxyz");
   struct Row
   {
      const char* text;
      U32 width;
      std::vector<U32> starts;
      std::vector<U32> lengths;
   };
   // The whitespace at a break belongs to neither line: the second line starts at 5, after the
   // space at 4. Of three spaces one stays with the first line, hence length 5, and the next line
   // starts at the b. Two newlines in a row give an empty line of length 0.
   const Row rows[] = {
      {"aaaa bbbb", 60, {0, 5}, {4, 4}},
      {"abcdefghij", 60, {0, 6}, {6, 4}},
      {"ab\ncd", 60, {0, 3}, {2, 2}},
      {"ab\n\ncd", 60, {0, 3, 4}, {2, 0, 2}},
      {"aaaa   bbbb", 60, {0, 7}, {5, 4}},
      {"short", 60, {0}, {5}},
      {"narrower than W", 7, {}, {}},
   };
   for (const Row& row : rows)
   {
      DynamicArray<U32> starts, lengths;
      // A leftover entry shows that the output arrays are emptied first, also when no line comes
      // out.
      starts.push_back(99);
      font->wrapString(row.text, row.width, starts, lengths);
      EXPECT_EQ(std::vector<U32>(starts.begin(), starts.end()), row.starts) << row.text;
      EXPECT_EQ(std::vector<U32>(lengths.begin(), lengths.end()), row.lengths) << row.text;
   }
   // Counted before the extra call below, which would add one more message.
   EXPECT_EQ(console.count("GFont::wrapString(): Not yet converted to be UTF-8 safe"), std::size(rows))
      << "every call says so";

   // A character wider than the line gets a line of its own instead of none.
   glyph('M', 30, 8);
   DynamicArray<U32> starts, lengths;
   // In 20 pixels the a fits, but a and M together need 40, so the line ends after the a. The M,
   // 30 wide, is then placed alone so that the wrapping moves on.
   font->wrapString("aMa", 20, starts, lengths);
   EXPECT_EQ(std::vector<U32>(starts.begin(), starts.end()), (std::vector<U32>{0, 1, 2}));
   EXPECT_EQ(std::vector<U32>(lengths.begin(), lengths.end()), (std::vector<U32>{1, 1, 1}));
}

TEST_F(TextTest, DrawingEmitsOneQuadPerGlyphInTextSpace)
{
   glyph('a', 10, 8, 0, 16);
   glyph(' ', 4, 0);
   GSurface::set2DDepth(0.5f);
   const ColorI color = {10, 20, 30, 200};
   // For text that draws, the result is the advance alone, 10 + 4 + 10 = 24, without the starting
   // x of 100.7.
   const S32 advance = GSurface::drawText(font.get(), {100.7f, 50}, "a a", &color);
   EXPECT_EQ(advance, 24) << "two advances and the space";
   const std::vector<Primitive> quads = recordedPrimitives(GL_QUADS);
   ASSERT_EQ(quads.size(), 1u) << "one batch: one sheet";
   const Primitive& batch = quads[0];
   // Two quads of four vertices; the space has no image and adds none.
   ASSERT_EQ(batch.vertices.size(), 8u);
   // left = pen + xOrigin, top = baseline - yOrigin = 5, 8 x 12.
   const std::vector<Point3F> first = {
      {101.7f, 67, 0.5f}, {109.7f, 67, 0.5f}, {109.7f, 55, 0.5f}, {101.7f, 55, 0.5f}};
   for (size_t i = 0; i < 4; ++i)
   {
      EXPECT_NEAR(batch.vertices[i].x, first[i].x, 1e-4) << i;
      EXPECT_NEAR(batch.vertices[i].y, first[i].y, 1e-4) << i;
      EXPECT_EQ(batch.vertices[i].z, first[i].z) << i;
      EXPECT_EQ(batch.colors[i], color);
   }
   EXPECT_NEAR(batch.vertices[4].x, 101.7f + 14, 1e-4) << "the second a after 10 + 4";
   // u from x / texWidth and (x + width x texScale) / texWidth.
   EXPECT_FLOAT_EQ(batch.texCoords[0].x, 16.0f / 128);
   // The glyph starts at 16 on its sheet and is 8 wide, so it ends at 24. Both are divided by the
   // sheet's 128.
   EXPECT_FLOAT_EQ(batch.texCoords[1].x, 24.0f / 128);
   EXPECT_FLOAT_EQ(batch.texCoords[0].y, 12.0f / 64);
   EXPECT_FLOAT_EQ(batch.texCoords[2].y, 0);
   // The state around the passes.
   const std::vector<std::string> order = GLRecorder::sequence({"glEnable", "glDisable", "glTexParameteri"});
   // The closing texture parameter is set after every enable and disable of the draw.
   EXPECT_EQ(order.back(), "glTexParameteri");
   const std::vector<GLCall> levels = GLRecorder::callsTo("glTexParameteri");
   ASSERT_EQ(levels.size(), 2u);
   EXPECT_EQ(levels[0].enumArg(1), GLenum(GL_TEXTURE_BASE_LEVEL));
   EXPECT_EQ(levels[1].intArg(2), 1000);

   GLRecorder::clear();
   // With nothing to draw the result is the x of the position, cut from 7.9 to 7, and no GL call
   // is made.
   EXPECT_EQ(GSurface::drawText(font.get(), {7.9f, 3}, ""), 7) << "the position's x";
   EXPECT_EQ(GSurface::drawTextN(font.get(), {7.9f, 3}, "aaa", 0), 7);
   EXPECT_TRUE(GLRecorder::calls().empty());
}

TEST_F(TextTest, TabsImagelessAndUnusableGlyphsMoveThePen)
{
   glyph('a', 10, 8);
   glyph(' ', 4, 0);
   FontGlyph noImage;
   noImage.sheet = -1;
   noImage.xAdvance = 6;
   noImage.xOrigin = 2;
   font->addGlyph('n', noImage);
   // With the identity the pen starts at 0, so the returned value is the sum of the advances.
   Matrix4F identity;
   struct Row
   {
      const char* text;
      F32 pen;
      size_t quads;
   };
   // The tab moves by three spaces, 3 x 4 = 12. A glyph without an image moves by its advance plus
   // its origin, 6 + 2 = 8. An unmapped character moves nothing, and a 0 unit ends the run
   // although the count goes on.
   const Row rows[] = {
      {"\ta", 12 + 10, 1}, {"na", 8 + 10, 1}, {"#a", 10, 1}, {"a a", 24, 2}, {"a\0a", 10, 1},
   };
   for (const Row& row : rows)
   {
      GLRecorder::clear();
      // The units are copied by index, since a string function would stop at the 0 inside the last
      // row.
      UTF16 units[4] = {};
      for (U32 i = 0; i < 3; ++i)
         units[i] = UTF16(row.text[i]);
      const F32 pen = GSurface::drawGlyphRun(units, 3, font.get(), identity, {255, 255, 255, 255});
      EXPECT_FLOAT_EQ(pen, row.pen) << row.text;
      const std::vector<Primitive> quads = recordedPrimitives(GL_QUADS);
      EXPECT_EQ(quads.empty() ? 0 : quads[0].vertices.size() / 4, row.quads) << row.text;
   }
}

TEST_F(TextTest, GlyphsOfTwoSheetsDrawOneBatchPerSheetChange)
{
   glyph('a', 10, 8, 0);
   glyph('b', 10, 8, 1);
   // The text is drawn in its order and not sorted by sheet: aa, bb and a make three batches, and
   // sheet 0 is bound twice.
   GSurface::drawText(font.get(), {0, 0}, "aabba");
   EXPECT_EQ(GLRecorder::count("glBegin"), 3u);
   const std::vector<GLCall> binds = GLRecorder::callsTo("glBindTexture");
   ASSERT_EQ(binds.size(), 3u);
   EXPECT_EQ(binds[0].intArg(1), S32(font->getSheet(0).getObject()->glName));
   EXPECT_EQ(binds[1].intArg(1), S32(font->getSheet(1).getObject()->glName));
   EXPECT_EQ(binds[2].intArg(1), S32(font->getSheet(0).getObject()->glName));
   const std::vector<Primitive> quads = recordedPrimitives(GL_QUADS);
   EXPECT_EQ(quads[0].vertices.size(), 8u);
   EXPECT_EQ(quads[1].vertices.size(), 8u);
   EXPECT_EQ(quads[2].vertices.size(), 4u);
}

TEST_F(TextTest, OutlineAndShadowDrawTheirPassesFirst)
{
   // The offsets below are expected in plain pixels, which only holds at a resolution scale of 1.
   ASSERT_EQ(Video::getResolutionScale(), 1.0f);
   glyph('a', 10, 8);
   const ColorI base = {255, 255, 255, 128};
   TextDrawStyle style;
   style.outlineSize = 1;
   style.outlineColor = {0, 0, 255, 255};
   style.shadowOffset = {2, 0};
   style.shadowColor = {0, 0, 0, 200};

   struct Row
   {
      const char* what;
      F32 outline;
      Point2F shadow;
      size_t passes;
   };
   // An outline is drawn in six directions and a shadow repeats every pass it lies under: 6 + 6 +
   // 1 = 13 with both, 6 + 1 = 7 with the outline alone, 1 + 1 = 2 with the shadow alone.
   const Row rows[] = {
      {"outline and shadow", 1, {2, 0}, 13},
      {"outline only", 1, {0, 0}, 7},
      {"shadow only", 0, {2, 0}, 2},
      {"a negative shadow is none", 0, {-2, -2}, 1},
   };
   for (const Row& row : rows)
   {
      style.outlineSize = row.outline;
      style.shadowOffset = row.shadow;
      GLRecorder::clear();
      GSurface::drawText(font.get(), {100, 100}, "a", &base, &style);
      EXPECT_EQ(recordedPrimitives(GL_QUADS).size(), row.passes) << row.what;
   }

   // The loop left the style at its last row, so both values are set again.
   style.outlineSize = 1;
   style.shadowOffset = {2, 0};
   GLRecorder::clear();
   GSurface::drawText(font.get(), {100, 100}, "a", &base, &style);
   // Passes 0 to 5 are the shadows, 6 to 11 the outline and 12 the text itself, which comes last
   // so that it lies on top.
   const std::vector<Primitive> passes = recordedPrimitives(GL_QUADS);
   ASSERT_EQ(passes.size(), 13u);
   // Shadow passes sit (2, 1) off the outline passes: a shadow part below 1 pixel becomes 1.
   for (size_t k = 0; k < 6; ++k)
   {
      EXPECT_NEAR(passes[k].vertices[0].x - passes[6 + k].vertices[0].x, 2, 1e-4) << k;
      EXPECT_NEAR(passes[k].vertices[0].y - passes[6 + k].vertices[0].y, 1, 1e-4) << k;
      // The alpha of the text scales the other two colours: 200 x 128 / 255 = 100.4 becomes 100,
      // and the opaque outline takes 128.
      EXPECT_EQ(passes[k].colors[0], (ColorI{0, 0, 0, 100})) << "200 x 128 / 255, rounded";
      EXPECT_EQ(passes[6 + k].colors[0], (ColorI{0, 0, 255, 128}));
   }
   // The first outline direction is (0.866, 0.5) times the radius.
   const Primitive& main = passes[12];
   EXPECT_NEAR(passes[6].vertices[0].x - main.vertices[0].x, 0.866f, 1e-4);
   EXPECT_NEAR(passes[6].vertices[0].y - main.vertices[0].y, 0.5f, 1e-4);
   EXPECT_EQ(main.colors[0], base);
}

TEST_F(TextTest, RotatedTextTurnsAboutItsStart)
{
   glyph('a', 10, 8);
   TextDrawStyle style;
   // Degrees, as for bitmaps.
   style.rotation = 90;
   // Without a colour the modulation colour is used, which the check below expects to be opaque
   // white.
   GSurface::drawText(font.get(), {50, 60}, "a", nullptr, &style);
   const Primitive quad = recordedPrimitives(GL_QUADS).at(0);
   // Text-space (1, 17) at a quarter turn (rows (0, 1), (-1, 0)) is (17, -1) from the start.
   EXPECT_NEAR(quad.vertices[0].x, 50 + 17, 1e-4);
   EXPECT_NEAR(quad.vertices[0].y, 60 - 1, 1e-4);
   EXPECT_EQ(quad.colors[0], (ColorI{255, 255, 255, 255})) << "no colour: the modulation colour";
}

TEST_F(TextTest, AFontMadeByTheToolMeasuresAndDraws)
{
   FixtureFonts fonts;
   fonts.folder = testFolder();
   fonts.face = "Tool Sans";
   fonts.sizes = {14};
   makeFonts(fonts);
   // The cast gives null both when the load fails and when the resource is not a font; the
   // assertion then prints the console output.
   GFont* made = dynamic_cast<GFont*>(ResourceAccess::load((testFolder() + "/Tool Sans 14.fnt").c_str()));
   ASSERT_NE(made, nullptr) << console.joined();
   EXPECT_EQ(made->getGlyphCount(), 95u);
   // The real widths depend on the font the tool rendered, so only their relation is tested: a W
   // has to be more than twice as wide as an i.
   const U32 wide = made->getStringWidth("WWWW"), narrow = made->getStringWidth("iiii");
   EXPECT_GT(wide, 2 * narrow);
   // The expected value is built from the font's own advances with the same added 1 and rounding
   // up as for the font in memory.
   EXPECT_EQ(made->getStringWidth("a b"), U32(std::ceil(made->getGlyph('a').xAdvance * 2 +
                                                        made->getGlyph(' ').xAdvance + 1)));
   GLRecorder::clear();
   GSurface::drawText(made, {0, 0}, "Hello");
   // Five letters at four vertices each, all in the first batch, so they share one sheet.
   EXPECT_EQ(recordedPrimitives(GL_QUADS).at(0).vertices.size(), 20u);
}
} // namespace
