// Polyhedra built from boxes, and the polytope's box, carving, hit search
// and face extrusion.
#include "collision/collisionTestSupport.h"
#include "collision/polyhedron.h"
#include "dgl/glRecorder.h"

TEST(PolyhedronTest, UnitBoxPointsPlanesAndEdges)
{
   Polyhedron poly;
   poly.buildFromMatrixBox(Matrix4F{}, {{0, 0, 0}, {1, 1, 1}});
   // The bottom ring comes first and corner i + 4 lies straight above corner i. This differs from
   // the order addBox uses for poly lists, so indices can't be carried over between the two.
   const Point3F points[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                              {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
   // The order is -x, +y, +x, -y, -z, +z, with normals pointing out of the box.
   const PlaneF planes[6] = {makePlane({-1, 0, 0}, 0), makePlane({0, 1, 0}, -1), makePlane({1, 0, 0}, -1),
                             makePlane({0, -1, 0}, 0), makePlane({0, 0, -1}, 0), makePlane({0, 0, 1}, -1)};
   ASSERT_EQ(poly.pointList.size(), 8u);
   ASSERT_EQ(poly.planeList.size(), 6u);
   // Six faces of four edges, each edge shared by two faces, make 6 * 4 / 2 = 12.
   ASSERT_EQ(poly.edgeList.size(), 12u);
   for (U32 i = 0; i < 8; i++)
      EXPECT_TRUE(pointNear(poly.pointList[i], points[i])) << i;
   for (U32 i = 0; i < 6; i++)
      EXPECT_TRUE(planeNear(poly.planeList[i], planes[i])) << i;
   // Every edge lies on both its faces.
   for (const Polyhedron::Edge& edge : poly.edgeList)
      for (U32 f : edge.face)
         for (U32 v : edge.vertex)
            EXPECT_NEAR(poly.planeList[f].distToPlane(poly.pointList[v]), 0, 1e-6f);
}

TEST(PolyhedronTest, ScaledAndRotatedTransformsKeepUnitNormals)
{
   Matrix4F scaled;
   // Elements 0, 5 and 10 are the matrix diagonal, so this doubles all three axes.
   scaled.m[0] = scaled.m[5] = scaled.m[10] = 2;
   Matrix4F rotated;
   MathRoutines::eulerPointToMatrix({0.3f, 0.5f, 1.1f}, {4, -2, 7}, rotated);
   for (const Matrix4F& m : {scaled, rotated})
   {
      Polyhedron poly;
      poly.buildFromMatrixBox(m, {{-1, -1, -1}, {1, 2, 3}});
      // The middle of the box, (-1 + 1) / 2, (-1 + 2) / 2 and (-1 + 3) / 2, carried through the
      // matrix. It must lie behind all the planes, which fails if a normal is turned inward.
      const Point3F centre = m.mulPoint({0, 0.5f, 1});
      for (const PlaneF& plane : poly.planeList)
      {
         EXPECT_NEAR(plane.getNormal().len(), 1, 1e-6f);
         EXPECT_LT(plane.distToPlane(centre), 0);
      }
      // Each corner must be on or behind all six planes; the tolerance allows for rounding in the
      // rotated case.
      for (U32 i = 0; i < 8; i++)
         for (const PlaneF& plane : poly.planeList)
            EXPECT_LE(plane.distToPlane(poly.pointList[i]), 1e-4f);
   }
   Polyhedron poly;
   poly.buildFromMatrixBox(scaled, {{0, 0, 0}, {1, 1, 1}});
   EXPECT_TRUE(pointNear(poly.pointList[6], {2, 2, 2}));
}

TEST(PolyhedronTest, FlatBoxGivesTheDegenerateFacesZNormals)
{
   Polyhedron poly;
   // The box has no extent in x. Planes 0 and 2, otherwise -x and +x, then get opposite z normals
   // of unit length instead of a zero vector.
   poly.buildFromMatrixBox(Matrix4F{}, {{0, 0, 0}, {0, 1, 1}});
   EXPECT_TRUE(pointNear(poly.planeList[0].getNormal(), {0, 0, -1}));
   EXPECT_TRUE(pointNear(poly.planeList[2].getNormal(), {0, 0, 1}));
}

TEST(PolyhedronTest, DebugDrawingOfEdgesNormalsAndSweep)
{
   Polyhedron poly;
   poly.buildFromMatrixBox(Matrix4F{}, {{0, 0, 0}, {1, 1, 1}});
   GLRecorder::install();
   poly.render();
   EXPECT_EQ(GLRecorder::count("glDrawElements"), 12u);
   EXPECT_EQ(GLRecorder::count("glBegin"), 6u); // one normal per face

   // Moving along +z faces one plane: the 4 edges of the top face, no partial line past 1.
   GLRecorder::clear();
   poly.renderSwept({0, 0, 1}, 2);
   EXPECT_EQ(GLRecorder::count("glBegin"), 4u);
   // Counts add up until cleared; without this the next check would see 4 + 8 = 12.
   GLRecorder::clear();
   // A value below 1 adds a partial line for each of the four edges, so 4 + 4 = 8.
   poly.renderSwept({0, 0, 1}, 0.5f);
   EXPECT_EQ(GLRecorder::count("glBegin"), 8u);
   GLRecorder::restore();
}

// ---- Polytope -------------------------------------------------------------------

namespace
{
// Null children make a node a leaf, and its material goes to the volume that ends there; the plane
// is left at its default.
const CollisionBspNode kLeafSolid{7, {}, nullptr, nullptr};
const CollisionBspNode kLeafEmpty{-1, {}, nullptr, nullptr};
} // namespace

TEST(PolytopeTest, BoxIsOneVolumeOfTwelveChainedEdges)
{
   Polytope tope;
   tope.buildBox(Matrix4F{}, {{0, 0, 0}, {1, 1, 1}});
   ASSERT_EQ(tope.mVolumeList.size(), 1u);
   EXPECT_EQ(tope.mFaceList.size(), 6u);
   EXPECT_EQ(tope.mVertexList.size(), 8u);
   U32 edges = 0;
   // A volume's edges form a linked list through next, ended by a negative index.
   for (S32 e = tope.mVolumeList[0].edgeList; e >= 0; e = tope.mEdgeList[e].next)
   {
      const Polytope::Edge& edge = tope.mEdgeList[e];
      for (S32 f : edge.face)
         for (S32 v : edge.vertex)
            EXPECT_NEAR(tope.mFaceList[f].plane.distToPlane(tope.mVertexList[v].point), 0, 1e-6f);
      edges++;
   }
   EXPECT_EQ(edges, 12u);
   PolytopeHit hit;
   // Volume 0 is the uncarved box and gives no hit by itself; a hit needs a volume made by
   // carving.
   EXPECT_FALSE(tope.findHit({0, 0, 1}, hit));
}

TEST(PolytopeTest, CarvingByALeafRootTakesVolumeZerosEdges)
{
   Polytope tope;
   tope.buildBox(Matrix4F{}, {{0, 0, 0}, {1, 1, 1}});
   // A made-up address that is only stored and compared. Carving must not read through it.
   SceneObject* const owner = reinterpret_cast<SceneObject*>(0x1000);
   tope.carveByBsp(owner, &kLeafSolid);
   ASSERT_EQ(tope.mVolumeList.size(), 2u);
   // A leaf root splits nothing, so the new volume points at the same edge chain instead of a
   // copy. A change to that chain would show in both volumes.
   EXPECT_EQ(tope.mVolumeList[1].edgeList, tope.mVolumeList[0].edgeList);
   EXPECT_EQ(tope.mVolumeList[1].material, 7);
   EXPECT_EQ(tope.mVolumeList[1].object, owner);
}

TEST(PolytopeTest, CarvingByOnePlaneSplitsTheBoxAndFindHitUsesTheCut)
{
   // z = 0.5: solid below (back), empty above (front).
   const CollisionBspNode root{0, makePlane({0, 0, 1}, -0.5f), &kLeafEmpty, &kLeafSolid};
   Polytope tope;
   tope.buildBox(Matrix4F{}, {{0, 0, 0}, {1, 1, 1}});
   tope.carveByBsp(nullptr, &root);
   // Volume 0 stays as the whole box; the two halves are added after it.
   ASSERT_EQ(tope.mVolumeList.size(), 3u);
   EXPECT_EQ(tope.mFaceList.size(), 8u);
   EXPECT_EQ(tope.mVertexList.size(), 12u); // the four vertical edges were split

   // Each carved volume's edges stay on its side of the cut.
   for (U32 volume = 1; volume < 3; volume++)
   {
      // The half is recognised by its material, so the test doesn't depend on which side is carved
      // first.
      const bool solid = tope.mVolumeList[volume].material == kLeafSolid.material;
      for (S32 e = tope.mVolumeList[volume].edgeList; e >= 0; e = tope.mEdgeList[e].next)
         for (S32 v : tope.mEdgeList[e].vertex)
         {
            const F32 z = tope.mVertexList[v].point.z;
            EXPECT_TRUE(solid ? z <= 0.5f : z >= 0.5f) << volume << " " << z;
         }
   }

   // Down the +z direction the lowest cut vertex is on z = 0.5 ... of the
   // volumes, the first vertex farthest back along +z wins.
   PolytopeHit hit;
   // The hit must come from the cut: the box's own corners, at z = 0 and z = 1, would fail both
   // checks below.
   ASSERT_TRUE(tope.findHit({0, 0, 1}, hit));
   EXPECT_NEAR(hit.point.z, 0.5f, 1e-6f);
   EXPECT_NEAR(hit.distance, 0.5f, 1e-6f);
}

TEST(PolytopeTest, PlaneCrossingAndFaceExtrusion)
{
   Polytope tope;
   tope.buildBox(Matrix4F{}, {{0, 0, 0}, {1, 1, 1}});
   // Both ends are at distance -0.5 from the plane, so there is no crossing.
   EXPECT_FALSE(tope.addPlaneCrossing(makePlane({0, 0, 1}, -0.5f), {0, 0, 0}, {1, 0, 0}));
   // The ends are at -0.5 and 1.5, so the crossing is a quarter of the way along, at z = 0.25 * 2
   // = 0.5. The new vertex is appended to the list.
   ASSERT_TRUE(tope.addPlaneCrossing(makePlane({0, 0, 1}, -0.5f), {0, 0, 0}, {0, 0, 2}));
   EXPECT_TRUE(pointNear(tope.mVertexList.last().point, {0, 0, 0.5f}));

   // The top face (5) swept up by 2: a prism of 4 uprights, 8 rim edges.
   Polytope prism;
   tope.extrudeFace(5, {0, 0, 2}, prism);
   // Four rim points and their moved copies. The vertex added to tope by the crossing above is not
   // part of face 5 and must not be taken along.
   EXPECT_EQ(prism.mVertexList.size(), 8u);
   EXPECT_EQ(prism.mEdgeList.size(), 12u);
   EXPECT_EQ(prism.mFaceList.size(), 6u);
   ASSERT_EQ(prism.mVolumeList.size(), 1u);
   for (const Polytope::Edge& edge : prism.mEdgeList)
      EXPECT_GE(edge.face[1], 0); // every edge got both its faces
   F32 top = 0;
   for (const Polytope::Vertex& v : prism.mVertexList)
      top = std::max(top, v.point.z);
   // The top face lies at z = 1 and is moved by 2.
   EXPECT_NEAR(top, 3, 1e-6f);
}
