// The value widgets: the colour picker's selector, fields and colour
// scaling, the level meter, the slider and the fading text.
#include "audio/fmodManager.h"
#include "core/iTickable.h"
#include "dgl/glRecorder.h"
#include "gui/containers/containersTestSupport.h"
#include "gui/controls/guiControls.h"
#include "support/audioTestSupport.h"

namespace
{
using containersTest::ContainerTest;
using drawingTest::Primitive;

constexpr U8 ShiftKeys = 1;

// Controls are made by script, then driven directly from C++ with made-up mouse events, ticks and
// renders. What they do is checked through script variables and getters, or through the GL calls
// that GLRecorder kept.
class GuiValueCtrlsTest : public ContainerTest
{
protected:
   // The fields are pasted into the script as they are, so the caller supplies their quotes and
   // semicolons. The control goes into Content and is then looked up by name as a T; the pointer
   // starts as null, so a lookup that finds nothing does not leave it undefined. Names are shared
   // by all script objects, so delete a control before making another of the same name in one
   // test.
   template <class T> T* made(const std::string& className, const char* name, const std::string& fields)
   {
      eval("new " + className + "(" + name + ") { " + fields + " }; Content.addGuiControl(" + name + ");");
      T* control = nullptr;
      Sim::findObject(name, control);
      return control;
   }
   // A static local, so the reference returned stays valid between calls. It covers 800 x 600,
   // larger than the controls rendered here.
   static const RectF& everything()
   {
      static const RectF all{{0, 0}, {800, 600}};
      return all;
   }
};

// ---- colour picker ---------------------------------------------------------------------------------

TEST_F(GuiValueCtrlsTest, TheSelectorStaysInsideThePicker)
{
   made<GuiColorPickerCtrl>("GuiColorPickerCtrl", "Pick", "Extent = \"140 30\"; DisplayMode = \"HorizColor\";");
   struct Row
   {
      const char* given;
      const char* kept;
   };
   // Each axis is limited on its own to 0 up to the extent less one: with 140 x 30, -5 becomes 0
   // and 500 becomes 29. 140 30 is just outside and gives 139 29, while the fraction in 0.5
   // survives.
   const Row rows[] = {{"-5 500", "0 29"}, {"70 15", "70 15"}, {"140 30", "139 29"}, {"0.5 0", "0.5 0"}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.given);
      eval(std::string("Pick.setSelectorPos(\"") + row.given + "\");");
      EXPECT_EQ(eval("return Pick.getSelectorPos();"), row.kept);
   }
}

TEST_F(GuiValueCtrlsTest, ColorIScaleKeepsTheLowByteOfEachScaledChannel)
{
   struct Row
   {
      const char* color;
      const char* factor;
      const char* result;
   };
   // Channels wrap rather than saturate: 200 x 2 = 400, and 400 - 256 = 144. Times -1, 100 becomes
   // -100, whose low byte is 156. A product too large for an integer must give 0. Alpha is never
   // scaled, hence the 255, 40, 9 and 7 that come back unchanged.
   const Row rows[] = {{"200 100 50 255", "2", "144 200 100 255"},
                       {"10 20 30 40", "0.5", "5 10 15 40"},
                       {"1 2 3 9", "1e30", "0 0 0 9"},
                       {"100 100 100 7", "-1", "156 156 156 7"}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.factor);
      EXPECT_EQ(eval(std::string("return ColorIScale(\"") + row.color + "\", " + row.factor + ");"), row.result);
   }
}

TEST_F(GuiValueCtrlsTest, CalculateSelectorPosPlacesTheSelectorByTheModesColour)
{
   made<GuiColorPickerCtrl>("GuiColorPickerCtrl", "Pick", "Extent = \"140 30\";");
   struct Row
   {
      const char* mode;
      const char* pick;
      const char* position;
      const char* color;
   };
   // On a 140 x 30 picker VertColor centres the selector at x = 70 and places it by hue: red at
   // the full height of 30, blue a third of the way down at 10. The BlendColor row lands in the
   // middle, 70 15. Pallet leaves the selector where it was and answers white whatever PickColor
   // holds.
   const Row rows[] = {
      {"VertColor", "1 0 0 1", "70 30", "1 0 0 1.0"},
      {"VertColor", "0 0 1 1", "70 10", "0 0 1 1.0"},
      {"BlendColor", "0.5 0.25 0.25 1", "70 15", "0.5 0.25 0.25 1.0"},
      {"Pallet", "0 1 0 1", "0 0", "1 1 1 1.0"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(std::string(row.mode) + " " + row.pick);
      // The selector goes back to 0 0 first, so that a position left by the row before cannot pass
      // for a new one. The Pallet row depends on this, as it expects 0 0 to be kept.
      eval(std::string("Pick.setSelectorPos(\"0 0\"); Pick.DisplayMode = \"") + row.mode + "\"; Pick.PickColor = \"" +
           row.pick + "\";");
      // The call returns the colour and moves the selector as a side effect, so it has to come
      // before the position is read.
      EXPECT_EQ(eval("return Pick.calculateSelectorPos();"), row.color);
      EXPECT_EQ(eval("return Pick.getSelectorPos();"), row.position);
   }
}

TEST_F(GuiValueCtrlsTest, TheSelectorReadsTheColourBackOnceAfterItMoves)
{
   GuiColorPickerCtrl* pick =
      made<GuiColorPickerCtrl>("GuiColorPickerCtrl", "Pick", "Extent = \"140 30\"; DisplayMode = \"VertColor\";");
   // Stands in for the script callback that receives the colour read back: $infos counts the calls
   // and $info keeps the last colour.
   eval("$infos = 0; function setColorInfo(%r, %g, %b, %a) { $infos++; $info = %r SPC %g SPC %b SPC %a; }");
   GLRecorder::clear();
   pick->onRender({0, 0}, everything());
   EXPECT_EQ(eval("return $infos;"), "0") << "nothing moved yet";
   eval("Pick.setSelectorPos(\"10 10\");");
   // Two renders follow one move: the first reads the pixel and reports it, the second must do
   // neither. Together with the render before the move that makes three renders and one
   // glReadPixels.
   pick->onRender({0, 0}, everything());
   pick->onRender({0, 0}, everything());
   EXPECT_EQ(eval("return $infos;"), "1");
   EXPECT_EQ(GLRecorder::count("glReadPixels"), 1u);
   // A Pallet shows its base colour and reads nothing.
   eval("Pick.DisplayMode = \"Pallet\"; Pick.BaseColor = \"0 1 0 1\"; Pick.updateColor();");
   pick->onRender({0, 0}, everything());
   EXPECT_EQ(eval("return $infos;"), "1");
   EXPECT_EQ(eval("return Pick.getValue();"), "0.000000 1.000000 0.000000 1.000000");
}

TEST_F(GuiValueCtrlsTest, TheSelectorLinesLeaveOutTheSideTheSelectorTouches)
{
   GuiColorPickerCtrl* pick =
      made<GuiColorPickerCtrl>("GuiColorPickerCtrl", "Pick", "Extent = \"140 30\"; DisplayMode = \"VertColor\";");
   struct Row
   {
      const char* at;
      size_t lines;
   };
   // At x = 10 the selector is clear of the sides and two lines are drawn. At x = 0 it touches the
   // left side and none are left.
   for (const Row& row : {Row{"10 10", 2}, Row{"0 10", 0}})
   {
      SCOPED_TRACE(row.at);
      eval(std::string("Pick.setSelectorPos(\"") + row.at + "\");");
      // Emptied for each row, or the lines of the row before would be counted again.
      GLRecorder::clear();
      pick->onRender({0, 0}, everything());
      EXPECT_EQ(drawingTest::recordedPrimitives(GL_LINES).size(), row.lines);
   }
}

TEST_F(GuiValueCtrlsTest, ADragMovesTheSelectorAndRunsAltCommand)
{
   GuiColorPickerCtrl* pick = made<GuiColorPickerCtrl>(
      "GuiColorPickerCtrl", "Pick", "Extent = \"140 30\"; DisplayMode = \"HorizColor\"; AltCommand = \"$alt++;\";");
   eval("$alt = 0;");
   pick->onMouseDown(at({20, 5}));
   pick->onMouseDragged(at({60, 12}));
   // The pointer may leave the picker during a drag: x = 500 is held at 139, the last column,
   // while y = 12 is inside and stays. AltCommand still runs for this move, which brings the count
   // to 2 for two drags.
   pick->onMouseDragged(at({500, 12}));
   pick->onMouseUp(at({500, 12}));
   EXPECT_EQ(eval("return $alt;"), "2");
   EXPECT_EQ(eval("return Pick.getSelectorPos();"), "139 12");
}

// ---- level meter -----------------------------------------------------------------------------------

TEST_F(GuiValueCtrlsTest, TheLevelMeterFillsItsValuesShareAndTakesThePointer)
{
   GuiLevelCtrl* level =
      made<GuiLevelCtrl>("GuiLevelCtrl", "Level", "Position = \"0 0\"; Extent = \"100 20\"; range = \"2 10\"; value = 6;");
   GLRecorder::clear();
   level->onRender({0, 0}, everything());
   std::vector<Primitive> quads = drawingTest::recordedPrimitives(GL_QUADS);
   ASSERT_EQ(quads.size(), 2u);
   // Vertices 0 and 2 are opposite corners, so their x difference is the width of the fill. The
   // value 6 in a range of 2 to 10 gives (6 - 2) / 8 = 0.5, which is 50 of the 100 pixels.
   EXPECT_FLOAT_EQ(quads[0].vertices[2].x - quads[0].vertices[0].x, 50) << "half filled";

   struct Row
   {
      F32 x;
      const char* value;
   };
   // The value is 2 + x / 100 x 8, so x = 25 gives 4. Half a pixel from either side must read as
   // exactly the end of the range, although the formula gives 9.96 and 2.04. Keep the row for 4
   // last: the check after the loop expects that value to remain.
   for (const Row& row : {Row{99.5f, "10"}, Row{0.5f, "2"}, Row{25, "4"}})
   {
      SCOPED_TRACE(row.x);
      level->onMouseDown(at({row.x, 10}));
      level->onMouseUp(at({row.x, 10}));
      EXPECT_EQ(eval("return Level.getValue();"), row.value);
   }
   eval("Level.interactive = false;");
   // Were the meter still interactive, x = 50 would set 6.
   level->onMouseDown(at({50, 10}));
   level->onMouseUp(at({50, 10}));
   EXPECT_EQ(eval("return Level.getValue();"), "4") << "not interactive";

   // A range of no length fills nothing and keeps its one value.
   eval("Level.range = \"3 3\"; Level.setValue(8);");
   // With both ends at 3 the share would be 0 / 0, so it has to be answered without dividing. The
   // 8 is limited to 3.
   EXPECT_EQ(level->filledFraction(), 0.0f);
   EXPECT_EQ(eval("return Level.getValue();"), "3");
}

TEST_F(GuiValueCtrlsTest, ReleasingTheLevelMeterClicksAtItsVolume)
{
   testSupport::AudioSession audio;
   Con::evaluate("FMODInit();");
   ASSERT_TRUE(gFMODManager.isSetUp());
   // The profile has to exist before the control below names it.
   makeProfile("Clicking", "soundButtonDown = \"quorl_ep1/permanent/Global/generic_item_click\";");
   GuiLevelCtrl* level = made<GuiLevelCtrl>(
      "GuiLevelCtrl", "Level",
      "Profile = Clicking; Extent = \"100 20\"; range = \"0 2\"; value = 1.5; Command = \"$levelCommands++;\";");
   eval("$levelCommands = 0;");
   // Cleared after the set-up, so that only calls made by the release are counted.
   audio.log().clear();
   // x = 75 stands for 0.75 x 2 = 1.5, the value the meter already has. The volume sent is 1 all
   // the same, so it is limited to full volume. The closing bracket in the text searched for keeps
   // 1.5 from matching.
   level->onMouseUp(at({75, 10}));
   const std::vector<std::string> volumes = audio.log().matching("Event::setVolume");
   ASSERT_EQ(volumes.size(), 1u) << audio.log().joined();
   EXPECT_NE(volumes[0].find(", 1)"), std::string::npos) << volumes[0];
   EXPECT_EQ(eval("return $levelCommands;"), "1");
}

// ---- slider ----------------------------------------------------------------------------------------

TEST_F(GuiValueCtrlsTest, ShiftSnapsTheSliderToItsTicksWhenThereAreMoreThanTwo)
{
   GuiSliderCtrl* slider =
      made<GuiSliderCtrl>("GuiSliderCtrl", "Slide", "Extent = \"110 20\"; range = \"0 1\"; ticks = 3;");
   struct Row
   {
      F32 value;
      F32 snapped;
   };
   // Three ticks split the range into four steps of 0.25, and the nearest step wins: 0.2 x 4 = 0.8
   // rounds to 1, giving 0.25, and 0.4 x 4 = 1.6 rounds to 2, giving 0.5. Both ends of the range
   // can be snapped to as well.
   for (const Row& row : {Row{0.1f, 0}, Row{0.2f, 0.25f}, Row{0.4f, 0.5f}, Row{0.7f, 0.75f}, Row{0.95f, 1}})
   {
      SCOPED_TRACE(row.value);
      EXPECT_FLOAT_EQ(slider->snapped(row.value, ShiftKeys), row.snapped);
      EXPECT_FLOAT_EQ(slider->snapped(row.value, 0), row.value) << "no Shift";
   }
   // A drag with Shift: the pointer at x = 5 + 0.4 x 100 stands for 0.4.
   slider->onMouseDown(at({5, 10}));
   slider->onMouseDragged(at({45, 10}, 1, ShiftKeys));
   slider->onMouseUp(at({45, 10}, 1, ShiftKeys));
   EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
   eval("Slide.ticks = 2;");
   EXPECT_FLOAT_EQ(slider->snapped(0.4f, ShiftKeys), 0.4f);
   // Below 0 ticks and a range of no length divide by nothing.
   eval("Slide.ticks = -1; Slide.range = \"1 1\";");
   // The step count is one more than the ticks, so -1 ticks would make it 0. The value has to come
   // back as it was given, not as infinity or NaN.
   EXPECT_FLOAT_EQ(slider->snapped(0.4f, ShiftKeys), 0.4f);
   slider->setValue(0.7f);
   EXPECT_FLOAT_EQ(slider->getValue(), 1);
}

TEST_F(GuiValueCtrlsTest, ASliderValueIsLimitedAndMirroredIntoItsVariable)
{
   GuiSliderCtrl* slider = made<GuiSliderCtrl>(
      "GuiSliderCtrl", "Slide",
      "Extent = \"110 20\"; range = \"0 1\"; Variable = \"$volume\"; AltCommand = \"$alts++;\"; Command = \"$cmds++;\";");
   eval("$alts = 0; $cmds = 0;");
   // A value set from script is limited to the range, copied to $volume and runs AltCommand once.
   // The counts after the drag therefore start from 1, and the drag adds three.
   eval("Slide.setValue(7);");
   EXPECT_EQ(eval("return $volume SPC Slide.getValue() SPC $alts;"), "1 1 1");
   // A drag runs AltCommand at every move and Command once at the release.
   slider->onMouseDown(at({5, 10}));
   slider->onMouseDragged(at({30, 10}));
   slider->onMouseDragged(at({55, 10}));
   slider->onMouseUp(at({55, 10}));
   EXPECT_EQ(eval("return $alts SPC $cmds;"), "4 1");
   EXPECT_FLOAT_EQ(slider->getValue(), 0.5f);
}

TEST_F(GuiValueCtrlsTest, TheSliderShowsItsValueOnlyWhenItHasRoomAndIsWide)
{
   GuiControlProfile* profile = makeProfile("SliderFont");
   guiTest::giveLetterFont(profile);
   struct Row
   {
      const char* extent;
      bool shown;
   };
   // A slider 100 x 20 is too low to fit the number, and one of 30 x 100 is taller than wide.
   for (const Row& row : {Row{"100 40", true}, Row{"100 20", false}, Row{"30 100", false}})
   {
      SCOPED_TRACE(row.extent);
      GuiSliderCtrl* slider = made<GuiSliderCtrl>("GuiSliderCtrl", "Slide",
                                                  std::string("Profile = SliderFont; Extent = \"") + row.extent + "\";");
      EXPECT_EQ(slider->mDisplayValue, row.shown);
      // Each row makes a control named Slide, so the old one must go before the next lookup.
      slider->deleteObject();
   }
}

TEST_F(GuiValueCtrlsTest, ALineDrawnSliderMarksBothEndsAndItsTicks)
{
   GuiSliderCtrl* slider = made<GuiSliderCtrl>("GuiSliderCtrl", "Slide", "Extent = \"110 20\";");
   struct Row
   {
      S32 ticks;
      size_t marks;
   };
   // There is one mark for each tick plus the two ends: 10 + 2 = 12. A negative count adds none.
   for (const Row& row : {Row{10, 12}, Row{0, 2}, Row{-4, 2}})
   {
      SCOPED_TRACE(row.ticks);
      slider->mTicks = row.ticks;
      GLRecorder::clear();
      slider->onRender({0, 0}, everything());
      size_t marks = 0;
      for (const Primitive& line : drawingTest::recordedPrimitives(GL_LINES))
         if (line.vertices[0].x == line.vertices[1].x && std::abs(line.vertices[1].y - line.vertices[0].y) == 10)
            ++marks;
      EXPECT_EQ(marks, row.marks);
   }
}

// ---- fading text -----------------------------------------------------------------------------------

TEST_F(GuiValueCtrlsTest, FadingTextLosesItsAlphaOverTheFadeTimeThenHides)
{
   GuiControlProfile* profile = makeProfile("Fading", "fontColor = \"255 255 255 255\"; autoSizeWidth = true;");
   guiTest::giveLetterFont(profile);
   GuiTextFadeCtrl* fade =
      made<GuiTextFadeCtrl>("GuiTextFadeCtrl", "Fade", "Profile = Fading; Extent = \"200 30\"; text = \"saved\";");
   EXPECT_EQ(fade->getExtent().x, F32(profile->mFont->getStringWidth("saved"))) << "the text's own width, nothing added";
   eval("Fade.setFadeTime(2);");
   EXPECT_TRUE(fade->isVisible());
   fade->advanceTime(1);
   // Half the time is gone: 255 x 0.5 = 127.5, cut to 127.
   EXPECT_EQ(fade->fadedAlpha(), 127);
   GLRecorder::clear();
   fade->onRender({0, 0}, everything());
   for (const Primitive& glyph : drawingTest::recordedPrimitives())
      for (const ColorI& color : glyph.colors)
         EXPECT_EQ(color.alpha, 127);
   fade->advanceTime(0.5f);
   EXPECT_TRUE(fade->isVisible());
   fade->advanceTime(0.6f);
   EXPECT_FALSE(fade->isVisible());
   // 1 + 0.5 + 0.6 is 2.1, but the elapsed time stops at the fade time.
   EXPECT_EQ(fade->mElapsed, 2);

   // A fade of no time shows the text at alpha 0 and hides at the next tick.
   eval("Fade.setFadeTime(0);");
   EXPECT_TRUE(fade->isVisible());
   EXPECT_EQ(fade->fadedAlpha(), 0);
   // This tick arrives through the shared list of tickables, not by a direct call, so it also
   // shows that the control is registered there.
   ITickable::processTickables(32);
   EXPECT_FALSE(fade->isVisible());
   EXPECT_EQ(eval("Fade.setText(\"again\"); return Fade.getValue();"), "again");
}
} // namespace
