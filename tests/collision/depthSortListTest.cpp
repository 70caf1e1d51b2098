// The depth-sorted poly list: what enters it, the front-to-back order with
// its splits, and the partition of an outline over the receivers.
#include <algorithm>
#include <random>
#include <vector>

#include "collision/collisionTestSupport.h"
#include "collision/depthSortList.h"
#include "console/console.h"
#include "dgl/glRecorder.h"
#include "support/testSupport.h"

namespace
{
/// A list seeing the box |x| <= 10, 0 <= y <= 20, |z| <= 10 from the origin.
struct ViewedList
{
   DepthSortList list;
   // The extents are full sizes: x and z are centred on the viewer and y starts at it, so {4, 10,
   // 6} sees x within 2, y from 0 to 10 and z within 3. The identity transform leaves added points
   // where they are given.
   explicit ViewedList(const Point3F& extents = {20, 20, 20}, const Matrix4F& view = {})
   {
      list.clear();
      list.set(view, extents);
      const Matrix4F identity;
      list.setTransform(&identity, {1, 1, 1});
   }
};

/// A quad at depth y facing the viewer over [x0, x1] x [z0, z1] (clockwise
/// in x-z, so its plane normal is (0, -1, 0)).
void addQuad(AbstractPolyList& list, F32 y, F32 x0, F32 x1, F32 z0, F32 z1)
{
   emitPolygon(list, {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
}

/// A polygon with exactly the given plane (no normalisation on the way).
void addWithPlane(DepthSortList& list, const std::vector<Point3F>& points, const PlaneF& plane)
{
   std::vector<U32> indices;
   for (const Point3F& p : points)
      indices.push_back(list.addPoint(p));
   list.begin(0, 0);
   for (U32 i : indices)
      list.vertex(i);
   list.planeF(plane);
   // Writes the plane again, straight into the polygon begun above, in case planeF altered it.
   // This has to happen before end, because a polygon refused there is no longer the last one in
   // the list.
   list.mPolyList.last().plane = plane;
   list.end();
}

/// The x-z box of an output piece and whether all its points lie at depth y.
struct PieceBox
{
   // The bounds start inside out, so the first vertex sets all four.
   F32 xMin = 1e9f, xMax = -1e9f, zMin = 1e9f, zMax = -1e9f;
   bool allAtDepth = true;
};

// The vertices of a piece are a run of consecutive points from vertexStart on, with no index list
// in between. A single vertex off the depth y by 1e-4 or more turns allAtDepth false for good.
PieceBox boxOf(const ClippedPolyList::Poly& piece, const DynamicArray<Point3F>& points, F32 y)
{
   PieceBox box;
   for (U32 k = 0; k < piece.vertexCount; k++)
   {
      const Point3F& p = points[piece.vertexStart + k];
      box.xMin = std::min(box.xMin, p.x);
      box.xMax = std::max(box.xMax, p.x);
      box.zMin = std::min(box.zMin, p.z);
      box.zMax = std::max(box.zMax, p.z);
      box.allAtDepth = box.allAtDepth && std::fabs(p.y - y) < 1e-4f;
   }
   return box;
}

/// The square [x0, x1] x [z0, z1] at y = 0 in list space.
std::vector<Point3F> square(F32 x0, F32 x1, F32 z0, F32 z1)
{
   // The corners run in the same order as those of addQuad.
   return {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
}
} // namespace

TEST(DepthSortListTest, OnlyPolygonsFacingTheViewerInsideTheBoxEnter)
{
   // The z parts that bring the normals to length 1: 0.05 squared plus c5 squared is 1. The limit
   // for facing the viewer is thus tested between 0.05 and 0.06.
   const F32 c5 = std::sqrt(1 - 0.05f * 0.05f), c6 = std::sqrt(1 - 0.06f * 0.06f);
   struct Case
   {
      const char* what;
      PlaneF plane;
      std::vector<Point3F> points;
      U32 kept;
   };
   // Each d puts the plane through the polygon's depth: for the first row -0.05 * 5 + 0.25 = 0.
   // The first two rows differ in the plane alone, so the normal decides between them.
   const Case cases[] = {
      {"normal y -0.05 is edge-on", {0, -0.05f, c5, 0.25f}, {{-15, 5, -0.1f}, {-15, 5, 0.1f}, {15, 5, 0.1f}, {15, 5, -0.1f}}, 0},
      {"normal y -0.06 faces the viewer", {0, -0.06f, c6, 0.3f}, {{-15, 5, -0.1f}, {-15, 5, 0.1f}, {15, 5, 0.1f}, {15, 5, -0.1f}}, 1},
      {"wholly in front of the viewer (y < 0)", {0, -1, 0, -1}, {{-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, -1, -1}}, 0},
      {"wholly beyond the box (y > 20)", {0, -1, 0, 25}, {{-1, 25, -1}, {-1, 25, 1}, {1, 25, 1}, {1, 25, -1}}, 0},
   };
   for (const Case& c : cases)
   {
      ViewedList v;
      addWithPlane(v.list, c.points, c.plane);
      // Polygons, extents and order must stay equally long, also when a polygon is refused.
      EXPECT_EQ(v.list.mPolyList.size(), c.kept) << c.what;
      EXPECT_EQ(v.list.getExtents().size(), c.kept) << c.what;
      EXPECT_EQ(v.list.getSortedOrder().size(), c.kept) << c.what;
      if (c.kept)
      {
         // Clipped to the box's sides.
         EXPECT_FLOAT_EQ(v.list.getExtents()[0].xMin, -10) << c.what;
         // The points reach from -15 to 15, so these extents must have been taken after the
         // clipping.
         EXPECT_FLOAT_EQ(v.list.getExtents()[0].xMax, 10) << c.what;
      }
   }
}

TEST(DepthSortListTest, SortingPutsTheNearerQuadFirstWhateverTheOrderAdded)
{
   ViewedList v;
   // The farther quad is added first and gets index 0. The sorted order holds indices into
   // mPolyList, so the nearer quad shows up as 1 at the front.
   addQuad(v.list, 3, -2, 2, -2, 2);
   addQuad(v.list, 1, -1, 1, -1, 1);
   v.list.sortPolys();
   ASSERT_EQ(v.list.getSortedOrder().size(), 2u);
   EXPECT_EQ(v.list.getSortedOrder()[0], 1u);
   EXPECT_EQ(v.list.getSortedOrder()[1], 0u);
   // The quads lie at separate depths, so reordering is enough and nothing has to be cut.
   EXPECT_EQ(v.list.getSplitCount(), 0u);
}

TEST(DepthSortListTest, APiercingPairIsSplitAndACoplanarCopyIsNot)
{
   {
      ViewedList v;
      addQuad(v.list, 5, -2, 2, -2, 2);
      // Tilted: y runs from 3 at z = -2 to 7 at z = 2, through the first quad.
      emitPolygon(v.list, {{-1, 3, -2}, {-1, 7, 2}, {1, 7, 2}, {1, 3, -2}});
      // Both must have entered, otherwise there is no pair to split.
      ASSERT_EQ(v.list.mPolyList.size(), 2u);
      v.list.sortPolys();
      // The second polygon follows y = 5 + z and crosses the first at z = 0, so no order of the
      // two whole polygons is right and one has to be cut.
      EXPECT_GT(v.list.mPolyList.size(), 2u);
      EXPECT_GE(v.list.getSplitCount(), 1u);
      // The pieces made by a split need their own places in the order and in the extents.
      EXPECT_EQ(v.list.getSortedOrder().size(), v.list.mPolyList.size());
      EXPECT_EQ(v.list.getExtents().size(), v.list.mPolyList.size());
   }
   {
      // Two equal quads at one depth hide nothing of each other, so cutting them would gain
      // nothing.
      ViewedList v;
      addQuad(v.list, 5, -2, 2, -2, 2);
      addQuad(v.list, 5, -2, 2, -2, 2);
      v.list.sortPolys();
      EXPECT_EQ(v.list.mPolyList.size(), 2u);
      EXPECT_EQ(v.list.getSplitCount(), 0u);
   }
}

TEST(DepthSortListTest, SortingAPolygonSoupEndsWithinTheSplitBound)
{
   // A fixed seed gives the same numbers in each run. The ranges stay inside the viewed box, so no
   // triangle is lost to clipping.
   std::mt19937 random(7);
   std::uniform_real_distribution<F32> coordinate(-8, 8), depth(1, 19);
   ViewedList v;
   U32 added = 0;
   for (int i = 0; i < 60; i++)
   {
      const Point3F a{coordinate(random), depth(random), coordinate(random)};
      const Point3F b{coordinate(random), depth(random), coordinate(random)};
      const Point3F c{coordinate(random), depth(random), coordinate(random)};
      const U32 before = v.list.mPolyList.size();
      emitPolygon(v.list, {a, b, c});
      // A triangle turned away from the viewer is refused. Added again with its points reversed it
      // faces the viewer, unless it is nearly edge-on and refused both ways, which is why the
      // count below may fall short of 60.
      if (v.list.mPolyList.size() == before)
         emitPolygon(v.list, {c, b, a});
      added += v.list.mPolyList.size() - before;
   }
   // Makes sure the soup is large enough to put the bound under strain.
   ASSERT_GT(added, 50u);
   // Unbounded, this soup splits about seven times per polygon.
   v.list.sortPolys();
   // The bound grows with the polygons that entered, not with the pieces, so added is counted
   // before sorting.
   EXPECT_LE(v.list.getSplitCount(), DepthSortList::SplitsPerPolygon * added + DepthSortList::SplitAllowance);
   EXPECT_EQ(v.list.getSortedOrder().size(), v.list.mPolyList.size());
   // Every polygon is in the order exactly once.
   std::vector<U32> order(v.list.getSortedOrder().begin(), v.list.getSortedOrder().end());
   // Once sorted, the indices must read 0, 1, 2 and so on; a missing or doubled one shows up as
   // the first mismatch.
   std::sort(order.begin(), order.end());
   for (U32 i = 0; i < order.size(); i++)
      EXPECT_EQ(order[i], i);
}

TEST(DepthSortListTest, PartitionCutsTheOutlineOverTheReceivers)
{
   struct Case
   {
      const char* what;
      std::vector<Point3F> outline;
      U32 pieces;
   };
   // The first square covers 0 to 2 on both axes and the quad -1 to 1, so the shared part is 0 to
   // 1 on both. The second begins at 5 and misses the quad.
   const Case cases[] = {
      {"a square over the quad's corner", square(0, 2, 0, 2), 1},
      {"a square outside every receiver", square(5, 6, 5, 6), 0},
   };
   for (const Case& c : cases)
   {
      ViewedList v;
      addQuad(v.list, 5, -1, 1, -1, 1);
      DynamicArray<ClippedPolyList::Poly> pieces;
      DynamicArray<Point3F> points;
      v.list.partition(c.outline.data(), U32(c.outline.size()), pieces, points);
      ASSERT_EQ(pieces.size(), c.pieces) << c.what;
      if (!c.pieces)
      {
         EXPECT_EQ(points.size(), 0u) << c.what;
         continue;
      }
      EXPECT_EQ(pieces[0].vertexStart, 0u);
      EXPECT_GE(pieces[0].vertexCount, 3u);
      EXPECT_EQ(points.size(), pieces[0].vertexCount);
      // The outline lies at y = 0 but the piece must lie at 5: it is carried along y onto the
      // receiver.
      const PieceBox box = boxOf(pieces[0], points, 5);
      EXPECT_NEAR(box.xMin, 0, 1e-5f);
      EXPECT_NEAR(box.xMax, 1, 1e-5f);
      EXPECT_NEAR(box.zMin, 0, 1e-5f);
      EXPECT_NEAR(box.zMax, 1, 1e-5f);
      EXPECT_TRUE(box.allAtDepth);
   }
}

TEST(DepthSortListTest, PartitionOfAnEmptyListAppendsNothing)
{
   ViewedList v;
   DynamicArray<ClippedPolyList::Poly> pieces;
   DynamicArray<Point3F> points;
   // The outputs already hold something, which shows that partition adds to them and does not
   // clear them.
   pieces.increment();
   points.push_back({7, 7, 7});
   const std::vector<Point3F> outline = square(-1, 1, -1, 1);
   v.list.partition(outline.data(), 4, pieces, points);
   EXPECT_EQ(pieces.size(), 1u);
   ASSERT_EQ(points.size(), 1u);
   EXPECT_TRUE(points[0] == (Point3F{7, 7, 7}));
}

TEST(DepthSortListTest, OccludingReceiversHideWhatLiesBehindThem)
{
   for (bool occluding : {true, false})
   {
      ViewedList v;
      // The flag is static and is read for polygons as they are added, so it is set before the
      // quads. It goes back to true ahead of the checks, so that a failing ASSERT cannot leave it
      // changed for later tests.
      ClippedPolyList::newPolyFlag = occluding;
      addQuad(v.list, 4, -3, 3, -3, 3);
      addQuad(v.list, 2, -3, 3, -3, 3);
      ClippedPolyList::newPolyFlag = true;
      DynamicArray<ClippedPolyList::Poly> pieces;
      DynamicArray<Point3F> points;
      const std::vector<Point3F> outline = square(-1, 1, -1, 1);
      v.list.partition(outline.data(), 4, pieces, points);
      // The nearer quad always receives; the farther one only when nothing hides it.
      ASSERT_EQ(pieces.size(), occluding ? 1u : 2u);
      EXPECT_TRUE(boxOf(pieces[0], points, 2).allAtDepth);
      if (!occluding)
         EXPECT_TRUE(boxOf(pieces[1], points, 4).allAtDepth);
   }
}

TEST(DepthSortListTest, QueryHookAnswersTheInverseTransformAndTheViewingBox)
{
   Matrix4F view;
   view.setPosition({1, 2, 3});
   // Half of 4 and of 6 give the sides at 2 and 3, while y runs from 0 to the full 10. The view
   // only moves by (1, 2, 3), so its inverse moves by the negative.
   ViewedList v({4, 10, 6}, view);
   Matrix4F inverse;
   Box3F box;
   EXPECT_TRUE(v.list.queryHook(&inverse, &box));
   EXPECT_TRUE(pointNear(box.min, {-2, 0, -3}));
   EXPECT_TRUE(pointNear(box.max, {2, 10, 3}));
   EXPECT_TRUE(pointNear(inverse.getPosition(), {-1, -2, -3}));
   // The base list answers false.
   ClippedPolyList plain;
   EXPECT_FALSE(plain.queryHook(&inverse, &box));
}

TEST(DepthSortListTest, ClearEmptiesTheListButKeepsTheView)
{
   ViewedList v({4, 10, 6});
   addQuad(v.list, 5, -1, 1, -1, 1);
   v.list.sortPolys();
   v.list.clear();
   EXPECT_TRUE(v.list.mPolyList.empty());
   EXPECT_TRUE(v.list.getExtents().empty());
   EXPECT_TRUE(v.list.getSortedOrder().empty());
   // The six planes are the sides of the viewing box. They belong to the view, so clear must leave
   // them for the polygons added next.
   EXPECT_EQ(v.list.mPlaneList.size(), 6u);
   EXPECT_TRUE(pointNear(v.list.getHalfExtents(), {2, 5, 3}));
}

TEST(DepthSortListTest, TheDebugDrawingShowsTheSortedPolygonsAndTheBox)
{
   testSupport::startConsole();
   // Has to be alive before render, as the checks below read the calls it records.
   ScopedGLRecorder recorder;
   ViewedList v;
   addQuad(v.list, 3, -2, 2, -2, 2);
   addQuad(v.list, 1, -1, 1, -1, 1);
   v.list.sortPolys();
   // With $only empty both polygons are drawn, with "1" a single one.
   for (const char* only : {"", "1"})
   {
      Con::setVariable("$only", only);
      // Drops the calls of the previous round, so the counts belong to one render.
      GLRecorder::clear();
      v.list.render();
      const std::vector<GLCall> polygons = GLRecorder::callsTo("glDrawElements");
      ASSERT_EQ(polygons.size(), only[0] ? 1u : 2u) << only;
      EXPECT_EQ(polygons[0].enumArg(0), GLenum(GL_POLYGON));
      EXPECT_EQ(GLRecorder::count("glBegin"), 6u) << "the box's six faces";
      // Each saved attribute state must be restored, or the drawing would leak its state into what
      // is drawn next.
      EXPECT_EQ(GLRecorder::count("glPushAttrib"), GLRecorder::count("glPopAttrib"));
   }
   // Console variables outlast the test, so the filter is emptied again.
   Con::setVariable("$only", "");
}
