// Linux files over stdio, the user folder and the working directory.
#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <cstdio>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "core/dynamicArray.h"
#include "core/stringTable.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

namespace
{
// Maps engine paths to Linux paths and does file, folder and time work on them through stdio and
// POSIX calls. A relative path becomes two candidates, one under the user folder and one under the
// working directory; single-file lookups try the user folder first, and File::open writes a
// relative path only there, so the installed copy stays as it was. The candidates sit in fixed
// buffers of PathSize bytes, and a path that does not fit fails the lookup. File ties a stdio
// handle to a status and a last operation, which decide what its next call may do.
constexpr U32 PathSize = File::MaxPathLength;
constexpr U32 CopyBlockSize = 8192;

// Works in place. On Linux a backslash is an ordinary name character, so without this "a\b" would
// name one file rather than b inside a.
void toForwardSlashes(char* path)
{
   for (char* c = path; *c; ++c)
      if (*c == '\\')
         *c = '/';
}

/// path as it is when absolute, else root + "/" + path; false when the
/// result does not fit (out is then empty).
bool resolvePath(const char* root, const char* path, char* out)
{
   const S32 length = Platform::isAbsolutePath(path) ? dSprintf(out, PathSize, "%s", path)
                                           : dSprintf(out, PathSize, "%s/%s", root, path);
   // A negative length and one of PathSize or more both mean failure: the longest path that fits
   // has PathSize - 1 characters plus the terminator.
   if (length < 0 || U32(length) >= PathSize)
   {
      out[0] = 0;
      return false;
   }
   toForwardSlashes(out);
   return true;
}

void dropTrailingSlash(char* path)
{
   // The length test keeps the root: "/a/" becomes "/a", but "/" stays. One slash at most is
   // removed, so "/a//" becomes "/a/".
   const dsize_t length = dStrlen(path);
   if (length > 1 && path[length - 1] == '/')
      path[length - 1] = 0;
}

const char* workingDirectory()
{
   static char directory[PathSize] = "";
   static bool captured = false;
   // Captured at the first call and then kept, so a later chdir does not move the engine's paths.
   // The fallback "." is kept in the same way and getcwd is not tried again.
   if (!captured)
   {
      if (!getcwd(directory, PathSize))
         dStrcpyBounded(directory, PathSize, ".");
      captured = true;
   }
   return directory;
}

const char* userFolder()
{
   static char folder[PathSize] = "";
   // A filled first byte marks the path as built, so a later change of HOME has no effect. This
   // only names the folder; createPath makes it on disk when something is about to be written.
   if (!folder[0])
   {
      const char* home = getenv("HOME");
      if (!home || !*home)
      {
         // Without HOME, the account's home directory; failing that, saves
         // go beside the working directory rather than nowhere.
         const passwd* account = getpwuid(getuid());
         home = account && account->pw_dir ? account->pw_dir : workingDirectory();
      }
      dSprintf(folder, PathSize, "%s/%s/%s", home, ".VelmoraGames", "DunmarshEp1");
   }
   return folder;
}

/// The two candidates of an engine path: user folder, then working directory.
/// An absolute path has one candidate, itself.
struct Candidates
{
   char user[PathSize];
   char work[PathSize];
   bool relative = false;
   bool valid = false;

   explicit Candidates(const char* path)
   {
      // Both start empty so that they are valid strings even when the constructor leaves early;
      // statPath turns an empty path down.
      user[0] = work[0] = 0;
      if (!path || !*path)
         return;
      relative = !Platform::isAbsolutePath(path);
      // An absolute path lands in work and user stays empty, which is why users of this struct
      // check relative before they touch user. For a relative path both joined forms must fit,
      // even if the caller would need only one of them.
      valid = resolvePath(workingDirectory(), path, work) &&
              (!relative || resolvePath(userFolder(), path, user));
   }
};

Stream::Status statusFromErrno(int error)
{
   // Only a refused permission becomes StreamIOError; a missing file (ENOENT) and a full disk
   // (ENOSPC) alike give StreamUnknownError.
   return error == EACCES ? Stream::StreamIOError : Stream::StreamUnknownError;
}

bool statPath(const char* path, struct stat* info)
{
   // stat follows links, so a link to a file counts as a file and a link to nowhere as missing.
   return path[0] && stat(path, info) == 0;
}

bool pathExists(const char* path)
{
   struct stat info;
   return statPath(path, &info);
}

bool isRegular(const struct stat& info) { return S_ISREG(info.st_mode); }
bool isDir(const struct stat& info) { return S_ISDIR(info.st_mode); }
// Accepts whatever stat can see, folders included; the size and time queries pass it to
// findCandidate.
bool exists(const struct stat&) { return true; }

/// The first candidate (user folder, then working directory) whose stat
/// passes accept; fills info from it.
bool findCandidate(const char* path, bool (*accept)(const struct stat&), struct stat* info)
{
   const Candidates candidates(path);
   if (!candidates.valid)
      return false;
   // An entry of the wrong kind does not end the search: with isRegular, a folder named "a" in the
   // user folder still lets a file "a" in the working directory be found.
   if (candidates.relative && statPath(candidates.user, info) && accept(*info))
      return true;
   return statPath(candidates.work, info) && accept(*info);
}

/// A stdio handle closed on every way out of the scope.
struct ScopedFile
{
   FILE* handle;
   explicit ScopedFile(FILE* file) : handle(file) {}
   ~ScopedFile()
   {
      if (handle)
         fclose(handle);
   }
   /// Closes now; false when the close (the last write) failed.
   bool close()
   {
      // The handle is cleared before fclose so that the destructor cannot close the same stream
      // twice. fclose writes out what stdio still buffers, so a full disk may show up only here.
      FILE* file = handle;
      handle = nullptr;
      return !file || fclose(file) == 0;
   }
   ScopedFile(const ScopedFile&) = delete;
   ScopedFile& operator=(const ScopedFile&) = delete;
};

/// Copies everything from in to out in blocks; false on a read or write error.
bool copyContents(FILE* in, FILE* out)
{
   char block[CopyBlockSize];
   for (;;)
   {
      const size_t count = fread(block, 1, CopyBlockSize, in);
      if (count > 0 && fwrite(block, 1, count, out) != count)
         return false;
      // A short block means the end or an error, and ferror tells which. 20000 bytes come as 8192,
      // 8192 and 3616, and the third ends the loop; 16384 bytes need a third, empty read to find
      // the end.
      if (count < CopyBlockSize)
         return !ferror(in);
   }
}

/// Copies file from to file to (paths as given); errno tells why on false.
/// missingSource is set when from cannot be opened.
bool copyFileContents(const char* from, const char* to, bool* missingSource)
{
   ScopedFile in(fopen(from, "rb"));
   *missingSource = !in.handle;
   if (!in.handle)
      return false;
   // Opened after the source, because "wb" creates or empties the target: a missing source must
   // leave the target alone.
   ScopedFile out(fopen(to, "wb"));
   if (!out.handle)
      return false;
   return copyContents(in.handle, out.handle) && out.close();
}

bool isDirectoryEntry(const char* directory, const dirent* entry)
{
   if (entry->d_type == DT_DIR)
      return true;
   // A link reports its own type, so it is listed as a plain entry even when it leads to a folder.
   // This also keeps the recursive listings out of link cycles.
   if (entry->d_type != DT_UNKNOWN)
      return false;
   // Some file systems don't fill in the type: ask the entry itself (lstat,
   // so a link to a folder is not followed, as with a known type).
   char full[PathSize];
   dSprintf(full, PathSize, "%s/%s", directory, entry->d_name);
   struct stat info;
   return lstat(full, &info) == 0 && isDir(info);
}

bool isDotEntry(const char* name)
{
   // readdir returns both names: descending into "." would list the same folder again and again,
   // and ".." would climb out of the tree.
   return dStrcmp(name, ".") == 0 || dStrcmp(name, "..") == 0;
}

/// A sub-folder the listings descend into.
bool isListedDirectory(const char* directory, const dirent* entry)
{
   return isDirectoryEntry(directory, entry) && !isDotEntry(entry->d_name) &&
          !Platform::isExcludedDirectory(entry->d_name);
}

struct ScopedDir
{
   DIR* handle;
   explicit ScopedDir(const char* path) : handle(opendir(path)) {}
   ~ScopedDir()
   {
      if (handle)
         closedir(handle);
   }
   ScopedDir(const ScopedDir&) = delete;
   ScopedDir& operator=(const ScopedDir&) = delete;
};

// Adds what is not a folder to files and recurses into sub-folders. depth counts the levels still
// allowed: 0 lists this folder alone, 1 its direct sub-folders too, and a negative value never
// meets 0, so it goes all the way down. The result speaks for this folder only; a sub-folder that
// cannot be opened is passed over silently.
bool listFiles(const char* directory, DynamicArray<FileInfo>& files, S32 depth)
{
   ScopedDir dir(directory);
   if (!dir.handle)
      return false;
   while (const dirent* entry = readdir(dir.handle))
   {
      char full[PathSize];
      const S32 length = dSprintf(full, PathSize, "%s/%s", directory, entry->d_name);
      if (length < 0 || U32(length) >= PathSize)
         continue; // a name we could not open again anyway
      if (!isDirectoryEntry(directory, entry))
      {
         struct stat info;
         FileInfo record;
         // The path buffers and the directory entry do not outlive this loop, so the record holds
         // interned strings.
         record.directory = StringTable::insert(directory, true);
         record.fileName = StringTable::insert(entry->d_name, true);
         // An entry whose stat fails, such as a broken link, is still listed, with size 0.
         record.fileSize = statPath(full, &info) ? U32(info.st_size) : 0;
         files.push_back(record);
      }
      else if (depth != 0 && isListedDirectory(directory, entry))
         listFiles(full, files, depth - 1);
   }
   return true;
}

// base stays fixed through the recursion while subPath grows, starting empty. With base "/g",
// subPath "a" and an entry "b", child is "a/b"; that is what gets stored with noBasePath, and
// "/g/a/b" otherwise. A folder is stored before its own sub-folders, and depth counts as in
// listFiles.
bool listDirectories(const char* base, const char* subPath, DynamicArray<const char*>& directories,
                     S32 depth, bool noBasePath)
{
   char current[PathSize];
   dSprintf(current, PathSize, "%s/%s", base, subPath);
   ScopedDir dir(current);
   if (!dir.handle)
      return false;
   while (const dirent* entry = readdir(dir.handle))
   {
      if (!isListedDirectory(current, entry))
         continue;
      char child[PathSize];
      // At the top level subPath is empty, and joining it would give "/b" instead of "b".
      const S32 length = subPath[0] ? dSprintf(child, PathSize, "%s/%s", subPath, entry->d_name)
                                    : dSprintf(child, PathSize, "%s", entry->d_name);
      if (length < 0 || U32(length) >= PathSize)
         continue;
      if (noBasePath)
         directories.push_back(StringTable::insert(child, true));
      else
      {
         char full[PathSize];
         dSprintf(full, PathSize, "%s/%s", base, child);
         directories.push_back(StringTable::insert(full, true));
      }
      if (depth != 0)
         listDirectories(base, child, directories, depth - 1, noBasePath);
   }
   return true;
}


void warnIfLong(const char* path, const char* who)
{
   if (dStrlen(path) > File::MaxPathLength)
      Con::warnf("%s: Filename length is pretty long...", who);
}

/// Splits path into its components with "." and ".." applied; false when a
/// ".." climbs above the start.
bool normalizeComponents(const char* path, std::vector<std::string>& parts)
{
   std::string part;
   for (const char* c = path;; ++c)
   {
      // The terminator falls through like a separator, so the last component is handled before the
      // loop returns. "a/./b/../c" gives a and c; "../x" fails at its first component. Doubled
      // slashes give empty parts, which are dropped. Results are appended, so callers pass an
      // empty vector.
      if (*c && *c != '/' && *c != '\\')
      {
         part += *c;
         continue;
      }
      if (part == "..")
      {
         if (parts.empty())
            return false;
         parts.pop_back();
      }
      else if (!part.empty() && part != ".")
         parts.push_back(part);
      part.clear();
      if (!*c)
         return true;
   }
}

// Compares whole components, since a plain text prefix would put "/home/me2/x" inside "/home/me".
// The root itself does not count as inside: parts must be longer than the root's.
bool isInsideRoot(const std::vector<std::string>& parts, const char* root)
{
   std::vector<std::string> rootParts;
   if (!normalizeComponents(root, rootParts) || parts.size() <= rootParts.size())
      return false;
   for (size_t i = 0; i < rootParts.size(); ++i)
      if (parts[i] != rootParts[i])
         return false;
   return true;
}
} // namespace

// ---- File -----------------------------------------------------------------

File::~File()
{
   if (mStatus != Stream::StreamClosed)
      close();
   mHandle = nullptr;
}

File::Status File::setStatusFromErrno()
{
   // Must run right after the failing call, before another call can change errno.
   mStatus = statusFromErrno(errno);
   return mStatus;
}

File::Status File::open(const char* path, AccessMode mode)
{
   if (path)
      warnIfLong(path, "File::open");
   // A File can be opened again without closing it first; the old stream is closed here so that
   // its handle is not lost.
   if (mStatus != Stream::StreamClosed || mHandle)
      close();
   mLastOperation = NoOperation;

   const Candidates candidates(path);
   if (!candidates.valid)
   {
      // A missing name, or one whose joined form does not fit a path buffer.
      mStatus = Stream::StreamUnknownError;
      return mStatus;
   }

   // Indexed by mode, so the order must follow the values of AccessMode. Both "ab" forms put each
   // write at the end of the file, wherever the position stands.
   static const char* const stdioModes[] = {"rb", "wb", "ab+", "ab"};
   FILE* handle = nullptr;
   if (!candidates.relative)
   {
      if (mode != FileRead)
         Platform::createPath(candidates.work);
      handle = fopen(candidates.work, stdioModes[mode]);
   }
   else if (mode == FileRead)
   {
      handle = fopen(candidates.user, "rb");
      if (!handle)
         handle = fopen(candidates.work, "rb");
   }
   else
   {
      Platform::createPath(candidates.user);
      // FileWrite needs no copy because "wb" empties the file anyway. A file that exists only in
      // the working directory and is opened with FileWriteAppend is first copied to the user
      // folder and then extended there. With no installed copy either, missingSource is set and
      // the fopen below creates a new file.
      if ((mode == FileReadWrite || mode == FileWriteAppend) && !pathExists(candidates.user))
      {
         // Carry the installed copy over so appending keeps what it held.
         bool missingSource = false;
         if (!copyFileContents(candidates.work, candidates.user, &missingSource) && !missingSource)
         {
            // errno is saved because remove may change it. The partial copy has to go: it would
            // hide the complete installed file from later reads, and pathExists would stop a new
            // copy from being made.
            const int error = errno;
            remove(candidates.user);
            mStatus = statusFromErrno(error);
            return mStatus;
         }
      }
      handle = fopen(candidates.user, stdioModes[mode]);
   }

   if (!handle)
      return setStatusFromErrno();
   mHandle = handle;
   mStatus = Stream::StreamOk;
   // Reading is to start at the beginning despite the append mode. The seek also sets the status,
   // so an empty file opens as StreamEOS.
   if (mode == FileReadWrite)
      return setPosition(0, true);
   return mStatus;
}

File::Status File::close()
{
   if (mStatus == Stream::StreamClosed && !mHandle)
      return mStatus;
   FILE* handle = static_cast<FILE*>(mHandle);
   // fclose releases the stream even when it fails, so the handle is never
   // used again either way.
   mHandle = nullptr;
   mLastOperation = NoOperation;
   // After a failed fclose the status holds the error; a second close finds no handle and settles
   // on StreamClosed.
   if (handle && fclose(handle) != 0)
      return setStatusFromErrno();
   mStatus = Stream::StreamClosed;
   return mStatus;
}

U32 File::getPosition() const
{
   if (!mHandle)
      return 0;
   const long position = ftell(static_cast<FILE*>(mHandle));
   return position < 0 ? 0 : U32(position);
}

U32 File::getSize() const
{
   if (!mHandle || (mStatus != Stream::StreamOk && mStatus != Stream::StreamEOS))
      return 0;
   FILE* handle = static_cast<FILE*>(mHandle);
   // Bytes still in stdio's buffer are part of the file as the caller sees it.
   if (mLastOperation == WriteOperation)
      fflush(handle);
   struct stat info;
   if (fstat(fileno(handle), &info) != 0)
      return 0;
   return U32(info.st_size);
}

File::Status File::setPosition(S32 offset, bool absolute)
{
   if (!mHandle || (mStatus != Stream::StreamOk && mStatus != Stream::StreamEOS))
      return mStatus;
   FILE* handle = static_cast<FILE*>(mHandle);
   mLastOperation = NoOperation; // a seek allows either direction next
   if (fseek(handle, offset, absolute ? SEEK_SET : SEEK_CUR) != 0)
      return setStatusFromErrno();
   const long position = ftell(handle);
   if (position < 0)
      return setStatusFromErrno();
   struct stat info;
   const bool sized = fstat(fileno(handle), &info) == 0;
   // Standing at or past the end counts as StreamEOS: in a 100-byte file position 99 is StreamOk
   // and 100 is not. Seeking back from the end restores StreamOk, which read requires. The fseek
   // above has already written out buffered bytes, so st_size includes them.
   mStatus = (!sized || position >= info.st_size) ? Stream::StreamEOS : Stream::StreamOk;
   return mStatus;
}

void File::switchDirection(LastOperation next)
{
   // C requires a seek between reading and writing on one stream. Moving by 0 from the current
   // place meets that without changing the position.
   if (mLastOperation != NoOperation && mLastOperation != next)
      fseek(static_cast<FILE*>(mHandle), 0, SEEK_CUR);
   mLastOperation = next;
}

File::Status File::read(U32 size, void* buffer, U32* bytesRead)
{
   if (bytesRead)
      *bytesRead = 0;
   if (!mHandle || mStatus != Stream::StreamOk || size == 0)
      return mStatus;
   FILE* handle = static_cast<FILE*>(mHandle);
   switchDirection(ReadOperation);
   const size_t count = fread(buffer, 1, size, handle);
   if (bytesRead)
      *bytesRead = U32(count);
   // Reading exactly the bytes that are left still gives StreamOk: after 10 of 10 bytes, only the
   // next read returns 0 and sets StreamEOS.
   if (count < size)
   {
      if (ferror(handle))
      {
         // The error flag of a stream sticks until cleared. Clearing it leaves errno alone, so the
         // status below still gets the cause.
         clearerr(handle);
         return setStatusFromErrno();
      }
      mStatus = Stream::StreamEOS;
   }
   return mStatus;
}

File::Status File::write(U32 size, const void* buffer, U32* bytesWritten)
{
   if (bytesWritten)
      *bytesWritten = 0;
   // Unlike read, write goes on at StreamEOS, since the end of the file is where appending
   // happens. The status is left as it was on success.
   if (!mHandle || (mStatus != Stream::StreamOk && mStatus != Stream::StreamEOS) || size == 0)
      return mStatus;
   FILE* handle = static_cast<FILE*>(mHandle);
   switchDirection(WriteOperation);
   const size_t count = fwrite(buffer, 1, size, handle);
   if (bytesWritten)
      *bytesWritten = U32(count);
   if (count < size)
   {
      clearerr(handle);
      return setStatusFromErrno();
   }
   return mStatus;
}

File::Status File::flush()
{
   if (!mHandle || (mStatus != Stream::StreamOk && mStatus != Stream::StreamEOS))
      return mStatus;
   if (fflush(static_cast<FILE*>(mHandle)) != 0)
      return setStatusFromErrno();
   return mStatus;
}

// ---- Platform ---------------------------------------------------------------

namespace Platform
{
const char* getCurrentDirectory()
{
   // Interned on each call: the table may have been rebuilt since the last one.
   return StringTable::insert(workingDirectory(), true);
}

const char* getUserDataDirectory()
{
   return userFolder();
}

bool isFile(const char* path)
{
   struct stat info;
   return findCandidate(path, isRegular, &info);
}

// False for each absolute path, even one that points into the user folder.
bool isUserFolderFile(const char* path)
{
   const Candidates candidates(path);
   struct stat info;
   return candidates.valid && candidates.relative && statPath(candidates.user, &info) && isRegular(info);
}

bool isDirectory(const char* path)
{
   struct stat info;
   return findCandidate(path, isDir, &info);
}

// Opens path as given, without trying the two candidates, and stops at the first sub-folder found.
bool hasSubDirectory(const char* path)
{
   if (!path || !*path)
      return false;
   ScopedDir dir(path);
   if (!dir.handle)
      return false;
   while (const dirent* entry = readdir(dir.handle))
      if (isListedDirectory(path, entry))
         return true;
   return false;
}

U32 getFileSize(const char* path)
{
   struct stat info;
   // 0 stands for a missing file as well as an empty one; isFile tells them apart.
   return findCandidate(path, exists, &info) ? U32(info.st_size) : 0;
}

namespace
{
FileTime toFileTime(const timespec& time)
{
   // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005. The seconds are widened before the
   // multiplication so that the product is formed in 64 bits.
   return FileTime(U64(time.tv_sec) * 1000000000u + U64(time.tv_nsec));
}
} // namespace

bool getFileTimes(const char* path, FileTime* createTime, FileTime* modifyTime)
{
   struct stat info;
   if (!findCandidate(path, exists, &info))
      return false;
   // st_ctim is the time of the last inode change; this struct has no creation time.
   if (createTime)
      *createTime = toFileTime(info.st_ctim);
   if (modifyTime)
      *modifyTime = toFileTime(info.st_mtim);
   return true;
}

S32 compareFileTimes(const FileTime* a, const FileTime* b)
{
   if (*a > *b)
      return 1;
   return *a < *b ? -1 : 0;
}

bool createPath(const char* path)
{
   if (!path || !*path)
      return true;
   char resolved[PathSize];
   if (!resolvePath(userFolder(), path, resolved))
      return true;
   dropTrailingSlash(resolved);
   if (pathExists(resolved))
      return true;
   // Cuts the path at one slash after another and makes each prefix. "/u/a/b.cs" makes "/u" and
   // then "/u/a"; the part after the last slash is never made. Starting at resolved + 1 skips the
   // leading slash, which would give an empty name. Mode 0700 lets only the owner in.
   for (char* slash = dStrchr(resolved + 1, '/'); slash; slash = dStrchr(slash + 1, '/'))
   {
      *slash = 0;
      mkdir(resolved, 0700); // existing folders fail harmlessly
      *slash = '/';
   }
   return true;
}

bool copyFile(const char* from, const char* to)
{
   if (!from || !to)
      return false;
   bool missingSource = false;
   return copyFileContents(from, to, &missingSource);
}

bool collectFiles(const char* path, DynamicArray<FileInfo>& files, S32 depth)
{
   Candidates candidates(path);
   if (!candidates.valid)
      return false;
   bool listed = false;
   if (candidates.relative)
   {
      dropTrailingSlash(candidates.user);
      listed = listFiles(candidates.user, files, depth);
   }
   dropTrailingSlash(candidates.work);
   // listFiles stands first so that || cannot skip it when the user folder was already listed. A
   // file present in both folders appears twice, the user folder's entry first.
   return listFiles(candidates.work, files, depth) || listed;
}

bool collectDirectories(const char* path, DynamicArray<const char*>& directories, S32 depth, bool noBasePath)
{
   if (!path)
      return false;
   char base[PathSize];
   dStrcpyBounded(base, PathSize, path);
   dropTrailingSlash(base);
   return listDirectories(base, "", directories, depth, noBasePath);
}

// rename replaces an existing target in one step, but it fails when the two paths lie on different
// file systems.
bool replaceFile(const char* from, const char* to) { return from && to && std::rename(from, to) == 0; }

bool loadFileDialog(const char* filter, char* result, U32 resultSize)
{
   Con::errorf("Not implemented.");
   if (result && resultSize > 0)
      result[0] = 0;
   return false;
}

bool saveFileDialog(const char* filter, char* result, U32 resultSize)
{
   return loadFileDialog(filter, result, resultSize);
}

// A leading backslash counts too, because resolvePath turns it into a slash afterwards.
bool isAbsolutePath(const char* path) { return path && (path[0] == '/' || path[0] == '\\'); }

bool isWritablePath(const char* path)
{
   if (!path || !*path)
   {
      Con::errorf("Refused to write to an empty file name.");
      return false;
   }
   std::vector<std::string> parts;
   // A relative path passes when it never climbs above its start and names something: "a/../b"
   // passes, "../a" and "a/.." do not. An absolute one must also lie strictly below one of the two
   // folders.
   bool allowed = normalizeComponents(path, parts) && !parts.empty();
   if (allowed && isAbsolutePath(path))
      allowed = isInsideRoot(parts, userFolder()) || isInsideRoot(parts, workingDirectory());
   if (!allowed)
      Con::errorf("Refused to write \"%s\": it lies outside the user folder and the working directory.", path);
   return allowed;
}
} // namespace Platform

bool dFileDelete(const char* path)
{
   if (!path || !*path)
      return false;
   warnIfLong(path, "dFileDelete");
   const Candidates candidates(path);
   if (!candidates.valid)
      return false;
   // Only one copy goes per call. Once the user folder's file is deleted, an installed file of the
   // same name becomes visible to reads again, and a second call would delete that one.
   if (candidates.relative && remove(candidates.user) == 0)
      return true;
   return remove(candidates.work) == 0;
}

// The characters a file name may not contain on this platform.
ConsoleFunction(InvalidFilenameCharacters, const char*, 0, 0, "")
{
   return StringTable::insert("/", true);
}
