/*
 * Turns the fields of a particle kind into the birth, motion and look of single particles, and
 * gathers their quads for drawing. A pool's take hands out a particle and init draws its birth
 * values from the kind. After that, update and the getters evaluate the kind's curves at the
 * particle's life fraction, so the kind must outlive its particles; onRemove and freeChunks have
 * the emitters drop them first. The wind vector and the quad batch are shared by the whole
 * process. A drawing pass runs begin, then setState before the quads it applies to, then end.
 */
#include "game/particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "game/particleEmitter.h"
#include "math/mMathFn.h"
#include "math/mQuat.h"
#include "math/mRandom.h"
#include "math/mathTypes.h"

IMPLEMENT_CO_DATABLOCK_V1(NewParticleDataBlock);

namespace
{
constexpr F32 Gravity = 9.81f;
constexpr F32 TwoPi = 6.28318530718f;
/// The scale of rotationAxis's compressed point on the wire.
constexpr F32 AxisScale = 0.01f;
constexpr F32 ShortestAxis = 0.0001f;

// Read on every update, so a change reaches particles already in flight.
Point3F gWindVelocity;

F32 degreesToRadians(F32 degrees) { return degrees * (TwoPi / 360.0f); }

/// v turned by degrees about axis.
Point3F turned(const Point3F& v, const Point3F& axis, F32 degrees)
{
   AngleAxisF rotation;
   rotation.axis = axis;
   rotation.angle = degreesToRadians(degrees);
   Matrix4F m;
   rotation.toMatrix(m);
   return m.mulVector(v);
}

/// Where f lies between two keys: the key after it and the weight of that key.
struct KeySpan
{
   // From 1 to Keys - 1, so callers may read key - 1 without a check.
   U32 key;
   F32 weight;
};

/// The key pair of a life fraction (already clamped); key 0 with weight 1
/// stands for "past the last key": the last value.
KeySpan findSpan(const F32 time[NewParticleDataBlock::Keys], F32 f)
{
   for (U32 i = 1; i < NewParticleDataBlock::Keys; i++)
   {
      // An f equal to a key's time stops at that key with weight 1. With the default times, 0.3
      // passes key 1 and stops at key 2 with weight (0.3 - 0.25) / 0.25 = 0.2: four fifths of key
      // 1, one fifth of key 2.
      if (f > time[i])
         continue;
      const F32 span = time[i] - time[i - 1];
      // Keys at one time make the weight 0 / 0: the later key holds.
      if (span == 0)
         return {i, 1};
      return {i, (f - time[i - 1]) / span};
   }
   // Reached when the curve ends early, such as f = 0.9 with a last key at 0.8; the last value
   // then holds.
   return {NewParticleDataBlock::Keys - 1, 1};
}
} // namespace

// ---- NewParticleDataBlock ----------------------------------------------------------------------------

NewParticleDataBlock::NewParticleDataBlock() = default;

void NewParticleDataBlock::writeFlagByte(BitStream* stream, bool value) { stream->write(U8(value ? 1 : 0)); }

void NewParticleDataBlock::readFlagByte(BitStream* stream, bool& value)
{
   // A read that consumed nothing shows as an unmoved bit position. Without this test the 0 in
   // byte would overwrite a flag that was true.
   const S32 before = stream->getBitPosition();
   U8 byte = 0;
   stream->read(&byte);
   if (stream->getBitPosition() != before)
      value = byte != 0;
}

void NewParticleDataBlock::initPersistFields()
{
   addGroup("lifetime - ms");
   addField("lifetime", TypeS32, Offset(lifetime, NewParticleDataBlock));
   addField("lifetimeVariance", TypeS32, Offset(lifetimeVariance, NewParticleDataBlock));
   endGroup("lifetime - ms");
   addGroup("ejection");
   addField("ejectionVelocity", TypeF32, Offset(ejectionVelocity, NewParticleDataBlock));
   addField("ejectionVelocityVariance", TypeF32, Offset(ejectionVelocityVariance, NewParticleDataBlock));
   addField("period", TypeS32, Offset(period, NewParticleDataBlock));
   addField("periodVariance", TypeS32, Offset(periodVariance, NewParticleDataBlock));
   addField("particlesPerPeriod", TypeS32, Offset(particlesPerPeriod, NewParticleDataBlock));
   addField("particlesPerPeriodVariance", TypeS32, Offset(particlesPerPeriodVariance, NewParticleDataBlock));
   endGroup("ejection");
   addGroup("direction");
   addField("phi", TypeF32, Offset(phi, NewParticleDataBlock));
   addField("phiVariance", TypeF32, Offset(phiVariance, NewParticleDataBlock));
   addField("theta", TypeF32, Offset(theta, NewParticleDataBlock));
   addField("thetaVariance", TypeF32, Offset(thetaVariance, NewParticleDataBlock));
   addField("rho", TypeF32, Offset(rho, NewParticleDataBlock));
   addField("rhoVariance", TypeF32, Offset(rhoVariance, NewParticleDataBlock));
   endGroup("direction");
   addGroup("rotation");
   addField("rotationAxis", TypePoint3F, Offset(rotationAxis, NewParticleDataBlock));
   endGroup("rotation");
   addGroup("coefficients");
   addField("gravity", TypeF32, Offset(gravity, NewParticleDataBlock));
   addField("drag", TypeF32, Offset(drag, NewParticleDataBlock));
   addField("wind", TypeF32, Offset(wind, NewParticleDataBlock));
   endGroup("coefficients");
   addGroup("values over time");
   // Passing Keys as the element count makes these array fields. findSpan walks the times from the
   // first key up, so they need to ascend.
   addField("time", TypeF32, Offset(time, NewParticleDataBlock), Keys);
   addField("sizeX", TypeF32, Offset(sizeX, NewParticleDataBlock), Keys);
   addField("sizeY", TypeF32, Offset(sizeY, NewParticleDataBlock), Keys);
   addField("sizeZ", TypeF32, Offset(sizeZ, NewParticleDataBlock), Keys);
   addField("velocity", TypeF32, Offset(velocity, NewParticleDataBlock), Keys);
   addField("spinRate", TypeF32, Offset(spinRate, NewParticleDataBlock), Keys);
   addField("color", TypeColorF, Offset(color, NewParticleDataBlock), Keys);
   addField("sizeVariance", TypeF32, Offset(sizeVariance, NewParticleDataBlock));
   addField("velocityVariance", TypeF32, Offset(velocityVariance, NewParticleDataBlock));
   addField("spinRateVariance", TypeF32, Offset(spinRateVariance, NewParticleDataBlock));
   endGroup("values over time");
   addGroup("size");
   addField("baseSizeX", TypeF32, Offset(baseSizeX, NewParticleDataBlock));
   addField("baseSizeY", TypeF32, Offset(baseSizeY, NewParticleDataBlock));
   addField("baseSizeZ", TypeF32, Offset(baseSizeZ, NewParticleDataBlock));
   endGroup("size");
   addGroup("environment");
   addField("inheritedVelocityFactor", TypeF32, Offset(inheritedVelocityFactor, NewParticleDataBlock));
   addField("allowLighting", TypeBool, Offset(allowLighting, NewParticleDataBlock));
   endGroup("environment");
   addGroup("toggles");
   addField("randomInitialSpin", TypeBool, Offset(randomInitialSpin, NewParticleDataBlock));
   addField("orientOnVelocity", TypeBool, Offset(orientOnVelocity, NewParticleDataBlock));
   addField("emitOnCreation", TypeBool, Offset(emitOnCreation, NewParticleDataBlock));
   addField("lockScaleToX", TypeBool, Offset(lockScaleToX, NewParticleDataBlock));
   endGroup("toggles");
   addGroup("rendering");
   addField("hasTransparency", TypeBool, Offset(hasTransparency, NewParticleDataBlock));
   endGroup("rendering");
   Parent::initPersistFields();
}

bool NewParticleDataBlock::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Repeated here so that a registered kind starts with counts of at least 0 however its fields
   // were filled.
   repairCounts();
   return true;
}

void NewParticleDataBlock::onRemove()
{
   // Live particles of this kind leave their emitters: the pools go with the block.
   NewParticleEmitter::dropParticlesOf(this);
   Parent::onRemove();
}

void NewParticleDataBlock::repairCounts()
{
   // Only the lower bound is applied to the fields: -5 becomes 0, while 5000 stays as set and is
   // capped when drawBatchCount draws.
   particlesPerPeriod = std::max(particlesPerPeriod, 0);
   particlesPerPeriodVariance = std::max(particlesPerPeriodVariance, 0);
}

void NewParticleDataBlock::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   // The comparisons below need a real string.
   if (!slotName)
      return;
   if (!dStrcmp(slotName, "rotationAxis"))
   {
      // Normalising divides by the length, so an axis of almost no length is left as it was set.
      if (rotationAxis.len() > ShortestAxis)
         MathRoutines::normalize3F(rotationAxis);
   }
   else if (!dStrcmp(slotName, "sizeVariance"))
      sizeVariance = std::max(sizeVariance, 0.0f);
   else if (!dStrcmp(slotName, "velocityVariance"))
      velocityVariance = std::max(velocityVariance, 0.0f);
   else if (!dStrcmp(slotName, "particlesPerPeriod") || !dStrcmp(slotName, "particlesPerPeriodVariance"))
      repairCounts();
}

// The order and width of these writes are the wire format: unpackData reads the same sequence, so
// a change here needs the same change there.
void NewParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(lifetime);
   stream->write(lifetimeVariance);
   stream->write(ejectionVelocity);
   stream->write(ejectionVelocityVariance);
   stream->write(period);
   stream->write(periodVariance);
   stream->write(particlesPerPeriod);
   stream->write(particlesPerPeriodVariance);
   for (F32 v : {phi, phiVariance, theta, thetaVariance, rho, rhoVariance})
      stream->write(v);
   stream->writeCompressedPoint(rotationAxis, AxisScale);
   for (F32 v : {gravity, drag, wind, sizeVariance, velocityVariance, spinRateVariance, baseSizeX, baseSizeY,
                 baseSizeZ, inheritedVelocityFactor})
      stream->write(v);
   // batchedRender travels with the flags although initPersistFields does not register it, so the
   // client gets the value the server's block holds.
   for (bool flag : {allowLighting, randomInitialSpin, orientOnVelocity, emitOnCreation, lockScaleToX, batchedRender,
                     hasTransparency})
      writeFlagByte(stream, flag);
   // Values are grouped by key, not by curve: everything for key 0 goes out before anything for
   // key 1.
   for (U32 k = 0; k < Keys; k++)
   {
      for (F32 v : {time[k], sizeX[k], sizeY[k], sizeZ[k], velocity[k], spinRate[k]})
         stream->write(v);
      stream->writeColorF(color[k]);
   }
}

// Values are read straight into the members without passing through onStaticModified, which is why
// the counts are repaired at the end.
void NewParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (S32* v : {&lifetime, &lifetimeVariance})
      stream->read(v);
   stream->read(&ejectionVelocity);
   stream->read(&ejectionVelocityVariance);
   for (S32* v : {&period, &periodVariance, &particlesPerPeriod, &particlesPerPeriodVariance})
      stream->read(v);
   for (F32* v : {&phi, &phiVariance, &theta, &thetaVariance, &rho, &rhoVariance})
      stream->read(v);
   stream->readCompressedPoint(&rotationAxis, AxisScale);
   for (F32* v : {&gravity, &drag, &wind, &sizeVariance, &velocityVariance, &spinRateVariance, &baseSizeX,
                  &baseSizeY, &baseSizeZ, &inheritedVelocityFactor})
      stream->read(v);
   for (bool* flag : {&allowLighting, &randomInitialSpin, &orientOnVelocity, &emitOnCreation, &lockScaleToX,
                      &batchedRender, &hasTransparency})
      readFlagByte(stream, *flag);
   for (U32 k = 0; k < Keys; k++)
   {
      for (F32* v : {&time[k], &sizeX[k], &sizeY[k], &sizeZ[k], &velocity[k], &spinRate[k]})
         stream->read(v);
      stream->readColorF(&color[k]);
   }
   // A server sends the counts as they are: a negative one would release
   // billions of particles.
   repairCounts();
}

bool NewParticleDataBlock::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   // A server stops at the first operand, so it loads nothing to draw with and leaves errorBuffer
   // alone.
   return server || reloadResources(errorBuffer, bufferSize);
}

// The clamp lets a particle older than its lifetime keep the look of the curve's end. With default
// times and values starting 1, 3, an f of 0.1 has weight 0.4 and gives 1 x 0.6 + 3 x 0.4 = 1.8.
F32 NewParticleDataBlock::evaluate(const F32 values[Keys], F32 f) const
{
   const KeySpan span = findSpan(time, std::clamp(f, 0.0f, 1.0f));
   return values[span.key - 1] * (1 - span.weight) + values[span.key] * span.weight;
}

ColorF NewParticleDataBlock::evaluateColor(F32 f) const
{
   // One search serves all four channels, and alpha is blended like the others.
   const KeySpan span = findSpan(time, std::clamp(f, 0.0f, 1.0f));
   const ColorF& a = color[span.key - 1];
   const ColorF& b = color[span.key];
   const F32 u = span.weight;
   return {a.red * (1 - u) + b.red * u, a.green * (1 - u) + b.green * u, a.blue * (1 - u) + b.blue * u,
           a.alpha * (1 - u) + b.alpha * u};
}

// The + 1 makes the full variance reachable and keeps the divisor above 0: a count of 2 with
// variance 3 gives 2 to 5. The 64-bit sums cannot overflow even with both fields at their largest,
// so the cap sees the true total.
U32 NewParticleDataBlock::drawBatchCount() const
{
   // The counts are repaired to at least 0 wherever they are set.
   const U64 extra = U64(U32(globalRandom.nextInt())) % (U64(U32(std::max(particlesPerPeriodVariance, 0))) + 1);
   const U64 count = U64(std::max(particlesPerPeriod, 0)) + extra;
   return U32(std::min<U64>(count, MaxParticlesPerBatch));
}

S32 NewParticleDataBlock::drawPeriod() const
{
   // The remainder 0, 1 or 2 becomes -1, 0 or 1, so the variance applies in full or not at all:
   // period 100 with variance 30 gives 70, 100 or 130.
   const S64 step = S64(U32(globalRandom.nextInt()) % 3) - 1;
   const S64 drawn = S64(period) + S64(periodVariance) * step;
   // A period of 20 with variance 30 can draw -10, which becomes 1. The sum is made in 64 bits so
   // that it cannot overflow before the clamp.
   return S32(std::clamp<S64>(drawn, 1, 0x7FFFFFFF));
}

ConsoleMethod(NewParticleDataBlock, reload, void, 2, 2, "Loads the kind's textures and shapes again.")
{
   // Starts empty because reloadResources may leave it untouched, and the text rather than the
   // return value decides whether an error is logged.
   char error[NewParticleDataBlock::ErrorBufferSize] = "";
   object->reloadResources(error, sizeof(error));
   if (error[0])
      Con::errorf("%s", error);
}

// ---- NewParticle ---------------------------------------------------------------------------------------------

void NewParticle::setWindVelocity(const Point3F& velocity) { gWindVelocity = velocity; }
const Point3F& NewParticle::getWindVelocity() { return gWindVelocity; }

// Particles are reused, so age, override colour and the other birth values are all set again here.
// The direction comes first because both position and velocity are built from it.
void NewParticle::init(const Point3F& point, const Point3F& axis, const Point3F& perpendicular,
                       const Point3F& emitterVelocity, NewParticleDataBlock* data, SimSet*)
{
   dataBlock = data;
   // 2r - 1 spreads the draw to both sides: phi 90 with variance 10 gives 80 to 100. rho and the
   // speed use r alone, so their variance only adds.
   const F32 phi = data->phi + (2 * globalRandom.nextFloat() - 1) * data->phiVariance;
   const F32 theta = data->theta + (2 * globalRandom.nextFloat() - 1) * data->thetaVariance;
   const F32 rho = data->rho + globalRandom.nextFloat() * data->rhoVariance;
   // The inner turn tilts the axis by phi, the outer one swings the result around the original
   // axis by theta. In the other order theta would turn the axis about itself and change nothing.
   direction = turned(turned(axis, perpendicular, phi), axis, theta);
   position = point + direction * rho;
   const F32 speed = data->ejectionVelocity + globalRandom.nextFloat() * data->ejectionVelocityVariance;
   // initialVelocity keeps the birth value, which update goes on scaling by the velocity curve
   // after velocity itself has changed.
   velocity = initialVelocity = direction * speed + emitterVelocity * data->inheritedVelocityFactor;
   // Alpha 0 means no override, so getColor uses the curve.
   overrideColor = {0, 0, 0, 0};
   age = 0;
   // Added in 64 bits because two large S32 values could overflow. A total of 0 makes the particle
   // endless, with its life fraction fixed at 0.
   const S64 life = S64(data->lifetime) + S64(globalRandom.nextFloat() * F32(data->lifetimeVariance));
   lifetime = U32(life);
   initialSpin = spin = data->randomInitialSpin ? globalRandom.nextFloat() * TwoPi : 0.0f;
   // Drawn once and used for all three axes, so a particle keeps its proportions. A variance of
   // 0.5 makes it up to half as large again.
   sizeFactor = globalRandom.nextFloat() * data->sizeVariance;
   velocityFactor = globalRandom.nextFloat() * data->velocityVariance;
   spinRateOffset = (2 * globalRandom.nextFloat() - 1) * data->spinRateVariance;
}

void NewParticle::update(U32 ms)
{
   const F32 dt = F32(ms) * 0.001f;
   const NewParticleDataBlock& data = *dataBlock;
   const F32 push = data.evaluate(data.velocity, getLifeFraction());
   // The curve scales the birth velocity into an acceleration, while drag grows with the current
   // velocity. Born at speed 10 with a curve value of 1 and no other forces, a particle reaches 11
   // after 100 ms.
   Point3F a = initialVelocity * push - velocity * data.drag - gWindVelocity * data.wind;
   a.z -= Gravity * data.gravity;
   // Velocity is advanced first and the position moves by the new value; swapping the two lines
   // would change every path.
   velocity += a * dt;
   position += velocity * dt;
   advanceSpin(dt);
}

void NewParticle::advanceSpin(F32 seconds)
{
   // The sum is not wrapped to one turn, so spin can grow past 2 pi or fall below 0.
   spin += (dataBlock->evaluate(dataBlock->spinRate, getLifeFraction()) + spinRateOffset) * seconds;
}

ColorF NewParticle::getColor() const
{
   // An override replaces the whole colour, alpha included, with no blending.
   return overrideColor.alpha > 0 ? overrideColor : dataBlock->evaluateColor(getLifeFraction());
}

F32 NewParticle::getSizeX() const { return dataBlock->sizeXAt(getLifeFraction()) * (1 + sizeFactor); }
F32 NewParticle::getSizeY() const { return dataBlock->sizeYAt(getLifeFraction()) * (1 + sizeFactor); }
F32 NewParticle::getSizeZ() const { return dataBlock->sizeZAt(getLifeFraction()) * (1 + sizeFactor); }

// ---- NewParticlePoolBase ---------------------------------------------------------------------------------------

NewParticle* NewParticlePoolBase::take(NewParticleEmitter* emitter)
{
   if (!mFree)
   {
      // Only the table of chunk pointers is copied. The particles stay where they are, so pointers
      // held by emitters remain valid.
      NewParticle** chunks = new NewParticle*[mChunkCount + 1];
      if (mChunkCount)
         std::memcpy(chunks, mChunks, mChunkCount * sizeof(NewParticle*));
      delete[] mChunks;
      mChunks = chunks;
      NewParticle* chunk = allocateChunk();
      // Counted only once the chunk exists, so freeChunks never meets an unset entry.
      mChunks[mChunkCount++] = chunk;
      // Runs from the last index down to 0, which leaves particle 0 at the head and hands the
      // chunk out in memory order.
      for (U32 i = ChunkSize; i-- > 0;)
      {
         // The derived pool does the stepping because its particles may be larger than
         // NewParticle; plain pointer arithmetic here would use the wrong stride.
         NewParticle* particle = at(chunk, i);
         particle->nextFree = mFree;
         mFree = particle;
      }
   }
   NewParticle* particle = mFree;
   mFree = particle->nextFree;
   // Apart from this link and the emitter, the particle keeps the values of its last life until
   // init runs.
   particle->nextFree = nullptr;
   particle->emitter = emitter;
   return particle;
}

// The particle must come from this pool and be given back once: a second give would make the free
// list loop. The last one returned is the first taken again.
void NewParticlePoolBase::give(NewParticle* particle)
{
   particle->nextFree = mFree;
   mFree = particle;
}

void NewParticlePoolBase::freeChunks()
{
   // Emitters must let go before the memory is deleted. A pool without chunks has handed out
   // nothing, so the call is skipped.
   if (mChunkCount)
      NewParticleEmitter::dropParticlesOf(mOwner);
   for (U32 i = 0; i < mChunkCount; i++)
      freeChunk(mChunks[i]);
   delete[] mChunks;
   mChunks = nullptr;
   mChunkCount = 0;
   // The free list points into the deleted chunks, so it is cleared too, after the emitters'
   // particles have been dropped.
   mFree = nullptr;
}

// ---- ParticleQuadBatch ------------------------------------------------------------------------------------

namespace
{
/// One vertex in GL's T2F_C4UB_V3F interleaved layout.
struct QuadVertex
{
   F32 s, t;
   U8 color[4];
   F32 x, y, z;
};
// 8 bytes of texture coordinates, 4 of colour and 12 of position. flush passes stride 0, meaning
// tightly packed, so padding would shift every later vertex.
static_assert(sizeof(QuadVertex) == 24, "the interleaved layout has no padding");

constexpr U32 BatchQuads = 1024;

struct QuadBatch
{
   QuadVertex vertices[BatchQuads * 4];
   U32 quads = 0;
   // While false, texture and inverseAlpha say nothing about what GL has set.
   bool stateKnown = false;
   U32 texture = 0;
   bool inverseAlpha = false;
   U64 drawn = 0;
};

QuadBatch& batch()
{
   // Created on first use and kept until the program ends.
   static QuadBatch* shared = new QuadBatch;
   return *shared;
}

/// A colour component as a byte; what is no number draws as 0.
U8 colorByte(F32 c)
{
   // Written as a negation because every comparison with NaN is false; c <= 0 would let NaN
   // through to the cast.
   if (!(c > 0))
      return 0;
   // Values from 1 up are caught before the cast, which keeps it within a byte. Adding 0.5 rounds:
   // 0.5 becomes 128.
   return c >= 1 ? 255 : U8(c * 255 + 0.5f);
}

void flush()
{
   QuadBatch& b = batch();
   if (!b.quads)
      return;
   // This call also enables the vertex, colour and texture coordinate arrays, which end turns off
   // again.
   GL::InterleavedArrays(GL_T2F_C4UB_V3F, 0, b.vertices);
   GL::DrawArrays(GL_QUADS, 0, GLsizei(b.quads * 4));
   b.drawn += b.quads;
   b.quads = 0;
}
} // namespace

void ParticleQuadBatch::begin()
{
   QuadBatch& b = batch();
   b.quads = 0;
   // Other drawing may have changed the texture or blend since the last pass, so the first
   // setState must send both.
   b.stateKnown = false;
}

void ParticleQuadBatch::setState(U32 textureName, bool inverseAlpha)
{
   QuadBatch& b = batch();
   if (b.stateKnown && b.texture == textureName && b.inverseAlpha == inverseAlpha)
      return;
   // The gathered quads belong to the old texture and blend, so they are drawn before either
   // changes.
   flush();
   // Blend and texture are tested apart, so a change of one does not send the other again.
   if (!b.stateKnown || b.inverseAlpha != inverseAlpha)
      GL::BlendFunc(GL_SRC_ALPHA, inverseAlpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
   if (!b.stateKnown || b.texture != textureName)
      GL::BindTexture(GL_TEXTURE_2D, textureName);
   b.stateKnown = true;
   b.texture = textureName;
   b.inverseAlpha = inverseAlpha;
}

void ParticleQuadBatch::addQuad(const Point3F corners[4], const Point2F texCoords[4], const ColorF& color)
{
   QuadBatch& b = batch();
   // A full batch is drawn under the current state before the new quad is written, which keeps the
   // index below within the array.
   if (b.quads == BatchQuads)
      flush();
   const U8 rgba[4] = {colorByte(color.red), colorByte(color.green), colorByte(color.blue), colorByte(color.alpha)};
   QuadVertex* v = &b.vertices[b.quads * 4];
   for (U32 i = 0; i < 4; i++)
   {
      v[i].s = texCoords[i].x;
      v[i].t = texCoords[i].y;
      std::memcpy(v[i].color, rgba, 4);
      v[i].x = corners[i].x;
      v[i].y = corners[i].y;
      v[i].z = corners[i].z;
   }
   b.quads++;
}

void ParticleQuadBatch::end()
{
   flush();
   QuadBatch& b = batch();
   // Without a setState in this pass the client arrays are left alone.
   if (b.stateKnown)
   {
      GL::DisableClientState(GL_VERTEX_ARRAY);
      GL::DisableClientState(GL_COLOR_ARRAY);
      GL::DisableClientState(GL_TEXTURE_COORD_ARRAY);
   }
   b.stateKnown = false;
}

// Counts quads as flush draws them; those still gathered are not included.
U64 ParticleQuadBatch::getQuadCount() { return batch().drawn; }
