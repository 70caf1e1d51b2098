// ProjectileData: fields, validators, transmission and preload; the field
// type TypeProjectileDataPtr.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/dataBlockWire.h"
#include "game/decalManager.h"
#include "game/explosion.h"
#include "game/particleEmitter.h"
#include "game/projectile.h"
#include "game/splash.h"
#include "math/mathTypes.h"
#include "sim/simBase.h"
#include "sim/typeValidators.h"
#include "ts/tsShape.h"
#include "ts/tsShapeConstruct.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CO_DATABLOCK_V1(ProjectileData);

// For a field of this type dptr is the address of the pointer member itself, so reading it takes
// one dereference to reach the data block.
ConsoleType(TypeProjectileDataPtr, ProjectileData*, "ProjectileData")
ConsoleGetType(TypeProjectileDataPtr) { return DataBlockField::getText(*static_cast<ProjectileData**>(dptr)); }
ConsoleSetType(TypeProjectileDataPtr) { DataBlockField::set<ProjectileData>(dptr, argc, argv, "ProjectileData"); }

namespace
{
constexpr S32 MsPerTick = 32;
constexpr U32 LightRadiusBits = 8;
constexpr U32 LightColorBits = 7;

// The validators need static storage because addFieldV receives their addresses. They act on
// values set through the fields; values from the stream bypass them and are bounded again in
// unpackData.
FRangeValidator gLightRadiusRange(1, ProjectileData::MaxLightRadius);
FRangeValidator gUnitRange(0, 1);
FRangeValidator gMuzzleVelocityRange(0, 10000);
FRangeValidator gElasticityRange(0, 0.999f);
// Scripts give milliseconds and the field keeps ticks: 2000 ms becomes 62 ticks. The top value of
// 4095 ticks, about 131 seconds, is also the largest number that fits the 12 bits packData writes.
IRangeValidatorScaled gTicksRange(MsPerTick, 0, ProjectileData::MaxTicks);

// Turns a received id into a pointer. A pointer already set wins, and id 0 means no reference, so
// both leave quietly. An unknown id, or one naming an object of another class, ends as null with a
// console error; the caller carries on without that block.
template <class T> void resolve(T*& block, U32 id, const char* field)
{
   if (block || !id)
      return;
   block = dynamic_cast<T*>(Sim::findObject(id));
   if (!block)
      Con::errorf("ProjectileData::onAdd: Invalid packet, bad datablockId(%s): %d", field, id);
}

void clampColor(ColorF& c)
{
   // Finiteness is tested before clamping because NaN compares false with both limits and would
   // pass through std::clamp unchanged. An infinite channel therefore becomes 0, not 1, while 1.7
   // becomes 1.
   for (F32* f : {&c.red, &c.green, &c.blue, &c.alpha})
      *f = std::isfinite(*f) ? std::clamp(*f, 0.0f, 1.0f) : 0.0f;
}

// Alpha is not sent, so the receiving block keeps the alpha it already had. Channels must lie
// within 0..1 for the 7-bit form, which clampColor sees to in onAdd.
void writeColor3(BitStream* stream, const ColorF& c)
{
   for (F32 f : {c.red, c.green, c.blue})
      stream->writeFloat(f, LightColorBits);
}

void readColor3(BitStream* stream, ColorF& c)
{
   for (F32* f : {&c.red, &c.green, &c.blue})
      *f = stream->readFloat(LightColorBits);
}
} // namespace

ProjectileData::ProjectileData() : projectileShapeName(StringTable::EmptyString) {}

ProjectileData::~ProjectileData() { RefCountedObj::Release(shape); }

void ProjectileData::initPersistFields()
{
   Parent::initPersistFields();
   addField("particleEmitter", TypeNewParticleEmitterDataBlockPtr, Offset(particleEmitter, ProjectileData));
   addField("particleWaterEmitter", TypeNewParticleEmitterDataBlockPtr, Offset(particleWaterEmitter, ProjectileData));
   addField("projectileShapeName", TypeFilename, Offset(projectileShapeName, ProjectileData));
   addField("scale", TypePoint3F, Offset(scale, ProjectileData));
   addField("explosion", TypeExplosionDataPtr, Offset(explosion, ProjectileData));
   addField("waterExplosion", TypeExplosionDataPtr, Offset(waterExplosion, ProjectileData));
   addField("splash", TypeSplashDataPtr, Offset(splash, ProjectileData));
   addField("decals", TypeDecalDataPtr, Offset(decals, ProjectileData), NumDecals);
   addField("hasLight", TypeBool, Offset(hasLight, ProjectileData));
   addFieldV("lightRadius", TypeF32, Offset(lightRadius, ProjectileData), &gLightRadiusRange);
   addField("lightColor", TypeColorF, Offset(lightColor, ProjectileData));
   addField("hasWaterLight", TypeBool, Offset(hasWaterLight, ProjectileData));
   addField("waterLightColor", TypeColorF, Offset(waterLightColor, ProjectileData));
   addField("isBallistic", TypeBool, Offset(isBallistic, ProjectileData));
   // Neither this factor nor muzzleVelocity is written by packData, so a block filled from the
   // stream keeps the constructor's values for both.
   addFieldV("velInheritFactor", TypeF32, Offset(velInheritFactor, ProjectileData), &gUnitRange);
   addFieldV("muzzleVelocity", TypeF32, Offset(muzzleVelocity, ProjectileData), &gMuzzleVelocityRange);
   addFieldV("lifetime", TypeS32, Offset(lifetime, ProjectileData), &gTicksRange);
   addFieldV("armingDelay", TypeS32, Offset(armingDelay, ProjectileData), &gTicksRange);
   addFieldV("fadeDelay", TypeS32, Offset(fadeDelay, ProjectileData), &gTicksRange);
   addFieldV("bounceElasticity", TypeF32, Offset(bounceElasticity, ProjectileData), &gElasticityRange);
   addFieldV("bounceFriction", TypeF32, Offset(bounceFriction, ProjectileData), &gUnitRange);
   addFieldV("gravityMod", TypeF32, Offset(gravityMod, ProjectileData), &gUnitRange);
}

bool ProjectileData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The ids are nonzero only after unpackData has stored them; on a block set up by script these
   // calls do nothing. Decals are not handled here but in preload.
   resolve(particleEmitter, mParticleEmitterId, "particleEmitter");
   resolve(particleWaterEmitter, mParticleWaterEmitterId, "particleWaterEmitter");
   resolve(explosion, mExplosionId, "explosion");
   resolve(waterExplosion, mWaterExplosionId, "waterExplosion");
   resolve(splash, mSplashId, "splash");
   clampColor(lightColor);
   clampColor(waterLightColor);
   return true;
}

// Fails only when the parent fails or a named shape cannot be loaded. An empty shape name is
// accepted and leaves the block without a shape, and a decal that cannot be found is merely
// logged.
bool ProjectileData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (projectileShapeName && projectileShapeName[0])
   {
      // A name from the server reaches the resource layer only as a relative path in the game's data.
      TSShape* loaded = TSShapeConstructor::isPlainDataPath(projectileShapeName)
                           ? dynamic_cast<TSShape*>(ResourceAccess::load(projectileShapeName))
                           : nullptr;
      if (!loaded)
      {
         std::snprintf(errorBuffer, bufferSize, "ProjectileData::load: Couldn't load shape \"%s\"",
                       projectileShapeName);
         return false;
      }
      // The new reference is taken before the old one is dropped. If preload runs again and gets
      // the same shape, releasing first could destroy it while loaded still points to it.
      RefCountedObj::AddRef(loaded);
      RefCountedObj::Release(shape);
      shape = loaded;
      activateSeq = shape->findSequenceByName("activate");
      maintainSeq = shape->findSequenceByName("maintain");
      // An instance made and dropped loads the materials on the client.
      delete new TSShapeInstance(shape, !server);
   }
   for (U32 i = 0; i < NumDecals; i++)
      if (!decals[i] && mDecalIds[i])
      {
         decals[i] = dynamic_cast<DecalData*>(Sim::findObject(mDecalIds[i]));
         if (!decals[i])
            Con::errorf("ProjectileData::preload Invalid packet, bad datablockId(decals): 0x%x", mDecalIds[i]);
      }
   if (!server)
   {
      // Packs the decals in place: with slots 0, 2 and 5 filled they end up in 0, 1 and 2, and
      // decalCount is 3. The write index never passes the slot being read, so no unread entry is
      // lost. The server skips this and keeps the script's slot numbers.
      decalCount = 0;
      for (DecalData* decal : decals)
         if (decal)
            decals[decalCount++] = decal;
      std::fill(decals + decalCount, decals + NumDecals, nullptr);
   }
   return true;
}

// The stream carries no field names, so unpackData must read the same items in the same order and
// widths. Any change here needs its twin there, or everything after it is misread.
void ProjectileData::packData(BitStream* stream)
{
   Parent::packData(stream);
   DataBlockWire::Writer io{stream};
   stream->writeString(projectileShapeName, S32(ShapeBaseData::MaxNameLength));
   stream->writeFlag(faceViewer);
   // The usual scale of 1, 1, 1 costs a single bit.
   if (stream->writeFlag(!(scale == Point3F{1, 1, 1})))
      for (U32 c = 0; c < 3; c++)
         stream->write(scale[c]);
   io.reference(particleEmitter, mParticleEmitterId);
   io.reference(particleWaterEmitter, mParticleWaterEmitterId);
   io.reference(explosion, mExplosionId);
   io.reference(waterExplosion, mWaterExplosionId);
   io.reference(splash, mSplashId);
   // Holds the place of the reference that unpackData reads into mUnusedId. Without this bit every
   // later item would shift by one.
   stream->writeFlag(false);
   for (U32 i = 0; i < NumDecals; i++)
      io.reference(decals[i], mDecalIds[i]);
   if (stream->writeFlag(hasLight))
   {
      // Sent as a fraction of the maximum, so a radius of 5 travels as 0.25.
      stream->writeFloat(lightRadius / MaxLightRadius, LightRadiusBits);
      writeColor3(stream, lightColor);
   }
   if (stream->writeFlag(hasWaterLight))
      writeColor3(stream, waterLightColor);
   // Values assigned from C++ skip the validator, and 4096 would need a thirteenth bit, so the
   // range is enforced again before writing.
   for (S32 ticks : {lifetime, armingDelay, fadeDelay})
      stream->writeInt(std::clamp(ticks, 0, MaxTicks), TickBits);
   if (stream->writeFlag(isBallistic))
      for (F32 f : {gravityMod, bounceElasticity, bounceFriction})
         stream->write(f);
}

void ProjectileData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   DataBlockWire::Reader io{stream};
   projectileShapeName = stream->readInternedString();
   faceViewer = stream->readFlag();
   // The sender omits a default scale, so it is restored first; otherwise a block unpacked a
   // second time would keep its earlier scale.
   scale = {1, 1, 1};
   if (stream->readFlag())
      for (U32 c = 0; c < 3; c++)
         stream->read(&scale[c]);
   io.reference(particleEmitter, mParticleEmitterId);
   io.reference(particleWaterEmitter, mParticleWaterEmitterId);
   io.reference(explosion, mExplosionId);
   io.reference(waterExplosion, mWaterExplosionId);
   io.reference(splash, mSplashId);
   // A throwaway target: the reader needs a pointer to fill, but no field takes this reference.
   SimDataBlock* none = nullptr;
   io.reference(none, mUnusedId);
   for (U32 i = 0; i < NumDecals; i++)
      io.reference(decals[i], mDecalIds[i]);
   hasLight = stream->readFlag();
   if (hasLight)
   {
      // Eight bits over 0..20 give steps of about 0.08, so the client's radius can differ slightly
      // from the script's.
      lightRadius = stream->readFloat(LightRadiusBits) * MaxLightRadius;
      readColor3(stream, lightColor);
   }
   hasWaterLight = stream->readFlag();
   if (hasWaterLight)
      readColor3(stream, waterLightColor);
   // Twelve bits cannot hold more than 4095, so these need no check after reading.
   for (S32* ticks : {&lifetime, &armingDelay, &fadeDelay})
      *ticks = stream->readInt(TickBits);
   isBallistic = stream->readFlag();
   if (isBallistic)
      for (F32* f : {&gravityMod, &bounceElasticity, &bounceFriction})
         stream->read(f);
   // Bad numbers from the server would fly the projectile to no place.
   for (U32 c = 0; c < 3; c++)
      if (!std::isfinite(scale[c]))
         scale[c] = 1;
   // The limits repeat those of the field validators. A non-finite number falls back to the
   // constructor's default instead of the nearest limit: infinite friction becomes 0.3, whereas a
   // friction of 5 becomes 1. For a non-ballistic block nothing was read, and the values it
   // already holds go through the same check.
   gravityMod = std::isfinite(gravityMod) ? std::clamp(gravityMod, 0.0f, 1.0f) : 1.0f;
   bounceElasticity = std::isfinite(bounceElasticity) ? std::clamp(bounceElasticity, 0.0f, 0.999f) : 0.999f;
   bounceFriction = std::isfinite(bounceFriction) ? std::clamp(bounceFriction, 0.0f, 1.0f) : 0.3f;
}
