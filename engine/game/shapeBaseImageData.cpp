// ShapeBaseImageData: the mounted image's data block. Its script fields and
// enum tables, the state table built from the script arrays, the network
// form and the preload that resolves the shape's nodes and sequences.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/debris.h"
#include "game/particleEmitter.h"
#include "game/projectile.h"
#include "game/shapeBaseImage.h"
#include "math/mathTypes.h"
#include "math/mMathFn.h"
#include "net/netConnection.h"
#include "sim/simBase.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsShapeInstance.h"

// Turns the per-state script arrays into an indexed state table, carries that table over the
// network and ties it to a loaded shape. On the side that runs the script, onAdd builds the table
// by name. Preload then finds the nodes and sequences in the shape, and packData sends the
// resulting indexes. On the receiving side unpackData fills the same table directly and sets
// statesLoaded so that onAdd keeps it. Preload then refuses what unpackData marked, loads the
// shape and checks the indexes against it. The transition order is defined once, by
// TransitionNames and transitionSlot, and is shared by the builder, the writer and the reader.
IMPLEMENT_CO_DATABLOCK_V1(ShapeBaseImageData);

namespace
{
// Pairs each stored value with the word a script writes for it. The table object below is given
// the number of rows by hand, so a new row needs that count raised too.
const EnumTable::Enums LightTypeEnums[] = {
   {ShapeBaseImageData::NoLight, "NoLight"},
   {ShapeBaseImageData::ConstantLight, "ConstantLight"},
   {ShapeBaseImageData::PulsingLight, "PulsingLight"},
   {ShapeBaseImageData::WeaponFireLight, "WeaponFireLight"},
   {ShapeBaseImageData::WeaponFireConstantLight, "WeaponFireConstantLight"},
};
EnumTable LightTypeTable(5, LightTypeEnums);

// The script word for NotLoaded is "Empty", so stateLoadedFlag = "Empty" stores 2 and entering
// that state clears the loaded flag.
const EnumTable::Enums LoadedEnums[] = {
   {ShapeBaseImageData::IgnoreLoaded, "Ignore"},
   {ShapeBaseImageData::Loaded, "Loaded"},
   {ShapeBaseImageData::NotLoaded, "Empty"},
};
EnumTable LoadedTable(3, LoadedEnums);

// Script words differ from the enumerator names here: "Stop" stores NoSpin (1) and "FullSpeed"
// stores FullSpin (4).
const EnumTable::Enums SpinEnums[] = {
   {ShapeBaseImageData::IgnoreSpin, "Ignore"}, {ShapeBaseImageData::NoSpin, "Stop"},
   {ShapeBaseImageData::SpinUp, "SpinUp"},     {ShapeBaseImageData::SpinDown, "SpinDown"},
   {ShapeBaseImageData::FullSpin, "FullSpeed"},
};
EnumTable SpinTable(5, SpinEnums);

const EnumTable::Enums RecoilEnums[] = {
   {ShapeBaseImageData::NoRecoil, "NoRecoil"},
   {ShapeBaseImageData::LightRecoil, "LightRecoil"},
   {ShapeBaseImageData::MediumRecoil, "MediumRecoil"},
   {ShapeBaseImageData::HeavyRecoil, "HeavyRecoil"},
};
EnumTable RecoilTable(4, RecoilEnums);

// Width of a block id after FirstDataBlockId is subtracted; see writeBlockId.
constexpr U32 BlockIdBits = GameBase::DataBlockIdBits;
// Five bits hold 0..31. A transition travels as its index plus one, so -1 becomes 0 and the last
// state, 30, becomes 31. This fits MaxStates = 31 exactly; a larger table needs a wider field
// here.
constexpr U32 TransitionBits = 5;
// Three bits hold 0..7. The largest value in the light, loaded, spin and recoil enums is 4, so up
// to three more can be added before the width must grow.
constexpr U32 EnumBits = 3;
// Each colour channel is cut to 7 bits, at most 128 levels, so a received light colour is close to
// the sent one but not always equal.
constexpr U32 LightColorBits = 7;
// Signed width for sequence indexes, enough for indexes up to 32767.
constexpr U32 SequenceBits = 16;

using Transition = ShapeBaseImageData::StateData::Transition;

/// The script arrays of the eleven transitions, in wire order (see transitionSlot).
StringTableEntry (ShapeBaseImageData::*const TransitionNames[])[ShapeBaseImageData::MaxStates] = {
   &ShapeBaseImageData::stateTransitionNotLoaded,  &ShapeBaseImageData::stateTransitionLoaded,
   &ShapeBaseImageData::stateTransitionNoAmmo,     &ShapeBaseImageData::stateTransitionAmmo,
   &ShapeBaseImageData::stateTransitionNoTarget,   &ShapeBaseImageData::stateTransitionTarget,
   &ShapeBaseImageData::stateTransitionNotWet,     &ShapeBaseImageData::stateTransitionWet,
   &ShapeBaseImageData::stateTransitionTriggerUp,  &ShapeBaseImageData::stateTransitionTriggerDown,
   &ShapeBaseImageData::stateTransitionTimeout,
};
// Eleven: five inputs with a false and a true entry each, then the timeout. transitionSlot relies
// on the first ten being such pairs.
constexpr U32 TransitionCount = sizeof(TransitionNames) / sizeof(TransitionNames[0]);

/// Transition i of the wire order: the false and true entry of loaded,
/// ammo, target, wet and trigger, then the timeout.
S32& transitionSlot(Transition& t, U32 i)
{
   // The order must match TransitionNames row by row. For i = 3 this picks pairs[1][1], which is
   // ammo[1], and row 3 there is stateTransitionAmmo; i = 10 falls through to the timeout.
   S32* const pairs[] = {t.loaded, t.ammo, t.target, t.wet, t.trigger};
   return i < 10 ? pairs[i / 2][i % 2] : t.timeout;
}

// A null name and a zero-length one both count as unset, since the script arrays start out with a
// mix of the two.
bool isEmpty(const char* name) { return !name || !name[0]; }

// Compares bytes, not values with a tolerance. A matrix that is nearly the identity, or holds a
// -0.0, counts as different; packData then sends it in full and nothing is lost but bandwidth.
bool isIdentity(const Matrix4F& m)
{
   static const Matrix4F identity;
   return std::memcmp(m.m, identity.m, sizeof(m.m)) == 0;
}

// Sends the id relative to the first data block id: FirstDataBlockId + 5 goes out as 5. The id
// must lie in the data block range, or the difference does not fit BlockIdBits.
void writeBlockId(BitStream* stream, U32 id) { stream->writeInt(S32(id - SimDataBlock::FirstDataBlockId), BlockIdBits); }
// Adds the base back, so the result is a full object id and the matching half of writeBlockId.
U32 readBlockId(BitStream* stream) { return U32(stream->readInt(BlockIdBits)) + SimDataBlock::FirstDataBlockId; }

/// The block's id on the wire: the received id of an unpacked block, else its own.
U32 referenceId(SimObject* block, U32 receivedId) { return receivedId ? receivedId : block->getId(); }

// Gives null for id 0, for an id no object has and for an object of another type. The dynamic cast
// matters because the id may come from the network and name some other kind of block.
template <class T> T* findBlock(U32 id) { return id ? dynamic_cast<T*>(Sim::findObject(id)) : nullptr; }

// One shared record of default values. buildState and unpackData reset states from it, and
// packData leaves out values equal to it, so both ends must agree on the defaults in StateData.
const ShapeBaseImageData::StateData& defaultState()
{
   // Made on first use and never deleted, so its members' destructors do not run at program exit.
   static const ShapeBaseImageData::StateData* state = new ShapeBaseImageData::StateData;
   return *state;
}
} // namespace

// ---- construction and fields ---------------------------------------------------------------

ShapeBaseImageData::ShapeBaseImageData()
   : shapeName(StringTable::EmptyString), shellExitDir{1, 0, 1},
     bulletHitDecalName(StringTable::insert("BulletHitData")),
     bulletGlassHitDecalName(StringTable::insert("BulletGlassHitData")),
     glassEmitter(StringTable::insert("GlassEmitter"))
{
   // Scales {1, 0, 1} to length one, about {0.707, 0, 0.707}. This covers the default; a direction
   // set from script is stored as the field type delivers it.
   MathRoutines::normalize3F(shellExitDir);
   // The script arrays have no initialisers in the class, so each one needs a value here before a
   // script or buildState reads it. A new per-state array needs a line in this loop as well.
   for (U32 i = 0; i < MaxStates; i++)
   {
      stateName[i] = nullptr;
      // Walks the member pointers, which clears all eleven transition arrays; null later reads as
      // "no transition" in lookupState.
      for (auto names : TransitionNames)
         (this->*names)[i] = nullptr;
      stateTimeoutValue[i] = 0;
      stateWaitForTimeout[i] = true;
      stateFire[i] = false;
      stateEjectShell[i] = false;
      stateEnergyDrain[i] = 0;
      stateAllowImageChange[i] = true;
      stateDirection[i] = true;
      stateLoaded[i] = IgnoreLoaded;
      stateSpin[i] = IgnoreSpin;
      stateRecoil[i] = NoRecoil;
      stateSequence[i] = nullptr;
      stateSequenceRandomFlash[i] = false;
      stateScript[i] = nullptr;
      stateEmitter[i] = nullptr;
      stateEmitterTime[i] = 0;
      stateEmitterNode[i] = nullptr;
      stateEmitterDirection[i] = {};
      stateIgnoreLoadedForReady[i] = false;
      stateBillboardTexture[i] = StringTable::EmptyString;
      stateBillboardScale[i] = 1.0f;
      stateBillboardColor[i] = {255, 255, 255, 255};
      stateBillboardColorFade[i] = 0;
      stateBillboardNodeName[i] = StringTable::EmptyString;
      stateBillboardClampAll[i] = false;
      stateBillboardZRot[i] = 0;
      stateBillboardClampZ[i] = false;
      stateBillboardOffsetToCamera[i] = 0;
      stateScaleAnimation[i] = true;
      // Set even for states that never get a name, so the index equals the place in the table from
      // the start.
      state[i].index = S32(i);
   }
}

// Gives back the reference that loadShape took on the shape.
ShapeBaseImageData::~ShapeBaseImageData() { RefCountedObj::Release(shape); }

// Binds script field names to members. Several names differ from the member they fill, such as
// "shapeFile" for shapeName and "stateSpinThread" for stateSpin, so renaming a member is harmless
// to scripts while renaming the string is not.
void ShapeBaseImageData::initPersistFields()
{
   Parent::initPersistFields();
   const U32 n = MaxStates;
   addField("emap", TypeBool, Offset(emap, ShapeBaseImageData));
   addField("shapeFile", TypeFilename, Offset(shapeName, ShapeBaseImageData));
   addField("projectile", TypeProjectileDataPtr, Offset(projectile, ShapeBaseImageData));
   addField("cloakable", TypeBool, Offset(cloakable, ShapeBaseImageData));
   addField("mountPoint", TypeS32, Offset(mountPoint, ShapeBaseImageData));
   // "offset" and "rotation" address the same matrix: one fills its position, the next its
   // rotation. The eye pair below works the same way on eyeOffset.
   addField("offset", TypeMatrixPosition, Offset(mountOffset, ShapeBaseImageData));
   addField("rotation", TypeMatrixRotation, Offset(mountOffset, ShapeBaseImageData));
   addField("eyeOffset", TypeMatrixPosition, Offset(eyeOffset, ShapeBaseImageData));
   addField("eyeRotation", TypeMatrixRotation, Offset(eyeOffset, ShapeBaseImageData));
   addField("correctMuzzleVector", TypeBool, Offset(correctMuzzleVector, ShapeBaseImageData));
   addField("firstPerson", TypeBool, Offset(firstPerson, ShapeBaseImageData));
   addField("mass", TypeF32, Offset(mass, ShapeBaseImageData));
   addField("usesEnergy", TypeBool, Offset(usesEnergy, ShapeBaseImageData));
   addField("minEnergy", TypeF32, Offset(minEnergy, ShapeBaseImageData));
   addField("accuFire", TypeBool, Offset(accuFire, ShapeBaseImageData));
   addField("lightType", TypeEnum, Offset(lightType, ShapeBaseImageData), 1, &LightTypeTable);
   addField("lightColor", TypeColorF, Offset(lightColor, ShapeBaseImageData));
   addField("lightTime", TypeS32, Offset(lightTime, ShapeBaseImageData));
   addField("lightRadius", TypeF32, Offset(lightRadius, ShapeBaseImageData));
   addField("casing", TypeDebrisDataPtr, Offset(casing, ShapeBaseImageData));
   addField("shellExitDir", TypePoint3F, Offset(shellExitDir, ShapeBaseImageData));
   addField("shellExitVariance", TypeF32, Offset(shellExitVariance, ShapeBaseImageData));
   addField("shellVelocity", TypeF32, Offset(shellVelocity, ShapeBaseImageData));
   addField("bulletHitDecalName", TypeString, Offset(bulletHitDecalName, ShapeBaseImageData));
   addField("bulletGlassHitDecalName", TypeString, Offset(bulletGlassHitDecalName, ShapeBaseImageData));
   addField("glassEmitter", TypeString, Offset(glassEmitter, ShapeBaseImageData));

   addField("stateName", TypeCaseString, Offset(stateName, ShapeBaseImageData), n);
   // Transitions are kept as state names here and become indexes when onAdd runs buildState. A
   // state may therefore name one that is defined later in the script, but a name written after
   // registration no longer reaches the table.
   addField("stateTransitionOnLoaded", TypeString, Offset(stateTransitionLoaded, ShapeBaseImageData), n);
   addField("stateTransitionOnNotLoaded", TypeString, Offset(stateTransitionNotLoaded, ShapeBaseImageData), n);
   addField("stateTransitionOnAmmo", TypeString, Offset(stateTransitionAmmo, ShapeBaseImageData), n);
   addField("stateTransitionOnNoAmmo", TypeString, Offset(stateTransitionNoAmmo, ShapeBaseImageData), n);
   addField("stateTransitionOnTarget", TypeString, Offset(stateTransitionTarget, ShapeBaseImageData), n);
   addField("stateTransitionOnNoTarget", TypeString, Offset(stateTransitionNoTarget, ShapeBaseImageData), n);
   addField("stateTransitionOnWet", TypeString, Offset(stateTransitionWet, ShapeBaseImageData), n);
   addField("stateTransitionOnNotWet", TypeString, Offset(stateTransitionNotWet, ShapeBaseImageData), n);
   addField("stateTransitionOnTriggerUp", TypeString, Offset(stateTransitionTriggerUp, ShapeBaseImageData), n);
   addField("stateTransitionOnTriggerDown", TypeString, Offset(stateTransitionTriggerDown, ShapeBaseImageData), n);
   addField("stateTransitionOnTimeout", TypeString, Offset(stateTransitionTimeout, ShapeBaseImageData), n);
   addField("stateTimeoutValue", TypeF32, Offset(stateTimeoutValue, ShapeBaseImageData), n);
   addField("stateWaitForTimeout", TypeBool, Offset(stateWaitForTimeout, ShapeBaseImageData), n);
   addField("stateFire", TypeBool, Offset(stateFire, ShapeBaseImageData), n);
   addField("stateEjectShell", TypeBool, Offset(stateEjectShell, ShapeBaseImageData), n);
   addField("stateEnergyDrain", TypeF32, Offset(stateEnergyDrain, ShapeBaseImageData), n);
   addField("stateAllowImageChange", TypeBool, Offset(stateAllowImageChange, ShapeBaseImageData), n);
   addField("stateDirection", TypeBool, Offset(stateDirection, ShapeBaseImageData), n);
   addField("stateLoadedFlag", TypeEnum, Offset(stateLoaded, ShapeBaseImageData), n, &LoadedTable);
   addField("stateSpinThread", TypeEnum, Offset(stateSpin, ShapeBaseImageData), n, &SpinTable);
   addField("stateRecoil", TypeEnum, Offset(stateRecoil, ShapeBaseImageData), n, &RecoilTable);
   addField("stateSequence", TypeString, Offset(stateSequence, ShapeBaseImageData), n);
   addField("stateSequenceRandomFlash", TypeBool, Offset(stateSequenceRandomFlash, ShapeBaseImageData), n);
   addField("stateScript", TypeCaseString, Offset(stateScript, ShapeBaseImageData), n);
   addField("stateEmitter", TypeNewParticleEmitterDataBlockPtr, Offset(stateEmitter, ShapeBaseImageData), n);
   addField("stateEmitterTime", TypeF32, Offset(stateEmitterTime, ShapeBaseImageData), n);
   addField("stateEmitterNode", TypeString, Offset(stateEmitterNode, ShapeBaseImageData), n);
   addField("stateEmitterDirection", TypePoint3F, Offset(stateEmitterDirection, ShapeBaseImageData), n);
   addField("stateIgnoreLoadedForReady", TypeBool, Offset(stateIgnoreLoadedForReady, ShapeBaseImageData), n);
   addField("stateBillboardTexture", TypeString, Offset(stateBillboardTexture, ShapeBaseImageData), n);
   addField("stateBillboardScale", TypeF32, Offset(stateBillboardScale, ShapeBaseImageData), n);
   addField("stateBillboardColor", TypeColorI, Offset(stateBillboardColor, ShapeBaseImageData), n);
   addField("stateBillboardColorFade", TypeF32, Offset(stateBillboardColorFade, ShapeBaseImageData), n);
   addField("stateBillboardNodeName", TypeString, Offset(stateBillboardNodeName, ShapeBaseImageData), n);
   addField("stateBillboardClampAll", TypeBool, Offset(stateBillboardClampAll, ShapeBaseImageData), n);
   addField("stateBillboardZRot", TypeF32, Offset(stateBillboardZRot, ShapeBaseImageData), n);
   addField("stateBillboardClampZ", TypeBool, Offset(stateBillboardClampZ, ShapeBaseImageData), n);
   addField("stateBillboardOffsetToCamera", TypeF32, Offset(stateBillboardOffsetToCamera, ShapeBaseImageData), n);
   addField("computeCRC", TypeBool, Offset(computeCRC, ShapeBaseImageData));
}

// ---- the state table ----------------------------------------------------------------------------

S32 ShapeBaseImageData::lookupState(const char* name) const
{
   // An unset name is the normal way to say "no transition" and is not reported.
   if (isEmpty(name))
      return -1;
   // Compares against the script names, not the table, so buildState can resolve names of states
   // it has not built yet. With duplicate names the lowest index wins.
   for (U32 i = 0; i < MaxStates; i++)
      if (stateName[i] && strcasecmp(stateName[i], name) == 0)
         return S32(i);
   Con::errorf("ShapeBaseImageData:: Could not resolve state \"%s\" for image \"%s\"", name,
               getName() ? getName() : "");
   // A misspelt name sends the slot to the first state rather than leaving it without that
   // transition; the console error is the only other sign.
   return 0;
}

// Rebuilds one record from scratch. Sequences, nodes and the billboard texture stay at their
// defaults, because finding them needs the shape or the texture manager; resolveStates fills them
// during preload.
void ShapeBaseImageData::buildState(U32 i)
{
   StateData& s = state[i];
   // Saved because the reset on the next line sets emitterId back to 0.
   const U32 keptEmitterId = s.emitterId;
   s = defaultState();
   s.name = stateName[i];
   s.index = S32(i);
   // If stateTransitionOnTriggerDown[1] is "Fire" and stateName[2] is "fire", row 9 of the order
   // sets state[1].transition.trigger[1] to 2.
   for (U32 t = 0; t < TransitionCount; t++)
      transitionSlot(s.transition, t) = lookupState((this->*TransitionNames[t])[i]);
   s.ignoreLoadedForReady = stateIgnoreLoadedForReady[i];
   s.fire = stateFire[i];
   s.ejectShell = stateEjectShell[i];
   s.allowImageChange = stateAllowImageChange[i];
   s.scaleAnimation = stateScaleAnimation[i];
   s.direction = stateDirection[i];
   s.waitForTimeout = stateWaitForTimeout[i];
   s.timeoutValue = stateTimeoutValue[i];
   s.energyDrain = stateEnergyDrain[i];
   s.loaded = stateLoaded[i];
   s.spin = stateSpin[i];
   s.recoil = stateRecoil[i];
   s.script = stateScript[i];
   s.emitter = stateEmitter[i];
   // An emitter set by script supplies its own id. Without one the earlier id survives, and the
   // lookup that follows tries to turn it back into a block.
   s.emitterId = stateEmitter[i] ? stateEmitter[i]->getId() : keptEmitterId;
   if (!s.emitter && s.emitterId)
      s.emitter = findBlock<NewParticleEmitterDataBlock>(s.emitterId);
   s.emitterTime = stateEmitterTime[i];
   s.emitterDirection = stateEmitterDirection[i];
   s.billboardScale = stateBillboardScale[i];
   s.billboardColor = stateBillboardColor[i];
   s.billboardColorFade = stateBillboardColorFade[i];
   s.billboardClampAll = stateBillboardClampAll[i];
   s.billboardZRot = stateBillboardZRot[i];
   s.billboardClampZ = stateBillboardClampZ[i];
   s.billboardOffsetToCamera = stateBillboardOffsetToCamera[i];
}

bool ShapeBaseImageData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A received table must not be rebuilt: unpackData does not fill the script arrays, so
   // buildState would replace the received states with what those arrays hold.
   if (!statesLoaded)
      for (U32 i = 0; i < MaxStates; i++)
         buildState(i);
   // Searched again even for a received table. The loop stops at the first state marked as fire,
   // so later ones do not count as the fire state; -1 remains when there is none.
   fireState = -1;
   for (U32 i = 0; i < MaxStates && fireState < 0; i++)
      if (state[i].fire)
         fireState = S32(i);
   return true;
}

// ---- the network form -----------------------------------------------------------------------------

void ShapeBaseImageData::packData(BitStream* stream)
{
   // Fields go out without tags, so their order and widths must mirror unpackData exactly; one
   // field added on one side alone shifts everything after it. Preload has to run first, since it
   // fills in the CRC, hasFlash and the node and sequence indexes sent here.
   Parent::packData(stream);
   if (stream->writeFlag(computeCRC))
      stream->write(CRC);
   stream->writeFlag(emap);
   stream->writeString(shapeName);
   stream->write(mountPoint);
   // The flag means "identity, nothing follows"; a set flag saves the whole transform.
   if (!stream->writeFlag(isIdentity(mountOffset)))
      stream->writeAffineTransform(mountOffset);
   if (!stream->writeFlag(isIdentity(eyeOffset)))
      stream->writeAffineTransform(eyeOffset);
   stream->writeFlag(correctMuzzleVector);
   stream->writeFlag(firstPerson);
   stream->write(mass);
   stream->writeFlag(usesEnergy);
   stream->write(minEnergy);
   stream->writeFlag(hasFlash);
   // The id follows only when there is a projectile. referenceId prefers an id received earlier,
   // so a block that is packed again passes on the same reference.
   if (stream->writeFlag(projectile != nullptr))
      writeBlockId(stream, referenceId(projectile, mProjectileId));
   stream->writeFlag(cloakable);
   stream->writeInt(lightType, EnumBits);
   // The receiver makes the same test on the type it has just read, so the light values need no
   // flag of their own.
   if (lightType != NoLight)
   {
      stream->write(lightRadius);
      stream->write(lightTime);
      for (F32 channel : {lightColor.red, lightColor.green, lightColor.blue, lightColor.alpha})
         stream->writeFloat(channel, LightColorBits);
   }
   for (F32 value : {shellExitDir.x, shellExitDir.y, shellExitDir.z, shellExitVariance, shellVelocity})
      stream->write(value);
   stream->writeString(bulletHitDecalName);
   stream->writeString(bulletGlassHitDecalName);
   stream->writeString(glassEmitter);
   if (stream->writeFlag(casing != nullptr))
      writeBlockId(stream, referenceId(casing, casingId));

   const StateData& def = defaultState();
   // Writes all MaxStates places, one false bit for a state without a name, so that later states
   // keep their index.
   for (const StateData& s : state)
   {
      if (!stream->writeFlag(s.hasName()))
         continue;
      stream->writeString(s.name);
      // Redundant with the position in the stream; the receiver uses it as a check.
      stream->write(s.index);
      // A copy, because transitionSlot hands out a writable reference and the state is const here.
      Transition transition = s.transition;
      for (U32 t = 0; t < TransitionCount; t++)
         stream->writeInt(transitionSlot(transition, t) + 1, TransitionBits);
      // One bit replaces the value when it equals the default, and the receiver then fills in the
      // default from its own StateData.
      if (stream->writeFlag(s.timeoutValue != def.timeoutValue))
         stream->write(s.timeoutValue);
      stream->writeFlag(s.waitForTimeout);
      stream->writeFlag(s.fire);
      stream->writeFlag(s.ejectShell);
      stream->writeFlag(s.scaleAnimation);
      stream->writeFlag(s.direction);
      if (stream->writeFlag(s.energyDrain != def.energyDrain))
         stream->write(s.energyDrain);
      stream->writeInt(s.loaded, EnumBits);
      stream->writeInt(s.spin, EnumBits);
      stream->writeInt(s.recoil, EnumBits);
      // The flag stands for "has a sequence", so -1 itself is not written.
      if (stream->writeFlag(s.sequence != -1))
         stream->writeSignedInt(s.sequence, SequenceBits);
      if (stream->writeFlag(s.sequenceVis != -1))
         stream->writeSignedInt(s.sequenceVis, SequenceBits);
      stream->writeFlag(s.flashSequence);
      stream->writeFlag(s.ignoreLoadedForReady);
      if (stream->writeFlag(s.emitter != nullptr))
      {
         writeBlockId(stream, referenceId(s.emitter, s.emitterId));
         stream->write(s.emitterTime);
         stream->write(s.emitterNode);
         for (F32 value : {s.emitterDirection.x, s.emitterDirection.y, s.emitterDirection.z})
            stream->write(value);
      }
      if (stream->writeFlag(bool(s.billboardTexture)))
      {
         stream->write(s.billboardScale);
         for (U8 channel : {s.billboardColor.red, s.billboardColor.green, s.billboardColor.blue, s.billboardColor.alpha})
            stream->write(channel);
         stream->write(s.billboardColorFade);
         stream->write(s.billboardNode);
         stream->writeFlag(s.billboardClampAll);
         stream->write(s.billboardZRot);
         stream->writeFlag(s.billboardClampZ);
         stream->write(s.billboardOffsetToCamera);
      }
      // No state carries a sound.
      stream->writeFlag(false);
   }
}

// Reads what packData wrote, in the same order. Bad values do not stop the reading: they are noted
// through refuse and the rest is still consumed, which keeps the stream in step for whatever comes
// after. Preload turns the note into a failure.
void ShapeBaseImageData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Cleared first, so a reason left from an earlier unpack does not condemn this one.
   mRefused = nullptr;
   // Keeps the first reason only; later ones may be mere consequences of it.
   auto refuse = [this](const char* reason) {
      if (!mRefused)
         mRefused = reason;
   };
   computeCRC = stream->readFlag();
   if (computeCRC)
      stream->read(&CRC);
   emap = stream->readFlag();
   shapeName = stream->readInternedString(true);
   // An empty name is let through here and fails in preload instead.
   if (!isEmpty(shapeName) && !TSShapeConstructor::isPlainDataPath(shapeName))
      refuse("a shape file that is not a plain data path");
   stream->read(&mountPoint);
   if (mountPoint < 0 || mountPoint >= S32(32))
      refuse("a mount point outside 0..31");
   // Reset before the flag is read, because a set flag means identity and nothing else would
   // overwrite an old value.
   mountOffset = Matrix4F();
   if (!stream->readFlag())
      stream->readAffineTransform(&mountOffset);
   eyeOffset = Matrix4F();
   if (!stream->readFlag())
      stream->readAffineTransform(&eyeOffset);
   correctMuzzleVector = stream->readFlag();
   firstPerson = stream->readFlag();
   stream->read(&mass);
   usesEnergy = stream->readFlag();
   stream->read(&minEnergy);
   hasFlash = stream->readFlag();
   // The pointer is dropped and only the id is kept until resolveClientReferences looks it up. An
   // id of 0 means there is no projectile.
   projectile = nullptr;
   mProjectileId = stream->readFlag() ? readBlockId(stream) : 0;
   cloakable = stream->readFlag();
   lightType = stream->readInt(EnumBits);
   if (lightType != NoLight)
   {
      stream->read(&lightRadius);
      stream->read(&lightTime);
      for (F32* channel : {&lightColor.red, &lightColor.green, &lightColor.blue, &lightColor.alpha})
         *channel = stream->readFloat(LightColorBits);
   }
   for (F32* value : {&shellExitDir.x, &shellExitDir.y, &shellExitDir.z, &shellExitVariance, &shellVelocity})
      stream->read(value);
   bulletHitDecalName = stream->readInternedString(true);
   bulletGlassHitDecalName = stream->readInternedString(true);
   glassEmitter = stream->readInternedString(true);
   casing = nullptr;
   // Kept as an id; preload looks the casing up.
   casingId = stream->readFlag() ? readBlockId(stream) : 0;

   const StateData& def = defaultState();
   for (U32 i = 0; i < MaxStates; i++)
   {
      StateData& s = state[i];
      if (!stream->readFlag())
      {
         // A state without a name takes no part: the default record.
         s = def;
         // The shared default record has index 0, so the place in the table is put back after the
         // copy.
         s.index = S32(i);
         continue;
      }
      s.name = stream->readInternedString(true);
      stream->read(&s.index);
      // A record in place 4 that claims index 7 is refused.
      if (s.index != S32(i))
         refuse("a state whose index is not its place in the table");
      // Undoes the plus one of packData: 0 becomes -1 and 31 becomes 30. Each value five bits can
      // hold is thus either "none" or a place in the table, so transitions need no range check.
      for (U32 t = 0; t < TransitionCount; t++)
         transitionSlot(s.transition, t) = stream->readInt(TransitionBits) - 1;
      s.timeoutValue = def.timeoutValue;
      if (stream->readFlag())
         stream->read(&s.timeoutValue);
      s.waitForTimeout = stream->readFlag();
      s.fire = stream->readFlag();
      s.ejectShell = stream->readFlag();
      s.scaleAnimation = stream->readFlag();
      s.direction = stream->readFlag();
      s.energyDrain = def.energyDrain;
      if (stream->readFlag())
         stream->read(&s.energyDrain);
      s.loaded = stream->readInt(EnumBits);
      s.spin = stream->readInt(EnumBits);
      s.recoil = stream->readInt(EnumBits);
      // Any 16-bit value can arrive here, including ones below -1. The shape is not consulted yet;
      // checkShapeIndexes tests the range in preload.
      s.sequence = stream->readFlag() ? stream->readSignedInt(SequenceBits) : -1;
      s.sequenceVis = stream->readFlag() ? stream->readSignedInt(SequenceBits) : -1;
      s.flashSequence = stream->readFlag();
      s.ignoreLoadedForReady = stream->readFlag();
      s.emitter = nullptr;
      s.emitterId = 0;
      s.emitterNode = -1;
      if (stream->readFlag())
      {
         s.emitterId = readBlockId(stream);
         // May find nothing if the emitter block is not registered yet. The id is kept, and
         // resolveClientReferences tries again.
         s.emitter = findBlock<NewParticleEmitterDataBlock>(s.emitterId);
         stream->read(&s.emitterTime);
         stream->read(&s.emitterNode);
         for (F32* value : {&s.emitterDirection.x, &s.emitterDirection.y, &s.emitterDirection.z})
            stream->read(value);
      }
      // Stays -1 when no billboard follows; resolveStates then falls back to the "MountFX" node.
      s.billboardNode = -1;
      if (stream->readFlag())
      {
         stream->read(&s.billboardScale);
         for (U8* channel : {&s.billboardColor.red, &s.billboardColor.green, &s.billboardColor.blue,
                             &s.billboardColor.alpha})
            stream->read(channel);
         stream->read(&s.billboardColorFade);
         stream->read(&s.billboardNode);
         s.billboardClampAll = stream->readFlag();
         stream->read(&s.billboardZRot);
         s.billboardClampZ = stream->readFlag();
         stream->read(&s.billboardOffsetToCamera);
      }
      // A sound reference is read and dropped: no state plays one.
      if (stream->readFlag())
         readBlockId(stream);
   }
   // Tested once after all reads. Values read past the end are meaningless, but the refusal keeps
   // preload from accepting them.
   if (stream->getErrorFlag())
      refuse("a block cut short");
   // Tells onAdd to leave the table alone, so unpackData has to come before registration.
   statesLoaded = true;
   fireState = -1;
   for (U32 i = 0; i < MaxStates && fireState < 0; i++)
      if (state[i].fire)
         fireState = S32(i);
}

// ---- preload ----------------------------------------------------------------------------------------

bool ShapeBaseImageData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   // The order matters: refusals come before any use of received values, the shape is loaded
   // before names are looked up in it, and the index check follows the lookups so that it covers
   // both received and freshly found indexes.
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (mRefused)
   {
      std::snprintf(errorBuffer, bufferSize, "ShapeBaseImageData: refused %s from the server", mRefused);
      return false;
   }
   if (!server)
      resolveClientReferences();
   // Derived on both sides from the matrix itself, so it needs no bit in the stream.
   useEyeOffset = !isIdentity(eyeOffset);
   // Repeats the path test of unpackData, because a block defined by script does not pass through
   // that method.
   if (isEmpty(shapeName) || !TSShapeConstructor::isPlainDataPath(shapeName))
   {
      std::snprintf(errorBuffer, bufferSize, "Bad Datablock from server");
      return false;
   }
   if (!loadShape(server, errorBuffer, bufferSize))
      return false;
   resolveNodes();
   resolveStates();
   if (!checkShapeIndexes(errorBuffer, bufferSize))
      return false;
   // These two are looked up by fixed names on each side and are not sent. They come after the
   // check because they are taken straight from the shape.
   ambientSequence = shape->findSequenceByName("ambient");
   spinSequence = shape->findSequenceByName("spin");
   // A casing that cannot be found is reported but does not fail the preload; the pointer stays
   // null.
   if (!casing && casingId)
   {
      casing = findBlock<DebrisData>(casingId);
      if (!casing)
         Con::errorf("ShapeBaseImageData::preload: Invalid packet, bad datablockId(casing): 0x%x", casingId);
   }
   // An instance made and dropped loads the shape's materials before first use.
   delete new TSShapeInstance(shape, !server);
   return true;
}

// Turns received ids into pointers once the blocks they name can be expected to exist. A miss is
// logged and leaves the pointer null, so the image still loads without that projectile or emitter.
void ShapeBaseImageData::resolveClientReferences()
{
   if (mProjectileId)
   {
      projectile = findBlock<ProjectileData>(mProjectileId);
      if (!projectile)
         Con::errorf("Error, unable to load projectile for shapebaseimagedata");
   }
   for (StateData& s : state)
      if (!s.emitter && s.emitterId)
      {
         s.emitter = findBlock<NewParticleEmitterDataBlock>(s.emitterId);
         if (!s.emitter)
            Con::errorf("Error, unable to load emitter for image datablock");
      }
}

// Replaces the held shape and compares checksums where asked. On a failed load the old shape has
// already been given up and shape is null; on a checksum mismatch the new shape stays held until
// the next load or the destructor.
bool ShapeBaseImageData::loadShape(bool server, char* errorBuffer, U32 bufferSize)
{
   // A resource of another type casts to null and is reported like a missing file.
   TSShape* loaded = dynamic_cast<TSShape*>(ResourceAccess::load(shapeName));
   // The new reference is taken before the old one is released. On a repeated preload both may be
   // the same object, which could otherwise lose its last reference in between.
   if (loaded)
      RefCountedObj::AddRef(loaded);
   RefCountedObj::Release(shape);
   shape = loaded;
   if (!shape)
   {
      std::snprintf(errorBuffer, bufferSize, "Unable to load shape: %s", shapeName);
      return false;
   }
   // The server stores the checksum of its own file, which packData sends. A client compares that
   // number with its copy and refuses the block when the two differ.
   if (computeCRC)
   {
      Con::printf("Validation required for shape: %s", shapeName);
      if (server)
         CRC = U32(shape->crc);
      else if (CRC != U32(shape->crc))
      {
         std::snprintf(errorBuffer, bufferSize, "Shape \"%s\" does not match version on server.", shapeName);
         return false;
      }
   }
   return true;
}

// Finds the special nodes by name, then works out mountTransform, which moves the image so that
// its "mountPoint" node, rather than its origin, lands on the mount.
void ShapeBaseImageData::resolveNodes()
{
   ejectNode = shape->findNodeByName("ejectPoint");
   mountFXNode = shape->findNodeByName("MountFX");
   retractNode = shape->findNodeByName("retractionPoint");
   // The result for a shape without a "mountPoint" node: the script offset alone.
   mountTransform = mountOffset;
   const S32 node = shape->findNodeByName("mountPoint");
   if (node < 0)
      return;
   // The node's default transform in shape space: each ancestor's default
   // goes on the left, so rotated parents carry their children.
   Matrix4F total;
   // The walk indexes three arrays with the same node number, so the shortest one sets the limit.
   const S32 count = std::min({shape->nodes.count, shape->defaultRotations.count, shape->defaultTranslations.count});
   S32 hops = 0;
   // Climbs from the node to its root, whose parent index is negative. The hop limit ends the walk
   // even if the parent links form a loop, since a proper chain has at most count nodes.
   for (S32 n = node; n >= 0 && n < count && hops < count; n = shape->nodes[n].parentIndex, hops++)
   {
      Matrix4F local;
      shape->defaultRotations[n].getQuat().toMatrix(local);
      local.setPosition(shape->defaultTranslations[n]);
      MathRoutines::multiplyMatrices(local, total, total);
   }
   // With no rotations, a node at (0, 0, 1) under a parent at (0, 2, 0) gives a total of (0, 2,
   // 1). Its inverse moves by (0, -2, -1), which brings the node to the origin before mountOffset
   // is applied.
   MathRoutines::invertAffine(total);
   MathRoutines::multiplyMatrices(mountOffset, total, mountTransform);
}

// Looks up the names in the script arrays. Where a name is unset the index already in the state is
// kept, which is how received indexes survive this step on a client. Needs the shape and the
// result of resolveNodes.
void ShapeBaseImageData::resolveStates()
{
   // Both flags are gathered anew over all states; the hasFlash value read from the stream is
   // replaced here.
   isAnimated = false;
   hasFlash = false;
   for (U32 i = 0; i < MaxStates; i++)
   {
      StateData& s = state[i];
      if (!isEmpty(stateSequence[i]))
      {
         // A name the shape does not have gives -1, and the state then simply has no sequence.
         s.sequence = shape->findSequenceByName(stateSequence[i]);
         if (stateSequenceRandomFlash[i])
         {
            // The flash sequence is the state's sequence name (at most 100 characters) and "_vis".
            char visName[MaxSequenceName + 5];
            // "fire" becomes "fire_vis". The buffer holds 100 characters of the name, four for the
            // suffix and the terminator, so a longer name is cut but the suffix is kept whole.
            std::snprintf(visName, sizeof(visName), "%.*s_vis", S32(MaxSequenceName), stateSequence[i]);
            s.sequenceVis = shape->findSequenceByName(visName);
         }
      }
      isAnimated = isAnimated || s.sequence != -1;
      // A state flashes when the "_vis" sequence was really found, not merely because the script
      // asked for it.
      if (s.sequenceVis != -1)
      {
         s.flashSequence = true;
         hasFlash = true;
      }
      s.ignoreLoadedForReady = stateIgnoreLoadedForReady[i];
      if (!isEmpty(stateEmitterNode[i]))
         s.emitterNode = shape->findNodeByName(stateEmitterNode[i]);
      // Covers both an unset name and one the shape lacks. If the shape has no "MountFX" node
      // either, -1 stays and stands for the image transform itself.
      if (s.emitterNode == -1)
         s.emitterNode = mountFXNode;
      if (!isEmpty(stateBillboardNodeName[i]))
         s.billboardNode = shape->findNodeByName(stateBillboardNodeName[i]);
      if (s.billboardNode == -1)
         s.billboardNode = mountFXNode;
      if (!isEmpty(stateBillboardTexture[i]))
      {
         s.billboardTexture = TextureRef(stateBillboardTexture[i], TextureType::Bitmap, false);
         // A missing texture is reported without failing the preload, and the state then has no
         // billboard.
         if (!s.billboardTexture)
            Con::errorf("Missing shapeImage billboard texture: %s", stateBillboardTexture[i]);
      }
   }
}

// Runs after resolveStates, so it also covers the indexes looked up from names. Without it a
// received index could reach past the shape's node or sequence arrays.
bool ShapeBaseImageData::checkShapeIndexes(char* errorBuffer, U32 bufferSize) const
{
   const S32 nodes = shape->nodes.count;
   const S32 sequences = S32(shape->sequences.size());
   // -1 is allowed as "none". For a shape with 5 nodes, -1 to 4 pass, while 5 and -2 fail.
   auto within = [](S32 value, S32 count) { return value >= -1 && value < count; };
   for (const StateData& s : state)
   {
      if (!within(s.emitterNode, nodes) || !within(s.billboardNode, nodes))
      {
         // Reports the value that failed: if the emitter node is in range, the billboard node must
         // be the bad one. The sequence message below chooses in the same way.
         std::snprintf(errorBuffer, bufferSize, "ShapeBaseImageData: state %d names node %d, the shape has %d",
                       s.index, within(s.emitterNode, nodes) ? s.billboardNode : s.emitterNode, nodes);
         return false;
      }
      if (!within(s.sequence, sequences) || !within(s.sequenceVis, sequences))
      {
         std::snprintf(errorBuffer, bufferSize, "ShapeBaseImageData: state %d names sequence %d, the shape has %d",
                       s.index, within(s.sequence, sequences) ? s.sequenceVis : s.sequence, sequences);
         return false;
      }
      // A flash plays the state's sequence and its "_vis" sequence: both must be there.
      if (s.flashSequence && (s.sequence == -1 || s.sequenceVis == -1))
      {
         // Reached when a received flash flag comes without its indexes, or when the shape has the
         // "_vis" sequence but not the plain one.
         std::snprintf(errorBuffer, bufferSize, "ShapeBaseImageData: state %d flashes without its sequences", s.index);
         return false;
      }
   }
   return true;
}
