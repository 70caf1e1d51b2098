// GuiTabBookCtrl and GuiTabPageCtrl: tab layouts on every side, selection
// and its callback, pages added and removed, children that are not pages,
// clicks and re-layout on changes.
#include "gui/containers/containersTestSupport.h"

namespace
{

// Books and pages are built by script and found again by their global names Book, Page0, Page1 and
// so on. A test that builds several books deletes each one before the next, so that a name stands
// for one object.
class GuiTabBookTest : public containersTest::ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      guiTest::giveLetterFont(makeProfile("BookProfile", "modal = true;"));
      makeProfile("PageProfile", "modal = true;");
      // Echoing the callback turns each selection into a console line that printed() can return.
      // It is defined before any book is built because loading a book already selects pages.
      eval("function Book::onTabSelected(%this, %title) { echo(\"onTabSelected \" @ %title); }");
   }

   /// A book in the content with pages of the given titles.
   GuiTabBookCtrl* book(const std::string& fields, const std::vector<std::string>& titles)
   {
      // The caller's fields come before the pages inside the object block, and each must end with
      // its own semicolon. Titles are pasted between quotes as they are, so they must not contain
      // quotes.
      std::string script = "new GuiTabBookCtrl(Book) { Profile = BookProfile; " + fields;
      for (size_t i = 0; i < titles.size(); ++i)
         script += "new GuiTabPageCtrl(Page" + std::to_string(i) + ") { Profile = PageProfile; text = \"" +
                   titles[i] + "\"; };";
      eval(script + "}; Content.addGuiControl(Book);");
      GuiTabBookCtrl* b = nullptr;
      Sim::findObject("Book", b);
      return b;
   }

   static GuiTabPageCtrl* page(int i)
   {
      GuiTabPageCtrl* p = nullptr;
      Sim::findObject(("Page" + std::to_string(i)).c_str(), p);
      return p;
   }

   /// A tab's length: the title's width and two 7-pixel margins, at least 64.
   static F32 length(const char* title)
   {
      // A title 60 pixels wide gives 74, while one of 40 gives 54 and is raised to 64.
      return std::max(F32(guiTest::makeLetterFont()->getStringWidth(title) + 14), 64.0f);
   }
};

const std::vector<std::string> Titles = {"abcdefgh", "abcdefghij", "abcdefg"};

TEST_F(GuiTabBookTest, TabsLayOutInRowsOrColumnsAlongTheirSide)
{
   // Expected lengths are computed from the font rather than written as numbers, so the rows below
   // hold for whatever widths the letters have.
   const F32 a = length("abcdefgh"), b = length("abcdefghij"), c = length("abcdefg");
   // Stretching a full row shares the room left (in whole pixels) among its tabs.
   const F32 narrow = a + b + F32(S32(c / 2));
   // The narrow extent leaves half of the third tab's length free, so that tab has to wrap. If c
   // were 70, 35 pixels would be left and each of the two tabs would get 17, the odd pixel staying
   // unused.
   const F32 share = F32(S32(narrow - (a + b)) / 2);
   struct Row
   {
      const char* name;
      const char* position;
      Point2F extent;
      std::vector<RectF> tabs;
      RectF strip, pages;
   };
   // The first row or column lies on the book's outer edge and later ones go towards the pages: at
   // the bottom, row one is at 276 and row two at 252. Only the full row is stretched; the wrapped
   // tab keeps its length c. Each row takes 24 pixels from the page rectangle, so two leave 300 -
   // 48 = 252.
   const Row rows[] = {
      {"top, one row", "Top", {400, 300},
       {{{0, 0}, {a, 24}}, {{a, 0}, {b, 24}}, {{a + b, 0}, {c, 24}}},
       {{0, 0}, {400, 24}}, {{0, 24}, {400, 276}}},
      {"top, a full row stretched", "Top", {narrow, 300},
       {{{0, 0}, {a + share, 24}}, {{a + share, 0}, {b + share, 24}}, {{0, 24}, {c, 24}}},
       {{0, 0}, {narrow, 48}}, {{0, 48}, {narrow, 252}}},
      {"bottom", "Bottom", {narrow, 300},
       {{{0, 276}, {a + share, 24}}, {{a + share, 276}, {b + share, 24}}, {{0, 252}, {c, 24}}},
       {{0, 252}, {narrow, 48}}, {{0, 0}, {narrow, 252}}},
      {"left", "Left", {400, 300},
       {{{0, 0}, {24, a}}, {{0, a}, {24, b}}, {{0, a + b}, {24, c}}},
       {{0, 0}, {24, 300}}, {{24, 0}, {376, 300}}},
      {"right, a full column stretched", "Right", {400, narrow},
       {{{376, 0}, {24, a + share}}, {{376, a + share}, {24, b + share}}, {{352, 0}, {24, c}}},
       {{352, 0}, {48, narrow}}, {{0, 0}, {352, narrow}}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      GuiTabBookCtrl* b = book(std::string("TabPosition = \"") + row.position + "\"; Extent = \"" +
                                  std::to_string(S32(row.extent.x)) + " " + std::to_string(S32(row.extent.y)) + "\";",
                               Titles);
      // An assertion rather than an expectation, because the loop below indexes three tabs and
      // must not run with fewer.
      ASSERT_EQ(b->mTabs.size(), 3u);
      for (size_t i = 0; i < 3; ++i)
         EXPECT_EQ(b->mTabs[i].rect, row.tabs[i]) << i << ": " << b->mTabs[i].rect.point.x << " "
                                                  << b->mTabs[i].rect.point.y << " " << b->mTabs[i].rect.extent.x
                                                  << " " << b->mTabs[i].rect.extent.y;
      EXPECT_EQ(b->mTabStripRect, row.strip);
      EXPECT_EQ(b->mPageRect, row.pages);
      // Page 0 is hidden at this point, since loading leaves the last page showing, and it is laid
      // out all the same.
      EXPECT_EQ(page(0)->getBounds(), row.pages) << "every page fills the page rectangle";
      b->deleteObject();
   }
}

TEST_F(GuiTabBookTest, LoadingSelectsEachPageSoTheLastOneShows)
{
   GuiTabBookCtrl* b = book("", {"first", "second", "third"});
   EXPECT_EQ(printed(), (std::vector<std::string>{"onTabSelected first", "onTabSelected second",
                                                  "onTabSelected third"}));
   EXPECT_EQ(b->mActivePage, page(2));
   EXPECT_TRUE(page(2)->isVisible());
   EXPECT_FALSE(page(0)->isVisible() || page(1)->isVisible());

   console.clear();
   // Three pages have the indices 0 to 2, so 3 and -1 lie just outside on either side. Only the
   // first call may print a line.
   eval("Book.selectPage(1); Book.selectPage(3); Book.selectPage(-1);");
   EXPECT_EQ(printed(), std::vector<std::string>{"onTabSelected second"}) << "outside the pages nothing happens";
   EXPECT_TRUE(page(1)->isVisible());
   EXPECT_FALSE(page(2)->isVisible());

   console.clear();
   const RectF tab = b->mTabs[0].rect;
   // Tab rectangles are relative to the book while mouse events carry global points, hence the
   // conversion. Two pixels in from the corner is well inside the tab.
   b->onMouseDown(at(b->localToGlobalCoord(tab.point + Point2F{2, 2})));
   EXPECT_EQ(printed(), std::vector<std::string>{"onTabSelected first"});
   b->onMouseDown(at(b->localToGlobalCoord({10, 100})));
   EXPECT_EQ(b->mActivePage, page(0)) << "a click on the page area selects nothing";
}

TEST_F(GuiTabBookTest, ARemovedActivePageLeavesTheFirstActiveButNotShown)
{
   struct Row
   {
      const char* what;
      int removed;
      bool moveOut; ///< removed from the book rather than deleted
      int active;   ///< the page that is active afterwards
      bool shown;   ///< whether that page is visible
   };
   // Loading selects each page in turn, so page 2 is active and the only one shown.
   const Row rows[] = {
      {"the active page deleted", 2, false, 0, false},
      {"the active page moved out", 2, true, 0, false},
      {"another page deleted", 0, false, 2, true},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiTabBookCtrl* b = book("", {"first", "second", "third"});
      // Both pages are looked up before the removal, while their names still resolve; the pointer
      // to the remaining page stays valid for the checks.
      GuiTabPageCtrl* removed = page(row.removed);
      GuiTabPageCtrl* active = page(row.active);
      // Drops the three lines that loading printed, so that anything found later comes from the
      // removal.
      console.clear();
      if (row.moveOut)
      {
         // removeObject only takes the page out of the book. The page lives on and has to be
         // deleted here, or its name would clash with the next row's page.
         b->removeObject(removed);
         removed->deleteObject();
      }
      else
         removed->deleteObject();
      EXPECT_EQ(b->mTabs.size(), 2u);
      EXPECT_EQ(b->mActivePage, active);
      EXPECT_EQ(active->isVisible(), row.shown);
      EXPECT_TRUE(printed().empty()) << "no onTabSelected";

      // A click on any tab shows that page.
      b->onMouseDown(at(b->localToGlobalCoord(b->mTabs[1].rect.point + Point2F{2, 2})));
      // In the first two rows the click goes from page 0, active but hidden, to page 1. In the
      // last row tab 1 already belongs to the active page 2, and the callback still runs once.
      EXPECT_TRUE(b->mTabs[1].page->isVisible());
      EXPECT_FALSE(b->mTabs[0].page->isVisible());
      EXPECT_EQ(printed().size(), 1u);
      b->deleteObject();
   }

   GuiTabBookCtrl* b = book("", {"only"});
   page(0)->deleteObject();
   EXPECT_EQ(b->mActivePage, nullptr) << "no page left";
   EXPECT_TRUE(b->mTabs.empty());
}

TEST_F(GuiTabBookTest, OtherChildrenGoToTheActivePageOrTheBooksParent)
{
   GuiTabBookCtrl* b = book("", {"first", "second"});
   console.clear();
   eval("new GuiControl(Stray); Book.addGuiControl(Stray);");
   GuiControl* stray = dynamic_cast<GuiControl*>(Sim::findObject("Stray"));
   // Page 1 was loaded last and is therefore the active page, which takes over the stray control.
   EXPECT_EQ(stray->getParent(), page(1));
   EXPECT_EQ(console.at(ConsoleLevelWarning),
             std::vector<std::string>{"GuiTabBookCtrl::onChildAdded - attempting to add NON GuiTabPageCtrl as child page"});

   b->deleteObject();
   console.clear();
   // The empty book joins Content before it gets the child, so it has a parent to pass the child
   // on to. Both warnings are expected: first that the child is no page, then that there is no
   // active page to take it.
   eval("new GuiTabBookCtrl(Empty); Content.addGuiControl(Empty); new GuiControl(Lost); Empty.addGuiControl(Lost);");
   EXPECT_EQ(console.at(ConsoleLevelWarning),
             (std::vector<std::string>{
                "GuiTabBookCtrl::onChildAdded - attempting to add NON GuiTabPageCtrl as child page",
                "GuiTabBookCtrl::onChildAdded - unable to find active page to reassign ownership of new child control "
                "to, placing on parent"}));
   EXPECT_EQ(dynamic_cast<GuiControl*>(Sim::findObject("Lost"))->getParent(), content);
}

TEST_F(GuiTabBookTest, ChangesReLayOutTheTabs)
{
   GuiTabBookCtrl* b = book("", {"", "abc"});
   EXPECT_EQ(b->mTabs[0].rect.extent.x, 64) << "an untitled tab is at least MinTabWidth long";
   const F32 before = b->mTabs[1].rect.extent.x;

   // setText lays the tabs out at once, so the new width can be read without a pre-render.
   eval("Page1.setText(\"abcdefghijklmnop\");");
   EXPECT_GT(b->mTabs[1].rect.extent.x, before) << "a new title re-lays out its book";

   eval("Book.TabHeight = 30;");
   // After a plain field write the test runs a pre-render pass before it reads the rectangles. A
   // tab height of 30 leaves 300 - 30 = 270 for the pages.
   canvas->preRenderTree();
   EXPECT_EQ(b->mPageRect, (RectF{{0, 30}, {400, 270}}));
   EXPECT_EQ(page(1)->getBounds(), (RectF{{0, 30}, {400, 270}}));
   eval("Book.TabPosition = \"Bottom\";");
   canvas->preRenderTree();
   // At the bottom the strip starts at 300 - 30 = 270.
   EXPECT_EQ(b->mTabStripRect, (RectF{{0, 270}, {400, 30}}));

   eval("Book.addPage();");
   ASSERT_EQ(b->mTabs.size(), 3u);
   GuiTabPageCtrl* added = b->mTabs[2].page;
   // The generated name joins the ids of the book and the page, which keeps pages added to
   // different books apart.
   EXPECT_EQ(std::string(added->getName()),
             "TabBookPage" + std::to_string(b->getId()) + "_" + std::to_string(added->getId()));
   EXPECT_STREQ(added->getText(), "TabPage");
   EXPECT_EQ(b->mActivePage, added);
}

TEST_F(GuiTabBookTest, TheHoveredTabFollowsTheMouseInsideTheStrip)
{
   GuiTabBookCtrl* b = book("", {"first", "second"});
   b->onMouseMove(at(b->localToGlobalCoord(b->mTabs[1].rect.point + Point2F{1, 1})));
   EXPECT_EQ(b->mHoverPage, page(1));
   // This point is on the page area, below the 24-pixel strip. Such a move does not touch the
   // hovered page.
   b->onMouseMove(at(b->localToGlobalCoord({10, 200})));
   EXPECT_EQ(b->mHoverPage, page(1)) << "outside the strip it stays";
   // Still inside the 400-pixel strip but to the right of both tabs, which clears the hover,
   // unlike a point outside the strip.
   b->onMouseMove(at(b->localToGlobalCoord({399, 1})));
   EXPECT_EQ(b->mHoverPage, nullptr) << "the strip past the last tab";
   // The hover is already null here, so a tab is hovered again first; otherwise the check after
   // the leave would prove nothing.
   b->onMouseMove(at(b->localToGlobalCoord(b->mTabs[0].rect.point)));
   b->onMouseLeave(at({}));
   EXPECT_EQ(b->mHoverPage, nullptr);
}
} // namespace
