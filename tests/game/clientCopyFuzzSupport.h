// What the game objects' fuzz targets share: a client copy made by hand, as
// the ghosting layer makes one, and a data block read from the input as a
// client reads one.
#pragma once

#include <vector>

#include "core/bitStream.h"
#include "net/netObject.h"
#include "platform/types.h"

namespace fuzzSupport
{
template <class T> class ClientCopy : public T
{
public:
   ClientCopy() { this->mNetFlags = NetObject::IsGhost; }
};

/// A fresh block reads the input, then registers and preloads as a client
/// does; made ready, a client object on it goes to run (which owns it).
template <class Block, class Object, class Run> void readClientBlock(const U8* data, size_t size, Run run)
{
   Block* block = new Block;
   std::vector<U8> body(data, data + size);
   BitStream stream(body.data(), S32(body.size()));
   block->unpackData(&stream);
   char error[256] = "";
   if (stream.getErrorFlag() || !block->assignId() || !block->registerObject())
   {
      delete block;
      return;
   }
   if (block->preload(false, error, sizeof(error)))
   {
      Object* object = new ClientCopy<Object>;
      object->setDataBlock(block);
      run(object);
   }
   block->deleteObject();
}
} // namespace fuzzSupport
