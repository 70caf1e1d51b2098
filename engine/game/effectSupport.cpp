/*
 * Gives the world effects their shared helpers for joining the client scene, exchanging values
 * with the server and holding shapes. Stream writers and readers come in pairs that must agree on
 * layout. Numbers are forced into range before use, since they may come from the stream or from
 * data blocks. A ReceivedNames object gathers refusals while a block is read, and preload later
 * turns them into one failure.
 */
#include "game/effectSupport.h"

#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "game/gameConnection.h"
#include "game/processList.h"
#include "sceneGraph/sceneGraph.h"
#include "ts/tsShape.h"
#include "ts/tsShapeConstruct.h"

namespace Effects
{
bool sceneDebugRender = false;

GameConnection* connectionToServer() { return dynamic_cast<GameConnection*>(NetConnection::getServerConnection()); }

void enterClientScene(GameBase* object, GameConnection* connection)
{
   // Joining only where the object has no container or scene graph yet avoids entering it twice.
   if (!object->getContainer())
      gClientContainer.addObject(object);
   if (gClientSceneGraph && !object->getSceneGraph())
      gClientSceneGraph->addObjectToScene(object);
   // Leaves its present process list before being put at the front of the client's.
   object->getProcessLink().unlink();
   gClientProcessList.addObjectFirst(object);
   if (connection)
      connection->addObject(object);
}

void writeBlockRef(BitStream* stream, const SimDataBlock* block)
{
   // Id 10 is sent as 7. Reading adds the first id back, which leaves 0 free to mean no block.
   if (stream->writeFlag(block != nullptr))
      stream->writeInt(S32(block->getId() - SimDataBlock::FirstDataBlockId), S32(GameBase::DataBlockIdBits));
}

U32 readBlockRef(BitStream* stream)
{
   if (!stream->readFlag())
      return 0;
   return U32(stream->readInt(S32(GameBase::DataBlockIdBits))) + SimDataBlock::FirstDataBlockId;
}

void readFinite(BitStream* stream, F32* value)
{
   *value = 0;
   stream->read(value);
   if (!std::isfinite(*value))
      *value = 0;
}

S32 drawVariance(MRandomGenerator& random, S32 variance)
{
   // A negative variance (never repaired by the blocks' checks) would make
   // the modulus wrap and the draw run into the billions: it counts as 0.
   const U32 spread = variance > 0 ? U32(variance) : 0;
   // Variance 3 draws 0 to 6 and shifts it to -3 to 3. The largest variance gives modulus
   // 4294967295, which still fits, and the 64-bit subtraction keeps negative results from
   // wrapping.
   return S32(S64(random.nextIntMod(2 * spread + 1)) - S64(spread));
}

U32 drawWithVariance(MRandomGenerator& random, S32 base, S32 variance)
{
   const S64 value = S64(base) + drawVariance(random, variance);
   // Base 100 with a draw of -150 gives 0, not a huge unsigned number.
   return value < 0 ? 0 : (value > S64(0xFFFFFFFFu) ? 0xFFFFFFFFu : U32(value));
}

TSShape* loadShape(const char* name)
{
   // A resource of another type casts to null and gets no reference.
   TSShape* shape = dynamic_cast<TSShape*>(ResourceAccess::load(name));
   if (shape)
      RefCountedObj::AddRef(shape);
   return shape;
}

void releaseShape(TSShape*& shape)
{
   if (shape)
      RefCountedObj::Release(shape);
   // Clearing the caller's pointer makes a second release do nothing.
   shape = nullptr;
}

S32 findSequence(const TSShape* shape, const char* name)
{
   // Two lookups: the text to a name index, then that index to a sequence. The shape must not be
   // null.
   const S32 index = shape->findName(name);
   return index >= 0 ? shape->findSequence(index) : -1;
}

S32 scaledInt(F32 value, F32 units)
{
   const F64 scaled = F64(value) * F64(units);
   // The negated test catches NaN as well as values too low; the self-comparison then tells them
   // apart, giving 0 for NaN.
   if (!(scaled > -2147483648.0))
      return scaled != scaled ? 0 : S32(-2147483647 - 1);
   return scaled >= 2147483647.0 ? 2147483647 : S32(scaled);
}

U32 truncatedU32(F32 value)
{
   if (!(value > 0))
      return 0;
   // As a float the limit rounds to 2^32, so whatever falls below it fits the cast.
   return value >= 4294967295.0f ? 0xFFFFFFFFu : U32(value);
}

void writeByteFlag(BitStream* stream, bool value) { stream->write(U8(value ? 1 : 0)); }

bool readByteFlag(BitStream* stream, bool* value)
{
   U8 byte = 0;
   if (!stream->read(&byte))
      return false;
   *value = byte != 0;
   return true;
}

bool isLoadableName(const char* name) { return !name || !name[0] || TSShapeConstructor::isPlainDataPath(name); }

const char* nameOf(const SimObject* object) { return object->getName() ? object->getName() : ""; }

void ReceivedNames::check(const char* className, const char* name)
{
   if (isLoadableName(name))
      return;
   Con::errorf("%s: refused the name \"%s\" from the server", className, name);
   // Stays set until reset, so a good name read later does not lift the refusal.
   mRefused = true;
}

bool ReceivedNames::refusePreload(const char* className, const SimObject* block, char* errorBuffer,
                                  U32 bufferSize) const
{
   // True means failure here, the reverse of preload's own result; without a refusal errorBuffer
   // is left untouched.
   if (!mRefused)
      return false;
   std::snprintf(errorBuffer, bufferSize, "%s(%s): refused from the server", className, nameOf(block));
   return true;
}
} // namespace Effects
