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
} // namespace NetText
