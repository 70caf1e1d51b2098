// exec and compile: the choice between source and compiled file, the file
// types that always run from source, failed compiles, archives and journals.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "console/compilerTestSupport.h"
#include "console/opcodes.h"
#include "console/scriptLoader.h"
#include "core/archiveMgr.h"
#include "core/memStream.h"
#include "interpTestSupport.h"
#include "platform/platformFile.h"
#include "sim/simBase.h"
#include "vraWriter.h"

namespace interpTest
{
namespace
{
// A fixed moment long past. A compiled file that the loader writes during a test carries the
// present time, so it always counts as newer than a source stamped with this.
constexpr time_t SourceTime = 1000000000;

// This text and the next one print different words, so the output alone tells which file was run.
// Both begin with "from ", one of the beginnings loaderLines keeps.
const char* const SourceText = "echo(\"from source\");";
const char* const CompiledText = "echo(\"from dso\");";

// Chooses both the content and the time stamp of the compiled file placed before exec. The last
// two get the same stamp as DsoNewer, so that only their content can be the reason for rejecting
// them.
enum DsoState
{
   // Nothing is placed, so a compiled file found afterwards was written by exec.
   NoDso,
   DsoOlder,
   // A tie goes to the source, which is compiled again.
   DsoSameTime,
   DsoNewer,
   DsoNewerInTheSameSecond, ///< half a second newer: only the full resolution tells

   DsoOldVersion, ///< newer than the source, but version 35
   DsoDamaged,    ///< newer than the source, but its code takes from an empty stack
};

// Uses EXPECT because the stopping ASSERT macros work only in functions that return void. The name
// "image.cs" does not matter: the bytes are also compared with those of a script compiled under
// another name.
std::vector<U8> compiledImage(const char* source)
{
   CompiledScript script;
   EXPECT_TRUE(script.compile("image.cs", source));
   return compilerTest::writeBytes(script);
}

/// A file whose tables and instructions decode, but whose one path breaks
/// the stacks: only the full check of a file read from disk finds it.
std::vector<U8> damagedImage()
{
   // The addition is the very first instruction and nothing has been pushed for it, which is why
   // the rows expect "instruction at 0 takes from an empty float stack".
   compilerTest::CodeAssembler code;
   code.op(OP_FLOAT_ADD);
   code.op(OP_RETURN);
   return compilerTest::writeBytes(code.script);
}

std::string workPath(const char* path) { return std::string(Platform::getCurrentDirectory()) + "/" + path; }

// Gives the full path for a row's file in either root, as setModifyTime needs it.
std::string rootPath(const char* path, bool inWork) { return inWork ? workPath(path) : userPath(path); }

/// Writes below the working directory, as a game's installed files lie.
bool writeWorkFile(const char* path, const std::string& text)
{
   // The parent folders are created first, since opening a stream does not make them. Binary mode
   // matters because compiled images are written through here as well as source text.
   const std::filesystem::path full = workPath(path);
   std::filesystem::create_directories(full.parent_path());
   std::ofstream out(full, std::ios::binary);
   out << text;
   return bool(out);
}

// Returns void because it uses ASSERT_EQ. A failure ends only this helper, not the test that
// called it, though the test is still marked as failed.
void setModifyTime(const std::string& full, time_t when, long nanoseconds = 0)
{
   // The first entry is the access time, the second the modification time; both get the same
   // value. The nanoseconds allow two files to differ within one second.
   const timespec times[2] = {{when, nanoseconds}, {when, nanoseconds}};
   ASSERT_EQ(utimensat(AT_FDCWD, full.c_str(), times, 0), 0) << full;
}

/// The loader's own lines and the scripts' output; timing lines and compiler
/// reports are left out.
std::string loaderLines(const std::vector<consoleTest::PrintedLine>& lines)
{
   std::string kept;
   for (const consoleTest::PrintedLine& line : lines)
   {
      // A search from the back limited to position 0 is a "starts with" test. It respects case, so
      // "compile" and "Compiling" are listed separately. The compiler's parse errors match none of
      // these, which is why the SyntaxErrorLeavesNoDso row expects only the two lines beginning
      // with "exec:". A script's own output is kept only if it starts with one of these words,
      // such as "from ".
      const std::string& text = line.text;
      if (text.rfind("exec:", 0) == 0 || text.rfind("Compiled script", 0) == 0 || text.rfind("from ", 0) == 0 || text.rfind("compile", 0) == 0 ||
          text.rfind("Compiling", 0) == 0 || text.rfind("Executing", 0) == 0 || text.rfind("Journal", 0) == 0)
         kept += (kept.empty() ? "" : "\n") + text;
   }
   return kept;
}

// One situation for exec: which files exist, where and how old they are, which settings apply, and
// then the result, the printed lines and whether a compiled file is left.
struct ExecRule
{
   const char* name;
   const char* file;     ///< below the user folder
   // Usually the name with ".dso" added, but ".edso" for an editor script such as tool.ed.cs.
   const char* codeFile; ///< the compiled file exec uses for it
   // Separate from the text, because an empty source file is a case of its own: EmptySourceFails
   // has a file with nothing in it, while MissingSourceFails has none.
   bool hasSource;
   const char* source;
   DsoState dso;
   // Needed only by rows that depend on a script global; the others leave it empty.
   const char* setup; ///< script run before exec, and its undo after
   const char* undo;
   bool result;
   // Tells whether the file exists after exec, not who wrote it. IgnoreDsosReadsNone expects true
   // because the placed file is left alone; IgnoreDsosWritesNone expects false because none is
   // made.
   bool codeFileAfter;
   const char* expected; ///< "%s" stands for the file name
   /// Below the working directory instead of the user folder.
   bool sourceInWork = false;
   // Set apart from the source's root so that the two can differ. When they do, the compiled file
   // is not used even if it is newer.
   bool codeInWork = false;
};

// DsoNewerWithinTheSecondRuns would fail if times were compared in whole seconds, since both files
// would then look equally old and the source would win. SaveGameFromSource pairs the file ending
// ".SAV" with the setting "sav", so that comparison must ignore case. DamagedDsoWithoutSourceFails
// expects the damaged file to be still there afterwards, unlike SyntaxErrorLeavesNoDso, where a
// source exists but does not compile and the older file is removed.
const ExecRule gExecRules[] = {
   {"NewerDsoRuns", "interp/rules/newer.cs", "interp/rules/newer.cs.dso", true, SourceText, DsoNewer, "", "", true,
    true, "exec: ***DSO*** Executing %s\nfrom dso"},
   {"OlderDsoIsRecompiled", "interp/rules/older.cs", "interp/rules/older.cs.dso", true, SourceText, DsoOlder, "", "",
    true, true, "exec: Compiling %s\nexec: ***DSO*** Executing %s\nfrom source"},
   {"SameTimeSourceWins", "interp/rules/same.cs", "interp/rules/same.cs.dso", true, SourceText, DsoSameTime, "", "",
    true, true, "exec: Compiling %s\nexec: ***DSO*** Executing %s\nfrom source"},
   {"DsoNewerWithinTheSecondRuns", "interp/rules/subsecond.cs", "interp/rules/subsecond.cs.dso", true, SourceText,
    DsoNewerInTheSameSecond, "", "", true, true, "exec: ***DSO*** Executing %s\nfrom dso"},
   {"OldVersionIgnored", "interp/rules/version.cs", "interp/rules/version.cs.dso", true, SourceText, DsoOldVersion,
    "", "", true, true,
    "exec: Found an old DSO (%s.dso, ver 35 < 36), ignoring\nexec: Compiling %s\nexec: ***DSO*** Executing %s\n"
    "from source"},
   // Code compiled in this process runs unchecked; a file read from disk is always checked.
   {"DamagedDsoIsRecompiled", "interp/rules/damaged.cs", "interp/rules/damaged.cs.dso", true, SourceText, DsoDamaged,
    "", "", true, true,
    "Compiled script %s is damaged: instruction at 0 takes from an empty float stack.\nexec: Compiling %s\n"
    "exec: ***DSO*** Executing %s\nfrom source"},
   {"DamagedDsoWithoutSourceFails", "interp/rules/damagedAlone.cs", "interp/rules/damagedAlone.cs.dso", false, "",
    DsoDamaged, "", "", false, true,
    "Compiled script %s is damaged: instruction at 0 takes from an empty float stack.\nexec: Invalid script file %s"},
   {"DsoWithoutSource", "interp/rules/alone.cs", "interp/rules/alone.cs.dso", false, "", DsoNewer, "", "", true, true,
    "exec: ***DSO*** Executing %s\nfrom dso"},
   {"IgnoreDsosReadsNone", "interp/rules/ignored.cs", "interp/rules/ignored.cs.dso", true, SourceText, DsoNewer,
    "$Scripts::ignoreDSOs = 1;", "$Scripts::ignoreDSOs = 0;", true, true, "exec: Executing %s\nfrom source"},
   {"IgnoreDsosWritesNone", "interp/rules/unwritten.cs", "interp/rules/unwritten.cs.dso", true, SourceText, NoDso,
    "$Scripts::ignoreDSOs = 1;", "$Scripts::ignoreDSOs = 0;", true, false, "exec: Executing %s\nfrom source"},
   {"MissionFromSource", "interp/rules/level.mis", "interp/rules/level.mis.dso", true, SourceText, DsoNewer, "", "",
    true, true, "exec: Executing %s\nfrom source"},
   {"PrefsFromSource", "interp/rules/client/prefs.cs", "interp/rules/client/prefs.cs.dso", true, SourceText, DsoNewer,
    "", "", true, true, "exec: Executing %s\nfrom source"},
   {"SaveGameFromSource", "interp/rules/slot1.SAV", "interp/rules/slot1.SAV.dso", true, SourceText, DsoNewer,
    "$QUORL::SaveGame::extension = \"sav\";", "$QUORL::SaveGame::extension = \"\";", true, true,
    "exec: Executing %s\nfrom source"},
   {"SecondSaveGameFromSource", "interp/rules/slot2.ep2", "interp/rules/slot2.ep2.dso", true, SourceText, DsoNewer,
    "$QUORL::SaveGame::ep2extension = \"ep2\";", "$QUORL::SaveGame::ep2extension = \"\";", true, true,
    "exec: Executing %s\nfrom source"},
   {"EditorScriptEdso", "interp/rules/tool.ed.cs", "interp/rules/tool.ed.cs.edso", true, SourceText, NoDso, "", "",
    true, true, "exec: Compiling %s\nexec: ***DSO*** Executing %s\nfrom source"},
   {"GuiDso", "interp/rules/menu.gui", "interp/rules/menu.gui.dso", true, SourceText, NoDso, "", "", true, true,
    "exec: Compiling %s\nexec: ***DSO*** Executing %s\nfrom source"},
   {"NoDotFails", "interp/rules/noext", "interp/rules/noext.dso", false, "", NoDso, "", "", false, false,
    "exec: invalid script file name %s"},
   {"MissingSourceFails", "interp/rules/missing.cs", "interp/rules/missing.cs.dso", false, "", NoDso, "", "", false,
    false, "exec: Invalid script file %s"},
   {"EmptySourceFails", "interp/rules/empty.cs", "interp/rules/empty.cs.dso", true, "", NoDso, "", "", false, false,
    "exec: Invalid script file %s"},
   // A failed compile removes the older compiled file instead of running it.
   {"SyntaxErrorLeavesNoDso", "interp/rules/broken.cs", "interp/rules/broken.cs.dso", true, "echo(\"from source\"",
    DsoOlder, "", "", false, false, "exec: Compiling %s\nexec: Missing %s"},
   // A compiled file stands in only for the source of its own root: one in
   // the user folder was compiled from another copy of a working-directory
   // source (an older install, another build sharing the folder). Each row
   // has a working-directory folder of its own.
   {"NewerDsoBesideAWorkingSourceRuns", "rootsShipped/shipped.cs", "rootsShipped/shipped.cs.dso", true, SourceText,
    DsoNewer, "", "", true, true, "exec: ***DSO*** Executing %s\nfrom dso", true, true},
   {"UserDsoOfAWorkingSourceIsRecompiled", "rootsInstalled/installed.cs", "rootsInstalled/installed.cs.dso", true,
    SourceText, DsoNewer, "", "", true, true, "exec: Compiling %s\nexec: ***DSO*** Executing %s\nfrom source", true,
    false},
   {"WorkingDsoOfAUserSourceIsRecompiled", "rootsSaved/saved.cs", "rootsSaved/saved.cs.dso", true, SourceText,
    DsoNewer, "", "", true, true, "exec: Compiling %s\nexec: ***DSO*** Executing %s\nfrom source", false, true},
};

// Replaces each "%s" by the file name; any other character, a lone "%" included, is copied.
// Looking one character ahead is in range even at the end, where it meets the terminating zero.
// The extra step inside the branch skips the "s". A row that recompiles uses the pattern twice,
// once for "Compiling" and once for "Executing".
std::string expand(const char* pattern, const char* file)
{
   std::string out;
   for (const char* p = pattern; *p; p++)
      if (p[0] == '%' && p[1] == 's')
      {
         out += file;
         p++;
      }
      else
         out += *p;
   return out;
}

class ExecRuleTest : public InterpTest, public ::testing::WithParamInterface<ExecRule>
{
};

// Lays out the files with chosen times, runs exec once and compares four things: nothing but the
// row's own lines printed, the result, and whether a compiled file remains. Checks up to the setup
// script stop the test; the later ones do not, so that the undo script and the removal of the
// working folder still take place after a failed comparison.
TEST_P(ExecRuleTest, PicksSourceOrCompiledFile)
{
   const ExecRule& row = GetParam();
   if (row.hasSource)
   {
      ASSERT_TRUE(row.sourceInWork ? writeWorkFile(row.file, row.source) : writeUserFile(row.file, row.source));
      setModifyTime(rootPath(row.file, row.sourceInWork), SourceTime);
   }
   if (row.dso != NoDso)
   {
      // Built from CompiledText even where the source holds SourceText, so "from source" in the
      // output proves that the file was made anew.
      std::vector<U8> image = row.dso == DsoDamaged ? damagedImage() : compiledImage(CompiledText);
      // The first byte of a compiled file is its version. Changing it leaves the rest intact, so
      // the refusal can only come from the version: "ver 35 < 36".
      if (row.dso == DsoOldVersion)
         image[0] = 35;
      // The writing helpers take a string. Building it from a range keeps zero bytes, which a
      // conversion from a C string would stop at.
      const std::string bytes(image.begin(), image.end());
      ASSERT_TRUE(row.codeInWork ? writeWorkFile(row.codeFile, bytes) : writeUserFile(row.codeFile, bytes));
      const std::string code = rootPath(row.codeFile, row.codeInWork);
      // Half a second is given in nanoseconds; the seconds are equal to the source's.
      if (row.dso == DsoNewerInTheSameSecond)
         setModifyTime(code, SourceTime, 500000000);
      else
         setModifyTime(code, row.dso == DsoOlder      ? SourceTime - 100
                             : row.dso == DsoSameTime ? SourceTime
                                                      : SourceTime + 100);
   }
   // Has to come before the record is cleared, so that anything the setup prints does not count as
   // exec's output.
   run(row.setup);
   prints.clear();
   EXPECT_EQ(Con::executeFile(row.file), row.result);
   EXPECT_EQ(loaderLines(prints.lines()), expand(row.expected, row.file));
   // Looks the file up by its relative name, as a script would, rather than in one particular
   // root.
   EXPECT_EQ(Platform::isFile(row.codeFile), row.codeFileAfter);
   // Puts the global back, so that the setting lasts no longer than this row.
   run(row.undo);
   // Each such row has a top folder of its own: rows run side by side in one working directory.
   if (row.sourceInWork || row.codeInWork)
      std::filesystem::remove_all(workPath(std::filesystem::path(row.file).begin()->c_str()));
}

INSTANTIATE_TEST_SUITE_P(Rules, ExecRuleTest, ::testing::ValuesIn(gExecRules),
                         [](const ::testing::TestParamInfo<ExecRule>& info) { return std::string(info.param.name); });

class ScriptLoaderTest : public InterpTest
{
};

// Expects one line after compiling and one after running. Each shows the time of its step and, in
// brackets, a total; the first total may equal the second, as the steps can take less than the
// millisecond printed.
TEST_F(ScriptLoaderTest, CompileAndRunPrintsTwoGrowingTimingLines)
{
   ASSERT_TRUE(writeUserFile("interp/timing.cs", SourceText));
   EXPECT_TRUE(Con::executeFile("interp/timing.cs"));
   // The whole line must fit the pattern, so other output is not mistaken for a timing line. The
   // third group is the total in brackets.
   const std::regex timing(R"( (---|!!!) (\d+\.\d{3})s \((\d+\.\d{3})s\))");
   std::vector<double> totals;
   for (const consoleTest::PrintedLine& line : prints.lines())
   {
      std::smatch match;
      if (std::regex_match(line.text, match, timing))
         totals.push_back(std::stod(match[3]));
   }
   ASSERT_EQ(totals.size(), 2u);
   EXPECT_LE(totals[0], totals[1]);
}

// Runs the same file twice, first with calls switched off and then on. The second exec uses the
// compiled file of the first, so skipping calls is decided when the code runs and is not stored in
// the file.
TEST_F(ScriptLoaderTest, NoCallsSkipsDeclarationsAndCalls)
{
   ASSERT_TRUE(writeUserFile("interp/nocalls.cs", "function ncCalled() { $ncCall = \"yes\"; }\n"
                                                  "$ncTop = \"ran\"; ncCalled(); new SimObject(NcObject);"));
   // Makes the source old, so that the compiled file from the first exec is newer and the second
   // exec has no reason to compile.
   setModifyTime(userPath("interp/nocalls.cs"), SourceTime);
   // Top-level code runs, but no function is declared or called (echo neither).
   run("$ncTop = \"\"; $ncCall = \"\"; exec(\"interp/nocalls.cs\", 1);");
   EXPECT_EQ(loaderLines(prints.lines()), "exec: Compiling interp/nocalls.cs\n"
                                          "exec: ***DSO*** Executing interp/nocalls.cs");
   // The assignment at the top level took place, giving "ran", but the function was not called and
   // the object was not created, so the other two are empty and 0.
   EXPECT_EQ(run("echo($ncTop, \"|\", $ncCall, \"|\", isObject(NcObject));"), "ran||0");
   EXPECT_FALSE(Con::isFunction("ncCalled"));
   // The text true is not a number other than 0: calls are made.
   run("exec(\"interp/nocalls.cs\", \"true\");");
   EXPECT_EQ(loaderLines(prints.lines()), "exec: ***DSO*** Executing interp/nocalls.cs");
   EXPECT_EQ(run("echo($ncTop, \"|\", $ncCall, \"|\", isObject(NcObject));"), "ran|yes|1");
   EXPECT_TRUE(Con::isFunction("ncCalled"));
}

TEST_F(ScriptLoaderTest, CodeJustCompiledRunsAsItsFileReadBack)
{
   // Names (fix-ups), both string and float tables, a function body and an
   // object: what exec runs right after compiling must be what the file holds.
   const char* const source =
      "function jcScale(%v) { return %v * 2.5 @ \"|\" @ $jcName; }\n"
      "$jcName = \"ribbon\";\n"
      "new ScriptObject(JcObject) { label = \"tag\" SPC 0.125; count = 3; };\n"
      "echo(\"from run \" @ jcScale(4) @ \"|\" @ JcObject.label @ \"|\" @ JcObject.count + 1.5);\n"
      "JcObject.delete();";
   // The script's last value shows that "+" binds tighter than "@": count + 1.5 is worked out as
   // 4.5 before it is joined to the text. jcScale(4) gives 4 * 2.5 = 10, joined to the name
   // "ribbon".
   ASSERT_TRUE(writeUserFile("interp/fresh/run.cs", source));
   setModifyTime(userPath("interp/fresh/run.cs"), SourceTime);
   EXPECT_TRUE(Con::executeFile("interp/fresh/run.cs"));
   EXPECT_EQ(loaderLines(prints.lines()), "exec: Compiling interp/fresh/run.cs\nexec: ***DSO*** Executing "
                                          "interp/fresh/run.cs\nfrom run 10|ribbon|tag 0.125|4.5");

   std::ifstream file(userPath("interp/fresh/run.cs.dso"), std::ios::binary);
   const std::vector<U8> written{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
   // The loader compiled under the real file name and compiledImage under another, yet the bytes
   // must match; the file must therefore hold exactly what the compiler produces for this text.
   EXPECT_EQ(written, compiledImage(source));

   // The compiled file is newer than the source now: the second exec reads it.
   prints.clear();
   // Printing the same "from run" line without a "Compiling" line shows that the code read from
   // disk behaves like the code run straight after compiling.
   EXPECT_TRUE(Con::executeFile("interp/fresh/run.cs"));
   EXPECT_EQ(loaderLines(prints.lines()), "exec: ***DSO*** Executing interp/fresh/run.cs\nfrom run 10|ribbon|tag 0.125|4.5");
}

// "./inner.cs" is resolved from the folder of the script that runs exec, here interp/rel, and not
// from the working directory. The inner script then sees its own full name in $Con::File.
TEST_F(ScriptLoaderTest, NamesExpandAgainstTheRunningScript)
{
   ASSERT_TRUE(writeUserFile("interp/rel/outer.cs", "exec(\"./inner.cs\");"));
   ASSERT_TRUE(writeUserFile("interp/rel/inner.cs", "echo(\"from inner \" @ $Con::File);"));
   EXPECT_TRUE(Con::executeFile("interp/rel/outer.cs"));
   EXPECT_NE(loaderLines(prints.lines()).find("from inner interp/rel/inner.cs"), std::string::npos);
}

// The script lies at the top, with no folder to go up from, so "../up.cs" cannot be resolved. Both
// functions report the name as it was written and return 0, which gives "[00]"; that line has none
// of the kept beginnings and is looked for in the full output.
TEST_F(ScriptLoaderTest, NameLeadingAboveTheRunningScriptFails)
{
   ASSERT_TRUE(writeUserFile("top.cs", "echo(\"[\" @ exec(\"../up.cs\") @ compile(\"../up.cs\") @ \"]\");"));
   EXPECT_TRUE(Con::executeFile("top.cs"));
   EXPECT_EQ(loaderLines(prints.lines()), "exec: Compiling top.cs\nexec: ***DSO*** Executing top.cs\n"
                                          "exec: invalid script file name ../up.cs\ncompile: invalid script file ../up.cs.");
   EXPECT_NE(prints.joined().find("[00]"), std::string::npos);
}

TEST_F(ScriptLoaderTest, CompiledFileInAnArchiveWinsOverNewerSource)
{
   ASSERT_TRUE(writeUserFile("interp/arch/a.cs", SourceText));
   VraWriter::InputEntry entry;
   // Must equal the name exec looks for, the source's name with ".dso" added, or the entry would
   // never be found.
   entry.path = "interp/arch/a.cs.dso";
   entry.contents = compiledImage("echo(\"from archive\");");
   std::vector<U8> image;
   std::string error;
   ASSERT_TRUE(VraWriter::buildArchive({entry}, image, error)) << error;
   const std::string archive = userPath("interp/scripts.vra");
   ASSERT_TRUE(VraWriter::writeFile(archive.c_str(), image, error)) << error;
   ArchiveMgr::GetShared()->AddArchiveFile(archive.c_str());
   // Without this check a failure to add the archive would show up only later, as a confusing
   // "from source".
   ASSERT_TRUE(ArchiveMgr::GetShared()->HasFile("interp/arch/a.cs.dso"));

   // The source was written a moment ago and no compiled file exists on disk, so "from archive"
   // can only come from the archive's entry.
   EXPECT_TRUE(Con::executeFile("interp/arch/a.cs"));
   EXPECT_EQ(loaderLines(prints.lines()), "exec: ***DSO*** Executing interp/arch/a.cs\nfrom archive");
}

TEST_F(ScriptLoaderTest, CompileFunction)
{
   ASSERT_TRUE(writeUserFile("interp/comp/good.cs", SourceText));
   ASSERT_TRUE(writeUserFile("interp/comp/bad.cs", "echo(("));
   // Not a real compiled file, only something that must be gone after the compile fails.
   ASSERT_TRUE(writeUserFile("interp/comp/bad.cs.dso", "stale"));
   ASSERT_TRUE(writeUserFile("interp/comp/panel.ed.gui", SourceText));
   // compile accepts a name without a dot and adds ".dso", whereas exec refuses such a name, as
   // the NoDotFails row shows.
   ASSERT_TRUE(writeUserFile("interp/comp/noext", SourceText));

   EXPECT_EQ(run("echo(compile(\"interp/comp/good.cs\"));"), "Compiling interp/comp/good.cs...\n1");
   EXPECT_TRUE(Platform::isFile("interp/comp/good.cs.dso"));
   // A source that does not compile gives false and no compiled file at all.
   EXPECT_NE(run("echo(compile(\"interp/comp/bad.cs\"));").rfind("\n0"), std::string::npos);
   // If the old file stayed, a later exec could run code that no longer matches the source.
   EXPECT_FALSE(Platform::isFile("interp/comp/bad.cs.dso"));
   EXPECT_EQ(run("echo(compile(\"interp/comp/missing.cs\"));"), "compile: invalid script file interp/comp/missing.cs.\n0");
   // The ".ed." before the last ending makes this an editor file, so its compiled file ends in
   // ".edso", for ".gui" as well as for ".cs".
   EXPECT_TRUE(Con::compileFile("interp/comp/panel.ed.gui"));
   EXPECT_TRUE(Platform::isFile("interp/comp/panel.ed.gui.edso"));
   EXPECT_TRUE(Con::compileFile("interp/comp/noext"));
   EXPECT_TRUE(Platform::isFile("interp/comp/noext.dso"));
}

// ---- journals ----

struct FakeJournal
{
   // Holds 65536 bytes. The stream below is built on this memory, so this member must be declared
   // first and must not be resized while the stream is in use.
   std::vector<U8> buffer = std::vector<U8>(1 << 16);
   MemStream stream{U32(buffer.size()), buffer.data()};
   bool recording = false;
   bool playing = false;
};

// The hooks capture nothing and find the current journal here each time they are called.
FakeJournal* gJournal = nullptr;

// Points the script loader's hooks at the given journal, or puts the default hooks back for null.
// The hooks read the flags on each call, so a test can change from recording to playing without
// installing them again.
void installJournal(FakeJournal* journal)
{
   gJournal = journal;
   Con::ScriptJournalHooks& hooks = Con::scriptJournalHooks();
   if (!journal)
   {
      hooks = Con::ScriptJournalHooks{};
      return;
   }
   hooks.isRecording = [] { return gJournal->recording; };
   hooks.isPlaying = [] { return gJournal->playing; };
   hooks.getStream = []() -> Stream* { return &gJournal->stream; };
   hooks.writeValue = [](U32 value) { gJournal->stream.write(value); };
   hooks.readValue = [](U32* value) { return gJournal->stream.read(value); };
   hooks.writeBytes = [](U32 count, const void* bytes) { return gJournal->stream.write(count, bytes); };
   hooks.readBytes = [](U32 count, void* bytes) { return gJournal->stream.read(count, bytes); };
}

// Records an outer script that runs an inner one, then plays both back from the same stream. While
// journalling, scripts run straight from their source: the expected lines show no compiling for
// them, but do for the later exec that is not journalled.
TEST_F(ScriptLoaderTest, JournalRecordsNestedExecsAndPlaysThemBack)
{
   ASSERT_TRUE(writeUserFile("interp/j/outer.cs", "echo(\"from outer\"); exec(\"interp/j/inner.cs\");"));
   ASSERT_TRUE(writeUserFile("interp/j/inner.cs", "echo(\"from inner\");"));
   ASSERT_TRUE(writeUserFile("interp/j/later.cs", "echo(\"from later\");"));
   FakeJournal journal;
   installJournal(&journal);
   journal.recording = true;
   EXPECT_TRUE(Con::executeFile("interp/j/outer.cs", false, true));
   // The end of the recording, used twice below: nothing may be added after it, and playback must
   // stop exactly there.
   const U32 recorded = journal.stream.getPosition();
   // An exec at the outer level afterwards is not journalled.
   EXPECT_TRUE(Con::executeFile("interp/j/later.cs"));
   EXPECT_EQ(journal.stream.getPosition(), recorded);
   EXPECT_EQ(loaderLines(prints.lines()), "exec: Executing interp/j/outer.cs\nfrom outer\n"
                                          "exec: Executing interp/j/inner.cs\nfrom inner\n"
                                          "exec: Compiling interp/j/later.cs\nexec: ***DSO*** Executing interp/j/later.cs\n"
                                          "from later");

   // Playback takes the texts from the journal, not from the files.
   ASSERT_TRUE(writeUserFile("interp/j/outer.cs", "echo(\"changed\");"));
   // The stream has one position for reading and writing, so it must be set back to the start
   // before playback.
   journal.recording = false;
   journal.playing = true;
   journal.stream.setPosition(0);
   prints.clear();
   EXPECT_TRUE(Con::executeFile("interp/j/outer.cs", false, true));
   // The file now says "changed", so "from outer" can only come from the recording. The nested
   // exec is also read from the journal, in the order in which it was recorded.
   EXPECT_EQ(loaderLines(prints.lines()), "Executing (journal-read) interp/j/outer.cs.\nfrom outer\n"
                                          "Executing (journal-read) interp/j/inner.cs.\nfrom inner");
   EXPECT_EQ(journal.stream.getPosition(), recorded);
   // A journal with no script left fails.
   prints.clear();
   // Playback has used up the recording, so exec must report failure instead of turning to the
   // file on disk.
   EXPECT_FALSE(Con::executeFile("interp/j/outer.cs", false, true));
   EXPECT_EQ(loaderLines(prints.lines()), "Journal script read (failed) for ");
   // The journal is a local variable; the hooks must let go of it before it is destroyed.
   installJournal(nullptr);
}

// ---- saved objects ----

TEST_F(ScriptLoaderTest, SavedObjectTreeExecutesBackIntoTheSameTree)
{
   run("new SimGroup(SavedTree) { label = \"top\"; new SimObject(SavedLeaf) { count = 3; note = \"a \\\"quoted\\\" text\"; };"
       " new SimGroup(SavedInner) { new SimObject(SavedDeep) { x = 1; }; }; };");
   ASSERT_NE(Sim::findObject("SavedTree"), nullptr);
   EXPECT_EQ(run("echo(SavedTree.save(\"interp/saved/tree.cs\"));"), "1");
   run("SavedTree.delete();");
   // Makes sure the tree is really gone, so that what is found below was built by the saved file
   // and is not left from before.
   ASSERT_EQ(Sim::findObject("SavedTree"), nullptr);

   EXPECT_TRUE(Con::executeFile("interp/saved/tree.cs"));
   // The count is 2 because only direct children are counted: SavedDeep belongs to SavedInner. The
   // note shows that quotes inside a value survive being written as script and read again.
   EXPECT_EQ(run("echo(SavedTree.label, \"|\", SavedTree.getCount(), \"|\", SavedLeaf.getGroup().getName(), \"|\","
                 " SavedLeaf.count, \"|\", SavedLeaf.note, \"|\", SavedDeep.getGroup().getName(), \"|\", SavedDeep.x);"),
             "top|2|SavedTree|3|a \"quoted\" text|SavedInner|1");
}
} // namespace
} // namespace interpTest
