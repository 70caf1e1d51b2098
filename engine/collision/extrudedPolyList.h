// ExtrudedPolyList: where does a polyhedron moving by a displacement first
// touch the polygons fed to it?
//
// extrude() builds one swept volume per face that moves forward (bounded by
// the face plane, its far copy and one side plane per edge), setVelocity()
// gives the direction of motion, setCollisionList() the output. Each polygon
// facing against the motion is clipped to each swept volume; the list keeps
// the hits that share the earliest time, and adjustCollisionTime() pulls
// that time back by the skin (0.01 world units) and clamps it to [0, 1].
#pragma once

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "core/dynamicArray.h"

class Polyhedron;

class ExtrudedPolyList : public AbstractPolyList
{
 public:
   struct Vertex
   {
      Point3F point;
      U32 mask; ///< one bit per pair of extruded planes (see extrude)
   };
   struct ExtrudedFace
   {
      bool active; ///< moves forward
      PlaneF faceNormal;
      F32 maxDistance; ///< displacement . face normal
      U32 planeMask;   ///< extruded-plane bits bounding this face's sweep
      F32 faceDot;
      F32 faceShift; ///< 0.01 / maxDistance: the skin as a fraction of the move
      // Results of the latest polygon test:
      F32 time;
      Point3F point;
      F32 height;
   };

   ExtrudedPolyList();

   /// Builds the swept volumes of shape moving by displacement and empties
   /// the geometry. False, with no face active, when the sweep needs more
   /// than 32 extruded planes (a box needs at most 30).
   bool extrude(const Polyhedron& shape, const Point3F& displacement);
   /// The direction of motion; a near-zero velocity turns the facing tests off.
   void setVelocity(const Point3F& velocity);
   /// Resets the output: no hits, time 2.0.
   void setCollisionList(CollisionHitList* list);
   /// Pulls a found time back by the skin and clamps it to [0, 1].
   void adjustCollisionTime();
   /// Debug drawing: a line from each hit along its normal.
   void render();

   /// True while no hit was found (needs a collision list).
   bool isEmpty() const override { return mCollisionList->count == 0; }
   U32 addPoint(const Point3F& point) override;
   U32 addPlane(const PlaneF& plane) override;
   void begin(U32 material, U32 surfaceKey) override;
   void plane3(U32 i1, U32 i2, U32 i3) override;
   void planeF(const PlaneF& plane) override;
   void planeIndex(U32 index) override;
   void vertex(U32 vertexIndex) override { mIndexList.push_back(vertexIndex); }
   /// Tests the polygon against the swept faces and records a hit.
   void end() override;

   DynamicArray<Vertex> mVertexList;
   DynamicArray<U32> mIndexList;
   DynamicArray<ExtrudedFace> mExtrudedList;
   DynamicArray<PlaneF> mPlaneList;
   Point3F mVelocity; ///< unit direction of motion, or zero
   F32 mFaceShift = 0;
   PlaneF mPoly;
   SceneObject* mPolyObject = nullptr;
   U32 mPolyMaterial = 0;
   CollisionHitList* mCollisionList = nullptr;
   DynamicArray<PlaneF> mPolyPlaneList;

 protected:
   const PlaneF& getIndexedPlane(U32 index) override { return mPolyPlaneList[index]; }

 private:
   bool testFace(ExtrudedFace& face);
   U32 sideMask(const Point3F& p) const;
   void appendPlanePair(const PlaneF& plane);
};
