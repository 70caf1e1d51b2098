/*
 * Builds boxes as corners, planes and edges, and cuts, searches, extrudes and draws them. For
 * carving, buildBox comes first and fills volume 0; carveByBsp then splits that edge list down the
 * tree and appends a volume for each leaf it reaches, and findHit searches the appended volumes.
 * Edge lists are chained by index through next, while volumes share the face and vertex arrays.
 * During a cut, the vertex marks derived from mStamp record the side each vertex lies on.
 */
#include "collision/polyhedron.h"

#include "dgl/glDispatch.h"

namespace
{
/// The box's 8 corners and 6 outward planes under the transform, shared by
/// the polyhedron and the polytope.
void boxCornersAndPlanes(const Matrix4F& transform, const Box3F& box, Point3F points[8], PlaneF planes[6])
{
   const Point3F extent = box.max - box.min;
   const Point3F x = transform.getColumn3(0) * extent.x;
   const Point3F y = transform.getColumn3(1) * extent.y;
   const Point3F z = transform.getColumn3(2) * extent.z;
   const Point3F o = transform.mulPoint(box.min);
   // Side plane i holds corners i and (i + 1) % 4 and the two corners 4 higher; plane 4 holds
   // corners 0 to 3 and plane 5 the rest. Both edge builders compute their indices from this
   // layout, so points and planes must keep this order.
   points[0] = o;
   points[1] = o + y;
   points[2] = o + x + y;
   points[3] = o + x;
   for (U32 i = 0; i < 4; i++)
      points[i + 4] = points[i] + z;

   // A box edge direction serves as the face normal, which needs a transform that keeps the axes
   // perpendicular. d is chosen so that the given point has distance 0: normal (0, 0, 1) through a
   // point at z = 5 gives d = -5.
   auto facePlane = [](Point3F direction, bool negate, const Point3F& through) {
      MathRoutines::normalize3F(direction);
      if (negate)
         direction = -direction;
      PlaneF plane;
      plane.set(direction, -mDot(direction, through));
      return plane;
   };
   planes[0] = facePlane(x, true, points[0]);
   planes[1] = facePlane(y, false, points[2]);
   planes[2] = facePlane(x, false, points[2]);
   planes[3] = facePlane(y, true, points[0]);
   planes[4] = facePlane(z, true, points[0]);
   planes[5] = facePlane(z, false, points[4]);
}

// Normal and d both change sign, so the plane stays in place and only its front and back swap.
PlaneF negated(const PlaneF& plane)
{
   PlaneF out;
   out.set(-plane.getNormal(), -plane.d);
   return out;
}
} // namespace

// ---- Polyhedron ---------------------------------------------------------------

void Polyhedron::buildFromMatrixBox(const Matrix4F& transform, const Box3F& box)
{
   Point3F points[8];
   PlaneF planes[6];
   boxCornersAndPlanes(transform, box, points, planes);
   pointList.setSize(8);
   for (U32 i = 0; i < 8; i++)
      pointList[i] = points[i];
   planeList.setSize(6);
   for (U32 i = 0; i < 6; i++)
      planeList[i] = planes[i];
   edgeList.setSize(12);
   // Each step adds the edge of side i on plane 4, its counterpart on plane 5 and the upright at
   // corner i. For i = 3, next wraps to 0: edges 3-0 and 7-4, then upright 3-7 between sides 2 and
   // 3.
   for (U32 i = 0; i < 4; i++)
   {
      const U32 next = (i + 1) % 4;
      edgeList[i * 3 + 0] = {{i, 4}, {i, next}};
      edgeList[i * 3 + 1] = {{5, i}, {i + 4, next + 4}};
      edgeList[i * 3 + 2] = {{(i + 3) % 4, i}, {i, i + 4}};
   }
}

void Polyhedron::render()
{
   GL::VertexPointer(3, GL_FLOAT, sizeof(Point3F), pointList.address());
   GL::EnableClientState(GL_VERTEX_ARRAY);
   GL::Color3f(1, 0, 1);
   for (const Edge& edge : edgeList)
      GL::DrawElements(GL_LINES, 2, GL_UNSIGNED_INT, edge.vertex);

   GL::Color3f(1, 1, 1);
   for (U32 plane = 0; plane < planeList.size(); plane++)
   {
      Point3F sum;
      U32 count = 0;
      // Each edge adds both its ends, so a box face sums 8 points from 4 edges. Every corner
      // counts twice, which leaves the average at the centre.
      for (const Edge& edge : edgeList)
         if (edge.face[0] == plane || edge.face[1] == plane)
         {
            sum += pointList[edge.vertex[0]] + pointList[edge.vertex[1]];
            count += 2;
         }
      if (count == 0) // a plane without edges has no centre to draw from
         continue;
      const Point3F centre = sum * (1.0f / F32(count));
      const Point3F tip = centre + planeList[plane].getNormal() * 0.2f;
      GL::Begin(GL_LINES);
      GL::Vertex3f(centre.x, centre.y, centre.z);
      GL::Vertex3f(tip.x, tip.y, tip.z);
      GL::End();
   }
   GL::DisableClientState(GL_VERTEX_ARRAY);
}

void Polyhedron::renderSwept(const Point3F& vector, F32 fraction)
{
   // One bit per plane whose normal points along the vector. Planes from index 32 on get no bit,
   // and isFacing answers false for them.
   U32 facing = 0;
   for (U32 i = 0; i < planeList.size() && i < 32; i++)
      if (mDot(vector, planeList[i].getNormal()) > 0)
         facing |= 1u << i;
   auto isFacing = [&](U32 face) { return face < 32 && (facing & (1u << face)); };

   for (const Edge& edge : edgeList)
   {
      if (!isFacing(edge.face[0]) && !isFacing(edge.face[1]))
         continue;
      const Point3F a = pointList[edge.vertex[0]], b = pointList[edge.vertex[1]];
      const Point3F loop[4] = {a, b, b + vector, a + vector};
      GL::Color3f(0.5f, 0.5f, 0.5f);
      GL::Begin(GL_LINE_LOOP);
      for (const Point3F& p : loop)
         GL::Vertex3f(p.x, p.y, p.z);
      GL::End();
      if (fraction <= 1)
      {
         const Point3F c = a + vector * fraction, d = b + vector * fraction;
         GL::Color3f(0.5f, 0.5f, 0);
         GL::Begin(GL_LINES);
         GL::Vertex3f(c.x, c.y, c.z);
         GL::Vertex3f(d.x, d.y, d.z);
         GL::End();
      }
   }
}

// ---- Polytope -----------------------------------------------------------------

Polytope::Polytope()
{
   mEdgeList.setSize(100);
   mEdgeList.clear();
   mFaceList.setSize(200);
   mFaceList.clear();
   mVertexList.setSize(100);
   mVertexList.clear();
   mVolumeList.setSize(20);
   mVolumeList.clear();
}

// Passing a list's head as next puts the new edge in front of it, and the returned index is then
// the new head. Indices stay usable when the array grows.
S32 Polytope::appendEdge(S32 v0, S32 v1, S32 f0, S32 f1, S32 next)
{
   mEdgeList.push_back({{v0, v1}, {f0, f1}, next});
   return S32(mEdgeList.size() - 1);
}

void Polytope::buildBox(const Matrix4F& transform, const Box3F& box)
{
   Point3F points[8];
   PlaneF planes[6];
   boxCornersAndPlanes(transform, box, points, planes);
   mVertexList.clear();
   for (const Point3F& p : points)
      mVertexList.push_back({p, 0});
   mFaceList.clear();
   for (const PlaneF& plane : planes)
      mFaceList.push_back({plane, 1, 0});
   mEdgeList.clear();
   for (S32 i = 0; i < 4; i++)
   {
      // k is the side before i, so the upright at corner i lies between sides i and k; at corner 0
      // these are sides 0 and 3.
      const S32 j = (i + 1) % 4, k = (i + 3) % 4;
      appendEdge(i, j, i, 4, -1);
      appendEdge(i + 4, j + 4, i, 5, -1);
      appendEdge(i, i + 4, i, k, -1);
   }
   // Chains the 12 edges into one list starting at index 0, the head stored in volume 0. The last
   // edge keeps its -1 as the end.
   for (U32 e = 0; e + 1 < mEdgeList.size(); e++)
      mEdgeList[e].next = S32(e + 1);
   mVolumeList.clear();
   mVolumeList.push_back({0, -1, nullptr});
   // The stamp can restart because every vertex was just given mark 0, below the 2 and 3 that the
   // first cut uses.
   mStamp = 0;
}

// Expects an edge whose ends are already marked on opposite sides. Each half goes to the list of
// its side and keeps both original faces; the heads are updated through the references.
void Polytope::splitEdge(const Edge& edge, const PlaneF& plane, S32 vertexCountAtStart, S32 negatedFace,
                         S32 face, S32& frontList, S32& backList)
{
   const Point3F start = mVertexList[edge.vertex[0]].point;
   const Point3F along = mVertexList[edge.vertex[1]].point - start;
   const F32 k = mDot(along, plane.getNormal());
   if (k == 0)
      return;
   // Distance changes by k along the edge, so it reaches 0 at t. From distance 2 to -6, k is -8
   // and t is 0.25.
   const F32 t = -plane.distToPlane(start) / k;
   mVertexList.push_back({start + along * t, 0});
   const S32 made = S32(mVertexList.size() - 1);

   // The ends' marks are odd on the back side.
   const bool startIsBack = mVertexList[edge.vertex[0]].mark & 1;
   const S32 backEnd = startIsBack ? edge.vertex[0] : edge.vertex[1];
   const S32 frontEnd = startIsBack ? edge.vertex[1] : edge.vertex[0];
   backList = appendEdge(backEnd, made, edge.face[0], edge.face[1], backList);
   frontList = appendEdge(frontEnd, made, edge.face[0], edge.face[1], frontList);

   for (S32 f : edge.face)
   {
      if (f < 0)
         continue;
      // An index below the starting count is left from before this cut, so the field needs no
      // reset between cuts. The first crossing on a face is only remembered here.
      if (mFaceList[f].vertex < vertexCountAtStart)
      {
         mFaceList[f].vertex = made;
         continue;
      }
      // The second crossing on the same face closes the cut: with 8 vertices at the start,
      // crossings 8 and 9 give edge 8-9. Both cells need it, each with the cut face whose normal
      // points out of that cell: the node's plane for the back, the negated one for the front.
      const S32 other = mFaceList[f].vertex;
      backList = appendEdge(other, made, f, face, backList);
      frontList = appendEdge(other, made, f, negatedFace, frontList);
   }
}

// Walks the tree with an explicit stack of edge lists and nodes; root must not be null. Cells are
// built from newly appended edges, so volume 0's own list stays intact and can be carved by a
// further tree.
void Polytope::carveByBsp(SceneObject* object, const CollisionBspNode* root)
{
   struct Work
   {
      S32 edgeList;
      const CollisionBspNode* node;
   };
   DynamicArray<Work> stack;
   stack.setSize(50);
   stack.clear();
   stack.push_back({mVolumeList.empty() ? -1 : mVolumeList[0].edgeList, root});

   while (!stack.empty())
   {
      const Work work = stack.last();
      stack.pop_back();
      const CollisionBspNode* node = work.node;
      // A node without children is a leaf: whatever edges arrived here become a volume with the
      // leaf's material.
      if (!node->front && !node->back)
      {
         mVolumeList.push_back({work.edgeList, node->material, object});
         continue;
      }

      // The 0 in boxFace marks both as cut faces, which findHit looks for.
      mFaceList.push_back({negated(node->plane), 0, 0});
      const S32 negatedFace = S32(mFaceList.size() - 1);
      mFaceList.push_back({node->plane, 0, 0});
      const S32 face = negatedFace + 1;
      // Even marks mean front and odd ones back. Stamp 0 gives 2 and 3, stamp 1 gives 4 and 5, so
      // marks from the previous cut are below pass and get replaced.
      const S32 pass = S32(mStamp * 2 + 2);
      mStamp++;
      const S32 vertexCountAtStart = S32(mVertexList.size());

      S32 frontList = -1, backList = -1;
      for (S32 e = work.edgeList; e >= 0; e = mEdgeList[e].next)
      {
         // Taken by value, because appendEdge grows the array this edge lives in and a reference
         // could dangle.
         const Edge edge = mEdgeList[e];
         // A vertex is classified once per cut, so edges sharing it agree on its side. A point
         // exactly on the plane counts as front.
         for (S32 v : edge.vertex)
            if (mVertexList[v].mark < pass)
               mVertexList[v].mark = node->plane.distToPlane(mVertexList[v].point) >= 0 ? pass : pass + 1;
         const bool startBack = mVertexList[edge.vertex[0]].mark & 1;
         const bool endBack = mVertexList[edge.vertex[1]].mark & 1;
         if (startBack == endBack)
         {
            S32& list = startBack ? backList : frontList;
            list = appendEdge(edge.vertex[0], edge.vertex[1], edge.face[0], edge.face[1], list);
         }
         else
            splitEdge(edge, node->plane, vertexCountAtStart, negatedFace, face, frontList, backList);
      }
      // A side with no child node or no edges is discarded and yields no volume.
      if (node->front && frontList >= 0)
         stack.push_back({frontList, node->front});
      if (node->back && backList >= 0)
         stack.push_back({backList, node->back});
   }
}

bool Polytope::findHit(const Point3F& direction, PolytopeHit& hit)
{
   if (mVolumeList.size() < 2)
      return false;
   // With an object already in hit, its distance stays as the limit, so calls over several
   // polytopes can share one hit and only a smaller value replaces it.
   if (!hit.object)
      hit.distance = 1e30f;
   mStamp++;
   const S32 mark = S32(mStamp);
   S32 bestVertex = -1, bestVolume = -1;
   for (U32 volume = 1; volume < mVolumeList.size(); volume++)
      for (S32 e = mVolumeList[volume].edgeList; e >= 0; e = mEdgeList[e].next)
      {
         const Edge& edge = mEdgeList[e];
         // Edges lying only on faces of the starting box are passed over; at least one face must
         // come from a cut.
         auto isCut = [&](S32 f) { return f >= 0 && mFaceList[f].boxFace == 0; };
         if (!isCut(edge.face[0]) && !isCut(edge.face[1]))
            continue;
         for (S32 v : edge.vertex)
         {
            if (mVertexList[v].mark == mark)
               continue;
            mVertexList[v].mark = mark;
            const F32 along = mDot(direction, mVertexList[v].point);
            if (along < hit.distance)
            {
               hit.distance = along;
               bestVertex = v;
               bestVolume = S32(volume);
            }
         }
      }
   if (bestVertex < 0)
      return false;

   hit.point = mVertexList[bestVertex].point;
   hit.object = mVolumeList[bestVolume].object;
   hit.material = mVolumeList[bestVolume].material;
   // Among the faces meeting at the chosen vertex, takes the normal most opposed to direction. For
   // direction (0, 0, 1), a face with normal (0, 0, -1) scores -1 and beats a side face at 0.
   F32 best = 1;
   for (S32 e = mVolumeList[bestVolume].edgeList; e >= 0; e = mEdgeList[e].next)
   {
      const Edge& edge = mEdgeList[e];
      if (edge.vertex[0] != bestVertex && edge.vertex[1] != bestVertex)
         continue;
      for (S32 f : edge.face)
      {
         if (f < 0)
            continue;
         const F32 along = mDot(direction, mFaceList[f].plane.getNormal());
         if (along < best)
         {
            best = along;
            hit.plane = mFaceList[f].plane;
         }
      }
   }
   return true;
}

bool Polytope::addPlaneCrossing(const PlaneF& plane, const Point3F& start, const Point3F& end)
{
   const Point3F along = end - start;
   const F32 k = mDot(along, plane.getNormal());
   if (k == 0)
      return false;
   // The factor is not limited to the segment: distances 3 at start and 1 at end give 1.5, a point
   // beyond end.
   mVertexList.push_back({start + along * (-plane.distToPlane(start) / k), 0});
   return true;
}

// output must be a different polytope, since it is emptied before this one's faces and edges are
// read.
void Polytope::extrudeFace(S32 face, const Point3F& vector, Polytope& output)
{
   output.mEdgeList.clear();
   output.mFaceList.clear();
   output.mVertexList.clear();
   output.mVolumeList.clear();
   const S32 pass = S32(++mStamp);
   const Face source = mFaceList[face];
   // Face 0 closes the prism at the original face and face 1 at the moved end; the edges appended
   // below refer to them by these indices.
   output.mFaceList.push_back({negated(source.plane), 1, 0});
   output.mFaceList.push_back({source.plane, 1, 0});

   const S32 firstList = mVolumeList.empty() ? -1 : mVolumeList[0].edgeList;
   for (S32 e = firstList; e >= 0; e = mEdgeList[e].next)
   {
      const Edge edge = mEdgeList[e];
      if (edge.face[0] != face && edge.face[1] != face)
         continue;
      // The prism's side planes are not needed by any reader: each side keeps the face's plane.
      output.mFaceList.push_back({source.plane, 1, 0});
      const S32 side = S32(output.mFaceList.size() - 1);

      S32 vertical[2];
      for (U32 end = 0; end < 2; end++)
      {
         Vertex& v = mVertexList[edge.vertex[end]];
         if (v.mark < pass)
         {
            output.mVertexList.push_back({v.point, 0});
            output.mVertexList.push_back({v.point + vector, 0});
            const S32 top = S32(output.mVertexList.size() - 1);
            vertical[end] = output.appendEdge(top - 1, top, -1, -1, -1);
            v.mark = pass + vertical[end];
         }
         else
            vertical[end] = v.mark - pass;
         Edge& upright = output.mEdgeList[vertical[end]];
         // An upright starts with both faces at -1. The first side to reach it takes slot 0 and
         // the neighbouring side slot 1.
         upright.face[upright.face[0] == -1 ? 0 : 1] = side;
      }
      // Uprights run from the original point to the moved one, so vertex[0] pairs form the edge on
      // face 0 and vertex[1] pairs the edge on face 1.
      const Edge first = output.mEdgeList[vertical[0]], second = output.mEdgeList[vertical[1]];
      output.appendEdge(first.vertex[0], second.vertex[0], 0, side, -1);
      output.appendEdge(first.vertex[1], second.vertex[1], 1, side, -1);
   }
   for (U32 e = 0; e + 1 < output.mEdgeList.size(); e++)
      output.mEdgeList[e].next = S32(e + 1);
   output.mVolumeList.push_back({0, -1, nullptr});
}

void Polytope::render()
{
   // The stride is the whole Vertex, which skips the mark; this relies on point being its first
   // member.
   GL::VertexPointer(3, GL_FLOAT, sizeof(Vertex), mVertexList.address());
   GL::EnableClientState(GL_VERTEX_ARRAY);
   for (U32 volume = 0; volume < mVolumeList.size(); volume++)
   {
      if (volume == 0)
         GL::Color3f(0.5f, 0.5f, 0.5f);
      else
         GL::Color3f(1, 1, 1);
      for (S32 e = mVolumeList[volume].edgeList; e >= 0; e = mEdgeList[e].next)
         GL::DrawElements(GL_LINES, 2, GL_UNSIGNED_INT, mEdgeList[e].vertex);
   }
   GL::DisableClientState(GL_VERTEX_ARRAY);
}
