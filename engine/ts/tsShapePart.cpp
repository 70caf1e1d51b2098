#include "ts/tsShapePart.h"

#include <algorithm>
#include <cmath>

#include "dgl/glState.h"
#include "ts/tsMesh.h"
#include "ts/tsShape.h"

TSShapePart::TSShapePart(TSShapeInstance* owner) : instance(owner) {}

TSShapePart::TSShapePart(TSShapeInstance* owner, S32 objectIndex) : instance(owner) { includeObject(objectIndex); }

void TSShapePart::includeObject(S32 objectIndex)
{
   if (objectIndex < 0 || size_t(objectIndex) >= instance->meshObjects.size())
      return;
   TSShapeInstance::MeshObjectInstance& object = instance->meshObjects[size_t(objectIndex)];
   if (!(object.visibility >= MinVisibility))
      return;
   meshObjects.push_back(&object);
   const TSShape& shape = *instance->getShape();
   // Bounded by the decal count, so a looping chain still ends.
   S32 steps = 0;
   for (S32 d = shape.objects[objectIndex].firstDecal; d >= 0 && d < shape.decals.count && steps < shape.decals.count;
        d = shape.decals[d].nextSibling, steps++)
   {
      TSShapeInstance::DecalObjectInstance& decal = instance->decalObjects[size_t(d)];
      if (decal.frame >= 0)
         decalObjects.push_back(&decal);
   }
}

void TSShapePart::refreshBounds()
{
   constexpr F32 Far = 1e31f;
   bounds = {{Far, Far, Far}, {-Far, -Far, -Far}};
   Box3F scratch{{0, 0, 0}, {0, 0, 0}};
   for (const TSShapeInstance::MeshObjectInstance* object : meshObjects)
   {
      if (const TSMesh* mesh = object->getMesh(0))
      {
         const bool placed = object->nodeIndex >= 0 && size_t(object->nodeIndex) < instance->nodeTransforms.size();
         mesh->reportBounds(placed ? &instance->nodeTransforms[size_t(object->nodeIndex)] : nullptr, scratch,
                            object->frame, nullptr, nullptr);
      }
      bounds.min = {std::fmin(bounds.min.x, scratch.min.x), std::fmin(bounds.min.y, scratch.min.y),
                    std::fmin(bounds.min.z, scratch.min.z)};
      bounds.max = {std::fmax(bounds.max.x, scratch.max.x), std::fmax(bounds.max.y, scratch.max.y),
                    std::fmax(bounds.max.z, scratch.max.z)};
   }
   center = (bounds.min + bounds.max) * 0.5f;
   const Point3F half = bounds.max - center;
   radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z);
}

void TSShapePart::selectDetail(F32 distance)
{
   instance->selectDetailByDistanceSimple(distance);
   currentDetail = instance->getCurrentDetail();
   intraDetail = instance->getDetailIntraDL();
}

F32 TSShapePart::getDetailSize(S32 detail) const
{
   const TSShape& shape = *instance->getShape();
   if (detail < 0 || detail > shape.smallestVisibleDetail || detail >= shape.details.count)
      return 0;
   return shape.details[detail].size;
}

S32 TSShapePart::getPolyCount(S32 detail)
{
   if (!mCounted)
      countDetailPolygons();
   return detail < 0 || detail >= detailCount ? 0 : polyCounts[size_t(detail)];
}

void TSShapePart::countDetailPolygons()
{
   mCounted = true;
   detailCount = std::max(instance->getShape()->smallestVisibleDetail + 1, 0);
   polyCounts.assign(size_t(detailCount), 0);
   // The detail number indexes each object's mesh list directly.
   for (S32 d = 0; d < detailCount; d++)
      for (const TSShapeInstance::MeshObjectInstance* object : meshObjects)
         if (const TSMesh* mesh = object->getMesh(d))
            polyCounts[size_t(d)] += mesh->countPolygons();
}

void TSShapePart::render(S32 detail, const Point3F* scale)
{
   instance->setRenderStatics(0, intraDetail, scale);
   TSMesh::beginRender();
   TSShapeInstance::smRenderData.pushedTransform = nullptr;
   for (TSShapeInstance::MeshObjectInstance* object : meshObjects)
      object->render(detail, instance->getMaterialList());
   if (TSShapeInstance::smRenderData.pushedTransform)
      GLState::popMatrix();
   TSMesh::endRender();
   // Decal objects draw nothing, so there is no decal pass.
   TSShapeInstance::clearRenderStatics();
}

// ---- splitting an instance ---------------------------------------------------------------

void TSShapeInstance::splitIntoParts(S32 subShape, std::vector<TSShapePart*>& list)
{
   const TSShape& shape = *mShape;
   if (subShape < 0 || subShape >= shape.subShapeFirstNode.count)
      return;
   const size_t firstNew = list.size();
   const S32 start = shape.subShapeFirstNode[subShape];
   if (start >= 0 && start < shape.nodes.count)
      splitNode(start, list, 0);
   // Drop the parts whose object was too faint to join; bound the rest.
   size_t kept = firstNew;
   for (size_t i = firstNew; i < list.size(); i++)
   {
      if (list[i]->meshObjects.empty())
      {
         delete list[i];
         continue;
      }
      list[i]->refreshBounds();
      list[kept++] = list[i];
   }
   list.resize(kept);
}

void TSShapeInstance::splitNode(S32 node, std::vector<TSShapePart*>& list, S32 depth)
{
   const TSShape& shape = *mShape;
   // A node tree deeper than the node count has a cycle: stop there.
   if (depth > shape.nodes.count)
      return;
   S32 steps = 0;
   for (S32 o = shape.nodes[node].firstObject; o >= 0 && o < shape.objects.count && steps < shape.objects.count;
        o = shape.objects[o].nextSibling, steps++)
      list.push_back(new TSShapePart(this, o));
   steps = 0;
   for (S32 c = shape.nodes[node].firstChild; c >= 0 && c < shape.nodes.count && steps < shape.nodes.count;
        c = shape.nodes[c].nextSibling, steps++)
      splitNode(c, list, depth + 1);
}
