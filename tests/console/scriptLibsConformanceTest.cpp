// Conformance rows of the script libraries: file objects, language tables,
// console loggers, the file functions and the math functions and types, as
// scripts use them.
#include "interpTestSupport.h"

#include "core/langFileImage.h"

namespace interpTest
{
namespace
{
/// The fixture files the rows read, written once into the test user folder.
class ScriptLibFixtures : public ::testing::Environment
{
public:
   // Runs once, before the first test of the program, so the rows can open these files without
   // writing them. They are shared by the rows that read them: a row that changed or deleted one
   // would alter the result of others, and rows that write use different names under "io" and
   // "logs".
   void SetUp() override
   {
      // Environments are set up before the first test's fixture exists, so this code cannot count
      // on a fixture having started the console and does it itself, ahead of the first file.
      consoleTest::startConsole();
      // The longest of the three tables. The rows add it first, which makes it language 0 and the
      // default, and string 2 exists only here. Asking for string 2 in German therefore has to
      // give "Only English".
      writeUserFile("lang/english.lng", languageImage({"Hello", "Goodbye", "Only English"}));
      // The last two letters are single bytes, as Latin-1 stores them, and the expected output
      // shows them as "ü" and "ß". The table stops after string 1, so string 2 must come from the
      // default language.
      writeUserFile("lang/german.lng", languageImage({"Hallo", "Tsch\xFC\xDF"}));
      // With only string 0 present, string 1 must come from the default language: the row that
      // switches to French expects "Bonjour Goodbye".
      writeUserFile("lang/french.lng", languageImage({"Bonjour"}));
      // Holds each kind of line end: "\r\n" after a, a lone "\r" after b, "\n" after c, then an
      // empty line, and d with no line end at all. Five lines must come back, so "\r\n" counts
      // once, the empty line is kept, and the last line is read although nothing ends it.
      writeUserFile("io/mixed.txt", "a\r\nb\rc\n\nd");
   }
};

// The variable exists only so that the registration runs while globals are initialised, before the
// tests start; nothing reads it. The framework takes ownership of the environment and deletes it,
// so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gScriptLibFixtures =
   ::testing::AddGlobalTestEnvironment(new ScriptLibFixtures);

// Some expected texts need working out. The root solvers print the number of real roots first and
// fill unused places with 0: mSolveQuadratic(0, 2, -4) is really 2x - 4, so it gives "1 2 0". A
// vector's missing numbers count as 0, so "1 2 3" minus "1" is "0 2 3". mFloor(1e20) stops at the
// largest 32-bit integer. In SwitchingLanguagesFreesTheOneLeft English, being the default, is not
// deactivated when left, whereas German is, and language 7 does not exist, so the current one
// stays 0. In LoggersWriteFromTheirLevelUp "010" means already attached, detached, already
// detached.
const ConformanceCase gScriptLibRows[] = {
   // ---- language tables ----
   {"LanguagesFallBackToTheDefault", R"(new LangTable(Lang);
echo(Lang.addLanguage("lang/english.lng", "English"), " ", Lang.addLanguage("lang/german.lng", "German"));
echo(Lang.getNumLang(), " ", Lang.getCurrentLanguage(), " ", Lang.getLangName(1), "[", Lang.getLangName(5), "]");
echo(Lang.getString(0), " ", Lang.getString(2));
Lang.setCurrentLanguage(1);
echo(Lang.getString(0), " ", Lang.getString(1), " ", Lang.getString(2), "[", Lang.getString(-1), Lang.getString(9), "]");
echo(Lang.addLanguage("lang/none.lng"), " ", Lang.getNumLang());)",
    "Language English [lang/english.lng] activated.\n0 1\n2 0 German[]\nHello Only English\n"
    "Language German [lang/german.lng] activated.\nHallo Tschüß Only English[]\n-1 2"},
   {"SwitchingLanguagesFreesTheOneLeft", R"(new LangTable(Lang);
Lang.addLanguage("lang/english.lng", "English"); Lang.addLanguage("lang/german.lng", "German");
Lang.addLanguage("lang/french.lng", "French");
Lang.setCurrentLanguage(1); Lang.setCurrentLanguage(2); echo(Lang.getString(0), " ", Lang.getString(1));
Lang.setCurrentLanguage(0); Lang.setCurrentLanguage(7); echo(Lang.getCurrentLanguage());
Lang.setDefaultLanguage(2); Lang.reload(); echo(Lang.getString(0));)",
    "Language English [lang/english.lng] activated.\n"
    "Language German [lang/german.lng] activated.\n"
    "Language French [lang/french.lng] activated.\nLanguage German [lang/german.lng] deactivated.\n"
    "Bonjour Goodbye\n"
    "Language English [lang/english.lng] activated.\nLanguage French [lang/french.lng] deactivated.\n0\nHello"},
   {"CoreLanguageTable", R"(new SimObject(NotLang); new LangTable(CoreLang);
echo(getCoreLangTable() == 0); setCoreLangTable(CoreLang); echo(getCoreLangTable() == CoreLang.getId());
setCoreLangTable(NotLang); setCoreLangTable(NoSuchThing); echo(getCoreLangTable() == CoreLang.getId());
CoreLang.delete(); echo(getCoreLangTable());)",
    "1\n1\nsetCoreLangTable - Unable to find LanTable 'NotLang'\n"
    "setCoreLangTable - Unable to find LanTable 'NoSuchThing'\n1\n0"},

   // ---- file objects ----
   {"FileObjectWritesAppendsAndReadsLines", R"(%f = new FileObject();
echo(%f.isEOF(), "[", %f.readLine(), "]");
echo(%f.openForWrite("io/lines.txt")); %f.writeLine("first"); %f.writeLine("second"); %f.close();
echo(%f.openForAppend("io/lines.txt")); %f.writeLine("third");
echo(%f.openForRead("io/lines.txt")); %f.writeLine("lost");
while (!%f.isEOF()) echo(%f.readLine());
echo("[", %f.readLine(), "]"); %f.close();
%f.openForRead("io/lines.txt"); %n = 0; while (!%f.isEOF()) { %f.readLine(); %n++; } echo(%n);
echo(%f.openForRead("io/missing.txt"), %f.isEOF()); %f.delete();)",
    "1[]\n1\n1\n1\nfirst\nsecond\nthird\n[]\n3\n01"},
   {"FileObjectLineEnds", R"(%f = new FileObject(); %f.openForRead("io/mixed.txt");
while (!%f.isEOF()) echo("<", %f.readLine(), ">"); %f.delete();)",
    "<a>\n<b>\n<c>\n<>\n<d>"},
   {"FileObjectWritesObjects", R"(new SimObject(Saved) { score = 3; };
%f = new FileObject(); %f.openForWrite("io/object.cs");
%f.writeObject(Saved, "// saved: "); %f.writeObject(NoSuchObject); %f.writeObject(Saved); %f.close();
%f.openForRead("io/object.cs"); while (!%f.isEOF()) echo(%f.readLine()); %f.delete();)",
    "FileObject::writeObject - Invalid Object!\n"
    "// saved: new SimObject(Saved) {\n   canSaveDynamicFields = \"1\";\n      score = \"3\";\n};\n\n\n"
    "new SimObject(Saved) {\n   canSaveDynamicFields = \"1\";\n      score = \"3\";\n};\n"},

   // ---- console loggers ----
   {"LoggersWriteFromTheirLevelUp", R"(new ConsoleLogger(AllLog, "logs/all.txt"); new ConsoleLogger(WarnLog, "logs/warn.txt");
WarnLog.level = "warning"; echo("plain"); warn("careful"); error("broken");
echo(AllLog.attach(), WarnLog.detach(), WarnLog.detach(), " ", WarnLog.level); AllLog.delete();
%f = new FileObject(); %f.openForRead("logs/all.txt"); while (!%f.isEOF()) echo("all:", %f.readLine());
%f.openForRead("logs/warn.txt"); while (!%f.isEOF()) echo("warn:", %f.readLine()); %f.delete();)",
    "plain\ncareful\nbroken\n010 warning\nall:plain\nall:careful\nall:broken\nall:010 warning\n"
    "warn:careful\nwarn:broken"},
   {"LoggersAppendOrTruncate", R"(new ConsoleLogger(L1, "logs/append.txt"); echo("one"); L1.delete();
new ConsoleLogger(L2, "logs/append.txt", true); echo("two"); L2.detach(); L2.attach(); echo("three"); L2.delete();
%f = new FileObject(); %f.openForRead("logs/append.txt"); while (!%f.isEOF()) echo("log:", %f.readLine());
new ConsoleLogger(L3, "logs/append.txt", false); L3.delete();
%f.openForRead("logs/append.txt"); echo(%f.isEOF()); %f.delete();
echo(new ConsoleLogger(), " ", isObject(L1));)",
    "one\ntwo\nthree\nlog:one\nlog:two\nlog:three\n1\n0 0"},

   // ---- file functions ----
   {"FileNameParts", R"(echo(fileExt("a/b.c.cs"), "|", fileBase("a/b.c.cs"), "|", fileName("a/b.c.cs"), "|", filePath("a/b.c.cs"));
echo("[", fileExt("noext"), filePath("bare.cs"), fileName("dir/"), "]");)",
    ".cs|b.c|b.c.cs|a\n[]"},
   {"FilesTestedSizedAndDeleted", R"(%f = new FileObject(); %f.openForWrite("io/gone.txt"); %f.writeLine("12345678"); %f.delete();
echo(isFile("io/gone.txt"), " ", fileSize("io/gone.txt"), " ", isWriteableFileName("io/gone.txt"), isWriteableFileName("nowhere/gone.txt"));
echo(fileDelete("io/gone.txt"), isFile("io/gone.txt"), fileDelete("io/gone.txt"), " ", fileSize("io/gone.txt"));
echo(getFileList("lang/none"), "|", expandFilename("x/y.cs"));)",
    "1 10 10\n100 0\n|x/y.cs"},
   // Paths that do not exist, so nothing could be harmed if the refusal failed.
   {"WritesOutsideTheRootsAreRefused", R"(%f = new FileObject();
%w = %f.openForWrite("/tmp/../etc/scriptlibs-none/x.txt"); %a = %f.openForAppend("/etc/scriptlibs-none.txt");
%d = fileDelete("/etc/scriptlibs-none.txt"); %f.delete(); echo(%w, %a, %d);)",
    "Refused to write \"/tmp/../etc/scriptlibs-none/x.txt\": it lies outside the user folder and the working directory.\n"
    "Refused to write \"/etc/scriptlibs-none.txt\": it lies outside the user folder and the working directory.\n"
    "Refused to write \"/etc/scriptlibs-none.txt\": it lies outside the user folder and the working directory.\n000"},

   // ---- math ----
   {"PolynomialRoots", R"(echo(mSolveQuadratic(1, -3, 2)); echo(mSolveQuadratic(1, 2, 1)); echo(mSolveQuadratic(1, 0, 1));
echo(mSolveQuadratic(0, 2, -4)); echo(mSolveCubic(1, -6, 11, -6)); echo(mSolveQuartic(1, -10, 35, -50, 24));)",
    "2 1 2\n1 -1 0\n0 0 0\n1 2 0\n3 1 2 3\n4 1 2 3 4"},
   {"ScalarFunctions", R"(echo(mFloor(-1.5), " ", mCeil(-1.5), " ", mFloor("x"), " ", mAbs(-2.5), " ", mSqrt(16), " ", mPow(2, 10));
echo(mFloatLength(3.14159, 2), " ", mFloatLength(3.14159, 12), " ", mFloatLength(2.5, 0), " ", mFloatLength(1, -3));
echo(mRadToDeg(3.14159265), " ", mDegToRad(180), " ", mAsin(1), " ", mAcos(1), " ", mAtan(1, 0), " ", mSin(0), mCos(0));
echo(mFloor(1e20), " ", mCeil(-1e20), " ", mFloor("nan"));)",
    "-2 -1 0 2.5 4 1024\n3.14 3.141590000 2 1.000000000\n180 3.14159 1.5708 0 1.5708 01\n"
    "2147483647 -2147483648 0"},
   {"RandomRanges", R"(%ok = 1; for (%i = 0; %i < 200; %i++) { %r = mRandom(5); %g = getRandom(5, 2); %h = getRandom(2, 5); %u = getRandom();
if (%r < 0 || %r > 5 || %r != mFloor(%r) || %g < 2 || %g > 5 || %h < 2 || %h > 5 || %u < 0 || %u >= 1) %ok = 0;
if (mRandom(3, 3) != 3) %ok = 0; }
echo(%ok); echo(mRandom(-1) >= 0, mRandom(0, -1) >= 0, getRandom(-1) >= 0);
setRandomSeed(77); %a = mRandom(); %s = getRandomSeed(); setRandomSeed(77); echo(%a == mRandom(), %s == getRandomSeed());)",
    "1\n111\n11"},
   {"VectorFunctions", R"(echo(VectorAdd("1 2 3", "1 1 1"), "|", VectorSub("1 2 3", "1"), "|", VectorScale("1 2 3", 2));
echo(VectorNormalize("0 0 0"), "|", VectorNormalize("3 0 4"), "|", VectorDot("1 2 3", "4 5 6"), "|", VectorCross("1 0 0", "0 1 0"));
echo(VectorDist("1 1 1", "4 5 1"), "|", VectorLen("3 4"), "|", getBoxCenter("0 0 0 2 4 6"));)",
    "2 3 4|0 2 3|2 4 6\n0 0 0|0.6 0 0.8|32|0 0 1\n5|5|1 2 3"},
   {"TransformFunctions", R"(echo(MatrixCreate("1 2 3", "0 0 1 180"));
echo(MatrixMulPoint("1 2 3 0 0 1 0", "1 1 1"), "|", MatrixMulVector("1 2 3 0 0 1 0", "1 1 1"));
echo(MatrixMultiply("1 0 0 0 0 1 0", "0 2 0 0 0 1 0"));
echo(VectorOrthoBasis("1 0 0 0"));)",
    "1 2 3 0 0 1 3.14159\n2 3 4|1 1 1\n1 2 0 1 0 0 0\n1 0 0 0 1 0 0 0 1"},
};

// Runs the rows through the same ConformanceTest as the other script tables; the prefix ScriptLibs
// keeps these tests apart from theirs and allows this group to be selected alone.
INSTANTIATE_TEST_SUITE_P(ScriptLibs, ConformanceTest, ::testing::ValuesIn(gScriptLibRows), conformanceCaseName);
} // namespace
} // namespace interpTest
