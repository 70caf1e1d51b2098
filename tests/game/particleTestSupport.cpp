/*
 * Builds the ground the particle tests stand on: a simulation with textures and logged drawing but
 * no GL context, data blocks declared from script, and a local game stepped by hand. Set-up fixes
 * the wind and the random seed so that runs repeat, and tear-down undoes the layers in reverse.
 * Emitters can be driven directly with emit, or through a server node and its client ghost with
 * gameFrames and localGhostOf. The pack helpers carry a block through a real bit stream.
 */
#include "particleTestSupport.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "core/iTickable.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "math/mRandom.h"
#include "net/netInterface.h"
#include "sim/simBase.h"

namespace particleTest
{
// The block must fit in 8192 bytes. The exact bit count is kept beside the bytes because the
// trimmed buffer only tells the length in whole bytes.
Packed pack(SimDataBlock* block)
{
   Packed packed;
   packed.bytes.resize(8192);
   BitStream out(packed.bytes.data(), S32(packed.bytes.size()));
   block->packData(&out);
   packed.bits = out.getBitPosition();
   packed.bytes.resize(out.getPosition());
   return packed;
}

// Returns true when the read failed. It reads from a copy, so one packed block can be unpacked
// several times unchanged.
bool unpackInto(const Packed& packed, SimDataBlock* block)
{
   std::vector<U8> bytes = packed.bytes;
   BitStream in(bytes.data(), S32(bytes.size()));
   block->unpackData(&in);
   return in.getErrorFlag();
}

void ParticleTest::SetUp()
{
   GameTest::SetUp();
   // Textures get names and drawing is logged without a GL context.
   if (mRecordGL)
      GLRecorder::install();
   TextureManager::create();
   // The default sprite texture (white), where the demo's content holds it.
   GBitmap* glow = new GBitmap(4, 4, false, TextureFormat::RGBA);
   for (U32 y = 0; y < 4; y++)
      for (U32 x = 0; x < 4; x++)
         glow->setPixelColor(x, y, {255, 255, 255, 255});
   // Registered under the name sprites ask for by default, so the lookup finds this bitmap and
   // needs no file.
   TextureManager::registerBitmap(StringTable::insert(SpriteParticleDataBlock::DefaultTexture), glow,
                                  TextureType::Mesh, false);
   NewParticle::setWindVelocity({});
   globalRandom.setSeed(1376312589);
   eval("new SimGroup(ParticleCleanup);");
}

void ParticleTest::TearDown()
{
   // The simulation goes first, while the textures its objects may use still exist; GL recording
   // is restored last. mRecordGL must not change after SetUp, or install and restore would not
   // pair up.
   GameTest::TearDown();
   // Emitters never registered are the tests' own; the rest went with the simulation.
   ITickable::processTickables(0);
   TextureManager::shutdown();
   if (mRecordGL)
      GLRecorder::restore();
}

std::string ParticleTest::eval(const std::string& script) { return Con::evaluate(script.c_str()); }

SpriteParticleDataBlock* ParticleTest::sprite(const char* name, const std::string& body)
{
   SpriteParticleDataBlock* block = declare<SpriteParticleDataBlock>("SpriteParticleDataBlock", name, body);
   char error[256] = "";
   EXPECT_TRUE(block && block->preload(false, error, sizeof(error))) << error;
   return block;
}

NewParticleEmitterDataBlock* ParticleTest::emitterOf(const char* name, const char* particle, const std::string& body)
{
   // The body comes after name[0], so it can add further fields or override the particle.
   return declare<NewParticleEmitterDataBlock>("NewParticleEmitterDataBlock", name,
                                               std::string("name[0] = \"") + particle + "\"; " + body);
}

NewParticleEmitter* ParticleTest::makeEmitter(NewParticleEmitterDataBlock* block)
{
   NewParticleEmitter* emitter =
      dynamic_cast<PlanarParticleEmitterDataBlock*>(block) ? new PlanarParticleEmitter : new NewParticleEmitter;
   // The block is set before registration, which can refuse the emitter. A refused one was never
   // handed to the simulation, so it is deleted here and the caller gets null.
   emitter->onNewDataBlock(block);
   if (!emitter->registerObject())
   {
      ADD_FAILURE() << "the emitter was refused";
      delete emitter;
      return nullptr;
   }
   return emitter;
}

void ParticleTest::emit(NewParticleEmitter* emitter, U32 ms, const Point3F& point)
{
   // Release comes before ticking, so the new particles are also aged by the same ms.
   emitter->emitParticles(point, false, {0, 0, 1}, {}, ms, nullptr);
   ITickable::processTickables(ms);
}

void ParticleTest::gameFrames(int count, U32 ms)
{
   for (int i = 0; i < count; i++)
   {
      // Each frame steps the server and lets it send before the client side advances and reads.
      // Tests that wait for an update count on this order.
      gServerProcessList.advanceServerTime(ms);
      NetInterface::get()->processServer();
      Sim::advanceTime(ms);
      ITickable::processTickables(ms);
      gClientProcessList.advanceClientTime(ms);
      NetInterface::get()->processClient();
   }
}

GameBase* ParticleTest::localGhostOf(GameBase* object)
{
   if (!server)
   {
      EXPECT_TRUE(connect());
      // An expectation does not leave the function, so a failed connection needs its own exit.
      if (!server)
         return nullptr;
      // The scope object stands where the first object is, and stays there for later calls. Data
      // blocks are sent before ghosting starts because ghosts refer to them.
      server->setScopeObject(makeShape(makeData("ScopeData"), object->getPosition()));
      server->transmitDataBlocks(1);
      server->activateGhosting();
   }
   gameFrames(10);
   const S32 index = server->getGhostIndex(object);
   // A negative index means the object has no ghost on this connection, and must be caught before
   // the cast to unsigned.
   return index < 0 ? nullptr : dynamic_cast<GameBase*>(client->resolveGhost(U32(index)));
}
} // namespace particleTest
