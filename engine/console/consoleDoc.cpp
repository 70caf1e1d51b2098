// The documentation dump: dumpConsoleFunctions and dumpConsoleClasses print
// the program's whole script interface as text shaped like C++ class
// declarations with "/*!" documentation comments, one Con::printf per line,
// for a documentation generator to read from the console output.
#include <string>
#include <unordered_set>
#include <vector>

#include "console/codeBlock.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/consoleInternal.h"
#include "console/consoleObject.h"
#include "console/consoleTypes.h"
#include "platform/platform.h"

namespace
{
/// Kind shown for an overload marker whose function the namespace lacks.
constexpr S32 UnknownOverloadKind = 8;
/// Room of the argument text of a script function.
constexpr size_t FunctionArgsSize = 1024;

/// Whether a group of entries is open; it stays open across namespaces and
/// calls until the next group marker closes it.
bool gInGroup = false;

const char* typeNameOfKind(S32 kind)
{
   switch (kind)
   {
   case Namespace::Entry::ScriptFunctionType: return "Script";
   case UnknownOverloadKind: return "unknown_overload";
   default: return ConsoleCallback::kindName(kind);
   }
}

void printLine(const char* text) { Con::printf("%s", text); }

void printClassHeader(const char* name, const char* parentName, bool stub)
{
   if (stub)
   {
      printLine("/// Stub class");
      printLine("/// ");
      printLine("/// @note This is a stub class to ensure a proper class hierarchy. No ");
      printLine("///       information was available for this class.");
   }
   if (name && parentName)
      Con::printf("class  %s : public %s {", name, parentName);
   else if (name)
      Con::printf("class  %s {", name);
   else
      printLine("namespace Global {");
   if (name)
      printLine("  public:");
}

void printClassFooter()
{
   printLine("};");
   printLine("");
}

/// "docs" with a line of three spaces after it, when there are docs.
void printDocsLines(const char* docs)
{
   if (!docs)
      return;
   Con::printf("   %s", docs);
   printLine("   ");
}

/// The argument list and the documentation a usage text holds.
struct UsageParts
{
   std::string args;
   const char* docs;
};

UsageParts splitUsage(const char* functionName, const char* usage)
{
   const char* open = dStrchr(usage, '(');
   const char* close = dStrchr(usage, ')');
   const char* dot = dStrchr(usage, '.');
   auto between = [&]() { return UsageParts{std::string(open + 1, close), close + 1}; };
   if (usage[0] == '(')
   {
      if (close)
         return between();
      // No closing parenthesis: the documentation starts at the third character.
      return UsageParts{"", dStrlen(usage) >= 2 ? usage + 2 : ""};
   }
   if (dot && open && close && dot < open && open < close)
      return between();
   const char* named = functionName && functionName[0] ? dStrstr(usage, functionName) : nullptr;
   if (named && open && named < open && close && close > open)
      return between();
   return UsageParts{"", usage};
}

void printFunction(const char* functionName, S32 kind, const char* usage)
{
   const UsageParts parts = splitUsage(functionName, usage ? usage : "");
   if (parts.docs[0] && parts.docs[0] != ';')
      Con::printf("   /*! %s */", parts.docs);
   Con::printf("   %s%s %s(%s) {}", "virtual ", typeNameOfKind(kind), functionName, parts.args.c_str());
}

/// The kind of the first entry of ns named functionName (case-sensitive).
S32 overloadedKind(Namespace* ns, const char* functionName)
{
   for (Namespace::Entry* e = ns->entries; e; e = e->next)
      if (e->functionName && dStrcmp(e->functionName, functionName) == 0)
         return e->kind;
   return UnknownOverloadKind;
}

void printGroupMarker(const Namespace::Entry* marker)
{
   if (!gInGroup)
   {
      printLine("");
      Con::printf("   /*! @name %s", marker->cb.markerName ? marker->cb.markerName : "");
      if (marker->usage)
      {
         printLine("   ");
         Con::printf("   %s", marker->usage);
      }
      printLine("   @{ */");
   }
   else
   {
      printLine("   /// @}");
      printLine("");
   }
   gInGroup = !gInGroup;
}

/// The declared arguments of the script function whose declaration operands
/// start at offset: "var name" for each, joined by ", ", at most 1023 bytes.
std::string functionArgs(const CodeBlock* block, U32 offset)
{
   std::string args;
   // Operands: name, namespace, package, has body, end, argc, then the arguments.
   if (!block->code || U64(offset) + 6 > block->codeSize)
      return args;
   const U32 argc = block->code[offset + 5];
   for (U32 i = 0; i < argc && U64(offset) + 6 + i < block->codeSize; i++)
   {
      const char* name = Compiler::wordToIdent(block->code[offset + 6 + i]);
      args += i ? ", var " : "var ";
      args += name && name[0] ? name + 1 : "JUNK";
   }
   if (args.size() >= FunctionArgsSize)
      args.resize(FunctionArgsSize - 1);
   return args;
}

void printEntries(Namespace* ns)
{
   for (Namespace::Entry* e = ns->entries; e; e = e->next)
   {
      if (e->kind >= Namespace::Entry::ScriptFunctionType)
         printFunction(e->functionName, e->kind, e->usage);
      else if (e->kind == Namespace::Entry::OverloadMarker)
      {
         const char* functionName = e->cb.markerName ? e->cb.markerName : "";
         printFunction(functionName, overloadedKind(ns, functionName), e->usage);
      }
      else if (e->kind == Namespace::Entry::GroupMarker)
         printGroupMarker(e);
      else if (e->code && e->codeOffset)
         Con::printf("   %s%s %s(%s) {}", "", typeNameOfKind(e->kind), e->functionName,
                     functionArgs(e->code, e->codeOffset).c_str());
      else
         Con::printf("   // got an unknown thing?? %d", e->kind);
   }
}

void printFields(const AbstractClassRep* rep)
{
   for (const AbstractClassRep::Field& field : rep->getFieldList())
   {
      switch (field.type)
      {
      case AbstractClassRep::StartGroupFieldType:
         printLine("");
         Con::printf("   /*! @name %s", field.groupName ? field.groupName : "");
         if (field.docs)
         {
            printLine("   ");
            Con::printf("   %s", field.docs);
         }
         printLine("   @{ */");
         break;
      case AbstractClassRep::EndGroupFieldType:
         printLine("   /// @}");
         printLine("");
         break;
      case AbstractClassRep::DeprecatedFieldType:
         printLine("   /*!");
         printDocsLines(field.docs);
         printLine("   @deprecated This member is deprecated, which means that its value is always undefined.");
         printLine("    */");
         Con::printf("   %s %s;", "deprecated", field.name);
         break;
      default:
      {
         printLine("   /*!");
         printDocsLines(field.docs);
         printLine("    */");
         ConsoleBaseType* type = ConsoleBaseType::getType(field.type);
         Con::printf("   %s %s;", type ? type->getTypeClassName() : "<unknown>", field.name);
         break;
      }
      }
   }
}

/// Every namespace outside packages, each after its parents.
std::vector<Namespace*> namespacesParentsFirst()
{
   U32 total = 0;
   for (Namespace* ns = Namespace::firstNamespace(); ns; ns = ns->next)
      total++;
   std::unordered_set<Namespace*> marked;
   std::vector<Namespace*> order;
   for (Namespace* ns = Namespace::firstNamespace(); ns; ns = ns->next)
   {
      std::vector<Namespace*> walked;
      // The step bound keeps a parent loop made by script from hanging the dump.
      U32 steps = 0;
      for (Namespace* walk = ns; walk && steps <= total; walk = walk->parent, steps++)
      {
         if (walk->package)
            continue;
         if (!marked.insert(walk).second)
            break;
         walked.push_back(walk);
      }
      order.insert(order.end(), walked.rbegin(), walked.rend());
   }
   return order;
}

const char* parentNameOf(const Namespace* ns) { return ns->parent ? ns->parent->name : nullptr; }
} // namespace

ConsoleFunction(dumpConsoleFunctions, void, 1, 1, "")
{
   printClassHeader(nullptr, nullptr, false);
   U32 total = 0;
   for (Namespace* ns = Namespace::firstNamespace(); ns; ns = ns->next)
      total++;
   U32 steps = 0;
   for (Namespace* ns = Namespace::find(nullptr, nullptr); ns && steps <= total; ns = ns->parent, steps++)
      printEntries(ns);
   printClassFooter();
}

ConsoleFunction(dumpConsoleClasses, void, 1, 1, "")
{
   Namespace::invalidateTables();
   for (Namespace* ns : namespacesParentsFirst())
   {
      if (!ns->name)
         continue;
      if (ns->entries || ns->classRep)
      {
         printClassHeader(ns->name, parentNameOf(ns), false);
         printEntries(ns);
         if (ns->classRep)
            printFields(ns->classRep);
         printClassFooter();
      }
      else if (ns->parent)
      {
         printClassHeader(ns->name, parentNameOf(ns), true);
         printClassFooter();
      }
   }
}
