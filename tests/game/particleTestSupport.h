// Particle tests: the game fixture with textures, blocks declared by
// script, emitters made as their owners make them, and frames that run the
// tickables where the game's frame runs them.
#pragma once

#include <string>

#include "game/particleEmitter.h"
#include "game/particleEmitterNode.h"
#include "game/particlePlanarEmitter.h"
#include "game/particleSprite.h"
#include "gameTestSupport.h"
#include "sim/simBase.h"

namespace particleTest
{
/// The packed form of a block, and the bits it takes.
struct Packed
{
   std::vector<U8> bytes;
   S32 bits = 0;
};
Packed pack(SimDataBlock* block);
/// Reads a packed form into a fresh block (not registered); the stream's error flag after it.
bool unpackInto(const Packed& packed, SimDataBlock* block);

class ParticleTest : public gameTest::GameTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// Runs script; its result.
   static std::string eval(const std::string& script);
   /// "datablock CLASS(NAME) { BODY };", the block found by name (a block
   /// takes at least one field: an empty body sets its internal name).
   template <class T> static T* declare(const char* className, const char* name, const std::string& body = "")
   {
      eval(std::string("datablock ") + className + "(" + name + ") { " + (body.empty() ? "internalName = \"\";" : body) +
           " };");
      return dynamic_cast<T*>(Sim::findObject(name));
   }
   /// A sprite kind (preloaded for a client) and an emitter block of it in slot 0.
   SpriteParticleDataBlock* sprite(const char* name, const std::string& body = "");
   NewParticleEmitterDataBlock* emitterOf(const char* name, const char* particle, const std::string& body = "");
   /// A registered emitter on block (a planar one for a planar block).
   NewParticleEmitter* makeEmitter(NewParticleEmitterDataBlock* block);
   /// One emission call of ms at point along +z, then the frame's tickables.
   void emit(NewParticleEmitter* emitter, U32 ms, const Point3F& point = {});
   /// Frames of ms as the game runs them (server, tickables, client).
   void gameFrames(int count, U32 ms = 32);
   /// The local game (made on first use, scoped from where object stands)
   /// after ten frames with object ghosted: object's client copy, or none.
   GameBase* localGhostOf(GameBase* object);

   /// False for the display tests: they draw with the real driver.
   bool mRecordGL = true;
};
} // namespace particleTest
