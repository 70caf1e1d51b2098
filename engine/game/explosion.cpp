// Explosion: its life (registration, the delay, going off, the debris and
// sub-explosions it starts, its end), and calcExplosionCoverage. The
// block is in explosionData.cpp, the drawing and light in explosionRender.cpp.
#include "game/explosion.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "game/cameraFX.h"
#include "game/debris.h"
#include "game/engineParticleEmitter.h"
#include "game/gameConnection.h"
#include "game/processList.h"
#include "game/shapeBase.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CONOBJECT(Explosion);

// Explosions counted in by onAdd and not yet out through onRemove; onAdd refuses new ones at
// MaxLive.
U32 Explosion::smLiveCount = 0;

namespace
{
constexpr U32 TickMs = ProcessList::TickMs;
constexpr F32 MinOffset = 0.001f;
/// Debris starts this far above the explosion.
constexpr F32 DebrisLift = 0.5f;
} // namespace

// One generator shared by all explosions. Its seed is fixed, so the results depend on the order of
// the draws across all of them.
MRandomLCG& Explosion::random()
{
   static MRandomLCG generator(S32(0xDEADBEEFu));
   return generator;
}

// Returns null for a missing block, for a generation at the limit, or when registration is
// refused. A returned explosion isn't the caller's to delete: processTick ends it.
Explosion* spawnExplosion(ExplosionData* data, const Matrix4F& transform, const Point3F& position,
                          const Point3F& normal, U32 generation)
{
   if (!data || generation >= Effects::MaxGenerations)
      return nullptr;
   Explosion* explosion = new Explosion;
   // Everything is set before registration because onAdd reads the block, position and normal, and
   // may go off at once. The position comes after the transform, so it has the last word on the
   // place.
   explosion->setDataBlock(data);
   explosion->setTransform(transform);
   explosion->setInitialState(position, normal, 1.0f);
   explosion->setGeneration(generation);
   if (explosion->registerObject())
      return explosion;
   delete explosion;
   return nullptr;
}

Explosion::Explosion()
{
   // Client-side only: never ghosted, no physics body.
   mNetFlags &= ~U32(Ghostable);
   mTypeMask |= ExplosionObjectType;
   setPhysicsEnabled(false);
   mRandomAngle = random().nextFloat() * M_2PI_F;
   mLight.type = LightPoint;
}

Explosion::~Explosion()
{
   // onRemove has already done this for a registered explosion; this call also covers one that
   // never registered.
   removeLight();
   delete mShapeInstance;
}

// ---- life ----------------------------------------------------------------------------------------

bool Explosion::onNewDataBlock(GameBaseData* dataBlock)
{
   ExplosionData* data = dynamic_cast<ExplosionData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   mExplosionData = data;
   scriptOnNewDataBlock();
   return true;
}

void Explosion::setInitialState(const Point3F& position, const Point3F& normal, F32 fade)
{
   setPosition(position);
   mInitialNormal = normal;
   mFade = fade;
   mFog = 0;
}

bool Explosion::onAdd()
{
   // Needs a connection to the server and room under the limit, both tested before the parent's
   // onAdd runs.
   GameConnection* connection = Effects::connectionToServer();
   if (!connection || smLiveCount >= MaxLive || !Parent::onAdd() || !mExplosionData)
      return false;
   smLiveCount++;
   // Remembers that this one was counted, so onRemove takes it out only once and never takes out
   // one that was refused.
   mCounted = true;
   const ExplosionData& data = *mExplosionData;
   mDelayMS = Effects::drawWithVariance(random(), data.delayMS, data.delayVariance);
   // Holds only until startShape, which replaces it with the length of the shape's animation.
   mEndingMS = Effects::drawWithVariance(random(), data.lifetimeMS, data.lifetimeVariance);
   // Moves the explosion before the shake and explode, so both use the displaced position. The
   // absolute value lets a negative offset through, which pushes the opposite way.
   if (std::fabs(data.offset) > MinOffset)
      displace();
   if (data.shakeCamera)
      startCameraShake(connection);
   // No delay means going off here; otherwise processTick does it later. This comes before
   // entering the scene, so a shape's scale and box are already in place.
   if (mDelayMS == 0 && !explode())
      return false;
   Effects::enterClientScene(this, connection);
   // One nonzero radius is enough, so a light may grow from nothing or shrink to nothing.
   if (data.lightStartRadius != 0 || data.lightEndRadius != 0)
   {
      mLight.type = LightPoint;
      mLight.radius = data.lightStartRadius;
      mLight.color = data.lightStartColor;
      if (SimSet* lights = Sim::getLightSet())
      {
         lights->addObject(this);
         mInLightSet = true;
      }
   }
   return true;
}

void Explosion::displace()
{
   MRandomLCG& r = random();
   Point3F direction;
   // x and z cover both signs but y only 0 to 1, so before turning the direction stays in one half
   // of space. Normalizing and multiplying makes the shift exactly offset long.
   direction.x = 2 * r.nextFloat() - 1;
   direction.y = r.nextFloat();
   direction.z = 2 * r.nextFloat() - 1;
   MathRoutines::normalize3F(direction);
   direction = direction * mExplosionData->offset;
   // Turned into the frame of the surface normal, so the shift follows the surface that was hit
   // rather than the world axes.
   const Point3F turned = orientationFromDirection(mInitialNormal).mulVector(direction);
   Matrix4F transform = getTransform();
   transform.setPosition(transform.getPosition() + turned);
   setTransform(transform);
}

void Explosion::startCameraShake(GameConnection* connection)
{
   // A player seeing through its own eye point takes no shake. (A shape
   // drives no further objects yet, so the chain is the control object.)
   ShapeBase* control = connection->getControlObject();
   if (!control || control->usesEyePoint())
      return;
   const ExplosionData& data = *mExplosionData;
   const F32 distance = (control->getPosition() - getPosition()).len();
   // Written so that a radius of 0 also leaves here, before the division below.
   if (!(distance < data.camShakeRadius))
      return;
   // The amplitude falls with the square of g: full at the centre, 1/36 at half the radius (g = 6)
   // and close to 1/121 at the edge (g = 11).
   const F32 g = 1.0f + 10.0f * distance / data.camShakeRadius;
   CameraShake* shake = new CameraShake;
   shake->duration = data.camShakeDuration;
   shake->frequency = data.camShakeFreq;
   shake->startAmplitude = data.camShakeAmp * (1.0f / (g * g));
   shake->falloff = data.camShakeFalloff;
   shake->start();
   // The manager takes the shake over; nothing here keeps or deletes it.
   gCameraFXManager.addFX(shake);
}

void Explosion::onRemove()
{
   for (SimObjectPtr<ParticleEmitter>& emitter : mEmitters)
   {
      // The emitter may have gone already, which clears the reference. One still there stops with
      // this explosion, but its particles live out their time.
      if (!emitter.isNull())
         emitter->deleteWhenEmpty();
      emitter = nullptr;
   }
   if (mInLightSet)
      if (SimSet* lights = Sim::getLightSet())
         lights->removeObject(this);
   mInLightSet = false;
   removeLight();
   removeFromScene();
   if (mCounted)
      smLiveCount--;
   mCounted = false;
   Parent::onRemove();
}

// ---- going off -----------------------------------------------------------------------------------

bool Explosion::explode()
{
   // Set before anything else, so processTick can't set the explosion off a second time, even when
   // the connection is missing.
   mActive = true;
   if (!Effects::connectionToServer())
      return false;
   launchDebris(mInitialNormal);
   // A sub-explosion without a delay goes off inside this call, nested within its parent's
   // explode.
   spawnSubExplosions();
   startShape();
   startBurst();
   startEmitters();
   return true;
}

void Explosion::startShape()
{
   const ExplosionData& data = *mExplosionData;
   // Without a shape or its "ambient" sequence, the drawn lifetime and the present scale stay in
   // force.
   if (!data.shapeResource || data.ambientSequence == -1)
      return;
   delete mShapeInstance;
   mShapeInstance = new TSShapeInstance(data.shapeResource, true);
   mAnimThread = mShapeInstance->createThread();
   mShapeInstance->setThreadSequence(mAnimThread, data.ambientSequence, 0);
   mShapeInstance->setThreadTimeScale(mAnimThread, data.playSpeed);
   // One play of "ambient" is the explosion's whole life from here.
   mCurrentMS = 0;
   // Takes the play speed into account, as the time scale was set above. A duration of 1.5 s gives
   // a life of 1500 ms.
   const F32 seconds = mShapeInstance->getThreadScaledDuration(mAnimThread);
   mEndingMS = Effects::truncatedU32(seconds * 1000.0f);
   const Point3F& scale = getScale();
   // Multiplies the present scale axis by axis rather than replacing it.
   setScale({scale.x * data.explosionScale.x, scale.y * data.explosionScale.y, scale.z * data.explosionScale.z});
   // The box must be in place before resetWorldBox derives the world box from it.
   mObjBox = data.shapeResource->bounds;
   resetWorldBox();
}

void Explosion::startBurst()
{
   const ExplosionData& data = *mExplosionData;
   if (!data.particleEmitter)
      return;
   ParticleEmitter* burst = new ParticleEmitter;
   burst->onNewDataBlock(data.particleEmitter);
   // One that cannot register is deleted unused (asked to die out
   // unregistered it would never go).
   if (!burst->registerObject())
   {
      delete burst;
      return;
   }
   // The connection acts as the group that holds the emitter.
   if (GameConnection* connection = Effects::connectionToServer())
      connection->addObject(burst);
   // The fade thins out the burst: a density of 10 at a fade of 0.5 passes 5, and any fraction is
   // dropped.
   burst->emitBurst(getPosition(), mInitialNormal, data.particleRadius, {},
                    Effects::truncatedU32(F32(data.particleDensity) * mFade));
   // Asked to go right after its single burst, so it lasts only as long as those particles and
   // needs no reference here.
   burst->deleteWhenEmpty();
}

void Explosion::startEmitters()
{
   const ExplosionData& data = *mExplosionData;
   GameConnection* connection = Effects::connectionToServer();
   for (U32 i = 0; i < ExplosionData::EmitterCount; i++)
   {
      // Empty slots are skipped and keep their index, so mEmitters[i] matches emitterList[i].
      if (!data.emitterList[i])
         continue;
      ParticleEmitter* emitter = new ParticleEmitter;
      emitter->onNewDataBlock(data.emitterList[i]);
      if (!emitter->registerObject())
      {
         Con::warnf("Could not register emitter for particle of class: %s", Effects::nameOf(&data));
         delete emitter;
         continue;
      }
      if (connection)
         connection->addObject(emitter);
      mEmitters[i] = emitter;
   }
}

bool Explosion::launchDebris(const Point3F& axis)
{
   const ExplosionData& data = *mExplosionData;
   if (!Effects::connectionToServer() || !data.debrisList)
      return false;
   const Point3F launchPoint = getPosition() + Point3F{0, 0, DebrisLift};
   // Signed, so a variance that takes the number below zero simply launches nothing.
   const S32 count = data.debrisNum + Effects::drawVariance(random(), data.debrisNumVariance);
   // Stops early once the limit on live debris is reached, so fewer than count may fly.
   for (S32 i = 0; i < count && Debris::getLiveCount() < Debris::MaxLive; i++)
   {
      const Point3F direction =
         randomizeDirection(axis, data.debrisThetaMin, data.debrisThetaMax, data.debrisPhiMin, data.debrisPhiMax);
      // Spreads evenly around the velocity: 10 with a variance of 2 gives 8 to 12.
      const F32 speed = data.debrisVelocity + data.debrisVelocityVariance * (2 * random().nextFloat() - 1);
      Debris* debris = new Debris;
      debris->setDataBlock(data.debrisList);
      debris->setTransform(getTransform());
      debris->launch(launchPoint, direction * speed);
      // Passes on the explosion's own generation; only a sub-explosion counts one higher.
      debris->setGeneration(mGeneration);
      if (!debris->registerObject())
      {
         Con::warnf("Could not register debris for class: %s", Effects::nameOf(&data));
         delete debris;
      }
   }
   // Tells whether any were asked for, not how many registered.
   return count > 0;
}

void Explosion::spawnSubExplosions()
{
   if (!Effects::connectionToServer())
      return;
   // The generation grows by one at each level and spawnExplosion refuses at MaxGenerations, so
   // blocks that name each other can't recurse without end.
   for (ExplosionData* sub : mExplosionData->explosionList)
      if (sub)
         spawnExplosion(sub, getTransform(), getPosition(), mInitialNormal, mGeneration + 1);
}

// ---- time ----------------------------------------------------------------------------------------

void Explosion::processTick(const Move* move)
{
   Parent::processTick(move);
   mCurrentMS += TickMs;
   if (mCurrentMS >= mEndingMS)
   {
      // The explosion may be gone after this call, so nothing below may touch it.
      deleteObject();
      return;
   }
   // Strictly greater: with ticks of 32 ms and a delay of 100, it goes off at 128. A shape started
   // by explode sets the time back to 0.
   if (mCurrentMS > mDelayMS && !mActive)
      explode();
}

void Explosion::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   // A zero step feeds nothing and leaves the animation where it is.
   if (dt == 0 || !Effects::connectionToServer())
      return;
   const U32 ms = Effects::truncatedU32(dt * 1000.0f);
   // The references stay empty until startEmitters fills them, so a delayed explosion emits
   // nothing before it goes off.
   for (SimObjectPtr<ParticleEmitter>& emitter : mEmitters)
      if (!emitter.isNull())
         emitter->emitParticles(getPosition(), true, mInitialNormal, {}, ms);
   if (mShapeInstance && mAnimThread)
      mShapeInstance->advanceThread(mAnimThread, dt);
}

F32 Explosion::getLifeFraction() const
{
   // A zero-length life (an "ambient" of no duration) counts as over.
   return mEndingMS ? F32(mCurrentMS) / F32(mEndingMS) : 1.0f;
}

void Explosion::updateScale()
{
   // Starts from the present scale, which is left alone when the interpolation reports nothing to
   // apply.
   Point3F scale = getScale();
   if (Effects::interpolateKeys(mExplosionData->times, mExplosionData->sizes, ExplosionData::KeyCount,
                                getLifeFraction(), &scale))
      setScale(scale);
}

// ---- coverage ------------------------------------------------------------------------------------

namespace
{
/// Whether the segment meets an object of mask in container.
bool blocked(Container* container, const Point3F& start, const Point3F& end, U32 mask)
{
   SceneRayInfo info;
   return container->castRay(start, end, mask, &info);
}

F32 explosionCoverage(const Point3F& position, SceneObject* object, U32 mask)
{
   const Box3F& box = object->getObjBox();
   const Point3F& scale = object->getScale();
   const Point3F centre = (box.min + box.max) * 0.5f;
   // The centre is scaled by hand before the transform is applied: a local centre at z = 1 with a
   // z scale of 3 goes in as 3.
   const Point3F worldCentre = object->getTransform().mulPoint({centre.x * scale.x, centre.y * scale.y,
                                                                centre.z * scale.z});
   Container* container = object->getContainer();
   // Keeps the rays from hitting the object itself, which surrounds their end point. It must be
   // paired with the enable below on every path.
   object->disableCollision();
   F32 coverage = 1.0f;
   if (blocked(container, position, worldCentre, mask))
   {
      // Over the obstacle: one unit up, then on to the centre.
      const Point3F above = position + Point3F{0, 0, 1};
      // Both legs must be free, so a low wall still lets the blast through but a ceiling or a tall
      // wall gives 0. No partial coverage is returned.
      const bool clear = !blocked(container, position, above, mask) && !blocked(container, above, worldCentre, mask);
      coverage = clear ? 1.0f : 0.0f;
   }
   object->enableCollision();
   return coverage;
}
} // namespace

ConsoleFunction(calcExplosionCoverage, F32, 4, 4, "")
{
   Point3F position;
   std::sscanf(argv[1], "%g %g %g", &position.x, &position.y, &position.z);
   SceneObject* object = dynamic_cast<SceneObject*>(Sim::findObject(argv[2]));
   if (!object)
   {
      Con::warnf("calcExplosionCoverage: couldn't find object: %s", argv[2]);
      // Both refusals answer with full coverage, so a script that ignores the warning applies the
      // undiminished effect.
      return 1.0f;
   }
   if (object->isGhost() || !object->getContainer())
   {
      Con::warnf("calcExplosionCoverage: object is on the client, or not in the container system");
      return 1.0f;
   }
   // Read as 64 bits and then cut to 32, so a mask with its top bit set, such as 4294967295,
   // arrives whole.
   return explosionCoverage(position, object, U32(std::strtoll(argv[3], nullptr, 10)));
}
