// ShapeBase's effect states (cloak, fade, damage flash, white-out, the
// invincibility pulse), the collision-callback queue, the impact callbacks
// and the destruction effects.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "console/console.h"
#include "core/chunkedAllocator.h"
#include "game/debris.h"
#include "game/explosion.h"
#include "game/shadow.h"
#include "game/shapeBase.h"
#include "game/shapeBaseText.h"
#include "math/mathUtils.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsShapePart.h"

namespace
{
// Levels per second: 2.0 takes the cloak from 0 to 1 in half a second.
constexpr F32 CloakSpeed = 2.0f;
constexpr F32 MaxDamageFlash = 1.0f;
constexpr F32 MaxWhiteOut = 1.5f;
constexpr F32 InvinciblePeak = 0.3f;
constexpr F32 InvincibleFloor = 0.05f;
constexpr F32 DebrisMaxTilt = 50.0f;
constexpr F32 DebrisMaxSpin = 360.0f;

/// Collision records come from blocks of this size and return to one free
/// list shared by every shape; the blocks live until the program ends.
constexpr S32 CollisionBlockSize = 16376;

// Recycles collision records: a returned record is handed out before the block allocator is asked
// for more, so the memory in use follows the highest number held at one time.
struct CollisionRecords
{
   ChunkedAllocator blocks{CollisionBlockSize};
   ShapeBase::CollisionTimeout* freeList = nullptr;

   // The record is constructed in place whether it is new or reused, and the caller then has to
   // fill in its fields and link it.
   ShapeBase::CollisionTimeout* take()
   {
      ShapeBase::CollisionTimeout* record = freeList;
      if (record)
         freeList = record->next;
      else
         record = static_cast<ShapeBase::CollisionTimeout*>(blocks.alloc(sizeof(ShapeBase::CollisionTimeout)));
      return new (record) ShapeBase::CollisionTimeout;
   }

   // The record's own next field becomes the free-list link, so a caller must unlink the record
   // and read its next before giving it back.
   void give(ShapeBase::CollisionTimeout* record)
   {
      record->next = freeList;
      freeList = record;
   }
};

// The function-local static is built on first use, so it does not depend on the order in which
// other files' globals are set up.
CollisionRecords& collisionRecords()
{
   static CollisionRecords records;
   return records;
}
} // namespace

// ---- flash, white-out, invincibility ------------------------------------------------------------------

void ShapeBase::setDamageFlash(F32 flash) { mDamageFlash = std::clamp(flash, 0.0f, MaxDamageFlash); }

void ShapeBase::setWhiteOut(F32 whiteOut) { mWhiteOut = std::clamp(whiteOut, 0.0f, MaxWhiteOut); }

// Takes a fixed amount off each effect per call, with no time step, so the rate of calls sets how
// fast they fade. The max stops the last step at 0 instead of letting it go negative.
void ShapeBase::tickFlash()
{
   if (mDamageFlash > 0)
      mDamageFlash = std::max(0.0f, mDamageFlash - gCombatTuning.damageFlashDecay);
   if (mWhiteOut > 0)
      mWhiteOut = std::max(0.0f, mWhiteOut - gCombatTuning.whiteOutDecay);
}

// The server half only stores the numbers and marks them for sending; the pulse itself is started
// by the other half, on the client.
void ShapeBase::setInvincibleMode(F32 time, F32 speed)
{
   if (isServerObject())
   {
      mInvincibleTime = time;
      mInvincibleSpeed = speed;
      setMaskBits(InvincibilityMask);
      return;
   }
   mInvincibleTimeLeft = mInvincibleTime = time;
   mInvincibleSpeed = mInvincibleDelta = speed;
   // Starting at 0 with a positive delta makes the first pulse rise; fade 1 gives it the full
   // height.
   mInvincibleEffect = 0;
   mInvincibleFade = 1;
   mInvincibleOn = true;
}

// Moves the effect up and down between the floor and a top that sinks as time runs out. The delta
// is added once per call, while only the remaining time is scaled by dt.
void ShapeBase::updateInvincibleEffect(F32 dt)
{
   if (mInvincibleTimeLeft <= 0)
   {
      mInvincibleEffect = 0;
      mInvincibleOn = false;
      return;
   }
   // With fade 1 the top is 0.35; with half the time left at the last low point it is 0.3 * 0.5 +
   // 0.05 = 0.20. The sign of the delta is tested too, so a value beyond a limit turns round once
   // and not on each call.
   const F32 top = InvinciblePeak * mInvincibleFade + InvincibleFloor;
   if (mInvincibleEffect >= top && mInvincibleDelta > 0)
      mInvincibleDelta = -mInvincibleSpeed;
   else if (mInvincibleEffect <= InvincibleFloor && mInvincibleDelta < 0)
   {
      mInvincibleDelta = mInvincibleSpeed;
      // The fade is renewed only at the bottom of a pulse, so the top stays put while the effect
      // climbs towards it. A total time of 0 would divide by zero and gives fade 0 instead.
      mInvincibleFade = mInvincibleTime != 0 ? mInvincibleTimeLeft / mInvincibleTime : 0.0f;
   }
   mInvincibleEffect += mInvincibleDelta;
   mInvincibleTimeLeft -= dt;
}

// ---- cloak and fade --------------------------------------------------------------------------------

void ShapeBase::setCloakedState(bool cloaked)
{
   // Setting the state it already has marks nothing for sending.
   if (cloaked == mCloaked)
      return;
   if (isServerObject())
      setMaskBits(CloakFadeMask);
   mCloaked = cloaked;
   // Before the object is added there is nothing to animate from, so the level jumps to its end
   // value; afterwards advanceCloak moves it gradually.
   if (!isProperlyAdded())
      mCloakLevel = cloaked ? 1.0f : 0.0f;
}

// Moves the level towards the end that mCloaked selects and stops there; a dt of 0.1 moves it by
// 0.2. Reversing midway continues from the current level.
void ShapeBase::advanceCloak(F32 dt)
{
   mCloakLevel = mCloaked ? std::min(1.0f, mCloakLevel + CloakSpeed * dt)
                          : std::max(0.0f, mCloakLevel - CloakSpeed * dt);
}

void ShapeBase::loadCloakTexture()
{
   if (ShapeBaseData::isLoadableName(mShapeBaseData->cloakTexName))
      mCloakTexture = TextureRef(mShapeBaseData->cloakTexName, TextureType::Bitmap);
}

// Restarts the fade from its first value even if another is running. Negative times count as 0.
// The delay matters to tickFade alone; advanceFade measures the fade time only.
void ShapeBase::startFade(F32 timeSeconds, F32 delaySeconds, bool fadeOut)
{
   mFadeTime = std::max(0.0f, timeSeconds);
   mFadeDelay = std::max(0.0f, delaySeconds);
   mFadeOut = fadeOut;
   mFading = true;
   mFadeElapsed = 0;
   mFadeValue = fadeOut ? 1.0f : 0.0f;
   setMaskBits(CloakFadeMask);
}

// Sets the exact end value, since the last step seldom lands on it.
void ShapeBase::endFade()
{
   mFading = false;
   mFadeValue = mFadeOut ? 0.0f : 1.0f;
}

// Counts delay and fade together in whole ticks and leaves mFadeValue alone until the end. It
// shares mFadeElapsed with advanceFade, so driving one object with both would count the time
// twice.
void ShapeBase::tickFade()
{
   if (!mFading)
      return;
   const bool delayed = mFadeElapsed < mFadeDelay;
   mFadeElapsed += TickSeconds;
   // True on the single tick that crosses the delay, so the fade is marked again when it really
   // begins. With a delay of 0 startFade's own mark is enough. For a delay of 1 s and a fade of 2
   // s this happens at 1 s, and the end comes just after 3 s.
   if (delayed && mFadeElapsed >= mFadeDelay)
      setMaskBits(CloakFadeMask);
   if (mFadeElapsed > mFadeDelay + mFadeTime)
      endFade();
}

void ShapeBase::advanceFade(F32 dt)
{
   if (!mFading)
      return;
   mFadeElapsed += dt;
   // A fade time of 0 (or a strange one from the wire) ends the fade at once.
   if (!(mFadeTime > 0) || mFadeElapsed > mFadeTime)
   {
      endFade();
      return;
   }
   // Half a second into a 2 s fade, progress is 0.25: fading out gives 0.75, fading in gives 0.25.
   const F32 progress = mFadeElapsed / mFadeTime;
   mFadeValue = mFadeOut ? 1.0f - progress : progress;
}

// ---- the collision queue --------------------------------------------------------------------------

void ShapeBase::queueCollision(SceneObject* object, const Point3F& vector)
{
   // Keeps at most one record per object id. While that record is live a repeated contact is
   // dropped, so touching objects are not reported again on each step.
   const U32 now = Sim::getCurrentTime();
   const U32 id = object->getId();
   CollisionRecords& records = collisionRecords();
   // link is the address of the pointer that leads to record, so removal is the same at the head
   // of the list and in the middle.
   for (CollisionTimeout **link = &mTimeoutList, *record = *link; record; record = *link)
   {
      if (record->objectNumber == id)
      {
         // An expired record of the same object is renewed in place and counts as a new collision;
         // one that expires exactly now is still live.
         if (record->expireTime < now)
         {
            record->expireTime = now + CollisionTimeoutMs;
            record->object = object;
            record->vector = vector;
         }
         return;
      }
      // Other expired records are cleared on the way, as far as the walk gets before it finds a
      // match.
      if (record->expireTime < now)
      {
         *link = record->next;
         records.give(record);
         continue;
      }
      link = &record->next;
   }
   CollisionTimeout* record = records.take();
   record->object = object;
   record->objectNumber = id;
   record->expireTime = now + CollisionTimeoutMs;
   record->vector = vector;
   // New records go in front, so a notifyCollisions walk that is already further on does not run
   // into them.
   record->next = mTimeoutList;
   mTimeoutList = record;
}

void ShapeBase::notifyCollisions()
{
   // queueCollision stamps records with this same sum, so equality picks out those queued at the
   // present time. The simulation time must therefore not advance between queueing and notifying.
   const U32 queuedNow = Sim::getCurrentTime() + CollisionTimeoutMs;
   // A guarded pointer, which reads null once the object is deleted; this itself cannot be tested
   // after a callback.
   SimObjectPtr<ShapeBase> self = this;
   for (CollisionTimeout* record = mTimeoutList; record;)
   {
      // An object deleted since it was queued is skipped, never touched.
      if (record->expireTime != queuedNow || !record->object ||
          Sim::findObject(record->objectNumber) != record->object)
      {
         record = record->next;
         continue;
      }
      // The object and vector are copied out because a callback may free the record.
      SimObjectPtr<SceneObject> other = record->object;
      const Point3F vector = record->vector;
      // Clearing the object stops a second report of this contact, while the id and expiry time
      // stay and go on blocking a new one in queueCollision.
      record->object = nullptr;
      // Remember where the walk goes on: a callback may delete this object
      // (and with it the list) or change the list.
      const U32 otherId = record->objectNumber;
      onCollision(other, vector);
      if (self.isNull())
         return;
      // If the first callback deleted the other object, the guarded pointer is null, the cast
      // gives null and the second callback is left out.
      if (ShapeBase* shape = dynamic_cast<ShapeBase*>(static_cast<SceneObject*>(other)))
      {
         shape->onCollision(this, vector);
         if (self.isNull())
            return;
      }
      // The record may have been freed meanwhile: find the place again.
      record = mTimeoutList;
      while (record && record->objectNumber != otherId)
         record = record->next;
      if (record)
         record = record->next;
   }
}

// Expired records that have not been cleared yet are found as well, so a caller who cares must
// compare expireTime. The pointer holds only until the record is given back.
const ShapeBase::CollisionTimeout* ShapeBase::findCollision(U32 objectId) const
{
   for (const CollisionTimeout* record = mTimeoutList; record; record = record->next)
      if (record->objectNumber == objectId)
         return record;
   return nullptr;
}

// Hands the whole list back to the shared free list; next is read first because give() overwrites
// it.
void ShapeBase::freeCollisions()
{
   CollisionRecords& records = collisionRecords();
   while (CollisionTimeout* record = mTimeoutList)
   {
      mTimeoutList = record->next;
      records.give(record);
   }
}

// ---- impacts --------------------------------------------------------------------------------------

void ShapeBase::onImpact(SceneObject* object, const Point3F& velocity)
{
   // Scripts receive the object's id, or "0" for an impact without an object, then the velocity
   // and its length as text.
   scriptCallback("onImpact", object ? object->getIdString() : "0", ShapeBaseText::Vector(velocity),
                  ShapeBaseText::Float(velocity.len()));
}

void ShapeBase::onImpactNoObject(const Point3F& velocity) { onImpact(nullptr, velocity); }

// ---- destruction ------------------------------------------------------------------------------------

void ShapeBase::explode()
{
   // The blast starts at the middle of the bounding box, not at the object's origin: a box from
   // (-1,-1,0) to (1,1,2) at position (10,0,0) gives (10,0,1).
   const Box3F& box = getObjBox();
   const Point3F centre = getPosition() + (box.min + box.max) * 0.5f;
   Matrix4F transform = getTransform();
   transform.setPosition(centre);

   if (ExplosionData* data = mShapeBaseData->explosion)
   {
      Explosion* explosion = new Explosion;
      explosion->setDataBlock(data);
      explosion->setTransform(transform);
      explosion->setInitialState(centre, mDamageDirection, 1.0f);
      // An explosion that fails to register is still owned here and has to be deleted.
      if (!explosion->registerObject())
      {
         Con::errorf("ShapeBase(%s)::explode: couldn't register explosion", mShapeBaseData->getName());
         delete explosion;
      }
   }
   if (TSShape* debrisShape = mShapeBaseData->debrisShape)
      breakIntoDebris(debrisShape, centre, transform);
   // Both the explosion and the debris read the damage direction, so it goes back to straight up
   // only after them.
   mDamageDirection = {0, 0, 1};
}

// Splits one shape instance into parts and launches each as its own debris object. The parts share
// the instance, which is why its use count decides who deletes it.
void ShapeBase::breakIntoDebris(TSShape* debrisShape, const Point3F& centre, const Matrix4F& transform)
{
   TSShapeInstance* instance = new TSShapeInstance(debrisShape, true);
   std::vector<TSShapePart*> parts;
   instance->splitIntoParts(0, parts);
   DebrisData* data = mShapeBaseData->getDebrisData();
   for (TSShapePart* part : parts)
   {
      // Each piece leaves in its own random direction, tilted up to 50 degrees from the damage
      // direction and turned by any angle around it.
      const Point3F direction = randomizeDirection(mDamageDirection, 0, DebrisMaxTilt, 0, DebrisMaxSpin);
      Debris* debris = new Debris(part);
      debris->launch(centre, direction);
      debris->setDataBlock(data);
      debris->setTransform(transform);
      if (!debris->registerObject())
      {
         Con::warnf("Could not register debris for class: %s", mShapeBaseData->getName());
         delete debris;
      }
   }
   // The last piece of debris deletes the instance; without any it goes now.
   if (instance->getUseCount() == 0)
      delete instance;
}

// ---- script methods ---------------------------------------------------------------------------------

ConsoleMethod(ShapeBase, canCloak, bool, 2, 2, "") { return true; }

ConsoleMethod(ShapeBase, setCloaked, void, 3, 3, "")
{
   // On a client object the call does nothing; the cloak state is set on the server.
   if (object->isServerObject())
      object->setCloakedState(dAtob(argv[2]));
}

ConsoleMethod(ShapeBase, isCloaked, bool, 2, 2, "") { return object->getCloakedState(); }

ConsoleMethod(ShapeBase, setDamageFlash, void, 3, 3, "")
{
   if (object->isServerObject())
      object->setDamageFlash(F32(dAtof(argv[2])));
}

ConsoleMethod(ShapeBase, getDamageFlash, F32, 2, 2, "") { return object->getDamageFlash(); }

ConsoleMethod(ShapeBase, setWhiteOut, void, 3, 3, "")
{
   if (object->isServerObject())
      object->setWhiteOut(F32(dAtof(argv[2])));
}

ConsoleMethod(ShapeBase, getWhiteOut, F32, 2, 2, "") { return object->getWhiteOut(); }

ConsoleMethod(ShapeBase, setInvincibleMode, void, 4, 4, "")
{
   // No server test here: setInvincibleMode itself chooses between storing for sending and
   // starting the pulse.
   object->setInvincibleMode(F32(dAtof(argv[2])), F32(dAtof(argv[3])));
}

ConsoleMethod(ShapeBase, startFade, void, 5, 5, "")
{
   // Scripts pass whole milliseconds: 1500 becomes 1.5 seconds.
   object->startFade(F32(dAtoi(argv[2])) * 0.001f, F32(dAtoi(argv[3])) * 0.001f, dAtob(argv[4]));
}

ConsoleMethod(ShapeBase, setDamageVector, void, 3, 3, "")
{
   Point3F direction = ShapeBaseText::scanVector(argv[2]);
   const F32 length = direction.len();
   // A zero vector has no direction and would divide by zero, so it is passed on unchanged.
   if (length > 0)
      direction = direction * (1.0f / length);
   object->setDamageDirection(direction);
}

ConsoleFunction(setShadowDetailLevel, void, 2, 2, "")
{
   const F32 level = std::clamp(F32(dAtof(argv[1])), 0.0f, 1.0f);
   // Changes under 0.001 are ignored, so setting the same level again costs nothing: from 0.5, a
   // request for 0.5004 is dropped and one for 0.502 goes through.
   if (std::fabs(level - Shadow::getDetailLevel()) >= 0.001f)
      Shadow::setDetailLevel(level);
}
