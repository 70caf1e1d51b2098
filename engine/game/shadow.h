// Shadow: the projected shadow one shape casts for one light, a set of flat
// pieces laid on the terrain and interior surfaces under the shape and drawn
// so that they darken what the frame already holds.
//
// Concepts:
// - Light space: y along the light direction (away from the light), origin
//   at the shadow position; x and z span the plane across the light.
// - Geometry: the receivers (TerrainObjectType | InteriorObjectType objects
//   of the client container) inside a box hanging from the shape along the
//   light are gathered into the one shared DepthSortList; a square the size
//   of the shape, seen from the light, is partitioned into pieces on them.
//   A shape that cannot move builds its pieces once.
// - Texture: the generic soft disc (one texture shared by every shadow,
//   alive while a shadow exists) or the shadow's own bitmap, which would
//   hold the shape's silhouette. The shape's silhouette hook draws nothing,
//   so an own bitmap stays blank and its shadow leaves the frame unchanged;
//   shapes far enough away (or beyond their generic-shadow level) use the disc.
// - The tables: shadowDetailTable picks the bitmap size, smoothing and
//   refresh by on-screen size; shadowDistanceTable bends far shadows down
//   and shortens their reach. The global detail level (setDetailLevel,
//   script "setShadowDetailLevel") scales both.
// - A ShadowManager (game/shadowManager.h) creates, prepares, fills and
//   draws the shadows; nothing else does.
//
// Rules: main thread only. The receiver list, the bit buffer and the query
// values are shared, so shadows are prepared and drawn one after another.
// Arrays keep their storage between frames.
#pragma once

#include "collision/clippedPolyList.h"
#include "core/dynamicArray.h"
#include "dgl/textureManager.h"
#include "math/color.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mSphere.h"

class DepthSortList;
class GBitmap;
class SceneObject;
class TSShapeInstance;

class Shadow
{
public:
   /// One row of shadowDetailTable, searched from the largest size down.
   struct DetailRecord
   {
      F32 minPixelSize;
      U32 refreshInterval;
      S32 bitmapSize;
      S32 smoothing;
      bool generic;
   };
   /// One row of shadowDistanceTable, ascending by distance.
   struct DistanceRecord
   {
      F32 distance;
      F32 bend;
      F32 depthFactor;
   };
   static const DetailRecord DetailTable[4];
   static const DistanceRecord DistanceTable[4];
   static constexpr U32 GenericBitmapSize = 32;

   /// Strength of the light being drawn; the manager sets it before each prepare.
   static F32 intensity;
   /// The receivers' type bits: TerrainObjectType | InteriorObjectType.
   static U32 receiverTypeMask;

   /// Makes the generic texture when it is the first shadow.
   Shadow();
   /// Frees the generic texture when it is the last one.
   ~Shadow();
   Shadow(const Shadow&) = delete;
   Shadow& operator=(const Shadow&) = delete;

   // ---- the global detail level ----
   /// level in [0, 1] sets the detail scale, the coarsest shape detail, the
   /// smallest drawn size and the bend and depth reductions.
   static void setDetailLevel(F32 level);
   static F32 getDetailLevel();
   static F32 getDetailScale();
   static S32 getCoarsestDetail();
   static F32 getMinPixelSize();
   static F32 getBendReduction();
   static F32 getDepthReduction();

   // ---- the tables ----
   /// The first detail record whose size is at most pixels (the generic one when none).
   static const DetailRecord& detailFor(F32 pixels);
   /// The distance table interpolated at distance.
   static void interpolateDistance(F32 distance, F32& bend, F32& depthFactor);
   /// The 32 x 32 luminance disc of the generic texture.
   static GBitmap* makeGenericBitmap();
   static U32 getInstanceCount();
   /// The generic texture, or null while no shadow exists.
   static TextureObject* getGenericTexture();

   // ---- one frame ----
   /// Half the diagonal of the shape's bounds scaled per axis.
   void computeRadius(TSShapeInstance* instance, const Point3F& scale);
   void setRadius(F32 radius) { mRadius = radius; }
   F32 getRadius() const { return mRadius; }
   /// Whether the shadow is drawn this frame; builds the pieces, colours them
   /// and decides on the bitmap. lightDir is a unit vector, bent in place
   /// for far shadows.
   bool prepare(const Point3F& position, Point3F& lightDir, F32 depth, const Point3F& scale, F32 distance, F32 fade,
                TSShapeInstance* instance);
   /// The bitmap pass, only while isBitmapPending(): begin, then per shape
   /// selectShapeDetail and renderShapeToBitmap, then end.
   void beginBitmap();
   /// coarsest < 0: the global coarsest detail.
   void selectShapeDetail(TSShapeInstance* instance, F32 distance, F32 scale, S32 coarsest);
   void renderShapeToBitmap(TSShapeInstance* instance, const Matrix4F& shapeToWorld, const Point3F& position,
                            const Point3F& scale);
   /// Expands the bit buffer into the bitmap and uploads it.
   void endBitmap();
   /// Darkens the frame under the pieces: destination x (1 - texel x colour).
   void render();

   // ---- what the manager and tests read ----
   bool isBitmapPending() const { return mBitmapPending; }
   GBitmap* getBitmap() const { return mBitmap; }
   const TextureRef& getTexture() const { return mTexture; }
   S32 getBitmapSize() const { return mBitmapSize; }
   const DynamicArray<ClippedPolyList::Poly>& getPolys() const { return mPolys; }
   const DynamicArray<Point3F>& getPoints() const { return mPoints; }
   const DynamicArray<Point2F>& getTexCoords() const { return mTexCoords; }
   const DynamicArray<ColorF>& getColors() const { return mColors; }
   const Matrix4F& getLightToWorld() const { return mLightToWorld; }
   const Matrix4F& getWorldToLight() const { return mWorldToLight; }
   /// The shared bit buffer of the bitmap pass (size x size / 32 words).
   static const DynamicArray<U32>& getBitBuffer();

   // ---- set by the manager ----
   bool useGeneric = false;
   bool fixedBitmap = false;
   bool fixedGeometry = false;
   /// Real milliseconds of the last draw and of the last direction update.
   U32 lastRenderTime = 0;
   U32 lastDirectionTime = 0;
   Point3F smoothedDirection{0, 0, -1};

private:
   void setLightMatrices(const Point3F& lightDir, const Point3F& position);
   void buildGeometry(const Point3F& position, const Point3F& lightDir, F32 radius, F32 depth);
   void addReceiver(SceneObject* object);
   /// The bitmap for the detail record: pending when stale or resized.
   void decideBitmap(const DetailRecord& record);

   GBitmap* mBitmap = nullptr;
   TextureRef mTexture;
   F32 mRadius = 0;
   Matrix4F mLightToWorld;
   Matrix4F mWorldToLight;
   DynamicArray<ClippedPolyList::Poly> mPolys;
   DynamicArray<Point3F> mPoints;
   DynamicArray<Point2F> mTexCoords;
   DynamicArray<ColorF> mColors;
   S32 mBitmapSize = 0;
   S32 mSmoothing = 0;
   U32 mLastBitmapTime = 0;
   bool mBitmapPending = false;
};
