// StatePropInstance: construction, fields, the state machine, the event
// timing and the frame.
//
// Script callbacks (onAdoptNewState, the events' scripts) may delete the
// instance: each runs as the last step of what calls it, and the frame
// stops when the instance is gone.
#include "game/statePropInstance.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "collision/odePhysics.h"
#include "game/processList.h"
#include "game/stateProp.h"
#include "math/mRandom.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

// Plays a StateProp in the world: each frame advanceTime counts down the lifetime, advances the
// current state, fires and updates the events and then follows the physics body. A state change
// goes through applyStateName, which leaves the old state, looks up the new one and enters it,
// resetting the timing and the fired-event bits on the way. The server decides what follows a
// finished state, while a client stays in its own until told. Entering a state and firing an event
// can run script that deletes the instance, so the frame checks a SimObjectPtr to itself after
// both.
IMPLEMENT_CO_NETOBJECT_V1(StatePropInstance);

bool gMissionEditorActive = false;

namespace
{
/// 2^-31: a random integer as a fraction of its range.
constexpr F64 RandomScale = 1.0 / 2147483648.0;
} // namespace

StatePropInstance::StatePropInstance()
{
   // ScopeAlways keeps the instance ghosted to every client, however far away it is.
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= EnvironmentObjectType;
   mCategoryBits |= PropCategoryBit | ContextCategoryBit;
   mShapeMesh.clear();
}

// Frees what the instance made in order: event slots while their blocks can still be called, then
// the physics registration, the body and its mesh, and the shape instance last.
StatePropInstance::~StatePropInstance()
{
   // The prop's world goes with the object even when it never registered.
   for (StatePropEventInstance& slot : mEventSlots)
      if (slot.event)
      {
         slot.event->releaseInstanceData(slot);
         slot.event = nullptr;
      }
   if (mBody.getBody())
      odeUnregisterPhysicsObject(this);
   mBody.destroy();
   mShapeMesh.release();
   delete mShapeInstance;
}

void StatePropInstance::initPersistFields()
{
   Parent::initPersistFields();
   registerFields();
}

void StatePropInstance::registerFields()
{
   addField("prop", TypeStatePropPtr, Offset(mProp, StatePropInstance));
   addField("stateName", TypeString, Offset(mStateName, StatePropInstance));
   addField("ignoreLights", TypeBool, Offset(mIgnoreLights, StatePropInstance));
   addField("contextCollisionDisabled", TypeBool, Offset(mContextCollisionDisabled, StatePropInstance));
   addField("contextIconsOnMouse", TypeBool, Offset(mContextIconsOnMouse, StatePropInstance));
   addGroup("Context");
   addField("Contexts", TypeContextDatablockPtr, Offset(mContexts.mSlots, StatePropInstance), ContextList::MaxContexts);
   endGroup("Context");
}

// ---- pairing ---------------------------------------------------------------------------------------------

StatePropInstance* StatePropInstance::getServerObject()
{
   if (isServerObject())
      return this;
   // The base finds the paired object; the cast gives none if there is no pair or it is of another
   // class.
   return dynamic_cast<StatePropInstance*>(NetObject::getServerObject());
}

StatePropInstance* StatePropInstance::getClientObject() { return isGhost() ? this : mClientObject; }

// ---- states ----------------------------------------------------------------------------------------------

void StatePropInstance::setStateName(const char* name)
{
   mStateName = name ? StringTable::insert(name) : nullptr;
   onStaticModified("stateName");
}

void StatePropInstance::setProp(StateProp* prop)
{
   mProp = prop;
   onStaticModified("prop");
}

bool StatePropInstance::hasState(const char* name) const { return mProp && mProp->findState(name); }

void StatePropInstance::stateNameModified()
{
   // The bits first: entering the state may run a script that deletes the instance.
   setServerMaskBits(StateMask);
   // Holds finishState back until the new state has gone out to clients.
   mStateSent = false;
   applyStateName();
}

void StatePropInstance::applyStateName()
{
   // An empty name counts as no name, which below means restarting the current state and not
   // searching for a state called "".
   if (mStateName && !mStateName[0])
      mStateName = nullptr;
   if (!mProp)
      return;
   leaveState();
   if (mStateName)
   {
      // A failed search leaves mCurrentState at none. The old state has been left by then, so the
      // instance stands without a state and advanceState does nothing until a valid name arrives.
      mCurrentState = mProp->findState(mStateName);
      if (!mCurrentState)
      {
         Con::warnf("StatePropInstance:%s: Failed to find state: %s in prop: %s", statePropBlockLabel(this),
                    mStateName, statePropBlockLabel(mProp));
         return;
      }
   }
   // No name: the current state (if any) starts again.
   enterState();
}

void StatePropInstance::resetStateTiming()
{
   mStateEnded = false;
   mFrameSpan = 0;
   mStartPos = 0;
   mEndPos = 0;
   mDirection = 0;
   mStateElapsedMs = 0;
   mLifeTimeExtraMs = 0;
   mThreadPos = 0;
}

// Clears the animation thread, the clocks and the fired bits but keeps mCurrentState, because
// applyStateName enters that same state again when no name is given.
void StatePropInstance::leaveState()
{
   if (mThread && mShapeInstance)
      mShapeInstance->deleteThread(mThread);
   mThread = nullptr;
   resetStateTiming();
   for (StatePropEventInstance& slot : mEventSlots)
   {
      StatePropEvent* event = slot.event;
      if (!event)
         continue;
      const S32 kind = event->getKind();
      const bool emits = kind == StatePropEvent::ParticleKind || kind == StatePropEvent::ParticleLightKind;
      if (emits && event->stateChangeKill)
         slot.active = false;
      if (kind == StatePropEvent::ParticleKind)
      {
         // Only the plain particle kind emits into the block's group; the light kind has its own
         // emitting code and needs no renewal.
         StatePropParticleEvent* particles = static_cast<StatePropParticleEvent*>(event);
         if (particles->cleanUpStatePropParticlesOnStateChange)
            particles->renewParticleGroup();
      }
   }
   mFiredEvents = 0;
}

void StatePropInstance::enterState()
{
   StatePropState* state = mCurrentState;
   if (!state)
      return;
   // The variance is scaled by a random fraction and cut to whole milliseconds: a draw of
   // 1073741824 is 0.5, so a lifeTimeVariance of 200 adds 100 ms.
   mLifeTimeExtraMs = std::trunc(F32(F64(globalRandom.nextInt()) * RandomScale * F64(state->lifeTimeVariance)));
   if (state->sequenceName && state->sequenceName[0])
      startStateThread(state);
   applyStateCollision(state);
   // Script hears of the change only on the server, for props with saveState, and once the
   // instance has an id. It is told last, when thread and collision are already those of the new
   // state.
   if (isServerObject() && mProp && mProp->saveState && getId() != 0)
      Con::executef(this, 2, "onAdoptNewState", Con::getIntArg(S32(state->getId())));
}

// Turns the state's frame range into positions from 0 to 1 and starts a thread on it. If shape or
// sequence is missing it only warns: mDirection stays 0, so the state runs without animation and
// can end by lifetime or collision.
void StatePropInstance::startStateThread(StatePropState* state)
{
   if (!mShapeInstance)
   {
      Con::warnf("StatePropInstance:%s: State: %s uses sequence: %s but prop: %s has no shape.",
                 statePropBlockLabel(this), statePropBlockLabel(state), state->sequenceName,
                 statePropBlockLabel(mProp));
      return;
   }
   const S32 sequence = mShapeInstance->getShape()->findSequenceByName(state->sequenceName);
   mThread = sequence >= 0 ? mShapeInstance->createThread() : nullptr;
   if (!mThread)
   {
      Con::warnf("StatePropInstance:%s: Couldn't find sequence: %s for state: %s of prop: %s",
                 statePropBlockLabel(this), state->sequenceName, statePropBlockLabel(state),
                 statePropBlockLabel(mProp));
      return;
   }
   mShapeInstance->setThreadSequence(mThread, sequence, 0);
   // The span is one less than the number of keys: 21 keys give 20, so firstFrame 5 lies at 0.25
   // and an unset lastFrame at 1.
   mFrameSpan = F32(mShapeInstance->getThreadFrameCount(mThread) - 1);
   // A sequence of one key has no span: every frame lies at position 0 and the pose holds.
   const auto position = [&](S32 frame, F32 unset) {
      if (frame == -1)
         return unset;
      return mFrameSpan > 0 ? std::clamp(F32(frame) / mFrameSpan, 0.0f, 1.0f) : 0.0f;
   };
   mStartPos = position(state->firstFrame, 0.0f);
   mEndPos = mFrameSpan > 0 ? position(state->lastFrame, 1.0f) : 0.0f;
   // A range may run backwards: with a span of 20, frames 15 to 5 give 0.75 to 0.25 and a negative
   // time scale.
   mDirection = mEndPos < mStartPos ? -1.0f : 1.0f;
   mThreadPos = mStartPos;
   // Only the first pass starts at a random place; when the loop comes round, advanceState goes
   // back to mStartPos.
   if (state->loop && state->randomInitialFrame)
      mThreadPos = mStartPos + globalRandom.nextFloat() * (mEndPos - mStartPos);
   mShapeInstance->setThreadPos(mThread, mThreadPos);
   mShapeInstance->setThreadTimeScale(mThread, state->timeScale * mDirection);
}

void StatePropInstance::advanceState(F32 dt)
{
   StatePropState* state = mCurrentState;
   if (!state || mStateEnded)
      return;
   mStateElapsedMs += dt * 1000.0f;
   // A lifeTime of 500 with 100 ms extra ends the state at 600 ms. The clock is not reset when the
   // animation loops, so the limit covers all passes together.
   const bool lifetimePassed = state->lifeTime >= 0 && mStateElapsedMs >= F32(state->lifeTime) + mLifeTimeExtraMs;
   bool rangeDone = false;
   if (mThread)
   {
      if (std::fabs(mEndPos - mStartPos) > MinRangeLength)
         mShapeInstance->advanceAllThreads(dt);
      F32 position = mShapeInstance->getThreadPos(mThread);
      const F32 previous = mThreadPos;
      mThreadPos = position;
      // A thread that passed the end of its sequence came round to its start.
      if ((mDirection > 0 && position < previous) || (mDirection < 0 && position > previous))
      {
         // Going forward, a step from 0.95 to 0.02 means the end was passed. Putting the thread on
         // mEndPos makes the test below see the range as done; otherwise the sequence would just
         // play on.
         mShapeInstance->setThreadPos(mThread, mEndPos);
         mThreadPos = position = mEndPos;
      }
      rangeDone = (mDirection > 0 && position >= mEndPos) || (mDirection < 0 && position <= mEndPos);
      if (rangeDone && state->loop)
      {
         mShapeInstance->setThreadPos(mThread, mStartPos);
         mThreadPos = mStartPos;
         // Each loop counts as a new pass, so the events may fire again.
         mFiredEvents = 0;
         rangeDone = false;
      }
   }
   // Set before finishState, which may clear it again to wait or enter a new state that resets it;
   // setting it afterwards would end that new state at once.
   mStateEnded = lifetimePassed || rangeDone || mCollisionPending;
   if (mStateEnded)
      finishState(rangeDone);
}

void StatePropInstance::finishState(bool rangeDone)
{
   StatePropState* state = mCurrentState;
   if (state->nextStateName)
   {
      // A client waits for the server's state; the server waits until this one went out.
      if (isGhost())
         return;
      if (!mStateSent)
      {
         // Reopens advanceState, which finds the state finished again next frame and retries until
         // mStateSent is set.
         mStateEnded = false;
         return;
      }
      mStateName = state->nextStateName;
      stateNameModified();
      return;
   }
   if (mCollisionPending)
   {
      // Cleared before the change of state, or the new state would end on its first step.
      mCollisionPending = false;
      if (isServerObject())
      {
         mStateName = state->nextStateOnCollision;
         stateNameModified();
      }
      return;
   }
   if (rangeDone && mThread)
   {
      // Held: a forward range at its end, a backwards one back at its start.
      const F32 hold = mDirection > 0 ? mEndPos : mStartPos;
      mShapeInstance->setThreadPos(mThread, hold);
      mThreadPos = hold;
   }
}

// ---- events ----------------------------------------------------------------------------------------------

bool StatePropInstance::isEventDue(U32 slot) const
{
   const StatePropEvent* event = mEventSlots[slot].event;
   // The names are compared as string table pointers, not letter by letter. The last test lets
   // each slot fire once per pass.
   if (!event || !mCurrentState || event->stateName != mCurrentState->name || (mFiredEvents & (1u << slot)))
      return false;
   if (event->triggerTime >= 0 && mStateElapsedMs >= F32(event->triggerTime))
      return true;
   if (event->triggerFrame < 0)
      return false;
   // With a span of 20, triggerFrame 5 is due from position 0.25 on, or from there downwards in a
   // backwards range. Without a thread mDirection is 0 and frame triggers never come due.
   const F32 at = mFrameSpan > 0 ? F32(event->triggerFrame) / mFrameSpan : 0.0f;
   return (mDirection > 0 && mThreadPos >= at) || (mDirection < 0 && mThreadPos <= at);
}

void StatePropInstance::fireEvents(F32 dt)
{
   SimObjectPtr<StatePropInstance> alive(this);
   for (U32 i = 0; i < StateProp::MaxEvents; i++)
   {
      StatePropEventInstance& slot = mEventSlots[i];
      if (!slot.event)
         continue;
      if (isEventDue(i))
      {
         // Marked before firing: the script may change the state, which clears all bits, and a bit
         // set afterwards would block this slot in the new state.
         mFiredEvents |= 1u << i;
         slot.event->fire(slot, this);
         if (alive.isNull())
            return;
         // Firing may also have emptied the slot, which leaves nothing to update.
         if (!slot.event)
            continue;
      }
      // Runs for every filled slot, whatever its state, so effects that outlive their state keep
      // emitting; one fired just now starts this same frame.
      slot.event->update(dt, slot, this);
   }
}

// ---- the frame -------------------------------------------------------------------------------------------------

void StatePropInstance::advanceTime(F32 dt)
{
   // A pause or hiding stops everything here, the remaining lifetime included, so the prop later
   // goes on where it stood.
   if (!isProperlyAdded() || ProcessList::isPaused() || mHidden)
      return;
   if (isServerObject() && mLifeTimeRemaining != 0)
   {
      // A remaining time of 0 means no limit. Since anything up to dt ends the prop here, the
      // subtraction below always leaves more than 0 and cannot turn a limited life into an endless
      // one.
      if (mLifeTimeRemaining <= dt)
      {
         ITickable::queueDeferredDelete(this);
         return;
      }
      mLifeTimeRemaining -= dt;
   }
   SimObjectPtr<StatePropInstance> alive(this);
   advanceState(dt);
   if (alive.isNull())
      return;
   fireEvents(dt);
   if (alive.isNull())
      return;
   followBody(dt);
}

void StatePropInstance::destroyDeferred() { deleteObject(); }
