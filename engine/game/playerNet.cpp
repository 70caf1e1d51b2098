// Player's part of the ghost update: the server writes the dirty parts after
// the shape base's, the client reads them, shows and hides speech bubbles
// and resolves its opponent and target prop among its ghosts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "game/player.h"
#include "gui/core/guiControl.h"
#include "net/netConnection.h"
#include "sim/simBase.h"

namespace
{
// Writer and reader share these widths; changing one on a single side would shift everything read
// after it.
constexpr S32 SpeechCommandBits = 3;
constexpr S32 SpeechArgumentBits = 32;
constexpr S32 GhostReferenceBits = 32;
constexpr U32 NameLength = ShapeBaseData::MaxNameLength;
/// The argument buffers of the speech functions.
constexpr U32 PositionArgumentSize = 128;
// The longest id has 11 characters with its sign and the fixed text has 21, so 33 bytes with the
// terminator fit.
constexpr U32 ClearCommandSize = 64;

/// The text bounded to the bubble name's 63 characters.
void copyBubbleName(char (&to)[Player::SpeechBubbleNameLength + 1], const char* from)
{
   const size_t length = strnlen(from, Player::SpeechBubbleNameLength);
   std::memcpy(to, from, length);
   to[length] = 0;
}

} // namespace

const char* Player::positionArgument(const Point3F& p)
{
   char* text = Con::getArgBuffer(PositionArgumentSize);
   // The text is cut and terminated at the buffer's size, however long the numbers print.
   std::snprintf(text, PositionArgumentSize, "%f %f %f", p.x, p.y, p.z);
   return text;
}

// ---- setters of the ghosted values -------------------------------------------------------------------

void Player::requestSpeak(const char* bubbleName, S32 arg1, S32 arg2)
{
   // There is a single slot: a second request before the next update replaces the first, which is
   // then never sent.
   mSpeechCommand = SpeakCommand;
   copyBubbleName(mSpeechBubbleName, bubbleName);
   mSpeechArg1 = arg1;
   mSpeechArg2 = arg2;
   setMaskBits(SpeechMask);
}

void Player::clearSpeak()
{
   // The name can be emptied here because the client closes the bubble under the name it kept
   // itself.
   mSpeechCommand = StopSpeakingCommand;
   mSpeechBubbleName[0] = 0;
   mSpeechArg1 = mSpeechArg2 = 0;
   setMaskBits(SpeechMask);
}

void Player::setHasSomethingToSay(bool on)
{
   // packUpdate writes this flag in every update; the mask bit is needed to make an update happen
   // at all.
   mHasSomethingToSay = on;
   setMaskBits(SpeechMask);
}

void Player::markContextIconsEnabled(bool on)
{
   mContextIconsEnabled = on;
   setMaskBits(ContextIconMask);
}

void Player::setSpeechBubble(GuiControl* bubble) { mSpeechBubble = bubble; }

// The result is null when no bubble is set or the object is no GuiControl, so callers must test
// it.
GuiControl* Player::getSpeechBubble() const { return dynamic_cast<GuiControl*>(mSpeechBubble.getObject()); }

// The three flags of PartyMask travel together, so changing one sends the current value of the
// other two as well.
void Player::setInParty(bool on)
{
   mInParty = on;
   setMaskBits(PartyMask);
}

void Player::setVesk(bool on)
{
   mIsVesk = on;
   setMaskBits(PartyMask);
}

void Player::setUlmar(bool on)
{
   mIsUlmar = on;
   setMaskBits(PartyMask);
}

void Player::setIsEnemy(bool on)
{
   // CombatMask covers the whole combat block, so this one flag resends the prop names, counters
   // and references too.
   mIsEnemy = on;
   setMaskBits(CombatMask);
}

// ---- writing ----------------------------------------------------------------------------------------

U32 Player::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // unpackUpdate must read exactly this sequence. Each optional part is preceded by a flag
   // telling the reader whether it follows, so a part added here needs its counterpart at the same
   // place there. The bits to retry are the parent's alone.
   const U32 retry = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitialUpdateMask))
      stream->writeFlag(spawnAsleep);
   if (stream->writeFlag(mask & PartyMask))
   {
      stream->writeFlag(mInParty);
      stream->writeFlag(mIsVesk);
      stream->writeFlag(mIsUlmar);
   }
   packSpeech(mask, stream);
   // This flag has no mask test and no leading flag: it is one bit in every update, and the reader
   // takes it unconditionally.
   stream->writeFlag(mHasSomethingToSay);
   if (stream->writeFlag(mask & ContextIconMask))
      stream->writeFlag(mContextIconsEnabled);
   if (stream->writeFlag(mask & AppearanceMask))
   {
      // The number of face parts isn't sent; both sides loop over the same fixed array, so its
      // size is part of the format.
      mItemSet.packUpdate(stream);
      for (StringTableEntry name : mFacePartNames)
         stream->writeString(name, NameLength);
   }
   if (stream->writeFlag(mask & CombatMask))
      packCombat(connection, stream);
   return retry;
}

void Player::packSpeech(U32 mask, BitStream* stream)
{
   // A speech request travels once, never with a new ghost and never as "nothing".
   const bool send = (mask & SpeechMask) && !(mask & InitialUpdateMask) && mSpeechCommand != NoSpeechCommand;
   // The flag is written in either case, so the reader knows whether four more values follow.
   if (!stream->writeFlag(send))
      return;
   stream->writeSignedInt(mSpeechCommand, SpeechCommandBits);
   stream->writeString(mSpeechBubbleName, S32(SpeechBubbleNameLength));
   stream->writeSignedInt(mSpeechArg1, SpeechArgumentBits);
   stream->writeSignedInt(mSpeechArg2, SpeechArgumentBits);
}

void Player::packCombat(NetConnection* connection, BitStream* stream)
{
   // The order of these names, and of the flags after them, is the format: unpackCombat lists the
   // same members in the same order.
   for (StringTableEntry name : {mCurrentMountPropName, mAltCurrentMountPropName, mPersistentPropName,
                                 combatItemDistributor, adventureItemDistributor})
      stream->writeString(name, NameLength);
   for (bool flag : {mInCombat, mIsSummon, mIsEnemy, mSelected, mSelectedFriendly})
      stream->writeFlag(flag);
   // Both numbers go out at full width without a bound; the reader clamps them.
   stream->write(mHitCounter);
   stream->write(mSelectionRingMode);
   stream->writeFlag(manualDeathAnimation);
   stream->writeFlag(mChangeableAnimReverse);
   // A null reference costs one bit. Otherwise the index is the one this connection knows the
   // object by, so it means nothing to another client.
   for (NetObject* reference : {static_cast<NetObject*>(mOpponent), mTargetProp.getObject()})
      if (stream->writeFlag(reference != nullptr))
         stream->writeInt(connection->getGhostIndex(reference), GhostReferenceBits);
}

// ---- reading ----------------------------------------------------------------------------------------

void Player::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // After a failure in the parent the stream's position can't be relied on, so nothing more is
   // read.
   if (NetConnection::getErrorBuffer()[0])
      return;
   if (stream->readFlag())
      spawnAsleep = stream->readFlag();
   if (stream->readFlag())
   {
      mInParty = stream->readFlag();
      mIsVesk = stream->readFlag();
      mIsUlmar = stream->readFlag();
   }
   unpackSpeech(stream);
   mHasSomethingToSay = stream->readFlag();
   if (stream->readFlag())
      mContextIconsEnabled = stream->readFlag();
   if (stream->readFlag())
   {
      // A failed item set leaves the reader at an unknown place, so the face parts and the combat
      // block are skipped and keep their old values.
      if (!mItemSet.unpackUpdate(stream))
         return;
      for (StringTableEntry& name : mFacePartNames)
         name = stream->readInternedString();
   }
   if (stream->readFlag())
      unpackCombat(connection, stream);
}

void Player::unpackSpeech(BitStream* stream)
{
   if (!stream->readFlag())
      return;
   mSpeechCommand = stream->readSignedInt(SpeechCommandBits);
   // The new name goes into a local buffer first, because the old one in mSpeechBubbleName is
   // still needed to close the bubble on show.
   char name[Stream::ShortStringBufferSize];
   stream->readString(name);
   mSpeechArg1 = stream->readSignedInt(SpeechArgumentBits);
   mSpeechArg2 = stream->readSignedInt(SpeechArgumentBits);
   // All values are read before the command is looked at, so a command that matches neither branch
   // still leaves the stream in step.
   if (mSpeechCommand == SpeakCommand)
   {
      // The old bubble must be closed before the name is overwritten, or the script would be told
      // to shut the new one.
      if (mSpeechBubble)
         Con::executef(2, "ShutUp", mSpeechBubbleName);
      copyBubbleName(mSpeechBubbleName, name);
      // A name that finds no control leaves the bubble null; SpeakTS is called all the same.
      mSpeechBubble = dynamic_cast<GuiControl*>(Sim::findObject(mSpeechBubbleName));
      const Point3F position = getPosition();
      const char* bubble = positionArgument(position + (mPlayerData ? mPlayerData->bubbleOffset : Point3F()));
      const char* base = positionArgument(position);
      // The command carries the client object's own id: for 1234 it reads
      // "1234.clearSpeechBubble();". The script gets it as the last argument.
      char* clear = Con::getArgBuffer(ClearCommandSize);
      std::snprintf(clear, ClearCommandSize, "%d.clearSpeechBubble();", S32(getId()));
      Con::executef(7, "SpeakTS", bubble, base, mSpeechBubbleName, Con::getIntArg(mSpeechArg1),
                    Con::getIntArg(mSpeechArg2), clear);
   }
   else if (mSpeechCommand == StopSpeakingCommand)
   {
      // Here too the kept name is used before the sent one, which clearSpeak leaves empty,
      // replaces it.
      Con::executef(2, "ShutUp", mSpeechBubbleName);
      copyBubbleName(mSpeechBubbleName, name);
   }
}

void Player::unpackCombat(NetConnection* connection, BitStream* stream)
{
   // Pointers are listed so that the loop stores into the members themselves.
   for (StringTableEntry* name : {&mCurrentMountPropName, &mAltCurrentMountPropName, &mPersistentPropName,
                                  &combatItemDistributor, &adventureItemDistributor})
      *name = stream->readInternedString();
   for (bool* flag : {&mInCombat, &mIsSummon, &mIsEnemy, &mSelected, &mSelectedFriendly})
      *flag = stream->readFlag();
   // Raw on the wire: bounded to what the rings and the multiplier take.
   S32 hitCounter = 0, ringMode = 0;
   // Both are read into locals, so the members never hold a value outside their range; a ring mode
   // of -5 becomes 0.
   stream->read(&hitCounter);
   stream->read(&ringMode);
   mHitCounter = std::clamp(hitCounter, 0, MaxHitCounter);
   mSelectionRingMode = std::clamp(ringMode, 0, MaxSelectionRingMode);
   manualDeathAnimation = stream->readFlag();
   mChangeableAnimReverse = stream->readFlag();
   // A cleared flag resets the reference, so an opponent that was dropped on the server also
   // vanishes here.
   mOpponent = stream->readFlag() ? readGhostReference<Player>(connection, stream, "player") : nullptr;
   mTargetProp = stream->readFlag() ? readGhostReference<NetObject>(connection, stream, "prop") : nullptr;
}

// The result is null, with a message, for an index out of range, an unresolved ghost or an object
// of another type. Callers store it as it is.
template <class T> T* Player::readGhostReference(NetConnection* connection, BitStream* stream, const char* what)
{
   // As an unsigned number a negative index becomes huge (-1 is 4294967295) and fails the range
   // test before it reaches resolveGhost.
   const U32 index = U32(stream->readInt(GhostReferenceBits));
   T* object = index < NetConnection::MaxGhostCount ? dynamic_cast<T*>(connection->resolveGhost(index)) : nullptr;
   if (!object)
      Con::errorf("Player::unpackUpdate tried to find non-existant %s.", what);
   return object;
}
