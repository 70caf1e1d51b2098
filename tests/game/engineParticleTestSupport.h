// Engine particle tests: the particle fixture (game/particleTestSupport.h:
// the game world, the recording GL table, blocks declared by script, game
// frames) with the engine particles' pool, generator and wind, named
// textures, and emitters made as their owners make them.
#pragma once

#include <string>

#include "game/engineParticleEmitter.h"
#include "game/engineParticleEmitterNode.h"
#include "particleTestSupport.h"

namespace engineParticleTest
{
using particleTest::Packed;
using particleTest::pack;
using particleTest::unpackInto;

/// Registers a texture of size x size white pixels under name.
void registerTexture(const char* name, U32 size = 4);

class EngineParticleTest : public particleTest::ParticleTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// A ParticleData, preloaded as a client preloads it.
   ParticleData* particle(const char* name, const std::string& body = "lifetimeMS = 1000;");
   /// An emitter data of the named particle data.
   ParticleEmitterData* emitterData(const char* name, const char* particles, const std::string& body = "");
   /// A registered emitter (GUI mode when asked) of data, in the root group.
   ParticleEmitter* makeEmitter(ParticleEmitterData* data, bool guiMode = false);
};
} // namespace engineParticleTest
