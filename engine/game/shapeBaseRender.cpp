// ShapeBase's part of the scene pass (render images, drawing, planar
// shadows, the debug skeleton and wire box), its names and skins, and its
// eye and camera transforms.
#include <algorithm>
#include <cmath>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "game/demoGame.h"
#include "game/shapeBase.h"
#include "math/mMathFn.h"
#include "net/netStringTable.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/planarShadowShader.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/shader.h"
#include "ts/tsShapeInstance.h"

// When false, prepRenderImage queues no translucent image for the shape itself. The
// toggleTranslucents console function flips it.
bool gRenderTranslucents = true;
// Passed to the planar shadow shader for each shadow drawn.
U32 gShapeStencilBit = 0;

namespace
{
// Planar shadows fade out between these distances from the camera.
constexpr F32 ShadowFadeStart = 17.0f;
// The fade is 3 units wide: full strength up to 17, nothing from 20 on.
constexpr F32 ShadowFadeEnd = 20.0f;
constexpr F32 ShadowAlpha = 0.5f;
constexpr F32 SmallestShadowAlpha = 0.01f;
/// A light dimmer than this (by its weighted brightness) casts no shadow.
constexpr F32 SmallestShadowLight = 0.1f;
constexpr F32 DirectionalShadowDistance = 1000.0f;
/// What the camera ray ignores: water and game objects.
constexpr U32 CameraRayIgnores = ShapeBase::WaterObjectType | GameBase::GameBaseObjectType;

/// The six faces of a wire box as corner indices; corner i takes +x for
/// bit 2, +y for bit 1, +z for bit 0.
constexpr U8 WireBoxFaces[6][4] = {{0, 2, 6, 4}, {0, 2, 3, 1}, {0, 1, 5, 4},
                                   {3, 2, 6, 7}, {7, 6, 4, 5}, {3, 7, 5, 1}};

/// The shape layer's two pass switches: opaque objects only, translucent ones only.
void setPass(bool translucent)
{
   // Exactly one of the two switches is set. They are global to all shape instances, so each use
   // must be followed by clearPass, or the next shape would draw only half of itself.
   TSShapeInstance::smRenderData.translucentOnly = translucent;
   TSShapeInstance::smRenderData.solidOnly = !translucent;
}

void clearPass()
{
   TSShapeInstance::smRenderData.translucentOnly = false;
   TSShapeInstance::smRenderData.solidOnly = false;
}

/// Draws instance at transform and scale within one pushed matrix.
void drawInstance(TSShapeInstance* instance, const Matrix4F& transform, const Point3F& scale)
{
   GLState::pushMatrix();
   GLState::multMatrix(transform);
   GLState::scale(scale.x, scale.y, scale.z);
   // The scale is passed on as well although the matrix already holds it, so that the instance
   // knows the scale it is drawn at.
   instance->render(&scale);
   GLState::popMatrix();
}

/// Draws an image's instance at its render image transform (which carries the shape's scale).
void drawImage(TSShapeInstance* instance, const Matrix4F& transform, bool translucent)
{
   GLState::pushMatrix();
   GLState::multMatrix(transform);
   setPass(translucent);
   instance->render();
   clearPass();
   GLState::popMatrix();
}

// A weighted sum in which green counts most. A full blue light reaches only 0.07, below
// SmallestShadowLight, and casts no shadow, while a full red one reaches 0.346 and does.
F32 lightBrightness(const ColorF& c) { return 0.346f * c.red + 0.588f * c.green + 0.07f * c.blue; }

/// The point a light's shadow is cast from, or false when it casts none on a shape at target.
bool shadowSource(const ManagedLight& light, const Point3F& target, Point3F* source)
{
   switch (light.type)
   {
   case LightPoint:
      *source = light.position;
      return true;
   case LightSpot:
   {
      Point3F toLight = light.position - target;
      const F32 length = toLight.len();
      // A light exactly at the target has no direction; the vector then stays zero instead of
      // being divided by zero.
      if (length > 0)
         toLight = toLight * (1.0f / length);
      const Point3F reversed = -light.basis[1];
      // Both vectors point towards the light, so their dot product is the cosine of the angle off
      // the axis. With a spotAngle of 60 the limit is 0.5: a target 45 degrees off gives about
      // 0.71 and is lit, one 75 degrees off gives about 0.26 and is not.
      if (std::cos(mDegToRad(light.spotAngle)) > mDot(reversed, toLight))
         return false;
      *source = light.position;
      return true;
   }
   // A directional light has no position, so a distant point against its direction stands in for
   // one.
   case LightVector:
      *source = light.basis[1] * -DirectionalShadowDistance;
      return true;
   default:
      return false;
   }
}
} // namespace

// ---- render images -------------------------------------------------------------------------------

bool ShapeBase::isVisibleForRender(SceneState* state) const
{
   if (mHidden || !mShapeInstance)
      return false;
   // Reads mShapeBaseData without a null test, so a destroyed shape must have its data block.
   if (mDamageState == Destroyed && !mShapeBaseData->renderWhenDestroyed)
      return false;
   return state->isObjectRendered(this);
}

S32 ShapeBase::getTextureSortKey() const
{
   // Shapes with the same data block and skin get the same key. The pointer is cut to 32 bits, so
   // equal keys do not prove equal shapes; this is good for sorting only.
   return S32(mSkinHash ^ U32(reinterpret_cast<uintptr_t>(mDataBlock)));
}

bool ShapeBase::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   // The same state and key may come round more than once in a pass; without this test the shape
   // would queue its images twice.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!isVisibleForRender(state))
      return false;
   // The skeleton view replaces everything else: one opaque image is queued, with no mounted
   // images and no translucent pass.
   if (mRenderSkeleton)
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      state->insertRenderImage(image);
      return false;
   }
   mLastRenderFrame = gRenderCounter;
   // Plain means neither faded nor cloaked. Anything else has to be blended, so the opaque images
   // are left out and the whole shape goes through the translucent pass.
   const bool plain = mFadeValue == 1.0f && mCloakLevel == 0.0f;
   prepImageRenderImages(state, plain);

   const S32 key = getTextureSortKey();
   if (mShapeInstance->hasSolid() && plain)
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      image->textureSortKey = key;
      state->insertRenderImage(image);
   }
   if (!gRenderTranslucents)
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   image->textureSortKey = key;
   // A plain shape with nothing translucent is still queued, but under a kind that renderShape
   // returns from at once.
   image->ownerKind = mShapeInstance->hasTranslucency() || !plain ? OrdinaryImage : OpaqueShapeTranslucentPass;
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
   return false;
}

void ShapeBase::prepImageRenderImages(SceneState* state, bool plain)
{
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
   {
      const MountedImage& image = mMountedImages[slot];
      if (!image.dataBlock || !image.shapeInstance)
         continue;
      // Built from the image's data block alone, so equal images on different shapes sort
      // together.
      const S32 key = S32(U32(reinterpret_cast<uintptr_t>(image.dataBlock)));
      if (image.shapeInstance->hasSolid() && plain)
      {
         ShapeImageRenderImage* opaque = new ShapeImageRenderImage;
         opaque->obj = this;
         opaque->shapeBase = this;
         // The image keeps the slot number, not the record. renderMountedImage looks the slot up
         // again and copes with one emptied in the meantime.
         opaque->index = slot;
         opaque->textureSortKey = key;
         state->insertRenderImage(opaque);
      }
      if (mShapeInstance->hasTranslucency() || !plain || (image.state && image.state->billboardTexture))
      {
         ShapeImageRenderImage* translucent = new ShapeImageRenderImage;
         translucent->obj = this;
         translucent->shapeBase = this;
         translucent->index = slot;
         translucent->isTranslucent = true;
         translucent->sortType = SceneRenderImage::ImagePointSorted;
         translucent->textureSortKey = key;
         state->setImageDistance(this, translucent);
         state->insertRenderImage(translucent);
      }
   }
}

void ShapeBase::addShadowRenderImage(SceneState* state, ManagedLight* light)
{
   if (!(getCategoryBits() & ShapeBaseObjectType) || mHidden || !mShapeInstance)
      return;
   ShapeShadowRenderImage* image = new ShapeShadowRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   // This kind is what lets renderObject cast the image to ShapeShadowRenderImage without a
   // run-time check, so it must be set on no other image type.
   image->ownerKind = PlanarShadowImage;
   image->plane.x = 1;
   image->textureSortKey = getTextureSortKey();
   // Only the pointer is kept, so the light must live until the shadow has been drawn.
   image->light = light;
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
}

// ---- drawing ---------------------------------------------------------------------------------------

void ShapeBase::renderObject(SceneState* state, SceneRenderImage* image)
{
   // The physics view draws just the collision geometry, once, in the opaque pass; translucent
   // images are ignored so that it is not drawn over itself.
   if (odeGetCollisionRender())
   {
      if (!image->isTranslucent)
         renderPhysicsGeom(ColorF{0, 0, 0, 1}, true, ColorF{0, 0.5f, 0.8f, 1});
      return;
   }
   if (mRenderSkeleton)
   {
      mShapeInstance->animateCurrentDetail();
      mShapeInstance->renderNodeAxes(getRenderTransform(), getScale());
   }
   else
   {
      if (LightManager* lights = ShaderManager::getLightManager())
         lights->setupLightsForObject(this);
      // The shadow kind is tested first because it decides the cast. Slot images are then told
      // apart by their type, and what remains is the shape itself.
      if (image->ownerKind == PlanarShadowImage)
         renderShadowImage(state, static_cast<ShapeShadowRenderImage*>(image));
      else if (ShapeImageRenderImage* slotImage = dynamic_cast<ShapeImageRenderImage*>(image))
         renderMountedImage(state, slotImage);
      else
         renderShape(state, image);
   }
   GSurface::resetRenderState();
}

void ShapeBase::renderShape(SceneState*, SceneRenderImage* image)
{
   if (image->ownerKind == OpaqueShapeTranslucentPass)
      return;
   mShapeInstance->animateCurrentDetail();
   setPass(image->isTranslucent);
   drawInstance(mShapeInstance, getRenderTransform(), getScale());
   clearPass();
   // Trails belong to the translucent pass, so an opaque image of the same shape neither advances
   // nor draws them.
   if (image->isTranslucent)
   {
      mShapeInstance->updateMotionTrails(mLastFrameTime, getRenderTransform(), getScale());
      mShapeInstance->renderMotionTrails();
   }
}

void ShapeBase::renderMountedImage(SceneState* state, ShapeImageRenderImage* image)
{
   const U32 slot = image->index;
   // A slot number out of range becomes a null record, which the next test handles together with
   // an empty slot.
   MountedImage* record = slot < MaxMountedImages ? &mMountedImages[slot] : nullptr;
   if (!record || !record->dataBlock || !record->shapeInstance)
      return;
   // The shape is animated before its image, because the image's transform is taken from the
   // shape's nodes.
   mShapeInstance->animateCurrentDetail();
   record->shapeInstance->animateCurrentDetail();
   Matrix4F transform;
   getRenderImageTransform(slot, &transform);
   drawImage(record->shapeInstance, transform, image->isTranslucent);
   if (!image->isTranslucent)
      return;
   record->shapeInstance->updateMotionTrails(mLastFrameTime, transform, getScale());
   record->shapeInstance->renderMotionTrails();
   // The billboard comes from the image's current state, and an image without a state has none.
   if (record->state)
      renderImageBillboard(*record->state, slot, state);
}

void ShapeBase::renderShadowImage(SceneState* state, ShapeShadowRenderImage* image)
{
   const ManagedLight* light = image->light;
   if (!light || lightBrightness(light->color) < SmallestShadowLight)
      return;
   const Point3F position = getRenderPosition();
   // Clamping the distance to 20 bounds the fade below. At 18.5 the fade is 1.5 of 3 and alpha is
   // 0.5 * 0.5 = 0.25; at 17 or nearer it is 0.5, and at 20 or farther it is 0, so no shadow is
   // drawn.
   const F32 distance = std::clamp((state->getCameraPosition() - position).len(), 0.0f, ShadowFadeEnd);
   const F32 fade = std::clamp(distance - ShadowFadeStart, 0.0f, ShadowFadeEnd - ShadowFadeStart);
   const F32 alpha = (1.0f - fade / (ShadowFadeEnd - ShadowFadeStart)) * ShadowAlpha;
   if (alpha < SmallestShadowAlpha)
      return;
   Point3F source;
   if (!shadowSource(*light, position, &source))
      return;

   PlanarShadowShader shader;
   // The receiving plane is level and passes through the shape's own position: at a height of 12
   // it is {0, 0, 1, -12}, which is z = 12.
   shader.setPlane(PlaneF{0, 0, 1, -position.z});
   shader.setLightPosition(source);
   shader.setDarkness(alpha);
   shader.setStencilBit(S32(gShapeStencilBit));
   mShapeInstance->animateCurrentDetail();
   // The shader and its matrix must enclose all the drawing below and are popped in reverse order.
   // There must be no return between push and pop.
   ShaderManager::pushShader(&shader);
   shader.pushShadowMatrix();
   // Mounted images are drawn under the same shader as the shape, so that what it carries appears
   // in the shadow.
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
      if (mMountedImages[slot].dataBlock && mMountedImages[slot].shapeInstance)
      {
         Matrix4F transform;
         getRenderImageTransform(slot, &transform);
         mMountedImages[slot].shapeInstance->animateCurrentDetail();
         drawImage(mMountedImages[slot].shapeInstance, transform, false);
      }
   // Only opaque parts cast the shadow.
   setPass(false);
   drawInstance(mShapeInstance, getRenderTransform(), getScale());
   shader.popShadowMatrix();
   ShaderManager::popShader();
   // Both switches off again, so the next shape draws whole.
   clearPass();
}

void ShapeBase::renderShadow(F32 distance, F32 fogAmount)
{
   if (!mShapeBaseData || !mShapeBaseData->shadowEnable || !mShapeInstance)
      return;
   // A separate path from the planar shadow: the data block's settings go to the shadow manager,
   // which does the drawing.
   mShadowManager.renderShapeShadow(this, mShapeInstance, distance, fogAmount, mShapeBaseData->genericShadowLevel,
                                    mShapeBaseData->noShadowLevel, mShapeBaseData->shadowNode,
                                    mShapeBaseData->shadowCanMove, mShapeBaseData->shadowCanAnimate);
}

void ShapeBase::renderWireBox(const Point3F& halfExtents, const Point3F& centre)
{
   Point3F corners[8];
   // The bits of i pick the signs: i = 6 is binary 110, so that corner is at +x, +y, -z from the
   // centre.
   for (U32 i = 0; i < 8; i++)
      corners[i] = {centre.x + ((i & 4) ? halfExtents.x : -halfExtents.x),
                    centre.y + ((i & 2) ? halfExtents.y : -halfExtents.y),
                    centre.z + ((i & 1) ? halfExtents.z : -halfExtents.z)};
   // Culling is not switched on again here, so callers that need it must do so themselves.
   GL::Disable(GL_CULL_FACE);
   for (const U8* face : WireBoxFaces)
   {
      GL::Begin(GL_LINE_LOOP);
      for (U32 k = 0; k < 4; k++)
         GL::Vertex3f(corners[face[k]].x, corners[face[k]].y, corners[face[k]].z);
      GL::End();
   }
}

void ShapeBase::toggleRenderSkeleton()
{
   mRenderSkeleton = !mRenderSkeleton;
   // The mask bit makes packUpdate send the new setting, so that the ghosts change their view too.
   setMaskBits(SkeletonMask);
}

// ---- names and skins -----------------------------------------------------------------------------

U32 ShapeBase::nameHandleOf(const char* name)
{
   NetStringTable* table = NetStringTable::get();
   // No table, a null name and an empty name all give 0, the handle that stands for no string.
   if (!table || !name || !name[0])
      return 0;
   // A leading \x01 marks a tagged string, whose digits are the id of an entry already in the
   // table: "\x01" followed by "42" means entry 42. Any other text is added as a new string.
   if (name[0] != '\x01')
      return table->addString(name);
   const U32 id = U32(dAtoi(name + 1));
   if (!table->lookupString(id))
      return 0;
   // The entry belongs to others as well, so a reference is taken for the caller.
   // replaceNameHandle will later release it just like one from addString.
   table->incStringRef(id);
   return id;
}

void ShapeBase::replaceNameHandle(U32& handle, U32 id)
{
   // Takes over the reference that comes with id and releases the one held before. Because id
   // already has its own reference, replacing a handle by itself keeps the count balanced.
   if (handle)
      if (NetStringTable* table = NetStringTable::get())
         table->removeString(handle);
   handle = id;
}

void ShapeBase::setShapeName(const char* name)
{
   // Names are set on the server only; a ghost gets its handles through unpackNamesAndEffects, and
   // a call on it does nothing.
   if (!isServerObject())
      return;
   replaceNameHandle(mShapeNameHandle, nameHandleOf(name));
   setMaskBits(ShapeNameMask);
}

void ShapeBase::setSkinName(const char* name)
{
   if (!isServerObject())
      return;
   replaceNameHandle(mSkinNameHandle, nameHandleOf(name));
   setMaskBits(SkinNameMask);
}

const char* ShapeBase::getShapeName() const
{
   // A missing table or an unknown handle both end as an empty string, so callers never get null.
   const char* text = NetStringTable::get() ? NetStringTable::get()->lookupString(mShapeNameHandle) : nullptr;
   return text ? text : "";
}

const char* ShapeBase::getSkinName() const
{
   const char* text = NetStringTable::get() ? NetStringTable::get()->lookupString(mSkinNameHandle) : nullptr;
   return text ? text : "";
}

void ShapeBase::applySkin()
{
   const char* skin = getSkinName();
   // The hash is kept because getTextureSortKey mixes it into the sort key. It must follow every
   // change of skin, or shapes would be sorted by their old one.
   mSkinHash = skin[0] ? StringTable::hashString(skin) : 0;
   if (mShapeInstance)
      mShapeInstance->applySkin(mSkinNameHandle);
}

// ---- eye and camera ----------------------------------------------------------------------------------

void ShapeBase::eyeTransformFrom(const Matrix4F& objectToWorld, Matrix4F* matrix)
{
   // Without a data block, an instance or a valid eye node, the object's own transform serves as
   // the eye.
   const S32 node = mShapeBaseData && mShapeInstance ? mShapeBaseData->eyeNode : -1;
   if (node < 0 || size_t(node) >= mShapeInstance->nodeTransforms.size())
   {
      *matrix = objectToWorld;
      return;
   }
   mShapeInstance->updateNodeTransforms(false);
   MathRoutines::multiplyMatrices(objectToWorld, mShapeInstance->nodeTransforms[size_t(node)], *matrix);
}

// Uses the simulation transform, while getRenderEyeTransform uses the one the shape is drawn at;
// the camera is built on the latter.
void ShapeBase::getEyeTransform(Matrix4F* matrix) { eyeTransformFrom(getTransform(), matrix); }

void ShapeBase::getRenderEyeTransform(Matrix4F* matrix) { eyeTransformFrom(getRenderTransform(), matrix); }

void ShapeBase::getCameraTransform(F32* positionFactor, Matrix4F* matrix)
{
   if (isServerObject() && mShapeInstance)
      mShapeInstance->updateNodeTransforms(true);
   // A null factor counts as 0, which is the first-person view: the camera is then simply the eye.
   const F32 p = positionFactor ? *positionFactor : 0.0f;
   if (p == 0)
   {
      getRenderEyeTransform(matrix);
      return;
   }
   F32 minDistance = 0, maxDistance = 0;
   Point3F offset;
   Matrix4F rotation;
   getCameraParameters(&minDistance, &maxDistance, &offset, &rotation);
   Matrix4F eye;
   getRenderEyeTransform(&eye);
   // Gives the camera its orientation. The position that comes with it is replaced at the end.
   MathRoutines::multiplyMatrices(eye, rotation, *matrix);

   // Straight back from where the eye looks, by a share of the distance range. With distances 1
   // and 5 and p = 0.5 that is 2 units along the eye's -y axis.
   const Point3F pull = eye.mulVector({0, -(maxDistance - minDistance) * p, 0});
   // The pull starts at the shape's position unless the data block names a valid camera node,
   // whose scaled position is then used.
   Point3F start = getRenderPosition();
   const S32 cameraNode = mShapeBaseData->cameraNode;
   if (cameraNode >= 0 && mShapeInstance && size_t(cameraNode) < mShapeInstance->nodeTransforms.size())
      start = getRenderTransform().mulPoint(scaledByShape(mShapeInstance->nodeTransforms[size_t(cameraNode)].getPosition()));
   const Point3F end = start + pull + offset;

   // Neither the shape nor what carries it may stop its own camera.
   disableCollision();
   if (mMount.object)
      mMount.object->disableCollision();
   SceneRayInfo hit;
   // A ghost must be tested against the client's world and a server object against the server's.
   Container& container = isGhost() ? gClientContainer : gServerContainer;
   const bool blocked = container.castRay(start, end, ~CameraRayIgnores, &hit);
   if (mMount.object)
      mMount.object->enableCollision();
   enableCollision();

   Point3F position = end;
   if (blocked)
   {
      const F32 length = pull.len();
      // Pulls the camera back from the surface according to the angle: a head-on hit gives 0.1 and
      // a grazing one nearly 0. A zero pull has no direction and gives no adjustment.
      const F32 adjust = length > 0 ? -mDot(pull, hit.normal) / length * 0.1f : 0.0f;
      // hit.t is the fraction of the ray covered before the hit. A head-on hit at 0.6 gives 0.5 of
      // the pull; one at 0.05 falls below zero, is held at 0, and the camera goes to the eye.
      const F32 f = std::max(0.0f, hit.t - adjust);
      position = f == 0 ? eye.getPosition() : start + offset + pull * f;
   }
   matrix->setPosition(position);
}

// ---- script methods -----------------------------------------------------------------------------

ConsoleMethod(ShapeBase, setShapeName, void, 3, 3, "") { object->setShapeName(argv[2]); }

// Called on a ghost this changes nothing, because setSkinName returns early there.
ConsoleMethod(ShapeBase, setSkinName, void, 3, 3, "") { object->setSkinName(argv[2]); }

ConsoleMethod(ShapeBase, getShapeName, const char*, 2, 2, "") { return object->getShapeName(); }

ConsoleMethod(ShapeBase, getSkinName, const char*, 2, 2, "") { return object->getSkinName(); }

ConsoleMethod(ShapeBase, toggleRenderSkeleton, void, 2, 0, "") { object->toggleRenderSkeleton(); }

// Any argument count: the console checks none for 0, 0.
ConsoleFunction(toggleTranslucents, void, 0, 0, "") { gRenderTranslucents = !gRenderTranslucents; }
