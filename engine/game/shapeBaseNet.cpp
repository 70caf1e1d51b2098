// ShapeBase's ghost update: the server writes the dirty parts in a fixed
// order, the client reads them field for field and derives its state.
#include <algorithm>

#include "core/bitStream.h"
#include "game/shapeBase.h"
#include "game/demoGame.h"
#include "net/netConnection.h"
#include "net/netStringTable.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace
{
// These widths are shared by the pack and unpack methods, and both sides must agree on them or
// every later field is misread. Ten bits carry 0 to 1023, so hit points above that do not fit.
constexpr U32 HitPointBits = 10;
constexpr U32 DamageStateBits = 2;
constexpr U32 LevelBits = 7;
constexpr U32 NormalBits = 8;
constexpr U32 SequenceBits = 6;
constexpr U32 ThreadStateBits = 2;
// Three bits carry 0 to 7. The client only compares the count with its last one, so it needs a
// difference and not a total.
constexpr U32 FireCountBits = 3;
constexpr U32 EnergyBits = 5;
// Five bits carry 0 to 31, which is the range of nodes that mountObject stores.
constexpr U32 MountNodeBits = 5;
constexpr U32 BlockIdBits = GameBase::DataBlockIdBits;

/// The slot bits (of count slots) whose slot holds something.
template <class Holds> U32 occupiedSlots(U32 count, Holds holds)
{
   // Bit n stands for slot n: with slots 0 and 2 occupied the result is 5.
   U32 bits = 0;
   for (U32 slot = 0; slot < count; slot++)
      if (holds(slot))
         bits |= 1u << slot;
   return bits;
}

void writeBlockReference(BitStream* stream, const SimObject* block)
{
   // Sends the id as an offset from the first data block id, so it fits in BlockIdBits;
   // readBlockReference adds the base back. The block must not be null.
   stream->writeInt(S32(block->getId() - SimDataBlock::FirstDataBlockId), BlockIdBits);
}

U32 readBlockReference(BitStream* stream)
{
   return U32(stream->readInt(BlockIdBits)) + SimDataBlock::FirstDataBlockId;
}

/// Releases the reference a handle holds (0 holds none).
void releaseHandle(U32 handle)
{
   if (handle)
      if (NetStringTable* table = NetStringTable::get())
         table->removeString(handle);
}
} // namespace

// ---- writing ----------------------------------------------------------------------------------------

U32 ShapeBase::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // Collects the mask bits that could not be sent this time; they are returned so that the caller
   // can try them again.
   U32 retry = Parent::packUpdate(connection, mask, stream);
   const bool initial = (mask & InitialUpdateMask) != 0;
   if (initial)
   {
      // A new ghost gets every slot that holds something, whatever was sent before.
      mSoundDirtyMask = occupiedSlots(MaxSoundThreads, [&](U32 i) { return mSoundThreads[i].play; });
      mThreadDirtyMask = occupiedSlots(MaxScriptThreads, [&](U32 i) { return mScriptThreads[i].sequence != -1; });
      mImageDirtyMask = occupiedSlots(MaxMountedImages, [&](U32 i) { return mMountedImages[i].dataBlock != nullptr; });
   }
   // One flag covers all that follows. When it is clear the client stops reading at the same
   // point, so nothing may be written after it.
   if (!stream->writeFlag(mask & AllShapeBaseMasks))
      return retry;
   // Each part has a leading flag, and unpackUpdate tests the flags in this same order. A part
   // that is added, moved or dropped here must be changed there in the same way.
   if (stream->writeFlag(mask & StatsMask))
      packStats(stream);
   if (stream->writeFlag(mask & ThreadSlotsMask))
      packThreads(stream);
   if (stream->writeFlag(mask & SoundSlotsMask))
      packSounds(stream);
   if (stream->writeFlag(mask & ImageSlotsMask))
      packImages(connection, stream, initial);
   if (stream->writeFlag(mask & NamesAndEffectsMasks))
      packNamesAndEffects(connection, mask, stream);
   // Has no flag of its own here, because packMount writes the leading flag itself in each of its
   // cases.
   retry |= packMount(connection, mask, stream);
   if (stream->writeFlag(mask & SkeletonMask))
      stream->writeFlag(mRenderSkeleton);
   // Without an instance there are no nodes to describe, so the flag goes out clear even when the
   // mask bit is set.
   if (stream->writeFlag((mask & NodeFlagsMask) && mShapeInstance))
      packNodeFlags(mask, stream);
   return retry;
}

void ShapeBase::packStats(BitStream* stream)
{
   const ShapeBaseStats& s = mStats;
   stream->writeInt(s.hitPoints, HitPointBits);
   stream->writeInt(s.maxHitPoints, HitPointBits);
   stream->writeInt(s.hpMaxBonus, HitPointBits);
   // Two bits could also carry a value that is no damage state, which is why unpackStats checks it
   // against NumDamageStates.
   stream->writeInt(mDamageState, DamageStateBits);
   stream->writeInt(s.level, LevelBits);
   stream->write(s.xp);
   stream->writeNormalVector(mDamageDirection, NormalBits);
   stream->writeInt(s.precalculatedDamage, HitPointBits);
   stream->writeFlag(s.criticalHit);
   stream->writeFlag(s.meleeAttackProtected);
   stream->writeFlag(s.rangedAttackProtected);
}

void ShapeBase::packThreads(BitStream* stream)
{
   for (U32 slot = 0; slot < MaxScriptThreads; slot++)
   {
      const ScriptThread& record = mScriptThreads[slot];
      // Every slot costs one flag, and only a dirty slot with a sequence adds its fields. Sequence
      // -1 is never written, as the field has no room for a sign.
      if (!stream->writeFlag(record.sequence != -1 && (mThreadDirtyMask & (1u << slot))))
         continue;
      mThreadDirtyMask &= ~(1u << slot);
      stream->writeInt(record.sequence, SequenceBits);
      stream->writeInt(record.state, ThreadStateBits);
      stream->writeFlag(record.forward);
      stream->writeFlag(record.atEnd);
   }
}

void ShapeBase::packSounds(BitStream* stream)
{
   for (U32 slot = 0; slot < MaxSoundThreads; slot++)
   {
      if (!stream->writeFlag(mSoundDirtyMask & (1u << slot)))
         continue;
      mSoundDirtyMask &= ~(1u << slot);
      const SoundSlot& sound = mSoundThreads[slot];
      // A slot that plays nothing, or whose profile is not a data block id, is sent as a single
      // clear flag, which the client takes as a stop.
      const bool plays = sound.play && SimDataBlock::isDataBlockId(sound.profileId);
      if (stream->writeFlag(plays))
         stream->writeInt(S32(sound.profileId - SimDataBlock::FirstDataBlockId), BlockIdBits);
   }
}

void ShapeBase::packImages(NetConnection* connection, BitStream* stream, bool initial)
{
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
   {
      if (!stream->writeFlag(mImageDirtyMask & (1u << slot)))
         continue;
      mImageDirtyMask &= ~(1u << slot);
      const MountedImage& image = mMountedImages[slot];
      // An emptied slot is sent with a clear flag and no block. The fields after it are written
      // all the same, since the reader takes them without asking whether a block came.
      if (stream->writeFlag(image.dataBlock != nullptr))
         writeBlockReference(stream, image.dataBlock);
      connection->packNetStringHandle(stream, image.skinNameHandle);
      stream->writeFlag(image.wet);
      stream->writeFlag(image.ammo);
      stream->writeFlag(image.loaded);
      stream->writeFlag(image.target);
      stream->writeFlag(image.triggerDown);
      stream->writeInt(image.fireCount, FireCountBits);
      // Sent in the first update only. unpackImages has no flag to tell it so and relies on the
      // ghost not being added yet, so the two conditions must stay in step.
      if (initial)
         stream->writeFlag(isImageFiring(slot));
   }
}

void ShapeBase::packNamesAndEffects(NetConnection* connection, U32 mask, BitStream* stream)
{
   if (stream->writeFlag(mask & CloakFadeMask))
   {
      stream->writeFlag(mCloaked);
      // Tells the client whether some client controls this shape; it is stored there as
      // mIsControlledByClient.
      stream->writeFlag(getControllingClient() != nullptr);
      // The client runs a fade only once its delay has passed on the server.
      if (stream->writeFlag(mFading && mFadeElapsed >= mFadeDelay))
      {
         stream->writeFlag(mFadeOut);
         stream->write(mFadeTime);
      }
      else
         stream->writeFlag(mFadeValue == 1.0f);
   }
   if (stream->writeFlag(mask & ShapeNameMask))
      connection->packNetStringHandle(stream, mShapeNameHandle);
   if (stream->writeFlag(mask & EnergyMask))
   {
      stream->writeNormalVector(mShieldNormal, NormalBits);
      // Clamped because writeFloat packs a fraction from 0 to 1 into the five bits.
      stream->writeFloat(std::clamp(getEnergyPercent(), 0.0f, 1.0f), EnergyBits);
   }
   if (stream->writeFlag(mask & InvincibilityMask))
   {
      stream->write(mInvincibleTime);
      stream->write(mInvincibleSpeed);
   }
   if (stream->writeFlag(mask & SkinNameMask))
      connection->packNetStringHandle(stream, mSkinNameHandle);
}

U32 ShapeBase::packMount(NetConnection* connection, U32 mask, BitStream* stream)
{
   // There are four outcomes. No change, or a mount whose ghost is unknown, writes a clear flag; a
   // mount writes two set flags, the ghost index and the node; an unmount writes a set flag and
   // then a clear one.
   if (!(mask & MountMask))
   {
      stream->writeFlag(false);
      return 0;
   }
   if (mMount.object)
   {
      const S32 index = connection->getGhostIndex(mMount.object);
      // Clearing the leading flag makes the client skip the mount part, and returning MountMask
      // keeps the change pending for a later update.
      if (!stream->writeFlag(index != -1))
         return MountMask; // the mount's ghost is not known there yet
      stream->writeFlag(true);
      stream->writeInt(index, NetConnection::GhostIdBitSize);
      stream->writeInt(S32(mMount.node), MountNodeBits);
      return 0;
   }
   // A new ghost is unmounted to begin with.
   if (stream->writeFlag(!(mask & InitialUpdateMask)))
      stream->writeFlag(false);
   return 0;
}

void ShapeBase::packNodeFlags(U32, BitStream* stream)
{
   // No count is sent, so the reader relies on its own array having the same number of nodes.
   for (U32 node = 0; node < mStationaryNodes.size(); node++)
      stream->writeFlag(mStationaryNodes[node] != 0);
}

// ---- reading ----------------------------------------------------------------------------------------

void ShapeBase::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // A refused data block ends the update: the connection drops the ghost.
   if (NetConnection::getErrorBuffer()[0])
      return;
   // Recorded even when the flag below is clear and nothing of this class follows.
   mLastUpdateFrame = gRenderCounter;
   if (!stream->readFlag())
      return;
   // A part that fails has set the connection's error and may have stopped in mid-stream. Reading
   // on would take leftover bits for the next part, so the whole update ends here.
   if (stream->readFlag() && !unpackStats(stream))
      return;
   if (stream->readFlag() && !unpackThreads(stream))
      return;
   if (stream->readFlag())
      unpackSounds(stream);
   if (stream->readFlag() && !unpackImages(connection, stream))
      return;
   if (stream->readFlag())
      unpackNamesAndEffects(connection, stream);
   if (stream->readFlag() && !unpackMount(connection, stream))
      return;
   if (stream->readFlag())
      mRenderSkeleton = stream->readFlag();
   if (stream->readFlag())
      unpackNodeFlags(stream);
}

bool ShapeBase::unpackStats(BitStream* stream)
{
   ShapeBaseStats& s = mStats;
   s.hitPoints = stream->readInt(HitPointBits);
   s.maxHitPoints = stream->readInt(HitPointBits);
   s.hpMaxBonus = stream->readInt(HitPointBits);
   // Held in a local until it has been checked, so a bad value never reaches mDamageState. The
   // other fields are stored as they are read.
   const S32 state = stream->readInt(DamageStateBits);
   s.level = stream->readInt(LevelBits);
   stream->read(&s.xp);
   stream->readNormalVector(&mDamageDirection, NormalBits);
   s.precalculatedDamage = stream->readInt(HitPointBits);
   s.criticalHit = stream->readFlag();
   s.meleeAttackProtected = stream->readFlag();
   s.rangedAttackProtected = stream->readFlag();
   if (state >= NumDamageStates)
   {
      NetConnection::setLastError("Invalid packet (damage state).");
      return false;
   }
   // Must be worked out before mDamageState is overwritten, since it looks for the change into
   // Destroyed.
   const bool destroyedNow = state == Destroyed && mDamageState != Destroyed;
   mDamageState = state;
   // A ghost that arrives already destroyed is not yet added and so does not explode; only one
   // seen changing does.
   if (destroyedNow && isProperlyAdded())
      explode();
   updateDamageLevel();
   updateDamageState();
   return true;
}

bool ShapeBase::unpackThreads(BitStream* stream)
{
   for (U32 slot = 0; slot < MaxScriptThreads; slot++)
   {
      if (!stream->readFlag())
         continue;
      // All four fields are read before any test, so that skipping a slot leaves the stream at the
      // start of the next one.
      const S32 sequence = stream->readInt(SequenceBits);
      const S32 state = stream->readInt(ThreadStateBits);
      const bool forward = stream->readFlag();
      const bool atEnd = stream->readFlag();
      // Counts the sequences of this side's own shape; with no instance the range cannot be
      // checked and the index is only recorded.
      const S32 sequenceCount = mShapeInstance ? S32(mShapeInstance->getShape()->sequences.size()) : 0;
      if (state > ScriptThread::Pause || (mShapeInstance && sequence <= MaxSequenceIndex && sequence >= sequenceCount))
      {
         NetConnection::setLastError("Invalid packet (script threads).");
         return false;
      }
      ScriptThread& record = mScriptThreads[slot];
      record.state = state;
      record.forward = forward;
      record.atEnd = atEnd;
      // The same sequence again only changes state, direction or end flag. Setting it anew would
      // restart the animation from position 0.
      if (sequence == record.sequence)
      {
         updateThread(record);
         continue;
      }
      // An index above MaxSequenceIndex got past the check above on purpose of the condition
      // there: the slot takes the new state but keeps its old sequence.
      if (sequence > MaxSequenceIndex)
         continue;
      record.sequence = sequence;
      if (!mShapeInstance)
         continue;
      // The thread is made once per slot and then reused for later sequences.
      if (!record.thread)
         record.thread = mShapeInstance->createThread();
      mShapeInstance->setThreadSequence(record.thread, sequence, 0);
      updateThread(record);
   }
   return true;
}

void ShapeBase::unpackSounds(BitStream* stream)
{
   for (U32 slot = 0; slot < MaxSoundThreads; slot++)
   {
      if (!stream->readFlag())
         continue;
      SoundSlot& sound = mSoundThreads[slot];
      sound.play = stream->readFlag();
      // The block reference is in the stream only when the play flag was set, so it must not be
      // read otherwise.
      sound.profileId = sound.play ? readBlockReference(stream) : 0;
   }
}

bool ShapeBase::unpackImages(NetConnection* connection, BitStream* stream)
{
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
   {
      if (!stream->readFlag())
         continue;
      // Stays null for a slot that the server has emptied; a reference that finds no image block
      // is an error instead.
      ShapeBaseImageData* block = nullptr;
      if (stream->readFlag())
      {
         block = dynamic_cast<ShapeBaseImageData*>(Sim::findObject(readBlockReference(stream)));
         if (!block)
         {
            NetConnection::setLastError("Invalid packet (mounted images).");
            return false;
         }
      }
      const U32 skin = connection->unpackNetStringHandle(stream);
      MountedImage& image = mMountedImages[slot];
      // Read in exactly the order in which packImages writes them.
      const bool wet = stream->readFlag();
      const bool ammo = stream->readFlag();
      const bool loaded = stream->readFlag();
      const bool target = stream->readFlag();
      const bool triggerDown = stream->readFlag();
      const U8 fireCount = U8(stream->readInt(FireCountBits));
      image.wet = wet;
      image.ammo = ammo;
      image.loaded = loaded;
      image.target = target;
      image.triggerDown = triggerDown;
      // The image is assigned anew only when its block or skin differs; a mere change of flags
      // leaves the mounted image in place.
      if (block != image.dataBlock || skin != image.skinNameHandle)
         assignImage(slot, block, skin, loaded, ammo, triggerDown, false);
      // The handle read from the stream counts as a reference owned here, so it is given back on
      // every pass, and only after assignImage has used it.
      releaseHandle(skin);
      if (block && block->hasLight())
         joinLightSet();
      if (isProperlyAdded())
      {
         // A changed count is a firing on the server: the ghost fires too, even when already firing.
         if (fireCount != image.fireCount && image.dataBlock)
         {
            // Stored before the firing state is set, so the next update with the same count does
            // not fire again. Going from 7 to 0 also counts as a change, as only inequality
            // matters.
            image.fireCount = fireCount;
            if (image.dataBlock->hasFiringLight())
               mLightTime = Sim::getCurrentTime();
            setImageState(slot, U32(getImageFireState(slot)), true);
         }
         updateImageState(slot, 0);
      }
      else
      {
         // Present only in the first update, before the ghost is added. An image already firing on
         // the server starts in its fire state, and the count is taken over without being treated
         // as a new shot.
         const bool firing = stream->readFlag();
         if (image.dataBlock)
         {
            image.fireCount = fireCount;
            if (firing)
               setImageState(slot, U32(getImageFireState(slot)), true);
         }
      }
   }
   return true;
}

void ShapeBase::unpackNamesAndEffects(NetConnection* connection, BitStream* stream)
{
   if (stream->readFlag())
   {
      const bool cloaked = stream->readFlag();
      if (cloaked != mCloaked)
      {
         mCloaked = cloaked;
         // A ghost that is not added yet takes the final level at once. An added one keeps its
         // current level here, and only the target flag changes.
         if (!isProperlyAdded())
            mCloakLevel = cloaked ? 1.0f : 0.0f;
      }
      mIsControlledByClient = stream->readFlag();
      mFading = stream->readFlag();
      if (mFading)
      {
         mFadeOut = stream->readFlag();
         // A fade out starts from fully visible and a fade in from invisible, whatever value the
         // ghost had before.
         mFadeValue = mFadeOut ? 1.0f : 0.0f;
         stream->read(&mFadeTime);
         // The server has already waited out the delay before sending the fade, so the client must
         // not wait again.
         mFadeDelay = 0;
         mFadeElapsed = 0;
      }
      else
         mFadeValue = stream->readFlag() ? 1.0f : 0.0f;
   }
   if (stream->readFlag())
      replaceNameHandle(mShapeNameHandle, connection->unpackNetStringHandle(stream));
   if (stream->readFlag())
   {
      // The shield normal and the energy are read only to move the stream past them; neither value
      // is kept.
      Point3F normal;
      stream->readNormalVector(&normal, NormalBits);
      stream->readFloat(EnergyBits);
   }
   if (stream->readFlag())
   {
      F32 time = 0, speed = 0;
      stream->read(&time);
      stream->read(&speed);
      setInvincibleMode(time, speed);
   }
   if (stream->readFlag())
   {
      const U32 old = mSkinNameHandle;
      replaceNameHandle(mSkinNameHandle, connection->unpackNetStringHandle(stream));
      // The handles are compared because a resent skin with the same handle needs no new work on
      // the shape instance.
      if (mSkinNameHandle != old)
         applySkin();
   }
}

bool ShapeBase::unpackMount(NetConnection* connection, BitStream* stream)
{
   // This is the second of the two flags packMount writes; unpackUpdate has already used the
   // first.
   if (!stream->readFlag())
   {
      // Unmounted by the server.
      if (mMount.object)
         unmount();
      return true;
   }
   const U32 index = U32(stream->readInt(NetConnection::GhostIdBitSize));
   const U32 node = U32(stream->readInt(MountNodeBits));
   ShapeBase* mount = dynamic_cast<ShapeBase*>(connection->resolveGhost(index));
   // The server sends an index only when it has a ghost for the mount, so one that does not
   // resolve to a ShapeBase is an error.
   if (!mount)
   {
      NetConnection::setLastError("Invalid packet from server.");
      return false;
   }
   // Returning here avoids an unmount and mount that would change nothing but the rider's place in
   // the list.
   if (mount == mMount.object && node == mMount.node)
      return true;
   // A change of mount needs no unmount first, since mountObject does that. It fails when the
   // mount is this shape or rides on it, which would close a loop.
   if (!mount->mountObject(this, node))
   {
      NetConnection::setLastError("Invalid packet from server.");
      return false;
   }
   return true;
}

void ShapeBase::unpackNodeFlags(BitStream* stream)
{
   // One flag per node of this side's own instance.
   const U32 count = mShapeInstance ? mStationaryNodes.size() : 0;
   // With no instance the count is 0 and no flag is read.
   for (U32 node = 0; node < count; node++)
      mStationaryNodes[node] = stream->readFlag() ? 1 : 0;
}
