// Pieces of the socket layer shared by its source files.
#pragma once

#include "net/net.h"

namespace NetText
{
/// The parts of an IP address text "[ip:]host[:port]".
struct HostAndPort
{
   /// The text after an "ip:" prefix.
   const char* rest;
   char host[Net::AddressTextSize];
   U16 port;
};

/// True when text begins with "ipx:" (any case).
bool isIPXText(const char* text);
/// Splits an IP address text; false when what follows the prefix is 256
/// characters or more. Without a port, Net::DefaultPort.
bool splitHostAndPort(const char* text, HostAndPort& out);
/// True for the host "broadcast" (any case).
bool isBroadcastHost(const char* host);
/// A strict dotted IPv4 address into its four bytes.
bool parseDottedAddress(const char* host, U8 (&bytes)[4]);

/// The host lookup NetStringToAddress uses for names (NetLookupHost).
typedef bool (*HostLookup)(const char* host, U8 (&address)[4]);
/// NetStringToAddress with the lookup given.
bool parseAddress(const char* text, NetAddress& address, HostLookup lookup);
/// NetAddressToString; with ipxText an IPX address is written as
/// "IPX:nnnnnnnn:nnnnnnnnnnnn:port" (the Windows form), else as nothing.
void formatAddress(const NetAddress& address, char* text, U32 size, bool ipxText);
} // namespace NetText

// What every platform's socket layer shares (net/netLayer.cpp).
namespace NetLayer
{
/// A journal is being played back: sockets are not touched.
bool journalPlaying();
/// Writes a socket result to the journal while one is recorded; answers value.
S32 journalResult(S32 value);
/// The recorded result during playback; failure when the journal has none.
S32 journalReplay(S32 failure);
void postEvent(const Event& event);
void postNotify(ConnectedNotifyEvent::State state, S32 tag);
/// Posts the bytes as as many receive records as their size field allows.
void postReceived(S32 tag, const U8* data, U32 length);
/// Posts a datagram as a packet-receive record, unless it is empty, one of
/// the program's own broadcasts (from 127.0.0.1 at ownPort) or longer than a
/// record carries (a warning).
void postDatagram(const NetAddress& source, const U8* data, U32 length, S32 ownPort);

/// Closes a datagram socket (when open) and marks it closed (-1).
void closeDatagramSocket(S32& fd);
/// How a platform starts a TCP connect once the socket is open (non-blocking):
/// to a dotted address, or by looking the host name up. Each answers false
/// when it failed (it printed why); the shared code then closes the socket.
struct ConnectStarts
{
   bool (*toAddress)(S32 fd, const NetAddress& address, const NetText::HostAndPort& parts);
   bool (*byName)(S32 fd, const NetText::HostAndPort& parts);
};
/// NetOpenConnectTo on every platform: the refused texts, the journal, the socket, then the platform's start.
S32 openConnectSocket(const char* addressText, const ConnectStarts& starts);
/// NetOpenListenPort on every platform: the journal, the socket, its bind and
/// listen (each failure an error, the socket closed, -1), non-blocking, then
/// the platform's own record of the listener.
S32 openListenSocket(U16 port, void (*listening)(S32 fd, U16 port));

/// Gives a bound datagram socket (error: the bind's result) its buffers,
/// broadcast and non-blocking mode and reports the outcome ("%s initialized
/// on port %d" or "Unable to initialize %s - error %d"); a socket that
/// failed a step is closed.
void finishDatagramSocket(S32& fd, Net::Error error, const char* kind, S32 port);
} // namespace NetLayer
