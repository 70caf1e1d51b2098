// Queueing, sorting and drawing the render images of a scene state.
#include <algorithm>

#include "dgl/glState.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"

void SceneState::insertRenderImage(SceneRenderImage* image)
{
   // Opaque images go by isTranslucent alone, whatever their sort type; a translucent image whose
   // sort type matches no case below, even ImageOpaque, stays in the last list.
   ImageList list = LastList;
   if (!image->isTranslucent)
      list = OpaqueList;
   else if (image->sortType == SceneRenderImage::ImagePlaneSorted)
      list = PlaneSortedList;
   else if (image->sortType == SceneRenderImage::ImagePointSorted)
      list = PointSortedList;
   else if (image->sortType == SceneRenderImage::ImageAfterOpaque)
      list = AfterOpaqueList;
   mImages[list].push_back(image);
}

namespace
{
void draw(SceneState* state, SceneRenderImage* image) { image->obj->renderObject(state, image); }

void drawInOrder(SceneState* state, const DynamicArray<SceneRenderImage*>& images)
{
   for (SceneRenderImage* image : images)
      draw(state, image);
}
} // namespace

U16 SceneState::appendLeaf()
{
   mSortTree.push_back(SortTreeNode());
   return U16(mSortTree.size() - 1);
}

// Walks the image down to a leaf and splits that leaf by the image's plane. A polygon across a
// node's plane goes down both sides so that its plane cuts both, but attach stays true on one side
// only, so the image is drawn at most once. With corner distances 3, 1, -1 and -1, two are in
// front and the sum is 2, so the front side gets the image and the back side only the plane.
void SceneState::insertIntoTree(SceneRenderImage* image, U16 node, bool attach)
{
   while (!mSortTree[node].isLeaf())
   {
      const PlaneF plane = mSortTree[node].plane;
      U32 inFront = 0;
      F32 sum = 0;
      for (const Point3F& p : image->poly)
      {
         const F32 s = plane.distToPlane(p);
         sum += s;
         inFront += s >= 0 ? 1 : 0;
      }
      if (inFront == 4)
         node = mSortTree[node].front;
      else if (inFront == 0)
         node = mSortTree[node].back;
      else
      {
         insertIntoTree(image, mSortTree[node].front, attach && sum >= 0);
         insertIntoTree(image, mSortTree[node].back, attach && sum < 0);
         return;
      }
   }
   // 16-bit node indices: a full tree takes no further planes.
   if (mSortTree.size() + 2 > SortTreeNode::NoChild)
      return;
   const U16 front = appendLeaf();
   const U16 back = appendLeaf();
   // Taken after both appendLeaf calls, since growing the tree may move its nodes and leave an
   // earlier reference dangling.
   SortTreeNode& leaf = mSortTree[node];
   leaf.plane = image->plane;
   leaf.front = front;
   leaf.back = back;
   leaf.image = attach ? image : nullptr;
}

void SceneState::dropIntoLeaf(SceneRenderImage* image)
{
   U16 node = 0;
   while (!mSortTree[node].isLeaf())
      node = mSortTree[node].plane.distToPlane(image->poly[0]) >= 0 ? mSortTree[node].front : mSortTree[node].back;
   image->next = mSortTree[node].head;
   mSortTree[node].head = image;
}

// Planes go in first: an image dropped into a leaf that was split afterwards would hang on an
// inner node, whose head drawTree does not look at.
void SceneState::buildSortTree()
{
   for (SceneRenderImage* image : mImages[PlaneSortedList])
      insertIntoTree(image, 0, true);
   for (SceneRenderImage* image : mImages[PointSortedList])
      dropIntoLeaf(image);
}

void SceneState::drawLeaf(SortTreeNode& leaf)
{
   mLeafScratch.clear();
   for (SceneRenderImage* image = leaf.head; image; image = image->next)
   {
      image->distanceSquared = (image->poly[0] - mCameraPosition).lenSquared();
      mLeafScratch.push_back(image);
   }
   std::sort(mLeafScratch.begin(), mLeafScratch.end(), [](const SceneRenderImage* a, const SceneRenderImage* b) {
      if (a->priority != b->priority)
         return a->priority > b->priority;
      return a->distanceSquared > b->distanceSquared;
   });
   drawInOrder(this, mLeafScratch);
}

void SceneState::drawTree(U16 node)
{
   SortTreeNode& here = mSortTree[node];
   if (here.isLeaf())
   {
      drawLeaf(here);
      return;
   }
   // Painter's order: the side away from the camera, the node's own image, then the camera's side.
   // A camera exactly on the plane counts as in front.
   const bool cameraInFront = here.plane.distToPlane(mCameraPosition) >= 0;
   drawTree(cameraInFront ? here.back : here.front);
   if (mSortTree[node].image)
      draw(this, mSortTree[node].image);
   drawTree(cameraInFront ? mSortTree[node].front : mSortTree[node].back);
}

void SceneState::renderCurrentImages()
{
   DynamicArray<SceneRenderImage*>& opaque = mImages[OpaqueList];
   std::sort(opaque.begin(), opaque.end(), [](const SceneRenderImage* a, const SceneRenderImage* b) {
      if (a->sortType != b->sortType)
         return a->sortType < b->sortType;
      return a->textureSortKey < b->textureSortKey;
   });
   // Needs the lone root leaf left by clearImages, and adds to the tree without emptying it, so
   // one call belongs to each reset.
   buildSortTree();

   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::loadMatrix(mCameraMatrix, false);

   drawInOrder(this, opaque);
   drawInOrder(this, mImages[AfterOpaqueList]);
   drawTree(0);
   drawInOrder(this, mImages[LastList]);

   // popMatrix works on the current matrix mode, which the drawing above may have changed.
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
}
