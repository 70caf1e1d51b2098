/*
 * Turns a particle emitter description between its three forms: script fields, a packed stream,
 * and the list of ParticleData blocks that releases draw on. A block described by script goes
 * through checkFields, which repairs or refuses values, and parseParticleString, which looks the
 * names up and stores both pointers and ids. Only the ids are packed, so unpackData leaves the
 * pointer list empty and preload rebuilds it through resolveParticleData. The ids are therefore
 * the lasting record, and the pointers can be rebuilt from them at any time. The console methods
 * at the end repeat the checks and the lookup on a block already in use.
 */
#include "game/engineParticleEmitter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(ParticleEmitterData);
IMPLEMENT_CO_DATABLOCK_V1(FEParticleEmitterData);

ConsoleType(TypeParticleEmitterDataPtr, ParticleEmitterData*, "ParticleEmitterData")
ConsoleGetType(TypeParticleEmitterDataPtr)
{
   // dptr is the address of a field that is itself a pointer, hence the double pointer and the
   // dereference.
   return DataBlockField::getText(*static_cast<ParticleEmitterData**>(dptr));
}
ConsoleSetType(TypeParticleEmitterDataPtr)
{
   DataBlockField::set<ParticleEmitterData>(dptr, argc, argv, "ParticleEmitterData");
}

ConsoleType(TypeFEParticleEmitterDataPtr, FEParticleEmitterData*, "FEParticleEmitterData")
ConsoleGetType(TypeFEParticleEmitterDataPtr)
{
   return DataBlockField::getText(*static_cast<FEParticleEmitterData**>(dptr));
}
ConsoleSetType(TypeFEParticleEmitterDataPtr)
{
   DataBlockField::set<FEParticleEmitterData>(dptr, argc, argv, "FEParticleEmitterData");
}

namespace
{
// An unnamed object yields an empty string, because the result goes straight to a %s, which must
// not receive null.
const char* nameOf(const SimObject* object) { return object->getName() ? object->getName() : ""; }

/// The next word of text at blanks and tabs into word (at most size - 1
/// characters); the text after it, or none when no word is left.
const char* nextWord(const char* text, char* word, size_t size)
{
   text += std::strspn(text, " \t");
   if (!*text)
      return nullptr;
   // Only blanks and tabs separate words; a line break would stay part of a name.
   const size_t length = std::strcspn(text, " \t");
   // A word too long for the buffer is cut, yet the return value skips all of it: with size 4,
   // "spark" gives "spa" and the text after the k. After the last word the result points at the
   // terminator, not null, so the caller still handles that word and gets null on the next call.
   const size_t kept = length < size ? length : size - 1;
   std::memcpy(word, text, kept);
   word[kept] = 0;
   return text + length;
}
} // namespace

void ParticleEmitterData::initPersistFields()
{
   Parent::initPersistFields();
   addField("ejectionPeriodMS", TypeS32, Offset(ejectionPeriodMS, ParticleEmitterData));
   addField("periodVarianceMS", TypeS32, Offset(periodVarianceMS, ParticleEmitterData));
   addField("ejectionVelocity", TypeF32, Offset(ejectionVelocity, ParticleEmitterData));
   addField("velocityVariance", TypeF32, Offset(velocityVariance, ParticleEmitterData));
   addField("ejectionOffset", TypeF32, Offset(ejectionOffset, ParticleEmitterData));
   addField("ejectionOffsetVariance", TypeF32, Offset(ejectionOffsetVariance, ParticleEmitterData));
   addField("theta", TypeF32, Offset(theta, ParticleEmitterData));
   addField("thetaVariance", TypeF32, Offset(thetaVariance, ParticleEmitterData));
   addField("phi", TypeF32, Offset(phi, ParticleEmitterData));
   addField("phiVariance", TypeF32, Offset(phiVariance, ParticleEmitterData));
   addField("overrideAdvance", TypeBool, Offset(overrideAdvance, ParticleEmitterData));
   addField("orientParticles", TypeBool, Offset(orientParticles, ParticleEmitterData));
   addField("orientOnVelocity", TypeBool, Offset(orientOnVelocity, ParticleEmitterData));
   // Scripts know this field as "particles". The ids have no field of their own, so scripts choose
   // blocks by name only.
   addField("particles", TypeString, Offset(particleString, ParticleEmitterData));
   addField("lifetimeMS", TypeS32, Offset(lifetimeMS, ParticleEmitterData));
   addField("lifetimeVarianceMS", TypeS32, Offset(lifetimeVarianceMS, ParticleEmitterData));
   addField("initialParticleCount", TypeS32, Offset(initialParticleCount, ParticleEmitterData));
   addField("particlesPerPeriod", TypeS32, Offset(particlesPerPeriod, ParticleEmitterData));
   addField("useEmitterSizes", TypeBool, Offset(useEmitterSizes, ParticleEmitterData));
   addField("useEmitterColors", TypeBool, Offset(useEmitterColors, ParticleEmitterData));
}

bool ParticleEmitterData::onAdd() { return Parent::onAdd() && checkAndParse(); }

// A null string that passes checkFields means the block already holds ids, so parsing is skipped
// and they are kept.
bool ParticleEmitterData::checkAndParse() { return checkFields() && (!particleString || parseParticleString()); }

bool ParticleEmitterData::checkFields()
{
   const char* name = nameOf(this);
   // The order of the checks matters: each variance is compared with a base value that has already
   // been repaired. A period of 0 becomes 1 first, and a variance of 5 then becomes 0.
   if (ejectionPeriodMS < 1)
   {
      Con::warnf("ParticleEmitterData(%s) period < 1 ms", name);
      ejectionPeriodMS = 1;
   }
   // Keeps the period less its variance at 1 ms or more: 100 with a variance of 100 becomes 100
   // with 99.
   if (periodVarianceMS >= ejectionPeriodMS)
   {
      Con::warnf("ParticleEmitterData(%s) periodVariance >= period", name);
      periodVarianceMS = ejectionPeriodMS - 1;
   }
   if (ejectionVelocity < 0)
   {
      Con::warnf("ParticleEmitterData(%s) ejectionVelocity < 0.0f", name);
      ejectionVelocity = 0;
   }
   // Keeps the speed less its variance from going below zero. A velocity of -3 has become 0 by
   // now, so a variance of 1 becomes 0 as well.
   if (velocityVariance > ejectionVelocity)
   {
      Con::warnf("ParticleEmitterData(%s) velocityVariance > ejectionVelocity", name);
      velocityVariance = ejectionVelocity;
   }
   if (ejectionOffset < 0)
   {
      Con::warnf("ParticleEmitterData(%s) ejectionOffset < 0", name);
      ejectionOffset = 0;
   }
   if (thetaVariance < 0 || thetaVariance > 180)
   {
      Con::warnf("ParticleEmitterData(%s) thetaVariance < 0.0 or thetaVariance > 180.0", name);
      thetaVariance = 0;
   }
   // Unlike thetaVariance, which falls back to 0 on either side, this goes to the nearer end: -10
   // gives 0 and 200 gives 180.
   if (phiVariance < 0 || phiVariance > 180)
   {
      Con::warnf("ParticleEmitterData(%s) invalid phiVariance", name);
      phiVariance = phiVariance < 0 ? 0 : 180;
   }
   // An empty string was set but names nothing, and is refused even when ids are present; a null
   // string is refused only when there are no ids either.
   if (particleString)
   {
      if (!particleString[0])
      {
         Con::warnf("ParticleEmitterData(%s) no particleString, invalid datablock", name);
         return false;
      }
      if (std::strlen(particleString) > MaxParticleString)
      {
         Con::errorf("ParticleEmitterData(%s) particle string too long [> 255 chars]", name);
         return false;
      }
   }
   else if (dataBlockIds.empty())
   {
      Con::warnf("ParticleEmitterData(%s) no particleString, invalid datablock", name);
      return false;
   }
   // Compared as unsigned, so a negative variance counts as huge: -1 against a lifetime of 1000 is
   // replaced by 1000.
   if (U32(lifetimeVarianceMS) > U32(lifetimeMS))
   {
      Con::warnf("ParticleEmitterData(%s) lifetimeVarianceMS >= lifetimeMS", name);
      lifetimeVarianceMS = lifetimeMS;
   }
   // A negative count would release about four billion particles.
   for (S32* count : {&initialParticleCount, &particlesPerPeriod})
      if (*count < 0 || *count > MaxReleaseCount)
      {
         Con::warnf("ParticleEmitterData(%s) %s kept within 0 to %d", name,
                    count == &initialParticleCount ? "initialParticleCount" : "particlesPerPeriod", MaxReleaseCount);
         *count = S32(releaseCount(*count));
      }
   return true;
}

bool ParticleEmitterData::parseParticleString()
{
   const char* name = nameOf(this);
   // checkFields has already refused strings longer than MaxParticleString, so even a single word
   // filling the whole string fits uncut.
   char word[MaxParticleString + 1];
   // Tried before the lists are cleared, so a string of blanks alone is refused with the earlier
   // blocks and ids intact.
   if (!nextWord(particleString, word, sizeof(word)))
   {
      Con::warnf("ParticleEmitterData(%s) invalid particles string.  No datablocks found", name);
      return false;
   }
   dataBlocks.clear();
   dataBlockIds.clear();
   for (const char* rest = nextWord(particleString, word, sizeof(word)); rest;
        rest = nextWord(rest, word, sizeof(word)))
   {
      // The cast gives null both for an unknown name and for an object of another class. Either is
      // skipped with a warning, and one good name is enough for the block to be accepted.
      ParticleData* data = dynamic_cast<ParticleData*>(Sim::findObject(word));
      if (!data)
      {
         Con::warnf("ParticleEmitterData(%s) unable to find particle datablock: %s", name, word);
         continue;
      }
      dataBlocks.push_back(data);
      dataBlockIds.push_back(S32(data->getId()));
   }
   if (dataBlocks.empty())
   {
      Con::warnf("ParticleEmitterData(%s) unable to find any particle datablocks", name);
      return false;
   }
   return true;
}

// Ids that find nothing stay in dataBlockIds, so a later call can still resolve them. The two
// lists may then differ in length and their indexes need not match: ids 10, 11, 12 with 11 absent
// give the blocks of 10 and 12.
void ParticleEmitterData::resolveParticleData()
{
   dataBlocks.clear();
   for (U32 i = 0; i < dataBlockIds.size(); i++)
   {
      ParticleData* data = dynamic_cast<ParticleData*>(Sim::findObject(U32(dataBlockIds[i])));
      if (data)
         dataBlocks.push_back(data);
      else
         Con::warnf("ParticleEmitterData(%s) unable to find particle datablock: %d", nameOf(this), dataBlockIds[i]);
   }
}

void ParticleEmitterData::loadParticleData()
{
   resolveParticleData();
   // A missing texture is reported and the loop goes on; the block stays in the list.
   for (U32 i = 0; i < dataBlocks.size(); i++)
      if (const char* missing = dataBlocks[i]->loadTextures())
         Con::errorf("Missing particle texture: %s", missing);
}

bool ParticleEmitterData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // unpackData returns nothing, so it leaves its refusal in this flag, and here it becomes a
   // failure with a message.
   if (mRefusedInput)
   {
      std::snprintf(errorBuffer, bufferSize, "ParticleEmitterData(%s): refused from the server", nameOf(this));
      return false;
   }
   resolveParticleData();
   return true;
}

// The order and widths here must match unpackData exactly, since the stream carries no field
// names. The full 32 bits let negative values survive.
void ParticleEmitterData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeInt(ejectionPeriodMS, 32);
   stream->writeInt(periodVarianceMS, 32);
   for (F32 value : {ejectionVelocity, velocityVariance, ejectionOffset, ejectionOffsetVariance, theta, thetaVariance,
                     phi, phiVariance})
      stream->write(value);
   stream->writeFlag(overrideAdvance);
   stream->writeFlag(orientParticles);
   stream->writeFlag(orientOnVelocity);
   for (S32 value : {lifetimeMS, lifetimeVarianceMS, initialParticleCount, particlesPerPeriod})
      stream->writeInt(value, 32);
   stream->writeFlag(useEmitterSizes);
   stream->writeFlag(useEmitterColors);
   // The count goes first because the reader checks it before making room for the ids.
   stream->write(dataBlockIds.size());
   for (U32 i = 0; i < dataBlockIds.size(); i++)
      stream->write(dataBlockIds[i]);
}

void ParticleEmitterData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // Cleared on each unpack, so an earlier refusal does not outlast a good stream.
   mRefusedInput = false;
   ejectionPeriodMS = stream->readInt(32);
   periodVarianceMS = stream->readInt(32);
   for (F32* value : {&ejectionVelocity, &velocityVariance, &ejectionOffset, &ejectionOffsetVariance, &theta,
                      &thetaVariance, &phi, &phiVariance})
   {
      *value = 0;
      // Zeroed beforehand, so a read that stores nothing leaves 0 and not the previous value.
      stream->read(value);
   }
   overrideAdvance = stream->readFlag();
   orientParticles = stream->readFlag();
   orientOnVelocity = stream->readFlag();
   for (S32* value : {&lifetimeMS, &lifetimeVarianceMS, &initialParticleCount, &particlesPerPeriod})
      *value = stream->readInt(32);
   useEmitterSizes = stream->readFlag();
   useEmitterColors = stream->readFlag();
   // Names are not sent. With the string null, checkFields accepts the block on its ids, and a
   // later checkAndParse does not parse old names over them.
   particleString = nullptr;
   dataBlocks.clear();
   dataBlockIds.clear();
   U32 count = 0;
   stream->read(&count);
   // The count is checked against the cap and the bytes left before anything grows.
   if (count > MaxPackedIds || U64(count) * sizeof(S32) > U64(std::max(stream->getReadByteSize(), 0)))
   {
      // Both lists are already empty here. For example, 100 ids need 400 bytes, so 399 left is
      // refused, as is any count above 4096. A negative byte count is raised to 0 before the cast,
      // which would otherwise make it enormous.
      mRefusedInput = true;
      stream->setErrorFlag();
      return;
   }
   dataBlockIds.setSize(count);
   for (U32 i = 0; i < count; i++)
   {
      dataBlockIds[i] = 0;
      stream->read(&dataBlockIds[i]);
   }
}

// ---- console ----------------------------------------------------------------------------------------

ConsoleMethod(ParticleEmitterData, reload, void, 2, 2, "")
{
   // Parsing fills the blocks only when there is a string; the second call serves a block that has
   // ids alone. It runs even after a refusal, working from whatever ids remain.
   object->checkAndParse();
   object->resolveParticleData();
}

// Differs from reload in also loading the textures of each block found.
ConsoleMethod(ParticleEmitterData, reloadParticles, void, 2, 2, "")
{
   object->checkAndParse();
   object->loadParticleData();
}
