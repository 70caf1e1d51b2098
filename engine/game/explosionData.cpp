// ExplosionData: its fields, the repairs of registration, the shape's
// preload and the packed form.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/debris.h"
#include "game/engineParticleEmitter.h"
#include "game/explosion.h"
#include "math/mathTypes.h"
#include "sim/typeValidators.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

// Keeps the settings of one kind of explosion fit for use and carries them from one process to
// another. Values arrive either from script through the registered fields or from a stream through
// unpackData, and in both cases onAdd then brings them into range and turns received ids into
// block pointers. preload comes at a separate step and holds the shape that the destructor gives
// back. packData and unpackData mirror each other field by field and share the width and unit
// constants, so a change to the order or width in one must be made in the other. The repair limits
// are chosen to fit those widths, which ties repairFields to the packed form.
IMPLEMENT_CO_DATABLOCK_V1(ExplosionData);

// The subExplosion field below needs this type, since it lets one explosion block refer to others
// of its own class.
ConsoleType(TypeExplosionDataPtr, ExplosionData*, "ExplosionData")
ConsoleGetType(TypeExplosionDataPtr) { return DataBlockField::getText(*static_cast<ExplosionData**>(dptr)); }
ConsoleSetType(TypeExplosionDataPtr) { DataBlockField::set<ExplosionData>(dptr, argc, argv, "ExplosionData"); }

namespace
{
using Effects::nameOf;

// The packed form's widths and scales.
constexpr S32 DensityBits = 14;
// Sixteen bits of hundredths reach 655.35 per component.
constexpr S32 ScaleBits = 16;
constexpr F32 ScaleUnits = 100.0f;
constexpr S32 PlaySpeedBits = 14;
constexpr F32 PlaySpeedUnits = 20.0f;
// Eight bits reach 255 and so hold the 180 degree limit of theta; phi runs to 360 and needs the
// ninth bit.
constexpr S32 ThetaBits = 8;
constexpr S32 PhiBits = 9;
// Ten bits reach 1023, just enough for MaxDebris at 1000. Raising MaxDebris past 1023 means
// widening this too.
constexpr S32 DebrisCountBits = 10;
constexpr S32 DebrisVelocityBits = 14;
constexpr F32 DebrisVelocityUnits = 10.0f;
constexpr S32 TimeBits = 16;
// Dropping five bits divides by 32, so sixteen bits reach 65535 * 32 = 2097120 ms, about 35
// minutes.
constexpr S32 TimeShift = 5;
// Three bits are needed to send the count 4, but they can also carry 5 to 7, which unpackData has
// to turn away.
constexpr S32 KeyCountBits = 3;
constexpr S32 KeyTimeBits = 8;
constexpr S32 KeySizeBits = 14;
constexpr S32 LightRadiusBits = 8;
constexpr S32 LightColorBits = 7;

// Each of these three minimums is one step of its packed unit: 1/100, 1/20 and 1/10. A value
// raised to its minimum therefore packs as 1 and does not vanish to 0 on the other side.
constexpr F32 MinScale = 0.01f;
constexpr F32 MinPlaySpeed = 0.05f;
constexpr F32 MinDebrisVelocity = 0.1f;

// The upper limit is also the divisor in packData, so a radius within this range is sent as a
// fraction from 0 to 1.
FRangeValidator gLightRadiusValidator(0, ExplosionData::MaxLightRadius);

/// The float's check: below (or above) limit warns and takes the repair.
void clampBelow(const char* block, F32& value, F32 limit, const char* message)
{
   if (value < limit)
   {
      // The message serves as the format string, so each caller's text must hold exactly one %s,
      // for the block's name.
      Con::warnf(message, block);
      value = limit;
   }
}
void clampAbove(const char* block, F32& value, F32 limit, const char* message)
{
   if (value > limit)
   {
      Con::warnf(message, block);
      value = limit;
   }
}
// The low value gives way and the high one stays. Besides min/max pairs this serves a variance and
// its base, where it keeps base minus variance from falling below zero once the base itself is not
// negative.
template <class T> void clampOrdered(const char* block, T& low, T high, const char* message)
{
   if (low > high)
   {
      Con::warnf(message, block);
      low = high;
   }
}

/// The integer of value x units. A value read back as n / units lies within
/// a float step of n / units, and may multiply back to just under n: a
/// millionth of the product makes up for it, so a read block packs as it came.
void writeScaled(BitStream* stream, F32 value, F32 units, S32 bits)
{
   // With playSpeed 1 and 20 units the product is 20, nudged to about 20.00002, so 20 is sent and
   // reads back as 20 / 20 = 1. The fixed 1e-6 helps where the product is so small that its own
   // millionth counts for nothing, and fabs makes the nudge point upward for a negative product
   // too.
   const F32 product = value * units;
   stream->writeInt(Effects::scaledInt(product + std::fabs(product) * 1e-6f + 1e-6f, 1), bits);
}
F32 readScaled(BitStream* stream, F32 units, S32 bits) { return F32(stream->readInt(bits)) / units; }

// Alpha is not sent; readLightColor leaves the receiver's alpha as it was, which is 1 in a newly
// built block.
void writeLightColor(BitStream* stream, const ColorF& color)
{
   stream->writeFloat(color.red, LightColorBits);
   stream->writeFloat(color.green, LightColorBits);
   stream->writeFloat(color.blue, LightColorBits);
}
void readLightColor(BitStream* stream, ColorF& color)
{
   color.red = stream->readFloat(LightColorBits);
   color.green = stream->readFloat(LightColorBits);
   color.blue = stream->readFloat(LightColorBits);
}
} // namespace

ExplosionData::ExplosionData() = default;

// The block holds a reference to its shape from preload on, and this gives it back.
ExplosionData::~ExplosionData() { releaseShape(); }

void ExplosionData::initPersistFields()
{
   // The quoted names are what scripts write, and some differ from the members: "emitter" fills
   // emitterList, "debris" fills debrisList and "subExplosion" fills explosionList. A member can
   // be renamed freely, but changing a quoted name breaks the scripts that set it.
   Parent::initPersistFields();
   addField("explosionShape", TypeFilename, Offset(explosionShape, ExplosionData));
   addField("faceViewer", TypeBool, Offset(faceViewer, ExplosionData));
   addField("particleEmitter", TypeParticleEmitterDataPtr, Offset(particleEmitter, ExplosionData));
   addField("particleDensity", TypeS32, Offset(particleDensity, ExplosionData));
   addField("particleRadius", TypeF32, Offset(particleRadius, ExplosionData));
   addField("explosionScale", TypePoint3F, Offset(explosionScale, ExplosionData));
   addField("playSpeed", TypeF32, Offset(playSpeed, ExplosionData));
   // The trailing count makes this an array field, so a script sets one slot at a time by index;
   // it must match the member's array size.
   addField("emitter", TypeParticleEmitterDataPtr, Offset(emitterList, ExplosionData), EmitterCount);
   addField("debris", TypeDebrisDataPtr, Offset(debrisList, ExplosionData));
   addField("debrisThetaMin", TypeF32, Offset(debrisThetaMin, ExplosionData));
   addField("debrisThetaMax", TypeF32, Offset(debrisThetaMax, ExplosionData));
   addField("debrisPhiMin", TypeF32, Offset(debrisPhiMin, ExplosionData));
   addField("debrisPhiMax", TypeF32, Offset(debrisPhiMax, ExplosionData));
   addField("debrisNum", TypeS32, Offset(debrisNum, ExplosionData));
   addField("debrisNumVariance", TypeS32, Offset(debrisNumVariance, ExplosionData));
   addField("debrisVelocity", TypeF32, Offset(debrisVelocity, ExplosionData));
   addField("debrisVelocityVariance", TypeF32, Offset(debrisVelocityVariance, ExplosionData));
   addField("subExplosion", TypeExplosionDataPtr, Offset(explosionList, ExplosionData), SubExplosionCount);
   addField("delayMS", TypeS32, Offset(delayMS, ExplosionData));
   addField("delayVariance", TypeS32, Offset(delayVariance, ExplosionData));
   addField("lifetimeMS", TypeS32, Offset(lifetimeMS, ExplosionData));
   addField("lifetimeVariance", TypeS32, Offset(lifetimeVariance, ExplosionData));
   addField("offset", TypeF32, Offset(offset, ExplosionData));
   addField("times", TypeF32, Offset(times, ExplosionData), KeyCount);
   addField("sizes", TypePoint3F, Offset(sizes, ExplosionData), KeyCount);
   addField("shakeCamera", TypeBool, Offset(shakeCamera, ExplosionData));
   addField("camShakeFreq", TypePoint3F, Offset(camShakeFreq, ExplosionData));
   addField("camShakeAmp", TypePoint3F, Offset(camShakeAmp, ExplosionData));
   addField("camShakeDuration", TypeF32, Offset(camShakeDuration, ExplosionData));
   addField("camShakeRadius", TypeF32, Offset(camShakeRadius, ExplosionData));
   addField("camShakeFalloff", TypeF32, Offset(camShakeFalloff, ExplosionData));
   // Only the two radii carry a validator. repairFields does not look at them, so this is where
   // their range is enforced.
   addFieldV("lightStartRadius", TypeF32, Offset(lightStartRadius, ExplosionData), &gLightRadiusValidator);
   addFieldV("lightEndRadius", TypeF32, Offset(lightEndRadius, ExplosionData), &gLightRadiusValidator);
   addField("lightStartColor", TypeColorF, Offset(lightStartColor, ExplosionData));
   addField("lightEndColor", TypeColorF, Offset(lightEndColor, ExplosionData));
}

// ---- registration ----------------------------------------------------------------------------------

bool ExplosionData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A reference that cannot be resolved is reported but does not stop registration, here or in
   // resolveReferences; onAdd fails only when the parent does.
   if (!Effects::resolveBlock(particleEmitter, particleEmitterId))
      Con::errorf("Error, unable to load particle emitter for explosion datablock");
   // Received values pass through here as well, because the bit widths allow more than the limits
   // do: theta can arrive as 255 and becomes 180, and a debris count of 1023 becomes 1000.
   repairFields();
   resolveReferences();
   return true;
}

void ExplosionData::repairFields()
{
   const char* name = nameOf(this);
   // One warning covers the three components, but each is raised on its own: (0.5, 0, 2) becomes
   // (0.5, 0.01, 2).
   if (explosionScale.x < MinScale || explosionScale.y < MinScale || explosionScale.z < MinScale)
   {
      Con::warnf("ExplosionData(%s)::onAdd: ExplosionScale components must be >= 0.01", name);
      explosionScale = {std::max(explosionScale.x, MinScale), std::max(explosionScale.y, MinScale),
                        std::max(explosionScale.z, MinScale)};
   }
   // The outer limits come before the comparison of the pair, so that it works with the repaired
   // maximum. With a minimum of 200 and a maximum of 270, the maximum drops to 180 and the minimum
   // then follows it to 180.
   clampBelow(name, debrisThetaMin, 0, "ExplosionData(%s) debrisThetaMin < 0.0");
   clampAbove(name, debrisThetaMax, 180, "ExplosionData(%s) debrisThetaMax > 180.0");
   clampOrdered(name, debrisThetaMin, debrisThetaMax, "ExplosionData(%s) debrisThetaMin > debrisThetaMax");
   clampBelow(name, debrisPhiMin, 0, "ExplosionData(%s) debrisPhiMin < 0.0");
   clampAbove(name, debrisPhiMax, 360, "ExplosionData(%s) debrisPhiMax > 360.0");
   clampOrdered(name, debrisPhiMin, debrisPhiMax, "ExplosionData(%s) debrisPhiMin > debrisPhiMax");
   if (debrisNum > S32(MaxDebris))
   {
      Con::warnf("ExplosionData(%s) debrisNum > 1000", name);
      debrisNum = S32(MaxDebris);
   }
   if (debrisNumVariance > S32(MaxDebris))
   {
      Con::warnf("ExplosionData(%s) debrisNumVariance > 1000", name);
      debrisNumVariance = S32(MaxDebris);
   }
   clampBelow(name, debrisVelocity, MinDebrisVelocity, "ExplosionData(%s) debrisVelocity < 0.1");
   // The limit of 1000 becomes 10000 tenths, within the 16383 that fourteen bits can hold.
   clampAbove(name, debrisVelocityVariance, F32(MaxDebris), "ExplosionData(%s) debrisVelocityVariance > 1000");
   clampBelow(name, playSpeed, MinPlaySpeed, "ExplosionData(%s) playSpeed < 0.05");
   // The base is repaired before its variance is compared with it. A lifetime of -5 with a
   // variance of 10 ends as 1 and 1; the other order would leave the variance at -5. The delay
   // pair below follows the same rule, with 0 as its lowest base.
   if (lifetimeMS < 1)
   {
      Con::warnf("ExplosionData(%s) lifetimeMS < 1", name);
      lifetimeMS = 1;
   }
   clampOrdered(name, lifetimeVariance, lifetimeMS, "ExplosionData(%s) lifetimeVariance > lifetimeMS");
   if (delayMS < 0)
   {
      Con::warnf("ExplosionData(%s) delayMS < 0", name);
      delayMS = 0;
   }
   clampOrdered(name, delayVariance, delayMS, "ExplosionData(%s) delayVariance > delayMS");
   clampBelow(name, offset, 0, "ExplosionData(%s) offset < 0.0");
}

void ExplosionData::resolveReferences()
{
   if (!Effects::resolveBlock(debrisList, debrisId))
      Con::errorf("ExplosionData::onAdd: Invalid packet, bad datablockId(debris): 0x%x", debrisId);
   // Each slot is resolved and reported separately, so one bad id does not keep the remaining
   // slots from being filled.
   for (U32 i = 0; i < EmitterCount; i++)
      if (!Effects::resolveBlock(emitterList[i], emitterIds[i]))
         Con::errorf("ExplosionData::onAdd: Invalid packet, bad datablockId(particle emitter): 0x%x", emitterIds[i]);
   for (U32 i = 0; i < SubExplosionCount; i++)
      if (!Effects::resolveBlock(explosionList[i], subExplosionIds[i]))
         Con::errorf("ExplosionData::onAdd: Invalid packet, bad datablockId(explosion): 0x%x", subExplosionIds[i]);
}

// ---- preload ---------------------------------------------------------------------------------------

void ExplosionData::releaseShape()
{
   Effects::releaseShape(shapeResource);
   // A sequence index means something only for the shape it was found in, so it is cleared along
   // with the shape.
   ambientSequence = -1;
}

bool ExplosionData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // Names noted as unacceptable in unpackData take effect here: the block fails to preload before
   // any file is opened under such a name.
   if (mReceivedNames.refusePreload("ExplosionData", this, errorBuffer, bufferSize))
      return false;
   // Preloading a second time would otherwise take another reference while the first was still
   // held. It also clears the old sequence when the new shape name is empty.
   releaseShape();
   // A shape is optional, so an empty name counts as success and leaves ambientSequence at -1.
   if (!explosionShape || !explosionShape[0])
      return true;
   shapeResource = Effects::loadShape(explosionShape);
   if (!shapeResource)
   {
      std::snprintf(errorBuffer, bufferSize, "ExplosionData: Couldn't load shape \"%s\"", explosionShape);
      return false;
   }
   ambientSequence = Effects::findSequence(shapeResource, "ambient");
   // An instance made and dropped loads the shape's materials.
   delete new TSShapeInstance(shapeResource, !server);
   return true;
}

// ---- packed form -----------------------------------------------------------------------------------

U32 ExplosionData::packedKeyCount() const
{
   // Keys after the first one at time 1 or later add nothing to a life that runs from 0 to 1, so
   // they are not sent. The default times 0, 1, 1, 1 give 2; times 0, 0.5, 1, 1 give 3; if none
   // reaches 1, all four go.
   for (U32 i = 0; i < KeyCount; i++)
      if (times[i] >= 1.0f)
         return i + 1;
   return KeyCount;
}

void ExplosionData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeString(explosionShape, S32(MaxNameLength));
   // A reserved reference, never set.
   stream->writeFlag(false);
   Effects::writeBlockRef(stream, particleEmitter);
   stream->writeInt(particleDensity, DensityBits);
   stream->write(particleRadius);
   stream->writeFlag(faceViewer);
   // The usual scale of 1, 1, 1 costs a single bit; any other costs that bit plus three times
   // sixteen.
   if (stream->writeFlag(explosionScale.x != 1 || explosionScale.y != 1 || explosionScale.z != 1))
      for (F32 component : {explosionScale.x, explosionScale.y, explosionScale.z})
         writeScaled(stream, component, ScaleUnits, ScaleBits);
   writeScaled(stream, playSpeed, PlaySpeedUnits, PlaySpeedBits);
   writeScaled(stream, debrisThetaMin, 1, ThetaBits);
   writeScaled(stream, debrisThetaMax, 1, ThetaBits);
   writeScaled(stream, debrisPhiMin, 1, PhiBits);
   writeScaled(stream, debrisPhiMax, 1, PhiBits);
   stream->writeInt(debrisNum, DebrisCountBits);
   stream->writeInt(debrisNumVariance, DebrisCountBits);
   writeScaled(stream, debrisVelocity, DebrisVelocityUnits, DebrisVelocityBits);
   writeScaled(stream, debrisVelocityVariance, DebrisVelocityUnits, DebrisVelocityBits);
   // The shift rounds down to a multiple of 32: 1000 ms is sent as 31 and arrives as 992, and
   // anything under 32 arrives as 0. Base and variance are cut the same way, so a variance no
   // larger than its base stays that way.
   for (S32 ms : {delayMS, delayVariance, lifetimeMS, lifetimeVariance})
      stream->writeInt(ms >> TimeShift, TimeBits);
   stream->write(offset);
   stream->writeFlag(shakeCamera);
   for (F32 value : {camShakeFreq.x, camShakeFreq.y, camShakeFreq.z, camShakeAmp.x, camShakeAmp.y, camShakeAmp.z,
                     camShakeDuration, camShakeRadius, camShakeFalloff})
      stream->write(value);
   Effects::writeBlockRef(stream, debrisList);
   for (ParticleEmitterData* emitter : emitterList)
      Effects::writeBlockRef(stream, emitter);
   for (ExplosionData* sub : explosionList)
      Effects::writeBlockRef(stream, sub);
   const U32 keys = packedKeyCount();
   stream->writeInt(S32(keys), KeyCountBits);
   // All the times go first and then all the sizes, not key by key; the reader runs the same two
   // loops.
   for (U32 i = 0; i < keys; i++)
      stream->writeFloat(times[i], KeyTimeBits);
   for (U32 i = 0; i < keys; i++)
      for (F32 component : {sizes[i].x, sizes[i].y, sizes[i].z})
         writeScaled(stream, component, ScaleUnits, KeySizeBits);
   // The radius travels as a fraction of MaxLightRadius, so 5 is sent as 0.25 and multiplied back
   // to about 5.
   stream->writeFloat(lightStartRadius / MaxLightRadius, LightRadiusBits);
   stream->writeFloat(lightEndRadius / MaxLightRadius, LightRadiusBits);
   writeLightColor(stream, lightStartColor);
   writeLightColor(stream, lightEndColor);
}

void ExplosionData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Clears what an earlier unpack noted about its names, so that a block received again is judged
   // only by its new ones.
   mReceivedNames.reset();
   explosionShape = stream->readInternedString(true);
   mReceivedNames.check("ExplosionData", explosionShape);
   // packData writes this flag as false, but if it is set an id follows, which must be read and
   // dropped to keep the later fields aligned.
   if (stream->readFlag())
      stream->readInt(S32(GameBase::DataBlockIdBits));
   // Only the id is stored here, as with the debris, emitter and sub-explosion references further
   // down; the pointers are filled in by onAdd.
   particleEmitterId = Effects::readBlockRef(stream);
   particleDensity = stream->readInt(DensityBits);
   Effects::readFinite(stream, &particleRadius);
   faceViewer = stream->readFlag();
   // A clear flag means unit scale, so this must be set first, or a block unpacked again would
   // keep its earlier scale.
   explosionScale = {1, 1, 1};
   if (stream->readFlag())
   {
      explosionScale.x = readScaled(stream, ScaleUnits, ScaleBits);
      explosionScale.y = readScaled(stream, ScaleUnits, ScaleBits);
      explosionScale.z = readScaled(stream, ScaleUnits, ScaleBits);
   }
   playSpeed = readScaled(stream, PlaySpeedUnits, PlaySpeedBits);
   debrisThetaMin = F32(stream->readInt(ThetaBits));
   debrisThetaMax = F32(stream->readInt(ThetaBits));
   debrisPhiMin = F32(stream->readInt(PhiBits));
   debrisPhiMax = F32(stream->readInt(PhiBits));
   debrisNum = stream->readInt(DebrisCountBits);
   debrisNumVariance = stream->readInt(DebrisCountBits);
   debrisVelocity = readScaled(stream, DebrisVelocityUnits, DebrisVelocityBits);
   debrisVelocityVariance = readScaled(stream, DebrisVelocityUnits, DebrisVelocityBits);
   for (S32* ms : {&delayMS, &delayVariance, &lifetimeMS, &lifetimeVariance})
      *ms = stream->readInt(TimeBits) << TimeShift;
   Effects::readFinite(stream, &offset);
   shakeCamera = stream->readFlag();
   for (F32* value : {&camShakeFreq.x, &camShakeFreq.y, &camShakeFreq.z, &camShakeAmp.x, &camShakeAmp.y,
                      &camShakeAmp.z, &camShakeDuration, &camShakeRadius, &camShakeFalloff})
      Effects::readFinite(stream, value);
   debrisId = Effects::readBlockRef(stream);
   for (U32& id : emitterIds)
      id = Effects::readBlockRef(stream);
   for (U32& id : subExplosionIds)
      id = Effects::readBlockRef(stream);
   // The writer sends at most four keys; more would write past the keys.
   const U32 keys = U32(stream->readInt(KeyCountBits));
   // The check comes before either loop touches the arrays. On a bad count the stream is marked as
   // failed and the keys and light fields keep their previous values.
   if (keys > KeyCount)
   {
      stream->setErrorFlag();
      return;
   }
   // Only the keys that were sent are overwritten. In a newly built block the others keep their
   // defaults, time 1 and size 1, 1, 1.
   for (U32 i = 0; i < keys; i++)
      times[i] = stream->readFloat(KeyTimeBits);
   for (U32 i = 0; i < keys; i++)
   {
      sizes[i].x = readScaled(stream, ScaleUnits, KeySizeBits);
      sizes[i].y = readScaled(stream, ScaleUnits, KeySizeBits);
      sizes[i].z = readScaled(stream, ScaleUnits, KeySizeBits);
   }
   lightStartRadius = stream->readFloat(LightRadiusBits) * MaxLightRadius;
   lightEndRadius = stream->readFloat(LightRadiusBits) * MaxLightRadius;
   readLightColor(stream, lightStartColor);
   readLightColor(stream, lightEndColor);
}
