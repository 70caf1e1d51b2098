// The convex operations that read their owning scene object.
#include "collision/convex.h"

#include "sim/sceneObject.h"

const Matrix4F& Convex::getTransform() const { return mObject->getTransform(); }

const Point3F& Convex::getScale() const { return mObject->getScale(); }

Box3F Convex::getWorldBox() const { return mObject->getWorldBox(); }

// Scaling happens before the transform, so it acts along the object's own axes: an x range of -1
// to 1 with x scale 3 becomes -3 to 3 and only then is rotated and moved.
Box3F Convex::getBoundingBox(const Matrix4F& transform, const Point3F& scale) const
{
   Box3F box = mObject->getObjBox();
   for (U32 axis = 0; axis < 3; axis++)
   {
      box.min[axis] *= scale[axis];
      box.max[axis] *= scale[axis];
   }
   MathRoutines::transformBox(transform, box.min, box.max);
   return box;
}

// Carries over only the object's position, so its rotation is dropped. The result refers to a
// member that the next call rewrites; copy it to keep it.
const Matrix4F& OrthoBoxConvex::getTransform() const
{
   mOrthoMatrix = Matrix4F{};
   mOrthoMatrix.setPosition(mObject->getTransform().getPosition());
   return mOrthoMatrix;
}

void Convex::updateWorkingList(const Box3F& box, U32 typeMask)
{
   const U32 pass = nextConvexPass();
   for (WorkingListEntry* entry = mWorking.wLinkNext; entry != &mWorking;)
   {
      // The link is read first, because a released entry may no longer be followed.
      WorkingListEntry* next = entry->wLinkNext;
      Convex* other = entry->mConvex;
      other->mTag = pass;
      const bool disabled = other->getObject() && other->getObject()->getCollisionCount() != 0;
      if (disabled || !boxesOverlap(other->getWorldBox(), box))
         WorkingListEntry::release(entry);
      entry = next;
   }

   Container* container = mObject ? mObject->getContainer() : nullptr;
   if (!container)
      return;
   // Reused between calls (main thread only) so steady-state updates allocate nothing.
   static DynamicArray<SceneObject*> found;
   found.clear();
   container->findObjects(box, typeMask, Container::findObjectsCollector, &found);
   for (SceneObject* object : found)
      object->buildConvex(box, this);
}
