/*
 * Carries data packets between two connection ends and keeps track of which ones arrived.
 * sendNextPacket fills the shared packet stream with header, rates and body and queues one note
 * for the packet; transmitPacket hands the bytes to the local partner or to the socket. On the
 * other end handleDataPacket reads the fields in the order they were written, and each outcome
 * reaches onPacketNotify, which settles the oldest note. Established connections are linked into
 * process-wide lists that they must leave before they die. Reading can delete the connection, so
 * the readers test a SimObjectPtr to themselves before going on.
 */
#include "net/netConnection.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/crc.h"
#include "net/connectionStringTable.h"
#include "net/netInterface.h"
#include "platform/platform.h"
#include "platform/platformWindow.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(NetConnection);

NetConnection* NetConnection::smConnectionList = nullptr;
// Each slot heads a chain linked through mNextInAddressTable.
NetConnection* NetConnection::smAddressTable[AddressTableSize] = {};
// An empty string means no error; all connections share this one buffer, so handleDataPacket
// clears it before each read.
char NetConnection::smErrorBuffer[ErrorTextSize] = {};
NetConnection* NetConnection::smServerConnection = nullptr;
NetConnection* NetConnection::smLocalClientConnection = nullptr;

namespace
{
NetClassIdRange classIdRange(U32 group, U32 type)
{
   return {AbstractClassRep::getNetClassBitSize(group, type), AbstractClassRep::getNetClassCount(group, type)};
}

// Class ids in packets are read and written at the width the class registry gives.
[[maybe_unused]] const bool gClassIdRangeInstalled = (BitStream::setNetClassIdRangeSource(classIdRange), true);

std::vector<const AbstractClassRep*>& remoteCreatableClasses()
{
   // A local static exists by the first call, whichever source file's static initializer makes it.
   // IMPLEMENT_REMOTE_CREATION runs before main, and the order between source files is not fixed.
   static std::vector<const AbstractClassRep*> classes;
   return classes;
}

/// A value both ends compute from their network class table: equal values
/// mean equal tables (the names, types and ids of one group's classes).
U32 classTableCheckValue(U32 group)
{
   U32 value = 0;
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->next)
   {
      // The range test comes first because it guards the shift. A group out of range skips every
      // class and gives 0.
      if (group >= NetClassGroupsCount || !(rep->groupMask & (1u << group)) || rep->classType == NetClassTypeNone)
         continue;
      // The CRC of the name seeds the CRC of the three numbers, so one value covers both for each
      // class.
      U32 crc = crc32Buffer(rep->getClassName(), dStrlen(rep->getClassName()));
      const S32 idAndType[3] = {rep->classType, rep->eventDirection, rep->getClassId(group)};
      crc = crc32Buffer(idAndType, sizeof(idAndType), crc);
      // Registration order differs between builds: combine without order.
      value ^= crc;
   }
   return value;
}

U32 addressBucket(const NetAddress& address)
{
   const U32 word = U32(address.netNum[0]) | U32(address.netNum[1]) << 8 | U32(address.netNum[2]) << 16 |
                    U32(address.netNum[3]) << 24;
   return word % NetConnection::AddressTableSize;
}

// Copies the bit pattern with memcpy, since reading a float through an integer pointer is
// undefined behaviour. bitsFloat reverses it exactly, so a start block restores the same value.
U32 floatBits(F32 value)
{
   U32 bits;
   std::memcpy(&bits, &value, sizeof(bits));
   return bits;
}

F32 bitsFloat(U32 bits)
{
   F32 value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
}
} // namespace

// The byte 0x01 followed by "42" gives 42. Null, empty and untagged texts give 0, so 0 cannot
// serve as a usable id.
U32 parseTaggedString(const char* text)
{
   if (!text || U8(text[0]) != 0x01)
      return 0;
   return U32(dAtoi(text + 1));
}

// ---- a packet held back by simulatedPing ---------------------------------------------

class NetConnection::NetDelayEvent : public SimEvent
{
public:
   // Copies the bytes written so far, because the stream passed in is the shared packet stream and
   // the next packet overwrites it before this event fires.
   explicit NetDelayEvent(const BitStream* stream)
       : mBytes(stream->getBuffer(), stream->getBuffer() + stream->getPosition())
   {
   }

   void process(SimObject* object) override
   {
      BitStream stream(mBytes.data(), S32(mBytes.size()));
      // transmitPacket takes the packet's size from the stream position, so the position has to
      // stand at the end of the copied bytes.
      stream.setPosition(U32(mBytes.size()));
      static_cast<NetConnection*>(object)->transmitPacket(&stream);
   }

private:
   std::vector<U8> mBytes;
};

// ---- life ---------------------------------------------------------------------------

NetConnection::NetConnection()
{
   // The maximum starts equal to the current rate; checkMaxRate then raises it and marks it
   // changed, so that the first data packet announces it.
   mCurrentRate = {DefaultUpdateDelay, DefaultPacketSize, false};
   mMaxRate = mCurrentRate;
   checkMaxRate();
   // Counting starts at construction; left at 0, the first checkTimeout could ping at once.
   mLastPingSendTime = Platform::getVirtualMilliseconds();
}

NetConnection::~NetConnection()
{
   // onRemove does much of this too, but an object that was never registered, such as a failed
   // server end in connectLocal, is deleted without it. The steps therefore have to bear being run
   // twice.
   if (NetInterface* net = NetInterface::get())
      net->removePendingConnection(this);
   leaveConnectionList();
   leaveAddressTable();
   // The upload goes first: a chunk told it was delivered would send the next.
   freeDownload();
   // Notes are freed here without telling the sections: during destruction a virtual call no
   // longer reaches a subclass's packetDropped. onRemove reports the losses while the object is
   // still whole.
   freeNotes();
   clearEventQueues();
   releaseWaitingEvents();
   freeGhosts();
   delete mStringTable;
   if (smServerConnection == this)
      smServerConnection = nullptr;
   if (smLocalClientConnection == this)
      smLocalClientConnection = nullptr;
}

void NetConnection::onRemove()
{
   if (NetInterface* net = NetInterface::get())
      net->removePendingConnection(this);
   leaveConnectionList();
   leaveAddressTable();
   // Has to precede freeGhosts, because the notes in flight point at ghost records that
   // packetDropped may still use.
   dropPacketsInFlight();
   freeGhosts();
   clearEventQueues();
   releaseWaitingEvents();
   if (smServerConnection == this)
      smServerConnection = nullptr;
   if (smLocalClientConnection == this)
      smLocalClientConnection = nullptr;
   Parent::onRemove();
}

void NetConnection::dropPacketsInFlight()
{
   // Ends because onPacketNotify unlinks the head note before it does anything else.
   while (mNotifyHead)
      onPacketNotify(false);
}

void NetConnection::freeNotes()
{
   while (SentPacketNote* note = mNotifyHead)
   {
      mNotifyHead = note->next;
      while (NetEventNote* eventNote = note->eventNotes)
      {
         note->eventNotes = eventNote->next;
         NetEventNote::destroy(eventNote);
      }
      while (GhostUpdateNote* ref = note->ghostRefs)
      {
         note->ghostRefs = ref->nextRef;
         GhostUpdateNote::destroy(ref);
      }
      delete note;
   }
   mNotifyTail = nullptr;
   // Only the spare note itself is deleted. Its list pointers may be stale, since recycleNote
   // leaves the clearing to takeNote.
   while (SentPacketNote* note = mSpareNotes)
   {
      mSpareNotes = note->next;
      delete note;
   }
}

// Prefers a spare note to an allocation. newSentPacketNote is virtual, so spares have the
// subclass's type, and the virtual clear resets the subclass's fields as well.
NetConnection::SentPacketNote* NetConnection::takeNote()
{
   SentPacketNote* note = mSpareNotes;
   if (!note)
      return newSentPacketNote();
   mSpareNotes = note->next;
   note->clear();
   return note;
}

// The note must already be off the in-flight list, because its next link is reused here for the
// spare list.
void NetConnection::recycleNote(SentPacketNote* note)
{
   note->next = mSpareNotes;
   mSpareNotes = note;
}

U32 NetConnection::getPacketsInFlight() const
{
   U32 count = 0;
   for (const SentPacketNote* note = mNotifyHead; note; note = note->next)
      count++;
   return count;
}

void NetConnection::setConnectDigest(const U32 digest[4])
{
   for (U32 i = 0; i < 4; i++)
      mConnectDigest[i] = digest[i];
}

void NetConnection::setSimulatedNetParams(F32 packetLoss, U32 pingMs)
{
   mSimulatedPacketLoss = packetLoss;
   mSimulatedPing = pingMs;
}

void NetConnection::setServerConnection(NetConnection* connection) { smServerConnection = connection; }

// ---- remote creation ------------------------------------------------------------------

void NetConnection::allowRemoteCreation(AbstractClassRep* rep)
{
   std::vector<const AbstractClassRep*>& classes = remoteCreatableClasses();
   // Null and repeated registrations are ignored, so each class is listed at most once.
   if (rep && std::find(classes.begin(), classes.end(), rep) == classes.end())
      classes.push_back(rep);
}

// Needs both a place in the list and descent from NetConnection. The match is exact: a class
// derived from an allowed one must be registered itself.
bool NetConnection::allowsRemoteCreation(const AbstractClassRep* rep)
{
   const std::vector<const AbstractClassRep*>& classes = remoteCreatableClasses();
   return rep && isConnectionClass(rep) && std::find(classes.begin(), classes.end(), rep) != classes.end();
}

bool NetConnection::isConnectionClass(const AbstractClassRep* rep)
{
   // Climbs the parent links, so rep itself counts; a null rep gives false.
   for (; rep; rep = rep->parent)
      if (rep == &NetConnection::dynClassRep)
         return true;
   return false;
}

// ---- the established list and the address table ----------------------------------------

void NetConnection::markEstablished()
{
   if (mEstablished)
      return;
   mEstablished = true;
   mPrevConnection = nullptr;
   mNextConnection = smConnectionList;
   if (smConnectionList)
      smConnectionList->mPrevConnection = this;
   smConnectionList = this;
   // The bucket is chosen from mNetAddress at this moment, so the peer's address has to be set
   // beforehand.
   if (isNetworkConnection())
      enterAddressTable();
}

void NetConnection::leaveConnectionList()
{
   // Without this test an unlisted connection, whose links are both null, would set the list head
   // to null and lose all the others.
   if (!mEstablished)
      return;
   if (mPrevConnection)
      mPrevConnection->mNextConnection = mNextConnection;
   else
      smConnectionList = mNextConnection;
   if (mNextConnection)
      mNextConnection->mPrevConnection = mPrevConnection;
   mNextConnection = mPrevConnection = nullptr;
   mEstablished = false;
}

void NetConnection::enterAddressTable()
{
   // Entering twice could make the connection its own successor, and a search of that bucket for
   // another address would never end.
   if (mInAddressTable)
      return;
   NetConnection*& head = smAddressTable[addressBucket(mNetAddress)];
   mNextInAddressTable = head;
   head = this;
   mInAddressTable = true;
}

void NetConnection::leaveAddressTable()
{
   if (!mInAddressTable)
      return;
   // The bucket is computed afresh from mNetAddress, so the address must be the one the connection
   // entered with. Walking the links rather than the nodes lets the head and a middle entry be
   // removed in the same way.
   for (NetConnection** walk = &smAddressTable[addressBucket(mNetAddress)]; *walk; walk = &(*walk)->mNextInAddressTable)
   {
      if (*walk == this)
      {
         *walk = mNextInAddressTable;
         break;
      }
   }
   mNextInAddressTable = nullptr;
   mInAddressTable = false;
}

NetConnection* NetConnection::findConnection(const NetAddress& address)
{
   for (NetConnection* walk = smAddressTable[addressBucket(address)]; walk; walk = walk->mNextInAddressTable)
      if (NetCompareAddresses(walk->mNetAddress, address))
         return walk;
   return nullptr;
}

// A non-empty text doubles as the failure signal: readPacketBody stops on it and handleDataPacket
// reports it. A later call replaces the earlier text.
void NetConnection::setLastError(const char* format, ...)
{
   va_list args;
   va_start(args, format);
   dVsprintf(smErrorBuffer, sizeof(smErrorBuffer), format, args);
   va_end(args);
}

// ---- sending ------------------------------------------------------------------------

void NetConnection::checkMaxRate()
{
   // Integer division: 1024 / 10 gives 102 ms between packets.
   const U32 delay = 1024 / MaxPacketRate;
   const U32 size = MaxPacketSize;
   // Marks the rate changed only when a value differs, so repeated calls do not cause it to be
   // announced again.
   if (delay != mMaxRate.updateDelay || size != mMaxRate.packetSize)
   {
      mMaxRate.updateDelay = delay;
      mMaxRate.packetSize = size;
      mMaxRate.changed = true;
   }
}

void NetConnection::writeRates(BitStream* stream, SentPacketNote* note)
{
   // The note remembers which rates this packet carries before the loop clears the flags. If the
   // packet is lost, onPacketNotify uses that to mark them for sending again.
   note->rateChanged = mCurrentRate.changed;
   note->maxRateChanged = mMaxRate.changed;
   for (NetRate* rate : {&mCurrentRate, &mMaxRate})
   {
      // An unchanged rate costs one bit, a changed one 1 + 10 + 16 = 27. The order, current rate
      // and then maximum, is the one readRates expects.
      if (!stream->writeFlag(rate->changed))
         continue;
      stream->writeInt(S32(rate->updateDelay), RateDelayBits);
      stream->writeInt(S32(rate->packetSize), RateSizeBits);
      rate->changed = false;
   }
}

void NetConnection::readRates(BitStream* stream)
{
   if (stream->readFlag())
   {
      mCurrentRate.updateDelay = U32(stream->readInt(RateDelayBits));
      mCurrentRate.packetSize = U32(stream->readInt(RateSizeBits));
   }
   if (stream->readFlag())
   {
      const U32 delay = U32(stream->readInt(RateDelayBits));
      const U32 size = U32(stream->readInt(RateSizeBits));
      // Combines the peer's maximum with ours: 102 ms and 1000 bytes here against 128 ms and 600
      // bytes there gives 128 ms and 600 bytes. It is marked changed so that our next packet tells
      // the peer.
      const NetRate agreed = {std::max(mMaxRate.updateDelay, delay), std::min(mMaxRate.packetSize, size), true};
      // The comparison ignores the changed flag. An equal result leaves mCurrentRate alone, which
      // keeps an announcement still pending and avoids a needless new one.
      if (!(agreed == mCurrentRate))
         mCurrentRate = agreed;
   }
}

void NetConnection::sendNextPacket()
{
   // Comes before the header is written, so a full window leaves the protocol and the note list
   // untouched.
   if (isWindowFull())
      return;
   // The size given here is the room that isPacketFull measures against when the sections decide
   // whether to add another entry.
   BitStream* stream = BitStream::getPacketStream(mCurrentRate.packetSize);
   writePacketHeader(stream, DataPacket);

   // Every data packet needs exactly one note, appended in sending order, because onPacketNotify
   // matches outcomes to notes purely by position.
   SentPacketNote* note = takeNote();
   note->sendTime = Platform::getVirtualMilliseconds();
   if (mNotifyTail)
      mNotifyTail->next = note;
   else
      mNotifyHead = note;
   mNotifyTail = note;

   writeRates(stream, note);
   writePacketBody(stream, note);

   // Drops the packet only after its note is queued. The protocol later reports it as undelivered,
   // and the sections recover as they would from a real loss.
   if (mSimulatedPacketLoss != 0 && Platform::getRandom() < mSimulatedPacketLoss)
      return;
   if (mSimulatedPing == 0)
      transmitPacket(stream);
   else
      Sim::postEvent(this, new NetDelayEvent(stream), Sim::getCurrentTime() + mSimulatedPing);
}

Net::Error NetConnection::transmitPacket(BitStream* stream)
{
   NetStats::bitsSent = S32(stream->getPosition());
   if (NetConnection* remote = mRemoteConnection)
   {
      // The partner may run scripts while it reads, and these may delete this connection, so no
      // member is touched after the call.
      remote->deliverLocalPacket(stream->getBuffer(), stream->getPosition());
      return Net::NoError;
   }
   // A local end whose partner is gone drops the packet here and still reports success.
   if (!isNetworkConnection())
      return Net::NoError;
   return NetSendTo(mNetAddress, stream->getBuffer(), stream->getPosition());
}

void NetConnection::deliverLocalPacket(const U8* data, U32 size)
{
   // Keeps reading from nesting. If reading A causes B and C to be sent here, both are queued, and
   // the loop below reads them in that order once A is finished.
   if (mReadingLocalPacket)
   {
      // A script run by the packet being read sent this one: it waits its turn.
      mDeferredLocalPackets.emplace_back(data, data + size);
      return;
   }
   // The sender's stream is the shared packet stream, which anything run
   // while this packet is read may write again: read a copy.
   mLocalReceiveBuffer.assign(data, data + size);
   SimObjectPtr<NetConnection> self(this);
   mReadingLocalPacket = true;
   for (;;)
   {
      // A fresh stream for each round, so none still points into the buffer when the swap below
      // replaces its contents.
      BitStream stream(mLocalReceiveBuffer.data(), S32(mLocalReceiveBuffer.size()));
      receivePacket(&stream);
      // The connection was deleted by what it read. Even resetting mReadingLocalPacket would write
      // to freed memory.
      if (self.isNull())
         return;
      if (mDeferredLocalPackets.empty())
         break;
      // Swapping takes over the waiting bytes without copying them; the used buffer lands in the
      // front slot and is erased with it.
      mLocalReceiveBuffer.swap(mDeferredLocalPackets.front());
      mDeferredLocalPackets.erase(mDeferredLocalPackets.begin());
   }
   mReadingLocalPacket = false;
}

// ---- receiving ----------------------------------------------------------------------

void NetConnection::onPeerAlive()
{
   mLastPingSendTime = Platform::getVirtualMilliseconds();
   mPingSendCount = 0;
}

void NetConnection::handleDataPacket(BitStream* stream)
{
   // The text may be left from another connection or an earlier packet and would otherwise be
   // blamed on this one.
   clearLastError();
   readRates(stream);
   SimObjectPtr<NetConnection> self(this);
   readPacketBody(stream);
   // The connection is tested first because onPacketError is a member call, and the body may have
   // deleted the object.
   if (!self.isNull() && smErrorBuffer[0])
      onPacketError(smErrorBuffer);
}

// Settles the oldest packet in flight, so outcomes must come in sending order. With no note left
// the call does nothing.
void NetConnection::onPacketNotify(bool delivered)
{
   SentPacketNote* note = mNotifyHead;
   if (!note)
      return;
   // Unlinked before the hooks run, so whatever they do to the list finds it consistent.
   mNotifyHead = note->next;
   if (!mNotifyHead)
      mNotifyTail = nullptr;
   if (delivered)
   {
      // Averages the old value with the new round trip: 100 ms followed by a 60 ms trip gives 80.
      // The estimate starts at 0, so a first trip of 60 yields 30.
      mPingTime = (mPingTime + F32(Platform::getVirtualMilliseconds() - note->sendTime)) * 0.5f;
      packetReceived(note);
   }
   else
   {
      // Only the flag is restored; the next packet carries the rate as it stands then, not the
      // values that were lost.
      if (note->rateChanged)
         mCurrentRate.changed = true;
      if (note->maxRateChanged)
         mMaxRate.changed = true;
      packetDropped(note);
   }
   // Comes last because the hooks above still read the note.
   recycleNote(note);
}

void NetConnection::readPacketBody(BitStream* stream)
{
   SimObjectPtr<NetConnection> self(this);
   readEvents(stream);
   // Ghosts are skipped after an error in the events, since the stream can no longer be trusted to
   // stand at the start of the ghost section.
   if (!self.isNull() && !smErrorBuffer[0])
      ghostReadPacket(stream);
}

void NetConnection::writePacketBody(BitStream* stream, SentPacketNote* note)
{
   // The sections have no marker between them, so this order must match readPacketBody.
   writeEvents(stream, note);
   ghostWritePacket(stream, note);
}

void NetConnection::packetReceived(SentPacketNote* note)
{
   eventsReceived(note);
   ghostPacketReceived(note);
}

void NetConnection::packetDropped(SentPacketNote* note)
{
   eventsDropped(note);
   ghostPacketDropped(note);
}

void NetConnection::onPacketError(const char* errorText) { Con::errorf("%s", errorText); }

// ---- time-outs and disconnects ------------------------------------------------------------

bool NetConnection::checkTimeout(U32 now)
{
   if (!isNetworkConnection())
      return false;
   // With the last sign of life at 10000, nothing happens up to 14500 and the first ping goes out
   // after that.
   if (now <= mLastPingSendTime + PingIntervalMs)
      return false;
   // With the default of 15 retries, a silent peer is given up after 16 intervals, about 72
   // seconds. Nothing is changed here, so later calls keep answering true until onPeerAlive resets
   // the count.
   if (mPingSendCount >= mPingRetryCount)
      return true;
   mLastPingSendTime = now;
   mPingSendCount++;
   sendPing();
   return false;
}

void NetConnection::disconnect(const char* reason)
{
   if (isNetworkConnection())
      if (NetInterface* net = NetInterface::get())
         net->sendDisconnectPacket(this, reason);
}

// ---- the connect request and the local pair -----------------------------------------------

void NetConnection::writeConnectRequest(BitStream* stream)
{
   stream->writeInt(S32(mNetClassGroup), 32);
   stream->writeInt(S32(classTableCheckValue(mNetClassGroup)), 32);
}

bool NetConnection::readConnectRequest(BitStream* stream, const char** errorText)
{
   const U32 group = U32(stream->readInt(32));
   const U32 check = U32(stream->readInt(32));
   // A read error, a foreign group and a differing class table all end in the same text, so the
   // peer cannot tell which one it was.
   if (stream->getErrorFlag() || group != mNetClassGroup || check != classTableCheckValue(mNetClassGroup))
   {
      *errorText = "CHR_INVALID";
      return false;
   }
   return true;
}

// Runs the whole handshake in memory, calling the request and accept hooks of both ends directly.
// On failure this object may be deleted as well, so a caller must not use it after a non-empty
// answer.
const char* NetConnection::connectLocal()
{
   // Static because the text has to outlive this object; the next failure overwrites it.
   static char result[ErrorTextSize];
   const char* error = nullptr;
   NetConnection* server = nullptr;
   // The class is checked before anything of it is constructed.
   if (allowsRemoteCreation(getClassRep()))
   {
      ConsoleObject* made = AbstractClassRep::create(getClassRep()->getClassName());
      server = dynamic_cast<NetConnection*>(made);
      // create may give an object that is no connection; it is destroyed here, as nothing else
      // owns it.
      if (!server)
         delete made;
   }
   bool ok = server && server->registerObject();
   if (ok)
   {
      BitStream* stream = BitStream::getPacketStream();
      server->setTypeFlag(LocalClientEnd);
      setTypeFlag(ConnectionToServer);
      mHandshakeSequence = server->mHandshakeSequence = 0;
      mRemoteConnection = server;
      server->mRemoteConnection = this;
      mLocalPairEnd = server->mLocalPairEnd = true;

      // One shared stream serves both directions. It is rewound before each write and each read,
      // so the reader sees the bytes just written.
      stream->setPosition(0);
      writeConnectRequest(stream);
      stream->setPosition(0);
      ok = server->readConnectRequest(stream, &error);
      if (ok)
      {
         stream->setPosition(0);
         server->writeConnectAccept(stream);
         stream->setPosition(0);
         ok = readConnectAccept(stream, &error);
      }
   }
   if (!ok)
   {
      // Copied before the deletions, in case a hook pointed error at storage inside one of the two
      // objects.
      dStrcpyBounded(result, sizeof(result), error && error[0] ? error : "Unknown Error");
      // A registered object has to leave the simulation through deleteObject; an unregistered or
      // null one takes plain delete.
      if (server && server->isProperlyAdded())
         server->deleteObject();
      else
         delete server;
      if (isProperlyAdded())
         deleteObject();
      return result;
   }
   // Both hooks run before either end is in the established list, so code walking that list from a
   // hook does not find the pair yet.
   onEstablished(true);
   server->onEstablished(false);
   markEstablished();
   server->markEstablished();
   setAttemptSequence(0);
   server->setAttemptSequence(0);
   smLocalClientConnection = server;
   server->assignName("LocalClientConnection");
   return "";
}

// ---- start block --------------------------------------------------------------------------

void NetConnection::writeStartBlock(ResizeBitStream* stream)
{
   ConnectionProtocol::writeStartBlock(stream);
   stream->growIfNeeded();
   stream->writeInt(S32(floatBits(mPingTime)), 32);
   stream->writeInt(S32(floatBits(mPacketLoss)), 32);
   // readStartBlock makes a string table whenever none exists and reads one from the stream.
   // Without a table, one cleared flag per slot stands for an empty one.
   if (mStringTable)
      mStringTable->writeDemoStartBlock(stream);
   else
      for (U32 slot = 0; slot < ConnectionStringTable::SlotCount; slot++)
         stream->writeFlag(false);
   stream->growIfNeeded();
   // Only the number of packets in flight is saved, not what they carried.
   stream->writeInt(S32(getPacketsInFlight()), 32);
   writeEventStartBlock(stream);
   stream->growIfNeeded();
   ghostWriteStartBlock(stream);
}

bool NetConnection::readStartBlock(BitStream* stream)
{
   ConnectionProtocol::readStartBlock(stream);
   mPingTime = bitsFloat(U32(stream->readInt(32)));
   mPacketLoss = bitsFloat(U32(stream->readInt(32)));
   if (!mStringTable)
      setTranslatesStrings(true);
   if (!mStringTable->readDemoStartBlock(stream))
      return false;
   const U32 inFlight = U32(stream->readInt(32));
   // Checked before the loop, so a damaged count cannot cause more than WindowSize notes to be
   // allocated.
   if (stream->getErrorFlag() || inFlight > WindowSize)
      return false;
   for (U32 i = 0; i < inFlight; i++)
   {
      // Blank notes stand in for the packets in flight at recording time, so that their outcomes,
      // when played back, do not use up the notes of later packets.
      SentPacketNote* note = newSentPacketNote();
      if (mNotifyTail)
         mNotifyTail->next = note;
      else
         mNotifyHead = note;
      mNotifyTail = note;
   }
   // Evaluated from left to right: the ghost part is read only if the event part succeeded and
   // left no stream error.
   return readEventStartBlock(stream) && !stream->getErrorFlag() && ghostReadStartBlock(stream);
}

// ---- console ------------------------------------------------------------------------------

void NetConnection::consoleInit()
{
   Con::addVariable("Stats::netBitsSent", TypeS32, &NetStats::bitsSent);
   Con::addVariable("Stats::netBitsReceived", TypeS32, &NetStats::bitsReceived);
   Con::addVariable("Stats::netGhostUpdates", TypeS32, &NetStats::ghostUpdates);
}

ConsoleMethod(NetConnection, clearPaths, void, 2, 2, "") {}

// The counts given to ConsoleMethod include the method name and the object, so 2, 2 means no
// arguments, and a method's own arguments begin at argv[2].
ConsoleMethod(NetConnection, getAddress, const char*, 2, 2, "")
{
   if (object->isLocalPairEnd())
      return "local";
   char* buffer = Con::getReturnBuffer(Net::AddressTextSize);
   NetAddressToString(object->getNetAddress(), buffer, Net::AddressTextSize);
   return buffer;
}

ConsoleMethod(NetConnection, setSimulatedNetParams, void, 4, 4, "")
{
   object->setSimulatedNetParams(dAtof(argv[2]), U32(dAtoi(argv[3])));
}

ConsoleMethod(NetConnection, getPing, S32, 2, 2, "") { return S32(object->getPingTime()); }

// The stored fraction becomes a whole percentage, cut off rather than rounded: 0.256 gives 25.
ConsoleMethod(NetConnection, getPacketLoss, S32, 2, 2, "") { return S32(object->getPacketLoss() * 100); }

ConsoleMethod(NetConnection, checkMaxRate, void, 2, 2, "") { object->checkMaxRate(); }

ConsoleMethod(NetConnection, connect, void, 3, 3, "")
{
   NetAddress address;
   // A text that does not parse leaves the connection's previous address in place and starts
   // nothing.
   if (!NetStringToAddress(argv[2], address))
   {
      Con::errorf("NetConnection::connect: invalid address - %s", argv[2]);
      return;
   }
   object->setNetAddress(address);
   if (NetInterface* net = NetInterface::get())
      net->startConnection(object);
}

ConsoleMethod(NetConnection, connectLocal, const char*, 2, 2, "")
{
   // The object may be gone after this call, so only the returned text is used from here on.
   const char* outcome = object->connectLocal();
   char* buffer = Con::getReturnBuffer(NetConnection::ErrorTextSize);
   dStrcpyBounded(buffer, NetConnection::ErrorTextSize, outcome);
   return buffer;
}
