// The ghost section of a packet, as far as the network test objects need
// it: objects the server end ghosts explicitly (ghostObject), created on the
// client end by their first entry and updated with their changed bits.
// Lost entries are sent again; a lost creation carries the class id again.
// Ghost replication (scoping, priorities, deletes of out-of-scope objects)
// grows this into the full ghost tables.
//
// Section layout: flag (ghosts follow); W - 3 in 4 bits, W the width of the
// ghost indices; entries {flag 1, index in W bits, delete flag, [class id
// of a new ghost], the object's packUpdate}; flag 0.
#include "console/console.h"
#include "core/bitStream.h"
#include "net/netConnection.h"
#include "platform/platform.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(NetObject);

namespace
{
constexpr U32 MaxGhostCount = 4096;
constexpr U32 GhostIndexBitSize = 4;
constexpr U32 MinIndexBits = 3;
constexpr U32 MaxIndexBits = 12;

/// Bits needed for index, at least MinIndexBits.
U32 indexBits(U32 index)
{
   U32 bits = MinIndexBits;
   while (bits < 32 && (index >> bits) != 0)
      bits++;
   return bits;
}


void invalidPacket() { NetConnection::setLastError("Invalid packet."); }
} // namespace

void NetObject::collapseDirtyList()
{
   for (NetConnection* walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      walk->collapseGhostMasks();
   // Only once every connection has them.
   for (NetConnection* walk = NetConnection::getConnectionList(); walk; walk = walk->getNext())
      walk->clearGhostedObjectMasks();
}

void NetConnection::collapseGhostMasks()
{
   for (GhostRecord& record : mGhostRecords)
      if (NetObject* object = record.object)
         record.updateMask |= object->getDirtyMaskBits();
}

void NetConnection::clearGhostedObjectMasks()
{
   for (GhostRecord& record : mGhostRecords)
      if (NetObject* object = record.object)
         object->clearMaskBits();
}

NetObject* NetConnection::resolveGhostedObject(U32 index) const
{
   return index < mGhostRecords.size() ? mGhostRecords[index].object.getObject() : nullptr;
}

void NetConnection::setSendsGhosts(bool on) { mSendsGhosts = on; }

void NetConnection::setReceivesGhosts(bool on) { mReceivesGhosts = on; }

void NetConnection::freeGhosts()
{
   mGhostRecords.clear();
   mLocalGhosts.clear();
}

void NetConnection::ghostObject(NetObject* object)
{
   if (!object || !(object->mNetFlags & NetObject::Ghostable) || mGhostRecords.size() >= MaxGhostCount ||
       object->getClassRep()->getClassId(mNetClassGroup) < 0 || getGhostIndex(object) >= 0)
      return;
   setSendsGhosts(true);
   if (NetConnection* remote = mRemoteConnection)
      remote->setReceivesGhosts(true);
   GhostRecord record;
   record.object = object;
   record.updateMask = ~0u;
   mGhostRecords.push_back(record);
}

S32 NetConnection::getGhostIndex(NetObject* object) const
{
   for (U32 i = 0; i < mGhostRecords.size(); i++)
      if (mGhostRecords[i].object == object)
         return S32(i);
   return -1;
}

NetObject* NetConnection::resolveGhost(U32 index) const
{
   return index < mLocalGhosts.size() ? mLocalGhosts[index].getObject() : nullptr;
}

NetObject* NetConnection::getGhostOnPeer(NetObject* object) const
{
   const NetConnection* remote = mRemoteConnection;
   const S32 index = getGhostIndex(object);
   return remote && index >= 0 ? remote->resolveGhost(U32(index)) : nullptr;
}

// ---- the section ---------------------------------------------------------------------------

void NetConnection::ghostWritePacket(BitStream* stream, SentPacketNote* note)
{
   if (!mSendsGhosts)
      return;
   stream->writeFlag(true);
   const U32 width = indexBits(mGhostRecords.empty() ? 0 : U32(mGhostRecords.size() - 1));
   stream->writeInt(S32(width - MinIndexBits), GhostIndexBitSize);
   GhostRef** tail = &note->ghostRefs;
   for (U32 index = 0; index < mGhostRecords.size() && !isPacketFull(stream); index++)
   {
      GhostRecord& record = mGhostRecords[index];
      NetObject* object = record.object;
      // A ghost whose creation is still in flight waits for its outcome.
      if (!object || record.ghosting || !record.updateMask)
         continue;
      stream->writeFlag(true);
      stream->writeInt(S32(index), S32(width));
      stream->writeFlag(false);
      const bool created = record.notYetGhosted;
      if (created)
      {
         stream->writeClassId(U32(object->getClassRep()->getClassId(mNetClassGroup)), NetClassTypeObject,
                              mNetClassGroup);
         record.notYetGhosted = false;
         record.ghosting = true;
      }
      const U32 remaining = object->packUpdate(this, record.updateMask, stream);
      *tail = new GhostRef{index, record.updateMask & ~remaining, created, nullptr};
      tail = &(*tail)->next;
      record.updateMask = remaining;
   }
   stream->writeFlag(false);
}

void NetConnection::ghostReadPacket(BitStream* stream)
{
   if (!mReceivesGhosts || !stream->readFlag())
      return;
   const U32 width = U32(stream->readInt(GhostIndexBitSize)) + MinIndexBits;
   if (width > MaxIndexBits)
   {
      invalidPacket();
      return;
   }
   while (stream->readFlag())
   {
      NetStats::ghostUpdates++;
      const U32 index = U32(stream->readInt(S32(width)));
      const bool remove = stream->readFlag();
      if (stream->getErrorFlag())
      {
         invalidPacket();
         return;
      }
      if (mLocalGhosts.size() <= index)
         mLocalGhosts.resize(index + 1);
      NetObject* ghost = mLocalGhosts[index];
      if (remove)
      {
         if (!ghost)
         {
            invalidPacket();
            return;
         }
         ghost->deleteObject();
         continue;
      }
      if (ghost)
         ghost->unpackUpdate(this, stream);
      else
      {
         const S32 classId = stream->readClassId(NetClassTypeObject, mNetClassGroup);
         ConsoleObject* made =
            classId < 0 ? nullptr : AbstractClassRep::create(mNetClassGroup, NetClassTypeObject, U32(classId));
         ghost = dynamic_cast<NetObject*>(made);
         if (!ghost)
         {
            delete made;
            invalidPacket();
            return;
         }
         ghost->unpackUpdate(this, stream);
         if (stream->getErrorFlag() || !ghost->registerObject())
         {
            delete ghost;
            invalidPacket();
            return;
         }
         addObject(ghost);
         mLocalGhosts[index] = ghost;
      }
      if (stream->getErrorFlag())
      {
         invalidPacket();
         return;
      }
      if (smErrorBuffer[0])
         return;
   }
}

void NetConnection::ghostPacketReceived(SentPacketNote* note)
{
   while (GhostRef* ref = note->ghostRefs)
   {
      note->ghostRefs = ref->next;
      if (ref->created && ref->index < mGhostRecords.size())
         mGhostRecords[ref->index].ghosting = false;
      delete ref;
   }
}

void NetConnection::ghostPacketDropped(SentPacketNote* note)
{
   while (GhostRef* ref = note->ghostRefs)
   {
      note->ghostRefs = ref->next;
      if (ref->index < mGhostRecords.size())
      {
         GhostRecord& record = mGhostRecords[ref->index];
         record.updateMask |= ref->mask;
         if (ref->created)
         {
            record.ghosting = false;
            record.notYetGhosted = true;
            record.updateMask = ~0u;
         }
      }
      delete ref;
   }
}

// ---- console ----------------------------------------------------------------------------------

ConsoleMethod(NetConnection, resolveGhostID, S32, 3, 3, "")
{
   const U32 index = U32(dAtoi(argv[2]));
   NetObject* ghost = index < MaxGhostCount ? object->resolveGhost(index) : nullptr;
   return ghost ? S32(ghost->getId()) : 0;
}

ConsoleMethod(NetConnection, resolveObjectFromGhostIndex, S32, 3, 3, "")
{
   const U32 index = U32(dAtoi(argv[2]));
   NetObject* ghosted = index < MaxGhostCount ? object->resolveGhostedObject(index) : nullptr;
   return ghosted ? S32(ghosted->getId()) : 0;
}

ConsoleMethod(NetConnection, getGhostID, S32, 3, 3, "")
{
   NetObject* target = dynamic_cast<NetObject*>(Sim::findObject(argv[2]));
   if (!target)
   {
      Con::errorf("NetConnection::serverToGhostID - could not find specified object");
      return -1;
   }
   return object->getGhostIndex(target);
}
