// The connection layer as far as remote commands and the network test
// objects need it: events, connections with their tagged-string tables, and
// ghosted objects.
//
// Concepts:
// - A NetEvent is a message object that crosses a connection: its class is
//   a registered network event class, so the receiver rebuilds it from its
//   class id, reads it (unpack) and runs it (process). Each event class says
//   which way it may travel; a receiver refuses the wrong way, a class id it
//   does not know and a body that does not read back as an invalid packet.
// - A NetConnection here is one end of an in-process pair (connectPair):
//   events posted on one end are packed at once and delivered to the other
//   end when the frame sends packets (sendPackets). The client's end is the
//   connection to the server.
// - Tagged strings travel as small per-connection numbers (5 bits): before
//   a tagged argument is sent, checkString makes the peer learn the text
//   under the next free number; the peer keeps number -> its own tag.
// - A NetObject is ghosted: ghostObject sends a full update to the peer,
//   which makes its copy from the class id; later changes marked with
//   setMaskBits go out with the next sendPackets.
//
// Rules: main thread only. The real packet protocol (acknowledgements,
// resends, rates, UDP) is not here; this layer delivers in order, at once.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/consoleObject.h"
#include "core/bitStream.h"
#include "sim/simObject.h"

class NetConnection;

class NetEvent : public ConsoleObject
{
public:
   enum GuaranteeType
   {
      GuaranteedOrdered = 0,
      Guaranteed = 1,
      Unguaranteed = 2,
   };

   S32 mGuaranteeType = GuaranteedOrdered;
   /// Id of the connection that posted the event (-1 before posting).
   S32 mSourceId = -1;

   void incRef() { mRefCount++; }
   /// Deletes the event when the last reference goes.
   void decRef();

   virtual void pack(NetConnection* connection, BitStream* stream) = 0;
   virtual void write(NetConnection* connection, BitStream* stream) { pack(connection, stream); }
   /// A body that cannot be read sets the stream's error flag.
   virtual void unpack(NetConnection* connection, BitStream* stream) = 0;
   virtual void process(NetConnection* connection) = 0;

private:
   U32 mRefCount = 0;
};

class NetObject : public SimObject
{
   typedef SimObject Parent;

public:
   enum NetFlags : U32
   {
      Ghostable = 1 << 0,
      ScopeAlways = 1 << 1,
   };

   U32 mNetFlags = 0;

   /// Marks state to send with the next update.
   void setMaskBits(U32 bits) { mDirtyMaskBits |= bits; }
   U32 getDirtyMaskBits() const { return mDirtyMaskBits; }
   void clearMaskBits() { mDirtyMaskBits = 0; }

   /// Writes the state named by mask; answers the bits still to send.
   virtual U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) { return 0; }
   virtual void unpackUpdate(NetConnection* connection, BitStream* stream) {}

   DECLARE_CONOBJECT(NetObject);

private:
   U32 mDirtyMaskBits = 0;
};

class NetConnection : public SimObject
{
   typedef SimObject Parent;

public:
   /// Per-connection tagged-string numbers travel in this many bits.
   static constexpr U32 StringIdBits = 5;
   static constexpr U32 StringTableSize = 1 << StringIdBits;
   /// The largest packet one delivery carries.
   static constexpr U32 MaxPacketSize = 4096;

   NetConnection();
   ~NetConnection() override;

   bool isConnectionToServer() const { return mConnectionToServer; }
   NetConnection* getPeer() const { return mPeer; }

   /// Joins client (the connection to the server) and server as the two ends.
   static void connectPair(NetConnection* client, NetConnection* server);
   /// Leaves the pair; undelivered events are dropped.
   void disconnect();

   /// Packs and queues the event for the peer (released at once without
   /// one); guaranteed ordered events take the next sequence number.
   bool postNetEvent(NetEvent* event);
   U32 getNextEventSequence() const { return mNextEventSequence; }
   /// Delivers the queued events and the ghost updates to the peer.
   void sendPackets();
   /// sendPackets on every connection.
   static void sendAllPackets();
   /// sendPackets on the connections of one side: the connection to the
   /// server (client side) or the server's connections to its clients.
   static void sendSidePackets(bool connectionsToServer);
   /// Fills the frame's packet steps (game/gameServices.h) with sendSidePackets.
   static void installFrameServices();

   /// Makes the peer know the string of a tagged argument ("\x01" and the tag).
   void checkString(const char* taggedArgument);
   /// The connection's number for a local tag; 0 when it has none.
   U32 getNetSendId(U32 tag) const;
   /// The local tag the peer's number stands for; 0 when unknown.
   U32 translateRemoteStringId(U32 number) const;

   /// One argument text as its 2-bit kind and body.
   void packString(BitStream* stream, const char* text);
   /// Reads what packString wrote into buffer (1024 bytes).
   void unpackString(BitStream* stream, char* buffer);

   /// Reads one event record and runs it; false (after "Invalid Packet.")
   /// when the class is unknown, goes the wrong way, or its body is damaged.
   bool readEvent(BitStream* stream);
   /// Writes one event record: its class id, then its body.
   void writeEvent(NetEvent* event, BitStream* stream);

   /// Sends a full update of object to the peer, which makes its copy.
   void ghostObject(NetObject* object);
   /// The peer's copy of one of our ghosted objects, or none.
   NetObject* getGhostOnPeer(NetObject* object) const;

   static NetConnection* getConnectionToServer() { return smConnectionToServer; }

   DECLARE_CONOBJECT(NetConnection);

private:
   void deliver(const std::vector<U8>& packet);
   void receiveString(U32 number, const char* text);
   void sendGhostUpdate(U32 index, bool initial);
   bool receiveGhostUpdate(BitStream* stream);
   void deleteGhosts();
   void forgetStrings();

   bool mConnectionToServer = false;
   NetConnection* mPeer = nullptr;
   U32 mNextEventSequence = 0;
   std::vector<std::vector<U8>> mOutgoing;
   /// Our tags by number, and the number we gave each tag.
   U32 mSentTags[StringTableSize] = {};
   std::map<U32, U32> mSendIds;
   /// When each number was last used (0: never); number 0 is never handed
   /// out, it stands for a string the peer was never sent.
   U64 mSentUse[StringTableSize] = {};
   U64 mUseClock = 0;
   /// Local tags (each holding one reference) of the peer's numbers.
   U32 mReceivedTags[StringTableSize] = {};
   /// Our ghosted objects; the peer's copy of entry i is its mGhosts[i].
   std::vector<SimObjectPtr<NetObject>> mGhostedObjects;
   /// The copies of the peer's ghosted objects (registered; deleted with the connection).
   std::vector<SimObjectPtr<NetObject>> mGhosts;

   static NetConnection* smConnectionToServer;
};

/// Parses "\x01<number>"; 0 when text is not a tagged argument.
U32 parseTaggedArgument(const char* text);
/// Whether text is a decimal integer that prints back identically with "%d".
bool isIntegerText(const char* text, S32* value);
