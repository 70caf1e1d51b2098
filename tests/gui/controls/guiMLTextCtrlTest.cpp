// GuiMLTextCtrl and GuiMLTextEditCtrl: the tag language, the layout, the
// stripper, links, selection and copying, the text limits and the editing
// keys, in a monospace font (every character advances the same).
#include <cmath>

#include "dgl/drawingTestSupport.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/textTestSupport.h"

namespace
{
using textTest::TextTest;

// Lays out marked-up text and checks the result mostly as data: lines, pieces, styles, links, line
// tags and bitmap placements. Most tests call markup(), which builds a fresh control and reflows
// it, and then read the layout through the small accessors. They share the control pointer, so it
// must be set before an accessor is used. Tests of drawing clear the GL recorder, render once and
// examine the recorded primitives. The second fixture, further down, drives the editable control
// with keys and reads back its text.
class GuiMLTextCtrlTest : public TextTest
{
protected:
   // Deletes the control of the previous call, so the name M stands for one object in scripts.
   // Pieces and lines taken from layout() must not be used after the next call.
   GuiMLTextCtrl* markup(const std::string& text, F32 width = 400)
   {
      if (control)
         control->deleteObject();
      control = add<GuiMLTextCtrl>("M", {0, 0}, {width, 20});
      control->setText(text.c_str(), U32(text.size()));
      control->reflow();
      return control;
   }

   const MLText::Layout& layout() const { return control->getLayout(); }
   // at() throws on a bad index, so a missing piece fails the test instead of reading past the
   // end.
   const MLText::Piece& piece(U32 index) const { return layout().pieces.at(index); }
   const MLText::Style& styleOf(U32 pieceIndex) const { return layout().styles.at(size_t(piece(pieceIndex).style)); }
   /// The characters of a piece as UTF-8.
   std::string pieceText(U32 index) const
   {
      return control->getTextUTF8(piece(index).first, piece(index).length);
   }

   GuiMLTextCtrl* control = nullptr;
};

// The colour of text that no colour tag has touched. Rows that expect it show that a tag was
// refused or undone.
const ColorI ProfileColor{10, 20, 30, 255};

TEST_F(GuiMLTextCtrlTest, TagsSetTheStyleAndMalformedOnesShowAsText)
{
   struct Row
   {
      const char* name;
      const char* text;
      const char* firstPiece; ///< the text of the first piece
      ColorI color;           ///< of the last piece
   };
   // The colour is that of the last piece, so the pop row checks "ef", not "ab". In the gg row
   // each g counts as 16: 16 * 16 + 16 = 272, of which a byte keeps 16.
   const Row rows[] = {
      {"six colour characters", "<color:ff0000>red", "red", {255, 0, 0, 255}},
      {"eight give the alpha", "<color:ff000080>red", "red", {255, 0, 0, 128}},
      {"letters past f are read too", "<color:gg0000>x", "x", {16, 0, 0, 255}},
      {"four characters are text", "<color:ff00>x", "<color:ff00>x", ProfileColor},
      {"a missing > is text", "<color:ff0000 x", "<color:ff0000 x", ProfileColor},
      {"an unknown tag is text", "<b>x", "<b>x", ProfileColor},
      {"letter case does not matter", "<COLOR:00FF00>x", "x", {0, 255, 0, 255}},
      {"a pop at the bottom changes nothing", "<spop>x", "x", ProfileColor},
      {"a pop returns to the colour before the tag", "ab<color:ff0000>cd<spop>ef", "ab", ProfileColor},
      {"a push keeps the colour", "<color:0000ff><spush>x", "x", {0, 0, 255, 255}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      markup(row.text);
      // With no pieces, size() - 1 below would wrap round to a huge index.
      ASSERT_FALSE(layout().pieces.empty());
      EXPECT_EQ(pieceText(0), row.firstPiece);
      EXPECT_EQ(styleOf(U32(layout().pieces.size() - 1)).color, row.color);
   }
}

TEST_F(GuiMLTextCtrlTest, FontTagsTakeSizesOneTo64)
{
   struct Row
   {
      const char* text;
      bool accepted;
      U32 size;
   };
   // Accepted means only that the tag is consumed. Sizes 0 and 65 leave it as visible text, while
   // the last two names vanish from the text yet leave the font at the profile's size of 20.
   const Row rows[] = {
      {"<font:Mono Sans:0>x", false, 20},
      {"<font:Mono Sans:64>x", true, 64},
      {"<font:Mono Sans:65>x", false, 20},
      {"<font:Mono Sans:12>x", true, 12},
      // Names from markup stay inside the font folder.
      {"<font:../Mono Sans:12>x", true, 20},
      {"<font:/abs:12>x", true, 20},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.text);
      markup(row.text);
      EXPECT_EQ(pieceText(0) == "x", row.accepted);
      EXPECT_EQ(control->styleFont(piece(0).style)->getSize(), row.size);
   }
}

TEST_F(GuiMLTextCtrlTest, MarginsTabsAndClipPlaceThePieces)
{
   const F32 a = advance();
   struct Row
   {
      const char* name;
      const char* text;
      std::vector<F32> xs; ///< every piece's x
   };
   // Ten percent of the default width of 400 is 40. Widths are rounded up to whole pixels, which
   // is why the positions can be compared exactly. On a new line the tabs begin at the first stop
   // again, so d stands at 50.
   const Row rows[] = {
      {"a left margin in pixels", "<lmargin:50>x", {50}},
      {"a left margin in percent", "<lmargin%:10>x", {40}},
      {"a margin beyond the width", "<lmargin:900>x", {}},
      {"right justification", "<just:right>xy", {400 - F32(std::ceil(2 * a + 1))}},
      {"tab stops 50 and 120, a third tab does nothing", "<tab:50,120>a\tb\tc\td",
       {0, 50, 120, 120 + F32(std::ceil(a + 1))}},
      {"tab stops end with the line", "<tab:50>a\tb\nc\td", {0, 50, 0, 50}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      markup(row.text);
      std::vector<F32> xs;
      for (const MLText::Piece& p : layout().pieces)
         xs.push_back(p.x);
      // An empty list marks the row whose margin leaves hardly any room. It accepts no piece or
      // one, at any position.
      if (row.xs.empty())
         EXPECT_LE(xs.size(), 1u) << "a margin past the width leaves one pixel";
      else
         EXPECT_EQ(xs, row.xs);
   }
}

TEST_F(GuiMLTextCtrlTest, ARightMarginWrapsAtItsPixel)
{
   markup("<rmargin:100>aaaa bbbb cccc dddd");
   // Also makes sure there is something to check, since the loop below would pass on an empty
   // layout.
   EXPECT_GE(layout().lines.size(), 3u);
   // The right margin is measured from the left edge, here 100 in a control 400 wide. One pixel of
   // slack is allowed.
   for (const MLText::Piece& p : layout().pieces)
      EXPECT_LE(p.x + p.width, 101) << "wraps at x = 100 whatever the width";
}

TEST_F(GuiMLTextCtrlTest, AClipCutsTheTextAndAddsAnEllipsis)
{
   markup("<clip:60>abcdefghijklmnop");
   ASSERT_EQ(layout().pieces.size(), 1u);
   EXPECT_TRUE(piece(0).clipped);
   // Fewer characters than the 16 given, because the ellipsis needs part of the 60 pixels.
   EXPECT_LT(piece(0).length, 16u);
   EXPECT_EQ(piece(0).width, 60) << "a clipped piece takes the whole room";
   EXPECT_EQ(layout().lines.size(), 1u) << "clipped text does not wrap";
   markup("<clip:600>abc");
   EXPECT_FALSE(piece(0).clipped) << "a clip wider than the text";

   // A piece with no room left puts the "..." after the last whole piece, once.
   markup("<clip:50>abc<color:ff0000>defghijk");
   ASSERT_EQ(layout().pieces.size(), 2u);
   EXPECT_TRUE(piece(0).clipped);
   // The piece without room stays in the layout with length 0, so the piece count still matches
   // the colour runs.
   EXPECT_EQ(piece(1).length, 0u);
   markup("<clip:100>ab<color:ff0000>cdefghijklmn<color:00ff00>opq");
   ASSERT_EQ(layout().pieces.size(), 3u);
   EXPECT_FALSE(piece(0).clipped) << "the cut piece already ends in ...";
   EXPECT_TRUE(piece(1).clipped);
   EXPECT_EQ(piece(2).length, 0u);
}

TEST_F(GuiMLTextCtrlTest, LinesBreaksAndLineTags)
{
   markup("");
   ASSERT_EQ(layout().lines.size(), 1u);
   EXPECT_EQ(layout().lines[0].height, std::trunc(fontHeight() + 1)) << "an empty text has one empty line";

   markup("<tag:1>a<br><tag:7>b<br><tag:1>c");
   EXPECT_EQ(layout().lines.size(), 3u);
   // Three line tags were given, but the second one with id 1 is dropped with a warning.
   ASSERT_EQ(layout().tags.size(), 2u);
   EXPECT_EQ(layout().tags[1].y, layout().lines[1].y) << "a line tag is the top of its line";
   EXPECT_TRUE(console.mentions("GuiMLTextCtrl - can't add duplicate line tags!"));

   markup("one\ntwo");
   ASSERT_EQ(layout().lines.size(), 2u);
   // The newline belongs to neither line's length: "one" covers 0 to 2 and the newline is index 3.
   EXPECT_EQ(layout().lines[0].first + layout().lines[0].length, 3u) << "a newline ends its line at its own index";
   EXPECT_EQ(piece(1).y, layout().lines[1].y);
}

TEST_F(GuiMLTextCtrlTest, WordsWrapAtSpacesAndAWordTooWideIsDropped)
{
   const F32 a = advance();
   // Six advances hold "aaa " but not "aaa bbb", which needs seven. Each word gets its own line
   // and keeps its trailing space.
   markup("aaa bbb ccc", 6 * a);
   ASSERT_EQ(layout().lines.size(), 3u);
   EXPECT_EQ(pieceText(0), "aaa ");
   EXPECT_EQ(pieceText(1), "bbb ");
   // A word wider than a whole line goes, with what follows it.
   markup("abcdefghijkl mno", 4 * a);
   // Even "mno" is gone, although its three characters would fit into four advances.
   EXPECT_TRUE(layout().pieces.empty());
}

TEST_F(GuiMLTextCtrlTest, ATagIsAtMost1023BytesLong)
{
   // 3 bytes for "<a:", 1019 for the target and 1 for the closing bracket make 1023.
   const std::string within = "<a:" + std::string(1019, 'x') + ">go";
   markup(within);
   EXPECT_EQ(layout().links.size(), 1u) << "1023 bytes from the < on";
   const std::string beyond = "<a:" + std::string(1020, 'x') + ">go";
   markup(beyond);
   EXPECT_TRUE(layout().links.empty()) << "one byte more is text";
   // 3 + 340 * 3 + 1 = 1024 bytes, one too many, although the tag has only 344 characters.
   std::string wide = "<a:";
   for (int i = 0; i < 340; ++i)
      wide += "\xE2\x82\xAC"; // three bytes each
   markup(wide + ">go");
   EXPECT_TRUE(layout().links.empty()) << "the bound counts bytes, not characters";
}

TEST_F(GuiMLTextCtrlTest, ScrollMethodsMoveAScrollParent)
{
   GuiScrollCtrl* scroll = add<GuiScrollCtrl>("Scroll", {0, 0}, {200, 60});
   control = add<GuiMLTextCtrl>("M", {0, 0}, {180, 20}, scroll);
   const char* text = "a<br>b<br>c<br>d<br><tag:7>e<br>f<br>g<br>h";
   control->setText(text, dStrlen(text));
   control->reflow();
   eval("M.scrollToTag(7);");
   const F32 tagY = layout().tags.at(0).y;
   EXPECT_GT(scroll->getScrollPosition().y, 0);
   // The position may stop short of the tag, because scrolling ends where the content does.
   EXPECT_LE(scroll->getScrollPosition().y, tagY);
   eval("M.scrollToTop();");
   EXPECT_EQ(scroll->getScrollPosition().y, 0);
   eval("M.scrollToBottom();");
   // The view is 60 high, so a position past tagY - 60 means that it reaches below the top of the
   // tagged line.
   EXPECT_GT(scroll->getScrollPosition().y, tagY - 60);
   eval("M.scrollToTag(9);");
   EXPECT_TRUE(console.mentions("GuiMLTextCtrl::scrollToTag - tag id 9 not found!"));
}

TEST_F(GuiMLTextCtrlTest, BitmapNamesFromMarkupAreRelativeAndPlain)
{
   // Each name is refused or not found, with the same outcome: no placement, an empty cache, and
   // the letter after the tag as the only piece.
   for (const char* text : {"<bitmap:../secret>a", "<bitmap:/etc/passwd>a", "<bitmap:a\\b>a", "<bitmap:missing>a",
                            "<bitmapk:..\\x>a"})
   {
      SCOPED_TRACE(text);
      markup(text);
      EXPECT_TRUE(layout().placements.empty());
      EXPECT_TRUE(control->getCaches().bitmaps.empty()) << "nothing was loaded";
      ASSERT_EQ(layout().pieces.size(), 1u);
      EXPECT_EQ(pieceText(0), "a") << "the tag is consumed";
   }
   for (const char* name : {"gui/frame.png", "a b_c-d.png"})
      EXPECT_TRUE(MLText::isSafeContentName(name)) << name;
   // Two dots are refused in the middle of a path as well as at its start, and so are an empty
   // name, a leading slash, a colon, a semicolon and a newline.
   for (const char* name : {"", "../x", "a/../b", "/x", "c:/x", "x;y", "x\n"})
      EXPECT_FALSE(MLText::isSafeContentName(name)) << name;
}

TEST_F(GuiMLTextCtrlTest, TextFlowsPastABitmap)
{
   GBitmap* image = new GBitmap(40, 50, false, TextureFormat::RGBA);
   // The tag below names this texture, not a file. The reference is held to the end of the test,
   // so the texture is there while the text is laid out.
   TextureRef texture("mlTestBitmap", image, TextureType::Bitmap);
   markup("<bitmap:mlTestBitmap>abc<sbreak>mno");
   ASSERT_EQ(layout().placements.size(), 1u);
   EXPECT_EQ(layout().placements[0].x, 0);
   EXPECT_EQ(piece(0).x, 40) << "text starts right of the bitmap";
   // After the break the text is below the bitmap, at the margin.
   const MLText::Piece& last = layout().pieces.back();
   EXPECT_EQ(pieceText(U32(layout().pieces.size() - 1)), "mno");
   EXPECT_EQ(last.x, 0);
   // The image is 50 high, so the text after the break can start no higher than that.
   EXPECT_GE(last.y, 50);
}

TEST_F(GuiMLTextCtrlTest, LinksCarryTheirTargetAndGameLinksHaveNoUnderline)
{
   markup("<color:ff000080>red<br>a<a:gamelink yes>yes</a>");
   EXPECT_EQ(layout().lines.size(), 2u);
   ASSERT_EQ(layout().links.size(), 1u);
   EXPECT_TRUE(layout().links[0].gameLink);
   // The link's range covers its target inside the tag, not the visible "yes".
   EXPECT_STREQ(control->getTextUTF8(layout().links[0].first, layout().links[0].length), "gamelink yes");
   markup("<a:GameLinkX>x</a><a:page two>y");
   ASSERT_EQ(layout().links.size(), 2u);
   EXPECT_TRUE(layout().links[0].gameLink) << "any letter case";
   EXPECT_FALSE(layout().links[1].gameLink);

   // Drops what was recorded earlier, so the line count below belongs to this one render.
   GLRecorder::clear();
   control->onRender({0, 0}, {{0, 0}, {800, 600}});
   // One underline: the link that is not a game link.
   EXPECT_EQ(drawingTest::recordedPrimitives(GL_LINES).size(), 1u);
}

TEST_F(GuiMLTextCtrlTest, AClickAndReleaseOnALinkCallsOnURL)
{
   eval("$url = \"\"; function M::onURL(%this, %target) { $url = %target; }");
   markup("<color:ff000080>red<br>a<a:gamelink yes>yes</a>");
   // The pieces are "red", "a" and "yes", so the link's text is number 2.
   const MLText::Piece& yes = piece(2);
   const Point2F on{yes.x + 2, yes.y + 4};
   control->onMouseDown(mouseAt(on));
   EXPECT_TRUE(layout().links[0].pressed);
   control->onMouseUp(mouseAt(on));
   EXPECT_STREQ(Con::getVariable("$url"), "gamelink yes");

   // Cleared so that the target from the first click can't hide a wrong call, or the lack of one.
   Con::setVariable("$url", "");
   control->onMouseDown(mouseAt(on));
   control->onMouseDragged(mouseAt({300, 200}));
   EXPECT_FALSE(layout().links[0].pressed) << "dragged off the link";
   control->onMouseUp(mouseAt({300, 200}));
   EXPECT_STREQ(Con::getVariable("$url"), "") << "released elsewhere";
}

TEST_F(GuiMLTextCtrlTest, DraggingSelectsAndCtrlCCopies)
{
   markup("abcdefgh");
   const F32 a = advance();
   control->onMouseDown(mouseAt({5 * a + 1, 5}));
   control->onMouseDragged(mouseAt({2 * a + 1, 5}));
   EXPECT_TRUE(control->isSelectionActive());
   EXPECT_EQ(control->getSelectionStart(), 2);
   // The end is inclusive. The drag runs backwards from index 5 to 2 and selects 2, 3 and 4, which
   // is the "cde" copied below.
   EXPECT_EQ(control->getSelectionEnd(), 4);
   control->onMouseUp(mouseAt({2 * a + 1, 5}));
   EXPECT_TRUE(control->onKeyDown(key(guiWidget::letterKey('c'), 'c', ModLCtrl)));
   EXPECT_EQ(clipboard, "cde");

   // A click that moves less than 3 pixels places the cursor and ends the selection.
   control->onMouseDown(mouseAt({6 * a + 1, 5}));
   control->onMouseUp(mouseAt({6 * a + 2, 6}));
   EXPECT_FALSE(control->isSelectionActive());
   EXPECT_EQ(control->getCursorPos(), 6u);
}

TEST_F(GuiMLTextCtrlTest, SelectAllOfNothingCopiesNothing)
{
   markup("");
   control->selectAll();
   // As the end is inclusive, an empty selection ends before index 0.
   EXPECT_EQ(control->getSelectionEnd(), -1);
   // A copy of an empty text would overwrite this, so the value shows that nothing was copied at
   // all.
   clipboard = "kept";
   control->onKeyDown(key(guiWidget::letterKey('c'), 'c', ModLCtrl));
   EXPECT_EQ(clipboard, "kept");
   GLRecorder::clear();
   control->onRender({0, 0}, {{0, 0}, {800, 600}});
   EXPECT_TRUE(drawingTest::recordedPrimitives(GL_QUADS).empty());
}

TEST_F(GuiMLTextCtrlTest, IndexLookupsAndTheCursor)
{
   markup("abcd\nefgh");
   const F32 a = advance();
   const MLText::Line& second = layout().lines.at(1);
   struct Row
   {
      const char* name;
      Point2F point;
      S32 index;
   };
   // The text has nine characters: the newline is index 4 and the second line starts at 5. One
   // advance into that line gives 6. Below every line the result is the last character, 8,
   // whatever the x.
   const Row rows[] = {
      {"above the first line", {10, -5}, 0},
      {"inside a piece", {2 * a + 1, 5}, 2},
      {"right of the pieces", {300, 5}, 4},
      {"on the second line", {a + 1, second.y + 2}, 6},
      {"below every line", {10, 500}, 8},
   };
   for (const Row& row : rows)
      EXPECT_EQ(control->textIndexAtPoint(row.point), row.index) << row.name;

   control->setCursorPosition(7);
   Point2F top, bottom;
   ColorI color;
   control->getCursorPosition(top, bottom, color);
   EXPECT_EQ(top.y, second.y);
   EXPECT_EQ(bottom.y, second.y + second.height);
   // Index 7 is two characters into the second line, which starts at 5.
   EXPECT_EQ(top.x, F32(std::ceil(2 * a + 1)));
   EXPECT_EQ(color, ProfileColor) << "the piece's style colour";

   // The result tells whether the position had to be clamped: true for -1 and 99, which become 0
   // and 9, and false for 3, which is in range.
   EXPECT_TRUE(control->setCursorPosition(-1));
   EXPECT_EQ(control->getCursorPos(), 0u);
   EXPECT_FALSE(control->setCursorPosition(3));
   EXPECT_TRUE(control->setCursorPosition(99));
   EXPECT_EQ(control->getCursorPos(), 9u);
}

TEST_F(GuiMLTextCtrlTest, MaxCharsLimitsBytesOnWholeCharacters)
{
   // Built by hand rather than with markup(), because the limit has to be set before the text.
   control = add<GuiMLTextCtrl>("M", {0, 0}, {400, 20});
   control->mMaxChars = 10;
   eval("M.setText(\"abcdefghijklmnopqrst\");");
   EXPECT_STREQ(control->getTextUTF8(), "abcdefghij");
   eval("M.addText(\"0123456789\", true);");
   EXPECT_STREQ(control->getTextUTF8(), "abcdefghij") << "a text of maxChars bytes adds nothing";
   eval("M.addText(\"xy\", true);");
   // The limit is applied to the added text alone: two bytes go in although the whole then has 12,
   // more than maxChars.
   EXPECT_STREQ(control->getTextUTF8(), "abcdefghijxy");
   // Two-byte characters: 5 bytes keep two whole ones.
   control->mMaxChars = 5;
   // Four characters of two bytes each. A cut at byte 5 would split the third, so only the first
   // two stay, 4 bytes.
   const char* accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
   control->setText(accents, dStrlen(accents));
   EXPECT_STREQ(control->getTextUTF8(), "\xC3\xA9\xC3\xA9");
}

TEST_F(GuiMLTextCtrlTest, AddTextWithoutReformatLeavesTheLayout)
{
   markup("abc");
   control->addText("def", 3, false);
   // The text has grown, but the layout still describes "abc" and does not ask to be rebuilt.
   EXPECT_FALSE(control->isLayoutDirty());
   control->addText("ghi", 3, true);
   EXPECT_TRUE(control->isLayoutDirty());
   EXPECT_STREQ(control->getTextUTF8(), "abcdefghi");
}

TEST_F(GuiMLTextCtrlTest, AlphaScalesNormalAndShadowTextButNotTheSelection)
{
   markup("<shadow:1:1><shadowcolor:00ff00ff>ab");
   eval("M.setAlpha(0.5);");
   GLRecorder::clear();
   control->onRender({0, 0}, {{0, 0}, {800, 600}});
   std::vector<U8> alphas;
   for (const drawingTest::Primitive& quads : drawingTest::recordedPrimitives(GL_QUADS))
      for (const ColorI& c : quads.colors)
         alphas.push_back(c.alpha);
   ASSERT_FALSE(alphas.empty());
   // 0.5 * 255 is 127.5, cut to 127. The shadow colour was given with full alpha, so it has been
   // scaled too.
   for (U8 alpha : alphas)
      EXPECT_EQ(alpha, 127) << "shadow and text at half alpha";

   // An alpha past 1 is kept as given and clamped where it becomes a byte.
   eval("M.setAlpha(2);");
   GLRecorder::clear();
   control->onRender({0, 0}, {{0, 0}, {800, 600}});
   // 2 * 255 = 510 is held at 255 instead of wrapping round.
   for (const drawingTest::Primitive& quads : drawingTest::recordedPrimitives(GL_QUADS))
      for (const ColorI& c : quads.colors)
         EXPECT_EQ(c.alpha, 255);

   // Selected: drawn in the highlight colour at full alpha.
   control->selectAll();
   GLRecorder::clear();
   control->onRender({0, 0}, {{0, 0}, {800, 600}});
   // One vertex in the highlight colour is enough, as other quads of the frame may have other
   // colours.
   bool sawHighlight = false;
   for (const drawingTest::Primitive& quads : drawingTest::recordedPrimitives(GL_QUADS))
      for (const ColorI& c : quads.colors)
         if (c == (ColorI{200, 210, 220, 255}))
            sawHighlight = true;
   EXPECT_TRUE(sawHighlight);
}

TEST_F(GuiMLTextCtrlTest, ReflowSizesTheControlToItsLinesAndReportsIt)
{
   eval("function M::onResize(%this, %w, %h) { $resized = %w SPC %h; }");
   GuiScrollCtrl* scroll = add<GuiScrollCtrl>("Scroll", {0, 0}, {200, 60});
   control = add<GuiMLTextCtrl>("M", {0, 0}, {180, 20}, scroll);
   control->setText("a\nb\nc\nd\ne\nf", 11);
   control->reflow();
   // The bottom edge of the last line, which must be the control's new height. The width stays at
   // 180.
   const F32 height = control->getLayout().lines.back().y + control->getLayout().lines.back().height;
   EXPECT_EQ(std::string(Con::getVariable("$resized")), "180 " + std::to_string(S32(height)));
   EXPECT_EQ(control->getExtent().y, height);
}

TEST_F(GuiMLTextCtrlTest, StripMLControlCharsRemovesKnownTagsAndKeeps63Bytes)
{
   struct Row
   {
      std::string text;
      std::string stripped;
   };
   const std::string hundred(100, 'x');
   std::string accents;
   for (int i = 0; i < 40; ++i)
      accents += "\xC3\xA9";
   // The stripper differs from the layout: it leaves colour tags of eight characters and line
   // breaks in the text. Tabs and newlines are removed, not turned into spaces. Of the accents 31
   // remain, 62 bytes, since a 63rd byte would be half a character.
   const Row rows[] = {
      {hundred, hundred.substr(0, 63)},
      {"<color:ff0000>red</a>", "red"},
      {"<b>bold</b>", "<b>bold</b>"},
      {"<color:ff000080>x", "<color:ff000080>x"},
      {"<font:Arial:14>a<br>b", "a<br>b"},
      {"<a:gamelink x>go</a>", "go"},
      {"tab\\there\\nnew", "tabherenew"},
      {accents, accents.substr(0, 62)},
   };
   for (const Row& row : rows)
      EXPECT_EQ(eval("return StripMLControlChars(\"" + row.text + "\");"), row.stripped) << row.text;
}

TEST_F(GuiMLTextCtrlTest, HoverSelectsTheTextAndTellsTheParent)
{
   eval("function Content::onMouseEnter(%this, %id) { $entered = %id; }"
        "function hover(%code) { $hover = $hover @ %code; }");
   control = add<GuiMLTextCtrl>("M", {0, 0}, {400, 20});
   control->mHiLightOnMouse = true;
   control->setText("hello", 5);
   control->onMouseEnter(mouseAt({1, 1}));
   EXPECT_EQ(Con::getIntVariable("$entered"), S32(control->getId()));
   EXPECT_TRUE(control->isSelectionActive());
   EXPECT_EQ(control->getSelectionEnd(), 4);

   // Set only after the first enter, so that one is not recorded. The script then gets 1 for the
   // enter and 0 for the leave, which joins to "10".
   control->mHiLighOnMouseScript = StringTable::insert("hover");
   control->onMouseEnter(mouseAt({1, 1}));
   control->onMouseLeave(mouseAt({500, 1}));
   EXPECT_STREQ(Con::getVariable("$hover"), "10");
}

// ---- the edit variant ----

class GuiMLTextEditCtrlTest : public TextTest
{
protected:
   // The limit is set before the text, so it applies to the starting text too; -1 means no limit.
   // Unlike markup(), this does not delete an earlier control, so a caller that loops must do it.
   GuiMLTextEditCtrl* edit(const char* text, S32 maxChars = -1)
   {
      GuiMLTextEditCtrl* control = add<GuiMLTextEditCtrl>("E", {0, 0}, {400, 200});
      control->mMaxChars = maxChars;
      control->setText(text, dStrlen(text));
      control->reflow();
      return control;
   }
};

TEST_F(GuiMLTextEditCtrlTest, InsertCharsKeepsTheTextBelowMaxChars)
{
   struct Row
   {
      const char* text;
      S32 maxChars;
      const char* inserted;
      const char* result;
   };
   // The text may grow to one less than maxChars. With 5, "abc" has room for one more character
   // and "abcd" for none. Both -1 and 0 lift the limit.
   const Row rows[] = {
      {"abcd", 5, "x", "abcd"},
      {"abc", 5, "xyz", "abcx"},
      {"ab", 5, "xyz", "abxy"},
      {"ab", -1, "xyz", "abxyz"},
      {"", 0, "xyz", "xyz"},
   };
   for (const Row& row : rows)
   {
      GuiMLTextEditCtrl* control = edit(row.text, row.maxChars);
      control->insertChars(row.inserted, dStrlen(row.inserted), control->getTextLength());
      EXPECT_STREQ(control->getTextUTF8(), row.result) << row.text << " + " << row.inserted;
      control->deleteObject();
   }
}

TEST_F(GuiMLTextEditCtrlTest, TypingReplacesTheSelectionAndEditingKeysWork)
{
   GuiMLTextEditCtrl* control = edit("abcdef");
   control->onMouseDown(mouseAt({1, 1}));
   // The drag ends three advances in, so indices 0 to 2 are selected and the typed X replaces
   // "abc".
   control->onMouseDragged(mouseAt({3 * advance() + 1, 5}));
   control->onMouseUp(mouseAt({3 * advance() + 1, 5}));
   ASSERT_TRUE(control->isSelectionActive());
   type(control, "X");
   EXPECT_STREQ(control->getTextUTF8(), "Xdef") << "three characters typed over";
   control->onKeyDown(key(KEY_RETURN));
   control->onKeyDown(key(KEY_TAB));
   EXPECT_STREQ(control->getTextUTF8(), "X\n\tdef");
   control->onKeyDown(key(KEY_BACKSPACE));
   control->onKeyDown(key(KEY_DELETE));
   // Backspace took the tab before the cursor and Delete the d after it.
   EXPECT_STREQ(control->getTextUTF8(), "X\nef");
   control->onKeyDown(key(KEY_END));
   // Editing changes only the text, so the layout has to be rebuilt before its lines are counted.
   control->reflow();
   EXPECT_EQ(control->getLayout().lines.size(), 2u) << "the newline starts a line";
   type(control, "<br>z");
   control->reflow();
   EXPECT_EQ(control->getLayout().lines.size(), 3u) << "a typed tag takes effect at the next layout";

   clipboard = "<b>p";
   control->onKeyDown(key(guiWidget::letterKey('v'), 'v', ModLCtrl));
   EXPECT_STREQ(control->getTextUTF8(), "X\nef<br>z<b>p") << "markup is pasted as it is";
   EXPECT_FALSE(control->onKeyDown(key(KEY_ESCAPE))) << "without escapeCommand Escape goes on";
}

TEST_F(GuiMLTextEditCtrlTest, UpAndDownKeepTheColumnAndStopAtTheEnds)
{
   // The lines end at indices 10, 13 and 24, and they start at 0, 11 and 14.
   GuiMLTextEditCtrl* control = edit("abcdefghij\nab\nabcdefghij");
   control->setCursorPosition(10);
   control->onKeyDown(key(KEY_UP));
   EXPECT_EQ(control->getCursorPos(), 10u) << "Up on the first line";
   control->setCursorPosition(24);
   control->onKeyDown(key(KEY_DOWN));
   EXPECT_EQ(control->getCursorPos(), 24u) << "Down on the last line";
   control->onKeyDown(key(KEY_UP));
   EXPECT_EQ(control->getCursorPos(), 13u) << "the short line's end";
   control->onKeyDown(key(KEY_UP));
   // The column is remembered from the start of the move. Taken from the short line it would be 2,
   // and the cursor would land on index 2.
   EXPECT_EQ(control->getCursorPos(), 10u) << "the column of the long line's end again";
   control->onKeyDown(key(KEY_HOME));
   EXPECT_EQ(control->getCursorPos(), 0u);
   control->onKeyDown(key(KEY_END));
   // End stops at the newline's own index, 10. One further would already be the next line.
   EXPECT_EQ(control->getCursorPos(), 10u);
}
} // namespace
