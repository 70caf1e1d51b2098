// File download over a connection: the request and chunk events, the
// server's upload and the client's download.
#include "net/fileDownload.h"

#include <filesystem>

#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "net/netConnection.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

// A client works through mMissingFiles from the front: sendNextFileDownloadRequest asks for a
// batch, and on the server startSendingFile opens the first name it has, announces the size and
// posts the first chunks. Each chunk's delivery notice then posts another. chunkReceived fills a
// buffer of the announced size, and saveDownload writes it out and asks for the rest. Upload and
// download share mFileSize and mFileBytesDone, so one end handles a single transfer at a time.
// Order matters throughout: the front of mMissingFiles must be the file that the next size or
// chunk belongs to.
IMPLEMENT_CO_NETEVENT_V1(FileDownloadRequestEvent);
IMPLEMENT_CO_NETEVENT_V1(FileChunkEvent);

namespace
{
/// Extensions of files the client never fetches: they would run as script.
const char* const RefusedExtensions[] = {"cs", "gui", "mis", "bas", "dso", "edso"};
const char* const SaveGameExtensionVariables[] = {"$QUORL::SaveGame::extension", "$QUORL::SaveGame::ep2extension"};

bool neverUpload() { return Con::getBoolVariable("$NetConnection::neverUploadFiles"); }
bool neverDownload() { return Con::getBoolVariable("$NetConnection::neverDownloadFiles"); }

// Returns a pointer into path, not a copy, so it lives only as long as path does.
const char* fileNameOf(const char* path)
{
   const char* slash = dStrrchr(path, '/');
   return slash ? slash + 1 : path;
}

/// One '.'-separated piece of a file name against a refused extension.
bool isRefusedExtension(const char* piece, size_t length)
{
   // The piece is not zero-terminated, so the lengths must match before the characters are
   // compared: "css" does not match "cs".
   for (const char* refused : RefusedExtensions)
      if (dStrlen(refused) == length && dStrncasecmp(piece, refused, length) == 0)
         return true;
   for (const char* variable : SaveGameExtensionVariables)
   {
      const char* extension = Con::getVariable(variable);
      // The variable may be set with or without its dot; the pieces come without one.
      if (extension[0] == '.')
         extension++;
      // An unset variable must refuse nothing; without the first test it would match the empty
      // piece after the dot of "a.".
      if (extension[0] && dStrlen(extension) == length && dStrncasecmp(piece, extension, length) == 0)
         return true;
   }
   return false;
}
} // namespace

// ---- name rules ------------------------------------------------------------------------------

bool FileDownload::isSafeDataPath(const char* name)
{
   // The limit leaves room for the terminator in the NameSize buffers of the request event.
   if (!name || !name[0] || name[0] == '/' || dStrlen(name) >= FileDownloadRequestEvent::NameSize)
      return false;
   // The cast keeps bytes above 0x7F, negative where char is signed, from counting as control
   // characters.
   for (const char* c = name; *c; c++)
      if (U8(*c) < 0x20 || *c == '\\' || *c == ':')
         return false;
   // No ".." piece anywhere, and no empty pieces ("a//b", a trailing '/').
   for (const char* piece = name; *piece;)
   {
      const char* end = dStrchr(piece, '/');
      const size_t length = end ? size_t(end - piece) : dStrlen(piece);
      if (length == 0 || (length == 2 && piece[0] == '.' && piece[1] == '.'))
         return false;
      if (!end)
         break;
      piece = end + 1;
      // A trailing '/' needs its own test: the loop would end at the terminator before the length
      // check saw the empty piece.
      if (!*piece)
         return false;
   }
   return true;
}

bool FileDownload::isPreferencesFile(const char* name)
{
   // Only the last path piece is searched, and a match inside it is enough, so "myprefs.cs.dso"
   // counts too. A null name gives false.
   return name && dStristr(fileNameOf(name), "prefs.cs") != nullptr;
}

bool FileDownload::isDownloadable(const char* name)
{
   if (!isSafeDataPath(name) || isPreferencesFile(name))
      return false;
   // "a.cs.dso" and "a.gui" alike: every piece after the first dot counts.
   const char* dot = dStrchr(fileNameOf(name), '.');
   // For "map.v2.mis" the pieces are "v2", which passes, and "mis", which is refused. A file name
   // without a dot has no pieces and is accepted.
   while (dot)
   {
      const char* next = dStrchr(dot + 1, '.');
      const size_t length = next ? size_t(next - dot - 1) : dStrlen(dot + 1);
      if (isRefusedExtension(dot + 1, length))
         return false;
      dot = next;
   }
   return true;
}

// The caller owns the returned stream. The refused extensions are not tested here; that rule
// belongs to the downloading end.
Stream* FileDownload::openServedFile(const char* name)
{
   if (!isSafeDataPath(name) || isPreferencesFile(name))
      return nullptr;
   if (ArchiveMgr::GetShared()->HasFile(name))
      return ArchiveMgr::GetShared()->OpenStream(name);
   // Only the working folder: a file of the same name in the user folder
   // (where the resource layer would look first) is the player's own.
   char path[File::MaxPathLength];
   const S32 length = dSprintf(path, sizeof(path), "%s/%s", Platform::getCurrentDirectory(), name);
   std::error_code error;
   // A negative or too large length means the path was cut off and could name another file. The
   // error_code overload reports failures as false instead of throwing, and folders are refused as
   // well.
   if (length < 0 || U32(length) >= sizeof(path) || !std::filesystem::is_regular_file(path, error))
      return nullptr;
   FileStream* stream = new FileStream;
   if (stream->open(path, File::FileRead))
      return stream;
   delete stream;
   return nullptr;
}

// ---- events ------------------------------------------------------------------------------------

FileDownloadRequestEvent::FileDownloadRequestEvent(const std::vector<std::string>& names)
{
   mCount = U32(names.size() < MaxNames ? names.size() : MaxNames);
   for (U32 i = 0; i < mCount; i++)
      dStrcpyBounded(mNames[i], NameSize, names[i].c_str());
}

void FileDownloadRequestEvent::pack(NetConnection*, BitStream* stream)
{
   stream->writeInt(S32(mCount), CountBits);
   for (U32 i = 0; i < mCount; i++)
      stream->writeString(mNames[i]);
}

void FileDownloadRequestEvent::unpack(NetConnection*, BitStream* stream)
{
   // CountBits is 5, so the count cannot exceed 31, which is MaxNames, and the index stays inside
   // mNames.
   mCount = U32(stream->readInt(CountBits));
   for (U32 i = 0; i < mCount && !stream->getErrorFlag(); i++)
      stream->readString(mNames[i]);
}

void FileDownloadRequestEvent::process(NetConnection* connection)
{
   // One request starts at most one file. Each missing name before it is answered by an empty
   // chunk, which makes the client drop that name and keeps both lists in step. When nothing could
   // be sent, the null name below tells the client to move on.
   for (U32 i = 0; i < mCount; i++)
      if (connection->startSendingFile(mNames[i]))
         return;
   connection->startSendingFile(nullptr);
}

FileChunkEvent::FileChunkEvent(const U8* data, U32 length)
{
   mLength = length < MaxLength ? length : MaxLength;
   if (mLength)
      dMemcpy(mData, data, mLength);
}

void FileChunkEvent::pack(NetConnection*, BitStream* stream)
{
   stream->writeInt(S32(mLength), LengthBits);
   stream->writeBits(S32(mLength * 8), mData);
}

void FileChunkEvent::unpack(NetConnection*, BitStream* stream)
{
   // Six bits hold at most 63, so a length from the peer always fits the 64-byte mData.
   mLength = U32(stream->readInt(LengthBits));
   stream->readBits(S32(mLength * 8), mData);
}

void FileChunkEvent::process(NetConnection* connection) { connection->chunkReceived(mData, mLength); }

// The outcome is ignored, since either way one chunk has left the window. A connection being torn
// down must not get new events.
void FileChunkEvent::notifyDelivered(NetConnection* connection, bool)
{
   if (!connection->isDeleted() && !connection->isRemoved())
      connection->sendFileChunk();
}

// ---- the server's upload --------------------------------------------------------------------------

bool NetConnection::startSendingFile(const char* name)
{
   // A null name means that nothing in the request could be sent; it gets the same answer as a
   // server with uploads turned off.
   if (!name || neverUpload())
   {
      sendConnectionMessage(SendNextDownloadRequest);
      return false;
   }
   Stream* stream = FileDownload::openServedFile(name);
   if (!stream)
   {
      Con::printf("No such file '%s'.", name);
      postNetEvent(new FileChunkEvent(nullptr, 0));
      return false;
   }
   Con::printf("Sending file '%s'.", name);
   // A new file replaces an upload still in progress, whose stream would otherwise leak.
   ResourceAccess::closeStream(mUploadStream);
   mUploadStream = stream;
   mFileSize = stream->getStreamSize();
   mFileBytesDone = 0;
   sendConnectionMessage(FileDownloadSizeMessage, mFileSize);
   // Fills the window; after that each delivery notice sends one more chunk. For an empty file the
   // first call closes the stream and the others do nothing.
   for (U32 i = 0; i < FileChunksInFlight; i++)
      sendFileChunk();
   return true;
}

void NetConnection::sendFileChunk()
{
   // Notices for the last chunks in flight still arrive after the first of them has closed the
   // stream.
   if (!mUploadStream)
      return;
   const U32 left = mFileSize - mFileBytesDone;
   // A 150-byte file goes out as 63, 63 and 24 bytes; the call after that finds nothing left and
   // closes the stream.
   const U32 length = left < FileChunkSize ? left : FileChunkSize;
   if (length == 0)
   {
      ResourceAccess::closeStream(mUploadStream);
      mUploadStream = nullptr;
      return;
   }
   mFileBytesDone += length;
   // Zeroed so that bytes a short read leaves untouched go out as zeros, not as stack leftovers.
   U8 data[FileChunkSize] = {};
   mUploadStream->read(length, data);
   postNetEvent(new FileChunkEvent(data, length));
}

// ---- the client's download ---------------------------------------------------------------------------

void NetConnection::getDownloadPath(const char* name, char* buffer, U32 size) const
{
   // Each server gets its own folder, so files of the same name from two servers don't overwrite
   // each other. The ends of a local pair use "local".
   char server[Net::AddressTextSize] = "local";
   if (!isLocalPairEnd())
   {
      NetAddressToString(mNetAddress, server, sizeof(server));
      // A ':' is not valid in Windows file names, so "IP:host:port" becomes "IP_host_port".
      for (char* c = server; *c; c++)
         if (*c == ':')
            *c = '_';
   }
   dSprintf(buffer, size, "downloads/%s/%s", server, name);
}

void NetConnection::sendNextFileDownloadRequest()
{
   // Drops names from the front until one is worth asking for. Names already present are skipped,
   // and with downloads turned off the whole list empties and the segment completes without a
   // request.
   while (!mMissingFiles.empty())
   {
      const char* name = mMissingFiles.front().c_str();
      const bool refused = !FileDownload::isDownloadable(name);
      if (refused)
         Con::warnf("Refusing to download '%s'.", name);
      if (!refused && !ResourceAccess::find(name) && !neverDownload())
         break;
      mMissingFiles.erase(mMissingFiles.begin());
   }
   if (mMissingFiles.empty())
   {
      fileDownloadSegmentComplete();
      return;
   }
   // With 40 files missing, the first request names 31; once one file is saved, the next request
   // names up to 31 of the remaining 39. Names stay in mMissingFiles until they are answered.
   const size_t count = mMissingFiles.size() < FileDownloadRequestEvent::MaxNames ? mMissingFiles.size()
                                                                                  : FileDownloadRequestEvent::MaxNames;
   const std::vector<std::string> names(mMissingFiles.begin(), mMissingFiles.begin() + count);
   for (const std::string& name : names)
      Con::printf("Sending request for file %s", name.c_str());
   mDownloadRequestOutstanding = true;
   mUnansweredRequestNames = U32(count);
   postNetEvent(new FileDownloadRequestEvent(names));
}

void NetConnection::requestAnswered()
{
   // The server answers a request that sent nothing once per name and once
   // for the whole: only the first answer counts, and the names it did not
   // send are not coming (else both ends would ask and answer forever).
   if (!mDownloadRequestOutstanding)
      return;
   mDownloadRequestOutstanding = false;
   // Empty chunks have already removed some names and lowered the count: after one of them in a
   // request for three, two names are left to drop. The minimum keeps the erase inside the list.
   const size_t refused = mUnansweredRequestNames < mMissingFiles.size() ? mUnansweredRequestNames : mMissingFiles.size();
   mMissingFiles.erase(mMissingFiles.begin(), mMissingFiles.begin() + refused);
   mUnansweredRequestNames = 0;
   sendNextFileDownloadRequest();
}

// Ends both directions: the download buffer and the upload stream are released and the shared
// counters reset.
void NetConnection::freeDownload()
{
   dFree(mDownloadBuffer);
   mDownloadBuffer = nullptr;
   mFileSize = 0;
   mFileBytesDone = 0;
   ResourceAccess::closeStream(mUploadStream);
   mUploadStream = nullptr;
}

void NetConnection::beginDownload(U32 size)
{
   if (mMissingFiles.empty())
   {
      setLastError("Invalid file chunk from server.");
      return;
   }
   // The size comes from the peer, so it is limited before memory is allocated for it.
   if (size > MaxDownloadSize)
   {
      setLastError("File from server is too large.");
      return;
   }
   dFree(mDownloadBuffer);
   mDownloadBuffer = size ? static_cast<U8*>(dMalloc(size)) : nullptr;
   mFileSize = size;
   mFileBytesDone = 0;
   // The size message answers the request, so requestAnswered ignores a later "send next" message
   // until another request is posted.
   mDownloadRequestOutstanding = false;
   // An empty file gets no chunk: it is complete now.
   if (size == 0)
      saveDownload();
}

void NetConnection::chunkReceived(const U8* data, U32 length)
{
   if (mMissingFiles.empty())
   {
      setLastError("Invalid file chunk from server.");
      return;
   }
   if (length == 0)
   {
      // The server has no such file: start clean for the next one it sends.
      dFree(mDownloadBuffer);
      mDownloadBuffer = nullptr;
      mFileSize = 0;
      mFileBytesDone = 0;
      mMissingFiles.erase(mMissingFiles.begin());
      // Counts this name as answered, so that requestAnswered does not drop a later one in its
      // place.
      if (mUnansweredRequestNames)
         mUnansweredRequestNames--;
      // No new request is needed: the server goes on to the next name of the same request by
      // itself.
      return;
   }
   // Refuses a chunk that comes before its size message or would run past the end of the buffer.
   if (!mDownloadBuffer || mFileBytesDone + length > mFileSize)
   {
      setLastError("Invalid file chunk from server.");
      return;
   }
   dMemcpy(mDownloadBuffer + mFileBytesDone, data, length);
   mFileBytesDone += length;
   if (mFileBytesDone == mFileSize)
   {
      saveDownload();
      return;
   }
   // Scripts receive the progress as decimal text. The last chunk does not get here, since it
   // saves the file instead.
   char done[16];
   char size[16];
   dSprintf(done, sizeof(done), "%u", mFileBytesDone);
   dSprintf(size, sizeof(size), "%u", mFileSize);
   Con::executef(4, "onFileChunkReceived", mMissingFiles.front().c_str(), done, size);
}

void NetConnection::saveDownload()
{
   // A copy, because the erase below destroys the list's own string.
   const std::string name = mMissingFiles.front();
   Con::printf("Saving file %s.", name.c_str());
   char path[File::MaxPathLength];
   getDownloadPath(name.c_str(), path, sizeof(path));
   FileStream file;
   // The name is checked again because sendNextFileDownloadRequest tests only the front of a
   // batch, and the names behind it are requested as they stand.
   if (!FileDownload::isDownloadable(name.c_str()) || !ResourceAccess::openFile(file, path, File::FileWrite))
   {
      setLastError("Couldn't open file downloaded by server.");
      return;
   }
   mMissingFiles.erase(mMissingFiles.begin());
   if (mFileSize)
      file.write(mFileSize, mDownloadBuffer);
   file.close();
   mFilesDownloaded++;
   dFree(mDownloadBuffer);
   mDownloadBuffer = nullptr;
   mFileSize = 0;
   mFileBytesDone = 0;
   // Must come last: the next request may only start once the finished name is off the list and
   // the counters are clear.
   sendNextFileDownloadRequest();
}

