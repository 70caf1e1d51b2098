/*
 * Runs folders of test scripts and gives them console functions that feed input and time into the
 * game. runTestScripts lists the scripts, registers the functions and executes each script while a
 * console consumer counts the "PASS " and "FAIL " lines. Scripts post mouse and key events to the
 * game's queue, where they wait until testRunFrames or testRunPasses handles them. prepareTestRun
 * switches sound, canvas and game to the virtual clock, and endTestRun reports only if it ran.
 */
#include "game/testDriver.h"

#include <algorithm>
#include <string>
#include <vector>

#include "audio/fmodManager.h"
#include "audio/soundLayerControls.h"
#include "console/codeBlock.h"
#include "console/console.h"
#include "console/stringStack.h"
#include "core/dynamicArray.h"
#include "core/fileStream.h"
#include "game/demoGame.h"
#include "game/gameMain.h"
#include "gui/core/guiCanvas.h"
#include "platform/actionMap.h"
#include "platform/gameInterface.h"
#include "platform/platform.h"
#include "platform/platformFile.h"
#include "platform/platformInput.h"

namespace
{
// Points to the local tally of runTestScripts and is non-null only while its scripts run.
TestScriptTally* gTally = nullptr;
/// prepareTestRun ran.
bool gTestRun = false;
// Called once by addTestFunctions, in the order added. An installer added after that is not
// called.
std::vector<void (*)()> gInstallers;

bool startsWith(const char* text, const char* prefix) { return dStrncmp(text, prefix, dStrlen(prefix)) == 0; }

// Sees every console line while registered. The space in each prefix belongs to the match, so a
// line starting "PASSED" is not counted.
void countReportLine(U32, const char* text)
{
   if (!gTally)
      return;
   if (startsWith(text, "PASS "))
      gTally->passed++;
   else if (startsWith(text, "FAIL "))
      gTally->failed++;
}

// The size test refuses a file named just ".cs". The comparison is case-sensitive and looks at the
// end, so "a.cs" passes while "a.CS" and "a.cs.dso" do not.
bool isTestScript(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".cs") == 0; }

/// The "*.cs" names of folder, sorted, each once (a name may be in the user folder and the working one).
bool listTestScripts(const char* folder, std::vector<std::string>& names)
{
   DynamicArray<FileInfo> files;
   if (!Platform::collectFiles(folder, files, 0))
      return false;
   for (const FileInfo& file : files)
      if (isTestScript(file.fileName))
         names.push_back(file.fileName);
   // unique removes only neighbouring duplicates, so the sort has to come first. It also gives the
   // scripts the same order on each run.
   std::sort(names.begin(), names.end());
   names.erase(std::unique(names.begin(), names.end()), names.end());
   return true;
}

// ---- the input and frame functions of the test scripts ------------------------------------------

/// One word of testPostMouse: the button records it posts after the move.
struct MouseAction
{
   const char* name;
   U16 button;       ///< 0 left, 1 right
   bool press, release;
};
// A row with both flags posts the press before the release; "move" has neither and posts only the
// pointer move.
const MouseAction MouseActions[] = {
   {"move", 0, false, false},     {"down", 0, true, false},      {"up", 0, false, true},
   {"click", 0, true, true},      {"rightDown", 1, true, false}, {"rightUp", 1, false, true},
   {"rightClick", 1, true, true},
};

/// One word of testPostKey: the key records it posts.
struct KeyAction
{
   const char* name;
   U8 first, second; ///< InputAction values; 0 for none
};
const KeyAction KeyActions[] = {
   {"press", ActionMake, ActionBreak},
   {"down", ActionMake, 0},
   {"up", ActionBreak, 0},
   {"repeat", ActionRepeat, 0},
};

// Works for any table whose rows have a name member. Case is ignored, and an unknown name gives
// null, which callers have to test.
template <class Row, size_t N>
const Row* findRow(const Row (&rows)[N], const char* name)
{
   for (const Row& row : rows)
      if (dStrcasecmp(row.name, name) == 0)
         return &row;
   return nullptr;
}

// Limits testRunFrames and testRunPasses alike, as both hold up the calling script until their
// loop ends.
constexpr S32 MaxTestFrames = 10000;
/// The longest pause testRunPasses makes after a pass.
constexpr S32 MaxPassPauseMs = 100;

void postButton(U16 button, U8 action, U8 modifiers)
{
   Game->postEvent(InputEvent::make(MouseDeviceType, 0, ObjectButton, U16(KEY_BUTTON0 + button), action,
                                    action == ActionMake ? 1.0f : 0.0f, modifiers));
}

// Only queues the events; the script has to run frames or passes to have them handled.
// ("rightClick", 40, 25) posts three: the move to 40, 25, then press and release of button 1. The
// move goes first so that the pointer is in place when the button arrives.
bool testPostMouse(SimObject*, S32 argc, const char** argv)
{
   const MouseAction* action = findRow(MouseActions, argv[1]);
   if (!action || !Game)
   {
      Con::errorf("testPostMouse: no mouse action \"%s\" (move, down, up, click, rightDown, rightUp, rightClick)",
                  argv[1]);
      return false;
   }
   const U8 modifiers = argc > 4 ? ActionMap::parseModifiers(argv[4]) : 0;
   MouseMoveEvent move;
   move.xPos = dAtoi(argv[2]);
   move.yPos = dAtoi(argv[3]);
   move.modifiers = modifiers;
   Game->postEvent(move);
   if (action->press)
      postButton(action->button, ActionMake, modifiers);
   if (action->release)
      postButton(action->button, ActionBreak, modifiers);
   return true;
}

bool testPostKey(SimObject*, S32 argc, const char** argv)
{
   ActionMap::EventDescriptor key;
   const KeyAction* action = findRow(KeyActions, argc > 2 ? argv[2] : "press");
   // The order of the tests matters: key.eventType is read only after createEventDescriptor has
   // filled key. Descriptors of anything but a key, such as a mouse button, are refused.
   if (!Game || !ActionMap::createEventDescriptor(argv[1], &key) || key.eventType != ObjectKey || !action)
   {
      Con::errorf("testPostKey: cannot post \"%s\" %s (a key as bindings name it; press, down, up or repeat)",
                  argv[1], argc > 2 ? argv[2] : "");
      return false;
   }
   // A zero code is skipped, so "down" posts one record, while "press" posts a make and then a
   // break.
   for (U8 code : {action->first, action->second})
   {
      if (!code)
         continue;
      InputEvent event = InputEvent::make(KeyboardDeviceType, 0, ObjectKey, key.keyCode, code,
                                          code == ActionBreak ? 0.0f : 1.0f, key.modifiers);
      // Fills in the character the key gives with these modifiers, because the event is built here
      // and does not come from the keyboard.
      event.character = Input::getAscii(key.keyCode, Input::characterForm(key.modifiers));
      Game->postEvent(event);
   }
   return true;
}

// Runs frames of a fixed length, independent of real time: (3, 32) advances the game by three
// frames of 32 ms. Values outside the limits print an error and return 0. Otherwise the result is
// the requested count, even if the game stops running earlier.
S32 testRunFrames(SimObject*, S32, const char** argv)
{
   const S32 count = dAtoi(argv[1]);
   const S32 ms = dAtoi(argv[2]);
   if (!Game || count < 0 || count > MaxTestFrames || ms < 0 || ms > S32(MaxFrameElapsedMs))
   {
      Con::errorf("testRunFrames: %s frames of %s ms: frames go from 0 to %d, ms from 0 to %u", argv[1], argv[2],
                  MaxTestFrames, MaxFrameElapsedMs);
      return 0;
   }
   // No frame: only the events posted so far.
   if (count == 0)
      Game->processEvents();
   for (S32 i = 0; i < count && Game->isRunning(); i++)
   {
      TimeEvent frame;
      frame.type = TimeEventType;
      frame.size = sizeof(TimeEvent);
      frame.elapsedTime = U32(ms);
      Game->postEvent(frame);
      // Each frame is handled before the next is posted. Input posted earlier is therefore dealt
      // with in the first round.
      Game->processEvents();
   }
   return count;
}

S32 testRunPasses(SimObject*, S32 argc, const char** argv)
{
   const S32 count = dAtoi(argv[1]);
   const S32 pauseMs = argc > 2 ? dAtoi(argv[2]) : 0;
   if (!Game || count < 0 || count > MaxTestFrames || pauseMs < 0 || pauseMs > MaxPassPauseMs)
   {
      Con::errorf("testRunPasses: %s passes with %s ms pauses: passes go from 0 to %d, pauses from 0 to %d", argv[1],
                  argc > 2 ? argv[2] : "0", MaxTestFrames, MaxPassPauseMs);
      return 0;
   }
   for (S32 i = 0; i < count && Game->isRunning(); i++)
   {
      // Runs the program's own main loop once, so time passes as it really does, unlike the fixed
      // steps of testRunFrames.
      runMainLoopPass();
      if (pauseMs)
         Platform::sleep(U32(pauseMs));
   }
   return count;
}

/// "<channels> <voices>": the audio layer's low-level channels now playing and
/// the voices its mixer plays ("0 0" without audio).
const char* testAudioChannels(SimObject*, S32, const char**)
{
   S32 channels = 0, voices = 0;
   if (FMOD::System system = gFMODManager.getLowLevelSystem())
   {
      system.getChannelsPlaying(&channels);
      system.getVoicesPlaying(&voices);
   }
   // The buffer comes from the console and is not freed here. 32 bytes are enough: two numbers of
   // up to 11 characters, a space and the closing zero make 24.
   char* result = Con::getReturnBuffer(32);
   dSprintf(result, 32, "%d %d", channels, voices);
   return result;
}

/// How many instances of the sound event name are playing now (0 without audio or such an event).
S32 testAudioEventsPlaying(SimObject*, S32, const char** argv)
{
   if (!gFMODManager.isSetUp())
      return 0;
   FMOD::Event event;
   // EventInfoOnly asks for the event's description, so the query does not use up an instance and
   // alter the number it reports.
   if (gFMODManager.eventSystem.getEvent(argv[1], FMOD::EventInfoOnly, &event) != FMOD::ResultOk || !event)
      return 0;
   FMOD::FMOD_EVENT_INFO info;
   return event.getInfo(nullptr, nullptr, &info) == FMOD::ResultOk ? info.instancesactive : 0;
}

/// Runs a test script from its source, so nothing is compiled into its
/// folder (the source tree's game/tests); false when it cannot be read or
/// does not compile.
bool runTestScript(const char* path)
{
   FileStream stream;
   if (!stream.open(path, File::FileRead))
      return false;
   // The extra zero byte ends the text for the compiler. An empty file leaves text[0] at zero and
   // counts as not run.
   std::vector<char> text(stream.getStreamSize() + 1, 0);
   if (!stream.read(U32(text.size() - 1), text.data()) || text[0] == 0)
      return false;
   // A trial compile whose result is thrown away. It detects a syntax error, since the result of
   // evaluate below is not looked at.
   CompiledScript check;
   if (!check.compile(path, text.data()))
      return false;
   Con::evaluate(text.data(), false, path);
   return true;
}

/// Runs the test script at path; for one that cannot be read or compiled
/// prints a "FAIL " line (counted while the scripts run) and answers false.
bool runOrReport(const char* path)
{
   if (runTestScript(path))
      return true;
   Con::printf("FAIL %s did not run", path);
   return false;
}

bool testRunScript(SimObject*, S32, const char** argv) { return runOrReport(argv[1]); }

/// The functions exist only in a run of the test scripts.
void addTestFunctions()
{
   // prepareTestRun and runTestScripts both call this, so the flag keeps the commands and
   // installers from being added twice in one run.
   static bool added = false;
   if (added)
      return;
   added = true;
   // The two closing numbers are the least and most arguments, counting the function name: 4 and 5
   // mean three values and an optional fourth.
   Con::addCommand(nullptr, "testPostMouse", testPostMouse,
                   "(action, x, y, [modifiers]) posts a pointer move to x y, then the button records of action", 4,
                   5);
   Con::addCommand(nullptr, "testPostKey", testPostKey, "(key, [action]) posts the records of a key", 2, 3);
   Con::addCommand(nullptr, "testRunFrames", testRunFrames,
                   "(count, ms) handles the posted events and runs count frames of ms each", 3, 3);
   Con::addCommand(nullptr, "testRunPasses", testRunPasses,
                   "(count, [pauseMs]) runs count main-loop passes (sockets, window, devices, real time)", 2, 3);
   Con::addCommand(nullptr, "testAudioChannels", testAudioChannels,
                   "() the low-level sound channels playing and the mixer's voices, \"<channels> <voices>\"", 1, 1);
   Con::addCommand(nullptr, "testAudioEventsPlaying", testAudioEventsPlaying,
                   "(name) how many instances of the sound event play now", 2, 2);
   Con::addCommand(nullptr, "testRunScript", testRunScript,
                   "(path) runs a test script from its source as the driver runs each; false when it did not run",
                   2, 2);
   addTestFrameFunctions();
   for (void (*installer)() : gInstallers)
      installer();
}

/// The switches of a test run (each takes a value).
struct TestRunSwitch
{
   const char* name;
   bool unattended; ///< no one watches the run
};
// Recording a journal makes a test run, but not an unattended one, as someone supplies the input
// being recorded.
const TestRunSwitch TestRunSwitches[] = {
   {"-testScripts", true},
   {"-journalPlay", true},
   {"-journalRecord", false},
};

bool hasTestRunSwitch(S32 argc, const char** argv, bool unattendedOnly)
{
   // Stops one short of the end because a switch needs a value after it; "-journalPlay" as the
   // last argument does not count.
   for (S32 i = 0; i + 1 < argc; i++)
      for (const TestRunSwitch& testSwitch : TestRunSwitches)
         if (dStrcmp(argv[i], testSwitch.name) == 0 && (testSwitch.unattended || !unattendedOnly))
            return true;
   return false;
}
} // namespace

void addTestFunctionInstaller(void (*installer)())
{
   if (installer)
      gInstallers.push_back(installer);
}

// The last occurrence wins: "-testScripts a -testScripts b" gives b. The result points into argv
// and is null when the switch is absent or has no value.
const char* findTestScriptFolder(S32 argc, const char** argv)
{
   const char* folder = nullptr;
   for (S32 i = 0; i + 1 < argc; i++)
      if (dStrcmp(argv[i], "-testScripts") == 0)
         folder = argv[i + 1];
   return folder;
}

bool isTestRun(S32 argc, const char** argv) { return hasTestRunSwitch(argc, argv, false); }

bool isUnattendedTestRun(S32 argc, const char** argv) { return hasTestRunSwitch(argc, argv, true); }

// Sound, canvas and game all get the same virtual clock, so their times agree and do not depend on
// the machine's speed. Sound is told not to open a device.
void prepareTestRun()
{
   gTestRun = true;
   FMOD::LayerControls& sound = FMOD::layerControls();
   sound.openDevice = false;
   sound.clock = Platform::getVirtualMilliseconds;
   GuiCanvas::smRealMilliseconds = Platform::getVirtualMilliseconds;
   setGameRealClock(Platform::getVirtualMilliseconds);
   addTestFunctions();
}

void endTestRun()
{
   if (!gTestRun)
      return;
   reportLastFrame();
   Con::printf("Test run: the session ends after frame %u", getJournalFrameNumber());
}

// Runs the scripts one after another in sorted order and returns the counts. A folder that cannot
// be listed prints an error and leaves no names, so both counts are 0. A script that does not run
// adds a failure through its "FAIL " line, and the loop goes on.
TestScriptTally runTestScripts(const char* folder)
{
   TestScriptTally tally;
   std::vector<std::string> names;
   if (!listTestScripts(folder, names))
      Con::errorf("Test scripts: cannot list the folder %s", folder);
   addTestFunctions();
   // The tally is set before the consumer is added and cleared after it is removed, as gTally
   // points to a local that ends with this function.
   gTally = &tally;
   Con::addConsumer(countReportLine);
   for (const std::string& name : names)
   {
      const std::string path = std::string(folder) + "/" + name;
      runOrReport(path.c_str());
   }
   Con::removeConsumer(countReportLine);
   gTally = nullptr;
   Con::printf("Test scripts: %u passed, %u failed", tally.passed, tally.failed);
   return tally;
}
