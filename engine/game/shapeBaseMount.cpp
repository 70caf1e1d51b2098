// ShapeBase's mounts (one shape riding a mount point of another), the inert
// audio slots, the transforms of mount points and the small script methods
// that read eye, slot and velocity data.
#include "console/console.h"
#include "game/shapeBase.h"
#include "game/shapeBaseText.h"
#include "math/mMathFn.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

using ShapeBaseText::Int;

// ---- mounting ---------------------------------------------------------------------------------------

bool ShapeBase::isMountedOn(const ShapeBase* object) const
{
   // Chains are acyclic (mountObject refuses loops), so the walk ends.
   for (const ShapeBase* mount = mMount.object; mount; mount = mount->mMount.object)
      if (mount == object)
         return true;
   return false;
}

// Links object into this shape's rider list and tells it about the mount. Null, the shape itself
// or a shape this one rides gives false with nothing changed. Riders carry the list links
// themselves, so a shape can be in only one list at a time.
bool ShapeBase::mountObject(ShapeBase* object, U32 node)
{
   // A shape on itself, or on a shape riding it, would make the chain a loop.
   if (!object || object == this || isMountedOn(object))
      return false;
   // A rider must leave its old list first, because its link is overwritten below and the old list
   // would be cut at that point. Moving to another node of this same shape goes the same way.
   if (object->mMount.object)
      object->unmount();
   object->mConvexList.deleteAll();
   object->mMount.object = this;
   // Keeps the stored node below MaxMountPoints, so it fits the five bits that packMount sends. A
   // node of 40, for example, is stored as 0.
   object->mMount.node = node < MaxMountPoints ? node : 0;
   // New riders go in at the head, so index 0 of getMountedObject is the latest one mounted.
   object->mMount.link = mMount.list;
   mMount.list = object;
   // The rider is processed after its mount, so it can follow a position that is already up to
   // date. The controlling object is left out, and unmount makes the same test before undoing
   // this.
   if (object != mControllingObject)
      object->processAfter(this);
   // The rider holds a plain pointer to its mount, so it must be told when the mount is deleted.
   // The clearNotify in unmount takes this back.
   object->deleteNotify(this);
   object->setMaskBits(MountMask);
   object->onMount(this, S32(node));
   return true;
}

void ShapeBase::unmount()
{
   // Kept in a local because the member is cleared before onUnmount runs and the callback still
   // needs the mount. The node number is not reset, so it can be reported too.
   ShapeBase* mount = mMount.object;
   if (!mount)
      return;
   // Walks the addresses of the links rather than the riders. Removing the first rider then
   // rewrites the mount's list head and removing a later one rewrites the link before it, with no
   // special case.
   for (ShapeBase** link = &mount->mMount.list; *link; link = &(*link)->mMount.link)
      if (*link == this)
      {
         *link = mMount.link;
         break;
      }
   if (this != mount->mControllingObject)
      clearProcessAfter();
   clearNotify(mount);
   mMount.object = nullptr;
   mMount.link = nullptr;
   setMaskBits(MountMask);
   onUnmount(mount, S32(mMount.node));
}

void ShapeBase::detachMounts()
{
   // Reads the head again on every turn, since unmount takes the rider off the list and clears its
   // link. Stepping along the links instead would lose the rest of the list after the first rider.
   while (ShapeBase* rider = mMount.list)
      rider->unmount();
   unmount();
}

void ShapeBase::onMount(ShapeBase* mount, S32 node)
{
   // Only the server side calls the script. Ghosts also pass through here when unpackMount mounts
   // them, and stay silent.
   if (!isGhost())
      scriptCallback("onMount", mount->getIdString(), Int(node));
}

void ShapeBase::onUnmount(ShapeBase* mount, S32 node)
{
   if (!isGhost())
      scriptCallback("onUnmount", mount->getIdString(), Int(node));
}

U32 ShapeBase::getMountedObjectCount() const
{
   U32 count = 0;
   for (const ShapeBase* rider = mMount.list; rider; rider = rider->mMount.link)
      count++;
   return count;
}

ShapeBase* ShapeBase::getMountedObject(S32 index) const
{
   // A negative index gives null at once, and one past the end runs off the list to null: with two
   // riders, index 2 finds nothing.
   if (index < 0)
      return nullptr;
   ShapeBase* rider = mMount.list;
   for (; rider && index > 0; index--)
      rider = rider->mMount.link;
   return rider;
}

S32 ShapeBase::getMountedObjectNode(S32 index) const
{
   const ShapeBase* rider = getMountedObject(index);
   return rider ? S32(rider->mMount.node) : -1;
}

ShapeBase* ShapeBase::getMountNodeObject(S32 node) const
{
   // Several riders may share a node. The latest mounted is found first, because mountObject
   // inserts at the head.
   for (ShapeBase* rider = mMount.list; rider; rider = rider->mMount.link)
      if (S32(rider->mMount.node) == node)
         return rider;
   return nullptr;
}

void ShapeBase::followMount(bool render)
{
   ShapeBase* mount = mMount.object;
   if (!mount)
      return;
   Matrix4F slot;
   if (render)
   {
      mount->getRenderSlotTransform(S32(mMount.node), &slot);
      setRenderTransform(slot);
   }
   else
   {
      mount->getSlotTransform(S32(mMount.node), &slot);
      setTransform(slot);
   }
}

// ---- mount point transforms ---------------------------------------------------------------------------

S32 ShapeBase::mountPointNodeOf(S32 mountPoint)
{
   // A missing instance or data block gives -1, and the test below then returns before the
   // instance is touched.
   const S32 node = mShapeInstance && mShapeBaseData ? mShapeBaseData->getMountPointNode(mountPoint) : -1;
   if (node < 0 || size_t(node) >= mShapeInstance->nodeTransforms.size())
      return -1;
   // Brings the node transforms up to date (nothing when no thread moved them).
   mShapeInstance->updateNodeTransforms(false);
   return node;
}

void ShapeBase::getSlotTransform(S32 mountPoint, Matrix4F* matrix)
{
   const S32 node = mountPointNodeOf(mountPoint);
   if (node < 0)
   {
      *matrix = getTransform();
      return;
   }
   // Works on a copy, so scaling the position leaves the instance's own node as it was. With a
   // scale of 2, a node 1.5 along x ends up 3 along x before the object transform is applied.
   Matrix4F local = mShapeInstance->nodeTransforms[size_t(node)];
   local.setPosition(scaledByShape(local.getPosition()));
   MathRoutines::multiplyMatrices(getTransform(), local, *matrix);
}

void ShapeBase::getRenderSlotTransform(S32 mountPoint, Matrix4F* matrix)
{
   const S32 node = mountPointNodeOf(mountPoint);
   if (node < 0)
   {
      *matrix = getRenderTransform();
      return;
   }
   // The cache holds a finished world matrix. A moving node refreshes it on each call, while a
   // stationary node returns the last one stored, so what is mounted there stays in place although
   // the shape moves or animates.
   Matrix4F& cached = mStationaryNodeCache[U32(node)];
   if (!isNodeStationary(node))
   {
      Matrix4F local = mShapeInstance->nodeTransforms[size_t(node)];
      local.setPosition(scaledByShape(local.getPosition()));
      // The rows' components are scaled too, so a scaled shape carries scaled riders.
      const Point3F& scale = getScale();
      for (U32 row = 0; row < 3; row++)
      {
         local(row, 0) *= scale.x;
         local(row, 1) *= scale.y;
         local(row, 2) *= scale.z;
      }
      MathRoutines::multiplyMatrices(getRenderTransform(), local, cached);
   }
   *matrix = cached;
}

Point3F ShapeBase::scaledByShape(const Point3F& point) const
{
   const Point3F& scale = getScale();
   return {point.x * scale.x, point.y * scale.y, point.z * scale.z};
}

Point3F ShapeBase::getAIRepairPoint()
{
   // Tested here because getSlotTransform falls back to the shape's own transform for a missing
   // node, which would look like a real repair point.
   if (!mShapeBaseData || mShapeBaseData->getMountPointNode(S32(AIRepairMountPoint)) < 0)
      return {};
   Matrix4F slot;
   getSlotTransform(S32(AIRepairMountPoint), &slot);
   return slot.getPosition();
}

void ShapeBase::setMountImageStationary(S32 mountPoint, bool stationary)
{
   const S32 node = mountPointNodeOf(mountPoint);
   // An unchanged flag must not set the mask bit, or every repeated call would send the flags of
   // all nodes again.
   if (node < 0 || isNodeStationary(node) == stationary)
      return;
   mStationaryNodes[U32(node)] = stationary ? 1 : 0;
   setMaskBits(NodeFlagsMask);
}

bool ShapeBase::isNodeStationary(S32 node) const
{
   // A node beyond the end of the flag array counts as moving.
   return node >= 0 && U32(node) < mStationaryNodes.size() && mStationaryNodes[U32(node)] != 0;
}

// ---- script methods ----------------------------------------------------------------------------------

namespace
{
// Gives null both for an unknown name and for an object that is not a ShapeBase, so callers need
// one test only.
ShapeBase* findShape(const char* name) { return dynamic_cast<ShapeBase*>(Sim::findObject(name)); }

/// A script slot or index number read unsigned: negative numbers become out of range.
U32 unsignedArg(const char* text)
{
   const S32 value = dAtoi(text);
   return value >= 0 ? U32(value) : 0xFFFFFFFFu;
}
} // namespace

ConsoleMethod(ShapeBase, playAudio, bool, 4, 4, "") { return false; }

// Stops nothing: the result only tells whether the slot number is in range. "-1" is read as
// 0xFFFFFFFF and so gives false.
ConsoleMethod(ShapeBase, stopAudio, bool, 3, 3, "") { return unsignedArg(argv[2]) < ShapeBase::MaxSoundThreads; }

ConsoleMethod(ShapeBase, mountObject, bool, 4, 4, "")
{
   ShapeBase* rider = findShape(argv[2]);
   if (!rider)
      return false;
   // Stays -1 when the text holds no number, so the range test below rejects it.
   S32 node = -1;
   std::sscanf(argv[3], "%d", &node);
   // Only the 32 mount points: -1 and 32 or more mount nothing.
   if (node >= 0 && node < S32(ShapeBase::MaxMountPoints))
      object->mountObject(rider, U32(node));
   // True means that the rider was found, not that it was mounted: a bad node or a refused loop
   // also ends here.
   return true;
}

ConsoleMethod(ShapeBase, unmountObject, bool, 3, 3, "")
{
   ShapeBase* rider = findShape(argv[2]);
   if (!rider)
      return false;
   // Only a rider of this very shape is taken off. One mounted elsewhere is left alone, and the
   // result is still true.
   if (rider->getObjectMount() == object)
      rider->unmount();
   return true;
}

ConsoleMethod(ShapeBase, unmount, void, 2, 2, "") { object->unmount(); }

ConsoleMethod(ShapeBase, isMounted, bool, 2, 2, "") { return object->isMounted(); }

ConsoleMethod(ShapeBase, getObjectMount, S32, 2, 2, "")
{
   // Script gets 0 for "no object" here and in the other methods that return an id.
   return object->getObjectMount() ? S32(object->getObjectMount()->getId()) : 0;
}

ConsoleMethod(ShapeBase, getMountedObjectCount, S32, 2, 2, "") { return S32(object->getMountedObjectCount()); }

ConsoleMethod(ShapeBase, getMountedObject, S32, 3, 3, "")
{
   ShapeBase* rider = object->getMountedObject(dAtoi(argv[2]));
   return rider ? S32(rider->getId()) : 0;
}

ConsoleMethod(ShapeBase, getMountedObjectNode, S32, 3, 3, "") { return object->getMountedObjectNode(dAtoi(argv[2])); }

ConsoleMethod(ShapeBase, getMountNodeObject, S32, 3, 3, "")
{
   ShapeBase* rider = object->getMountNodeObject(dAtoi(argv[2]));
   return rider ? S32(rider->getId()) : 0;
}

ConsoleMethod(ShapeBase, getSlotTransform, const char*, 3, 3, "")
{
   const U32 slot = unsignedArg(argv[2]);
   Matrix4F matrix;
   // The limit is the number of image slots, not of mount points. For a slot outside it the matrix
   // is returned as it was constructed.
   if (slot < ShapeBase::MaxMountedImages)
      object->getSlotTransform(S32(slot), &matrix);
   return ShapeBaseText::returnTransform(matrix);
}

ConsoleMethod(ShapeBase, getAIRepairPoint, const char*, 2, 2, "")
{
   return ShapeBaseText::returnVector(object->getAIRepairPoint());
}

ConsoleMethod(ShapeBase, getVelocity, const char*, 2, 2, "")
{
   return ShapeBaseText::returnVector(object->getVelocity());
}

ConsoleMethod(ShapeBase, setVelocity, bool, 3, 3, "")
{
   object->setVelocity(ShapeBaseText::scanVector(argv[2]));
   return true;
}

ConsoleMethod(ShapeBase, applyImpulse, bool, 4, 4, "")
{
   object->applyImpulse(ShapeBaseText::scanVector(argv[2]), ShapeBaseText::scanVector(argv[3]));
   return true;
}

ConsoleMethod(ShapeBase, getEyeVector, const char*, 2, 2, "")
{
   Matrix4F eye;
   object->getEyeTransform(&eye);
   // Column 1 is the eye's y axis, the direction it looks along; getCameraTransform pulls the
   // camera back along its negative.
   return ShapeBaseText::returnVector(eye.getColumn3(1));
}

ConsoleMethod(ShapeBase, getEyePoint, const char*, 2, 2, "")
{
   Matrix4F eye;
   object->getEyeTransform(&eye);
   return ShapeBaseText::returnVector(eye.getPosition());
}

ConsoleMethod(ShapeBase, getEyeTransform, const char*, 2, 2, "")
{
   Matrix4F eye;
   object->getEyeTransform(&eye);
   return ShapeBaseText::returnTransform(eye);
}
