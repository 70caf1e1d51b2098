// Test support shared by every test program (library test_support, linked
// into each engine_test): console capture, private temporary folders and
// small file helpers. Fixture writers that need one engine folder live with
// that folder's tests; whatever two test folders need goes here.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/types.h"

namespace testSupport
{
/// Starts the string table and the console once per test program, with
/// HOME pointed at a private temporary folder (the console writes its log and
/// the user folder lives under HOME).
void startConsole();

/// startConsole, then the frame allocator and the resource types the
/// program's start-up registers (bitmaps, fonts), once per program.
void startResourceServices();

/// A console message as printed: its level (ConsoleLevelNormal, Warning, Error) and text.
struct ConsoleLine
{
   U32 level;
   std::string text;
};

/// Records every console message printed while it exists (nests: inner
/// captures see the same lines; each starts empty).
class ConsoleCapture
{
public:
   ConsoleCapture();
   ~ConsoleCapture();
   ConsoleCapture(const ConsoleCapture&) = delete;
   ConsoleCapture& operator=(const ConsoleCapture&) = delete;

   const std::vector<ConsoleLine>& lines() const;
   /// All texts joined by "\n".
   std::string joined() const;
   /// Texts at one level (ConsoleLevelError for errors).
   std::vector<std::string> at(U32 level) const;
   /// True when some line contains the text.
   bool mentions(const std::string& text) const;
   /// Number of lines containing the text.
   size_t count(const std::string& text) const;
   void clear();
};

/// A fresh folder under the system's temporary folder, removed with its
/// contents when this goes.
class TempFolder
{
public:
   explicit TempFolder(const char* prefix = "engine_test");
   ~TempFolder();
   TempFolder(const TempFolder&) = delete;
   TempFolder& operator=(const TempFolder&) = delete;

   const std::filesystem::path& path() const { return mPath; }
   /// The path of a file inside (relative name).
   std::string file(const std::string& relative) const { return (mPath / relative).string(); }

private:
   std::filesystem::path mPath;
};

/// Writes bytes to a file, creating its folders; false when it can't.
bool writeFile(const std::string& path, const void* data, size_t size);
inline bool writeFile(const std::string& path, const std::vector<U8>& bytes)
{
   return writeFile(path, bytes.data(), bytes.size());
}
inline bool writeFile(const std::string& path, const std::string& text)
{
   return writeFile(path, text.data(), text.size());
}
/// Runs a shell command: its exit status (-1 when it could not run or a
/// signal ended it), and what it wrote to standard output into output.
int runCommand(const std::string& command, std::string* output = nullptr);

/// Sets an environment variable (value none: removes it) while it exists,
/// then puts back what was there.
class ScopedEnvironment
{
public:
   ScopedEnvironment(const char* name, const char* value);
   ~ScopedEnvironment();
   ScopedEnvironment(const ScopedEnvironment&) = delete;
   ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
   std::string mName;
   std::string mSaved;
   bool mHad;
};

/// Reads a whole file; empty when it can't.
std::vector<U8> readFile(const std::string& path);
std::string readText(const std::string& path);
} // namespace testSupport
