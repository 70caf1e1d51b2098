// StatePropInstance: the ghost update, the server's reaction to script
// field assignments, hiding, and the pairing of a client object with its
// server object.
//
// The update's sections are read in the order they are written, which is
// not the order of their bits: the prop before the state, the state before
// the transform.
#include "console/console.h"
#include "core/bitStream.h"
#include "game/stateProp.h"
#include "game/statePropInstance.h"
#include "net/netConnection.h"
#include "sim/simBase.h"

namespace
{
/// A context slot's id on the wire when it is empty.
constexpr S32 EmptyContextId = -1;
/// The object box of an instance added without a prop.
const Box3F NoPropBox{{-5, -5, -5}, {5, 5, 5}};

// An object without a name gives an empty string, so the %s in the error messages below never
// receives a null pointer.
const char* nameOf(const SimObject* object) { return object->getName() ? object->getName() : ""; }
} // namespace

// ---- the ghost update ------------------------------------------------------------------------------------------

void StatePropInstance::packContexts(BitStream* stream)
{
   stream->writeFlag(mContextCollisionDisabled);
   stream->writeFlag(mContextIconsOnMouse);
   // Every slot is written, empty ones as -1, so the reader needs no count and slot i always lands
   // in slot i.
   for (U32 i = 0; i < ContextList::MaxContexts; i++)
   {
      ContextDatablock* context = mContexts.get(i);
      stream->write(context ? S32(context->getId()) : EmptyContextId);
   }
}

// Mirrors packContexts value for value. An id that finds no object, or one that is not a
// ContextDatablock, is assigned as null, just like an empty slot.
void StatePropInstance::unpackContexts(BitStream* stream)
{
   mContextCollisionDisabled = stream->readFlag();
   mContextIconsOnMouse = stream->readFlag();
   for (U32 i = 0; i < ContextList::MaxContexts; i++)
   {
      S32 id = EmptyContextId;
      stream->read(&id);
      // The context category bit stays as it is on a client.
      mContexts.assign(i, id == EmptyContextId ? nullptr : dynamic_cast<ContextDatablock*>(Sim::findObject(U32(id))));
   }
}

bool StatePropInstance::unpackParticleColors(BitStream* stream)
{
   U32 count = 0;
   stream->read(&count);
   // The count is checked before it bounds any write: 6 fills the array, 7 is refused and leaves
   // the old colours and count as they were.
   if (count > MaxParticleColors)
   {
      NetConnection::setLastError("Invalid packet: %u particle colours, at most %u", count, MaxParticleColors);
      return false;
   }
   mParticleColorCount = count;
   // Slots past the count are cleared so no colour of an earlier update survives. With a count of
   // 2, slots 0 and 1 are read and slots 2 to 5 become zero.
   for (U32 j = 0; j < MaxParticleColors; j++)
   {
      mParticleColors[j] = ColorF{0, 0, 0, 0};
      if (j < count)
         stream->readColorF(&mParticleColors[j]);
   }
   applyParticleColorsToEmitters();
   return true;
}

U32 StatePropInstance::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   // The mask goes ahead of the sections because it alone tells unpackUpdate which of them follow.
   // A section added or moved here needs the same change there.
   stream->write(mask);
   if (mask & PropMask)
      stream->write(mProp ? mProp->getId() : 0u);
   if (mask & StateMask)
   {
      stream->writeString(mStateName ? mStateName : "");
      // This is one flag for the whole object, not one per connection: the first update packed
      // with the state in it sets it, whichever client that was for.
      mStateSent = true;
   }
   if (mask & TransformMask)
   {
      stream->writeAffineTransform(getTransform());
      for (U32 axis = 0; axis < 3; axis++)
         stream->write(getScale()[axis]);
   }
   if (mask & JointDisplayMask)
      stream->writeFlag(mShowJoints);
   if (mask & LightingMask)
      stream->writeFlag(mIgnoreLights);
   if (mask & HiddenMask)
      stream->writeFlag(mHidden);
   if (mask & ContextMask)
      packContexts(stream);
   if (mask & ParticleColorMask)
   {
      stream->write(mParticleColorCount);
      for (U32 j = 0; j < mParticleColorCount; j++)
         stream->writeColorF(mParticleColors[j]);
   }
   return remaining;
}

void StatePropInstance::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   U32 mask = 0;
   stream->read(&mask);
   if (mask & PropMask)
   {
      U32 id = 0;
      stream->read(&id);
      if (id != 0)
      {
         // An unknown id and an object of another class both end as a null prop with a warning;
         // the update carries on instead of being refused.
         mProp = dynamic_cast<StateProp*>(Sim::findObject(id));
         if (!mProp)
            Con::warnf("StatePropInstance:%s: Failed to find prop with id: %i", statePropBlockLabel(this), S32(id));
      }
      // mProp already names the new prop here, so the release has to go by what was built, not by
      // the prop's fields.
      releaseProp();
      setupProp();
   }
   if (mask & StateMask)
   {
      StringTableEntry name = stream->readInternedString();
      // An empty string on the wire stands for no state and becomes null again, the reverse of
      // what packUpdate does.
      mStateName = name[0] ? name : nullptr;
      applyStateName();
   }
   if (mask & TransformMask)
   {
      Matrix4F transform;
      stream->readAffineTransform(&transform);
      Point3F scale;
      for (U32 axis = 0; axis < 3; axis++)
         stream->read(&scale[axis]);
      // Transform and scale are both read before either is used, so a refused placement leaves the
      // object where it was. Prop and state sections of the same update have already taken effect
      // by then. The check on &scale.x covers y and z as the next two floats.
      if (stream->getErrorFlag() || !statePropFinite(transform.m, 16) || !statePropFinite(&scale.x, 3))
      {
         NetConnection::setLastError("Invalid packet: a state prop's placement");
         return;
      }
      setTransform(transform);
      // interpolateTick is empty in this class, so the drawn pose is set outright rather than
      // blended towards the new one.
      setRenderTransform(transform);
      setScale(scale);
   }
   if (mask & JointDisplayMask)
      mShowJoints = stream->readFlag();
   if (mask & LightingMask)
      mIgnoreLights = stream->readFlag();
   if (mask & HiddenMask)
      setObjectHidden(stream->readFlag());
   if (mask & ContextMask)
      unpackContexts(stream);
   // unpackParticleColors has already set its own error, and returning here keeps the check below
   // from replacing it with the general message.
   if ((mask & ParticleColorMask) && !unpackParticleColors(stream))
      return;
   // Most sections do not test the stream themselves, so a short read is reported once here.
   // Values already applied are not rolled back.
   if (stream->getErrorFlag())
      NetConnection::setLastError("Invalid packet: a state prop's update is cut short");
}

// ---- script assignments ---------------------------------------------------------------------------------------

void StatePropInstance::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   if (!slotName)
      return;
   if (dStrcasecmp(slotName, "prop") == 0)
   {
      // The field holds its new value by the time this runs, so the old prop's world is torn down
      // while mProp points to the new one.
      releaseProp();
      setupProp();
      setServerMaskBits(PropMask);
   }
   else if (dStrcasecmp(slotName, "stateName") == 0)
      stateNameModified();
   else if (dStrcasecmp(slotName, "position") == 0 || dStrcasecmp(slotName, "rotation") == 0 ||
            dStrcasecmp(slotName, "scale") == 0)
      setServerMaskBits(TransformMask);
   else if (dStrcasecmp(slotName, "ignoreLights") == 0)
      setServerMaskBits(LightingMask);
   else if (dStrcasecmp(slotName, "contextCollisionDisabled") == 0)
   {
      // The bit decides whether the context ray's category includes this object, and it is changed
      // on whichever side the field was assigned. Clients get only the flag, through the context
      // section, which resends all slots with it.
      if (mContextCollisionDisabled)
         clearCategoryBits(ContextCategoryBit);
      else
         addCategoryBits(ContextCategoryBit);
      setServerMaskBits(ContextMask);
   }
   else if (dStrcasecmp(slotName, "Contexts") == 0)
      setServerMaskBits(ContextMask);
}

void StatePropInstance::setObjectHidden(bool hidden)
{
   Parent::setObjectHidden(hidden);
   if (!isServerObject())
      return;
   // createPhysicsGeom returns at once when geometry exists or the prop has noCollision, so
   // showing a shown object builds nothing twice.
   if (hidden)
      destroyPhysicsGeom();
   else
      createPhysicsGeom();
}

// ---- adding, removing and the pairing ------------------------------------------------------------------------

bool StatePropInstance::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (getName() && getName()[0] && Con::linkNamespaces(getClassName(), getName()))
      setNamespace(Con::lookupNamespace(getName()));
   if (isGhost())
   {
      // A server object keeps the first client object that registers. A second one is reported and
      // left unpaired, yet it is still added to the scene.
      StatePropInstance* server = getServerObject();
      if (!server)
         Con::errorf("Client StatePropInstance: %s (%i) doesn't have a valid server object pointer.", nameOf(this),
                     S32(getId()));
      else if (server->mClientObject)
         Con::errorf("Server StatePropInstance: %s (%i) already is refrencing a client.", nameOf(server),
                     S32(server->getId()));
      else
         server->mClientObject = this;
   }
   // With no prop there is no shape to take bounds from, so a cube 10 units wide centred on the
   // object stands in before it enters the scene.
   if (!mProp)
   {
      mObjBox = NoPropBox;
      resetWorldBox();
   }
   // Geometry made while the fields were assigned stood where the object was then.
   if (mPhysicsGeomCreated)
      updatePhysicsGeomTransform();
   addToScene();
   return true;
}

void StatePropInstance::onRemove()
{
   if (isGhost())
      if (StatePropInstance* server = getServerObject())
      {
         // Only the paired client may clear the link; an object that onAdd refused would otherwise
         // cut off the one still in use.
         if (server->mClientObject == this)
            server->mClientObject = nullptr;
         else
            Con::errorf("Server StatePropInstance: %s (%i) is refrencing a different client.", nameOf(server),
                        S32(server->getId()));
      }
   // The prop's world is released while mProp is still set and the object is still in the scene;
   // the parent's removal comes last.
   releaseProp();
   mProp = nullptr;
   removeFromScene();
   Parent::onRemove();
}
