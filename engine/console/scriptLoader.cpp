#include "console/scriptLoader.h"

#include <memory>
#include <vector>

#include "console/codeBlock.h"
#include "console/console.h"
#include "core/archiveMgr.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platform.h"
#include "platform/platformFile.h"

namespace
{
constexpr U32 NameBufferSize = 1024;
constexpr U32 CodeFileNameSize = 512;
constexpr U32 JournalNameSize = 256;
/// Steps that take at least this long are marked "!!!" instead of "---".
constexpr F32 SlowStepSeconds = 0.25f;

S32 gExecDepth = 0;
S32 gJournalDepth = 1;
F32 gTotalSeconds = 0.0f;
char gExpandedName[NameBufferSize];

Con::ScriptJournalHooks gJournalHooks = {};

struct StreamDeleter
{
   void operator()(Stream* stream) const { delete stream; }
};
typedef std::unique_ptr<Stream, StreamDeleter> StreamPtr;

/// Counts one exec in progress for the scope.
struct ExecDepthScope
{
   ExecDepthScope() { gExecDepth++; }
   ~ExecDepthScope() { gExecDepth--; }
};

void printTiming(U32 startMs)
{
   const F32 seconds = F32(Platform::getRealMilliseconds() - startMs) * 0.001f;
   gTotalSeconds += seconds;
   Con::printf(" %s %.3fs (%.3fs)", seconds < SlowStepSeconds ? "---" : "!!!", seconds, gTotalSeconds);
}

/// A name whose text from its first "." is ".ed.cs" or ".ed.gui".
bool isEditorScript(const char* name)
{
   const char* dot = dStrchr(name, '.');
   return dot && (dStrcasecmp(dot, ".ed.cs") == 0 || dStrcasecmp(dot, ".ed.gui") == 0);
}

void makeCodeFileName(char (&codeFileName)[CodeFileNameSize], const char* scriptName)
{
   dSprintf(codeFileName, sizeof(codeFileName), "%s%s", scriptName, isEditorScript(scriptName) ? ".edso" : ".dso");
}

/// The whole rest of a stream with a terminating zero; false when it cannot be read.
bool readWhole(Stream& stream, std::vector<char>& text)
{
   const U32 size = stream.getStreamSize();
   text.assign(size_t(size) + 1, 0);
   return size == 0 || stream.read(size, text.data());
}

/// Save games, missions and preference scripts always run from source.
bool alwaysFromSource(const char* scriptName, const char* extension)
{
   const char* saveGame = Con::getVariable("$QUORL::SaveGame::extension");
   const char* saveGame2 = Con::getVariable("$QUORL::SaveGame::ep2extension");
   return (saveGame[0] && dStrcasecmp(extension, saveGame) == 0) ||
          (saveGame2[0] && dStrcasecmp(extension, saveGame2) == 0) || dStrcasecmp(extension, "mis") == 0 ||
          dStrstr(scriptName, "prefs.cs") != nullptr;
}

/// An open compiled file positioned behind its version word, or none when
/// the version is not ours (warned).
StreamPtr checkVersion(StreamPtr stream, const char* codeFileName)
{
   U32 version = 0;
   if (!stream || !stream->read(&version))
      return nullptr;
   if (version != CompiledScript::Version)
   {
      Con::warnf("exec: Found an old DSO (%s, ver %d < %d), ignoring", codeFileName, S32(version),
                 S32(CompiledScript::Version));
      return nullptr;
   }
   return stream;
}

StreamPtr openDiskFile(const char* path)
{
   FileStream* file = new FileStream;
   if (!file->open(path, File::FileRead))
   {
      delete file;
      return nullptr;
   }
   return StreamPtr(file);
}

/// The compiled file exec may take: from the archives without a time check,
/// else from disk when it lies in the source's root and is newer than it.
StreamPtr findCompiledFile(const char* scriptName, const char* codeFileName)
{
   if (StreamPtr archived{ArchiveMgr::GetShared()->OpenStream(codeFileName)})
      return checkVersion(std::move(archived), codeFileName);
   if (!Platform::isFile(codeFileName))
      return nullptr;
   if (Platform::isFile(scriptName))
   {
      // A compiled file in the user folder beside a source in the working
      // directory (or the other way round) was compiled from another copy
      // of the source: an older install, another build sharing the folder.
      // Its time says nothing about this copy.
      if (Platform::isUserFolderFile(codeFileName) != Platform::isUserFolderFile(scriptName))
         return nullptr;
      FileTime sourceTime = 0, codeTime = 0;
      if (!Platform::getFileTimes(scriptName, nullptr, &sourceTime) ||
          !Platform::getFileTimes(codeFileName, nullptr, &codeTime))
         return nullptr;
      // Times at full resolution; exactly equal ones cannot tell which file
      // was written last, and then the source wins.
      if (Platform::compareFileTimes(&codeTime, &sourceTime) <= 0)
         return nullptr;
   }
   return checkVersion(openDiskFile(codeFileName), codeFileName);
}

void (*gCompiledScriptReadHook)(const char* codeFileName) = nullptr;

/// Reads the block of an open compiled file; none when it is damaged (reported).
CodeBlock* readCompiledBlock(StringTableEntry scriptName, const char* codeFileName, Stream& stream)
{
   CodeBlock* block = new CodeBlock;
   if (!block->read(scriptName, stream))
   {
      delete block;
      return nullptr;
   }
   Con::noteCompiledScriptRead(codeFileName);
   return block;
}

void runCompiledBlock(CodeBlock* block, StringTableEntry scriptName, bool noCalls)
{
   Con::printf("exec: ***DSO*** Executing %s", scriptName);
   const U32 start = Platform::getRealMilliseconds();
   block->execute(0, scriptName, nullptr, 0, nullptr, noCalls, nullptr, 0);
   printTiming(start);
}

/// An older compiled file must never run in place of a source that failed to compile.
void dropStaleCompiledFile(const char* codeFileName)
{
   if (Platform::isFile(codeFileName))
      dFileDelete(codeFileName);
}

/// Compiles text into codeFileName; on failure no compiled file is left.
bool compileToFile(const char* codeFileName, const char* scriptName, const char* text)
{
   if (CodeBlock::compile(codeFileName, scriptName, text))
      return true;
   dropStaleCompiledFile(codeFileName);
   return false;
}

Stream* journalStream() { return gJournalHooks.getStream ? gJournalHooks.getStream() : nullptr; }

/// Journal playback of one exec: the source comes from the journal.
bool playJournalledScript(StringTableEntry scriptName, bool noCalls)
{
   char journalName[JournalNameSize] = "";
   Stream* stream = journalStream();
   U8 flag = 0;
   if (stream)
      stream->readString(journalName);
   U32 length = 0;
   std::vector<char> text;
   bool ok = stream && stream->read(&flag) && flag != 0 && gJournalHooks.readValue &&
             gJournalHooks.readValue(&length) && gJournalHooks.readBytes;
   if (ok)
   {
      text.assign(size_t(length) + 1, 0);
      ok = length == 0 || gJournalHooks.readBytes(length, text.data());
   }
   if (!ok)
   {
      Con::errorf(ConsoleTypeScript, "Journal script read (failed) for %s", journalName);
      return false;
   }
   Con::printf("Executing (journal-read) %s.", scriptName);
   CodeBlock::compileAndRun(scriptName, text.data(), noCalls, 0);
   return true;
}

/// Records the source of a journalled exec (flag 0 when it did not open).
void recordJournalledSource(const std::vector<char>* text)
{
   Stream* stream = journalStream();
   if (!stream)
      return;
   stream->write(U8(text ? 1 : 0));
   if (!text)
      return;
   const U32 length = U32(text->size() - 1);
   if (gJournalHooks.writeValue)
      gJournalHooks.writeValue(length);
   if (gJournalHooks.writeBytes)
      gJournalHooks.writeBytes(length, text->data());
}

bool hookSet(bool (*hook)()) { return hook && hook(); }
} // namespace

namespace Con
{
ScriptJournalHooks& scriptJournalHooks() { return gJournalHooks; }

void setCompiledScriptReadHook(void (*hook)(const char* codeFileName)) { gCompiledScriptReadHook = hook; }

void noteCompiledScriptRead(const char* codeFileName)
{
   if (gCompiledScriptReadHook)
      gCompiledScriptReadHook(codeFileName);
}

bool executeFile(const char* fileName, bool noCalls, bool journal)
{
   ExecDepthScope depth;
   bool journalled = false;
   if (gJournalDepth >= gExecDepth)
      gJournalDepth = gExecDepth + 1;
   else
      journalled = true;
   if (journal && !journalled)
   {
      journalled = true;
      gJournalDepth = gExecDepth;
   }

   // A ".." that leads above the running script's folders names no file.
   const bool expanded = Con::expandScriptFilename(gExpandedName, sizeof(gExpandedName), fileName);
   const char* lastDot = dStrrchr(gExpandedName, '.');
   if (!expanded || !lastDot)
   {
      Con::errorf(ConsoleTypeScript, "exec: invalid script file name %s", expanded ? gExpandedName : fileName);
      return false;
   }
   StringTableEntry scriptName = StringTable::insert(gExpandedName, false);
   const char* extension = lastDot[1] ? lastDot + 1 : lastDot;

   const bool recording = journalled && hookSet(gJournalHooks.isRecording);
   const bool playing = journalled && hookSet(gJournalHooks.isPlaying);
   if (playing)
      return playJournalledScript(scriptName, noCalls);

   const bool fromSource = alwaysFromSource(scriptName, extension);
   const bool compiled = !fromSource && !journalled && !Con::getBoolVariable("$Scripts::ignoreDSOs");
   char codeFileName[CodeFileNameSize];
   makeCodeFileName(codeFileName, scriptName);

   if (recording)
      if (Stream* stream = journalStream())
         stream->writeString(scriptName);

   if (compiled)
      if (StreamPtr codeFile = findCompiledFile(scriptName, codeFileName))
         if (CodeBlock* block = readCompiledBlock(scriptName, codeFileName, *codeFile))
         {
            codeFile.reset();
            runCompiledBlock(block, scriptName, noCalls);
            return true;
         }

   std::vector<char> text;
   bool opened = false;
   if (Stream* source = ResourceAccess::openStream(scriptName))
   {
      opened = readWhole(*source, text);
      ResourceAccess::closeStream(source);
   }
   if (recording)
      recordJournalledSource(opened ? &text : nullptr);
   if (!opened || text[0] == 0)
   {
      Con::errorf(ConsoleTypeScript, "exec: Invalid script file %s", scriptName);
      return false;
   }

   if (!compiled)
   {
      Con::printf("exec: Executing %s", scriptName);
      const U32 start = Platform::getRealMilliseconds();
      CodeBlock::compileAndRun(scriptName, text.data(), noCalls, 0);
      printTiming(start);
      return true;
   }

   Con::printf("exec: Compiling %s", scriptName);
   const U32 start = Platform::getRealMilliseconds();
   // The block comes from the compile itself rather than from reading the
   // file just written back: the same code, without decoding and checking it twice.
   CodeBlock* block = CodeBlock::compileToFileAndLoad(codeFileName, scriptName, text.data());
   if (!block)
      dropStaleCompiledFile(codeFileName);
   text.clear();
   printTiming(start);
   if (!block)
   {
      Con::warnf(ConsoleTypeScript, "exec: Missing %s", scriptName);
      return false;
   }
   Con::noteCompiledScriptRead(codeFileName);
   runCompiledBlock(block, scriptName, noCalls);
   return true;
}

bool compileFile(const char* fileName)
{
   if (!Con::expandScriptFilename(gExpandedName, sizeof(gExpandedName), fileName))
   {
      Con::errorf(ConsoleTypeScript, "compile: invalid script file %s.", fileName);
      return false;
   }
   char codeFileName[CodeFileNameSize];
   makeCodeFileName(codeFileName, gExpandedName);

   std::vector<char> text;
   bool opened = false;
   if (Stream* source = ResourceAccess::openStream(gExpandedName))
   {
      opened = readWhole(*source, text);
      ResourceAccess::closeStream(source);
   }
   if (!opened || text[0] == 0)
   {
      Con::errorf(ConsoleTypeScript, "compile: invalid script file %s.", gExpandedName);
      return false;
   }
   Con::printf("Compiling %s...", gExpandedName);
   return compileToFile(codeFileName, gExpandedName, text.data());
}
} // namespace Con

ConsoleFunction(exec, bool, 2, 4, "")
{
   const bool noCalls = argc > 2 && dAtoi(argv[2]) != 0;
   const bool journal = argc > 3 && dAtoi(argv[3]) != 0;
   return Con::executeFile(argv[1], noCalls, journal);
}

ConsoleFunction(compile, bool, 2, 2, "") { return Con::compileFile(argv[1]); }
