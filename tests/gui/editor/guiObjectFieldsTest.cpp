// GuiInspector, its groups and rows: the groups of a class, array rows,
// refreshes, the roll animation, the typed rows and their generated scripts,
// and a row whose editor cannot be made.
#include "console/consoleTypes.h"
#include "game/debris.h"
#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"
#include "support/testSupport.h"

namespace
{
// The values 0 to 2 are what mMode stores and the texts are what the row shows; the count passed
// to gModeTable must match these rows.
EnumTable::Enums gModeRows[] = {{0, "First"}, {1, "Second"}, {2, "Third"}};
EnumTable gModeTable(3, gModeRows);
} // namespace

/// An object with a field of every edited type.
class InspectTarget : public SimObject
{
   typedef SimObject Parent;

public:
   StringTableEntry mPlain = StringTable::EmptyString;
   S32 mCount = 0;
   S32 mMode = 0;
   bool mFlag = false;
   StringTableEntry mFile = StringTable::EmptyString;
   ColorI mTint{1, 2, 3, 4};
   ColorF mShade{0, 0, 0, 1};
   GuiControlProfile* mLook = nullptr;
   DebrisData* mDebris = nullptr;
   // The length must equal the element count given to addField for "contexts".
   SimObject* mContexts[4] = {};

   static void initPersistFields()
   {
      // The base class registers its fields first, which is where the SimBase group comes from.
      Parent::initPersistFields();
      // This field and count are added outside any group, so the inspector shows them under
      // "General".
      addField("plain", TypeString, Offset(mPlain, InspectTarget));
      addField("count", TypeS32, Offset(mCount, InspectTarget));
      addGroup("Looks");
      // The 1 is the element count, stated only to reach the next parameter, the enum table.
      addField("mode", TypeEnum, Offset(mMode, InspectTarget), 1, &gModeTable);
      addField("flag", TypeBool, Offset(mFlag, InspectTarget));
      addField("file", TypeFilename, Offset(mFile, InspectTarget));
      addField("tint", TypeColorI, Offset(mTint, InspectTarget));
      addField("shade", TypeColorF, Offset(mShade, InspectTarget));
      addField("look", TypeGuiProfile, Offset(mLook, InspectTarget));
      endGroup("Looks");
      addGroup("Parts");
      addField("debris", TypeDebrisDataPtr, Offset(mDebris, InspectTarget));
      // Four elements give the rows contexts0 to contexts3.
      addField("contexts", TypeContextDatablockPtr, Offset(mContexts, InspectTarget), 4);
      endGroup("Parts");
   }
   DECLARE_CONOBJECT(InspectTarget);
};
// Registers the class with the console, without which the script could not say new InspectTarget.
IMPLEMENT_CONOBJECT(InspectTarget);

/// A row whose editor cannot be made.
class NoEditorRow : public GuiInspectorField
{
   typedef GuiInspectorField Parent;

public:
   // Stands for a failed creation; the inspector must then drop the row and carry on with the
   // others.
   GuiControl* createEditor() override { return nullptr; }
   DECLARE_CONOBJECT(NoEditorRow);
};
// The row class is chosen by its name as a string, so it has to be registered too.
IMPLEMENT_CONOBJECT(NoEditorRow);

namespace
{
using testSupport::ConsoleCapture;
using textTest::TextTest;

// Tests inspect Target by script, then find rows by field name and compare what the editors show
// with the C++ members of target.
class GuiInspectorTest : public TextTest
{
protected:
   void SetUp() override
   {
      TextTest::SetUp();
      // The profiles are made under these names before the inspector is used, so they exist when
      // the rows are built.
      for (const char* name : {"InspectorTypeEnumProfile", "GuiInspectorTextEditProfile", "InspectorTypeCheckboxProfile",
                               "GuiInspectorTypeFileNameProfile", "GuiInspectorFieldProfile"})
         makeProfile(name, "fontType = \"Mono Sans\"; fontSize = 20;");
      inspector = add<GuiInspector>("Insp", {0, 0}, {300, 600});
      eval("new InspectTarget(Target);");
      Sim::findObject("Target", target);
   }

   // Group captions in the order the inspector holds them.
   std::vector<std::string> captions()
   {
      std::vector<std::string> names;
      for (GuiInspectorGroup* group : inspector->groups())
         names.push_back(group->mCaption);
      return names;
   }

   // Returns the first match over all groups, or null. Array elements have their index in the
   // name, as in "contexts2".
   GuiInspectorField* row(const char* name)
   {
      for (GuiInspectorGroup* group : inspector->groups())
         if (GuiInspectorField* found = group->findFieldRow(name))
            return found;
      return nullptr;
   }

   // The list texts of a pop-up editor, in order; empty for any other kind of editor, or for none.
   static std::vector<std::string> entries(GuiControl* editor)
   {
      std::vector<std::string> texts;
      if (GuiPopUpMenuCtrl* menu = dynamic_cast<GuiPopUpMenuCtrl*>(editor))
         for (U32 i = 0; i < menu->getEntryCount(); i++)
            texts.push_back(menu->getEntry(i).text);
      return texts;
   }

   /// Runs a control's Command.
   void runCommand(GuiControl* control) { eval(control->getConsoleCommand()); }

   GuiInspector* inspector = nullptr;
   // Has to be looked up again when a test deletes Target and makes a new one.
   InspectTarget* target = nullptr;
};

TEST_F(GuiInspectorTest, GroupsFollowTheClassAndAnEmptyGeneralGoes)
{
   eval("Insp.inspect(Target);");
   EXPECT_EQ(captions(), (std::vector<std::string>{"General", "SimBase", "Looks", "Parts", "Dynamic Fields"}));
   EXPECT_EQ(eval("return Insp.getInspectObject();"), std::to_string(target->getId()));

   // A SimObject has no field outside a group, so General would be empty and is left out.
   eval("new SimObject(Bare);");
   eval("Insp.inspect(Bare);");
   EXPECT_EQ(captions(), (std::vector<std::string>{"SimBase", "Dynamic Fields"})) << "every field is in a group";

   ConsoleCapture capture;
   // A failed inspect does not keep the previous object: its groups are removed as well.
   eval("Insp.inspect(987654);");
   EXPECT_TRUE(capture.mentions("inspect(): invalid object: 987654"));
   EXPECT_TRUE(inspector->groups().empty());
   eval("Insp.uninspect();");
   EXPECT_EQ(eval("return Insp.getInspectObject();"), "");
}

TEST_F(GuiInspectorTest, RowsGetTheEditorOfTheirType)
{
   eval("Insp.inspect(Target);");
   const struct
   {
      const char* field;
      const char* rowClass;
   } rows[] = {
      {"plain", "GuiInspectorField"},
      {"mode", "GuiInspectorTypeEnum"},
      {"flag", "GuiInspectorTypeCheckBox"},
      {"file", "GuiInspectorTypeFileName"},
      {"tint", "GuiInspectorTypeColorI"},
      {"shade", "GuiInspectorTypeColorF"},
      {"look", "GuiInspectorTypeGuiProfile"},
      {"debris", "GuiInspectorDatablockField"},
      {"contexts2", "GuiInspectorContextDatablockField"},
   };
   for (const auto& expected : rows)
   {
      SCOPED_TRACE(expected.field);
      GuiInspectorField* found = row(expected.field);
      ASSERT_NE(found, nullptr);
      EXPECT_STREQ(found->getClassName(), expected.rowClass);
   }
   EXPECT_STREQ(row("contexts2")->getCaption(), "contexts2");
   // The entries keep the order of the enum table and are not sorted.
   EXPECT_EQ(entries(row("mode")->getEditor()), (std::vector<std::string>{"First", "Second", "Third"}));
   const std::string editorName = "IE_GuiTextEditCtrl_" + std::to_string(target->getId()) + "_Field";
   EXPECT_NE(Sim::findObject(editorName.c_str()), nullptr) << "editors are named by class and target";
}

TEST_F(GuiInspectorTest, ThePlainRowWritesItsTextBack)
{
   eval("Insp.inspect(Target);");
   GuiInspectorField* plain = row("plain");
   GuiTextEditCtrl* edit = dynamic_cast<GuiTextEditCtrl*>(plain->getEditor());
   ASSERT_NE(edit, nullptr);
   edit->setText("typed");
   // Filling the box does not reach the object by itself; the Return key sends the text on.
   edit->onKeyDown(key(KEY_RETURN));
   EXPECT_STREQ(target->mPlain, "typed");
}

TEST_F(GuiInspectorTest, ArrayFieldsGiveARowPerElement)
{
   // A control profile serves as the target because its fontColors field is an array of ten.
   GuiControlProfile* inspected = makeProfile("InspectedProfile", "fontColors[3] = \"5 5 5 5\";");
   inspector->inspectObject(inspected);
   for (int i = 0; i < 10; i++)
      EXPECT_NE(row(("fontColors" + std::to_string(i)).c_str()), nullptr) << i;
   EXPECT_EQ(row("fontColors10"), nullptr);
   // Copies of the neighbours on both sides, to prove that writing element 3 touches no other
   // slot.
   const ColorI before2 = inspected->mFontColors[2], before4 = inspected->mFontColors[4];
   row("fontColors3")->applyValue("10 20 30 40");
   EXPECT_EQ(inspected->mFontColors[3], (ColorI{10, 20, 30, 40}));
   EXPECT_EQ(inspected->mFontColors[2], before2);
   EXPECT_EQ(inspected->mFontColors[4], before4);
}

TEST_F(GuiInspectorTest, InspectingAgainRefreshesTheSameRows)
{
   eval("Target.plain = \"one\"; Target.extra = \"x\"; Insp.inspect(Target);");
   GuiInspectorField* plain = row("plain");
   GuiInspectorField* dynamicRow = row("extra");
   ASSERT_NE(dynamicRow, nullptr);
   // The id is kept rather than the pointer: the old row is destroyed, and a new one could land at
   // the same address.
   const U32 dynamicId = dynamicRow->getId();
   eval("Target.plain = \"two\"; Insp.inspect(Target);");
   EXPECT_EQ(row("plain"), plain);
   EXPECT_EQ(std::string(static_cast<GuiTextEditCtrl*>(plain->getEditor())->getTextUTF8()), "two");
   EXPECT_NE(row("extra")->getId(), dynamicId) << "dynamic rows are rebuilt";
}

/// A group whose expanded height is fixed, to watch the roll.
class RollGroup : public GuiInspectorGroup
{
public:
   using GuiInspectorGroup::GuiInspectorGroup;
   // Chosen so that the way from 18 to 119 is no multiple of the step: 101 pixels are two steps of
   // 50 and a rest of 1.
   S32 expandedHeight() override { return 119; }
   // Sets the closed state at once, without a roll, so the test starts from a known height of 18.
   void collapse()
   {
      mExpanded = false;
      mExtent.y = 18;
   }
};

TEST_F(GuiInspectorTest, AGroupRollsOpenInSteps)
{
   RollGroup* group = new RollGroup(target, "Looks", nullptr);
   ASSERT_TRUE(group->registerObject());
   content->addObject(group);
   group->collapse();
   const Point2F header = group->localToGlobalCoord({30, 5});
   group->onMouseDown(mouseAt(header));
   EXPECT_TRUE(group->isAnimating());
   std::vector<F32> heights{group->getHeight()};
   // The limit of five ticks makes a group that never finishes fail the comparison instead of
   // hanging the test.
   for (int tick = 0; tick < 5 && group->isAnimating(); tick++)
   {
      group->processTick();
      heights.push_back(group->getHeight());
      if (group->isAnimating())
         group->onMouseDown(mouseAt(header)); // ignored while rolling
   }
   // 18 + 50 = 68 and 68 + 50 = 118; the last step is cut to 1, so the group stops at 119 and does
   // not overshoot. The clicks in between changed nothing.
   EXPECT_EQ(heights, (std::vector<F32>{18, 68, 118, 119}));
   EXPECT_TRUE(group->isExpanded());
   // Once the roll has ended the header answers again, and the group closes back to 18.
   group->onMouseDown(mouseAt(header));
   while (group->isAnimating())
      group->processTick();
   EXPECT_EQ(group->getHeight(), 18);
   EXPECT_FALSE(group->isExpanded());
}

TEST_F(GuiInspectorTest, ProfilesAreListedZBeforeA)
{
   // Names no other code interns: the string table keeps a name's first spelling.
   makeProfile("Gorse");
   // The lower-case name shows that case is ignored: sorted downwards by character code, bracken
   // would come before Gorse.
   makeProfile("bracken");
   makeProfile("Aster");
   eval("Insp.inspect(Target);");
   std::vector<std::string> names;
   // Other profiles are in the list as well, so only the three made here are compared, in the
   // order they appear.
   for (const std::string& name : entries(row("look")->getEditor()))
      if (name == "Gorse" || name == "bracken" || name == "Aster")
         names.push_back(name);
   EXPECT_EQ(names, (std::vector<std::string>{"Gorse", "bracken", "Aster"}));
}

TEST_F(GuiInspectorTest, DataBlockRowsListTheirClassOnly)
{
   eval("datablock DebrisData(DebrisOne) { a = 1; }; datablock DebrisData(DebrisTwo) { a = 1; };"
        "datablock ContextDatablock(CtxA) { a = 1; };"
        "Insp.inspect(Target);");
   auto* debris = dynamic_cast<GuiInspectorDatablockField*>(row("debris"));
   ASSERT_NE(debris, nullptr);
   // CtxA is missing here because it is a data block of another class.
   EXPECT_EQ(entries(debris->getEditor()), (std::vector<std::string>{"DebrisTwo", "DebrisOne"}));
   EXPECT_EQ(entries(row("contexts1")->getEditor()), (std::vector<std::string>{"CtxA"}));

   ConsoleCapture capture;
   // An unknown class still yields a row object, only one without candidates. It joins no group,
   // so the test frees it itself.
   GuiInspectorDatablockField* missing = GuiInspectorDatablockField::makeFor("NoSuchBlockClass");
   EXPECT_TRUE(capture.mentions("GuiInspectorDatablockField::setClassName - no class 'NoSuchBlockClass' found!"));
   EXPECT_TRUE(missing->candidates().empty());
   delete missing;
}

TEST_F(GuiInspectorTest, AContextRowCallsSetContextWithItsIndex)
{
   // The script method notes its arguments, which shows that the row calls setContext and does not
   // write the field itself.
   eval("datablock ContextDatablock(CtxA) { a = 1; };"
        "function InspectTarget::setContext(%this, %slot, %block) { $context = %slot SPC %block; }"
        "Insp.inspect(Target);");
   auto* menu = dynamic_cast<GuiPopUpMenuCtrl*>(row("contexts2")->getEditor());
   ASSERT_NE(menu, nullptr);
   menu->setText("CtxA");
   runCommand(menu);
   // The 2 comes from the row contexts2 and is the index of the array element.
   EXPECT_EQ(eval("return $context;"), "2 CtxA");
}

TEST_F(GuiInspectorTest, EnumAndCheckBoxRowsApply)
{
   eval("Insp.inspect(Target);");
   auto* menu = dynamic_cast<GuiPopUpMenuCtrl*>(row("mode")->getEditor());
   menu->setText("Third");
   runCommand(menu);
   // "Third" stands for the value 2 in gModeTable.
   EXPECT_EQ(target->mMode, 2);
   // The row is looked up again because applying rebuilt the inspector, so menu may no longer
   // exist.
   EXPECT_STREQ(row("mode")->getEditor()->getScriptValue(), "Third") << "the inspector was rebuilt";

   auto* box = dynamic_cast<GuiCheckBoxCtrl*>(row("flag")->getEditor());
   ASSERT_NE(box, nullptr);
   box->setScriptValue("1");
   runCommand(box);
   EXPECT_TRUE(target->mFlag);
   // Changes the member behind the inspector's back, so the box and the object now differ.
   target->mFlag = false;
   eval("Insp.inspect(Target);");
   EXPECT_STREQ(box->getScriptValue(), "1") << "a refresh leaves the box alone";
}

TEST_F(GuiInspectorTest, ChooserButtonsQuoteTheValue)
{
   // A mission's or ghost's value must reach the chooser as data.
   const char* hostile = "x\"); $injected = 1; //\\";
   target->mFile = StringTable::insert(hostile, true);
   target->mTint = ColorI{1, 2, 3, 4};
   // These replace the real choosers and only note what they receive. Their parameters differ in
   // order: the file chooser takes the current value last, the colour chooser first.
   eval("$injected = 0;"
        "function getLoadFilename(%filter, %callback, %current) { $chooser = %current; $callback = %callback; }"
        "function getColorI(%current, %callback) { $chooser = %current; $callback = %callback; }"
        "Target.setFieldValue(\"tint\", \"1 2 3 4\");");
   eval("Insp.inspect(Target);");
   auto* file = dynamic_cast<GuiInspectorTypeButtonRow*>(row("file"));
   ASSERT_NE(file, nullptr);
   runCommand(file->getButton());
   // The value arrives character for character, so the quoting added for the command is fully
   // undone when it is parsed.
   EXPECT_EQ(eval("return $chooser;"), hostile);
   // The chooser gets the row's own apply method as its callback, addressed by the row's id.
   EXPECT_EQ(eval("return $callback;"), std::to_string(file->getId()) + ".apply");
   EXPECT_EQ(eval("return $injected;"), "0");

   eval("Insp.uninspect();");
   eval("Target.delete(); new InspectTarget(Target);");
   Sim::findObject("Target", target);
   // The new object starts with its default tint, so a different colour is set to show that the
   // current value is passed.
   target->mTint = ColorI{9, 8, 7, 6};
   eval("Insp.inspect(Target);");
   auto* tint = dynamic_cast<GuiInspectorTypeButtonRow*>(row("tint"));
   runCommand(tint->getButton());
   EXPECT_EQ(eval("return $chooser;"), "9 8 7 6");
   // A quote inside the text must come out with a backslash before it.
   EXPECT_NE(scriptStringBody("a\";b").find("\\\""), std::string::npos);
}

TEST_F(GuiInspectorTest, ARowWithoutAnEditorIsDroppedAndFreed)
{
   ConsoleBaseType* type = ConsoleBaseType::getType(TypeS32);
   const char* saved = type->getInspectorFieldType();
   // The field type is shared by everything that uses S32, so the saved value is put back straight
   // after the inspect, before any check.
   type->setInspectorFieldType("NoEditorRow");
   eval("Insp.inspect(Target);");
   type->setInspectorFieldType(saved);
   EXPECT_EQ(row("count"), nullptr);
   // Only the failing row is missing; the other field of the same group is still there.
   EXPECT_NE(row("plain"), nullptr);
}

TEST_F(GuiInspectorTest, SetNameRenamesTheTarget)
{
   eval("Insp.inspect(Target); Insp.setName(\"Renamed\");");
   // The same object answers to the new name, so it was renamed and not copied.
   EXPECT_EQ(Sim::findObject("Renamed"), target);
}

TEST_F(GuiInspectorTest, ADeletedTargetStopsTheRows)
{
   eval("Insp.inspect(Target);");
   GuiInspectorField* plain = row("plain");
   eval("Target.delete();");
   // The row outlives its target and sees null instead of a dangling pointer; reading then gives
   // "".
   EXPECT_EQ(plain->getTarget(), nullptr);
   EXPECT_STREQ(plain->readValue(), "");
   // This call and the drawing have no check of their own: the test passes if neither crashes
   // without a target.
   plain->applyValue("late");
   canvas->renderFrame(false);
}
} // namespace
