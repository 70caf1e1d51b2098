// GuiInputCtrl, GuiMouseEventCtrl and GuiBubbleTextCtrl: raw input reported
// to script by device and name, mouse events with their modifiers, and the
// speech bubble opened and closed by clicks.
#include "gui/controls/textTestSupport.h"
#include "platform/platformInput.h"
#include "sim/simBase.h"

namespace
{
using textTest::TextTest;

// A fixture for GuiInputCtrl and GuiMouseEventCtrl, whose script callbacks store what they were
// told in globals. A test feeds events to the control or the canvas and then reads those globals,
// clearing or zeroing them between rows, so a callback that didn't run shows up as an empty string
// or a 0.
class GuiInputCtrlsTest : public TextTest
{
protected:
   // The event's value follows from the action: 0 for a release and 1 for the rest, so callers
   // can't pass a pair that disagrees.
   static InputEvent keyEvent(U16 code, U8 action, U8 modifiers = 0)
   {
      return InputEvent::make(KeyboardDeviceType, 0, ObjectKey, code, action, action == ActionBreak ? 0.0f : 1.0f,
                              modifiers);
   }
};

TEST_F(GuiInputCtrlsTest, AnInputControlReportsPressesAndModifierReleases)
{
   // The profile allows key focus, which the control needs to become first responder. The callback
   // joins its three arguments with bars, so one string comparison checks them all.
   eval("new GuiControlProfile(GuiInputCtrlProfile) { canKeyFocus = true; };"
        "$heard = \"\";"
        "function Input::onInputEvent(%this, %device, %name, %make) { $heard = %device @ \"|\" @ %name @ \"|\" @ %make; }"
        "new GuiInputCtrl(Input); Content.addGuiControl(Input);");
   GuiControl* input = nullptr;
   ASSERT_TRUE(Sim::findObject("Input", input));
   EXPECT_TRUE(input->isMouseLocked()) << "it captures the mouse";
   EXPECT_TRUE(input->isFirstResponder()) << "and every key";
   struct Row
   {
      const char* name;
      InputEvent event;
      bool consumed;
      const char* heard;
   };
   // A modifier pressed alone stays silent, because it may be the start of a combination: shift
   // and then a arrives as the single name "shift a". Its release is reported with make 0, while
   // the release of an ordinary key is not. In each row the event counts as consumed exactly when
   // something was reported.
   const Row rows[] = {
      {"a lone shift press reports nothing", keyEvent(KEY_LSHIFT, ActionMake, ModLShift), false, ""},
      {"its release reports the key", keyEvent(KEY_LSHIFT, ActionBreak), true, "keyboard|lshift|0"},
      {"shift-a", keyEvent(U16(KEY_A), ActionMake, ModLShift), true, "keyboard|shift a|1"},
      {"a key's release is not reported", keyEvent(U16(KEY_A), ActionBreak), false, ""},
      {"a mouse button", InputEvent::make(MouseDeviceType, 0, ObjectButton, KEY_BUTTON0, ActionMake, 1, 0), true,
       "mouse0|button0|1"},
      {"a mouse move is not", InputEvent::make(MouseDeviceType, 0, AxisX, 0, ActionMove, 4, 0), false, ""},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      Con::setVariable("$heard", "");
      EXPECT_EQ(input->onInputEvent(row.event), row.consumed);
      EXPECT_STREQ(Con::getVariable("$heard"), row.heard);
   }
   // The control is removed first and not deleted at once, because it must still exist to be asked
   // about the mouse lock.
   content->removeObject(input);
   EXPECT_FALSE(input->isMouseLocked()) << "asleep it lets go";
   input->deleteObject();
}

TEST_F(GuiInputCtrlsTest, MouseEventControlsReportModifiersPointAndClicks)
{
   struct Row
   {
      const char* name;
      S32 bits;
   };
   // Left and right have a bit each, and the general name joins the two: 1 + 2 = 3 for shift, 4 +
   // 8 = 12 for ctrl, 16 + 32 = 48 for alt.
   const Row globals[] = {{"LSHIFT", 1}, {"RSHIFT", 2}, {"SHIFT", 3}, {"LCTRL", 4}, {"RCTRL", 8},
                          {"CTRL", 12},  {"LALT", 16},  {"RALT", 32}, {"ALT", 48}};
   for (const Row& row : globals)
      EXPECT_EQ(Con::getIntVariable((std::string("$EventModifier::") + row.name).c_str()), row.bits) << row.name;

   eval("function Mouse::onMouseDown(%this, %mod, %at, %clicks) { $down = %mod @ \"|\" @ %at @ \"|\" @ %clicks; }"
        "function Mouse::onMouseDragged(%this, %mod, %at, %clicks) { $drags++; }"
        "function Mouse::onRightMouseUp(%this, %mod, %at, %clicks) { $rightUp = %at; }");
   GuiMouseEventCtrl* mouse = add<GuiMouseEventCtrl>("Mouse", {100, 100}, {100, 100});
   // The canvas finds only controls of modal profiles under the pointer.
   mouse->setControlProfile(makeProfile("MouseProfile", "modal = true;"));
   GuiEvent press = mouseAt({112.5f, 140}, 2);
   press.modifier = ModLShift | ModRCtrl;
   mouse->onMouseDown(press);
   // Left shift and right ctrl give 1 + 8 = 9. The point is in canvas coordinates: relative to the
   // control at 100 100 it would have been 12.5 40. The fraction is kept, and the click count
   // comes last.
   EXPECT_STREQ(Con::getVariable("$down"), "9|112.5 140|2");
   mouse->onRightMouseUp(mouseAt({150, 150}));
   EXPECT_STREQ(Con::getVariable("$rightUp"), "150 150");

   // Drags outside reach it only while it holds the mouse (the canvas has no cursor to show).
   canvas->setFilterHiddenCursorEvents(false);
   for (bool lock : {false, true})
   {
      // The flag is set before the press. The press falls inside the control, but the drag goes to
      // 500 500, well beyond its edge at 200, so without the lock the drag isn't delivered.
      mouse->mLockMouse = lock;
      Con::setIntVariable("$drags", 0);
      canvas->rootMouseDown(mouseAt({150, 150}));
      canvas->rootMouseDragged(mouseAt({500, 500}));
      canvas->rootMouseUp(mouseAt({500, 500}));
      EXPECT_EQ(Con::getIntVariable("$drags"), lock ? 1 : 0) << "lockMouse " << lock;
      // The release must free the mouse in the locked case too, or the control would go on
      // receiving events meant for others.
      EXPECT_FALSE(mouse->isMouseLocked());
   }
}

// Builds one label with its text in the content before each test. A click on it opens a dialog on
// the canvas, so the tests follow the bubble through the canvas size and the mouse lock.
class GuiBubbleTextCtrlTest : public TextTest
{
protected:
   void SetUp() override
   {
      TextTest::SetUp();
      for (const char* name : {"GuiModelessDialogProfile", "GuiBubblePopupProfile", "GuiBubbleTextProfile"})
         makeProfile(name, "fontType = \"Mono Sans\"; fontSize = 20;");
      eval("new GuiBubbleTextCtrl(Bubble) { Profile = TextProfile; Position = \"10 10\"; Extent = \"100 30\"; "
           "text = \"Hello there\"; }; Content.addGuiControl(Bubble);");
      Sim::findObject("Bubble", bubble);
   }

   // A plain pointer that doesn't own the label. Once a test has deleted the object, it may ask
   // only the canvas and Sim.
   GuiBubbleTextCtrl* bubble = nullptr;
};

TEST_F(GuiBubbleTextCtrlTest, TwoClicksOpenAndCloseOneBubble)
{
   bubble->onMouseDown(mouseAt({120, 60}));
   ASSERT_TRUE(bubble->isBubbleShown());
   // One entry is the content and the other the dialog.
   EXPECT_EQ(canvas->size(), 2u) << "its dialog is on the canvas";
   EXPECT_TRUE(bubble->isMouseLocked());
   GuiMLTextCtrl* text = bubble->getBubbleText();
   ASSERT_NE(text, nullptr);
   EXPECT_STREQ(text->getTextUTF8(), "Hello there");
   GuiControl* frame = text->getParent();
   // The bubble opens at the point of the click, not at the label's own position of 10 10.
   EXPECT_EQ(frame->getPosition(), (Point2F{120, 60}));
   EXPECT_EQ(frame->getExtent(), (Point2F{300, 55}));
   // The id is noted while the dialog exists. After closing, its pointer could no longer be used,
   // but an id can still be looked up.
   const U32 dialogId = bubble->getBubbleDialog()->getId();

   // The second click lands far from both label and bubble, and must close the open bubble instead
   // of moving it or adding another.
   bubble->onMouseDown(mouseAt({400, 400}));
   EXPECT_FALSE(bubble->isBubbleShown());
   EXPECT_EQ(canvas->size(), 1u);
   EXPECT_FALSE(bubble->isMouseLocked());
   EXPECT_EQ(Sim::findObject(dialogId), nullptr) << "the bubble's controls are deleted";
}

TEST_F(GuiBubbleTextCtrlTest, ABubbleClosesWhenItsLabelSleepsOrGoes)
{
   bubble->onMouseDown(mouseAt({120, 60}));
   // Leaving the content puts the label to sleep, which must take the dialog off the canvas and
   // free the mouse.
   content->removeObject(bubble);
   EXPECT_FALSE(bubble->isBubbleShown());
   EXPECT_EQ(canvas->size(), 1u);
   EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);

   content->addObject(bubble);
   bubble->onMouseDown(mouseAt({120, 60}));
   const U32 dialogId = bubble->getBubbleDialog()->getId();
   // This time the label is deleted with its bubble still open. The dialog has to go with it, and
   // the canvas must not keep a lock on a control that no longer exists.
   bubble->deleteObject();
   EXPECT_EQ(canvas->size(), 1u);
   EXPECT_EQ(Sim::findObject(dialogId), nullptr);
   EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);
}

TEST_F(GuiBubbleTextCtrlTest, WithoutACanvasAClickDoesNothing)
{
   // This label is never added to the content, so it has no canvas to open a dialog on, and the
   // click must leave the real canvas with its one entry.
   eval("new GuiBubbleTextCtrl(Loose) { Profile = TextProfile; text = \"x\"; };");
   GuiBubbleTextCtrl* loose = nullptr;
   ASSERT_TRUE(Sim::findObject("Loose", loose));
   loose->onMouseDown(mouseAt({5, 5}));
   EXPECT_FALSE(loose->isBubbleShown());
   EXPECT_EQ(canvas->size(), 1u);
}
} // namespace
