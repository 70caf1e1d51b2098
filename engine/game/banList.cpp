/*
 * Holds the ban list and the console functions that drive it. Both ways of adding a ban end in
 * addBanAbsolute, which updates an entry that already has the id, so an id occurs at most once.
 * Time is read through smClock, so a replaced clock governs adding and expiry alike. Running an
 * exported script passes its bans through addBanAbsolute again.
 */
#include "game/banList.h"

#include <algorithm>
#include <cctype>

#include "console/console.h"
#include "core/fileStream.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

S32 (*BanList::smClock)() = Platform::getTime;
BanList gBanList;

namespace
{
constexpr const char* IpPrefix = "ip:";
constexpr U32 IpPrefixLength = 3;

// The end second itself still counts as banned: with bannedUntil 100 the ban holds at 100 and has
// ended at 101.
bool hasEnded(const BanList::Entry& entry, S32 now) { return entry.bannedUntil != 0 && entry.bannedUntil < now; }

/// "ip:host:port" becomes "ip:host:*"; other addresses stay.
void coverEveryPort(char* address)
{
   if (dStrncasecmp(address, IpPrefix, IpPrefixLength) != 0)
      return;
   char* port = dStrchr(address + IpPrefixLength, ':');
   // The star and the terminator behind it must both fit in the buffer, so a colon too near its
   // end is left alone.
   if (port && port + 2 < address + BanList::AddressSize)
   {
      port[1] = '*';
      port[2] = 0;
   }
}

// The cast keeps characters above 127 from reaching tolower as negative values, which it does not
// accept.
char foldCase(char c) { return char(std::tolower(U8(c))); }
} // namespace

void BanList::addBanAbsolute(S32 uniqueId, const char* address, S32 bannedUntil)
{
   // Tested before the search, so an end in the past leaves an existing ban of the same id as it
   // was.
   if (bannedUntil != 0 && bannedUntil < smClock())
      return;
   for (Entry& entry : mEntries)
      if (entry.uniqueId == uniqueId)
      {
         entry.bannedUntil = bannedUntil;
         return;
      }
   Entry entry;
   entry.uniqueId = uniqueId;
   dStrcpyBounded(entry.transportAddress, AddressSize, address ? address : "");
   coverEveryPort(entry.transportAddress);
   entry.bannedUntil = bannedUntil;
   mEntries.push_back(entry);
}

void BanList::addBanRelative(S32 uniqueId, const char* address, S32 seconds)
{
   // With the clock at 1000, 60 gives the end 1060, 0 gives 1000, which still holds during that
   // second, and -5 gives 995, which addBanAbsolute drops.
   addBanAbsolute(uniqueId, address, seconds == -1 ? 0 : smClock() + seconds);
}

void BanList::removeBan(S32 uniqueId)
{
   const auto found = std::find_if(mEntries.begin(), mEntries.end(),
                                   [uniqueId](const Entry& entry) { return entry.uniqueId == uniqueId; });
   if (found != mEntries.end())
      mEntries.erase(found);
}

bool BanList::isBanned(S32 uniqueId)
{
   const S32 now = smClock();
   for (auto entry = mEntries.begin(); entry != mEntries.end();)
   {
      // Tested before the id, so an ended ban of the client asked about is erased and not
      // reported. The walk stops at a match, so ended entries behind it stay for a later call.
      if (hasEnded(*entry, now))
      {
         entry = mEntries.erase(entry);
         continue;
      }
      if (entry->uniqueId == uniqueId)
         return true;
      ++entry;
   }
   return false;
}

bool BanList::exportToFile(const char* fileName) const
{
   char path[File::MaxPathLength];
   if (!Con::expandScriptFilename(path, sizeof(path), fileName ? fileName : "") || !Platform::isWritablePath(path))
      return false;
   FileStream stream;
   if (!stream.open(path, File::FileWrite))
      return false;
   bool written = true;
   for (const Entry& entry : mEntries)
   {
      // Escaped, a quote or a semicolon in an address stays inside its string.
      char address[AddressSize * 4 + 1];
      expandEscapeString(address, entry.transportAddress, sizeof(address));
      char line[ExportLineSize];
      const S32 length = dSprintf(line, sizeof(line), "BanList::addAbsolute(%d, \"%s\", %d);\r\n", entry.uniqueId,
                                  address, entry.bannedUntil);
      // The clamp keeps the write inside the buffer should the reported length exceed it. After
      // one failed write the short circuit skips the rest, and the result stays false.
      written = written && stream.write(U32(std::min<S32>(length, ExportLineSize - 1)), line);
   }
   stream.close();
   return written;
}

bool BanList::addressMatches(const char* banAddress, const char* clientAddress)
{
   for (;; banAddress++, clientAddress++)
   {
      if (*banAddress == '*')
         return true;
      // A ban "ip:host" covers "ip:host:28000" because the client's text goes on with a colon, but
      // not "ip:host2". A client text that ends first fails the comparison below, so neither
      // pointer runs past its terminator.
      if (!*banAddress)
         return !*clientAddress || *clientAddress == ':';
      if (foldCase(*banAddress) != foldCase(*clientAddress))
         return false;
   }
}

// ---- console (the namespace "BanList") ---------------------------------------------------------------
// Called as "BanList::add(...)": no object, argv[1] is the first value.

namespace
{
void consoleAddAbsolute(SimObject*, S32, const char** argv)
{
   gBanList.addBanAbsolute(dAtoi(argv[1]), argv[2], dAtoi(argv[3]));
}
void consoleAdd(SimObject*, S32, const char** argv) { gBanList.addBanRelative(dAtoi(argv[1]), argv[2], dAtoi(argv[3])); }
// "removeBan" and "isBanned" require a second value and do not use it.
void consoleRemoveBan(SimObject*, S32, const char** argv) { gBanList.removeBan(dAtoi(argv[1])); }
bool consoleIsBanned(SimObject*, S32, const char** argv) { return gBanList.isBanned(dAtoi(argv[1])); }
void consoleExport(SimObject*, S32, const char** argv) { gBanList.exportToFile(argv[1]); }

ConsoleConstructor gBanListAddAbsolute("BanList", "addAbsolute", consoleAddAbsolute, "", 4, 4);
ConsoleConstructor gBanListAdd("BanList", "add", consoleAdd, "", 4, 4);
ConsoleConstructor gBanListRemoveBan("BanList", "removeBan", consoleRemoveBan, "", 3, 3);
ConsoleConstructor gBanListIsBanned("BanList", "isBanned", consoleIsBanned, "", 3, 3);
ConsoleConstructor gBanListExport("BanList", "export", consoleExport, "", 2, 2);
} // namespace
