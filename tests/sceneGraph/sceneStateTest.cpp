// The scene state's fog model and box tests, the plane-sorted tree, image
// blocks made again from their free list, the clip utilities and the detail
// manager: pure CPU.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dgl/glRecorder.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sgUtil.h"
#include "sceneGraphTestSupport.h"

using namespace sceneGraphTest;

namespace
{
// The setup holds a pointer into volumes, not a copy. A braced list passed here lives only until
// the end of the statement that constructs the SceneState, so the state has to take what it needs
// in its constructor.
SceneStateSetup fogSetup(F32 cameraHeight, F32 fogDistance, F32 visibleDistance, const std::vector<FogVolume>& volumes)
{
   SceneStateSetup setup;
   setup.zoneCount = 1;
   setup.left = setup.bottom = -1;
   setup.right = setup.top = 1;
   setup.farDistance = visibleDistance;
   setup.cameraPosition = {0, 0, cameraHeight};
   setup.fogDistance = fogDistance;
   setup.visibleDistance = visibleDistance;
   setup.fogVolumeCount = U32(volumes.size());
   setup.fogVolumes = volumes.data();
   return setup;
}

// With a visible distance of 1 the percentage serves directly as the band's density per unit of
// path: BandsFromTheVolumes passes 0.01 and reads back 0.01.
FogVolume volume(F32 minHeight, F32 maxHeight, F32 density)
{
   FogVolume v;
   v.minHeight = minHeight;
   v.maxHeight = maxHeight;
   v.percentage = density;
   v.visibleDistance = 1;
   return v;
}

TEST(SceneStateFog, HazeBetweenTheFogAndTheVisibleDistance)
{
   SceneState equal(fogSetup(0, 300, 300, {}));
   // Both distances are 300, so 1 / (visible - fog) would divide by zero; a finite scale of 1000
   // is expected instead.
   EXPECT_EQ(equal.getFogScale(), 1000.0f);

   SceneState state(fogSetup(0, 250, 5000, {}));
   EXPECT_FLOAT_EQ(state.getFogScale(), 1.0f / 4750);
   // The haze follows 1 - (1 - t) squared, with t = (distance - 250) / 4750. Halfway, t = 0.5
   // gives 0.75, and t = 0.1 gives 0.19. It is 0 up to the fog distance and stays 1 from the
   // visible distance on.
   struct Case
   {
      F32 distance;
      F32 expected;
   } cases[] = {
      {0, 0},
      {250, 0},
      {250 + 4750 * 0.5f, 1 - 0.25f},
      {250 + 4750 * 0.1f, 1 - 0.81f},
      {5000, 1},
      {5000.5f, 1},
      {1e9f, 1},
   };
   for (const Case& c : cases)
      EXPECT_NEAR(state.getFogAmount(c.distance, 0), c.expected, 1e-5f) << c.distance;
}

TEST(SceneStateFog, BandsFromTheVolumes)
{
   // One volume from 0 to 10, the camera at 20: nothing above, a clear gap
   // then the fog below.
   const std::vector<FogVolume> one = {volume(0, 10, 0.01f)};
   // Bands are listed outward from the camera with their thickness, not their altitude: from 20
   // down to 10 is a clear band of 10, and from 10 down to 0 a fog band of 10.
   SceneState above(fogSetup(20, 5000, 5000, one));
   EXPECT_TRUE(above.getUpwardBands().empty());
   ASSERT_EQ(above.getDownwardBands().size(), 2u);
   EXPECT_FALSE(above.getDownwardBands()[0].isFog);
   EXPECT_EQ(above.getDownwardBands()[0].height, 10.0f);
   EXPECT_TRUE(above.getDownwardBands()[1].isFog);
   EXPECT_EQ(above.getDownwardBands()[1].height, 10.0f);
   EXPECT_EQ(above.getDownwardBands()[1].density, 0.01f);
   // Down to the ground 40 away: half the path crosses the gap, half the fog.
   EXPECT_FLOAT_EQ(above.getFogAmount(40, -20), 20 * 0.01f);

   // Inside the volume at height 5: fog both ways; a level point adds distance x density.
   SceneState inside(fogSetup(5, 5000, 5000, {volume(0, 10, 0.001f)}));
   // The camera splits the volume it stands in: 10 - 5 = 5 units of fog lie above it and 5 below.
   ASSERT_EQ(inside.getUpwardBands().size(), 1u);
   EXPECT_EQ(inside.getUpwardBands()[0].height, 5.0f);
   ASSERT_EQ(inside.getDownwardBands().size(), 1u);
   EXPECT_FLOAT_EQ(inside.getFogAmount(100, 0), 100 * 0.001f);
   // A rise of 2 ends at height 7, still inside the volume, so the whole path of 100 counts just
   // as it does for the level point.
   EXPECT_FLOAT_EQ(inside.getFogAmount(100, 2), 100 * 0.001f);
   // The band product alone would be 10000 x 0.001 = 10, but a fog amount never passes 1 here.
   EXPECT_FLOAT_EQ(inside.getFogAmount(10000, 0), 1.0f) << "clamped";
}

TEST(SceneStateFog, BoxFogVisibility)
{
   // Density 1 fills the fog within one unit of path, while 0.01 needs a hundred, so the same
   // geometry can give opposite answers.
   const std::vector<FogVolume> dense = {volume(0, 10, 1)};
   const std::vector<FogVolume> thin = {volume(0, 10, 0.01f)};
   const std::vector<FogVolume> gapAbove = {volume(0, 10, 1), volume(30, 40, 1)};
   // A box is hidden once the fog on the way to it is full. For the camera at 5 and a box around
   // its height, distance 50 gives 50 x 1, far past full, while distance 0.5 gives only 0.5 and
   // the box stays visible.
   struct Case
   {
      const char* what;
      const std::vector<FogVolume>* volumes;
      F32 cameraHeight, distance, top, bottom;
      bool visible;
   } cases[] = {
      {"no bands", nullptr, 20, 50, 5, 0, true},
      {"above, box within the clear gap", &dense, 20, 50, 15, 12, true},
      {"above, box deep in dense fog", &dense, 20, 50, 5, 0, false},
      {"below, dense fog between", &dense, 5, 50, 25, 20, false},
      {"below, thin fog between", &thin, 5, 50, 25, 20, true},
      {"straddling, clear band above", &gapAbove, 20, 50, 25, 15, true},
      {"straddling, dense fog both ways", &dense, 5, 50, 8, 2, false},
      {"straddling, dense fog but close", &dense, 5, 0.5f, 8, 2, true},
   };
   for (const Case& c : cases)
   {
      // A named const vector, so that the conditional below yields a reference to one of two
      // lasting vectors and not a temporary copy; the pointer fogSetup stores then stays valid as
      // long as the state.
      const std::vector<FogVolume> none;
      SceneState state(fogSetup(c.cameraHeight, 5000, 5000, c.volumes ? *c.volumes : none));
      EXPECT_EQ(state.isBoxFogVisible(c.distance, c.top, c.bottom), c.visible) << c.what;
   }
}

// ---- the plane-sorted tree -----------------------------------------------------------------

TEST(SceneStateImages, PlaneSortedTreeDrawsFarSideFirst)
{
   ScopedGLRecorder recorder;
   // This test has no fixture to empty the shared log, so entries left by an earlier test would
   // break the exact comparison below.
   sceneLog().clear();
   SceneStateSetup setup = fogSetup(0, 250, 5000, {});
   SceneState state(setup);
   // The objects never join a scene; they only own the images and log the draws. A lies on the
   // camera's side of y = 20 and B beyond it.
   LoggingObject a("A", {-5, 10, 0}), b("B", {5, 30, 0}), p("P", {0, 20, 0}), q("Q", {0, 20, 0});

   // The images are made with new and handed over: the scene state deletes them. The owner value
   // is left alone, so every draw logs index 0.
   const auto image = [](LoggingObject& owner, S32 sortType) {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = &owner;
      image->isTranslucent = true;
      image->sortType = sortType;
      return image;
   };
   // P: the plane y = 20 (front: y > 20); Q: x = 0, spanning y 10 to 30, straddles P.
   SceneRenderImage* planeP = image(p, SceneRenderImage::ImagePlaneSorted);
   // A point's side is the sign of y - 20: B gives 30 - 20 = 10 and is in front, A gives 10 - 20 =
   // -10 and is behind.
   planeP->plane = {0, 1, 0, -20};
   planeP->poly[0] = {-1, 20, 0}, planeP->poly[1] = {1, 20, 0}, planeP->poly[2] = {1, 20, 1}, planeP->poly[3] = {-1, 20, 1};
   SceneRenderImage* planeQ = image(q, SceneRenderImage::ImagePlaneSorted);
   planeQ->plane = {1, 0, 0, 0};
   planeQ->poly[0] = {0, 10, 0}, planeQ->poly[1] = {0, 30, 0}, planeQ->poly[2] = {0, 30, 1}, planeQ->poly[3] = {0, 10, 1};
   SceneRenderImage* pointA = image(a, SceneRenderImage::ImagePointSorted);
   pointA->poly[0] = a.getPosition();
   SceneRenderImage* pointB = image(b, SceneRenderImage::ImagePointSorted);
   pointB->poly[0] = b.getPosition();
   // P goes in first and becomes the root. Q then reaches both of its sides, so the tree holds Q
   // twice.
   for (SceneRenderImage* i : {planeP, planeQ, pointA, pointB})
      state.insertRenderImage(i);

   state.renderCurrentImages();
   // The camera at y = 0 is behind P, so P's front side is the far one and is drawn first: Q and
   // B, then P itself, then A. Q appears once in the log although both sides hold it.
   EXPECT_EQ(sceneLog(), (std::vector<std::string>{"draw Q.0", "draw B.0", "draw P.0", "draw A.0"}));
   // One root, its two children and two more under each child: 1 + 2 + 4 = 7.
   EXPECT_EQ(state.getSortTree().size(), 7u) << "root, two leaves, two leaves under each copy of Q";
}

TEST(SceneStateImages, ADeletedPlainImageIsMadeAgainFromItsBlock)
{
   // Each frame's images are deleted by the next: they are not allocated again.
   SceneRenderImage* first = new SceneRenderImage;
   // A value other than the default, so a reused block that was not constructed again would show
   // it.
   first->sortType = SceneRenderImage::ImagePointSorted;
   // The address is kept apart, since first itself may not be used after the delete.
   void* const block = first;
   delete first;
   SceneRenderImage* again = new SceneRenderImage;
   EXPECT_EQ(static_cast<void*>(again), block);
   EXPECT_EQ(again->sortType, SceneRenderImage::ImageOpaque) << "made fresh";
   delete again;
}

namespace
{
/// An image with its own data, as the shapes' mounted-image and shadow images are.
struct BiggerImage : SceneRenderImage
{
   // This array hides the plane of the base class. What matters is its 16 bytes, which make the
   // image larger than a plain one and so put it in another block size.
   F32 plane[4] = {1, 2, 3, 4};
};
/// One larger than any kept block.
struct HugeImage : SceneRenderImage
{
   U8 bytes[1024] = {};
};
} // namespace

// The bigger image is deleted first and the plain one last. A single last-in, first-out list would
// then hand the plain block to the next bigger image, which is too small for it.
TEST(SceneStateImages, ImagesOfEverySizeAreMadeAgainFromBlocksOfTheirOwnSize)
{
   BiggerImage* bigger = new BiggerImage;
   SceneRenderImage* plain = new SceneRenderImage;
   void* const biggerBlock = bigger;
   void* const plainBlock = plain;
   bigger->plane[0] = 9;
   delete bigger;
   delete plain;
   // Each size takes back its own block, whatever was given back last.
   BiggerImage* biggerAgain = new BiggerImage;
   SceneRenderImage* plainAgain = new SceneRenderImage;
   EXPECT_EQ(static_cast<void*>(biggerAgain), biggerBlock);
   EXPECT_EQ(static_cast<void*>(plainAgain), plainBlock);
   // The 9 written before the delete must be gone: the memory is reused, but the constructor runs
   // again and restores 1.
   EXPECT_EQ(biggerAgain->plane[0], 1) << "made fresh";
   // Deleted through the base, as the scene state deletes its images.
   SceneRenderImage* asBase = biggerAgain;
   // The static type here is the plain image, so the block's real size can only come from the
   // derived object through its virtual destructor. Filed under the plain size, the block would
   // not come back for the next BiggerImage.
   delete asBase;
   delete plainAgain;
   BiggerImage* third = new BiggerImage;
   EXPECT_EQ(static_cast<void*>(third), biggerBlock);
   delete third;

   // An image too big for the lists comes from the heap and goes back to it.
   HugeImage* huge = new HugeImage;
   // Touches the last byte, so the block must really be as large as the type.
   huge->bytes[1023] = 7;
   delete huge;
}

// ---- clip utilities ------------------------------------------------------------------------

TEST(SGUtilTest, ClipToPlane)
{
   // With normal +x and d = 0, a point's distance to the plane is simply its x, and points with
   // positive x are kept.
   const PlaneF keepPositiveX{1, 0, 0, 0};
   // Points within the tolerance count as on the plane and are kept unmoved, but only if some
   // point is truly in front; otherwise the polygon becomes empty. The output starts at the first
   // front point. An edge from x = 1 to x = -1 is cut halfway, so (1,1,0) to (-1,1,0) yields
   // (0,1,0).
   struct Case
   {
      const char* what;
      std::vector<Point3F> in;
      std::vector<Point3F> out;
   } cases[] = {
      {"all in front", {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}},
      {"starts at the first front point", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
      {"all behind", {{-1, 0, 0}, {-2, 0, 0}, {-2, 1, 0}, {-1, 1, 0}}, {}},
      {"on the plane", {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0.004f, 0, 1}}, {}},
      {"two in front, two behind", {{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}},
      {"0.004 counts as on", {{1, 0, 0}, {1, 1, 0}, {0.004f, 1, 0}, {-0.004f, 0, 0}}, {{1, 0, 0}, {1, 1, 0}, {0.004f, 1, 0}, {-0.004f, 0, 0}}},
      {"empty", {}, {}},
   };
   for (const Case& c : cases)
   {
      // Clipping works in place and can add a point, so the array has the full winding capacity
      // and not just the size of the input.
      Point3F points[SGUtil::MaxWindingPoints];
      std::copy(c.in.begin(), c.in.end(), points);
      U32 count = U32(c.in.size());
      SGUtil::clipToPlane(points, count, keepPositiveX);
      // This has to stop the test, because the loop below indexes the expected points by the
      // returned count.
      ASSERT_EQ(count, c.out.size()) << c.what;
      for (U32 i = 0; i < count; ++i)
      {
         EXPECT_NEAR(points[i].x, c.out[i].x, 1e-6f) << c.what << " " << i;
         EXPECT_NEAR(points[i].y, c.out[i].y, 1e-6f) << c.what << " " << i;
         EXPECT_NEAR(points[i].z, c.out[i].z, 1e-6f) << c.what << " " << i;
      }
   }
}

// The planes come in the order left, top, right, bottom, far. Each outside point violates exactly
// one of them: (-20,10,0) is beyond the left plane only. Points at y = 10 lie on the far plane,
// and a distance of 0 is not outside.
TEST(SGUtilTest, ViewPlanesFaceInward)
{
   PlaneF planes[5];
   const Point3F eye{0, 0, 0};
   SGUtil::buildViewPlanes(planes, eye, {-10, 10, 10}, {-10, 10, -10}, {10, 10, 10}, {10, 10, -10});
   struct Case
   {
      Point3F point;
      S32 outsidePlane; ///< -1: inside all five
   } cases[] = {
      {{0, 5, 0}, -1}, {{-20, 10, 0}, 0}, {{0, 10, 20}, 1}, {{20, 10, 0}, 2}, {{0, 10, -20}, 3}, {{0, 11, 0}, 4},
   };
   for (const Case& c : cases)
      for (S32 i = 0; i < 5; ++i)
         EXPECT_EQ(planes[i].distToPlane(c.point) < 0, i == c.outsidePlane) << i;

   // With the eye and all corners in one point no normal can be computed. Every plane then falls
   // back to the normal (0,0,1) through that point, so d = -3.
   SGUtil::buildViewPlanes(planes, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3});
   for (const PlaneF& plane : planes)
   {
      EXPECT_EQ(plane.getNormal(), (Point3F{0, 0, 1}));
      EXPECT_EQ(plane.d, -3.0f);
   }
}

// ---- the detail manager --------------------------------------------------------------------

/// Stands in for a shape instance: the detail it picks per distance.
struct FakeShape
{
   // The manager keeps its record pointer here, reached through the instanceRecord hook; it can
   // outlast the shape's claim to the record.
   DetailRecord* record = nullptr;
   F32 tooFarBeyond = 100;
   // A value no choice in the hook can produce, so an untouched shape is told apart from one set
   // to detail 0.
   S32 current = -99;
   F32 currentIntra = -1;
};
// Undoes asInstance. The cast pointer may only travel through the manager to the hooks; reading it
// as a real TSShapeInstance would be invalid.
FakeShape* fake(TSShapeInstance* instance) { return reinterpret_cast<FakeShape*>(instance); }
TSShapeInstance* asInstance(FakeShape& shape) { return reinterpret_cast<TSShapeInstance*>(&shape); }

// The hooks are one global table, so the fixture saves it, replaces three entries for each test
// and puts the saved copy back afterwards.
class DetailManagerTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      saved = detailShapeHooks();
      DetailShapeHooks& hooks = detailShapeHooks();
      // One detail step per 10 units, halving the polygons each time: distance 35 gives detail 3
      // and 1000 >> 3 = 125. Past tooFarBeyond the answer is -1, and intra and polys are left
      // unset.
      hooks.chooseInstanceDetail = [](TSShapeInstance* instance, F32 distance, F32& intra, S32& polys) {
         if (distance > fake(instance)->tooFarBeyond)
            return S32(-1);
         const S32 detail = S32(distance / 10);
         intra = 0.25f;
         polys = 1000 >> detail;
         return detail;
      };
      hooks.applyInstanceDetail = [](TSShapeInstance* instance, S32 detail, F32 intra) {
         fake(instance)->current = detail;
         fake(instance)->currentIntra = intra;
      };
      // Hands out the address of the slot, not its value, so the manager can store a record in the
      // shape.
      hooks.instanceRecord = [](TSShapeInstance* instance) { return &fake(instance)->record; };
   }
   void TearDown() override { detailShapeHooks() = saved; }

   DetailShapeHooks saved;
   DetailManager manager;
};

TEST_F(DetailManagerTest, RecordsAreKeptPerFrameAndRecycled)
{
   FakeShape first, second, distant;
   manager.beginPrep();
   EXPECT_EQ(manager.getPolyLimit(), 20000);
   manager.selectPotentialDetails(asInstance(first), 5, 1);     // detail 0: 1000 polygons
   manager.selectPotentialDetails(asInstance(second), 10, 2);   // distance 20: detail 2, 250
   manager.selectPotentialDetails(asInstance(distant), 300, 1); // too far
   manager.endPrep();
   // 1000 for the first and 250 for the second; the distant shape adds nothing and gets no record.
   EXPECT_EQ(manager.getPolyCount(), 1250);
   EXPECT_EQ(manager.getActiveRecords().size(), 2u);

   EXPECT_TRUE(manager.selectDetail(asInstance(second)));
   EXPECT_EQ(second.current, 2);
   EXPECT_EQ(second.currentIntra, 0.25f);
   EXPECT_FALSE(manager.selectDetail(asInstance(distant))) << "no record: the caller draws its fallback";

   // A frame without the first shape returns its record to the free list...
   DetailRecord* firstRecord = first.record;
   manager.beginPrep();
   manager.selectPotentialDetails(asInstance(second), 10, 1);
   manager.endPrep();
   EXPECT_EQ(manager.getActiveRecords().size(), 1u);
   ASSERT_EQ(manager.getFreeRecords().size(), 1u);
   // The shape was not registered in the latest frame, so it may not be drawn with its old record.
   EXPECT_FALSE(manager.selectDetail(asInstance(first)));

   // ...and the next shape to register takes that record.
   FakeShape newcomer;
   manager.beginPrep();
   // Registered before the second shape, so the newcomer is the one to take the only free record.
   manager.selectPotentialDetails(asInstance(newcomer), 35, 1);
   manager.selectPotentialDetails(asInstance(second), 10, 1);
   manager.endPrep();
   EXPECT_EQ(newcomer.record, firstRecord);
   EXPECT_TRUE(manager.getFreeRecords().empty());
   // The record is in use again, but by another shape, so finding a live record is not enough: its
   // owner has to match as well.
   EXPECT_FALSE(manager.selectDetail(asInstance(first))) << "the old owner's pointer no longer counts";
   EXPECT_TRUE(manager.selectDetail(asInstance(newcomer)));
   EXPECT_EQ(newcomer.current, 3);
}
} // namespace
