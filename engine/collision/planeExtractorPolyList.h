// PlaneExtractorPolyList: collects the distinct planes of the polygons a
// source emits (into an array the owner supplies); keeps no polygons.
// A plane within 20 degrees and 100 units of an earlier one is dropped.
#pragma once

#include "collision/abstractPolyList.h"
#include "core/dynamicArray.h"

class PlaneExtractorPolyList : public AbstractPolyList
{
 public:
   void clear();

   /// Always true: no polygons are kept.
   bool isEmpty() const override { return true; }
   U32 addPoint(const Point3F& point) override;
   U32 addPlane(const PlaneF& plane) override;
   /// Opens the next output plane (needs mPlaneList set).
   void begin(U32 material, U32 surfaceKey) override;
   void plane3(U32 i1, U32 i2, U32 i3) override;
   void planeF(const PlaneF& plane) override;
   void planeIndex(U32 index) override;
   void vertex(U32 vertexIndex) override {}
   /// Drops the new plane again when it duplicates an earlier one.
   void end() override;

   DynamicArray<Point3F> mVertexList;
   DynamicArray<PlaneF> mPolyPlaneList;
   DynamicArray<PlaneF>* mPlaneList = nullptr; ///< the owner's output

 protected:
   const PlaneF& getIndexedPlane(U32 index) override { return mPolyPlaneList[index]; }

 private:
   /// The open output plane, or null when there is none.
   PlaneF* openPlane();
   bool mOpen = false;
};
