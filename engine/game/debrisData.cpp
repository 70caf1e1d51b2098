// DebrisData: its fields, the repairs of registration, the client's shape
// preload and the packed form.
#include "console/console.h"
#include "core/bitStream.h"
#include "game/debris.h"
#include "game/explosion.h"
#include "game/particleEmitter.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_DATABLOCK_V1(DebrisData);

// The field holds a DebrisData*, so dptr points to that pointer and is cast to DebrisData** before
// the block's text is fetched.
ConsoleType(TypeDebrisDataPtr, DebrisData*, "DebrisData")
ConsoleGetType(TypeDebrisDataPtr) { return DataBlockField::getText(*static_cast<DebrisData**>(dptr)); }
ConsoleSetType(TypeDebrisDataPtr) { DataBlockField::set<DebrisData>(dptr, argc, argv, "DebrisData"); }

namespace
{
constexpr F32 MaxFriction = 10;
constexpr F32 MaxLifetime = 1000;
constexpr S32 MaxBounces = 10000;
constexpr F32 MaxSpinSpeed = 10000;

// Both bounds count as inside: with a limit of 10, a friction of exactly 10 passes and 10.5 does
// not.
bool outside(F32 value, F32 low, F32 high) { return value < low || value > high; }

// A flag travels as one whole byte and readBool takes one whole byte back; a change of width on
// one side would shift everything read after it.
void writeBool(BitStream* stream, bool value) { stream->write(U8(value ? 1 : 0)); }
bool readBool(BitStream* stream)
{
   // Set to zero first, so the result is a defined false if the read leaves it untouched. Any
   // non-zero byte counts as true.
   U8 value = 0;
   stream->read(&value);
   return value != 0;
}
S32 readS32(BitStream* stream)
{
   S32 value = 0;
   stream->read(&value);
   return value;
}
} // namespace

DebrisData::DebrisData() { mTypeMask |= DebrisObjectType; }

// Gives back the shape that preload obtained through Effects::loadShape.
DebrisData::~DebrisData() { Effects::releaseShape(shape); }

void DebrisData::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Display");
   addField("texture", TypeFilename, Offset(texture, DebrisData));
   addField("shapeFile", TypeFilename, Offset(shapeFile, DebrisData));
   addField("render2D", TypeBool, Offset(render2D, DebrisData));
   endGroup("Display");
   addGroup("Datablocks");
   // One field name with EmitterCount slots. resolveReferences pairs slot i with emitterIds[i], so
   // the two arrays must keep the same length and order.
   addField("emitters", TypeNewParticleEmitterDataBlockPtr, Offset(emitterList, DebrisData), EmitterCount);
   addField("explosion", TypeExplosionDataPtr, Offset(explosion, DebrisData));
   endGroup("Datablocks");
   addGroup("Physical Properties");
   addField("elasticity", TypeF32, Offset(elasticity, DebrisData));
   addField("friction", TypeF32, Offset(friction, DebrisData));
   addField("numBounces", TypeS32, Offset(numBounces, DebrisData));
   addField("bounceVariance", TypeS32, Offset(bounceVariance, DebrisData));
   addField("minSpinSpeed", TypeF32, Offset(minSpinSpeed, DebrisData));
   addField("maxSpinSpeed", TypeF32, Offset(maxSpinSpeed, DebrisData));
   addField("gravModifier", TypeF32, Offset(gravModifier, DebrisData));
   addField("terminalVelocity", TypeF32, Offset(terminalVelocity, DebrisData));
   addField("velocity", TypeF32, Offset(velocity, DebrisData));
   addField("velocityVariance", TypeF32, Offset(velocityVariance, DebrisData));
   addField("lifetime", TypeF32, Offset(lifetime, DebrisData));
   addField("lifetimeVariance", TypeF32, Offset(lifetimeVariance, DebrisData));
   addField("useRadiusMass", TypeBool, Offset(useRadiusMass, DebrisData));
   addField("baseRadius", TypeF32, Offset(baseRadius, DebrisData));
   endGroup("Physical Properties");
   addGroup("Behavior");
   addField("explodeOnMaxBounce", TypeBool, Offset(explodeOnMaxBounce, DebrisData));
   addField("staticOnMaxBounce", TypeBool, Offset(staticOnMaxBounce, DebrisData));
   addField("snapOnMaxBounce", TypeBool, Offset(snapOnMaxBounce, DebrisData));
   addField("fade", TypeBool, Offset(fade, DebrisData));
   addField("ignoreWater", TypeBool, Offset(ignoreWater, DebrisData));
   endGroup("Behavior");
}

// ---- registration ----------------------------------------------------------------------------------

bool DebrisData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A reference that cannot be resolved is logged but does not stop registration, so onAdd can
   // succeed with an emitter or explosion that was not found.
   resolveReferences();
   // A refused name from the server is never handed to the texture manager.
   if (texture && texture[0] && !mReceivedNames.isRefused())
      textureHandle.setFromFile(texture, TextureType::Mesh, false);
   else
      textureHandle.release();
   // unpackData checks no ranges itself, so the values it read are brought into range here, as are
   // those set by script.
   repairFields();
   return true;
}

void DebrisData::resolveReferences()
{
   for (U32 i = 0; i < EmitterCount; i++)
      if (!Effects::resolveBlock(emitterList[i], emitterIds[i]))
         Con::errorf("DebrisData::onAdd: Invalid packet, bad datablockId(emitter): 0x%x", emitterIds[i]);
   if (!Effects::resolveBlock(explosion, explosionId))
      Con::errorf("DebrisData::onAdd: Invalid packet, bad datablockId(explosion): 0x%x", explosionId);
}

// Each failed test logs a warning and replaces the field; none makes onAdd fail. A limit that
// depends on another field is tested after that field, so it is measured against the repaired
// value.
void DebrisData::repairFields()
{
   const char* name = Effects::nameOf(this);
   // Capping the variance at the velocity keeps velocity minus variance from going below zero:
   // velocity 5 with variance 8 becomes 5 and 5.
   if (velocityVariance > velocity)
   {
      Con::warnf("DebrisData(%s)::onAdd: velocityVariance invalid", name);
      velocityVariance = velocity;
   }
   if (outside(friction, -MaxFriction, MaxFriction))
   {
      Con::warnf("DebrisData(%s)::onAdd: friction invalid", name);
      friction = 0.2f;
   }
   if (outside(elasticity, -MaxFriction, MaxFriction))
   {
      Con::warnf("DebrisData(%s)::onAdd: elasticity invalid", name);
      elasticity = 0.2f;
   }
   if (outside(lifetime, 0, MaxLifetime))
   {
      Con::warnf("DebrisData(%s)::onAdd: lifetime invalid", name);
      lifetime = 3.0f;
   }
   // Must follow the lifetime repair. With lifetime 2000 and variance 5, the lifetime first
   // becomes 3, then 5 exceeds 3 and the variance drops to 0.
   if (lifetimeVariance < 0 || lifetimeVariance > lifetime)
   {
      Con::warnf("DebrisData(%s)::onAdd: lifetimeVariance invalid", name);
      lifetimeVariance = 0;
   }
   if (numBounces < 0 || numBounces > MaxBounces)
   {
      Con::warnf("DebrisData(%s)::onAdd: numBounces invalid", name);
      numBounces = 3;
   }
   // Needs the repaired numBounces: a count of -1 has become 3 by now, so a variance of 4 is too
   // large and is set to 0, while a variance of 2 stays.
   if (bounceVariance > numBounces)
   {
      Con::warnf("DebrisData(%s)::onAdd: bounceVariance invalid", name);
      bounceVariance = 0;
   }
   if (outside(minSpinSpeed, -MaxSpinSpeed, MaxSpinSpeed) || minSpinSpeed > maxSpinSpeed)
   {
      Con::warnf("DebrisData(%s)::onAdd: minSpinSpeed invalid", name);
      minSpinSpeed = maxSpinSpeed - 1;
   }
   if (outside(maxSpinSpeed, -MaxSpinSpeed, MaxSpinSpeed))
   {
      Con::warnf("DebrisData(%s)::onAdd: maxSpinSpeed invalid", name);
      maxSpinSpeed = 0;
   }
}

// ---- preload ---------------------------------------------------------------------------------------

bool DebrisData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // A name refused while unpacking fails the preload here, before shapeFile can reach loadShape.
   if (mReceivedNames.refusePreload("DebrisData", this, errorBuffer, bufferSize))
      return false;
   // These cases succeed with nothing to load: the server does not load the shape, a block may
   // have no shape file, and a repeated preload keeps the shape it already holds instead of taking
   // it a second time.
   if (server || !shapeFile || !shapeFile[0] || shape)
      return true;
   shape = Effects::loadShape(shapeFile);
   // Unlike an empty name, a name whose shape cannot be loaded fails the whole preload on the
   // client.
   if (!shape)
      return false;
   // An instance made and dropped loads the shape's materials.
   delete new TSShapeInstance(shape, true);
   return true;
}

// ---- packed form -----------------------------------------------------------------------------------

void DebrisData::packData(BitStream* stream)
{
   // The order and width of the writes are the contract with unpackData. Nothing in the stream
   // marks where a field begins, so a field added, moved or resized here needs the same change
   // there.
   Parent::packData(stream);
   stream->write(elasticity);
   stream->write(friction);
   stream->write(numBounces);
   stream->write(bounceVariance);
   stream->write(minSpinSpeed);
   stream->write(maxSpinSpeed);
   // The order of this list must match the list of pointers in unpackData, or the flags would be
   // exchanged without any error.
   for (bool flag : {render2D, explodeOnMaxBounce, staticOnMaxBounce, snapOnMaxBounce})
      writeBool(stream, flag);
   stream->write(lifetime);
   stream->write(lifetimeVariance);
   // The spin bounds travel a second time.
   stream->write(minSpinSpeed);
   stream->write(maxSpinSpeed);
   stream->write(velocity);
   stream->write(velocityVariance);
   writeBool(stream, fade);
   writeBool(stream, useRadiusMass);
   stream->write(baseRadius);
   stream->write(gravModifier);
   stream->write(terminalVelocity);
   writeBool(stream, ignoreWater);
   stream->writeString(texture, S32(MaxNameLength));
   stream->writeString(shapeFile, S32(MaxNameLength));
   // Every slot is written, used or not, because the reader takes a fixed number of references
   // before it reads the explosion.
   for (NewParticleEmitterDataBlock* emitter : emitterList)
      Effects::writeBlockRef(stream, emitter);
   Effects::writeBlockRef(stream, explosion);
}

void DebrisData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Cleared before the new names are checked, so a refusal from an earlier packet does not cling
   // to this one.
   mReceivedNames.reset();
   Effects::readFinite(stream, &elasticity);
   Effects::readFinite(stream, &friction);
   numBounces = readS32(stream);
   bounceVariance = readS32(stream);
   Effects::readFinite(stream, &minSpinSpeed);
   Effects::readFinite(stream, &maxSpinSpeed);
   for (bool* flag : {&render2D, &explodeOnMaxBounce, &staticOnMaxBounce, &snapOnMaxBounce})
      *flag = readBool(stream);
   Effects::readFinite(stream, &lifetime);
   Effects::readFinite(stream, &lifetimeVariance);
   // Reads into the same fields as before, so the second pair is the one that stays. Both pairs
   // must be read to keep the stream in step.
   Effects::readFinite(stream, &minSpinSpeed);
   Effects::readFinite(stream, &maxSpinSpeed);
   Effects::readFinite(stream, &velocity);
   Effects::readFinite(stream, &velocityVariance);
   fade = readBool(stream);
   useRadiusMass = readBool(stream);
   Effects::readFinite(stream, &baseRadius);
   Effects::readFinite(stream, &gravModifier);
   Effects::readFinite(stream, &terminalVelocity);
   ignoreWater = readBool(stream);
   texture = stream->readInternedString(true);
   shapeFile = stream->readInternedString(true);
   // Checked only once both names are read, and a refusal does not end the reading, so the
   // references that follow still line up. onAdd and preload act on the refusal later.
   mReceivedNames.check("DebrisData", texture);
   mReceivedNames.check("DebrisData", shapeFile);
   // Only ids are stored here; resolveReferences turns them into pointers during onAdd.
   for (U32& id : emitterIds)
      id = Effects::readBlockRef(stream);
   explosionId = Effects::readBlockRef(stream);
}
