// Projectile: its life, flight, explosion, drawing and ghost update (the
// data block is in projectileData.cpp).
#include "game/projectile.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "game/decalManager.h"
#include "game/explosion.h"
#include "game/particleEmitter.h"
#include "game/shapeBase.h"
#include "math/mathTypes.h"
#include "math/mathUtils.h"
#include "net/netConnection.h"
#include "platform/platformWindow.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_NETOBJECT_V1(Projectile);

namespace
{
constexpr F32 BounceLift = 0.05f;
constexpr F32 ExplosionLift = 0.01f;
constexpr F32 SourceCameraPriority = 0.2f;
/// Components within this of zero make no direction.
constexpr F32 StillComponent = 0.01f;
// Speeds travel in steps of 1/32: 10.52 x 32 = 336.64 is cut to 336 and read back as 10.5.
constexpr F32 SentSpeedScale = 32.0f;
constexpr U32 DirectionBits = 10;
constexpr F32 PositionPrecision = 0.01f;
/// Fades at or below this are not drawn.
constexpr F32 InvisibleFade = 1.0f / 255.0f;

// Tests each component alone, so (0.01, 0.01, 0.01) is still although its length is about 0.017.
bool isStill(const Point3F& v)
{
   return std::fabs(v.x) <= StillComponent && std::fabs(v.y) <= StillComponent && std::fabs(v.z) <= StillComponent;
}

/// The unit direction of v, or up when it is (nearly) still.
Point3F directionOf(const Point3F& v)
{
   if (isStill(v))
      return {0, 0, 1};
   Point3F d = v;
   MathRoutines::normalize3F(d);
   return d;
}

Matrix4F placedAt(const Point3F& position)
{
   Matrix4F m;
   m.setPosition(position);
   return m;
}

void drawWireBox(const Box3F& box, const ColorF& color)
{
   GL::Color4f(color.red, color.green, color.blue, color.alpha);
   GSurface::drawWireCube((box.max - box.min) * 0.5f, (box.max + box.min) * 0.5f);
}
} // namespace

void ObjectDeleteEvent::process(SimObject* object) { object->deleteObject(); }

// ---- life ------------------------------------------------------------------------------------------------

Projectile::Projectile()
{
   mNetFlags |= Ghostable;
   mTypeMask |= ProjectileObjectType;
}

Projectile::~Projectile()
{
   delete mProjectileShape;
   mProjectileShape = nullptr;
}

void Projectile::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Physics");
   // These two fields share storage with the flying state, so once ticks have run they read as the
   // current position and velocity.
   addField("initialPosition", TypePoint3F, Offset(mCurrPosition, Projectile));
   addField("initialVelocity", TypePoint3F, Offset(mCurrVelocity, Projectile));
   endGroup("Physics");
   addGroup("Source");
   // An id, not a pointer: the server copy looks the object up in onAdd.
   addField("sourceObject", TypeS32, Offset(mSourceObjectId, Projectile));
   addField("sourceSlot", TypeS32, Offset(mSourceObjectSlot, Projectile));
   endGroup("Source");
}

bool Projectile::onNewDataBlock(GameBaseData* dataBlock)
{
   mDataBlock = dynamic_cast<ProjectileData*>(dataBlock);
   return mDataBlock && Parent::onNewDataBlock(dataBlock);
}

void Projectile::setSource(ShapeBase* source) { mSourceObject = source; }

ShapeBase* Projectile::getSourceObject() const { return static_cast<ShapeBase*>(mSourceObject.getObject()); }

// A ghost builds what is seen (shape, emitters, light) and the server copy resolves its source;
// then both enter the scene. A missing data block is refused here because the code below and the
// ticks use mDataBlock unchecked.
bool Projectile::onAdd()
{
   if (!Parent::onAdd() || !mDataBlock)
      return false;
   if (isGhost())
   {
      if (mDataBlock->shape)
      {
         mProjectileShape = new TSShapeInstance(mDataBlock->shape, true);
         if (mDataBlock->activateSeq != -1 && (mActivateThread = mProjectileShape->createThread()))
         {
            mProjectileShape->setThreadSequence(mActivateThread, mDataBlock->activateSeq, 0);
            mProjectileShape->setThreadTimeScale(mActivateThread, 1);
         }
      }
      // Pairs each emitter block with the member that receives its emitter. The member is set only
      // after registration succeeds, so a failure leaves it null and processTick then emits
      // nothing.
      for (auto [data, emitter] : {std::pair{mDataBlock->particleEmitter, &mParticleEmitter},
                                   std::pair{mDataBlock->particleWaterEmitter, &mParticleWaterEmitter}})
      {
         if (!data)
            continue;
         NewParticleEmitter* made = new NewParticleEmitter;
         made->onNewDataBlock(data);
         if (made->registerObject())
            *emitter = made;
         else
         {
            Con::warnf("Could not register particle emitter for particle of class: %s",
                       mDataBlock->getName() ? mDataBlock->getName() : "");
            delete made;
         }
      }
      if (mDataBlock->hasLight)
         if (SimSet* lights = Sim::getLightSet())
            lights->addObject(this);
   }
   else
   {
      // A source that cannot be found is reported but does not stop the projectile; -1 means none
      // was named and passes silently.
      ShapeBase* source = dynamic_cast<ShapeBase*>(Sim::findObject(U32(mSourceObjectId)));
      if (source)
         setSource(source);
      else if (mSourceObjectId != -1)
         Con::errorf("Projectile::onAdd: mSourceObjectId is invalid");
      mCurrTick = 0;
      // The first update and the first tick start from the initial position.
      SceneObject::setTransform(placedAt(mCurrPosition));
   }
   // Keeps the source's tick ahead of this one's. The server copy found its source above; a ghost
   // has one only from unpackUpdate.
   if (mSourceObject)
      processAfter(getSourceObject());
   setObjBox(mDataBlock->shape ? mDataBlock->shape->bounds : Box3F());
   resetWorldBox();
   addToScene();
   return true;
}

void Projectile::onRemove()
{
   // The lifetime may delete the projectile before its delete event runs.
   if (mDeleteEvent)
      Sim::cancelEvent(mDeleteEvent);
   mDeleteEvent = 0;
   NewParticleEmitter::releaseToCleanup(mParticleEmitter);
   NewParticleEmitter::releaseToCleanup(mParticleWaterEmitter);
   mParticleEmitter = mParticleWaterEmitter = nullptr;
   removeFromScene();
   Parent::onRemove();
}

F32 Projectile::getUpdatePriority(CameraScopeQuery* query, U32 updateMask, S32 updateSkips)
{
   F32 priority = Parent::getUpdatePriority(query, updateMask, updateSkips);
   // Projectiles whose source is the object this client views from get a slightly higher priority.
   if (mSourceObject && query->camera == static_cast<NetObject*>(mSourceObject.getObject()))
      priority += SourceCameraPriority;
   return priority;
}

bool Projectile::calculateImpact(F32, Point3F& pointOfImpact, F32& impactTime)
{
   Con::warnf("Projectile::calculateImpact: Should never be called");
   impactTime = 0;
   pointOfImpact = {};
   return false;
}

// ---- the tick --------------------------------------------------------------------------------------------

void Projectile::processTick(const Move* move)
{
   Parent::processTick(move);
   mCurrTick++;
   // While the source is set, flyStep lets the projectile pass through it. After SourceSafeTicks
   // it is dropped, and from then on the shooter can be hit too.
   if (mSourceObject && mCurrTick > SourceSafeTicks)
   {
      mSourceObject = nullptr;
      mSourceObjectId = 0;
   }
   // Only the server ends the life. Nothing may touch members after deleteObject, hence the
   // return.
   if (isServerObject() && mCurrTick >= mDataBlock->lifetime)
   {
      deleteObject();
      return;
   }
   if (mHidden)
      return;
   if (mDataBlock->isBallistic)
      mCurrVelocity.z -= mDataBlock->gravityMod * GravityPerTick;
   const Point3F from = mCurrPosition;
   Point3F next = mCurrPosition + mCurrVelocity * TickSeconds;
   SimObjectPtr<Projectile> alive = this;
   // next goes in as the straight-line target and may come back as a bounce point; the position
   // and velocity may change too.
   flyStep(&next);
   // A script called from the flight may have deleted the projectile.
   if (alive.isNull())
      return;
   // from is used because flyStep may have moved mCurrPosition to a hit. Particles are thrown
   // backwards; when the projectile has just exploded its velocity is zero, so directionOf returns
   // (0, 0, 1) and the axis is (0, 0, -1).
   if (isGhost() && mParticleEmitter)
      mParticleEmitter->emitParticles(from, true, -directionOf(mCurrVelocity), mCurrVelocity, U32(TickSeconds * 1000),
                                      nullptr);
   // Kept as the end of the step plus the way back to its start. For a step from x = 0 to 3.2,
   // delta 0.25 draws at 3.2 - 3.2 x 0.25 = 2.4. mBackDelta must be taken before mCurrPosition is
   // overwritten.
   mDeltaBase = next;
   mBackDelta = mCurrPosition - next;
   mCurrPosition = next;
   setTransform(placedAt(mCurrPosition));
}

void Projectile::flyStep(Point3F* next)
{
   Container* container = getContainer();
   if (!container)
      return;
   ShapeBase* source = getSourceObject();
   // The source is left out of the ray test. Each way out below must switch its collision back on,
   // or the source would stay impossible to hit.
   if (source)
      source->disableCollision();
   SceneRayInfo hit;
   if (container->castRay(mCurrPosition, *next, CollisionMask, &hit) && hit.object)
   {
      // Read now, because the callbacks below may delete the hit object before explode needs its
      // type.
      const U32 hitType = hit.object->getType();
      // Both sides fly the projectile on their own. A hit on something outside WorldObjectTypes
      // makes the server send its position and velocity, which replace the ghost's.
      if (isServerObject() && !(hitType & WorldObjectTypes))
         setMaskBits(BounceMask);
      // mCurrTick is 1 in the first tick, so a delay of 0 is armed at once, while a delay of 5
      // leaves ticks 1 to 5 unarmed and explodes on a hit from tick 6.
      if (mCurrTick > mDataBlock->armingDelay)
      {
         // Moved to the hit first, so scripts called from onCollision and explode find the
         // projectile there, at rest.
         SceneObject::setTransform(placedAt(hit.point));
         mCurrPosition = hit.point;
         mCurrVelocity = {};
         if (source)
            source->enableCollision();
         // The callbacks may delete the source: it is not touched after them.
         source = nullptr;
         SimObjectPtr<Projectile> alive = this;
         onCollision(hit.point, hit.normal, hit.object);
         if (alive.isNull())
            return;
         explode(hit.point, hit.normal, hitType);
         return;
      }
      // An unarmed projectile that is not ballistic ignores the hit and flies on through.
      if (mDataBlock->isBallistic)
      {
         const Point3F& n = hit.normal;
         // Mirrors the velocity, then damps it. (3, 0, -4) on normal (0, 0, 1) becomes (3, 0, 4);
         // friction 0.5 takes half of the part along the surface, giving (1.5, 0, 4); elasticity
         // 0.5 scales the whole, giving (0.75, 0, 2).
         Point3F v = mCurrVelocity - n * (2 * mDot(mCurrVelocity, n));
         const Point3F along = v - n * mDot(v, n);
         v = (v - along * mDataBlock->bounceFriction) * mDataBlock->bounceElasticity;
         mCurrVelocity = v;
         // Whole ticks left of the step: 0 for any hit past its very start.
         const F32 rest = std::floor(1 - hit.t);
         *next = hit.point + n * BounceLift + v * (TickSeconds * rest);
      }
   }
   if (source)
      source->enableCollision();
}

void Projectile::onCollision(const Point3F& point, const Point3F& normal, SceneObject* object)
{
   if (!isServerObject() || !object || !mDataBlock)
      return;
   // Each id in a buffer of its own: getIdString shares one among all objects.
   char self[16], hit[16], fade[32], at[96], facing[96];
   std::snprintf(self, sizeof(self), "%u", getId());
   std::snprintf(hit, sizeof(hit), "%u", object->getId());
   // %g keeps six significant digits, so a coordinate of 12345.678 reaches the script as 12345.7.
   std::snprintf(fade, sizeof(fade), "%g", F64(mFadeValue));
   std::snprintf(at, sizeof(at), "%g %g %g", F64(point.x), F64(point.y), F64(point.z));
   std::snprintf(facing, sizeof(facing), "%g %g %g", F64(normal.x), F64(normal.y), F64(normal.z));
   Con::executef(mDataBlock, 6, "onCollision", self, hit, fade, at, facing);
}

void Projectile::explode(const Point3F& point, const Point3F& normal, U32 collideType)
{
   // A ghost can be told twice, by its own flight and by the server's update; whichever comes
   // first wins and the other does nothing.
   if (mHidden)
      return;
   // Set before the script call, so an explode from within onExplode returns at once.
   mHidden = true;
   if (isGhost())
   {
      explodeOnClient(point, normal, collideType);
      return;
   }
   if (!mDataBlock)
      return;
   mExplosionPosition = point + normal * ExplosionLift;
   mExplosionNormal = normal;
   mCollideHitType = collideType;
   char at[96], fade[32];
   std::snprintf(at, sizeof(at), "%g %g %g", F64(mExplosionPosition.x), F64(mExplosionPosition.y),
                 F64(mExplosionPosition.z));
   std::snprintf(fade, sizeof(fade), "%g", F64(mFadeValue));
   SimObjectPtr<Projectile> alive = this;
   Con::executef(mDataBlock, 4, "onExplode", getIdString(), at, fade);
   if (alive.isNull())
      return;
   // The object outlives its explosion by DeleteDelayMs, which leaves time for packUpdate to send
   // the explosion before the object goes.
   setMaskBits(ExplosionMask);
   mDeleteEvent = Sim::postEvent(this, new ObjectDeleteEvent, Sim::getCurrentTime() + DeleteDelayMs);
}

// point differs slightly by route: the ghost's own flight passes the bare hit point, the server's
// update one already raised by ExplosionLift.
void Projectile::explodeOnClient(const Point3F& point, const Point3F& normal, U32 collideType)
{
   mExplosionCount++;
   // An update may explode a copy whose block has not arrived.
   if (!mDataBlock)
      return;
   if (mDataBlock->explosion)
   {
      Explosion* explosion = new Explosion;
      explosion->onNewDataBlock(mDataBlock->explosion);
      explosion->setTransform(placedAt(point));
      explosion->setInitialState(point, normal, 1.0f);
      if (!explosion->registerObject())
      {
         Con::errorf("Projectile(%s)::explode: couldn't register explosion",
                     mDataBlock->getName() ? mDataBlock->getName() : "");
         delete explosion;
      }
   }
   if (!mDataBlock->decalCount || !(collideType & DecalObjectTypes))
      return;
   const F32 r = Platform::getRandom();
   // With 4 decals, 0.3 gives ceil(1.2) - 1 = 1 and 1.0 gives 3; 0 is handled apart, as it would
   // give -1. The bound below guards against a decalCount above the array's size, and an empty
   // slot draws nothing.
   const S32 index = r == 0 ? 0 : S32(std::ceil(r * F32(mDataBlock->decalCount))) - 1;
   DecalData* decal = index >= 0 && U32(index) < ProjectileData::NumDecals ? mDataBlock->decals[index] : nullptr;
   if (decal && theDecalManager)
      theDecalManager->addDecalProjected(decal, point, normal);
}

// ---- frames ----------------------------------------------------------------------------------------------

void Projectile::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   if (mHidden)
      return;
   const Point3F position = mDeltaBase + mBackDelta * delta;
   // The heading goes into the render transform alone; the tick transform carries only the
   // position.
   Matrix4F render = orientationFromDirection(directionOf(mCurrVelocity));
   render.setPosition(position);
   setRenderTransform(render);
   const S32 time = S32(F32(mCurrTick) - delta);
   // With a delay of 100 and a lifetime of 200, time 150 gives 1 - 50 / 200 = 0.75. The lifetime
   // test prevents a division by zero.
   mFadeValue = time > mDataBlock->fadeDelay && mDataBlock->lifetime > 0
                   ? 1.0f - F32(time - mDataBlock->fadeDelay) / F32(mDataBlock->lifetime)
                   : 1.0f;
}

void Projectile::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (mHidden || dt == 0 || !mProjectileShape)
      return;
   // The activate sequence advances only while more than dt of it is left: at 0.98 of 1.0 a step
   // of 0.03 is not taken, and the frame goes to the maintain sequence instead.
   if (mActivateThread &&
       mProjectileShape->getThreadDuration(mActivateThread) > mProjectileShape->getThreadTime(mActivateThread) + dt)
   {
      mProjectileShape->advanceThread(mActivateThread, dt);
      return;
   }
   // Made once, and only for a shape that has an activate thread: without one the maintain
   // sequence is not played.
   if (!mMaintainThread && mActivateThread && mDataBlock->maintainSeq != -1 &&
       (mMaintainThread = mProjectileShape->createThread()))
   {
      mProjectileShape->setThreadSequence(mMaintainThread, mDataBlock->maintainSeq, 0);
      mProjectileShape->setThreadTimeScale(mMaintainThread, 1);
   }
   if (mMaintainThread)
      mProjectileShape->advanceThread(mMaintainThread, dt);
}

void Projectile::addDynamicLights(LightInfoList* list, bool lightingScene)
{
   if (lightingScene || !mDataBlock || !mDataBlock->hasLight || mHidden)
      return;
   // The list is handed this member's address, not a local's, so the pointer stays good for as
   // long as the projectile lives.
   mLight.type = LightPoint;
   mLight.position = getRenderPosition();
   mLight.radius = mDataBlock->lightRadius;
   mLight.color = mDataBlock->lightColor;
   list->push(&mLight);
}

bool Projectile::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || mHidden || mFadeValue <= InvisibleFade || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   // Projectiles of one block share a key, taken from its address; the mask keeps it non-negative
   // as an S32.
   image->textureSortKey = S32(reinterpret_cast<uintptr_t>(mDataBlock) & 0x7FFFFFFF);
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
   return false;
}

void Projectile::renderObject(SceneState* state, SceneRenderImage*)
{
   {
      Matrix4F placement = getRenderTransform();
      if (mDataBlock->faceViewer)
      {
         placement = orientationFromDirection(directionOf(state->getCameraPosition() - getRenderPosition()));
         placement.setPosition(getRenderPosition());
      }
      ObjectRenderScope scope(state, this, placement);
      GLState::scale(mDataBlock->scale.x, mDataBlock->scale.y, mDataBlock->scale.z);
      if (mProjectileShape)
         renderShape(state);
      else
      {
         // No shape: the boxes show where it flies.
         GLState::popMatrix();
         // The pop drops the placement and scale, so the world box is drawn in world coordinates;
         // the push restores the stack depth the scope expects at its end.
         GLState::pushMatrix();
         GL::Disable(GL_DEPTH_TEST);
         drawWireBox(getWorldBox(), {0, 1, 1, 1});
         GLState::multMatrix(getRenderTransform());
         drawWireBox(getObjBox(), {1, 0, 1, 1});
         GL::Enable(GL_DEPTH_TEST);
      }
   }
   GSurface::resetRenderState();
}

void Projectile::renderShape(SceneState* state)
{
   const F32 distance = (getRenderPosition() - state->getCameraPosition()).len();
   // The detail must be chosen first, as animateCurrentDetail works on the current one.
   mProjectileShape->setCurrentDetail(mProjectileShape->selectDetailByDistanceSimple(distance));
   mProjectileShape->animateCurrentDetail();
   const F32 fog = state->getFogAmount(distance, getRenderPosition().z - state->getCameraPosition().z);
   TSShapeInstance::RenderData& data = TSShapeInstance::smRenderData;
   if (mFadeValue != 1.0f)
   {
      // Fog 0.2 and fade 0.5 give 0.8 x 0.5 = 0.4. From 0.99 up the shape is drawn without fading.
      const F32 alpha = (1.0f - fog) * mFadeValue;
      data.fadeOn = alpha < 0.99f;
      data.fadeValue = alpha;
   }
   mProjectileShape->render(&mDataBlock->scale);
   // smRenderData is static and shared by all shapes: left set, the fade would carry over into the
   // next one drawn.
   data.fadeOn = false;
   data.fadeValue = 1.0f;
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// ---- the ghost update ------------------------------------------------------------------------------------

U32 Projectile::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // Field order and bit counts must match unpackUpdate exactly, and each flag is written even
   // when it is false.
   U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitialUpdateMask))
   {
      stream->writeCompressedPoint(getPosition(), PositionPrecision);
      const F32 speed = mCurrVelocity.len();
      // At or below the threshold no velocity is sent, and the ghost's becomes zero.
      if (stream->writeFlag(speed > MinSentSpeed))
      {
         stream->writeNormalVector(mCurrVelocity * (1.0f / speed), DirectionBits);
         // Held to MaxSentSpeed to fit SpeedBits; a faster projectile arrives slowed to that
         // bound.
         stream->writeInt(std::min(S32(speed * SentSpeedScale), MaxSentSpeed), SpeedBits);
      }
      stream->writeInt(std::clamp(mCurrTick, 0, ProjectileData::MaxTicks), ProjectileData::TickBits);
      const S32 ghost = mSourceObject ? connection->getGhostIndex(getSourceObject()) : -1;
      if (stream->writeFlag(ghost >= 0))
      {
         stream->writeInt(ghost, GhostIndexBits);
         stream->writeInt(mSourceObjectSlot, SlotBits);
      }
      else if (mSourceObject)
         remaining |= InitialUpdateMask; // sent again once the source has a ghost
   }
   // mHidden is checked too, so the mask bit alone sends no explosion before there has been one.
   if (stream->writeFlag((mask & ExplosionMask) && mHidden))
   {
      for (const Point3F* p : {&mExplosionPosition, &mExplosionNormal})
         for (U32 c = 0; c < 3; c++)
            stream->write((*p)[c]);
      stream->write(mCollideHitType);
   }
   if (stream->writeFlag(mask & BounceMask))
      for (const Point3F* p : {&mCurrPosition, &mCurrVelocity})
         for (U32 c = 0; c < 3; c++)
            stream->write((*p)[c]);
   return remaining;
}

void Projectile::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getErrorBuffer()[0])
      return;
   const bool initial = stream->readFlag();
   // Everything is read into locals and checked before it is applied, so a bad packet leaves the
   // flight state as it was.
   Point3F point, velocity;
   S32 tick = 0, ghost = -1, slot = -1;
   if (initial)
   {
      stream->readCompressedPoint(&point, PositionPrecision);
      if (stream->readFlag())
      {
         Point3F direction;
         stream->readNormalVector(&direction, DirectionBits);
         velocity = direction * (F32(stream->readInt(SpeedBits)) / SentSpeedScale);
      }
      tick = stream->readInt(ProjectileData::TickBits);
      if (stream->readFlag())
      {
         ghost = stream->readInt(GhostIndexBits);
         slot = stream->readInt(SlotBits);
      }
   }
   const bool exploded = stream->readFlag();
   Point3F explosionAt, explosionNormal;
   U32 explosionType = 0;
   if (exploded)
   {
      for (Point3F* p : {&explosionAt, &explosionNormal})
         for (U32 c = 0; c < 3; c++)
            stream->read(&(*p)[c]);
      stream->read(&explosionType);
   }
   const bool bounced = stream->readFlag();
   Point3F bouncePosition, bounceVelocity;
   if (bounced)
      for (Point3F* p : {&bouncePosition, &bounceVelocity})
         for (U32 c = 0; c < 3; c++)
            stream->read(&(*p)[c]);
   // Raw floats from the stream can be NaN or infinite, and would spread into the transform and
   // each later tick.
   const bool finite = mAllFinite(&point.x, 3) && mAllFinite(&velocity.x, 3) && mAllFinite(&explosionAt.x, 3) &&
                       mAllFinite(&explosionNormal.x, 3) && mAllFinite(&bouncePosition.x, 3) &&
                       mAllFinite(&bounceVelocity.x, 3);
   if (stream->getErrorFlag() || !finite)
   {
      NetConnection::setLastError("Invalid packet (projectile).");
      return;
   }
   if (initial)
   {
      mCurrVelocity = velocity;
      mDeltaBase = point;
      // Taken before mCurrPosition is overwritten: the copy is drawn gliding from its old place to
      // the new one.
      mBackDelta = mCurrPosition - point;
      mCurrPosition = point;
      setPosition(point);
      mCurrTick = tick;
      // An index past the ghost table names no ghost.
      if (ghost >= 0 && U32(ghost) <= MaxGhostIndex)
      {
         // On a ghost this member holds a ghost index, not an object id.
         mSourceObjectId = ghost;
         mSourceObjectSlot = slot;
         if (NetObject* found = connection->resolveGhost(U32(ghost)))
            setSource(dynamic_cast<ShapeBase*>(found));
      }
      else
      {
         mSourceObjectId = mSourceObjectSlot = -1;
         mSourceObject = nullptr;
      }
   }
   if (exploded)
      explode(explosionAt, explosionNormal, explosionType);
   if (bounced)
   {
      // Replaces only the tick state; the drawn path picks it up at the next processTick.
      mCurrPosition = bouncePosition;
      mCurrVelocity = bounceVelocity;
   }
}
