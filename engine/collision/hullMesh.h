// HullMesh: the convex hull of a shape's collision mesh as the convex
// queries need it: welded corner points, triangles with outward normals and
// the feature edges (those between triangles of different planes).
//
// Concepts:
// - Built once from a mesh's positions and triangles (a shape's collision
//   detail, in its node's space); the mesh is taken as convex, so each
//   triangle's normal is turned away from the points' centre.
// - support answers the farthest corner along a direction; contactFeature
//   the corners within FeatureTolerance of the support plane, the triangles
//   they span and the feature edges between them (so a face lying flat on
//   another reports its whole outline, an edge its two ends); a lone corner
//   or edge also carries the faces around it, so that an edge contact
//   tells touching from piercing.
// - castRay clips a segment against every triangle's plane.
//
// Rules: at most MaxPoints corners and MaxTriangles triangles; a mesh past
// either builds an empty hull (its owner falls back to its box). Queries
// allocate nothing beyond the feature's kept storage.
#pragma once

#include <vector>

#include "math/mMath.h"

struct ContactFeature;
class SceneObject;

class HullMesh
{
public:
   static constexpr U32 MaxPoints = 256;
   static constexpr U32 MaxTriangles = 512;
   /// Corners this close are one.
   static constexpr F32 WeldTolerance = 0.0001f;
   /// How far below the support plane a corner still belongs to the feature.
   static constexpr F32 FeatureTolerance = 0.1f;

   struct Triangle
   {
      U16 corner[3];
      Point3F normal;
   };
   struct Edge
   {
      U16 corner[2];
   };

   /// Replaces the hull by the triangles of indices (three a triangle) over
   /// positions; indices at or past count are skipped. False (an empty hull)
   /// when nothing usable remains or a limit is passed.
   bool build(const Point3F* positions, U32 count, const U16* indices, U32 indexCount);
   void clear();
   bool empty() const { return mTriangles.empty(); }

   /// The farthest corner along direction (the first one on ties).
   Point3F support(const Point3F& direction) const;
   /// Appends, mapped by transform, the corners, edges and triangles facing
   /// direction to out, naming object.
   void contactFeature(const Matrix4F& transform, const Point3F& direction, SceneObject* object,
                       ContactFeature* out) const;
   /// The segment's entry into the hull: its fraction and the entered
   /// plane's normal. False when it misses or starts inside.
   bool castRay(const Point3F& start, const Point3F& end, F32* t, Point3F* normal) const;

   const std::vector<Point3F>& getPoints() const { return mPoints; }
   const std::vector<Triangle>& getTriangles() const { return mTriangles; }
   const std::vector<Edge>& getEdges() const { return mEdges; }

private:
   /// The welded corner of p (appended when new); -1 past MaxPoints.
   S32 weld(const Point3F& p);
   void findFeatureEdges();
   /// Appends the faces facing normal whose corners all lie in the feature
   /// (around: any corner), adding the corners they need; how many.
   U32 addFeatureFaces(const Matrix4F& transform, const Point3F& normal, S32* featureIndex, bool around,
                       ContactFeature* out) const;

   std::vector<Point3F> mPoints;
   std::vector<Triangle> mTriangles;
   std::vector<Edge> mEdges;
};
