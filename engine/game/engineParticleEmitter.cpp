/*
 * Releases particles along a path or in a burst, moves and ages them, and keeps the emitter in the
 * client scene while it is needed. The emit calls create particles through addParticle, which
 * links them into a list with the newest in front; advanceTime walks that list, returns expired
 * records to the pool and updates the others. Work that must wait for a tick is passed on through
 * flags: releasing marks the bounds as dirty, and running empty may request deletion, both handled
 * in processTick. A data block must be set before anything is emitted.
 */
#include "game/engineParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "game/processList.h"
#include "math/mMathFn.h"
#include "sceneGraph/sceneGraph.h"

namespace
{
constexpr F32 MsPerSecond = 1000.0f;
/// The longest step one call takes, in ms (about 49 days).
constexpr F32 LongestStepMs = 4.0e9f;
/// Box half-size around one particle.
constexpr F32 ParticleBoxHalf = 0.5f;
constexpr F32 NearlyZeroSquared = 0.0001f;

/// seconds as whole milliseconds, truncated; 0 for none or not a number.
U32 wholeMs(F32 seconds)
{
   const F32 ms = seconds * MsPerSecond;
   if (!(ms > 0))
      return 0;
   // Converting a float beyond the unsigned range is undefined, so larger steps are capped first.
   // For ordinary steps the fraction is dropped: 0.0169 s gives 16 ms.
   return ms < LongestStepMs ? U32(ms) : U32(LongestStepMs);
}

/// v turned by degrees about axis (Rodrigues' formula, the axis
/// normalised); v itself for a vanishing axis.
Point3F rotated(const Point3F& v, Point3F axis, F32 degrees)
{
   const F32 length = axis.len();
   // The negated test also catches a NaN length, and it guards the division below.
   if (!(length > 1e-19f))
      return v;
   axis = axis * (1.0f / length);
   const F32 radians = mDegToRad(degrees);
   const F32 c = std::cos(radians);
   const F32 s = std::sin(radians);
   // Turning (1, 0, 0) by 90 degrees about z leaves just the cross product term and gives (0, 1,
   // 0).
   return v * c + mCross(axis, v) * s + axis * (mDot(axis, v) * (1 - c));
}

/// The first axis perpendicular to axis (axis x z, or axis x y near z).
Point3F perpendicular(const Point3F& axis, F32 zLimit)
{
   // The cross product with z shrinks to nothing as the axis nears z, hence the switch to y: (0,
   // 0, 1) gives (-1, 0, 0). The result is not of unit length, so callers normalise it.
   return std::fabs(axis.z) < zLimit ? Point3F{axis.y, -axis.x, 0} : Point3F{-axis.z, 0, axis.x};
}

Point3F normalised(Point3F v)
{
   MathRoutines::normalize3F(v);
   return v;
}

/// A draw in [0, 1): nextInt x 2^-31.
F32 unitDraw() { return particleRandom().nextFloat(); }

/// A draw in [-1, 1).
F32 signedDraw() { return 2 * unitDraw() - 1; }

void growBox(Box3F& box, const Point3F& p)
{
   box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
   box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}
} // namespace

ParticleEmitter::ParticleEmitter()
{
   // Client-side only: never ghosted, and no physics body.
   mNetFlags &= ~U32(Ghostable);
   setPhysicsEnabled(false);
}

// After onRemove the list is already empty and this does nothing; it matters for an emitter
// destroyed without being removed first.
ParticleEmitter::~ParticleEmitter() { releaseAllParticles(); }

// ---- life ---------------------------------------------------------------------------------------------

bool ParticleEmitter::onNewDataBlock(GameBaseData* dataBlock)
{
   ParticleEmitterData* data = dynamic_cast<ParticleEmitterData*>(dataBlock);
   // A block of another type is refused before any member changes.
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   mEmitterData = data;
   scriptOnNewDataBlock();
   // Clearing the clocks makes the next emission count as a first one. Live particles stay, since
   // they hold their own pointer to their ParticleData.
   mElapsed = 0;
   mNextRelease = 0;
   mInternalClock = 0;
   mObjBox = Box3F();
   drawLife();
   return true;
}

bool ParticleEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Out of every process list until it holds particles.
   mProcessLink.unlink();
   // Replaces a life span drawn earlier in onNewDataBlock, at the cost of another draw if the
   // variance is not zero.
   drawLife();
   const Point3F half{ParticleBoxHalf, ParticleBoxHalf, ParticleBoxHalf};
   mObjBox = {-half, half};
   resetWorldBox();
   getAmbientFade().reset = true;
   return true;
}

void ParticleEmitter::onRemove()
{
   mLightingTexture.release();
   releaseAllParticles();
   removeFromScene();
   Parent::onRemove();
}

void ParticleEmitter::releaseAllParticles()
{
   // Without the pool (shutdown destroyed it, blocks and all) the list is only dropped.
   if (!ParticlePool::exists())
   {
      mParticles = nullptr;
      return;
   }
   while (Particle* particle = mParticles)
   {
      // The head moves on before the release, so the list never starts with a record that is
      // already free.
      mParticles = particle->next;
      ParticlePool::release(particle);
   }
}

// An emitter with live particles is only marked here; advanceTime requests the deletion once the
// last one has died.
void ParticleEmitter::deleteWhenEmpty()
{
   mDeleteWhenEmpty = true;
   // One that holds nothing would never be ticked again: it goes on the next tick.
   if (!mParticles && isProperlyAdded())
   {
      mDeleteOnTick = true;
      // An idle emitter is in no process list, so it must be linked for the tick that deletes it
      // to arrive.
      if (mProcessLink.empty())
         gClientProcessList.addObjectFirst(this);
   }
}

// Keeps live particles and the drawn life span. With both clocks at 0 the next emission releases
// the initial batch again.
void ParticleEmitter::reset()
{
   mElapsed = 0;
   mNextRelease = 0;
   mInternalClock = 0;
}

void ParticleEmitter::drawLife()
{
   // A lifetime of 1000 with a variance of 200 gives 800 to 1200; without a data block the result
   // is 0.
   mLife = mEmitterData ? particleVariation(mEmitterData->lifetimeMS, mEmitterData->lifetimeVarianceMS) : 0;
}

U32 ParticleEmitter::getParticleCount() const
{
   U32 count = 0;
   for (const Particle* walk = mParticles; walk; walk = walk->next)
      count++;
   return count;
}

// Reads five values, so the caller's array must hold at least that many. They take effect while
// the data block has useEmitterSizes set.
void ParticleEmitter::setSizes(const F32* sizes) { std::copy(sizes, sizes + ParticleData::KeyCount, mSizes); }

void ParticleEmitter::setColors(const ColorF* colors) { std::copy(colors, colors + ParticleData::KeyCount, mColors); }

// ---- releasing ----------------------------------------------------------------------------------------

Particle* ParticleEmitter::addParticle(const Point3F& position, const Point3F& axis, const Point3F& velocity,
                                       const Point3F& axisX)
{
   const ParticleEmitterData& data = *mEmitterData;
   const U32 kinds = data.dataBlocks.size();
   Particle* particle = kinds ? ParticlePool::allocate(this) : nullptr;
   if (!particle)
      return nullptr;
   // New particles go in front, which advanceNewest relies on to find the latest release at the
   // head.
   particle->next = mParticles;
   mParticles = particle;

   // With theta 0, a variance of 30 and a unit draw of 0.75, the signed draw is 0.5 and the angle
   // 15 degrees.
   const F32 theta = data.theta + signedDraw() * data.thetaVariance;
   Point3F direction;
   // On screen the direction turns within the plane, about z, and no phi is drawn.
   if (mGuiMode)
      direction = rotated(axis, {0, 0, 1}, theta);
   else
   {
      const F32 phi = data.phi + signedDraw() * data.phiVariance;
      // First tilts the axis by phi about axisX, then swings the result round the axis by theta.
      // With the axis along z, axisX along x, phi 90 and theta 0 the direction is (0, -1, 0).
      direction = rotated(rotated(axis, axisX, phi), axis, theta);
   }
   const F32 speed = data.ejectionVelocity + signedDraw() * data.velocityVariance;
   const F32 offset = data.ejectionOffset + signedDraw() * data.ejectionOffsetVariance;
   particle->position = position + direction * offset;
   particle->velocity = direction * speed;
   particle->birthDirection = direction;

   // Every entry equally likely: ceil(draw x count) - 1, and 0 for a draw of 0.
   const F64 draw = F64(particleRandom().nextInt()) / 2147483648.0 * F64(kinds);
   // With three kinds and a draw in the middle of the range the product is 1.5, which rounds up to
   // 2 and gives index 1. The minimum keeps the index inside the list.
   const U32 index = std::min(draw > 0 ? U32(std::ceil(draw)) - 1 : 0u, kinds - 1);
   // Comes after the velocity is set, because the call adds the inherited part to it and derives
   // the acceleration from the sum.
   data.dataBlocks[index]->initializeParticle(particle, velocity);
   return particle;
}

void ParticleEmitter::addParticles(U32 count, const Point3F& position, const Point3F& axis, const Point3F& velocity,
                                   const Point3F& axisX)
{
   for (U32 i = 0; i < count; i++)
      addParticle(position, axis, velocity, axisX);
}

void ParticleEmitter::advanceNewest(U32 ms)
{
   Particle* newest = mParticles;
   if (!newest)
      return;
   if (newest->totalLife < ms)
   {
      mParticles = newest->next;
      ParticlePool::release(newest);
      return;
   }
   if (ms == 0)
      return;
   U32 left = ParticleEmitterData::releaseCount(mEmitterData->initialParticleCount);
   for (Particle* walk = newest; walk && left; walk = walk->next, left--)
      updateParticle(walk, ms);
}

void ParticleEmitter::emitParticles(const Point3F& point, bool useLastPosition, const Point3F& axis,
                                    const Point3F& velocity, U32 ms)
{
   // Starting from the previous end point spreads the batches along the path moved since the last
   // call; the first call, or one after a burst, starts at the point itself.
   const Point3F start = useLastPosition && mHasLastPosition ? mLastPosition : point;
   emitParticlesBetween(start, point, axis, perpendicular(axis, 0.9f), velocity, ms);
}

// Splits a step of ms into releases, one batch per drawn period, and carries the unused rest over
// in mNextRelease. For example, with 30 ms pending, a step of 100 and periods of 40, batches leave
// at 30 and 70 and the next is due 10 ms into the following call.
void ParticleEmitter::emitParticlesBetween(const Point3F& start, const Point3F& end, const Point3F& axis,
                                           const Point3F& axisX, const Point3F& velocity, U32 ms)
{
   // Returns before the last position is stored, so that keeps its old value.
   if (!mEmitterData || isLifeOver())
      return;
   const ParticleEmitterData& data = *mEmitterData;
   const Point3F side = normalised(axisX);
   const U32 batch = ParticleEmitterData::releaseCount(data.particlesPerPeriod);
   // A release at 25 of 100 ms lies a quarter of the way from start to end. A step of 0 would
   // divide by zero, so it uses the end point.
   auto pointAt = [&](U64 when) { return ms ? start + (end - start) * F32(F64(when) / F64(ms)) : end; };

   // Times in 64 bits: a period may be as long as a 32-bit step.
   U64 current = 0;
   // The period of the next loop pass, drawn early to tell the last batch of the
   // call (its bounds are the ones kept); nothing is drawn between.
   U64 period = 0;
   bool havePeriod = false;
   auto drawPeriod = [&]() -> U64 {
      const S32 drawn = particleVariation(data.ejectionPeriodMS, data.periodVarianceMS);
      // A period of at least 1 ms makes sure that the release loop moves forward.
      return drawn < 1 ? 1 : U64(drawn);
   };
   auto isLastBatch = [&]() {
      if (current >= ms)
         return true;
      if (!havePeriod)
      {
         period = drawPeriod();
         havePeriod = true;
      }
      // A period drawn here is kept and used by the next pass of the loop. Drawing again there
      // would change the random sequence and could contradict the answer given here.
      return current + period > ms;
   };
   bool released = false;
   auto releaseAt = [&](U32 count, const Point3F& at) {
      addParticles(count, at, axis, velocity, side);
      released = true;
      // Bounds need a walk over the whole list, so they are computed for the last batch and not
      // for those before it.
      if (isLastBatch())
         updateBounds();
   };

   if (data.dataBlocks.empty())
      ; // Nothing to release from.
   else if (mNextRelease != 0 && mNextRelease > ms)
   {
      // The pending release lies beyond this step, so time passes and no batch leaves.
      mInternalClock += ms;
      mNextRelease -= ms;
   }
   else
   {
      if (mNextRelease != 0)
      {
         // The pending time is at most ms in this branch, so the subtraction below cannot wrap.
         current = mNextRelease;
         mInternalClock += mNextRelease;
         releaseAt(batch, pointAt(current));
         // A batch released 20 ms into a 32 ms step still has 12 ms to fly before the step ends.
         advanceNewest(U32(ms - current));
         // Cleared before the loop, which sets it again only if a period reaches past the step. If
         // a release falls exactly on the end it stays 0, and the nonzero clock keeps the next
         // call from repeating the initial batch.
         mNextRelease = 0;
      }
      else if (mInternalClock == 0)
         // The first release since construction or reset; the clock stays 0.
         releaseAt(ParticleEmitterData::releaseCount(data.initialParticleCount), start);
      while (current < ms)
      {
         if (!havePeriod)
            period = drawPeriod();
         havePeriod = false;
         if (current + period > ms)
         {
            mNextRelease = U32(current + period - ms);
            // Adds the tail of the step, so that the clock has grown by ms in total: 30 + 40 + 30
            // in the example above.
            mInternalClock += U32(ms - current);
            break;
         }
         current += period;
         mInternalClock += U32(period);
         releaseAt(batch, pointAt(current));
         if (!data.overrideAdvance)
            advanceNewest(U32(ms - current));
      }
   }
   // The world box is not refreshed here but in the next processTick.
   if (released)
      mBoundsDirty = true;
   if (mParticles && !isInScene())
      enterClientScene();
   mLastPosition = end;
   mHasLastPosition = true;
}

void ParticleEmitter::emitBurst(const Point3F& center, const Point3F& normal, F32 radius, const Point3F& velocity,
                                U32 count)
{
   if (!mEmitterData || isLifeOver())
      return;
   // Compares squares, so a normal counts as missing when no component is larger than 0.01 in
   // size; straight up is used instead.
   const bool tiny = normal.x * normal.x <= NearlyZeroSquared && normal.y * normal.y <= NearlyZeroSquared &&
                     normal.z * normal.z <= NearlyZeroSquared;
   const Point3F axis = tiny ? Point3F{0, 0, 1} : normal;
   const Point3F axisX = normalised(perpendicular(axis, 0.98f));
   const Point3F axisY = normalised(mCross(axis, axisX));
   for (U32 i = 0; i < count && !mEmitterData->dataBlocks.empty(); i++)
   {
      // Separate statements fix the order of the draws; inside one expression the language would
      // leave it open.
      const F32 r1 = unitDraw();
      const F32 r2 = unitDraw();
      const F32 r3 = unitDraw();
      // Spreads points up to radius to both sides of the centre but only forwards along the axis.
      // With radius 2, an r1 of 0.25 gives +1 along axisY and an r3 of 0.5 gives 1 along the axis.
      const Point3F offset = axisY * ((1 - 2 * r1) * radius) + axisX * ((1 - 2 * r2) * radius) + axis * (r3 * radius);
      // The offset's direction serves as the ejection axis, so particles fly away from the centre.
      addParticle(center + offset, normalised(offset), velocity, axis);
   }
   mObjBox = {center - Point3F{radius, radius, radius}, center + Point3F{radius, radius, radius}};
   resetWorldBox();
   if (mParticles && !isInScene())
      enterClientScene();
   // Forgets the last position, so a later emitParticles call does not draw a trail from a point
   // before the burst.
   mHasLastPosition = false;
}

void ParticleEmitter::updateBounds()
{
   // With no particles the previous box is kept.
   if (!mParticles)
      return;
   const Point3F& newest = mParticles->position;
   Box3F box{newest - Point3F{ParticleBoxHalf, ParticleBoxHalf, ParticleBoxHalf},
             newest + Point3F{ParticleBoxHalf, ParticleBoxHalf, ParticleBoxHalf}};
   for (const Particle* walk = mParticles->next; walk; walk = walk->next)
      growBox(box, walk->position);
   mObjBox = box;
}

// Adds the emitter to the container, to the scene graph if there is one, and to the process list
// if it is not yet linked. The process list brings the ticks that refresh the bounds and carry out
// deletion.
void ParticleEmitter::enterClientScene()
{
   if (!isProperlyAdded())
      return;
   gClientContainer.addObject(this);
   if (gClientSceneGraph)
      gClientSceneGraph->addObjectToScene(this);
   if (mProcessLink.empty())
      gClientProcessList.addObjectFirst(this);
}

// ---- ticking ------------------------------------------------------------------------------------------

void ParticleEmitter::setTransform(const Matrix4F& matrix)
{
   if (Con::getBoolVariable("$editingMission"))
      getAmbientFade().reset = true;
   // Any change of transform clears the flag, so a moved emitter does not repeat the work on the
   // next tick.
   mBoundsDirty = false;
   Parent::setTransform(matrix);
}

void ParticleEmitter::processTick(const Move*)
{
   // Sets the transform it already has, which sends new bounds down the same path as a move.
   if (mBoundsDirty)
      setTransform(getTransform());
   // Must stay last: the object may be gone after this call, so no member can be used.
   if (mDeleteOnTick)
      deleteObject();
}

void ParticleEmitter::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   const U32 ms = wholeMs(dt);
   // Added as unsigned, because signed overflow would be undefined after a very long run.
   mElapsed = S32(U32(mElapsed) + ms);
   if (!ms)
      return;
   // Ageing, death and motion in one walk: a particle that dies is unlinked in place.
   for (Particle** link = &mParticles; *link;)
   {
      Particle* particle = *link;
      particle->age += ms;
      // A particle with a life of 100 ms dies on reaching exactly 100, so survivors updated below
      // have used less than their whole life.
      if (particle->age >= particle->totalLife)
      {
         *link = particle->next;
         ParticlePool::release(particle);
         continue;
      }
      updateParticle(particle, ms);
      link = &particle->next;
   }
   // Deletion is only requested here and happens in processTick, so the object is still whole when
   // this method returns.
   if (!mParticles && mDeleteWhenEmpty)
      mDeleteOnTick = true;
}

void ParticleEmitter::updateParticle(Particle* particle, U32 ms) const
{
   const ParticleData& kind = *particle->data;
   const F32 dt = F32(ms) * 0.001f;
   Point3F acceleration = particle->acceleration - particle->velocity * kind.dragCoefficient -
                          particleWindVelocity * kind.windCoefficient;
   // Screen y grows downwards.
   if (mGuiMode)
      acceleration.y += ParticleData::Gravity * kind.gravityCoefficient;
   else
      acceleration.z -= ParticleData::Gravity * kind.gravityCoefficient;
   // Velocity changes first and the new velocity moves the particle. With a gravityCoefficient of
   // 1 and no other forces, 100 ms from rest give -0.981 in z velocity and -0.0981 in z position.
   particle->velocity += acceleration * dt;
   particle->position += particle->velocity * dt;

   // The fraction of life used, on the same scale as the key times; totalLife is at least 1, so
   // the division holds.
   const F32 t = F32(particle->age) / F32(particle->totalLife);
   const ColorF* colors = mEmitterData && mEmitterData->useEmitterColors ? mColors : kind.colors;
   const F32* sizes = mEmitterData && mEmitterData->useEmitterSizes ? mSizes : kind.sizes;
   for (U32 i = 1; i < ParticleData::KeyCount; i++)
   {
      // Takes the first key at or after t; since the times never decrease, the key before it is
      // the start of the span.
      if (!(kind.times[i] >= t))
         continue;
      // Two keys at one time: the later one.
      const F32 span = kind.times[i] - kind.times[i - 1];
      // Between keys at 0.2 and 0.6, a t of 0.3 gives f = 0.25, and sizes of 1 and 3 blend to 1.5.
      // A sizeFactor of 0.2 then makes it 1.8.
      const F32 f = span > 0 ? (t - kind.times[i - 1]) / span : 1.0f;
      const ColorF& a = colors[i - 1];
      const ColorF& b = colors[i];
      particle->color = {a.red * (1 - f) + b.red * f, a.green * (1 - f) + b.green * f,
                         a.blue * (1 - f) + b.blue * f, a.alpha * (1 - f) + b.alpha * f};
      const F32 size = sizes[i - 1] * (1 - f) + sizes[i] * f;
      particle->size = size + size * particle->sizeFactor;
      return;
   }
   particle->color = kind.colors[ParticleData::KeyCount - 1];
   particle->size = kind.sizes[ParticleData::KeyCount - 1];
}
