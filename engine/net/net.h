// The network folder: the socket layer (this header), and above it the
// connections between the server side and the client side.
//
// The connection layer, bottom up (each header names its own rules):
// - net/connectionProtocol.h: packet numbering, the header, acknowledgements
//   and delivery notification.
// - net/netConnection.h: one end of a connection: one packet per frame with
//   its body sections (game data, events, ghosts), rates, pings and time-outs,
//   the local pair (connectLocal) and simulated loss and latency.
// - net/netEvent.h: messages with three delivery guarantees.
// - net/netInterface.h: datagrams to connections, the challenge and connect
//   handshake, and each frame's packet sending and time-outs.
// - net/connectionStringTable.h, net/fileDownload.h, net/netObject.h:
//   tagged strings by slot, file download, and ghosted objects.
// The net folder reaches the game only through the tables the game fills
// (game/gameServices.h: installNetworkServices) and platform/ headers.
//
// How a packet is read, and refused. Datagrams are outside input; they are
// read bit by bit from a BitStream (core/bitStream.h), which never reads
// past the packet's end: a read there fails, sets the stream's error flag
// and gives nothing (integers read as 0).
// - NetInterface::processPacket: an odd first byte goes to the connection
//   of its source address (none: dropped); an even one is a handshake or
//   info packet, whose handler drops it unanswered when it is short or its
//   values fail their checks, or rejects the connect request with a reason.
// - ConnectionProtocol::receivePacket: a header with the wrong attempt bit,
//   too many acknowledgement bytes, an unknown type, a sequence too far
//   ahead or an acknowledgement of a packet never sent drops the packet
//   silently; a new data packet's body is read next.
// - The body (NetConnection::handleDataPacket): the rates, then each
//   section in turn (game data, events, ghosts). The refusal has two parts:
//   a reader that finds a value out of range, a class or an event that must
//   not come from that side, or the stream's error flag set by its reads,
//   calls NetConnection::setLastError with the reason ("Invalid packet."
//   unless it knows better) and returns; each section looks at that shared
//   text after every entry and stops reading. No value is used before it is
//   checked (every unpackUpdate, unpackData and event unpack checks what it
//   read; each is a fuzz target).
// - After the body, a set text goes to onPacketError: the game's
//   connection (GameConnection) then calls the script callback
//   "onConnectionError" with it on the client's end, or disconnects with
//   "Packet Error." on the server's, and is deleted either way.
//
// The socket layer: the datagram sockets of the game's connections, polled
// TCP sockets for scripts, and the text form of network addresses.
//
// Concepts:
// - NetAddress (platform/event.h) is the 16-byte address that event records
//   and journals carry: type 0 IP or 1 IPX, 4 network bytes (the IPv4 address
//   in dotted order), 6 IPX node bytes, the port in host byte order.
// - Datagrams: one UDP socket, and an IPX socket where the system still has
//   IPX, both opened on one port by NetOpenPort.
// - TCP sockets are named by their descriptor, the socket's tag in events and
//   scripts. Each is polled in one state: connecting, resolving its host name
//   (on the resolver thread, net/netAsync.h), listening or connected.
// - NetProcess, once per main-loop pass, reads every waiting datagram and
//   services every TCP socket, posting what happened as event records to the
//   application object: packet receive (2), connected receive (7), accept (8)
//   and notify (9). A socket that fails or is closed by its peer is announced
//   once by a notify record and dropped.
// - While a journal is recorded, the results of TCP opens and sends are
//   written to it; while one is played back they are taken from it and no
//   socket is touched.
//
// Rules: main thread only. Every socket is non-blocking; only a TCP send waits
// (at most 10 s) for room. Failures are result codes and console messages.
#pragma once

#include "platform/event.h"
#include "platform/types.h"

namespace Net
{
/// Result codes of the socket operations (1 and 2 are not produced).
enum Error : S32
{
   NoError = 0,
   WouldBlock = 3,   ///< the system reported EAGAIN
   NotASocket = 4,   ///< the descriptor is -1
   UnknownError = 5, ///< any other failure
};

/// Address types of NetAddress.
enum AddressType : S32
{
   IPAddress = 0,
   IPXAddress = 1,
};

/// The port an address text gets when it names none.
constexpr U16 DefaultPort = 28000;
/// The most one datagram or TCP read takes.
constexpr U32 MaxReadSize = 100000;
/// Buffer size of NetAddressToString, and the limit of address texts.
constexpr U32 AddressTextSize = 256;
/// Socket buffer sizes of the datagram sockets.
constexpr S32 DatagramBufferSize = 32768;
/// How long a TCP send waits for room.
constexpr S32 SendWaitMs = 10000;
/// Backlog of listening TCP sockets.
constexpr S32 ListenBacklog = 4;
/// Whether NetAddressToString writes IPX addresses (the Windows program
/// does; the Linux one writes nothing for them).
#if defined(_WIN32)
constexpr bool IPXAddressText = true;
#else
constexpr bool IPXAddressText = false;
#endif

// ---- thin socket operations (descriptor in, result code out) --------------
/// A new TCP socket's descriptor, or -1.
S32 openSocket();
Error closeSocket(S32 fd);
/// Starts a connect to an IP address; EINPROGRESS counts as WouldBlock.
Error connect(S32 fd, const NetAddress& address);
Error listen(S32 fd, S32 backlog);
/// The accepted descriptor (-1 when none waits) and its peer's address.
S32 accept(S32 fd, NetAddress* peer);
Error setBroadcast(S32 fd, bool broadcast);
Error setBufferSize(S32 fd, S32 size);
Error setBlocking(S32 fd, bool blocking);
/// Sends all length bytes or fails.
Error send(S32 fd, const U8* data, U32 length);
Error recv(S32 fd, U8* buffer, U32 size, U32& bytesRead);
/// Waits up to timeoutMs for the socket to take data (write) or have data (read).
Error waitForEvent(S32 fd, bool write, S32 timeoutMs);
/// Binds to an IPv4 address (0.0.0.0: any) and port.
Error bind(S32 fd, const NetAddress& address);
/// The system's text for the last socket failure.
const char* lastErrorText();
} // namespace Net

/// Starts the name resolver; true. (The game routes the records NetProcess
/// posts: see installNetworkServices.)
bool NetInit();
/// Drops every TCP socket, closes the datagram sockets, stops the resolver.
void NetShutdown();
/// (Re)opens the datagram sockets on port; true when one of them opened.
bool NetOpenPort(S32 port);
/// Sends a datagram; NoError without sending during journal playback.
Net::Error NetSendTo(const NetAddress& address, const U8* data, U32 length);
/// The socket service of one main-loop pass (see the concepts above).
void NetProcess();

/// Parses "ipx:..." and "[ip:]host[:port]" (host a dotted address, a name
/// resolved at once, or "broadcast"); false when the text names no address.
bool NetStringToAddress(const char* text, NetAddress& address);
/// "IP:%s:%d", or "IP:Broadcast:%d" for 255.255.255.255; for IPX see
/// Net::IPXAddressText.
void NetAddressToString(const NetAddress& address, char* text, U32 size = Net::AddressTextSize);
/// Same type, network number and port, and for non-IP addresses the same node.
bool NetCompareAddresses(const NetAddress& a, const NetAddress& b);

/// Binds fd to port on "$Pref::Net::BindAddress", or any address.
Net::Error NetBindAddress(S32 fd, S32 port);

/// A listening TCP socket's tag, or -1.
S32 NetOpenListenPort(U16 port);
/// Starts a TCP connect to "[ip:]host[:port]"; the tag, or -1 (also for "ipx:"
/// texts and the host "broadcast"). The outcome arrives as notify records.
S32 NetOpenConnectTo(const char* addressText);
/// Waits up to 10 s for room, then sends all bytes.
Net::Error NetSendToSocket(S32 tag, const U8* data, U32 length);
/// Forgets the socket and closes it (nothing during journal playback).
void NetCloseSocket(S32 tag);

// The names the script TCP object uses for the same operations.
inline S32 NetListen(U16 port) { return NetOpenListenPort(port); }
inline S32 NetConnect(const char* addressText) { return NetOpenConnectTo(addressText); }
inline Net::Error NetSend(S32 tag, const U8* data, U32 length) { return NetSendToSocket(tag, data, length); }
