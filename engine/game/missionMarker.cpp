#include "game/missionMarker.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"

IMPLEMENT_CO_NETOBJECT_V1(BaseMarker);

BaseMarker::BaseMarker()
{
   mTypeMask |= MarkerObjectType;
   mNetFlags &= ~Ghostable;
   addCategoryBits(MarkerCategoryBit);
}

void BaseMarker::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Display");
   addField("Colour", TypeColorF, Offset(mColour, BaseMarker));
   endGroup("Display");
}

bool BaseMarker::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mObjBox.min = {-HalfSize, -HalfSize, -HalfSize};
   mObjBox.max = {HalfSize, HalfSize, HalfSize};
   resetWorldBox();
   if (Con::getBoolVariable("editingMission", false))
      enterEditMode();
   if (getName() && getName()[0])
      Con::linkNamespaces(getClassName(), getName());
   return true;
}

void BaseMarker::onRemove()
{
   // A marker still in the scene leaves it, also when the editor was closed
   // meanwhile: the container must not keep a deleted object.
   if (getContainer() || Con::getBoolVariable("editingMission", false))
      leaveEditMode();
   Parent::onRemove();
}

void BaseMarker::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   setMaskBits(UpdateMask);
}

void BaseMarker::inspectPostApply()
{
   Parent::inspectPostApply();
   setMaskBits(UpdateMask);
}

void BaseMarker::enterEditMode()
{
   mNetFlags |= Ghostable;
   setScopeAlways();
   if (!getContainer())
      addToScene();
}

void BaseMarker::leaveEditMode()
{
   if (getContainer())
      removeFromScene();
   mNetFlags &= ~Ghostable;
   clearScopeAlways();
}

namespace
{
U8 colourByte(F32 value) { return U8((value < 0 ? 0 : (value > 1 ? 1 : value)) * 255 + 0.5f); }
} // namespace

U32 BaseMarker::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   stream->writeAffineTransform(mObjToWorld);
   const U8 colour[4] = {colourByte(mColour.red), colourByte(mColour.green), colourByte(mColour.blue),
                         colourByte(mColour.alpha)};
   stream->write(4, colour);
   return remaining;
}

void BaseMarker::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   setTransform(transform);
   U8 colour[4] = {};
   stream->read(4, colour);
   mColour = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f, colour[3] / 255.0f};
}
