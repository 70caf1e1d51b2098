// Debris: a piece's life (registration, flight, hits, the last bounce, its
// trail and its end). The block is in debrisData.cpp, the drawing in
// debrisRender.cpp.
#include "game/debris.h"

#include <cstdio>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "game/explosion.h"
#include "game/gameConnection.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsShapePart.h"

// Runs one debris piece from launch to deletion. Registration draws its lifetime, spin, bounces
// and speed from the data block and starts the trail emitters. From then on advanceTime moves the
// render transform: it spins the piece, works out the next position, casts a ray towards it and
// feeds the trails. processTick copies that result into the object's transform and deletes the
// piece once its lifetime is spent. Block, part and launch velocity must therefore be set before
// registration, because onAdd reads all three.
IMPLEMENT_CO_NETOBJECT_V1(Debris);

// Raised in onAdd and lowered in onRemove; mCounted pairs the two, so a piece refused before it
// was counted lowers nothing.
U32 Debris::smLiveCount = 0;

namespace
{
constexpr F32 Gravity = -9.81f;
constexpr F32 DegreesToRadians = F32(M_PI_D / 180.0);
/// A terminal velocity up to this means none.
constexpr F32 NoTerminalVelocity = 0.0001f;
/// A launch velocity whose squared components are all this small keeps its direction.
constexpr F32 StillSquared = 0.0001f;
constexpr F32 SnapLift = 0.1f;
constexpr F32 SnapMinHeading = 0.0001f;
constexpr F32 MinSpinFactor = 0.1f;
constexpr F32 MaxSpinFactor = 0.5f;

// Linear between the bounds: low 2, high 6 and a draw of 0.25 give 3.
F32 uniform(F32 low, F32 high) { return low + globalRandom.nextFloat() * (high - low); }
} // namespace

Debris::Debris()
{
   // Client-side only: never ghosted, no physics body of its own.
   mNetFlags &= ~U32(Ghostable);
   mTypeMask |= DebrisObjectType;
   addCategoryBits(DebrisCategoryBit);
   setPhysicsEnabled(false);
   mBouncesLeft = randomIntInRange(0, 1);
   mLifetime = randomFloatInRange(1, 10);
}

// The piece owns the part from here on, even if it is never registered; the use of the part's
// instance is only taken in onAdd.
Debris::Debris(TSShapePart* part) : Debris() { mPart = part; }

Debris::~Debris()
{
   delete mShapeInstance;
   // Read before the part is deleted, since the instance outlives the part and is still needed
   // below.
   TSShapeInstance* partInstance = mPart ? mPart->instance : nullptr;
   delete mPart;
   if (mUsesPartInstance && partInstance)
   {
      // The last piece of a broken shape takes its instance with it.
      partInstance->dropUse();
      if (partInstance->getUseCount() == 0)
         delete partInstance;
   }
}

void Debris::initPersistFields()
{
   addGroup("Misc");
   addField("lifetime", TypeF32, Offset(mLifetime, Debris));
   endGroup("Misc");
}

NewParticleEmitter* Debris::getEmitter(U32 slot) const
{
   return slot < DebrisData::EmitterCount ? static_cast<NewParticleEmitter*>(mEmitters[slot]) : nullptr;
}

// ---- life ----------------------------------------------------------------------------------------

bool Debris::onNewDataBlock(GameBaseData* dataBlock)
{
   // The cast also yields null for a null block, so that and a block of another class are both
   // refused, leaving mDebrisData as it was.
   DebrisData* data = dynamic_cast<DebrisData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   mDebrisData = data;
   scriptOnNewDataBlock();
   return true;
}

void Debris::launch(const Point3F& position, const Point3F& velocity)
{
   setPosition(position);
   // Launched after registration (a fireball), the piece is drawn and
   // flies from here too.
   if (isProperlyAdded())
      setRenderTransform(getTransform());
   setVelocity(velocity);
}

// A piece must pass all the checks before it is counted. Later steps build on earlier ones: the
// part's radius has to be known before the radius scaling, and the spin drawn before it is scaled.
bool Debris::onAdd()
{
   GameConnection* connection = Effects::connectionToServer();
   if (!connection || smLiveCount >= MaxLive || !Parent::onAdd() || !mDebrisData)
      return false;
   smLiveCount++;
   mCounted = true;
   const DebrisData& data = *mDebrisData;
   mLifetime = data.lifetime + data.lifetimeVariance * (2 * (2 * globalRandom.nextFloat() - 1) - 1);
   startTrails();
   mBouncesLeft = data.numBounces + Effects::drawVariance(globalRandom, data.bounceVariance);
   const F32 a = uniform(data.minSpinSpeed, data.maxSpinSpeed);
   const F32 b = uniform(data.minSpinSpeed, data.maxSpinSpeed);
   const F32 c = uniform(MinSpinFactor, MaxSpinFactor);
   mSpinSpeed = {a, 0, b * c};

   // A two-unit cube stands in when there is neither shape nor part; with both, the part's bounds
   // win.
   mObjBox = {{-1, -1, -1}, {1, 1, 1}};
   if (data.shape)
   {
      mObjBox = data.shape->bounds;
      mShapeInstance = new TSShapeInstance(data.shape, true);
   }
   if (mPart)
   {
      mRadius = mPart->radius * 0.5f;
      mObjBox = mPart->bounds;
      mPart->instance->addUse();
      mUsesPartInstance = true;
   }
   resetWorldBox();
   mInitialTransform = getTransform();

   // The block's speed replaces the launch speed and only the direction survives: a launch of (3,
   // 0, 4) with speed 10 and no variance becomes (6, 0, 8). A block velocity of 0 leaves the
   // launch velocity untouched.
   if (data.velocity != 0)
   {
      const F32 speed = data.velocity + data.velocityVariance * (2 * globalRandom.nextFloat() - 1);
      Point3F direction = mVelocity;
      if (direction.x * direction.x > StillSquared || direction.y * direction.y > StillSquared ||
          direction.z * direction.z > StillSquared)
         MathRoutines::normalize3F(direction);
      mVelocity = direction * speed;
   }
   // Larger pieces spin slower: radius 2 with base radius 1 halves the spin. A smaller piece is
   // raised to the base radius, so its spin is unchanged.
   if (data.useRadiusMass)
   {
      if (mRadius < data.baseRadius)
         mRadius = data.baseRadius;
      mSpinSpeed = mSpinSpeed * (data.baseRadius / mRadius);
   }
   Effects::enterClientScene(this, connection);
   return true;
}

void Debris::startTrails()
{
   for (U32 i = 0; i < DebrisData::EmitterCount; i++)
   {
      NewParticleEmitterDataBlock* trail = mDebrisData->emitterList[i];
      if (!trail)
         continue;
      // The emitter gets its block before it registers. If registration fails, the slot stays
      // empty and the piece flies on without that trail.
      NewParticleEmitter* emitter = new NewParticleEmitter;
      emitter->onNewDataBlock(trail);
      if (!emitter->registerObject())
      {
         Con::warnf("Could not register emitter for particle of class: %s", Effects::nameOf(mDebrisData));
         delete emitter;
         continue;
      }
      mEmitters[i] = emitter;
   }
}

void Debris::onRemove()
{
   for (SimObjectPtr<NewParticleEmitter>& emitter : mEmitters)
   {
      NewParticleEmitter::releaseToCleanup(emitter);
      emitter = nullptr;
   }
   removeFromScene();
   if (mCounted)
      smLiveCount--;
   mCounted = false;
   Parent::onRemove();
}

// ---- time ----------------------------------------------------------------------------------------

void Debris::processTick(const Move* move)
{
   Parent::processTick(move);
   // Deletion comes last, so nothing here touches the piece after deleteObject.
   setTransform(getRenderTransform());
   if (mLifetime <= 0)
      deleteObject();
}

void Debris::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   mElapsedTime += dt;
   mLifetime -= dt;
   if (mLifetime <= 0)
   {
      // The piece stays in place, without trails, until the next tick deletes it.
      mLifetime = 0;
      return;
   }
   // Taken before the move, so emitTrails can hand the emitters the point where this step began.
   mLastPosition = getRenderPosition();
   if (!mStatic)
   {
      spin(dt);
      moveTo(fly(dt));
   }
   emitTrails(dt);
}

void Debris::spin(F32 dt)
{
   Matrix4F rotation;
   // Spin is in degrees per second: 90 over 0.1 s turns the piece by 9 degrees. The position is
   // put back afterwards so that the turn cannot shift the piece.
   MathRoutines::eulerToMatrix(mSpinSpeed * (dt * DegreesToRadians), rotation);
   Matrix4F turned;
   MathRoutines::multiplyMatrices(getRenderTransform(), rotation, turned);
   turned.setPosition(getRenderPosition());
   setRenderTransform(turned);
}

Point3F Debris::fly(F32 dt)
{
   const DebrisData& data = *mDebrisData;
   const F32 speed = mVelocity.len();
   // Above the limit the velocity is scaled back and gravity is skipped for this step: 20 against
   // a limit of 10 is halved. Otherwise gravity is added first, and the new velocity already moves
   // the piece in this step.
   if (data.terminalVelocity > NoTerminalVelocity && speed > data.terminalVelocity)
      mVelocity = mVelocity * (data.terminalVelocity / speed);
   else
      mVelocity.z += data.gravModifier * Gravity * dt;
   return getRenderPosition() + mVelocity * dt;
}

void Debris::moveTo(const Point3F& target)
{
   const Point3F from = getRenderPosition();
   Point3F direction = target - from;
   Matrix4F transform = getRenderTransform();
   // No movement means no direction to normalize and no ray to cast.
   if (direction.len() > 0)
   {
      MathRoutines::normalize3F(direction);
      // The ray reaches one radius past the target, so a piece of radius 0.2 moving 1 unit tests
      // 1.2 and stops when its leading edge would touch.
      const Point3F end = target + direction * mRadius;
      RayInfo hit;
      if (odeRayCast(&hit, &from, &end, HitMask))
      {
         mVelocity = {};
         transform.setPosition(hit.point);
         setRenderTransform(transform);
         // With one bounce left, or none, this hit is the last; with three, the third is.
         if (--mBouncesLeft <= 0)
            lastBounce();
         return;
      }
   }
   transform.setPosition(target);
   setRenderTransform(transform);
}

// The three reactions are independent and can combine. Exploding also ends the lifetime, so
// advanceTime returns early from then on and the piece cannot explode twice.
void Debris::lastBounce()
{
   const DebrisData& data = *mDebrisData;
   if (data.explodeOnMaxBounce)
   {
      explode();
      mLifetime = 0;
   }
   if (data.snapOnMaxBounce)
   {
      // The heading of its y axis, made unit length (a tilted axis is shorter
      // than 1, which would scale the piece).
      const Point3F forward = getRenderTransform().getColumn3(1);
      Point3F heading{forward.x, forward.y, 0};
      // A y axis pointing almost straight up or down has no usable heading, so a fixed one is
      // taken.
      if (heading.len() > SnapMinHeading)
         MathRoutines::normalize3F(heading);
      else
         heading = {0, 1, 0};
      Matrix4F flat = orientationFromDirection(heading);
      flat.setPosition(getPosition() + Point3F{0, 0, SnapLift});
      setRenderTransform(flat);
   }
   if (data.staticOnMaxBounce)
      mStatic = true;
}

void Debris::emitTrails(F32 dt)
{
   // Particles leave against the flight; a piece at rest sends them straight up. Frozen pieces
   // come through here too and keep trailing.
   Point3F axis = -mVelocity;
   if (axis.lenSquared() == 0)
      axis = {0, 0, 1};
   else
      MathRoutines::normalize3F(axis);
   const U32 ms = Effects::truncatedU32(dt * 1000.0f);
   for (SimObjectPtr<NewParticleEmitter>& emitter : mEmitters)
      if (!emitter.isNull())
         emitter->emitParticles(mLastPosition, true, axis, mVelocity, ms, nullptr);
}

void Debris::explode()
{
   if (!mDebrisData->explosion)
      return;
   Matrix4F transform;
   transform.setPosition(getRenderPosition());
   // The explosion is given a generation one above this piece's own.
   spawnExplosion(mDebrisData->explosion, transform, getRenderPosition(), {0, 0, 1}, mGeneration + 1);
}

// ---- script --------------------------------------------------------------------------------------

ConsoleMethod(Debris, init, bool, 4, 4, "")
{
   Point3F position;
   Point3F velocity;
   std::sscanf(argv[2], "%g %g %g", &position.x, &position.y, &position.z);
   std::sscanf(argv[3], "%g %g %g", &velocity.x, &velocity.y, &velocity.z);
   object->launch(position, velocity);
   return true;
}
