// Interpreter behaviour that the conformance table cannot show as plain
// output: tagged-string ids, stack overflow, frames, and calls from native code.
#include <string>

#include "console/compilerTestSupport.h"
#include "console/interpreter.h"
#include "console/opcodes.h"
#include "console/scriptLoader.h"
#include "console/stringStack.h"
#include "interpTestSupport.h"
#include "net/netStringTable.h"
#include "scriptRun.h"
#include "platform/platform.h"
#include "core/memStream.h"
#include "sim/scriptObject.h"
#include "sim/simBase.h"

namespace interpTest
{
namespace
{
class InterpreterTest : public InterpTest
{
protected:
   /// The id of a tagged text (0x01 and decimal digits); 0 for any other text.
   static U32 tagId(const char* text) { return text[0] == 1 ? U32(dAtoi(text + 1)) : 0; }
};

TEST_F(InterpreterTest, TaggedLiteralIsAddedOnceAndKeepsItsId)
{
   run("function confTag() { return 'conformance tagged'; } $tag1 = confTag(); $tag2 = confTag();");
   const std::string first = Con::getVariable("$tag1");
   const U32 id = tagId(first.c_str());
   ASSERT_NE(id, 0u);
   EXPECT_EQ(first, Con::getVariable("$tag2"));
   EXPECT_STREQ(NetStringTable::get()->lookupString(id), "conformance tagged");
   EXPECT_EQ(NetStringTable::get()->getEntry(id).refCount, 1u);
}

// A short literal has 7 bytes: the byte 1, five digits and the terminator.
// A longer id does not fit: the literal is left as it is (the interpreter
// keeps its tagged form beside it) and the next string-table text stays intact.
TEST_F(InterpreterTest, LargeTaggedIdsLeaveTheNextEntryIntact)
{
   char shortLiteral[] = "t\0\0\0\0\0\0after";
   for (U32 id : {100000u, 1234567u, 4294967295u})
   {
      EXPECT_FALSE(Interpreter::tagInPlace(shortLiteral, id)) << id;
      EXPECT_STREQ(shortLiteral, "t");
      EXPECT_STREQ(shortLiteral + 7, "after");
   }
   EXPECT_TRUE(Interpreter::tagInPlace(shortLiteral, 99999));
   EXPECT_STREQ(shortLiteral, "\x01" "99999");
   EXPECT_STREQ(shortLiteral + 7, "after");

   char longLiteral[] = "longer text\0next";
   EXPECT_TRUE(Interpreter::tagInPlace(longLiteral, 1234567890));
   EXPECT_STREQ(longLiteral, "\x01" "1234567890");
   EXPECT_STREQ(longLiteral + 12, "next");
}

TEST_F(InterpreterTest, RunawayRecursionStopsWithAConsoleError)
{
   const std::string output = run("function confDown(%n) { return confDown(%n + 1) @ \"x\"; }\n"
                                  "echo(\"start\"); confDown(0); echo(\"not reached\");");
   EXPECT_EQ(output, "start\nScript stack overflow: confDown called " + std::to_string(Interpreter::MaxCallDepth) +
                        " levels deep; script execution stopped.");
   EXPECT_EQ(Interpreter::getIntStackDepth(), 0u);
   EXPECT_EQ(Interpreter::getFloatStackDepth(), 0u);
   EXPECT_EQ(STR.startStackSize, 0u);
   EXPECT_EQ(STR.numFrames, 0u);
   EXPECT_EQ(gEvalState.getStackDepth(), 0u);
   // Doubly recursive: the unwinding stops it at once instead of retrying at every level.
   EXPECT_EQ(run("function confBoth(%n) { confBoth(%n + 1); confBoth(%n + 1); } confBoth(0);"),
             "Script stack overflow: confBoth called " + std::to_string(Interpreter::MaxCallDepth) +
                " levels deep; script execution stopped.");
   // The next script runs normally, and deep recursion below the limit works.
   EXPECT_EQ(run("function confDepth(%n) { if (%n == 0) return 0; return 1 + confDepth(%n - 1); } echo(confDepth(700));"),
             "700");
}

// A run budget ends loops and call trees that would run for ever; without
// one (the default) nothing is counted.
TEST_F(InterpreterTest, RunBudgetEndsEveryLoopAndCallTree)
{
   const std::string usedUp = "Script run budget used up; script execution stopped.";
   const struct
   {
      const char* script;
   } cases[] = {
      {"echo(\"start\"); while (true) {} echo(\"not reached\");"},
      {"echo(\"start\"); for (%i = 0; ; %i++) { $spun = %i; } echo(\"not reached\");"},
      {"echo(\"start\"); function confTree(%n) { if (%n < 30) { confTree(%n + 1); confTree(%n + 1); } } confTree(0);"},
      {"echo(\"start\"); function confEval(%n) { if (%n < 40) { eval(\"confEval(\" @ %n + 1 @ \");\"); "
       "confEval(%n + 1); } } confEval(0);"},
   };
   for (const auto& c : cases)
   {
      Interpreter::setRunBudget(5000);
      EXPECT_EQ(run(c.script), "start\n" + usedUp) << c.script;
      // Used up, it stays so: nothing runs until a new budget is set.
      EXPECT_EQ(run("echo(\"refused\");"), "") << c.script;
      Interpreter::setRunBudget(0);
      EXPECT_EQ(Interpreter::getExecutionDepth(), 0u);
      EXPECT_EQ(Interpreter::getIntStackDepth(), 0u);
      EXPECT_EQ(STR.numFrames, 0u);
   }
   Interpreter::setRunBudget(1000);
   EXPECT_EQ(run("for (%i = 0; %i < 100; %i++) $confBudgetSum += %i; echo($confBudgetSum);"), "4950") << "a short loop runs whole";
   Interpreter::setRunBudget(0);
   EXPECT_EQ(run("for (%i = 0; %i < 20000; %i++) $n = %i; echo($n);"), "19999");
}

// Top-level runs nest without any script call: a file that execs itself.
TEST_F(InterpreterTest, RunawayExecRecursionStopsWithAConsoleError)
{
   ASSERT_TRUE(writeUserFile("interp/self.cs", "$selfDepth++; exec(\"./self.cs\"); $selfAfter++;"));
   Con::setVariable("$selfDepth", "0");
   Con::setVariable("$selfAfter", "0");
   EXPECT_TRUE(Con::executeFile("interp/self.cs"));
   const std::string overflow = "Script stack overflow: interp/self.cs called " +
                                std::to_string(Interpreter::MaxExecutionDepth) + " levels deep; script execution stopped.";
   const std::string output = prints.joined();
   const size_t at = output.find(overflow);
   ASSERT_NE(at, std::string::npos);
   EXPECT_EQ(output.find(overflow, at + 1), std::string::npos);
   EXPECT_EQ(Con::getIntVariable("$selfDepth"), S32(Interpreter::MaxExecutionDepth));
   EXPECT_EQ(Con::getIntVariable("$selfAfter"), 0);
   EXPECT_EQ(Interpreter::getExecutionDepth(), 0u);
   EXPECT_EQ(STR.numFrames, 0u);
   EXPECT_EQ(run("echo(\"after\");"), "after");
}

TEST_F(InterpreterTest, LocalVariableWithoutFrameWarnsAndStoresNothing)
{
   prints.clear();
   Con::evaluate("%confLocal = 5; echo(\"[\" @ %confLocal @ \"]\");");
   EXPECT_EQ(prints.joined(), "Accessing local variable in global scope... failed: %confLocal\n[]");
}

TEST_F(InterpreterTest, EvaluateWithoutFileNameSharesTheInnermostFrame)
{
   // The native "confPeek" evaluates text inside the running function's frame.
   Con::addCommand(nullptr, "confPeek", [](SimObject*, S32, const char** argv) -> const char* {
      return Con::evaluate(argv[1]);
   }, "", 2, 2);
   EXPECT_EQ(run("function confPeekCaller() { %secret = 42; return confPeek(\"return %secret + 1;\"); } echo(confPeekCaller());"), "43");
}

TEST_F(InterpreterTest, NativeCallsOfScriptFunctionsAndMethods)
{
   run("function confAdd(%a, %b) { return %a + %b; } function SimObject::confName(%this) { return %this.getName(); }"
       " new SimObject(ConfNative);");
   const char* argv[] = {"confAdd", "2", "3"};
   EXPECT_STREQ(Con::execute(3, argv), "5");
   EXPECT_STREQ(Con::executef(Sim::findObject("ConfNative"), 1, "confName"), "ConfNative");
   EXPECT_EQ(Interpreter::getExecutionDepth(), 0u);
}

TEST_F(InterpreterTest, TypedNativeResultsFeedNumbersDirectly)
{
   Con::addCommand(nullptr, "confInt", [](SimObject*, S32, const char**) -> S32 { return -7; }, "", 1, 1);
   Con::addCommand(nullptr, "confFloat", [](SimObject*, S32, const char**) -> F32 { return 2.5f; }, "", 1, 1);
   Con::addCommand(nullptr, "confBool", [](SimObject*, S32, const char**) -> bool { return true; }, "", 1, 1);
   EXPECT_EQ(run("echo(confInt() * 2, \" \", confFloat() * 2, \" \", confBool() + 1, \" \", confInt(), \" \","
                 " confFloat(), \" \", confBool()); %i = confInt() | 0; echo(%i);"),
             "-14 5 2 -7 2.5 1\n-7");
   EXPECT_EQ(Interpreter::getIntStackDepth(), 0u);
   EXPECT_EQ(Interpreter::getFloatStackDepth(), 0u);
}

TEST_F(InterpreterTest, CallWithMoreThanTwentyArgumentsPassesTheFirstTwenty)
{
   EXPECT_EQ(run("function confMany(%a1, %a2, %a3, %a4, %a5, %a6, %a7, %a8, %a9, %a10, %a11, %a12, %a13, %a14, %a15,"
                 " %a16, %a17, %a18, %a19, %a20, %a21) { return %a1 @ \"-\" @ %a20 @ \"-\" @ %a21; }\n"
                 "echo(confMany(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25));"),
             "1-20-");
}

// ---- objects under construction and code blocks on every way out ----

/// A script object that counts its live instances, registered or not.
class InterpCountedObject : public ScriptObject
{
   typedef ScriptObject Parent;

public:
   static S32 smLive;
   InterpCountedObject() { smLive++; }
   ~InterpCountedObject() override { smLive--; }
   DECLARE_CONOBJECT(InterpCountedObject);
};
S32 InterpCountedObject::smLive = 0;
IMPLEMENT_CONOBJECT(InterpCountedObject);

/// Runs a hand-built compiled file as exec runs a ".dso".
void runAssembled(const compilerTest::CodeAssembler& code, const char* name)
{
   std::vector<U8> bytes = compilerTest::writeBytes(code.script);
   MemStream stream(U32(bytes.size()), bytes.data(), true, false);
   CodeBlock* block = new CodeBlock;
   ASSERT_TRUE(block->readFile(StringTable::insert(name), stream));
   block->execute(0, name, nullptr, 0, nullptr, false, nullptr, -1);
}

TEST_F(InterpreterTest, ObjectsNotYetAddedAreDeletedOnEveryWayOut)
{
   const std::string overflow = "Script stack overflow: confBuild called " + std::to_string(Interpreter::MaxCallDepth) +
                                " levels deep; script execution stopped.";
   // A refused call unwinds every level while its object waits for its fields.
   EXPECT_EQ(run("function confBuild(%n) { return new InterpCountedObject() { x = confBuild(%n + 1); }; }"
                 " confBuild(0);"),
             overflow);
   EXPECT_EQ(InterpCountedObject::smLive, 0);
   EXPECT_EQ(Interpreter::getPendingObjectCount(), 0u);

   // Compiled files that create an object and never add it: one returns in
   // the middle of the block, one ends the block without adding.
   compilerTest::CodeAssembler returns;
   returns.objectArguments("InterpCountedObject", "ConfNeverAdded");
   const U32 create = returns.op(OP_CREATE_OBJECT, {0, 0, 0});
   returns.op(OP_RETURN);
   returns.patch(create + 3, returns.op(OP_RETURN));
   runAssembled(returns, "returns.cs");
   EXPECT_EQ(InterpCountedObject::smLive, 0);

   compilerTest::CodeAssembler ends;
   ends.objectArguments("InterpCountedObject", "");
   const U32 create2 = ends.op(OP_CREATE_OBJECT, {0, 0, 0});
   ends.op(OP_END_OBJECT, {1});
   ends.patch(create2 + 3, ends.op(OP_RETURN));
   runAssembled(ends, "ends.cs");
   EXPECT_EQ(InterpCountedObject::smLive, 0);
   EXPECT_EQ(Interpreter::getPendingObjectCount(), 0u);

   // Objects that were added belong to the simulation and stay.
   EXPECT_EQ(run("$confKept = new InterpCountedObject() { x = 1; }; echo(isObject($confKept));"), "1");
   EXPECT_EQ(InterpCountedObject::smLive, 1);
}

// A damaged compiled file whose failed object block jumps back repeats
// without any loop or call: the run budget ends it like a loop.
TEST_F(InterpreterTest, RunBudgetEndsAFailTargetThatJumpsBack)
{
   compilerTest::CodeAssembler failsBack;
   failsBack.objectArguments("ConfNoSuchClass", "");
   failsBack.op(OP_CREATE_OBJECT, {0, 0, 0}); // fails back to the block's start
   failsBack.op(OP_RETURN);
   prints.clear();
   Interpreter::setRunBudget(200);
   runAssembled(failsBack, "failsBack.cs");
   Interpreter::setRunBudget(0);
   EXPECT_NE(prints.joined().find("Script run budget used up; script execution stopped."), std::string::npos);
   EXPECT_EQ(Interpreter::getPendingObjectCount(), 0u);
   EXPECT_EQ(STR.numFrames, 0u);
}

// An object block inside the value of another block's field: the outer
// block's later fields, its registration and its result stay its own.
TEST_F(InterpreterTest, ObjectBlockInsideAFieldValueKeepsTheOuterObject)
{
   EXPECT_EQ(run("%a = new InterpCountedObject(ConfOuter) { x = new InterpCountedObject(ConfInner) { y = 2; }; z = 3; };"
                 " echo(ConfOuter.z, \" [\", ConfInner.z, \"] \", ConfInner.y, \" \", %a == ConfOuter.getId(), \" \","
                 " ConfOuter.x == ConfInner.getId());"),
             "3 [] 2 1 1");
   EXPECT_EQ(InterpCountedObject::smLive, 2);
   // An onAdd that deletes its own object: the block fails quietly instead of touching it.
   EXPECT_EQ(run("function ConfSelfDeleting::onAdd(%this) { %this.delete(); }"
                 " %b = new InterpCountedObject(ConfGone) { class = ConfSelfDeleting; }; echo(\"[\", %b, \"]\");"),
             "[0]");
   EXPECT_EQ(InterpCountedObject::smLive, 2);
}

// Code compiled for eval or exec and refused at the depth limit is freed:
// no reference was ever taken on it.
TEST_F(InterpreterTest, CodeRefusedAtTheDepthLimitIsFreed)
{
   ASSERT_TRUE(writeUserFile("interp/deep.cs", "$confDeepRan++;"));
   // Compiled in memory: the block is named after the file, so the live list shows it.
   Con::setVariable("$Scripts::ignoreDSOs", "1");
   run("function confDeepExec(%n) { exec(\"interp/deep.cs\"); confDeepExec(%n + 1); } confDeepExec(0);");
   Con::setVariable("$Scripts::ignoreDSOs", "0");
   EXPECT_EQ(CodeBlock::find(StringTable::insert("interp/deep.cs")), nullptr);
   EXPECT_EQ(Con::getIntVariable("$confDeepRan"), S32(Interpreter::MaxCallDepth - 1));
   // The unnamed block of eval is only visible to the leak check at exit.
   const std::string output = run("function confDeepEval(%n) { eval(\"$confX = 1;\"); confDeepEval(%n + 1); } confDeepEval(0);");
   EXPECT_NE(output.find("Script stack overflow"), std::string::npos);
}

// Compiled code sets its object just before the field it reaches; a file
// made otherwise may delete the object in between (a call, the end of its
// block). The field then reads as with no object, and nothing touches it.
TEST_F(InterpreterTest, AFieldOfAnObjectDeletedSinceItWasSetReadsEmpty)
{
   run("new InterpCountedObject(ConfGoneSoon) { tag = \"t\"; }; function confDeleteIt() { ConfGoneSoon.delete(); }");
   using compilerTest::CodeAssembler;
   const auto readField = [](CodeAssembler& a) {
      a.name(a.op(OP_SET_FIELD, {0}) + 1, "tag");
      a.op(OP_LOAD_FIELD_STR);
      a.name(a.op(OP_SET_VAR_CREATE, {0}) + 1, "$confSeen");
      a.op(OP_SAVE_VAR_STR);
      a.op(OP_STR_TO_NONE);
      a.op(OP_RETURN);
   };
   CodeAssembler byCall;
   byCall.op(OP_LOAD_STR, {byCall.text("ConfGoneSoon")});
   byCall.op(OP_SET_OBJECT);
   byCall.op(OP_PUSH_FRAME);
   byCall.name(byCall.op(OP_CALL_RESOLVE, {0, 0, 0}) + 1, "confDeleteIt");
   byCall.op(OP_STR_TO_NONE);
   readField(byCall);

   CodeAssembler byBlockEnd;
   byBlockEnd.objectArguments("InterpCountedObject", "");
   const U32 create = byBlockEnd.op(OP_CREATE_OBJECT, {0, 0, 0});
   byBlockEnd.op(OP_SET_OBJECT_NEW);
   byBlockEnd.op(OP_END_OBJECT, {1});
   byBlockEnd.patch(create + 3, byBlockEnd.here());
   readField(byBlockEnd);

   for (const CodeAssembler* code : {&byCall, &byBlockEnd})
   {
      Con::setVariable("$confSeen", "before");
      EXPECT_EQ(runScript(code->script), "");
      EXPECT_STREQ(Con::getVariable("$confSeen"), "");
      EXPECT_EQ(InterpCountedObject::smLive, 0);
   }
}

TEST_F(InterpreterTest, CurrentFileFollowsTheRunningBlock)
{
   EXPECT_EQ(run("function confFile() { return $Con::File; } echo($Con::File, \" \", confFile());", "mods/conf/a.cs"),
             "mods/conf/a.cs mods/conf/a.cs");
}
} // namespace
} // namespace interpTest

namespace interpTest
{
namespace
{
TEST_F(InterpreterTest, RunModeOfTheScriptCompiler)
{
   ASSERT_TRUE(writeUserFile("interp/run/good.cs", "function runAdd(%a) { return %a + 1; } echo(\"run \" @ runAdd(41));"));
   ASSERT_TRUE(writeUserFile("interp/run/bad.cs", "echo(\"never\""));
   const std::string good = userPath("interp/run/good.cs");
   const std::string bad = userPath("interp/run/bad.cs");
   const char* one[] = {good.c_str()};
   EXPECT_EQ(runScripts(1, one), 0);
   EXPECT_EQ(prints.lines().back().text, "run 42");
   const char* both[] = {bad.c_str(), good.c_str()};
   EXPECT_EQ(runScripts(2, both), 1);
   EXPECT_EQ(prints.lines().back().text, "run 42");
   const char* missing[] = {"/nonexistent/interp.cs"};
   EXPECT_EQ(runScripts(1, missing), 1);
   // The "bas" syntax reports its errors without $ScriptError; they fail the run too.
   ASSERT_TRUE(writeUserFile("interp/run/good.bas", "echo(\"bas ok\")"));
   ASSERT_TRUE(writeUserFile("interp/run/bad.bas", "if 1 echo(\"never\") end"));
   const std::string goodBas = userPath("interp/run/good.bas");
   const std::string badBas = userPath("interp/run/bad.bas");
   const char* basGood[] = {goodBas.c_str()};
   EXPECT_EQ(runScripts(1, basGood), 0);
   EXPECT_EQ(prints.lines().back().text, "bas ok");
   const char* basBad[] = {badBas.c_str()};
   EXPECT_EQ(runScripts(1, basBad), 1);
}
} // namespace
} // namespace interpTest

namespace interpTest
{
namespace
{
TEST_F(InterpreterTest, TraceLinesAreCutTo1023Characters)
{
   run("function confLong(%text) { return %text; }"
       "$long = \"\"; for ($i = 0; $i < 150; $i++) $long = $long @ \"0123456789\";");
   prints.clear();
   Con::evaluate("trace(1); confLong($long); trace(0);");
   ASSERT_EQ(prints.lines().size(), 4u);
   EXPECT_EQ(prints.lines()[1].text, "Entering confLong(" + std::string(Con::getVariable("$long")).substr(0, 1023 - 18));
   EXPECT_EQ(prints.lines()[2].text.size(), 1023u);
}
} // namespace
} // namespace interpTest
