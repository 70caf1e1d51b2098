/*
 * Builds, prints, measures and streams a box-shaped polyhedron, and tells an owner whether another
 * object reaches into it. Script text passes through the set-type handler to buildFromVectors, and
 * formatText turns the stored points and edges back into the same twelve numbers. write and read
 * must keep the same order, since nothing in the stream labels a value. In PolyhedronVolume,
 * reloadClipList copies the planes and the owner's transform into clipList and contains tests
 * against that copy, so a change of polyhedron, transform or scale needs another reloadClipList
 * before the next contains.
 */
#include "game/triggerPolyhedron.h"

#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "math/mMathFn.h"
#include "sim/sceneObject.h"

namespace
{
/// The box's planes: the normal before normalising, as a cross product of
/// two of the vectors a, b, c (indices), and the point it passes through.
struct PlaneRow
{
   U8 first, second;
   U8 point;
};
// The first three planes pass through point 0, the last three through the opposite corner, point
// 7, with the factors swapped so that opposite faces get opposite normals. With a, b, c along x,
// y, z, row 0 is c x a = +y at the origin and row 5 is a x c = -y at the far corner: both point
// into the box.
constexpr PlaneRow BoxPlanes[TriggerPolyhedron::MaxPlanes] = {
   {2, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 0, 7}, {2, 1, 7}, {0, 2, 7},
};
/// The box's edges: first face, second face, first point, second point.
constexpr U32 BoxEdges[TriggerPolyhedron::MaxEdges][4] = {
   {0, 1, 0, 1}, {0, 4, 1, 5}, {0, 3, 5, 3}, {0, 2, 3, 0}, {3, 2, 3, 6}, {2, 5, 6, 2},
   {2, 1, 2, 0}, {4, 1, 1, 4}, {1, 5, 4, 2}, {4, 5, 4, 7}, {3, 4, 5, 7}, {3, 5, 7, 6},
};
constexpr U32 TextNumbers = 12;

Box3F scaledBox(const Box3F& box, const Point3F& scale)
{
   return {{box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z},
           {box.max.x * scale.x, box.max.y * scale.y, box.max.z * scale.z}};
}

// Boxes that merely touch count as overlapping: a max of 1 against a min of 1 passes.
bool overlap(const Box3F& a, const Box3F& b)
{
   return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
          a.min.z <= b.max.z && b.min.z <= a.max.z;
}

// An axis scaled by 0 has no inverse; it gets 0, which flattens that axis instead of spreading
// infinities through the box and matrix products.
Point3F inverseScale(const Point3F& scale)
{
   return {scale.x != 0 ? 1 / scale.x : 0, scale.y != 0 ? 1 / scale.y : 0, scale.z != 0 ? 1 / scale.z : 0};
}

// The error flag is tested after the read, so a value cut off by the end of the stream counts as a
// failure too.
template <class T> bool readRaw(BitStream* stream, T* value) { return stream->read(value) && !stream->getErrorFlag(); }
} // namespace

// ---- the console type ----------------------------------------------------------------------------------------

ConsoleType(TypeTriggerPolyhedron, Polyhedron, "TriggerPolyhedron")

ConsoleGetType(TypeTriggerPolyhedron)
{
   // 1024 holds the worst case: the largest F32 prints as at most 48 characters (sign, 39 digits,
   // point, 7 decimals), so twelve with 11 spaces and the terminator take 588.
   char* buffer = Con::getReturnBuffer(1024);
   TriggerPolyhedron::formatText(*static_cast<const Polyhedron*>(dptr), buffer, 1024);
   return buffer;
}

ConsoleSetType(TypeTriggerPolyhedron)
{
   if (argc != 1)
   {
      Con::printf("(TypeTriggerPolyhedron) multiple args not supported for polyhedra");
      return;
   }
   F32 v[TextNumbers];
   // The numbers land in a local array first, so text with fewer than twelve leaves the old
   // polyhedron as it was.
   if (std::sscanf(argv[0], "%g %g %g %g %g %g %g %g %g %g %g %g", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6],
                   &v[7], &v[8], &v[9], &v[10], &v[11]) != S32(TextNumbers))
   {
      Con::printf("Bad polyhedron!");
      return;
   }
   TriggerPolyhedron::buildFromVectors(*static_cast<Polyhedron*>(dptr), {v[0], v[1], v[2]}, {v[3], v[4], v[5]},
                                       {v[6], v[7], v[8]}, {v[9], v[10], v[11]});
}

// ---- the record ----------------------------------------------------------------------------------------------

namespace TriggerPolyhedron
{
void buildFromVectors(Polyhedron& polyhedron, const Point3F& o, const Point3F& a, const Point3F& b, const Point3F& c)
{
   const Point3F vectors[3] = {a, b, c};
   polyhedron.pointList.setSize(MaxPoints);
   // Taken after setSize, because resizing may move the array. The order of the sums below is
   // fixed: BoxPlanes, BoxEdges and formatText refer to the points by these indices.
   Point3F* p = polyhedron.pointList.address();
   p[0] = o;
   p[1] = o + a;
   p[2] = o + b;
   p[3] = o + c;
   p[4] = o + a + b;
   p[5] = o + a + c;
   p[6] = o + b + c;
   p[7] = o + a + b + c;
   polyhedron.planeList.setSize(MaxPlanes);
   for (U32 i = 0; i < MaxPlanes; i++)
   {
      const PlaneRow& row = BoxPlanes[i];
      Point3F normal = mCross(vectors[row.first], vectors[row.second]);
      MathRoutines::normalize3F(normal);
      // The normal is already unit length here, so d is a true distance. For a box of side 2 at
      // the origin, row 5 gives normal (0, -1, 0) through (2, 2, 2), so d = 2 and the centre (1,
      // 1, 1) lies at distance +1, on the inner side.
      polyhedron.planeList[i].set(normal, -mDot(normal, p[row.point]));
   }
   polyhedron.edgeList.setSize(MaxEdges);
   for (U32 i = 0; i < MaxEdges; i++)
      polyhedron.edgeList[i] = {{BoxEdges[i][0], BoxEdges[i][1]}, {BoxEdges[i][2], BoxEdges[i][3]}};
}

void formatText(const Polyhedron& polyhedron, char* buffer, U32 size)
{
   buffer[0] = 0;
   if (polyhedron.pointList.empty())
      return;
   const Point3F& origin = polyhedron.pointList[0];
   // The first three edges that touch point 0 give the vectors, printed
   // first, third, second: for a box built from text that is a, b, c.
   Point3F found[3];
   U32 count = 0;
   for (U32 i = 0; i < polyhedron.edgeList.size() && count < 3; i++)
   {
      const Polyhedron::Edge& edge = polyhedron.edgeList[i];
      if (edge.vertex[0] != 0 && edge.vertex[1] != 0)
         continue;
      // Point 0 may stand at either end of an edge. In BoxEdges the matches are edge 0 (0-1,
      // giving a), edge 3 (3-0, giving c) and edge 6 (2-0, giving b).
      const U32 other = edge.vertex[0] == 0 ? edge.vertex[1] : edge.vertex[0];
      if (other < polyhedron.pointList.size())
         found[count++] = polyhedron.pointList[other] - origin;
   }
   const Point3F& a = found[0];
   const Point3F& b = found[2];
   const Point3F& c = found[1];
   std::snprintf(buffer, size, "%7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f %7.7f", origin.x,
                 origin.y, origin.z, a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z);
}

Box3F bounds(const Polyhedron& polyhedron)
{
   if (polyhedron.pointList.empty())
      return {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
   // Starts inside out, so that for coordinates within 1e10 the first point replaces both ends.
   Box3F box{{1e10f, 1e10f, 1e10f}, {-1e10f, -1e10f, -1e10f}};
   for (const Point3F& p : polyhedron.pointList)
      for (U32 axis = 0; axis < 3; axis++)
      {
         box.min[axis] = std::min(box.min[axis], p[axis]);
         box.max[axis] = std::max(box.max[axis], p[axis]);
      }
   return box;
}

void copy(const Polyhedron& from, Polyhedron& to)
{
   to.pointList = from.pointList;
   to.planeList = from.planeList;
   to.edgeList = from.edgeList;
}

// Points, planes, edges, each list led by its count. A full box is 25 + 25 + 49 = 99 values, or
// 396 bytes.
void write(BitStream* stream, const Polyhedron& polyhedron)
{
   stream->write(polyhedron.pointList.size());
   for (const Point3F& p : polyhedron.pointList)
      for (U32 axis = 0; axis < 3; axis++)
         stream->write(p[axis]);
   stream->write(polyhedron.planeList.size());
   for (const PlaneF& plane : polyhedron.planeList)
   {
      stream->write(plane.x);
      stream->write(plane.y);
      stream->write(plane.z);
      stream->write(plane.d);
   }
   stream->write(polyhedron.edgeList.size());
   for (const Polyhedron::Edge& edge : polyhedron.edgeList)
   {
      stream->write(edge.face[0]);
      stream->write(edge.face[1]);
      stream->write(edge.vertex[0]);
      stream->write(edge.vertex[1]);
   }
}

bool read(BitStream* stream, Polyhedron& out)
{
   U32 count = 0;
   // The count is checked before setSize, so a wild number from the stream never sizes an array. A
   // count of 0 is accepted.
   if (!readRaw(stream, &count) || count > MaxPoints)
      return false;
   out.pointList.setSize(count);
   for (Point3F& p : out.pointList)
      if (!readRaw(stream, &p.x) || !readRaw(stream, &p.y) || !readRaw(stream, &p.z) || !mAllFinite(&p.x, 3))
         return false;
   if (!readRaw(stream, &count) || count > MaxPlanes)
      return false;
   out.planeList.setSize(count);
   for (PlaneF& plane : out.planeList)
   {
      const bool read = readRaw(stream, &plane.x) && readRaw(stream, &plane.y) && readRaw(stream, &plane.z) &&
                        readRaw(stream, &plane.d);
      const F32 values[4] = {plane.x, plane.y, plane.z, plane.d};
      if (!read || !mAllFinite(values, 4))
         return false;
   }
   if (!readRaw(stream, &count) || count > MaxEdges)
      return false;
   out.edgeList.setSize(count);
   for (Polyhedron::Edge& edge : out.edgeList)
   {
      if (!readRaw(stream, &edge.face[0]) || !readRaw(stream, &edge.face[1]) || !readRaw(stream, &edge.vertex[0]) ||
          !readRaw(stream, &edge.vertex[1]))
         return false;
      // Edges come last so that their indices can be checked against the lists just read. With no
      // points or no planes, any edge is refused, as even index 0 is out of range.
      if (edge.face[0] >= out.planeList.size() || edge.face[1] >= out.planeList.size() ||
          edge.vertex[0] >= out.pointList.size() || edge.vertex[1] >= out.pointList.size())
         return false;
   }
   return true;
}
} // namespace TriggerPolyhedron

// ---- the volume ----------------------------------------------------------------------------------------------

void PolyhedronVolume::applyBox(SceneObject* owner) const { owner->setObjBox(TriggerPolyhedron::bounds(polyhedron)); }

void PolyhedronVolume::reloadClipList(const SceneObject* owner)
{
   clipList.mPlaneList.clear();
   // The box built from text has its normals inward for a right-handed a, b,
   // c; the clipper keeps what lies behind every plane, so each plane faces
   // away from the volume's centre here.
   Point3F centre{0, 0, 0};
   for (const Point3F& p : polyhedron.pointList)
      centre += p;
   // The average of the corners lies inside the box, which makes it a sound reference for telling
   // the two sides of a plane apart.
   if (!polyhedron.pointList.empty())
      centre = centre * (1.0f / F32(polyhedron.pointList.size()));
   for (const PlaneF& plane : polyhedron.planeList)
   {
      PlaneF outward = plane;
      // Negating both normal and d keeps the same plane and swaps its sides: (0, -1, 0) with d = 2
      // becomes (0, 1, 0) with d = -2, and the centre (1, 1, 1) moves from distance +1 to -1.
      if (plane.distToPlane(centre) > 0)
         outward.set(-plane.getNormal(), -plane.d);
      clipList.addClipPlane(outward);
   }
   Matrix4F toObject = owner->getWorldTransform();
   Matrix4F unscale;
   const Point3F inverse = inverseScale(owner->getScale());
   // Just the three diagonal entries are set; the others stay as Matrix4F's default constructor
   // leaves them.
   unscale.m[0] = inverse.x;
   unscale.m[5] = inverse.y;
   unscale.m[10] = inverse.z;
   MathRoutines::multiplyMatrices(unscale, toObject, clipList.mBaseTransform);
}

void PolyhedronVolume::buildConvex(SceneObject* owner, const Box3F& box, Convex* working)
{
   // Convexes made here are linked into convexList and not deleted by this method; the list gets
   // its sweep at the start of each call.
   convexList.collectGarbage();
   Box3F local = box;
   // Rotation and translation are undone first and the scale second, the reverse of how the owner
   // is placed. The result can be compared with the unscaled object box.
   MathRoutines::transformBox(owner->getWorldTransform(), local.min, local.max);
   local = scaledBox(local, inverseScale(owner->getScale()));
   const Box3F& objBox = owner->getObjBox();
   if (!overlap(local, objBox))
      return;
   const WorkingListEntry& list = working->getWorkingList();
   // The working list is a ring whose head is the list entry itself, so the walk ends on coming
   // back to it. A box convex of this owner already there means nothing is added twice.
   for (const WorkingListEntry* e = list.wLinkNext; e != &list; e = e->wLinkNext)
      if (e->mConvex->mType == BoxConvexType && e->mConvex->getObject() == owner)
         return;
   BoxConvex* convex = new BoxConvex;
   convex->mCenter = (objBox.min + objBox.max) * 0.5f;
   // Half extents, not full ones: the cube -0.5 .. 0.5 gives centre 0 and size 0.5.
   convex->mSize = (objBox.max - objBox.min) * 0.5f;
   convex->mObject = owner;
   convexList.linkSibling(convex);
   working->getWorkingListEntry(convex);
}

bool PolyhedronVolume::contains(SceneObject* owner, SceneObject* object)
{
   // Without points there may be no planes to clip against, and whatever the object emitted would
   // count as inside.
   if (polyhedron.pointList.empty())
      return false;
   clipList.clear();
   const Box3F& box = owner->getWorldBox();
   const Point3F centre = (box.min + box.max) * 0.5f;
   // The sphere around the world box, reaching its corners: a box 0 .. 2 has centre 1 and radius
   // of about 1.73.
   const SphereF sphere{centre, (box.max - centre).len()};
   clipList.setObject(object);
   object->buildPolyList(&clipList, box, sphere);
   // The answer comes from what survived clipping, not from buildPolyList's return value. An
   // object that emits no polygons, such as a TSStatic, is therefore never contained.
   return !clipList.isEmpty();
}
