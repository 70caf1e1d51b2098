#include "engineParticleTestSupport.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "core/iTickable.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "net/netInterface.h"
#include "sim/simBase.h"

namespace engineParticleTest
{
Packed pack(SimDataBlock* block)
{
   Packed packed;
   packed.bytes.resize(65536);
   BitStream out(packed.bytes.data(), S32(packed.bytes.size()));
   block->packData(&out);
   packed.bits = out.getBitPosition();
   packed.bytes.resize(out.getPosition());
   return packed;
}

bool unpackInto(const Packed& packed, SimDataBlock* block)
{
   std::vector<U8> bytes = packed.bytes;
   BitStream in(bytes.data(), S32(bytes.size()));
   block->unpackData(&in);
   return in.getErrorFlag();
}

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
   GameTest::SetUp();
   if (mRecordGL)
      GLRecorder::install();
   TextureManager::create();
   createParticlePool();
   particleRandom().setSeed(1);
   particleWindVelocity = {};
}

void EngineParticleTest::TearDown()
{
   GameTest::TearDown();
   destroyParticlePool();
   ITickable::processTickables(0);
   TextureManager::shutdown();
   if (mRecordGL)
      GLRecorder::restore();
}

std::string EngineParticleTest::eval(const std::string& script) { return Con::evaluate(script.c_str()); }

ParticleData* EngineParticleTest::particle(const char* name, const std::string& body)
{
   ParticleData* data = declare<ParticleData>("ParticleData", name, body);
   char error[256] = "";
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

void EngineParticleTest::gameFrames(int count, U32 ms)
{
   for (int i = 0; i < count; i++)
   {
      gServerProcessList.advanceServerTime(ms);
      NetInterface::get()->processServer();
      Sim::advanceTime(ms);
      ITickable::processTickables(ms);
      gClientProcessList.advanceClientTime(ms);
      NetInterface::get()->processClient();
   }
}
} // namespace engineParticleTest
