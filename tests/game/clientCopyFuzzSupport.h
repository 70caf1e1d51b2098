// What the game objects' fuzz targets share: a client copy made by hand, as
// the ghosting layer makes one, a data block read from the input as a
// client reads one, and the network forms the seeds are made of.
#pragma once

#include <vector>

#include "core/bitStream.h"
#include "net/netObject.h"
#include "platform/types.h"
#include "sim/simDataBlock.h"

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

/// block's network form (a block's form fits in 64 KiB).
inline std::vector<U8> packedBlock(SimDataBlock* block)
{
   std::vector<U8> bytes(65536);
   BitStream stream(bytes.data(), S32(bytes.size()));
   block->packData(&stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}

/// bytes read into block as a client reads a block (nothing registered).
inline void unpackBlock(std::vector<U8> bytes, SimDataBlock* block)
{
   BitStream stream(bytes.data(), S32(bytes.size()));
   block->unpackData(&stream);
}

/// object's update of mask as the server writes it for connection, in at most room bytes.
inline std::vector<U8> packedGhostUpdate(NetObject* object, NetConnection* connection, U32 mask, size_t room = 8192)
{
   std::vector<U8> bytes(room);
   BitStream stream(bytes.data(), S32(bytes.size()));
   object->packUpdate(connection, mask, &stream);
   bytes.resize(size_t(stream.getPosition()));
   return bytes;
}
} // namespace fuzzSupport
