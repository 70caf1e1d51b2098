/*
 * Implements a shape that stays where it is put, the data block it is built on, and a variant that
 * is always in scope. The data block has to arrive through onNewDataBlock before onAdd can
 * succeed, because onAdd takes type bits from it. On the server, changes to placement or power
 * only raise mask bits; packUpdate later writes the state and unpackUpdate reads it on the ghost
 * in exactly the same order. While mounted, the shape takes its transform from the mount in
 * processTick and interpolateTick instead.
 */
#include "game/staticShape.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/moveManager.h"
#include "net/netConnection.h"
#include "ts/tsShape.h"

IMPLEMENT_CO_DATABLOCK_V1(StaticShapeData);
IMPLEMENT_CO_NETOBJECT_V1(StaticShape);
IMPLEMENT_CO_DATABLOCK_V1(ScopeAlwaysShapeData);
IMPLEMENT_CO_NETOBJECT_V1(ScopeAlwaysShape);

// ---- the data block ------------------------------------------------------------------------------------------

StaticShapeData::StaticShapeData()
{
   // These members are inherited, so they are assigned in the body, after the base constructor has
   // given them its own values.
   shadowEnable = true;
   shadowCanMove = false;
   shadowCanAnimate = true;
   genericShadowLevel = 0.7f;
   noShadowLevel = 0.2f;
}

void StaticShapeData::initPersistFields()
{
   Parent::initPersistFields();
   addField("noIndividualDamage", TypeBool, Offset(noIndividualDamage, StaticShapeData));
   addField("dynamicType", TypeS32, Offset(dynamicType, StaticShapeData));
}

// The order and types here have to match unpackData, the parent's part first. A difference would
// shift everything read after it.
void StaticShapeData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeFlag(noIndividualDamage);
   stream->write(dynamicType);
}

void StaticShapeData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   noIndividualDamage = stream->readFlag();
   stream->read(&dynamicType);
}

// ---- life ----------------------------------------------------------------------------------------------------

StaticShape::StaticShape()
{
   mTypeMask |= StaticShapeObjectType | StaticObjectType;
   mUseDefaultLighting = false;
}

void StaticShape::initPersistFields()
{
   Parent::initPersistFields();
   addLightingFields();
}

bool StaticShape::onAdd()
{
   if (!Parent::onAdd() || !mStaticData)
      return false;
   // Only the low 24 bits are joined, so a block cannot set the high type bits: 0x12000008 adds
   // just 0x8. This happens before addToScene, so the scene receives the shape with its full mask.
   mTypeMask |= U32(mStaticData->dynamicType) & StaticShapeData::DynamicTypeBits;
   addToScene();
   scriptOnAdd();
   return true;
}

// Runs in the reverse order of onAdd, so the script callback still finds the shape in the scene.
void StaticShape::onRemove()
{
   scriptOnRemove();
   removeFromScene();
   Parent::onRemove();
}

// A block of another class makes the cast null, and the call fails before the parent sees it. The
// script callback runs only once both have accepted the block.
bool StaticShape::onNewDataBlock(GameBaseData* dataBlock)
{
   mStaticData = dynamic_cast<StaticShapeData*>(dataBlock);
   if (!mStaticData || !Parent::onNewDataBlock(dataBlock))
      return false;
   scriptOnNewDataBlock();
   return true;
}

void StaticShape::inspectPostApply()
{
   Parent::inspectPostApply();
   // An inspector edit may have touched any field, so every state bit is marked for sending.
   if (isServerObject())
      setMaskBits(0xFFFFFFFF);
}

void StaticShape::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   // A shape riding a mount follows it on every side by itself.
   if (!isMounted())
      setMaskBits(PositionMask);
}

void StaticShape::onUnmount(ShapeBase*, S32) { setMaskBits(PositionMask); }

void StaticShape::setPoweredState(bool powered)
{
   // Repeating the current value returns here, so it causes no update.
   if (isGhost() || mPowered == powered)
      return;
   mPowered = powered;
   setMaskBits(PositionMask);
}

// ---- time ----------------------------------------------------------------------------------------------------

void StaticShape::processTick(const Move* move)
{
   Parent::processTick(move);
   // move can be null, in which case the image triggers keep their state.
   if (move && isServerObject() && getDamageState() == Enabled)
      for (U32 slot = 0; slot < 2; slot++)
         setImageTriggerState(slot, move->trigger[slot]);
   if (ShapeBase* mount = getObjectMount())
   {
      Matrix4F slot;
      mount->getSlotTransform(S32(getMountNode()), &slot);
      // Calls SceneObject directly, bypassing the setTransform overrides of this class and
      // ShapeBase.
      SceneObject::setTransform(slot);
      SceneObject::setRenderTransform(slot);
   }
}

void StaticShape::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   if (ShapeBase* mount = getObjectMount())
   {
      // Uses the mount's render transform, so the shape is drawn where the mount is drawn this
      // frame. The tick transform is left alone.
      Matrix4F slot;
      mount->getRenderSlotTransform(S32(getMountNode()), &slot);
      SceneObject::setRenderTransform(slot);
   }
}

void StaticShape::renderShadow(F32 distance, F32 fogAmount)
{
   if (!mStaticData || !mStaticData->shadowEnable || !mShapeInstance)
      return;
   const TSShape* shape = mStaticData->shape;
   // A shape without sequences has nothing to animate, so its shadow is treated as still. If the
   // block has no shape pointer, shadowCanAnimate decides alone.
   const bool canAnimate = mStaticData->shadowCanAnimate && (!shape || !shape->sequences.empty());
   mShadowManager.renderShapeShadow(this, mShapeInstance, distance, fogAmount, mStaticData->genericShadowLevel,
                                    mStaticData->noShadowLevel, mStaticData->shadowNode, false, canAnimate);
}

// ---- the ghost update ----------------------------------------------------------------------------------------

U32 StaticShape::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // writeFlag returns the bit it wrote, so the flag in the stream and the block that follows
   // cannot disagree.
   if (stream->writeFlag(mask & PositionMask))
   {
      stream->writeAffineTransform(getTransform());
      for (U32 axis = 0; axis < 3; axis++)
         stream->write(getScale()[axis]);
   }
   stream->writeFlag(mPowered);
   if (stream->writeFlag(mask & LightingMask))
      writeLightingBlock(connection, stream);
   return remaining;
}

// Reads the placement and power into locals and applies them only after the checks, so a bad
// packet leaves both as they were. The parent's part and the lighting block have been taken in by
// then.
void StaticShape::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // After a failure in the parent's part the stream position means nothing, so reading stops.
   if (NetConnection::getErrorBuffer()[0])
      return;
   Matrix4F transform;
   Point3F scale{1, 1, 1};
   const bool placed = stream->readFlag();
   if (placed)
   {
      stream->readAffineTransform(&transform);
      for (U32 axis = 0; axis < 3; axis++)
         stream->read(&scale[axis]);
   }
   const bool powered = stream->readFlag();
   if (stream->readFlag())
      readLightingBlock(stream);
   // transform is filled only when placed is set, hence the guard before its 16 values and the
   // three scale values are tested for being finite.
   if (stream->getErrorFlag() || (placed && (!mAllFinite(transform.m, 16) || !mAllFinite(&scale.x, 3))))
   {
      NetConnection::setLastError("Invalid packet (static shape).");
      return;
   }
   mPowered = powered;
   if (placed)
   {
      SceneObject::setTransform(transform);
      SceneObject::setRenderTransform(transform);
      setScale(scale);
   }
}

// ---- ScopeAlwaysShape ----------------------------------------------------------------------------------------

ScopeAlwaysShape::ScopeAlwaysShape()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= UnnamedStaticTypeBit;
}

// ---- script methods ------------------------------------------------------------------------------------------

ConsoleMethod(StaticShape, setPoweredState, void, 3, 3, "") { object->setPoweredState(dAtob(argv[2])); }

// Answers false on a ghost even when its mPowered is true.
ConsoleMethod(StaticShape, getPoweredState, bool, 2, 2, "") { return object->isServerObject() && object->isPowered(); }
