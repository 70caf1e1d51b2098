// NewParticleEmitter: releases, ageing, bounds, drawing and letting go.
#include "game/particleEmitter.h"

#include <algorithm>

#include "console/console.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "game/processList.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

// Runs a client-side particle effect, from the release of particles to the emitter's own deletion.
// An owner's emit call splits the frame's milliseconds into periods for each slot, places batches
// along the path travelled and pushes new particles on one of two singly linked lists, chosen by
// how their kind is drawn. advanceTime ages and moves both lists and hands the dead back to their
// kind's pool, while processTick applies a changed box and queues deletion. The block has to be
// set before registration, because onAdd looks it up by the id stored then. All constructed
// emitters are also chained together, so that a deleted particle kind can be purged from them.
IMPLEMENT_CONOBJECT(NewParticleEmitter);

// Head of a doubly linked chain that an emitter joins in its constructor and leaves in its
// destructor. Unregistered emitters are therefore on it too, and dropParticlesOf reaches their
// particles as well.
NewParticleEmitter* NewParticleEmitter::smEmitters = nullptr;

namespace
{
// Gives an emitter without particles a box of one unit a side instead of an empty one.
constexpr F32 BoxHalfSize = 0.5f;
constexpr F32 DebugLineWidth = 3.0f;

Point3F lerp(const Point3F& a, const Point3F& b, F32 f) { return a + (b - a) * f; }

/// Unlinks and hands back every particle of the list for which drop holds.
template <class Predicate> void dropFromList(NewParticle*& list, Predicate drop)
{
   for (NewParticle** link = &list; *link;)
   {
      NewParticle* particle = *link;
      if (drop(particle))
         *link = particle->next;
      else
         link = &particle->next;
   }
}
} // namespace

NewParticleEmitter::NewParticleEmitter()
{
   mTypeMask |= EnvironmentObjectType;
   // A client-side effect: never sent, never a physics body.
   mNetFlags &= ~U32(Ghostable | ScopeAlways);
   setPhysicsEnabled(false);
   // New emitters go in at the head, so mPrevEmitter stays null for the head alone; the destructor
   // relies on that to know when smEmitters itself must move on.
   mNextEmitter = smEmitters;
   if (smEmitters)
      smEmitters->mPrevEmitter = this;
   smEmitters = this;
}

NewParticleEmitter::~NewParticleEmitter()
{
   // Repeats what onRemove does, for emitters that releaseToCleanup deletes without their ever
   // having been registered. Handing back goes through particle->dataBlock, so a kind has to be
   // purged with dropParticlesOf before it is gone.
   releaseList(mBatchedList);
   releaseList(mOwnRenderList);
   if (mPrevEmitter)
      mPrevEmitter->mNextEmitter = mNextEmitter;
   else
      smEmitters = mNextEmitter;
   if (mNextEmitter)
      mNextEmitter->mPrevEmitter = mPrevEmitter;
}

// ---- life --------------------------------------------------------------------------------------------------

bool NewParticleEmitter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mObjBox.min = {-BoxHalfSize, -BoxHalfSize, -BoxHalfSize};
   mObjBox.max = {BoxHalfSize, BoxHalfSize, BoxHalfSize};
   resetWorldBox();
   getAmbientFade().reset = true;
   // The pointer set by onNewDataBlock is replaced by a fresh lookup of the id, and the cast turns
   // an object of another type into null. Both cases fail registration below.
   mDataBlock = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject(U32(mDataBlockId)));
   if (mDataBlock.isNull())
   {
      Con::errorf("Particle EmitterData missing!");
      return false;
   }
   return true;
}

void NewParticleEmitter::onRemove()
{
   releaseList(mBatchedList);
   releaseList(mOwnRenderList);
   removeFromScene();
   ITickable::unregister(this);
   Parent::onRemove();
}

bool NewParticleEmitter::onNewDataBlock(NewParticleEmitterDataBlock* dataBlock)
{
   mDataBlock = dataBlock;
   // The id is kept beside the pointer because onAdd resolves the block from it; 0 stands for no
   // block.
   mDataBlockId = dataBlock ? S32(dataBlock->getId()) : 0;
   reset();
   return true;
}

// Starts the effect over with the same block. mReleased and the override colours are left as they
// are, so an emitter that was let go still deletes itself afterwards.
void NewParticleEmitter::reset()
{
   mElapsed = 0;
   mLastPosition = {};
   mBoundsDirty = true;
   mEmitting = true;
   mHasEmitted = false;
   // An emitted time of 0 also makes releaseSlot treat the slot as new, so a kind with
   // emitOnCreation gives its creation batch again.
   for (U32 i = 0; i < NewParticleEmitterDataBlock::Slots; i++)
      mPendingTime[i] = mEmittedTime[i] = 0;
   releaseList(mBatchedList);
   releaseList(mOwnRenderList);
}

void NewParticleEmitter::releaseList(NewParticle*& list)
{
   dropFromList(list, [](NewParticle* particle) {
      particle->dataBlock->releaseParticle(particle);
      return true;
   });
}

// Walks the addresses of both list heads, not copies, since removing a first particle has to
// change the emitter's own head pointer.
void NewParticleEmitter::dropParticlesOf(NewParticleDataBlock* data)
{
   // The kind's pool is going with it: the particles are forgotten, not handed back.
   for (NewParticleEmitter* emitter = smEmitters; emitter; emitter = emitter->mNextEmitter)
      for (NewParticle** list : {&emitter->mBatchedList, &emitter->mOwnRenderList})
         dropFromList(*list, [data](NewParticle* particle) { return particle->dataBlock == data; });
}

void NewParticleEmitter::releaseToCleanup(NewParticleEmitter* emitter)
{
   if (!emitter)
      return;
   emitter->mReleased = true;
   // An emitter that already has a group stays there; the mReleased mark alone makes it go once it
   // is empty.
   if (emitter->getGroup())
      return;
   SimGroup* cleanup = nullptr;
   if (Sim::findObject("ParticleCleanup", cleanup) && cleanup)
   {
      cleanup->addObject(emitter);
      return;
   }
   // deleteObject is for registered objects; one that never got that far is simply freed. Either
   // way the caller's pointer is dead after this branch.
   if (emitter->isProperlyAdded())
      emitter->deleteObject();
   else
      delete emitter;
}

void NewParticleEmitter::destroyDeferred() { deleteObject(); }

bool NewParticleEmitter::hasExpired() const
{
   // Both sides are compared in 64 bits because lifetime is signed and mElapsed is not: in 32 bits
   // a lifetime of -1 would turn into a huge unsigned number. The comparison is strict, so a life
   // of 1000 has not run out at exactly 1000 ms.
   const S32 life = mDataBlock.isNull() ? 0 : mDataBlock->lifetime;
   return !mBatchedList && !mOwnRenderList && life != 0 && S64(life) < S64(mElapsed);
}

U32 NewParticleEmitter::getParticleCount() const
{
   U32 count = 0;
   for (const NewParticle* list : {mBatchedList, mOwnRenderList})
      for (const NewParticle* particle = list; particle; particle = particle->next)
         count++;
   return count;
}

// ---- override colours ------------------------------------------------------------------------------------------

bool NewParticleEmitter::addOverrideColor(const ColorF& color)
{
   if (mOverrideColorCount >= MaxOverrideColors)
      return false;
   mOverrideColors[mOverrideColorCount++] = color;
   return true;
}

ColorF NewParticleEmitter::averageColor() const
{
   ColorF sum{0, 0, 0, 0};
   U32 count = 0;
   for (const NewParticle* list : {mBatchedList, mOwnRenderList})
      for (const NewParticle* particle = list; particle; particle = particle->next)
      {
         const ColorF c = particle->getColor();
         sum = {sum.red + c.red, sum.green + c.green, sum.blue + c.blue, sum.alpha + c.alpha};
         count++;
      }
   // Keeps the division below from running with a count of 0.
   if (!count)
      return {0, 0, 0, 1};
   const F32 n = F32(count);
   return {sum.red / n, sum.green / n, sum.blue / n, sum.alpha / n};
}

// ---- releases -----------------------------------------------------------------------------------------------

void NewParticleEmitter::emitParticles(const Point3F& point, bool useLastPosition, const Point3F& axis,
                                       const Point3F& velocity, U32 ms, SimSet* group)
{
   // The cross product with a parallel vector is zero and has no direction to normalize, so a unit
   // axis near vertical is crossed with Y and others with Z. Axis (0, 0, 1) takes the first branch
   // and gives (-1, 0, 0); axis (1, 0, 0) takes the second and gives (0, -1, 0).
   Point3F perpendicular = std::abs(axis.z) >= 0.9f ? mCross(axis, {0, 1, 0}) : mCross(axis, {0, 0, 1});
   MathRoutines::normalize3F(perpendicular);
   emitParticlesWithAxes(point, useLastPosition, axis, perpendicular, velocity, ms, group);
}

void NewParticleEmitter::emitParticlesWithAxes(const Point3F& point, bool useLastPosition, const Point3F& axis,
                                               const Point3F& perpendicular, const Point3F& velocity, U32 ms,
                                               SimSet* group)
{
   NewParticleEmitterDataBlock* data = mDataBlock;
   // The block pointer is null once the block has been deleted. Returning here also leaves the
   // last position untouched, so only calls that get past this test move the start of the next
   // path.
   if (!data || !mEmitting || (data->lifetime != 0 && S64(data->lifetime) < S64(mElapsed)))
      return;
   // Set even if no slot releases anything below. advanceTime does not count mElapsed before this,
   // so a limited life begins with the first emission call, not with construction.
   mHasEmitted = true;
   const Point3F start = useLastPosition && mHasLastPosition ? mLastPosition : point;
   // With a lifetime of 2000 and 500 ms elapsed this is 0.25. A slot with the window 0.25 to 0.5
   // then releases, and stops at 1000 ms, because the start is inclusive and the end is not. An
   // unlimited life has no fraction, and the windows are ignored for it.
   const F32 fraction = data->lifetime ? F32(mElapsed) / F32(data->lifetime) : 0.0f;
   bool released = false;
   for (U32 i = 0; i < NewParticleEmitterDataBlock::Slots; i++)
   {
      NewParticleDataBlock* particles = data->getParticleData(i);
      if (!particles)
         continue;
      if (data->lifetime && !(data->start[i] <= fraction && fraction < data->end[i]))
         continue;
      released |= releaseSlot(i, particles, start, point, axis, perpendicular, velocity, ms, group);
   }
   if (released)
   {
      // Once per call, after the last batch: the same box as after every batch.
      updateBounds();
      mBoundsDirty = true;
   }
   // An emitter enters the scene only when it has something to draw. If it is not registered yet,
   // enterClientScene does nothing and a later call tries again, as getContainer is still null.
   if ((mBatchedList || mOwnRenderList) && !getContainer())
      enterClientScene();
   mLastPosition = point;
   mHasLastPosition = true;
   mLastPoint = point;
   mLastAxis = axis;
   mLastPerpendicularAxis = perpendicular;
   mLastSpeed = velocity.len();
}

// mPendingTime holds the milliseconds still to wait for the slot's next batch. With a fixed period
// of 30 and calls of 50 ms, the first call releases at 30 and leaves 10 pending; the second
// releases at 10 and 40 and leaves 20. The spacing thus does not depend on the frame rate.
bool NewParticleEmitter::releaseSlot(U32 slot, NewParticleDataBlock* data, const Point3F& start, const Point3F& point,
                                     const Point3F& axis, const Point3F& perpendicular, const Point3F& velocity,
                                     U32 ms, SimSet* group)
{
   // Times are kept in 64 bits: ms and the pending time come from owners and blocks unchecked.
   S64 t = 0;
   bool released = false;
   S32& pending = mPendingTime[slot];
   S32& emitted = mEmittedTime[slot];
   const S64 length = ms;
   // Maps a time within the call to a place on the path: 30 of 50 ms lies 0.6 of the way from
   // start to point. A call of 0 ms has no path and would divide by zero, so it gives point.
   auto at = [&](S64 when) { return length ? lerp(start, point, F32(when) / F32(length)) : point; };
   if (pending != 0)
   {
      // The whole call fits into the wait: with 25 pending and 10 ms, 15 remain. The casts cannot
      // overflow, because length is below an S32 value here.
      if (length < pending)
      {
         pending -= S32(length);
         emitted += S32(length);
         return false;
      }
      t = pending;
      emitted += pending;
      // The batch is due at t, so its particles have length - t milliseconds of motion to catch up
      // on before the call ends.
      releaseBatch(data, at(t), axis, perpendicular, velocity, group, U32(length - t));
      released = true;
      pending = 0;
   }
   else if (emitted == 0 && data->emitOnCreation)
   {
      releaseBatch(data, start, axis, perpendicular, velocity, group, 0);
      released = true;
   }
   // Only a period above 0 moves t forward, so drawPeriod has to return at least 1 for this loop
   // to end. The period is drawn anew for every batch.
   while (t < length)
   {
      const S64 periodMs = data->drawPeriod();
      if (t + periodMs > length)
      {
         // The drawn period runs past the call, and the part outside it is carried over. With t at
         // 30, a period of 30 and a length of 50, that is 10, while emitted gains the 20 ms used.
         pending = S32(t + periodMs - length);
         emitted += S32(length - t);
         break;
      }
      t += periodMs;
      emitted += S32(periodMs);
      releaseBatch(data, at(t), axis, perpendicular, velocity, group, U32(length - t));
      released = true;
   }
   return released;
}

void NewParticleEmitter::releaseBatch(NewParticleDataBlock* data, const Point3F& position, const Point3F& axis,
                                      const Point3F& perpendicular, const Point3F& velocity, SimSet* group,
                                      U32 advanceMs)
{
   const U32 count = data->drawBatchCount();
   for (U32 i = 0; i < count; i++)
   {
      // The returned head points at the particle just pushed, which is what lets a stillborn one
      // be taken off again without searching the list. A null means the kind supplied no particle,
      // and the rest of the batch is still tried.
      NewParticle** head = addParticle(position, axis, perpendicular, velocity, data, group);
      if (!head || !*head)
         continue;
      NewParticle* particle = *head;
      if (particle->lifetime != 0 && particle->lifetime < advanceMs)
      {
         // It would have died before this call ends.
         *head = particle->next;
         data->releaseParticle(particle);
      }
      else if (advanceMs)
         particle->update(advanceMs);
   }
}

NewParticle** NewParticleEmitter::addParticle(const Point3F& position, const Point3F& axis,
                                              const Point3F& perpendicular, const Point3F& velocity,
                                              NewParticleDataBlock* data, SimSet* group)
{
   NewParticle* particle = data->createParticle(this);
   if (!particle)
      return nullptr;
   particle->init(position, axis, perpendicular, velocity, data, group);
   // The upper bound is the last colour held, hence the count minus one; the outer test keeps it
   // from becoming -1.
   if (mOverrideColorCount)
      particle->setOverrideColor(mOverrideColors[randomIntInRange(0, S32(mOverrideColorCount) - 1)]);
   return pushParticle(particle);
}

NewParticle** NewParticleEmitter::pushParticle(NewParticle* particle)
{
   // The list decides how renderObject draws the particle: the batched list goes through the
   // shared quad pass, the other one draws particle by particle afterwards.
   NewParticle** head = particle->dataBlock->batchedRender ? &mBatchedList : &mOwnRenderList;
   particle->next = *head;
   *head = particle;
   return head;
}

void NewParticleEmitter::updateBounds()
{
   bool any = false;
   Box3F box;
   for (const NewParticle* list : {mBatchedList, mOwnRenderList})
      for (const NewParticle* particle = list; particle; particle = particle->next)
      {
         const Point3F& p = particle->position;
         // The first particle sets both corners. Growing from a default box instead could stretch
         // the result to a corner where no particle is. Only positions count, not the particles'
         // sizes.
         if (!any)
         {
            box.min = box.max = p;
            any = true;
            continue;
         }
         box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
         box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
      }
   if (!any)
   {
      const Point3F centre = getPosition();
      box.min = centre - Point3F{BoxHalfSize, BoxHalfSize, BoxHalfSize};
      box.max = centre + Point3F{BoxHalfSize, BoxHalfSize, BoxHalfSize};
   }
   mObjBox = box;
   resetWorldBox();
}

void NewParticleEmitter::enterClientScene()
{
   if (!isProperlyAdded())
      return;
   gClientContainer.addObject(this);
   if (gClientSceneGraph)
      gClientSceneGraph->addObjectToScene(this);
}

// ---- time ---------------------------------------------------------------------------------------------------

void NewParticleEmitter::advanceTime(F32 seconds)
{
   if (ProcessList::isPaused())
      return;
   // Released before it ever emitted, it would wait for ever: it goes now.
   if (!mHasEmitted)
   {
      mDeletePending = mReleased && !mBatchedList && !mOwnRenderList;
      return;
   }
   // Negative time counts as 0, and the fraction of a millisecond is dropped: 0.0167 s becomes 16
   // ms.
   const U32 ms = U32(std::max(seconds, 0.0f) * 1000);
   mElapsed += ms;
   if (!ms)
      return;
   // Ageing and motion in one walk: a particle that dies is unlinked in place.
   for (NewParticle** list : {&mBatchedList, &mOwnRenderList})
      for (NewParticle** link = list; *link;)
      {
         NewParticle* particle = *link;
         // Age goes first, so a particle that dies in this step is not moved any more. At age 90
         // of 100, a step of 16 gives 106 and it is removed. A lifetime of 0 never ends.
         particle->age += ms;
         if (particle->lifetime != 0 && particle->age >= particle->lifetime)
         {
            *link = particle->next;
            particle->dataBlock->releaseParticle(particle);
            continue;
         }
         particle->update(ms);
         link = &particle->next;
      }
   if (!mBatchedList && !mOwnRenderList && mReleased)
      mDeletePending = true;
}

void NewParticleEmitter::processTick()
{
   // Setting the transform to its present value passes the box computed by updateBounds on to the
   // scene; setTransform clears the flag.
   if (mBoundsDirty)
      setTransform(getTransform());
   if (mDeletePending)
   {
      mDeletePending = false;
      ITickable::queueDeferredDelete(this);
   }
}

void NewParticleEmitter::setTransform(const Matrix4F& matrix)
{
   if (Con::getBoolVariable("editingMission", false))
      getAmbientFade().reset = true;
   mBoundsDirty = false;
   Parent::setTransform(matrix);
}

// ---- drawing ------------------------------------------------------------------------------------------------

bool NewParticleEmitter::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   // Every path returns false, including the one that inserted an image.
   if (!takeRenderState(state, stateKey) || mDataBlock.isNull() || isObjectHidden() ||
       !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   if (mDataBlock->hasTransparentParticles())
   {
      // Blended particles have to be drawn in order of distance with other translucent objects, so
      // the image is sorted by point and needs its distance set before it is inserted.
      image->isTranslucent = true;
      image->sortType = SceneRenderImage::ImagePointSorted;
      state->setImageDistance(this, image);
   }
   state->insertRenderImage(image);
   return false;
}

void NewParticleEmitter::renderObject(SceneState* state, SceneRenderImage*)
{
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(getRenderTransform());
   Matrix4F cameraRotation;
   // Transposing a rotation inverts it, which gives particles the camera's directions in the
   // emitter's space. It has to be read while the emitter's transform is still on the matrix
   // stack.
   GLState::getModelview().transposeTo(cameraRotation);

   GL::Enable(GL_BLEND);
   GL::Enable(GL_TEXTURE_2D);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   // Particles are still tested against the depth buffer but do not write to it, so one does not
   // cut out those behind it that are drawn later. Writing is switched on again after the batch,
   // or later objects would leave no depth.
   GL::DepthMask(GL_FALSE);
   ParticleQuadBatch::begin();
   for (NewParticle* particle = mBatchedList; particle; particle = particle->next)
      particle->render(state, cameraRotation);
   ParticleQuadBatch::end();
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   GL::DepthMask(GL_TRUE);
   GLState::popMatrix();
   GSurface::resetRenderState();

   for (NewParticle* particle = mOwnRenderList; particle; particle = particle->next)
      particle->render(state, cameraRotation);

   if (!mDebug)
      return;
   GSurface::resetRenderState();
   GL::DepthFunc(GL_ALWAYS);
   GL::Color3f(1, 0, 1);
   GL::LineWidth(DebugLineWidth);
   // The debug line runs from the last emission point along the axis, as long as the velocity
   // passed in: (0, 3, 4) gives 5 units. The axis is normalized on a copy, so the stored one stays
   // as the owner gave it.
   Point3F axis = mLastAxis;
   MathRoutines::normalize3F(axis);
   const Point3F tip = mLastPoint + axis * mLastSpeed;
   GL::Begin(GL_LINES);
   GL::Vertex3f(mLastPoint.x, mLastPoint.y, mLastPoint.z);
   GL::Vertex3f(tip.x, tip.y, tip.z);
   GL::End();
   GL::LineWidth(1);
   // Undoes GL_ALWAYS, which let the line show through geometry, before the cube is drawn.
   GL::DepthFunc(GL_LEQUAL);
   GSurface::drawWireCube({mLastSpeed, mLastSpeed, mLastSpeed}, mLastPoint);
   GSurface::resetRenderState();
}
