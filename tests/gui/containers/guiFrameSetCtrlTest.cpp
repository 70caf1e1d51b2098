// GuiFrameSetCtrl: offsets from adding and removing rows and columns, the
// setters' checks, fitting to minimum extents, dragging dividers, fixed
// frames, crossings, autoBalance and surplus children.
#include "gui/containers/containersTestSupport.h"

namespace
{

// Frame sets are created by script under the name FS with children F0, F1 and so on, and both the
// scripts and frame() find them by these names. A test that makes several must delete each one
// before the next.
class GuiFrameSetTest : public containersTest::ContainerTest
{
protected:
   /// A 400 x 300 frame set in the content with children named F0 ...
   GuiFrameSetCtrl* frameSet(U32 children, const std::string& fields = "")
   {
      // The fields come before the children in the object block, and the block is closed only in
      // the eval below, which then adds the set to the content.
      std::string script = "new GuiFrameSetCtrl(FS) { Extent = \"400 300\"; " + fields;
      for (U32 i = 0; i < children; ++i)
         script += "new GuiControl(F" + std::to_string(i) + ") {};";
      eval(script + "}; Content.addGuiControl(FS);");
      GuiFrameSetCtrl* fs = nullptr;
      Sim::findObject("FS", fs);
      return fs;
   }

   static RectF frame(int i)
   {
      // A missing child gives an empty rectangle, so the comparison fails instead of dereferencing
      // null.
      GuiControl* child = dynamic_cast<GuiControl*>(Sim::findObject(("F" + std::to_string(i)).c_str()));
      return child ? child->getBounds() : RectF{};
   }

   // Copies the engine's vector into a standard one that can be compared with a braced list.
   static std::vector<S32> offsets(const S32Vector& v) { return std::vector<S32>(v.address(), v.address() + v.size()); }

   /// A drag from one frame-set point to another, released there.
   static void drag(GuiFrameSetCtrl* fs, Point2F from, Point2F to)
   {
      // Every point is converted from frame set to canvas coordinates, and the release comes at
      // the same point as the drag.
      fs->onMouseDown(at(fs->localToGlobalCoord(from)));
      fs->onMouseDragged(at(fs->localToGlobalCoord(to)));
      fs->onMouseUp(at(fs->localToGlobalCoord(to)));
   }
};

TEST_F(GuiFrameSetTest, AddingColumnsAndRowsDividesTheFramesEvenly)
{
   struct Row
   {
      const char* name;
      std::string script;
      std::vector<S32> columns, rows;
      std::vector<RectF> frames;
   };
   // Dividers are 4 pixels wide. Two columns in 400 get (400 - 4) / 2 = 198 each, so the second
   // starts at 202. Three in 300 get (300 - 8) / 3 = 97, and the last takes the leftover pixel,
   // 98. Two rows in 300 get 148, the second from 152. A child without a frame is put at the lower
   // right corner, (400, 300), just outside the set.
   const Row rows[] = {
      {"a new frame set", "", {0}, {0}, {{{0, 0}, {400, 300}}}},
      {"one column added", "FS.addColumn();", {0, 202}, {0}, {{{0, 0}, {198, 300}}, {{202, 0}, {198, 300}}}},
      {"three columns in 300 pixels", "FS.Extent = \"300 300\"; FS.addColumn(); FS.addColumn();", {0, 101, 202},
       {0}, {{{0, 0}, {97, 300}}, {{101, 0}, {97, 300}}, {{202, 0}, {98, 300}}}},
      {"two by two", "FS.addColumn(); FS.addRow();", {0, 202}, {0, 152},
       {{{0, 0}, {198, 148}}, {{202, 0}, {198, 148}}, {{0, 152}, {198, 148}}, {{202, 152}, {198, 148}}}},
      {"a column removed again", "FS.addColumn(); FS.addColumn(); FS.removeColumn();", {0, 202}, {0},
       {{{0, 0}, {198, 300}}, {{202, 0}, {198, 300}}}},
      {"a child more than frames", "FS.addColumn();", {0, 202}, {0},
       {{{0, 0}, {198, 300}}, {{202, 0}, {198, 300}}, {{400, 300}, {64, 64}}}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      // One child is made for each expected rectangle, so the last case has three children for two
      // frames.
      GuiFrameSetCtrl* fs = frameSet(U32(row.frames.size()));
      eval(row.script);
      EXPECT_EQ(offsets(fs->mColumns), row.columns);
      EXPECT_EQ(offsets(fs->mRows), row.rows);
      for (size_t i = 0; i < row.frames.size(); ++i)
         EXPECT_EQ(frame(int(i)), row.frames[i]) << "F" << i;
      fs->deleteObject();
   }
}

TEST_F(GuiFrameSetTest, TheScriptMethodsCheckTheirIndicesAndOrder)
{
   frameSet(2);
   struct Row
   {
      std::string script;
      const char* result;
      const char* error;
   };
   // The scripts share one frame set, so each starts from what the earlier ones left: the column
   // at 202 survives two refused offsets and then moves to 50. The removals start from one row and
   // two columns, so the last call of each script finds nothing to remove.
   const Row rows[] = {
      {"FS.addColumn(); return FS.getColumnOffset(1);", "202", nullptr},
      {"return FS.getColumnCount() @ \" \" @ FS.getRowCount();", "2 1", nullptr},
      {"return FS.getRowOffset(1);", "0", "Row index out of range"},
      {"return FS.getColumnOffset(-1);", "0", "Column index out of range"},
      {"FS.setColumnOffset(1, -5); return FS.getColumnOffset(1);", "202", "Invalid column offset"},
      {"FS.setColumnOffset(2, 50); return FS.getColumnOffset(1);", "202", "Column index out of range"},
      {"FS.setColumnOffset(1, 50); return FS.getColumnOffset(1);", "50", nullptr},
      {"FS.setRowOffset(0, 10); return FS.getRowOffset(0);", "10", nullptr},
      {"FS.setRowOffset(1, 10);", "", "Row index out of range"},
      {"FS.removeRow(); FS.removeRow(); return FS.getRowCount();", "0", "No rows exist to remove"},
      {"FS.removeColumn(); FS.removeColumn(); FS.removeColumn(); return FS.getColumnCount();", "0",
       "No columns exist to remove"},
   };
   for (const Row& row : rows)
   {
      // Errors of the previous script are dropped, so the comparison below covers this script
      // alone.
      console.clear();
      EXPECT_EQ(eval(row.script), row.result) << row.script;
      // A null error means that the script must not report any error at all.
      EXPECT_EQ(console.at(ConsoleLevelError), row.error ? std::vector<std::string>{row.error} : std::vector<std::string>{})
         << row.script;
   }
   EXPECT_EQ(frame(0), (RectF{{400, 300}, {64, 64}})) << "without frames the children wait outside";
}

TEST_F(GuiFrameSetTest, FramesGiveWayToTheirMinimumExtents)
{
   GuiFrameSetCtrl* fs = frameSet(2);
   // Frame 0 gets negative minimums, and index 7 lies beyond the two frames that exist.
   eval("FS.addColumn(); FS.frameMinExtent(1, 50, 0); FS.frameMinExtent(0, -3, -4); FS.frameMinExtent(7, 1, 1);");
   EXPECT_EQ(fs->frameDetail(0)->minFrameExtent, (Point2F{0, 0})) << "negative minimums store 0";
   // An offset of 390 would leave frame 1 only 10 pixels. Its minimum of 50 pulls the divider back
   // to 400 - 50 = 350.
   eval("FS.setColumnOffset(1, 390);");
   EXPECT_EQ(offsets(fs->mColumns), (std::vector<S32>{0, 350})) << "the last frame keeps its 50 pixels";
   EXPECT_EQ(frame(1), (RectF{{350, 0}, {50, 300}}));
}

TEST_F(GuiFrameSetTest, DraggingADividerStopsAtTheFramesMinimumExtents)
{
   struct Row
   {
      const char* name;
      std::string setup;
      Point2F from, to;
      std::vector<S32> columns, rows;
   };
   // The column starts at 202 and its divider covers 198 to 202, so a press at x 200 grabs it.
   // Dragging left stops at 150 + 4 = 154, the minimum plus the divider, and dragging right stops
   // at 400 - 100 = 300. A free drag moves the offset by the pointer's own distance, 100 pixels,
   // from 202 to 102.
   const Row rows[] = {
      {"left, down to the left frame's minimum", "FS.frameMinExtent(0, 150, 0);", {200, 10}, {50, 10}, {0, 154}, {0}},
      {"right, up to the right frame's minimum", "FS.frameMinExtent(1, 100, 0);", {200, 10}, {1000, 10}, {0, 300},
       {0}},
      {"a fixed frame keeps its dividers", "FS.frameMovable(1, \"alwaysOff\");", {200, 10}, {50, 10}, {0, 202}, {0}},
      {"movable again by default", "FS.frameMovable(1, \"alwaysOff\"); FS.frameMovable(1);", {200, 10}, {100, 10},
       {0, 102}, {0}},
      {"an unknown state changes nothing", "FS.frameMovable(1, \"alwaysOff\"); FS.frameMovable(1, \"never\");",
       {200, 10}, {100, 10}, {0, 202}, {0}},
      {"borderMovable alwaysOff", "FS.borderMovable = \"alwaysOff\";", {200, 10}, {100, 10}, {0, 202}, {0}},
      {"a press off the dividers", "", {100, 10}, {50, 10}, {0, 202}, {0}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      GuiFrameSetCtrl* fs = frameSet(2);
      // The column must be added before the setup runs, because frame 1 exists only from then on.
      eval("FS.addColumn();" + row.setup);
      drag(fs, row.from, row.to);
      EXPECT_EQ(offsets(fs->mColumns), row.columns);
      EXPECT_EQ(offsets(fs->mRows), row.rows);
      // After the release the mouse is unlocked and no divider is held, including in the cases
      // where nothing moved.
      EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);
      EXPECT_EQ(fs->mHitRegion, GuiFrameSetCtrl::NoDivider);
      fs->deleteObject();
   }
}

TEST_F(GuiFrameSetTest, AFixedFrameTurnsACrossingIntoTheOtherDivider)
{
   // Two columns (0, 202) and three rows (0, 101, 202) in 400 x 300.
   GuiFrameSetCtrl* fs = frameSet(6);
   eval("FS.addColumn(); FS.addRow(); FS.addRow();");
   ASSERT_EQ(offsets(fs->mRows), (std::vector<S32>{0, 101, 202}));
   // The column divider covers x 198 to 202 and the row dividers y 97 to 101 and 198 to 202. The
   // first point lies on both kinds, the next two on one each, and the last on neither.
   EXPECT_EQ(fs->hitTestDividers({200, 200}), GuiFrameSetCtrl::DividerCrossing);
   EXPECT_EQ(fs->hitTestDividers({200, 50}), GuiFrameSetCtrl::VerticalDivider);
   EXPECT_EQ(fs->hitTestDividers({50, 99}), GuiFrameSetCtrl::HorizontalDivider);
   EXPECT_EQ(fs->hitTestDividers({50, 50}), GuiFrameSetCtrl::NoDivider);

   // Frames are numbered row by row, so frame 0 is the top left one. It does not touch the lower
   // row divider that is grabbed here, but the column divider runs the full height and borders it.
   // Only the row offset follows the pointer, by 30 pixels from 202 to 232.
   eval("FS.frameMovable(0, \"alwaysOff\");");
   drag(fs, {200, 200}, {250, 230});
   EXPECT_EQ(offsets(fs->mColumns), (std::vector<S32>{0, 202})) << "the top-left frame holds the column divider";
   EXPECT_EQ(offsets(fs->mRows), (std::vector<S32>{0, 101, 232}));

   // Frame 3 is the right one in the middle row. It borders both the column divider and the lower
   // row divider, so neither may move now. The press is at y 230 because the row divider has moved
   // to 228 to 232.
   eval("FS.frameMovable(3, \"alwaysOff\");");
   drag(fs, {200, 230}, {150, 260});
   EXPECT_EQ(offsets(fs->mColumns), (std::vector<S32>{0, 202})) << "a fixed frame on both sides cancels";
   EXPECT_EQ(offsets(fs->mRows), (std::vector<S32>{0, 101, 232}));
}

TEST_F(GuiFrameSetTest, AutoBalanceKeepsProportionsOtherwiseAResizeReDivides)
{
   struct Row
   {
      bool autoBalance;
      std::vector<S32> columns;
   };
   // The divider is set to 100 and the width doubles from 400 to 800. Balancing scales the offset
   // to 200, while without it the set divides evenly again: (800 - 4) / 2 + 4 = 402, and the
   // offset of 100 is lost.
   const Row rows[] = {{true, {0, 200}}, {false, {0, 402}}};
   for (const Row& row : rows)
   {
      GuiFrameSetCtrl* fs = frameSet(2, std::string("autoBalance = ") + (row.autoBalance ? "1" : "0") + ";");
      eval("FS.addColumn(); FS.setColumnOffset(1, 100); FS.resize(0, 0, 800, 300);");
      EXPECT_EQ(offsets(fs->mColumns), row.columns) << row.autoBalance;
      fs->deleteObject();
   }
}

TEST_F(GuiFrameSetTest, DividersTakeTheProfilesBorderColourUntilOneIsSet)
{
   makeProfile("FrameProfile", "borderColor = \"10 20 30 255\";");
   GuiFrameSetCtrl* fs = frameSet(1, "Profile = FrameProfile;");
   EXPECT_EQ(fs->mBorderColor, (ColorI{10, 20, 30, 255}));
   // The name FS has to be free again before the second set is created and looked up.
   fs->deleteObject();
   // The profile is assigned first here, and the colour given on the control itself still wins
   // over the profile's.
   fs = frameSet(1, "Profile = FrameProfile; borderColor = \"1 2 3 4\";");
   EXPECT_EQ(fs->mBorderColor, (ColorI{1, 2, 3, 4}));
}
} // namespace
