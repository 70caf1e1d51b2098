// The spatial container: bin ranges and filing, re-filing on moves, objects
// deleted while filed, box
// queries, segment casts (hit, miss, inside, zero scale, rotated objects),
// radius searches and the container script functions.
#include <algorithm>
#include <cmath>
#include <vector>

#include "math/mQuat.h"
#include "sceneTestSupport.h"

using namespace sceneTest;
using simTest::call;

namespace
{
// Wraps the container's callback query so that tests can compare the objects found as a plain
// vector.
class SceneContainerTest : public SceneTest
{
protected:
   // The default mask accepts every type bit. Results come in the order the container reports
   // them, so tests compare whole vectors only where at most one object is expected.
   std::vector<SceneObject*> find(const Box3F& box, U32 mask = 0xFFFFFFFF)
   {
      DynamicArray<SceneObject*> found;
      gServerContainer.findObjects(box, mask, Container::findObjectsCollector, &found);
      return std::vector<SceneObject*>(found.begin(), found.end());
   }
};

TEST_F(SceneContainerTest, BinRanges)
{
   // Each axis has 16 bins of 64 units and repeats every 1024. 60..70 crosses 64 and so covers
   // bins 0 and 1. When a range crosses the repeat, last runs on past 15 to keep first <= last:
   // -10..10 gives 15..16, where 16 stands for bin 0 again. A span of 1024 covers each bin once,
   // so it is given as 0..15 wherever it starts.
   struct Case
   {
      F32 min, max;
      U32 first, last;
   } cases[] = {
      {0, 10, 0, 0},       {-10, 10, 15, 16},   {60, 70, 0, 1},       {1000, 1030, 15, 16},
      {0, 1024, 0, 15},    {-1024, 0, 0, 15},   {5, 5, 0, 0},         {1024, 1024, 0, 0},
      {-0.0001f, 0, 15, 16},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
      U32 first = 99, last = 99;
      Container::getBinRange(c.min, c.max, first, last);
      EXPECT_EQ(first, c.first);
      EXPECT_EQ(last, c.last);
   }
}

TEST_F(SceneContainerTest, FilingTable)
{
   // The box runs from x = -10 to 10, so it is filed on both sides of the repeat, in bins 15 and
   // 0.
   BoxObject* straddling = place({0, 0, 0}, {-10, -1, -1}, {10, 1, 1});
   EXPECT_EQ(gServerContainer.countRefsInBin(straddling, 15, 0), 1u);
   EXPECT_EQ(gServerContainer.countRefsInBin(straddling, 0, 0), 1u);
   EXPECT_EQ(gServerContainer.countRefsInBin(straddling, 1, 0), 0u);

   BoxObject* huge = place({0, 0, 0}, {-512, -512, -1}, {512, 512, 1});
   // A box that spans the whole grid on both axes would need 256 refs. It gets a single one in the
   // overflow bin, which is addressed as x = BinsPerAxis, y = 0.
   EXPECT_EQ(gServerContainer.countRefsInBin(huge, Container::BinsPerAxis, 0), 1u);
   EXPECT_EQ(gServerContainer.countRefsInBin(huge, 3, 3), 0u);

   // Full width on x alone is not enough for the overflow bin: y runs from 49 to 51, within bin 0,
   // so the box takes 16 ordinary refs, one per column.
   BoxObject* wide = place({0, 50, 0}, {-512, -1, -1}, {512, 1, 1});
   for (U32 x = 0; x < Container::BinsPerAxis; x++)
      EXPECT_EQ(gServerContainer.countRefsInBin(wide, x, 0), 1u) << x;
   EXPECT_EQ(gServerContainer.countRefsInBin(wide, Container::BinsPerAxis, 0), 0u);
}

TEST_F(SceneContainerTest, ObjectsAreReFiledOnlyWhenTheirBinsChange)
{
   BoxObject* object = place({10, 10, 0});
   // Copied value by value, since getBinRange points at the object's own array and a kept pointer
   // would compare the range with itself.
   const U32 before[4] = {object->getBinRange()[0], object->getBinRange()[1], object->getBinRange()[2],
                          object->getBinRange()[3]};
   // The box moves from 9..11 to 19..21 on both axes, still within bin 0, so its refs stay as they
   // are.
   object->setTransform(translation({20, 20, 0}));
   EXPECT_TRUE(std::equal(before, before + 4, object->getBinRange()));
   EXPECT_EQ(gServerContainer.countRefsInBin(object, 0, 0), 1u);

   // Now x runs from 99 to 101, inside 64..128, so the ref moves from bin 0 to bin 1.
   object->setTransform(translation({100, 10, 0}));
   EXPECT_EQ(object->getBinRange()[0], 1u);
   EXPECT_EQ(gServerContainer.countRefsInBin(object, 0, 0), 0u);
   EXPECT_EQ(gServerContainer.countRefsInBin(object, 1, 0), 1u);
   EXPECT_EQ(find({{99, 9, -1}, {101, 11, 1}}), std::vector<SceneObject*>{object});

   // Without zones (outside a scene graph) a move does not re-file.
   gServerSceneGraph->removeObjectFromScene(object);
   // x = 300 belongs to bin 4 (256..320), but the object keeps its old ref in bin 1.
   object->setTransform(translation({300, 10, 0}));
   EXPECT_EQ(gServerContainer.countRefsInBin(object, 1, 0), 1u);
   EXPECT_EQ(gServerContainer.countRefsInBin(object, 4, 0), 0u);
}

TEST_F(SceneContainerTest, AnObjectDeletedWhileFiledLeavesTheBinsAndTheScene)
{
   // As a ghost does when its first update files it and its creation is then dropped.
   BoxObject* unregistered = new BoxObject;
   unregistered->setTransform(translation({200, 200, 0}));
   // Filing works without registration; position 200 falls in bin 3 on both axes.
   unregistered->addToScene();
   ASSERT_EQ(find({{199, 199, -1}, {201, 201, 1}}), std::vector<SceneObject*>{unregistered});
   // A plain delete, as the object was never registered. The unfiling therefore can't rely on
   // onRemove, where BoxObject normally leaves the scene; otherwise the bins would keep a pointer
   // to freed memory.
   delete unregistered;
   EXPECT_TRUE(find({{199, 199, -1}, {201, 201, 1}}).empty());
   EXPECT_EQ(gServerContainer.getFirstObject(), nullptr);
   BoxObject* later = place({200, 200, 0});
   EXPECT_EQ(find({{199, 199, -1}, {201, 201, 1}}), std::vector<SceneObject*>{later}) << "its refs were reused";
}

TEST_F(SceneContainerTest, BoxQueriesFilterByTheRealWorldBox)
{
   BoxObject* first = place({100, 100, 0});
   // 1124 is 1024 + 100, so this object shares bin 1 with first although it is far away. Only the
   // test against the real world box keeps it out of the results.
   BoxObject* far = place({1124, 100, 0});
   BoxObject* other = place({102, 100, 0}, {-1, -1, -1}, {1, 1, 1}, 0x4);
   EXPECT_EQ(gServerContainer.countRefsInBin(far, 1, 1), 1u);
   EXPECT_EQ(gServerContainer.countRefsInBin(first, 1, 1), 1u);
   // The query ends at x = 100.5, short of other, whose box starts at 101.
   EXPECT_EQ(find({{99, 99, -1}, {100.5f, 101, 1}}), std::vector<SceneObject*>{first});
   EXPECT_EQ(find({{99, 99, -1}, {103, 101, 1}}, 0x4), std::vector<SceneObject*>{other});

   // Objects with collision disabled are left out of queries until it is enabled again.
   first->disableCollision();
   EXPECT_TRUE(find({{99, 99, -1}, {100.5f, 101, 1}}).empty());
   first->enableCollision();
   // Touching boxes meet (closed intervals).
   EXPECT_EQ(find({{101, 99, -1}, {101, 101, 1}}).size(), 2u);
}

TEST_F(SceneContainerTest, CastRayTable)
{
   // All boxes reach 1 unit from their centre, so near has faces at x = 9 and 11, behind at 19 and
   // 21, and column has its underside at z = 49. A ray that starts inside a box doesn't hit that
   // box and goes on to the next. In the long cast the ray reaches x = 9 after 509 of 1000 units,
   // where y = -1 + 2 * 0.509 = 0.018.
   BoxObject* near = place({10, 0, 0});
   BoxObject* behind = place({20, 0, 0});
   BoxObject* flat = place({0, 30, 0});
   flat->setScale({1, 0, 1});
   BoxObject* column = place({0, 0, 50});
   struct Case
   {
      const char* name;
      Point3F start, end;
      SceneObject* object;
      Point3F point;
      Point3F normal;
   } cases[] = {
      {"nearest of two", {0, 0, 0}, {30, 0, 0}, near, {9, 0, 0}, {-1, 0, 0}},
      {"from the far side", {30, 0, 0}, {0, 0, 0}, behind, {21, 0, 0}, {1, 0, 0}},
      {"miss", {0, 5, 0}, {30, 5, 0}, nullptr, {}, {}},
      {"starting inside the first", {10, 0, 0}, {30, 0, 0}, behind, {19, 0, 0}, {-1, 0, 0}},
      {"zero scale is skipped", {-5, 30, 0}, {5, 30, 0}, nullptr, {}, {}},
      {"straight up in one bin", {0, 0, 0}, {0, 0, 100}, column, {0, 0, 49}, {0, 0, -1}},
      {"across many bins", {-500, -1, 0}, {500, 1, 0}, near, {9, 0.018f, 0}, {-1, 0, 0}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      SceneRayInfo info;
      // A marker value: a miss must leave the caller's info untouched.
      info.t = -7;
      const bool hit = gServerContainer.castRay(c.start, c.end, 0xFFFFFFFF, &info);
      ASSERT_EQ(hit, c.object != nullptr);
      if (!hit)
      {
         EXPECT_EQ(info.t, -7.0f);
         continue;
      }
      EXPECT_EQ(info.object, c.object);
      EXPECT_NEAR(info.point.x, c.point.x, 1e-3f);
      EXPECT_NEAR(info.point.y, c.point.y, 1e-3f);
      EXPECT_NEAR(info.point.z, c.point.z, 1e-3f);
      EXPECT_NEAR(info.normal.x, c.normal.x, 1e-5f);
      EXPECT_NEAR(info.normal.y, c.normal.y, 1e-5f);
      EXPECT_NEAR(info.normal.z, c.normal.z, 1e-5f);
   }
}

TEST_F(SceneContainerTest, ARotatedObjectsNormalIsTurnedOnce)
{
   BoxObject* object = place({0, 0, 0});
   Matrix4F turned;
   AngleAxisF quarter;
   quarter.axis = {0, 0, 1};
   quarter.angle = F32(M_PI / 2);
   quarter.toMatrix(turned);
   turned.setPosition({10, 0, 0});
   object->setTransform(turned);
   SceneRayInfo info;
   ASSERT_TRUE(gServerContainer.castRay({0, 0, 0}, {20, 0, 0}, 0xFFFFFFFF, &info));
   // After a quarter turn the face that meets the ray is one of the box's own y faces. Turning its
   // normal once gives -x; turning it a second time would put it back on the y axis.
   EXPECT_NEAR(info.normal.x, -1, 1e-5f);
   EXPECT_NEAR(info.normal.y, 0, 1e-5f);
   EXPECT_NEAR(info.point.x, 9, 1e-4f);
}

TEST_F(SceneContainerTest, RadiusSearchesAreSortedAndSkipDeletedObjects)
{
   BoxObject* far = place({8, 0, 0});
   BoxObject* nearest = place({2, 0, 0});
   BoxObject* middle = place({0, 5, 0});
   // Outside the radius of 10, so it isn't counted.
   place({40, 0, 0});
   call("initContainerRadiusSearch", {"0 0 0", "10", "1"});
   EXPECT_EQ(gServerContainer.getSearchResultCount(), 3u);
   EXPECT_EQ(call("containerSearchNext"), nearest->getIdString());
   EXPECT_EQ(call("containerSearchCurrDist"), "2");
   // This distance takes the object's size into account: 2 becomes 0 here, and 8 becomes 6 for the
   // far box below.
   EXPECT_EQ(call("containerSearchCurrRadiusDist"), "0");
   // Deleted after the search has collected it, so the next step must pass over it and not return
   // a dead object.
   middle->deleteObject();
   EXPECT_EQ(call("containerSearchNext"), far->getIdString());
   EXPECT_EQ(call("containerSearchCurrDist"), "8");
   EXPECT_EQ(call("containerSearchCurrRadiusDist"), "6");
   EXPECT_EQ(call("containerSearchNext"), "0");
   EXPECT_EQ(call("containerSearchCurrDist"), "0");
   // Stepping past the end stays at the end and keeps returning 0.
   EXPECT_EQ(call("containerSearchNext"), "0");
}

TEST_F(SceneContainerTest, BoxEmptyAsksTheObjectsForPolygons)
{
   place({10, 0, 0});
   // The solid box spans 9..11 on x. Around 12.5 a radius of 1 starts at 11.5 and misses it, while
   // 2 starts at 10.5 and takes in the face at 11. In the last case the y radius of 3 reaches from
   // 0 to 6 and so meets the face at y = 1, which 0.5 would not.
   struct Case
   {
      const char* mask;
      const char* centre;
      const char* radii[3];
      const char* empty;
   } cases[] = {
      // Inside the solid box: no face reaches in.
      {"1", "10 0 0", {"0.5", nullptr, nullptr}, "1"},
      {"1", "12.5 0 0", {"1", nullptr, nullptr}, "1"},
      {"1", "12.5 0 0", {"2", nullptr, nullptr}, "0"},
      {"2", "10 0 0", {"5", nullptr, nullptr}, "1"},
      {"1", "10 3 0", {"0.5", "3", "0.5"}, "0"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(std::string(c.centre) + " " + c.radii[0]);
      // A null second radius means the short form of the call, where one radius serves all three
      // axes.
      const std::string empty = c.radii[1]
                                   ? call("containerBoxEmpty", {c.mask, c.centre, c.radii[0], c.radii[1], c.radii[2]})
                                   : call("containerBoxEmpty", {c.mask, c.centre, c.radii[0]});
      EXPECT_EQ(empty, c.empty);
   }
}

TEST_F(SceneContainerTest, ContainerRayCastAndItsExemptObject)
{
   BoxObject* near = place({10, 0, 0});
   BoxObject* behind = place({20, 0, 0});
   EXPECT_EQ(call("containerRayCast", {"0 5 0", "30 5 0", "1"}), "0");
   const std::string hitNear = call("containerRayCast", {"0 0 0", "30 0 0", "1"});
   EXPECT_EQ(hitNear, std::string(near->getIdString()) + " 9 0 0 -1 0 0");
   // The optional fourth argument exempts near, so the ray passes through it and stops at behind.
   const std::string hitBehind = call("containerRayCast", {"0 0 0", "30 0 0", "1", near->getIdString()});
   EXPECT_EQ(hitBehind, std::string(behind->getIdString()) + " 19 0 0 -1 0 0");
   // The exemption must be over when the call returns: a collision count left above 0 would hide
   // the object from later casts.
   EXPECT_EQ(near->getCollisionCount(), 0u);
   EXPECT_EQ(call("containerRayCast", {"0 0 0", "30 0 0", "2"}), "0");
}
} // namespace
