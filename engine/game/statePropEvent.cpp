// The state prop events: the base block, its six kinds, their packed
// forms and what each does for an instance.
#include "game/statePropEvent.h"

#include <algorithm>
#include <cstdio>

#include "audio/fmodManager.h"
#include "console/console.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "game/cameraFX.h"
#include "game/combat/attack.h"
#include "game/lightParticle.h"
#include "game/particleEmitter.h"
#include "game/stateProp.h"
#include "game/statePropInstance.h"
#include "math/mMathFn.h"
#include "math/mathTypes.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

// Gives the timed effects of a state prop their script fields, packed form, load checks and
// run-time behaviour. Each subclass packs its own fields after the base's and reads them back in
// the same order; preload then checks the block and, for the emitter kinds, turns the received id
// into a pointer. An instance hands its own slot to createInstanceData, fire, update and
// releaseInstanceData, so emitters and lights are per instance, while the particle group sits in
// the shared block. Sounds, shakes, attacks and script calls are done within fire; particles and
// lights are only switched on there, and update emits until they run out or the slot is switched
// off.
IMPLEMENT_CO_DATABLOCK_V1(StatePropEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropAudioEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropParticleEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropParticleLightEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropCameraShakeEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropAttackEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropScriptEvent);

namespace
{

/// Seconds as the whole milliseconds an emitter takes (none for a bad step).
U32 stepMs(F32 dt) { return dt > 0 ? U32(std::min(dt * 1000.0f, 4.0e9f)) : 0u; }
} // namespace

// ---- StatePropEvent --------------------------------------------------------------------------------------------

void StatePropEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("stateName", TypeString, Offset(stateName, StatePropEvent));
   addField("triggerFrame", TypeS32, Offset(triggerFrame, StatePropEvent));
   addField("triggerTime", TypeS32, Offset(triggerTime, StatePropEvent));
   addField("stateChangeKill", TypeBool, Offset(stateChangeKill, StatePropEvent));
}

// Runs the checks from the general to the particular and stops at the first failure, so
// preloadKind can rely on the base fields being set.
bool StatePropEvent::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (!stateName || !stateName[0])
      return StatePropBlock::fail(errorBuffer, bufferSize, "StatePropEvent:%s: Field stateName must be defined.",
                                  statePropBlockLabel(this));
   // -1 means unset. One trigger is enough: a block with triggerTime 250 and triggerFrame -1
   // passes. With both set, isEventDue accepts whichever is reached first.
   if (triggerFrame == -1 && triggerTime == -1)
      return StatePropBlock::fail(errorBuffer, bufferSize,
                                  "StatePropEvent:%s: Field triggerFrame or triggerTime must be defined.",
                                  statePropBlockLabel(this));
   return preloadKind(errorBuffer, bufferSize);
}

// The order here is the wire format. unpackData must read the same fields in the same order and
// widths, or every field after the mismatch, the subclasses' included, is read from the wrong
// bits.
void StatePropEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   StatePropBlock::writeName(stream, stateName);
   stream->write(triggerFrame);
   stream->write(triggerTime);
   stream->write(mKind);
   stream->writeFlag(stateChangeKill);
}

void StatePropEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stateName = StatePropBlock::readName(stream);
   stream->read(&triggerFrame);
   stream->read(&triggerTime);
   // The kind is the class's; a received one is read past.
   S32 kind = 0;
   // Read into a local because mKind is fixed by the constructor, and leaveState casts an event
   // according to it. The read itself must stay to keep the stream in step with packData.
   stream->read(&kind);
   stateChangeKill = stream->readFlag();
}

// ---- sound -------------------------------------------------------------------------------------------------------

void StatePropAudioEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("soundEventName", TypeString, Offset(soundEventName, StatePropAudioEvent));
}

void StatePropAudioEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   StatePropBlock::writeName(stream, soundEventName);
}

void StatePropAudioEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   soundEventName = stream->readInternedString();
}

// Acts on the client side only, since the instance times its events on both sides. Nothing is kept
// in the slot, so leaving the state does not stop a sound that has started.
void StatePropAudioEvent::fire(StatePropEventInstance&, StatePropInstance* instance)
{
   if (instance->isGhost() && soundEventName && soundEventName[0])
      gFMODManager.playEventAtTransform(soundEventName, instance->getTransform());
}

// ---- particles ------------------------------------------------------------------------------------------------

StatePropParticleEvent::~StatePropParticleEvent() { deleteParticleGroup(); }

void StatePropParticleEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("emitter", TypeNewParticleEmitterDataBlockPtr, Offset(emitter, StatePropParticleEvent));
   addField("nodeName", TypeString, Offset(nodeName, StatePropParticleEvent));
   addField("offset", TypePoint3F, Offset(offset, StatePropParticleEvent));
   addField("noOrientation", TypeBool, Offset(noOrientation, StatePropParticleEvent));
   addField("cleanUpStatePropParticlesOnStateChange", TypeBool,
            Offset(cleanUpStatePropParticlesOnStateChange, StatePropParticleEvent));
}

// Resolves the emitter here and not in unpackData, because the block it names need not exist yet
// while this one is being read. An id of 0 resolves to none and is then refused by the check for a
// missing emitter.
bool StatePropParticleEvent::preloadKind(char* errorBuffer, U32 bufferSize)
{
   if (idsUnresolved)
   {
      // The cast also turns down an id that belongs to an object of another class, so emitter is
      // either the right type or none.
      emitter = emitterId ? dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject(emitterId)) : nullptr;
      if (emitterId && !emitter)
         return StatePropBlock::fail(
            errorBuffer, bufferSize,
            "StatePropParticleEvent:%s: Failed to find NewParticleEmitterDataBlock datablock with id: %d.",
            statePropBlockLabel(this), S32(emitterId));
      // Reached only on success. After a failed lookup the flag stays set, so a later preload
      // looks the id up again and packData still sends the raw id.
      idsUnresolved = false;
   }
   if (!emitter)
      return StatePropBlock::fail(errorBuffer, bufferSize, "StatePropParticleEvent:%s: Field emitter must be defined.",
                                  statePropBlockLabel(this));
   return true;
}

void StatePropParticleEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   // Until preload has run, a received block has no emitter pointer, only its id. Sending that id
   // keeps the reference intact; going by the pointer alone would send 0.
   stream->write(idsUnresolved ? emitterId : (emitter ? emitter->getId() : 0u));
   StatePropBlock::writeName(stream, nodeName);
   for (U32 axis = 0; axis < 3; axis++)
      StatePropFixed::write(stream, offset[axis]);
   stream->writeFlag(noOrientation);
   stream->writeFlag(cleanUpStatePropParticlesOnStateChange);
}

void StatePropParticleEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   emitterId = 0;
   stream->read(&emitterId);
   // Any pointer from an earlier load is dropped, so that emitter and emitterId cannot name
   // different blocks while the id waits for preload.
   emitter = nullptr;
   idsUnresolved = true;
   nodeName = StatePropBlock::readName(stream);
   for (U32 axis = 0; axis < 3; axis++)
      offset[axis] = StatePropFixed::read(stream);
   noOrientation = stream->readFlag();
   cleanUpStatePropParticlesOnStateChange = stream->readFlag();
}

SimGroup* StatePropParticleEvent::getParticleGroup() const { return mParticleGroup; }

void StatePropParticleEvent::deleteParticleGroup()
{
   if (SimGroup* group = mParticleGroup)
   {
      // Cleared before the deletion, so that code run while the group goes down finds no group
      // here instead of a dying one.
      mParticleGroup = nullptr;
      group->deleteObject();
   }
}

// If the new group cannot be registered the block is left without one, and update then passes none
// to the emitter. The group is shared, so renewing it for one instance also removes the particles
// of the others.
void StatePropParticleEvent::renewParticleGroup()
{
   deleteParticleGroup();
   SimGroup* group = new SimGroup;
   if (group->registerObject())
      mParticleGroup = group;
   else
      delete group;
}

void StatePropParticleEvent::createInstanceData(StatePropEventInstance& slot)
{
   // Setting up a slot twice is allowed: the earlier emitter is let go first, and the slot is
   // emptied so that it stays empty if registration fails below.
   NewParticleEmitter::releaseToCleanup(slot.emitter);
   slot.emitter = nullptr;
   if (cleanUpStatePropParticlesOnStateChange)
      renewParticleGroup();
   NewParticleEmitter* made = new NewParticleEmitter;
   // The emitter gets its data block before it is registered. One that fails to register was never
   // known to the simulation, so it takes a plain delete and not deleteObject.
   made->onNewDataBlock(emitter);
   if (!made->registerObject())
   {
      delete made;
      return;
   }
   slot.emitter = made;
}

// The emitter goes only from this slot, but the group goes for the whole block, so other instances
// emit without a group until the next renewal.
void StatePropParticleEvent::releaseInstanceData(StatePropEventInstance& slot)
{
   NewParticleEmitter::releaseToCleanup(slot.emitter);
   slot.emitter = nullptr;
   if (cleanUpStatePropParticlesOnStateChange)
      deleteParticleGroup();
}

// Resetting the emitter lets the same one serve each new pass through the state. The slot is
// marked active even without an emitter; update tests for that itself.
void StatePropParticleEvent::fire(StatePropEventInstance& slot, StatePropInstance* instance)
{
   if (!instance->isGhost())
      return;
   slot.active = true;
   if (!slot.emitter.isNull())
      slot.emitter->reset();
}

// Does not ask which state is current, so an emitter goes on after its state is left, unless
// stateChangeKill made leaveState clear slot.active. Otherwise it stops when the emitter reports
// that it has expired.
void StatePropParticleEvent::update(F32 dt, StatePropEventInstance& slot, StatePropInstance* instance)
{
   if (!instance->isGhost() || !slot.active || slot.emitter.isNull())
      return;
   const Placement placement = getPlacement(instance);
   slot.emitter->emitParticlesWithAxes(placement.position, true, placement.up, placement.side, placement.velocity,
                                       stepMs(dt), cleanUpStatePropParticlesOnStateChange ? getParticleGroup() : nullptr);
   if (slot.emitter->hasExpired())
      slot.active = false;
}

// Starts from the default axes, up (0,0,1) and side (1,0,0), and turns them by the node or by the
// instance. A missing shape, an unset nodeName or a name the shape lacks all give node -1 and fall
// back to the instance's own place.
StatePropParticleEvent::Placement StatePropParticleEvent::getPlacement(const StatePropInstance* instance) const
{
   Placement placement;
   const Matrix4F& toWorld = instance->getTransform();
   const TSShapeInstance* shapeInstance = instance->getShapeInstance();
   const S32 node = nodeName && shapeInstance ? shapeInstance->getShape()->findNodeByName(nodeName) : -1;
   if (node >= 0)
   {
      // The node's offset grows with the instance's scale; its turn does not.
      Matrix4F nodeTransform;
      shapeInstance->getNodeTransform(nodeTransform, node);
      Point3F translation = nodeTransform.getPosition();
      const Point3F& scale = instance->getScale();
      // Only the translation is scaled: a node at (1, 0, 2) under a scale of (2, 2, 3) moves to
      // (2, 0, 6). Scaling the whole matrix would stretch the axes taken from it below.
      nodeTransform.setPosition({translation.x * scale.x, translation.y * scale.y, translation.z * scale.z});
      Matrix4F world;
      // The node's transform is relative to the shape, so the instance's transform is applied on
      // top of it to reach world space.
      MathRoutines::multiplyMatrices(toWorld, nodeTransform, world);
      placement.up = world.mulVector(placement.up);
      placement.side = world.mulVector(placement.side);
      placement.position = world.getPosition();
   }
   else
   {
      // With noOrientation the axes stay those of the world, so the particles rise straight up
      // however the prop is tilted. The flag is read only in this branch; a node always turns the
      // axes.
      if (!noOrientation)
      {
         placement.up = toWorld.mulVector(placement.up);
         placement.side = toWorld.mulVector(placement.side);
      }
      placement.position = instance->getPosition();
   }
   placement.position += offset;
   placement.velocity = instance->getVelocity();
   return placement;
}

// ---- particle lights -------------------------------------------------------------------------------------------------

void StatePropParticleLightEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("type", TypeEnum, Offset(type, StatePropParticleLightEvent), 1, &gLightTypeTable);
   addField("mask", TypeEnum, Offset(mask, StatePropParticleLightEvent), 1, &gLightMaskTable);
   addField("noiseFreq", TypeF32, Offset(noiseFreq, StatePropParticleLightEvent));
   addField("noiseScale", TypeF32, Offset(noiseScale, StatePropParticleLightEvent));
   addField("lightScale", TypeF32, Offset(lightScale, StatePropParticleLightEvent));
}

void StatePropParticleLightEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The type travels as one byte, so only 0 to 255 survive the trip. The mask and the floats are
   // sent at full width.
   stream->write(U8(type));
   stream->write(mask);
   stream->write(noiseFreq);
   stream->write(noiseScale);
   stream->write(lightScale);
}

void StatePropParticleLightEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // The byte is read into a local of its own size and then widened. Reading it straight into the
   // 32-bit type would take more bits than packData wrote.
   U8 typeByte = 0;
   stream->read(&typeByte);
   type = typeByte;
   stream->read(&mask);
   stream->read(&noiseFreq);
   stream->read(&noiseScale);
   stream->read(&lightScale);
}

// Empties the slot first, so a repeated set-up does not leave an old light behind and a failed
// registration leaves none. The parent's version is not called, so no plain emitter and no
// particle group are made.
void StatePropParticleLightEvent::createInstanceData(StatePropEventInstance& slot)
{
   releaseInstanceData(slot);
   ParticleLight* light = new ParticleLight;
   // Marked client-only and given its emitter before registration; the look of the light is set
   // once registration has succeeded.
   light->setClientOnly();
   light->rebuildEmitter(emitter);
   if (!light->registerObject())
   {
      delete light;
      return;
   }
   light->setType(type);
   light->setMask(U32(mask));
   light->setNoiseFreq(noiseFreq);
   light->setNoiseScale(noiseScale);
   // The light's reach is its scale.
   light->setScale({lightScale, lightScale, lightScale});
   // The instance steps it; its own ticks would only run it twice.
   light->setProcessTicks(false);
   slot.light = light;
}

// The emitter is taken off the light at once, but the light itself goes through the deferred
// queue. The slot is cleared here, so fire and update no longer reach it in between.
void StatePropParticleLightEvent::releaseInstanceData(StatePropEventInstance& slot)
{
   if (ParticleLight* light = slot.light)
   {
      light->rebuildEmitter(nullptr);
      ITickable::queueDeferredDelete(light);
      slot.light = nullptr;
   }
}

void StatePropParticleLightEvent::fire(StatePropEventInstance& slot, StatePropInstance* instance)
{
   if (!instance->isGhost())
      return;
   slot.active = true;
   if (!slot.light.isNull())
      slot.light->resetEmitter();
}

// Works like the particle version, with the light in place of the emitter; step takes dt in
// seconds, where the emitter takes whole milliseconds.
void StatePropParticleLightEvent::update(F32 dt, StatePropEventInstance& slot, StatePropInstance* instance)
{
   if (!instance->isGhost() || !slot.active || slot.light.isNull())
      return;
   const Placement placement = getPlacement(instance);
   // Only the position is set in this transform. The direction goes to step separately, as the up
   // and side axes.
   Matrix4F transform;
   transform.setPosition(placement.position);
   slot.light->setTransform(transform);
   slot.light->step(placement.position, true, placement.up, placement.side, placement.velocity, dt);
   if (slot.light->isFinished())
      slot.active = false;
}

// ---- camera shakes ----------------------------------------------------------------------------------------------

void StatePropCameraShakeEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("duration", TypeF32, Offset(duration, StatePropCameraShakeEvent));
   addField("frequency", TypeF32, Offset(frequency, StatePropCameraShakeEvent));
   addField("amplitude", TypeF32, Offset(amplitude, StatePropCameraShakeEvent));
   addField("falloff", TypeF32, Offset(falloff, StatePropCameraShakeEvent));
}

void StatePropCameraShakeEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(duration);
   stream->write(frequency);
   stream->write(amplitude);
   stream->write(falloff);
}

void StatePropCameraShakeEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&duration);
   stream->read(&frequency);
   stream->read(&amplitude);
   stream->read(&falloff);
}

// Shakes along the first two axes with equal strength and leaves the third still: amplitude 5
// becomes (5, 5, 0). The slot holds no pointer to the shake, so a state change does not end it.
void StatePropCameraShakeEvent::fire(StatePropEventInstance&, StatePropInstance* instance)
{
   if (!instance->isGhost())
      return;
   CameraShake* shake = new CameraShake;
   shake->duration = duration;
   shake->frequency = Point3F{frequency, frequency, 0};
   shake->startAmplitude = Point3F{amplitude, amplitude, 0};
   shake->falloff = falloff;
   shake->start();
   gCameraFXManager.addFX(shake);
}

// ---- attacks ------------------------------------------------------------------------------------------------------

void StatePropAttackEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("attackObjectName", TypeString, Offset(attackObjectName, StatePropAttackEvent));
}

void StatePropAttackEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   StatePropBlock::writeName(stream, attackObjectName);
}

void StatePropAttackEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   attackObjectName = stream->readInternedString();
}

// Runs on the server side only. The attack is looked up by name at each firing, so it may be
// created after this block was loaded; if none is found, or the object is no Attack, the event
// passes silently.
void StatePropAttackEvent::fire(StatePropEventInstance&, StatePropInstance* instance)
{
   if (instance->isGhost() || !attackObjectName || !attackObjectName[0])
      return;
   Attack* attack = dynamic_cast<Attack*>(Sim::findObject(attackObjectName));
   if (!attack)
      return;
   // Aimed before the callback, so the script receives an attack that already points at the prop.
   // The script comes last because it may delete the instance.
   attack->setTargetPoint(instance->getPosition());
   Con::executef(instance, 2, "onStatePropAttackEvent", Con::getIntArg(S32(attack->getId())));
}

// ---- script calls ---------------------------------------------------------------------------------------------

StatePropScriptEvent::StatePropScriptEvent()
   : StatePropEvent(ScriptKind), funcName(StringTable::EmptyString), userData(StringTable::EmptyString)
{
}

void StatePropScriptEvent::initPersistFields()
{
   Parent::initPersistFields();
   addField("funcName", TypeString, Offset(funcName, StatePropScriptEvent));
   addField("userData", TypeString, Offset(userData, StatePropScriptEvent));
}

// The two names must be read back in this order; swapped, the user data would be taken for the
// method to call.
void StatePropScriptEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   StatePropBlock::writeName(stream, funcName);
   StatePropBlock::writeName(stream, userData);
}

void StatePropScriptEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   funcName = stream->readInternedString();
   userData = stream->readInternedString();
}

void StatePropScriptEvent::fire(StatePropEventInstance&, StatePropInstance* instance)
{
   // A method of the instance by name: the text is never evaluated.
   if (!instance->isGhost() && funcName && funcName[0])
      Con::executef(instance, 2, funcName, userData ? userData : "");
}
