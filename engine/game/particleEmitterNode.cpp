/*
 * Places a particle emitter in the world and drives it from the client's copy of a networked
 * object. The server's object sends its placement, emitter block id and flags; the ghost stores
 * them in unpackUpdate, and its onAdd turns the id into a block and builds the emitter. From then
 * on advanceTime hands the emitter the scaled time of the frame, while processTick looks after the
 * sound. Script calls made on a server object reach the emitter through the link that the ghost's
 * onAdd leaves there.
 */
#include "game/particleEmitterNode.h"

#include <algorithm>
#include <cmath>

#include "audio/fmodManager.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/particlePlanarEmitter.h"
#include "net/netConnection.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(NewParticleEmitterNodeData);
IMPLEMENT_CO_NETOBJECT_V1(NewParticleEmitterNode);

namespace
{
constexpr F32 NodeBoxHalfSize = 0.5f;

// One NaN or infinity among the first count values is enough to fail; a count of zero passes.
bool isFinite(const F32* values, U32 count)
{
   for (U32 i = 0; i < count; i++)
      if (!std::isfinite(values[i]))
         return false;
   return true;
}
} // namespace

// ---- NewParticleEmitterNodeData --------------------------------------------------------------------------

void NewParticleEmitterNodeData::initPersistFields()
{
   Parent::initPersistFields();
   addField("timeMultiple", TypeF32, Offset(timeMultiple, NewParticleEmitterNodeData));
   addField("activeOnStartup", TypeBool, Offset(activeOnStartup, NewParticleEmitterNodeData));
}

bool NewParticleEmitterNodeData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The range test is negated so that a NaN, which fails both comparisons, is caught as well. The
   // replacement then picks the nearer limit: 250 becomes 100, 0 becomes 0.01, and a NaN also ends
   // at 0.01 because it does not compare greater than the maximum.
   if (!(timeMultiple >= MinTimeMultiple && timeMultiple <= MaxTimeMultiple))
   {
      Con::warnf("NewParticleEmitterNodeData::onAdd(%s): timeMultiple must be between 0.01 and 100",
                 getName() ? getName() : "");
      timeMultiple = timeMultiple > MaxTimeMultiple ? MaxTimeMultiple : MinTimeMultiple;
   }
   return true;
}

void NewParticleEmitterNodeData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(timeMultiple);
   NewParticleDataBlock::writeFlagByte(stream, activeOnStartup);
}

void NewParticleEmitterNodeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Clamping alone would not catch a NaN, so a value that is not finite is replaced by 1 first. A
   // received 500 becomes 100, but an infinity becomes 1.
   stream->read(&timeMultiple);
   // The emitter's milliseconds are the frame's times this: a server's value is kept in range.
   timeMultiple = std::isfinite(timeMultiple) ? std::clamp(timeMultiple, MinTimeMultiple, MaxTimeMultiple) : 1.0f;
   NewParticleDataBlock::readFlagByte(stream, activeOnStartup);
}

// ---- NewParticleEmitterNode: life ---------------------------------------------------------------------------

NewParticleEmitterNode::NewParticleEmitterNode() : mSoundEventName(StringTable::EmptyString)
{
   mNetFlags |= Ghostable;
   mTypeMask |= EnvironmentObjectType;
   mCategoryBits = 0;
}

void NewParticleEmitterNode::initPersistFields()
{
   Parent::initPersistFields();
   addField("emitter", TypeNewParticleEmitterDataBlockPtr, Offset(mEmitterData, NewParticleEmitterNode));
   addField("velocity", TypeF32, Offset(mVelocity, NewParticleEmitterNode));
   addField("active", TypeBool, Offset(mActive, NewParticleEmitterNode));
   addField("FMODSoundEvent", TypeString, Offset(mSoundEventName, NewParticleEmitterNode));
}

bool NewParticleEmitterNode::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another class leaves mNodeData null and is refused; advanceTime emits nothing
   // while it is null.
   mNodeData = dynamic_cast<NewParticleEmitterNodeData*>(dataBlock);
   if (!mNodeData || !Parent::onNewDataBlock(dataBlock))
      return false;
   // The block's activeOnStartup replaces the node's own active value whenever a block is set. The
   // mask bit is raised only on a real change, which avoids a needless update.
   if (mNodeData->activeOnStartup != mActive)
   {
      mActive = mNodeData->activeOnStartup;
      setMaskBits(ActiveMask);
   }
   scriptOnNewDataBlock();
   return true;
}

// The block's class picks the emitter's class. onNewDataBlock has to come before registerObject,
// because a planar emitter's onAdd looks its block up by the id stored there. An emitter that is
// refused registration is deleted here, so the caller gets either a registered emitter or null.
NewParticleEmitter* NewParticleEmitterNode::makeEmitter(NewParticleEmitterDataBlock* dataBlock)
{
   NewParticleEmitter* emitter = dynamic_cast<PlanarParticleEmitterDataBlock*>(dataBlock) ? new PlanarParticleEmitter
                                                                                            : new NewParticleEmitter;
   emitter->onNewDataBlock(dataBlock);
   if (!emitter->registerObject())
   {
      Con::warnf("Could not register base emitter for particle of class: %s",
                 mDataBlock && mDataBlock->getName() ? mDataBlock->getName() : "");
      delete emitter;
      return nullptr;
   }
   return emitter;
}

bool NewParticleEmitterNode::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The block may already be set through the emitter field. A ghost has only the id from its
   // first update, where 0 means that none was sent, and then the node is refused.
   if (!mEmitterData)
   {
      if (mEmitterDataBlockId == 0)
         return false;
      // An id that belongs to an object of another class gives null too and is treated as a bad
      // packet.
      mEmitterData = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject(U32(mEmitterDataBlockId)));
      if (!mEmitterData)
      {
         Con::errorf("NewParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): %d",
                     mEmitterDataBlockId);
         return false;
      }
   }
   if (isGhost())
   {
      mEmitter = makeEmitter(mEmitterData);
      if (mEmitter.isNull())
         return false;
      // The debug flag arrived with the first update, before there was an emitter to take it, so
      // it is passed on now.
      mEmitter->setDebug(mDebug);
      // getServerObject leads to the server's object on a local connection. Without this link
      // getClientSideNode finds nothing from the server side.
      if (NewParticleEmitterNode* server = dynamic_cast<NewParticleEmitterNode*>(getServerObject()))
         server->mClientNode = this;
   }
   // The half size of 0.5 gives a box one unit wide, centred on the node. It is filled in before
   // the world box is reset and the node enters the scene.
   mObjBox.min = {-NodeBoxHalfSize, -NodeBoxHalfSize, -NodeBoxHalfSize};
   mObjBox.max = {NodeBoxHalfSize, NodeBoxHalfSize, NodeBoxHalfSize};
   resetWorldBox();
   addToScene();
   return true;
}

void NewParticleEmitterNode::onGroupAdd()
{
   Parent::onGroupAdd();
   // A server node has no emitter, so there is nothing to move into the group.
   if (getGroup() && !mEmitter.isNull())
      getGroup()->addObject(mEmitter);
}

void NewParticleEmitterNode::onRemove()
{
   removeFromScene();
   if (isGhost())
   {
      // The emitter is handed over instead of deleted, so that its living particles can finish;
      // the reference is dropped at once because the node no longer owns it.
      NewParticleEmitter::releaseToCleanup(mEmitter);
      mEmitter = nullptr;
   }
   stopSound();
   Parent::onRemove();
}

// ---- the network --------------------------------------------------------------------------------------------

U32 NewParticleEmitterNode::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   const Matrix4F& transform = getTransform();
   for (U32 i = 0; i < 16; i++)
      stream->write(transform.m[i]);
   const Point3F& scale = getScale();
   for (U32 i = 0; i < 3; i++)
      stream->write(scale[i]);
   // The id sits behind a flag, as a node may have no block. The reader must test the flag before
   // it reads the id.
   if (stream->writeFlag(mEmitterData != nullptr))
      stream->write(S32(mEmitterData->getId()));
   if (stream->writeFlag(mask & ActiveMask))
      NewParticleDataBlock::writeFlagByte(stream, mActive);
   stream->writeFlag(mDebug);
   return remaining;
}

void NewParticleEmitterNode::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   for (U32 i = 0; i < 16; i++)
      stream->read(&transform.m[i]);
   Point3F scale;
   for (U32 i = 0; i < 3; i++)
      stream->read(&scale[i]);
   // The id is reset first, so that an update without a block does not leave an earlier id
   // standing.
   mEmitterDataBlockId = 0;
   if (stream->readFlag())
      stream->read(&mEmitterDataBlockId);
   // Without this flag the ghost keeps the active state it has.
   if (stream->readFlag())
      NewParticleDataBlock::readFlagByte(stream, mActive);
   // The first update comes before onAdd has made the emitter.
   setDebug(stream->readFlag());
   const F32 scaleValues[3] = {scale.x, scale.y, scale.z};
   // The placement is checked after everything has been read and before any of it is applied, so a
   // truncated packet or a NaN never reaches the node's transform or scale.
   if (stream->getErrorFlag() || !isFinite(transform.m, 16) || !isFinite(scaleValues, 3))
   {
      NetConnection::setLastError("Invalid packet (emitter node placement).");
      return;
   }
   setScale(scale);
   setTransform(transform);
}

// ---- time ---------------------------------------------------------------------------------------------------

void NewParticleEmitterNode::processTick(const Move* move)
{
   Parent::processTick(move);
   if (mSoundStarted || !mSoundEventName || !mSoundEventName[0])
      return;
   const Point3F position = getPosition();
   mSound = gFMODManager.playEvent(mSoundEventName, &position);
   // Set whether or not playEvent returned a usable event, so an event that fails to start is not
   // tried again on every tick.
   mSoundStarted = true;
}

void NewParticleEmitterNode::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   // The emitter is tested each frame because its group may have deleted it in the meantime.
   if (!isGhost() || !mActive || mEmitter.isNull() || !mNodeData)
      return;
   const Matrix4F& transform = getTransform();
   const Point3F up = transform.getColumn3(2);
   // Turns seconds into scaled milliseconds: a dt of 0.016 with a multiple of 2 gives 32. A
   // negative dt counts as zero, and the cap of 4.0e9 below keeps the value within what a U32 can
   // hold, as converting a larger float would be undefined.
   const F32 ms = std::max(dt, 0.0f) * mNodeData->timeMultiple * 1000;
   mEmitter->emitParticlesWithAxes(transform.getPosition(), false, up, transform.getColumn3(1), up * mVelocity,
                                   U32(std::min(ms, 4.0e9f)), nullptr);
}

// ---- the script methods ---------------------------------------------------------------------------------------

NewParticleEmitterNode* NewParticleEmitterNode::getClientSideNode()
{
   // Null for a server node without a local ghost, or once that ghost is deleted; callers have to
   // check.
   return isGhost() ? this : mClientNode.getObject();
}

void NewParticleEmitterNode::rebuildEmitter(NewParticleEmitterDataBlock* dataBlock)
{
   if (!dataBlock || mEmitter.isNull())
      return;
   mEmitterData = dataBlock;
   // The replacement is built before the old emitter is released, so if registration is refused
   // the old one keeps running.
   NewParticleEmitter* emitter = makeEmitter(dataBlock);
   if (emitter)
   {
      NewParticleEmitter::releaseToCleanup(mEmitter);
      mEmitter = emitter;
   }
   // A new emitter does not know the node's debug flag, so it is set again on whichever emitter is
   // now in place.
   mEmitter->setDebug(mDebug);
}

void NewParticleEmitterNode::resetEmitter()
{
   // Stopping the sound also clears mSoundStarted, which lets processTick play the event again.
   // The client's emitter is then rebuilt from the block it already has.
   stopSound();
   if (NewParticleEmitterNode* client = getClientSideNode())
      client->rebuildEmitter(client->mEmitterData);
}

void NewParticleEmitterNode::setActive(bool active)
{
   mActive = active;
   // The mask bit makes packUpdate include the active state, which is how a change on the server
   // reaches the ghosts.
   setMaskBits(ActiveMask);
}

void NewParticleEmitterNode::deactivate()
{
   setActive(false);
   stopSound();
}

void NewParticleEmitterNode::setDebug(bool debug)
{
   mDebug = debug;
   if (!mEmitter.isNull())
      mEmitter->setDebug(debug);
}

void NewParticleEmitterNode::stopSound()
{
   if (!mSoundStarted)
      return;
   // The event can be empty even though mSoundStarted is set, when playEvent gave nothing back.
   if (mSound)
      gFMODManager.stopEvent(mSound);
   mSound.clear();
   mSoundStarted = false;
}

ConsoleMethod(NewParticleEmitterNode, resetEmitter, void, 2, 2, "Restarts the emitter; its particles die out.")
{
   object->resetEmitter();
}

ConsoleMethod(NewParticleEmitterNode, setEmitterDataBlock, void, 3, 3, "(emitter block) Swaps the emitter's block.")
{
   NewParticleEmitterDataBlock* data = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject(argv[2]));
   NewParticleEmitterNode* client = object->getClientSideNode();
   // An unknown name, an object of another class or a node without a client side leaves everything
   // as it was.
   if (data && client)
      client->rebuildEmitter(data);
}

ConsoleMethod(NewParticleEmitterNode, activate, void, 2, 2, "Starts the releases.") { object->setActive(true); }

ConsoleMethod(NewParticleEmitterNode, deactivate, void, 2, 2, "Stops the releases; particles live on.")
{
   object->deactivate();
}

ConsoleMethod(NewParticleEmitterNode, enableDebug, void, 3, 3, "(bool) Draws the emission axis.")
{
   const bool debug = dAtob(argv[2]);
   // The called node keeps the flag too, so that its later updates carry it.
   object->setDebug(debug);
   if (NewParticleEmitterNode* client = object->getClientSideNode())
      client->setDebug(debug);
}
