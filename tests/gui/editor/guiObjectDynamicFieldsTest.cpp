// The inspector's dynamic fields: adding, renaming (identifiers only),
// deleting, applying values, and the group's height.
#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"
#include "support/testSupport.h"

namespace
{
using testSupport::ConsoleCapture;
using textTest::TextTest;

// The tests inspect a plain SimObject, Thing, and look at both sides: the rows the inspector built
// and the fields the object really holds.
class GuiInspectorDynamicTest : public TextTest
{
protected:
   void SetUp() override
   {
      TextTest::SetUp();
      makeProfile("GuiInspectorTextEditProfile", "fontType = \"Mono Sans\"; fontSize = 20;");
      inspector = add<GuiInspector>("Insp", {0, 0}, {300, 600});
      eval("new SimObject(Thing);");
      Sim::findObject("Thing", thing);
   }

   // Searched by C++ type, because the group reports the console class name GuiInspectorGroup. It
   // is looked up on each call, so a rebuilt inspector leaves no stale pointer here.
   GuiInspectorDynamicGroup* group()
   {
      for (GuiInspectorGroup* g : inspector->groups())
         if (auto* dynamicGroup = dynamic_cast<GuiInspectorDynamicGroup*>(g))
            return dynamicGroup;
      return nullptr;
   }

   // Null both when there is no dynamic group and when it has no such row.
   GuiInspectorDynamicField* row(const char* name) { return group() ? group()->findDynamicRow(name) : nullptr; }
   // Reads the object itself and not the row; a field that does not exist gives "".
   std::string field(const char* name) { return eval(std::string("return Thing.getFieldValue(\"") + name + "\");"); }

   GuiInspector* inspector = nullptr;
   SimObject* thing = nullptr;
};

TEST_F(GuiInspectorDynamicTest, AnEmptyGroupLeavesRoomForTheLabel)
{
   eval("Insp.inspect(Thing);");
   ASSERT_NE(group(), nullptr);
   EXPECT_STREQ(group()->getClassName(), "GuiInspectorGroup");
   EXPECT_EQ(group()->expandedHeight(), S32(group()->getHeaderHeight() + 60));
   EXPECT_EQ(group()->getHeight(), group()->getHeaderHeight() + 60);
}

TEST_F(GuiInspectorDynamicTest, AddFieldTwiceResetsTheValueAndWarns)
{
   eval("Insp.inspect(Thing);");
   GuiInspectorDynamicGroup* dynamicGroup = group();
   dynamicGroup->addDynamicField();
   EXPECT_EQ(field("NewDynamicField"), "Default Value");
   EXPECT_NE(row("NewDynamicField"), nullptr);
   eval("Thing.NewDynamicField = \"changed\";");
   // The capture starts after the first add, so the warning can only come from the second.
   ConsoleCapture capture;
   // Calls the method by object id, as script does, which also checks that it is exposed to the
   // console.
   eval(std::string("") + std::to_string(dynamicGroup->getId()) + ".addDynamicField();");
   EXPECT_TRUE(capture.mentions("Dynamic Field already exists with name (NewDynamicField)"));
   EXPECT_EQ(field("NewDynamicField"), "Default Value");
   // The second add reuses the row instead of making another for the same name.
   EXPECT_EQ(dynamicGroup->rows().size(), 1u);
}

TEST_F(GuiInspectorDynamicTest, RenamesTakeIdentifiersOnly)
{
   eval("Thing.color = \"red\"; Insp.inspect(Thing);");
   GuiInspectorDynamicField* colour = row("color");
   ASSERT_NE(colour, nullptr);

   colour->renameField("COLOR");
   EXPECT_EQ(field("color"), "red") << "a case-only rename does nothing";

   ConsoleCapture capture;
   // Stays 0 unless a name such as "a;$ran=1" gets run as script.
   eval("$ran = 0;");
   for (const char* bad : {"a;b", "a;$ran=1", "1abc", "", "x y"})
   {
      SCOPED_TRACE(bad);
      capture.clear();
      eval(std::string(colour->getIdString()) + ".renameField(\"" + bad + "\");");
      EXPECT_TRUE(capture.mentions("Invalid field name specified!"));
   }
   EXPECT_EQ(eval("return $ran;"), "0");
   EXPECT_EQ(field("color"), "red");

   // A rename carries the value over: hue now holds "red" and color is empty. The row object stays
   // and takes the new name.
   colour->renameField("hue");
   EXPECT_EQ(field("hue"), "red");
   EXPECT_EQ(field("color"), "");
   EXPECT_STREQ(colour->fieldName(), "hue");
   EXPECT_STREQ(colour->getCaption(), "hue");
   // The command has the field's name written into it, so a rename must rewrite it; otherwise the
   // next edit would bring back color.
   const std::string command = colour->getEditor()->getDataField(StringTable::insert("AltCommand"), nullptr);
   EXPECT_EQ(command, std::to_string(thing->getId()) + ".hue = " + std::to_string(colour->getEditor()->getId()) + ".getText();");

   capture.clear();
   colour->renameField("internalName");
   EXPECT_TRUE(capture.mentions("Unable to find new field!")) << "a declared field is no dynamic one";
}

TEST_F(GuiInspectorDynamicTest, ANameThatIsNoIdentifierShowsReadOnly)
{
   // Set through C++, since script syntax cannot write a field with this name.
   thing->setDataField(StringTable::insert("a;quit()"), nullptr, "v");
   eval("Insp.inspect(Thing);");
   GuiInspectorDynamicField* odd = row("a;quit()");
   ASSERT_NE(odd, nullptr);
   // Editing, deleting and renaming all build script around the name, so none of them is offered
   // for this one.
   EXPECT_TRUE(odd->isReadOnly());
   EXPECT_FALSE(odd->getEditor()->isActive());
   EXPECT_EQ(odd->getDeleteButton(), nullptr);
   EXPECT_FALSE(odd->getRenameEditor()->isActive());
   const std::string renameName = "IE_GuiTextEditCtrl_" + std::string(thing->getIdString()) + "_a;quit()_Rename";
   EXPECT_EQ(Sim::findObject(renameName.c_str()), nullptr);
}

TEST_F(GuiInspectorDynamicTest, ValuesAreCollapsedAndAnEmptyValueRemovesTheField)
{
   eval("Thing.note = \"x\"; Insp.inspect(Thing);");
   GuiInspectorDynamicField* note = row("note");
   auto* edit = dynamic_cast<GuiTextEditCtrl*>(note->getEditor());
   ASSERT_NE(edit, nullptr);
   // The C++ literal holds a backslash and an n as two characters; applying the row turns them
   // into one line break.
   edit->setText("a\\nb");
   edit->onKeyDown(key(KEY_RETURN));
   EXPECT_EQ(field("note"), "a\nb");

   edit->setText("");
   note->applyValue("");
   // The entry is gone from the dictionary, not merely set to an empty string.
   EXPECT_EQ(thing->getFieldDictionary()->findEntry(StringTable::insert("note")), nullptr);
   EXPECT_EQ(row("note"), note) << "the row stays until the next build";
   EXPECT_STREQ(note->readValue(), "");
}

TEST_F(GuiInspectorDynamicTest, TheDeleteButtonEmptiesTheFieldAndRebuilds)
{
   eval("Thing.gone = \"x\"; Thing.kept = \"y\"; Insp.inspect(Thing);");
   GuiControl* button = row("gone")->getDeleteButton();
   ASSERT_NE(button, nullptr);
   // Runs the button's script directly, in place of a click.
   eval(button->getConsoleCommand());
   EXPECT_EQ(field("gone"), "");
   // The command rebuilt the rows, so they are looked up again by name and no old pointer is used.
   EXPECT_EQ(row("gone"), nullptr);
   EXPECT_NE(row("kept"), nullptr);
}
} // namespace
