// GuiConsoleEditCtrl and GuiConsoleTextCtrl: completion, the page keys and
// their scroll control, the expression label's evaluation, size and text place.
#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"

namespace
{
using textTest::TextTest;

// Sends key events to a GuiConsoleEditCtrl and renders GuiConsoleTextCtrl labels by calling
// preRender directly. The page-key tests build a panel holding the edit and, in most of them, a
// scroll control, because the edit looks for its scroller near itself and keeps what it finds
// until that control is deleted. The label tests set an expression, run preRender to evaluate it,
// and only then read the result, size or text position.
class GuiConsoleControlsTest : public TextTest
{
protected:
   void SetUp() override
   {
      TextTest::SetUp();
      // Both names share a prefix meant to match nothing else, so completing "zzqTab" has two
      // candidates: forward gives Alpha first and backward gives Beta.
      eval("function zzqTabAlpha() {} function zzqTabBeta() {}");
   }

   GuiConsoleEditCtrl* line(GuiControl* parent = nullptr)
   {
      return add<GuiConsoleEditCtrl>("Line", {0, 560}, {800, 30}, parent);
   }
};

TEST_F(GuiConsoleControlsTest, TabCompletesForwardAndShiftTabBackward)
{
   struct Row
   {
      const char* name;
      const char* typed;
      U8 modifier;
      const char* text;
   };
   const Row rows[] = {
      {"Tab completes forward", "zzqTab", 0, "zzqTabAlpha"},
      {"Shift+Tab completes backward", "zzqTab", ModLShift, "zzqTabBeta"},
      {"Tab after a call's opening completes its word", "echo(zzqTabB", 0, "echo(zzqTabBeta"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      // Every row gets a new control and deletes it at the end, so no completion state passes from
      // one row to the next.
      GuiConsoleEditCtrl* edit = line();
      edit->setText(row.typed);
      EXPECT_TRUE(edit->onKeyDown(key(KEY_TAB, 0, row.modifier)));
      EXPECT_EQ(edit->getTextUTF8(), std::string(row.text));
      EXPECT_EQ(edit->getCursorPos(), U32(strlen(row.text))) << "the cursor ends where completion puts it";
      edit->deleteObject();
   }
}

TEST_F(GuiConsoleControlsTest, TabNeverReachesTheScriptCallback)
{
   eval("$tabCalled = 0; function Line::onTabComplete(%this, %back) { $tabCalled = 1; }");
   GuiConsoleEditCtrl* edit = line();
   // With the flag on and Line::onTabComplete defined, a call to the script would turn $tabCalled
   // into 1. The control's name, Line, is what ties it to that function.
   edit->mTabComplete = true;
   edit->setText("zzqTab");
   edit->onKeyDown(key(KEY_TAB));
   EXPECT_EQ(eval("return $tabCalled;"), "0");
}

TEST_F(GuiConsoleControlsTest, PageKeysReachANestedScrollerAndKeepIt)
{
   GuiControl* panel = add<GuiControl>("Panel", {0, 0}, {800, 600});
   GuiControl* inner = add<GuiControl>("Inner", {0, 0}, {800, 500}, panel);
   // The scroller lies one level down, inside a sibling of the edit, so the search has to enter
   // the siblings' children. Its content is 3000 high in a 500 high control, which leaves room to
   // page down.
   GuiScrollCtrl* scroll = add<GuiScrollCtrl>("Log", {0, 0}, {800, 500}, inner);
   add<GuiControl>("LogContent", {0, 0}, {780, 3000}, scroll);
   GuiConsoleEditCtrl* edit = line(panel);

   EXPECT_TRUE(edit->onKeyDown(key(KEY_PAGE_DOWN)));
   EXPECT_EQ(edit->getSiblingScroller(), scroll);
   EXPECT_LT(scroll->childAt(0)->getTop(), 0) << "the log scrolled";

   // A scroll control placed before it now would be found by a new search.
   GuiScrollCtrl* earlier = add<GuiScrollCtrl>("Earlier", {0, 0}, {10, 10}, panel);
   panel->reorderObject(earlier, inner);
   edit->onKeyDown(key(KEY_PAGE_UP));
   EXPECT_EQ(edit->getSiblingScroller(), scroll) << "the second key used the kept scroller";
   // The top returns to 0 only if the kept scroller got the key; had Earlier taken it, the log
   // would still be scrolled down.
   EXPECT_EQ(scroll->childAt(0)->getTop(), 0);
   EXPECT_TRUE(edit->mUseSiblingScroller);
}

TEST_F(GuiConsoleControlsTest, WithoutAScrollerThePageKeysFallToTheTextEditAndForwardingStops)
{
   GuiControl* panel = add<GuiControl>("Panel", {0, 0}, {800, 600});
   GuiConsoleEditCtrl* edit = line(panel);
   edit->setText("abc");
   edit->onKeyDown(key(KEY_PAGE_UP));
   // A search that finds nothing switches forwarding off, so later page keys go to the text edit
   // without another search.
   EXPECT_FALSE(edit->mUseSiblingScroller);
   EXPECT_EQ(edit->getSiblingScroller(), nullptr);
   EXPECT_EQ(edit->getTextUTF8(), std::string("abc"));
}

TEST_F(GuiConsoleControlsTest, ADeletedScrollerIsForgottenAndSearchedAgain)
{
   GuiControl* panel = add<GuiControl>("Panel", {0, 0}, {800, 600});
   GuiScrollCtrl* first = add<GuiScrollCtrl>("First", {0, 0}, {800, 500}, panel);
   GuiConsoleEditCtrl* edit = line(panel);
   edit->onKeyDown(key(KEY_PAGE_DOWN));
   EXPECT_EQ(edit->getSiblingScroller(), first);
   first->deleteObject();
   EXPECT_EQ(edit->getSiblingScroller(), nullptr) << "a notify reference";
   GuiScrollCtrl* second = add<GuiScrollCtrl>("Second", {0, 0}, {800, 500}, panel);
   // Losing a scroller differs from finding none: forwarding is still on, so this key searches
   // again and picks up Second.
   edit->onKeyDown(key(KEY_PAGE_DOWN));
   EXPECT_EQ(edit->getSiblingScroller(), second);
}

TEST_F(GuiConsoleControlsTest, TheLabelFollowsItsExpressionAndKeepsTheLastResult)
{
   GuiConsoleTextCtrl* label = add<GuiConsoleTextCtrl>("Label", {10, 10}, {100, 24});
   eval("$shown = \"first\";");
   label->setText("$shown");
   label->preRender();
   EXPECT_STREQ(label->getResult(), "first");
   // The evaluation leaves its value in the global $temp, so a script variable of that name is
   // overwritten whenever a label is rendered.
   EXPECT_EQ(eval("return $temp;"), "first");
   eval("$shown = \"second\";");
   label->preRender();
   EXPECT_STREQ(label->getResult(), "second");
   EXPECT_STREQ(label->getScriptValue(), "$shown");

   // A null expression clears the old one. The change to "third" below then has no way to reach
   // the label.
   label->setScriptValue(nullptr);
   eval("$shown = \"third\";");
   label->preRender();
   EXPECT_STREQ(label->getResult(), "second") << "without an expression the result stays";
   EXPECT_EQ(label->getExtent(), (Point2F{100, 24})) << "neither auto-size flag: the size stays";
}

TEST_F(GuiConsoleControlsTest, AutoSizeAndJustification)
{
   struct Row
   {
      const char* name;
      const char* profileFields;
      Point2F extent;
      F32 textX;
   };
   // The font is held by the profile while the profile is referenced, so the width is measured
   // between the two calls.
   profile->incRefCount();
   const F32 w = F32(profile->mFont->getStringWidth("abcdefghij"));
   profile->decRefCount();
   // The text keeps a margin of 2 on each side, hence w + 4 for an automatic width and 50 - w - 2
   // for right alignment. Centring ignores the margin: with w at 120, say, the text starts at -35.
   const Row rows[] = {
      {"both flags", "autoSizeWidth = true; autoSizeHeight = true;", {w + 4, fontHeight() + 4}, 2},
      {"width only", "autoSizeWidth = true;", {w + 4, 24}, 2},
      {"height only", "autoSizeHeight = true;", {50, fontHeight() + 4}, 2},
      {"right", "justify = right;", {50, 24}, 50 - w - 2},
      {"a centred text wider than the label starts left of it", "justify = center;", {50, 24}, (50 - w) * 0.5f},
   };
   int made = 0;
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      const std::string name = "LabelProfile" + std::to_string(made++);
      GuiControlProfile* own = makeProfile(name.c_str(), std::string("fontType = \"Mono Sans\"; fontSize = 20;") + row.profileFields);
      GuiConsoleTextCtrl* label = add<GuiConsoleTextCtrl>(nullptr, {0, 0}, {50, 24});
      label->setControlProfile(own);
      // The label's text is evaluated as script, so a literal needs its own quotes.
      label->setText("\"abcdefghij\"");
      label->preRender();
      EXPECT_EQ(label->getExtent(), row.extent);
      EXPECT_FLOAT_EQ(label->textOrigin().x, row.textX);
      label->deleteObject();
   }
   // Guards the premise of the last row: if the text were narrower than 50, the centred case would
   // no longer start left of the label.
   EXPECT_LT((50 - w) * 0.5f, 0);
}
} // namespace
