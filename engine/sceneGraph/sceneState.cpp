/*
 * Holds what one camera's pass over the scene needs: zone frustums, the fog model and the storage
 * of the queued images. reset comes first: it deletes the last frame's images, takes in the camera
 * and builds the fog bands that both fog queries read. Zones must be marked rendered and given
 * their frustums before objects are tested, because isObjectRendered builds a zone's clip planes
 * on first use and keeps them until the next reset. ObjectRenderScope draws one object through the
 * same zone states.
 */
#include "sceneGraph/sceneState.h"

#include <algorithm>
#include <cmath>

#include "dgl/glState.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sgUtil.h"
#include "sim/sceneObject.h"

namespace
{
constexpr U32 ReservedSortNodes = 64;
/// Reserved room per list: opaque, plane-sorted, point-sorted, after-opaque, last.
constexpr U32 ReservedImages[SceneState::ImageListCount] = {128, 128, 128, 32, 32};

template <class T> void reserve(DynamicArray<T>& array, U32 count)
{
   if (array.capacity() < count)
   {
      const U32 size = array.size();
      array.setSize(count);
      array.setSize(size);
   }
}

F32 clampTo(F32 value, F32 low, F32 high) { return std::min(std::max(value, low), high); }
} // namespace

namespace
{
/// The images given back, linked through their first bytes, one list per
/// size class (sizes rounded up to ImageGrain), so that every kind of image
/// is made again from the blocks of its own size.
struct FreeImage
{
   FreeImage* next;
};
constexpr size_t ImageGrain = 16;
/// Images up to ImageGrain * ImageSizeClasses bytes are kept; larger ones use the heap.
constexpr size_t ImageSizeClasses = 32;
FreeImage* gFreeImages[ImageSizeClasses] = {};

// Sizes 1 to 16 give class 0, 17 to 32 class 1 and 512 class 31; 513 gives 32, the first class
// left to the heap.
size_t imageSizeClass(size_t size) { return size ? (size - 1) / ImageGrain : 0; }
} // namespace

void* SceneRenderImage::operator new(size_t size)
{
   const size_t sizeClass = imageSizeClass(size);
   if (sizeClass >= ImageSizeClasses)
      return ::operator new(size);
   FreeImage* block = gFreeImages[sizeClass];
   // A new block gets the full size of its class, so it can later serve any image of that class:
   // 200 bytes fall in class 12 and take 208.
   if (!block)
      return ::operator new((sizeClass + 1) * ImageGrain);
   gFreeImages[sizeClass] = block->next;
   return block;
}

// The virtual destructor makes size that of the object's real type, so the block returns to the
// class it came from. Kept blocks do not go back to the heap, and nothing here locks.
void SceneRenderImage::operator delete(void* block, size_t size)
{
   if (!block)
      return;
   const size_t sizeClass = imageSizeClass(size);
   if (sizeClass >= ImageSizeClasses)
   {
      ::operator delete(block);
      return;
   }
   FreeImage* image = static_cast<FreeImage*>(block);
   image->next = gFreeImages[sizeClass];
   gFreeImages[sizeClass] = image;
}

SceneState::~SceneState() { clearImages(); }

// The lists own the images and the tree only points at them, so images are deleted through the
// lists alone. The tree is left with a single leaf at index 0, the root that insertIntoTree,
// dropIntoLeaf and drawTree start from.
void SceneState::clearImages()
{
   for (DynamicArray<SceneRenderImage*>& list : mImages)
   {
      for (SceneRenderImage* image : list)
         delete image;
      list.clear();
   }
   mSortTree.clear();
   mSortTree.push_back(SortTreeNode());
}

void SceneState::reset(const SceneStateSetup& setup)
{
   clearImages();
   for (U32 i = 0; i < ImageListCount; ++i)
      reserve(mImages[i], ReservedImages[i]);
   reserve(mSortTree, ReservedSortNodes);

   mZoneStates.setSize(setup.zoneCount);
   // Marks and clip planes of the last camera must not survive, or isObjectRendered would test
   // against them.
   for (ZoneState& zone : mZoneStates)
      zone = ZoneState();
   mBaseZoneState = ZoneState();
   mBaseZoneState.frustum[0] = setup.left;
   mBaseZoneState.frustum[1] = setup.right;
   mBaseZoneState.frustum[2] = setup.bottom;
   mBaseZoneState.frustum[3] = setup.top;
   mBaseZoneState.viewport = setup.viewport;

   mCameraPosition = setup.cameraPosition;
   mCameraMatrix = setup.cameraMatrix;
   mNearDistance = setup.nearDistance;
   mFarDistance = setup.farDistance;
   mFogColor = setup.fogColor;
   mFogDistance = setup.fogDistance;
   mVisibleDistance = setup.visibleDistance;
   mFogVolumeCount = setup.fogVolumeCount;
   mFogVolumes = setup.fogVolumes;
   setupFog();
}

// ---- fog -----------------------------------------------------------------------------------

void SceneState::setupFog()
{
   mFogScale = mVisibleDistance == mFogDistance ? EqualFogDistancesScale : 1.0f / (mVisibleDistance - mFogDistance);

   const F32 camera = mCameraPosition.z;
   mUpwardBands.clear();
   U32 first = 0;
   // Relies on the volumes being ordered from lowest to highest. With the camera at 10, a volume
   // from 20 to 50 gives a clear band of 10 and a fogged one of 30, while one from 0 to 50 gives a
   // single fogged band of 40, its part above the camera.
   while (first < mFogVolumeCount && !(mFogVolumes[first].maxHeight > camera))
      ++first;
   F32 h = camera;
   for (U32 i = first; i < mFogVolumeCount; ++i)
   {
      const FogVolume& volume = mFogVolumes[i];
      if (volume.minHeight > h)
      {
         mUpwardBands.push_back({false, volume.minHeight - h, 0, volume.color});
         h = volume.minHeight;
      }
      mUpwardBands.push_back({true, volume.maxHeight - h, volume.percentage / volume.visibleDistance, volume.color});
      h = volume.maxHeight;
   }

   mDownwardBands.clear();
   S32 last = S32(mFogVolumeCount) - 1;
   while (last >= 0 && !(mFogVolumes[last].minHeight < camera))
      --last;
   h = camera;
   for (S32 i = last; i >= 0; --i)
   {
      const FogVolume& volume = mFogVolumes[i];
      if (volume.maxHeight < h)
      {
         mDownwardBands.push_back({false, h - volume.maxHeight, 0, volume.color});
         h = volume.maxHeight;
      }
      mDownwardBands.push_back({true, h - volume.minHeight, volume.percentage / volume.visibleDistance, volume.color});
      h = volume.minHeight;
   }
}

// Rises along a parabola from 0 at the fog distance to 1 at the visible distance: with 100 and
// 300, a distance of 200 gives u = -0.5 and a haze of 0.75. Past the visible distance the curve
// falls again, so getFogAmount returns 1 before calling it.
F32 SceneState::hazeAmount(F32 distance) const
{
   if (distance <= mFogDistance)
      return 0;
   const F32 u = (distance - mFogDistance) * mFogScale - 1.0f;
   return 1.0f - u * u;
}

F32 SceneState::getFogAmount(F32 distance, F32 heightOffset) const
{
   if (distance > mVisibleDistance)
      return 1.0f;
   const F32 haze = hazeAmount(distance);
   const DynamicArray<FogBand>& bands = heightOffset >= 0 ? mUpwardBands : mDownwardBands;
   F32 vertical = std::fabs(heightOffset);
   F32 remaining = distance;
   F32 bandFog = 0;
   // Splits the sight line among the bands in proportion to the height it crosses in each. For a
   // distance of 100 and an offset of 40, a clear band of 10 takes 25; the end point lies in the
   // next band, 50 high with density 0.01, which takes the other 75 and adds 0.75.
   for (const FogBand& band : bands)
   {
      if (band.height > vertical)
      {
         if (band.isFog)
            bandFog += remaining * band.density;
         break;
      }
      const F32 share = remaining * band.height / vertical;
      if (band.isFog)
         bandFog += share * band.density;
      vertical -= band.height;
      remaining -= share;
   }
   return std::min(haze + bandFog, 1.0f);
}

// Looks for a point in the box's height range with total fog below 1. Within the fogged band the
// line's fogged length grows with the height crossed, and past the band it shrinks, so testing the
// near and far edges is enough. Only the nearest fogged band is counted.
bool SceneState::bandTestVisible(F32 d, F32 a, F32 nearDist, F32 farDist, const DynamicArray<FogBand>& bands)
{
   if (bands.empty())
      return true;
   // Length of the line to the far edge at the same level distance: d 41 with nearDist 9 is 40
   // level units, and farDist 30 then makes 50.
   const F32 slant = std::sqrt(farDist * farDist + d * d - nearDist * nearDist);
   const FogBand& first = bands[0];
   if (!first.isFog)
   {
      const F32 gap = first.height;
      if (nearDist < gap)
         return true;
      // A clear band is always followed by a fogged one.
      const FogBand& second = bands[1];
      if (gap + second.height < nearDist)
         return a + slant * (second.height / farDist) * second.density < 1;
      if (a + second.density * d * (nearDist - gap) / nearDist < 1)
         return true;
      if (farDist < gap + second.height)
         return false;
      return a + slant * second.height / farDist * second.density < 1;
   }
   if (first.height <= nearDist)
      return a + slant * (first.height / farDist) * first.density < 1;
   if (a + first.density * d < 1)
      return true;
   if (farDist < first.height)
      return false;
   return a + slant * first.height / farDist * first.density < 1;
}

bool SceneState::isBoxFogVisible(F32 d, F32 top, F32 bottom) const
{
   const F32 a = hazeAmount(d);
   const F32 camera = mCameraPosition.z;
   if (camera > top)
      return bandTestVisible(d, a, camera - top, camera - bottom, mDownwardBands);
   if (bottom > camera)
      return bandTestVisible(d, a, bottom - camera, top - camera, mUpwardBands);

   // The camera lies within the box's heights.
   if (mUpwardBands.empty() || mDownwardBands.empty() || !mUpwardBands[0].isFog || !mDownwardBands[0].isFog)
      return true;
   // The camera sits in fog here. The level line is tried first, then the line to the box's top if
   // that leaves the band, then the one to its bottom; d is a level distance in this case.
   const FogBand& upBand = mUpwardBands[0];
   if (a + d * upBand.density < 1)
      return true;
   const F32 up = top - camera;
   if (up > upBand.height && a + upBand.density * upBand.height * std::sqrt(up * up + d * d) / up < 1)
      return true;
   const FogBand& downBand = mDownwardBands[0];
   const F32 down = camera - bottom;
   if (downBand.height > down)
      return false;
   return a + downBand.density * downBand.height * std::sqrt(d * d + down * down) / down < 1;
}

// ---- zones and visibility --------------------------------------------------------------------

void SceneState::computeFarCorners(const F64 frustum[4], Point3F corners[4]) const
{
   // Scales the near-plane frustum out to the far plane: near 1, far 500 and left -0.5 give -250.
   // Camera space has y forward and z up.
   const F64 r = mFarDistance / mNearDistance;
   const F32 far = F32(mFarDistance);
   const F32 left = F32(r * frustum[0]), right = F32(r * frustum[1]);
   const F32 bottom = F32(r * frustum[2]), top = F32(r * frustum[3]);
   const Point3F cameraSpace[4] = {{left, far, top}, {left, far, bottom}, {right, far, top}, {right, far, bottom}};
   Matrix4F toWorld = mCameraMatrix;
   toWorld.invertGeneral();
   for (U32 i = 0; i < 4; ++i)
      corners[i] = toWorld.mulPoint(cameraSpace[i]);
}

void SceneState::setupZoneClipPlanes(ZoneState& zone)
{
   if (zone.clipPlanesValid)
      return;
   Point3F corners[4];
   computeFarCorners(zone.frustum, corners);
   SGUtil::buildViewPlanes(zone.clipPlanes, mCameraPosition, corners[0], corners[1], corners[2], corners[3]);
   zone.clipPlanesValid = true;
}

bool SceneState::isBoxInsidePlanes(const PlaneF planes[5], const Box3F& objectBox, const Point3F& scale,
                                   const Matrix4F& transform)
{
   const Point3F localCentre = (objectBox.min + objectBox.max) * 0.5f;
   const Point3F centre = transform.mulPoint({localCentre.x * scale.x, localCentre.y * scale.y, localCentre.z * scale.z});
   const Point3F half = (objectBox.max - objectBox.min) * 0.5f;
   const Point3F extents{half.x * scale.x, half.y * scale.y, half.z * scale.z};
   const Point3F axes[3] = {transform.getColumn3(0), transform.getColumn3(1), transform.getColumn3(2)};
   for (U32 i = 0; i < 5; ++i)
   {
      const Point3F n = planes[i].getNormal();
      const F32 s = planes[i].distToPlane(centre);
      // Half the box's extent along the plane's normal: for unrotated half sizes 1, 2, 3 and
      // normal (0.6, 0.8, 0), r is 2.2.
      const F32 r = std::fabs(mDot(axes[0], n)) * extents.x + std::fabs(mDot(axes[1], n)) * extents.y +
                    std::fabs(mDot(axes[2], n)) * extents.z;
      if (s < r && s <= -r)
         return false;
   }
   return true;
}

// One rendered zone whose planes the box passes is enough; an object with no zone reference, or
// only unrendered ones, is not rendered.
bool SceneState::isObjectRendered(const SceneObject* object)
{
   for (const SceneZoneRef* ref = object->mZoneRefHead; ref; ref = ref->nextInObj)
   {
      if (ref->zone < 0 || U32(ref->zone) >= mZoneStates.size())
         continue;
      ZoneState& zone = mZoneStates[U32(ref->zone)];
      if (!zone.rendered)
         continue;
      setupZoneClipPlanes(zone);
      if (isBoxInsidePlanes(zone.clipPlanes, object->getObjBox(), object->getScale(), object->getRenderTransform()))
         return true;
   }
   return false;
}

void SceneState::setImageDistance(const SceneObject* object, SceneRenderImage* image) const
{
   const Point3F& scale = object->getScale();
   Point3F p = object->getRenderWorldTransform().mulPoint(mCameraPosition);
   const Box3F& box = object->getObjBox();
   // Clamps in the box's unscaled units, then scales back: with a box from -1 to 1, scale 2 and
   // the camera at 10, 5 clamps to 1 and becomes 2. No scale may be zero.
   for (U32 axis = 0; axis < 3; ++axis)
      p[axis] = clampTo(p[axis] / scale[axis], box.min[axis], box.max[axis]) * scale[axis];
   image->poly[0] = object->getRenderTransform().mulPoint(p);
}

namespace
{
void loadProjection(const F64 frustum[4], F64 nearDist, F64 farDist, const RectI& viewport)
{
   const bool ortho = GLState::isOrtho();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::loadIdentity();
   GLState::setProjection(F32(frustum[0]), F32(frustum[1]), F32(frustum[2]), F32(frustum[3]), F32(nearDist),
                          F32(farDist), ortho);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}
} // namespace

void SceneState::setupObjectProjection(const SceneObject* object) const
{
   // Starts inverted so that the first rendered zone replaces every value; if there is none, x1
   // stays below x0.
   F64 frustum[4] = {1e10, -1e10, 1e10, -1e10};
   S32 x0 = S32(0x7FFFFFFF), y0 = S32(0x7FFFFFFF), x1 = -S32(0x7FFFFFFF), y1 = -S32(0x7FFFFFFF);
   for (const SceneZoneRef* ref = object->mZoneRefHead; ref; ref = ref->nextInObj)
   {
      if (ref->zone < 0 || U32(ref->zone) >= mZoneStates.size() || !mZoneStates[U32(ref->zone)].rendered)
         continue;
      const ZoneState& zone = mZoneStates[U32(ref->zone)];
      frustum[0] = std::min(frustum[0], zone.frustum[0]);
      frustum[1] = std::max(frustum[1], zone.frustum[1]);
      frustum[2] = std::min(frustum[2], zone.frustum[2]);
      frustum[3] = std::max(frustum[3], zone.frustum[3]);
      x0 = std::min(x0, zone.viewport.point.x);
      y0 = std::min(y0, zone.viewport.point.y);
      x1 = std::max(x1, zone.viewport.point.x + zone.viewport.extent.x);
      y1 = std::max(y1, zone.viewport.point.y + zone.viewport.extent.y);
   }
   if (x1 < x0)
      return; // no rendered zone: callers ask only for objects that are rendered
   loadProjection(frustum, mNearDistance, mFarDistance, {{x0, y0}, {x1 - x0, y1 - y0}});
}

void SceneState::setupProjection() const
{
   loadProjection(mBaseZoneState.frustum, mNearDistance, mFarDistance, mBaseZoneState.viewport);
}

// ---- one object's drawing -----------------------------------------------------------------------

ObjectRenderScope::ObjectRenderScope(const SceneState* state, const SceneObject* object, const Matrix4F& transform)
   : mViewport(GLState::getViewport())
{
   // The push saves the outer projection before setupObjectProjection replaces it; the viewport is
   // not on a matrix stack, so mViewport keeps it.
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupObjectProjection(object);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(transform);
}

ObjectRenderScope::~ObjectRenderScope()
{
   // Each stack is selected explicitly because the drawing may have left another matrix mode;
   // model-view is current afterwards.
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::popMatrix();
   GLState::setViewport(mViewport);
}
