// File download over a connection: a client that lacks data files asks
// for them by name; the server sends their size, then 63-byte chunks as
// ordered events, keeping 32 in flight.
//
// Rules (both ends check names from the peer):
// - The server sends only game data: a relative path (no leading '/', no
//   "..", no backslash, no ':'), found in a packed archive or under the
//   working folder, never the user folder, never a preferences script.
// - The client asks for and saves only names that pass the same path rule
//   and are not scripts, GUIs or missions (".cs", ".gui", ".mis", ".bas",
//   ".dso", the save-game extensions); it accepts at most MaxDownloadSize
//   bytes and writes only under "downloads/<server>/" in the user folder.
#pragma once

#include <string>
#include <vector>

#include "net/netEvent.h"

class Stream;

/// Asks the server for files, in order; it sends the first it has.
class FileDownloadRequestEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   static constexpr U32 MaxNames = 31;
   static constexpr U32 CountBits = 5;
   static constexpr U32 NameSize = 256;

   FileDownloadRequestEvent() = default;
   /// The first MaxNames names (each at most 255 characters).
   explicit FileDownloadRequestEvent(const std::vector<std::string>& names);

   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void process(NetConnection* connection) override;

   U32 getCount() const { return mCount; }
   const char* getName(U32 index) const { return mNames[index]; }

   DECLARE_CONOBJECT(FileDownloadRequestEvent);

private:
   U32 mCount = 0;
   char mNames[MaxNames][NameSize] = {};
};

/// Up to 63 bytes of the file being sent; length 0: the server has no such file.
class FileChunkEvent : public NetEvent
{
   typedef NetEvent Parent;

public:
   static constexpr U32 LengthBits = 6;
   static constexpr U32 MaxLength = 63;

   FileChunkEvent() = default;
   FileChunkEvent(const U8* data, U32 length);

   void pack(NetConnection* connection, BitStream* stream) override;
   void unpack(NetConnection* connection, BitStream* stream) override;
   void process(NetConnection* connection) override;
   /// Keeps the server's window of chunks full.
   void notifyDelivered(NetConnection* connection, bool delivered) override;

   U32 getLength() const { return mLength; }

   DECLARE_CONOBJECT(FileChunkEvent);

private:
   U8 mData[64] = {};
   U32 mLength = 0;
};

namespace FileDownload
{
/// A relative path without "..", backslash, ':' or control characters, shorter than 256.
bool isSafeDataPath(const char* name);
/// A preferences script ("prefs.cs" anywhere in the file name, any case).
bool isPreferencesFile(const char* name);
/// A name the client may ask for and save: a safe data path that is no
/// script, GUI, mission or save game.
bool isDownloadable(const char* name);
/// The server's read stream of a requested file, or none when it is not a
/// game data file or does not exist.
Stream* openServedFile(const char* name);
} // namespace FileDownload
