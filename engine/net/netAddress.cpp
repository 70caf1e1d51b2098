// Address texts and NetAddress records.
#include "net/netAsync.h"
#include "net/netInternal.h"
#include "platform/platform.h"

namespace
{
// Turns address texts into NetAddress records and back, and compares records. Parsing tries the
// cheap forms first: IPX, then the broadcast name, then a dotted address, and only then the host
// lookup its caller passed in. NetStringToAddress and NetAddressToString are thin wrappers that
// supply the program's lookup and IPX setting to the NetText functions. Nothing is kept between
// calls; results go into the caller's record or buffer, and a failed parse may leave the record
// partly filled.
const char IPXPrefix[] = "ipx:";
const char IPPrefix[] = "ip:";
const char BroadcastName[] = "broadcast";

// Ignores case and whatever follows the prefix; a text shorter than the prefix does not match.
bool hasPrefix(const char* text, const char* prefix) { return dStrncasecmp(text, prefix, dStrlen(prefix)) == 0; }

void clearAddress(NetAddress& address, S32 type)
{
   // Zeroing everything gives the fields a form does not use, such as the node bytes of an IP
   // address, a defined value.
   dMemset(&address, 0, sizeof(address));
   address.type = type;
}

/// The IPX forms after "ipx:": "broadcast[:port]" or "nnnnnnnn:nnnnnnnnnnnn[:port]".
bool parseIPXAddress(const char* rest, NetAddress& address)
{
   // These defaults, network 0 and node all 0xFF, are already the complete result for "broadcast";
   // the numeric form overwrites them.
   clearAddress(address, Net::IPXAddress);
   dMemset(address.nodeNum, 0xFF, sizeof(address.nodeNum));
   address.port = Net::DefaultPort;
   const U32 broadcastLength = dStrlen(BroadcastName);
   if (dStrncasecmp(rest, BroadcastName, broadcastLength) == 0)
   {
      const char* tail = rest + broadcastLength;
      if (*tail == 0)
         return true;
      // Rejects longer words that merely start with the name, such as "broadcasting".
      if (*tail != ':')
         return false;
      address.port = U16(dAtoi(tail + 1));
      return true;
   }

   S32 v[11];
   const S32 count = dSscanf(rest, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                             &v[6], &v[7], &v[8], &v[9], &v[10]);
   // Ten fields are 4 network and 6 node bytes, an eleventh is the port; with ten, the default
   // port stays. A network part of "0000000A" gives the bytes 0, 0, 0 and 10.
   if (count != 10 && count != 11)
      return false;
   for (U32 i = 0; i < 4; i++)
      address.netNum[i] = U8(v[i]);
   for (U32 i = 0; i < 6; i++)
      address.nodeNum[i] = U8(v[4 + i]);
   if (count == 11)
      address.port = U16(v[10]);
   return true;
}
} // namespace

namespace NetText
{
bool isIPXText(const char* text) { return text && hasPrefix(text, IPXPrefix); }

// The text must not be null. "ip:play:5000" gives rest "play:5000", host "play" and port 5000;
// plain "play" gets DefaultPort.
bool splitHostAndPort(const char* text, HostAndPort& out)
{
   out.rest = hasPrefix(text, IPPrefix) ? text + dStrlen(IPPrefix) : text;
   const U32 length = dStrlen(out.rest);
   // Refused rather than cut short, since a truncated name could be a different host.
   if (length >= Net::AddressTextSize)
      return false;
   dStrcpyBounded(out.host, sizeof(out.host), out.rest);
   out.port = Net::DefaultPort;
   char* colon = dStrchr(out.host, ':');
   if (colon)
   {
      *colon = 0;
      out.port = U16(dAtoi(colon + 1));
   }
   return true;
}

bool isBroadcastHost(const char* host) { return dStrcasecmp(host, BroadcastName) == 0; }

bool parseDottedAddress(const char* host, U8 (&bytes)[4])
{
   // The system's strict form (inet_pton): four decimal parts of 0-255 split
   // by dots, no leading zeros, nothing else.
   const char* p = host;
   for (U32 part = 0; part < 4; part++)
   {
      if (part > 0 && *p++ != '.')
         return false;
      if (!dIsdigit(*p))
         return false;
      U32 value = 0;
      const char* first = p;
      while (dIsdigit(*p))
      {
         value = value * 10 + U32(*p++ - '0');
         // Tested at each digit, so a long run of digits fails before value can overflow; "256"
         // fails at its third digit.
         if (value > 255)
            return false;
      }
      // A lone "0" is accepted, while "00" and "01" are not.
      if (*first == '0' && p - first > 1)
         return false;
      bytes[part] = U8(value);
   }
   // Text left over after the fourth part makes the address invalid. The bytes are already written
   // by then, so they count only when this returns true.
   return *p == 0;
}
} // namespace NetText

bool NetText::parseAddress(const char* text, NetAddress& address, HostLookup lookup)
{
   if (!text)
      return false;
   if (NetText::isIPXText(text))
      return parseIPXAddress(text + dStrlen(IPXPrefix), address);

   NetText::HostAndPort parts;
   if (!NetText::splitHostAndPort(text, parts))
      return false;
   clearAddress(address, Net::IPAddress);
   address.port = parts.port;
   if (NetText::isBroadcastHost(parts.host))
   {
      dMemset(address.netNum, 0xFF, sizeof(address.netNum));
      return true;
   }
   if (NetText::parseDottedAddress(parts.host, address.netNum))
      return true;
   // Reached only by real names, so broadcast and dotted texts never wait for a resolver. Without
   // a lookup function such names fail.
   return lookup && lookup(parts.host, address.netNum);
}

bool NetStringToAddress(const char* text, NetAddress& address)
{
   return NetText::parseAddress(text, address, NetLookupHost);
}

void NetText::formatAddress(const NetAddress& address, char* text, U32 size, bool ipxText)
{
   if (size == 0)
      return;
   // Leaves an empty string when IPX text is turned off, so the caller never reads an unset
   // buffer.
   text[0] = 0;
   const U8* n = address.netNum;
   if (address.type != Net::IPAddress)
   {
      const U8* node = address.nodeNum;
      if (ipxText)
         dSprintf(text, size, "IPX:%.2X%.2X%.2X%.2X:%.2X%.2X%.2X%.2X%.2X%.2X:%d", n[0], n[1], n[2], n[3], node[0],
                  node[1], node[2], node[3], node[4], node[5], address.port);
      return;
   }
   // This form can be parsed back, because the prefix and the broadcast name are matched without
   // regard to case.
   if (n[0] == 255 && n[1] == 255 && n[2] == 255 && n[3] == 255)
      dSprintf(text, size, "IP:Broadcast:%d", address.port);
   else
      dSprintf(text, size, "IP:%d.%d.%d.%d:%d", n[0], n[1], n[2], n[3], address.port);
}

void NetAddressToString(const NetAddress& address, char* text, U32 size)
{
   NetText::formatAddress(address, text, size, Net::IPXAddressText);
}

bool NetCompareAddresses(const NetAddress& a, const NetAddress& b)
{
   if (a.type != b.type || a.port != b.port || dMemcmp(a.netNum, b.netNum, sizeof(a.netNum)) != 0)
      return false;
   // Node bytes carry no meaning for IP addresses, so differences there are ignored.
   return a.type == Net::IPAddress || dMemcmp(a.nodeNum, b.nodeNum, sizeof(a.nodeNum)) == 0;
}
