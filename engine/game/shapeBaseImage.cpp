// The four image slots of a ShapeBase: mounting and unmounting, the state
// machine that the server drives and its clients follow, the slot inputs
// (trigger, ammo, loaded, wet) and the image script methods.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "game/particleEmitter.h"
#include "game/shapeBase.h"
#include "game/shapeBaseImage.h"
#include "game/shapeBaseText.h"
#include "net/netStringTable.h"
#include "platform/platformWindow.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

using ShapeBaseText::Int;

namespace
{
using StateData = ShapeBaseImageData::StateData;

/// Every slot has an image and the state index is one of the table's.
bool validState(U32 state) { return state < ShapeBaseImageData::MaxStates; }

// Handle 0 stands for no string. Each reference added here needs one releaseString to balance it.
void addStringRef(U32 handle)
{
   if (handle)
      if (NetStringTable* table = NetStringTable::get())
         table->incStringRef(handle);
}

// Also zeroes the caller's variable, so a second release of the same variable does nothing.
void releaseString(U32& handle)
{
   if (handle)
      if (NetStringTable* table = NetStringTable::get())
         table->removeString(handle);
   handle = 0;
}

/// handle takes value with a reference of its own.
void storeString(U32& handle, U32 value)
{
   // The new reference is taken before the old one is dropped; when both are the same string, its
   // count never touches zero in between.
   addStringRef(value);
   releaseString(handle);
   handle = value;
}
} // namespace

// ---- mounting -------------------------------------------------------------------------------------

void ShapeBase::markImage(U32 slot)
{
   // One bit per slot, so slot 2 sets the value 4; the object-wide mask bit then announces that
   // some slot has changed.
   mImageDirtyMask |= 1u << slot;
   setMaskBits(ImageSlotsMask);
}

// The one place where a slot gets or loses its image. It ends in one of four ways: only the skin
// changes, the change is put off, the slot is emptied, or the old image is torn down and the new
// one is built and put into state 0.
void ShapeBase::assignImage(U32 slot, ShapeBaseImageData* image, U32 skinTag, bool loaded, bool ammo,
                            bool triggerDown, bool target)
{
   if (slot >= MaxMountedImages)
      return;
   MountedImage& record = mMountedImages[slot];
   if (image == record.dataBlock)
   {
      // Asking for the image already mounted cancels a swap that was waiting.
      record.hasPendingImage = false;
      if (skinTag != record.skinNameHandle)
      {
         storeString(record.skinNameHandle, skinTag);
         if (isServerObject())
            markImage(slot);
         else if (record.shapeInstance)
            record.shapeInstance->applySkin(skinTag);
      }
      return;
   }
   // A state that forbids image changes keeps the old image until a state allows them.
   if (isServerObject() && image && record.dataBlock && record.state && !record.state->allowImageChange)
   {
      // Only the latest request is kept; enterImageState carries it out. Unmounting (a null image)
      // is not put off, and the ammo, trigger and target arguments are not remembered.
      record.nextImage = image;
      record.hasPendingImage = true;
      storeString(record.nextSkinNameHandle, skinTag);
      record.nextLoaded = loaded;
      return;
   }
   markImage(slot);
   // The script runs before the slot is reset, so it still finds the old image mounted.
   if (record.dataBlock && isServerObject())
      Con::executef(record.dataBlock, 3, "onUnmount", Int{S32(getId())}.text, Int{S32(slot)}.text);
   resetImageSlot(slot);
   if (mShapeBaseData)
      setNodeStationary(mShapeBaseData->getMountPointNode(S32(slot)), false);
   if (!image)
      return;

   record.dataBlock = image;
   // The rule that a slot with a dataBlock also has a state starts here; isImageFiring,
   // getImageState and updateImageState follow the state pointer without testing it.
   record.state = &image->state[0];
   storeString(record.skinNameHandle, skinTag);
   if (TSShape* shape = image->getShape())
   {
      record.shapeInstance = new TSShapeInstance(shape, isGhost());
      if (isGhost())
      {
         // The instance gets a material list of its own first, so that the skin does not show on
         // other instances of the same shape.
         record.shapeInstance->makeMaterialListUnique();
         record.shapeInstance->applySkin(skinTag);
      }
   }
   record.loaded = loaded;
   record.ammo = ammo;
   record.triggerDown = triggerDown;
   record.target = target;
   record.ambientThread = record.animThread = record.flashThread = record.spinThread = nullptr;
   // Animation threads are made for ghosts only. On the server they stay null, and the animation
   // and spin code tests for that.
   if (isGhost() && record.shapeInstance)
   {
      TSShapeInstance* instance = record.shapeInstance;
      if (image->isAnimated)
      {
         record.animThread = instance->createThread();
         // Time scale 0 holds the thread still until a state starts a sequence; the ambient and
         // spin threads below run at scale 1 from the start.
         instance->setThreadTimeScale(record.animThread, 0);
      }
      if (image->hasFlash)
      {
         record.flashThread = instance->createThread();
         instance->setThreadTimeScale(record.flashThread, 0);
      }
      if (image->ambientSequence != -1)
      {
         record.ambientThread = instance->createThread();
         instance->setThreadTimeScale(record.ambientThread, 1);
         instance->setThreadSequence(record.ambientThread, image->ambientSequence, 0);
      }
      if (image->spinSequence != -1)
      {
         record.spinThread = instance->createThread();
         instance->setThreadTimeScale(record.spinThread, 1);
         instance->setThreadSequence(record.spinThread, image->spinSequence, 0);
      }
   }
   // The state pointer already names state 0, so without force this would count as a repeat and
   // skip most of the entry work. Force also lets a ghost enter state 0 when that is the fire
   // state.
   setImageState(slot, 0, true);
   updateMass();
   // The state machine's scripts may have changed the slot already.
   if (isServerObject() && record.dataBlock == image)
      Con::executef(image, 3, "onMount", Int{S32(getId())}.text, Int{S32(slot)}.text);
}

// Empties the slot and gives back what it owns: shape instance, emitters and both skin strings.
// The fire count is left as it is, so counting carries on across images.
void ShapeBase::resetImageSlot(U32 slot)
{
   MountedImage& record = mMountedImages[slot];
   delete record.shapeInstance;
   record.shapeInstance = nullptr;
   record.ambientThread = record.animThread = record.flashThread = record.spinThread = nullptr;
   releaseImageEmitters(record);
   record.dataBlock = nullptr;
   record.nextImage = nullptr;
   record.hasPendingImage = false;
   releaseString(record.skinNameHandle);
   releaseString(record.nextSkinNameHandle);
   record.state = nullptr;
   record.delayTime = 0;
   // Below zero means no fade is running; updateImageState counts only values above -1.
   record.billboardFade = -1.0f;
   record.ammo = record.triggerDown = record.loaded = false;
   updateMass();
}

// Returns true for any valid slot, including when assignImage has only queued the image, so true
// does not prove that it is mounted yet.
bool ShapeBase::mountImage(ShapeBaseImageData* image, U32 slot, bool loaded, U32 skinTag)
{
   if (slot >= MaxMountedImages)
      return false;
   MountedImage& record = mMountedImages[slot];
   // Same image and same skin: nothing to rebuild, but a waiting swap is dropped.
   if (record.dataBlock == image && record.skinNameHandle == skinTag)
      record.hasPendingImage = false;
   else
   {
      assignImage(slot, image, skinTag, loaded, false, false, false);
      if (image && image->hasLight())
         joinLightSet();
   }
   return true;
}

// Returns false when the slot is out of range or already empty.
bool ShapeBase::unmountImage(U32 slot)
{
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock)
      return false;
   assignImage(slot, nullptr, 0, true, false, false, false);
   // The object leaves the light set only when no remaining slot has an image with a light.
   if (!hasImageLight())
      if (SimSet* lights = Sim::getLightSet())
         lights->removeObject(this);
   return true;
}

bool ShapeBase::hasImageLight() const
{
   for (const MountedImage& image : mMountedImages)
      if (image.dataBlock && image.dataBlock->hasLight())
         return true;
   return false;
}

void ShapeBase::joinLightSet()
{
   if (SimSet* lights = Sim::getLightSet())
      lights->addObject(this);
}

// Summed afresh from the data blocks rather than adjusted, so repeated mounting cannot make it
// drift. A shape of mass 9 with an image of mass 1 gives 10 and an inverse of 0.1; a total of 0
// gives an inverse of 0.
void ShapeBase::updateMass()
{
   mMass = mShapeBaseData ? mShapeBaseData->mass : 1.0f;
   for (const MountedImage& image : mMountedImages)
      if (image.dataBlock)
         mMass += image.dataBlock->mass;
   mOneOverMass = mMass != 0 ? 1.0f / mMass : 0.0f;
}

// ---- queries ---------------------------------------------------------------------------------------

ShapeBaseImageData* ShapeBase::getPendingImage(U32 slot) const
{
   // nextImage may hold an old value after a cancelled swap, so the flag decides, not the pointer.
   return slot < MaxMountedImages && mMountedImages[slot].hasPendingImage ? mMountedImages[slot].nextImage : nullptr;
}

bool ShapeBase::isImageFiring(U32 slot) const
{
   return slot < MaxMountedImages && mMountedImages[slot].dataBlock && mMountedImages[slot].state->fire;
}

bool ShapeBase::isImageMounted(const ShapeBaseImageData* image) const { return getMountSlot(image) >= 0; }

// The lowest slot wins when the same image is mounted twice; a null image gives -1 instead of
// matching an empty slot.
S32 ShapeBase::getMountSlot(const ShapeBaseImageData* image) const
{
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
      if (image && mMountedImages[slot].dataBlock == image)
         return S32(slot);
   return -1;
}

// The handle comes with a reference of its own, which the caller must release.
U32 ShapeBase::getImageSkinTag(U32 slot) const
{
   const U32 handle = slot < MaxMountedImages && mMountedImages[slot].dataBlock ? mMountedImages[slot].skinNameHandle : 0;
   addStringRef(handle);
   return handle;
}

const char* ShapeBase::getImageState(U32 slot) const
{
   // An empty slot, or a state without a name, answers "" rather than no text.
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock || !mMountedImages[slot].state->name)
      return "";
   return mMountedImages[slot].state->name;
}

// Answers false on a client, whatever the slot holds.
bool ShapeBase::getImageTriggerState(U32 slot) const
{
   return isServerObject() && slot < MaxMountedImages && mMountedImages[slot].dataBlock &&
          mMountedImages[slot].triggerDown;
}

void ShapeBase::setImageTriggerState(U32 slot, bool trigger)
{
   if (!isServerObject() || slot >= MaxMountedImages || !mMountedImages[slot].dataBlock)
      return;
   MountedImage& image = mMountedImages[slot];
   if (image.triggerDown == trigger)
      return;
   image.triggerDown = trigger;
   markImage(slot);
   // Reacts to the trigger within this call. A step of 0 leaves the timer where it is, so a state
   // that waits for its timeout still waits.
   updateImageState(slot, 0);
}

bool ShapeBase::getImageAmmoState(U32 slot) const
{
   return slot < MaxMountedImages && mMountedImages[slot].dataBlock && mMountedImages[slot].ammo;
}

void ShapeBase::setImageAmmoState(U32 slot, bool ammo)
{
   // Images that use energy get their ammo flag from the energy level in updateImageState, so
   // setting it by hand is ignored.
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock || mMountedImages[slot].dataBlock->usesEnergy)
      return;
   MountedImage& image = mMountedImages[slot];
   if (image.ammo != ammo)
   {
      markImage(slot);
      image.ammo = ammo;
   }
}

bool ShapeBase::getImageLoadedState(U32 slot) const
{
   return slot < MaxMountedImages && mMountedImages[slot].dataBlock && mMountedImages[slot].loaded;
}

void ShapeBase::setImageLoadedState(U32 slot, bool loaded)
{
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock || mMountedImages[slot].loaded == loaded)
      return;
   // Only the flag changes here, unlike the trigger; the state machine looks at it on its next
   // update.
   markImage(slot);
   mMountedImages[slot].loaded = loaded;
}

bool ShapeBase::getImageWetState(U32 slot) const
{
   return slot < MaxMountedImages && mMountedImages[slot].dataBlock && mMountedImages[slot].wet;
}

void ShapeBase::setImageWetState(U32 slot, bool wet)
{
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock || mMountedImages[slot].wet == wet)
      return;
   markImage(slot);
   mMountedImages[slot].wet = wet;
}

S32 ShapeBase::getImageFireState(U32 slot) const
{
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock)
      return 0;
   // A table without a fire state has a negative index, which is reported as 0.
   return std::max(mMountedImages[slot].dataBlock->fireState, 0);
}

// Tells whether pulling the trigger could lead to a firing state. It searches the transitions that
// the present inputs allow, as if the trigger were down, without changing the slot. The depth
// limit ends the search in tables whose states form a loop.
bool ShapeBase::isImageReady(U32 slot, S32 stateIndex, U32 depth) const
{
   if (depth > 5 || slot >= MaxMountedImages || !mMountedImages[slot].dataBlock)
      return false;
   const MountedImage& image = mMountedImages[slot];
   // -1 means the slot's current state; other indices are wrapped into the table.
   const StateData& s = stateIndex == -1 ? *image.state : image.dataBlock->state[U32(stateIndex) % ShapeBaseImageData::MaxStates];
   if (s.fire)
      return true;
   const auto& t = s.transition;
   // A state may ask to be treated as loaded here, so that an image in the middle of reloading can
   // still count as ready.
   const S32 next[] = {s.ignoreLoadedForReady ? t.loaded[1] : t.loaded[image.loaded],
                       t.ammo[image.ammo],
                       t.target[image.target],
                       t.wet[image.wet],
                       t.trigger[1],
                       t.timeout};
   for (S32 state : next)
      if (state != -1 && isImageReady(slot, state, depth + 1))
         return true;
   return false;
}

// ---- the state machine -------------------------------------------------------------------------------

S32 ShapeBase::inputTransition(const MountedImage& image, const StateData& s)
{
   const auto& t = s.transition;
   for (S32 next : {t.loaded[image.loaded], t.ammo[image.ammo], t.target[image.target], t.wet[image.wet],
                    t.trigger[image.triggerDown]})
      if (next != -1)
         return next;
   return -1;
}

void ShapeBase::setImageState(U32 slot, U32 newState, bool force)
{
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock || !validState(newState))
      return;
   // Immediate transitions are followed here rather than by recursion, so a
   // table whose transitions loop stops after as many hops as it has states.
   ShapeBaseImageData* image = mMountedImages[slot].dataBlock;
   S32 next = enterImageState(slot, newState, force);
   for (U32 hops = 0; next != -1; hops++)
   {
      // A script or recoil may have mounted another image, and next is an index into the old
      // image's table.
      if (mMountedImages[slot].dataBlock != image)
         return;
      if (hops == ShapeBaseImageData::MaxStates)
      {
         Con::errorf("ShapeBaseImageData: the states of image \"%s\" pass on to each other without end; "
                     "stopped in state %d",
                     image->getName() ? image->getName() : "", next);
         return;
      }
      // Only the first entry may be forced; the states passed on to follow the normal rules,
      // including the one that keeps ghosts out of the fire state.
      next = enterImageState(slot, U32(next), false);
   }
}

// Does the work of one state entry and returns the state to pass on to at once, or -1 when the
// slot stays put or something else has taken it over. Recoil, scripts and mounting can change the
// slot in the middle, so the image is compared again after them.
S32 ShapeBase::enterImageState(U32 slot, U32 newState, bool force)
{
   MountedImage& image = mMountedImages[slot];
   ShapeBaseImageData* data = image.dataBlock;
   StateData& s = data->state[newState];
   const bool fireState = S32(newState) == data->fireState;

   // Clients enter the fire state only when the server's fire count says so.
   if (isGhost() && !force && fireState && image.state != &s)
      return -1;
   // Stands before the test for a repeated state, so a state that re-enters itself ejects a casing
   // each time.
   if (isGhost() && s.ejectShell)
      ejectImageCasing(slot);
   if (isServerObject() && fireState && mShapeInstance)
      mShapeInstance->animateCurrentDetail();

   TSShapeInstance* instance = image.shapeInstance;
   // Re-entering the current state restarts its timer and runs its script again, but does not look
   // at the inputs or raise the fire count.
   if (!force && image.state == &s)
   {
      image.delayTime = s.timeoutValue;
      if (isServerObject())
         imageStateScript(slot, s);
      // The script may have swapped the image, in which case instance no longer belongs to this
      // slot. For a muzzle flash a new random frame is picked and the flash starts over.
      if (image.dataBlock == data && image.animThread && s.sequence != -1 && s.flashSequence)
      {
         instance->setThreadPos(image.animThread, Platform::getRandom());
         instance->setThreadTimeScale(image.animThread, 0);
         if (image.flashThread)
            instance->setThreadPos(image.flashThread, 0);
      }
      return -1;
   }

   // Kept before they are overwritten, because applyStateSpin needs to know how far the previous
   // spin had come.
   const S32 oldSpin = image.state ? image.state->spin : ShapeBaseImageData::IgnoreSpin;
   const F32 oldDelay = image.delayTime;
   // Must be set before the pending swap: assignImage looks at this state's allowImageChange and
   // would otherwise put the swap off again.
   image.state = &s;
   if (image.hasPendingImage && s.allowImageChange)
   {
      const U32 skin = image.nextSkinNameHandle;
      // assignImage resets the slot and with it drops the pending skin's reference, so the string
      // is kept alive from here until the new image holds its own.
      addStringRef(skin);
      assignImage(slot, image.nextImage, skin, image.nextLoaded, false, false, false);
      U32 held = skin;
      releaseString(held);
      return -1;
   }
   if (instance)
   {
      // Cyclic sequences are stopped and rewound; one that plays once keeps the pose it ended in.
      for (TSAnimThread* thread : {image.animThread, image.flashThread})
         if (thread && thread->sequence && thread->isCyclic())
         {
            instance->setThreadPos(thread, 0);
            instance->setThreadTimeScale(thread, 0);
         }
   }
   // A state whose exit already applies is only passed through: its timer, recoil, animation and
   // script are skipped. For example, if loaded[0] is 3 and the image is not loaded, the slot goes
   // straight on to state 3.
   const S32 immediate = inputTransition(image, s);
   if (immediate != -1)
      return immediate;

   image.delayTime = s.timeoutValue;
   // Done after the inputs were read, so a loaded flag set by this state can cause a transition
   // only at a later update. IgnoreLoaded keeps the flag as it was.
   if (s.loaded != ShapeBaseImageData::IgnoreLoaded)
      image.loaded = s.loaded == ShapeBaseImageData::Loaded;
   if (isServerObject() && fireState)
   {
      markImage(slot);
      // The count wraps within three bits, 7 being followed by 0, so it tells that a shot was
      // fired and not how many there were in all.
      image.fireCount = U8((image.fireCount + 1) & 7);
   }
   if (s.recoil != ShapeBaseImageData::NoRecoil)
   {
      onImageRecoil(slot, s.recoil);
      if (image.dataBlock != data)
         return -1;
   }
   playStateAnimation(image, s);
   if (isGhost())
   {
      if (s.emitter)
         startImageEmitter(image, s);
      if (s.fire && data->bulletHitDecalName && data->bulletHitDecalName[0])
         fireBulletHit(slot);
      if (s.billboardTexture)
         image.billboardFade = data->stateBillboardColorFade[newState];
   }
   // Comes after the timer is set, because it may shorten it, and before the timer is tested for 0
   // below.
   applyStateSpin(image, s, oldSpin, oldDelay);
   if (isServerObject())
   {
      imageStateScript(slot, s);
      // If the script changed the image or the state, that nested call has already settled the
      // slot, and this entry must not pass on from a state that was left.
      if (image.dataBlock != data || image.state != &s)
         return -1;
   }
   // A state without a duration follows its timeout exit now instead of waiting for the next
   // update.
   if (image.delayTime == 0 && s.transition.timeout != -1)
      return s.transition.timeout;
   return -1;
}

// The data block names the function; it is called on the image's data block with the object's id
// and the slot.
void ShapeBase::imageStateScript(U32 slot, const StateData& s)
{
   if (s.script && s.script[0])
      Con::executef(mMountedImages[slot].dataBlock, 3, s.script, Int{S32(getId())}.text, Int{S32(slot)}.text);
}

void ShapeBase::playStateAnimation(MountedImage& image, const StateData& s)
{
   TSShapeInstance* instance = image.shapeInstance;
   if (!image.animThread || s.sequence == -1)
      return;
   // A backward state starts at the end of the sequence (position 1) and runs with a negative time
   // scale.
   instance->setThreadSequence(image.animThread, s.sequence, s.direction ? 0.0f : 1.0f);
   const F32 duration = instance->getThreadDuration(image.animThread);
   // Fits the sequence into the state's time: a 1 s sequence in a state of 0.5 s plays at scale 2.
   // A timeout of 0 would divide by zero and plays at normal speed.
   const F32 scale = s.scaleAnimation && s.timeoutValue != 0 ? duration / s.timeoutValue : 1.0f;
   if (!s.flashSequence)
   {
      instance->setThreadTimeScale(image.animThread, s.direction ? scale : -scale);
      return;
   }
   // A muzzle flash: the sequence shows a random frame, its "_vis" sequence plays.
   instance->setThreadPos(image.animThread, Platform::getRandom());
   instance->setThreadTimeScale(image.animThread, 0);
   if (image.flashThread)
   {
      instance->setThreadSequence(image.flashThread, s.sequenceVis, 0);
      instance->setThreadTimeScale(image.flashThread, scale);
   }
}

// Sets the spin speed on entry to a state. SpinUp and SpinDown set none here, since
// updateImageState derives theirs from the timer. Example with 1 s timeouts: a spin-up left with
// 0.75 s to go has reached speed 0.25; the spin-down gets 1 * (1 - 0.75) = 0.25 s and so also
// begins at 0.25, without a jump.
void ShapeBase::applyStateSpin(MountedImage& image, const StateData& s, S32 oldSpin, F32 oldDelay)
{
   if (!image.spinThread)
      return;
   TSShapeInstance* instance = image.shapeInstance;
   switch (s.spin)
   {
   case ShapeBaseImageData::IgnoreSpin:
      instance->setThreadTimeScale(image.spinThread, instance->getThreadTimeScale(image.spinThread));
      break;
   case ShapeBaseImageData::NoSpin:
      instance->setThreadTimeScale(image.spinThread, 0);
      break;
   case ShapeBaseImageData::SpinUp:
   case ShapeBaseImageData::SpinDown:
      // Turning round midway takes only the part of the time the spin has left.
      if (s.timeoutValue > 0 && oldSpin == (s.spin == ShapeBaseImageData::SpinUp ? ShapeBaseImageData::SpinDown
                                                                                  : ShapeBaseImageData::SpinUp))
         image.delayTime *= 1.0f - oldDelay / s.timeoutValue;
      break;
   case ShapeBaseImageData::FullSpin:
      instance->setThreadTimeScale(image.spinThread, 1);
      break;
   default:
      break;
   }
}

// One step of a slot: timer, energy and ammo first, then at most one call for a transition, then
// the spin. Ammo comes before the transitions so that running out of energy takes effect in the
// same step.
void ShapeBase::updateImageState(U32 slot, F32 dt)
{
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock)
      return;
   MountedImage& image = mMountedImages[slot];
   ShapeBaseImageData* data = image.dataBlock;
   const StateData& s = *image.state;
   image.delayTime -= dt;
   if (data->usesEnergy)
   {
      const F32 energy = std::max(getEnergyLevel() - s.energyDrain * dt, 0.0f);
      setEnergyLevel(energy);
      if (isServerObject())
      {
         // The test is strict: energy exactly at the minimum counts as no ammo. Only the server
         // decides this, and the slot is marked when the answer changes.
         const bool ammo = energy > data->minEnergy;
         if (ammo != image.ammo)
         {
            markImage(slot);
            image.ammo = ammo;
         }
      }
   }
   // -1 means no fade; once one runs it stops at 0 and does not fall back to -1.
   if (isGhost() && image.billboardFade > -1.0f)
      image.billboardFade = std::clamp(image.billboardFade - dt, 0.0f, 20000.0f);
   // A state that waits for its timeout ignores the inputs until the timer runs out. When both an
   // input and the timeout offer an exit, the input wins.
   if (image.delayTime <= 0 || !s.waitForTimeout)
   {
      S32 next = inputTransition(image, s);
      if (next == -1 && image.delayTime <= 0)
         next = s.transition.timeout;
      if (next != -1)
      {
         setImageState(slot, U32(next), false);
         // The slot may now hold another state or image, so s and data must not be used any
         // further.
         return;
      }
   }
   // The speed follows the timer. With a 2 s timeout and 0.5 s left, spinning up gives 0.75 and
   // spinning down gives 0.25.
   if (image.spinThread && s.timeoutValue != 0)
   {
      TSShapeInstance* instance = image.shapeInstance;
      if (s.spin == ShapeBaseImageData::SpinUp)
         instance->setThreadTimeScale(image.spinThread, 1.0f - image.delayTime / s.timeoutValue);
      else if (s.spin == ShapeBaseImageData::SpinDown)
         instance->setThreadTimeScale(image.spinThread, image.delayTime / s.timeoutValue);
   }
}

// Only moves threads and emitters on by dt; choosing sequences and speeds is left to the state
// machine, so the two can be called at different rates.
void ShapeBase::updateImageAnimation(U32 slot, F32 dt)
{
   if (slot >= MaxMountedImages || !mMountedImages[slot].dataBlock)
      return;
   MountedImage& image = mMountedImages[slot];
   if (TSShapeInstance* instance = image.shapeInstance)
      for (TSAnimThread* thread : {image.ambientThread, image.animThread, image.spinThread, image.flashThread})
         if (thread)
            instance->advanceThread(thread, dt);
   advanceImageEmitters(slot, dt);
}

// ---- script methods ----------------------------------------------------------------------------------

namespace
{
/// A script slot read unsigned: negative numbers are out of range.
U32 slotArg(const char* text)
{
   // -1 becomes the largest unsigned number, which fails the same upper-bound test that catches
   // slots that are too high.
   const S32 value = dAtoi(text);
   return value >= 0 ? U32(value) : 0xFFFFFFFFu;
}

ShapeBaseImageData* findImage(const char* name)
{
   // An object of another class gives null, so callers need to test only the pointer.
   return dynamic_cast<ShapeBaseImageData*>(Sim::findObject(name));
}

constexpr U32 Slots = ShapeBase::MaxMountedImages;
} // namespace

ConsoleMethod(ShapeBase, mountImage, bool, 4, 6, "")
{
   ShapeBaseImageData* image = findImage(argv[2]);
   if (!image)
      return false;
   const U32 slot = slotArg(argv[3]);
   const bool loaded = argc == 5 ? dAtob(argv[4]) : true;
   U32 skin = 0;
   // A skin tag is the tag byte 1 followed by the tag's number; a number no
   // string has gives no skin.
   if (argc == 6 && argv[5][0] == '\x01')
   {
      const NetStringTable* table = NetStringTable::get();
      const U32 id = U32(dAtoi(argv[5] + 1));
      if (table && table->lookupString(id))
         skin = id;
   }
   if (slot < Slots)
      object->mountImage(image, slot, loaded, skin);
   return false;
}

ConsoleMethod(ShapeBase, unmountImage, bool, 3, 3, "")
{
   const U32 slot = slotArg(argv[2]);
   return slot < Slots && object->unmountImage(slot);
}

ConsoleMethod(ShapeBase, getMountedImage, S32, 3, 3, "")
{
   const ShapeBaseImageData* image = object->getMountedImage(slotArg(argv[2]));
   return image ? S32(image->getId()) : 0;
}

ConsoleMethod(ShapeBase, getPendingImage, S32, 3, 3, "")
{
   const ShapeBaseImageData* image = object->getPendingImage(slotArg(argv[2]));
   return image ? S32(image->getId()) : 0;
}

// The slot is passed on without a check because the method itself tests the range; the short
// getters below do the same.
ConsoleMethod(ShapeBase, isImageFiring, bool, 3, 3, "") { return object->isImageFiring(slotArg(argv[2])); }

ConsoleMethod(ShapeBase, isImageMounted, bool, 3, 3, "")
{
   const ShapeBaseImageData* image = findImage(argv[2]);
   return image && object->isImageMounted(image);
}

ConsoleMethod(ShapeBase, getMountSlot, S32, 3, 3, "")
{
   const ShapeBaseImageData* image = findImage(argv[2]);
   return image ? object->getMountSlot(image) : -1;
}

ConsoleMethod(ShapeBase, getImageSkinTag, S32, 3, 3, "")
{
   const U32 slot = slotArg(argv[2]);
   if (slot >= Slots)
      return -1;
   U32 tag = object->getImageSkinTag(slot);
   // The id is copied first because releaseString zeroes its argument. The script gets the plain
   // number and holds no reference to the string.
   const S32 id = S32(tag);
   releaseString(tag);
   return id;
}

ConsoleMethod(ShapeBase, getImageState, const char*, 3, 3, "")
{
   const U32 slot = slotArg(argv[2]);
   // "Error" marks a slot number out of range, while an empty slot gives "".
   return slot < Slots ? object->getImageState(slot) : "Error";
}

ConsoleMethod(ShapeBase, getImageTrigger, bool, 3, 3, "") { return object->getImageTriggerState(slotArg(argv[2])); }

ConsoleMethod(ShapeBase, setImageTrigger, bool, 4, 4, "")
{
   const U32 slot = slotArg(argv[2]);
   if (slot >= Slots)
      return false;
   object->setImageTriggerState(slot, dAtob(argv[3]));
   // Reads the state back, so an empty slot or a client object answers false even when true was
   // asked for.
   return object->getImageTriggerState(slot);
}

ConsoleMethod(ShapeBase, getImageAmmo, bool, 3, 3, "") { return object->getImageAmmoState(slotArg(argv[2])); }

ConsoleMethod(ShapeBase, setImageAmmo, bool, 4, 4, "")
{
   const U32 slot = slotArg(argv[2]);
   if (slot >= Slots)
      return false;
   const bool ammo = dAtob(argv[3]);
   object->setImageAmmoState(slot, ammo);
   // Returns the argument, not the slot's flag: an energy image that ignores the call still
   // answers with the value passed in.
   return ammo;
}

ConsoleMethod(ShapeBase, getImageLoaded, bool, 3, 3, "") { return object->getImageLoadedState(slotArg(argv[2])); }

ConsoleMethod(ShapeBase, setImageLoaded, bool, 4, 4, "")
{
   const U32 slot = slotArg(argv[2]);
   if (slot >= Slots)
      return false;
   const bool loaded = dAtob(argv[3]);
   object->setImageLoadedState(slot, loaded);
   return loaded;
}

ConsoleMethod(ShapeBase, getMuzzleVector, const char*, 3, 3, "")
{
   const U32 slot = slotArg(argv[2]);
   // A slot out of range gives the unit vector along y, so scripts always receive a usable
   // direction.
   return ShapeBaseText::returnVector(slot < Slots ? object->getMuzzleVector(slot) : Point3F{0, 1, 0});
}

ConsoleMethod(ShapeBase, getMuzzlePoint, const char*, 3, 3, "")
{
   const U32 slot = slotArg(argv[2]);
   return ShapeBaseText::returnVector(slot < Slots ? object->getMuzzlePoint(slot) : Point3F{});
}

ConsoleMethod(ShapeBase, setImageState, void, 4, 4, "")
{
   const U32 slot = slotArg(argv[2]);
   const U32 state = slotArg(argv[3]);
   // Not forced: naming the current state counts as a repeat, and a ghost is not moved into the
   // fire state.
   if (slot < Slots && validState(state))
      object->setImageState(slot, state, false);
}

// Works on slot 0 only; setImageTrigger takes the slot as an argument.
ConsoleMethod(ShapeBase, setTriggerState, void, 3, 3, "") { object->setImageTriggerState(0, dAtob(argv[2])); }

ConsoleMethod(ShapeBase, setMountImageStationary, void, 4, 4, "")
{
   object->setMountImageStationary(dAtoi(argv[2]), dAtob(argv[3]));
}
