// The tick-driven GUI classes: tick processing switched from script, the
// effect canvas's tick count and size tracking, the swirl grid and the
// screen copies the vector-field control queues.
#include <cmath>

#include "dgl/glRecorder.h"
#include "gui/guiTestSupport.h"
#include "gui/shiny/guiShiny.h"

namespace
{
using guiTest::GuiTest;

/// A tick control that counts what reaches it.
class CountingTickCtrl : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   // Counts the ticks that get through. The override doesn't call the parent, so a tick has no
   // other effect on this control.
   S32 ticks = 0;
   S32 advances = 0;
   void processTick() override { ++ticks; }
   void advanceTime(F32) override { ++advances; }
   DECLARE_CONOBJECT(CountingTickCtrl);
};
IMPLEMENT_CONOBJECT(CountingTickCtrl);

/// An effect canvas that counts its grid refreshes.
class CountingEffectCanvas : public GuiEffectCanvas
{
public:
   S32 refreshes = 0;
   // Counts the call and then forwards to the base class, so the canvas still builds its real
   // grid. The size test reads both the count and the grid, and without the forward the grid would
   // not follow the window.
   void refreshEffectGrid() override
   {
      ++refreshes;
      GuiEffectCanvas::refreshEffectGrid();
   }
};

class GuiShinyTest : public GuiTest
{
protected:
   /// A drawn frame: every region marked for redraw first.
   static void frame(GuiCanvas* canvas)
   {
      // Marking comes before rendering so that a second call with nothing changed still draws.
      // Tests that count what happens per frame depend on that.
      canvas->resetUpdateRegions();
      canvas->renderFrame(false, true);
   }
};

TEST_F(GuiShinyTest, SetProcessTicksReadsItsArgumentAsABoolean)
{
   makeCanvas();
   eval("new GuiTickCtrl(Ticker);");
   GuiTickCtrl* ticker = nullptr;
   ASSERT_TRUE(Sim::findObject("Ticker", ticker));
   EXPECT_TRUE(ticker->isProcessingTicks()) << "made ticking";
   struct Row
   {
      const char* call;
      bool on;
   };
   // A missing argument means on, and a nonzero number such as 7 counts as on just like 1. The
   // words are matched without regard to case for "TRUE", while "no" reads as off.
   const Row rows[] = {{"Ticker.setProcessTicks();", true},      {"Ticker.setProcessTicks(\"TRUE\");", true},
                       {"Ticker.setProcessTicks(1);", true},     {"Ticker.setProcessTicks(7);", true},
                       {"Ticker.setProcessTicks(0);", false},    {"Ticker.setProcessTicks(\"false\");", false},
                       {"Ticker.setProcessTicks(\"no\");", false}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.call);
      // Starts each row from the opposite state, so a call that did nothing would fail. For
      // "Ticker.setProcessTicks(0);" the control is ticking just before the script runs.
      ticker->setProcessTicks(!row.on);
      eval(row.call);
      EXPECT_EQ(ticker->isProcessingTicks(), row.on);
   }
   ticker->deleteObject();
}

TEST_F(GuiShinyTest, TicksReachATickControlOnlyWhileOnButTimeAlways)
{
   CountingTickCtrl* ticker = makeControl<CountingTickCtrl>();
   // 64 time units give two ticks but a single advance, so advanceTime runs once per
   // processTickables call, not once per tick.
   ITickable::processTickables(64);
   EXPECT_EQ(ticker->ticks, 2);
   EXPECT_EQ(ticker->advances, 1);
   ticker->setProcessTicks(false);
   // With ticks switched off the same 64 units leave the tick count at 2, while the advance count
   // still goes from 1 to 2.
   ITickable::processTickables(64);
   EXPECT_EQ(ticker->ticks, 2);
   EXPECT_EQ(ticker->advances, 2);
   ticker->deleteObject();
}

TEST_F(GuiShinyTest, TheEffectRunsFor101TicksWithAFreshCopyAfterEach)
{
   CountingEffectCanvas* canvas = new CountingEffectCanvas;
   ASSERT_TRUE(canvas->registerObject());
   setCurrentCanvas(canvas);
   canvas->processTick();
   EXPECT_FALSE(canvas->isEffectActive()) << "idle ticks change nothing";
   EXPECT_EQ(canvas->getEffectTicks(), 0);

   // The request alone doesn't start the effect here. The frame that follows takes the capture,
   // and the canvas is checked for being active after that.
   canvas->requestCapture();
   frame(canvas);
   ASSERT_TRUE(canvas->isEffectActive());
   for (S32 tick = 1; tick <= GuiEffectCanvas::EffectTicks; ++tick)
   {
      // Each tick asks for a fresh copy and the next frame makes it, so tick and frame must
      // alternate for the pending flag to go on and off again.
      canvas->processTick();
      ASSERT_TRUE(canvas->isRecapturePending()) << tick;
      frame(canvas);
      ASSERT_FALSE(canvas->isRecapturePending()) << tick;
   }
   // The loop leaves the count at 101 with the effect still running. This tick raises it to 102,
   // which is past the limit and switches the effect off, but the count stays at 102 until content
   // is set.
   canvas->processTick();
   EXPECT_FALSE(canvas->isEffectActive()) << "the 102nd tick ends it";
   EXPECT_EQ(canvas->getEffectTicks(), 102);

   // Only a new content restarts the count, also of a running effect.
   GuiControl* content = makeControl<GuiControl>();
   canvas->setContent(content);
   EXPECT_EQ(canvas->getEffectTicks(), 0);
   canvas->requestCapture();
   frame(canvas);
   canvas->processTick();
   EXPECT_EQ(canvas->getEffectTicks(), 1);
   // Setting the same content again is enough to bring the count from 1 back to 0. It doesn't stop
   // the effect, which stays active.
   canvas->setContent(content);
   EXPECT_EQ(canvas->getEffectTicks(), 0);
   EXPECT_TRUE(canvas->isEffectActive());
   // The program's current canvas is cleared before the object is deleted, so it never points at a
   // deleted canvas.
   setCurrentCanvas(nullptr);
   canvas->deleteObject();
}

TEST_F(GuiShinyTest, TheEffectGridFollowsTheWindowSizeOncePerChange)
{
   CountingEffectCanvas* canvas = new CountingEffectCanvas;
   ASSERT_TRUE(canvas->registerObject());
   setCurrentCanvas(canvas);
   frame(canvas);
   frame(canvas);
   EXPECT_EQ(canvas->refreshes, 1) << "the first frame sees a new size";
   EXPECT_EQ(canvas->getScreenCopy().getRegionWidth(), 800);
   EXPECT_EQ(canvas->getScreenCopy().getRegionHeight(), 600);
   // The grid spans the part of the copy's 1024 x 1024 texture the window uses, shifted right.
   const VectorField& grid = canvas->getWarpGrid();
   // The window is 800 pixels wide and the texture 1024, so the grid reaches 0.78125 of the
   // texture's width.
   EXPECT_FLOAT_EQ(grid.getExtent().x, 800.0f / 1024);
   // The last vector lies 0.01 to the right of its own grid position, which is the shift measured
   // in texture units.
   EXPECT_NEAR(grid.vectors().back().x - grid.gridPositions().back().x, 0.01f, 1e-6);
   {
      drawingTest::WindowSizeScope larger{1024, 768};
      frame(canvas);
      // This second frame at the same size must not refresh again. The total of 2 is one refresh
      // for 800 x 600 and one for 1024 x 768.
      frame(canvas);
      EXPECT_EQ(canvas->refreshes, 2);
      EXPECT_EQ(canvas->getScreenCopy().getRegionWidth(), 1024);
   }
   setCurrentCanvas(nullptr);
   canvas->deleteObject();
}

TEST_F(GuiShinyTest, ASecondCanvasIsRefusedWhicheverKindCameFirst)
{
   struct Row
   {
      const char* what;
      bool effectFirst;
      const char* call;
      const char* error;
   };
   const Row rows[] = {
      {"an effect canvas after a canvas", false, "createEffectCanvas(\"T\")",
       "createEffectCanvas: canvas has already been instantiated"},
      {"a canvas after an effect canvas", true, "createCanvas(\"T\")",
       "CreateCanvas: canvas has already been instantiated"},
      {"an effect canvas after an effect canvas", true, "createEffectCanvas(\"T\")",
       "createEffectCanvas: canvas has already been instantiated"},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      GuiCanvas* first = row.effectFirst ? new GuiEffectCanvas : new GuiCanvas;
      ASSERT_TRUE(first->registerObject());
      setCurrentCanvas(first);
      // Emptied after the first canvas is set up, so the single error counted below can only come
      // from the refused call.
      console.clear();
      EXPECT_EQ(eval(std::string("return ") + row.call + ";"), "0");
      EXPECT_EQ(GuiCanvas::current(), first);
      const std::vector<std::string> errors = console.at(ConsoleLevelError);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], row.error);
      setCurrentCanvas(nullptr);
      first->deleteObject();
   }
}

TEST_F(GuiShinyTest, TheSwirlTurnsEachPointByItsDistanceFromTheGridCentre)
{
   VectorField field(Point2I{GuiVectorFieldCtrl::GridColumns, GuiVectorFieldCtrl::GridRows}, 1, 1);
   struct Row
   {
      S32 i, j;
      Point2F point;
   };
   // The indices i and j set the angle, and the point is what gets turned. The rows run from the
   // centre outward, at distances of about 0.5, 3.0, 11.8 and 13.2 cells, because the growth check
   // compares each angle with the previous one.
   const Row rows[] = {{8, 10, {0.5f, 0.5f}}, {11, 10, {1.0f, 0.5f}}, {15, 20, {1, 1}}, {0, 0, {0, 0}}};
   F32 lastTurn = -1;
   for (const Row& row : rows)
   {
      SCOPED_TRACE(::testing::Message() << row.i << " " << row.j);
      Point2F v = row.point;
      GuiVectorFieldCtrl::swirl(row.i, row.j, &field, 1, 1, v);
      const F64 dx = row.i - 8.0, dy = row.j - 10.5;
      const F64 angle = std::sqrt(dx * dx + dy * dy) * M_PI / 64;
      const F32 c = F32(std::cos(angle)), s = F32(std::sin(angle));
      const F32 x = (row.point.x - 0.5f) * c - (row.point.y - 0.5f) * s;
      // The turned x, not the original one, goes into y, so the expected result isn't a pure
      // rotation. For cell (11, 10) the angle is about 0.149, and the point (1, 0.5) moves to
      // about (0.994, 0.574).
      const F32 y = (row.point.y - 0.5f) * c + x * s;
      EXPECT_NEAR(v.x, x + 0.5f, 1e-6);
      EXPECT_NEAR(v.y, y + 0.5f, 1e-6);
      // A point on the centre has no offset to turn, so the first row takes no part in the growth
      // check.
      if (row.point.x != 0.5f || row.point.y != 0.5f)
      {
         EXPECT_GT(angle, lastTurn) << "further out turns further";
         lastTurn = F32(angle);
      }
   }
}

TEST_F(GuiShinyTest, QueuedScreenCopiesAreMadeOnceAFrame)
{
   GuiCanvas* canvas = makeCanvas();
   makeProfile("GuiDefaultProfile");
   GuiControl* content = makeControl<GuiControl>();
   canvas->setContent(content);
   eval("new GuiVectorFieldCtrl(Field) { Position = \"10 20\"; Extent = \"64 32\"; };");
   GuiVectorFieldCtrl* field = nullptr;
   ASSERT_TRUE(Sim::findObject("Field", field));
   content->addObject(field);
   ASSERT_NE(field->getWarpGrid(), nullptr);
   EXPECT_EQ(field->getWarpGrid()->getSize(), (Point2I{16, 21}));
   EXPECT_EQ(field->getScreenCopy().getRegionWidth(), 64);
   GLRecorder::clear();
   for (int i = 0; i < 3; ++i)
      field->processTick();
   frame(canvas);
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 1u) << "three ticks, one copy";
   GLRecorder::clear();
   frame(canvas);
   EXPECT_EQ(GLRecorder::count("glCopyTexSubImage2D"), 0u) << "the queue was emptied";

   // The tint: a green quad over the bounds, added through a constant blend colour.
   GLRecorder::clear();
   field->onRender({10.7f, 20}, {{0, 0}, {800, 600}});
   const std::vector<GLCall> blends = GLRecorder::callsTo("glBlendFunc");
   ASSERT_EQ(blends.size(), 1u);
   EXPECT_EQ(blends[0].enumArg(0), GLenum(GL_CONSTANT_COLOR));
   EXPECT_EQ(blends[0].enumArg(1), GLenum(GL_ONE));
   const std::vector<drawingTest::Primitive> quads = drawingTest::recordedPrimitives(GL_QUADS);
   ASSERT_EQ(quads.size(), 1u);
   EXPECT_EQ(quads[0].colors[0], (ColorI{0, 128, 0, 255}));
   // The offset 10.7 becomes 10, so the fraction is cut off. Rounding would give 11.
   EXPECT_EQ(quads[0].vertices[0].x, 10);
   field->deleteObject();
}
} // namespace
