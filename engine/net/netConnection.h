// NetConnection: one end of a connection between the server side and the
// client side, locally (a pair inside one process) or over UDP.
//
// Concepts:
// - Built on ConnectionProtocol (packet header and acknowledgements). Each
//   frame sendNextPacket writes at most one data packet, unless 30 are in
//   flight: the rate fields, then the body sections in this order, each a
//   virtual hook a subclass extends: game data (GameConnection), events,
//   ghosts. Every packet keeps a SentPacketNote until the protocol says
//   whether it arrived; the sections then learn it (packetReceived,
//   packetDropped) and resend what must be resent.
// - Rates: each end announces its maximum (update delay, packet size); the
//   agreed rate is the larger delay and the smaller size. The packet size
//   decides when the event and ghost writers stop adding entries.
// - A local pair (connectLocal) hands each packet to the other end at once.
//   A packet that arrives while its receiver is still reading one (a script
//   run by an event sent something) waits until that one is done.
// - A network connection (NetworkConnection) is found by its peer's address
//   in a 127-bucket table, pings a silent peer every 4.5 s and times out
//   after 15 unanswered pings. The handshake that makes one is NetInterface's.
// - Errors in a received body set the shared error text ("Invalid
//   packet."); reading stops and onPacketError gets the text.
// - Events (netEvent.cpp), the connection string table
//   (connectionStringTable.cpp), file download (fileDownload.cpp) and the
//   ghost section (netGhost.cpp) are parts of this class kept in files of
//   their own.
//
// Rules: main thread only. A received packet may run scripts that delete the
// connection: after any call that runs events, code checks that the
// connection still exists before touching it.
#pragma once

#include <string>
#include <vector>

#include "core/bitStream.h"
#include "core/dynamicArray.h"
#include "net/connectionProtocol.h"
#include "net/net.h"
#include "net/netEvent.h"
#include "net/netObject.h"
#include "sim/simSet.h"

class ConnectionStringTable;
class Stream;

class NetConnection;
struct GhostUpdateNote;

/// One connection's ghost of one server object. Record i of a connection
/// always has ghost index i.
struct GhostRecord
{
   enum Flags : U32
   {
      InScope = 0x2,          ///< selected by the scope query of the packet being written
      ScopeAlways = 0x4,      ///< the object has ScopeAlways; never loses InScope
      NotYetGhosted = 0x8,    ///< the next entry must carry the class id
      Ghosting = 0x10,        ///< the creating packet is in flight
      KillGhost = 0x20,       ///< the client's ghost must be deleted
      KillingGhost = 0x40,    ///< the deleting packet is in flight
      ScopedEvent = 0x80,     ///< created by a ghost-always event
      ScopeLocalAlways = 0x100, ///< kept in scope here by scopeToClient
   };

   NetObject* obj = nullptr;
   U32 updateMask = 0;
   U32 updateSkipCount = 0;
   U32 flags = 0;
   F32 priority = 0;
   /// The newest note of this ghost in flight; older ones follow.
   GhostUpdateNote* lastUpdateChain = nullptr;
   GhostRecord* nextObjectRef = nullptr;
   GhostRecord* prevObjectRef = nullptr;
   NetConnection* connection = nullptr;
   GhostRecord* nextLookupInfo = nullptr;
   U32 index = 0;
   U32 arrayIndex = 0;
};

/// What one packet carried for one ghost.
struct GhostUpdateNote
{
   U32 mask = 0;
   /// Ghosting, KillingGhost or 0.
   U32 ghostRecordFlags = 0;
   GhostRecord* ghost = nullptr;
   /// The next note of the same packet.
   GhostUpdateNote* nextRef = nullptr;
   /// The ghost's next older note in flight.
   GhostUpdateNote* nextUpdateChain = nullptr;

   /// A note from the shared pool (no allocation once the pool has grown).
   static GhostUpdateNote* create();
   static void destroy(GhostUpdateNote* note);
};

class NetConnection : public SimGroup, public ConnectionProtocol
{
   typedef SimGroup Parent;

public:
   enum TypeFlags : U32
   {
      ConnectionToServer = 0x1, ///< this end is the client
      LocalClientEnd = 0x4,     ///< the server end of a local pair
      NetworkConnection = 0x8,  ///< a UDP connection
   };

   /// Handshake state of a client connection (NetInterface).
   enum ConnectionState : U32
   {
      Idle = 0,
      ChallengeSent = 1,
      RequestSent = 3,
   };

   /// The connection messages (ConnectionMessageEvent).
   enum ConnectionMessage : U32
   {
      GhostAlwaysDone = 0,
      ReadyForNormalGhosts = 1,
      EndGhosting = 2,
      GhostAlwaysStarting = 3,
      SendNextDownloadRequest = 4,
      FileDownloadSizeMessage = 5,
   };

   static constexpr U32 MaxPacketSize = BitStream::PacketBufferSize;
   static constexpr U32 DefaultUpdateDelay = 102;
   static constexpr U32 DefaultPacketSize = 200;
   /// The maximum rate toward the peer: 10 packets per 1024 ms, 100000 bytes.
   static constexpr U32 MaxPacketRate = 10;
   static constexpr U32 RateDelayBits = 10;
   static constexpr U32 RateSizeBits = 16;
   static constexpr U32 PingIntervalMs = 4500;
   static constexpr U32 DefaultPingRetryCount = 15;
   static constexpr U32 AddressTableSize = 127;
   static constexpr U32 ErrorTextSize = 256;
   /// Buffer size of unpackString.
   static constexpr U32 UnpackBufferSize = 1024;
   /// File chunks: at most 63 bytes each, 32 queued when a file starts.
   static constexpr U32 FileChunkSize = 63;
   static constexpr U32 FileChunksInFlight = 32;
   /// The largest file a client accepts to download.
   static constexpr U32 MaxDownloadSize = 16 * 1024 * 1024;

   struct NetRate
   {
      U32 updateDelay;
      U32 packetSize;
      bool changed;
      bool operator==(const NetRate& other) const
      {
         return updateDelay == other.updateDelay && packetSize == other.packetSize;
      }
   };

   /// One data packet in flight. Notes are reused for later packets:
   /// a larger note of a subclass clears its own fields in clear().
   struct SentPacketNote
   {
      bool rateChanged = false;
      bool maxRateChanged = false;
      U32 sendTime = 0;
      NetEventNote* eventNotes = nullptr;
      GhostUpdateNote* ghostRefs = nullptr;
      SentPacketNote* next = nullptr;
      virtual ~SentPacketNote() = default;
      virtual void clear() { *this = SentPacketNote(); }
   };

   NetConnection();
   ~NetConnection() override;

   // ---- the protocol's hooks -------------------------------------------------
   void writeStartBlock(ResizeBitStream* stream) override;
   bool readStartBlock(BitStream* stream) override;
   Net::Error transmitPacket(BitStream* stream) override;
   void onPeerAlive() override;
   void onProtocolEstablished() override {}
   void onPacketNotify(bool delivered) override;
   void handleDataPacket(BitStream* stream) override;

   // ---- hooks of the connection's life ---------------------------------------
   /// Whether a peer's connect request (or connectLocal) may create this
   /// class: only classes named with IMPLEMENT_REMOTE_CREATION.
   bool canCreateRemotely() const { return allowsRemoteCreation(getClassRep()); }
   virtual void onTimedOut() {}
   virtual void onConnectAttemptTimedOut() {}
   virtual void onDisconnected(const char* reason) {}
   virtual void onRejected(const char* reason) {}
   /// isInitiator: this end asked for the connection.
   virtual void onEstablished(bool isInitiator) {}
   virtual void onAcceptFailed(const char* reason) {}
   /// The class group and its class-table check value, 32 bits each.
   virtual void writeConnectRequest(BitStream* stream);
   /// False with errorText "CHR_INVALID" when they differ from ours.
   virtual bool readConnectRequest(BitStream* stream, const char** errorText);
   virtual void writeConnectAccept(BitStream* stream) {}
   virtual bool readConnectAccept(BitStream* stream, const char** errorText) { return true; }
   /// Joins the list of established connections (and, for a network
   /// connection, the address table).
   virtual void markEstablished();
   void onRemove() override;

   // ---- the packet body -------------------------------------------------------
   virtual SentPacketNote* newSentPacketNote() { return new SentPacketNote; }
   /// Event section, then ghost section.
   virtual void readPacketBody(BitStream* stream);
   virtual void writePacketBody(BitStream* stream, SentPacketNote* note);
   virtual void packetReceived(SentPacketNote* note);
   virtual void packetDropped(SentPacketNote* note);
   /// A received body set the error text: prints it (GameConnection drops the connection).
   virtual void onPacketError(const char* errorText);
   /// Messages 4 and 5 are the download's; 0 to 3 the ghosting's. All but 1
   /// need an end that receives ghosts; elsewhere they are "Invalid packet.".
   virtual void handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount);
   /// A download step ended: queued ghost-always objects load on.
   virtual void fileDownloadSegmentComplete();

   // ---- sending and time-outs -------------------------------------------------
   /// Writes and sends one data packet unless the window is full.
   void sendNextPacket();
   /// Past the packet's room (its read size): the section writers add no
   /// further entry. The entry that crosses the line is still written whole.
   static bool isPacketFull(BitStream* stream) { return stream->getBitPosition() > S32(stream->getStreamSize() * 8); }
   /// True when a network connection's peer stopped answering (pings sent meanwhile).
   bool checkTimeout(U32 now);
   /// Sets the maximum rate (102 ms, 100000 bytes), marked for sending when it changed.
   void checkMaxRate();
   /// Sends a disconnect packet to a network connection's peer (the caller deletes).
   void disconnect(const char* reason);
   /// Makes this object (the client end) and a new object of its class the
   /// two ends of a local pair; "" or the error text (this object and the
   /// new one are deleted on failure).
   const char* connectLocal();

   // ---- state -------------------------------------------------------------------
   U32 getTypeFlags() const { return mTypeFlags; }
   void setTypeFlag(U32 flag) { mTypeFlags |= flag; }
   void clearTypeFlag(U32 flag) { mTypeFlags &= ~flag; }
   bool isConnectionToServer() const { return (mTypeFlags & ConnectionToServer) != 0; }
   bool isNetworkConnection() const { return (mTypeFlags & NetworkConnection) != 0; }
   /// Made by connectLocal (whether or not the other end still exists).
   bool isLocalPairEnd() const { return mLocalPairEnd; }
   NetConnection* getRemoteConnection() const { return mRemoteConnection; }
   /// A local pair's other end or a network peer: the connection sends packets.
   bool hasPeer() const { return getRemoteConnection() || isNetworkConnection(); }
   bool isEstablished() const { return mEstablished; }

   const NetAddress& getNetAddress() const { return mNetAddress; }
   void setNetAddress(const NetAddress& address) { mNetAddress = address; }
   U32 getHandshakeSequence() const { return mHandshakeSequence; }
   void setHandshakeSequence(U32 sequence) { mHandshakeSequence = sequence; }
   const U32* getConnectDigest() const { return mConnectDigest; }
   void setConnectDigest(const U32 digest[4]);
   U32 getNetClassGroup() const { return mNetClassGroup; }

   const NetRate& getCurrentRate() const { return mCurrentRate; }
   const NetRate& getMaxRate() const { return mMaxRate; }
   F32 getPingTime() const { return mPingTime; }
   F32 getPacketLoss() const { return mPacketLoss; }
   void setSimulatedNetParams(F32 packetLoss, U32 pingMs);
   U32 getPingSendCount() const { return mPingSendCount; }
   /// Data packets whose outcome is not known yet.
   U32 getPacketsInFlight() const;

   // Handshake bookkeeping of NetInterface.
   ConnectionState getConnectionState() const { return mConnectionState; }
   void setConnectionState(ConnectionState state) { mConnectionState = state; }
   U32 mConnectSendCount = 0;
   U32 mConnectLastSendTime = 0;

   // ---- the connections of this process -------------------------------------------
   /// Formats the shared error text (at most 255 characters).
   static void setLastError(const char* format, ...) PRINTF_FORMAT(1, 2);
   static const char* getErrorBuffer() { return smErrorBuffer; }
   static void clearLastError() { smErrorBuffer[0] = 0; }
   /// The established network connection of that peer address, or none.
   static NetConnection* findConnection(const NetAddress& address);
   /// The newest established connection; getNext walks the rest.
   static NetConnection* getConnectionList() { return smConnectionList; }
   NetConnection* getNext() const { return mNextConnection; }
   /// This process's connection to its server (set by the game connection).
   static NetConnection* getServerConnection() { return smServerConnection; }
   static void setServerConnection(NetConnection* connection);
   /// The server end of the local pair.
   static NetConnection* getLocalClientConnection() { return smLocalClientConnection; }

   /// Lets peers create connections of this class (checked before any object is made).
   static void allowRemoteCreation(AbstractClassRep* rep);
   static bool allowsRemoteCreation(const AbstractClassRep* rep);
   /// Whether rep is NetConnection's or one derived from it.
   static bool isConnectionClass(const AbstractClassRep* rep);

   // ---- events (netEvent.cpp) --------------------------------------------------------
   /// Queues an event; false (the event released) while sending is off.
   bool postNetEvent(NetEvent* event);
   void setSendingEvents(bool sending) { mSendingEvents = sending; }
   /// Posts a ConnectionMessageEvent.
   void sendConnectionMessage(U32 message, U32 sequence = 0, U32 ghostCount = 0);
   void writeEvents(BitStream* stream, SentPacketNote* note);
   void readEvents(BitStream* stream);
   void eventsReceived(SentPacketNote* note);
   void eventsDropped(SentPacketNote* note);
   /// Every queued and unconfirmed event is told it was delivered and released.
   void clearEventQueues();
   void writeEventStartBlock(ResizeBitStream* stream);
   bool readEventStartBlock(BitStream* stream);
   U32 getNextSendEventSeq() const { return mNextSendEventSeq; }
   U32 getNextRecvEventSeq() const { return mNextRecvEventSeq; }
   S32 getLastAckedEventSeq() const { return mLastAckedEventSeq; }
   /// Received ordered events waiting for an earlier one.
   U32 getWaitingEventCount() const;

   // ---- tagged strings (connectionStringTable.cpp) ------------------------------------
   /// On: the connection gets its string table.
   void setTranslatesStrings(bool on);
   ConnectionStringTable* getStringTable() const { return mStringTable; }
   /// Makes the peer know a tagged text ("\x01" and the id) before it is sent.
   void validateSendString(const char* text);
   /// The slot of a local id; 0 when none.
   U32 getNetSendId(U32 id) const;
   /// The local id of the peer's slot; 0 when unknown.
   U32 translateRemoteStringId(U32 slot) const;
   /// One text as its 2-bit kind and value.
   void packString(BitStream* stream, const char* text);
   /// Reads what packString wrote into buffer (UnpackBufferSize characters).
   void unpackString(BitStream* stream, char* buffer);
   /// A tagged-string id as its slot (once the peer has it) or its text.
   void packNetStringHandle(BitStream* stream, U32 id);
   /// The id packNetStringHandle sent, with a reference the caller owns; 0 for none.
   U32 unpackNetStringHandle(BitStream* stream);

   // ---- file download (fileDownload.cpp) ---------------------------------------------
   /// Names the client still has to fetch, front first.
   std::vector<std::string>& getMissingFiles() { return mMissingFiles; }
   U32 getFilesDownloaded() const { return mFilesDownloaded; }
   void setFilesDownloaded(U32 count) { mFilesDownloaded = count; }
   void sendNextFileDownloadRequest();
   /// A chunk of the file being downloaded (length 0: the server has no such file).
   void chunkReceived(const U8* data, U32 length);
   /// Server: starts sending name; false when it cannot (none: the request ends).
   bool startSendingFile(const char* name);
   void sendFileChunk();
   /// Where a download of name is saved ("downloads/<server>/<name>").
   void getDownloadPath(const char* name, char* buffer, U32 size) const;

   // ---- ghosts (netGhost.cpp) ------------------------------------------------------
   static constexpr U32 MaxGhostCount = 4096;
   /// Width of a ghost index in events and start blocks.
   static constexpr U32 GhostIdBitSize = 12;
   /// Width of the index-width field of a ghost section.
   static constexpr U32 GhostIndexBitSize = 4;
   static constexpr U32 GhostLookupTableSize = 4096;

   /// On: the server-side ghost tables are made (once).
   void setSendsGhosts(bool on);
   /// On: the client-side ghost slots are made (once).
   void setReceivesGhosts(bool on);
   bool sendsGhosts() const { return mGhostArray != nullptr; }
   bool receivesGhosts() const { return mLocalGhosts != nullptr; }
   bool isGhosting() const { return mGhosting; }
   bool isScoping() const { return mScoping; }
   U32 getGhostingSequence() const { return mGhostingSequence; }
   S32 getGhostsActive() const { return mGhostsActive; }
   void ghostWritePacket(BitStream* stream, SentPacketNote* note);
   void ghostReadPacket(BitStream* stream);
   void ghostPacketReceived(SentPacketNote* note);
   void ghostPacketDropped(SentPacketNote* note);

   /// The object whose onCameraScopeQuery runs before each packet.
   void setScopeObject(NetObject* object) { mScopeObject = object; }
   NetObject* getScopeObject() const { return mScopeObject; }
   /// Marks a server object in scope for the packet being written, making
   /// its ghost record when new (silently not ghosted when all are in use).
   void objectInScope(NetObject* object);
   /// objectInScope, and the object stays in scope on this connection.
   void objectLocalScopeAlways(NetObject* object);
   void objectLocalClearAlways(NetObject* object);
   /// The client's ghost of the record must go; the record lives until the
   /// delete is delivered.
   void detachObject(GhostRecord* record);

   /// Server: starts a ghosting period (the ghost-always objects are sent first).
   void activateGhosting();
   /// Server: ends the period; every ghost is deleted on the client.
   void resetGhosting();
   /// Handles every packet in flight as received, then frees every record.
   void clearGhostRecords();
   /// Client: a received ghost-always object (queued, then registered in order).
   void setGhostAlwaysObject(NetObject* object, U32 index);
   void loadNextGhostAlwaysObject(bool hadNewFiles);
   /// Ghost part of a demo start block.
   void ghostWriteStartBlock(ResizeBitStream* stream);
   bool ghostReadStartBlock(BitStream* stream);

   /// Transitional helper: ghosting on at both ends of a local pair and
   /// object kept in scope here.
   void ghostObject(NetObject* object);
   /// The client ghost of index, or none (also above 4095).
   NetObject* resolveGhost(U32 index) const;
   /// Server end: the ghost index the client knows the object by (-1 while
   /// its creation or delete is in flight); elsewhere the object's netIndex.
   S32 getGhostIndex(NetObject* object) const;
   /// The local pair's copy of one of our ghosted objects, or none.
   NetObject* getGhostOnPeer(NetObject* object) const;
   /// The server object of one of our ghost indices, or none.
   NetObject* resolveGhostedObject(U32 index) const;
   /// Server end: the record of ghost index (record i has index i); none without tables.
   GhostRecord* getGhostRecord(U32 index) const;
   /// Records with pending bits: [0, idle), without: [idle, free), free after.
   U32 getIdleRegionStart() const { return mIdleRegionStart; }
   U32 getFreeRegionStart() const { return mFreeRegionStart; }
   /// Set while a queued ghost-always object registers or a data block preloads.
   static bool filesWereDownloaded() { return smFilesWereDownloaded; }
   static void setFilesWereDownloaded(bool on) { smFilesWereDownloaded = on; }
   /// A queued object failed to load (error text set or "Invalid packet."):
   /// after new files, a download step starts and true is returned (the load
   /// resumes when it ends); otherwise the error of the previous attempt
   /// stays and the connection fails.
   bool handleLoadFailure(bool hadNewFiles);

   // Region moves: every record's arrayIndex stays its position.
   void ghostMoveToUpdating(GhostRecord* record);
   void ghostMoveToIdle(GhostRecord* record);
   void ghostMoveIdleToFree(GhostRecord* record);
   GhostRecord* ghostTakeFree();
   void freeGhostRecord(GhostRecord* record);

   static void consoleInit();
   DECLARE_CONOBJECT(NetConnection);

private:
   friend class NetInterface;

   /// A packet that simulatedPing holds back.
   class NetDelayEvent;

   /// Copies a local pair's packet and reads it, or queues it while a packet is being read.
   void deliverLocalPacket(const U8* data, U32 size);
   void readRates(BitStream* stream);
   void writeRates(BitStream* stream, SentPacketNote* note);
   void enterAddressTable();
   void leaveAddressTable();
   void leaveConnectionList();
   /// Forgets every packet in flight, telling the sections they were lost.
   void dropPacketsInFlight();
   void freeNotes();
   /// A cleared note, reused when one is spare.
   SentPacketNote* takeNote();
   void recycleNote(SentPacketNote* note);
   void releaseWaitingEvents();
   void freeDownload();
   /// Message 5: the size of the file the server starts sending.
   void beginDownload(U32 size);
   /// Message 4: the server is done with the last request.
   void requestAnswered();
   /// The whole file arrived: writes it and asks for the next.
   void saveDownload();
   /// Deletes every ghost and frees the ghost tables.
   void freeGhosts();
   /// Where a note of seq goes in a list of ascending seq: the link to
   /// change. The walk starts behind after (the note placed before, still
   /// in the list) when seq lies past it: a packet's notes come ascending.
   static NetEventNote** findSeqPlace(NetEventNote** head, NetEventNote* after, S32 seq);

   // Links of the established list and the address table.
   NetConnection* mNextConnection = nullptr;
   NetConnection* mPrevConnection = nullptr;
   NetConnection* mNextInAddressTable = nullptr;
   bool mEstablished = false;
   bool mInAddressTable = false;

   U32 mTypeFlags = 0;
   U32 mNetClassGroup = 0;
   F32 mPingTime = 0;
   F32 mPacketLoss = 0;
   U32 mSimulatedPing = 0;
   F32 mSimulatedPacketLoss = 0;
   U32 mHandshakeSequence = 0;
   U32 mConnectDigest[4] = {};
   NetRate mCurrentRate;
   NetRate mMaxRate;
   SimObjectPtr<NetConnection> mRemoteConnection;
   bool mLocalPairEnd = false;
   NetAddress mNetAddress = {};
   U32 mPingSendCount = 0;
   U32 mPingRetryCount = DefaultPingRetryCount;
   U32 mLastPingSendTime = 0;
   ConnectionState mConnectionState = Idle;
   SentPacketNote* mNotifyHead = nullptr;
   SentPacketNote* mNotifyTail = nullptr;
   /// Notes of packets whose outcome is known, kept for the next packets.
   SentPacketNote* mSpareNotes = nullptr;

   // Local delivery.
   std::vector<U8> mLocalReceiveBuffer;
   std::vector<std::vector<U8>> mDeferredLocalPackets;
   bool mReadingLocalPacket = false;

   // Events.
   NetEventNote* mSendEventQueueHead = nullptr;
   NetEventNote* mSendEventQueueTail = nullptr;
   NetEventNote* mUnorderedSendEventQueueHead = nullptr;
   NetEventNote* mUnorderedSendEventQueueTail = nullptr;
   NetEventNote* mWaitSeqEvents = nullptr;
   NetEventNote* mNotifyEventList = nullptr;
   bool mSendingEvents = true;
   U32 mNextSendEventSeq = 0;
   U32 mNextRecvEventSeq = 0;
   S32 mLastAckedEventSeq = -1;

   // Strings.
   bool mTranslatesStrings = false;
   ConnectionStringTable* mStringTable = nullptr;

   // File download.
   std::vector<std::string> mMissingFiles;
   Stream* mUploadStream = nullptr;
   U8* mDownloadBuffer = nullptr;
   U32 mFileSize = 0;
   U32 mFileBytesDone = 0;
   U32 mFilesDownloaded = 0;
   /// The last request is not answered yet, and how many of its names
   /// the server has not answered one by one.
   bool mDownloadRequestOutstanding = false;
   U32 mUnansweredRequestNames = 0;

   // Ghosts: server side.
   GhostRecord** mGhostArray = nullptr;
   GhostRecord* mGhostRecords = nullptr;
   GhostRecord** mGhostLookupTable = nullptr;
   U32 mIdleRegionStart = 0;
   U32 mFreeRegionStart = 0;
   SimObjectPtr<NetObject> mScopeObject;
   bool mGhosting = false;
   bool mScoping = false;
   U32 mGhostingSequence = 0;
   // Ghosts: client side.
   SimObjectPtr<NetObject>* mLocalGhosts = nullptr;
   S32 mGhostsActive = 0;
   struct GhostAlwaysEntry
   {
      NetObject* object;
      U32 index;
   };
   std::vector<GhostAlwaysEntry> mGhostAlwaysQueue;
   char mLastFileErrorBuffer[ErrorTextSize] = {};
   static bool smFilesWereDownloaded;

   void unlinkGhostRecord(GhostRecord* record);
   void deleteLocalGhosts();
   void freeGhostAlwaysQueue();

   static NetConnection* smConnectionList;
   static NetConnection* smAddressTable[AddressTableSize];
   static char smErrorBuffer[ErrorTextSize];
   // Cleared by onRemove of their connection.
   static NetConnection* smServerConnection;
   static NetConnection* smLocalClientConnection;
};

/// In a connection class's source file: lets peers create it (a connect
/// request naming it, or connectLocal).
#define IMPLEMENT_REMOTE_CREATION(className)                                                                          \
   [[maybe_unused]] static const bool gRemoteCreation##className =                                                     \
      (NetConnection::allowRemoteCreation(&className::dynClassRep), true)

/// Parses "\x01<number>"; 0 when text is not a tagged string.
U32 parseTaggedString(const char* text);
/// Whether text is a decimal integer that prints back identically with "%d".
bool isIntegerText(const char* text, S32* value);
