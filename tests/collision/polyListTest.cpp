// The poly list interface and the clipped, concrete and early-out lists.
#include "collision/clippedPolyList.h"
#include "collision/collisionTestSupport.h"
#include "collision/earlyOutPolyList.h"
#include "dgl/glRecorder.h"

namespace
{
// Walks the polygon's slice of mIndexList, from vertexStart on for vertexCount entries, and looks
// each index up in mVertexList. The result is in ring order, which the vertex list alone doesn't
// give once clipping has appended points.
std::vector<Point3F> keptPoints(const ClippedPolyList& list, U32 poly)
{
   std::vector<Point3F> points;
   const ClippedPolyList::Poly& p = list.mPolyList[poly];
   for (U32 i = 0; i < p.vertexCount; i++)
      points.push_back(list.mVertexList[list.mIndexList[p.vertexStart + i]].point);
   return points;
}

// The unit square in z = 0, counter-clockwise seen from +z; its plane faces -z.
void emitUnitSquare(AbstractPolyList& list)
{
   emitPolygon(list, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
}
} // namespace

TEST(AbstractPolyListTest, AddBoxCornerOrderKeysAndOutwardPlanes)
{
   ConcretePolyList list;
   list.addBox({{0, 0, 0}, {1, 1, 1}});
   // The second four corners don't sit above the first four in the same order: corner 4 is above
   // corner 3, and corners 5, 6 and 7 are above 0, 1 and 2.
   const Point3F corners[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                               {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
   // An ASSERT, because the loop below indexes eight vertices and must not run on a shorter list.
   ASSERT_EQ(list.mVertexList.size(), 8u);
   for (U32 i = 0; i < 8; i++)
      EXPECT_TRUE(pointNear(list.mVertexList[i], corners[i])) << i;
   ASSERT_EQ(list.mPolyList.size(), 6u);
   const Point3F centre{0.5f, 0.5f, 0.5f};
   for (U32 face = 0; face < 6; face++)
   {
      const ConcretePolyList::Poly& poly = list.mPolyList[face];
      EXPECT_EQ(poly.surfaceKey, face);
      EXPECT_EQ(poly.material, 0u);
      EXPECT_EQ(poly.vertexCount, 4u);
      // Outward: the centre lies behind every face, half a unit deep.
      EXPECT_NEAR(poly.plane.distToPlane(centre), -0.5f, 1e-6f) << face;
   }
}

TEST(AbstractPolyListTest, PlaneThroughPointsAndDegenerateFallback)
{
   // These points run counter-clockwise seen from +z, so the normal is -z. With d = 2 a point at z
   // = 2 gives -2 + 2 = 0 and lies on the plane.
   EXPECT_TRUE(planeNear(planeThroughPoints({0, 0, 2}, {1, 0, 2}, {1, 1, 2}), makePlane({0, 0, -1}, 2)));
   // Collinear and coincident points: (0, 0, 1) through b.
   EXPECT_TRUE(planeNear(planeThroughPoints({0, 0, 3}, {1, 1, 5}, {2, 2, 7}), makePlane({0, 0, 1}, -5)));
   // With b = (4, 4, 4) the fallback normal (0, 0, 1) needs d = -4 to pass through it.
   EXPECT_TRUE(planeNear(planeThroughPoints({4, 4, 4}, {4, 4, 4}, {4, 4, 4}), makePlane({0, 0, 1}, -4)));
}

TEST(AbstractPolyListTest, TransformAndScaleApplyToPointsAndPlanes)
{
   ConcretePolyList list;
   Matrix4F m;
   m.setPosition({10, 0, 0});
   // Scale comes before the matrix: x = 1 becomes 1 * 2 + 10 = 12. The other order would give (1 +
   // 10) * 2 = 22.
   list.setTransform(&m, {2, 2, 2});
   EXPECT_EQ(list.addPoint({1, 1, 1}), 0u);
   EXPECT_TRUE(pointNear(list.mVertexList[0], {12, 2, 2}));
   // The plane x = 1 in object space is x = 12 in list space.
   list.addPlane(makePlane({1, 0, 0}, -1));
   // The scale moves the plane but must not stretch its normal, which stays of unit length, so d
   // is the plain distance -12.
   EXPECT_TRUE(planeNear(list.mPolyPlaneList[0], makePlane({1, 0, 0}, -12)));
}

TEST(AbstractPolyListTest, InterestFilterWantsOnlyPlanesFacingAgainstTheNormal)
{
   ClippedPolyList list;
   list.addPlane(makePlane({0, 0, 1}, 0));
   list.addPlane(makePlane({0, 0, -1}, 0));
   // No interest normal has been set yet, so a plane is wanted whichever way it faces.
   EXPECT_TRUE(list.isInterestedInPlane(makePlane({0, 0, 1}, 0)));
   EXPECT_TRUE(list.isInterestedInPlaneIndex(0));

   list.setInterestNormal({0, 0, 1});
   // A plane is wanted when its normal's dot product with the interest normal is below zero. The
   // four cases give -1, 1, 0 and -0.8, so a perpendicular plane is refused.
   struct Case
   {
      Point3F normal;
      bool wanted;
   } cases[] = {{{0, 0, -1}, true}, {{0, 0, 1}, false}, {{1, 0, 0}, false}, {{0, 0.6f, -0.8f}, true}};
   for (const Case& c : cases)
      EXPECT_EQ(list.isInterestedInPlane(makePlane(c.normal, 3)), c.wanted) << c.normal.x << c.normal.y;
   // The index form looks up a plane stored by addPlane and applies the same test: 0 is the +z
   // plane, 1 the -z plane.
   EXPECT_FALSE(list.isInterestedInPlaneIndex(0));
   EXPECT_TRUE(list.isInterestedInPlaneIndex(1));
}

TEST(ClippedPolyListTest, NoPlanesKeepsEveryPolygonWhole)
{
   ClippedPolyList list;
   EXPECT_TRUE(list.isEmpty());
   emitUnitSquare(list);
   list.begin(3, 9); // no vertices: kept with count 0
   list.planeF(makePlane({0, 0, 1}, 0));
   list.end();
   ASSERT_EQ(list.mPolyList.size(), 2u);
   EXPECT_EQ(list.mPolyList[0].vertexCount, 4u);
   EXPECT_EQ(list.mPolyList[1].vertexCount, 0u);
   EXPECT_EQ(list.mPolyList[1].material, 3u);
   EXPECT_FALSE(list.isEmpty());
}

TEST(ClippedPolyListTest, FacingTestDropsPolygonsAlongTheNormal)
{
   // The square's plane normal is (0, 0, -1), so the dot products with mNormal are 1, -1, 0 and
   // 0.1. A positive one drops the polygon; zero keeps it, so a polygon seen edge-on survives.
   struct Case
   {
      Point3F normal;
      bool kept;
   } cases[] = {{{0, 0, -1}, false}, {{0, 0, 1}, true}, {{1, 0, 0}, true}, {{0, 0.1f, -0.1f}, false}};
   for (const Case& c : cases)
   {
      ClippedPolyList list;
      // Must be set before the square is emitted, because the facing test runs while the polygon
      // is being added and not when the list is read.
      list.mNormal = c.normal;
      emitUnitSquare(list);
      EXPECT_EQ(list.mPolyList.size(), c.kept ? 1u : 0u);
      // A dropped polygon must also take its four indices back, or the next polygon's slice would
      // follow stale entries.
      EXPECT_EQ(list.mIndexList.size(), c.kept ? 4u : 0u);
   }
}

TEST(ClippedPolyListTest, SquareClippedByOnePlaneKeepsWindingOrder)
{
   // The plane x = 0.5 facing +x crosses the square through two opposite edges.
   struct Case
   {
      // Clipping keeps what lies behind the plane, at a distance of zero or less. The first plane
      // gives x - 0.5 and keeps the left half; the second gives 0.5 - x and keeps the right half.
      PlaneF plane;
      std::vector<Point3F> expected;
   } cases[] = {
      {makePlane({1, 0, 0}, -0.5f), {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}, {0, 1, 0}}},
      {makePlane({-1, 0, 0}, 0.5f), {{0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.5f, 1, 0}}},
   };
   for (const Case& c : cases)
   {
      ClippedPolyList list;
      // Clip planes go in before the points, since addPoint works out each vertex's outside mask
      // against the planes it finds.
      ASSERT_TRUE(list.addClipPlane(c.plane));
      emitUnitSquare(list);
      ASSERT_EQ(list.mPolyList.size(), 1u);
      const std::vector<Point3F> kept = keptPoints(list, 0);
      ASSERT_EQ(kept.size(), c.expected.size());
      // Same cyclic order: find the first expected point and walk on.
      U32 offset = 0;
      // Clipping may start the ring at another corner, so the comparison is made from wherever the
      // first expected point turns up. Without a match offset stops at kept.size(), which the
      // ASSERT_LT reports before the modulo walk. With offset 3 of 4 the walk reads 3, 0, 1, 2.
      while (offset < kept.size() && !pointNear(kept[offset], c.expected[0]))
         offset++;
      ASSERT_LT(offset, kept.size());
      for (U32 i = 0; i < kept.size(); i++)
         EXPECT_TRUE(pointNear(kept[(offset + i) % kept.size()], c.expected[i])) << i;
      // The ring was moved down to the polygon's start.
      EXPECT_EQ(list.mPolyList[0].vertexStart, 0u);
      // The four original indices must be gone: a count of 8 here would mean the clipped ring was
      // left behind them.
      EXPECT_EQ(list.mIndexList.size(), c.expected.size());
   }
}

TEST(ClippedPolyListTest, PolygonBeyondOnePlaneIsDroppedEvenIfItCrossesOthers)
{
   ClippedPolyList list;
   list.addClipPlane(makePlane({1, 0, 0}, -0.5f)); // crossed
   list.addClipPlane(makePlane({0, 0, -1}, 1));    // z = 1 facing down: every vertex (z = 0) in front
   emitUnitSquare(list);
   // A cut at x = 0.5 would add two vertices. The count of four below leaves no room for them, so
   // the polygon has to be refused before any cutting is done.
   EXPECT_TRUE(list.isEmpty());
   EXPECT_EQ(list.mIndexList.size(), 0u);
   // The vertices stay; only the polygon and its indices were taken back.
   EXPECT_EQ(list.mVertexList.size(), 4u);
}

TEST(ClippedPolyListTest, ClippedToFewerThanThreeVerticesIsDropped)
{
   // x <= 0.5 and x >= 0.7: the square crosses both, but what is left after
   // the first cut lies wholly outside the second.
   ClippedPolyList list;
   // Neither plane has all four corners in front of it, so the polygon can't be refused at the
   // start. After the first cut x runs from 0 to 0.5, where the second plane's distance 0.7 - x is
   // between 0.7 and 0.2, all in front.
   list.addClipPlane(makePlane({1, 0, 0}, -0.5f));
   list.addClipPlane(makePlane({-1, 0, 0}, 0.7f));
   emitUnitSquare(list);
   EXPECT_TRUE(list.isEmpty());
   EXPECT_EQ(list.mIndexList.size(), 0u);
}

TEST(ClippedPolyListTest, PointsMadeByClippingStayInsideLaterPlanes)
{
   // The cut by x <= 0.5 makes the point (0.5, 2) that lies outside both
   // later planes; every kept point must end up inside all three.
   ClippedPolyList list;
   // A new point needs its own test against the later planes and can't inherit the mask of an
   // edge's end. The cut also makes (0.5, -1), which is inside the diagonal plane, although the
   // corner (2, -1) on the same edge is outside it at 0.7071 - 0.4 = 0.307.
   list.addClipPlane(makePlane({1, 0, 0}, -0.5f));
   list.addClipPlane(makePlane({0, 1, 0}, -0.3f));
   list.addClipPlane(makePlane({0.7071068f, 0.7071068f, 0}, -0.4f));
   emitPolygon(list, {{-1, -1, 0}, {2, -1, 0}, {2, 2, 0}, {-1, 2, 0}});
   ASSERT_EQ(list.mPolyList.size(), 1u);
   // Cut points are computed in floating point and may land slightly in front of a plane, hence
   // the small tolerance instead of zero.
   for (const Point3F& p : keptPoints(list, 0))
      for (const PlaneF& plane : list.mPlaneList)
         EXPECT_LE(plane.distToPlane(p), 1e-5f) << p.x << ", " << p.y;
   EXPECT_GE(list.mPolyList[0].vertexCount, 3u);
}

TEST(ClippedPolyListTest, OutsideMasksVertexOnAPlaneIsInside)
{
   ClippedPolyList list;
   list.addClipPlane(makePlane({1, 0, 0}, -1)); // x <= 1
   list.addClipPlane(makePlane({0, 1, 0}, -1)); // y <= 1
   list.addPoint({1, 0, 0});
   list.addPoint({2, 0, 0});
   list.addPoint({2, 2, 0});
   // Bit i of the mask is set when the point is strictly in front of plane i. (1, 0, 0) has
   // distance 0 to the first plane and gets no bit, (2, 0, 0) gets bit 0, and (2, 2, 0) gets bits
   // 0 and 1, which makes 3.
   EXPECT_EQ(list.mVertexList[0].mask, 0u);
   EXPECT_EQ(list.mVertexList[1].mask, 1u);
   EXPECT_EQ(list.mVertexList[2].mask, 3u);
}

TEST(ClippedPolyListTest, ClearKeepsPlanesAndNormalAndRefusesA33rdPlane)
{
   ClippedPolyList list;
   list.mNormal = {0, 0, 1};
   for (U32 i = 0; i < 32; i++)
      EXPECT_TRUE(list.addClipPlane(makePlane({1, 0, 0}, -F32(i))));
   // The list is full at 32 planes. The refused one is not stored either, as the count of 32 after
   // clear shows.
   EXPECT_FALSE(list.addClipPlane(makePlane({1, 0, 0}, 0)));
   emitUnitSquare(list);
   // Puts an entry into mPolyPlaneList so that clear has something to empty there. These are the
   // planes of polygons, kept apart from the clip planes in mPlaneList, which survive.
   list.addPlane(makePlane({0, 0, 1}, 0));
   list.clear();
   EXPECT_TRUE(list.isEmpty());
   EXPECT_EQ(list.mVertexList.size(), 0u);
   EXPECT_EQ(list.mPolyPlaneList.size(), 0u);
   EXPECT_EQ(list.mPlaneList.size(), 32u);
   EXPECT_TRUE(pointNear(list.mNormal, {0, 0, 1}));
}

TEST(ClippedPolyListTest, NewPolyFlagIsCopiedIntoEachPolygon)
{
   ClippedPolyList list;
   emitUnitSquare(list);
   // The flag is static and read as a polygon is added, so changing it leaves the first square's
   // bit 0 alone.
   ClippedPolyList::newPolyFlag = false;
   emitUnitSquare(list);
   // Put back to true because all lists share it, including those of tests that run later in this
   // process.
   ClippedPolyList::newPolyFlag = true;
   EXPECT_EQ(list.mPolyList[0].polyFlags & 1, 1u);
   EXPECT_EQ(list.mPolyList[1].polyFlags & 1, 0u);
}

TEST(ClippedPolyListTest, RenderDrawsFillsThenOutlines)
{
   GLRecorder::install();
   ClippedPolyList list;
   emitUnitSquare(list);
   emitPolygon(list, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}});
   list.render();
   const std::vector<GLCall> draws = GLRecorder::callsTo("glDrawElements");
   // Two polygons drawn twice make four calls. The second call's count of 3 shows it is the
   // triangle's fill, so both fills come before the first outline.
   ASSERT_EQ(draws.size(), 4u);
   EXPECT_EQ(draws[0].enumArg(0), GLenum(GL_POLYGON));
   EXPECT_EQ(draws[1].intArg(1), 3);
   EXPECT_EQ(draws[2].enumArg(0), GLenum(GL_LINE_LOOP));
   // The client state is switched off once after all the draws, not once per polygon.
   EXPECT_EQ(GLRecorder::count("glDisableClientState"), 1u);
   GLRecorder::restore();

   // The concrete list fills only polygons whose material is not -1.
   GLRecorder::install();
   ConcretePolyList concrete;
   emitPolygon(concrete, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, U32(-1));
   emitPolygon(concrete, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 2);
   concrete.render();
   std::vector<std::string> modes;
   for (const GLCall& call : GLRecorder::callsTo("glDrawElements"))
      modes.push_back(call.enumArg(0) == GL_POLYGON ? "fill" : "line");
   // Material 2 gives the single fill; the polygon with material -1 still gets its outline.
   EXPECT_EQ(modes, (std::vector<std::string>{"fill", "line", "line"}));
   GLRecorder::restore();
}

TEST(ConcretePolyListTest, KeepsEveryPolygonAndAnswersNotEmpty)
{
   ConcretePolyList list;
   // Unlike the clipped list, this one answers false even before anything is added, so a caller
   // that needs to know must look at mPolyList.size().
   EXPECT_FALSE(list.isEmpty());
   emitUnitSquare(list);
   // Clockwise seen from +z, the reverse of the square, so its plane faces +z.
   emitPolygon(list, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
   ASSERT_EQ(list.mPolyList.size(), 2u);
   // The triangle's slice starts right after the square's four indices.
   EXPECT_EQ(list.mPolyList[1].vertexStart, 4u);
   EXPECT_EQ(list.mPolyList[1].vertexCount, 3u);
   EXPECT_TRUE(planeNear(list.mPolyList[1].plane, makePlane({0, 0, 1}, 0)));
   list.clear();
   EXPECT_EQ(list.mPolyList.size(), 0u);
   EXPECT_EQ(list.mVertexList.size(), 0u);
}

// ---- early-out list ---------------------------------------------------------

namespace
{
/// The box 0 <= x, y, z <= 1 as six inward clip planes (outside is in front).
void setUnitClipBox(EarlyOutPolyList& list)
{
   // Each axis takes a pair of planes: x - 1 is positive beyond the far side, and -x is positive
   // below zero. A point is in the box when none of the six distances is positive.
   list.addClipPlane(makePlane({1, 0, 0}, -1));
   list.addClipPlane(makePlane({-1, 0, 0}, 0));
   list.addClipPlane(makePlane({0, 1, 0}, -1));
   list.addClipPlane(makePlane({0, -1, 0}, 0));
   list.addClipPlane(makePlane({0, 0, 1}, -1));
   list.addClipPlane(makePlane({0, 0, -1}, 0));
}
} // namespace

TEST(EarlyOutPolyListTest, WithNoPlanesTheFirstPointStopsIt)
{
   EarlyOutPolyList list;
   EXPECT_TRUE(list.isEmpty());
   // With no planes to be outside of, any point counts as inside, and a single inside point is
   // enough to stop the list.
   EXPECT_EQ(list.addPoint({5, 5, 5}), 0u);
   EXPECT_FALSE(list.isEmpty());
}

TEST(EarlyOutPolyListTest, WhatSetsTheFlag)
{
   // A corner inside or on the box sets the flag as soon as addPoint sees it. Otherwise the
   // polygon must be clipped: the triangle at z = 0.5 covers the whole box section although its
   // corners are all outside, and no single plane has all three in front. At z = 2 every corner is
   // 1 in front of the top plane, so nothing is found.
   struct Case
   {
      const char* name;
      std::vector<Point3F> polygon;
      Point3F normal;
      bool found;
   } cases[] = {
      {"all outside", {{2, 2, 2}, {3, 2, 2}, {3, 3, 2}}, {0, 0, 0}, false},
      {"outside one plane, crossing others", {{-1, 0.5f, 2}, {2, 0.5f, 2}, {2, 0.6f, 2}}, {0, 0, 0}, false},
      {"one corner inside", {{0.5f, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, {3, 3, 0.5f}}, {0, 0, 0},
       true},
      {"crosses with every corner outside", {{-1, -1, 0.5f}, {3, -1, 0.5f}, {-1, 3, 0.5f}}, {0, 0, 0}, true},
      {"touching a face from outside", {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {0, 0, 0}, true},
   };
   for (const Case& c : cases)
   {
      EarlyOutPolyList list;
      setUnitClipBox(list);
      list.mNormal = c.normal;
      // Points are added before begin, and their returned indices are passed to vertex. Once the
      // list has stopped, addPoint returns 0 for further points; the repeated index does no harm,
      // because the polygon calls are then ignored too.
      std::vector<U32> indices;
      for (const Point3F& p : c.polygon)
         indices.push_back(list.addPoint(p));
      list.begin(0, 0);
      for (U32 i : indices)
         list.vertex(i);
      list.plane3(indices[0], indices[1], indices[2]);
      list.end();
      EXPECT_EQ(!list.isEmpty(), c.found) << c.name;
   }
}

TEST(EarlyOutPolyListTest, FacingAlongTheNormalIsDroppedBeforeClipping)
{
   EarlyOutPolyList list;
   setUnitClipBox(list);
   // The triangle below covers the box section at z = 0.5, and the same corners in the opposite
   // order are found by clipping in the test above. Staying empty here is therefore the work of
   // the facing test.
   list.mNormal = {0, 0, 1};
   // Normal +z (dot 1): dropped; its corners are all outside, so nothing was found.
   emitPolygon(list, {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}});
   EXPECT_TRUE(list.isEmpty());
   EXPECT_EQ(list.mPolyList.size(), 0u);
   // Normal +x (dot 0): goes on to clipping and is found.
   emitPolygon(list, {{0.5f, -1, -1}, {0.5f, 3, -1}, {0.5f, -1, 3}});
   EXPECT_FALSE(list.isEmpty());
}

TEST(EarlyOutPolyListTest, StoppedListIgnoresGeometryButKeepsPlanesUntilClear)
{
   EarlyOutPolyList list;
   setUnitClipBox(list);
   list.mNormal = {0, 1, 0};
   // Lies inside the box and stops the list; the geometry calls that follow must leave no trace.
   list.addPoint({0.5f, 0.5f, 0.5f});
   ASSERT_FALSE(list.isEmpty());
   // The count is remembered instead of written as a number, so the test doesn't depend on whether
   // the stopping point itself is stored.
   const U32 vertices = list.mVertexList.size();
   EXPECT_EQ(list.addPoint({0.2f, 0.2f, 0.2f}), 0u);
   EXPECT_EQ(list.mVertexList.size(), vertices);
   list.begin(0, 0);
   list.vertex(0);
   list.plane3(0, 0, 0);
   list.end();
   EXPECT_EQ(list.mPolyList.size(), 0u);
   EXPECT_EQ(list.mIndexList.size(), 0u);
   // Polygon planes are still stored after the stop. This 0 is the real index of the first plane,
   // unlike the 0 that addPoint returned above.
   EXPECT_EQ(list.addPlane(makePlane({0, 0, 1}, 0)), 0u);
   EXPECT_EQ(list.mPolyPlaneList.size(), 1u);

   list.clear();
   // Clearing resets the found flag but not the query, so the list can take new geometry against
   // the same box and normal.
   EXPECT_TRUE(list.isEmpty());
   EXPECT_EQ(list.mPlaneList.size(), 6u);
   EXPECT_TRUE(pointNear(list.mNormal, {0, 1, 0}));
}

// ---- optimised and plane-extractor lists --------------------------------------------

#include "collision/optimizedPolyList.h"
#include "collision/planeExtractorPolyList.h"

TEST(OptimizedPolyListTest, PointsWeldBelowTheTolerance)
{
   OptimizedPolyList list;
   EXPECT_EQ(list.addPoint({0, 0, 0}), 0u);
   EXPECT_EQ(list.addPoint({0.005f, 0.005f, 0.005f}), 0u);
   EXPECT_EQ(list.addPoint({0.01f, 0, 0}), 1u); // 0.01 is not below 0.01
   // This point is 0.019 from point 0 and about 0.009 from point 1, so point 1 is the one within
   // reach.
   EXPECT_EQ(list.addPoint({0.019f, 0, 0}), 1u); // the first match wins
   // (0.01, 0, 0) is only 0.0087 from the second point added, yet it opened a new entry. A welded
   // point is thus neither stored nor allowed to move the point it joined.
   EXPECT_EQ(list.mPoints.size(), 2u);
}

TEST(OptimizedPolyListTest, PlanesWeldBelowTheTolerance)
{
   OptimizedPolyList list;
   EXPECT_EQ(list.addPlane(makePlane({0, 0, 1}, 0)), 0u);
   // The normals are equal, but a difference of 0.02 in d alone is enough to keep the planes
   // apart.
   EXPECT_EQ(list.addPlane(makePlane({0, 0, 1}, 0.02f)), 1u);
   // 0.009 off in every component (the normal is renormalised by the mapping).
   EXPECT_EQ(list.addPlane(makePlane({0.009f, 0.009f, 1}, 0.009f)), 0u);
   EXPECT_EQ(list.mPlaneList.size(), 2u);
}

TEST(OptimizedPolyListTest, PolygonsShareWeldedPointsAndPlanes)
{
   OptimizedPolyList list;
   EXPECT_TRUE(list.isEmpty());
   list.addBox({{0, 0, 0}, {1, 1, 1}});
   list.addBox({{0, 0, 0}, {1, 1, 1}});
   // Polygons are not merged, even when equal: two boxes give 2 * 6 = 12, while their points and
   // planes are shared.
   EXPECT_EQ(list.mPolyList.size(), 12u);
   EXPECT_EQ(list.mPoints.size(), 8u);
   EXPECT_EQ(list.mPlaneList.size(), 6u);
   EXPECT_EQ(list.mPolyList[6].plane, list.mPolyList[0].plane);

   // A polygon of 2 points stays in the list but is not drawn.
   const U32 a = list.addPoint({5, 5, 5}), b = list.addPoint({6, 5, 5});
   list.begin(0, 0);
   list.vertex(a);
   list.vertex(b);
   list.planeF(makePlane({0, 0, 1}, 0));
   list.end();
   EXPECT_EQ(list.mPolyList.last().vertexCount, 2u);
   GLRecorder::install();
   list.render();
   EXPECT_EQ(GLRecorder::count("glBegin"), 12u);
   // Two normals for each of the 12 faces drawn; the two-point polygon adds to neither count.
   EXPECT_EQ(GLRecorder::count("glNormal3f"), 24u);
   GLRecorder::restore();
}

TEST(OptimizedPolyListTest, StandalonePolygonsRoundTripBetweenLists)
{
   OptimizedPolyList source;
   const U32 p0 = source.addPoint({0, 0, 0}), p1 = source.addPoint({1, 0, 0}), p2 = source.addPoint({0, 1, 0});
   source.begin(7, 3);
   for (U32 i : {p0, p1, p2, p0}) // repeats a point
      source.vertex(i);
   source.plane3(p0, p1, p2);
   source.end();

   // The record has its own compact point array: the repeated corner is stored once and referred
   // to twice, giving 3 points and 4 indices.
   const OptimizedPolyList::StandalonePoly poly = source.getStandalonePoly(0);
   EXPECT_EQ(poly.points.size(), 3u);
   EXPECT_EQ(poly.indices.size(), 4u);
   EXPECT_EQ(poly.indices[3], poly.indices[0]);
   // The record's plane has a zero normal, so the source polygon's plane can't be read from here.
   EXPECT_TRUE(pointNear(poly.plane.getNormal(), {0, 0, 0}));
   EXPECT_EQ(poly.material, 7u);
   EXPECT_EQ(poly.surfaceKey, 3u);

   OptimizedPolyList moved;
   Matrix4F up;
   up.setPosition({0, 0, 10});
   // Set before adding, because both ways of copying send the points through the receiving list's
   // transform, which lifts z = 0 to z = 10.
   moved.setTransform(&up, {1, 1, 1});
   moved.addStandalonePoly(poly);
   source.copyPolyTo(moved, 0);
   ASSERT_EQ(moved.mPolyList.size(), 2u);
   EXPECT_EQ(moved.mPoints.size(), 3u); // both copies welded onto the same points
   EXPECT_EQ(moved.mPolyList[1].vertexCount, 4u);
   EXPECT_TRUE(pointNear(moved.mPoints[0], {0, 0, 10}));
   EXPECT_EQ(moved.mPolyList[1].material, 7u);
}

TEST(PlaneExtractorPolyListTest, BoxGivesItsSixPlanes)
{
   DynamicArray<PlaneF> planes;
   PlaneExtractorPolyList list;
   // The caller owns the output array; the list only writes through this pointer.
   list.mPlaneList = &planes;
   list.addBox({{-1, -1, -1}, {1, 1, 1}});
   // The answer stays true although six planes were collected, so results must be read from the
   // array.
   EXPECT_TRUE(list.isEmpty());
   ASSERT_EQ(planes.size(), 6u);
   for (const PlaneF& plane : planes)
   {
      EXPECT_NEAR(plane.d, -1, 1e-6f);
      EXPECT_NEAR(plane.getNormal().len(), 1, 1e-6f);
   }
}

TEST(PlaneExtractorPolyListTest, NearDuplicatesAreDropped)
{
   // A plane is dropped when it is close to an earlier one in both direction and distance. Normals
   // 10 degrees apart (dot 0.985) count as close and 30 degrees (0.866) do not; for d, a gap of
   // 99.9 is close and 100 is not.
   struct Case
   {
      const char* name;
      PlaneF second;
      U32 kept;
   } cases[] = {
      {"10 degrees apart, 50 units", makePlane({0.1736482f, 0, 0.9848078f}, -50), 1},
      {"30 degrees apart", makePlane({0.5f, 0, 0.8660254f}, 0), 2},
      {"same normal, exactly 100 apart", makePlane({0, 0, 1}, -100), 2},
      {"same normal, 99.9 apart", makePlane({0, 0, 1}, -99.9f), 1},
      {"opposite", makePlane({0, 0, -1}, 0), 2},
   };
   for (const Case& c : cases)
   {
      DynamicArray<PlaneF> planes;
      PlaneExtractorPolyList list;
      list.mPlaneList = &planes;
      for (const PlaneF& plane : {makePlane({0, 0, 1}, 0), c.second})
      {
         // No vertices are needed, since this list takes just the plane of each polygon.
         list.begin(0, 0);
         list.planeF(plane);
         list.end();
      }
      EXPECT_EQ(planes.size(), c.kept) << c.name;
      // The earlier plane is the one kept, so the result depends on the order of the polygons.
      EXPECT_TRUE(planeNear(planes[0], makePlane({0, 0, 1}, 0))) << c.name;
   }

   // Without an output array polygons are ignored.
   PlaneExtractorPolyList unset;
   unset.begin(0, 0);
   unset.planeF(makePlane({0, 0, 1}, 0));
   unset.end();
   EXPECT_TRUE(unset.isEmpty());
}
