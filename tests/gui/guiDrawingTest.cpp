// Profiles, cursors and the default drawing, through the recording GL table.
#include "dgl/gBitmap.h"
#include "gui/guiTestSupport.h"

namespace
{
using drawingTest::Primitive;
using drawingTest::recordedPrimitives;
using guiTest::GuiTest;
using guiTest::SkinBand;
using guiTest::writeSkinPng;

/// The destination rectangle of a recorded bitmap draw (a fan from bottom-left).
RectF fanRect(const Primitive& fan)
{
   // The fan starts at the bottom-left corner and vertex 2 lies diagonally opposite. Screen y
   // grows downward, so the top edge is the smaller y and the height is bottom minus top. For the
   // cursor test, corners (84, 100) and (116, 84) give position (84, 84) and extent (32, 16).
   const Point3F& bottomLeft = fan.vertices[0];
   const Point3F& topRight = fan.vertices[2];
   return RectF{{bottomLeft.x, topRight.y}, {topRight.x - bottomLeft.x, bottomLeft.y - topRight.y}};
}

// End points in whole pixels. Equality respects direction: (30, 58, 30, 20) and (30, 20, 30, 58)
// cover the same pixels but compare unequal, so the expected rows must list the end points as they
// were drawn.
struct Line
{
   S32 x1, y1, x2, y2;
   bool operator==(const Line& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

// Returns the lines in drawing order with their coordinates cut to whole pixels. It reads vertices
// 0 and 1 of a primitive, so it relies on the recorder giving one primitive per line.
std::vector<Line> recordedLines()
{
   std::vector<Line> lines;
   for (const Primitive& p : recordedPrimitives(GL_LINES))
      lines.push_back({S32(p.vertices[0].x), S32(p.vertices[0].y), S32(p.vertices[1].x), S32(p.vertices[1].y)});
   return lines;
}

class GuiDrawingTest : public GuiTest
{
protected:
   /// A profile whose skin has the given bands, loaded (one use).
   GuiControlProfile* skinnedProfile(const char* name, const std::vector<SkinBand>& bands, S32 border = 0)
   {
      // The name serves as both the image's file name and the profile's object name, so two skins
      // in one test need different names. The same path must go to the writer and into the bitmap
      // field.
      const std::string path = testFolder() + "/" + name + ".png";
      writeSkinPng(path, bands);
      GuiControlProfile* profile =
         makeProfile(name, "bitmap = \"" + path + "\"; border = " + std::to_string(border) + ";");
      // The first use is what loads the bitmap. Without it constructBitmapArray() would have no
      // texture to cut.
      profile->incRefCount();
      return profile;
   }

   /// A font of 10-pixel letters, height 20, held by the profile.
   void giveMemoryFont(GuiControlProfile* profile) { guiTest::giveLetterFont(profile); }
};

// ---- profiles ---------------------------------------------------------------------------------

TEST_F(GuiDrawingTest, NewProfilesStartFromTheDefaultProfileExceptTheTextEffects)
{
   // Made while no GuiDefaultProfile exists, so it shows the built-in values that the later
   // profile is compared with.
   GuiControlProfile* before = makeProfile("EarlyProfile");
   EXPECT_EQ(before->mBorderThickness, 1);
   EXPECT_FALSE(before->mOpaque);
   // A new profile picks up these values when it is created, so this one must exist before
   // LateProfile is made.
   makeProfile("GuiDefaultProfile", R"(opaque = true; border = 3; fontSize = 17; justify = "center";
      fontColorHL = "10 20 30 255"; mouseOverSelected = true; fontScaled = true; fontOutline = 2;
      fontDropShadow = "1 1";)");
   GuiControlProfile* after = makeProfile("LateProfile");
   EXPECT_TRUE(after->mOpaque);
   EXPECT_EQ(after->mBorder, 3);
   EXPECT_EQ(after->mFontSize, 17);
   EXPECT_EQ(after->mAlignment, JustifyCenter);
   EXPECT_EQ(after->mFontColors[1], (ColorI{10, 20, 30, 255})) << "the named colour is element 1";
   // These four were set on the default profile as well, but a new profile does not take them over
   // and keeps its initial values.
   EXPECT_FALSE(after->mMouseOverSelected);
   EXPECT_FALSE(after->mFontScaled);
   EXPECT_EQ(after->mFontOutline, 0);
   EXPECT_EQ(after->mFontDropShadow, (Point2F{0, 0}));
   EXPECT_EQ(eval("return LateProfile.fontColors[1];"), "10 20 30 255");
   // The script side reads and writes the alignment by name, while the C++ member holds the enum
   // value. Both views are checked after the one assignment.
   EXPECT_EQ(eval("LateProfile.justify = \"right\"; return LateProfile.justify;"), "right");
   EXPECT_EQ(after->mAlignment, JustifyRight);
   EXPECT_EQ(after->getGroup(), Sim::getGuiDataGroup());
}

TEST_F(GuiDrawingTest, OutlineWidthsHaveALowerBoundOfOnePixel)
{
   GuiControlProfile* profile = makeProfile("OutlineProfile");
   // Pairs of outline and expected width. An outline of 0 means none and stays 0, a fraction such
   // as 0.5 is raised to 1, and 3 passes through unchanged.
   const std::pair<F32, F32> rows[] = {{0, 0}, {0.5f, 1}, {3, 3}};
   for (const auto& [outline, width] : rows)
   {
      profile->mFontOutline = outline;
      EXPECT_EQ(profile->getOutlineWidth(), width) << outline;
   }
}

TEST_F(GuiDrawingTest, TheProfileTypeNamesItsProfileAndCountsItsUse)
{
   GuiControl* control = makeControl("Holder");
   // Registered without a name, so the field has only the id to give back when it is read.
   GuiControlProfile* unnamed = new GuiControlProfile;
   ASSERT_TRUE(unnamed->registerObject());
   EXPECT_EQ(eval("return Holder.tooltipprofile;"), "");
   // Assigning through the script field takes a use of the profile, so the count goes from 0 to 1.
   eval("Holder.tooltipprofile = " + std::to_string(unnamed->getId()) + ";");
   EXPECT_EQ(eval("return Holder.tooltipprofile;"), std::to_string(unnamed->getId()));
   EXPECT_EQ(unnamed->getRefCount(), 1u);
   eval("Holder.tooltipprofile = " + std::to_string(unnamed->getId()) + ";");
   EXPECT_EQ(unnamed->getRefCount(), 1u) << "the same profile again counts nothing";
   // A name that resolves to nothing still has to give up the profile held before, which brings
   // its count back to 0.
   eval("Holder.tooltipprofile = NoSuchProfile;");
   EXPECT_EQ(control->mTooltipProfile, nullptr) << "no default profile exists either";
   EXPECT_EQ(unnamed->getRefCount(), 0u);
}

TEST_F(GuiDrawingTest, ASkinIsCutIntoPiecesInReadingOrder)
{
   GuiControlProfile* profile = skinnedProfile("TwoBands", {{{3, 4, 5}, 6}, {{7, 2}, 3}});
   ASSERT_EQ(profile->constructBitmapArray(), 5);
   // Separators are one pixel wide, so the first piece starts at (1, 1). In the first band the
   // next ones start at 1 + 3 + 1 = 5 and 5 + 4 + 1 = 10. The second band starts at y = 1 + 6 + 1
   // = 8, and its second piece at x = 1 + 7 + 1 = 9. The pieces are numbered left to right, then
   // band by band.
   const std::vector<RectF> expected = {
      {{1, 1}, {3, 6}}, {{5, 1}, {4, 6}}, {{10, 1}, {5, 6}}, {{1, 8}, {7, 3}}, {{9, 8}, {2, 3}},
   };
   for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(profile->mBitmapArrayRects[U32(i)], expected[i]) << i;
   profile->decRefCount();
   EXPECT_FALSE(profile->mTextureHandle) << "the last use releases the texture";
   profile->incRefCount();
   EXPECT_EQ(profile->constructBitmapArray(), 5) << "kept, not scanned again";
}

TEST_F(GuiDrawingTest, OnlyABitmapThatCannotBeLoadedIsReported)
{
   // Both rows end with no texture and no pieces. They differ in the console: a profile that names
   // no bitmap is silent, while one whose bitmap is missing reports it once.
   struct Case
   {
      const char* name;
      const char* fields;
      const char* error; ///< the one error line, or none
   } cases[] = {
      {"Plain", "", nullptr},
      {"Missing", "bitmap = \"no/such/skin.png\";", "Failed to load profile bitmap (no/such/skin.png)"},
   };
   for (const Case& c : cases)
   {
      GuiControlProfile* profile = makeProfile(c.name, c.fields);
      // The load happens at the first use, not at creation, so the console is emptied between the
      // two and the count covers the load alone.
      console.clear();
      profile->incRefCount();
      EXPECT_EQ(console.count("Failed to load profile bitmap"), c.error ? 1u : 0u) << c.name << console.joined();
      if (c.error)
         EXPECT_TRUE(console.mentions(c.error)) << console.joined();
      EXPECT_FALSE(profile->mTextureHandle) << c.name;
      EXPECT_EQ(profile->constructBitmapArray(), 0) << c.name;
   }
}

TEST_F(GuiDrawingTest, CursorsAreAnchoredByOffsetsScaledWithTheWidth)
{
   const std::string path = testFolder() + "/cursor.png";
   writeSkinPng(path, {{{30}, 14}}); // 32 x 16
   eval("new GuiCursor(TestCursor) { bitmapName = \"" + path + "\"; renderOffset = \"0.5 0.5\"; color = \"1 2 3 4\"; };");
   GuiCursor* cursor = nullptr;
   ASSERT_TRUE(Sim::findObject("TestCursor", cursor));
   // The size is not known until the first render loads the bitmap, and until then the extent is a
   // placeholder of one pixel.
   EXPECT_EQ(cursor->mExtent, (Point2F{1, 1}));
   GLRecorder::clear();
   cursor->render({100, 100}, 1);
   EXPECT_EQ(cursor->mExtent, (Point2F{32, 16}));
   const std::vector<Primitive> fans = recordedPrimitives(GL_TRIANGLE_FAN);
   ASSERT_EQ(fans.size(), 1u);
   // Both offsets are multiplied by the width: 0.5 * 32 = 16, so the corner lands at (100 - 16,
   // 100 - 16) = (84, 84). Scaling y by the height instead would give 100 - 8 = 92.
   EXPECT_EQ(fanRect(fans[0]), (RectF{{84, 84}, {32, 16}}));
   EXPECT_EQ(fans[0].colors[0], (ColorI{1, 2, 3, 4}));
   // Components from 0 to 1 become bytes by truncation: 0.5 * 255 = 127.5 gives 127, not 128.
   cursor->setColor(1, 0.5f, 0, 1);
   EXPECT_EQ(cursor->mColor, (ColorI{255, 127, 0, 255}));
}

// ---- border styles -------------------------------------------------------------------------------

TEST_F(GuiDrawingTest, BorderStylesDrawTheirLinesInOrder)
{
   GuiControlProfile* profile = makeProfile("Bevels");
   const RectF box{{10.7f, 20}, {20.6f, 40}}; // l 10, t 20, r trunc(30.3) = 30, b 59
   struct Row
   {
      S32 border;
      std::vector<Line> lines;
   };
   // The vectors are compared element by element, so the order of the lines counts as well as
   // their positions. Styles 2 and 3 draw an outer and an inner ring, eight lines. Style 4 leaves
   // out the inner top and left, which makes six. Styles 7 and 0 draw no lines. The ends decide
   // who owns a corner: in style 3 the bottom line runs from x 10 to 30 at y 59, while the right
   // one stops at y 58.
   const Row rows[] = {
      {2,
       {{11, 21, 11, 57}, {12, 21, 28, 21}, {30, 20, 30, 59}, {10, 59, 29, 59},
        {10, 20, 29, 20}, {10, 21, 10, 58}, {11, 58, 29, 58}, {29, 21, 29, 57}}},
      {3,
       {{10, 59, 30, 59}, {30, 20, 30, 58}, {11, 58, 29, 58}, {29, 21, 29, 57},
        {10, 20, 10, 58}, {11, 20, 29, 20}, {11, 21, 11, 57}, {12, 21, 28, 21}}},
      {4,
       {{10, 20, 10, 58}, {11, 20, 30, 20}, {10, 59, 30, 59}, {30, 21, 30, 58}, {11, 58, 29, 58}, {29, 21, 29, 57}}},
      {7, {}},
      {0, {}},
   };
   for (const Row& row : rows)
   {
      profile->mBorder = row.border;
      // The recorder accumulates, so it is emptied before each style. Otherwise a row would also
      // see the lines of the rows before it.
      GLRecorder::clear();
      drawProfileBorder(box, profile);
      EXPECT_EQ(recordedLines(), row.lines) << "style " << row.border;
   }
   GLRecorder::clear();
   drawRaisedBevelBox(box, profile);
   EXPECT_EQ(recordedPrimitives(GL_QUADS).size(), 1u) << "the fill comes first";
   EXPECT_EQ(recordedLines(), (std::vector<Line>{{10, 20, 10, 58}, {10, 20, 29, 20}, {10, 59, 30, 59},
                                                  {30, 58, 30, 20}, {11, 58, 29, 58}, {29, 57, 29, 21}}));
   GLRecorder::clear();
   // The smallest box with nothing inside: the outline takes one pixel on each side, which leaves
   // 2 - 1 - 1 = 0 for the fill. The quad is still issued, with its opposite corners at the same
   // x.
   drawFilledBorder(RectF{{0, 0}, {2, 2}}, ColorI{1, 1, 1, 255}, ColorI{2, 2, 2, 255});
   EXPECT_EQ(recordedPrimitives(GL_LINE_LOOP).size(), 1u);
   ASSERT_EQ(recordedPrimitives(GL_QUADS).size(), 1u);
   EXPECT_EQ(recordedPrimitives(GL_QUADS)[0].vertices[0].x, recordedPrimitives(GL_QUADS)[0].vertices[2].x)
      << "the fill of a 2 x 2 box is empty";
}

TEST_F(GuiDrawingTest, NinePieceFramesPlaceCornersEdgesAndCentre)
{
   // Corners 4 and 6 wide, edges and centre between them.
   GuiControlProfile* profile =
      skinnedProfile("Frame", {{{4, 3, 6}, 5}, {{4, 3, 6}, 3}, {{4, 3, 6}, 7}}, BorderNinePiece);
   ASSERT_EQ(profile->constructBitmapArray(), 9);
   GLRecorder::clear();
   drawProfileBorder(RectF{{100, 50}, {60, 40}}, profile);
   const std::vector<Primitive> fans = recordedPrimitives(GL_TRIANGLE_FAN);
   ASSERT_EQ(fans.size(), 9u);
   // The box spans x 100 to 160 and y 50 to 90. The right corners start at 160 - 6 = 154 and the
   // bottom ones at 90 - 7 = 83. The edges stretch over what the corners leave, 60 - 4 - 6 = 50
   // across and 40 - 5 - 7 = 28 down, whatever their size in the skin. The list follows the
   // drawing order, with the corners first and the centre last.
   const std::vector<RectF> expected = {
      {{100, 50}, {4, 5}},  {{154, 50}, {6, 5}}, {{100, 83}, {4, 7}}, {{154, 83}, {6, 7}}, // corners
      {{104, 50}, {50, 5}}, {{104, 83}, {50, 7}},                                          // top, bottom
      {{100, 55}, {4, 28}}, {{154, 55}, {6, 28}},                                          // left, right
      {{104, 55}, {50, 28}},                                                                // centre
   };
   for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(fanRect(fans[i]), expected[i]) << i;

   // A piece count forced onto the array, and the number of bitmap draws expected from it. A style
   // draws its full set or nothing: eight pieces are enough for the eight-piece style but not for
   // the nine-piece one.
   struct Row
   {
      S32 border;
      S32 pieces;
      size_t draws;
   };
   for (const Row& row : {Row{BorderNinePiece, 8, 0}, Row{BorderEightPiece, 8, 8}, Row{BorderEightPiece, 7, 0}})
   {
      // Shortening the array stands in for a skin with fewer pieces. The counts go 9, 8, 8, 7 and
      // never grow, so every remaining entry is a rectangle that was really cut.
      profile->mBitmapArrayRects.setSize(U32(row.pieces));
      profile->mBorder = row.border;
      GLRecorder::clear();
      drawProfileBorder(RectF{{0, 0}, {60, 40}}, profile);
      EXPECT_EQ(recordedPrimitives(GL_TRIANGLE_FAN).size(), row.draws) << row.border << " with " << row.pieces;
   }
   GLRecorder::clear();
   // States take nine pieces apiece, so state 2 would use the second nine and needs 2 * 9 = 18.
   // The array holds 7 at this point.
   drawNinePieceBorder(RectF{{0, 0}, {60, 40}}, 2, profile);
   EXPECT_TRUE(recordedPrimitives(GL_TRIANGLE_FAN).empty()) << "state 2 needs 18 pieces";
}

TEST_F(GuiDrawingTest, ThreePieceBarsKeepThePiecesHeight)
{
   GuiControlProfile* profile = skinnedProfile("Bar", {{{5, 2, 7}, 9}}, BorderThreePiece);
   GLRecorder::clear();
   // Drawn on purpose before the skin has been cut. This style does not do the cutting itself, so
   // nothing appears until constructBitmapArray() has been called.
   drawProfileBorder(RectF{{10, 10}, {100, 30}}, profile);
   EXPECT_TRUE(recordedPrimitives(GL_TRIANGLE_FAN).empty()) << "only styles -1 and -2 cut the skin at first use";
   ASSERT_EQ(profile->constructBitmapArray(), 3);
   drawProfileBorder(RectF{{10, 10}, {100, 30}}, profile);
   const std::vector<Primitive> fans = recordedPrimitives(GL_TRIANGLE_FAN);
   ASSERT_EQ(fans.size(), 3u);
   // The end caps come first and the middle last. The right cap starts at 10 + 100 - 7 = 103, and
   // the middle fills from 10 + 5 = 15 up to it, 88 pixels. The height stays at the skin's 9
   // although the bar is 30 high.
   EXPECT_EQ(fanRect(fans[0]), (RectF{{10, 10}, {5, 9}}));
   EXPECT_EQ(fanRect(fans[1]), (RectF{{103, 10}, {7, 9}}));
   EXPECT_EQ(fanRect(fans[2]), (RectF{{15, 10}, {88, 9}}));
}

// ---- control drawing -----------------------------------------------------------------------------------

/// Records where it was asked to draw.
class RecordingCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   void onRender(Point2F offset, const RectF& updateRect) override
   {
      offsets.push_back(offset);
      clips.push_back(updateRect);
      // The arguments are stored first and the base version still runs, so the control otherwise
      // renders like a plain GuiControl.
      Parent::onRender(offset, updateRect);
   }
   // One entry per call, in step with clips: the same index in both describes the same call. A
   // control that was skipped leaves both empty.
   std::vector<Point2F> offsets;
   std::vector<RectF> clips;
   DECLARE_CONOBJECT(RecordingCtrl);
};
IMPLEMENT_CONOBJECT(RecordingCtrl);

TEST_F(GuiDrawingTest, ChildrenAreClippedToTheUpdateRectangle)
{
   GuiControl* parent = makeControl();
   parent->mExtent = {200, 200};
   RecordingCtrl* child = makeControl<RecordingCtrl>(nullptr, parent);
   child->mPosition = {-10, -10};
   child->mExtent = {50, 50};
   RecordingCtrl* hidden = makeControl<RecordingCtrl>(nullptr, parent);
   hidden->mVisible = false;
   RecordingCtrl* outside = makeControl<RecordingCtrl>(nullptr, parent);
   // On screen this is x = 100 + 300 = 400, past the right edge of the update rectangle at 300, so
   // the control is skipped altogether instead of being called with an empty clip.
   outside->mPosition = {300, 0};
   // Visible itself, but its parent is not, and a hidden control takes its children with it.
   RecordingCtrl* underHidden = makeControl<RecordingCtrl>(nullptr, hidden);
   parent->renderChildControls({100, 100}, RectF{{100, 100}, {200, 200}});
   ASSERT_EQ(child->offsets.size(), 1u);
   // The offset is the child's true corner, 100 - 10 = 90, and may lie outside the clip. The clip
   // is the overlap: the child spans 90 to 140 and the update rectangle starts at 100, which
   // leaves 40 by 40.
   EXPECT_EQ(child->offsets[0], (Point2F{90, 90}));
   EXPECT_EQ(child->clips[0], (RectF{{100, 100}, {40, 40}}));
   EXPECT_TRUE(hidden->offsets.empty());
   EXPECT_TRUE(underHidden->offsets.empty());
   EXPECT_TRUE(outside->offsets.empty());
   // The position loses its fraction and the size is rounded up separately: 20.1 becomes 21, and a
   // whole 3 stays 3.
   EXPECT_EQ(guiClipRect(RectF{{10.7f, 5.2f}, {20.1f, 3}}), (RectI{{10, 5}, {21, 3}}));
}

TEST_F(GuiDrawingTest, OpacityScalesTheFillButNotTheBorder)
{
   GuiControlProfile* profile = makeProfile("Filled", "opaque = true; fillColor = \"9 9 9 200\"; border = 1;");
   GuiControl* control = makeControl();
   control->mProfile = profile;
   // Pairs of opacity and expected fill alpha: 200 * 0.5 = 100, and 0 gives 0. Even at zero the
   // fill quad is still issued, which is why one quad is asserted for both rows.
   for (const std::pair<F32, U8>& row : {std::pair<F32, U8>{0.5f, 100}, {0, 0}})
   {
      control->mOpacity = row.first;
      GLRecorder::clear();
      control->onRender({0, 0}, RectF{{0, 0}, {64, 64}});
      ASSERT_EQ(recordedPrimitives(GL_QUADS).size(), 1u);
      EXPECT_EQ(recordedPrimitives(GL_QUADS)[0].colors[0].alpha, row.second);
      EXPECT_EQ(recordedPrimitives(GL_LINE_LOOP).size(), 1u) << "the border is drawn whatever the opacity";
   }
}

TEST_F(GuiDrawingTest, JustifiedTextStartsWhereItsAlignmentPutsIt)
{
   GuiControlProfile* profile = makeProfile("Texty");
   giveMemoryFont(profile);
   GuiControl* control = makeControl();
   control->mProfile = profile;
   // Measured through the profile instead of written as a number, so the expected starts stay
   // right if the letter font's metrics change.
   const F32 width = profile->getTextWidth("abcd");
   // Start offsets from the left edge of a box 100 pixels wide: right alignment leaves the whole
   // slack before the text, centring leaves half of it.
   const std::pair<S32, F32> rows[] = {{JustifyLeft, 0}, {JustifyRight, 100 - width}, {JustifyCenter, (100 - width) / 2}};
   for (const auto& [justify, start] : rows)
   {
      GLRecorder::clear();
      control->renderJustifiedText({50, 10}, {100, 20}, "abcd", justify);
      const std::vector<Primitive> quads = recordedPrimitives(GL_QUADS);
      ASSERT_FALSE(quads.empty());
      // The last quad primitive is taken as the text. Its vertex 0 lies on the left edge where the
      // line starts, and vertex 3 on the top edge.
      EXPECT_NEAR(quads.back().vertices[0].x, 50 + start, 1e-4) << justify;
      // The box is as high as the font: the line's top is the box's top (baseline 15 - origin 10).
      EXPECT_NEAR(quads.back().vertices[3].y, 10 + 5, 1e-4) << justify;
   }
}

TEST_F(GuiDrawingTest, TooltipsStayOnScreen)
{
   GuiCanvas* canvas = makeCanvas();
   GuiControlProfile* profile = makeProfile("Tip", "fillColor = \"1 2 3 255\";");
   giveMemoryFont(profile);
   GuiControl* control = makeControl();
   control->mProfile = profile;
   control->mTooltip = StringTable::insert("abcd");
   // The control has text and a profile but is not in a canvas yet, so it is not awake and shows
   // nothing. setContent() wakes it for the second attempt.
   EXPECT_FALSE(control->renderTooltip({790, 590})) << "asleep";
   canvas->setContent(control);
   const F32 textWidth = F32(profile->mFont->getStringWidth("abcd"));
   GLRecorder::clear();
   EXPECT_TRUE(control->renderTooltip({790, 590}));
   const std::vector<Primitive> quads = recordedPrimitives(GL_QUADS);
   ASSERT_FALSE(quads.empty());
   // The box adds 8 pixels to the text's width and 4 to the font's height of 20, so it is 24 high.
   const F32 boxWidth = textWidth + 8, boxHeight = 20 + 4;
   // The cursor at x 790 leaves too little room, so the box is moved left until its right edge is
   // 5 pixels short of the 800-pixel screen. Vertically it sits above the cursor with a gap of 5:
   // 590 - 24 - 5 = 561.
   EXPECT_EQ(quads[0].vertices[0].x, 800 - boxWidth - 5);
   EXPECT_EQ(quads[0].vertices[0].y, 590 - boxHeight - 5);
   EXPECT_EQ(control->mTooltipProfile, profile) << "the control's profile became its tooltip profile";

   // Has a profile and a place in the canvas but no tooltip text, and that alone makes the call
   // return false.
   GuiControl* silent = makeControl();
   silent->mProfile = profile;
   canvas->addObject(silent);
   EXPECT_FALSE(silent->renderTooltip({10, 10}));
}

TEST_F(GuiDrawingTest, UpdateMarksUseScreenPositions)
{
   GuiCanvas* canvas = makeCanvas();
   GuiControl* dialog = makeControl();
   canvas->pushDialog(dialog);
   GuiControl* inner = makeControl(nullptr, dialog);
   RectF ignored;
   // Pushing the dialog leaves marks of its own. Three calls move them out of the kept regions, so
   // region 2 afterwards holds just what the test marks.
   canvas->buildUpdateUnion(ignored);
   canvas->buildUpdateUnion(ignored);
   canvas->buildUpdateUnion(ignored);
   // The members are written directly, which marks nothing. The setUpdate() call below is the
   // single source of the region.
   dialog->mPosition = {100, 50};
   inner->mPosition = {10, 10};
   inner->setUpdate();
   // The mark adds up the positions of the parents: 100 + 10 and 50 + 10 give (110, 60).
   EXPECT_EQ(canvas->getUpdateRegion(2), (RectF{{110, 60}, inner->getExtent()}));
   GuiControl* loose = makeControl();
   loose->setUpdate(); // not under a canvas: nothing
   EXPECT_EQ(canvas->getUpdateRegion(2), (RectF{{110, 60}, inner->getExtent()}));
}
} // namespace
