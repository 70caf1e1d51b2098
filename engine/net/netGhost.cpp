// Ghosting: NetObject's dirty list and scoping, the connection's ghost
// tables, the ghost section of a packet, the ghosting periods with their
// ghost-always objects, and the ghost part of a demo start block.
//
// Server tables: 4096 records, reached through ghostArray in three regions
// ([0, idle) pending bits, [idle, free) nothing pending, [free, 4096) free),
// so that a packet touches only the records with pending bits, and through a
// 4096-bucket lookup table by object id.
//
// Section layout: flag (ghosting); W - 3 in 4 bits, W the width of every
// index; entries {flag 1, index in W bits, delete flag, [class id of a new
// ghost], the object's packUpdate}; flag 0.
#include <algorithm>

#include "console/console.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "core/chunkedAllocator.h"
#include "net/netConnection.h"
#include "platform/platform.h"
#include "sim/simBase.h"

// Mirrors server objects to clients. setMaskBits collects changes on a shared dirty list,
// collapseDirtyList spreads them to the GhostRecords of the connections, and ghostWritePacket
// writes pending records by priority until the packet is full. Notes kept with the packet let
// ghostPacketReceived or ghostPacketDropped settle or restore what it carried. At the other end
// ghostReadPacket makes, updates and deletes ghosts by index. A ghosting period starts with
// activateGhosting, which sends the ghost-always objects as events; normal entries begin once the
// client answers ReadyForNormalGhosts with the same sequence number.
IMPLEMENT_CONOBJECT(NetObject);

// Head of a doubly linked list shared by all connections. A nonzero mDirtyMaskBits is the sign
// that an object is linked here.
NetObject* NetObject::smDirtyList = nullptr;
// True just while loadNextGhostAlwaysObject registers an object after new files may have arrived,
// so code run by registerObject can ask.
bool NetConnection::smFilesWereDownloaded = false;

namespace
{
constexpr U32 MinIndexBits = 3;
constexpr U32 MaxIndexBits = 12;
// Masking equals a modulo here because the bucket count is a power of two.
constexpr U32 LookupMask = NetConnection::GhostLookupTableSize - 1;
constexpr U32 AllBits = 0xFFFFFFFFu;
/// The half field of view of the query's defaults (the float 0x3F490E56).
constexpr F32 DefaultScopeFov = 0.785375f;
constexpr F32 DefaultScopeSinCos = 0.7071f;
// High enough to beat ordinary updates: with the default priority of 0.1 per skipped packet an
// object would have to wait 100000 packets to reach it.
constexpr F32 KillPriority = 10000.0f;
constexpr F32 SkipPriorityStep = 0.1f;
/// Records whose earlier entry is still in flight wait for its outcome.
constexpr U32 InFlightFlags = GhostRecord::Ghosting | GhostRecord::KillingGhost;
/// Records the client does not know under their index (yet, or any more). A
/// ghost-always object is known once the client has made every one of them
/// (its ScopedEvent flag goes with the client's ReadyForNormalGhosts): until
/// then its event may still wait in the client's queue.
constexpr U32 UnknownToClientFlags = GhostRecord::NotYetGhosted | GhostRecord::Ghosting | GhostRecord::KillGhost |
                                     GhostRecord::KillingGhost | GhostRecord::ScopedEvent;

/// Bits needed for index, at least MinIndexBits.
U32 indexBits(U32 index)
{
   // Index 5 gives the minimum of 3 bits; index 9 gives 4, because 9 >> 3 is 1 and 9 >> 4 is 0;
   // index 4095 gives 12. The test against 32 keeps the shift inside the width of a U32.
   U32 bits = MinIndexBits;
   while (bits < 32 && (index >> bits) != 0)
      bits++;
   return bits;
}

void invalidPacket() { NetConnection::setLastError("Invalid packet."); }

/// The notes of all connections, recycled so that packets allocate nothing.
struct GhostNotePool
{
   ChunkedAllocator allocator{16384};
   // Notes given back, threaded through their nextRef field.
   GhostUpdateNote* freeList = nullptr;
};

GhostNotePool& ghostNotePool()
{
   // Never destroyed: connections may outlive static destruction order.
   static GhostNotePool* pool = new GhostNotePool;
   return *pool;
}

/// A new object of a ghost class id read from stream, or none.
NetObject* createGhostObject(BitStream* stream, U32 group)
{
   // A negative id or a stream error gives null, which callers treat as a damaged packet. On
   // success the caller owns an object that is not registered yet.
   const S32 classId = stream->readClassId(NetClassTypeObject, group);
   if (classId < 0 || stream->getErrorFlag())
      return nullptr;
   // The id may name a class that is not a NetObject. The cast then gives null and the stray
   // object is deleted here, since no caller would ever see it.
   ConsoleObject* made = AbstractClassRep::create(group, NetClassTypeObject, U32(classId));
   NetObject* object = dynamic_cast<NetObject*>(made);
   if (!object)
      delete made;
   return object;
}

void writeGhostClassId(BitStream* stream, NetObject* object, U32 group)
{
   stream->writeClassId(U32(object->getClassRep()->getClassId(group)), NetClassTypeObject, group);
}

/// Cuts the ghost's chain of notes in flight at note; answers the OR of the
/// masks of the newer notes in front of it.
U32 cutUpdateChain(GhostUpdateNote* note)
{
   // The chain runs from newest to oldest because ghostWritePacket pushes at its head. With C
   // (mask 4), B (2), A (1) in flight, cutting at B answers 4 and leaves C alone; A falls off the
   // chain together with B. A note that is no longer in the chain makes the walk run to its end
   // and changes nothing.
   U32 newerBits = 0;
   GhostUpdateNote** link = &note->ghost->lastUpdateChain;
   while (*link && *link != note)
   {
      newerBits |= (*link)->mask;
      link = &(*link)->nextUpdateChain;
   }
   *link = nullptr;
   return newerBits;
}
} // namespace

GhostUpdateNote* GhostUpdateNote::create()
{
   // Takes a recycled note if there is one, else fresh storage. The free list has to advance
   // before the placement new, because construction reuses the memory that holds nextRef.
   GhostNotePool& pool = ghostNotePool();
   void* storage = pool.freeList;
   if (storage)
      pool.freeList = pool.freeList->nextRef;
   else
      storage = pool.allocator.alloc(sizeof(GhostUpdateNote));
   return new (storage) GhostUpdateNote;
}

void GhostUpdateNote::destroy(GhostUpdateNote* note)
{
   // The storage stays with the pool. nextRef is overwritten, so a caller walking a packet's notes
   // must step past this one first, and the note must already be cut from its record's chain.
   GhostNotePool& pool = ghostNotePool();
   note->nextRef = pool.freeList;
   pool.freeList = note;
}

// ---- NetObject ---------------------------------------------------------------------------------

NetObject::NetObject() = default;

NetObject::~NetObject()
{
   // A dirty object dying before the next collapseDirtyList must leave the list, or its neighbours
   // or the list head would point to freed memory.
   if (mDirtyMaskBits)
   {
      if (mPrevDirtyList)
         mPrevDirtyList->mNextDirtyList = mNextDirtyList;
      else
         smDirtyList = mNextDirtyList;
      if (mNextDirtyList)
         mNextDirtyList->mPrevDirtyList = mPrevDirtyList;
   }
}

bool NetObject::onAdd()
{
   // The flag may have been set before registration; setScopeAlways then does the part that needs
   // a live object: joining the ghost-always set and entering the scope of connections already
   // ghosting.
   if (mNetFlags & ScopeAlways)
      setScopeAlways();
   return Parent::onAdd();
}

void NetObject::onRemove()
{
   // detachObject unlinks the record from this list, so the loop ends. The records themselves live
   // on without an object until the client has been told to delete its ghost.
   while (GhostRecord* record = mFirstObjectRef)
      record->connection->detachObject(record);
   Parent::onRemove();
}

// Waiting raises the priority: an object passed over for 5 packets gets 0.5, one passed over for
// 20 gets 2.0. ghostWritePacket resets the count when it writes the object.
F32 NetObject::getUpdatePriority(CameraScopeQuery*, U32, S32 updateSkips) { return F32(updateSkips) * SkipPriorityStep; }

void NetObject::onCameraScopeQuery(NetConnection* connection, CameraScopeQuery*)
{
   // The default puts every scopeable object under the root group in scope; a class with a real
   // viewpoint can override this to choose fewer.
   for (SimSetIterator walk(Sim::getRootGroup()); *walk; ++walk)
      if (NetObject* object = dynamic_cast<NetObject*>(*walk))
         if (object->isScopeable())
            connection->objectInScope(object);
}

void NetObject::setMaskBits(U32 bits)
{
   // Linked on the first change only; later calls before the next collapse just add bits. Linking
   // an object twice would tie the list into a loop.
   if (!mDirtyMaskBits)
   {
      mPrevDirtyList = nullptr;
      mNextDirtyList = smDirtyList;
      if (smDirtyList)
         smDirtyList->mPrevDirtyList = this;
      smDirtyList = this;
   }
   mDirtyMaskBits |= bits;
}

void NetObject::setScopeAlways()
{
   // Ghosts and objects that are not ghostable are left alone, so a client's copy can never enter
   // the ghost-always set through here.
   if (!(mNetFlags & Ghostable) || (mNetFlags & IsGhost))
      return;
   mNetFlags |= ScopeAlways;
   Sim::getGhostAlwaysSet()->addObject(this);
   // Connections already ghosting get the object at once. The others pick it up from the set in
   // activateGhosting.
   SimGroup* clients = Sim::getClientGroup();
   for (U32 i = 0; i < clients->size(); i++)
      if (NetConnection* connection = dynamic_cast<NetConnection*>(clients->at(i)))
         if (connection->isGhosting())
            connection->objectInScope(this);
}

void NetObject::clearScopeAlways()
{
   if (mNetFlags & IsGhost)
      return;
   mNetFlags &= ~ScopeAlways;
   Sim::getGhostAlwaysSet()->removeObject(this);
   // Clients lose their ghosts even if the object is still in view. A later scope query finds no
   // record for it and starts over with a new one.
   while (GhostRecord* record = mFirstObjectRef)
      record->connection->detachObject(record);
}

void NetObject::collapseDirtyList()
{
   // The object is fully unlinked and its bits cleared before the records are touched, so a later
   // setMaskBits links it afresh.
   while (NetObject* object = smDirtyList)
   {
      smDirtyList = object->mNextDirtyList;
      const U32 bits = object->mDirtyMaskBits;
      object->mDirtyMaskBits = 0;
      object->mPrevDirtyList = object->mNextDirtyList = nullptr;
      if (object->isDeleted() || !bits)
         continue;
      for (GhostRecord* record = object->mFirstObjectRef; record; record = record->nextObjectRef)
      {
         // A zero mask means the record lies in the idle region and must move; one with bits is
         // already in the updating region, and moving it again would shift the region boundary
         // over an unrelated record.
         if (!record->updateMask)
         {
            record->updateMask = bits;
            record->connection->ghostMoveToUpdating(record);
         }
         else
            record->updateMask |= bits;
      }
   }
}

// ---- tables and regions ------------------------------------------------------------------------

void NetConnection::setSendsGhosts(bool on)
{
   // Tables are built once and stay until freeGhosts; passing false does not take them away. At
   // the start both region boundaries are 0, so all records are free.
   if (!on || mGhostArray)
      return;
   mIdleRegionStart = mFreeRegionStart = 0;
   mGhostArray = new GhostRecord*[MaxGhostCount];
   mGhostRecords = new GhostRecord[MaxGhostCount];
   mGhostLookupTable = new GhostRecord*[GhostLookupTableSize]();
   for (U32 i = 0; i < MaxGhostCount; i++)
   {
      mGhostRecords[i].index = i;
      mGhostRecords[i].arrayIndex = i;
      mGhostArray[i] = &mGhostRecords[i];
   }
}

void NetConnection::setReceivesGhosts(bool on)
{
   // One slot for each possible ghost index. As with the server tables, false leaves an existing
   // table in place.
   if (on && !mLocalGhosts)
      mLocalGhosts = new SimObjectPtr<NetObject>[MaxGhostCount];
}

namespace
{
void swapPositions(GhostRecord** array, U32 a, U32 b)
{
   // arrayIndex must match the record's position in the array, since the region moves find a
   // record through it. Equal positions are harmless.
   std::swap(array[a], array[b]);
   array[a]->arrayIndex = a;
   array[b]->arrayIndex = b;
}
} // namespace

void NetConnection::ghostMoveToUpdating(GhostRecord* record)
{
   // The record must be idle. With the idle region starting at 5 and the record at 9, slots 9 and
   // 5 trade places and the region starts at 6. The caller sets a nonzero updateMask to match.
   swapPositions(mGhostArray, record->arrayIndex, mIdleRegionStart);
   mIdleRegionStart++;
}

void NetConnection::ghostMoveToIdle(GhostRecord* record)
{
   // The reverse move: the boundary steps back first, then the last updating record fills the
   // hole. Loops that call this run from high to low, so the record swapped in is one they have
   // already visited.
   mIdleRegionStart--;
   swapPositions(mGhostArray, record->arrayIndex, mIdleRegionStart);
}

void NetConnection::ghostMoveIdleToFree(GhostRecord* record)
{
   // The record must be idle, because the swap crosses just the boundary between idle and free.
   mFreeRegionStart--;
   swapPositions(mGhostArray, record->arrayIndex, mFreeRegionStart);
}

// The caller must have checked that a free record is left. The one taken becomes the last of the
// idle region.
GhostRecord* NetConnection::ghostTakeFree() { return mGhostArray[mFreeRegionStart++]; }

void NetConnection::freeGhostRecord(GhostRecord* record)
{
   // A pending record has to pass through the idle region first, as each move crosses one
   // boundary. The object must already be unlinked; this neither touches obj nor the lookup table.
   if (record->arrayIndex < mIdleRegionStart)
   {
      record->updateMask = 0;
      ghostMoveToIdle(record);
   }
   ghostMoveIdleToFree(record);
   record->flags = 0;
}

GhostRecord* NetConnection::getGhostRecord(U32 index) const
{
   return mGhostArray && index < MaxGhostCount ? &mGhostRecords[index] : nullptr;
}

void NetConnection::freeGhosts()
{
   // Records are cleared while the arrays still exist: objects hold pointers to them through
   // mFirstObjectRef, and so do the notes of packets in flight.
   if (mGhostArray)
      clearGhostRecords();
   freeGhostAlwaysQueue();
   delete[] mGhostArray;
   delete[] mGhostRecords;
   delete[] mGhostLookupTable;
   mGhostArray = nullptr;
   mGhostRecords = nullptr;
   mGhostLookupTable = nullptr;
   // The ghosts themselves are members of this connection's group.
   delete[] mLocalGhosts;
   mLocalGhosts = nullptr;
   mGhostsActive = 0;
}

// ---- scoping -------------------------------------------------------------------------------------

void NetConnection::objectInScope(NetObject* object)
{
   // mScoping is off between ghosting periods, so scope calls made then create no records.
   if (!mScoping || !mGhostArray)
      return;
   // Objects marked ScopeLocal are for a connection whose other end lives in this process.
   if ((object->mNetFlags & NetObject::ScopeLocal) && !getRemoteConnection())
      return;
   GhostRecord** bucket = &mGhostLookupTable[object->getId() & LookupMask];
   // Calling this again for an object already known just renews InScope, which makes it cheap for
   // a query to report the same object in every packet.
   for (GhostRecord* walk = *bucket; walk; walk = walk->nextLookupInfo)
      if (walk->obj == object)
      {
         walk->flags |= GhostRecord::InScope;
         return;
      }
   // With all records in use the object is simply left out; a later call can succeed once a record
   // has been freed.
   if (mFreeRegionStart == MaxGhostCount)
      return;
   GhostRecord* record = ghostTakeFree();
   // The full mask together with NotYetGhosted makes the first entry carry the class id and the
   // complete state.
   record->updateMask = AllBits;
   ghostMoveToUpdating(record);
   record->flags = GhostRecord::NotYetGhosted | GhostRecord::InScope;
   if (object->mNetFlags & NetObject::ScopeAlways)
      record->flags |= GhostRecord::ScopeAlways;
   record->obj = object;
   record->lastUpdateChain = nullptr;
   record->updateSkipCount = 0;
   record->connection = this;
   // Pushed at the front of the object's list of records, which holds one record for each
   // connection that ghosts it, and then of the lookup bucket.
   record->prevObjectRef = nullptr;
   record->nextObjectRef = object->mFirstObjectRef;
   if (object->mFirstObjectRef)
      object->mFirstObjectRef->prevObjectRef = record;
   object->mFirstObjectRef = record;
   record->nextLookupInfo = *bucket;
   *bucket = record;
}

namespace
{
GhostRecord* findRecord(GhostRecord* const* table, NetObject* object)
{
   for (GhostRecord* walk = table[object->getId() & LookupMask]; walk; walk = walk->nextLookupInfo)
      if (walk->obj == object)
         return walk;
   return nullptr;
}
} // namespace

void NetConnection::objectLocalScopeAlways(NetObject* object)
{
   if (!mGhostArray)
      return;
   objectInScope(object);
   // Looked up again because objectInScope may have made no record, either with scoping off or
   // with the table full.
   if (GhostRecord* record = findRecord(mGhostLookupTable, object))
      record->flags |= GhostRecord::ScopeLocalAlways;
}

void NetConnection::objectLocalClearAlways(NetObject* object)
{
   if (!mGhostArray)
      return;
   // The ghost does not vanish at once. ghostWritePacket re-examines scope just for records with
   // pending bits, so an unchanged object stays ghosted until its next update.
   if (GhostRecord* record = findRecord(mGhostLookupTable, object))
      record->flags &= ~GhostRecord::ScopeLocalAlways;
}

void NetConnection::unlinkGhostRecord(GhostRecord* record)
{
   // Takes the record out of the object's list and the lookup bucket. It needs the object's id, so
   // obj is cleared last.
   NetObject* object = record->obj;
   if (record->prevObjectRef)
      record->prevObjectRef->nextObjectRef = record->nextObjectRef;
   else
      object->mFirstObjectRef = record->nextObjectRef;
   if (record->nextObjectRef)
      record->nextObjectRef->prevObjectRef = record->prevObjectRef;
   GhostRecord** link = &mGhostLookupTable[object->getId() & LookupMask];
   while (*link && *link != record)
      link = &(*link)->nextLookupInfo;
   if (*link)
      *link = record->nextLookupInfo;
   record->obj = nullptr;
   record->nextObjectRef = record->prevObjectRef = record->nextLookupInfo = nullptr;
}

void NetConnection::detachObject(GhostRecord* record)
{
   // The record outlives its object: it keeps its index until the client confirms the delete. The
   // full mask merely keeps it in the updating region so that the next packets consider it.
   // Repeated calls are harmless, since obj is null after the first.
   record->flags |= GhostRecord::KillGhost;
   if (!record->updateMask)
   {
      record->updateMask = AllBits;
      ghostMoveToUpdating(record);
   }
   if (record->obj)
      unlinkGhostRecord(record);
}

// ---- lookups ------------------------------------------------------------------------------------

S32 NetConnection::getGhostIndex(NetObject* object) const
{
   if (!object)
      return -1;
   // An end without server tables answers with the index its ghost was given when it was made.
   if (!mGhostArray)
      return object->getNetIndex();
   // An index is given out only while the client can resolve it; during creation, deletion or the
   // ghost-always phase the answer is -1.
   for (GhostRecord* walk = mGhostLookupTable[object->getId() & LookupMask]; walk; walk = walk->nextLookupInfo)
      if (walk->obj == object && !(walk->flags & UnknownToClientFlags))
         return S32(walk->index);
   return -1;
}

NetObject* NetConnection::resolveGhost(U32 index) const
{
   return mLocalGhosts && index < MaxGhostCount ? mLocalGhosts[index].getObject() : nullptr;
}

NetObject* NetConnection::resolveGhostedObject(U32 index) const
{
   GhostRecord* record = getGhostRecord(index);
   return record ? record->obj : nullptr;
}

NetObject* NetConnection::getGhostOnPeer(NetObject* object) const
{
   // Works just when both ends share a process: the index found here is resolved in the other
   // end's table.
   const NetConnection* remote = getRemoteConnection();
   const S32 index = getGhostIndex(object);
   return remote && index >= 0 ? remote->resolveGhost(U32(index)) : nullptr;
}

void NetConnection::ghostObject(NetObject* object)
{
   if (!object)
      return;
   // Opens ghosting for a single object without a ghosting period. Both ends need their tables,
   // and mScoping must be on before objectLocalScopeAlways, or objectInScope would return without
   // making a record.
   setSendsGhosts(true);
   if (NetConnection* remote = getRemoteConnection())
      remote->setReceivesGhosts(true);
   mScoping = mGhosting = true;
   objectLocalScopeAlways(object);
}

// ---- the ghost section ------------------------------------------------------------------------------

void NetConnection::ghostWritePacket(BitStream* stream, SentPacketNote* note)
{
   // Cleared before the early return, so the later delivery or loss of a packet without ghosts
   // finds an empty list.
   note->ghostRefs = nullptr;
   // Without tables not even the flag is written, and ghostReadPacket likewise skips the flag
   // without its table. Both ends must therefore be set up alike, or the rest of the packet is
   // misread.
   if (!mGhostArray || !stream->writeFlag(mGhosting))
      return;

   CameraScopeQuery query;
   query.fov = DefaultScopeFov;
   query.sinFov = query.cosFov = DefaultScopeSinCos;
   query.visibleDistance = 1;

   // Scope is rebuilt for each packet: InScope is cleared, the query sets it again, and what
   // remains unset is detached. Idle records keep their flag, which saves touching them but also
   // leaves unchanged objects ghosted after they go out of view.
   for (U32 i = 0; i < mIdleRegionStart; i++)
   {
      GhostRecord* record = mGhostArray[i];
      record->updateSkipCount++;
      if (!(record->flags & (GhostRecord::ScopeAlways | GhostRecord::ScopeLocalAlways)))
         record->flags &= ~GhostRecord::InScope;
   }
   if (NetObject* scopeObject = mScopeObject)
      scopeObject->onCameraScopeQuery(this, &query);

   // Detaching a pending record does not move it, so the array stays stable during this loop.
   for (S32 i = S32(mIdleRegionStart) - 1; i >= 0; i--)
      if (!(mGhostArray[i]->flags & GhostRecord::InScope))
         detachObject(mGhostArray[i]);

   U32 maxIndex = 0;
   // Runs downwards because freeGhostRecord moves the last updating record, already given its
   // priority, into the freed slot.
   for (S32 i = S32(mIdleRegionStart) - 1; i >= 0; i--)
   {
      GhostRecord* record = mGhostArray[i];
      maxIndex = std::max(maxIndex, record->index);
      // A ghost the client never learnt of needs no delete entry and is freed on the spot. Records
      // in flight get priority 0 and are skipped below. A killed record has no object to ask, so
      // it must be handled before getUpdatePriority.
      if ((record->flags & GhostRecord::KillGhost) && (record->flags & GhostRecord::NotYetGhosted))
         freeGhostRecord(record);
      else if (record->flags & InFlightFlags)
         record->priority = 0;
      else if (record->flags & GhostRecord::KillGhost)
         record->priority = KillPriority;
      else
         record->priority = record->obj->getUpdatePriority(&query, record->updateMask, S32(record->updateSkipCount));
   }

   // Ascending order puts the most urgent records last, next to the idle boundary, where the write
   // loop starts.
   std::sort(mGhostArray, mGhostArray + mIdleRegionStart,
             [](const GhostRecord* a, const GhostRecord* b) { return a->priority < b->priority; });
   // The sort moved the pointers alone; arrayIndex must be restored before the next region move
   // relies on it.
   for (U32 i = 0; i < mIdleRegionStart; i++)
      mGhostArray[i]->arrayIndex = i;

   // The width fits the largest pending index: 100 needs 7 bits, sent as 4. Low indices therefore
   // keep entries short.
   const U32 width = indexBits(maxIndex);
   stream->writeInt(S32(width - MinIndexBits), GhostIndexBitSize);

   GhostUpdateNote* refs = nullptr;
   // Fullness is tested between entries, so an entry once begun is written whole. Records not
   // reached keep their bits and their skip count for the next packet.
   for (S32 i = S32(mIdleRegionStart) - 1; i >= 0 && !isPacketFull(stream); i--)
   {
      GhostRecord* record = mGhostArray[i];
      if (record->flags & InFlightFlags)
         continue;
      stream->writeFlag(true);
      stream->writeInt(S32(record->index), S32(width));
      // The note joins two lists: the packet's, used when its outcome is known, and the record's
      // chain of updates in flight, newest first.
      GhostUpdateNote* ref = GhostUpdateNote::create();
      ref->ghost = record;
      ref->nextRef = refs;
      refs = ref;
      ref->nextUpdateChain = record->lastUpdateChain;
      record->lastUpdateChain = ref;

      if (record->flags & GhostRecord::KillGhost)
      {
         // The mask is saved in the note so that a lost delete brings the record back into the
         // updating region. Meanwhile KillingGhost keeps the index reserved; reusing it before the
         // client has deleted the old ghost would mix up two objects.
         ref->mask = record->updateMask;
         record->updateMask = 0;
         record->flags = (record->flags & ~GhostRecord::KillGhost) | GhostRecord::KillingGhost;
         ghostMoveToIdle(record);
         ref->ghostRecordFlags = GhostRecord::KillingGhost;
         stream->writeFlag(true);
      }
      else
      {
         stream->writeFlag(false);
         // The reader expects a class id exactly when its slot is empty. Ghosting therefore holds
         // back further entries until this one is delivered; if it were lost, a following plain
         // update would be read as a creation.
         if (record->flags & GhostRecord::NotYetGhosted)
         {
            writeGhostClassId(stream, record->obj, getNetClassGroup());
            record->flags = (record->flags & ~GhostRecord::NotYetGhosted) | GhostRecord::Ghosting;
            ref->ghostRecordFlags = GhostRecord::Ghosting;
         }
         const U32 sent = record->updateMask;
         // packUpdate answers the bits it could not send. With bits 0b111 due and 0b100 returned,
         // the note records 0b011 and the record stays pending with 0b100.
         const U32 remaining = record->obj->packUpdate(this, sent, stream);
         record->updateMask = remaining;
         if (!remaining)
            ghostMoveToIdle(record);
         ref->mask = sent & ~remaining;
      }
      record->updateSkipCount = 0;
   }
   stream->writeFlag(false);
   note->ghostRefs = refs;
}

void NetConnection::ghostReadPacket(BitStream* stream)
{
   if (!mLocalGhosts || !stream->readFlag())
      return;
   const U32 width = U32(stream->readInt(GhostIndexBitSize)) + MinIndexBits;
   // A width above 12 bits could name slots past the table.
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
      // Tested before the index is used, so a stream that ran out cannot delete or create a ghost.
      if (stream->getErrorFlag())
      {
         invalidPacket();
         return;
      }
      // The slot decides the meaning of the entry: a delete needs a ghost there, a filled slot
      // takes an update, and an empty one starts with a class id.
      NetObject* ghost = mLocalGhosts[index];
      if (remove)
      {
         if (!ghost)
         {
            invalidPacket();
            return;
         }
         mLocalGhosts[index] = nullptr;
         mGhostsActive--;
         ghost->deleteObject();
      }
      else if (ghost)
         ghost->unpackUpdate(this, stream);
      else
      {
         ghost = createGhostObject(stream, getNetClassGroup());
         if (!ghost)
         {
            invalidPacket();
            return;
         }
         // Assigned rather than added, so flags from the constructor are dropped and registration
         // sees a ghost. The first update is read before registerObject, so that the ghost's onAdd
         // already finds its state.
         ghost->mNetFlags = NetObject::IsGhost;
         ghost->mNetIndex = S32(index);
         ghost->unpackUpdate(this, stream);
         // When both ends share a process, the ghost gets a direct link to the object it mirrors.
         if (NetConnection* remote = getRemoteConnection())
            ghost->mServerObject = remote->resolveGhostedObject(index);
         // The ghost has not entered the table or the group yet, so plain delete is enough. An
         // error text already set is kept because it says more than the general one.
         if (stream->getErrorFlag() || !ghost->registerObject())
         {
            delete ghost;
            if (!smErrorBuffer[0])
               invalidPacket();
            return;
         }
         addObject(ghost);
         mLocalGhosts[index] = ghost;
         mGhostsActive++;
      }
      if (stream->getErrorFlag())
      {
         invalidPacket();
         return;
      }
      // unpackUpdate may report trouble through the error text alone, without the stream flag.
      if (smErrorBuffer[0])
         return;
   }
}

void NetConnection::ghostPacketReceived(SentPacketNote* note)
{
   // Notes are taken off the packet one by one, so a second call for the same packet finds
   // nothing. clearGhostRecords depends on this.
   while (GhostUpdateNote* ref = note->ghostRefs)
   {
      note->ghostRefs = ref->nextRef;
      cutUpdateChain(ref);
      GhostRecord* record = ref->ghost;
      // A delivered creation opens the record for further updates; a delivered delete frees the
      // record and its index for another object.
      if (ref->ghostRecordFlags & GhostRecord::Ghosting)
         record->flags &= ~GhostRecord::Ghosting;
      else if (ref->ghostRecordFlags & GhostRecord::KillingGhost)
         freeGhostRecord(record);
      GhostUpdateNote::destroy(ref);
   }
}

void NetConnection::ghostPacketDropped(SentPacketNote* note)
{
   while (GhostUpdateNote* ref = note->ghostRefs)
   {
      note->ghostRefs = ref->nextRef;
      GhostRecord* record = ref->ghost;
      // Just the bits no newer packet has carried are sent again. A lost 0b0111 with 0b0010 sent
      // since gives 0b0101. If that newer packet is lost too, its own note restores its bits.
      const U32 lost = ref->mask & ~cutUpdateChain(ref);
      if (lost)
      {
         if (!record->updateMask)
         {
            record->updateMask = lost;
            ghostMoveToUpdating(record);
         }
         else
            record->updateMask |= lost;
      }
      // A lost creation or delete returns to its earlier state, so ghostWritePacket will send the
      // class id or the delete flag again.
      if (ref->ghostRecordFlags & GhostRecord::Ghosting)
         record->flags = (record->flags & ~GhostRecord::Ghosting) | GhostRecord::NotYetGhosted;
      else if (ref->ghostRecordFlags & GhostRecord::KillingGhost)
         record->flags = (record->flags & ~GhostRecord::KillingGhost) | GhostRecord::KillGhost;
      GhostUpdateNote::destroy(ref);
   }
}

// ---- ghosting periods ------------------------------------------------------------------------------

/// One ghost-always object, sent as a guaranteed event before normal ghosting.
class GhostAlwaysObjectEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   GhostAlwaysObjectEvent() = default;
   // The id is kept rather than a pointer, because the object may be deleted while the event waits
   // to be sent.
   GhostAlwaysObjectEvent(NetObject* object, U32 index) : mObjectId(S32(object->getId())), mGhostIndex(index) {}
   // Frees an object that was unpacked but never processed. On the sending end mObject is null.
   ~GhostAlwaysObjectEvent() override { delete mObject; }

   void pack(NetConnection* connection, BitStream* stream) override
   {
      stream->writeInt(S32(mGhostIndex), NetConnection::GhostIdBitSize);
      // Looked up at each packing, so a repeated send carries the object's current state, or a
      // cleared flag if it has gone.
      NetObject* object = dynamic_cast<NetObject*>(Sim::findObject(U32(mObjectId)));
      if (stream->writeFlag(object != nullptr))
         packObject(connection, stream, object);
   }

   void write(NetConnection* connection, BitStream* stream) override
   {
      // Writes in pack's layout but from the received copy, as an event being recorded holds its
      // object in mObject. A placeholder is written as a missing object.
      stream->writeInt(S32(mGhostIndex), NetConnection::GhostIdBitSize);
      if (stream->writeFlag(mValidObject && mObject))
         packObject(connection, stream, mObject);
   }

   void unpack(NetConnection* connection, BitStream* stream) override
   {
      mGhostIndex = U32(stream->readInt(NetConnection::GhostIdBitSize));
      if (!stream->readFlag())
      {
         // The server object vanished before sending: a placeholder keeps the index.
         mObject = new NetObject;
         mValidObject = false;
         return;
      }
      mObject = createGhostObject(stream, connection->getNetClassGroup());
      if (!mObject)
      {
         NetConnection::setLastError("Invalid packet.");
         return;
      }
      // The object is filled but not registered here; that happens later, in queue order, in
      // loadNextGhostAlwaysObject.
      mObject->mNetFlags = NetObject::IsGhost;
      mObject->mNetIndex = S32(mGhostIndex);
      mObject->unpackUpdate(connection, stream);
      mValidObject = true;
   }

   void process(NetConnection* connection) override
   {
      Con::executef(1, "onGhostAlwaysObjectReceived");
      // Ownership passes to the connection. mObject is cleared first so that the event's
      // destructor does not delete the object as well.
      NetObject* object = mObject;
      mObject = nullptr;
      if (object)
         connection->setGhostAlwaysObject(object, mGhostIndex);
   }

   DECLARE_CONOBJECT(GhostAlwaysObjectEvent);

private:
   static void packObject(NetConnection* connection, BitStream* stream, NetObject* object)
   {
      // The returned bits are not kept, so a class must be able to write its full state in one
      // call.
      writeGhostClassId(stream, object, connection->getNetClassGroup());
      object->packUpdate(connection, AllBits, stream);
   }

   S32 mObjectId = 0;
   U32 mGhostIndex = 0;
   NetObject* mObject = nullptr;
   bool mValidObject = false;
};

// Server to client only: a client must not create objects on the server.
IMPLEMENT_CO_CLIENTEVENT_V1(GhostAlwaysObjectEvent);

void NetConnection::activateGhosting()
{
   if (!mGhostArray)
      return;
   // The new number marks the period; an answer to an earlier one will not match. The array is
   // rewritten from scratch below, so all records must be free at this point.
   mGhostingSequence++;
   SimSet* always = Sim::getGhostAlwaysSet();
   const U32 alwaysCount = std::min<U32>(always->size(), MaxGhostCount);
   // The ghost-always objects take the top records, so their indices are
   // the last ones and normal ghosts count up from 0.
   for (U32 i = 0; i < alwaysCount; i++)
      mGhostArray[i] = &mGhostRecords[MaxGhostCount - alwaysCount + i];
   // With 3 ghost-always objects, slots 0 to 2 hold records 4093 to 4095 and slot 3 holds record
   // 0. ghostTakeFree hands slots out in order, so the first objects scoped get the top indices.
   for (U32 i = alwaysCount; i < MaxGhostCount; i++)
      mGhostArray[i] = &mGhostRecords[i - alwaysCount];
   for (U32 i = 0; i < MaxGhostCount; i++)
      mGhostArray[i]->arrayIndex = i;

   // Must be on before objectInScope, which ignores calls otherwise. mGhosting stays off until the
   // client answers.
   mScoping = true;
   for (U32 i = 0; i < alwaysCount; i++)
      if (NetObject* object = dynamic_cast<NetObject*>(always->at(i)))
         if (object->getNetFlags() & NetObject::Ghostable)
            objectInScope(object);

   sendConnectionMessage(GhostAlwaysStarting, mGhostingSequence, alwaysCount);
   // The events carry the full state, so the pending bits are dropped and the records go idle.
   // ScopedEvent takes the place of NotYetGhosted: no class id will be written later, yet
   // getGhostIndex still hides the index.
   for (S32 i = S32(mIdleRegionStart) - 1; i >= 0; i--)
   {
      GhostRecord* record = mGhostArray[i];
      record->updateMask = 0;
      ghostMoveToIdle(record);
      record->flags = (record->flags & ~GhostRecord::NotYetGhosted) | GhostRecord::ScopedEvent;
      postNetEvent(new GhostAlwaysObjectEvent(record->obj, record->index));
   }
   sendConnectionMessage(GhostAlwaysDone, mGhostingSequence, 0);
}

void NetConnection::resetGhosting()
{
   if (!mGhostArray)
      return;
   mGhosting = mScoping = false;
   sendConnectionMessage(EndGhosting, mGhostingSequence, 0);
   // Raising the number makes a ReadyForNormalGhosts answer to the ended period fail its
   // comparison.
   mGhostingSequence++;
   clearGhostRecords();
}

void NetConnection::clearGhostRecords()
{
   // Packets in flight are treated as delivered, which releases their notes before the records are
   // recycled. Their real outcome later finds an empty list.
   for (SentPacketNote* note = mNotifyHead; note; note = note->next)
      ghostPacketReceived(note);
   while (mFreeRegionStart > 0)
   {
      GhostRecord* record = mGhostArray[mFreeRegionStart - 1];
      // Detaching may first push an idle record into the updating region; freeGhostRecord brings
      // it back through both boundaries. The used part shrinks by one record each round.
      detachObject(record);
      freeGhostRecord(record);
   }
   mIdleRegionStart = 0;
}

void NetConnection::deleteLocalGhosts()
{
   if (!mLocalGhosts)
      return;
   for (U32 i = 0; i < MaxGhostCount; i++)
      if (NetObject* ghost = mLocalGhosts[i])
      {
         // The slot is emptied before the deletion, so code run by it cannot resolve this index.
         mLocalGhosts[i] = nullptr;
         ghost->deleteObject();
      }
   mGhostsActive = 0;
}

void NetConnection::freeGhostAlwaysQueue()
{
   // Queued objects were never registered, hence plain delete. The end marker is a null entry, for
   // which delete does nothing.
   for (GhostAlwaysEntry& entry : mGhostAlwaysQueue)
      delete entry.object;
   mGhostAlwaysQueue.clear();
}

void NetConnection::setGhostAlwaysObject(NetObject* object, U32 index)
{
   // The connection owns the object from the call on, so it must be deleted here when there is no
   // table to hold it.
   if (!mLocalGhosts)
   {
      delete object;
      invalidPacket();
      return;
   }
   object->mNetFlags = NetObject::IsGhost;
   object->mNetIndex = S32(index);
   if (NetConnection* remote = getRemoteConnection())
      object->mServerObject = remote->resolveGhostedObject(index);
   mGhostAlwaysQueue.push_back({object, index});
   // A size of 1 means nothing was waiting. Otherwise the front entry is held up by a file
   // download, and fileDownloadSegmentComplete will resume the queue in order.
   if (mGhostAlwaysQueue.size() == 1)
      loadNextGhostAlwaysObject(true);
}

void NetConnection::loadNextGhostAlwaysObject(bool hadNewFiles)
{
   while (!mGhostAlwaysQueue.empty())
   {
      // A copy, because erasing the front entry would invalidate a reference. A null object is the
      // marker queued by GhostAlwaysDone: the objects before it are loaded, so the server can be
      // told.
      const GhostAlwaysEntry entry = mGhostAlwaysQueue.front();
      if (!entry.object)
      {
         mGhostAlwaysQueue.erase(mGhostAlwaysQueue.begin());
         sendConnectionMessage(ReadyForNormalGhosts, mGhostingSequence, 0);
         return;
      }
      smFilesWereDownloaded = hadNewFiles;
      const bool registered = entry.object->registerObject();
      smFilesWereDownloaded = false;
      // The entry stays at the front for another try after the download, unless the failure is
      // final.
      if (!registered)
      {
         handleLoadFailure(hadNewFiles);
         return;
      }
      mGhostAlwaysQueue.erase(mGhostAlwaysQueue.begin());
      addObject(entry.object);
      // An index that already holds a ghost keeps the count right.
      if (NetObject* old = mLocalGhosts[entry.index])
      {
         mGhostsActive--;
         old->deleteObject();
      }
      mLocalGhosts[entry.index] = entry.object;
      mGhostsActive++;
      // The next object has had no download attempt yet, so its first failure must ask for files
      // instead of giving up.
      hadNewFiles = true;
   }
}

bool NetConnection::handleLoadFailure(bool hadNewFiles)
{
   if (!smErrorBuffer[0])
      invalidPacket();
   // No new files since the last try means another request would not help, so the failure is final
   // and false is returned. Otherwise the error is set aside and a download begins.
   if (!hadNewFiles)
   {
      // The error of the attempt before the download step; the current one
      // when there was none.
      if (mLastFileErrorBuffer[0])
         setLastError("%s", mLastFileErrorBuffer);
      return false;
   }
   // Saved before clearLastError wipes it. The file count restarts at 0 so that
   // fileDownloadSegmentComplete can tell whether this round brought anything.
   dStrcpyBounded(mLastFileErrorBuffer, sizeof(mLastFileErrorBuffer), smErrorBuffer);
   clearLastError();
   setFilesDownloaded(0);
   sendNextFileDownloadRequest();
   return true;
}

void NetConnection::fileDownloadSegmentComplete()
{
   // Tries the stalled front entry again; with no files received, a further failure becomes final.
   if (!mGhostAlwaysQueue.empty())
      loadNextGhostAlwaysObject(getFilesDownloaded() != 0);
}

void NetConnection::handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   if (message > FileDownloadSizeMessage)
      return;
   // ReadyForNormalGhosts goes to the sending end; the other messages need the receiving end's
   // ghost table.
   if (message != ReadyForNormalGhosts && !mLocalGhosts)
   {
      invalidPacket();
      return;
   }
   switch (message)
   {
   case GhostAlwaysDone:
      mGhostingSequence = sequence;
      // The marker waits its turn behind objects still held up, so the server is not answered too
      // early. It is handled at once if the queue was empty.
      mGhostAlwaysQueue.push_back({nullptr, 0});
      if (mGhostAlwaysQueue.size() == 1)
         loadNextGhostAlwaysObject(true);
      break;
   case ReadyForNormalGhosts:
      // An answer from an earlier period is ignored; accepting it would start normal ghosting
      // before the client holds the current objects.
      if (!mGhostArray || sequence != mGhostingSequence)
         return;
      Con::executef(this, 1, "onGhostAlwaysObjectsReceived");
      Con::printf("Ghost Always objects received.");
      mGhosting = true;
      // From here on getGhostIndex gives out the indices of the ghost-always objects.
      for (U32 i = 0; i < mFreeRegionStart; i++)
         if (mGhostArray[i]->flags & GhostRecord::ScopedEvent)
            mGhostArray[i]->flags &= ~(GhostRecord::ScopedEvent | GhostRecord::Ghosting);
      break;
   case EndGhosting:
      deleteLocalGhosts();
      freeGhostAlwaysQueue();
      break;
   case GhostAlwaysStarting:
      Con::executef(2, "onGhostAlwaysStarted", Con::getIntArg(S32(ghostCount)));
      break;
   case SendNextDownloadRequest:
      requestAnswered();
      break;
   case FileDownloadSizeMessage:
      // This message uses the sequence field to carry beginDownload's argument.
      beginDownload(sequence);
      break;
   default:
      break;
   }
}

// ---- demo start blocks -----------------------------------------------------------------------------

void NetConnection::ghostWriteStartBlock(ResizeBitStream* stream)
{
   stream->write(mGhostingSequence);
   // Two passes in the same index order: first the index and class of each ghost, then their
   // states. ghostReadStartBlock relies on this order to match updates to ghosts.
   for (U32 i = 0; mLocalGhosts && i < MaxGhostCount; i++)
      if (NetObject* ghost = mLocalGhosts[i])
      {
         stream->writeFlag(true);
         stream->writeInt(S32(i), GhostIdBitSize);
         writeGhostClassId(stream, ghost, getNetClassGroup());
         stream->growIfNeeded();
      }
   stream->writeFlag(false);
   for (U32 i = 0; mLocalGhosts && i < MaxGhostCount; i++)
      if (NetObject* ghost = mLocalGhosts[i])
      {
         ghost->packUpdate(this, AllBits, stream);
         stream->growIfNeeded();
      }
}

bool NetConnection::ghostReadStartBlock(BitStream* stream)
{
   // The table must exist before the slots are examined below.
   setReceivesGhosts(true);
   stream->read(&mGhostingSequence);
   // Made first, read after: the updates follow the whole list.
   struct Made
   {
      U32 index;
      NetObject* ghost;
   };
   std::vector<Made> made;
   // Deletes ghosts not registered yet, which are owned by this list alone.
   auto dropFrom = [&made](size_t first) {
      for (size_t i = first; i < made.size(); i++)
         delete made[i].ghost;
   };
   while (stream->readFlag())
   {
      const U32 index = U32(stream->readInt(GhostIdBitSize));
      // An index already in the table or earlier in this list is refused, as a second ghost in the
      // same slot would displace the first.
      const bool taken = mLocalGhosts[index] || std::any_of(made.begin(), made.end(), [index](const Made& m) {
                            return m.index == index;
                         });
      NetObject* ghost = stream->getErrorFlag() || taken ? nullptr : createGhostObject(stream, getNetClassGroup());
      if (!ghost)
      {
         dropFrom(0);
         invalidPacket();
         return false;
      }
      ghost->mNetFlags = NetObject::IsGhost;
      ghost->mNetIndex = S32(index);
      made.push_back({index, ghost});
   }
   for (size_t n = 0; n < made.size(); n++)
   {
      NetObject* ghost = made[n].ghost;
      ghost->unpackUpdate(this, stream);
      if (stream->getErrorFlag() || !ghost->registerObject())
      {
         // Ghosts before n are registered and belong to the connection, so they stay. With 5 made
         // and a failure at 2, ghosts 2, 3 and 4 are deleted.
         dropFrom(n);
         if (!smErrorBuffer[0])
            invalidPacket();
         return false;
      }
      addObject(ghost);
      mLocalGhosts[made[n].index] = ghost;
      mGhostsActive++;
   }
   return true;
}

// ---- console ----------------------------------------------------------------------------------

ConsoleMethod(NetObject, scopeToClient, void, 3, 3, "")
{
   NetConnection* connection = dynamic_cast<NetConnection*>(Sim::findObject(argv[2]));
   if (!connection)
   {
      Con::errorf("NetObject::scopeToClient: Couldn't find connection %s", argv[2]);
      return;
   }
   connection->objectLocalScopeAlways(object);
}

ConsoleMethod(NetObject, clearScopeToClient, void, 3, 3, "")
{
   NetConnection* connection = dynamic_cast<NetConnection*>(Sim::findObject(argv[2]));
   if (!connection)
   {
      Con::errorf("NetObject::clearScopeToClient: Couldn't find connection %s", argv[2]);
      return;
   }
   connection->objectLocalClearAlways(object);
}

ConsoleMethod(NetObject, setScopeAlways, void, 2, 2, "") { object->setScopeAlways(); }

// For a ghost this is the index the server gave it.
ConsoleMethod(NetObject, getGhostID, S32, 2, 2, "") { return object->getNetIndex(); }

ConsoleMethod(NetConnection, getGhostsActive, S32, 2, 2, "") { return object->getGhostsActive(); }

ConsoleMethod(NetConnection, resolveGhostID, S32, 3, 3, "")
{
   // A negative argument turns into a huge unsigned index, which fails the range check and gives
   // 0. Text that is not a number reads as index 0.
   NetObject* ghost = object->resolveGhost(U32(dAtoi(argv[2])));
   return ghost ? S32(ghost->getId()) : 0;
}

ConsoleMethod(NetConnection, resolveObjectFromGhostIndex, S32, 3, 3, "")
{
   // The sending end's counterpart: answers the id of the object behind an index, or 0 when the
   // record has none.
   NetObject* ghosted = object->resolveGhostedObject(U32(dAtoi(argv[2])));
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
   // Also -1 when the client does not hold the object's ghost yet, or is losing it.
   return object->getGhostIndex(target);
}
