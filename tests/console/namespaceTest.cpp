/*
 * Checks how script functions are registered, found by name and run, covering argument limits,
 * results turned into text, inheritance between linked namespaces and packages that override
 * functions for a time. The small callbacks at the top return fixed or count-based results, so a
 * result tells which function a lookup reached, and a shared counter tells whether a callback ran.
 * The tests register such callbacks, look the entry up, execute it and compare the result and the
 * captured console lines. A test that activates packages deactivates them before it ends, so the
 * active count returns to where it began.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "console/consoleInternal.h"
#include "consoleTestSupport.h"

using consoleTest::ConsoleTest;
using consoleTest::name;

namespace
{
// Shared by countCalls and giveNothing and not reset between tests, so a test sets it to 0 just
// before the call it wants to count.
S32 gCalls = 0;

const char* countCalls(SimObject*, S32, const char**)
{
   ++gCalls;
   return "called";
}
const char* sayBase(SimObject*, S32, const char**) { return "base"; }
const char* sayPackage(SimObject*, S32, const char**) { return "package"; }
const char* sayOther(SimObject*, S32, const char**) { return "other"; }
// Returns the negated argument count, so the text shows both the sign and the count passed on:
// argc 3 becomes "-3".
S32 giveInt(SimObject*, S32 argc, const char**) { return -argc; }
F32 giveFloat(SimObject*, S32, const char**) { return 0.25f; }
// Depends on argc so that one callback can give both texts: 2 arguments give "1", 1 argument gives
// "0".
bool giveBool(SimObject*, S32 argc, const char**) { return argc > 1; }
void giveNothing(SimObject*, S32, const char**) { ++gCalls; }

// Static registration records, handed to their namespaces by Con::init.
ConsoleFunctionGroupBegin(StaticTests, "records made by the tests");
// The limits count the function name as well: 3 to 3 means the name and exactly two values, found
// in argv[1] and argv[2].
ConsoleFunction(staticSum, S32, 3, 3, "staticSum(a, b)") { return dAtoi(argv[1]) + dAtoi(argv[2]); }
ConsoleFunctionGroupEnd(StaticTests);
static ConsoleConstructor gStaticMethod("StaticRecordNs", "describe", sayPackage, "", 1, 2);

class Namespaces : public ConsoleTest
{
protected:
   // The first element must be the function name; it is part of the count, so call({"backtrace"})
   // passes argc 1.
   const char* call(std::vector<const char*> argv) { return Con::execute(S32(argv.size()), argv.data()); }
};

TEST_F(Namespaces, ArgumentLimits)
{
   // A maximum of 0 means no upper limit, so {0, 0, 40} is accepted. The minimum still holds then:
   // {3, 0, 2} is refused and {3, 0, 9} accepted. Both ends are inclusive, as {2, 3, 2} and {2, 3,
   // 3} show.
   const struct
   {
      S32 minArgs, maxArgs, argc;
      bool accepted;
   } cases[] = {
      {2, 3, 1, false}, {2, 3, 2, true}, {2, 3, 3, true}, {2, 3, 4, false}, {0, 0, 1, true},
      {0, 0, 40, true}, {1, 1, 1, true}, {1, 1, 2, false}, {0, 2, 3, false}, {0, 2, 2, true},
      {3, 0, 2, false}, {3, 0, 9, true},
   };
   for (const auto& c : cases)
   {
      SCOPED_TRACE(testing::Message() << c.minArgs << "-" << c.maxArgs << " argc " << c.argc);
      // Each row registers the same name again, so the newest limits must replace those of the row
      // before.
      Con::addCommand(nullptr, "limitTest", countCalls, "limitTest(a, [b])", c.minArgs, c.maxArgs);
      std::vector<const char*> argv(size_t(c.argc), "x");
      // Writing element 0 needs argc of at least 1, which each row of the table has.
      argv[0] = "limitTest";
      gCalls = 0;
      prints.clear();
      const char* result = Namespace::global()->lookup(name("limitTest"))->execute(c.argc, argv.data(), &gEvalState);
      if (c.accepted)
      {
         EXPECT_STREQ(result, "called");
         EXPECT_EQ(gCalls, 1);
         EXPECT_TRUE(prints.lines().empty());
      }
      else
      {
         // A refusal gives an empty string rather than null, leaves the callback unrun and prints
         // the error and the usage as two lines of level 1.
         EXPECT_STREQ(result, "");
         EXPECT_EQ(gCalls, 0);
         ASSERT_EQ(prints.lines().size(), 2u);
         EXPECT_EQ(prints.lines()[0].text, "::limitTest - wrong number of arguments.");
         EXPECT_EQ(prints.lines()[1].text, "usage: limitTest(a, [b])");
         EXPECT_EQ(prints.lines()[0].level, 1u);
         EXPECT_EQ(prints.lines()[1].level, 1u);
      }
   }
}

TEST_F(Namespaces, CallbackResultsBecomeText)
{
   // Limits 0 and 0 accept any count, so the calls below can vary argc freely and let the
   // callbacks react to it.
   Con::addCommand("ResultNs", "i", giveInt, "", 0, 0);
   Con::addCommand("ResultNs", "f", giveFloat, "", 0, 0);
   Con::addCommand("ResultNs", "b", giveBool, "", 0, 0);
   Con::addCommand("ResultNs", "v", giveNothing, "", 0, 0);
   Namespace* ns = Con::lookupNamespace("ResultNs");
   // Three texts serve all the calls; argc says how many of them count, so it must not exceed 3.
   const char* argv[] = {"x", "y", "z"};
   EXPECT_STREQ(ns->lookup(name("i"))->execute(3, argv, &gEvalState), "-3");
   EXPECT_STREQ(ns->lookup(name("f"))->execute(1, argv, &gEvalState), "0.25");
   EXPECT_STREQ(ns->lookup(name("b"))->execute(2, argv, &gEvalState), "1");
   EXPECT_STREQ(ns->lookup(name("b"))->execute(1, argv, &gEvalState), "0");
   gCalls = 0;
   // A callback without a result still gives an empty string, so only the counter can show that it
   // ran.
   EXPECT_STREQ(ns->lookup(name("v"))->execute(1, argv, &gEvalState), "");
   EXPECT_EQ(gCalls, 1);
   EXPECT_EQ(ns->lookup(name("missing")), nullptr);
}

TEST_F(Namespaces, RegistrationRecordsAreFoundAfterStartUp)
{
   // Registered by the console itself through its static records.
   for (const char* fn : {"cls", "getClipboard", "setClipboard", "backtrace", "isPackage", "activatePackage", "deactivatePackage",
                          "consoleLinkNamespaces", "consoleUnlinkNamespaces"})
   {
      Namespace::Entry* e = Namespace::global()->lookup(name(fn));
      ASSERT_NE(e, nullptr) << fn;
      EXPECT_STREQ(e->usage, "") << fn;
      EXPECT_TRUE(Con::isFunction(fn));
   }
   EXPECT_FALSE(Con::isFunction("noSuchFunctionAnywhere"));
   // isPackage without its argument is refused, which shows that the limits of the record arrived
   // too. The count of two lines also shows that the lookups above printed nothing.
   EXPECT_STREQ(call({"isPackage"}), "");
   EXPECT_EQ(prints.lines().size(), 2u);
}

TEST_F(Namespaces, StaticRecordsLandInTheirNamespaces)
{
   // The values travel as text and the S32 result comes back as text: "40" and "2" give "42". With
   // argc 2 the call falls below the minimum of 3 and is refused.
   EXPECT_STREQ(Con::executef(3, "staticSum", "40", "2"), "42");
   EXPECT_STREQ(Con::executef(2, "staticSum", "40"), "");
   EXPECT_EQ(prints.joined(), "::staticSum - wrong number of arguments.\nusage: staticSum(a, b)");
   Namespace::Entry* method = Con::lookupNamespace("StaticRecordNs")->lookup(name("describe"));
   ASSERT_NE(method, nullptr);
   EXPECT_EQ(method->kind, Namespace::Entry::StringCallbackType);
   EXPECT_EQ(method->maxArgs, 2);
   // A method registered for one namespace must not appear among the global functions.
   EXPECT_EQ(Namespace::global()->lookup(name("describe")), nullptr);

   DynamicArray<Namespace::Entry*> entries;
   Namespace::global()->collectEntries(entries);
   std::vector<std::string> markers;
   for (Namespace::Entry* e : entries)
      if (e->kind == Namespace::Entry::GroupMarker && !strncmp(e->functionName, "StaticTests_Group", 17))
         markers.push_back(e->cb.markerName + std::string(" ") + (e->usage ? e->usage : "<none>"));
   // Sorting makes the indexes below independent of the collection order: "GroupBegin" comes
   // before "GroupEnd".
   std::sort(markers.begin(), markers.end());
   ASSERT_EQ(markers.size(), 2u);
   EXPECT_EQ(markers[0], "StaticTests_GroupBegin records made by the tests");
   // Records are handed over newest first: the end marker comes before the begin
   // marker, so it cannot inherit that usage.
   EXPECT_NE(markers[1], "StaticTests_GroupEnd records made by the tests");
}

TEST_F(Namespaces, ScriptFunctionsHoldOneReferenceOnTheirBlock)
{
   Namespace* ns = Con::lookupNamespace("ScriptFnNs");
   CodeBlock* first = new CodeBlock;
   first->incRefCount(); // held by this test for a while
   // A new block starts at count 0: the test's own reference makes it 1 and the entry's makes it
   // 2. Offset 7 is only stored and read back; the block holds no code, so the entry must not be
   // executed yet.
   ns->addScriptFunction(name("scripted"), first, 7);
   EXPECT_EQ(first->refCount, 2u);
   Namespace::Entry* e = ns->lookup(name("scripted"));
   ASSERT_NE(e, nullptr);
   EXPECT_EQ(e->kind, Namespace::Entry::ScriptFunctionType);
   EXPECT_EQ(e->codeOffset, 7u);

   // Redefining reuses the entry and lets go of the old block.
   CodeBlock* second = new CodeBlock;
   // Offset 0 marks a function without a body, so the execute below returns an empty string and
   // reads no code from the empty block.
   ns->addScriptFunction(name("scripted"), second, 0);
   EXPECT_EQ(ns->lookup(name("scripted")), e);
   EXPECT_EQ(first->refCount, 1u);
   first->decRefCount(); // destroys it
   const char* argv[] = {"scripted"};
   EXPECT_STREQ(e->execute(1, argv, &gEvalState), ""); // declared without a body
   e->releaseCode();                                   // destroys the second block
   // The pointer is cleared along with the reference, so the entry does not keep the address of a
   // destroyed block.
   EXPECT_EQ(e->code, nullptr);
}

TEST_F(Namespaces, GroupAndOverloadMarkers)
{
   Namespace* ns = Con::lookupNamespace("MarkerNs");
   ns->addGroupMarker("Tools", "tools usage");
   // The same group name gives a second entry with its own function name, and a null usage takes
   // over the usage of the earlier marker.
   ns->addGroupMarker("Tools", nullptr);
   ns->addOverloadMarker("doIt", "doIt(a, b)");
   DynamicArray<Namespace::Entry*> entries;
   ns->collectEntries(entries);
   std::vector<Namespace::Entry*> groups;
   for (Namespace::Entry* e : entries)
      if (e->kind == Namespace::Entry::GroupMarker)
         groups.push_back(e);
   // The overload marker has another kind and is filtered out. The two markers share one usage
   // text, so the checks hold in whichever order they were collected.
   ASSERT_EQ(groups.size(), 2u);
   EXPECT_NE(groups[0]->functionName, groups[1]->functionName);
   EXPECT_STREQ(groups[0]->usage, "tools usage");
   EXPECT_STREQ(groups[1]->usage, "tools usage");
   EXPECT_EQ(groups[0]->minArgs, -1);
   EXPECT_EQ(groups[0]->maxArgs, -2);
   EXPECT_EQ(std::string(groups[0]->functionName).rfind("Tools_", 0), 0u);
   // Running a marker refuses like a wrong argument count.
   const char* argv[] = {groups[0]->functionName};
   EXPECT_STREQ(groups[0]->execute(1, argv, &gEvalState), "");
   EXPECT_EQ(prints.lines().size(), 2u);
}

TEST_F(Namespaces, LookupTableSizes)
{
   // Indexed by the number of entries. The values equal n * 3 / 2 + 1 in whole numbers, raised to
   // the next odd number when even: 2 entries give 4, so 5, and 3 entries give 5 directly.
   const U32 expected[] = {1, 3, 5, 5, 7, 9};
   for (U32 n = 0; n < 6; ++n)
   {
      // A namespace for each size keeps the entries of one turn from adding to the next.
      Namespace* ns = Con::lookupNamespace(("SizeNs" + std::to_string(n)).c_str());
      for (U32 i = 0; i < n; ++i)
         ns->addCallback(name(("fn" + std::to_string(i)).c_str()), sayBase, "", 0, 0);
      // The table is built on lookup, so lookupSize is read only after one. With n = 0 the name is
      // not found, yet the table is built with size 1.
      ns->lookup(name("fn0"));
      EXPECT_EQ(ns->lookupSize, expected[n]) << n;
   }
}

TEST_F(Namespaces, ParentChainAndSharedTables)
{
   ASSERT_TRUE(Con::linkNamespaces("ChainParent", "ChainChild"));
   Namespace* parent = Con::lookupNamespace("ChainParent");
   Namespace* child = Con::lookupNamespace("ChainChild");
   parent->addCallback(name("inherited"), sayBase, "", 0, 0);
   ASSERT_NE(child->lookup(name("inherited")), nullptr);
   EXPECT_EQ(child->lookupTable, parent->lookupTable); // no own entries: the parent's table
   // Kept to show later that the child's table was rebuilt after new entries arrived.
   const U32 before = child->lookupSequence;

   Con::lookupNamespace("Unrelated")->addCallback(name("elsewhere"), sayOther, "", 0, 0);
   child->addCallback(name("inherited"), sayOther, "", 0, 0); // hides the parent's
   // A null argv works here because limits 0 and 0 refuse nothing and the callback ignores its
   // arguments.
   EXPECT_STREQ(child->lookup(name("inherited"))->execute(1, nullptr, &gEvalState), "other");
   EXPECT_NE(child->lookupSequence, before);
   // Refresh the parent's table before comparing: a stale pointer may name
   // memory the child's new table now uses.
   EXPECT_STREQ(parent->lookup(name("inherited"))->execute(1, nullptr, &gEvalState), "base");
   EXPECT_NE(child->lookupTable, parent->lookupTable);

   // A second parent is refused; unlinking drops the link.
   prints.clear();
   // The child still has ChainParent, and a link is not replaced silently. Likewise, unlinking
   // succeeds only when the parent named is the actual one.
   EXPECT_FALSE(Con::linkNamespaces("OtherParent", "ChainChild"));
   EXPECT_EQ(prints.joined(), "Error: cannot change namespace parent linkage for ChainChild from ChainParent to OtherParent.");
   EXPECT_FALSE(Con::unlinkNamespaces("OtherParent", "ChainChild"));
   EXPECT_TRUE(Con::unlinkNamespaces("ChainParent", "ChainChild"));
   EXPECT_EQ(child->parent, nullptr);
}

TEST_F(Namespaces, LinkingFromScriptRefreshesCachedLookups)
{
   Con::lookupNamespace("LateParent")->addCallback(name("lateMethod"), sayBase, "", 0, 0);
   Namespace* child = Con::lookupNamespace("LateChild");
   child->addCallback(name("own"), sayOther, "", 0, 0);
   // The failed lookup matters: without it no table would be cached, and the test could not show
   // that linking makes a cached miss out of date.
   ASSERT_EQ(child->lookup(name("lateMethod")), nullptr); // builds and caches the child's table

   EXPECT_STREQ(Con::executef(3, "consoleLinkNamespaces", "LateParent", "LateChild"), "1");
   Namespace::Entry* found = child->lookup(name("lateMethod"));
   ASSERT_NE(found, nullptr);
   EXPECT_STREQ(found->execute(1, nullptr, &gEvalState), "base");

   EXPECT_STREQ(Con::executef(3, "consoleUnlinkNamespaces", "LateParent", "LateChild"), "1");
   // Unlinking must refresh the table as well, or the child would go on finding the method of its
   // former parent.
   EXPECT_EQ(child->lookup(name("lateMethod")), nullptr);
}

TEST_F(Namespaces, PackagesOverrideAndWithdraw)
{
   Namespace* base = Con::lookupNamespace("PkgObj");
   base->addCallback(name("speak"), sayBase, "", 0, 0);
   // The same namespace name under a package is a separate namespace, so this entry has no effect
   // until the package is activated.
   Namespace::find(name("PkgObj"), name("LoudPackage"))->addCallback(name("speak"), sayPackage, "", 0, 0);
   EXPECT_TRUE(Namespace::isPackage(name("LoudPackage")));

   Namespace::activatePackage(name("LoudPackage"));
   // Activation keeps the Namespace object that others already point to. That object now answers
   // with the package's function, while the earlier entries are reached through its parent, which
   // carries the package name.
   EXPECT_EQ(Con::lookupNamespace("PkgObj"), base);
   EXPECT_STREQ(base->lookup(name("speak"))->execute(1, nullptr, &gEvalState), "package");
   ASSERT_NE(base->parent, nullptr);
   EXPECT_EQ(base->parent->package, name("LoudPackage"));
   EXPECT_STREQ(base->parent->lookup(name("speak"))->execute(1, nullptr, &gEvalState), "base");

   Namespace::deactivatePackage(name("LoudPackage"));
   EXPECT_EQ(Con::lookupNamespace("PkgObj"), base);
   EXPECT_STREQ(base->lookup(name("speak"))->execute(1, nullptr, &gEvalState), "base");
   // Deactivation undoes the exchange: the entries are back in the base object and the extra
   // parent is gone.
   EXPECT_EQ(base->parent, nullptr);
}

TEST_F(Namespaces, DeactivatingTakesOffLaterPackagesToo)
{
   const StringTableEntry p = name("OrderP"), q = name("OrderQ");
   const S32 start = Namespace::getActivePackageCount();
   Namespace::activatePackage(p);
   Namespace::activatePackage(q);
   Namespace::activatePackage(p); // already active: nothing
   EXPECT_EQ(Namespace::getActivePackageCount(), start + 2);
   // Packages come off as a stack: q was activated after p, so removing p takes q along and the
   // count drops by two.
   Namespace::deactivatePackage(p);
   EXPECT_EQ(Namespace::getActivePackageCount(), start);
   Namespace::activatePackage(p);
   EXPECT_EQ(Namespace::getActivePackageCount(), start + 1);
   EXPECT_EQ(Namespace::getActivePackage(start), p);
   Namespace::deactivatePackage(p);
}

TEST_F(Namespaces, DefinitionInsideAnActivePackageStaysInEffect)
{
   Namespace::global()->addCallback(name("defineTest"), sayBase, "", 0, 0);
   Namespace::activatePackage(name("DefinePkg"));
   // As the interpreter stores a definition: packages off, store, packages on.
   Namespace::suspendPackages();
   EXPECT_EQ(Namespace::getActivePackageCount(), 0);
   // A null name with a package means the global functions of that package. The plain global entry
   // is not overwritten, so "base" returns once the package is off.
   Namespace::find(nullptr, name("DefinePkg"))->addCallback(name("defineTest"), sayPackage, "", 0, 0);
   Namespace::resumePackages();
   EXPECT_EQ(Namespace::getActivePackageCount(), 1);
   EXPECT_STREQ(call({"defineTest"}), "package");
   Con::executef(2, "deactivatePackage", "DefinePkg");
   EXPECT_STREQ(call({"defineTest"}), "base");
}

TEST_F(Namespaces, PackageLimitIsReportedOnce)
{
   const S32 start = Namespace::getActivePackageCount();
   std::vector<StringTableEntry> names;
   // Runs up to and including MaxActivePackages, one name more than there is room for. Starting
   // from 0 that is 513 names for 512 places, so only the last is refused and one line is printed.
   for (S32 i = start; i < Namespace::MaxActivePackages + 1; ++i)
      names.push_back(name(("LimitPkg" + std::to_string(i)).c_str()));
   prints.clear();
   for (StringTableEntry pkg : names)
      Namespace::activatePackage(pkg);
   EXPECT_EQ(Namespace::getActivePackageCount(), Namespace::MaxActivePackages);
   ASSERT_EQ(prints.lines().size(), 1u);
   EXPECT_EQ(prints.lines()[0].text,
             "ActivatePackage(" + std::string(names.back()) + ") failed - Max package limit reached: 512");
   EXPECT_EQ(prints.lines()[0].level, 0u);
   // The first package lies below all the others added here, so this one call removes them all.
   Namespace::deactivatePackage(names.front());
   EXPECT_EQ(Namespace::getActivePackageCount(), start);
}

TEST_F(Namespaces, BacktraceShowsEveryFrame)
{
   gEvalState.pushCallFrame(name("outer"), Con::lookupNamespace("TraceNs"));
   // A frame without a function name still prints its arrow, which explains the "->->" in the
   // expected text. The global function after it has no namespace prefix.
   gEvalState.pushSharedFrame(0); // no function name
   gEvalState.pushCallFrame(name("inner"), Namespace::global());
   call({"backtrace"});
   gEvalState.popCallFrame();
   gEvalState.popCallFrame();
   gEvalState.popCallFrame();
   EXPECT_EQ(prints.joined(), "BackTrace: ->TraceNs::outer->->inner");
}

TEST_F(Namespaces, TabCompletionCyclesThroughFunctionNames)
{
   Namespace* ns = Con::lookupNamespace("CompleteNs");
   // Registered out of order, because completion goes through the names alphabetically; "other"
   // does not match the prefix "ec" and must not turn up.
   for (const char* fn : {"echoA", "echoC", "echoB", "other"})
      ns->addCallback(name(fn), sayBase, "", 0, 0);
   EXPECT_STREQ(ns->tabComplete("ec", 2, true), "echoA");
   // The length 2 keeps "ec" as the prefix although the text is already completed to "echoA", so
   // the search moves on to the next match.
   EXPECT_STREQ(ns->tabComplete("echoA", 2, true), "echoB");
   // Past the last match the result is null, not the first name again. Going backwards from the
   // bare prefix starts at the last match, "echoC".
   EXPECT_STREQ(ns->tabComplete("echoC", 2, true), nullptr);
   EXPECT_STREQ(ns->tabComplete("ec", 2, false), "echoC");
   EXPECT_STREQ(ns->tabComplete("echoB", 2, false), "echoA");
}
} // namespace
