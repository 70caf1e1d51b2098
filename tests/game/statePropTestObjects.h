// State prop test objects, shared by the tests, the fuzz targets and the
// benchmark: a client object made by hand, as the local connection makes
// it, and a block's packed form.
#pragma once

#include <vector>

#include "game/statePropInstance.h"

class SimDataBlock;

namespace statePropTest
{
/// A client object of server (none: a remote client's, without one), of
/// the state prop class T (the cover props' too).
template <class T> class PropGhostOf : public T
{
public:
   explicit PropGhostOf(StatePropInstance* server)
   {
      this->mNetFlags = NetObject::IsGhost;
      this->setServerObject(server);
   }
};
using StatePropGhost = PropGhostOf<StatePropInstance>;

/// What block's packData writes.
std::vector<U8> packBlock(SimDataBlock* block);
/// Reads bytes into block; the stream's error flag after it.
bool unpackBlock(const std::vector<U8>& bytes, SimDataBlock* block);
} // namespace statePropTest
