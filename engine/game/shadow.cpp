/*
 * Projects a shape's shadow onto nearby scene objects and draws it as blended polygons. A caller
 * sets the size with computeRadius, then calls prepare, which rejects shadows too small to see,
 * collects the receiver polygons in light space and decides whether the shadow's bitmap is due for
 * renewal. The bitmap pass runs beginBitmap, renderShapeToBitmap and endBitmap in that order, and
 * render draws the pieces with the shadow's own texture or the generic blob. The receiver list and
 * bit buffer are shared by all shadows, so one shadow's bitmap pass must end before another's
 * begins.
 */
#include "game/shadow.h"

#include <algorithm>
#include <cmath>

#include "collision/depthSortList.h"
#include "dgl/gBitmap.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "math/mShadowBits.h"
#include "platform/platform.h"
#include "platform/platformGL.h"
#include "sim/sceneObject.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

// Ordered by falling pixel size, because detailFor takes the first row that fits: a shadow of 40
// pixels gets the 25 row and a bitmap of 128. The final row's zero minimum catches the rest and
// switches to the generic texture.
const Shadow::DetailRecord Shadow::DetailTable[4] = {
   {130, 5, 256, 1, false},
   {25, 10, 128, 1, false},
   {5, 20, 64, 1, false},
   {0, 0, 0, 0, true},
};

// Distances must rise strictly, since interpolateDistance divides by the gap between neighbouring
// rows.
const Shadow::DistanceRecord Shadow::DistanceTable[4] = {
   {0, 0, 0},
   {100, 0, 0},
   {500, 1.0f, 0.5f},
   {1000, 1.0f, 0.7f},
};

F32 Shadow::intensity = 1.0f;
U32 Shadow::receiverTypeMask = 0x4 | 0x8;

namespace
{
/// The detail level and what it sets (Shadow::setDetailLevel).
struct DetailSettings
{
   // These defaults equal what setDetailLevel(1) computes; keep the two in step.
   F32 level = 1.0f;
   F32 scale = 1.0f;
   S32 coarsestDetail = 2;
   F32 minPixelSize = 6;
   F32 bendReduction = 0;
   F32 depthReduction = 0;
} gDetail;

/// What every shadow shares: the generic texture, the receiver list and
/// the query of the shadow being built, the bit buffer.
struct SharedShadowState
{
   TextureRef* genericTexture = nullptr;
   U32 instanceCount = 0;
   DepthSortList receivers;
   Box3F queryBox;
   SphereF querySphere;
   DynamicArray<U32> bits;
};

SharedShadowState& shared()
{
   // Built on first use, so it exists even for a Shadow constructed during static initialisation.
   static SharedShadowState state;
   return state;
}

/// (min x, then per-axis) overlap of closed boxes.
bool boxesMeet(const Box3F& a, const Box3F& b)
{
   for (U32 axis = 0; axis < 3; axis++)
      if (a.min[axis] > b.max[axis] || b.min[axis] > a.max[axis])
         return false;
   return true;
}

F32 largestComponent(const Point3F& v) { return std::max({v.x, v.y, v.z}); }
} // namespace

// ---- life and the generic texture ---------------------------------------------------------------

Shadow::Shadow()
{
   SharedShadowState& s = shared();
   // The first shadow creates the shared texture and the last one destroys it; a shadow made after
   // that builds it anew.
   if (s.instanceCount == 0)
      s.genericTexture = new TextureRef(nullptr, makeGenericBitmap(), TextureType::Mesh, false);
   s.instanceCount++;
}

Shadow::~Shadow()
{
   SharedShadowState& s = shared();
   if (s.instanceCount && --s.instanceCount == 0)
   {
      delete s.genericTexture;
      s.genericTexture = nullptr;
   }
}

U32 Shadow::getInstanceCount() { return shared().instanceCount; }

TextureObject* Shadow::getGenericTexture()
{
   const SharedShadowState& s = shared();
   return s.genericTexture ? s.genericTexture->getObject() : nullptr;
}

const DynamicArray<U32>& Shadow::getBitBuffer() { return shared().bits; }

GBitmap* Shadow::makeGenericBitmap()
{
   constexpr S32 Half = GenericBitmapSize / 2;
   GBitmap* bitmap = new GBitmap(GenericBitmapSize, GenericBitmapSize, false, TextureFormat::Luminance);
   U8* bytes = bitmap->getWritableBits();
   for (S32 j = 0; j < S32(GenericBitmapSize); j++)
      for (S32 i = 0; i < S32(GenericBitmapSize); i++)
      {
         // Squared distance from the centre as a fraction of the squared half size: the centre
         // gives 180, halfway out (d = 0.25) gives 135. The cut-off near the rim also keeps the
         // corners, where d exceeds 1, from turning negative before the cast to U8.
         const F32 d = F32((i - Half) * (i - Half) + (j - Half) * (j - Half)) / F32(Half * Half);
         bytes[j * GenericBitmapSize + i] = d > 0.99f ? 0 : U8(180 - 180 * d);
      }
   return bitmap;
}

// ---- the detail level and the tables --------------------------------------------------------------

void Shadow::setDetailLevel(F32 level)
{
   // Lower levels shrink the measured size, raise the size a shadow needs to appear, and make
   // shadows steeper and shallower. Level 0.5 gives scale 0.75, coarsest detail 2, minimum 7
   // pixels, bend reduction 0.425 and depth reduction 0.25.
   gDetail.level = level;
   gDetail.scale = 0.5f * level + 0.5f;
   gDetail.coarsestDetail = level <= 0.49f ? 3 : 2;
   gDetail.minPixelSize = level > 0.7f ? 6 : level > 0.4f ? 7 : level > 0.3f ? 8 : level > 0.2f ? 9 : 10;
   gDetail.bendReduction = 0.85f * (1 - level);
   gDetail.depthReduction = 0.5f * (1 - level);
}

F32 Shadow::getDetailLevel() { return gDetail.level; }
F32 Shadow::getDetailScale() { return gDetail.scale; }
S32 Shadow::getCoarsestDetail() { return gDetail.coarsestDetail; }
F32 Shadow::getMinPixelSize() { return gDetail.minPixelSize; }
F32 Shadow::getBendReduction() { return gDetail.bendReduction; }
F32 Shadow::getDepthReduction() { return gDetail.depthReduction; }

const Shadow::DetailRecord& Shadow::detailFor(F32 pixels)
{
   for (const DetailRecord& record : DetailTable)
      if (record.minPixelSize <= pixels)
         return record;
   // Reached only when no comparison holds, as for a negative or NaN size.
   return DetailTable[3];
}

void Shadow::interpolateDistance(F32 distance, F32& bend, F32& depthFactor)
{
   for (U32 i = 0; i < 4; i++)
   {
      const DistanceRecord& here = DistanceTable[i];
      if (here.distance < distance)
         continue;
      if (i == 0)
      {
         bend = here.bend;
         depthFactor = here.depthFactor;
         return;
      }
      const DistanceRecord& previous = DistanceTable[i - 1];
      // t is the weight of the previous row. At distance 300, between rows 100 and 500, t = (300 -
      // 500) / (100 - 500) = 0.5, so both results lie halfway between the rows.
      const F32 t = (distance - here.distance) / (previous.distance - here.distance);
      bend = t * previous.bend + (1 - t) * here.bend;
      depthFactor = t * previous.depthFactor + (1 - t) * here.depthFactor;
      return;
   }
   // Beyond the last row its values hold without extrapolation.
   bend = DistanceTable[3].bend;
   depthFactor = DistanceTable[3].depthFactor;
}

// ---- one frame ------------------------------------------------------------------------------------

void Shadow::computeRadius(TSShapeInstance* instance, const Point3F& scale)
{
   // Half the diagonal of the scaled bounds, so the radius covers the box however the shape is
   // turned: a 2 x 2 x 1 box gives half sides 1, 1, 0.5 and a radius of 1.5. Call it before
   // prepare, which sizes the geometry by it.
   const Box3F& bounds = instance->getShape()->bounds;
   const Point3F half{(bounds.max.x - bounds.min.x) * scale.x / 2, (bounds.max.y - bounds.min.y) * scale.y / 2,
                      (bounds.max.z - bounds.min.z) * scale.z / 2};
   mRadius = half.len();
}

bool Shadow::prepare(const Point3F& position, Point3F& lightDir, F32 depth, const Point3F& scale, F32 distance, F32 fade,
                     TSShapeInstance* instance)
{
   const TSShape* shape = instance->getShape();
   // A shape scaled to nothing (or inside out) casts nothing.
   const F32 largestScale = largestComponent(scale);
   // Also protects the division below. The comparison is negated so that a NaN result is refused
   // too.
   if (!(largestScale > 0))
      return false;
   // Dividing the distance by the scale has the same effect on the projected size as enlarging the
   // radius.
   const F32 pixels = GLState::projectRadius(distance / largestScale, shape->radius) * GLState::getViewportScale();
   const F32 limit = std::max(gDetail.minPixelSize, shape->smallestVisibleSize);
   const F32 adjusted = pixels * gDetail.scale;
   if (!(adjusted >= limit))
      return false;
   // Fades the shadow out as it nears the size limit instead of letting it pop. With a limit of 6,
   // an adjusted size of 12 or more gives no fade, 8 gives r = 0.75 and a fade of 0.5, and 6 gives
   // a full fade.
   const F32 r = limit / adjusted;
   const F32 fadeOut = r > 0.5f ? 2 * (r - 0.5f) : 0;
   // The stronger of the two fades wins; they are not multiplied together.
   if (fadeOut > fade)
   {
      if (fadeOut >= 0.99f)
         return false;
      fade = fadeOut;
   }

   F32 bend = 0, depthFactor = 0;
   // Fixed geometry is not rebuilt as the viewer moves, so it takes the table's values for
   // distance 0 and does not depend on where the viewer stood when it was built.
   interpolateDistance(fixedGeometry ? 0 : distance, bend, depthFactor);
   const DetailRecord& record = detailFor(pixels);
   const bool generic = useGeneric || record.generic;
   // Fixed geometry is kept once it has polygons; while it has none, each call searches for
   // receivers again.
   if (!fixedGeometry || mPolys.empty())
   {
      // Far shadows fall more steeply.
      const F32 k = (1 - bend) * (1 - gDetail.bendReduction);
      // Moves z towards -1 and leaves x and y alone, so normalising is needed afterwards. With k =
      // 0.5, (0.866, 0, -0.5) becomes (0.866, 0, -0.75), then about (0.756, 0, -0.655). The
      // caller's lightDir is changed.
      if (k < 0.99f)
         lightDir.z = k * (lightDir.z + 1) - 1;
      MathRoutines::normalize3F(lightDir);
      const F32 radius = generic ? mRadius * 0.4f : mRadius;
      buildGeometry(position, lightDir, radius, (1 - depthFactor) * (1 - gDetail.depthReduction) * depth);
   }

   // Done on every call, even for kept geometry, because the fade changes. y is the distance along
   // the light: at y = 2 with no fade and intensity 1 the value is 0.8 x 0.5 = 0.4, and it reaches
   // zero at y = 10.
   for (U32 i = 0; i < mPoints.size(); i++)
   {
      const F32 c = (1 - 0.1f * mPoints[i].y) * (1 - fade) * 0.5f * intensity;
      mColors[i] = {c, c, c, c};
   }
   if (mPolys.empty())
      return false;

   // Stays false unless decideBitmap finds that the bitmap has to be redone. Dropping mBitmap for
   // a generic shadow makes render use the shared texture, and forces a new bitmap when the shadow
   // becomes detailed again.
   mBitmapPending = false;
   if (generic)
      mBitmap = nullptr;
   else
      decideBitmap(record);
   return true;
}

void Shadow::decideBitmap(const DetailRecord& record)
{
   const U32 now = Platform::getVirtualMilliseconds();
   const bool stale = now - mLastBitmapTime > record.refreshInterval;
   const bool resized = !mBitmap || mBitmapSize != record.bitmapSize || mSmoothing != record.smoothing;
   // fixedBitmap suppresses only the refresh by age; a missing bitmap or a changed size or
   // smoothing still forces a new pass. Age must exceed the interval: at 10 ms, a bitmap from time
   // 1000 is stale at 1011, not at 1010.
   if (!((stale && !fixedBitmap) || resized))
      return;
   mSmoothing = record.smoothing;
   mLastBitmapTime = now;
   mBitmapPending = true;
   // Same size: the existing bitmap and texture are reused and only their contents get renewed.
   if (mBitmap && mBitmapSize == record.bitmapSize)
      return;
   mBitmapSize = record.bitmapSize;
   mBitmap = new GBitmap(U32(mBitmapSize), U32(mBitmapSize), false, TextureFormat::Luminance);
   mTexture.setFromBitmap(nullptr, mBitmap, TextureType::Mesh, false);
}

void Shadow::setLightMatrices(const Point3F& d, const Point3F& position)
{
   Point3F x, z;
   // Expects a unit d. The general branch builds z from d.y and d.z, which vanishes for a light
   // along the x axis, so nearly horizontal lights derive x from d.x and d.y instead. Both
   // branches yield perpendicular axes with y along the light.
   if (std::fabs(d.z) <= 0.001f)
   {
      // A nearly horizontal light.
      x = {d.y, -d.x, 0};
      MathRoutines::normalize3F(x);
      z = mCross(x, d);
   }
   else
   {
      z = {0, d.z, -d.y};
      MathRoutines::normalize3F(z);
      x = mCross(d, z);
   }
   mLightToWorld = Matrix4F{};
   mLightToWorld.setColumn3(0, x);
   mLightToWorld.setColumn3(1, d);
   mLightToWorld.setColumn3(2, z);
   mLightToWorld.setPosition(position);
   mWorldToLight = mLightToWorld;
   mWorldToLight.invertGeneral();
}

void Shadow::buildGeometry(const Point3F& position, const Point3F& lightDir, F32 radius, F32 depth)
{
   setLightMatrices(lightDir, position);
   // The four arrays are emptied before any early return, so a failed build leaves no polygons and
   // prepare returns false.
   mPolys.clear();
   mPoints.clear();
   mColors.clear();
   mTexCoords.clear();
   if (!(radius > 0))
      return; // a shape without size has nothing to cast
   SharedShadowState& s = shared();
   DepthSortList& list = s.receivers;
   list.clear();
   // From here the list works in light space, where x and z span the shadow's square and y is its
   // depth.
   list.set(mWorldToLight, {2 * radius, depth, 2 * radius});
   list.setInterestNormal(lightDir);

   // The box hanging from the shape along the light, as a world box and sphere.
   const Point3F x = mLightToWorld.getColumn3(0), z = mLightToWorld.getColumn3(2);
   // Gives the query some length even when the depth is nearly zero.
   const F32 reach = std::max(depth, 1.0f);
   Point3F extent;
   for (U32 axis = 0; axis < 3; axis++)
      extent[axis] = std::fabs(radius * x[axis]) + std::fabs(reach * lightDir[axis]) + std::fabs(radius * z[axis]);
   // The centre lies halfway along the reach while the extent uses the whole of it, so the query
   // box is generous. For a light straight down with a depth of 10 it runs from 5 above the
   // position to 15 below.
   const Point3F centre = position + lightDir * (reach / 2);
   s.queryBox = {centre - extent, centre + extent};
   s.querySphere = {centre, extent.len()};

   for (SceneObject* object = gClientContainer.getFirstObject(); object;
        object = gClientContainer.getNextObject(object))
      if ((object->getType() & receiverTypeMask) && object->getCollisionCount() == 0)
         addReceiver(object);

   const Point3F square[4] = {{-radius, 0, -radius}, {-radius, 0, radius}, {radius, 0, radius}, {radius, 0, -radius}};
   list.partition(square, 4, mPolys, mPoints);

   // Only makes room for the colours; prepare fills them in after this returns.
   mColors.increment(mPoints.size());
   mTexCoords.increment(mPoints.size());
   const F32 size = 2 * radius;
   // Maps the square to the texture: x = -radius gives 0, the centre 0.5 and x = radius gives 1.
   for (U32 i = 0; i < mPoints.size(); i++)
      mTexCoords[i] = {mPoints[i].x / size + 0.5f, mPoints[i].z / size + 0.5f};
}

void Shadow::addReceiver(SceneObject* object)
{
   SharedShadowState& s = shared();
   if (!boxesMeet(object->getWorldBox(), s.queryBox))
      return;
   // Every receiver gets its whole share: none hides another.
   ClippedPolyList::newPolyFlag = false;
   object->buildPolyList(&s.receivers, s.queryBox, s.querySphere);
   // The flag is static and applies to every ClippedPolyList, so it must be set back before other
   // code builds a list.
   ClippedPolyList::newPolyFlag = true;
}

// ---- the bitmap pass ------------------------------------------------------------------------------

void Shadow::beginBitmap()
{
   DynamicArray<U32>& bits = shared().bits;
   bits.clear();
   // One bit per pixel in 32-bit words: a 64 x 64 bitmap takes 128 words.
   bits.increment(U32(mBitmapSize * mBitmapSize / 32));
}

void Shadow::selectShapeDetail(TSShapeInstance* instance, F32 distance, F32 scale, S32 coarsest)
{
   if (coarsest < 0)
      coarsest = gDetail.coarsestDetail;
   const TSShape* shape = instance->getShape();
   const F32 pixels =
      GLState::projectRadius(distance, shape->radius * scale * GLState::getViewportScale() * gDetail.scale);
   const S32 detail = instance->selectDetailByPixelSize(pixels);
   // Higher numbers are coarser. A detail finer than the limit is replaced by the limit, but not
   // by one past the shape's smallest visible detail: detail 0 with limit 2 and smallest visible 1
   // becomes 1. A negative result, or one already coarse enough, is left alone.
   if (detail >= 0 && detail < coarsest)
      instance->setCurrentDetail(std::min(coarsest, shape->smallestVisibleDetail), 1.0f);
}

void Shadow::renderShapeToBitmap(TSShapeInstance* instance, const Matrix4F& shapeToWorld, const Point3F& position,
                                 const Point3F& scale)
{
   Matrix4F m;
   MathRoutines::multiplyMatrices(mWorldToLight, shapeToWorld, m);
   // Pixels per world unit, so that the full diameter spans the bitmap. With size 64 and radius 2,
   // f is 16, and a point 1 unit from the centre along x lands at 16 + 32 = 48.
   const F32 f = F32(mBitmapSize) / (2 * mRadius);
   for (U32 column = 0; column < 3; column++)
      m.setColumn3(column, m.getColumn3(column) * (scale[column] * f));
   const Point3F t = m.getPosition();
   const Point3F p = mWorldToLight.mulPoint(position);
   const F32 half = F32(mBitmapSize) / 2;
   // Subtracting p keeps the shape centred when it has moved since the light matrices were set, as
   // happens with fixed geometry. Only x and z are pixel coordinates, so y gets no half-size
   // offset.
   m.setPosition({(t.x - p.x) * f + half, (t.y - p.y) * f, (t.z - p.z) * f + half});
   instance->animateCurrentDetail();
   // The shape's silhouette hook: it draws nothing into the bit buffer (m,
   // the size and the buffer are what a drawing hook would take).
   instance->noOpHook();
}

void Shadow::endBitmap()
{
   // A generic shadow has no bitmap of its own to fill.
   if (!mBitmap)
      return;
   const U8* source = reinterpret_cast<const U8*>(shared().bits.address());
   if (mSmoothing == 1)
      blurShadowBits(source, mBitmap->getWritableBits(), U32(mBitmapSize));
   else
      expandShadowBits(source, mBitmap->getWritableBits(), U32(mBitmapSize));
   // The bytes were changed in memory only; the texture has to be refreshed to show them.
   mTexture.refresh();
}

// ---- drawing --------------------------------------------------------------------------------------

void Shadow::render()
{
   const bool lighting = GL::IsEnabled(GL_LIGHTING);
   // Lighting would replace the vertex colours that carry the shadow's strength.
   GL::Disable(GL_LIGHTING);
   GLState::pushMatrix();
   // The points are stored in light space, so this matrix puts them back into the world.
   GLState::multMatrix(mLightToWorld);

   GL::Enable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   GL::DepthMask(GL_FALSE);
   // Darkens what is already drawn: the result is the old colour x (1 - source). A vertex colour
   // of 0.5 with a texel of 180 gives a source of about 0.35, leaving some 65 percent of the
   // light.
   GL::BlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   const TextureRef* texture = mBitmap ? &mTexture : shared().genericTexture;
   GL::BindTexture(GL_TEXTURE_2D, texture ? texture->getGLName() : 0);

   const F32 meshFade = TSShapeInstance::smRenderData.fadeValue;
   if (meshFade < 1)
      GL::Color4f(meshFade, meshFade, meshFade, meshFade);
   else
   {
      GL::ColorPointer(4, GL_FLOAT, 0, mColors.address());
      GL::EnableClientState(GL_COLOR_ARRAY);
   }
   GL::VertexPointer(3, GL_FLOAT, 0, mPoints.address());
   GL::EnableClientState(GL_VERTEX_ARRAY);
   GL::TexCoordPointer(2, GL_FLOAT, 0, mTexCoords.address());
   GL::EnableClientState(GL_TEXTURE_COORD_ARRAY);
   const bool locked = gGLCapabilities.compiledVertexArray;
   if (locked)
      GL::LockArraysEXT(0, GLsizei(mPoints.size()));

   // The pieces lie on the receivers' own surfaces; the offset pulls them towards the viewer so
   // that they do not flicker against those surfaces.
   GL::Enable(GL_POLYGON_OFFSET_FILL);
   GL::PolygonOffset(-2, -2);
   for (const ClippedPolyList::Poly& piece : mPolys)
      GL::DrawArrays(GL_POLYGON, GLint(piece.vertexStart), GLsizei(piece.vertexCount));

   if (locked)
      GL::UnlockArraysEXT();
   // Only lighting returns to its earlier state. Blending, texturing and polygon offset end up off
   // and depth writes on, whatever they were before, and the blend function and texture mode stay
   // as set here.
   GLState::popMatrix();
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_POLYGON_OFFSET_FILL);
   GL::DepthMask(GL_TRUE);
   GL::DisableClientState(GL_VERTEX_ARRAY);
   GL::DisableClientState(GL_COLOR_ARRAY);
   GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);
   if (lighting)
      GL::Enable(GL_LIGHTING);
}
