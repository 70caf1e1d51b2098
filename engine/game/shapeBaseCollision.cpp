// ShapeBase's answers to the collision queries of the scene (ray, polygon
// list, hull convexes), the collision callback, the ghost priority and the
// control data a controlling client receives.
#include <cstring>
#include <vector>

#include "collision/abstractPolyList.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "game/shapeBase.h"
#include "game/shapeBaseText.h"
#include "math/mMathFn.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// The control data's checksum starts over a buffer of this size, which
/// doubles (up to the largest) while the data does not fit.
constexpr size_t ChecksumBufferSize = 1500;
constexpr size_t LargestChecksumBuffer = 1u << 20;
constexpr F32 OwnCameraPriority = 10.0f;

// A negative scale factor would put min above max on its axis, so the factors are expected to be
// zero or more.
Box3F scaledBox(const Box3F& box, const Point3F& scale)
{
   return {{box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z},
           {box.max.x * scale.x, box.max.y * scale.y, box.max.z * scale.z}};
}

// The box is taken by value because transformBox rewrites both corners in place.
Box3F transformedBox(const Matrix4F& matrix, Box3F box)
{
   MathRoutines::transformBox(matrix, box.min, box.max);
   return box;
}
} // namespace

// ---- queries ---------------------------------------------------------------------------------------

bool ShapeBase::castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info)
{
   if (!mShapeInstance)
      return false;
   info->object = nullptr;
   // The shape layer has no ray test of its own: the segment meets the
   // collision hulls, each in its node's space.
   F32 best = 2.0f;
   Point3F bestNormal;
   // A hit inside the segment has a fraction of at most 1, so best at 2 means no hit yet. Each
   // nearer hit lowers it, so the order of the details does not decide the result.
   for (U32 i = 0; i < mShapeBaseData->getCollisionDetailCount(); i++)
   {
      const HullMesh& hull = mShapeBaseData->getCollisionDetailHull(i);
      if (hull.empty())
         continue;
      Matrix4F toNode;
      const S32 node = mShapeBaseData->getCollisionDetailNode(i);
      if (node >= 0 && size_t(node) < mShapeInstance->nodeTransforms.size())
         toNode = mShapeInstance->nodeTransforms[size_t(node)];
      // invertAffine works in place, so the node's matrix is copied first; the copy later turns
      // the normal back.
      const Matrix4F fromNode = toNode;
      MathRoutines::invertAffine(toNode);
      F32 t;
      Point3F normal;
      // Both ends go through the same affine matrix, so t is the same fraction of the segment in
      // every node's space and hits on different hulls can be compared.
      if (hull.castRay(toNode.mulPoint(start), toNode.mulPoint(end), &t, &normal) && t < best)
      {
         best = t;
         bestNormal = fromNode.mulVector(normal);
      }
   }
   if (!(best <= 1.0f))
      return false;
   info->object = this;
   info->t = best;
   // Taken from the segment as passed in: start (0,0,0), end (0,10,0) and best 0.25 give
   // (0,2.5,0).
   info->point = start + (end - start) * best;
   info->normal = bestNormal;
   info->material = 0;
   return true;
}

// The box and sphere are not used, so nothing is culled here. True means that the shape has
// collision details, not that polygons were added.
bool ShapeBase::buildPolyList(AbstractPolyList* polyList, const Box3F&, const SphereF&)
{
   if (!mShapeInstance)
      return false;
   polyList->setTransform(&getTransform(), getScale());
   polyList->setObject(this);
   const U32 count = mShapeBaseData->getCollisionDetailCount();
   for (U32 i = 0; i < count; i++)
   {
      const S32 detail = mShapeBaseData->getCollisionDetail(i);
      mShapeInstance->animateDetail(detail);
      mShapeInstance->buildPolyListStub(detail);
   }
   return count > 0;
}

void ShapeBase::buildConvex(const Box3F& box, Convex* convex)
{
   if (!mShapeInstance)
      return;
   mConvexList.collectGarbage();
   // The query box is brought to object space and then unscaled, to be compared with the object
   // box: with scale 2 on x, 4..6 becomes 2..3. A zero scale gives the factor 0 instead of a
   // division by zero.
   Box3F local = transformedBox(getWorldTransform(), box);
   const Point3F& scale = getScale();
   const Point3F inverse{scale.x != 0 ? 1 / scale.x : 0, scale.y != 0 ? 1 / scale.y : 0,
                         scale.z != 0 ? 1 / scale.z : 0};
   local = scaledBox(local, inverse);
   if (!boxesOverlap(local, getObjBox()))
      return;
   for (U32 i = 0; i < mShapeBaseData->getCollisionDetailCount(); i++)
   {
      const Box3F hull = mShapeBaseData->getCollisionDetailBox(i);
      if (!boxesOverlap(transformedBox(getTransform(), scaledBox(hull, scale)), box))
         continue;
      bool listed = false;
      const WorkingListEntry& working = convex->getWorkingList();
      // The working list is a ring that ends at its own head. A hull already listed for this shape
      // and index is kept, so repeated queries do not add it twice. The type test must come before
      // the cast.
      for (const WorkingListEntry* e = working.wLinkNext; e != &working && !listed; e = e->wLinkNext)
         if (e->mConvex->mType == ShapeBaseConvex::ShapeBaseConvexType)
         {
            const ShapeBaseConvex* existing = static_cast<const ShapeBaseConvex*>(e->mConvex);
            listed = existing->shapeBase == this && existing->hullId == S32(i);
         }
      if (listed)
         continue;
      ShapeBaseConvex* hullConvex = new ShapeBaseConvex;
      mConvexList.linkSibling(hullConvex);
      convex->getWorkingListEntry(hullConvex);
      hullConvex->mObject = this;
      hullConvex->shapeBase = this;
      hullConvex->hullId = S32(i);
      hullConvex->setBox(hull);
      // Needs shapeBase and hullId, so it comes after both are set.
      hullConvex->findNodeTransform();
   }
}

// ---- hull convexes ---------------------------------------------------------------------------------

const Matrix4F& ShapeBaseConvex::getTransform() const
{
   const Matrix4F& base = transform ? *transform : shapeBase->getTransform();
   if (!nodeTransform)
      return base;
   // One shared result, as every caller copies or uses it at once.
   static Matrix4F product;
   // The next call that has a node transform, on whichever convex, overwrites product, so two
   // results must not be held by reference at once.
   MathRoutines::multiplyMatrices(base, *nodeTransform, product);
   return product;
}

// The scale applies before the matrix: with scale 2 and an offset of 10, a corner at 1 lands at
// 12, where the other order would give 22.
Box3F ShapeBaseConvex::getBoundingBox(const Matrix4F& matrix, const Point3F& scale) const
{
   return transformedBox(matrix, scaledBox(box, scale));
}

Box3F ShapeBaseConvex::getBoundingBoxOfOwner() const
{
   return getBoundingBox(transform ? *transform : shapeBase->getTransform(), shapeBase->getScale());
}

// Emits the whole detail. A hullId out of range yields detail -1 and adds no polygons, though the
// list's transform and object are set by then.
void ShapeBaseConvex::emitPolygons(AbstractPolyList* list)
{
   list->setTransform(&shapeBase->getTransform(), shapeBase->getScale());
   list->setObject(shapeBase);
   TSShapeInstance* instance = shapeBase->getShapeInstance();
   const S32 detail = shapeBase->getShapeBaseData()->getCollisionDetail(U32(hullId));
   if (!instance || detail < 0)
      return;
   instance->animateDetail(detail);
   instance->buildPolyListStub(detail);
}

// Stores a pointer into the instance's array, so later changes to that transform are seen without
// a new lookup. The array has to stay in place while the pointer is in use.
void ShapeBaseConvex::findNodeTransform()
{
   TSShapeInstance* instance = shapeBase->getShapeInstance();
   const S32 node = shapeBase->getShapeBaseData()->getCollisionDetailNode(U32(hullId));
   if (instance && node >= 0 && size_t(node) < instance->nodeTransforms.size())
      nodeTransform = &instance->nodeTransforms[size_t(node)];
}

// Null makes support and getContactFeature fall back to the parent class. The sign of hullId is
// tested before the unsigned comparison.
const HullMesh* ShapeBaseConvex::hullMesh() const
{
   if (!shapeBase || !shapeBase->getShapeBaseData())
      return nullptr;
   const ShapeBaseData* data = shapeBase->getShapeBaseData();
   if (hullId < 0 || U32(hullId) >= data->getCollisionDetailCount())
      return nullptr;
   const HullMesh& mesh = data->getCollisionDetailHull(U32(hullId));
   return mesh.empty() ? nullptr : &mesh;
}

Point3F ShapeBaseConvex::support(const Point3F& direction) const
{
   const HullMesh* mesh = hullMesh();
   return mesh ? mesh->support(direction) : Parent::support(direction);
}

void ShapeBaseConvex::getContactFeature(const Matrix4F& matrix, const Point3F& direction, ContactFeature* out)
{
   if (const HullMesh* mesh = hullMesh())
      mesh->contactFeature(matrix, direction, mObject, out);
   else
      Parent::getContactFeature(matrix, direction, out);
}

// The centre and half extents are derived from the box, so all three change together: -1..3 gives
// centre 1 and half extent 2.
void ShapeBaseConvex::setBox(const Box3F& hullBox)
{
   box = hullBox;
   mCenter = (hullBox.min + hullBox.max) * 0.5f;
   mSize = (hullBox.max - hullBox.min) * 0.5f;
}

// ---- the collision callback ------------------------------------------------------------------------

void ShapeBase::onCollision(SceneObject* other, const Point3F& vector)
{
   if (isServerObject())
      scriptCallback("onCollision", other->getIdString(), ShapeBaseText::Vector(vector),
                     ShapeBaseText::Float(vector.len()));
}

// ---- ghost priority -------------------------------------------------------------------------------

F32 ShapeBase::getUpdatePriority(CameraScopeQuery* query, U32 updateMask, S32 updateSkips)
{
   if (query->camera == this)
      return OwnCameraPriority;
   // A camera riding this shape (a player on a vehicle) sees it first.
   if (query->camera && (query->camera->getType() & ShapeBaseObjectType))
      if (static_cast<ShapeBase*>(query->camera)->getObjectMount() == this)
         return OwnCameraPriority;
   return Parent::getUpdatePriority(query, updateMask, updateSkips);
}

// ---- control data ----------------------------------------------------------------------------------

void ShapeBase::writePacketData(GameConnection* connection, BitStream* stream)
{
   Parent::writePacketData(connection, stream);
   // An inheriting shape sends its mount's energy, or 0 when it has no mount; mEnergy itself is
   // not changed.
   F32 energy = mEnergy;
   if (mShapeBaseData && mShapeBaseData->inheritEnergyFromMount)
      energy = mMount.object ? mMount.object->getEnergyLevel() : 0.0f;
   stream->write(energy);
   stream->write(mRechargeRate);
}

void ShapeBase::readPacketData(GameConnection* connection, BitStream* stream)
{
   // Reads in the order writePacketData writes; a value added to one needs its match in the other.
   Parent::readPacketData(connection, stream);
   F32 energy = 0;
   stream->read(&energy);
   setEnergyLevel(energy);
   stream->read(&mRechargeRate);
}

U32 ShapeBase::getPacketDataChecksum(GameConnection* connection)
{
   // Kept between calls, so a steady tick allocates nothing; cleared after each use.
   static std::vector<U8> buffer(ChecksumBufferSize);
   // Each round writes the whole packet again from the start. Ten doublings take 1500 to 1536000,
   // the first size past the limit, where the checksum covers what was written even with the error
   // flag set.
   for (;;)
   {
      BitStream stream(buffer.data(), S32(buffer.size()));
      writePacketData(connection, &stream);
      // Capped so that neither the checksum nor the clearing runs past the buffer.
      const size_t written = std::min(size_t(stream.getPosition()), buffer.size());
      const bool fits = !stream.getErrorFlag() || buffer.size() >= LargestChecksumBuffer;
      const U32 crc = fits ? crc32Buffer(buffer.data(), U32(written)) : 0;
      std::memset(buffer.data(), 0, written);
      if (fits)
         return crc;
      buffer.resize(buffer.size() * 2);
   }
}
