/*
 * Prepares the state that engine particle tests run on and makes the objects they ask for. SetUp
 * adds the pool, a generator seeded with 1 and zero wind to the base fixture, so the draws repeat
 * from one test to the next. A test then declares a particle block, an emitter block that names it
 * and an emitter of that block, in that order. Failures are recorded without stopping the test, so
 * callers still have to check the pointers they get.
 */
#include "engineParticleTestSupport.h"

#include "dgl/gBitmap.h"
#include "dgl/textureManager.h"
#include "sim/simBase.h"

namespace engineParticleTest
{
void registerTexture(const char* name, U32 size)
{
   GBitmap* bitmap = new GBitmap(size, size, false, TextureFormat::RGBA);
   for (U32 y = 0; y < size; y++)
      for (U32 x = 0; x < size; x++)
         bitmap->setPixelColor(x, y, {255, 255, 255, 255});
   TextureManager::registerBitmap(StringTable::insert(name), bitmap, ParticleData::ParticleTextureType, false);
}

void EngineParticleTest::SetUp()
{
   ParticleTest::SetUp();
   createParticlePool();
   particleRandom().setSeed(1);
   particleWindVelocity = {};
}

void EngineParticleTest::TearDown()
{
   ParticleTest::TearDown();
   // The pool outlasts the base teardown, so an emitter deleted there still finds it.
   destroyParticlePool();
}

ParticleData* EngineParticleTest::particle(const char* name, const std::string& body)
{
   ParticleData* data = declare<ParticleData>("ParticleData", name, body);
   char error[256] = "";
   // A failed declaration skips the preload and fails here with an empty error text.
   EXPECT_TRUE(data && data->preload(false, error, sizeof(error))) << name << ": " << error;
   return data;
}

ParticleEmitterData* EngineParticleTest::emitterData(const char* name, const char* particles, const std::string& body)
{
   return declare<ParticleEmitterData>("ParticleEmitterData", name,
                                       std::string("particles = \"") + particles + "\"; " + body);
}

ParticleEmitter* EngineParticleTest::makeEmitter(ParticleEmitterData* data, bool guiMode)
{
   ParticleEmitter* emitter = new ParticleEmitter;
   emitter->setGuiMode(guiMode);
   emitter->onNewDataBlock(data);
   if (!emitter->registerObject())
   {
      ADD_FAILURE() << "the emitter was refused";
      delete emitter;
      return nullptr;
   }
   // Owned as its owners' groups own theirs, so that the simulation's shutdown deletes it.
   Sim::getRootGroup()->addObject(emitter);
   return emitter;
}
} // namespace engineParticleTest
