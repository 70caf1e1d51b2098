#include "console/fileFunctions.h"

#include <string>

#include "console/console.h"
#include "console/stringStack.h"
#include "core/archiveMgr.h"
#include "core/dynamicArray.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

namespace
{
/// Expansion buffers of most functions; a few use the smaller one.
constexpr U32 ExpandSize = 1024;
constexpr U32 SmallExpandSize = 512;
/// Longest base path of getDirectoryList, its final "/" included.
constexpr U32 DirectoryBaseLength = 510;
/// Longest extension part handed to the file dialogs.
constexpr U32 DialogExtensionLength = 31;

/// The script's file name expanded into buffer; false when expansion fails.
bool expand(char* buffer, U32 size, const char* name) { return Con::expandScriptFilename(buffer, size, name); }

/// A new result text holding length bytes of text. The text is copied out
/// first: it may be an argument in string-stack storage that growing the
/// return buffer moves.
const char* returnCopy(const char* text, size_t length)
{
   const std::string kept(text, length);
   char* out = Con::getReturnBuffer(U32(length + 1));
   dMemcpy(out, kept.data(), length);
   out[length] = 0;
   return out;
}

const char* returnCopy(const std::string& text) { return returnCopy(text.data(), text.size()); }

/// The working directory, "/" and name.
std::string behindWorkingDirectory(const char* name) { return std::string(Platform::getCurrentDirectory()) + "/" + name; }

/// Whether the shared search has found something to continue after.
bool gSearchInProgress = false;

/// ResourceMgr::FindMatch or FindMatchMulti.
typedef ResourceObj* (ResourceMgr::*MatchFn)(const char* patterns, bool continueSearch);

/// One step of the shared search: restarting, or after the last match.
const char* findFile(MatchFn match, const char* pattern, bool restart)
{
   char expanded[ExpandSize];
   if (!expand(expanded, sizeof(expanded), pattern))
   {
      gSearchInProgress = false;
      return "";
   }
   ResourceObj* found = (ResourceAccess::getResourceMgr()->*match)(expanded, !restart && gSearchInProgress);
   gSearchInProgress = found != nullptr;
   if (!found)
      return "";
   char path[ResourceObj::MaxPathLength + 1];
   found->GetFullPath(path, sizeof(path));
   return returnCopy(path, dStrlen(path));
}

/// Counts every match without expansion; the shared search restarts afterwards.
S32 countFiles(MatchFn match, const char* pattern)
{
   ResourceMgr* manager = ResourceAccess::getResourceMgr();
   S32 count = 0;
   for (ResourceObj* found = (manager->*match)(pattern, false); found; found = (manager->*match)(pattern, true))
      ++count;
   gSearchInProgress = false;
   return count;
}

/// Offset just after the last '/' of name (0 when there is none).
size_t nameStart(const char* name)
{
   const char* slash = dStrrchr(name, '/');
   return slash ? size_t(slash + 1 - name) : 0;
}

/// Texts joined by single spaces as a new result text.
template <typename Item, typename Text>
const char* joinWords(const DynamicArray<Item>& items, Text text)
{
   std::string joined;
   for (U32 i = 0; i < items.size(); ++i)
   {
      if (i)
         joined += ' ';
      joined += text(items[i]);
   }
   return returnCopy(joined);
}

/// The file dialogs' extension part: from the first "*." of filter, bounded.
void dialogExtension(const char* filter, char* extension, U32 size)
{
   const char* start = dStrstr(filter, "*.");
   dStrcpyBounded(extension, size, start ? start : "");
}
} // namespace

namespace FileFunctions
{
const char* finishDialogAnswer(char* answer, const char* callback, bool relativeToWorkingDirectory)
{
   for (char* c = answer; *c; ++c)
      if (*c == '\\')
         *c = '/';
   const char* path = answer;
   if (relativeToWorkingDirectory)
   {
      // Only a leading working directory and its separator go; an answer
      // that merely mentions the directory elsewhere is left whole.
      const char* workingDirectory = Platform::getCurrentDirectory();
      const U32 length = dStrlen(workingDirectory);
      if (length && dStrncmp(answer, workingDirectory, length) == 0 && answer[length] == '/')
         path = answer + length + 1;
   }
   // The path is an argument, never script text: a name with quotes or
   // semicolons stays a name.
   if (callback && callback[0])
      return Con::executef(2, callback, path);
   return returnCopy(path, dStrlen(path));
}
} // namespace FileFunctions

ConsoleFunction(expandFilename, const char*, 2, 2, "")
{
   char expanded[ExpandSize];
   if (!expand(expanded, sizeof(expanded), argv[1]))
      return "";
   return returnCopy(expanded, dStrlen(expanded));
}

ConsoleFunction(findFirstFile, const char*, 2, 2, "") { return findFile(&ResourceMgr::FindMatch, argv[1], true); }
ConsoleFunction(findNextFile, const char*, 2, 2, "") { return findFile(&ResourceMgr::FindMatch, argv[1], false); }
ConsoleFunction(getFileCount, S32, 2, 2, "") { return countFiles(&ResourceMgr::FindMatch, argv[1]); }

ConsoleFunction(findFirstFileMultiExpr, const char*, 2, 2, "")
{
   return findFile(&ResourceMgr::FindMatchMulti, argv[1], true);
}
ConsoleFunction(findNextFileMultiExpr, const char*, 2, 2, "")
{
   return findFile(&ResourceMgr::FindMatchMulti, argv[1], false);
}
ConsoleFunction(getFileCountMultiExpr, S32, 2, 2, "") { return countFiles(&ResourceMgr::FindMatchMulti, argv[1]); }

ConsoleFunction(getFileCRC, S32, 2, 2, "")
{
   char expanded[SmallExpandSize];
   if (!expand(expanded, sizeof(expanded), argv[1]))
      return -1;
   ResourceObj* resource = ResourceAccess::find(expanded);
   return resource ? resource->crc : -1;
}

ConsoleFunction(isFile, bool, 2, 2, "")
{
   char expanded[ExpandSize];
   if (!expand(expanded, sizeof(expanded), argv[1]))
      return false;
   return ArchiveMgr::GetShared()->HasFile(expanded) || Platform::isFile(expanded);
}

ConsoleFunction(isWriteableFileName, bool, 2, 2, "")
{
   char expanded[SmallExpandSize];
   if (!expand(expanded, sizeof(expanded), argv[1]))
      return false;
   const char* slash = dStrrchr(expanded, '/');
   const std::string folder = slash ? std::string(expanded, size_t(slash - expanded)) : std::string(expanded);
   if (!Platform::isDirectory(folder.c_str()))
      return false;
   // A name scripts may not write to is not writeable, whatever the file system says.
   if (!Platform::isWritablePath(expanded))
      return false;
   if (!Platform::isFile(expanded))
      return true;
   FileStream stream;
   const bool opened = stream.open(expanded, File::FileReadWrite);
   stream.close();
   return opened;
}

ConsoleFunction(fileExt, const char*, 2, 2, "")
{
   const char* dot = dStrrchr(argv[1], '.');
   return dot ? dot : "";
}

ConsoleFunction(fileBase, const char*, 2, 2, "")
{
   const char* name = argv[1] + nameStart(argv[1]);
   const char* dot = dStrrchr(name, '.');
   return returnCopy(name, dot ? size_t(dot - name) : dStrlen(name));
}

ConsoleFunction(fileName, const char*, 2, 2, "") { return argv[1] + nameStart(argv[1]); }

ConsoleFunction(filePath, const char*, 2, 2, "")
{
   const size_t start = nameStart(argv[1]);
   return start ? returnCopy(argv[1], start - 1) : "";
}

ConsoleFunction(pathCopy, bool, 3, 4, "")
{
   char from[ExpandSize], to[ExpandSize];
   if (!expand(from, sizeof(from), argv[1]) || !expand(to, sizeof(to), argv[2]))
      return false;
   const std::string source = behindWorkingDirectory(from), destination = behindWorkingDirectory(to);
   if (!Platform::isWritablePath(destination.c_str()))
      return false;
   return Platform::copyFile(source.c_str(), destination.c_str());
}

ConsoleFunction(fileSize, S32, 2, 2, "")
{
   char expanded[ExpandSize];
   if (!expand(expanded, sizeof(expanded), argv[1]))
      return 0;
   return S32(Platform::getFileSize(expanded));
}

ConsoleFunction(getWorkingDirectory, const char*, 1, 1, "") { return Platform::getCurrentDirectory(); }

ConsoleFunction(getExecutableName, const char*, 1, 1, "") { return Platform::getExecutableName(); }

ConsoleFunction(createPath, bool, 2, 2, "")
{
   char expanded[ExpandSize];
   if (!expand(expanded, sizeof(expanded), argv[1]))
      return false;
   const std::string path = behindWorkingDirectory(expanded);
   return Platform::isWritablePath(path.c_str()) && Platform::createPath(path.c_str());
}

ConsoleFunction(fileDelete, bool, 2, 2, "")
{
   char expanded[ExpandSize];
   if (!expand(expanded, sizeof(expanded), argv[1]))
      return false;
   return Platform::isWritablePath(expanded) && dFileDelete(expanded);
}

ConsoleFunction(getFileList, const char*, 2, 2, "")
{
   char expanded[ExpandSize];
   if (!expand(expanded, sizeof(expanded), argv[1]))
      return "";
   DynamicArray<FileInfo> files;
   Platform::collectFiles(expanded, files, 0);
   return joinWords(files, [](const FileInfo& file) { return file.fileName; });
}

ConsoleFunction(getDirectoryList, const char*, 2, 3, "")
{
   std::string base = behindWorkingDirectory(argv[1]);
   if (base.back() != '/')
      base += '/';
   if (base.size() > DirectoryBaseLength)
      base.resize(DirectoryBaseLength);
   DynamicArray<const char*> folders;
   Platform::collectDirectories(base.c_str(), folders, argc > 2 ? dAtoi(argv[2]) : 0, true);
   return joinWords(folders, [](const char* folder) { return folder; });
}

ConsoleFunction(getLoadFilename, const char*, 3, 4, "")
{
   char extension[DialogExtensionLength + 1];
   dialogExtension(argv[1], extension, sizeof(extension));
   char answer[FileFunctions::DialogBufferSize] = "";
   if (!Platform::loadFileDialog(extension, answer, sizeof(answer)))
      return "";
   return FileFunctions::finishDialogAnswer(answer, argv[2], true);
}

ConsoleFunction(getSaveFilename, const char*, 3, 4, "")
{
   char extension[DialogExtensionLength + 1];
   dialogExtension(argv[1], extension, sizeof(extension));
   char answer[FileFunctions::DialogBufferSize] = "";
   if (argc > 3)
      dStrcpyBounded(answer, sizeof(answer), argv[3] + nameStart(argv[3]));
   if (!Platform::saveFileDialog(extension, answer, sizeof(answer)))
      return "";
   return FileFunctions::finishDialogAnswer(answer, argv[2], false);
}
