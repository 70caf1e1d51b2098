// The shape viewer: its start-up state, the camera's mouse and frame motion,
// the light sliders, loading shapes (with their scripts), threads and the
// panel, sequence selection and import, and the show* functions' edges,
// over a headless canvas and shapes written by our shape writer.
#include <cmath>
#include <string>

#include "core/fileStream.h"
#include "core/resManager.h"
#include "gui/controls/guiSliderCtrl.h"
#include "gui/controls/guiTextListCtrl.h"
#include "gui/controls/textTestSupport.h"
#include "gui/editor/showTSCtrl.h"
#include "gui/editor/showTSShape.h"
#include "math/mRandom.h"
#include "shapeFixtures.h"
#include "support/testSupport.h"
#include "ts/tsShapeInstance.h"

using namespace shapeWriter;
using shapeFixtures::SequenceBuilder;

namespace
{
// A quarter turn, pi / 2 in radians.
constexpr F32 Quarter = 1.5707964f;
constexpr U8 LeftAlt = 0x10;
constexpr const char* ShapeFile = "viewer/hero.dts";

// Loads small shapes written for each test through the same script functions the viewer's panel
// uses, then reads the shared viewer state. Time passes only when a test calls advanceViewer, so
// positions and distances can be worked out exactly.
class ShowViewerTest : public textTest::TextTest
{
protected:
   void SetUp() override
   {
      TextTest::SetUp();
      ResourceMgr::GetShared()->RegisterType(".dts", TSShape::create, TSShape::loadResource);
      ShapeDesc hero = shapeFixtures::chainShape();
      // The middle of these bounds is (0, 0, 1), which is why a loaded shape's centre lies one
      // unit above its position in the tests below.
      hero.bounds.min = {-1, -1, 0};
      hero.bounds.max = {1, 1, 2};
      // The order matters: wave becomes sequence 0 and nod sequence 1, and the tests refer to them
      // by number. Both last one second, so a thread's position equals the seconds played. Only
      // nod is a blend sequence.
      SequenceBuilder(hero, "wave", 2, 1.0f, TSShape::Sequence::Cyclic).rotate(1, {0, Quarter});
      SequenceBuilder(hero, "nod", 2, 1.0f, TSShape::Sequence::Blend).rotate(2, {0, Quarter});
      drawingTest::writeUserFile(ShapeFile, bytes(writeShape(hero)));
      // A shape with nodes and one sequence but no mesh, used just to write the sequence file for
      // the import test.
      ShapeDesc moves;
      moves.addNode("root", -1);
      moves.addNode("upper", -1);
      SequenceBuilder(moves, "run", 2, 1.0f, TSShape::Sequence::Cyclic).rotate(1, {0, Quarter});
      drawingTest::writeUserFile("viewer/run.dsq", bytes(writeSequenceFile(moves)));
      // The state is shared by the whole program, so the camera, lights and zoom of an earlier
      // test are dropped before the start-up values are set.
      ShowTSShape::viewer() = ShowViewerState();
      ShowTSShape::initViewer();
   }
   void TearDown() override
   {
      // The shape goes while the base fixture is still up. $showTransition is cleared because a
      // console variable would otherwise reach into the next test.
      eval("showDeleteShape();");
      eval("$showTransition = \"\";");
      TextTest::TearDown();
   }
   static std::string bytes(const std::vector<U8>& data) { return std::string(data.begin(), data.end()); }
   static ShowViewerState& state() { return ShowTSShape::viewer(); }
   // Returns whatever shape is current after the call, so it shows the state the viewer was left
   // in and not the result of the load itself.
   ShowTSShape* load(const char* file = ShapeFile)
   {
      eval(std::string("showShapeLoad(\"") + file + "\");");
      return state().currentShape;
   }
   /// The panel's thread and sequence lists and thread position slider.
   void addPanel()
   {
      // The viewer finds these controls by their names, so the names must stay as they are. Tests
      // that check the lists add the panel before loading, so that the load fills them.
      threads = add<GuiTextListCtrl>("threadList", {600, 0}, {100, 16});
      sequences = add<GuiTextListCtrl>("sequenceList", {600, 100}, {100, 16});
      position = add<GuiSliderCtrl>("threadPosition", {600, 300}, {100, 20});
   }
   // Alt is held by default because the viewer's mouse motions need it; a test passes 0 to show
   // that nothing moves without it.
   static GuiEvent mouse(Point2F at, U8 modifier = LeftAlt)
   {
      GuiEvent event = mouseAt(at);
      event.modifier = modifier;
      return event;
   }
   static void expectNear(const Point3F& got, const Point3F& want)
   {
      EXPECT_NEAR(got.x, want.x, 1e-4f);
      EXPECT_NEAR(got.y, want.y, 1e-4f);
      EXPECT_NEAR(got.z, want.z, 1e-4f);
   }

   GuiTextListCtrl* threads = nullptr;
   GuiTextListCtrl* sequences = nullptr;
   GuiSliderCtrl* position = nullptr;
};

// ---- start-up and the camera ---------------------------------------------------------------------------

TEST_F(ShowViewerTest, StartUpGivesTheBackgroundTableAndTheCameraAlongY)
{
   // Repeats the viewer's own draws: the same seed, entries 1 to 3 in turn, and red, green and
   // blue in that order. The factor of 2 to the power -31 brings a 31-bit number into the range
   // from 0 to 1.
   MRandomR250 random(5150);
   for (U32 i = 1; i <= 3; i++)
   {
      SCOPED_TRACE(i);
      const ColorF& c = state().background[i];
      EXPECT_EQ(c.red, F32(random.nextInt()) * 0x1p-31f);
      EXPECT_EQ(c.green, F32(random.nextInt()) * 0x1p-31f);
      EXPECT_EQ(c.blue, F32(random.nextInt()) * 0x1p-31f);
   }
   for (U32 i : {0u, 255u})
      EXPECT_EQ(state().background[i], (ColorF{0, 0, 0, 1})) << i;
   EXPECT_EQ(state().backgroundColor(), state().background[0]) << "emapAlpha 0 is black";
   state().emapAlpha = 1;
   // Compares addresses because entries 0 and 255 hold the same black; equal colours would not
   // show which entry was picked.
   EXPECT_EQ(&state().backgroundColor(), &state().background[255]) << "emapAlpha 1 stays inside the table";

   ShowTSCtrl* view = add<ShowTSCtrl>("View", {0, 0}, {400, 300});
   CameraQueryRecord query;
   EXPECT_TRUE(view->processCameraQuery(&query));
   EXPECT_EQ(query.cameraTransform.getPosition(), (Point3F{10, 10, 10}));
   EXPECT_EQ(query.cameraTransform.getColumn3(1), (Point3F{0, 1, 0})) << "looking along +y";
   // pi / 3, a field of view of 60 degrees.
   EXPECT_FLOAT_EQ(query.fieldOfView, 1.0471976f);
   EXPECT_FLOAT_EQ(query.farDistance, 2100.0f);
   EXPECT_EQ(state().orbitCentre, (Point3F{0, 0, 0}));
   EXPECT_EQ(state().orbitDistance, 10.0f);
   EXPECT_EQ(view->getLight().type, S32(LightVector));
   EXPECT_EQ(view->getLight().radius, 1000.0f);
   EXPECT_EQ(view->getLight().spotAngle, 180.0f);
}

TEST_F(ShowViewerTest, AltWheelZoomsTheOrbitAndFliesTheCameraWithoutAShape)
{
   ShowTSCtrl* view = add<ShowTSCtrl>("View", {0, 0}, {400, 300});
   // No shape: a wheel step with a 40 ms frame (dt 1) flies 5 along the view.
   EXPECT_TRUE(view->onMouseWheelUp(mouse({10, 10})));
   ShowTSShape::advanceViewer(40);
   // The start position (10, 10, 10) moved 5 along +y, the direction of view.
   expectNear(state().cameraPosition, {10, 15, 10});
   EXPECT_TRUE(view->onMouseWheelUp(mouse({10, 10}, 0))) << "handled without Alt too";
   EXPECT_EQ(state().zoomIn, 0.0f) << "but not zoomed";

   ASSERT_TRUE(load());
   struct Row
   {
      F32 distance;
      bool in;
      F32 after;
   };
   // A wheel step changes the distance by half of itself: 8 goes in to 4 and 4 goes out to 6. From
   // 1.5 a step in would reach 0.75, so it stops at the minimum of 1.
   const Row rows[] = {{8, true, 4}, {1.5f, true, 1}, {4, false, 6}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.distance);
      state().orbitDistance = row.distance;
      if (row.in)
         view->onMouseWheelUp(mouse({10, 10}));
      else
         view->onMouseWheelDown(mouse({10, 10}));
      ShowTSShape::advanceViewer(40);
      EXPECT_FLOAT_EQ(state().orbitDistance, row.after);
      EXPECT_EQ(state().zoomIn + state().zoomOut, 0.0f) << "the frame used the zoom";
      // With a shape loaded the camera is not moved by itself; its place follows from the centre,
      // the direction of view and the new distance.
      expectNear(state().cameraPosition, state().orbitCentre - state().forward() * row.after);
   }
}

TEST_F(ShowViewerTest, DragsTurnAndPanWithAltOnly)
{
   ShowTSCtrl* view = add<ShowTSCtrl>("View", {0, 0}, {400, 300});
   view->onMouseMove(mouse({100, 100}, 0));
   view->onMouseDragged(mouse({110, 80}, 0));
   EXPECT_EQ(state().cameraYaw, 0.0f) << "no Alt: no turn";
   // The drag without Alt did not move the remembered point, so this one still counts from (100,
   // 100). That is 10 right and 20 up at 0.01 radians a pixel: a yaw of 0.1 and a pitch of -0.2.
   view->onMouseDragged(mouse({110, 80}));
   EXPECT_FLOAT_EQ(state().cameraYaw, 0.1f);
   EXPECT_FLOAT_EQ(state().cameraPitch, -0.2f);
   EXPECT_EQ(view->getLastMousePoint(), (Point2F{110, 80}));

   // Turns the camera straight again and rebuilds its matrix, so that the pan below runs along a
   // world axis and can be checked as a plain z offset.
   state().cameraYaw = state().cameraPitch = 0;
   state().camera = state().cameraRotation();
   // 22.5 radians less seven times pi is 0.509, whose tangent is 0.558; 22.5 degrees would give
   // 0.414.
   EXPECT_NEAR(ShowTSCtrl::panFactor(), 0.5578f, 1e-4f) << "tan(22.5) of radians";
   // The drag before ended at this same point, so the distance moved is zero.
   view->onMiddleMouseDragged(mouse({110, 80}));
   EXPECT_EQ(state().orbitCentre, (Point3F{0, 0, 0})) << "a drag without movement pans nothing";
   view->onMiddleMouseDragged(mouse({110, 70}));
   // Ten pixels up at the start distance of 10 come to 10 * 0.5578 * 10 * 0.005, about 0.279, and
   // the centre moves down by that much.
   const F32 step = 10 * ShowTSCtrl::panFactor() * state().orbitDistance * 0.005f;
   expectNear(state().orbitCentre, {0, 0, -step});

   state().orbitDistance = 10;
   view->onRightMouseDragged(mouse({110, 60}));
   // Ten pixels up at distance 10 gather 10 * 2.5 = 25. The zoom is only stored here, and a frame
   // has to run to use it, which is why the move below can still drop it.
   EXPECT_FLOAT_EQ(state().zoomIn, 10 * (10 * 0.5f * 10 * 0.05f));
   view->onMouseMove(mouse({0, 0}, 0));
   EXPECT_EQ(state().zoomIn, 0.0f) << "a move drops the gathered zoom";
}

TEST_F(ShowViewerTest, AGroupSliderSetsItsChannelsAndSkipsTheCamera)
{
   // The first four belong to the ambient light, with ambGlobal setting all three channels; the
   // last two belong to the directional one.
   const char* names[] = {"ambGlobal", "ambR", "ambG", "ambB", "dirGlobal", "diffR"};
   GuiSliderCtrl* sliders[6];
   for (U32 i = 0; i < 6; i++)
      sliders[i] = add<GuiSliderCtrl>(names[i], {0, F32(30 * i)}, {100, 20});
   ShowTSShape::advanceViewer(40);
   for (GuiSliderCtrl* slider : sliders)
      EXPECT_FLOAT_EQ(slider->getValue(), 0.3f) << "the first run shows the state";

   ASSERT_TRUE(load());
   const F32 distance = state().orbitDistance;
   // Left waiting on purpose: a frame that runs the camera uses it up and shortens the distance,
   // so both values together show whether the camera ran.
   state().zoomIn = 1;
   sliders[0]->setValue(0.7f, true);
   ShowTSShape::advanceViewer(40);
   EXPECT_FLOAT_EQ(state().ambient.red, 0.7f);
   EXPECT_FLOAT_EQ(state().ambient.blue, 0.7f);
   for (U32 i = 1; i <= 3; i++)
      EXPECT_FLOAT_EQ(sliders[i]->getValue(), 0.7f) << names[i];
   EXPECT_EQ(state().orbitDistance, distance) << "the camera waits a frame";
   EXPECT_EQ(state().zoomIn, 1.0f) << "and the zoom carries over";

   // diffR sets a single channel and is no group slider, so this frame goes on to the camera,
   // which now uses the zoom left from before.
   sliders[5]->setValue(0.9f, true);
   ShowTSShape::advanceViewer(40);
   EXPECT_FLOAT_EQ(state().diffuse.red, 0.9f) << "a channel slider sets its channel";
   EXPECT_LT(state().orbitDistance, distance) << "no group moved: the camera runs";
}

// ---- shapes ---------------------------------------------------------------------------------------------------

TEST_F(ShowViewerTest, ALoadedShapeStandsInFrontOfTheCameraAndRunsItsScript)
{
   // Written before the load, because the script beside the shape, with the same name and the
   // ending .cs, is run as part of loading.
   drawingTest::writeUserFile("viewer/hero.cs", "$heroScriptRan = 1;");
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   EXPECT_STREQ(eval("return $heroScriptRan;").c_str(), "1");
   EXPECT_EQ(shape->getPosition(), (Point3F{10, 30, 10})) << "20 units along the view";
   EXPECT_EQ(shape->getCentre(), (Point3F{10, 30, 11})) << "the middle of the bounds";
   EXPECT_EQ(state().orbitCentre, shape->getCentre());
   EXPECT_EQ(state().orbitDistance, 2.0f) << "the shape's radius";
   EXPECT_EQ(state().loadedShape, shape);
   SimSet* set = dynamic_cast<SimSet*>(Sim::findObject("showSet"));
   ASSERT_TRUE(set);
   EXPECT_EQ(set->size(), 1u);
   EXPECT_EQ(shape->getThreadCount(), 1u) << "one playing thread";
   EXPECT_TRUE(shape->isPlaying(0));

   // Loading the same file again must still make a new object. The set's size of 1 shows that the
   // first one left it.
   ShowTSShape* second = load();
   EXPECT_NE(second, nullptr);
   EXPECT_EQ(set->size(), 1u) << "a load replaces the loaded shape";
   eval("showDeleteShape();");
   EXPECT_EQ(state().currentShape, nullptr);
   EXPECT_EQ(set->size(), 0u);
}

TEST_F(ShowViewerTest, ScriptsOutsideTheGameFoldersAndLongOrMissingNamesAreRefused)
{
   testSupport::TempFolder outside("show_outside");
   const std::string file = outside.file("away.dts");
   // The same bytes as the hero shape, so the folder is the only difference. The shape loads from
   // there while the script beside it does not run.
   ASSERT_TRUE(testSupport::writeFile(file, testSupport::readFile(writtenFilePath(ShapeFile))));
   ASSERT_TRUE(testSupport::writeFile(outside.file("away.cs"), std::string("$awayRan = 1;")));
   testSupport::ConsoleCapture capture;
   EXPECT_TRUE(load(file.c_str())) << "the shape itself loads";
   EXPECT_STREQ(eval("return $awayRan;").c_str(), "");
   EXPECT_TRUE(capture.mentions("lies outside the game's folders"));

   capture.clear();
   ShowTSShape* away = state().loadedShape;
   ASSERT_TRUE(away);
   // The name is 7 + 250 + 4 = 261 characters long, past the limit of 255. ShowTSShape::load is
   // called directly because the fixture's load returns the current shape and would hide the null
   // result.
   EXPECT_EQ(ShowTSShape::load(("viewer/" + std::string(250, 'n') + ".dts").c_str()), nullptr);
   EXPECT_TRUE(capture.mentions("is refused (at most 255)"));
   EXPECT_EQ(state().loadedShape, away) << "a refused name changes nothing";
   // Unlike a refused name, a missing file does clear the loaded shape.
   EXPECT_FALSE(load("viewer/missing.dts"));
   EXPECT_EQ(state().loadedShape, nullptr);
   // With no shape loaded, each of these calls has nothing to act on and must simply return.
   eval("showPlay(); showNewThread(); showSetPos(0, 0.5); showDeleteThread(0);");
}

TEST_F(ShowViewerTest, SetCameraOrbitsTheShapeForTOrOneAndTheOriginOtherwise)
{
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   struct Row
   {
      const char* mode;
      bool orbits;
   };
   // The first letter decides, in either case, so track works like T; an empty mode counts as not
   // orbiting.
   const Row rows[] = {{"T", true}, {"1", true}, {"track", true}, {"x", false}, {"", false}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.mode);
      // Neither expected centre, so both outcomes need the call to change it.
      state().orbitCentre = {5, 5, 5};
      eval(std::string("showSetCamera(\"") + row.mode + "\");");
      if (!row.orbits)
      {
         EXPECT_EQ(state().orbitCentre, (Point3F{0, 0, 0}));
         continue;
      }
      EXPECT_EQ(state().orbitCentre, shape->getCentre());
      EXPECT_FLOAT_EQ(state().minOrbitDistance, 0.2f) << "a tenth of the radius";
      // The camera is at y 10 and the shape's centre at y 30, which makes 20 along the view. That
      // is more than the radius of 2 the load had set.
      EXPECT_FLOAT_EQ(state().orbitDistance, 20.0f) << "at least the distance along the view";
   }
}

// ---- threads and the panel ----------------------------------------------------------------------------------

TEST_F(ShowViewerTest, PlayAndStopTakeAThreadOrAllAndStopFreezesThePosition)
{
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   eval("showNewThread();");
   ASSERT_EQ(shape->getThreadCount(), 2u);
   eval("showStop();");
   EXPECT_FALSE(shape->isPlaying(0) || shape->isPlaying(1));
   eval("showPlay(9);");
   EXPECT_FALSE(shape->isPlaying(0) || shape->isPlaying(1)) << "an index past the threads changes nothing";
   eval("showPlay(1); showSetScale(1, 2);");
   EXPECT_TRUE(shape->isPlaying(1));
   EXPECT_EQ(shape->getTimeScale(1), 2.0f);

   TSShapeInstance* instance = shape->getInstance();
   // A quarter of a second at time scale 2 plays half of the one-second sequence. Thread 0 was
   // stopped before any frame ran and therefore still stands at 0.
   ShowTSShape::advanceViewer(250);
   EXPECT_FLOAT_EQ(instance->getThreadPos(shape->getThread(0)), 0.0f) << "stopped";
   EXPECT_FLOAT_EQ(instance->getThreadPos(shape->getThread(1)), 0.5f) << "a quarter second at scale 2";
   // The later thread moves down to index 0 and must bring its playing state along; a list that
   // was not shortened with the threads would report thread 0's stopped state.
   eval("showDeleteThread(0);");
   EXPECT_EQ(shape->getThreadCount(), 1u);
   EXPECT_TRUE(shape->isPlaying(0)) << "the lists stay in step";
}

TEST_F(ShowViewerTest, ThePanelListsThreadsAndSequencesAndFollowsTheThread)
{
   addPanel();
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   ASSERT_EQ(threads->getRowCount(), 1u);
   EXPECT_STREQ(threads->getRow(0).text, "0");
   EXPECT_EQ(threads->getSelectedRow(), 0) << "a thread is selected";
   ASSERT_EQ(sequences->getRowCount(), 2u);
   EXPECT_STREQ(sequences->getRow(0).text, "wave");
   EXPECT_STREQ(sequences->getRow(1).text, "nod");
   EXPECT_EQ(sequences->getSelectedRow(), 0) << "the thread's sequence";

   ShowTSShape::advanceViewer(250);
   EXPECT_FLOAT_EQ(position->getValue(), 0.25f) << "a playing thread drives the slider";
   eval("showStop(0);");
   // The slider and the thread drive each other in turn: while playing, the thread writes the
   // slider; once stopped, the next frame takes the position from the slider.
   position->setValue(0.75f, true);
   ShowTSShape::advanceViewer(250);
   EXPECT_FLOAT_EQ(shape->getInstance()->getThreadPos(shape->getThread(0)), 0.75f) << "a stopped one follows it";

   eval("showDeleteShape();");
   EXPECT_EQ(threads->getRowCount(), 0u) << "no shape: empty lists";
   EXPECT_EQ(sequences->getRowCount(), 0u);
}

TEST_F(ShowViewerTest, SelectingASequenceBlendsUnlessItIsABlendSequence)
{
   addPanel();
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   TSShapeInstance* instance = shape->getInstance();
   TSAnimThread* thread = shape->getThread(0);
   struct Row
   {
      const char* transition;
      S32 sequence;
      bool blending;
   };
   // Row by row: transitions off, transitions on with the ordinary sequence wave, and transitions
   // on with the blend sequence nod. Only the second may blend over.
   const Row rows[] = {{"0", 1, false}, {"1", 0, true}, {"1", 1, false}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.sequence);
      // Puts the thread on the other sequence first, without a transition, so that each selection
      // is a real change.
      instance->setThreadSequence(thread, row.sequence == 0 ? 1 : 0, 0);
      eval(std::string("$showTransition = ") + row.transition + ";");
      sequences->setSelectedRow(row.sequence);
      eval("showSelectSequence();");
      EXPECT_EQ(instance->isThreadInTransition(thread), row.blending);
      EXPECT_EQ(instance->getThreadSequence(thread), row.sequence);
      EXPECT_EQ(sequences->getSelectedRow(), row.sequence) << "the panel follows";
   }
}

TEST_F(ShowViewerTest, SequenceImportTakesFourteenFilesThroughItsFieldsOnly)
{
   addPanel();
   ShowTSShape* shape = load();
   ASSERT_TRUE(shape);
   std::string files;
   for (U32 i = 0; i < 16; i++)
      files += "viewer/run.dsq ";
   testSupport::ConsoleCapture capture;
   eval("showSequenceLoad(\"" + files + "\");");
   EXPECT_TRUE(capture.mentions("16 sequence files given; the first 14 are imported"));
   const TSShape* data = shape->getInstance()->getShape();
   // 14 and not 16: the hero's own two sequences are replaced by the imported ones, not added to.
   EXPECT_EQ(data->sequences.size(), 14u);
   EXPECT_EQ(shape->getThreadCount(), 0u) << "no threads until showNewThread";
   eval("showNewThread();");
   EXPECT_EQ(shape->getThreadCount(), 1u);
   EXPECT_EQ(sequences->getRowCount(), 14u);

   // The script sees an escaped quote inside the file name. If the name were pasted into script
   // text, that quote would end the string and the assignment after it would run, with the slashes
   // hiding the rest.
   eval("showSequenceLoad(\"viewer/a\\\";$pwned=1;//.dsq\");");
   EXPECT_STREQ(eval("return $pwned;").c_str(), "") << "a quote in a name runs nothing";
}
} // namespace
