/*
 * Streams particles from a placed object on client copies, while the server copy only holds and
 * sends the state. Script fields or a received update supply the emitter data, onAdd resolves a
 * received id to its object, and on a client copy makeEmitter builds the emitter that advanceTime
 * feeds each frame. A client copy must unpack its first update before it registers, because onAdd
 * refuses a node with neither emitter data nor an id. The active flag is set by the data block,
 * the console methods and the network.
 */
#include "game/engineParticleEmitterNode.h"

#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/particle.h"
#include "net/netConnection.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(ParticleEmitterNodeData);
IMPLEMENT_CO_NETOBJECT_V1(ParticleEmitterNode);

namespace
{
constexpr F32 NodeBoxHalf = 0.5f;
constexpr F32 MsPerSecond = 1000.0f;
/// The longest step one frame feeds, in ms.
constexpr F32 LongestStepMs = 4.0e9f;

// Gives an empty string for a null object or a null name, so the result can go straight to a %s.
const char* nameOf(const SimObject* object) { return object && object->getName() ? object->getName() : ""; }

bool allFinite(const F32* values, U32 count)
{
   // One infinity or not-a-number is enough to refuse the whole array.
   for (U32 i = 0; i < count; i++)
      if (!std::isfinite(values[i]))
         return false;
   return true;
}
} // namespace

// ---- ParticleEmitterNodeData ----------------------------------------------------------------------------

void ParticleEmitterNodeData::initPersistFields()
{
   Parent::initPersistFields();
   addField("timeMultiple", TypeF32, Offset(timeMultiple, ParticleEmitterNodeData));
   addField("activeOnStartup", TypeBool, Offset(activeOnStartup, ParticleEmitterNodeData));
}

bool ParticleEmitterNodeData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Not a number counts as below the range.
   if (!(timeMultiple >= MinTimeMultiple && timeMultiple <= MaxTimeMultiple))
   {
      Con::warnf("ParticleEmitterNodeData::onAdd(%s): timeMultiple must be between 0.01 and 100", nameOf(this));
      // 250 becomes 100 and 0 becomes 0.01. Not a number fails the > test too, so it also ends at
      // 0.01.
      timeMultiple = timeMultiple > MaxTimeMultiple ? MaxTimeMultiple : MinTimeMultiple;
   }
   return true;
}

void ParticleEmitterNodeData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // unpackData must read these two in the same order, after the parent's part.
   stream->write(timeMultiple);
   NewParticleDataBlock::writeFlagByte(stream, activeOnStartup);
}

void ParticleEmitterNodeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Starts from normal speed, the value that stays if the read delivers nothing.
   timeMultiple = 1;
   stream->read(&timeMultiple);
   NewParticleDataBlock::readFlagByte(stream, activeOnStartup);
}

// ---- ParticleEmitterNode: life --------------------------------------------------------------------------

ParticleEmitterNode::ParticleEmitterNode()
{
   mNetFlags |= Ghostable;
   mTypeMask |= EnvironmentObjectType;
}

void ParticleEmitterNode::initPersistFields()
{
   Parent::initPersistFields();
   addField("emitter", TypeParticleEmitterDataPtr, Offset(mEmitterData, ParticleEmitterNode));
   addField("velocity", TypeF32, Offset(mVelocity, ParticleEmitterNode));
   addField("active", TypeBool, Offset(mActive, ParticleEmitterNode));
}

bool ParticleEmitterNode::onNewDataBlock(GameBaseData* dataBlock)
{
   ParticleEmitterNodeData* data = dynamic_cast<ParticleEmitterNodeData*>(dataBlock);
   // The cast is tested first, so the parent never sees a block of another class.
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   mNodeData = data;
   // Overrides whatever mActive held, including a value from the "active" field. Equal states are
   // skipped, so no needless update is marked on the server.
   if (data->activeOnStartup != mActive)
      setActive(data->activeOnStartup);
   scriptOnNewDataBlock();
   return true;
}

ParticleEmitter* ParticleEmitterNode::makeEmitter(ParticleEmitterData* data)
{
   // The data block goes in before registration. On refusal the emitter is still owned here and is
   // deleted; on success the caller receives a registered object.
   ParticleEmitter* emitter = new ParticleEmitter;
   emitter->onNewDataBlock(data);
   if (!emitter->registerObject())
   {
      Con::warnf("Could not register base emitter for particle of class: %s", nameOf(mNodeData));
      delete emitter;
      return nullptr;
   }
   return emitter;
}

bool ParticleEmitterNode::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A server node normally has its pointer from the "emitter" field. A client copy only has the
   // id from unpackUpdate, and 0 means that none was sent.
   if (!mEmitterData)
   {
      if (mEmitterDataId == 0)
         return false;
      mEmitterData = dynamic_cast<ParticleEmitterData*>(Sim::findObject(U32(mEmitterDataId)));
      if (!mEmitterData)
      {
         Con::errorf("ParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): %d",
                     mEmitterDataId);
         return false;
      }
   }
   if (isGhost())
   {
      mEmitter = makeEmitter(mEmitterData);
      if (mEmitter.isNull())
         return false;
   }
   mObjBox = {{-NodeBoxHalf, -NodeBoxHalf, -NodeBoxHalf}, {NodeBoxHalf, NodeBoxHalf, NodeBoxHalf}};
   resetWorldBox();
   addToScene();
   return true;
}

void ParticleEmitterNode::onGroupAdd()
{
   Parent::onGroupAdd();
   // Does nothing while there is no emitter, as on the server; one made later by
   // setEmitterDataBlock joins the group there.
   if (getGroup() && !mEmitter.isNull())
      getGroup()->addObject(mEmitter);
}

void ParticleEmitterNode::onRemove()
{
   removeFromScene();
   // The group may have deleted the emitter already: the reference is then clear.
   if (!mEmitter.isNull())
      mEmitter->deleteWhenEmpty();
   mEmitter = nullptr;
   Parent::onRemove();
}

// ---- the network ----------------------------------------------------------------------------------------

U32 ParticleEmitterNode::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   // Transform and scale go out in every update, whatever the mask says; only the active state
   // depends on its bit. unpackUpdate reads exactly this order.
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   const Matrix4F& transform = getTransform();
   for (F32 value : transform.m)
      stream->write(value);
   const Point3F& scale = getScale();
   for (U32 i = 0; i < 3; i++)
      stream->write(scale[i]);
   // The id is sent relative to the first data block id to fit in DataBlockIdBits: the first id
   // plus 5 travels as 5, and the reader adds the base back.
   if (stream->writeFlag(mEmitterData != nullptr))
      stream->writeInt(S32(mEmitterData->getId() - SimDataBlock::FirstDataBlockId), GameBase::DataBlockIdBits);
   if (stream->writeFlag(mask & ActiveMask))
      NewParticleDataBlock::writeFlagByte(stream, mActive);
   return remaining;
}

void ParticleEmitterNode::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   for (F32& value : transform.m)
      stream->read(&value);
   F32 scale[3] = {1, 1, 1};
   for (F32& value : scale)
      stream->read(&value);
   mEmitterDataId = 0;
   if (stream->readFlag())
      mEmitterDataId = stream->readInt(GameBase::DataBlockIdBits) + S32(SimDataBlock::FirstDataBlockId);
   if (stream->readFlag())
      NewParticleDataBlock::readFlagByte(stream, mActive);
   // Tested only after everything is read, so the stream has moved past this node's data either
   // way. A bad placement leaves the old transform and scale in force.
   if (stream->getErrorFlag() || !allFinite(transform.m, 16) || !allFinite(scale, 3))
   {
      NetConnection::setLastError("Invalid packet (emitter node placement).");
      return;
   }
   setScale({scale[0], scale[1], scale[2]});
   setTransform(transform);
}

// ---- feeding the emitter --------------------------------------------------------------------------------

void ParticleEmitterNode::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (!mActive || !isGhost() || mEmitter.isNull() || !mNodeData)
      return;
   const Matrix4F& transform = getTransform();
   const Point3F axis = transform.getColumn3(2);
   const Point3F point = transform.getPosition();
   // Seconds times the multiple, in ms: a frame of 0.016 s at a multiple of 2 feeds 32 ms.
   const F32 ms = dt * mNodeData->timeMultiple * MsPerSecond;
   // The cap lies below 2^32, so the conversion to U32 stays in range even for an infinite step.
   // Zero, negative and not-a-number steps give 0, and a fraction of a ms is dropped.
   const U32 wholeMs = ms > 0 ? U32(ms < LongestStepMs ? ms : LongestStepMs) : 0;
   // Start and end are the same point, as the node feeds from a fixed place rather than along a
   // path.
   mEmitter->emitParticlesBetween(point, point, axis, transform.getColumn3(0), axis * mVelocity, wholeMs);
}

void ParticleEmitterNode::setActive(bool active)
{
   mActive = active;
   // Only the server marks the change for sending; on a client copy it stays local until an update
   // carrying the flag overwrites it.
   if (isServerObject())
      setMaskBits(ActiveMask);
}

void ParticleEmitterNode::setEmitterDataBlock(ParticleEmitterData* data)
{
   if (!data || mEmitter.isNull())
      return;
   mEmitterData = data;
   // The new emitter is built before the old one is let go, so a refused one leaves the old
   // emitter streaming.
   ParticleEmitter* emitter = makeEmitter(data);
   if (!emitter)
      return;
   mEmitter->deleteWhenEmpty();
   mEmitter = emitter;
   // onGroupAdd has already run for this node, so the replacement must be added to the group here.
   if (getGroup())
      getGroup()->addObject(emitter);
}

// ---- console --------------------------------------------------------------------------------------------

ConsoleMethod(ParticleEmitterNode, setEmitterDataBlock, void, 3, 3, "(emitter data) Swaps a client copy's emitter.")
{
   // The id first, then the name.
   SimObject* found = Sim::findObject(U32(dAtoi(argv[2])));
   ParticleEmitterData* data = dynamic_cast<ParticleEmitterData*>(found);
   if (!data)
      data = dynamic_cast<ParticleEmitterData*>(Sim::findObject(argv[2]));
   // May still be null when neither lookup finds emitter data; the method then does nothing.
   object->setEmitterDataBlock(data);
}

ConsoleMethod(ParticleEmitterNode, activate, void, 2, 2, "Starts the stream.") { object->setActive(true); }

ConsoleMethod(ParticleEmitterNode, deactivate, void, 2, 2, "Stops the stream; its particles live on.")
{
   object->setActive(false);
}
