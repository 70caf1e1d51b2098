// TSShapePart: one piece of a shape instance broken apart (debris): some of
// the instance's mesh objects and their decals, with its own bounds, detail
// choice and per-detail polygon counts.
//
// Rules:
// - Parts share their instance (node transforms, materials, animation);
//   no part owns it. Whoever holds the list from
//   TSShapeInstance::splitIntoParts owns the parts in it.
// - A part's objects never change after the split; its polygon counts are
//   counted at the first getPolyCount and kept.
// - Main (render) thread only.
#pragma once

#include <vector>

#include "math/mBox.h"
#include "math/mPoint.h"
#include "ts/tsShapeInstance.h"

class TSShapePart
{
public:
   /// Below this visibility an object joins no part.
   static constexpr F32 MinVisibility = 0.01f;

   explicit TSShapePart(TSShapeInstance* instance);
   TSShapePart(TSShapeInstance* instance, S32 objectIndex);
   TSShapePart(const TSShapePart&) = delete;
   TSShapePart& operator=(const TSShapePart&) = delete;

   /// Adds shape object objectIndex and its decals with a frame; an object
   /// below MinVisibility (or not a number) adds nothing.
   void includeObject(S32 objectIndex);
   /// bounds, center and radius from the meshes of the objects at object
   /// detail 0, placed by their nodes.
   void refreshBounds();
   /// The instance's distance selection, copied into currentDetail and intraDetail.
   void selectDetail(F32 distance);
   /// 0 for a detail below 0 or above the shape's smallest visible detail,
   /// else that detail's size.
   F32 getDetailSize(S32 detail) const;
   /// 0 for a detail outside the counted ones.
   S32 getPolyCount(S32 detail);
   void countDetailPolygons();
   /// Draws the part's objects at an object detail (the detail number
   /// indexes each object's mesh list) with the instance's render statics.
   void render(S32 detail, const Point3F* scale = nullptr);

   TSShapeInstance* instance;
   Box3F bounds{{0, 0, 0}, {0, 0, 0}};
   Point3F center{0, 0, 0};
   F32 radius = 0;
   std::vector<S32> polyCounts; ///< per detail; empty until first asked for
   S32 detailCount = 0;           ///< entries of polyCounts
   S32 currentDetail = 0; ///< -1 draws nothing
   F32 intraDetail = 1.0f;
   std::vector<TSShapeInstance::MeshObjectInstance*> meshObjects;
   std::vector<TSShapeInstance::DecalObjectInstance*> decalObjects;
   void* detailCacheRecord = nullptr; ///< filled and read by the scene's detail cache

private:
   bool mCounted = false;
};
