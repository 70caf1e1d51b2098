// OptimizedPolyList: keeps every polygon unclipped, welding what it stores:
// a point within 0.01 of a stored one on every axis, or a plane within 0.01
// in all four components, reuses the stored one's index.
#pragma once

#include "collision/abstractPolyList.h"
#include "core/dynamicArray.h"

class OptimizedPolyList : public AbstractPolyList
{
 public:
   struct Poly
   {
      U32 plane; ///< index into mPlaneList
      SceneObject* object;
      U32 material;
      U32 vertexStart;
      U32 vertexCount;
      U32 surfaceKey;
      U32 reserved;
   };
   /// One polygon taken out of a list, with its own points.
   struct StandalonePoly
   {
      PlaneF plane;
      SceneObject* object = nullptr;
      U32 material = 0;
      U32 surfaceKey = 0;
      DynamicArray<U32> indices;
      DynamicArray<Point3F> points;
   };

   OptimizedPolyList();

   void clear();
   /// Debug drawing: each polygon of 3 or more points as a fan in a random colour.
   void render();
   /// A copy of polygon index with its own points (repeated points shared);
   /// its plane normal is zero (take the plane from the list).
   StandalonePoly getStandalonePoly(U32 index) const;
   /// Adds the record's polygon, welding its plane and points (mapped by this list's transform).
   void addStandalonePoly(const StandalonePoly& poly);
   /// Adds polygon index of this list to destination, welded there.
   void copyPolyTo(OptimizedPolyList& destination, U32 index) const;

   bool isEmpty() const override { return mPolyList.empty(); }
   /// The transformed point, welded.
   U32 addPoint(const Point3F& point) override;
   /// The transformed plane, welded.
   U32 addPlane(const PlaneF& plane) override;
   void begin(U32 material, U32 surfaceKey) override;
   void plane3(U32 i1, U32 i2, U32 i3) override;
   void planeF(const PlaneF& plane) override;
   void planeIndex(U32 index) override;
   void vertex(U32 vertexIndex) override { mIndexList.push_back(vertexIndex); }
   void end() override;

   DynamicArray<Poly> mPolyList;
   DynamicArray<Point3F> mPoints;
   DynamicArray<U32> mIndexList;
   DynamicArray<PlaneF> mPlaneList;

 protected:
   const PlaneF& getIndexedPlane(U32 index) override { return mPlaneList[index]; }

 private:
   /// Index of a stored point within the weld tolerance of p (appended when none).
   U32 weldPoint(const Point3F& p);
   /// Index of a stored plane within the weld tolerance of plane (appended when none).
   U32 weldPlane(const PlaneF& plane);
   /// Appends a polygon record of the given identity, plane and points.
   template <class PointAt>
   void appendPoly(SceneObject* object, U32 material, U32 surfaceKey, const PlaneF& plane, U32 count,
                   PointAt pointAt);
};
