// GuiListBoxCtrl: plain, Ctrl, Shift and double clicks in both selection
// modes, the selection as scripts read it, deleting items (the remembered
// click among them), the negative insertion index, sizes and warnings.
#include <string>

#include "gui/controls/listsTestSupport.h"

namespace
{
using listsTest::ListTest;

// Drives a list box with mouse presses and script calls, then compares the selection and the
// callbacks with what each step should give. SetUp fills the box with six items, a to f at indices
// 0 to 5. Clicks go in through clickItem; results come back through selection() and calls(), which
// hands over the logged callbacks and empties the log. A callback left unread therefore shows up
// in the next check. The click tables reuse one box, so each row starts from the state the row
// before it left.
class GuiListBoxCtrlTest : public ListTest
{
protected:
   void SetUp() override
   {
      ListTest::SetUp();
      logCallbacks("B", {"onSelect", "onUnSelect", "onDoubleClick"});
      box = addList<GuiListBoxCtrl>({10, 10}, {200, 10}, nullptr, "B");
      box->mFitParentWidth = false;
      for (const char* text : {"a", "b", "c", "d", "e", "f"})
         box->insertItem(S32(box->getItemCount()), text);
      // Empties the log, so that the first check of a test sees only the callbacks of its own
      // steps.
      calls();
   }

   /// A press on item index (rows are 22 high) with modifiers and a click count.
   void clickItem(S32 index, U8 modifier = 0, U8 clicks = 1)
   {
      // The press lands 3 pixels inside the row: index 1 gives y = 22 + 3 = 25. Index 9 gives 201,
      // past the six rows that end at 132.
      box->onMouseDown(at(box->localToGlobalCoord({5, box->getItemHeight() * F32(index) + 3}), clicks, modifier));
   }

   // No selection reads as "-1" and one item as its bare index, but several have a space after
   // each index, the last included.
   std::string selection() { return eval("return B.getSelectedItems();"); }

   GuiListBoxCtrl* box = nullptr;
};

TEST_F(GuiListBoxCtrlTest, ClicksBuildTheSelectionByTheirModifiers)
{
   struct Row
   {
      const char* what;
      S32 index;
      U8 modifier;
      U8 clicks;
      const char* selection;
      const char* reported;
   };
   // The rows build on each other and can't be reordered. The Shift range runs from 3 to 5, but 3
   // is already selected, so only 4 and 5 are reported. Emptying the selection by a plain click
   // reports no onUnSelect.
   const Row rows[] = {
      {"a plain click", 1, 0, 1, "1", "onSelect 1 b;"},
      {"Ctrl adds", 3, GuiKeys::CtrlMask, 1, "1 3 ", "onSelect 3 d;"},
      {"Shift adds the range from the last click", 5, GuiKeys::ShiftMask, 1, "1 3 4 5 ", "onSelect 4 e;onSelect 5 f;"},
      {"a plain click on the first selected keeps the rest", 1, 0, 1, "1 3 4 5 ", ""},
      {"Ctrl takes a selected item out", 4, GuiKeys::CtrlMask, 1, "1 3 5 ", "onUnSelect 4 e;"},
      {"a double click after the Ctrl click is no double click", 4, 0, 2, "4", "onSelect 4 e;"},
      {"a double click on the last clicked", 4, 0, 2, "4", "onDoubleClick;"},
      {"a plain click elsewhere empties first", 0, 0, 1, "0", "onSelect 0 a;"},
      {"below the items", 9, 0, 1, "0", ""},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      clickItem(row.index, row.modifier, row.clicks);
      EXPECT_EQ(selection(), row.selection);
      EXPECT_EQ(calls(), row.reported);
   }
}

TEST_F(GuiListBoxCtrlTest, ASingleSelectionReplacesItselfAndADoubleClickRunsTheAltCommand)
{
   // After unescaping, the command appends "alt;" to the same $calls log the callbacks write, so
   // the table can check that onDoubleClick comes before it.
   eval("B.setMultipleSelection(false); B.altCommand = \"$calls = $calls @ \\\"alt;\\\";\";");
   struct Row
   {
      S32 index;
      U8 modifier, clicks;
      const char* selection;
      const char* reported;
   };
   // Ctrl does not add here, it replaces 2 by 4. A third click runs the command again but gives no
   // second onDoubleClick.
   const Row rows[] = {
      {2, 0, 1, "2", "onSelect 2 c;"},
      {4, GuiKeys::CtrlMask, 1, "4", "onSelect 4 e;"},
      {4, 0, 2, "4", "onDoubleClick;alt;"},
      {4, 0, 3, "4", "alt;"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.index);
      clickItem(row.index, row.modifier, row.clicks);
      EXPECT_EQ(selection(), row.selection);
      EXPECT_EQ(calls(), row.reported);
   }
}

TEST_F(GuiListBoxCtrlTest, TheSelectionReadsInDisplayOrderHoweverLongItIs)
{
   EXPECT_EQ(selection(), "-1");
   eval("B.setSelected(5); B.setSelected(0); B.setSelected(3);");
   EXPECT_EQ(selection(), "0 3 5 ");
   // The single item read is the lowest selected index, 0, though 5 was selected first.
   EXPECT_EQ(eval("return B.getSelectedItem() SPC B.getSelCount();"), "0 3");
   eval("B.setSelected(0, false);");
   EXPECT_EQ(calls(), "onSelect 5 f;onSelect 0 a;onSelect 3 d;onUnSelect 0 a;");
   eval("B.setCurSel(-1);");
   EXPECT_EQ(eval("return B.getSelectedItem() SPC B.getSelCount();"), "-1 0");
   // Without an end index the range runs to the last item.
   eval("B.setCurSelRange(2);");
   EXPECT_EQ(selection(), "2 3 4 5 ");

   box->clearItems();
   std::string all;
   for (S32 i = 0; i < 1500; ++i)
   {
      box->insertItem(i, "x");
      all += std::to_string(i) + " ";
   }
   // The expected text is 6390 characters long: 10 indices take 2 each with their space, 90 take
   // 3, 900 take 4 and 500 take 5.
   eval("B.setCurSelRange(0, 1499);");
   EXPECT_EQ(selection(), all) << "indices of four digits fit";
}

TEST_F(GuiListBoxCtrlTest, DeletingItemsKeepsTheOthersAndForgetsTheLastClick)
{
   clickItem(1);
   clickItem(3, GuiKeys::CtrlMask);
   calls();
   eval("B.deleteItem(3);");
   EXPECT_EQ(calls(), "") << "no onUnSelect";
   EXPECT_EQ(selection(), "1");
   // The deleted item was the last click: a Shift click now selects only itself.
   eval("B.clearSelection();");
   // If index 3 were still remembered, this would select 3 and 4. The selection was cleared first
   // because Shift keeps items that are already selected.
   clickItem(4, GuiKeys::ShiftMask);
   EXPECT_EQ(selection(), "4");
   EXPECT_EQ(eval("return B.getItemText(4);"), "f");

   eval("B.insertItem(\"front\", -2); B.insertItem(\"end\", 50);");
   // Five items were left, so two more make seven. A negative index goes to the front and one past
   // the end is appended, at 6.
   EXPECT_EQ(eval("return B.getItemText(0) SPC B.getItemText(6) SPC B.getItemCount();"), "front end 7");
   // The search ignores letter case unless its second argument is true, and an empty text finds
   // nothing.
   EXPECT_EQ(eval("return B.findItemText(\"FRONT\") SPC B.findItemText(\"FRONT\", true) SPC B.findItemText(\"\");"),
             "0 -1 -1");
}

TEST_F(GuiListBoxCtrlTest, BadIndicesAndColoursWarnAndChangeNothing)
{
   struct Row
   {
      const char* script;
      const char* warning;
   };
   const Row rows[] = {
      {"B.setSelected(9);", "GuiListBoxCtrl::addSelection- index out of range!"},
      {"B.setSelected(9, false);", "GuiListBoxCtrl::removeSelection - index out of range!"},
      {"B.setCurSel(6);", "GuiListBoxCtrl::setCurSel - index out of range!"},
      {"B.deleteItem(-1);", "GuiListBoxCtrl::deleteItem - index out of range!"},
      {"B.getItemText(6);", "GuiListBoxCtrl::getItemText - index out of range!"},
      {"B.addItem(\"x\", \"1 0\");", "GuiListBoxCtrl::addItem() - Invalid number of parameters for the color!"},
      {"B.addItem(\"x\", \"-1 -1 -1\");", "GuiListBoxCtrl::insertItem - cannot add NULL color"},
      {"B.setItemColor(0, \"1 0 0 1\");", "GuiListBoxCtrl::setItemColor - Invalid number of parameters for the color!"},
      {"B.setItemColor(7, \"1 0 0\");", "GuiListBoxCtrl::setItemColor - invalid index"},
      {"B.clearItemColor(7);", "GuiListBoxCtrl::clearItemColor - invalid index"},
      {"B.setItemText(7, \"x\");", "GuiListBoxCtrl::setItemText - invalid index"},
      {"B.setItemComment(7, \"x\");", "GuiListBoxCtrl::setItemComment - invalid index"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.script);
      // Otherwise a warning from an earlier row could satisfy this one.
      console.clear();
      eval(row.script);
      EXPECT_TRUE(console.mentions(row.warning)) << console.joined();
      EXPECT_EQ(box->getItemCount(), 6U);
   }
   // Tab and newline separate colour components as well as spaces do. The item is appended at
   // index 6, and its missing alpha becomes 1.
   eval("B.addItem(\"red\", \"1\\t0\\n0\"); B.setItemComment(6, \"note\");");
   GuiListBoxCtrl::Item* red = box->getItem(6);
   EXPECT_TRUE(red->hasColor);
   EXPECT_EQ(red->color, (ColorF{1, 0, 0, 1}));
   EXPECT_STREQ(red->comment, "note");
}

TEST_F(GuiListBoxCtrlTest, TheSizeFollowsTheParentOrTheWidestTextAndWaitsForAWake)
{
   EXPECT_EQ(box->getExtent(), (Point2F{11 + 6, 22 * 6})) << "widest text + 6, six rows of font height + 2";
   GuiScrollCtrl* scroll = add<GuiScrollCtrl>({0, 0}, {150, 100});
   scroll->mForceVScrollBar = ScrollBarAlwaysOff;
   scroll->computeLayout();
   GuiListBoxCtrl* inScroll = addList<GuiListBoxCtrl>({0, 0}, {10, 10}, scroll);
   inScroll->insertItem(0, "abc");
   EXPECT_EQ(inScroll->getExtent(), (Point2F{scroll->getContentExtent().x, 22}));

   GuiListBoxCtrl* asleep = makeControl<GuiListBoxCtrl>();
   asleep->setControlProfile(listProfile);
   asleep->mMinExtent = {0, 0};
   asleep->resize({0, 0}, {5, 5});
   asleep->insertItem(0, "abcdef");
   EXPECT_EQ(asleep->getExtent(), (Point2F{5, 5})) << "no size before the wake";
   // Without this the width would come from the parent once the control is added and wakes, and
   // not from the text.
   asleep->mFitParentWidth = false;
   content->addObject(asleep);
   EXPECT_EQ(asleep->getExtent(), (Point2F{61 + 6, 22}));
}
} // namespace
