/*
 * Sweeps a convex shape along a displacement and records its earliest contacts with the polygons
 * fed to it. extrude() turns the forward-moving faces and their edges into clip planes; end()
 * clips each polygon to the volume a face sweeps, and the nearest remaining point gives the time
 * of contact. extrude(), setVelocity() and setCollisionList() come before the geometry, as point
 * masks and hits depend on them, and adjustCollisionTime() comes after it.
 */
#include "collision/extrudedPolyList.h"

#include <algorithm>

#include "collision/polyClip.h"
#include "collision/polyhedron.h"
#include "dgl/glDispatch.h"

namespace
{
constexpr F32 ActivationThreshold = 0.0001f; ///< a face moves forward above this
constexpr F32 SideThreshold = 0.01f;         ///< points this close to a plane count as in front
constexpr F32 ReachSlack = 0.01f;            ///< polygons this far past the move still count
constexpr F32 TimeWindow = 0.0001f;          ///< hits this close in time are simultaneous
} // namespace

ExtrudedPolyList::ExtrudedPolyList()
{
   mVertexList.setSize(64);
   mVertexList.clear();
   mIndexList.setSize(128);
   mIndexList.clear();
   mPlaneList.setSize(64);
   mPlaneList.clear();
   mPolyPlaneList.setSize(64);
   mPolyPlaneList.clear();
}

// Each plane sits at an even index with its negation right after it; sideMask() relies on this to
// settle two mask bits with one distance.
void ExtrudedPolyList::appendPlanePair(const PlaneF& plane)
{
   PlaneF negated;
   negated.set(-plane.getNormal(), -plane.d);
   mPlaneList.push_back(plane);
   mPlaneList.push_back(negated);
}

bool ExtrudedPolyList::extrude(const Polyhedron& shape, const Point3F& displacement)
{
   mVertexList.clear();
   mIndexList.clear();
   mPlaneList.clear();
   mPolyPlaneList.clear();
   mFaceShift = 0;
   mExtrudedList.setSize(shape.planeList.size());

   for (U32 k = 0; k < shape.planeList.size(); k++)
   {
      ExtrudedFace& face = mExtrudedList[k];
      face = ExtrudedFace{};
      const PlaneF& plane = shape.planeList[k];
      const F32 dot = mDot(displacement, plane.getNormal());
      face.active = dot > ActivationThreshold;
      if (!face.active)
         continue;
      // dot is how far the face travels along its own normal. With dot = 2 the face shift is 0.01
      // / 2 = 0.005, the share of the move that covers the side threshold.
      face.maxDistance = dot;
      face.faceShift = SideThreshold / dot;
      face.faceNormal = plane;
      face.planeMask = 1u << mPlaneList.size();
      // Clipping drops what is in front of a plane, so the negated face plane keeps the part ahead
      // of the face.
      PlaneF behind;
      behind.set(-plane.getNormal(), -plane.d);
      appendPlanePair(behind);
   }

   for (const Polyhedron::Edge& edge : shape.edgeList)
   {
      if (!mExtrudedList[edge.face[0]].active && !mExtrudedList[edge.face[1]].active)
         continue;
      const Point3F p0 = shape.pointList[edge.vertex[0]], p1 = shape.pointList[edge.vertex[1]];
      // The plane through the edge and the direction of movement bounds the swept volume. The two
      // faces lie on opposite sides of it, so one uses the plane and the other its negation.
      Point3F normal = mCross(displacement, p1 - p0);
      PlaneF side;
      if (normal.lenSquared() == 0)
         side.set({0, 0, 1}, -p0.z);
      else
      {
         MathRoutines::normalize3F(normal);
         side.set(normal, -mDot(normal, p0));
      }
      const U32 n = mPlaneList.size();
      if (n + 2 <= polyClip::MaxPlanes)
      {
         mExtrudedList[edge.face[0]].planeMask |= 1u << n;
         mExtrudedList[edge.face[1]].planeMask |= 1u << (n + 1);
      }
      appendPlanePair(side);
   }

   if (mPlaneList.size() > polyClip::MaxPlanes)
   {
      // The masks cannot tell the planes apart: refuse the shape outright
      // rather than let polygons slip past unchecked planes.
      for (ExtrudedFace& face : mExtrudedList)
         face.active = false;
      mPlaneList.clear();
      return false;
   }
   return true;
}

void ExtrudedPolyList::setVelocity(const Point3F& velocity)
{
   const F32 limit = 0.0001f;
   // The limit applies to squares, so each component must be within 0.01. With a zero velocity,
   // the facing test in end() turns no polygon away.
   if (velocity.x * velocity.x <= limit && velocity.y * velocity.y <= limit && velocity.z * velocity.z <= limit)
   {
      mVelocity = {0, 0, 0};
      clearInterestNormal();
      return;
   }
   mVelocity = velocity;
   MathRoutines::normalize3F(mVelocity);
   setInterestNormal(mVelocity);
}

void ExtrudedPolyList::setCollisionList(CollisionHitList* list)
{
   mCollisionList = list;
   list->count = 0;
   list->t = CollisionHitList::NoTime;
}

void ExtrudedPolyList::adjustCollisionTime()
{
   if (!mCollisionList || mCollisionList->count == 0)
      return;
   // Steps back by the time it takes to cover the side threshold: 0.5 with a shift of 0.005
   // becomes 0.495, and 0.002 becomes 0. A second call would subtract the shift again.
   F32 t = mCollisionList->t - mFaceShift;
   mCollisionList->t = t < 0 ? 0 : (t > 1 ? 1 : t);
}

U32 ExtrudedPolyList::sideMask(const Point3F& p) const
{
   U32 mask = 0;
   // One bit of each pair is set. A point 0.005 in front of plane i still gets bit i + 1, so a
   // point slightly behind a moving face isn't clipped away.
   for (U32 i = 0; i + 1 < mPlaneList.size() && i + 1 < polyClip::MaxPlanes; i += 2)
      mask |= mPlaneList[i].distToPlane(p) >= SideThreshold ? 1u << i : 1u << (i + 1);
   return mask;
}

U32 ExtrudedPolyList::addPoint(const Point3F& point)
{
   Vertex v;
   v.point = transformPoint(point);
   v.mask = sideMask(v.point);
   mVertexList.push_back(v);
   return mVertexList.size() - 1;
}

U32 ExtrudedPolyList::addPlane(const PlaneF& plane) { return appendMappedPlane(mPolyPlaneList, plane); }

void ExtrudedPolyList::begin(U32 material, U32 surfaceKey)
{
   mPolyObject = mCurrentObject;
   mPolyMaterial = material;
   mIndexList.clear();
}

void ExtrudedPolyList::plane3(U32 i1, U32 i2, U32 i3)
{
   mPoly = planeThroughPoints(mVertexList[i1].point, mVertexList[i2].point, mVertexList[i3].point);
}

void ExtrudedPolyList::planeF(const PlaneF& plane) { mPoly = transformPlane(plane); }

void ExtrudedPolyList::planeIndex(U32 index) { mPoly = mPolyPlaneList[index]; }

bool ExtrudedPolyList::testFace(ExtrudedFace& face)
{
   const U32 vertexCount = mVertexList.size();
   const U32 indexCount = mIndexList.size();
   U32 ringStart = 0;
   const polyClip::Outcome outcome = polyClip::clip(mVertexList, mIndexList, 0, mPlaneList.address(),
                                                    mPlaneList.size(), face.planeMask, ringStart);
   // Clipping appends to the shared lists; putting them back lets the next face start from the
   // same polygon.
   auto restore = [&] {
      mVertexList.decrement(mVertexList.size() - vertexCount);
      mIndexList.decrement(mIndexList.size() - indexCount);
   };
   if (outcome == polyClip::Outcome::Dropped)
   {
      restore();
      return false;
   }
   const U32 first = outcome == polyClip::Outcome::Whole ? 0 : ringStart;
   const U32 last = outcome == polyClip::Outcome::Whole ? indexCount : mIndexList.size();

   F32 minDistance = 1e30f, height = -1e30f;
   Point3F point;
   for (U32 i = first; i < last; i++)
   {
      const Point3F& p = mVertexList[mIndexList[i]].point;
      const F32 distance = face.faceNormal.distToPlane(p);
      if (distance <= minDistance)
      {
         minDistance = distance < 0 ? 0 : distance;
         point = p;
      }
      if (p.z > height && distance < face.maxDistance)
         height = p.z;
   }
   restore();

   if (minDistance >= face.maxDistance + ReachSlack)
      return false;
   // A nearest corner at distance 0.5 with a travel of 2 gives time 0.25. The slack lets the time
   // come out slightly above 1.
   face.time = minDistance / face.maxDistance;
   face.height = height;
   face.point = point;
   return true;
}

void ExtrudedPolyList::end()
{
   if (!mCollisionList || mCollisionList->isFull() || mDot(mVelocity, mPoly.getNormal()) > 0)
      return;

   S32 chosen = -1;
   // Faces turned against the polygon are tried first; the others count only if none of those
   // hits. Within a sweep the largest faceDot wins, the face most squarely opposite.
   for (U32 sweep = 0; sweep < 2 && chosen < 0; sweep++)
      for (U32 k = 0; k < mExtrudedList.size(); k++)
      {
         ExtrudedFace& face = mExtrudedList[k];
         if (!face.active)
            continue;
         face.faceDot = -mDot(mPoly.getNormal(), face.faceNormal.getNormal());
         if ((face.faceDot > 0) != (sweep == 0))
            continue;
         if (testFace(face) && (chosen < 0 || face.faceDot > mExtrudedList[chosen].faceDot))
            chosen = S32(k);
      }
   if (chosen < 0)
      return;

   const ExtrudedFace& face = mExtrudedList[chosen];
   CollisionHitList& hits = *mCollisionList;
   // With hits.t = 0.3, a time of 0.3002 is ignored, 0.30005 joins the recorded hits, and 0.2
   // discards them and starts the list over.
   if (face.time > hits.t + TimeWindow)
      return;
   if (face.time >= hits.t - TimeWindow)
   {
      hits.maxHeight = std::max(hits.maxHeight, face.height);
      mFaceShift = std::max(mFaceShift, face.faceShift);
   }
   else
   {
      mFaceShift = face.faceShift;
      hits.t = face.time;
      hits.count = 0;
      hits.maxHeight = face.height;
   }
   CollisionHit& hit = *hits.append();
   hit.object = mPolyObject;
   hit.point = face.point;
   hit.normal = mPoly.getNormal();
   hit.material = mPolyMaterial;
   // Faces are stored in the order of the shape's plane list, so this is also the index of the
   // plane that hit.
   hit.face = chosen;
   hit.faceDot = face.faceDot;
}

void ExtrudedPolyList::render()
{
   if (!mCollisionList)
      return;
   GL::Color3f(1, 1, 0);
   GL::Begin(GL_LINES);
   for (U32 i = 0; i < mCollisionList->count; i++)
   {
      const CollisionHit& hit = mCollisionList->hits[i];
      const Point3F tip = hit.point + hit.normal;
      GL::Vertex3f(hit.point.x, hit.point.y, hit.point.z);
      GL::Vertex3f(tip.x, tip.y, tip.z);
   }
   GL::End();
}
