// GuiEditCtrl: handle hits, presses, moves with the axis lock, sizing,
// rubber bands, justification, the selection's script methods and
// callbacks, selection files, and controls deleted while selected.
#include <fstream>
#include <sstream>

#include "core/fileStream.h"
#include "core/resManager.h"
#include "gui/containers/guiTabBookCtrl.h"
#include "gui/controls/textTestSupport.h"
#include "gui/editor/guiEditor.h"

namespace
{
using textTest::TextTest;

// Puts an 800 x 600 Screen and an Editor of the same size on the canvas, with two sibling controls
// A and B to act on. The Editor's script callbacks append to the global $log, so a test can
// compare which callbacks ran and in what order. Tests drive the editor by direct mouse calls or
// by script, then read the selection back as text. A test calls clearLog() just before the step
// whose callbacks it checks, since the log otherwise keeps growing.
class GuiEditCtrlTest : public TextTest
{
protected:
   void SetUp() override
   {
      // The base goes first, because the lines below use the profile and canvas it provides.
      TextTest::SetUp();
      // Presses hit modal controls only.
      profile->mModal = true;
      screen = add<GuiControl>("Screen", {0, 0}, {800, 600});
      editor = add<GuiEditCtrl>("Editor", {0, 0}, {800, 600});
      // Each callback adds one word and a trailing space, so an expected log such as "clear add:A
      // select:A " fixes both the calls and their order. The functions bind to the name Editor,
      // which is why the control carries that name.
      eval("$log = \"\";"
           "function Editor::onClearSelected(%this) { $log = $log @ \"clear \"; }"
           "function Editor::onAddSelected(%this, %id) { $log = $log @ \"add:\" @ %id.getName() @ \" \"; }"
           "function Editor::onRemoveSelected(%this, %id) { $log = $log @ \"remove:\" @ %id.getName() @ \" \"; }"
           "function Editor::onSelect(%this, %id) { $log = $log @ \"select:\" @ %id.getName() @ \" \"; }"
           "function Editor::onDelete(%this) { $log = $log @ \"delete \"; }");
      eval("Editor.setRoot(Screen);");
      // A covers x 100 to 149 and y 100 to 139, B x 300 to 349. The tests' press points and
      // expected positions are worked out from these boxes.
      a = add<GuiControl>("A", {100, 100}, {50, 40}, screen);
      b = add<GuiControl>("B", {300, 100}, {50, 40}, screen);
      // Drops whatever setRoot and the adding of A and B may have logged, so each test starts with
      // an empty log.
      eval("$log = \"\";");
   }

   std::string log() { return eval("return $log;"); }
   void clearLog() { eval("$log = \"\";"); }
   std::string selected() { return eval("return Editor.getSelected();"); }
   // Builds the text getSelected() should return: every id followed by a space, in selection
   // order. Ids 12 and 13 give "12 13 ", and an empty list gives "". The order of the arguments
   // therefore matters.
   static std::string ids(std::initializer_list<GuiControl*> controls)
   {
      std::string text;
      for (GuiControl* control : controls)
         text += std::to_string(control->getId()) + " ";
      return text;
   }

   // Calls the editor's handler directly instead of sending the event through the canvas, so hit
   // testing between canvas layers plays no part.
   void press(Point2F at, U8 modifier = 0)
   {
      GuiEvent event = mouseAt(at);
      event.modifier = modifier;
      editor->onMouseDown(event);
   }
   // Takes its own modifier, so a test can press without Shift and hold it only while dragging.
   void drag(Point2F at, U8 modifier = 0)
   {
      GuiEvent event = mouseAt(at);
      event.modifier = modifier;
      editor->onMouseDragged(event);
   }
   void release(Point2F at) { editor->onMouseUp(mouseAt(at)); }
   void click(Point2F at, U8 modifier = 0)
   {
      press(at, modifier);
      release(at);
   }

   GuiControl* screen = nullptr;
   GuiEditCtrl* editor = nullptr;
   GuiControl* a = nullptr;
   GuiControl* b = nullptr;
};

// The result is a set of edge bits: 1 left, 2 right, 4 top and 8 bottom. A corner joins two of
// them, so the top left is 1 + 4 = 5 and the bottom right 2 + 8 = 10. The middle of the box has no
// handle and gives 0.
TEST(GuiEditCtrlHandles, HitTestOrderAndReach)
{
   // Box (100, 100) 50 x 40: lx 100, rx 149, cx 124, ty 100, by 139, cy 119.
   const RectF box{{100, 100}, {50, 40}};
   // The last rows probe the reach, which ends just short of 4 pixels from a handle's centre. With
   // the centre at x 100, 96.5 still hits, while 96 and 104 miss; 152.9 is 3.9 past the right edge
   // at 149 and hits.
   const struct
   {
      Point2F p;
      S32 edges;
   } rows[] = {
      {{100, 100}, 5}, {{124, 100}, 4}, {{149, 100}, 6}, {{100, 139}, 9}, {{124, 139}, 8},
      {{149, 139}, 10}, {{100, 119}, 1}, {{149, 119}, 2}, {{124, 119}, 0}, {{103, 97}, 5},
      {{96.5f, 100}, 5}, {{96, 100}, 0}, {{104, 100}, 0}, {{152.9f, 142.9f}, 10},
   };
   for (const auto& row : rows)
      EXPECT_EQ(GuiEditCtrl::hitTestHandles(row.p, box), row.edges) << row.p.x << ", " << row.p.y;
}

TEST_F(GuiEditCtrlTest, APressSelectsAndReportsAndShiftAddsAndRemoves)
{
   click({110, 110});
   EXPECT_EQ(selected(), ids({a}));
   // The old selection is cleared before the new control is added, and onSelect comes last, once
   // the selection is complete.
   EXPECT_EQ(log(), "clear add:A select:A ");
   EXPECT_EQ(editor->getCurrentAddSet(), screen);

   clearLog();
   // Shift keeps A selected, so there is no "clear", and with two controls selected no "select"
   // either.
   click({310, 110}, ModLShift);
   EXPECT_EQ(selected(), ids({a, b}));
   EXPECT_EQ(log(), "add:B ");

   clearLog();
   // The same press on a control that is already selected takes it out. One control remains, and
   // it is reported through onSelect.
   click({310, 110}, ModLShift);
   EXPECT_EQ(selected(), ids({a}));
   EXPECT_EQ(log(), "remove:B select:A ");
}

TEST_F(GuiEditCtrlTest, GetSelectedFitsAnySelection)
{
   EXPECT_EQ(selected(), "");
   eval(std::string("Editor.addSelection(") + std::to_string(a->getId()) + "); Editor.addSelection(" +
        std::to_string(b->getId()) + ");");
   EXPECT_EQ(selected(), ids({a, b}));
   eval("Editor.clearSelection();");
   std::string want;
   // The 8 pixel wide controls stand 10 apart, from x 0 to 390, so none overlaps another.
   for (int i = 0; i < 40; i++)
   {
      GuiControl* control = add<GuiControl>(nullptr, {F32(i * 10), 300}, {8, 8}, screen);
      editor->addSelection(control);
      want += std::to_string(control->getId()) + " ";
   }
   EXPECT_EQ(selected(), want);
   // Checks the test's own data: the expected text has to be longer than 128 characters for the
   // comparison above to show that long selections are not cut off.
   EXPECT_GT(want.size(), 128u);
}

TEST_F(GuiEditCtrlTest, SetSelectionOfTheContentAndOfALockedControl)
{
   editor->addSelection(a);
   clearLog();
   // The content control itself can't be selected. Asking for it empties the selection and makes
   // it the set that new controls are added to.
   editor->setSelection(screen);
   EXPECT_EQ(selected(), "");
   EXPECT_EQ(editor->getCurrentAddSet(), screen);
   EXPECT_EQ(log(), "clear ");

   b->setLocked(true);
   // Selects A first so that the following call has something to clear. A locked control is
   // refused, but the old selection is gone all the same.
   editor->addSelection(a);
   clearLog();
   editor->setSelection(b);
   EXPECT_EQ(selected(), "");
   EXPECT_EQ(log(), "clear ");

   editor->setSelection(a);
   EXPECT_EQ(selected(), ids({a}));
}

TEST_F(GuiEditCtrlTest, ShiftDragLocksTheAxisUntilTenPixels)
{
   click({110, 110});
   // B joins the selection so the drag can show that both controls move by the same amount.
   editor->addSelection(b);
   // A press on a control that is already selected, without Shift, keeps the whole selection and
   // starts a move.
   press({110, 110});
   EXPECT_EQ(editor->getMouseMode(), GuiEditCtrl::Moving);
   drag({140, 115}, ModLShift);
   EXPECT_EQ(a->getPosition(), (Point2F{130, 100})) << "30 right and 5 down keeps y";
   EXPECT_EQ(b->getPosition(), (Point2F{330, 100}));
   // The distance is measured from the press at (110, 110), not from the previous drag: 12 down in
   // all reaches the 10 pixel threshold, and y goes from 100 to 112 in one step.
   drag({140, 122}, ModLShift);
   EXPECT_EQ(a->getPosition(), (Point2F{130, 112})) << "12 down applies it";
   EXPECT_EQ(b->getPosition(), (Point2F{330, 112}));
   release({140, 122});
   EXPECT_EQ(editor->getMouseMode(), GuiEditCtrl::Idle);

   // A now starts at (130, 112). The drag is 5 right and 28 down, and without Shift even the short
   // 5 pixels count, giving (135, 140).
   press({140, 122});
   drag({145, 150});
   EXPECT_EQ(a->getPosition(), (Point2F{135, 140})) << "without Shift both axes move";
}

TEST_F(GuiEditCtrlTest, AHandleSizesTheSingleSelectionWithinTheMinimum)
{
   click({110, 110});
   clearLog();
   // (149, 139) is A's last pixel on both axes and so the centre of its bottom right handle.
   // Handles work only because A is already the single selection.
   press({149, 139});
   EXPECT_EQ(editor->getMouseMode(), GuiEditCtrl::Sizing);
   EXPECT_EQ(editor->getSizingEdges(), GuiEditCtrl::SizeRight | GuiEditCtrl::SizeBottom);
   drag({180, 160});
   // The new extent runs from A's position to the mouse: 180 - 100 = 80 and 160 - 100 = 60.
   EXPECT_EQ(a->getExtent(), (Point2F{80, 60}));
   EXPECT_EQ(log(), "select:A ");
   release({180, 160});

   press({100, 100});
   drag({300, 300});
   // The right and bottom edges stay at 180 and 160. The expected position leaves an 8 x 2
   // control, which the next line compares with the minimum extent: 180 - 8 = 172 and 160 - 2 =
   // 158.
   EXPECT_EQ(a->getPosition(), (Point2F{172, 158})) << "the left and top edges stop at the minimum extent";
   EXPECT_EQ(a->getExtent(), a->getMinExtent());
   release({300, 300});

   // The press below lands on B's corner, where a single selected B would offer its top left
   // handle.
   editor->addSelection(b);
   press({b->getLeft(), b->getTop()});
   EXPECT_NE(editor->getMouseMode(), GuiEditCtrl::Sizing) << "two selected: no handle";
}

TEST_F(GuiEditCtrlTest, ARubberBandTakesTheUnlockedChildrenWhollyInside)
{
   GuiControl* c = add<GuiControl>("C", {120, 300}, {20, 20}, screen);
   GuiControl* locked = add<GuiControl>("L", {160, 300}, {20, 20}, screen);
   locked->setLocked(true);
   // The point lies on no child of the screen, so the press starts a band instead of selecting.
   press({50, 50});
   EXPECT_EQ(editor->getMouseMode(), GuiEditCtrl::RubberBand);
   drag({340, 400});
   release({340, 400});
   // A lies wholly inside, B reaches x 349 > 340, C inside, L locked.
   EXPECT_EQ(selected(), ids({a, c}));
   // The band clears once and then adds control by control. It sends no onSelect, since two
   // controls end up selected.
   EXPECT_EQ(log(), "clear add:A add:C ");
   // Both end pixels belong to the band: 340 - 50 + 1 = 291 and 400 - 50 + 1 = 351.
   EXPECT_EQ(editor->getRubberBandRect().extent, (Point2F{291, 351}));
}

TEST_F(GuiEditCtrlTest, JustifyAndSpacing)
{
   struct Placed
   {
      Point2F position, extent;
   };
   // One case: the controls in the order they are selected, and where each should stand afterwards
   // in that same order.
   struct Row
   {
      const char* name;
      S32 mode;
      std::vector<Placed> before;
      std::vector<Point2F> after;
   };
   // AlignRight: the furthest right edge is 50 + 50 = 100, one past it 101, less the width 50
   // gives 51. AlignBottom does the same downwards: 36 - 10 = 26 and 36 - 30 = 6. AlignCenter uses
   // the middle of the group's span 30 to 100, so both centres land on 65. SpaceVertical: the span
   // of 60 less three heights of 10 leaves 30, two gaps of 15, so the middle control goes to 0 +
   // 10 + 15 = 25. SpaceHorizontal: 100 - 40 = 60, gaps of 30, and x 40.
   const Row rows[] = {
      {"AlignRight puts the right edges one past the group's", GuiEditCtrl::AlignRight,
       {{{50, 0}, {50, 10}}, {{30, 40}, {50, 10}}}, {{51, 0}, {51, 40}}},
      {"AlignLeft", GuiEditCtrl::AlignLeft, {{{50, 0}, {50, 10}}, {{30, 40}, {50, 10}}}, {{30, 0}, {30, 40}}},
      {"AlignCenter", GuiEditCtrl::AlignCenter, {{{50, 0}, {50, 10}}, {{30, 40}, {20, 10}}}, {{40, 0}, {55, 40}}},
      {"AlignTop", GuiEditCtrl::AlignTop, {{{0, 20}, {10, 10}}, {{30, 5}, {10, 30}}}, {{0, 5}, {30, 5}}},
      {"AlignBottom", GuiEditCtrl::AlignBottom, {{{0, 20}, {10, 10}}, {{30, 5}, {10, 30}}}, {{0, 26}, {30, 6}}},
      {"SpaceVertical in y order", GuiEditCtrl::SpaceVertical,
       {{{0, 0}, {10, 10}}, {{0, 50}, {10, 10}}, {{0, 20}, {10, 10}}}, {{0, 0}, {0, 50}, {0, 25}}},
      {"SpaceHorizontal", GuiEditCtrl::SpaceHorizontal,
       {{{0, 0}, {10, 10}}, {{90, 0}, {10, 10}}, {{20, 0}, {20, 10}}}, {{0, 0}, {90, 0}, {40, 0}}},
      {"an unknown mode", 7, {{{50, 0}, {50, 10}}, {{30, 40}, {50, 10}}}, {{50, 0}, {30, 40}}},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.name);
      // The group's bounds come from the selection, so a control left over from another row would
      // shift every expected position.
      editor->clearSelection();
      std::vector<GuiControl*> controls;
      for (const Placed& placed : row.before)
      {
         controls.push_back(add<GuiControl>(nullptr, placed.position, placed.extent, screen));
         editor->addSelection(controls.back());
      }
      editor->justify(row.mode);
      for (size_t i = 0; i < controls.size(); i++)
         EXPECT_EQ(controls[i]->getPosition(), row.after[i]) << i;
      for (GuiControl* control : controls)
         control->deleteObject();
   }
}

TEST_F(GuiEditCtrlTest, KeysDeleteTheSelectionButNotWithControl)
{
   click({110, 110});
   // With Control held the key is not taken: onKeyDown returns false and A stays.
   EXPECT_FALSE(editor->onKeyDown(key(KEY_BACKSPACE, 0, ModLCtrl)));
   EXPECT_TRUE(Sim::findObject("A"));
   clearLog();
   EXPECT_TRUE(editor->onKeyDown(key(KEY_DELETE)));
   // Deleting by key calls onDelete alone; no "clear" or "remove" is logged for the control that
   // goes.
   EXPECT_EQ(log(), "delete ");
   EXPECT_FALSE(Sim::findObject("A"));
   EXPECT_EQ(selected(), "");
}

TEST_F(GuiEditCtrlTest, ASelectedControlDeletedElsewhereLeavesTheSelection)
{
   click({110, 110});
   editor->addSelection(b);
   eval("A.delete();");
   EXPECT_EQ(selected(), ids({b}));
   // Drawing, moving and justifying all work on the selection, so an entry still pointing at the
   // deleted A would be used here. B moves from 300 to 305, and aligning a single control leaves
   // it there.
   canvas->renderFrame(false);
   editor->moveSelection({5, 0});
   editor->justify(GuiEditCtrl::AlignLeft);
   EXPECT_EQ(b->getPosition(), (Point2F{305, 100}));
}

TEST_F(GuiEditCtrlTest, DeletingAControlListedTwiceOrWithItsParentDeletesOnce)
{
   GuiControl* child = add<GuiControl>("Child", {5, 5}, {10, 10}, a);
   // A is listed twice and Child lies inside A, so by the time the later entries are reached their
   // controls may already be gone. Each must be deleted only once.
   editor->addSelection(a);
   editor->addSelection(a);
   editor->addSelection(child);
   editor->addSelection(b);
   eval("Editor.deleteSelection();");
   EXPECT_FALSE(Sim::findObject("A"));
   EXPECT_FALSE(Sim::findObject("Child"));
   EXPECT_FALSE(Sim::findObject("B"));
   EXPECT_EQ(selected(), "");
}

TEST_F(GuiEditCtrlTest, ScriptMethodsSelectReorderMoveAndToggle)
{
   eval("Editor.select(B);");
   EXPECT_EQ(selected(), ids({b}));
   eval("Editor.bringToFront();");
   // The last child is the front one and the first child the back one.
   EXPECT_EQ(screen->last(), b);
   eval("Editor.pushToBack();");
   EXPECT_EQ(screen->first(), b);
   clearLog();
   eval("Editor.moveSelection(3, 4);");
   EXPECT_EQ(b->getPosition(), (Point2F{303, 104}));
   EXPECT_EQ(log(), "select:B ");
   eval("Editor.selectAll();");
   // selectAll follows the order of the children. pushToBack made B the first child, so B comes
   // before A.
   EXPECT_EQ(selected(), ids({b, a}));
   // A name that finds no object leaves the current add set as it was.
   eval("Editor.setCurrentAddSet(NoSuchControl);");
   EXPECT_EQ(editor->getCurrentAddSet(), screen);
   eval("Editor.toggle();");
   EXPECT_FALSE(editor->isEditing());
   EXPECT_EQ(selected(), "");
   click({110, 110});
   EXPECT_EQ(selected(), "") << "out of edit mode the editor is a plain control";
}

// Adds reading a saved selection back as text, so that whole files can be compared.
class GuiEditCtrlFileTest : public GuiEditCtrlTest
{
protected:
   static std::string readFile(const char* name)
   {
      FileStream stream;
      // A file that can't be opened yields a marker text, so a comparison fails with a readable
      // message.
      if (!ResourceAccess::openFile(stream, name, File::FileRead))
         return "<missing>";
      // read() writes straight into the string's buffer, so the string must have the file's full
      // size beforehand.
      std::string text(stream.getStreamSize(), '\0');
      stream.read(U32(text.size()), text.data());
      return text;
   }
};

TEST_F(GuiEditCtrlFileTest, SaveDeleteLoadSaveRoundTrip)
{
   eval("A.text = \"edited\"; A.setName(\"Saved\");");
   editor->addSelection(a);
   eval("Editor.saveSelection(\"editorTest/first.cs\");");
   const std::string first = readFile("editorTest/first.cs");
   EXPECT_NE(first.find("guiClipboard"), std::string::npos) << first;
   // The group named in the file is gone once saving is done, and the controls are still on the
   // screen.
   EXPECT_FALSE(Sim::findObject("guiClipboard"));
   EXPECT_TRUE(Sim::findObject("Saved")) << "the saved controls stay";

   eval("Editor.deleteSelection();");
   EXPECT_FALSE(Sim::findObject("Saved"));
   clearLog();
   eval("Editor.loadSelection(\"editorTest/first.cs\");");
   // The pointer a is no longer valid after deleteSelection, so the loaded control is looked up by
   // its name.
   GuiControl* loaded = nullptr;
   ASSERT_TRUE(Sim::findObject("Saved", loaded));
   EXPECT_EQ(loaded->getParent(), screen);
   EXPECT_EQ(selected(), ids({loaded}));
   EXPECT_EQ(log(), "clear add:Saved ");
   EXPECT_EQ(loaded->getPosition(), (Point2F{100, 100}));
   EXPECT_FALSE(Sim::findObject("guiClipboard"));

   eval("Editor.saveSelection(\"editorTest/second.cs\");");
   // Saving what was loaded must give the same text, which shows that no field is lost or changed
   // on the way.
   EXPECT_EQ(readFile("editorTest/second.cs"), first);
}

TEST_F(GuiEditCtrlFileTest, SelectionFilesAreRelativePathsInsideTheFolders)
{
   editor->addSelection(a);
   // The third name starts inside a folder but climbs out again, so looking only at the beginning
   // of a name would not refuse it.
   for (const char* name : {"../outside.cs", "/tmp/editorOutside.cs", "a/../../b.cs", "c:/x.cs", ""})
   {
      SCOPED_TRACE(name);
      EXPECT_FALSE(GuiEditCtrl::isSelectionFileName(name));
   }
   EXPECT_TRUE(GuiEditCtrl::isSelectionFileName("editor/selection.cs"));
   eval("$ran = 0;");
   editor->loadSelection("../ran.cs");
   EXPECT_EQ(eval("return $ran;"), "0");
   editor->saveSelection("/tmp/editorOutside.cs");
   // Looks for the file with a plain stream at the absolute path, outside the resource system the
   // editor's own names go through.
   EXPECT_FALSE(std::ifstream("/tmp/editorOutside.cs").good());
}
} // namespace

namespace
{
TEST_F(GuiEditCtrlTest, TabPagesAndBooksSelectThroughTheAwakeEditor)
{
   eval("new GuiTabBookCtrl(Book) { Position = \"400 300\"; Extent = \"200 150\";"
        "  new GuiTabPageCtrl(PageA) { text = \"a\"; }; new GuiTabPageCtrl(PageB) { text = \"b\"; }; };"
        "Screen.add(Book);");
   GuiTabBookCtrl* book = nullptr;
   GuiTabPageCtrl* pageA = nullptr;
   ASSERT_TRUE(Sim::findObject("Book", book));
   ASSERT_TRUE(Sim::findObject("PageA", pageA));
   EXPECT_EQ(GuiEditCtrl::activeEditor(), editor);
   // The page is called directly and finds the editor through activeEditor(), without being given
   // a pointer to it.
   pageA->onMouseDownEditor(mouseAt({410, 400}), editor->getScreenPosition());
   EXPECT_EQ(selected(), ids({pageA}));

   editor->setCurrentAddSet(book);
   book->onMouseDownEditor(mouseAt({410, 400}), editor->getScreenPosition());
   EXPECT_EQ(selected(), ids({book->mActivePage})) << "the book hands over its shown page";

   editor->sleep();
   EXPECT_EQ(GuiEditCtrl::activeEditor(), nullptr);
   // PageA or another page is still selected from above. Without this the empty result below would
   // say nothing about the press.
   editor->clearSelection();
   pageA->onMouseDownEditor(mouseAt({410, 400}), {0, 0});
   EXPECT_EQ(selected(), "") << "no awake editor, no selection";
}
} // namespace
