// GuiTextCtrl: the text buffer's limit, automatic size, the bound variable,
// language texts by id, and a control without a profile.
#include "gui/controls/guiControls.h"
#include "gui/guiTestSupport.h"

namespace
{
using guiTest::GuiTest;

// Builds a canvas with an 800 x 600 content and a profile with the letter font, whose height of 20
// the size checks use. Tests make their control through text(), under the one name T.
class GuiTextCtrlTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      canvas = makeCanvas();
      profile = makeProfile("TextProfile");
      guiTest::giveLetterFont(profile);
      eval("new GuiControl(Content) { Extent = \"800 600\"; }; Canvas.setContent(Content);");
   }

   // The profile comes before the extra fields in the creation block. With awake false the control
   // stays outside the content and does not wake. The name T is reused, so a test that calls this
   // in a loop deletes the control at the end of each round.
   GuiTextCtrl* text(const std::string& fields, bool awake = true)
   {
      eval("new GuiTextCtrl(T) { Profile = TextProfile; Extent = \"100 30\"; " + fields + " };");
      if (awake)
         eval("Content.addGuiControl(T);");
      GuiTextCtrl* control = nullptr;
      Sim::findObject("T", control);
      return control;
   }

   /// A language table with the given strings as the mod "words".
   void languageTable(const std::vector<std::string>& strings)
   {
      table = guiTest::makeLanguageTable("words", strings);
   }

   void TearDown() override
   {
      // Only tests that call languageTable have one; it is deleted while the base class's set-up
      // still stands.
      if (table)
         table->deleteObject();
      GuiTest::TearDown();
   }

   GuiCanvas* canvas = nullptr;
   GuiControlProfile* profile = nullptr;
   LangTable* table = nullptr;
};

TEST_F(GuiTextCtrlTest, TheBufferKeepsTheFirst1024Characters)
{
   const std::string longText(1500, 'x');
   struct Row
   {
      const char* name;
      std::string script;
   };
   // Three ways in for the same 1500 characters, and the limit must hold for each. The text is
   // then read back three ways, so the field and the script value are seen to be cut as well.
   const Row rows[] = {
      {"setText", "T.setText(\"" + longText + "\");"},
      {"the text field", "T.text = \"" + longText + "\";"},
      {"setValue", "T.setValue(\"" + longText + "\");"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      GuiTextCtrl* control = text("");
      eval(row.script);
      EXPECT_EQ(std::string(control->getText()), longText.substr(0, 1024));
      EXPECT_EQ(eval("return T.text;"), longText.substr(0, 1024));
      EXPECT_EQ(eval("return T.getValue();"), longText.substr(0, 1024));
      control->deleteObject();
   }
}

TEST_F(GuiTextCtrlTest, AutoSizeFollowsTheProfileOnEverySetText)
{
   struct Row
   {
      bool width, height;
      Point2F extent;
   };
   // The letter font is 20 high; the width is the profile's text width + 8.
   const F32 wide = profile->getTextWidth("abc") + 8;
   // With 20 for the font and 4 more the automatic height is 24; a direction that is off keeps its
   // 100 or 30.
   const Row rows[] = {
      {false, false, {100, 30}},
      {true, false, {wide, 30}},
      {false, true, {100, 24}},
      {true, true, {wide, 24}},
   };
   for (const Row& row : rows)
   {
      profile->mAutoSizeWidth = row.width;
      profile->mAutoSizeHeight = row.height;
      // The first text is longer than the one set next, so a width that was worked out only once
      // would be too large and fail.
      GuiTextCtrl* control = text("text = \"abcdefgh\";");
      control->setText("abc");
      EXPECT_EQ(control->getExtent(), row.extent) << row.width << row.height;
      control->deleteObject();
   }
}

TEST_F(GuiTextCtrlTest, ABoundVariableIsCutAtWakeOnlyAndFollowedUnlessOnlyItsCaseChanges)
{
   const std::string fifty(50, 'y');
   Con::setVariable("$Shown", fifty.c_str());
   GuiTextCtrl* control = text("Variable = \"$Shown\"; maxLength = 10;");
   EXPECT_EQ(std::string(control->getText()), fifty.substr(0, 10));
   // The value is the same as before, yet the frame finds 50 characters in the variable against 10
   // in the control and takes them all. maxLength plays no part in that.
   Con::setVariable("$Shown", fifty.c_str());
   canvas->preRenderTree();
   EXPECT_EQ(std::string(control->getText()), fifty) << "the next frame shows the whole value";

   Con::setVariable("$Shown", "Score");
   canvas->preRenderTree();
   // The frame compares without regard to case, so SCORE counts as unchanged and the old spelling
   // stays. "Score 2" differs in more than case and is taken.
   Con::setVariable("$Shown", "SCORE");
   canvas->preRenderTree();
   EXPECT_STREQ(control->getText(), "Score");
   Con::setVariable("$Shown", "Score 2");
   canvas->preRenderTree();
   EXPECT_STREQ(control->getText(), "Score 2");
   control->setText("typed");
   EXPECT_STREQ(Con::getVariable("$Shown"), "typed") << "the text goes back to the variable";
}

TEST_F(GuiTextCtrlTest, TextIDsTakeTheLanguageTextWhenThereIsOne)
{
   languageTable({"zero", "one", "two"});
   // A textID names a variable that holds the number, and the number is an index into the table: 2
   // is "two". 40, and 9 further down, lie past its three strings.
   Con::setIntVariable("$TwoID", 2);
   Con::setIntVariable("$MissingID", 40);
   struct Row
   {
      const char* name;
      std::string fields;
      std::string script;
      const char* shown;
   };
   const Row rows[] = {
      {"textID names a variable", "textID = \"TwoID\";", "", "two"},
      {"textID with its $", "textID = \"$TwoID\";", "", "two"},
      {"an unset variable keeps the text", "textID = \"NoSuchID\";", "", "initial"},
      {"an id with no text keeps the text", "textID = \"MissingID\";", "", "initial"},
      {"setTextID", "", "T.setTextID(1);", "one"},
      {"setTextID without text", "", "T.setTextID(9);", "initial"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      // The table is named ahead of the id fields, and the initial text is what must remain when
      // no language text is found.
      GuiTextCtrl* control = text("langTableMod = \"words\"; text = \"initial\"; " + row.fields);
      eval(row.script);
      EXPECT_STREQ(control->getText(), row.shown);
      control->deleteObject();
   }
}

TEST_F(GuiTextCtrlTest, WithoutAProfileSetTextChangesNothing)
{
   struct Row
   {
      const char* what;
      const char* fields;
      const char* shown;
   };
   // The text field's value still becomes the initial text, which the add applies.
   const Row rows[] = {
      {"no profile", "text = \"lost\";", ""},
      {"the profile first", "Profile = TextProfile; text = \"shown\";", "shown"},
      {"the text first", "text = \"shown\"; Profile = TextProfile;", "shown"},
   };
   // The control is not added to the content here, so the text has to arrive from creation alone.
   // The order of the two fields makes no difference, because the text is applied when the object
   // is added, with both already set.
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      eval(std::string("new GuiTextCtrl(Plain) { ") + row.fields + " };");
      GuiTextCtrl* control = nullptr;
      ASSERT_TRUE(Sim::findObject("Plain", control));
      EXPECT_STREQ(control->getText(), row.shown);
      EXPECT_EQ(eval("return Plain.text;"), row.shown);
      control->deleteObject();
   }

   // Here the text comes after creation, when there is no later step that could still apply it, so
   // both calls leave the control empty.
   eval("new GuiTextCtrl(Plain); Plain.setText(\"x\"); Plain.setValue(\"y\");");
   EXPECT_EQ(eval("return Plain.getValue();"), "");
}
} // namespace
