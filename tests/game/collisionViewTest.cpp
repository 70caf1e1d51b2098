// The collision test view: its eight "Collision::" switches, each test run
// alone against a floor and a wall in the client container, and the
// coloured wire box it draws (over the recording GL table).
#include <cmath>
#include <string>
#include <vector>

#include "collision/abstractPolyList.h"
#include "collision/polyhedron.h"
#include "console/console.h"
#include "dgl/glRecorder.h"
#include "game/collisionTest.h"
#include "game/gameFunctions.h"
#include "math/mQuat.h"
#include "sim/simBase.h"
#include "gameTestSupport.h"
#include "shadowTestObjects.h"

namespace
{
using shadowTest::ReceiverQuad;

/// A floor quad whose convex is the solid below it: one split, empty above, solid below.
class SolidFloor : public ReceiverQuad
{
   typedef ReceiverQuad Parent;

public:
   class FloorConvex : public Convex
   {
   public:
      const CollisionBspNode* getCollisionTree() const override { return &root; }
      CollisionBspNode above{-1, {}, nullptr, nullptr};
      CollisionBspNode below{0, {}, nullptr, nullptr};
      CollisionBspNode root{0, {}, &above, &below};
   };

   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      convex.mObject = this;
      convex.root.plane.set({0, 0, 1}, -getTransform().getPosition().z);
      return true;
   }
   Convex* buildCollisionConvex(void* workingList, const Box3F&, const SphereF&) override
   {
      static_cast<Convex*>(workingList)->getWorkingListEntry(&convex);
      return &convex;
   }

   FloorConvex convex;
   DECLARE_CONOBJECT(SolidFloor);
};
IMPLEMENT_CONOBJECT(SolidFloor);

struct Switch
{
   const char* variable;
   bool* setting;
};
const Switch Tests[] = {
   {"Collision::testPolytope", &CollisionTest::settings.testPolytope},
   {"Collision::testClippedPolyList", &CollisionTest::settings.testClippedPolyList},
   {"Collision::testExtrudedPolyList", &CollisionTest::settings.testExtrudedPolyList},
   {"Collision::testDepthSortList", &CollisionTest::settings.testDepthSortList},
};

class CollisionViewTest : public gameTest::GameTest
{
protected:
   void SetUp() override
   {
      GameTest::SetUp();
      gameBindVariables();
      CollisionTest::settings = CollisionTest::Settings{};
   }
   void TearDown() override
   {
      CollisionTest::settings = CollisionTest::Settings{};
      // The working list lets go of the floor's convex before the floor goes.
      gCollisionTest.collide(Matrix4F());
      if (GLRecorder::isInstalled())
         GLRecorder::restore();
      GameTest::TearDown();
   }

   /// A floor under the box (z = -1) and a wall 4 ahead of it facing back, both ghosts.
   void buildRoom()
   {
      floor = new SolidFloor;
      floor->place({0, 0, -1}, 6);
      ASSERT_TRUE(floor->registerObject());
      Sim::getRootGroup()->addObject(floor);
      wall = shadowTest::makeReceiver({0, 0, 0}, 6);
      ASSERT_NE(wall, nullptr);
      // The quad turned upright about x: its face looks along -y, at y = 4.
      Matrix4F upright;
      AngleAxisF turn;
      turn.angle = -M_HALFPI_F;
      upright.mulRotation(turn);
      upright.setPosition({0, 4, 0});
      wall->setTransform(upright);
      EXPECT_NEAR(upright.mulVector({0, 0, 1}).y, -1, 1e-5f) << "the wall faces the box";
   }

   static void set(const char* variable, bool on) { Con::setBoolVariable(variable, on); }

   /// Whether the recorded drawing ends with six line loops over the corners of the box of half size around centre.
   static bool endsWithWireBox(const Point3F& centre, F32 size)
   {
      const std::vector<GLCall> begins = GLRecorder::callsTo("glBegin");
      const std::vector<GLCall> vertices = GLRecorder::callsTo("glVertex3f");
      if (begins.size() < 6 || vertices.size() < 24)
         return false;
      for (size_t i = begins.size() - 6; i < begins.size(); i++)
         if (begins[i].enumArg(0) != GL_LINE_LOOP)
            return false;
      for (size_t k = vertices.size() - 24; k < vertices.size(); k++)
         for (U32 axis = 0; axis < 3; axis++)
            if (std::abs(std::abs(vertices[k].floatArg(axis) - centre[axis]) - size) > 1e-5f)
               return false;
      return true;
   }

   SolidFloor* floor = nullptr;
   ReceiverQuad* wall = nullptr;
};

TEST_F(CollisionViewTest, TheBoxHasHalfSize2AndGrowsAlongTheSweep)
{
   EXPECT_STREQ(Con::getVariable("Collision::boxSize"), "2");
   for (const Switch& s : Tests)
      EXPECT_STREQ(Con::getVariable(s.variable), "0") << s.variable;
   for (const char* name : {"Collision::depthSort", "Collision::depthRender", "Collision::renderAlways"})
      EXPECT_STREQ(Con::getVariable(name), "0") << name;

   Matrix4F at;
   at.setPosition({1, 2, 3});
   Con::setVariable("Collision::boxSize", "0.5");
   gCollisionTest.collide(at);
   const Box3F& box = gCollisionTest.getTestBox();
   EXPECT_NEAR((box.min - Point3F{0.5f, 1.5f, 2.5f}).len(), 0, 1e-5f);
   EXPECT_NEAR((box.max - Point3F{1.5f, 5.5f, 3.5f}).len(), 0, 1e-5f) << "the sweep goes 3 along y";
   EXPECT_FLOAT_EQ(gCollisionTest.getTestSphere().radius, 0.75f + 3.0f);
}

TEST_F(CollisionViewTest, EachTestAloneFillsOnlyItsOwnResult)
{
   buildRoom();
   for (const Switch& on : Tests)
   {
      for (const Switch& s : Tests)
         set(s.variable, &s == &on);
      gCollisionTest.collide(Matrix4F());
      const bool polytope = gCollisionTest.getPolytope().mVolumeList.size() > 1;
      const bool clipped = !gCollisionTest.getClippedList().mPolyList.empty();
      const bool swept = gCollisionTest.getCollisionList().count > 0;
      const bool depth = !gCollisionTest.getDepthSortList().mPolyList.empty();
      EXPECT_EQ(polytope, on.setting == &CollisionTest::settings.testPolytope) << on.variable;
      EXPECT_EQ(clipped, on.setting == &CollisionTest::settings.testClippedPolyList) << on.variable;
      EXPECT_EQ(swept, on.setting == &CollisionTest::settings.testExtrudedPolyList) << on.variable;
      EXPECT_EQ(depth, on.setting == &CollisionTest::settings.testDepthSortList) << on.variable;

      // The box is drawn only after a hit of the clipped list or the sweep.
      GLRecorder::install();
      gCollisionTest.render();
      EXPECT_EQ(endsWithWireBox({0, 0, 0}, 2), clipped || swept) << on.variable;
      GLRecorder::restore();
   }
}

TEST_F(CollisionViewTest, TheSweptBoxMeetsTheWallTwoThirdsAlong)
{
   buildRoom();
   floor->disableCollision();
   set("Collision::testExtrudedPolyList", true);
   gCollisionTest.collide(Matrix4F());
   ASSERT_GT(gCollisionTest.getCollisionList().count, 0u);
   // The box's front (y = 2) reaches the wall (y = 4) after 2 of the 3 units.
   EXPECT_NEAR(gCollisionTest.getCollisionList().t, 2.0f / 3.0f, 0.02f);
   GLRecorder::install();
   gCollisionTest.render();
   EXPECT_EQ(gCollisionTest.getRenderedCollisionCount(), gCollisionTest.getCollisionList().count);
   GLRecorder::restore();
}

TEST_F(CollisionViewTest, ObjectsWithCollisionOffAreLeftOut)
{
   buildRoom();
   set("Collision::testClippedPolyList", true);
   floor->disableCollision();
   gCollisionTest.collide(Matrix4F());
   EXPECT_TRUE(gCollisionTest.getClippedList().mPolyList.empty()) << "the floor's collision is off";
   floor->enableCollision();
   gCollisionTest.collide(Matrix4F());
   EXPECT_FALSE(gCollisionTest.getClippedList().mPolyList.empty());
}

TEST_F(CollisionViewTest, RenderAlwaysDrawsTheColouredWireBoxWithNothingHit)
{
   // A run with a test on places the box; one without keeps it there.
   Matrix4F at;
   at.setPosition({1, 2, 3});
   set("Collision::testClippedPolyList", true);
   gCollisionTest.collide(at);
   set("Collision::testClippedPolyList", false);
   set("Collision::renderAlways", true);
   at.setPosition({7, 7, 7});
   gCollisionTest.collide(at);
   EXPECT_NEAR((gCollisionTest.getTestPosition() - Point3F{1, 2, 3}).len(), 0, 1e-6f);
   GLRecorder::install();
   gCollisionTest.render();
   EXPECT_EQ(gCollisionTest.getRenderedPolyCount(), 0u);
   EXPECT_EQ(gCollisionTest.getRenderedCollisionCount(), 0u);

   ASSERT_TRUE(endsWithWireBox({1, 2, 3}, 2));
   const std::vector<GLCall> vertices = GLRecorder::callsTo("glVertex3f");
   const std::vector<GLCall> colours = GLRecorder::callsTo("glColor3f");
   ASSERT_GE(colours.size(), 24u);
   // Corner i: x = +1 when i & 4, y when i & 2, z when i & 1, coloured black,
   // red, green, blue, yellow, magenta, cyan, white.
   const F32 cornerColours[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                    {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
   const Point3F centre{1, 2, 3};
   for (size_t k = 0; k < 24; k++)
   {
      const GLCall& vertex = vertices[vertices.size() - 24 + k];
      const GLCall& colour = colours[colours.size() - 24 + k];
      U32 corner = 0;
      for (U32 axis = 0; axis < 3; axis++)
      {
         if (vertex.floatArg(axis) > centre[axis])
            corner |= 4u >> axis;
      }
      for (U32 c = 0; c < 3; c++)
         EXPECT_EQ(colour.floatArg(c), cornerColours[corner][c]) << "corner " << corner;
   }
   GLRecorder::restore();
}
} // namespace
