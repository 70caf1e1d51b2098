// Fuzz target decal_data: a decal data block as the server sends it
// (DecalData::unpackData), then the client's preload. A block that preloads
// places a decal that is aged and drawn (through the recording GL table).
// Seeds are blocks packed by DecalData::packData.
#include <vector>

#include "core/bitStream.h"
#include "dgl/gBitmap.h"
#include "dgl/glRecorder.h"
#include "dgl/textureManager.h"
#include "fuzzTarget.h"
#include "game/decalManager.h"
#include "gameTestObjects.h"
#include "platform/platform.h"

namespace
{
constexpr const char* MarkTexture = "decalFuzz/mark";

/// The texture manager with the seeds' texture, and the recorder, made once.
void startTextures()
{
   static TextureRef* mark = nullptr;
   if (mark)
      return;
   GLRecorder::install();
   GLRecorder::setLogging(false);
   TextureManager::create();
   mark = new TextureRef(MarkTexture, new GBitmap(4, 4, false, TextureFormat::RGBA), TextureType::Mesh, false);
}

std::vector<U8> packed(DecalData& data)
{
   std::vector<U8> bytes(1024);
   BitStream stream(bytes.data(), S32(bytes.size()));
   data.packData(&stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}
} // namespace

int fuzzOne(const U8* data, size_t size)
{
   gameTest::startGameWorld();
   startTextures();
   createDecalManager();
   std::vector<U8> bytes(data, data + size);
   BitStream stream(bytes.data(), S32(bytes.size()));
   DecalData* block = new DecalData;
   block->unpackData(&stream);
   char error[256] = "";
   if (block->assignId() && block->registerObject() && block->preload(false, error, sizeof(error)))
   {
      if (!block->texture)
         fuzzFail("a preloaded decal block has no texture");
      Point3F normal{0, 0, 1};
      theDecalManager->addDecal({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, block, {1, 1, 1, 1});
      theDecalManager->addDecalOnNormal({1, 0, 0}, normal, block, {1, 1, 1, 0.5f});
      const U32 now = Platform::getVirtualMilliseconds();
      for (U32 age : {0u, 1u, U32(block->lifeSpan) / 2, U32(block->lifeSpan)})
      {
         theDecalManager->updateDecals(now + age);
         theDecalManager->renderDecals();
      }
   }
   else if (!block->isProperlyAdded())
      delete block;
   destroyDecalManager();
   gameTest::stopGameWorld();
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   gameTest::startGameWorld();
   DecalData plain;
   seeds.add("plain", packed(plain));
   DecalData mark;
   mark.textureName = StringTable::insert(MarkTexture);
   seeds.add("mark", packed(mark));
   DecalData full;
   full.textureName = StringTable::insert(MarkTexture);
   full.sizeX = 2;
   full.sizeY = 0.5f;
   full.sizeVariance = 0.25f;
   full.scaleOverTime = 3;
   full.scaleOverTimeLifePCT = 0.5f;
   full.selfIlluminated = true;
   full.lifeSpan = 3;
   full.priority = DecalData::High;
   seeds.add("full", packed(full));
   gameTest::stopGameWorld();
}
