// GuiPaneControl: collapsing and expanding, clicks on the header, the
// header's size from the skin and the font, and resizes while collapsed.
#include "gui/containers/containersTestSupport.h"

namespace
{

// Fixture for the pane. SetUp gives it a profile whose skin images are 24 high, taller than the
// letter font's 20, so the header of a 200 x 150 pane is 24 high and its child gets the 126 below.
class GuiPaneTest : public containersTest::ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      const std::string path = testFolder() + "/pane.png";
      guiTest::writeSkinPng(path, {{{12, 14, 4, 10, 4}, 24}});
      guiTest::giveLetterFont(makeProfile("PaneProfile", "bitmap = \"" + path + "\";"));
   }

   // Builds the pane P from script and returns it. The extra fields are pasted into the object
   // body after the defaults, so they must end in a semicolon and a repeated field replaces the
   // default. Tests that build several panes delete each one before making the next, because the
   // lookup goes by the name P.
   GuiPaneControl* pane(const std::string& fields = "", bool withChild = true)
   {
      eval("new GuiPaneControl(P) { Profile = PaneProfile; Position = \"10 10\"; Extent = \"200 150\"; " + fields +
           (withChild ? "new GuiControl(Inside) {};" : "") + "}; Content.addGuiControl(P);");
      // A parent's resize lays the content out, as the canvas does for its content's tree.
      eval("P.resize(10, 10, 200, 150);");
      GuiPaneControl* p = nullptr;
      Sim::findObject("P", p);
      return p;
   }

   // Gives null when the pane was built without its child, so it is used only for rows that have
   // one.
   static GuiControl* inside() { return dynamic_cast<GuiControl*>(Sim::findObject("Inside")); }
};

TEST_F(GuiPaneTest, CollapsingKeepsTheHeaderAndExpandingRestores)
{
   struct Row
   {
      const char* name;
      std::string fields;
      bool withChild;
      std::string script;
      bool collapsed;
      Point2F extent;
      bool childVisible;
   };
   // Collapsing keeps the width and cuts the height to the header's 24. The expanded height of 150
   // has to be remembered once: a second collapse must not store 24 over it, and a resize to 260 x
   // 90 while collapsed passes on its width but not its height. A pane without a child refuses to
   // collapse.
   const Row rows[] = {
      {"collapse", "", true, "P.setCollapsed(true);", true, {200, 24}, false},
      {"collapse twice", "", true, "P.setCollapsed(true); P.setCollapsed(true);", true, {200, 24}, false},
      {"collapse, expand", "", true, "P.setCollapsed(true); P.setCollapsed(false);", false, {200, 150}, true},
      {"twice, then expand: the first extent", "", true,
       "P.setCollapsed(true); P.setCollapsed(true); P.setCollapsed(false);", false, {200, 150}, true},
      {"resized while collapsed: the width follows", "", true,
       "P.setCollapsed(true); P.resize(10, 10, 260, 90); P.setCollapsed(false);", false, {260, 150}, true},
      {"not collapsable", "collapsable = false;", true, "P.setCollapsed(true);", false, {200, 150}, true},
      {"no child", "", false, "P.setCollapsed(true);", false, {200, 150}, true},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      GuiPaneControl* p = pane(row.fields, row.withChild);
      eval(row.script);
      EXPECT_EQ(p->mCollapsed, row.collapsed);
      EXPECT_EQ(p->getExtent(), row.extent);
      if (row.withChild)
      {
         EXPECT_EQ(inside()->isVisible(), row.childVisible);
         // While expanded the child fills the pane below the header: 150 - 24 = 126 high, and 260
         // wide after the resize made while collapsed.
         if (!row.collapsed)
            EXPECT_EQ(inside()->getBounds(), (RectF{{0, 24}, {row.extent.x, row.extent.y - 24}}));
      }
      p->deleteObject();
   }
}

TEST_F(GuiPaneTest, AClickThatStartsAndEndsInTheHeaderToggles)
{
   struct Row
   {
      const char* name;
      std::string fields;
      Point2F down, up;
      bool collapsed;
   };
   // With a header 24 high, y 5 and y 10 are inside and y 40 is below. Both ends of the click have
   // to be inside for the pane to toggle.
   const Row rows[] = {
      {"in the header", "", {50, 5}, {60, 10}, true},
      {"released below the header", "", {50, 5}, {50, 40}, false},
      {"pressed below the header", "", {50, 40}, {50, 5}, false},
      {"not collapsable", "collapsable = false;", {50, 5}, {50, 5}, false},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      GuiPaneControl* p = pane(row.fields);
      // The points are local to the pane, which stands at 10, 10, while mouse events carry global
      // positions.
      p->onMouseDown(at(p->localToGlobalCoord(row.down)));
      p->onMouseUp(at(p->localToGlobalCoord(row.up)));
      EXPECT_EQ(p->mCollapsed, row.collapsed);
      // The mouse lock must be gone after the release in every row, also where the release fell
      // outside the header or the pane cannot collapse.
      EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);
      p->deleteObject();
   }
}

TEST_F(GuiPaneTest, TheHeaderTakesTheLargerIndicatorAndTheFontHeight)
{
   // This pane is built directly and not added to the canvas, so no profile has sized its header
   // yet.
   GuiPaneControl unwoken;
   EXPECT_EQ(unwoken.mHeaderSize, (Point2F{20, 20})) << "a resize before the first wake lays out sanely";
   unwoken.resize({0, 0}, {100, 100});
   EXPECT_EQ(unwoken.getExtent(), (Point2F{100, 100}));

   struct Row
   {
      const char* name;
      std::vector<guiTest::SkinBand> skin;
      Point2F header;
   };
   // The width comes from the skin and the height from the larger of skin and font. Images 24 high
   // beat the font's 20, and 14 is the widest of the five; an image 10 high gives way to the font,
   // so that header is 12 x 20. Without a skin the header stays 20 x 20.
   const Row rows[] = {
      {"five images 24 high", {{{12, 14, 4, 10, 4}, 24}}, {14, 24}},
      {"one image, lower than the font", {{{12}, 10}}, {12, 20}},
      {"no skin", {}, {20, 20}},
   };
   int index = 0;
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      // A new profile name and file for each row, so no row meets the images of the one before.
      const std::string name = "Skin" + std::to_string(index++);
      std::string bitmap;
      if (!row.skin.empty())
      {
         bitmap = testFolder() + "/" + name + ".png";
         guiTest::writeSkinPng(bitmap, row.skin);
      }
      guiTest::giveLetterFont(makeProfile(name.c_str(), "bitmap = \"" + bitmap + "\";"));
      // This Profile field follows the PaneProfile set inside pane(), and the later assignment
      // wins.
      GuiPaneControl* p = pane("Profile = " + name + ";");
      EXPECT_EQ(p->mHeaderSize, row.header);
      p->deleteObject();
   }
}
} // namespace
