// Engine particle tests: the game fixture with the particle pool, the
// recording GL table and named textures, blocks declared by script, and
// emitters made as their owners make them.
#pragma once

#include <string>
#include <vector>

#include "game/engineParticleEmitter.h"
#include "game/engineParticleEmitterNode.h"
#include "gameTestSupport.h"
#include "sim/simBase.h"

namespace engineParticleTest
{
/// A block's packed form and the bits it took.
struct Packed
{
   std::vector<U8> bytes;
   S32 bits = 0;
};
Packed pack(SimDataBlock* block);
/// Reads a packed form into block; the stream's error flag after it.
bool unpackInto(const Packed& packed, SimDataBlock* block);

/// Registers a texture of size x size white pixels under name.
void registerTexture(const char* name, U32 size = 4);

class EngineParticleTest : public gameTest::GameTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// Runs script; its result.
   static std::string eval(const std::string& script);
   /// "datablock CLASS(NAME) { BODY };", the block found by name (none when refused).
   template <class T> static T* declare(const char* className, const char* name, const std::string& body)
   {
      eval(std::string("datablock ") + className + "(" + name + ") { " + body + " };");
      return dynamic_cast<T*>(Sim::findObject(name));
   }
   /// A ParticleData, preloaded as a client preloads it.
   ParticleData* particle(const char* name, const std::string& body = "lifetimeMS = 1000;");
   /// An emitter data of the named particle data.
   ParticleEmitterData* emitterData(const char* name, const char* particles, const std::string& body = "");
   /// A registered emitter (GUI mode when asked) of data.
   ParticleEmitter* makeEmitter(ParticleEmitterData* data, bool guiMode = false);
   /// Frames of ms as the game runs them (server, simulation, client).
   void gameFrames(int count, U32 ms = 32);

   /// False for the display tests: they draw with the real driver.
   bool mRecordGL = true;
};
} // namespace engineParticleTest
