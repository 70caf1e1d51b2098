/*
 * Turns paths between the engine's and Win32's forms, joins them to a root and decides whether a
 * path may be written. makeFullPath answers false for a result that does not fit, so its result
 * must be tested before the buffer is used. checkWritable works on the text alone: it first
 * refuses forms that could change what a path names, and only then compares a drive-absolute path
 * with the two roots.
 */
#include "platformWindows/winPathRules.h"

#include "platform/platform.h"

namespace
{
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSeparator(char c) { return c == '/' || c == '\\'; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

/// path lies in root's tree: root (any case, either slash) followed by the end or a separator.
bool isInside(const char* path, const char* root)
{
   // An empty root holds nothing; with length 0 the last test would otherwise accept every path
   // that starts with a separator.
   if (!root || !*root)
      return false;
   U32 length = dStrlen(root);
   while (length > 0 && isSeparator(root[length - 1]))
      length--;
   for (U32 i = 0; i < length; i++)
   {
      const char a = path[i], b = root[i];
      if (!a)
         return false;
      if (isSeparator(a) && isSeparator(b))
         continue;
      if (upperAscii(a) != upperAscii(b))
         return false;
   }
   // The root must end at a component boundary: for root "C:/game", "C:/game/x" has a separator at
   // index 7 and is inside, while "C:/game2/x" has "2" there and is not.
   return path[length] == 0 || isSeparator(path[length]);
}

// Compares whole components, the terminator closing the last one, so "a/.." and "a/../b" match but
// "a..b" does not.
bool hasParentComponent(const char* path)
{
   const char* start = path;
   for (const char* p = path;; p++)
   {
      if (*p && !isSeparator(*p))
         continue;
      if (p - start == 2 && start[0] == '.' && start[1] == '.')
         return true;
      if (!*p)
         return false;
      start = p + 1;
   }
}

bool hasDeviceComponent(const char* path)
{
   const char* start = path;
   for (const char* p = path;; p++)
   {
      if (*p && !isSeparator(*p))
         continue;
      if (WinPaths::isDeviceName(start, U32(p - start)))
         return true;
      if (!*p)
         return false;
      start = p + 1;
   }
}
} // namespace

namespace WinPaths
{
void toForwardSlashes(char* path)
{
   for (; path && *path; path++)
      if (*path == '\\')
         *path = '/';
}

void toBackSlashes(char* path)
{
   for (; path && *path; path++)
      if (*path == '/')
         *path = '\\';
}

bool isDriveAbsolute(const char* path) { return path && isLetter(path[0]) && path[1] == ':'; }

bool makeFullPath(char* out, U32 size, const char* prefix, const char* path)
{
   if (size == 0)
      return false;
   out[0] = 0;
   if (!path)
      return false;
   const bool absolute = isDriveAbsolute(path);
   const S32 length = absolute ? dSprintf(out, size, "%s", path) : dSprintf(out, size, "%s/%s", prefix ? prefix : "", path);
   // The terminator needs a byte too: with size 10 a length of 9 fits and 10 is refused.
   if (length < 0 || U32(length) >= size)
   {
      out[0] = 0;
      return false;
   }
   toForwardSlashes(out);
   return true;
}

const char* stripWorkingDirectory(const char* path, const char* workingDirectory)
{
   if (!path || !workingDirectory || !*workingDirectory)
      return path;
   const U32 length = dStrlen(workingDirectory);
   // Equality over length characters means that path[length] can be read; the separator test keeps
   // "C:/game2" from matching "C:/game".
   if (dStrncasecmp(path, workingDirectory, length) == 0 && isSeparator(path[length]))
      return path + length + 1;
   return path;
}

bool isDeviceName(const char* component, U32 length)
{
   U32 base = 0;
   while (base < length && component[base] != '.')
      base++;
   // Trailing spaces are dropped by Win32 too ("NUL .txt" is NUL).
   while (base > 0 && component[base - 1] == ' ')
      base--;
   // The longest name, "CONOUT$", takes 7 characters and the terminator, so a base of 8 or more
   // cannot match.
   char name[8];
   if (base == 0 || base >= sizeof(name))
      return false;
   for (U32 i = 0; i < base; i++)
      name[i] = upperAscii(component[i]);
   name[base] = 0;
   static const char* const plain[] = {"NUL", "CON", "PRN", "AUX", "CONIN$", "CONOUT$"};
   for (const char* device : plain)
      if (dStrcmp(name, device) == 0)
         return true;
   const bool numbered = base == 4 && name[3] >= '1' && name[3] <= '9';
   return numbered && (dStrncmp(name, "COM", 3) == 0 || dStrncmp(name, "LPT", 3) == 0);
}

WriteCheck checkWritable(const char* path, const char* userFolder, const char* workingDirectory)
{
   if (!path || !*path)
      return WriteCheck::Empty;
   const U32 length = dStrlen(path);
   if (length >= MaxPath)
      return WriteCheck::TooLong;
   if (isSeparator(path[0]) && isSeparator(path[1]))
      return WriteCheck::Outside;
   const bool absolute = isDriveAbsolute(path);
   if (dStrchr(path + (absolute ? 2 : 0), ':'))
      return WriteCheck::Outside;
   if (hasParentComponent(path) || hasDeviceComponent(path))
      return WriteCheck::Outside;
   if (absolute)
      return isInside(path, userFolder) || isInside(path, workingDirectory) ? WriteCheck::Allowed
                                                                          : WriteCheck::Outside;
   // A rooted path without a drive ("/x") names the current drive's root.
   if (isSeparator(path[0]))
      return WriteCheck::Outside;
   // A relative path is joined to a root; the joined form must fit too.
   const U32 rootLength = userFolder ? dStrlen(userFolder) : 0;
   // One byte is for the joining slash: a root of 200 bytes allows a relative path of 58 (259 plus
   // the terminator) and refuses 59.
   return rootLength + 1 + length < MaxPath ? WriteCheck::Allowed : WriteCheck::TooLong;
}
} // namespace WinPaths
