// GuiEditorRuler's ticks and scroll offset; GuiControlListPopUp's classes.
#include <strings.h>

#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"

namespace
{
using textTest::TextTest;
using GuiEditorRulerTest = TextTest;

TEST_F(GuiEditorRulerTest, TicksFollowTheReferencedScrollControl)
{
   GuiScrollCtrl* scroll = add<GuiScrollCtrl>("RulerScroll", {0, 0}, {200, 100});
   // Without scroll bars the whole 200 x 100 is left for the content.
   scroll->mForceHScrollBar = ScrollBarAlwaysOff;
   scroll->mForceVScrollBar = ScrollBarAlwaysOff;
   add<GuiControl>("Wide", {0, 0}, {2000, 100}, scroll);
   // Laid out again now that the 2000 pixel wide child is there, so that there is something to
   // scroll before scrollTo.
   scroll->resize({0, 0}, {200, 100});
   scroll->scrollTo(35, 0);
   GuiEditorRuler* ruler = add<GuiEditorRuler>("Ruler", {0, 200}, {300, 12});
   eval("Ruler.refCtrl = \"RulerScroll\";");
   const Point2F s = ruler->scrollOffset();
   // The offset is the content's shift, the negative of the scroll position.
   EXPECT_EQ(s, (Point2F{-35, 0}));
   // The ticks along i: the first long one at 65, middle ones at 5, 25, 45.
   std::vector<S32> longTicks, middleTicks;
   for (S32 i = 0; i < 100; i++)
   {
      // Pixel i shows content position i + 35. Pixel 65 is 100 and gets a long tick; 5, 25, 45 and
      // 85 are 40, 60, 80 and 120 and get middle ones.
      const S32 length = GuiEditorRuler::tickLength(S32(F32(i) - s.x));
      if (length == 9)
         longTicks.push_back(i);
      if (length == 6)
         middleTicks.push_back(i);
   }
   EXPECT_EQ(longTicks, (std::vector<S32>{65}));
   EXPECT_EQ(middleTicks, (std::vector<S32>{5, 25, 45, 85}));
   EXPECT_EQ(GuiEditorRuler::tickLength(10), 4);
   EXPECT_EQ(GuiEditorRuler::tickLength(-30), 4);
   EXPECT_EQ(GuiEditorRuler::tickLength(7), 0);
   // A name that finds no scroll control gives no offset, and the ruler can still be drawn.
   eval("Ruler.refCtrl = \"NoScroll\";");
   EXPECT_EQ(ruler->scrollOffset(), (Point2F{0, 0}));
   canvas->renderFrame(false);
}

TEST_F(GuiEditorRulerTest, TheControlListHoldsCreatableControlsSorted)
{
   eval("new GuiControlListPopUp(Classes);");
   GuiControlListPopUp* list = nullptr;
   ASSERT_TRUE(Sim::findObject("Classes", list));
   std::vector<std::string> names;
   for (U32 i = 0; i < list->getEntryCount(); i++)
      names.push_back(list->getEntry(i).text);
   auto has = [&names](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
   EXPECT_TRUE(has("GuiButtonCtrl"));
   EXPECT_TRUE(has("GuiEditCtrl"));
   EXPECT_FALSE(has("GuiCanvas"));
   EXPECT_FALSE(has("GuiInputCtrl"));
   EXPECT_FALSE(has("SimSet"));
   // Compares neighbours without regard to case; starting at 1 keeps the index i - 1 valid.
   for (size_t i = 1; i < names.size(); i++)
      EXPECT_LE(strcasecmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
}
} // namespace
