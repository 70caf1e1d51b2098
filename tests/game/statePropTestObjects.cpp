/*
 * Round-trips a datablock through a BitStream in memory: packing writes into a 64 KB buffer and
 * trims it to the stream's position, and unpacking reads such bytes back.
 */
#include "statePropTestObjects.h"

#include "core/bitStream.h"
#include "sim/simDataBlock.h"

namespace statePropTest
{
std::vector<U8> packBlock(SimDataBlock* block)
{
   std::vector<U8> bytes(65536);
   BitStream out(bytes.data(), S32(bytes.size()));
   block->packData(&out);
   bytes.resize(out.getPosition());
   return bytes;
}

bool unpackBlock(const std::vector<U8>& bytes, SimDataBlock* block)
{
   // BitStream takes a writable buffer, so the caller's const bytes are copied first.
   std::vector<U8> copy = bytes;
   BitStream in(copy.data(), S32(copy.size()));
   block->unpackData(&in);
   return in.getErrorFlag();
}
} // namespace statePropTest
