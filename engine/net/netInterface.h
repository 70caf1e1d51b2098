// NetInterface: the one object between the UDP socket and the connections.
//
// Concepts:
// - Every datagram arrives here (processPacketReceiveEvent). An odd first
//   byte is a connection packet, handed to the established connection of
//   its source address. An even first byte is a handshake packet: 0 to 22
//   info packets, then the challenge request (26), challenge response (30),
//   connect request (32), reject (34), accept (36) and disconnect (38).
// - The handshake: the client asks for a challenge; the server answers with
//   a digest of (client address, handshake sequence, secret key) and keeps
//   nothing; the client sends it back in its connect request, which proves
//   it receives packets at its address. The server then creates the
//   connection class the request names and accepts or rejects it.
// - Handshake packets are resent every 2500 ms (looked at every 1500 ms);
//   the fifth unanswered one ends the attempt.
// - Each frame processServer sends the server's connections' packets,
//   processClient the client's, and checkTimeouts handles silence.
//
// Rules (things a stranger must not be able to do):
// - The requested class is checked before anything of it is built: it must
//   be a NetConnection class that allows remote creation.
// - The key comes from the system's random source; a handshake sequence
//   starts from a random value drawn once per process and grows with the
//   virtual clock, so a stranger cannot end someone else's connection.
// - Challenge replies are limited per source host and second; so are the
//   "Got Connect Request" lines, a flood's left-out ones counted in one line
//   per host and second ("Got Connect Request: N more from H left out").
// - Main thread only.
#pragma once

#include <vector>

#include "core/dynamicArray.h"
#include "platform/event.h"

class BitStream;
class NetConnection;

/// Admits at most a number of datagrams of one kind per source host (the
/// address without its port, which a sender picks freely) and second. The
/// hosts share a small table by a hash of the address; a host that takes
/// another's slot over starts a new second there. Refusals are counted, so
/// that they can be reported once the host's second is over.
class HostRateLimiter
{
public:
   static constexpr U32 Slots = 256;
   static constexpr U32 WindowMs = 1000;
   /// Told the host (its port is the first datagram's) and the count refused in one of its seconds.
   using LeftOutReport = void (*)(const NetAddress& host, U32 leftOut);

   explicit HostRateLimiter(U32 perSecond) : mPerSecond(perSecond) {}
   /// Whether one more from address fits its host's second at virtual time
   /// now. A second that ended with refusals, on that slot, goes to report first.
   bool admit(const NetAddress& address, U32 now, LeftOutReport report = nullptr);
   /// Gives every second that ended with refusals to report, once.
   void reportEnded(U32 now, LeftOutReport report);

private:
   struct Window
   {
      NetAddress host = {};
      bool used = false;
      U32 start = 0;
      U32 count = 0;
      U32 leftOut = 0;
   };
   Window mWindows[Slots];
   U32 mPerSecond;
};

class NetInterface
{
public:
   enum PacketType : U8
   {
      LastInfoPacket = 22,
      ConnectChallengeRequest = 26,
      ConnectChallengeResponse = 30,
      ConnectRequest = 32,
      ConnectReject = 34,
      ConnectAccept = 36,
      Disconnect = 38,
   };

   static constexpr U32 TimeoutCheckIntervalMs = 1500;
   static constexpr U32 ConnectRetryIntervalMs = 2500;
   /// An attempt ends when a state's packet went out this many times unanswered.
   static constexpr U32 MaxConnectSends = 4;
   static constexpr U32 ConnectKeyWords = 12;
   static constexpr U32 ChallengeRepliesPerSecond = 8;
   static constexpr U32 ConnectRequestLinesPerSecond = 4;
   /// Longest reject or disconnect reason.
   static constexpr U32 ReasonSize = 256;

   NetInterface() = default;
   virtual ~NetInterface() = default;
   NetInterface(const NetInterface&) = delete;
   NetInterface& operator=(const NetInterface&) = delete;

   /// The program's one interface.
   static NetInterface* get();

   /// One received datagram (a packet-receive record).
   virtual void processPacketReceiveEvent(const PacketReceiveEvent* event);
   /// Even first bytes 0 to 22; nothing here.
   virtual void handleInfoPacket(const NetAddress& address, U8 packetType, BitStream* stream) {}
   /// One datagram from address (what processPacketReceiveEvent reads).
   void processPacket(const NetAddress& address, const U8* data, U32 size);

   /// Starts the handshake of a client connection whose address is set.
   void startConnection(NetConnection* connection);
   /// Prints "Issuing Disconnect packet." and tells the peer.
   void sendDisconnectPacket(NetConnection* connection, const char* reason);
   /// Resends and ends handshakes, and ends silent connections (every 1500 ms).
   void checkTimeouts();
   /// Sends the packets of the client's connection to its server.
   void processClient();
   /// Sends the packets of the server's connections to its clients.
   void processServer();

   void setAllowsConnections(bool allow) { mAllowConnections = allow; }
   bool doesAllowConnections() const { return mAllowConnections; }
   /// Forgets a pending connection (called when it goes away).
   void removePendingConnection(NetConnection* connection);
   U32 getPendingConnectionCount() const { return mPendingConnections.size(); }

   /// The digest a client at address must send back with sequence.
   void computeConnectDigest(const NetAddress& address, U32 sequence, U32 digest[4]);
   /// A handshake sequence for a new attempt: the process's random start
   /// plus the virtual clock.
   static U32 newHandshakeSequence();

private:
   void handleChallengeRequest(const NetAddress& address, BitStream* stream);
   void handleChallengeResponse(const NetAddress& address, BitStream* stream);
   void handleConnectRequest(const NetAddress& address, BitStream* stream);
   void handleConnectReject(const NetAddress& address, BitStream* stream);
   void handleConnectAccept(const NetAddress& address, BitStream* stream);
   void handleDisconnect(const NetAddress& address, BitStream* stream);

   void sendChallengeRequest(NetConnection* connection);
   void sendConnectRequest(NetConnection* connection);
   void sendConnectAccept(NetConnection* connection);
   void sendConnectReject(NetConnection* connection, const char* reason);
   /// The pending connection of that address and sequence, or none.
   NetConnection* findPendingConnection(const NetAddress& address, U32 sequence) const;
   /// Sends packets on the established connections that have a peer, one side.
   void sendPackets(bool connectionsToServer);
   void ensureConnectKey();

   DynamicArray<NetConnection*> mPendingConnections;
   U32 mLastTimeoutCheckTime = 0;
   U32 mConnectKey[ConnectKeyWords] = {};
   bool mConnectKeyReady = false;
   bool mAllowConnections = true;
   HostRateLimiter mChallengeReplies{ChallengeRepliesPerSecond};
   HostRateLimiter mConnectRequestLines{ConnectRequestLinesPerSecond};
   /// Ids of the connections of one pass (reused, so a frame allocates nothing).
   std::vector<U32> mIdScratch;
};

/// The MD5 compression of one 64-byte block (16 words) from the standard
/// starting values: the handshake's digest.
void netMD5Block(const U32 block[16], U32 digest[4]);
