// AbstractPolyList: the polygon sink every geometry source writes into.
//
// A source adds points (mapped into the list's space by the combined
// transform and the scale), may register planes, and then emits each polygon
// as begin, its vertex indices, exactly one plane call, end. Each concrete
// list decides what to keep: clipped, concrete, early-out, extruded,
// optimised and plane-extractor lists all share this interface.
#pragma once

#include "core/dynamicArray.h"
#include "math/mMath.h"

class SceneObject;

class AbstractPolyList
{
 public:
   AbstractPolyList();
   virtual ~AbstractPolyList() = default;

   void setObject(SceneObject* object) { mCurrentObject = object; }
   /// Combined transform = base transform x objectTransform; points added
   /// afterwards are scaled by scale, then mapped by the combined transform.
   void setTransform(const Matrix4F* objectTransform, const Point3F& scale);
   /// From now on planes facing along normal are not wanted (isInterestedIn...).
   void setInterestNormal(const Point3F& normal);
   /// Emits the box as 8 points and 6 quadrilaterals (material 0, keys 0-5).
   void addBox(const Box3F& box);

   virtual bool isEmpty() const = 0;
   virtual U32 addPoint(const Point3F& point) = 0;
   virtual U32 addPlane(const PlaneF& plane) = 0;
   virtual void begin(U32 material, U32 surfaceKey) = 0;
   /// The open polygon's plane through three of its (already added) vertices.
   virtual void plane3(U32 i1, U32 i2, U32 i3) = 0;
   /// The open polygon's plane, given in object space.
   virtual void planeF(const PlaneF& plane) = 0;
   /// The open polygon's plane, from the list's own plane table.
   virtual void planeIndex(U32 index) = 0;
   virtual void vertex(U32 vertexIndex) = 0;
   virtual void end() = 0;
   /// Writes nothing and answers false unless a list overrides it.
   virtual bool queryHook(Matrix4F* outMatrix, Box3F* outBox) { return false; }
   /// True unless the interest normal is set and the plane (object space)
   /// does not face strictly against it.
   virtual bool isInterestedInPlane(const PlaneF& plane);
   /// The same test on a plane of the list's own table (already in list space).
   virtual bool isInterestedInPlaneIndex(U32 index);

   bool hasInterestNormal() const { return mInterestNormalSet; }
   const Point3F& getInterestNormal() const { return mInterestNormal; }

   /// Where the transformed points go: base x object, after the scale.
   Point3F transformPoint(const Point3F& p) const;
   /// A plane given in object space, mapped into list space.
   PlaneF transformPlane(const PlaneF& plane) const;

   SceneObject* mCurrentObject = nullptr;
   Matrix4F mBaseTransform;
   Matrix4F mObjectTransform;
   Matrix4F mTransform;
   Point3F mScale{1, 1, 1};
   ScaledPlaneTransform mPlaneTransform;

 protected:
   virtual const PlaneF& getIndexedPlane(U32 index) = 0;
   void clearInterestNormal() { mInterestNormalSet = false; }

   /// Appends plane, mapped into list space, to planes; answers its index.
   U32 appendMappedPlane(DynamicArray<PlaneF>& planes, const PlaneF& plane) const
   {
      planes.push_back(transformPlane(plane));
      return planes.size() - 1;
   }
   /// Appends the record of a polygon begun now: the current object, the
   /// material and key, its first index; the rest zero.
   template <class Poly>
   Poly& appendPolyRecord(DynamicArray<Poly>& polys, U32 material, U32 surfaceKey, U32 firstIndex) const
   {
      Poly poly{};
      poly.object = mCurrentObject;
      poly.material = material;
      poly.vertexStart = firstIndex;
      poly.surfaceKey = surfaceKey;
      polys.push_back(poly);
      return polys.last();
   }

 private:
   bool mInterestNormalSet = false;
   Point3F mInterestNormal;
};

/// The plane through a, b and c (winding a, b, c), computed in double
/// precision; a degenerate triangle gives (0, 0, 1) with distance -b.z.
PlaneF planeThroughPoints(const Point3F& a, const Point3F& b, const Point3F& c);
