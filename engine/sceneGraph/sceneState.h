// One rendering of the scene from one camera, and the render images queued in it.
//
// Concepts:
// - SceneState: built from the GL camera by SceneGraph::renderScene; holds
//   one ZoneState per zone number (seen or not, its frustum, viewport and
//   lazily built clip planes), the fog model and the queued render images.
//   Zone managers mark zones rendered; objects ask isObjectRendered.
// - Fog: a distance haze from the fog distance to the visible distance,
//   plus fog bands built from the fog volumes, one list going up from the
//   camera and one going down, nearest first. A clear band (a gap between
//   volumes) is always followed by a fogged one.
// - Culling in the traversal: squared distance to the nearest point of the
//   world box, then the fog test, then five planes (four sides and far);
//   a box is rejected by a plane only when wholly behind it (touching stays).
// - SceneRenderImage: one request to draw part of an object. Opaque images
//   go to the opaque list (sorted by sort type, then texture key); translucent
//   ones by sort type to the point-sorted (3), plane-sorted (4), after-opaque
//   (6) or last (any other) list. Drawing order: opaque, after-opaque, the
//   plane-sorted tree with the point-sorted images in its leaves (larger
//   priority first, then farther first), last.
// - The state owns every image inserted and deletes it when cleared.
//
// Rules: main thread only. The state is reused frame after frame by its
// scene graph; its lists keep their storage, so a steady frame grows none.
#pragma once

#include "core/dynamicArray.h"
#include "math/color.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mRect.h"
#include "platform/types.h"

class SceneObject;
class SceneState;
struct FogVolume;

class SceneRenderImage
{
public:
   enum SortType : S32
   {
      ImageOpaque = 2,
      ImagePointSorted = 3,
      ImagePlaneSorted = 4,
      ImageDrawLast = 5,
      ImageAfterOpaque = 6,
   };

   SceneRenderImage() = default;
   virtual ~SceneRenderImage() = default;

   /// Objects make their images every frame and the state deletes them at
   /// the next: the blocks of deleted images (of every subclass up to 512
   /// bytes) are kept on free lists by size and made again from them, so a
   /// steady frame allocates none.
   static void* operator new(size_t size);
   static void operator delete(void* block, size_t size);

   SceneObject* obj = nullptr;
   bool isTranslucent = false;
   S32 sortType = ImageOpaque;
   /// Within a sort-tree leaf larger values draw first.
   S32 priority = 0;
   /// The image's plane (plane-sorted images).
   PlaneF plane;
   /// The quadrilateral of a plane-sorted image; poly[0] is the sort point of
   /// a point-sorted one (SceneState::setImageDistance).
   Point3F poly[4];
   F32 distanceSquared = 0;
   S32 textureSortKey = 0;
   /// Free for the owner (2 marks a shadow image in the shape code).
   S32 ownerKind = 0;
   S32 ownerValue = 0;
   SceneRenderImage* next = nullptr;
};

struct ZoneState
{
   bool rendered = false;
   F64 frustum[4] = {0, 0, 0, 0}; ///< left, right, bottom, top at the near plane
   RectI viewport;
   bool clipPlanesValid = false;
   PlaneF clipPlanes[5];
};

struct FogBand
{
   bool isFog = false;
   F32 height = 0;
   /// Fog per unit of distance inside the band; 0 for a clear band.
   F32 density = 0;
   ColorF color{0, 0, 0, 1};
};

/// A node of the plane-sorted tree; front and back are NoChild in a leaf.
struct SortTreeNode
{
   static constexpr U16 NoChild = 0xFFFF;
   PlaneF plane;
   SceneRenderImage* head = nullptr;
   U16 front = NoChild;
   U16 back = NoChild;
   SceneRenderImage* image = nullptr;
   bool isLeaf() const { return front == NoChild; }
};

/// The working record of one traversal's object query.
struct SceneTraversalQuery
{
   /// (left, top), (left, bottom), (right, top), (right, bottom) at the far distance.
   Point3F farCorners[4];
   Point3F cameraPosition;
   F32 visibleDistanceSquared = 0;
   Box3F searchBox;
   DynamicArray<SceneObject*> candidates;
   PlaneF clipPlanes[5];
   SceneState* state = nullptr;
};

/// The camera, frustum and fog a state is built from.
struct SceneStateSetup
{
   U32 zoneCount = 0;
   F64 left = 0, right = 0, bottom = 0, top = 0;
   F64 nearDistance = 1;
   F64 farDistance = 1;
   RectI viewport;
   Point3F cameraPosition;
   Matrix4F cameraMatrix;
   F32 fogDistance = 0;
   F32 visibleDistance = 0;
   ColorF fogColor;
   U32 fogVolumeCount = 0;
   const FogVolume* fogVolumes = nullptr;
};

class SceneState
{
public:
   static constexpr F32 EqualFogDistancesScale = 1000.0f;

   SceneState() = default;
   explicit SceneState(const SceneStateSetup& setup) { reset(setup); }
   ~SceneState();
   SceneState(const SceneState&) = delete;
   SceneState& operator=(const SceneState&) = delete;

   /// Deletes the queued images and starts over for a new camera.
   void reset(const SceneStateSetup& setup);
   /// Deletes every queued image (through its virtual destructor).
   void clearImages();

   // ---- visibility ----
   /// Whether the object's box lies inside the clip planes of one of its rendered zones.
   bool isObjectRendered(const SceneObject* object);
   /// poly[0] = the point of the object's box nearest the camera.
   void setImageDistance(const SceneObject* object, SceneRenderImage* image) const;
   /// Loads the projection and viewport covering the object's rendered zones.
   void setupObjectProjection(const SceneObject* object) const;
   /// Loads the base projection and viewport.
   void setupProjection() const;

   // ---- fog ----
   /// Fog amount in [0, 1] at a distance; heightOffset is the point's height
   /// less the camera's.
   F32 getFogAmount(F32 distance, F32 heightOffset) const;
   /// False when fog hides a box at that distance spanning those heights completely.
   bool isBoxFogVisible(F32 distance, F32 top, F32 bottom) const;

   // ---- images ----
   /// The state owns the image from here on.
   void insertRenderImage(SceneRenderImage* image);
   /// Sorts and draws everything queued.
   void renderCurrentImages();

   // ---- zones ----
   ZoneState& getZoneState(U32 zone) { return mZoneStates[zone]; }
   U32 getZoneStateCount() const { return mZoneStates.size(); }
   ZoneState& getBaseZoneState() { return mBaseZoneState; }
   /// Builds the zone's planes unless they are valid.
   void setupZoneClipPlanes(ZoneState& zone);
   /// The four far corners of a frustum, in world space.
   void computeFarCorners(const F64 frustum[4], Point3F corners[4]) const;

   const Point3F& getCameraPosition() const { return mCameraPosition; }
   const Matrix4F& getCameraMatrix() const { return mCameraMatrix; }
   /// The world direction the camera looks along: the camera space's y axis
   /// (the projection swaps it into GL's view axis).
   Point3F getCameraForward() const { return {mCameraMatrix(1, 0), mCameraMatrix(1, 1), mCameraMatrix(1, 2)}; }
   const ColorF& getFogColor() const { return mFogColor; }
   F32 getVisibleDistance() const { return mVisibleDistance; }
   F32 getFogDistance() const { return mFogDistance; }
   F32 getFogScale() const { return mFogScale; }
   F64 getNearDistance() const { return mNearDistance; }
   F64 getFarDistance() const { return mFarDistance; }
   const DynamicArray<FogBand>& getUpwardBands() const { return mUpwardBands; }
   const DynamicArray<FogBand>& getDownwardBands() const { return mDownwardBands; }
   const DynamicArray<SortTreeNode>& getSortTree() const { return mSortTree; }

   enum ImageList
   {
      OpaqueList,
      PlaneSortedList,
      PointSortedList,
      AfterOpaqueList,
      LastList,
      ImageListCount,
   };
   const DynamicArray<SceneRenderImage*>& getImages(ImageList list) const { return mImages[list]; }

   /// Whether an object box, carried to world space by transform and scale,
   /// lies on the inner side of all five planes (touching counts as inside).
   static bool isBoxInsidePlanes(const PlaneF planes[5], const Box3F& objectBox, const Point3F& scale,
                                 const Matrix4F& transform);

private:
   void setupFog();
   F32 hazeAmount(F32 distance) const;
   static bool bandTestVisible(F32 distance, F32 haze, F32 nearDist, F32 farDist, const DynamicArray<FogBand>& bands);
   void buildSortTree();
   void insertIntoTree(SceneRenderImage* image, U16 node, bool attach);
   void dropIntoLeaf(SceneRenderImage* image);
   void drawTree(U16 node);
   void drawLeaf(SortTreeNode& leaf);
   U16 appendLeaf();

   DynamicArray<SortTreeNode> mSortTree;
   DynamicArray<ZoneState> mZoneStates;
   DynamicArray<SceneRenderImage*> mImages[ImageListCount];
   DynamicArray<SceneRenderImage*> mLeafScratch;
   DynamicArray<FogBand> mUpwardBands;
   DynamicArray<FogBand> mDownwardBands;
   ZoneState mBaseZoneState;
   Point3F mCameraPosition;
   F64 mNearDistance = 1;
   F64 mFarDistance = 1;
   ColorF mFogColor;
   F32 mFogDistance = 0;
   F32 mVisibleDistance = 0;
   F32 mFogScale = 0;
   U32 mFogVolumeCount = 0;
   const FogVolume* mFogVolumes = nullptr;
   Matrix4F mCameraMatrix;
};

/// While it exists, GL draws one object in its place: the viewport is kept,
/// the projection of the object's rendered zones is pushed (setupObjectProjection)
/// and the model-view matrix is pushed and multiplied by transform. Both
/// stacks pop and the viewport comes back when it goes.
class ObjectRenderScope
{
public:
   ObjectRenderScope(const SceneState* state, const SceneObject* object, const Matrix4F& transform);
   ~ObjectRenderScope();
   ObjectRenderScope(const ObjectRenderScope&) = delete;
   ObjectRenderScope& operator=(const ObjectRenderScope&) = delete;

private:
   RectI mViewport;
};
