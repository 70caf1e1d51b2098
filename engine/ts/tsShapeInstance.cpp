/*
 * Builds and runs one drawable copy of a shared shape. Construction binds materials, node
 * transforms, mesh objects and decals to the shape's arrays, then applies default states and marks
 * everything for animation. After that the instance answers queries about nodes and triggers and
 * picks a detail from distance, projected size or error tolerance. Most functions read the current
 * detail that this choice leaves behind, where -1 means nothing is drawn. The instance keeps plain
 * pointers into the shape, so the shape must outlive it and its object and mesh arrays must not
 * move.
 */
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "console/console.h"
#include "dgl/glState.h"
#include "core/stringTable.h"
#include "math/mMathFn.h"
#include "ts/tsMaterialList.h"

// Details finer than this number are skipped for all instances; see applySkipCutoff.
S32 TSShapeInstance::smSkipCount = 0;
// Multiplies the projected size before the choice by pixel size, so values above 1 bring in finer
// details earlier. The choice by error does not use it.
F32 TSShapeInstance::smDetailSizeScale = 1.0f;
// The accepted error in projected units; a larger factor gives coarser details. Fixed error mode
// replaces it with 0.001.
F32 TSShapeInstance::smErrorToleranceFactor = 5.0f;
bool TSShapeInstance::smFixedErrorMode = false;

TSMesh* TSShapeInstance::MeshObjectInstance::getMesh(S32 objectDetail) const
{
   // A null result is normal: the object may have no mesh at this detail, or bindDecals may have
   // cleared an entry. Callers have to test for it.
   if (!meshList || !object || objectDetail < 0 || objectDetail >= object->numMeshes)
      return nullptr;
   return meshList[objectDetail];
}

TSShapeInstance::TSShapeInstance(TSShape* shape, bool loadMaterials) : mShape(shape)
{
   buildInstanceData(loadMaterials);
}

// This form takes a reference that the destructor gives back. With the other constructor the
// caller must keep the shape alive.
TSShapeInstance::TSShapeInstance(HoldResource, TSShape* shapeResource, bool loadMaterials)
    : mShape(shapeResource), mShapeResourceHeld(true)
{
   RefCountedObj::AddRef(mShape);
   buildInstanceData(loadMaterials);
}

TSShapeInstance::~TSShapeInstance()
{
   // The order matters: the slots belong to the shape's meshes, so they are returned first and the
   // shape is released last.
   for (MeshObjectInstance& mo : meshObjects)
   {
      // Only skinned meshes hold slots; the others are not touched.
      for (size_t k = 0; k < mo.renderSlots.size(); k++)
         if (mo.renderSlots[k] >= 0)
            if (TSMesh* mesh = mo.getMesh(S32(k)))
               mesh->removeSoftwareArray(mo.renderSlots[k]);
      mo.renderSlots.clear();
   }
   // Ends only because deleteThread takes the thread out of the list.
   while (!threads.empty())
      deleteThread(threads.back());
   // Passing null releases the reference this instance holds on its list.
   setMaterialList(nullptr);
   for (S32 slot = 0; slot < MaxMotionTrails; slot++)
      clearMotionTrail(slot);
   if (mShapeResourceHeld)
      RefCountedObj::Release(mShape);
}

// ---- building -------------------------------------------------------------------------------

void TSShapeInstance::buildInstanceData(bool loadMaterials)
{
   TSShape& s = *mShape;
   if (loadMaterials)
      setMaterialList(s.materialList);
   nodeTransforms.assign(size_t(s.nodes.count), Matrix4F());
   nodeWorldCache.assign(size_t(s.nodes.count), Matrix4F());
   nodeWorldCacheValid.assign(size_t(s.nodes.count), 0);

   // Sized once and not again, because the decals bound below keep pointers to these elements.
   meshObjects.resize(size_t(s.objects.count));
   for (S32 i = 0; i < s.objects.count; i++)
   {
      MeshObjectInstance& mo = meshObjects[size_t(i)];
      mo.object = &s.objects[i];
      mo.nodeIndex = mo.object->nodeIndex;
      mo.meshList = mo.object->numMeshes ? &s.meshes[mo.object->startMeshIndex] : nullptr;
      for (S32 k = 0; k < mo.object->numMeshes; k++)
      {
         TSMesh* mesh = mo.getMesh(k);
         // One slot per mesh, with -1 where there is no mesh, so that the index here is also the
         // mesh number the destructor uses.
         mo.renderSlots.push_back(mesh ? mesh->addSoftwareArray() : -1);
      }
   }
   // Needs the mesh objects filled in, as each decal looks up its target there.
   bindDecals();
   if (loadMaterials)
   {
      iflInstances.resize(size_t(s.iflMaterials.count));
      for (S32 i = 0; i < s.iflMaterials.count; i++)
         iflInstances[size_t(i)] = {&s.iflMaterials[i], -1};
   }
   // One word of dirty bits for each subtree, so a subtree can be brought up to date by itself.
   mDirtyFlags.assign(size_t(s.subShapeFirstNode.count), 0);
   mCurrentDetail = 0;
   applyDefaultStates();
   animateAllDetails(true);
   if (loadMaterials)
   {
      // The billboard snapshots choose their own details: the instance keeps detail 0.
      s.buildBillboardDetails(this);
      mCurrentDetail = 0;
      mIntraDetail = 1.0f;
   }
   checkCollisionNames();
   setDirty(AllDirtyMask);
}

// Connects each decal mesh with the mesh it lies on. This changes the shared shape: a decal mesh
// that does not fit is removed for every instance, and a later instance finds the empty entry and
// skips it.
void TSShapeInstance::bindDecals()
{
   TSShape& s = *mShape;
   decalObjects.resize(size_t(s.decals.count));
   for (S32 i = 0; i < s.decals.count; i++)
   {
      DecalObjectInstance& d = decalObjects[size_t(i)];
      d.decal = &s.decals[i];
      d.decalMeshList = d.decal->numMeshes ? &s.meshes[d.decal->startMeshIndex] : nullptr;
      d.target = d.decal->objectIndex >= 0 ? &meshObjects[size_t(d.decal->objectIndex)] : nullptr;
      d.nodeIndex = d.target ? d.target->nodeIndex : -1;
      d.frame = s.decalStates[i];
      for (S32 k = 0; k < d.decal->numMeshes; k++)
      {
         TSDecalMesh* decalMesh = static_cast<TSDecalMesh*>(d.decalMeshList[k]);
         if (!decalMesh)
            continue;
         TSMesh* target = d.target ? d.target->getMesh(k) : nullptr;
         // The decal's indices address one frame of its target's vertices.
         bool fits = target != nullptr;
         // A decal without a target mesh at this detail, or with an index past the target's
         // positions, would read outside the vertices when drawn, so it does not fit.
         for (S32 j = 0; fits && j < decalMesh->indices.count; j++)
            fits = decalMesh->indices[j] < target->positions.count;
         if (fits)
            decalMesh->targetMesh = target;
         else
         {
            // Destroyed in place and not deleted, so the memory itself is not freed here. Clearing
            // the entry keeps others from using the dead mesh.
            decalMesh->~TSDecalMesh();
            d.decalMeshList[k] = nullptr;
         }
      }
   }
}

void TSShapeInstance::applyDefaultStates()
{
   // The shape's first states are its objects' own.
   const TSShape& s = *mShape;
   for (size_t i = 0; i < meshObjects.size(); i++)
   {
      // Relies on the shape having at least one state per object, in object order.
      const TSShape::ObjectState& state = s.objectStates[S32(i)];
      meshObjects[i].visibility = state.visibility;
      meshObjects[i].frame = state.frameIndex;
      meshObjects[i].matFrame = state.matFrameIndex;
   }
}

// Only reports: meshes in the details Collision-1 to Collision-16 whose names start with neither
// Col nor LOSCol, in any letter case, are logged, and nothing is changed.
void TSShapeInstance::checkCollisionNames() const
{
   const TSShape& s = *mShape;
   for (S32 j = 1; j <= 16; j++)
   {
      char name[128];
      std::snprintf(name, sizeof(name), "Collision-%d", j);
      const S32 detailIndex = s.findDetail(s.findName(name));
      // The name is tested too, so the detail found counts only if the shape really has that name.
      if (detailIndex < 0 || s.findName(name) < 0)
         continue;
      const TSShape::Detail& detail = s.details[detailIndex];
      if (detail.subShapeIndex < 0)
         continue;
      const S32 first = s.subShapeFirstObject[detail.subShapeIndex];
      for (S32 o = first; o < first + s.subShapeNumObjects[detail.subShapeIndex]; o++)
      {
         const char* objectName = s.getName(s.objects[o].nameIndex);
         if (!meshObjects[size_t(o)].getMesh(detail.objectDetailIndex) || strncasecmp(objectName, "Col", 3) == 0 ||
             strncasecmp(objectName, "LOSCol", 6) == 0)
            continue;
         const ResourceObj& resource = s;
         std::string file = resource.getName() ? std::string(s.getDirectory()) + "/" + resource.getName() : "";
         // The extension is cut off because the message adds its own.
         const size_t dot = file.rfind('.');
         if (dot != std::string::npos)
            file.resize(dot);
         Con::errorf("%s.dts - Collision mesh names should start with Col or LOSCol, encountered '%s' in detail "
                     "level %d",
                     file.c_str(), objectName, detailIndex);
      }
   }
}

// ---- materials ------------------------------------------------------------------------------

void TSShapeInstance::setMaterialList(MaterialList* list)
{
   // A list of another type becomes null here and therefore clears the instance's list.
   TSMaterialList* shapeList = dynamic_cast<TSMaterialList*>(list);
   // The new list is referenced before the old one is released, so setting the same list again
   // cannot destroy it in between.
   if (shapeList)
      RefCountedObj::AddRef(shapeList);
   RefCountedObj::Release(mMaterialList);
   mMaterialList = shapeList;
   if (!mMaterialList)
      return;
   // Only the shape's own list gets the IFL frames, and they must be in it before load goes
   // through the entries.
   if (mMaterialList == mShape->materialList)
      mShape->loadIflMaterials(mShape->getDirectory());
   mMaterialList->load(TextureType::Mesh, mShape->getDirectory(), true);
   // One material without any of these flag bits whose reflectance slot is not its own index is
   // enough to clear the mark. Nothing here sets it again.
   for (U32 i = 0; i < mMaterialList->size() && i < mMaterialList->flags.size(); i++)
      if (!(mMaterialList->flags[i] & 0xE0000040u) && mMaterialList->reflectanceMapSlots[i] != S32(i))
         mMaterialsSelfMapped = false;
}

void TSShapeInstance::makeMaterialListUnique()
{
   // Does nothing once the instance has a list of its own, so repeated calls make no further
   // copies.
   if (!mMaterialList || mMaterialList != mShape->materialList)
      return;
   // Copied before the reference is given up, since the copy reads the old list.
   TSMaterialList* copy = new TSMaterialList(*mMaterialList);
   RefCountedObj::Release(mMaterialList);
   mMaterialList = copy;
}

S32 TSShapeInstance::collectShaders(Shader** out, S32 max, U32 shaderType) const
{
   S32 count = 0;
   if (!mMaterialList || shaderType != 0)
      return 0;
   // Stops when out is full. Shaders shared by several materials appear once per material.
   for (U32 i = 0; i < mMaterialList->size() && count < max; i++)
      if (Shader* shader = mMaterialList->getShader(i))
         out[count++] = shader;
   return count;
}

S32 TSShapeInstance::collectObjectShaders(Shader** out, S32 max, S32 objectIndex) const
{
   // The object's mesh depends on the current detail, so with no detail selected (-1) the answer
   // is 0.
   if (!mMaterialList || !out || max <= 0 || objectIndex < 0 || size_t(objectIndex) >= meshObjects.size() ||
       mCurrentDetail < 0 || mCurrentDetail >= mShape->details.count)
      return 0;
   const TSMesh* mesh = meshObjects[size_t(objectIndex)].getMesh(mShape->details[mCurrentDetail].objectDetailIndex);
   return mesh ? mesh->collectShaders(out, 0, max, *mMaterialList) : 0;
}

// ---- node control and dirty bits --------------------------------------------------------------

TSIntegerSet& TSShapeInstance::controlSet(U32 bit) { return mControl[std::countr_zero(bit)]; }

U32 TSShapeInstance::getNodeControlFlags(U32 node) const
{
   // Bit i of the result stands for set i, the same pairing controlSet uses: mask 8 has three
   // trailing zeros and so means set 3.
   U32 flags = 0;
   for (U32 i = 0; i < NodeControlSets; i++)
      if (mControl[i].test(node))
         flags |= 1u << i;
   return flags;
}

void TSShapeInstance::setNodeControlFlags(U32 node, U32 flags)
{
   // A node that is hands-off or driven by a callback is always treated as blended as well.
   if (flags & MaskNodeHandsOff)
      flags |= MaskNodeBlend;
   else if (flags & MaskNodeCallback)
      flags |= MaskNodeBlend;
   // Unchanged flags return early, so that setting them every frame does not force a full update.
   if (flags == getNodeControlFlags(node))
      return;
   setDirty(AllDirtyMask);
   const U32 position = MaskNodeRotation | MaskNodePosX | MaskNodePosY | MaskNodePosZ;
   // If the flags name a rotation or position bit, the given bits are added to those the node has:
   // PosX followed by PosY leaves both. If they name none, all bits up to MaskNodePosZ are
   // cleared.
   for (U32 bit = 1; bit <= MaskNodePosZ; bit <<= 1)
   {
      if (!(flags & position))
         controlSet(bit).clear(node);
      else if (flags & bit)
         controlSet(bit).set(node);
   }
   // Unlike the bits above, these three are replaced: one that is not given is cleared.
   for (U32 bit : {U32(MaskNodeBlend), U32(MaskNodeHandsOff), U32(MaskNodeCallback)})
   {
      if (flags & bit)
         controlSet(bit).set(node);
      else
         controlSet(bit).clear(node);
   }
}

void TSShapeInstance::setDirty(U32 bits)
{
   for (U32& word : mDirtyFlags)
      word |= bits;
}

void TSShapeInstance::clearDirty(U32 bits)
{
   for (U32& word : mDirtyFlags)
      word &= ~bits;
}

// ---- trigger states -----------------------------------------------------------------------------

void TSShapeInstance::setTriggerState(U32 state, bool on)
{
   if (state >= TriggerStateCount)
      return;
   // States are packed eight to a byte, so state 13 is bit 5 of byte 1.
   const U8 bit = U8(1u << (state & 7));
   if (on)
      mTriggerStates[state >> 3] |= bit;
   else
      mTriggerStates[state >> 3] &= U8(~bit);
}

bool TSShapeInstance::testAndClearTriggerState(U32 state, bool clear)
{
   if (state >= TriggerStateCount)
      return false;
   // Read before the clear below, so the caller gets the state as it was.
   const bool set = mTriggerStates[state >> 3] & (1u << (state & 7));
   if (clear)
      setTriggerState(state, false);
   return set;
}

bool TSShapeInstance::hasAnyTriggerState() const
{
   for (U8 byte : mTriggerStates)
      if (byte)
         return true;
   return false;
}

void TSShapeInstance::clearTriggerStates()
{
   for (U8& byte : mTriggerStates)
      byte = 0;
   mLastTriggerPassed = false;
}

bool TSShapeInstance::checkTriggerNamed(const char* name, bool clear)
{
   const S32 hash = TSShape::hashTriggerLabel(name);
   bool any = false;
   // Several slots can carry the same label. The test stands left of the ||, so each of them is
   // still cleared after a first hit.
   for (S32 slot = mShape->findAnimTrigger(hash, 0); slot >= 0; slot = mShape->findAnimTrigger(hash, slot + 1))
      any = testAndClearTriggerState(U32(slot), clear) || any;
   return any;
}

// ---- queries -------------------------------------------------------------------------------------

TSShapeInstance::MeshObjectInstance* TSShapeInstance::findObjectByName(const char* name)
{
   // Names are compared with case, and the first match wins. The pointer leads into meshObjects.
   for (MeshObjectInstance& mo : meshObjects)
      if (std::strcmp(mShape->getName(mo.object->nameIndex), name) == 0)
         return &mo;
   return nullptr;
}

S32 TSShapeInstance::findClosestNode(const Point3F& point) const
{
   // Compares squared distances to the transforms as last animated. Ties keep the lower index, and
   // 0 is also returned when there are no nodes.
   S32 best = 0;
   F32 bestDistance = 1e20f;
   for (size_t i = 0; i < nodeTransforms.size(); i++)
   {
      const F32 d = (nodeTransforms[i].getPosition() - point).lenSquared();
      if (d < bestDistance)
      {
         bestDistance = d;
         best = S32(i);
      }
   }
   return best;
}

bool TSShapeInstance::hasTranslucency() const
{
   if (!mShape->details.count)
      return false;
   const S32 ss = mShape->details[0].subShapeIndex;
   if (ss < 0)
      return false;
   // Within a subtree the solid objects come first. With first object 4 and 6 objects, a first
   // translucent index of 10 is the end, so there are none.
   return mShape->subShapeFirstTranslucentObject[ss] != mShape->subShapeFirstObject[ss] + mShape->subShapeNumObjects[ss];
}

bool TSShapeInstance::hasSolid() const
{
   if (!mShape->details.count)
      return false;
   const S32 ss = mShape->details[0].subShapeIndex;
   if (ss < 0)
      return false;
   // If the first translucent object is also the first object, no solid one comes before it.
   return mShape->subShapeFirstTranslucentObject[ss] != mShape->subShapeFirstObject[ss];
}

void TSShapeInstance::getNodeTransform(Matrix4F& out, S32 node) const
{
   if (!mLocalNodeTransforms)
   {
      out = nodeTransforms[size_t(node)];
      return;
   }
   // The stored transforms are relative to the parent here, so they are multiplied from the root
   // down. For node 5 under 2 under 0 the chain is {5, 2, 0} and the result is T0 * T2 * T5.
   std::vector<S32> chain;
   for (S32 n = node; n >= 0; n = mShape->nodes[n].parentIndex)
      chain.push_back(n);
   out = nodeTransforms[size_t(chain.back())];
   for (size_t i = chain.size() - 1; i-- > 0;)
      MathRoutines::multiplyMatrices(out, nodeTransforms[size_t(chain[i])], out);
}

// Turns parent-relative transforms of the current detail's subtree into shape-relative ones, in
// place. A second call on the same transforms would apply the parents twice.
void TSShapeInstance::composeNodeTransforms()
{
   if (mCurrentDetail < 0 || mCurrentDetail >= mShape->details.count)
      return;
   const S32 ss = mShape->details[mCurrentDetail].subShapeIndex;
   if (ss < 0)
      return;
   const S32 first = mShape->subShapeFirstNode[ss];
   // Going up by index works because a parent comes before its children and is already complete
   // when they use it.
   for (S32 n = first; n < first + mShape->subShapeNumNodes[ss]; n++)
   {
      const S32 parent = mShape->nodes[n].parentIndex;
      if (parent >= 0)
         MathRoutines::multiplyMatrices(nodeTransforms[size_t(parent)], nodeTransforms[size_t(n)],
                                        nodeTransforms[size_t(n)]);
   }
}

void TSShapeInstance::resetNodeChain(S32 node)
{
   // Resets the node and all its ancestors; other branches below them keep their transforms.
   for (S32 n = node; n >= 0; n = mShape->nodes[n].parentIndex)
      nodeTransforms[size_t(n)] = Matrix4F();
}

Point3F TSShapeInstance::getNodeWorldPosition(const Matrix4F& nodeTransform, const Matrix4F& world,
                                              const Point3F& scale)
{
   Matrix4F m = nodeTransform;
   const Point3F p = m.getPosition();
   // The scale is applied to the position only, per axis and before the world transform. The
   // change is made on a copy.
   m.setPosition({p.x * scale.x, p.y * scale.y, p.z * scale.z});
   Matrix4F product;
   MathRoutines::multiplyMatrices(world, m, product);
   return product.getPosition();
}

// ---- detail selection ------------------------------------------------------------------------------

void TSShapeInstance::applySkipCutoff()
{
   // The cutoff never passes the smallest visible detail, so skipping cannot hide the shape. With
   // a skip count of 2 and smallest detail 5, detail 0 becomes 2. A selection of -1 is left alone.
   const S32 cutoff = std::min(mShape->smallestVisibleDetail, smSkipCount);
   if (mCurrentDetail >= 0 && mCurrentDetail < cutoff)
   {
      mCurrentDetail = cutoff;
      mIntraDetail = 1.0f;
   }
}

void TSShapeInstance::setCurrentDetail(S32 detail, F32 intra)
{
   // The detail is stored without a range check; only the blend value is limited to 0 to 1.
   mCurrentDetail = detail;
   mIntraDetail = std::clamp(intra, 0.0f, 1.0f);
   applySkipCutoff();
}

S32 TSShapeInstance::selectDetailByPixelSize(F32 p)
{
   const TSShape& s = *mShape;
   // At or below the smallest visible size the shape is not drawn, which is what -1 tells the
   // callers.
   if (s.smallestVisibleSize >= p || s.details.count == 0)
   {
      mCurrentDetail = -1;
      mIntraDetail = 0;
      return -1;
   }
   auto size = [&](S32 i) { return s.details[i].size; };
   S32 d = mCurrentDetail;
   // The current detail is kept while p lies above its size and not above the next finer one's,
   // which saves the search in the usual case.
   const bool stays = d >= 0 && d < s.details.count &&
                      ((d == 0 && p > size(0)) || (d > 0 && size(d) < p && p <= size(d - 1)));
   if (!stays)
   {
      d = 0;
      // Sizes fall with rising index, and a negative size is never chosen. With sizes 100, 50, 20
      // and p = 60 the loop stops at detail 1.
      while (size(d) >= p && d + 1 < s.details.count && size(d + 1) >= 0)
         d++;
   }
   mCurrentDetail = d;
   // The blend value runs from this detail's size to the next finer one's: (60 - 50) / (100 - 50)
   // = 0.2. Detail 0 has no finer one and uses twice its size. A gap of 0.01 or less gives 1
   // instead of a division by almost nothing.
   const F32 b = size(d), c = d == 0 ? 2 * b : size(d - 1);
   mIntraDetail = c - b <= 0.01f ? 1.0f : std::clamp((p - b) / (c - b), 0.0f, 1.0f);
   applySkipCutoff();
   return mCurrentDetail;
}

S32 TSShapeInstance::selectDetailByError(F32 t)
{
   const TSShape& s = *mShape;
   const S32 smallest = s.smallestVisibleDetail;
   auto error = [&](S32 i) { return s.details[i].averageError; };
   // Beyond this tolerance the coarsest visible detail is used without blending. The test also
   // catches a smallest detail outside the list before its error is read.
   if (smallest < 0 || smallest >= s.details.count || t > 200 * error(smallest))
   {
      setCurrentDetail(std::min(smallest, s.details.count - 1), 0);
      return mCurrentDetail;
   }
   F32 prev = 200 * error(smallest);
   // Goes from coarse to fine and takes the first detail whose error, times 10, is below t. With
   // average errors 0.1, 0.4, 1.0 and t = 7, detail 2 fails (10) and detail 1 passes (4), with
   // blend 1 - (7 - 4) / (10 - 4) = 0.5. As t never exceeds prev, the divisor is positive.
   for (S32 i = smallest; i >= 0; i--)
   {
      const F32 e = 10 * error(i);
      if (t > e)
      {
         setCurrentDetail(i, 1 - (t - e) / (prev - e));
         return mCurrentDetail;
      }
      prev = e;
   }
   // No detail meets the tolerance: the finest one (never a detail the shape lacks).
   setCurrentDetail(0, 1.0f);
   return mCurrentDetail;
}

bool TSShapeInstance::usesErrorMetric() const
{
   // A negative maximum error on detail 0 means the shape has no error data, and the pixel size is
   // used instead.
   return mShape->smallestVisibleDetail >= 0 && mShape->details.count > 0 && mShape->details[0].maxError >= 0;
}

F32 TSShapeInstance::viewDistance(bool ignoreScale) const
{
   const Matrix4F modelview = GLState::getModelview();
   const Point3F p = modelview.mulPoint(mShape->center);
   F32 scale = 1;
   if (!ignoreScale)
   {
      F32 largest = 0;
      for (U32 row = 0; row < 3; row++)
      {
         const Point3F r{modelview(row, 0), modelview(row, 1), modelview(row, 2)};
         // The longest row gives the squared scale of the view matrix. A shape 10 units away at
         // scale 2 yields sqrt(100 / 4) = 5, so enlarged shapes count as nearer. An all-zero
         // matrix falls back to 1.
         largest = std::max(largest, r.lenSquared());
      }
      scale = largest > 0 ? largest : 1;
   }
   return std::sqrt(p.lenSquared() / scale);
}

F32 TSShapeInstance::errorToleranceAt(F32 distance)
{
   // The size on screen of one unit at this distance. If a unit covers 50, a factor of 5 allows an
   // error of 0.1, and the allowance grows with distance. A projection of zero or less gives a
   // huge tolerance and so the coarsest detail.
   const F32 projected = GLState::getViewportScale() * GLState::projectRadius(distance, 1.0f);
   const F32 factor = smFixedErrorMode ? 0.001f : smErrorToleranceFactor;
   return projected > 0 ? factor / projected : 1e20f;
}

S32 TSShapeInstance::selectDetailByDistance(bool ignoreScale)
{
   if (usesErrorMetric())
      return selectDetailByErrorFromView(ignoreScale);
   const F32 distance = viewDistance(ignoreScale);
   return selectDetailByPixelSize(GLState::projectRadius(distance, mShape->radius) * GLState::getViewportScale() *
                                  smDetailSizeScale);
}

S32 TSShapeInstance::selectDetailByDistanceSimple(F32 distance)
{
   if (usesErrorMetric())
      return selectDetailByErrorAtDistance(distance);
   F32 pixels = GLState::projectRadius(distance, mShape->radius) * GLState::getViewportScale() * smDetailSizeScale;
   // Lifted just above the limit, so a distant shape gets its coarsest usable detail here instead
   // of -1, unlike in selectDetailByDistance.
   if (pixels <= mShape->smallestVisibleSize)
      pixels = mShape->smallestVisibleSize + 0.01f;
   return selectDetailByPixelSize(pixels);
}

S32 TSShapeInstance::selectDetailByPoint(const Point3F& cameraRelative, F32 scale)
{
   // The point is relative to the camera, so its length is the distance; a scale above 1 makes the
   // shape count as farther away.
   return selectDetailByDistanceSimple(std::sqrt(cameraRelative.lenSquared()) * scale);
}

S32 TSShapeInstance::selectDetailByErrorAtDistance(F32 distance)
{
   return selectDetailByError(errorToleranceAt(distance));
}

S32 TSShapeInstance::selectDetailByErrorFromView(bool ignoreScale)
{
   return selectDetailByErrorAtDistance(viewDistance(ignoreScale));
}
