// BanList: which clients may not join, and until when. Server scripts add
// bans ("BanList::add", "BanList::addAbsolute"), ask while a client
// connects ("BanList::isBanned"), remove them and export the list as a
// script that rebuilds it ("BanList::export").
//
// Concepts:
// - An entry: the client's id, its address text and the wall-clock second
//   its ban ends (0: never). Entries keep the order they were added in.
// - Addresses: an "ip:" address is stored with its port replaced by "*",
//   so the ban covers every port of the host. Bans are found by id alone;
//   addressMatches is the address comparison, which the game does not use.
// - Expiry: an ended ban stays until isBanned passes it, which removes it.
//
// Rules: main thread only; one instance (gBanList) for the whole run. The
// export goes through Platform::isWritablePath and writes each address with
// the console's string escapes, so the exported script runs it as data.
#pragma once

#include <vector>

#include "platform/types.h"

class BanList
{
public:
   static constexpr U32 AddressSize = 128;
   /// The longest line "export" writes, terminator included.
   static constexpr U32 ExportLineSize = 1024;

   struct Entry
   {
      S32 uniqueId = 0;
      char transportAddress[AddressSize] = {};
      /// Wall-clock seconds; 0 means for ever.
      S32 bannedUntil = 0;
   };

   /// Wall-clock seconds (Platform::getTime; tests set their own).
   static S32 (*smClock)();

   /// Nothing when the end lies in the past; an id already banned only gets the new end.
   void addBanAbsolute(S32 uniqueId, const char* address, S32 bannedUntil);
   /// Length -1 bans for ever, any other ends length seconds from now.
   void addBanRelative(S32 uniqueId, const char* address, S32 seconds);
   /// Removes the first entry with the id.
   void removeBan(S32 uniqueId);
   /// Whether the id is banned; ended bans met on the way are removed.
   bool isBanned(S32 uniqueId);
   /// Writes the "BanList::addAbsolute" lines to a script file; false when refused or not written.
   bool exportToFile(const char* fileName) const;
   /// Letters folded: equal up to a "*" of the ban, or up to the ban's end where the client's port begins.
   static bool addressMatches(const char* banAddress, const char* clientAddress);

   const std::vector<Entry>& getEntries() const { return mEntries; }
   void clear() { mEntries.clear(); }

private:
   std::vector<Entry> mEntries;
};

extern BanList gBanList;
