// Files, directories and the two roots the game reads and writes.
//
// Concepts:
// - Two roots: the per-user data folder "$HOME/.VelmoraGames/DunmarshEp1"
//   and the working directory (both captured once, on first use).
// - A path beginning with '/' or '\' is absolute and used as it is; any
//   other path is relative and is looked for under a root: writes go to the
//   user folder, reads try the user folder first and then the working
//   directory. Backslashes are treated as '/'.
// - `File` is a thin wrapper over a stdio stream whose status uses the six
//   values of Stream (core/stream.h); FileStream adds buffering on top.
// - Confinement: writes, deletes and copies that scripts ask for go through
//   Platform::isWritablePath first, which refuses (with a console error) a
//   path that leaves both roots. Reads are not restricted.
#pragma once

#include "core/stream.h"
#include "platform/types.h"

template <typename T> class DynamicArray;

class File
{
public:
   typedef Stream::Status Status;

   enum AccessMode
   {
      FileRead = 0,        ///< "rb": position 0
      FileWrite = 1,       ///< "wb": empty file
      FileReadWrite = 2,   ///< "ab+": position 0, every write goes to the end
      FileWriteAppend = 3, ///< "ab": every write goes to the end
   };

   /// Longest path File::open and dFileDelete take without a warning; joined
   /// paths live in buffers of this size.
   static constexpr U32 MaxPathLength = 2048;

   File() = default;
   virtual ~File();

   /// Opens path (see the root rules above) and returns the new status.
   /// Appending to or updating a relative file that exists only in the
   /// working directory first copies it into the user folder.
   Status open(const char* path, AccessMode mode);
   /// StreamClosed on success; a failed close keeps the handle and maps errno.
   Status close();
   Status getStatus() const { return mStatus; }
   U32 getPosition() const;
   /// Size of the open file; 0 when closed, in error or unknown.
   U32 getSize() const;
   /// Refused unless StreamOk or StreamEOS; StreamEOS when the new position
   /// is at or past the end.
   Status setPosition(S32 offset, bool absolute = true);
   /// Only from StreamOk; a short read gives StreamEOS.
   Status read(U32 size, void* buffer, U32* bytesRead = nullptr);
   /// From StreamOk or StreamEOS; a short write maps errno.
   Status write(U32 size, const void* buffer, U32* bytesWritten = nullptr);
   /// Hands what stdio still buffers to the system, so logs survive a crash.
   Status flush();

private:
   enum LastOperation
   {
      NoOperation,
      ReadOperation,
      WriteOperation,
   };

   /// stdio needs a seek between a read and a write on the same handle.
   void switchDirection(LastOperation next);
   Status setStatusFromErrno();

   void* mHandle = nullptr;
   Status mStatus = Stream::StreamClosed;
   LastOperation mLastOperation = NoOperation;

   File(const File&) = delete;
   File& operator=(const File&) = delete;
};

/// File times are nanoseconds since the epoch: the file system's full
/// resolution, so two writes within one second still compare as different.
typedef U64 FileTime;

/// One entry found by Platform::collectFiles.
struct FileInfo
{
   const char* directory; ///< interned path of the folder holding the file
   const char* fileName;  ///< interned file name
   U32 fileSize;
};

namespace Platform
{
/// The working directory captured on first use, interned.
const char* getCurrentDirectory();
/// "$HOME/.VelmoraGames/DunmarshEp1" (the password entry's home when HOME is unset).
const char* getUserDataDirectory();

/// Relative paths: true when the user-folder candidate is a regular file,
/// else when the working-directory one is. False for none or "".
bool isFile(const char* path);
/// Relative paths: true when the user-folder candidate is a regular file,
/// that is when reads of path take the user folder's copy.
bool isUserFolderFile(const char* path);
/// As isFile, for directories.
bool isDirectory(const char* path);
/// The path as given (no roots) has a sub-folder that is not excluded.
bool hasSubDirectory(const char* path);
/// Size of the user-folder candidate, else of the working-directory one, else 0.
U32 getFileSize(const char* path);
/// Status-change and modification times of the first existing candidate.
bool getFileTimes(const char* path, FileTime* createTime, FileTime* modifyTime);
/// 1 when a is later, -1 when earlier, 0 when equal (a sort comparator).
S32 compareFileTimes(const FileTime* a, const FileTime* b);
/// Creates (mode 0700) the folders leading to path, resolved against the
/// user folder; the last component is a file name and is not created.
bool createPath(const char* path);
/// Copies from to to, both exactly as given; false when either cannot be
/// opened or a write fails.
bool copyFile(const char* from, const char* to);
/// Moves from over to in one step, replacing an existing to; both exactly as
/// given. False when the move failed (to is then unchanged).
bool replaceFile(const char* from, const char* to);

/// Appends every file under path (user folder first, then the working
/// directory) to files; depth 0 lists only path, a negative depth no limit.
bool collectFiles(const char* path, DynamicArray<FileInfo>& files, S32 depth);
/// Appends the sub-folders of path (as given) in pre-order, as
/// path/sub or, with noBasePath, as sub alone.
bool collectDirectories(const char* path, DynamicArray<const char*>& directories, S32 depth,
                        bool noBasePath);

/// Folder names the listings skip (exact, case-sensitive).
void addExcludedDirectory(const char* name);
void clearExcludedDirectories();
bool isExcludedDirectory(const char* name);

/// File dialogs are not available on this platform: "Not implemented.", false.
bool loadFileDialog(const char* filter, char* result, U32 resultSize);
bool saveFileDialog(const char* filter, char* result, U32 resultSize);

/// True when File::open uses path as it is, with no root joined ("/x" here,
/// "C:/x" on Windows).
bool isAbsolutePath(const char* path);

/// The one confinement test for script-requested writes, deletes and copies:
/// true when path stays inside the user folder or the working-directory tree;
/// otherwise prints a console error naming the path and returns false.
bool isWritablePath(const char* path);
} // namespace Platform

/// Removes a relative path's user-folder copy, or if that fails its
/// working-directory copy; true when a removal succeeded.
bool dFileDelete(const char* path);
