// The documentation dump: function lines from usage texts, group and
// overload markers, class blocks with their fields, stub classes.
#include <string>
#include <vector>

#include "console/consoleInternal.h"
#include "consoleTestSupport.h"
#include "sim/scriptObject.h"

using namespace consoleTest;

namespace
{
// The five callbacks differ in return type. That type picks the addCommand overload and so the
// word the dump prints: string, int, float, void or bool. The dump lists functions without calling
// them, so the returned values do not matter.
const char* stringFn(SimObject*, S32, const char**) { return ""; }
S32 intFn(SimObject*, S32, const char**) { return 0; }
F32 floatFn(SimObject*, S32, const char**) { return 0; }
void voidFn(SimObject*, S32, const char**) {}
bool boolFn(SimObject*, S32, const char**) { return false; }

using Lines = std::vector<std::string>;

// Runs a dump function and compares what it printed with expected lines. The full dump also holds
// the engine's own classes, so the tests cut out one class with block or look for single lines
// with indexOf.
class ConsoleDocTest : public ConsoleTest
{
protected:
   /// The printed lines of a dump function.
   Lines dump(const char* function)
   {
      // The setup of a test may have printed something; without the clear those messages would
      // stand before the dump.
      prints.clear();
      Con::executef(1, function);
      Lines lines;
      for (const PrintedLine& line : prints.lines())
         lines.push_back(line.text);
      return lines;
   }

   /// The lines from the one starting with header through the next "};" and the empty line after it.
   static Lines block(const Lines& lines, const std::string& header)
   {
      // The whole line is compared, so the header must include the parent part where there is one,
      // as in "class  DocOpenB : public DocOpenA {". The first match wins.
      for (size_t i = 0; i < lines.size(); i++)
      {
         if (lines[i] != header)
            continue;
         size_t end = i;
         while (end < lines.size() && lines[end] != "};")
            end++;
         // end + 2 takes in the closing line and the empty one after it. The clamp covers a block
         // at the very end of the output and one without a closing line, where end is already
         // lines.size().
         return Lines(lines.begin() + i, lines.begin() + std::min(end + 2, lines.size()));
      }
      // An unknown header gives an empty list, so the comparison in the test fails and shows the
      // expected block.
      return {};
   }

   // Returns lines.size() for a line that is not there. A result below lines.size() therefore
   // means present, and one equal to it means absent.
   static size_t indexOf(const Lines& lines, const std::string& line)
   {
      for (size_t i = 0; i < lines.size(); i++)
         if (lines[i] == line)
            return i;
      return lines.size();
   }
};

TEST_F(ConsoleDocTest, FunctionLinesComeFromUsageTextsAndMarkers)
{
   // Added oldest first; the dump lists the newest first.
   Con::addCommand("DocSample", "first", stringFn, "(string name) Gives the thing.", 2, 2);
   // The dump shows second(a) only; the text from the semicolon on is dropped.
   Con::addCommand("DocSample", "second", intFn, "second(a);hidden", 2, 2);
   // Whatever stands before the parenthesis, here with an object prefix, is replaced by the
   // registered name, and x, y stay as the arguments.
   Con::addCommand("DocSample", "third", voidFn, "obj.third(x, y)", 4, 4);
   Con::addCommand("DocSample", "fourth", boolFn, "(no close", 1, 1);
   // Without parentheses the whole text counts as documentation and the argument list stays empty.
   Con::addCommand("DocSample", "fifth", floatFn, "Plain documentation only.", 1, 1);
   Namespace* ns = Con::lookupNamespace("DocSample");
   // Markers sit in the same newest-first list as the functions. The dump meets the second Tools
   // marker first and opens the group there, prints sixth, and closes the group at this older
   // marker. The text given here still appears at the opening.
   ns->addGroupMarker("Tools", "Handy tools");
   Con::addCommand("DocSample", "sixth", voidFn, nullptr, 1, 1);
   ns->addGroupMarker("Tools", nullptr);
   // An overload marker prints one more signature for a name, with the return type of the function
   // registered under it: string first(int n). No function is called missing, so its type prints
   // as unknown_overload.
   ns->addOverloadMarker("first", "(int n) Another form.");
   ns->addOverloadMarker("missing", "");

   EXPECT_EQ(block(dump("dumpConsoleClasses"), "class  DocSample {"),
             (Lines{"class  DocSample {",
                    "  public:",
                    "   virtual unknown_overload missing() {}",
                    "   /*!  Another form. */",
                    "   virtual string first(int n) {}",
                    "",
                    "   /*! @name Tools",
                    "   ",
                    "   Handy tools",
                    "   @{ */",
                    "   virtual void sixth() {}",
                    "   /// @}",
                    "",
                    "   /*! Plain documentation only. */",
                    "   virtual float fifth() {}",
                    "   /*! o close */",
                    "   virtual bool fourth() {}",
                    "   virtual void third(x, y) {}",
                    "   virtual int second(a) {}",
                    "   /*!  Gives the thing. */",
                    "   virtual string first(string name) {}",
                    "};",
                    ""}));
}

TEST_F(ConsoleDocTest, AnUnbalancedGroupStaysOpenIntoTheNextNamespace)
{
   Con::lookupNamespace("DocOpenA")->addGroupMarker("Opened", nullptr);
   // The link makes DocOpenB a child, so it is dumped after DocOpenA with the group still open.
   // Its single marker then closes that group, which is why the expected block has an end mark and
   // no group named Closing.
   Con::linkNamespaces("DocOpenA", "DocOpenB");
   Namespace* child = Con::lookupNamespace("DocOpenB");
   child->addGroupMarker("Closing", nullptr);
   Con::addCommand("DocOpenB", "inside", voidFn, "", 2, 2);
   const Lines lines = dump("dumpConsoleClasses");
   const Lines parentBlock = block(lines, "class  DocOpenA {");
   // The seven lines are the header, the public line, an empty line, two lines that open the
   // group, the closing line and an empty line. No end of the group is among them.
   ASSERT_EQ(parentBlock.size(), 7u);
   EXPECT_EQ(parentBlock[3], "   /*! @name Opened");
   EXPECT_EQ(block(lines, "class  DocOpenB : public DocOpenA {"),
             (Lines{"class  DocOpenB : public DocOpenA {", "  public:", "   virtual void inside() {}", "   /// @}", "",
                    "};", ""}));
}

TEST_F(ConsoleDocTest, ClassBlocksListFieldsParentsFirstAndStubs)
{
   // DocStubOnly gets its namespace through this link alone, with no C++ class behind it, so the
   // dump has only a stub to print for it.
   Con::linkNamespaces("ScriptObject", "DocStubOnly");
   const Lines lines = dump("dumpConsoleClasses");
   EXPECT_EQ(block(lines, "class  ScriptObject : public SimObject {"),
             (Lines{"class  ScriptObject : public SimObject {",
                    "  public:",
                    "",
                    "   /*! @name SimBase",
                    "   @{ */",
                    "   /*!",
                    "    */",
                    "   bool canSaveDynamicFields;",
                    "   /*!",
                    "    */",
                    "   string internalName;",
                    "   /// @}",
                    "",
                    "",
                    "   /*! @name Classes",
                    "   ",
                    "   Script objects have the ability to inherit and have class information.",
                    "   @{ */",
                    "   /*!",
                    "   Class of object.",
                    "   ",
                    "    */",
                    "   string class;",
                    "   /*!",
                    "   Superclass of object.",
                    "   ",
                    "    */",
                    "   string superClass;",
                    "   /// @}",
                    "",
                    "};",
                    ""}));
   const size_t stub = indexOf(lines, "class  DocStubOnly : public ScriptObject {");
   ASSERT_LT(stub, lines.size());
   // The slice below starts four lines above the header; this check keeps its iterator from going
   // before the beginning.
   ASSERT_GE(stub, 4u);
   EXPECT_EQ(Lines(lines.begin() + stub - 4, lines.begin() + stub + 4),
             (Lines{"/// Stub class", "/// ", "/// @note This is a stub class to ensure a proper class hierarchy. No ",
                    "///       information was available for this class.", "class  DocStubOnly : public ScriptObject {",
                    "  public:", "};", ""}));
   // Parents come before their children.
   EXPECT_LT(indexOf(lines, "class  SimObject {"), indexOf(lines, "class  ScriptObject : public SimObject {"));
   EXPECT_LT(indexOf(lines, "class  ScriptObject : public SimObject {"), stub);
   EXPECT_LT(indexOf(lines, "class  SimSet : public SimObject {"), indexOf(lines, "class  SimGroup : public SimSet {"));
   // Undoes the link so that DocStubOnly does not stay a child of ScriptObject in later tests.
   Con::unlinkNamespaces("ScriptObject", "DocStubOnly");
}

TEST_F(ConsoleDocTest, GlobalFunctionsIncludingScriptOnes)
{
   Con::evaluate("function docScriptFn(%first, %second) { return %first; }");
   const Lines lines = dump("dumpConsoleFunctions");
   ASSERT_GE(lines.size(), 3u);
   EXPECT_EQ(lines.front(), "namespace Global {");
   EXPECT_EQ(Lines(lines.end() - 2, lines.end()), (Lines{"};", ""}));
   EXPECT_LT(indexOf(lines, "   virtual int strlen() {}"), lines.size());
   EXPECT_LT(indexOf(lines, "   virtual string getWord() {}"), lines.size());
   // A script function prints Script where a native one prints its return type.
   EXPECT_LT(indexOf(lines, "   virtual Script docScriptFn() {}"), lines.size());
   EXPECT_EQ(indexOf(lines, "class  ScriptObject : public SimObject {"), lines.size());

   // An entry of no callable kind that still holds its body shows the declared arguments.
   Namespace::Entry* entry = Namespace::global()->lookup(name("docScriptFn"));
   ASSERT_NE(entry, nullptr);
   const S32 kind = entry->kind;
   // With this kind the line has neither virtual nor a type, and the parameters come from the
   // function's body: %first and %second print as var first and var second.
   entry->kind = Namespace::Entry::InvalidFunctionType;
   const Lines changed = dump("dumpConsoleFunctions");
   // Put back right after the dump, because the entry is still in the global namespace and is used
   // again below.
   entry->kind = kind;
   EXPECT_LT(indexOf(changed, "    docScriptFn(var first, var second) {}"), changed.size());
   // The entry's reference would keep the block to the end of the program.
   entry->releaseCode();
}
} // namespace
