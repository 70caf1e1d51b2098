/*
 * Loads packed archives into a fixed set of slots and opens their entries as read streams.
 * AddArchiveFile checks an archive's tables through readTables, fills a slot and puts one
 * ArchivedResource per entry into mEntries, without keeping the file open. OpenStream looks a path
 * up there, has SelectArchive open the archive behind it and passes that file to openArchiveEntry,
 * which picks a window, a decoder or an empty stream. Slots and stored-entry streams share an
 * ArchiveFile by reference count, so selecting another archive leaves streams in use intact.
 */
#include "core/archiveMgr.h"

#include "console/console.h"
#include "core/boundedReader.h"
#include "core/compressedSubStream.h"
#include "core/fileStream.h"
#include "core/filterStream.h"
#include "core/memStream.h"
#include "core/stringTable.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

namespace
{
constexpr U32 CandidateBufferSize = 512;
constexpr U32 AddPathBufferSize = 1024;

/// A stored entry's window onto its archive file; keeps that file alive.
class ArchiveWindowStream : public ResizeFilterStream
{
public:
   explicit ArchiveWindowStream(RefCountedObj* keepAlive) : mKeepAlive(RefCountedObj::AddRef(keepAlive)) {}
   // Detaches first, because the Release may destroy the ArchiveFile whose stream this window
   // reads from.
   ~ArchiveWindowStream() override
   {
      detachStream();
      RefCountedObj::Release(mKeepAlive);
   }

private:
   RefCountedObj* mKeepAlive;
};

/// A zero-length entry: open, readable, empty.
class EmptyEntryStream : public MemStream
{
public:
   // The base receives the address of mNothing before that member is initialised; with a size of 0
   // the byte behind it is not part of the stream.
   EmptyEntryStream() : MemStream(0, &mNothing, true, false) {}

private:
   U8 mNothing = 0;
};

// Expects archive to stand at the entry's first data byte already. The compressed size has to be
// set before DecodeEntry runs. A failed decode still returns the stream, and the caller finds the
// failure in its status.
template <typename Decoder> Stream* decodeEntry(Stream* archive, U32 uncompressedSize, U32 compressedSize)
{
   Decoder* stream = new Decoder;
   stream->attachStream(archive);
   stream->SetCompressedSize(compressedSize);
   stream->DecodeEntry(uncompressedSize);
   return stream;
}
} // namespace

Stream* openArchiveEntry(Stream* archive, U32 archiveSize, U32 compression, U32 dataOffset, U32 uncompressedSize,
                         U32 compressedSize, RefCountedObj* keepAlive)
{
   // Tested before archive is, since OpenStream passes a null archive for an empty entry.
   if (compression == ArchiveFormat::Stored && uncompressedSize == 0)
      return new EmptyEntryStream;
   // The decoders start reading from the archive's current position, so the seek must come before
   // the switch.
   if (!archive || !archive->setPosition(dataOffset))
      return nullptr;
   Stream* stream = nullptr;
   switch (compression)
   {
      case ArchiveFormat::Stored:
      {
         ArchiveWindowStream* window = new ArchiveWindowStream(keepAlive);
         window->attachWindow(archive, archiveSize, dataOffset, uncompressedSize);
         stream = window;
         break;
      }
      case ArchiveFormat::Deflate: stream = decodeEntry<ZipSubRStream>(archive, uncompressedSize, compressedSize); break;
      case ArchiveFormat::LZMA: stream = decodeEntry<LZMASubRStream>(archive, uncompressedSize, compressedSize); break;
      default: return nullptr;
   }
   // One check covers the window and both decoders. Deleting a failed window also gives back its
   // reference on keepAlive.
   if (stream->getStatus() != Stream::StreamOk)
   {
      delete stream;
      return nullptr;
   }
   return stream;
}

// ---- the archive file --------------------------------------------------------

class ArchiveMgr::ArchiveFile : public RefCountedObj
{
public:
   FileStream stream;
   /// Taken once when the file is opened: an archive is only ever read.
   U32 size = 0;
};

// ---- manager -----------------------------------------------------------------

ArchiveMgr* ArchiveMgr::smShared = nullptr;

ArchiveMgr::ArchiveMgr() : mName(StringTable::insert("SharedArchiveMgr")), mEntries(new ResourceDict) {}

// Drops the manager's own references; a stored-entry stream that is still open holds another one
// on its ArchiveFile and keeps it alive.
ArchiveMgr::~ArchiveMgr()
{
   RefCountedObj::Release(mEntries);
   for (Slot& slot : mSlots)
      RefCountedObj::Release(slot.file);
}

ArchiveMgr* ArchiveMgr::GetShared()
{
   if (!smShared)
      smShared = new ArchiveMgr;
   return smShared;
}

// smShared is cleared before the release, so it does not point at a manager under destruction. A
// later GetShared builds a new, empty one.
void ArchiveMgr::ReleaseShared()
{
   ArchiveMgr* shared = smShared;
   smShared = nullptr;
   RefCountedObj::Release(shared);
}

// Compares directory and name without regard to case. Free slots have a null name and are skipped
// before any comparison; -1 means no match.
S32 ArchiveMgr::findSlot(const char* directory, const char* name) const
{
   for (U32 i = 0; i < MaxArchives; i++)
      if (mSlots[i].name && dStrcasecmp(mSlots[i].name, name) == 0 && dStrcasecmp(mSlots[i].directory, directory) == 0)
         return S32(i);
   return -1;
}

// The slot must be in use. No suffix is added, because the stored name already includes a ".vra"
// that AddArchiveFile had to append.
void ArchiveMgr::archivePath(U32 slot, char* buffer, U32 size) const
{
   joinResourcePath(buffer, size, mSlots[slot].directory, mSlots[slot].name, "");
}

bool ArchiveMgr::readTables(const char* candidate, std::vector<ArchiveFormat::Entry>& entries) const
{
   FileStream file;
   if (!file.open(candidate, File::FileRead))
   {
      Con::errorf("ArchiveMgr: cannot open archive '%s'", candidate);
      return false;
   }
   const U32 fileSize = file.getStreamSize();
   U8 headerBytes[ArchiveFormat::HeaderSize];
   // A file shorter than the header gives a smaller headerRead, which readHeader is told about, so
   // it need not rely on unread bytes of headerBytes.
   const U32 headerRead = readCounted(file, sizeof(headerBytes), headerBytes);
   ArchiveFormat::Header header;
   if (!ArchiveFormat::readHeader(headerBytes, headerRead, fileSize, header, candidate))
      return false;
   // readHeader checked the tables against the file size, so this fits in memory we have.
   std::vector<U8> tables(ArchiveFormat::tablesSize(header));
   if (readCounted(file, U32(tables.size()), tables.data()) != tables.size())
   {
      reportDamaged("Archive", candidate, "its tables cannot be read whole");
      return false;
   }
   return ArchiveFormat::readEntries(header, tables.data(), fileSize, entries, candidate);
}

// Nothing is stored until the tables have passed their checks, so a refused archive leaves its
// slot free and mEntries unchanged. For "game/base" the candidates are "game/base" and then
// "game/base.vra".
void ArchiveMgr::AddArchiveFile(const char* path)
{
   if (!path || !path[0])
      return;
   char copy[AddPathBufferSize];
   const char* directory;
   const char* name;
   splitResourcePath(path, copy, sizeof(copy), directory, name);
   if (findSlot(directory, name) >= 0)
      return;
   S32 slot = -1;
   for (U32 i = 0; i < MaxArchives && slot < 0; i++)
      if (!mSlots[i].name)
         slot = S32(i);
   if (slot < 0)
      return;

   char candidate[CandidateBufferSize];
   joinResourcePath(candidate, sizeof(candidate), directory, name, "");
   if (!Platform::isFile(candidate))
   {
      joinResourcePath(candidate, sizeof(candidate), directory, name, ".vra");
      if (!Platform::isFile(candidate))
         return;
   }

   std::vector<ArchiveFormat::Entry> entries;
   if (!readTables(candidate, entries))
      return;

   // Splits the path that was really found, so "game/base" may be kept as "game" and "base.vra".
   // The parts point into a local buffer, hence the interning before they go into the slot.
   char split[CandidateBufferSize];
   splitResourcePath(candidate, split, sizeof(split), directory, name);
   mSlots[slot].directory = StringTable::insert(directory);
   mSlots[slot].name = StringTable::insert(name);
   for (const ArchiveFormat::Entry& entry : entries)
   {
      ArchivedResource* resource = new ArchivedResource;
      resource->SetPath(entry.path);
      resource->slot = slot;
      resource->dataOffset = entry.dataOffset;
      resource->compressedSize = entry.compressedSize;
      resource->uncompressedSize = entry.uncompressedSize;
      resource->compression = entry.compression;
      mEntries->Insert(resource);
      // Gives up the creator's reference, leaving the resource to mEntries.
      RefCountedObj::Release(resource);
   }
}

bool ArchiveMgr::HasFile(const char* path) const
{
   return mEntries->Find(path) != nullptr;
}

// Keeps at most one slot with a file: the previous selection is released and its pointer cleared
// before the new file is opened.
bool ArchiveMgr::SelectArchive(U32 slot)
{
   if (slot >= MaxArchives || !mSlots[slot].name)
      return false;
   // An archive file that failed to open is tried again.
   if (S32(slot) == mSelected && mSlots[slot].file->stream.hasCapability(Stream::StreamCanRead))
      return true;
   if (mSelected >= 0)
   {
      // Streams still reading the old file hold their own references.
      RefCountedObj::Release(mSlots[mSelected].file);
      mSlots[mSelected].file = nullptr;
      mSelected = -1;
   }
   char path[CandidateBufferSize];
   archivePath(slot, path, sizeof(path));
   ArchiveFile* file = new ArchiveFile;
   if (file->stream.open(path, File::FileRead))
      file->size = file->stream.getStreamSize();
   // Recorded even when the open failed. The test at the top dereferences the selected slot's
   // file, so a selected slot must have one; the missing read capability then leads to another
   // attempt.
   mSlots[slot].file = file;
   mSelected = S32(slot);
   return file->stream.getStatus() == Stream::StreamOk;
}

Stream* ArchiveMgr::OpenStream(const char* path)
{
   if (!path || !path[0])
      return nullptr;
   // The cast relies on mEntries holding nothing but ArchivedResource objects, which is what
   // AddArchiveFile inserts.
   ArchivedResource* entry = static_cast<ArchivedResource*>(mEntries->Find(path));
   if (!entry)
      return nullptr;
   if (entry->compression >= ArchiveFormat::CompressionCount)
   {
      Con::errorf("ArchiveMgr::OpenStream: Unknown compression for '%s' in archive '%s/%s'", path,
                  mSlots[entry->slot].directory, mSlots[entry->slot].name);
      return nullptr;
   }
   // An empty stored entry needs no bytes from the archive, so it opens without changing the
   // selection or touching the disk.
   const bool empty = entry->compression == ArchiveFormat::Stored && entry->uncompressedSize == 0;
   if (!empty && !SelectArchive(U32(entry->slot)))
      return nullptr;
   ArchiveFile* file = empty ? nullptr : mSlots[entry->slot].file;
   // The file is passed twice: its stream as the source of the bytes, and the object itself as
   // what a window must keep alive.
   Stream* stream = openArchiveEntry(file ? &file->stream : nullptr, file ? file->size : 0, entry->compression,
                                     entry->dataOffset, entry->uncompressedSize, entry->compressedSize, file);
   if (!stream)
   {
      char archive[CandidateBufferSize];
      archivePath(U32(entry->slot), archive, sizeof(archive));
      Con::errorf("ArchiveMgr::OpenStream: cannot read '%s' from archive '%s'", path, archive);
   }
   return stream;
}
// ---- console functions -------------------------------------------------------

ConsoleFunction(AddArchive, void, 2, 2, "")
{
   ArchiveMgr::GetShared()->AddArchiveFile(argv[1]);
}

// Works on a copy because separators are overwritten with terminators; text beyond the 512-byte
// buffer is cut off. "base;;mods/a" adds "base", skips the empty item and adds "mods/a". Order
// matters, as later archives hide entries of earlier ones.
ConsoleFunction(setModPaths, void, 2, 2, "")
{
   char list[512];
   dStrcpyBounded(list, sizeof(list), argv[1]);
   char* item = list;
   while (item)
   {
      char* separator = dStrchr(item, ';');
      if (separator)
         *separator = 0;
      if (item[0])
         ArchiveMgr::GetShared()->AddArchiveFile(item);
      item = separator ? separator + 1 : nullptr;
   }
}
