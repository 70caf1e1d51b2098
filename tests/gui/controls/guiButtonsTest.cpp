// The button core and its drawn kinds: presses by mouse and key, the three
// button types, radio groups, the check box's third state, captions from a
// language table, the themed and bordered looks and the profile's sounds.
#include "audio/fmodManager.h"
#include "gui/containers/containersTestSupport.h"
#include "gui/controls/guiControls.h"
#include "support/audioTestSupport.h"

namespace
{
using containersTest::ContainerTest;

constexpr U8 ReturnKey = 3;
constexpr U8 SpaceKey = 10;
constexpr U8 ShiftKeys = 1;

// A fixture that counts clicks through script. The buttons made by button() add to the shared
// $clicks from their onClick, and clicks() reads it back. Many tests call the input handlers or
// performClick directly, or set state members by hand, so those checks don't depend on the canvas
// finding the button under the pointer.
class GuiButtonsTest : public ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      eval("$clicks = 0;");
   }

   /// A button of class T at 10 10, 100 x 30, named B, whose clicks count in $clicks.
   template <class T = GuiButtonCtrl> T* button(const char* name = "B")
   {
      T* control = add<T>({10, 10}, {100, 30}, nullptr, name);
      // The callback hangs on the object's name, so the name must be a valid script identifier.
      // Buttons made under different names still share one counter, and making a second B just
      // defines the same function again.
      eval(std::string("function ") + name + "::onClick(%this) { $clicks++; }");
      return control;
   }
   // Script hands its values back as text, so the count is parsed here.
   S32 clicks() { return dAtoi(eval("return $clicks;").c_str()); }
};

TEST_F(GuiButtonsTest, PressesClickOnlyWhenReleasedOverTheButtonOrByAPlainKey)
{
   enum Step
   {
      Down,
      Up,
      Leave,
      Enter,
      KeyDown,
      KeyUp,
   };
   // The key code and modifier matter to the key steps alone; the mouse rows leave them at 0.
   struct Row
   {
      const char* what;
      std::vector<Step> steps;
      U8 keyCode;
      U8 modifier;
      bool active;
      S32 clicks;
   };
   // A press survives leaving the button as long as the pointer comes back before the release.
   // Return and Space click when no modifier is held, and an inactive button ignores both kinds of
   // input.
   const Row rows[] = {
      {"a press and release", {Down, Up}, 0, 0, true, 1},
      {"a drag out and back in", {Down, Leave, Enter, Up}, 0, 0, true, 1},
      {"a drag out and a release outside", {Down, Leave, Up}, 0, 0, true, 0},
      {"Return", {KeyDown, KeyUp}, ReturnKey, 0, true, 1},
      {"Space", {KeyDown, KeyUp}, SpaceKey, 0, true, 1},
      {"Shift+Return", {KeyDown, KeyUp}, ReturnKey, ShiftKeys, true, 0},
      {"inactive, pressed", {Down, Up}, 0, 0, false, 0},
      {"inactive, Return", {KeyDown, KeyUp}, ReturnKey, 0, false, 0},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      // A fresh button for each row keeps a leftover pressed or hovered state from reaching the
      // next one.
      GuiButtonCtrl* b = button();
      b->setActive(row.active);
      eval("$clicks = 0;");
      // The point lies inside the button, which spans 10 to 110 by 10 to 40. The release "outside"
      // uses it too, so that row depends on the leave event and not on the coordinates.
      const GuiEvent pointer = at({20, 20});
      const GuiEvent press = key(row.keyCode, row.modifier);
      for (Step step : row.steps)
         switch (step)
         {
         case Down: b->onMouseDown(pointer); break;
         case Up: b->onMouseUp(pointer); break;
         case Leave: b->onMouseLeave(pointer); break;
         case Enter: b->onMouseEnter(pointer); break;
         case KeyDown: b->onKeyDown(press); break;
         case KeyUp: b->onKeyUp(press); break;
         }
      EXPECT_EQ(clicks(), row.clicks);
      // However the press ended, the button must have let go of the mouse; a lock left behind
      // would keep later events from other controls.
      EXPECT_FALSE(b->isMouseLocked());
      b->deleteObject();
   }
}

TEST_F(GuiButtonsTest, AToggleWritesItsVariableAndAPushButtonKeepsNoState)
{
   // The click has to reach both places: the first number is the variable, the second the button's
   // own state.
   EXPECT_EQ(eval("new GuiButtonCtrl(T) { buttonType = \"ToggleButton\"; Variable = \"$t\"; };"
                  "T.performClick(); return $t SPC T.getValue();"),
             "1 1");
   EXPECT_EQ(eval("T.performClick(); return $t SPC T.getValue();"), "0 0");
   // setStateOn changes the state without the variable.
   EXPECT_EQ(eval("T.setStateOn(true); return $t SPC T.getValue();"), "0 1");
   // A push button writes nothing, neither on a click nor through setStateOn. The bar between the
   // two values makes the empty variable visible in the result.
   EXPECT_EQ(eval("new GuiButtonCtrl(P) { Variable = \"$p\"; }; P.performClick(); P.setStateOn(true);"
                  "return $p @ \"|\" @ P.getValue();"),
             "|0");
   EXPECT_EQ(eval("T.delete(); P.delete(); return 1;"), "1");
}

TEST_F(GuiButtonsTest, ARadioSwitchesOffTheOthersOfItsGroupOnly)
{
   struct Row
   {
      const char* name;
      S32 group;
   };
   // Two radios share group -1, so that number is a group like any other here and not a mark for
   // "no group". R3 is alone in group 5 as the control case.
   const Row radios[] = {{"R1", -1}, {"R2", -1}, {"R3", 5}};
   for (const Row& r : radios)
   {
      GuiButtonCtrl* b = button(r.name);
      b->mButtonType = GuiButtonBaseCtrl::RadioButton;
      b->mRadioGroup = r.group;
   }
   const auto states = [this] { return eval("return R1.getValue() SPC R2.getValue() SPC R3.getValue();"); };
   // R3 is switched on first, so that the later clicks in group -1 have something to disturb if
   // groups were mixed up.
   eval("R3.performClick();");
   EXPECT_EQ(states(), "0 0 1");
   eval("R1.performClick();");
   EXPECT_EQ(states(), "1 0 1");
   eval("R2.performClick();");
   EXPECT_EQ(states(), "0 1 1") << "the second of group -1 switches the first off, group 5 keeps its own";
   // Setting the state from script clears the rest of the group just as a click does.
   eval("R1.setStateOn(true);");
   EXPECT_EQ(states(), "1 0 1");
}

TEST_F(GuiButtonsTest, ACheckBoxWithTheInactiveStateCyclesThroughThree)
{
   GuiCheckBoxCtrl* box = button<GuiCheckBoxCtrl>("C");
   box->mUseInactiveState = true;
   eval("C.Variable = \"$c\"; C.Command = \"$commands++;\"; $commands = 0;");
   std::vector<std::string> seen;
   // Starting from 0 the values run -1, 1, 0 and then -1 again; the fourth click shows that the
   // cycle closes.
   for (int i = 0; i < 4; ++i)
   {
      containersTest::ContainerTest::clickAt(box, {5, 5});
      seen.push_back(eval("return C.getValue();"));
   }
   EXPECT_EQ(seen, (std::vector<std::string>{"-1", "1", "0", "-1"}));
   // The four clicks each ran onClick and the Command once, whichever state they led to.
   EXPECT_EQ(clicks(), 4);
   EXPECT_EQ(eval("return $commands;"), "4");
   // The console's setStateOn takes the third state from a number below 0.
   EXPECT_EQ(eval("C.setStateOn(1); return C.getValue();"), "1");
   EXPECT_EQ(eval("C.setStateOn(-1); return C.getValue();"), "-1");
   // False maps to 0, the plain off state, and not to the third state, which takes a negative
   // number.
   EXPECT_EQ(eval("C.setStateOn(false); return C.getValue();"), "0");
   // Without the third state an inactive box ignores the mouse.
   GuiCheckBoxCtrl* plain = button<GuiCheckBoxCtrl>("D");
   plain->setActive(false);
   containersTest::ContainerTest::clickAt(plain, {5, 5});
   EXPECT_EQ(eval("return D.getValue();"), "0");
}

TEST_F(GuiButtonsTest, ARadioControlIsACheckBoxInARadioGroup)
{
   button<GuiRadioCtrl>("A")->mRadioGroup = 2;
   button<GuiRadioCtrl>("Z")->mRadioGroup = 2;
   eval("A.performClick(); Z.performClick();");
   // No button type is set here, unlike in the plain button's radio test: the class alone makes
   // the second click switch the first off.
   EXPECT_EQ(eval("return A.getValue() SPC Z.getValue();"), "0 1");
}

TEST_F(GuiButtonsTest, TheCaptionComesFromTheLanguageIdAVariableHolds)
{
   // Ids follow the order of the words, so 0 is "New Game" and 1 is "Quit".
   LangTable* table = guiTest::makeLanguageTable("words", {"New Game", "Quit"});
   GuiButtonCtrl* b = button();
   eval("B.langTableMod = \"words\"; $quitId = 1;");
   // The argument is the variable's name in quotes, not its value; the button looks up the id that
   // the variable holds.
   eval("B.setTextID(\"$quitId\");");
   EXPECT_EQ(eval("return B.getText();"), "Quit");
   eval("$unset = -1; B.setTextID(\"$unset\");");
   EXPECT_EQ(eval("return B.getText();"), "Quit") << "an id of -1 changes nothing";
   eval("B.setText(\"Back\");");
   EXPECT_EQ(std::string(b->getText()), "Back");
   b->deleteObject();
   table->deleteObject();
}

TEST_F(GuiButtonsTest, ThirtySixSkinPiecesMakeAThemedButton)
{
   // Thirty-six pieces make four groups of nine; 35 falls one short, and the skin must then be
   // left alone entirely.
   for (U32 pieces : {35u, 36u})
   {
      SCOPED_TRACE(pieces);
      const std::string name = "Theme" + std::to_string(pieces);
      GuiControlProfile* profile = skinnedProfile(name.c_str(), {{std::vector<U32>(pieces, 4), 4}});
      GuiButtonCtrl* b = makeControl<GuiButtonCtrl>();
      // The profile goes on before the button is added to the content, so the theme is decided
      // with this skin in place.
      b->setControlProfile(profile);
      content->addObject(b);
      EXPECT_EQ(b->mHasTheme, pieces >= 36);
      GLRecorder::clear();
      b->onRender({0, 0}, {{0, 0}, {800, 600}});
      // A themed button draws nine pieces of its state's group; the other none of the skin.
      const std::vector<S32> drawn = containersTest::drawnPieces(profile);
      EXPECT_EQ(drawn.size(), pieces >= 36 ? 9u : 0u);
      b->deleteObject();
   }
}

TEST_F(GuiButtonsTest, ABorderButtonDrawsFramesForHoverAndPress)
{
   GuiBorderButtonCtrl* b = button<GuiBorderButtonCtrl>();
   struct Row
   {
      const char* what;
      bool over;
      bool on;
      size_t outlines;
   };
   // The outlines add up independently: one for the hover, two for the state being on, and so
   // three for both together.
   const Row rows[] = {{"idle", false, false, 0}, {"hovered", true, false, 1}, {"on", false, true, 2},
                       {"hovered and on", true, true, 3}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      b->mMouseOver = row.over;
      b->mStateOn = row.on;
      GLRecorder::clear();
      b->onRender({0, 0}, {{0, 0}, {800, 600}});
      EXPECT_EQ(drawingTest::recordedPrimitives(GL_LINE_LOOP).size(), row.outlines);
   }
}

TEST_F(GuiButtonsTest, TheProfileSoundsPlayOnHoverAndPress)
{
   const std::string project = std::string(testSupport::AudioSession::DemoProject) +
                               "event permanent/Global/menu_hover category=ingame duration=0.1\n";
   // The session has to exist before FMODInit runs and lives until the end of the test, so its log
   // covers the calls made by the button.
   testSupport::AudioSession audio(project);
   Con::evaluate("FMODInit();");
   ASSERT_TRUE(gFMODManager.isSetUp());
   makeProfile("Sounding", "soundButtonOver = \"quorl_ep1/permanent/Global/menu_hover\";"
                           "soundButtonDown = \"quorl_ep1/permanent/Global/generic_item_click\";");
   GuiButtonCtrl* b = button();
   eval("B.setProfile(Sounding);");
   // The log is emptied after the profile is set, so the counts below cover the pointer events and
   // nothing from the set-up.
   audio.log().clear();
   b->onMouseEnter(at({20, 20}));
   // The searched text stops before the closing bracket, so it matches whatever arguments follow
   // the event's path.
   EXPECT_EQ(audio.log().count("EventSystem::getEvent(quorl_ep1/permanent/Global/menu_hover"), 1u)
      << audio.log().joined();
   b->onMouseDown(at({20, 20}));
   EXPECT_EQ(audio.log().count("EventSystem::getEvent(quorl_ep1/permanent/Global/generic_item_click"), 1u)
      << audio.log().joined();
   // The press is finished before the button is deleted, so it isn't destroyed in the middle of a
   // click.
   b->onMouseUp(at({20, 20}));
   b->deleteObject();
}
} // namespace
