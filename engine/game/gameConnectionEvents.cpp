// Data-block transmission and the game connection's other events: the
// server sends the data blocks the client lacks, 16 in flight, each
// delivery releasing the next; the client registers each under the same id
// and preloads them in order, pausing for file downloads. Also the mission
// CRC event and the two sound events, which carry no effect.
#include <memory>

#include "console/console.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "game/gameConnection.h"
#include "math/mQuat.h"
#include "sim/simBase.h"

namespace
{
/// The stream a data block is copied through when it updates one in place;
/// it grows for data blocks larger than its first 5000 bytes.
constexpr U32 UpdateStreamSize = 5000;
// The total needs one bit more than the index: 4096 blocks have a last index of 4095, which fits
// 12 bits, but a total of 4096, which does not.
constexpr U32 IndexBits = 12;
constexpr U32 TotalBits = 13;

void invalidDataBlockPacket() { NetConnection::setLastError("Invalid packet in SimDataBlockEvent::unpack()"); }
} // namespace

// Carries one data block from server to client. On the server, pack looks the block up by its id
// and sends it; on the client, unpack builds a new object and process registers it or copies its
// state into an existing one; back on the server, notifyDelivered posts the next event. mObject is
// filled on the receiving end only and belongs to the event until process hands it to the
// connection.
class SimDataBlockEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   SimDataBlockEvent() = default;
   SimDataBlockEvent(SimDataBlock* dataBlock, U32 index, U32 total, U32 sequence)
       : mObjectId(S32(dataBlock->getId())), mIndex(index), mTotal(total), mMissionSequence(sequence)
   {
   }
   ~SimDataBlockEvent() override { delete mObject; }

   void pack(NetConnection* connection, BitStream* stream) override
   {
      GameConnection* game = static_cast<GameConnection*>(connection);
      // A data block deleted since the event was made sends nothing.
      SimDataBlock* dataBlock = dynamic_cast<SimDataBlock*>(Sim::findObject(U32(mObjectId)));
      // Only a block with a key above the client's is sent in full; otherwise a single clear flag
      // goes out. With a client key of 40, a block with key 38 costs one bit and one with key 45
      // is packed. The event still counts as delivered either way, so the chain in notifyDelivered
      // does not break at an unchanged block.
      const S32 key = dataBlock ? S32(dataBlock->getModifiedKey()) : 0;
      const bool newer = dataBlock && key > game->getDataBlockModifiedKey();
      if (!stream->writeFlag(newer))
         return;
      // The highest key sent is only noted here. It becomes the client's key once the last block
      // is delivered, so a transmission that is cut short does not make the server believe the
      // client has everything.
      if (game->getMaxDataBlockModifiedKey() < key)
         game->setMaxDataBlockModifiedKey(key);
      packBlock(connection, stream, dataBlock);
   }

   // Packs from the event's own received object, where pack looks the block up by id. The layout
   // is the same, so unpack reads both. Once process has handed the object over, only a clear flag
   // is written.
   void write(NetConnection* connection, BitStream* stream) override
   {
      if (stream->writeFlag(mProcessEvent && mObject))
         packBlock(connection, stream, mObject);
   }

   void unpack(NetConnection* connection, BitStream* stream) override
   {
      if (!stream->readFlag())
         return;
      mProcessEvent = true;
      mObjectId = S32(stream->readInt(GameBase::DataBlockIdBits)) + S32(SimDataBlock::FirstDataBlockId);
      const S32 classId = stream->readClassId(NetClassTypeDataBlock, connection->getNetClassGroup());
      mIndex = U32(stream->readInt(IndexBits));
      mTotal = U32(stream->readInt(TotalBits));
      ConsoleObject* made = classId < 0 || stream->getErrorFlag()
                               ? nullptr
                               : AbstractClassRep::create(connection->getNetClassGroup(), NetClassTypeDataBlock,
                                                          U32(classId));
      mObject = dynamic_cast<SimDataBlock*>(made);
      if (!mObject)
      {
         delete made;
         invalidDataBlockPacket();
         return;
      }
      mObject->unpackData(stream);
   }

   void process(NetConnection* connection) override
   {
      if (!mProcessEvent || !mObject)
         return;
      SimObject* existing = Sim::findObject(U32(mObjectId));
      if (SimDataBlock* same = dynamic_cast<SimDataBlock*>(existing);
          same && dStrcmp(same->getClassName(), mObject->getClassName()) == 0)
      {
         // The existing object keeps its address, so pointers to it stay valid. The received copy
         // remains with the event and is freed by its destructor. This path does not use the
         // preload list, as updateInPlace preloads the block itself.
         updateInPlace(same);
         return;
      }
      if (existing && !mayReplace(connection, existing))
      {
         // Deleting it would leave the objects that use it pointing at freed
         // memory: a local server's own block, or one the live ghosts use.
         Con::errorf("A '%s' datablock with id: %d is in use; the server may not replace it with a '%s' datablock.",
                     existing->getClassName(), mObjectId, mObject->getClassName());
         NetConnection::setLastError("Invalid packet in SimDataBlockEvent::process()");
         return;
      }
      if (existing)
      {
         Con::warnf("A '%s' datablock with id: %d already existed. Clobbering it with new '%s' datablock from server.",
                    existing->getClassName(), mObjectId, mObject->getClassName());
         existing->deleteObject();
      }
      SimDataBlock* received = mObject;
      // If the id cannot be registered, mObject is still set and the destructor frees the object.
      // Clearing it below passes ownership on.
      if (!received->registerObject(U32(mObjectId)))
         return;
      mObject = nullptr;
      connection->addObject(received);
      if (GameConnection* game = dynamic_cast<GameConnection*>(connection))
         game->preloadDataBlock(received);
   }

   // Keeps 16 blocks in flight: each delivery posts the block 16 places further on. With 40 blocks
   // starting at 0, events 0 to 15 go out first, delivery of 0 posts 16, delivery of 23 posts 39,
   // and later ones post nothing. Delivery of 39 ends the transmission. A delivery from an earlier
   // sequence is ignored, so that an abandoned transmission cannot feed the new one.
   void notifyDelivered(NetConnection* connection, bool delivered) override
   {
      GameConnection* game = dynamic_cast<GameConnection*>(connection);
      if (!delivered || !game || game->isDeleted() || game->isRemoved() ||
          mMissionSequence != game->getDataBlockSequence())
         return;
      const U32 groupSize = Sim::getDataBlockGroup()->size();
      if (mIndex + 1 == groupSize)
      {
         game->setDataBlockModifiedKey(game->getMaxDataBlockModifiedKey());
         game->sendConnectionMessage(GameConnection::DataBlocksDone, mMissionSequence);
      }
      const U32 next = mIndex + GameConnection::DataBlockQueueCount;
      if (next < groupSize)
         if (SimDataBlock* dataBlock = dynamic_cast<SimDataBlock*>(Sim::getDataBlockGroup()->at(next)))
            game->postNetEvent(new SimDataBlockEvent(dataBlock, next, groupSize, mMissionSequence));
   }

   /// A demo start block's copy: the flag and the data block, whatever its key.
   void writeForDemo(NetConnection* connection, BitStream* stream, SimDataBlock* dataBlock)
   {
      stream->writeFlag(true);
      packBlock(connection, stream, dataBlock);
   }

   DECLARE_CONOBJECT(SimDataBlockEvent);

private:
   void packBlock(NetConnection* connection, BitStream* stream, SimDataBlock* dataBlock)
   {
      stream->writeInt(S32(dataBlock->getId() - SimDataBlock::FirstDataBlockId), GameBase::DataBlockIdBits);
      stream->writeClassId(U32(dataBlock->getClassRep()->getClassId(connection->getNetClassGroup())),
                           NetClassTypeDataBlock, connection->getNetClassGroup());
      stream->writeInt(S32(mIndex), IndexBits);
      stream->writeInt(S32(mTotal), TotalBits);
      dataBlock->packData(stream);
   }

   /// Only a block this connection received may go, and only while none of
   /// its ghosts lives (a ghost may use it; a new mission's blocks come after
   /// the old mission's ghosts are gone).
   static bool mayReplace(NetConnection* connection, SimObject* existing)
   {
      if (existing->getGroup() != connection)
         return false;
      for (SimObject* member : *connection)
         if (NetObject* object = dynamic_cast<NetObject*>(member); object && object->isGhost())
            return false;
      return true;
   }

   /// The received state read into the existing data block, through a
   /// stream that grows rather than cut a large block short.
   void updateInPlace(SimDataBlock* existing)
   {
      ResizeBitStream stream(UpdateStreamSize, 0);
      mObject->packData(&stream);
      stream.growIfNeeded();
      const U32 size = stream.getPosition();
      stream.setPosition(0);
      BitStream reader(stream.getBuffer(), S32(size));
      existing->unpackData(&reader);
      char error[256] = {};
      existing->preload(false, error, sizeof(error));
   }

   S32 mObjectId = 0;
   SimDataBlock* mObject = nullptr;
   U32 mIndex = 0;
   U32 mTotal = 0;
   U32 mMissionSequence = 0;
   bool mProcessEvent = false;
};
IMPLEMENT_CO_CLIENTEVENT_V1(SimDataBlockEvent);

class SetMissionCRCEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   SetMissionCRCEvent() = default;
   explicit SetMissionCRCEvent(S32 crc) : mCrc(crc) {}
   void pack(NetConnection*, BitStream* stream) override { stream->write(mCrc); }
   void unpack(NetConnection*, BitStream* stream) override { stream->read(&mCrc); }
   void process(NetConnection* connection) override
   {
      if (GameConnection* game = dynamic_cast<GameConnection*>(connection))
         game->setMissionCRC(mCrc);
   }
   DECLARE_CONOBJECT(SetMissionCRCEvent);

private:
   S32 mCrc = -1;
};
IMPLEMENT_CO_CLIENTEVENT_V1(SetMissionCRCEvent);

/// Kept registered for the class table; sound plays through the audio layer.
class Sim2DAudioEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   void pack(NetConnection*, BitStream* stream) override
   {
      stream->writeInt(S32(mProfileId - SimDataBlock::FirstDataBlockId), GameBase::DataBlockIdBits);
   }
   // The value is dropped, but its bits must still be read, or whatever follows in the packet
   // would be read from the wrong place.
   void unpack(NetConnection*, BitStream* stream) override { stream->readInt(GameBase::DataBlockIdBits); }
   void process(NetConnection*) override {}
   DECLARE_CONOBJECT(Sim2DAudioEvent);

protected:
   U32 mProfileId = SimDataBlock::FirstDataBlockId;
};
IMPLEMENT_CO_CLIENTEVENT_V1(Sim2DAudioEvent);

class Sim3DAudioEvent : public Sim2DAudioEvent
{
   typedef Sim2DAudioEvent Parent;

public:
   void pack(NetConnection* connection, BitStream* stream) override
   {
      Parent::pack(connection, stream);
      QuaternionF rotation;
      rotation.fromMatrix(mTransform);
      // Only x, y, z and the sign of w are sent. The reader can work out w from them because the
      // quaternion has length 1 here.
      rotation.normalize();
      if (stream->writeFlag(true))
      {
         stream->writeSignedFloat(rotation.x, RotationBits);
         stream->writeSignedFloat(rotation.y, RotationBits);
         stream->writeSignedFloat(rotation.z, RotationBits);
         stream->writeFlag(rotation.w < 0);
      }
      stream->writeCompressedPoint(mTransform.getPosition(), PositionScale);
   }
   void unpack(NetConnection* connection, BitStream* stream) override
   {
      Parent::unpack(connection, stream);
      mTransform = Matrix4F();
      if (stream->readFlag())
      {
         QuaternionF rotation;
         rotation.x = stream->readSignedFloat(RotationBits);
         rotation.y = stream->readSignedFloat(RotationBits);
         rotation.z = stream->readSignedFloat(RotationBits);
         const F32 sum = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z;
         // For x = 0.6 and y = z = 0, w is the root of 1 - 0.36, which is 0.8. Sent in 8 bits, the
         // three parts may be rounded to a sum slightly above 1; the limit keeps the root from
         // becoming NaN.
         rotation.w = std::sqrt(1 - std::min(1.0f, sum));
         if (stream->readFlag())
            rotation.w = -rotation.w;
         rotation.toMatrix(mTransform);
      }
      Point3F position;
      stream->readCompressedPoint(&position, PositionScale);
      mTransform.setPosition(position);
   }
   DECLARE_CONOBJECT(Sim3DAudioEvent);

private:
   static constexpr S32 RotationBits = 8;
   static constexpr F32 PositionScale = 0.5f;
   Matrix4F mTransform;
};
IMPLEMENT_CO_CLIENTEVENT_V1(Sim3DAudioEvent);

// ---- the connection's side ------------------------------------------------------------------------

void GameConnection::transmitDataBlocks(U32 sequence)
{
   // Set first: from here on, deliveries of an earlier transmission no longer match and post
   // nothing.
   mDataBlockSequence = sequence;
   SimDataBlockGroup* group = Sim::getDataBlockGroup();
   const U32 size = group->size();
   U32 first = 0;
   // Skips the leading blocks the client already has. If none is newer, or the group is empty,
   // first ends equal to size and the client is told at once that the transmission is done.
   while (first < size &&
          !(S32(static_cast<SimDataBlock*>(group->at(first))->getModifiedKey()) > mDataBlockModifiedKey))
      first++;
   if (first == size)
   {
      sendConnectionMessage(DataBlocksDone, mDataBlockSequence);
      return;
   }
   mMaxDataBlockModifiedKey = mDataBlockModifiedKey;
   // With 40 blocks, first = 10 gives 10 to 25 and first = 30 gives 30 to 39.
   const U32 last = std::min(first + DataBlockQueueCount, size);
   for (U32 i = first; i < last; i++)
      postNetEvent(new SimDataBlockEvent(static_cast<SimDataBlock*>(group->at(i)), i, size, mDataBlockSequence));
}

void GameConnection::writeDataBlockForDemo(BitStream* stream, SimDataBlock* dataBlock)
{
   // The zeros fill the index, total and sequence, which process does not use. The event never
   // owns this data block: its mObject stays null, so its destructor leaves the block alone.
   SimDataBlockEvent event(dataBlock, 0, 0, 0);
   event.writeForDemo(this, stream, dataBlock);
}

bool GameConnection::readDataBlockForDemo(BitStream* stream)
{
   SimDataBlockEvent event;
   event.unpack(this, stream);
   if (stream->getErrorFlag() || getErrorBuffer()[0])
      return false;
   event.process(this);
   return true;
}

void GameConnection::preloadDataBlock(SimDataBlock* dataBlock)
{
   mDataBlockLoadList.push_back({dataBlock, false});
   // Loading starts here only if the list was empty. Otherwise an earlier block is still waiting,
   // and loading on from it will reach this one in order.
   if (mDataBlockLoadList.size() == 1)
      loadNextDataBlock(true);
}

// Works from the front of the list until it is empty, an end marker is reached or a block fails to
// preload. A failed block stays at the front, and fileDownloadSegmentComplete tries it again.
// hadNewFiles tells preload whether files arrived since the last try; it is set to true after a
// success because the next block is tried for the first time.
void GameConnection::loadNextDataBlock(bool hadNewFiles)
{
   while (!mDataBlockLoadList.empty())
   {
      const LoadEntry& entry = mDataBlockLoadList.front();
      if (entry.end)
      {
         mDataBlockLoadList.erase(mDataBlockLoadList.begin());
         sendConnectionMessage(DataBlocksDownloadDone, mDataBlockSequence);
         return;
      }
      SimDataBlock* dataBlock = entry.block;
      if (!dataBlock)
      {
         mDataBlockLoadList.erase(mDataBlockLoadList.begin());
         continue;
      }
      char error[ErrorTextSize] = {};
      setFilesWereDownloaded(hadNewFiles);
      const bool loaded = dataBlock->preload(false, error, sizeof(error));
      setFilesWereDownloaded(false);
      if (loaded)
      {
         mDataBlockLoadList.erase(mDataBlockLoadList.begin());
         hadNewFiles = true;
         continue;
      }
      // The text goes through "%s" so that a percent sign in it is not taken as a format.
      if (error[0])
         setLastError("%s", error);
      handleLoadFailure(hadNewFiles);
      return;
   }
}

// Closes the loop opened by transmitDataBlocks. For sequence 7 the server sends DataBlocksDone
// with 7; the client queues an end marker behind its waiting blocks and answers with 7 only when
// it reaches that marker; the server then calls onDataBlocksDone with 7. An answer to an older
// sequence is ignored.
void GameConnection::handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   if (isConnectionToServer() && message == DataBlocksDone)
   {
      mDataBlockLoadList.push_back({nullptr, true});
      mDataBlockSequence = sequence;
      if (mDataBlockLoadList.size() == 1)
         loadNextDataBlock(true);
      return;
   }
   if (!isConnectionToServer() && message == DataBlocksDownloadDone)
   {
      if (sequence == mDataBlockSequence)
         Con::executef(this, 2, "onDataBlocksDone", Con::getIntArg(S32(sequence)));
      return;
   }
   Parent::handleConnectionMessage(message, sequence, ghostCount);
}

void GameConnection::fileDownloadSegmentComplete()
{
   // The front block may have been waiting for the files that just arrived, so it is tried again
   // before the parent goes on.
   if (!mDataBlockLoadList.empty())
      loadNextDataBlock(getFilesDownloaded() != 0);
   Parent::fileDownloadSegmentComplete();
}

ConsoleMethod(GameConnection, transmitDataBlocks, void, 3, 3, "") { object->transmitDataBlocks(U32(dAtoi(argv[2]))); }

ConsoleMethod(GameConnection, setMissionCRC, void, 3, 3, "")
{
   // Only the server end sends the CRC; on a client's connection to its server the call does
   // nothing.
   if (object->isConnectionToServer())
      return;
   object->postNetEvent(new SetMissionCRCEvent(dAtoi(argv[2])));
}
