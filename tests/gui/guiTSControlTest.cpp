// GuiTSCtrl: the frustum slice of the update rectangle, the viewports, the
// camera query, project and unproject, the frame counter.
#include <cmath>

#include "dgl/glState.h"
#include "gui/guiTestSupport.h"

namespace
{
using guiTest::GuiTest;

/// A camera at the origin looking along +y (90 degrees, near 1, far 100),
/// answering the query a given number of times.
class TestViewCtrl : public GuiTSCtrl
{
   typedef GuiTSCtrl Parent;

public:
   // How many queries are answered before the control starts to refuse. The default is far more
   // than the few frames a test draws.
   S32 answers = 1000;
   // In radians, unlike mForceFOV, which takes degrees.
   F32 fov = F32(M_PI / 2);
   U32 worlds = 0;

   bool processCameraQuery(CameraQueryRecord* query) override
   {
      // The value is tested before it is lowered: with answers = 1 the first query succeeds and
      // the second returns false, leaving the record untouched.
      if (answers-- <= 0)
         return false;
      query->nearDistance = 1;
      query->farDistance = 100;
      query->fieldOfView = fov;
      return true;
   }
   void renderWorld(const RectF&) override { ++worlds; }
   DECLARE_CONOBJECT(TestViewCtrl);
};
IMPLEMENT_CONOBJECT(TestViewCtrl);

class GuiTSControlTest : public GuiTest
{
protected:
   // Named "View" so that scripts run through eval() can reach the same object.
   TestViewCtrl* view(Point2F extent = {200, 100})
   {
      TestViewCtrl* v = makeControl<TestViewCtrl>("View");
      v->mExtent = extent;
      return v;
   }
   static void params(F32& left, F32& right, F32& bottom, F32& top)
   {
      F32 nearDist, farDist;
      GLState::getProjectionParams(left, right, bottom, top, nearDist, farDist);
   }
};

TEST_F(GuiTSControlTest, TheUpdateRectangleSelectsItsSliceOfTheFrustum)
{
   TestViewCtrl* v = view();
   // The field of view is vertical: at near distance 1, 90 degrees give a half-height of tan(45) =
   // 1, and the 2:1 extent a half-width of 2. The update rectangle is the right half, so x runs
   // from 0 to 2 instead of -2 to 2, with the full height kept.
   v->onRender({0, 0}, RectF{{100, 0}, {100, 100}});
   F32 left, right, bottom, top;
   params(left, right, bottom, top);
   EXPECT_NEAR(left, 0, 1e-5);
   EXPECT_NEAR(right, 2, 1e-5);
   EXPECT_NEAR(top, 1, 1e-5);
   EXPECT_NEAR(bottom, -1, 1e-5);
}

TEST_F(GuiTSControlTest, ViewportsAreInsetForGlAndKeptUpsideDownForProjection)
{
   TestViewCtrl* v = view();
   v->onRender({10, 20}, RectF{{10, 20}, {200, 100}});
   // The GL viewport moves in by one pixel at the left and top, and shrinks by 3 across and 2
   // down: 200 - 3 = 197 and 100 - 2 = 98.
   EXPECT_EQ(GLState::getViewport(), (RectI{{11, 21}, {197, 98}}));
   const S32* saved = v->getSavedViewport();
   // The saved copy starts at the bottom edge, 20 + 100 = 120, with a negative height, so
   // projected points come out with y growing downward as on screen.
   EXPECT_EQ((std::vector<S32>{saved[0], saved[1], saved[2], saved[3]}), (std::vector<S32>{10, 120, 200, -100}));
}

TEST_F(GuiTSControlTest, ProjectAndUnprojectAgreeWithinTolerance)
{
   TestViewCtrl* v = makeControl<TestViewCtrl>("View");
   v->mExtent = {200, 100};
   // Must run before the first onRender(), which replaces the saved matrices. The origin maps to
   // (0 + 1) / 2 * 2 = 1 on both axes, with depth 0.5.
   EXPECT_EQ(eval("return View.project(0, 0, 0);"), "1.000000 1.000000 0.500000")
      << "before the first frame: identity matrices and the viewport (0, 0, 2, 2)";
   v->onRender({0, 0}, RectF{{0, 0}, {200, 100}});
   Point3F screen;
   ASSERT_TRUE(v->project({0, 10, 0}, &screen));
   EXPECT_NEAR(screen.x, 100, 1e-3);
   EXPECT_NEAR(screen.y, 50, 1e-3);
   // At distance 10 the half-height is 10 and the half-width 20. So x moves by 5 / 20 * 100 = 25
   // pixels and y by 2.5 / 10 * 50 = 12.5.
   ASSERT_TRUE(v->project({5, 10, 2.5f}, &screen));
   EXPECT_NEAR(screen.x, 100 + 25, 1e-2) << "x 5 at distance 10 is a quarter of the half-width 20";
   EXPECT_NEAR(screen.y, 50 - 12.5f, 1e-2) << "up is toward the top of the screen";
   Point3F world;
   // Takes the depth that project() stored in screen.z, which is what makes the round trip
   // possible.
   ASSERT_TRUE(v->unproject(screen, &world));
   EXPECT_NEAR(world.x, 5, 1e-2);
   EXPECT_NEAR(world.y, 10, 1e-2);
   EXPECT_NEAR(world.z, 2.5f, 1e-2);
   EXPECT_EQ(eval("return View.project(0, 200, 0);"), "0.000000 0.000000 -1.000000") << "beyond the far plane";
   const std::string nearPoint = eval("return View.unproject(100, 50);");
   F32 x, y, z;
   ASSERT_EQ(std::sscanf(nearPoint.c_str(), "%f %f %f", &x, &y, &z), 3) << nearPoint;
   EXPECT_NEAR(x, 0, 1e-3);
   EXPECT_NEAR(y, 1, 1e-3) << "depth 0 is the near plane";
   EXPECT_NEAR(z, 0, 1e-3);
}

TEST_F(GuiTSControlTest, TheLastCameraStaysAndForcedSettingsChangeOnlyTheFrame)
{
   TestViewCtrl* v = view();
   // One answer for two frames: the second has to reuse the camera stored by the first.
   v->answers = 1;
   v->fov = 1.0f;
   v->mForceFOV = 90;
   v->onRender({0, 0}, RectF{{0, 0}, {200, 100}});
   EXPECT_FLOAT_EQ(v->getLastCameraQuery().fieldOfView, 1.0f) << "the stored query keeps the subclass's value";
   F32 left, right, bottom, top;
   params(left, right, bottom, top);
   EXPECT_NEAR(top, 1, 1e-5) << "drawn with 90 degrees";
   // Zero turns the forcing off, so the stored angle of 1 radian shows again, with a top edge of
   // tan(0.5).
   v->mForceFOV = 0;
   v->onRender({0, 0}, RectF{{0, 0}, {200, 100}});
   params(left, right, bottom, top);
   EXPECT_NEAR(top, std::tan(0.5f), 1e-5) << "no answer: the first camera again";
   // The world is drawn in the unanswered frame too.
   EXPECT_EQ(v->worlds, 2u);
}

TEST_F(GuiTSControlTest, ChildrenAndFramesAreCounted)
{
   TestViewCtrl* v = view();
   TestViewCtrl* child = makeControl<TestViewCtrl>(nullptr, v);
   // The counter is a global console variable, so earlier tests may have raised it.
   Con::setIntVariable("$TSControl::frameCount", 0);
   v->mApplyFilterToChildren = false;
   v->onRender({0, 0}, RectF{{0, 0}, {200, 100}});
   TestViewCtrl* second = makeControl<TestViewCtrl>();
   second->mExtent = {50, 50};
   second->onRender({0, 0}, RectF{{0, 0}, {50, 50}});
   // One for each of the two controls rendered so far. The child was not reached and adds nothing.
   EXPECT_EQ(Con::getIntVariable("$TSControl::frameCount"), 2);
   EXPECT_EQ(child->worlds, 0u) << "no children without applyFilterToChildren";
   v->mApplyFilterToChildren = true;
   v->onRender({0, 0}, RectF{{0, 0}, {200, 100}});
   EXPECT_EQ(child->worlds, 1u);
}
} // namespace
