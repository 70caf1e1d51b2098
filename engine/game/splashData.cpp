// SplashData: its fields, its preload and its packed form.
#include <algorithm>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/explosion.h"
#include "game/splash.h"
#include "math/mathTypes.h"

// Holds a splash effect's settings as a datablock: scripts set the fields, onAdd bounds the
// segment count, packData writes the values and unpackData reads them back in the same order.
// References to other blocks travel as ids. unpackData stores these in explosionId and emitterIds,
// and preload later turns them into the explosion and emitterList pointers. Texture names from the
// stream are checked into mReceivedNames, which preload consults before it sets a texture, so a
// received block needs unpackData before preload.
IMPLEMENT_CO_DATABLOCK_V1(SplashData);

ConsoleType(TypeSplashDataPtr, SplashData*, "SplashData")
ConsoleGetType(TypeSplashDataPtr) { return DataBlockField::getText(*static_cast<SplashData**>(dptr)); }
ConsoleSetType(TypeSplashDataPtr) { DataBlockField::set<SplashData>(dptr, argc, argv, "SplashData"); }

namespace
{
// The zero start gives a defined result should the read leave the variable untouched.
S32 readS32(BitStream* stream)
{
   S32 value = 0;
   stream->read(&value);
   return value;
}
} // namespace

SplashData::SplashData() = default;

void SplashData::initPersistFields()
{
   Parent::initPersistFields();
   addField("scale", TypePoint3F, Offset(scale, SplashData));
   addField("emitter", TypeParticleEmitterDataPtr, Offset(emitterList, SplashData), EmitterCount);
   addField("delayMS", TypeS32, Offset(delayMS, SplashData));
   addField("delayVariance", TypeS32, Offset(delayVariance, SplashData));
   addField("lifetimeMS", TypeS32, Offset(lifetimeMS, SplashData));
   addField("lifetimeVariance", TypeS32, Offset(lifetimeVariance, SplashData));
   addField("width", TypeF32, Offset(width, SplashData));
   addField("numSegments", TypeS32, Offset(numSegments, SplashData));
   addField("velocity", TypeF32, Offset(velocity, SplashData));
   addField("height", TypeF32, Offset(height, SplashData));
   addField("acceleration", TypeF32, Offset(acceleration, SplashData));
   addField("times", TypeF32, Offset(times, SplashData), KeyCount);
   addField("colors", TypeColorF, Offset(colors, SplashData), KeyCount);
   addField("texture", TypeFilename, Offset(textureName, SplashData), TextureCount);
   addField("texWrap", TypeF32, Offset(texWrap, SplashData));
   addField("texFactor", TypeF32, Offset(texFactor, SplashData));
   addField("ejectionFreq", TypeF32, Offset(ejectionFreq, SplashData));
   addField("ejectionAngle", TypeF32, Offset(ejectionAngle, SplashData));
   addField("ringLifetime", TypeF32, Offset(ringLifetime, SplashData));
   addField("startRadius", TypeF32, Offset(startRadius, SplashData));
   addField("explosion", TypeExplosionDataPtr, Offset(explosion, SplashData));
}

// A ring has one point more than it has segments. The clamp is repeated here because unpackData or
// a later script write can change numSegments without passing through onAdd: 0 gives 2 points, and
// a count above MaxSegments gives MaxSegments + 1.
U32 SplashData::ringPointCount() const { return U32(std::clamp(numSegments, 1, MaxSegments)) + 1; }

bool SplashData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Fewer than one segment leaves a ring without points to draw between.
   if (numSegments < 1 || numSegments > MaxSegments)
   {
      Con::warnf("SplashData(%s) numSegments kept within 1 to %d", Effects::nameOf(this), MaxSegments);
      numSegments = std::clamp(numSegments, 1, MaxSegments);
   }
   return true;
}

bool SplashData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // Ends the preload before a received texture name reaches setFromFile. The record asked here is
   // filled by the check calls in unpackData.
   if (mReceivedNames.refusePreload("SplashData", this, errorBuffer, bufferSize))
      return false;
   if (!server)
   {
      // An emitter id that can't be resolved is reported, but preload carries on and can still
      // succeed.
      for (U32 i = 0; i < EmitterCount; i++)
         if (!Effects::resolveBlock(emitterList[i], emitterIds[i]))
            Con::errorf("SplashData::onAdd: Invalid packet, bad datablockId(particle emitter): 0x%x", emitterIds[i]);
      // Null and empty names both mean an unused slot, whose textures entry is left as it was.
      for (U32 i = 0; i < TextureCount; i++)
         if (textureName[i] && textureName[i][0])
            textures[i].setFromFile(textureName[i], TextureType::Mesh, false);
   }
   // Stands outside the server test, so both sides resolve the explosion, while emitters and
   // textures are skipped on the server.
   if (!Effects::resolveBlock(explosion, explosionId))
      Con::errorf("SplashData::preload: Invalid packet, bad datablockId(explosion): %d", S32(explosionId));
   return true;
}

// The values carry no field names, so order and types must match unpackData exactly; a change to
// one needs the same change in the other, or later values are read from the wrong bits.
void SplashData::packData(BitStream* stream)
{
   Parent::packData(stream);
   for (F32 value : {scale.x, scale.y, scale.z})
      stream->write(value);
   for (S32 value : {delayMS, delayVariance, lifetimeMS, lifetimeVariance})
      stream->write(value);
   stream->write(width);
   stream->write(numSegments);
   for (F32 value : {velocity, height, acceleration, texWrap, texFactor, ejectionFreq, ejectionAngle, ringLifetime,
                     startRadius})
      stream->write(value);
   Effects::writeBlockRef(stream, explosion);
   for (ParticleEmitterData* emitter : emitterList)
      Effects::writeBlockRef(stream, emitter);
   for (const ColorF& color : colors)
      stream->writeColorF(color);
   for (F32 time : times)
      stream->write(time);
   for (StringTableEntry name : textureName)
      stream->writeString(name, S32(MaxNameLength));
}

void SplashData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Forgets what an earlier unpack recorded, so a block that is sent again is judged by its new
   // names.
   mReceivedNames.reset();
   for (F32* value : {&scale.x, &scale.y, &scale.z})
      Effects::readFinite(stream, value);
   for (S32* value : {&delayMS, &delayVariance, &lifetimeMS, &lifetimeVariance})
      *value = readS32(stream);
   Effects::readFinite(stream, &width);
   // Stored as received, without a range check; ringPointCount applies the bounds when it is
   // asked.
   numSegments = readS32(stream);
   for (F32* value : {&velocity, &height, &acceleration, &texWrap, &texFactor, &ejectionFreq, &ejectionAngle,
                      &ringLifetime, &startRadius})
      Effects::readFinite(stream, value);
   explosionId = Effects::readBlockRef(stream);
   for (U32& id : emitterIds)
      id = Effects::readBlockRef(stream);
   for (ColorF& color : colors)
   {
      // Cleared first so that each channel has a defined value even if the read doesn't set it.
      color = {0, 0, 0, 0};
      stream->readColorF(&color);
   }
   for (F32& time : times)
      Effects::readFinite(stream, &time);
   for (StringTableEntry& name : textureName)
   {
      name = stream->readInternedString(true);
      mReceivedNames.check("SplashData", name);
   }
}
