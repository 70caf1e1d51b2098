// Windows files and folders: File on Win32 handles, the path queries and
// listings, the two roots (the per-user folder, then the working directory)
// and the write confinement (winPathRules.h).
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "core/dynamicArray.h"
#include "core/stringTable.h"
#include "platform/platformFile.h"
#include "platformWindows/winPathRules.h"
#include "platformWindows/winState.h"

namespace
{
using WinPaths::MaxPath;
/// Search patterns and listing paths.
constexpr U32 PatternSize = 1024;
/// UTF-16 forms of paths.
constexpr U32 WidePathLength = 2048;
// An entry with one of these attributes is not counted as a file. Hidden and read-only files still
// count.
constexpr DWORD NotAFileAttributes =
   FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;
constexpr DWORD NotADirectoryAttributes = FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_OFFLINE;
const char* const UserFolderName = "VelmoraGames\\DunmarshEp1";

// Both roots are cached for the life of the process. An empty working directory means it has not
// been read yet, while the user folder has its own flag.
char gWorkingDirectory[MaxPath] = "";
char gUserFolder[MaxPath] = "";
bool gUserFolderRead = false;

const char* workingDirectory()
{
   // Only the first successful read counts, so a later change of the process directory does not
   // move this root. After a failure the buffer stays empty and the next call tries again.
   if (!gWorkingDirectory[0])
   {
      wchar_t wide[MaxPath];
      const DWORD length = GetCurrentDirectoryW(MaxPath - 1, wide);
      // When the buffer is too small, GetCurrentDirectoryW returns the size it needs instead of a
      // copied length, so a large value means that wide holds no usable path.
      if (length > 0 && length < MaxPath - 1)
      {
         WinText::toUtf8(wide, gWorkingDirectory, sizeof(gWorkingDirectory));
         WinPaths::toForwardSlashes(gWorkingDirectory);
      }
   }
   return gWorkingDirectory;
}

const char* userFolder()
{
   if (gUserFolderRead)
      return gUserFolder;
   // The flag is set before the work, so the choice is made once. gWinState.noUserFolder must
   // therefore be set before the first path query; changing it later has no effect.
   gUserFolderRead = true;
   if (gWinState.noUserFolder)
   {
      dStrcpyBounded(gUserFolder, sizeof(gUserFolder), workingDirectory());
      return gUserFolder;
   }
   wchar_t wide[MAX_PATH];
   char local[MaxPath] = "";
   if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, wide)))
      WinText::toUtf8(wide, local, sizeof(local));
   const S32 length = dSprintf(gUserFolder, sizeof(gUserFolder), "%s/%s", local, UserFolderName);
   // A cut-off path would name a different folder, so one that does not fit is replaced by the
   // working directory.
   if (length < 0 || U32(length) >= sizeof(gUserFolder))
      dStrcpyBounded(gUserFolder, sizeof(gUserFolder), workingDirectory());
   WinPaths::toForwardSlashes(gUserFolder);
   return gUserFolder;
}

/// A full engine path as a wide Win32 path (backslashes).
bool toSystemPath(const char* path, wchar_t* out)
{
   char copy[MaxPath];
   // out must have room for WidePathLength characters. The path is copied because the slashes are
   // changed in place and the caller's string is const.
   if (dStrlen(path) >= sizeof(copy))
      return false;
   dStrcpyBounded(copy, sizeof(copy), path);
   WinPaths::toBackSlashes(copy);
   WinText::toWide(copy, out, WidePathLength);
   return true;
}

bool findEntry(const char* fullPath, WIN32_FIND_DATAW& data)
{
   wchar_t wide[WidePathLength];
   if (!toSystemPath(fullPath, wide))
      return false;
   // The search is used as a query: it yields attributes, size and times without opening the file
   // itself. Only the first match matters, so the handle is closed at once.
   HANDLE find = FindFirstFileW(wide, &data);
   if (find == INVALID_HANDLE_VALUE)
      return false;
   FindClose(find);
   return true;
}

bool isFileAt(const char* fullPath)
{
   WIN32_FIND_DATAW data;
   return findEntry(fullPath, data) && !(data.dwFileAttributes & NotAFileAttributes);
}

bool isDirectoryAt(const char* fullPath)
{
   WIN32_FIND_DATAW data;
   return findEntry(fullPath, data) && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
          !(data.dwFileAttributes & NotADirectoryAttributes);
}

/// The user-folder candidate of a path that is relative once the working
/// directory's own prefix is stripped; false for none.
bool userFolderPath(const char* path, char (&full)[MaxPath])
{
   // A path that still names a drive has no place under the user folder and is left to the
   // working-directory attempt.
   return !WinPaths::isDriveAbsolute(path) && WinPaths::makeFullPath(full, sizeof(full), userFolder(), path);
}

/// Tries an operation on the user-folder path, then on the working-directory one.
template <typename Operation> bool onEitherRoot(const char* path, Operation operation)
{
   if (!path || !*path)
      return false;
   // Stripping comes first so that a full path inside the working directory turns relative and can
   // be found in the user folder too.
   path = WinPaths::stripWorkingDirectory(path, workingDirectory());
   char full[MaxPath];
   // The user folder wins: its entry hides one of the same name in the working directory. The
   // operation must return false for "not here", as that is what leads to the second attempt, and
   // it may run twice in one call.
   if (userFolderPath(path, full) && operation(full))
      return true;
   return WinPaths::makeFullPath(full, sizeof(full), workingDirectory(), path) && operation(full);
}

// The shift puts the high half above the low one: high 1 and low 5 give 4294967301. Times then
// compare as plain integers.
U64 toU64(const FILETIME& time) { return (U64(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

// Matches "." and ".." only; a name such as ".cache" has a further character and is an ordinary
// entry.
bool isDotEntry(const wchar_t* name) { return name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])); }

/// One walk of collectFiles over fullPath, recording entries under recordedPath.
bool collectFilesAt(const char* fullPath, const char* recordedPath, DynamicArray<FileInfo>& files, S32 depth)
{
   // depth counts the levels still to descend: 0 takes just the files of this folder, 2 goes two
   // folders down, and -1 has no limit.
   char pattern[PatternSize];
   const S32 length = dSprintf(pattern, sizeof(pattern), "%s/*", fullPath);
   if (length < 0 || U32(length) >= sizeof(pattern))
      return false;
   wchar_t wide[WidePathLength];
   WinPaths::toBackSlashes(pattern);
   WinText::toWide(pattern, wide, WidePathLength);
   WIN32_FIND_DATAW data;
   HANDLE find = FindFirstFileW(wide, &data);
   if (find == INVALID_HANDLE_VALUE)
      return false;
   do
   {
      char name[MaxPath];
      WinText::toUtf8(data.cFileName, name, sizeof(name));
      if (!(data.dwFileAttributes & NotAFileAttributes))
      {
         FileInfo info;
         // FileInfo gets the interned pointers because name is a local buffer that the next entry
         // overwrites.
         info.directory = StringTable::insert(recordedPath);
         info.fileName = StringTable::insert(name);
         info.fileSize = U32(data.nFileSizeLow);
         files.push_back(info);
         continue;
      }
      // The dot entries must be skipped, or the walk would re-enter this folder and its parent
      // without end.
      const bool walkable = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                            !(data.dwFileAttributes & NotADirectoryAttributes) && !isDotEntry(data.cFileName) &&
                            !Platform::isExcludedDirectory(name);
      if (!walkable || depth == 0)
         continue;
      char childFull[PatternSize], childRecorded[PatternSize];
      const S32 a = dSprintf(childFull, sizeof(childFull), "%s/%s", fullPath, name);
      const S32 b = dSprintf(childRecorded, sizeof(childRecorded), "%s/%s", recordedPath, name);
      // A child path that does not fit is skipped, not searched in shortened form. A positive
      // depth drops by one per level and -1 is passed on unchanged. The child's result is ignored,
      // so an unreadable subfolder does not fail the whole walk.
      if (a > 0 && U32(a) < sizeof(childFull) && b > 0 && U32(b) < sizeof(childRecorded))
         collectFilesAt(childFull, childRecorded, files, depth > 0 ? depth - 1 : -1);
   } while (FindNextFileW(find, &data));
   FindClose(find);
   return true;
}

bool endsWithSlash(const char* text)
{
   const U32 length = dStrlen(text);
   return length > 0 && text[length - 1] == '/';
}

/// "a" + "/" + "b" with exactly one slash between (none added after a "/").
std::string joinOnce(const char* a, const char* b)
{
   std::string joined = a;
   if (!joined.empty() && joined.back() != '/' && b[0] != '/')
      joined += '/';
   joined += b;
   return joined;
}

bool collectDirectoriesAt(const char* base, const std::string& relative, DynamicArray<const char*>& directories,
                          S32 level, S32 depth, bool noBasePath)
{
   std::string pattern = relative.empty() ? joinOnce(base, "*") : joinOnce(joinOnce(base, relative.c_str()).c_str(), "*");
   if (pattern.size() >= PatternSize)
      return false;
   WinPaths::toBackSlashes(pattern.data());
   WIN32_FIND_DATAA data;
   HANDLE find = FindFirstFileA(pattern.c_str(), &data);
   if (find == INVALID_HANDLE_VALUE)
      return false;
   // A folder is recorded only after its search has opened, and before its children, so parents
   // come first in the list. This test sees the whole relative path, while the one in the loop
   // sees the bare name.
   if (!Platform::isExcludedDirectory(relative.c_str()))
   {
      if (noBasePath)
      {
         // Without the base path the top folder has an empty name, so there is nothing to record
         // for it.
         if (!relative.empty())
            directories.push_back(StringTable::insert(relative.c_str()));
      }
      else
         directories.push_back(
            StringTable::insert(relative.empty() ? base : joinOnce(base, relative.c_str()).c_str()));
   }
   do
   {
      const bool isDirectory = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
      const bool isDot = dStrcmp(data.cFileName, ".") == 0 || dStrcmp(data.cFileName, "..") == 0;
      if (!isDirectory || isDot || Platform::isExcludedDirectory(data.cFileName))
         continue;
      std::string child;
      if (relative.empty())
      {
         // Built by appending: GCC 12 misreads "/" + name as an overlapping copy.
         child = endsWithSlash(base) ? "" : "/";
         child += data.cFileName;
      }
      else
         child = joinOnce(relative.c_str(), data.cFileName);
      // The first call has level -1, so depth 0 still records the direct children (-1 < 0) and
      // stops there (0 < 0 fails). Depth 1 adds the grandchildren. The separate test for -1 is
      // needed because no level is below it.
      if (level < depth || depth == -1)
         collectDirectoriesAt(base, child, directories, level + 1, depth, noBasePath);
   } while (FindNextFileA(find, &data));
   FindClose(find);
   return true;
}

File::Status statusFromError()
{
   // GetLastError holds the outcome of the latest Win32 call on this thread, so this must run
   // right after the failure, before another call can replace the code.
   switch (GetLastError())
   {
   case ERROR_FILE_NOT_FOUND:
   case ERROR_TOO_MANY_OPEN_FILES:
   case ERROR_INVALID_HANDLE:
   case ERROR_INVALID_ACCESS:
   case ERROR_SHARING_VIOLATION:
   case ERROR_HANDLE_DISK_FULL:
      return Stream::StreamIOError;
   default:
      return Stream::StreamUnknownError;
   }
}

HANDLE openFileHandle(const char* fullPath, File::AccessMode mode)
{
   wchar_t wide[WidePathLength * 2];
   char copy[MaxPath];
   if (dStrlen(fullPath) >= sizeof(copy))
      return INVALID_HANDLE_VALUE;
   dStrcpyBounded(copy, sizeof(copy), fullPath);
   WinPaths::toBackSlashes(copy);
   WinText::toWide(copy, wide, WidePathLength * 2);
   DWORD access = 0, sharing = 0, creation = 0;
   // FileWrite empties an existing file, while FileReadWrite and FileWriteAppend keep its
   // contents; all three create a missing one. Readers share the file with other readers, and a
   // handle opened for writing shares it with nobody.
   switch (mode)
   {
   case File::FileRead:
      access = GENERIC_READ;
      sharing = FILE_SHARE_READ;
      creation = OPEN_EXISTING;
      break;
   case File::FileWrite:
      access = GENERIC_WRITE;
      creation = CREATE_ALWAYS;
      break;
   case File::FileReadWrite:
      access = GENERIC_READ | GENERIC_WRITE;
      creation = OPEN_ALWAYS;
      break;
   case File::FileWriteAppend:
      access = GENERIC_WRITE;
      creation = OPEN_ALWAYS;
      break;
   default:
      return INVALID_HANDLE_VALUE;
   }
   // CreateFileW can create a file but not its missing parent folders, so they are made first. The
   // result is not checked, because a missing folder makes the open itself fail.
   if (mode != File::FileRead)
      Platform::createPath(fullPath);
   HANDLE handle = CreateFileW(wide, access, sharing, nullptr, creation,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
   // Appending writes at the end, as on Linux: the log and every appender rely on it.
   if (handle != INVALID_HANDLE_VALUE && mode == File::FileWriteAppend)
      SetFilePointer(handle, 0, nullptr, FILE_END);
   return handle;
}

// File stores null for "no handle", while Win32 uses INVALID_HANDLE_VALUE; this translates the one
// into the other.
HANDLE handleOf(void* handle) { return handle ? static_cast<HANDLE>(handle) : INVALID_HANDLE_VALUE; }
} // namespace

// ---- File ----------------------------------------------------------------------------

File::~File() { close(); }

File::Status File::open(const char* path, AccessMode mode)
{
   // A File can be opened again without an explicit close. An error status left by an earlier
   // failure is cleared here as well.
   if (mStatus != Stream::StreamClosed)
      close();
   if (!path || !*path)
      return mStatus = Stream::StreamIOError;
   // The check comes before openFileHandle, which creates folders, so a refused path leaves
   // nothing behind on disk.
   if (mode != FileRead && !Platform::isWritablePath(path))
      return mStatus = Stream::StreamIOError;
   char full[MaxPath];
   HANDLE handle = INVALID_HANDLE_VALUE;
   // Reading finds the user's copy before the one in the working directory. Writing also goes to
   // the user folder first, and the working directory is used only when that open fails.
   if (WinPaths::makeFullPath(full, sizeof(full), userFolder(), path))
      handle = openFileHandle(full, mode);
   if (handle == INVALID_HANDLE_VALUE && WinPaths::makeFullPath(full, sizeof(full), workingDirectory(), path))
      handle = openFileHandle(full, mode);
   if (handle == INVALID_HANDLE_VALUE)
      return mStatus = statusFromError();
   mHandle = handle;
   return mStatus = Stream::StreamOk;
}

File::Status File::close()
{
   if (mStatus == Stream::StreamClosed)
      return mStatus;
   // After a failed open there is no handle, and closing just resets the status. If CloseHandle
   // fails, mHandle is kept and the status becomes an error instead of closed.
   if (mHandle && !CloseHandle(handleOf(mHandle)))
      return mStatus = statusFromError();
   mHandle = nullptr;
   return mStatus = Stream::StreamClosed;
}

U32 File::getPosition() const
{
   if (!mHandle)
      return 0;
   // Moving by 0 from the current position changes nothing and returns where the pointer stands.
   return U32(SetFilePointer(handleOf(mHandle), 0, nullptr, FILE_CURRENT));
}

U32 File::getSize() const
{
   if (!mHandle || (mStatus != Stream::StreamOk && mStatus != Stream::StreamEOS))
      return 0;
   return U32(GetFileSize(handleOf(mHandle), nullptr));
}

File::Status File::setPosition(S32 offset, bool absolute)
{
   if (mStatus != Stream::StreamOk && mStatus != Stream::StreamEOS)
      return mStatus;
   const DWORD position = SetFilePointer(handleOf(mHandle), offset, nullptr, absolute ? FILE_BEGIN : FILE_CURRENT);
   // The failure value 0xFFFFFFFF can also be the low half of a real position, so the error code
   // has to confirm it.
   if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
      return mStatus = statusFromError();
   // Standing at or past the end counts as end of stream: in a 100-byte file position 99 gives
   // StreamOk and 100 gives StreamEOS. An empty file is at its end even at position 0.
   return mStatus = position >= GetFileSize(handleOf(mHandle), nullptr) ? Stream::StreamEOS : Stream::StreamOk;
}

File::Status File::read(U32 size, void* buffer, U32* bytesRead)
{
   if (bytesRead)
      *bytesRead = 0;
   // Reading needs StreamOk, so after the end has been reached setPosition must move back before
   // more can be read.
   if (mStatus != Stream::StreamOk || size == 0)
      return mStatus;
   DWORD got = 0;
   if (!ReadFile(handleOf(mHandle), buffer, size, &got, nullptr))
      return mStatus = statusFromError();
   if (bytesRead)
      *bytesRead = U32(got);
   // A short read marks the end: asking for 10 bytes with 4 left delivers 4 and StreamEOS. Reading
   // exactly the last bytes still gives StreamOk, and the next read then returns 0 bytes and
   // StreamEOS.
   return mStatus = got == size ? Stream::StreamOk : Stream::StreamEOS;
}

File::Status File::write(U32 size, const void* buffer, U32* bytesWritten)
{
   if (bytesWritten)
      *bytesWritten = 0;
   // Unlike read, write accepts StreamEOS, because writing at the end is how a file grows.
   if ((mStatus != Stream::StreamOk && mStatus != Stream::StreamEOS) || size == 0)
      return mStatus;
   DWORD put = 0;
   // A partial write is treated as a failure, and *bytesWritten then stays 0 although some bytes
   // may have reached the file.
   if (!WriteFile(handleOf(mHandle), buffer, size, &put, nullptr) || put != size)
      return mStatus = statusFromError();
   if (bytesWritten)
      *bytesWritten = U32(put);
   return mStatus = Stream::StreamOk;
}

File::Status File::flush()
{
   // The result of the flush is not recorded, so the returned status is the one from before the
   // call.
   if (mHandle && (mStatus == Stream::StreamOk || mStatus == Stream::StreamEOS))
      FlushFileBuffers(handleOf(mHandle));
   return mStatus;
}

// ---- paths ---------------------------------------------------------------------------

namespace Platform
{
const char* getCurrentDirectory()
{
   static StringTableEntry interned = nullptr;
   if (!interned)
      interned = StringTable::insert(workingDirectory());
   return interned;
}

const char* getUserDataDirectory() { return userFolder(); }

const char* getExecutableName()
{
   static StringTableEntry name = nullptr;
   if (!name)
   {
      // The zeroed buffer and the length of one less keep the text terminated even if the module
      // path is cut off.
      char module[2048] = "";
      GetModuleFileNameA(nullptr, module, sizeof(module) - 1);
      WinPaths::toForwardSlashes(module);
      const char* slash = dStrrchr(module, '/');
      name = StringTable::insert(slash ? slash + 1 : module);
   }
   return name;
}

bool isFile(const char* path) { return onEitherRoot(path, isFileAt); }

bool isUserFolderFile(const char* path)
{
   if (!path || !*path)
      return false;
   char full[MaxPath];
   // Unlike isFile this never looks in the working directory, and a path that still names a drive
   // after stripping gives false.
   return userFolderPath(WinPaths::stripWorkingDirectory(path, workingDirectory()), full) && isFileAt(full);
}
bool isDirectory(const char* path) { return onEitherRoot(path, isDirectoryAt); }

U32 getFileSize(const char* path)
{
   U32 size = 0;
   onEitherRoot(path, [&size](const char* full) {
      WIN32_FIND_DATAW data;
      // A folder in the user directory counts as "not here", so a file of that name in the working
      // directory can still be found. The result 0 stands for an empty file as well as for none.
      if (!findEntry(full, data) || (data.dwFileAttributes & NotAFileAttributes))
         return false;
      size = U32(data.nFileSizeLow);
      return true;
   });
   return size;
}

bool getFileTimes(const char* path, FileTime* createTime, FileTime* modifyTime)
{
   return onEitherRoot(path, [&](const char* full) {
      WIN32_FIND_DATAW data;
      // Attributes are not tested, so folders have times too. Either output pointer may be null.
      if (!findEntry(full, data))
         return false;
      if (createTime)
         *createTime = toU64(data.ftCreationTime);
      if (modifyTime)
         *modifyTime = toU64(data.ftLastWriteTime);
      return true;
   });
}

S32 compareFileTimes(const FileTime* a, const FileTime* b)
{
   // The values are compared, not subtracted, because a 64-bit difference would not fit the S32
   // result. Both pointers must be valid.
   if (*a > *b)
      return 1;
   return *a < *b ? -1 : 0;
}

bool createPath(const char* path)
{
   char full[MaxPath];
   if (!path || !WinPaths::makeFullPath(full, sizeof(full), userFolder(), path))
      return false;
   // Each slash is cut in turn, so the parents are created from the top down: "C:/a/b/c.txt" makes
   // "C:/a" and then "C:/a/b". The part after the last slash is taken as a file name and not
   // created. CreateDirectoryW fails on folders that exist, which is harmless here, so true means
   // that the path could be built, not that each folder exists.
   for (char* slash = dStrchr(full, '/'); slash; slash = dStrchr(slash + 1, '/'))
   {
      // "C:/" and the like name a drive, not a folder to create.
      if (slash == full || slash[-1] == ':')
         continue;
      *slash = 0;
      wchar_t wide[WidePathLength];
      if (toSystemPath(full, wide))
         CreateDirectoryW(wide, nullptr);
      *slash = '/';
   }
   return true;
}

bool copyFile(const char* from, const char* to)
{
   if (!from || !to || dStrlen(from) >= MaxPath || dStrlen(to) >= MaxPath)
      return false;
   wchar_t wideFrom[WidePathLength], wideTo[WidePathLength];
   // Both paths are used as given, with no search of the two roots. The final FALSE lets the copy
   // overwrite an existing target.
   return toSystemPath(from, wideFrom) && toSystemPath(to, wideTo) && CopyFileW(wideFrom, wideTo, FALSE);
}

bool replaceFile(const char* from, const char* to)
{
   wchar_t wideFrom[WidePathLength], wideTo[WidePathLength];
   // std::rename does not replace an existing file on Windows.
   return from && to && toSystemPath(from, wideFrom) && toSystemPath(to, wideTo) &&
          MoveFileExW(wideFrom, wideTo, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool hasSubDirectory(const char* path)
{
   if (!path)
      return false;
   char pattern[PatternSize];
   const S32 length = dSprintf(pattern, sizeof(pattern), endsWithSlash(path) ? "%s*" : "%s/*", path);
   if (length < 0 || U32(length) >= sizeof(pattern))
      return false;
   WinPaths::toBackSlashes(pattern);
   WIN32_FIND_DATAA data;
   HANDLE find = FindFirstFileA(pattern, &data);
   if (find == INVALID_HANDLE_VALUE)
      return false;
   bool found = false;
   do
   {
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && dStrcmp(data.cFileName, ".") != 0 &&
          dStrcmp(data.cFileName, "..") != 0 && !isExcludedDirectory(data.cFileName))
         found = true;
   } while (!found && FindNextFileA(find, &data));
   FindClose(find);
   // Exclusions serve one query: they are dropped after this search and after collectDirectories,
   // so callers must add them again for the next one. collectFiles leaves them in place.
   clearExcludedDirectories();
   return found;
}

bool collectFiles(const char* path, DynamicArray<FileInfo>& files, S32 depth)
{
   if (!path)
      return false;
   const S32 walkDepth = depth < 0 ? -1 : depth;
   char full[MaxPath];
   // The user folder is walked first and its result ignored, since it need not contain this path.
   // The return value speaks for the working directory alone, so files may have been added even
   // when it is false. Entries are recorded under the path as requested, whichever root they came
   // from.
   if (!WinPaths::isDriveAbsolute(path) && WinPaths::makeFullPath(full, sizeof(full), userFolder(), path))
      collectFilesAt(full, path, files, walkDepth);
   return WinPaths::makeFullPath(full, sizeof(full), workingDirectory(), path) &&
          collectFilesAt(full, path, files, walkDepth);
}

bool collectDirectories(const char* path, DynamicArray<const char*>& directories, S32 depth, bool noBasePath)
{
   if (!path)
      return false;
   // Every negative depth becomes -1, the one value the walk reads as unlimited. The path goes to
   // Win32 as it is, without a search of the two roots.
   const bool result = collectDirectoriesAt(path, std::string(), directories, -1, depth < 0 ? -1 : depth, noBasePath);
   clearExcludedDirectories();
   return result;
}

bool loadFileDialog(const char* filter, char* result, U32 resultSize)
{
   return showOpenFileDialog(filter, result, resultSize);
}

bool saveFileDialog(const char* filter, char* result, U32 resultSize)
{
   return showSaveFileDialog(filter, result, resultSize);
}

bool isAbsolutePath(const char* path) { return WinPaths::isDriveAbsolute(path); }

bool isWritablePath(const char* path)
{
   // This is the gate for File::open in the writing modes and for dFileDelete. A refusal is
   // reported on the console here, so callers just return their failure.
   switch (WinPaths::checkWritable(path, userFolder(), workingDirectory()))
   {
   case WinPaths::WriteCheck::Allowed:
      return true;
   case WinPaths::WriteCheck::Empty:
      Con::errorf("Refused to write to an empty file name.");
      return false;
   default:
      Con::errorf("Refused to write \"%s\": it lies outside the user folder and the working directory.", path);
      return false;
   }
}
} // namespace Platform

bool dFileDelete(const char* path)
{
   if (!path || !*path || !Platform::isWritablePath(path))
      return false;
   // One call removes at most one file: if both roots hold the name, the user's copy goes and the
   // other becomes visible.
   return onEitherRoot(path, [](const char* full) {
      wchar_t wide[WidePathLength];
      return toSystemPath(full, wide) && DeleteFileW(wide);
   });
}

// The characters a file name may not contain on Windows.
ConsoleFunction(InvalidFilenameCharacters, const char*, 0, 0, "")
{
   // The escapes stand for one backslash and one double quote, so the string holds nine
   // characters.
   return StringTable::insert("\\/:*?\"<>|", true);
}
