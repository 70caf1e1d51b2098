// GuiControl: sizing rules, the tree, wake and sleep, profile use, the
// namespace chain, hit-testing, tab order, accelerators and saving.
#include <cmath>

#include "core/memStream.h"
#include "gui/guiTestSupport.h"
#include "platform/platformInput.h"

namespace
{
using guiTest::GuiTest;

class GuiControlTest : public GuiTest
{
protected:
   /// The console lines printed by echo since the last clear, in order.
   std::vector<std::string> echoed() const
   {
      // Levels are not filtered, so an unexpected warning or error also shows up and makes an
      // exact comparison fail.
      std::vector<std::string> lines;
      for (const auto& line : console.lines())
         lines.push_back(line.text);
      return lines;
   }

   /// The text a control writes at tab stop 0.
   static std::string written(SimObject* object)
   {
      // The whole output must fit in these 64 KiB. The string is cut at the stream position, so
      // the unused rest of the block stays out of it.
      std::vector<char> block(64 * 1024);
      MemStream stream(U32(block.size()), block.data());
      object->write(stream, 0);
      return std::string(block.data(), stream.getPosition());
   }
};

// ---- sizing --------------------------------------------------------------------------------

struct SizingRow
{
   const char* name;
   S32 horizontal, vertical;
   RectF before;
   Point2F minExtent;
   Point2F oldParent, newParent;
   RectF after;
};

// The last three rows give the rules a zero to divide by. Relative then changes nothing; fixed
// aspect keeps the side that would need the ratio and still stretches the other, 0 + 100 = 100.
TEST_F(GuiControlTest, SizingRulesMoveAndStretchChildrenWhenTheParentResizes)
{
   // The parent's growth drives the results. Width adds it: 100 + 100 = 200. Left moves by it: 10
   // + 100 = 110. Relative scales by 800 / 400 = 2. Center ignores the old x of 37 and takes (500
   // - 100) / 2 = 200. Fixed aspect has a height of 50 + 100 = 150, keeps the ratio 100 / 50 = 2
   // for a width of 300, and moves x back by half the added 200, from 50 to -50. The shrinking
   // width would reach 0, so MinExtent holds it at 8.
   const SizingRow rows[] = {
      {"width", SizingStretch, SizingStart, {{10, 10}, {100, 50}}, {8, 2}, {400, 300}, {500, 300}, {{10, 10}, {200, 50}}},
      {"left", SizingEnd, SizingStart, {{10, 10}, {100, 50}}, {8, 2}, {400, 300}, {500, 300}, {{110, 10}, {100, 50}}},
      {"relative", SizingRelative, SizingStart, {{10, 10}, {100, 50}}, {8, 2}, {400, 300}, {800, 300}, {{20, 10}, {200, 50}}},
      {"center", SizingCenter, SizingStart, {{37, 10}, {100, 50}}, {8, 2}, {400, 300}, {500, 300}, {{200, 10}, {100, 50}}},
      {"fixed aspect with height", SizingFixedAspect, SizingStretch, {{50, 10}, {100, 50}}, {8, 2}, {400, 300},
       {400, 400}, {{-50, 10}, {300, 150}}},
      {"vertical top and height", SizingStart, SizingEnd, {{0, 20}, {40, 40}}, {8, 2}, {400, 300}, {400, 350},
       {{0, 70}, {40, 40}}},
      {"MinExtent clamps a shrinking width", SizingStretch, SizingStart, {{10, 10}, {100, 50}}, {8, 2}, {400, 300},
       {300, 300}, {{10, 10}, {8, 50}}},
      {"zero old parent extent skips relative", SizingRelative, SizingRelative, {{10, 10}, {100, 50}}, {8, 2},
       {0, 0}, {500, 300}, {{10, 10}, {100, 50}}},
      {"fixed aspect of a zero height", SizingFixedAspect, SizingStretch, {{50, 10}, {100, 0}}, {0, 0}, {400, 300},
       {400, 400}, {{50, 10}, {100, 100}}},
      {"vertical fixed aspect of a zero width", SizingStretch, SizingFixedAspect, {{0, 0}, {0, 50}}, {0, 0},
       {400, 300}, {500, 300}, {{0, 0}, {100, 50}}},
   };
   for (const SizingRow& row : rows)
   {
      GuiControl* child = makeControl();
      child->mMinExtent = row.minExtent;
      child->mPosition = row.before.point;
      child->mExtent = row.before.extent;
      child->setSizing(row.horizontal, row.vertical);
      child->parentResized(row.oldParent, row.newParent);
      EXPECT_TRUE(std::isfinite(child->getPosition().x) && std::isfinite(child->getExtent().y)) << row.name;
      EXPECT_EQ(child->getBounds(), row.after) << row.name << ": " << child->getPosition().x << " "
                                               << child->getPosition().y << " " << child->getExtent().x << " "
                                               << child->getExtent().y;
      child->deleteObject();
   }
}

// Here the resize goes through the parent's script method: 100 more for the parent makes the child
// 200 wide.
TEST_F(GuiControlTest, AScriptResizeAppliesTheChildsRule)
{
   eval(R"(new GuiControl(R) { Extent = "400 300";
              new GuiControl(C) { Position = "10 10"; Extent = "100 50"; HorizSizing = "width"; }; };
           R.resize(0, 0, 500, 300); echo(C.getExtent());)");
   EXPECT_EQ(echoed(), std::vector<std::string>{"200 50"});
}

TEST_F(GuiControlTest, ResizeClampsAndOnlyMovesWhenTheExtentStays)
{
   GuiControl* parent = makeControl();
   GuiControl* child = makeControl(nullptr, parent);
   parent->mExtent = {100, 100};
   child->setSizing(SizingStretch, SizingStart);
   child->mExtent = {20, 20};
   parent->setExtent({4, 1});
   EXPECT_EQ(parent->getExtent(), (Point2F{8, 2}));
   // The clamped resize has already applied the stretch rule to the child, so its bounds are
   // recorded here as the baseline for the move.
   const RectF childAfterClamp = child->getBounds();
   parent->setPosition({30, 40});
   EXPECT_EQ(parent->getPosition(), (Point2F{30, 40}));
   EXPECT_EQ(child->getBounds(), childAfterClamp) << "a move alone re-sizes no child";
   EXPECT_TRUE(child->pointInControl({0, 0}));
   EXPECT_FALSE(child->pointInControl({child->getExtent().x, 0}));
}

// K is 100 x 40, so centring it on (400, 300) puts its corner at global (350, 280), which is (300,
// 230) inside P at (50, 50). P has no parent control and prints 0. forceResize then applies the
// center rule against P's width, (300 - 100) / 2 = 100, and leaves y at 230.
TEST_F(GuiControlTest, GlobalPositionMethodsWorkThroughAncestors)
{
   eval(R"(new GuiControl(P) { Position = "50 50"; Extent = "300 300";
              new GuiControl(K) { Position = "10 10"; Extent = "100 40"; HorizSizing = "center"; }; };
           K.setGlobalCenter(400, 300); echo(K.getPosition()); echo(K.getGlobalPosition());
           echo(K.getParent() == P.getId()); echo(P.getParent());
           K.forceResize(); echo(K.getPosition());)");
   EXPECT_EQ(echoed(), (std::vector<std::string>{"300 230", "350 280", "1", "0", "100 230"}));
}

// Had the assignment to P.Extent notified the children, K's width rule would have added the 200
// and printed 210 10.
TEST_F(GuiControlTest, FieldAssignmentsStoreWithoutNotifying)
{
   eval(R"(new GuiControl(P) { Extent = "100 100"; new GuiControl(K) { Extent = "10 10"; HorizSizing = "width"; }; };
           P.Extent = "300 300"; echo(K.getExtent()); K.setVisible(false); echo(K.isVisible());)");
   EXPECT_EQ(echoed(), (std::vector<std::string>{"10 10", "0"}));
}

// ---- tree, wake and sleep --------------------------------------------------------------------

TEST_F(GuiControlTest, SubtreesWakeAndSleepDeepestFirst)
{
   GuiCanvas* canvas = makeCanvas();
   eval(R"(new GuiControl(Top) { new GuiControl(Middle) { new GuiControl(Deep) {}; }; };
           function Top::onWake(%this) { echo("wake Top"); }
           function Middle::onWake(%this) { echo("wake Middle"); }
           function Deep::onWake(%this) { echo("wake Deep"); }
           function Top::onSleep(%this) { echo("sleep Top"); }
           function Middle::onSleep(%this) { echo("sleep Middle"); }
           function Deep::onSleep(%this) { echo("sleep Deep"); })");
   GuiControl* top = nullptr;
   ASSERT_TRUE(Sim::findObject("Top", top));
   EXPECT_EQ(top->getGroup(), Sim::getGuiGroup());
   console.clear();
   canvas->setContent(top);
   EXPECT_EQ(echoed(), (std::vector<std::string>{"wake Deep", "wake Middle", "wake Top"}));
   EXPECT_TRUE(top->isAwake());
   console.clear();
   canvas->removeObject(top);
   // Puts the control back in the group it came from, since removal from the canvas leaves it in
   // none.
   Sim::getGuiGroup()->addObject(top);
   EXPECT_EQ(echoed(), (std::vector<std::string>{"sleep Deep", "sleep Middle", "sleep Top"}));
   EXPECT_FALSE(top->isAwake());
}

TEST_F(GuiControlTest, AddingIgnoresNonControlsAndRejectsNothingLoudly)
{
   GuiControl* parent = makeControl();
   SimObject* plain = new SimObject;
   ASSERT_TRUE(plain->registerObject());
   parent->addObject(plain);
   parent->addObject(nullptr);
   EXPECT_EQ(parent->size(), 0u);
   plain->deleteObject();
}

TEST_F(GuiControlTest, ProfilesAreCountedOncePerAwakeControl)
{
   GuiCanvas* canvas = makeCanvas();
   GuiControlProfile* a = makeProfile("ProfileA");
   GuiControlProfile* b = makeProfile("ProfileB");
   GuiControl* control = makeControl();
   control->setControlProfile(a);
   EXPECT_EQ(a->getRefCount(), 0u) << "a sleeping control counts no use";
   canvas->setContent(control);
   EXPECT_EQ(a->getRefCount(), 1u);
   const std::string id = std::to_string(control->getId());
   eval(id + ".Profile = ProfileB;");
   EXPECT_EQ(a->getRefCount(), 0u);
   EXPECT_EQ(b->getRefCount(), 1u);
   // Assigning ProfileB again must not raise its count to 2, or the single release at sleep would
   // leave 1 behind.
   eval(id + ".Profile = ProfileB; " + id + ".setProfile(NoSuchProfile);");
   EXPECT_EQ(b->getRefCount(), 1u) << "the same profile again and a bad name change nothing";
   EXPECT_EQ(control->mProfile, b);
   canvas->removeObject(control);
   Sim::getGuiGroup()->addObject(control);
   EXPECT_EQ(b->getRefCount(), 0u);
   b->decRefCount();
   EXPECT_EQ(b->getRefCount(), 0u) << "the count never goes below zero";
}

TEST_F(GuiControlTest, AWakingControlFindsTheProfileNamedAfterItsClass)
{
   GuiCanvas* canvas = makeCanvas();
   GuiControlProfile* fallback = makeProfile("GuiDefaultProfile");
   // The canvas's class gives "GuiCanvasProfile"; a plain control "GuiControlProfile".
   GuiControl* plain = makeControl();
   canvas->addObject(plain);
   EXPECT_EQ(plain->mProfile, fallback);
   canvas->removeObject(plain);
   plain->mProfile = nullptr;
   GuiControlProfile* own = makeProfile("GuiControlProfile");
   canvas->addObject(plain);
   EXPECT_EQ(plain->mProfile, own);
   // An object of that name that is no profile leaves the default.
   canvas->removeObject(plain);
   plain->mProfile = nullptr;
   // Frees the name for the impostor; the control's pointer is cleared first, so it does not
   // dangle.
   own->deleteObject();
   SimObject* impostor = new SimObject;
   // The name matches but the type does not, so the lookup must check what it found before using
   // it as a profile.
   ASSERT_TRUE(impostor->registerObject("GuiControlProfile"));
   Sim::getRootGroup()->addObject(impostor);
   canvas->addObject(plain);
   EXPECT_EQ(plain->mProfile, fallback);
}

// The first match along the chain wins: where is defined at all four levels and gives name, second
// is missing on the name and gives class, and third is found at the superclass.
TEST_F(GuiControlTest, NamedControlsChainNameClassSuperclassAndEngineClass)
{
   const char* script = R"(
      function OkButton::where(%this) { return "name"; }
      function MyBtn::where(%this) { return "class"; }
      function BaseBtn::where(%this) { return "superclass"; }
      function GuiControl::where(%this) { return "engine"; }
      function MyBtn::second(%this) { return "class"; }
      function BaseBtn::third(%this) { return "superclass"; }
      new GuiControl(OkButton) { class = MyBtn; superclass = BaseBtn; };
      echo(OkButton.where() SPC OkButton.second() SPC OkButton.third());)";
   eval(script);
   // Deleting the control releases its name, which is then reused twice: once with the same class
   // and superclass, once with neither. The chain has to be linked afresh both times.
   eval("OkButton.delete();");
   eval(R"(new GuiControl(OkButton) { class = MyBtn; superclass = BaseBtn; };
           echo(OkButton.where() SPC OkButton.third()); OkButton.delete();
           new GuiControl(OkButton); echo(OkButton.where());)");
   EXPECT_EQ(echoed(), (std::vector<std::string>{"name class superclass", "name superclass", "name"}));
}

// Inner has callbacks too, so a sleep or wake passed down the tree would add lines to the expected
// two.
TEST_F(GuiControlTest, InspectorEditsSleepAndWakeOnlyTheEditedControl)
{
   GuiCanvas* canvas = makeCanvas();
   eval(R"(new GuiControl(Edited) { new GuiControl(Inner) {}; };
           function Edited::onWake(%this) { echo("wake Edited"); }
           function Edited::onSleep(%this) { echo("sleep Edited"); }
           function Inner::onWake(%this) { echo("wake Inner"); }
           function Inner::onSleep(%this) { echo("sleep Inner"); })");
   GuiControl* edited = nullptr;
   ASSERT_TRUE(Sim::findObject("Edited", edited));
   canvas->setContent(edited);
   console.clear();
   edited->inspectPreApply();
   edited->inspectPostApply();
   EXPECT_EQ(echoed(), (std::vector<std::string>{"sleep Edited", "wake Edited"}));
}

// ---- hit-testing, focus, tab order ----------------------------------------------------------------

TEST_F(GuiControlTest, HitsFallThroughControlsThatAreNotModal)
{
   GuiControlProfile* modal = makeProfile("ModalProfile", "modal = true;");
   GuiControlProfile* open = makeProfile("OpenProfile", "modal = false;");
   GuiControl* root = makeControl();
   root->mExtent = {400, 400};
   GuiControl* behind = makeControl(nullptr, root);
   behind->mExtent = {400, 400};
   behind->mProfile = modal;
   GuiControl* panel = makeControl(nullptr, root);
   panel->mExtent = {200, 200};
   panel->mProfile = open;
   GuiControl* button = makeControl(nullptr, panel);
   button->mPosition = {10, 10};
   button->mExtent = {50, 20};
   button->mProfile = modal;
   // Added last and covering the whole root, this control would win the hits below if a search
   // with layer 0 did not leave out layer 2.
   GuiControl* layered = makeControl(nullptr, root);
   layered->mExtent = {400, 400};
   layered->mLayer = 2;
   layered->mProfile = modal;

   EXPECT_EQ(root->findHitControl({20, 15}, 0), button) << "a modal button inside an open panel is hit";
   // At (150, 150) the panel is still under the point, but no child of it is, so the search goes
   // on to the sibling behind.
   EXPECT_EQ(root->findHitControl({150, 150}, 0), behind) << "the open panel lets the hit through";
   EXPECT_EQ(root->findHitControl({150, 150}, -1), layered) << "every layer takes part with -1";
   // With these two open as well, no modal control that layer 0 admits is left under the point.
   button->mProfile = open;
   behind->mProfile = open;
   EXPECT_EQ(root->findHitControl({20, 15}, 0), root) << "the control itself is the last resort";
}

// Puts three tab stops, A, B and C, in a dialog that is the canvas content; their order of
// creation is the tab order the tests rely on.
class GuiTabTest : public GuiControlTest
{
protected:
   void SetUp() override
   {
      GuiControlTest::SetUp();
      canvas = makeCanvas();
      tabProfile = makeProfile("TabProfile", "tab = true; canKeyFocus = true;");
      dialog = makeControl("Dialog");
      for (const char* name : {"A", "B", "C"})
      {
         GuiControl* stop = makeControl(name, dialog);
         stop->mProfile = tabProfile;
         stop->mActive = true;
         stops.push_back(stop);
      }
      canvas->setContent(dialog);
   }

   GuiCanvas* canvas = nullptr;
   GuiControlProfile* tabProfile = nullptr;
   GuiControl* dialog = nullptr;
   std::vector<GuiControl*> stops;
};

// The dialog's own searches stop with null at either end; wrapping is the canvas's work in tabNext
// and tabPrev, which start from its first responder.
TEST_F(GuiTabTest, NextAndPreviousStopsWrapThroughTheCanvas)
{
   GuiControl *a = stops[0], *b = stops[1], *c = stops[2];
   EXPECT_EQ(dialog->findNextTabable(b), c);
   EXPECT_EQ(dialog->findNextTabable(c), nullptr);
   EXPECT_EQ(dialog->findPrevTabable(a), nullptr);
   EXPECT_EQ(dialog->findPrevTabable(c), b);
   EXPECT_EQ(dialog->findLastTabable(), c);

   c->setFirstResponder();
   ASSERT_EQ(canvas->mFirstResponder, c);
   EXPECT_TRUE(canvas->tabNext());
   EXPECT_EQ(canvas->mFirstResponder, a) << "past the last stop the search wraps to the first";
   EXPECT_TRUE(canvas->tabPrev());
   EXPECT_EQ(canvas->mFirstResponder, c) << "before the first it wraps to the last";

   b->setActive(false);
   a->setFirstResponder();
   EXPECT_TRUE(canvas->tabNext());
   EXPECT_EQ(canvas->mFirstResponder, c) << "an inactive control is skipped";
   EXPECT_EQ(dialog->findFirstTabable(), a);
   a->setActive(false);
   EXPECT_EQ(dialog->findFirstTabable(), a) << "the first-stop search does not look at Active";
}

// Focus is held in two places, the dialog and the canvas, and hiding the parent must clear both,
// or the canvas would keep its focus on a control out of sight.
TEST_F(GuiTabTest, HidingAContainerClearsItsChildrensFocus)
{
   stops[1]->setFirstResponder();
   EXPECT_TRUE(stops[1]->isFirstResponder());
   dialog->setVisible(false);
   EXPECT_EQ(dialog->mFirstResponder, nullptr);
   EXPECT_EQ(canvas->mFirstResponder, nullptr);
}

// Act is active and its command sees its own id in $ThisControl. Still was not made active, so its
// command does not run. Quiet has no command and gets its onAction callback.
TEST_F(GuiControlTest, ActionsRunTheCommandWithThisControlSet)
{
   eval(R"(new GuiControl(Act) { Command = "echo(\"ran \" @ $ThisControl);"; Active = true; };
           new GuiControl(Still) { Command = "echo(\"never\");"; };
           function Quiet::onAction(%this) { echo("onAction"); }
           new GuiControl(Quiet) { Active = true; };)");
   GuiControl *act = nullptr, *still = nullptr, *quiet = nullptr;
   ASSERT_TRUE(Sim::findObject("Act", act) && Sim::findObject("Still", still) && Sim::findObject("Quiet", quiet));
   console.clear();
   act->onAction();
   still->onAction();
   quiet->onAction();
   EXPECT_EQ(echoed(), (std::vector<std::string>{"ran " + std::to_string(act->getId()), "onAction"}));

   // A bound control writes the integer as text to its console variable. One without a variable
   // ignores the write and returns null.
   act->setConsoleVariable("$Bound::value");
   act->setIntVariable(5);
   EXPECT_STREQ(Con::getVariable("$Bound::value"), "5");
   still->setIntVariable(7);
   EXPECT_EQ(still->getVariable(), nullptr);
}

TEST_F(GuiControlTest, AcceleratorsMatchEitherSideOfAModifier)
{
   GuiCanvas* canvas = makeCanvas();
   eval(R"(new GuiControl(Menu) { new GuiControl(Find) { Accelerator = "ctrl f"; Active = true;
                                     Command = "echo(\"find\");"; }; };)");
   GuiControl* menu = nullptr;
   ASSERT_TRUE(Sim::findObject("Menu", menu));
   canvas->setContent(menu);
   ASSERT_EQ(canvas->getAcceleratorMap().size(), 1u);
   struct Row
   {
      U8 modifiers;
      bool fires;
   };
   // Either control key alone satisfies ctrl, while an added shift or no modifier at all must not
   // fire.
   for (const Row& row : {Row{ModLCtrl, true}, Row{ModRCtrl, true}, Row{ModLCtrl | ModLShift, false}, Row{0, false}})
   {
      console.clear();
      // The offset 'f' - 'a' is 5, so the key is the fifth after KEY_A; this relies on the letter
      // codes being consecutive.
      InputEvent press = InputEvent::make(KeyboardDeviceType, 0, ObjectKey, U16(KEY_A + ('f' - 'a')), ActionMake, 1, row.modifiers);
      EXPECT_EQ(canvas->processInputEvent(&press), row.fires) << int(row.modifiers);
      EXPECT_EQ(echoed() == std::vector<std::string>{"find"}, row.fires) << int(row.modifiers);
   }
}

// ---- saving ---------------------------------------------------------------------------------------

TEST_F(GuiControlTest, ASavedTreeMatchesItsGoldenFileAndRunsBackToTheSameText)
{
   // The command mixes characters that need care when saved: quotes around a call to quit, a
   // backslash, a tab, a control byte and two UTF-8 bytes. The raw string leaves the escapes for
   // the script parser to decode.
   eval(R"(new GuiControl(SavedRoot) { Extent = "400 300";
              new GuiControl(Hidden) { canSave = false; new GuiControl(HiddenChild) {}; };
              new GuiControl(Quoting) { Position = "10 20"; HorizSizing = "width";
                 Command = "\"; quit(); \"" @ "\\back\tslash\x01" @ "caf\xc3\xa9";
                 tooltip = "tip"; };
           };)");
   GuiControl* root = nullptr;
   ASSERT_TRUE(Sim::findObject("SavedRoot", root));
   const std::string text = written(root);
   const std::string golden = testSupport::readText(GUI_DATA_DIR "/savedTree.gui");
   EXPECT_EQ(text, golden);

   // Running the text back and writing again gives the same text; the
   // command is the text it was, not code that ran.
   root->deleteObject();
   console.clear();
   eval(text);
   // A quote written without its escape would end the string early, and the rest would run or give
   // a parse error that is printed.
   EXPECT_TRUE(console.lines().empty()) << console.joined();
   ASSERT_TRUE(Sim::findObject("SavedRoot", root));
   EXPECT_EQ(written(root), text);
   GuiControl* quoting = nullptr;
   ASSERT_TRUE(Sim::findObject("Quoting", quoting));
   // The literal is split after \x01 because a hex escape in C++ takes as many hex digits as
   // follow, and c, a and f are all hex digits.
   EXPECT_STREQ(quoting->mConsoleCommand, "\"; quit(); \"\\back\tslash\x01" "caf\xc3\xa9");
}

// Index 2 and fontColorNA show the same value though just the array element was set, so both names
// reach one colour. The searched text also fixes the three-space indent and the CRLF line end.
TEST_F(GuiControlTest, ASavedProfileWritesEveryElementOfItsColourArray)
{
   GuiControlProfile* profile = makeProfile("SavedProfile", "fontColors[2] = \"1 2 3 4\";");
   const std::string text = written(profile);
   EXPECT_NE(text.find("   fontColors[2] = \"1 2 3 4\";\r\n"), std::string::npos) << text;
   EXPECT_NE(text.find("   fontColorNA = \"1 2 3 4\";\r\n"), std::string::npos) << text;
}
} // namespace
