// What a mounted image does besides changing state: where it sits (the
// image, node, mount-effect, retraction and muzzle transforms, plain and
// render forms), and the client effects its states start (emitters on image
// nodes, ejected casings, the bullet hit, billboards, the image light).
#include <algorithm>
#include <cmath>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "dgl/glDispatch.h"
#include "game/debris.h"
#include "game/decalManager.h"
#include "game/particleEmitter.h"
#include "game/shapeBase.h"
#include "game/shapeBaseImage.h"
#include "math/mMathFn.h"
#include "math/mQuat.h"
#include "math/mRandom.h"
#include "math/mathUtils.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace
{
using StateData = ShapeBaseImageData::StateData;

constexpr F32 Pi = 3.14159265358979f;
constexpr F32 DegToRad = Pi / 180.0f;
/// Bullets fly this far from the muzzle.
constexpr F32 BulletRange = 200.0f;
// Joins the bits 0x100 and 0x200. A geom of category 0x180 is hit through its 0x100 bit and then
// counts as glass through 0x80, while one with 0x80 alone shares no bit with the mask.
constexpr U32 BulletRayMask = 0x300;
constexpr U32 GlassCategory = 0x80;
/// A vector whose every component squared is at most this counts as zero.
constexpr F32 NearZero = 0.0001f;

/// v at unit length (MathRoutines::normalize3F, by value).
Point3F unit(Point3F v)
{
   MathRoutines::normalize3F(v);
   return v;
}

// Each component is squared before the compare, so the limit is 0.01 in length: 0.009 gives
// 0.000081 and counts as zero, 0.02 gives 0.0004 and does not. Callers test this before unit() so
// that they don't scale up a vector with no usable direction.
bool isNearZero(const Point3F& v) { return v.x * v.x <= NearZero && v.y * v.y <= NearZero && v.z * v.z <= NearZero; }

/// The node's index into an image shape's node names, -1 when absent.
S32 imageNodeNamed(const TSShapeInstance* instance, const char* name)
{
   // The -1 given here is passed on as a node index, and imageNodeOn leaves the matrix alone for
   // it. A missing name therefore ends at the image's own transform.
   if (!instance || !name)
      return -1;
   return instance->getShape()->findNodeByName(name);
}
} // namespace

// ---- transforms ----------------------------------------------------------------------------------

void ShapeBase::imageNodeOn(const MountedImage& image, S32 node, Matrix4F* matrix) const
{
   // The matrix is both input and output: it comes in as the image's transform and leaves
   // multiplied by the node's. For a negative node, one past the end or an image without a shape
   // instance it stays as it came, so callers must fill it first.
   TSShapeInstance* instance = image.shapeInstance;
   if (node < 0 || !instance)
      return;
   instance->updateNodeTransforms(false);
   if (size_t(node) >= instance->nodeTransforms.size())
      return;
   MathRoutines::multiplyMatrices(*matrix, instance->nodeTransforms[size_t(node)], *matrix);
}

// Plain and render forms share this one choice of base, so they differ only in which getters they
// read. Without an image the result is the object's own transform; otherwise it is a base times an
// offset from the datablock.
void ShapeBase::imageTransformIn(U32 slot, bool render, Matrix4F* matrix)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data)
   {
      *matrix = render ? getRenderTransform() : getTransform();
      return;
   }
   Matrix4F base;
   // Both conditions are needed: an image with an eye offset still hangs on its mount point when
   // the object is not seen in first person.
   if (data->useEyeOffset && isFirstPerson())
   {
      render ? getRenderEyeTransform(&base) : getEyeTransform(&base);
      MathRoutines::multiplyMatrices(base, data->eyeOffset, *matrix);
      return;
   }
   // The base comes from the datablock's mountPoint, not from the image slot number; the two are
   // separate indices.
   render ? getRenderSlotTransform(data->mountPoint, &base) : getSlotTransform(data->mountPoint, &base);
   MathRoutines::multiplyMatrices(base, data->mountTransform, *matrix);
}

void ShapeBase::getImageTransform(U32 slot, Matrix4F* matrix) { imageTransformIn(slot, false, matrix); }

void ShapeBase::getRenderImageTransform(U32 slot, Matrix4F* matrix) { imageTransformIn(slot, true, matrix); }

// The image is checked before mMountedImages is indexed by slot. With an image, a node of -1
// yields the plain image transform.
void ShapeBase::getImageNodeTransform(U32 slot, S32 node, Matrix4F* matrix)
{
   if (!getMountedImage(slot))
   {
      *matrix = getTransform();
      return;
   }
   getImageTransform(slot, matrix);
   imageNodeOn(mMountedImages[slot], node, matrix);
}

void ShapeBase::getRenderImageNodeTransform(U32 slot, S32 node, Matrix4F* matrix)
{
   if (!getMountedImage(slot))
   {
      *matrix = getRenderTransform();
      return;
   }
   getRenderImageTransform(slot, matrix);
   imageNodeOn(mMountedImages[slot], node, matrix);
}

void ShapeBase::getImageNodeTransformByName(U32 slot, const char* nodeName, Matrix4F* matrix)
{
   // Without an image the name is not looked up, and the -1 leads getImageNodeTransform to the
   // object's transform.
   const S32 node = getMountedImage(slot) ? imageNodeNamed(mMountedImages[slot].shapeInstance, nodeName) : -1;
   getImageNodeTransform(slot, node, matrix);
}

void ShapeBase::getRenderImageNodeTransformByName(U32 slot, const char* nodeName, Matrix4F* matrix)
{
   const S32 node = getMountedImage(slot) ? imageNodeNamed(mMountedImages[slot].shapeInstance, nodeName) : -1;
   getRenderImageNodeTransform(slot, node, matrix);
}

void ShapeBase::getMountFXTransform(U32 slot, Matrix4F* matrix)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data)
      *matrix = getTransform();
   else
      getImageNodeTransform(slot, data->mountFXNode, matrix);
}

void ShapeBase::getRenderMountFXTransform(U32 slot, Matrix4F* matrix)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data)
      *matrix = getRenderTransform();
   else
      getRenderImageNodeTransform(slot, data->mountFXNode, matrix);
}

// Falls back in steps: retractNode, then mountFXNode when that is -1, then the image transform
// when both are -1, and the object's transform when nothing is mounted.
void ShapeBase::getRetractionTransform(U32 slot, Matrix4F* matrix)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data)
      *matrix = getTransform();
   else
      getImageNodeTransform(slot, data->retractNode != -1 ? data->retractNode : data->mountFXNode, matrix);
}

void ShapeBase::getRenderRetractionTransform(U32 slot, Matrix4F* matrix)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data)
      *matrix = getRenderTransform();
   else
      getRenderImageNodeTransform(slot, data->retractNode != -1 ? data->retractNode : data->mountFXNode, matrix);
}

Point3F ShapeBase::getMuzzleVector(U32 slot)
{
   Matrix4F matrix;
   getMountFXTransform(slot, &matrix);
   // Column 1 is the node's Y axis, the forward direction throughout this code; casings and bullet
   // rays rely on the same convention.
   return matrix.getColumn3(1);
}

Point3F ShapeBase::getRenderMuzzleVector(U32 slot)
{
   Matrix4F matrix;
   getRenderMountFXTransform(slot, &matrix);
   return matrix.getColumn3(1);
}

Point3F ShapeBase::getMuzzlePoint(U32 slot)
{
   Matrix4F matrix;
   getMountFXTransform(slot, &matrix);
   return matrix.getPosition();
}

Point3F ShapeBase::getRenderMountFXPoint(U32 slot)
{
   Matrix4F matrix;
   getRenderMountFXTransform(slot, &matrix);
   return matrix.getPosition();
}

void ShapeBase::setNodeStationary(S32 node, bool stationary)
{
   // The range tests come first, so isNodeStationary is only asked about a valid index. An
   // unchanged flag returns early, which keeps NodeFlagsMask from being raised for nothing.
   if (node < 0 || U32(node) >= mStationaryNodes.size() || isNodeStationary(node) == stationary)
      return;
   mStationaryNodes[U32(node)] = stationary ? 1 : 0;
   setMaskBits(NodeFlagsMask);
}

// ---- emitters ------------------------------------------------------------------------------------------

namespace
{
/// A new registered emitter of data; none (deleted) when it cannot be registered.
NewParticleEmitter* makeEmitter(NewParticleEmitterDataBlock* data)
{
   // Callers store the result even when it is null, so a failed registration just leaves their
   // entry free for the next effect.
   NewParticleEmitter* emitter = new NewParticleEmitter;
   emitter->onNewDataBlock(data);
   if (emitter->registerObject())
      return emitter;
   delete emitter;
   return nullptr;
}
} // namespace

void ShapeBase::startImageEmitter(MountedImage& image, const StateData& state)
{
   // The scan has to run to the end, since a later entry may already play this effect. With busy
   // entries at 0.5, 0.2 and 0.9 seconds the 0.2 one is replaced; once an empty entry is chosen,
   // no busy one displaces it. At least one entry must exist, or chosen stays null.
   ImageEmitter* chosen = nullptr;
   for (ImageEmitter& entry : image.emitters)
   {
      // Datablock and node decide a match, direction does not. An entry with 0.3 left is raised to
      // a state time of 1.0, while one with 2.0 left keeps its 2.0.
      if (entry.emitter && entry.emitter->getDataBlock() == state.emitter && entry.node == state.emitterNode)
      {
         // The same effect on the same node runs on, at least for the state's time.
         entry.time = std::max(entry.time, state.emitterTime);
         return;
      }
      // An empty entry is preferred (the last one); else the one with the least time left.
      if (!entry.emitter)
         chosen = &entry;
      else if (!chosen || (chosen->emitter && entry.time < chosen->time))
         chosen = &entry;
   }
   chosen->time = state.emitterTime;
   chosen->node = state.emitterNode;
   chosen->direction = state.emitterDirection;
   // The old emitter must be handed over before the pointer is overwritten, or nothing here would
   // refer to it any more. The pointer is null when an empty entry was chosen.
   NewParticleEmitter::releaseToCleanup(chosen->emitter);
   chosen->emitter = makeEmitter(state.emitter);
}

void ShapeBase::advanceImageEmitters(U32 slot, F32 dt)
{
   // The cast drops fractions: a dt of 0.0167 becomes 16 ms, and one below a millisecond becomes
   // 0.
   const U32 ms = U32(dt * 1000.0f);
   for (ImageEmitter& entry : mMountedImages[slot].emitters)
   {
      if (!entry.emitter)
         continue;
      // Tested before dt is taken off, so an entry still emits in the call that uses up its time.
      // With 0.05 left and a dt of 0.03 it emits twice, going to 0.02 and then -0.01, and is
      // released in the third call.
      if (entry.time <= 0)
      {
         NewParticleEmitter::releaseToCleanup(entry.emitter);
         entry.emitter = nullptr;
         continue;
      }
      entry.time -= dt;
      Matrix4F node;
      getRenderImageNodeTransform(slot, entry.node, &node);
      // A set direction is in the object's space and turns with the object, not with the node; an
      // unset one follows the node's Y axis.
      const Point3F axis =
         isNearZero(entry.direction) ? node.getColumn3(1) : unit(getRenderTransform().mulVector(entry.direction));
      entry.emitter->emitParticles(node.getPosition(), false, axis, getVelocity(), ms, nullptr);
   }
}

void ShapeBase::releaseImageEmitters(MountedImage& image)
{
   // The entries themselves stay, emptied, so startImageEmitter can pick them again.
   for (ImageEmitter& entry : image.emitters)
   {
      NewParticleEmitter::releaseToCleanup(entry.emitter);
      entry.emitter = nullptr;
      entry.time = 0;
   }
}

void ShapeBase::advanceImageEffectEmitters(F32 dt)
{
   const U32 ms = U32(dt * 1000.0f);
   // No time is counted down here. Position and normal were stored at the hit, so the effect stays
   // there while the shape moves on.
   for (ImageEffectEmitter& entry : mImageEffectEmitters)
      if (entry.emitter)
         entry.emitter->emitParticles(entry.position, true, entry.normal, {}, ms, nullptr);
}

void ShapeBase::releaseImageEffectEmitters()
{
   for (ImageEffectEmitter& entry : mImageEffectEmitters)
   {
      NewParticleEmitter::releaseToCleanup(entry.emitter);
      entry.emitter = nullptr;
   }
}

// ---- casings and bullet hits ------------------------------------------------------------------------

void ShapeBase::ejectImageCasing(U32 slot)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data || !data->casing)
      return;
   // Only the position is taken from this node; the flight direction is worked out below from the
   // object's transform.
   Matrix4F eject;
   getImageNodeTransform(slot, data->ejectNode, &eject);

   Point3F exit = data->shellExitDir;
   if (!isNearZero(exit))
      exit = unit(exit);
   // A variance of 20 degrees is 0.349 radians, so x and z each fall within about 0.342 either
   // side of 0 against a y of 1. The braces make the x draw come before the z draw.
   const F32 spread = data->shellExitVariance * DegToRad;
   const Matrix4F orientation = orientationFromDirection(exit);
   auto spreadAngle = [spread] { return -spread + globalRandom.nextFloat() * 2.0f * spread; };
   Point3F direction{std::sin(spreadAngle()), 1.0f, std::sin(spreadAngle())};
   if (!isNearZero(direction))
      direction = unit(direction);
   // From right to left: the spread around Y is turned onto the exit direction in object space,
   // then into the world.
   direction = getTransform().mulVector(orientation.mulVector(direction));

   // A registered casing is in the group of the client's connection to the
   // server, so one still flying when the game ends goes with it.
   Debris* casing = new Debris;
   casing->onNewDataBlock(data->casing);
   casing->setTransform(getTransform());
   // Launching waits until registration has succeeded; a casing that could not be registered is
   // still ours to delete.
   if (!casing->registerObject())
   {
      delete casing;
      return;
   }
   casing->launch(eject.getPosition(), direction * data->shellVelocity);
}

void ShapeBase::placeHitDecal(DecalData* data, const ColorF& color, const RayInfo& hit)
{
   if (!data || !theDecalManager)
      return;
   // The angle from the normal is fixed at 90 degrees and the turn around it is free, so the decal
   // lies in the surface at a random rotation.
   const Point3F direction = randomizeDirection(hit.normal, 90, 90, 0, 360);
   theDecalManager->addDecal(hit.point, direction, hit.normal, data, color);
}

void ShapeBase::fireBulletHit(U32 slot)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data)
      return;
   Matrix4F muzzle;
   getRenderMountFXTransform(slot, &muzzle);
   const Point3F start = muzzle.getPosition();
   const Point3F end = start + muzzle.getColumn3(1) * BulletRange;
   RayInfo hit;
   // A miss within range leaves neither decal nor emitter.
   if (!odeRayCast(&hit, &start, &end, BulletRayMask))
      return;
   // Glass is only found on geoms that also carry 0x100 or 0x200: the ray's mask.
   const bool glass = (hit.categoryBits & GlassCategory) != 0;
   const char* decalName = glass ? data->bulletGlassHitDecalName : data->bulletHitDecalName;
   // In opaque white: the decal manager leaves out decals of alpha 0.
   if (DecalData* decal = dynamic_cast<DecalData*>(Sim::findObject(decalName)))
      placeHitDecal(decal, ColorF{1, 1, 1, 1}, hit);
   if (glass)
      startGlassEmitter(data, hit);
}

void ShapeBase::startGlassEmitter(const ShapeBaseImageData* data, const RayInfo& hit)
{
   // A name that finds nothing, or an object of another class, gives null from the cast and no
   // effect starts.
   NewParticleEmitterDataBlock* shards = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject(data->glassEmitter));
   if (!shards)
      return;
   // The first free entry, or the first one when all are busy.
   ImageEffectEmitter* entry = &mImageEffectEmitters[0];
   for (ImageEffectEmitter& candidate : mImageEffectEmitters)
      if (!candidate.emitter)
      {
         entry = &candidate;
         break;
      }
   // When all entries are busy the first one's running effect ends here, whatever its age.
   NewParticleEmitter::releaseToCleanup(entry->emitter);
   entry->emitter = makeEmitter(shards);
   if (!entry->emitter)
      Con::warnf("Could not register emitter for particle of class: %s", shards->getName() ? shards->getName() : "");
   entry->position = hit.point;
   entry->normal = hit.normal;
}

// ---- lights --------------------------------------------------------------------------------------------

F32 ShapeBase::imageLightIntensity(S32 lightType, F32 t, F32 period)
{
   // Gives a factor for the light's colour; t and period must be in the same unit.
   switch (lightType)
   {
   case ShapeBaseImageData::ConstantLight:
      return 1.0f;
   // A full swing takes two periods and stays between 0.15 and 1: t = 0 gives 0.575, half a period
   // gives 1, one and a half periods give 0.15.
   case ShapeBaseImageData::PulsingLight:
      // A light without a period does not pulse.
      return period > 0 ? (std::sin(t * Pi / period) * 0.5f + 0.5f) * 0.85f + 0.15f : 1.0f;
   // Fades in a straight line: with a period of 1000, t = 250 gives 0.75 and t = 1000 gives 0. The
   // period is tested before the division, so 0 yields darkness.
   case ShapeBaseImageData::WeaponFireLight:
      return t <= period && period > 0 ? 1.0f - t / period : 0.0f;
   case ShapeBaseImageData::WeaponFireConstantLight:
      return t <= period ? 1.0f : 0.0f;
   default:
      return 0.0f;
   }
}

void ShapeBase::updateImageLight(MountedImage& image, const Point3F& slotPosition, bool lightingScene)
{
   const ShapeBaseImageData* data = image.dataBlock;
   if (lightingScene)
   {
      image.light.color = {0, 0, 0, 0};
      return;
   }
   // mLightTime belongs to the object, so the images in all slots share one clock.
   const F32 t = F32(Sim::getCurrentTime() - mLightTime);
   const F32 intensity = imageLightIntensity(data->lightType, t, F32(data->lightTime));
   const ColorF& c = data->lightColor;
   image.light.type = LightPoint;
   image.light.radius = data->lightRadius;
   // Clamping follows the multiplication, so a red of 2.0 stays at 1 until the intensity drops
   // below 0.5.
   image.light.color = {std::clamp(c.red * intensity, 0.0f, 1.0f), std::clamp(c.green * intensity, 0.0f, 1.0f),
                        std::clamp(c.blue * intensity, 0.0f, 1.0f), std::clamp(c.alpha * intensity, 0.0f, 1.0f)};
   // The mount transform's offset is added without its rotation.
   image.light.position = slotPosition + data->mountTransform.getPosition();
}

void ShapeBase::registerLights(LightManager* manager, bool lightingScene)
{
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
   {
      MountedImage& image = mMountedImages[slot];
      // A hidden shape's images light nothing either.
      if (!image.dataBlock || !image.dataBlock->hasLight() || mHidden)
      {
         // The light may still be in the manager from an earlier call, so it is blackened rather
         // than just skipped.
         image.light.color = {0, 0, 0, 0};
         continue;
      }
      Matrix4F mount;
      getRenderSlotTransform(image.dataBlock->mountPoint, &mount);
      updateImageLight(image, mount.getPosition(), lightingScene);
      // Comes after updateImageLight, so a scene lighting pass still blackens the light but does
      // not add it.
      if (lightingScene || !manager)
         continue;
      // One manager holds the shape's image lights; they leave it with the shape.
      if (mImageLightManager && mImageLightManager != manager)
         removeImageLights();
      // Set before the next slot is reached: on a change of manager the first lit slot clears the
      // old one, and later slots find the new one already in place and only add themselves.
      mImageLightManager = manager;
      manager->addLight(&image.light);
   }
}

void ShapeBase::removeImageLights()
{
   // The manager was given addresses inside mMountedImages, so this must run before that memory
   // goes away. Each slot is passed, lit or not, and clearing the pointer makes a second call do
   // nothing.
   if (!mImageLightManager)
      return;
   for (MountedImage& image : mMountedImages)
      mImageLightManager->removeLight(&image.light);
   mImageLightManager = nullptr;
}

// ---- billboards ----------------------------------------------------------------------------------------

void ShapeBase::renderImageBillboard(const StateData& state, U32 slot, SceneState* sceneState)
{
   const ShapeBaseImageData* data = getMountedImage(slot);
   if (!data || !state.billboardTexture || !sceneState)
      return;
   Matrix4F node;
   getRenderImageNodeTransform(slot, state.billboardNode, &node);

   Matrix4F facing;
   // Clamped fully, the quad keeps the node's orientation, turned about its Z axis. Otherwise it
   // faces along the camera's forward vector, not the line to the camera, so such billboards stand
   // parallel.
   if (state.billboardClampAll)
   {
      Matrix4F turn;
      AngleAxisF{{0, 0, 1}, state.billboardZRot * DegToRad}.toMatrix(turn);
      MathRoutines::multiplyMatrices(node, turn, facing);
   }
   else
   {
      Point3F direction = sceneState->getCameraForward();
      // Flattening keeps the quad upright: a forward of (0.6, 0, -0.8) becomes (0.6, 0, 0) and
      // then (1, 0, 0).
      if (state.billboardClampZ)
         direction.z = 0;
      if (!isNearZero(direction))
         direction = unit(direction);
      facing = orientationFromDirection(direction);
      facing.setPosition(node.getPosition());
   }

   // The remainder keeps the index inside the per-state tables, even for a negative state index,
   // which wraps to a large unsigned number first.
   const U32 index = U32(state.index) % ShapeBaseImageData::MaxStates;
   const ColorI& color = data->stateBillboardColor[index];
   const F32 fadeTime = data->stateBillboardColorFade[index];
   const MountedImage& image = mMountedImages[slot];
   // A billboardFade of 0.25 against a fade time of 0.5 gives 0.5, turning an alpha of 200 into
   // 100. A fade time of 0 means full alpha and avoids the division.
   const F32 fade = fadeTime > 0 ? std::clamp(image.billboardFade / fadeTime, 0.0f, 1.0f) : 1.0f;
   const U8 alpha = U8(fade * F32(color.alpha));

   const Point3F& scale = getScale();
   // These are half sizes: with a shape scale of 1 and a state scale of 0.5 the quad is 1 by 1. It
   // lies in the local XZ plane, hence scale.x and scale.z.
   const F32 w = scale.x * data->stateBillboardScale[index];
   const F32 h = scale.z * data->stateBillboardScale[index];
   Point3F toCamera = sceneState->getCameraPosition() - node.getPosition();
   if (!isNearZero(toCamera))
      toCamera = unit(toCamera);
   // Added to the corners after they are in world space, so the quad shifts towards the camera
   // whatever way it faces.
   toCamera = scaledByShape(toCamera * state.billboardOffsetToCamera);
   auto corner = [&](F32 x, F32 z) { return facing.mulPoint({x, 0, z}) + toCamera; };
   const Point3F corners[4] = {corner(-w, h), corner(w, h), corner(w, -h), corner(-w, -h)};
   const F32 texCoords[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

   GL::Disable(GL_LIGHTING);
   // Seen from either side: the camera's orientation may mirror the quad.
   GL::Disable(GL_CULL_FACE);
   GL::Enable(GL_TEXTURE_2D);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::Enable(GL_BLEND);
   // Additive: the colour, weighted by alpha, is added to what is already drawn, so a faded
   // billboard brightens less and alpha 0 adds nothing.
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   GL::BlendEquationEXT(GL_FUNC_ADD);
   // The quad leaves no depth behind, so its transparent parts cannot hide what is drawn later.
   // Writes must be turned on again below, as the mask also governs clearing the depth buffer.
   GL::DepthMask(GL_FALSE);
   GL::BindTexture(GL_TEXTURE_2D, state.billboardTexture.getGLName());
   GL::Color4ub(color.red, color.green, color.blue, alpha);
   GL::Begin(GL_QUADS);
   for (U32 i = 0; i < 4; i++)
   {
      GL::TexCoord2f(texCoords[i][0], texCoords[i][1]);
      GL::Vertex3f(corners[i].x, corners[i].y, corners[i].z);
   }
   GL::End();
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::DepthMask(GL_TRUE);
}
