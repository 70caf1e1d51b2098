/*
 * Checks, packs and unpacks the description of a particle kind, and hands out particle records
 * from a free list. A block's fields are checked at registration, packed into a bit stream, read
 * back in the same order, and followed on the client by a texture load in preload. An emitter then
 * takes a record from the pool, sets its position and velocity, and calls initializeParticle for
 * the rest. The pool and the random generator are shared by all emitters, so the pool must be
 * created before the first allocation and the order of draws shapes all later ones.
 */
#include "game/engineParticle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "math/mConstants.h"
#include "ts/tsShapeConstruct.h"

IMPLEMENT_CO_DATABLOCK_V1(ParticleData);

Point3F particleWindVelocity;

MRandomLCG& particleRandom()
{
   // Built on the first call, so code that runs during static initialisation can use it as well.
   // The numbers depend on how many draws came before: an added or dropped draw shifts the rest of
   // the sequence.
   static MRandomLCG generator(1);
   return generator;
}

S32 particleVariation(S32 value, S32 variance)
{
   // Returns without a draw, so a fixed value does not move the generator on.
   if (variance == 0)
      return value;
   // With value 100 and variance 20 the span is 41, the draw is 0 to 40 and the result 80 to 120.
   // The span is odd even when the unsigned arithmetic wraps, so it is never zero.
   const U32 span = U32(variance) * 2u + 1u;
   return S32(U32(value) + particleRandom().nextIntMod(span) - U32(variance));
}

namespace
{
constexpr U32 LifetimeBits = 10;
constexpr U32 LifetimeShift = 5;
constexpr U32 SpinBits = 11;
constexpr S32 SpinOffset = 1000;
constexpr U32 KeyIndexBits = 3;
constexpr U32 TextureCountBits = 6;

const char* nameOf(const SimObject* object) { return object->getName() ? object->getName() : ""; }

/// Within [low, high]; false for a value outside or not a number.
bool within(F32 value, F32 low, F32 high) { return value >= low && value <= high; }

/// A random spin bound as its packed bits: value + 1000 truncated toward
/// zero, the value first kept within what the bits carry.
S32 spinBits(F32 value)
{
   constexpr F32 Low = ParticleData::MinSpinRandom;
   constexpr F32 High = ParticleData::MaxSpinRandom;
   // A value that is not a number fails every comparison and ends up as Low. The ends map to 0 and
   // 2047, the smallest and largest values eleven bits hold.
   const F32 kept = within(value, Low, High) ? value : (value > High ? High : Low);
   return S32(kept + F32(SpinOffset));
}

// ---- the pool ---------------------------------------------------------------------------------------

struct Pool
{
   DynamicArray<Particle*> blocks;
   Particle* freeList = nullptr;
};
Pool* gPool = nullptr;

// Chains the new records in address order and puts them in front of the free list, so the first
// record of the block is the next one handed out.
void addBlock(Pool& pool)
{
   Particle* block = new Particle[ParticlePool::BlockSize];
   pool.blocks.push_back(block);
   for (U32 i = 0; i + 1 < ParticlePool::BlockSize; i++)
      block[i].nextFree = &block[i + 1];
   // Joins the block's last record to whatever was free before; allocate calls this with an empty
   // list, which makes it null.
   block[ParticlePool::BlockSize - 1].nextFree = pool.freeList;
   pool.freeList = block;
}
} // namespace

void createParticlePool()
{
   if (!gPool)
      gPool = new Pool;
}

// Frees the blocks even if emitters still link to records in them. Such links dangle from here on,
// which is why emitters ask ParticlePool::exists before they walk their lists.
void destroyParticlePool()
{
   if (!gPool)
      return;
   for (Particle* block : gPool->blocks)
      delete[] block;
   delete gPool;
   gPool = nullptr;
}

bool ParticlePool::exists() { return gPool != nullptr; }

Particle* ParticlePool::allocate(ParticleEmitter* emitter)
{
   if (!gPool)
      return nullptr;
   if (!gPool->freeList)
      addBlock(*gPool);
   Particle* particle = gPool->freeList;
   // The link has to be read before the next statement overwrites the whole record with defaults.
   gPool->freeList = particle->nextFree;
   *particle = Particle();
   particle->emitter = emitter;
   return particle;
}

// A record must come back only once per allocation: a second release would link the free list into
// a loop. The record's other members, next among them, keep their values until it is allocated
// again.
void ParticlePool::release(Particle* particle)
{
   if (!gPool || !particle)
      return;
   particle->nextFree = gPool->freeList;
   gPool->freeList = particle;
}

U32 ParticlePool::getBlockCount() { return gPool ? gPool->blocks.size() : 0; }

U32 ParticlePool::getFreeCount()
{
   U32 count = 0;
   for (Particle* walk = gPool ? gPool->freeList : nullptr; walk; walk = walk->nextFree)
      count++;
   return count;
}

// ---- ParticleData -----------------------------------------------------------------------------------

ParticleData::ParticleData()
{
   for (U32 i = 0; i < MaxTextures; i++)
      animTexName[i] = nullptr;
   for (U32 i = 0; i < KeyCount; i++)
   {
      colors[i] = {1, 1, 1, 1};
      sizes[i] = 1;
      times[i] = 1;
   }
}

void ParticleData::initPersistFields()
{
   Parent::initPersistFields();
   addField("dragCoefficient", TypeF32, Offset(dragCoefficient, ParticleData));
   addField("windCoefficient", TypeF32, Offset(windCoefficient, ParticleData));
   addField("gravityCoefficient", TypeF32, Offset(gravityCoefficient, ParticleData));
   addField("inheritedVelFactor", TypeF32, Offset(inheritedVelFactor, ParticleData));
   addField("constantAcceleration", TypeF32, Offset(constantAcceleration, ParticleData));
   addField("lifetimeMS", TypeS32, Offset(lifetimeMS, ParticleData));
   addField("lifetimeVarianceMS", TypeS32, Offset(lifetimeVarianceMS, ParticleData));
   addField("spinSpeed", TypeF32, Offset(spinSpeed, ParticleData));
   addField("initialSpin", TypeF32, Offset(initialSpin, ParticleData));
   addField("spinRandomMin", TypeF32, Offset(spinRandomMin, ParticleData));
   addField("spinRandomMax", TypeF32, Offset(spinRandomMax, ParticleData));
   addField("sizeVariance", TypeF32, Offset(sizeVariance, ParticleData));
   addField("useInvAlpha", TypeBool, Offset(useInvAlpha, ParticleData));
   addField("animateTexture", TypeBool, Offset(animateTexture, ParticleData));
   addField("randomInitialSpin", TypeBool, Offset(randomInitialSpin, ParticleData));
   addField("randomTexture", TypeBool, Offset(randomTexture, ParticleData));
   addField("framesPerSec", TypeS32, Offset(framesPerSec, ParticleData));
   addField("textureName", TypeFilename, Offset(animTexName, ParticleData));
   addField("animTexName", TypeFilename, Offset(animTexName, ParticleData), MaxTextures);
   addField("colors", TypeColorF, Offset(colors, ParticleData), KeyCount);
   addField("sizes", TypeF32, Offset(sizes, ParticleData), KeyCount);
   addField("times", TypeF32, Offset(times, ParticleData), KeyCount);
   addField("allowLighting", TypeBool, Offset(allowLighting, ParticleData));
}

bool ParticleData::onAdd() { return Parent::onAdd() && checkFields(); }

// Repairs what has an obvious nearest value and refuses the rest. The order matters, because later
// checks rely on values that earlier ones have already repaired.
bool ParticleData::checkFields()
{
   const char* name = nameOf(this);
   if (dragCoefficient < 0)
   {
      Con::warnf("ParticleData(%s) drag coeff less than 0", name);
      dragCoefficient = 0;
   }
   if (lifetimeMS < 1)
   {
      Con::warnf("ParticleData(%s) lifetime < 1 ms", name);
      lifetimeMS = 1;
   }
   // Lifetimes travel in ten bits of 32 ms: a longer one would arrive cut.
   if (lifetimeMS > MaxLifetimeMS)
   {
      Con::warnf("ParticleData(%s) lifetime > %d ms; set to %d", name, MaxLifetimeMS, MaxLifetimeMS);
      lifetimeMS = MaxLifetimeMS;
   }
   // Compared with the lifetime after its own repair. A lifetime of 500 with a variance of 800
   // gets a variance of 499, so draws run from 1 to 999 and never reach 0.
   if (lifetimeVarianceMS >= lifetimeMS)
   {
      Con::warnf("ParticleData(%s) lifetimeVariance >= lifetime", name);
      lifetimeVarianceMS = lifetimeMS - 1;
   }
   // The range test is false for NaN, so such a value refuses the block.
   if (!within(spinSpeed, -SpinLimit, SpinLimit))
   {
      Con::warnf("ParticleData(%s) spinSpeed invalid", name);
      return false;
   }
   if (!within(spinRandomMin, -SpinLimit, SpinLimit))
   {
      Con::warnf("ParticleData(%s) spinRandomMin invalid", name);
      return false;
   }
   if (spinRandomMin > spinRandomMax)
   {
      Con::warnf("ParticleData(%s) spinRandomMin greater than spinRandomMax", name);
      return false;
   }
   // A NaN maximum passes the comparison above, since comparing with NaN is false, and is caught
   // here.
   if (!within(spinRandomMax, -SpinLimit, SpinLimit))
   {
      Con::warnf("ParticleData(%s) spinRandomMax invalid", name);
      return false;
   }
   // The random spin bounds travel as value + 1000 in eleven bits.
   if (!within(spinRandomMin, MinSpinRandom, MaxSpinRandom) || !within(spinRandomMax, MinSpinRandom, MaxSpinRandom))
   {
      Con::warnf("ParticleData(%s) spinRandomMin and spinRandomMax kept within %g to %g", name, MinSpinRandom,
                 MaxSpinRandom);
      // Both bounds are clamped to the same range, so the minimum still does not exceed the
      // maximum: -5000 and 20 become -1000 and 20.
      spinRandomMin = std::clamp(spinRandomMin, MinSpinRandom, MaxSpinRandom);
      spinRandomMax = std::clamp(spinRandomMax, MinSpinRandom, MaxSpinRandom);
   }
   // The cast turns a negative rate into a huge unsigned number, so one comparison refuses both
   // ends.
   if (U32(framesPerSec) > MaxFramesPerSec)
   {
      Con::warnf("ParticleData(%s) framesPerSec invalid", name);
      return false;
   }
   // Works upwards from a fixed 0, raising a key that lies before its neighbour: 0, 0.5, 0.3, 1, 1
   // becomes 0, 0.5, 0.5, 1, 1. Particle updates can therefore take the first key at or after the
   // current age.
   times[0] = 0;
   for (U32 i = 1; i < KeyCount; i++)
      if (times[i - 1] > times[i])
      {
         Con::warnf("ParticleData(%s) times[%d] < times[%d]", name, S32(i), S32(i - 1));
         times[i] = times[i - 1];
      }
   return true;
}

const char* ParticleData::loadTextures()
{
   const char* missing = nullptr;
   // Starting again from 0 keeps a repeated load from adding to the earlier count.
   numFrames = 0;
   for (U32 i = 0; i < MaxTextures; i++)
   {
      if (!animTexName[i] || !animTexName[i][0])
         continue;
      if (!textures[i].setFromFile(animTexName[i], ParticleTextureType))
         missing = animTexName[i];
      numFrames++;
   }
   return missing;
}

bool ParticleData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // The server stops here and loads no textures.
   if (server)
      return true;
   // Tested before loading, so a block with a refused texture name never gets as far as opening
   // files.
   if (mRefusedInput)
   {
      std::snprintf(errorBuffer, bufferSize, "ParticleData(%s): refused from the server", nameOf(this));
      return false;
   }
   if (const char* missing = loadTextures())
   {
      std::snprintf(errorBuffer, bufferSize, "Missing particle texture: %s", missing);
      return false;
   }
   return true;
}

// unpackData must read the same fields in the same order and widths; a change to one needs the
// matching change in the other. A value equal to its default costs one flag bit.
void ParticleData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(dragCoefficient);
   if (stream->writeFlag(windCoefficient != 1))
      stream->write(windCoefficient);
   stream->write(gravityCoefficient);
   stream->write(inheritedVelFactor);
   if (stream->writeFlag(constantAcceleration != 0))
      stream->write(constantAcceleration);
   // The shift drops the remainder: 1000 ms is sent as 31 and arrives as 992 ms.
   stream->writeInt(lifetimeMS >> LifetimeShift, LifetimeBits);
   stream->writeInt(lifetimeVarianceMS >> LifetimeShift, LifetimeBits);
   if (stream->writeFlag(spinSpeed != 0))
      stream->write(spinSpeed);
   stream->write(initialSpin);
   if (stream->writeFlag(spinRandomMin != 0 || spinRandomMax != 0))
   {
      // The fraction is lost on the way: 3.7 is sent as 1003 and arrives as 3, while -200.5 is
      // sent as 799 and arrives as -201.
      stream->writeInt(spinBits(spinRandomMin), SpinBits);
      stream->writeInt(spinBits(spinRandomMax), SpinBits);
   }
   stream->write(sizeVariance);
   stream->writeFlag(useInvAlpha);
   // Keys after the first one at time 1 or later are not sent. With times 0, 0.3, 1, 1, 1 the
   // index is 2 and three keys follow; if no time reaches 1, all five are sent.
   U32 lastKey = KeyCount - 1;
   for (U32 i = 0; i < KeyCount; i++)
      if (times[i] >= 1)
      {
         lastKey = i;
         break;
      }
   stream->writeInt(S32(lastKey), KeyIndexBits);
   for (U32 i = 0; i <= lastKey; i++)
   {
      for (F32 value : {colors[i].red, colors[i].green, colors[i].blue, colors[i].alpha, sizes[i], times[i]})
         stream->write(value);
   }
   // Counts names up to the first null entry; the maximum of 50 fits the six bits.
   U32 names = 0;
   while (names < MaxTextures && animTexName[names])
      names++;
   stream->writeInt(S32(names), TextureCountBits);
   for (U32 i = 0; i < names; i++)
      stream->writeString(animTexName[i]);
   stream->writeFlag(allowLighting);
   stream->writeFlag(randomInitialSpin);
   stream->writeFlag(randomTexture);
}

void ParticleData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   mRefusedInput = false;
   dragCoefficient = 0;
   stream->read(&dragCoefficient);
   // Defaults are set ahead of the flags, so a clear flag yields the default and not a value left
   // from an earlier unpack.
   windCoefficient = 1;
   if (stream->readFlag())
      stream->read(&windCoefficient);
   gravityCoefficient = inheritedVelFactor = 0;
   stream->read(&gravityCoefficient);
   stream->read(&inheritedVelFactor);
   constantAcceleration = 0;
   if (stream->readFlag())
      stream->read(&constantAcceleration);
   lifetimeMS = stream->readInt(LifetimeBits) << LifetimeShift;
   lifetimeVarianceMS = stream->readInt(LifetimeBits) << LifetimeShift;
   spinSpeed = 0;
   if (stream->readFlag())
      stream->read(&spinSpeed);
   initialSpin = 0;
   stream->read(&initialSpin);
   spinRandomMin = spinRandomMax = 0;
   if (stream->readFlag())
   {
      spinRandomMin = F32(stream->readInt(SpinBits) - SpinOffset);
      spinRandomMax = F32(stream->readInt(SpinBits) - SpinOffset);
   }
   sizeVariance = 0;
   stream->read(&sizeVariance);
   useInvAlpha = stream->readFlag();
   // Neither this nor framesPerSec is in the stream, so the receiving side gets fixed values.
   animateTexture = false;
   framesPerSec = 1;

   // Three bits can claim keys 5 to 7, which do not exist.
   const U32 lastKey = U32(stream->readInt(KeyIndexBits));
   // Checked before the loop below, which would otherwise write past the key arrays.
   if (lastKey >= KeyCount)
   {
      mRefusedInput = true;
      stream->setErrorFlag();
      return;
   }
   for (U32 i = 0; i <= lastKey; i++)
   {
      for (F32* value : {&colors[i].red, &colors[i].green, &colors[i].blue, &colors[i].alpha, &sizes[i], &times[i]})
         stream->read(value);
   }
   // Six bits can claim up to 63 names of the 50.
   const U32 names = U32(stream->readInt(TextureCountBits));
   if (names > MaxTextures)
   {
      mRefusedInput = true;
      stream->setErrorFlag();
      return;
   }
   for (U32 i = 0; i < MaxTextures; i++)
   {
      animTexName[i] = i < names ? stream->readInternedString(true) : nullptr;
      // A server names textures inside the game's data only.
      if (animTexName[i] && animTexName[i][0] && !TSShapeConstructor::isPlainDataPath(animTexName[i]))
      {
         // Unlike the two count checks, this one reads on: the count is valid, so the remaining
         // names and flags still sit where they are expected. The mark makes preload fail later.
         Con::errorf("ParticleData: refused the texture name \"%s\" from the server", animTexName[i]);
         mRefusedInput = true;
      }
   }
   allowLighting = stream->readFlag();
   randomInitialSpin = stream->readFlag();
   randomTexture = stream->readFlag();
}

void ParticleData::initializeParticle(Particle* particle, const Point3F& inheritVelocity)
{
   MRandomLCG& random = particleRandom();
   particle->data = this;
   // Adds to the velocity the emitter set, so the emitter has to set it first. The acceleration on
   // the next line is derived from the sum, inherited part included.
   particle->velocity += inheritVelocity * inheritedVelFactor;
   particle->acceleration = particle->velocity * constantAcceleration;
   const S32 life = particleVariation(lifetimeMS, lifetimeVarianceMS);
   // A life below 1 becomes 1, because updates divide the age by it.
   particle->totalLife = life > 0 ? U32(life) : 1;
   // With bounds of -90 and 90, a spinSpeed of 30 and a draw of 0.75, the result is 45 + 30 = 75.
   particle->spinSpeed = spinRandomMin + random.nextFloat() * (spinRandomMax - spinRandomMin) + spinSpeed;
   particle->initialRotation = randomInitialSpin ? random.nextFloat() * M_2PI_F : initialSpin;
   // The draw comes before the look at numFrames, so the generator moves on equally with and
   // without loaded textures.
   if (randomTexture)
   {
      // With no texture loaded the index stays 0, which draws untextured.
      const U32 draw = U32(random.nextInt());
      particle->textureIndex = numFrames ? draw % numFrames : 0;
   }
   // A fraction of the size, not a length: a variance of 0.5 and a draw of 0.4 give 0.2, which
   // makes a size of 2 into 2.4 at update.
   particle->sizeFactor = random.nextFloat() * sizeVariance;
}

const TextureRef& ParticleData::textureFor(U32 age, U32 textureIndex) const
{
   // Static, because the method returns a reference that must outlive the call.
   static const TextureRef none;
   U32 index = 0;
   // Animation takes precedence over a random texture; with neither, the first texture is used.
   if (animateTexture)
   {
      if (!numFrames)
         return none;
      // At 10 frames per second an age of 700 ms is frame 7, which with 4 textures is index 3. The
      // product is formed in 64-bit floating point, so a long age does not overflow.
      const U64 frame = U64(F64(age) * F64(framesPerSec) * 0.001);
      index = U32(frame) % numFrames;
   }
   else if (randomTexture)
      index = textureIndex;
   return index < MaxTextures ? textures[index] : none;
}

// ---- console ----------------------------------------------------------------------------------------

ConsoleMethod(ParticleData, reload, void, 2, 2, "")
{
   object->checkFields();
   object->loadTextures();
}
