// Convex volumes for collision work.
//
// Polyhedron: corner points, outward face planes and edges (each naming its
// two faces and two points); moving objects describe their oriented boxes
// with it and the extruded poly list sweeps it.
// Polytope: an editable cell structure (volumes bounded by linked edge
// lists over shared faces and vertices) used by the collision test view:
// built as a box, carved by a BSP tree, searched, extruded and drawn.
#pragma once

#include "core/dynamicArray.h"
#include "math/mMath.h"

class SceneObject;

class Polyhedron
{
 public:
   struct Edge
   {
      U32 face[2]; ///< the order matters to the sweep
      U32 vertex[2];
   };

   DynamicArray<Point3F> pointList;
   DynamicArray<PlaneF> planeList;
   DynamicArray<Edge> edgeList;

   /// Replaces the contents with box mapped by transform (6 planes, 8 points, 12 edges).
   void buildFromMatrixBox(const Matrix4F& transform, const Box3F& box);
   /// Debug drawing: edges, and each face's normal from the centre of its edges.
   void render();
   /// Debug drawing of the sweep along vector; the edge line at fraction when it is at most 1.
   void renderSwept(const Point3F& vector, F32 fraction);
};

/// One leaf-or-split node of an object's collision BSP tree.
struct CollisionBspNode
{
   S32 material;
   PlaneF plane;
   const CollisionBspNode* front;
   const CollisionBspNode* back;
};

struct PolytopeHit
{
   SceneObject* object = nullptr;
   S32 material = -1;
   PlaneF plane;
   Point3F point;
   F32 distance = 0;
};

class Polytope
{
 public:
   struct Edge
   {
      S32 vertex[2];
      S32 face[2]; ///< -1 while unknown
      S32 next;    ///< next edge of the same list, -1 at the end
   };
   struct Face
   {
      PlaneF plane;
      S32 boxFace; ///< 1 for a face of the starting box, 0 for a cut
      S32 vertex;  ///< during a cut: the vertex this cut already made on the face
   };
   struct Vertex
   {
      Point3F point;
      S32 mark;
   };
   struct Volume
   {
      S32 edgeList;
      S32 material;
      SceneObject* object;
   };

   Polytope();

   /// Replaces the contents with the box as volume 0; the stamp restarts.
   void buildBox(const Matrix4F& transform, const Box3F& box);
   /// Carves volume 0 by the tree: each leaf reached becomes a volume of object.
   void carveByBsp(SceneObject* object, const CollisionBspNode* root);
   /// The carved vertex farthest back along direction; false with no carved volume.
   bool findHit(const Point3F& direction, PolytopeHit& hit);
   /// Appends the point where the segment's line crosses plane; false when parallel.
   bool addPlaneCrossing(const PlaneF& plane, const Point3F& start, const Point3F& end);
   /// Builds in output the prism swept by face along vector.
   void extrudeFace(S32 face, const Point3F& vector, Polytope& output);
   /// Debug drawing: volume 0 in grey, carved volumes in white.
   void render();

   U32 mStamp = 0;
   DynamicArray<Edge> mEdgeList;
   DynamicArray<Face> mFaceList;
   DynamicArray<Vertex> mVertexList;
   DynamicArray<Volume> mVolumeList;

 private:
   S32 appendEdge(S32 v0, S32 v1, S32 f0, S32 f1, S32 next);
   void splitEdge(const Edge& edge, const PlaneF& plane, S32 vertexCountAtStart, S32 negatedFace, S32 face,
                  S32& frontList, S32& backList);
};
