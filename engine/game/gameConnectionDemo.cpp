// Demo recording and playback: the file (protocol version, the start block
// with its length, then blocks of received packets, sent packets and
// moves), the game connection's part of the start block, and the playback
// rhythm of one move block per client tick.
//
// File layout (little-endian): u32 protocol version; u32 n; n bytes: the
// start block padded to whole bytes and one byte of no meaning; blocks of
// {u16 header: size | type << 12, size bytes}.
#include <cstring>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "sim/simBase.h"

namespace
{
constexpr U32 StartBlockFreeBytes = 5000;
/// The start block is read whole: a length beyond this is not a demo.
constexpr U32 MaxStartBlockSize = 64 * 1024 * 1024;
constexpr U32 BlockSizeMask = GameConnection::MaxDemoBlockSize - 1;
constexpr U32 BlockTypeShift = 12;
constexpr U32 NameBufferSize = 256;
// Dynamic fields whose names start with this, in any letter case, travel in the start block
// without it, and playback puts it back: "DemoTitle" is written as "Title" and returns as
// "demoTitle".
constexpr const char* DemoFieldPrefix = "demo";
constexpr U32 DemoFieldPrefixLength = 4;
} // namespace

// ---- recording ---------------------------------------------------------------------------------------

bool GameConnection::startDemoRecord(const char* fileName)
{
   // The new file is opened before the running recording is stopped, so a name that cannot be
   // opened returns false and leaves that recording going.
   FileStream* stream = new FileStream;
   if (!stream->open(fileName, File::FileWrite))
   {
      delete stream;
      return false;
   }
   stopRecording();
   stream->write(mProtocolVersion);
   ResizeBitStream block(StartBlockFreeBytes, 0);
   writeDemoStartBlock(&block);
   block.growIfNeeded();
   // The block's bytes and one more, as the file format has it.
   const U32 size = block.getPosition() + 1;
   stream->write(size);
   stream->write(size, block.getBuffer());
   // Set last, because recordBlock writes only while this pointer is set: no packet or move block
   // can land in the file ahead of the start block.
   mDemoWriteStream = stream;
   return true;
}

void GameConnection::stopRecording()
{
   if (!mDemoWriteStream)
      return;
   mDemoWriteStream->close();
   delete mDemoWriteStream;
   mDemoWriteStream = nullptr;
}

// A block that does not fit the header is not written: type has 4 bits (0 to 15) and size has 12
// (0 to 4095). An empty block is a header alone. Without a recording the call does nothing, so
// callers need not ask first.
void GameConnection::recordBlock(U32 type, U32 size, const void* data)
{
   if (!mDemoWriteStream || type >= MaxDemoBlockTypes || size >= MaxDemoBlockSize)
      return;
   // Type 2 with 64 bytes gives 64 | 8192 = 8256; readBlockHeader gets back 8256 >> 12 = 2 and
   // 8256 & 4095 = 64.
   mDemoWriteStream->write(U16(size | (type << BlockTypeShift)));
   if (size)
      mDemoWriteStream->write(size, data);
}

// The packet is recorded before the parent reads it, so the file has it whatever reading it leads
// to. A packet of 4096 bytes or more is handled but not recorded. Playback feeds its packets
// through here too, so they are recorded again if a recording runs.
void GameConnection::receivePacket(BitStream* stream)
{
   const U32 size = U32(stream->getStreamSize());
   if (mDemoWriteStream && size < MaxDemoBlockSize)
      recordBlock(BlockTypePacket, size, stream->getBuffer());
   Parent::receivePacket(stream);
}

// ---- playback -------------------------------------------------------------------------------------------

namespace
{
bool readBlockHeader(FileStream* stream, U32& type, U32& size)
{
   U16 header = 0;
   if (!stream->read(&header) || stream->getStatus() != Stream::StreamOk)
      return false;
   type = header >> BlockTypeShift;
   size = header & BlockSizeMask;
   return true;
}
} // namespace

// Fills this connection from the file and reads the first block's header ahead, as
// processNextBlock expects. It also returns false for a demo with no block after the start block.
// State read before a failure stays in the connection, which is why playDemo deletes it then.
bool GameConnection::replayDemoRecord(const char* fileName)
{
   FileStream* stream = new FileStream;
   U32 version = 0, size = 0;
   if (!stream->open(fileName, File::FileRead) || !stream->read(&version) || !stream->read(&size) ||
       size == 0 || size > MaxStartBlockSize || size > stream->getStreamSize() - stream->getPosition())
   {
      delete stream;
      return false;
   }
   std::vector<U8> block(size);
   if (!stream->read(size, block.data()))
   {
      delete stream;
      return false;
   }
   mProtocolVersion = version;
   BitStream reader(block.data(), S32(size));
   if (!readDemoStartBlock(&reader) || !readBlockHeader(stream, mDemoNextBlockType, mDemoNextBlockSize))
   {
      delete stream;
      return false;
   }
   mDemoReadStream = stream;
   return true;
}

// Plays the block whose header was read last time, then reads the header after it. It needs a
// replayDemoRecord that returned true. After false the connection is deleted and the caller must
// not touch it; movePlayed can still be true then, when the last block was a move.
bool GameConnection::processNextBlock(bool* movePlayed)
{
   *movePlayed = false;
   U8 data[MaxDemoBlockSize];
   const U32 type = mDemoNextBlockType;
   const U32 size = mDemoNextBlockSize;
   bool ok = mDemoReadStream->read(size, data);
   // Handling a block may delete this connection. The pointer then turns null, and no member may
   // be read after that.
   SimObjectPtr<GameConnection> self = this;
   if (ok)
   {
      handleDemoBlock(type, size, data);
      *movePlayed = type == BlockTypeMove;
   }
   if (self.isNull())
      return false;
   ok = mDemoReadStream && readBlockHeader(mDemoReadStream, mDemoNextBlockType, mDemoNextBlockSize);
   if (!ok)
   {
      demoPlaybackComplete();
      deleteObject();
      return false;
   }
   return true;
}

void GameConnection::handleDemoBlock(U32 type, U32 size, const void* data)
{
   switch (type)
   {
   case BlockTypeMove:
   {
      Move move;
      if (size != sizeof(Move))
         return;
      std::memcpy(&move, data, sizeof(Move));
      // A file's flags are bytes: anything but 0 and 1 is read as set.
      const U8* bytes = static_cast<const U8*>(data);
      move.freeLook = bytes[offsetof(Move, freeLook)] != 0;
      for (U32 i = 0; i < Move::TriggerCount; i++)
         move.trigger[i] = bytes[offsetof(Move, trigger) + i] != 0;
      pushMove(move);
      recordBlock(BlockTypeMove, sizeof(Move), &mMoveList.back());
      break;
   }
   case BlockTypePacket:
   {
      std::vector<U8> copy(static_cast<const U8*>(data), static_cast<const U8*>(data) + size);
      BitStream stream(copy.data(), S32(size));
      receivePacket(&stream);
      break;
   }
   case BlockTypeSendPacket:
      // The block's bytes are not used: sending a packet at this point keeps the connection's send
      // side in step with the received packets around it.
      sendNextPacket();
      break;
   default:
      break;
   }
}

void GameConnection::demoPlaybackComplete()
{
   const char* argv[] = {"demoPlaybackComplete"};
   // Addressed to the root group rather than to this connection, which processNextBlock deletes
   // right after posting the call.
   Sim::postEvent(Sim::getRootGroup(), new SimConsoleEvent(1, argv, false), Sim::getCurrentTime());
}

// ---- the start block ----------------------------------------------------------------------------------

void GameConnection::writeDemoStartBlock(ResizeBitStream* stream)
{
   for (U32 id = SimDataBlock::FirstDataBlockId; id <= SimDataBlock::LastDataBlockId; id++)
      if (SimDataBlock* dataBlock = dynamic_cast<SimDataBlock*>(Sim::findObject(id)))
      {
         stream->writeFlag(true);
         writeDataBlockForDemo(stream, dataBlock);
         stream->growIfNeeded();
      }
   stream->writeFlag(false);
   stream->write(mLastMoveAck);
   stream->write(mLastClientMove);
   stream->write(mFirstMoveIndex);
   stream->writeString(Con::getVariable("$Client::MissionFile"));
   stream->write(U32(mMoveList.size()));
   for (const Move& move : mMoveList)
      move.pack(stream);
   for (SimFieldDictionaryIterator walk(getFieldDictionary()); *walk; ++walk)
   {
      const SimFieldDictionaryEntry* entry = *walk;
      if (dStrncasecmp(entry->slotName, DemoFieldPrefix, DemoFieldPrefixLength) != 0)
         continue;
      stream->writeFlag(true);
      stream->writeString(entry->slotName + DemoFieldPrefixLength);
      stream->writeString(entry->getValue());
      stream->growIfNeeded();
   }
   stream->writeFlag(false);
   // The order is fixed by readDemoStartBlock: the parent's part must come before the object
   // indexes below, because the reader resolves those to ghosts.
   writeStartBlock(stream);
   stream->growIfNeeded();
   ShapeBase* control = mControlObject;
   const S32 controlIndex = control ? getGhostIndex(control) : -1;
   stream->write(controlIndex);
   if (control && controlIndex >= 0)
      control->writePacketData(this, stream);
   ShapeBase* camera = mCameraObject;
   const S32 cameraIndex = camera ? getGhostIndex(camera) : -1;
   stream->write(cameraIndex);
   // A camera that is also the control object gets its index but no second copy of its state; the
   // reader compares the two indexes to know that none follows.
   if (camera && cameraIndex >= 0 && camera != control)
      camera->writePacketData(this, stream);
}

bool GameConnection::readDemoStartBlock(BitStream* stream)
{
   while (stream->readFlag())
   {
      if (!readDataBlockForDemo(stream) || getErrorBuffer()[0])
         return false;
   }
   // Blocks still waiting in the preload list are loaded here, before the parent's part is read,
   // because ghosts may use them.
   while (!mDataBlockLoadList.empty())
   {
      loadNextDataBlock(false);
      if (getErrorBuffer()[0])
         return false;
   }
   stream->read(&mLastMoveAck);
   stream->read(&mLastClientMove);
   stream->read(&mFirstMoveIndex);
   char text[NameBufferSize];
   stream->readString(text);
   Con::setVariable("$Client::MissionFile", text);
   U32 moveCount = 0;
   stream->read(&moveCount);
   // A start block of 1000 bytes admits at most 8000 / 28 = 285 moves; the check keeps a damaged
   // count from driving the loop below.
   mMoveList.clear();
   // Each move takes at least 28 bits: a count beyond what remains is no demo.
   if (stream->getErrorFlag() || moveCount > U32(stream->getStreamSize()) * 8 / 28)
      return false;
   for (U32 i = 0; i < moveCount; i++)
   {
      Move move;
      move.unpack(stream);
      pushMove(move);
   }
   while (stream->readFlag() && !stream->getErrorFlag())
   {
      char name[NameBufferSize + DemoFieldPrefixLength];
      char value[NameBufferSize];
      std::memcpy(name, DemoFieldPrefix, DemoFieldPrefixLength);
      stream->readString(name + DemoFieldPrefixLength);
      stream->readString(value);
      setDataField(StringTable::insert(name), nullptr, value);
   }
   if (stream->getErrorFlag() || !readStartBlock(stream))
      return false;
   S32 controlIndex = -1, cameraIndex = -1;
   stream->read(&controlIndex);
   // An index of -1 means no control object. Another negative index, or one that does not lead to
   // a ShapeBase, fails the whole start block.
   if (controlIndex != -1)
   {
      ShapeBase* control = controlIndex >= 0 ? dynamic_cast<ShapeBase*>(resolveGhost(U32(controlIndex))) : nullptr;
      if (!control)
         return false;
      setControlObject(control);
      control->readPacketData(this, stream);
   }
   stream->read(&cameraIndex);
   if (cameraIndex != -1 && cameraIndex != controlIndex)
   {
      ShapeBase* camera = cameraIndex >= 0 ? dynamic_cast<ShapeBase*>(resolveGhost(U32(cameraIndex))) : nullptr;
      if (!camera)
         return false;
      setCameraObject(camera);
      camera->readPacketData(this, stream);
   }
   return !stream->getErrorFlag();
}

// ---- console methods ---------------------------------------------------------------------------------

namespace
{
const char* expandedName(const char* name, char* buffer, U32 size)
{
   Con::expandScriptFilename(buffer, size, name);
   return buffer;
}
} // namespace

ConsoleMethod(GameConnection, startRecording, void, 3, 3, "")
{
   char name[1024];
   object->startDemoRecord(expandedName(argv[2], name, sizeof(name)));
}

ConsoleMethod(GameConnection, stopRecording, void, 2, 2, "") { object->stopRecording(); }

ConsoleMethod(GameConnection, playDemo, bool, 3, 3, "")
{
   char name[1024];
   expandedName(argv[2], name, sizeof(name));
   // Comes before the demo is read, so that the start block meets a connection already set up as
   // the initiating end, without a handshake.
   object->onEstablished(true);
   object->markEstablished();
   if (!object->replayDemoRecord(name))
   {
      object->deleteObject();
      return false;
   }
   return true;
}

ConsoleMethod(GameConnection, isDemoPlaying, bool, 2, 2, "") { return object->isPlayingBack(); }

ConsoleMethod(GameConnection, isDemoRecording, bool, 2, 2, "") { return object->isRecording(); }
