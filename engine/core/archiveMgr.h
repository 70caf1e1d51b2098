// The archive manager: the packed ".vra" archives the game's data ships in
// (format in core/archiveFormat.h).
//
// Concepts:
// - Up to 32 archives are loaded (AddArchive, setModPaths). Each entry of
//   each becomes an ArchivedResource in one entry dictionary; an entry of a
//   later archive hides an earlier archive's entry of the same path.
// - The resource manager asks here first when a file is opened for reading.
// - Stored entries are read in place, through a window onto the archive
//   file; deflate and LZMA entries are decoded whole when opened
//   (core/compressedSubStream.h).
//
// Rules:
// - One archive file is kept open for new opens (the selected slot). Each
//   stored-entry stream holds its own reference on the file it reads, so it
//   stays valid when another archive is selected. The file's size is taken
//   once when it opens (archives are only read), so opening a stored entry
//   costs no system call of its own.
// - A bad archive (magic, version, tables or entries outside the file) is
//   refused whole with a console error; a missing one is skipped silently.
#pragma once

#include "core/archiveFormat.h"
#include "core/resManager.h"

class Stream;

/// One entry of a loaded archive.
class ArchivedResource : public ResourceObj
{
public:
   S32 slot = -1;
   U32 dataOffset = 0;
   U32 compressedSize = 0;
   U32 uncompressedSize = 0;
   U32 compression = ArchiveFormat::Stored;
};

class ArchiveMgr : public RefCountedObj
{
public:
   static constexpr U32 MaxArchives = 32;

   /// The shared manager, created on first use.
   static ArchiveMgr* GetShared();
   /// Shutdown: releases the shared manager.
   static void ReleaseShared();

   ~ArchiveMgr() override;

   /// Reads an archive's tables (path as given, else with ".vra" appended).
   /// An archive already loaded, a 33rd one or a missing file is ignored.
   void AddArchiveFile(const char* path);
   /// True when an entry has that path (ASCII case ignored).
   bool HasFile(const char* path) const;
   /// A read stream on the entry, or none; the caller deletes it.
   Stream* OpenStream(const char* path);
   /// Makes slot's archive the open one; false when it cannot be opened.
   bool SelectArchive(U32 slot);

   ResourceDict* getEntries() const { return mEntries; }
   /// The file name a slot's archive was found under (with ".vra" when that
   /// was appended); none for a free slot.
   const char* getArchiveFileName(U32 slot) const { return slot < MaxArchives ? mSlots[slot].name : nullptr; }
   const char* getName() const { return mName; }

private:
   ArchiveMgr();

   /// An open archive file shared by the slot and the streams reading from it.
   class ArchiveFile;

   struct Slot
   {
      const char* directory = nullptr; ///< interned
      const char* name = nullptr;      ///< interned; none while the slot is free
      ArchiveFile* file = nullptr;
   };

   S32 findSlot(const char* directory, const char* name) const;
   bool readTables(const char* candidate, std::vector<ArchiveFormat::Entry>& entries) const;
   void archivePath(U32 slot, char* buffer, U32 size) const;

   const char* mName;
   ResourceDict* mEntries;
   Slot mSlots[MaxArchives];
   S32 mSelected = -1;

   static ArchiveMgr* smShared;
};

/// Opens an entry whose bytes lie at dataOffset in archive (a stream over a
/// whole archive file of archiveSize bytes). A stored entry reads archive in
/// place and holds a reference on keepAlive (may be none) while it lives; a
/// compressed one is decoded at once. An empty stored entry gives an empty
/// stream. None when the entry cannot be read; the caller deletes the result.
Stream* openArchiveEntry(Stream* archive, U32 archiveSize, U32 compression, U32 dataOffset, U32 uncompressedSize,
                         U32 compressedSize, RefCountedObj* keepAlive);
