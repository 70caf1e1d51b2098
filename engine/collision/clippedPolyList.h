// ClippedPolyList: keeps the parts of polygons inside a convex set of clip
// planes; ConcretePolyList: keeps every polygon as given.
#pragma once

#include "collision/abstractPolyList.h"
#include "core/dynamicArray.h"

class ClippedPolyList : public AbstractPolyList
{
 public:
   struct Poly
   {
      PlaneF plane;
      SceneObject* object;
      U32 material;
      U32 vertexStart; ///< first entry in the index array
      U32 vertexCount;
      U32 surfaceKey;
      U32 polyFlags; ///< bit 0: newPolyFlag when the polygon was begun
   };
   struct Vertex
   {
      Point3F point;
      U32 mask; ///< bit i: strictly in front of clip plane i
   };

   /// Copied into bit 0 of every polygon begun; the shadow code turns it off
   /// while it gathers shadow receivers.
   static bool newPolyFlag;

   ClippedPolyList();

   /// Adds a clip plane (list space); false when the list already holds the
   /// most a vertex mask can tell apart (32).
   bool addClipPlane(const PlaneF& plane);
   /// Empties polygons, vertices, indices and polygon planes; clip planes
   /// and normal stay.
   void clear();
   /// Debug drawing: translucent red fill, grey outlines.
   void render();

   bool isEmpty() const override { return mPolyList.empty(); }
   U32 addPoint(const Point3F& point) override;
   U32 addPlane(const PlaneF& plane) override;
   void begin(U32 material, U32 surfaceKey) override;
   void plane3(U32 i1, U32 i2, U32 i3) override;
   void planeF(const PlaneF& plane) override;
   void planeIndex(U32 index) override;
   void vertex(U32 vertexIndex) override { mIndexList.push_back(vertexIndex); }
   /// Drops a polygon facing along the normal, then clips it to the planes.
   void end() override { clipLastPoly(); }

   DynamicArray<Poly> mPolyList;
   DynamicArray<Vertex> mVertexList;
   DynamicArray<U32> mIndexList;
   DynamicArray<PlaneF> mPolyPlaneList;
   DynamicArray<PlaneF> mPlaneList; ///< clip planes; fill through addClipPlane
   Point3F mNormal;                 ///< polygons whose normal has a positive dot with it are dropped

 protected:
   const PlaneF& getIndexedPlane(U32 index) override { return mPolyPlaneList[index]; }
   /// The facing test and clipping of the open polygon; true when some of it was kept.
   bool clipLastPoly();

 private:
   void dropLastPoly();
};

class ConcretePolyList : public AbstractPolyList
{
 public:
   struct Poly
   {
      PlaneF plane;
      SceneObject* object;
      U32 material;
      U32 vertexStart;
      U32 vertexCount;
      U32 surfaceKey;
   };

   ConcretePolyList();

   void clear();
   /// Debug drawing: fills polygons whose material is not -1, outlines all.
   void render();

   /// Never constructed by the game; answers false like the original list.
   bool isEmpty() const override { return false; }
   U32 addPoint(const Point3F& point) override;
   U32 addPlane(const PlaneF& plane) override;
   void begin(U32 material, U32 surfaceKey) override;
   void plane3(U32 i1, U32 i2, U32 i3) override;
   void planeF(const PlaneF& plane) override;
   void planeIndex(U32 index) override;
   void vertex(U32 vertexIndex) override { mIndexList.push_back(vertexIndex); }
   void end() override;

   DynamicArray<Poly> mPolyList;
   DynamicArray<Point3F> mVertexList;
   DynamicArray<U32> mIndexList;
   DynamicArray<PlaneF> mPolyPlaneList;

 protected:
   const PlaneF& getIndexedPlane(U32 index) override { return mPolyPlaneList[index]; }
};
