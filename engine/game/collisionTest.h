// CollisionTest: a developer's view of what the collision queries answer for
// a test box. Console variables "Collision::..." switch each test on: the
// polytope, a poly list clipped to the box, the box swept 3 units forward
// (an extruded poly list with its collisions) and a depth-sorted list in
// front of it. collide() runs the switched-on tests against the client
// container's objects at a transform's position; render() draws the results
// after the scene each frame (gameRenderWorld), with the box as a wire box
// coloured by corner when something was hit or "Collision::renderAlways" is
// set. The results stay until the next collide(); the game runs none itself.
//
// Rules: main thread only; one global instance (gCollisionTest). collide()
// reuses its lists, so a steady run allocates nothing.
#pragma once

#include "collision/clippedPolyList.h"
#include "collision/collision.h"
#include "collision/convex.h"
#include "collision/depthSortList.h"
#include "collision/extrudedPolyList.h"
#include "collision/polyhedron.h"
#include "math/mMath.h"

class SceneObject;

class CollisionTest
{
public:
   /// The eight switches behind the "Collision::" variables.
   struct Settings
   {
      /// Half size of the test box.
      F32 boxSize = 2.0f;
      bool testPolytope = false;
      bool testClippedPolyList = false;
      bool testExtrudedPolyList = false;
      bool testDepthSortList = false;
      /// Sort the depth-sorted list before it is drawn.
      bool depthSort = false;
      /// Handed to the depth-sorted list's drawing (it writes depth).
      bool depthRender = false;
      /// Draw every result and the box even when nothing was hit.
      bool renderAlways = false;

      bool anyTest() const { return testPolytope || testClippedPolyList || testExtrudedPolyList || testDepthSortList; }
   };
   static Settings settings;

   /// The swept box moves this far along the transform's y axis.
   static constexpr F32 SweepLength = 3.0f;
   /// The depth-sorted list's viewing box (full extents, in its space).
   static constexpr F32 DepthExtentX = 5.0f, DepthExtentY = 20.0f, DepthExtentZ = 5.0f;

   CollisionTest();

   /// Binds the eight "Collision::" variables to settings.
   static void registerVariables();
   /// Runs the switched-on tests with the box centred on the transform's position.
   void collide(const Matrix4F& transform);
   /// Draws the results (called with depth testing off).
   void render();

   // ---- what tests look at ----
   const Box3F& getTestBox() const { return mBox; }
   const SphereF& getTestSphere() const { return mSphere; }
   const Point3F& getTestPosition() const { return mTestPosition; }
   const Polytope& getPolytope() const { return mPolytope; }
   const ClippedPolyList& getClippedList() const { return mClippedList; }
   const DepthSortList& getDepthSortList() const { return mDepthSortList; }
   const CollisionHitList& getCollisionList() const { return mCollisionList; }
   /// What the last render remembered: the clipped polygons and the sweep's collisions.
   U32 getRenderedPolyCount() const { return mRenderedPolyCount; }
   U32 getRenderedCollisionCount() const { return mRenderedCollisionCount; }

private:
   void testObject(SceneObject* object);
   void setClipPlanes();
   void setDepthRegion(const Matrix4F& transform);
   void setSweep(const Matrix4F& transform);
   void renderWireBox() const;

   Box3F mBox;
   Point3F mBoxCentre;
   SphereF mSphere;
   Point3F mTestPosition;
   Box3F mDepthBox;
   SphereF mDepthSphere;
   /// The working list the objects' convexes join (its entries come from the convexes' chunked allocator).
   Convex mWorkingList;
   Polytope mPolytope;
   ClippedPolyList mClippedList;
   DepthSortList mDepthSortList;
   CollisionHitList mCollisionList;
   Polyhedron mPolyhedron;
   ExtrudedPolyList mExtrudedList;
   Point3F mSweep;
   U32 mRenderedPolyCount = 0;
   U32 mRenderedCollisionCount = 0;
};

extern CollisionTest gCollisionTest;
