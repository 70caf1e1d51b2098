/*
 * Tests the console core: printing and its log, variables, script file names, evaluation, calls
 * into functions and methods, and tab completion. Printed messages reach the fixture's prints as a
 * consumer, while the log buffer and the file console.log keep their own line-based form. Tests
 * with objects replace the console's object hooks with functions over two small fake objects, so
 * no simulation is needed. Much of the state is global, such as the hooks, gEvalState, STR and the
 * log mode, so tests that change it put it back before they end. One test posts a call from a
 * worker thread and runs it on the main one.
 */
#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "console/consoleInternal.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "consoleTestSupport.h"
#include "platform/platformFile.h"

using consoleTest::ConsoleTest;
using consoleTest::name;

namespace
{
std::string readUserFile(const char* fileName)
{
   // Opened as binary so that the carriage return in the header line survives; withoutDates looks
   // for it. A file that cannot be opened reads as an empty text.
   std::ifstream in(std::string(Platform::getUserDataDirectory()) + "/" + fileName, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

std::vector<std::string> logTexts()
{
   const ConsoleLogLine* lines;
   U32 count;
   // The lines belong to the console and may be read only between lock and unlock, so the texts
   // are copied before the unlock.
   Con::getLockLog(lines, count);
   std::vector<std::string> texts;
   for (U32 i = 0; i < count; ++i)
      texts.push_back(lines[i].text);
   Con::unlockLog();
   return texts;
}

class ConsoleCore : public ConsoleTest
{
};

TEST_F(ConsoleCore, ConsumersSeeTheMessageTheLogSeesLines)
{
   Con::clearLog();
   // One message in, two forms out: the consumer gets the text untouched, while the log splits it
   // at the line feed into two lines and stores the tab as a caret.
   Con::warnf(ConsoleTypeScript, "a\tb\nc");
   ASSERT_EQ(prints.lines().size(), 1u);
   EXPECT_EQ(prints.lines()[0].text, "a\tb\nc");
   EXPECT_EQ(prints.lines()[0].level, 1u);
   const ConsoleLogLine* lines;
   U32 count;
   Con::getLockLog(lines, count);
   ASSERT_EQ(count, 2u);
   EXPECT_STREQ(lines[0].text, "a^b");
   EXPECT_STREQ(lines[1].text, "c");
   EXPECT_EQ(lines[1].level, 1);
   EXPECT_EQ(lines[1].type, 2);
   Con::clearLog(); // locked: nothing happens
   Con::unlockLog();
   EXPECT_EQ(logTexts().size(), 2u);
   // The same clearing as before, but now unlocked and through the script function, so the log
   // does become empty.
   Con::executef(1, "cls");
   EXPECT_TRUE(logTexts().empty());

   // Turning the buffer off stops new lines from being kept, though printing itself goes on.
   Con::setBoolVariable("Con::logBufferEnabled", false);
   Con::printf("not kept");
   Con::setBoolVariable("Con::logBufferEnabled", true);
   EXPECT_TRUE(logTexts().empty());
}

TEST_F(ConsoleCore, LongMessagesAreCut)
{
   const std::string longText(5000, 'x');
   Con::printf("%s", longText.c_str());
   // One character less than the buffer size, because the terminating null takes the last place.
   EXPECT_EQ(prints.lines().back().text.size(), Con::PrintBufferSize - 1);
}

/// The file with each dated header line replaced by "<header>\n" and each
/// time stamp by "<time>"; formats that do not parse are left as they are.
std::string withoutDates(const std::string& text)
{
   std::string out;
   size_t pos = 0;
   while (pos < text.size())
   {
      // The line feed stays part of the line, so the end6 comparison can include it; a last line
      // without one runs to the end of the text.
      size_t end = text.find('\n', pos);
      end = end == std::string::npos ? text.size() : end + 1;
      std::string line = text.substr(pos, end - pos);
      int f[6];
      const std::string lead = "//-------------------------- ", end6 = " -----\r\n";
      // The size test comes before the compare, so the offset counted back from the end cannot
      // wrap below zero. The numbers read into f are not used; only a full count of 6 matters.
      if (line.rfind(lead, 0) == 0 && line.size() > lead.size() + end6.size() &&
          line.compare(line.size() - end6.size(), end6.size(), end6) == 0 &&
          sscanf(line.c_str() + lead.size(), "%d/%d/%d -- %2d:%2d:%2d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]) == 6)
         line = "<header>\n";
      else if (line.size() > 10 && sscanf(line.c_str(), "%2d.%2d.%2d", &f[0], &f[1], &f[2]) == 3 && line[8] == ' ' &&
               line[9] == ' ')
         line = "<time>" + line.substr(10);
      out += line;
      pos = end;
   }
   return out;
}

TEST_F(ConsoleCore, ConsoleLogGetsHeaderBacklogAndLines)
{
   Con::clearLog();
   // The directory of the user data may not exist yet, and the log file could not be created
   // without it.
   Platform::createPath("console.log");
   Con::printf("first");
   Con::warnf("second\tpart");
   Con::setLogMode(2); // created anew; the header and backlog go out with the next line
   Con::printf("third\nfourth");
   EXPECT_EQ(withoutDates(readUserFile("console.log")), "<header>\nfirst\nsecond^part\nthird\nfourth\n");

   Con::setLogMode(1); // append and close per line: no second header
   Con::setBoolVariable("Con::logTimestamps", true);
   Con::printf("fifth");
   Con::setBoolVariable("Con::logTimestamps", false);
   Con::setLogMode(0);
   // Mode 0 stops the file and not the buffer: this line is missing from the file now but appears
   // in the backlog written after the next switch.
   Con::printf("not in the file");
   EXPECT_EQ(withoutDates(readUserFile("console.log")), "<header>\nfirst\nsecond^part\nthird\nfourth\n<time>fifth\n");

   // Switching on again from 0 writes a new header and the whole backlog.
   Con::setLogMode(1);
   // The backlog comes from the buffer, which holds no time stamps: fifth was stamped in the file
   // above and appears without a stamp in the second copy.
   Con::printf("sixth");
   Con::setLogMode(0);
   EXPECT_EQ(withoutDates(readUserFile("console.log")),
             "<header>\nfirst\nsecond^part\nthird\nfourth\n<time>fifth\n"
             "<header>\nfirst\nsecond^part\nthird\nfourth\nfifth\nnot in the file\nsixth\n");
}

TEST_F(ConsoleCore, TraceIndentsByCallDepth)
{
   // Each open call frame indents a traced message by three spaces, so two frames give six.
   // gEvalState is global, hence the two pops and the reset of traceOn.
   gEvalState.traceOn = true;
   gEvalState.pushCallFrame(name("a"), nullptr);
   gEvalState.pushCallFrame(name("b"), nullptr);
   Con::printf("deep");
   gEvalState.popCallFrame();
   gEvalState.popCallFrame();
   gEvalState.traceOn = false;
   EXPECT_EQ(prints.lines().back().text, "      deep");
}

TEST_F(ConsoleCore, VariablesByNameWithDefaults)
{
   // The leading $ is optional: a name set with it is read without it here, and vFloatVar the
   // other way round.
   Con::setIntVariable("$vIntVar", 17);
   Con::setFloatVariable("vFloatVar", 0.5f);
   Con::setBoolVariable("vBoolVar", true);
   EXPECT_EQ(Con::getIntVariable("vIntVar"), 17);
   EXPECT_EQ(Con::getFloatVariable("$vFloatVar"), 0.5f);
   EXPECT_TRUE(Con::getBoolVariable("vBoolVar"));
   EXPECT_EQ(Con::getIntVariable("vUnsetVar", -4), -4);
   EXPECT_STREQ(Con::getVariable("$Con::prompt"), "% ");
   EXPECT_STREQ(Con::getVariable("Con::printLevel"), "10");
   EXPECT_STREQ(Con::getVariable("Con::shipping"), "1");

   // Names longer than the scratch buffer are cut, never overrun it.
   const std::string huge(6000, 'n');
   Con::setVariable(huge.c_str(), "big");
   EXPECT_STREQ(Con::getVariable(huge.c_str()), "big");
   // The $ and NameBufferSize - 2 letters make NameBufferSize - 1 characters, the longest name
   // that fits with its null. The 6000 letters were cut to this same name, so both reach one
   // variable.
   EXPECT_STREQ(Con::getVariable(("$" + huge.substr(0, Con::NameBufferSize - 2)).c_str()), "big");
}

// A type id read before its type was constructed is -1, the text kind: it
// must not quietly leave the engine's storage unbound.
TEST_F(ConsoleCore, BindingToATypeIdThatNamesNoTypeIsRefused)
{
   F32 bound = 0.25f;
   // The ids lie on both sides of the valid range: two below 0, and the type count, which is one
   // past the last type.
   for (S32 id : {-1, -4, ConsoleBaseType::getTypeCount()})
   {
      prints.clear();
      EXPECT_FALSE(Con::addVariable("$vNoType", id, &bound)) << id;
      ASSERT_EQ(prints.at(ConsoleLevelError).size(), 1u) << id;
      EXPECT_EQ(prints.at(ConsoleLevelError)[0],
                "Con::addVariable: $vNoType has no console type (id " + std::to_string(id) + "); it stays unbound");
   }
   // After the refusal the name is an ordinary script variable, so setting it leaves bound at
   // 0.25.
   Con::setVariable("$vNoType", "3");
   EXPECT_EQ(bound, 0.25f);
   ASSERT_TRUE(Con::addVariable("$vTyped", TypeF32, &bound));
   Con::setVariable("$vTyped", "3");
   EXPECT_EQ(bound, 3.0f);
   EXPECT_STREQ(Con::getVariable("$vTyped"), "3");
}

TEST_F(ConsoleCore, ExpandScriptFilename)
{
   // Each row gives the running script, the name to expand, whether it succeeds and the result.
   // "~/" stands for the first directory of the running script and "./" for its own directory.
   // "../" goes one level up from there, so game/scripts/ai.cs gives game/x.cs, and it fails when
   // the script has no directory.
   const struct
   {
      const char* running;
      const char* source;
      bool ok;
      const char* result;
   } cases[] = {
      {"game/scripts/ai.cs", "~/x.cs", true, "game/x.cs"},
      {"game/scripts/ai.cs", "./x.cs", true, "game/scripts/x.cs"},
      {"game/scripts/ai.cs", "../x.cs", true, "game/x.cs"},
      {"game/ai.cs", "../x.cs", true, "./x.cs"},
      {"ai.cs", "../x.cs", false, ""},
      {"", "../x.cs", false, ""},
      {"ai.cs", "./x.cs", true, "./x.cs"},
      {"ai.cs", "~/x.cs", true, "./x.cs"},
      {"game/ai.cs", ":x.cs", true, ".x.cs"},
      {nullptr, ":x.cs", true, ".x.cs"},
      {nullptr, "~/x.cs", true, "~/x.cs"},
      {"game/ai.cs", "plain/x.cs", true, "plain/x.cs"},
   };
   for (const auto& c : cases)
   {
      // Sets the running script for this pass of the loop only; the object ends with the pass.
      consoleTest::RunningScript running(c.running);
      char out[1024] = "";
      EXPECT_EQ(Con::expandScriptFilename(out, sizeof(out), c.source), c.ok) << c.source;
      if (c.ok)
      {
         EXPECT_STREQ(out, c.result) << c.source << " in " << (c.running ? c.running : "<none>");
      }
   }
   consoleTest::RunningScript running("game/scripts/ai.cs");
   char small[8];
   // A result that is too long is cut and still counts as success: game/scripts/longer.cs keeps
   // its first seven characters and a null.
   EXPECT_TRUE(Con::expandScriptFilename(small, sizeof(small), "./longer.cs"));
   EXPECT_STREQ(small, "game/sc");
}

TEST_F(ConsoleCore, StripColorCodes)
{
   // The literal is split because a hex escape takes every hex digit that follows, so the e and
   // the d would become part of the codes before them. It is an array because the text is changed
   // in place.
   char text[] = "\x01r\x07" "e\x0B\x0C" "d\x0E\x11\x12\t\n\r\x08!";
   Con::stripColorCodes(text);
   EXPECT_STREQ(text, "red\x12\t\n\r\x08!");
}

// ---- evaluation and calls through the hooks --------------------------------

TEST_F(ConsoleCore, EvaluateEchoesWithThePrompt)
{
   // The true asks for the echo, so the prompt and the source come out before anything else.
   // evaluatef below prints nothing.
   Con::evaluate("$evalEcho = 1;", true, "main.cs");
   ASSERT_FALSE(prints.lines().empty());
   EXPECT_EQ(prints.lines().front().text, "% $evalEcho = 1;");
   prints.clear();
   Con::evaluatef("$evalEcho = %d;", 2);
   EXPECT_TRUE(prints.lines().empty());
}

// Its address is handed to the console as a SimObject pointer, although it is none. That works
// only as long as the console passes the pointer back to the hooks and does not look inside.
// target holds a name and not a pointer, so following it needs another lookup.
struct FakeObject
{
   U32 id;
   const char* name;
   Namespace* ns;
   const char* target;
};
FakeObject gShip{42, "Ship", nullptr, "Crew"};
FakeObject gCrew{43, "Crew", nullptr, nullptr};

SimObject* fakeFind(const char* text)
{
   for (FakeObject* o : {&gShip, &gCrew})
      if (!strcmp(text, o->name))
         return reinterpret_cast<SimObject*>(o);
   return nullptr;
}
FakeObject* fake(SimObject* o) { return reinterpret_cast<FakeObject*>(o); }
const char* fakeField(SimObject* o, StringTableEntry field)
{
   // Field names are interned, so equal names have equal pointers and comparing the pointers is
   // enough.
   if (field == StringTable::insert("target"))
      return fake(o)->target ? fake(o)->target : "";
   if (field == StringTable::insert("name"))
      return fake(o)->name;
   return "";
}

class ObjectHooksTest : public ConsoleCore
{
protected:
   void SetUp() override
   {
      // Kept before the hooks are replaced, so that TearDown can put the real ones back for later
      // tests.
      saved = Con::objectHooks();
      Con::ObjectHooks& h = Con::objectHooks();
      h.findObject = fakeFind;
      h.getDataField = fakeField;
      h.getId = [](SimObject* o) { return fake(o)->id; };
      h.getName = [](SimObject* o) { return fake(o)->name; };
      h.getNamespace = [](SimObject* o) { return fake(o)->ns; };
      h.tabComplete = [](SimObject* o, const char* prev, S32 baseLen, bool fwd) {
         return fake(o)->ns->tabComplete(prev, baseLen, fwd);
      };
   }
   void TearDown() override { Con::objectHooks() = saved; }
   Con::ObjectHooks saved;
};

TEST_F(ObjectHooksTest, VariableObjectPathsFollowFields)
{
   // The path is followed one field at a time: Ship is found, its target gives the text Crew, that
   // text is looked up as an object, and its name is Crew.
   EXPECT_STREQ(Con::getVariable("Ship.target.name"), "Crew");
   EXPECT_STREQ(Con::getVariable("Ship.name"), "Ship");
   EXPECT_STREQ(Con::getVariable("Crew.target.name"), ""); // Crew's target names nothing
   EXPECT_STREQ(Con::getVariable("Nobody.name"), "");
   // With the $ in front, the whole text is the name of a global variable and no object is looked
   // up.
   Con::setVariable("$Ship.name", "global");
   EXPECT_STREQ(Con::getVariable("$Ship.name"), "global");
}

const char* echoArgs(SimObject* object, S32 argc, const char** argv)
{
   std::string all = fake(object)->name;
   for (S32 i = 0; i < argc; ++i)
      all += std::string(" ") + argv[i];
   // The result has to outlive this function, and the local string does not, so it is copied into
   // the console's return buffer with one place more for the null.
   char* out = Con::getReturnBuffer(U32(all.size() + 1));
   strcpy(out, all.c_str());
   return out;
}

TEST_F(ObjectHooksTest, MethodCallsSetTheObjectAndItsId)
{
   // gShip has no namespace yet, so the call prints an error with the id 42 and returns an empty
   // text.
   EXPECT_STREQ(Con::executef(reinterpret_cast<SimObject*>(&gShip), 2, "fly", "high"), "");
   EXPECT_EQ(prints.joined(), "Con::execute - 42 has no namespace: fly");

   gShip.ns = Con::lookupNamespace("ShipNs");
   Con::addCommand("ShipNs", "fly", echoArgs, "", 2, 3);
   // The console puts the object's id in as the second argument, so fly and high arrive as fly,
   // 42, high. The limits of 2 and 3 count the name and the id too.
   EXPECT_STREQ(Con::executef(reinterpret_cast<SimObject*>(&gShip), 2, "fly", "high"), "Ship fly 42 high");
   EXPECT_EQ(gEvalState.thisObject, nullptr);
   // A value other than 0 is planted so that the check below shows the offset is cleared even when
   // the method does not exist.
   STR.functionOffset = 9;
   EXPECT_STREQ(Con::executef(reinterpret_cast<SimObject*>(&gShip), 1, "land"), "");
   EXPECT_EQ(STR.functionOffset, 0u);
   // This form of the call needs a place for the id at argv[1]; an array with only the name has
   // none, so the result is empty.
   const char* shortArgv[] = {"fly"};
   EXPECT_STREQ(Con::execute(reinterpret_cast<SimObject*>(&gShip), 1, shortArgv), "");
   gShip.ns = nullptr;
}

const char* outerMethod(SimObject*, S32, const char** argv)
{
   // The inner call has an id of its own, 43. If both calls shared one text buffer for it, argv[1]
   // would read 43 on return and the test expects 42.
   Con::executef(reinterpret_cast<SimObject*>(&gCrew), 1, "innerMethod");
   return argv[1]; // still this call's own object id
}

TEST_F(ObjectHooksTest, NestedMethodCallsKeepTheirOwnIds)
{
   gShip.ns = Con::lookupNamespace("NestShipNs");
   gCrew.ns = Con::lookupNamespace("NestCrewNs");
   Con::addCommand("NestShipNs", "outerMethod", outerMethod, "", 0, 0);
   Con::addCommand("NestCrewNs", "innerMethod", echoArgs, "", 0, 0);
   EXPECT_STREQ(Con::executef(reinterpret_cast<SimObject*>(&gShip), 1, "outerMethod"), "42");
   // The second entry is the place for the id. It is overwritten for the call and put back
   // afterwards, as the last check shows.
   const char* argv[] = {"innerMethod", "placeholder"};
   Con::execute(reinterpret_cast<SimObject*>(&gCrew), 2, argv);
   EXPECT_STREQ(argv[1], "placeholder");
   gShip.ns = gCrew.ns = nullptr;
}

TEST_F(ObjectHooksTest, TabCompletion)
{
   gShip.ns = Con::lookupNamespace("TabShipNs");
   // Names no engine class uses with another case: interned names keep the first spelling.
   Con::addCommand("TabShipNs", "positron", echoArgs, "", 0, 0);
   Con::addCommand("TabShipNs", "posture", echoArgs, "", 0, 0);
   char buffer[64] = "Ship.pos";
   // The cursor 8 stands at the end of Ship.pos. The part before the dot picks the object and pos
   // is completed from its namespace; the new cursor is the length of Ship.positron, 13.
   U32 cursor = Con::tabComplete(buffer, 8, sizeof(buffer), true);
   EXPECT_STREQ(buffer, "Ship.positron");
   EXPECT_EQ(cursor, 13u);
   cursor = Con::tabComplete(buffer, cursor, sizeof(buffer), true); // cycles
   EXPECT_STREQ(buffer, "Ship.posture");

   Con::setVariable("$tabPreOne", "1");
   Con::setVariable("$tabPreTwo", "1");
   // Completion may start in the middle of a line: the text before the $ is kept and only the
   // variable name grows.
   strcpy(buffer, "echo($tabPre");
   cursor = Con::tabComplete(buffer, U32(strlen(buffer)), sizeof(buffer), true);
   EXPECT_STREQ(buffer, "echo($tabPreOne");

   Con::addCommand(nullptr, "tabEchoFunction", echoArgs, "", 0, 0);
   strcpy(buffer, "tabEc");
   // The limit of 10 includes the null, so nine characters of the name remain and the cursor stops
   // at 9.
   cursor = Con::tabComplete(buffer, 5, 10, true); // cut to the length limit
   EXPECT_STREQ(buffer, "tabEchoFu");
   EXPECT_EQ(cursor, 9u);

   strcpy(buffer, "Nobody.x");
   // With no object of that name, both the text and the cursor stay as they were.
   EXPECT_EQ(Con::tabComplete(buffer, 8, sizeof(buffer), true), 8u);
   EXPECT_STREQ(buffer, "Nobody.x");
   gShip.ns = nullptr;
}

// Calls made on a worker thread are run by the main thread's event processing.
std::mutex gPostedLock;
// A single slot is enough, because the one worker waits in executef for its result. Both threads
// use it only under gPostedLock.
Con::MainThreadCall* gPosted = nullptr;
void postCall(Con::MainThreadCall* call)
{
   std::lock_guard<std::mutex> lock(gPostedLock);
   gPosted = call;
}

const char* joinArgs(SimObject*, S32 argc, const char** argv)
{
   std::string all;
   for (S32 i = 1; i < argc; ++i)
      all += argv[i];
   char* out = Con::getReturnBuffer(U32(all.size() + 1));
   strcpy(out, all.c_str());
   return out;
}

TEST_F(ConsoleCore, ExecuteFromAWorkerThreadRunsOnTheMainThread)
{
   Con::addCommand(nullptr, "joinArgs", joinArgs, "", 0, 0);
   const std::string onMain = Con::executef(3, "joinArgs", "ab", "cd");
   EXPECT_EQ(onMain, "abcd");

   // The hook must be in place before the worker starts, since the worker's call goes through it.
   Con::objectHooks().postMainThreadCall = postCall;
   std::string onWorker;
   std::thread worker([&] { onWorker = Con::executef(3, "joinArgs", "ab", "cd"); });
   for (;;) // the main thread's event loop
   {
      // The lock is released at the end of every pass, which gives the worker its chance to post
      // the call.
      std::lock_guard<std::mutex> lock(gPostedLock);
      if (gPosted)
      {
         // Runs with gPostedLock held, and that mutex is not recursive, so the function called
         // must not post a call of its own.
         Con::runMainThreadCall(gPosted);
         gPosted = nullptr;
         break;
      }
   }
   // Waits until onWorker has been written; only then may it be read and the hook be removed.
   worker.join();
   Con::objectHooks().postMainThreadCall = nullptr;
   EXPECT_EQ(onWorker, onMain);
}

TEST_F(ConsoleCore, ExecuteOfAMissingFunctionIsEmptyAndSilent)
{
   STR.functionOffset = 5;
   EXPECT_STREQ(Con::executef(1, "noSuchFunction"), "");
   EXPECT_EQ(STR.functionOffset, 0u);
   EXPECT_TRUE(prints.lines().empty());
   // The functions return their success as the text 1, and the namespaces checked after each call
   // show that the link was really made and then undone.
   EXPECT_STREQ(Con::executef(3, "consoleLinkNamespaces", "ExecParent", "ExecChild"), "1");
   EXPECT_EQ(Con::lookupNamespace("ExecChild")->parent, Con::lookupNamespace("ExecParent"));
   EXPECT_STREQ(Con::executef(3, "consoleUnlinkNamespaces", "ExecParent", "ExecChild"), "1");
   EXPECT_EQ(Con::lookupNamespace("ExecChild")->parent, nullptr);
}
} // namespace
