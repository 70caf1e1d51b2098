// The convex hull of a collision mesh: welding, outward faces, feature
// edges, support, contact features and the segment test.
#include <gtest/gtest.h>

#include <vector>

#include "collision/convex.h"
#include "collision/hullMesh.h"

namespace
{
/// A box of half size h as a mesh: 24 corners (4 a face, as a shape writes
/// them, so welding has work) and 12 triangles of either winding.
HullMesh boxHull(F32 h)
{
   std::vector<Point3F> points;
   std::vector<U16> indices;
   for (U32 axis = 0; axis < 3; axis++)
      for (F32 side : {-h, h})
      {
         // These are the next two axes in cyclic order, so u x v points along +axis; for axis 1
         // they are z and x.
         const U32 u = (axis + 1) % 3, v = (axis + 2) % 3;
         const U16 base = U16(points.size());
         for (U32 k = 0; k < 4; k++)
         {
            Point3F p;
            p[axis] = side;
            p[u] = (k & 1) ? h : -h;
            p[v] = (k & 2) ? h : -h;
            points.push_back(p);
         }
         // Both triangles share the diagonal from corner 0 to corner 3. The order is the same on
         // the -h and +h sides, so one side of each pair winds inwards and build has to turn its
         // triangles.
         indices.insert(indices.end(), {base, U16(base + 1), U16(base + 3), base, U16(base + 3), U16(base + 2)});
      }
   HullMesh hull;
   EXPECT_TRUE(hull.build(points.data(), U32(points.size()), indices.data(), U32(indices.size())));
   return hull;
}

TEST(HullMeshTest, ABoxWeldsToEightCornersWithOutwardFacesAndTwelveFeatureEdges)
{
   const HullMesh hull = boxHull(0.5f);
   EXPECT_EQ(hull.getPoints().size(), 8u);
   EXPECT_EQ(hull.getTriangles().size(), 12u);
   // Twelve closed triangles have 12 * 3 / 2 = 18 edges; 6 of them are diagonals between coplanar
   // halves, which leaves 12.
   EXPECT_EQ(hull.getEdges().size(), 12u) << "the faces' diagonals are no features";
   // The box is centred on the origin, so a normal looks outwards exactly when its dot product
   // with a corner of its own face is positive.
   for (const HullMesh::Triangle& t : hull.getTriangles())
      EXPECT_GT(mDot(t.normal, hull.getPoints()[t.corner[0]]), 0.0f) << "faces look outwards";
   const Point3F corner = hull.support({1, -2, 0.5f});
   EXPECT_EQ(corner, (Point3F{0.5f, -0.5f, 0.5f}));
}

TEST(HullMeshTest, BadOrOversizedMeshesBuildNoHull)
{
   HullMesh hull;
   const Point3F points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
   const U16 outside[3] = {0, 1, 7};
   // Skipping the only triangle leaves nothing to build from, so the call fails and the hull stays
   // empty.
   EXPECT_FALSE(hull.build(points, 3, outside, 3)) << "an index past the corners is skipped";
   EXPECT_TRUE(hull.empty());
   std::vector<Point3F> many;
   std::vector<U16> fan;
   for (U32 i = 0; i < HullMesh::MaxPoints + 3; i++)
   {
      // x differs for each point, so welding cannot bring the count back down to MaxPoints.
      many.push_back({F32(i), F32(i * i % 7), 0});
      if (i >= 2)
         fan.insert(fan.end(), {0, U16(i - 1), U16(i)});
   }
   EXPECT_FALSE(hull.build(many.data(), U32(many.size()), fan.data(), U32(fan.size())));
   EXPECT_TRUE(hull.empty());
}

TEST(HullMeshTest, ContactFeaturesOfAFaceAnEdgeAndACorner)
{
   const HullMesh hull = boxHull(0.5f);
   struct Case
   {
      const char* name;
      Point3F direction;
      U32 cornersNear; ///< corners within the tolerance of the support plane
      U32 edges;
      bool faces;
   };
   const Case cases[] = {
      {"straight down: the bottom face", {0, 0, -1}, 4, 4, true},
      {"down and sideways: an edge with its faces", {1, 0, -1}, 2, 1, true},
      {"a diagonal: a corner with its faces", {1, 1, -1}, 1, 0, true},
   };
   for (const Case& c : cases)
   {
      ContactFeature feature;
      feature.reset();
      hull.contactFeature(Matrix4F(), c.direction, nullptr, &feature);
      U32 near = 0;
      // Unit length turns the dot products below into distances, which can then be compared with
      // FeatureTolerance.
      Point3F n = c.direction;
      MathRoutines::normalize3F(n);
      const F32 top = mDot(hull.support(n), n);
      // Only corners near the support plane are counted, so further corners brought in by the
      // feature's faces do not change the result.
      for (const Point3F& p : feature.mVertexList)
         near += mDot(p, n) > top - HullMesh::FeatureTolerance;
      EXPECT_EQ(near, c.cornersNear) << c.name;
      EXPECT_EQ(feature.mEdgeList.size(), c.edges) << c.name;
      EXPECT_EQ(!feature.mFaceList.empty(), c.faces) << c.name;
      // A point just outside the feature is not inside it; one just inside is.
      EXPECT_FALSE(feature.containsPoint(hull.support(n) + n * 0.05f)) << c.name;
      EXPECT_TRUE(feature.containsPoint(hull.support(n) - n * 0.05f)) << c.name;
   }
   // The bottom face's corners, tested against it from below, hit inside its triangles.
   ContactFeature bottom;
   bottom.reset();
   hull.contactFeature(Matrix4F(), {0, 0, -1}, nullptr, &bottom);
   CollisionHitList hits;
   // The point is 0.05 below the face at z = -0.5. Its x and y differ in size, which keeps it off
   // the face's diagonal, so just one of the two triangles reports a hit.
   bottom.testPointAgainstFaces({0.2f, 0.1f, -0.55f}, &hits, false, 0.1f);
   ASSERT_EQ(hits.count, 1u);
   EXPECT_NEAR(hits.hits[0].distance, 0.05f, 1e-6f);
   EXPECT_EQ(hits.hits[0].normal, (Point3F{0, 0, -1}));
}

TEST(HullMeshTest, SegmentsEnterThroughTheNearestFace)
{
   const HullMesh hull = boxHull(0.5f);
   struct Case
   {
      Point3F start, end;
      bool hit;
      F32 t;
      Point3F normal;
   };
   // t is the fraction of the segment covered. From x = -2 to 2 the face at -0.5 is met after 1.5
   // of 4, or 0.375; from z = 3 to -1 the face at 0.5 is met after 2.5 of 4, or 0.625.
   const Case cases[] = {
      {{-2, 0.1f, 0}, {2, 0.1f, 0}, true, 0.375f, {-1, 0, 0}},
      {{0.2f, 0.2f, 3}, {0.2f, 0.2f, -1}, true, 0.625f, {0, 0, 1}},
      {{-2, 2, 0}, {2, 2, 0}, false, 0, {}},
      {{0, 0, 0}, {2, 0, 0}, false, 0, {}}, // starts inside
      {{-2, 0, 0}, {-1, 0, 0}, false, 0, {}}, // stops short
   };
   for (const Case& c : cases)
   {
      F32 t = -1;
      Point3F normal;
      EXPECT_EQ(hull.castRay(c.start, c.end, &t, &normal), c.hit) << c.start.x << " " << c.start.z;
      if (!c.hit)
         continue;
      EXPECT_NEAR(t, c.t, 1e-5f);
      EXPECT_EQ(normal, c.normal);
   }
}
} // namespace
