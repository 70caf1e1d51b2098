// Path rules of the Windows file layer, free of Win32 so that they are
// tested and fuzzed on every platform.
//
// - Inside the engine paths are UTF-8 with forward slashes; Win32 gets
//   backslashes. A path whose first character is a letter and second ":" is
//   drive-absolute and used as it is; any other path is relative and is
//   joined to a root (the user folder, then the working directory).
// - Composed paths must fit Win32's limit (MaxPath bytes with the
//   terminator); a path that does not fit is refused, never cut, so that a
//   cut never names some other file.
// - Writes and deletes stay inside the user folder and the working
//   directory: refused are ".." components, "\\\\" and "//" (network and
//   device namespaces), a ":" anywhere but after the drive letter (alternate
//   streams), device names (NUL, CON, PRN, AUX, COM1-9, LPT1-9, CONIN$,
//   CONOUT$, with any extension) and a drive-absolute path outside both roots.
#pragma once

#include "platform/types.h"

namespace WinPaths
{
/// Win32's path limit, terminator included.
constexpr U32 MaxPath = 260;

void toForwardSlashes(char* path);
void toBackSlashes(char* path);
bool isDriveAbsolute(const char* path);

/// out = path when drive-absolute, else "prefix/path"; forward slashes.
/// False (out empty) when the result needs more than size bytes.
bool makeFullPath(char* out, U32 size, const char* prefix, const char* path);

/// The path behind a leading copy of workingDirectory and its "/" (any
/// case), else the path itself.
const char* stripWorkingDirectory(const char* path, const char* workingDirectory);

/// Why a write or delete is refused, or Allowed.
enum class WriteCheck
{
   Allowed,
   Empty,
   TooLong,
   Outside,
};

/// The confinement rule above for a path the engine is asked to write.
WriteCheck checkWritable(const char* path, const char* userFolder, const char* workingDirectory);

/// True when one path component (up to its first "."), any case, is a
/// Windows device name.
bool isDeviceName(const char* component, U32 length);
} // namespace WinPaths
