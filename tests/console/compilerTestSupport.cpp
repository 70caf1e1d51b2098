/*
 * Turns syntax trees and compiled code into plain text for tests to compare, and checks generated
 * files against recorded digests. Trees are printed by mutual recursion: describeTree handles
 * statements, describeExpr expressions, and describeChain follows sibling links for bodies and
 * arguments. Compiled code takes another path: a CompiledScript is filled by compileChecked or by
 * hand through CodeAssembler, then goes to disassembleCode, or through writeBytes and readBytes.
 * The parser leaves its result in the global Compiler::statementList, so parseTree has to print it
 * before releasing the nodes.
 */
#include "console/compilerTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "console/ast.h"
#include "console/compiler.h"
#include "console/csScanner.h"
#include "console/scriptSyntax.h"
#include "core/crc.h"
#include "core/memStream.h"

namespace compilerTest
{
namespace
{
/// Interned names keep the spelling first seen in the process; tests compare them in lower case.
std::string lower(const char* name)
{
   // A null name becomes an empty string, so optional names can be passed without a check.
   std::string text = name ? name : "";
   // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
   // char above 127 can be.
   for (char& c : text)
      c = char(tolower((unsigned char)c));
   return text;
}

std::string opText(S32 op)
{
   char buffer[8];
   // The std::string result is built before the local buffer goes out of scope, so it doesn't
   // matter whether the name was written there.
   return CsScanner::tokenName(op, buffer, sizeof(buffer));
}

std::string number(F64 value)
{
   char buffer[64];
   // %g keeps six significant digits and drops trailing zeros: 2.0 prints as 2 and 1234567.0 as
   // 1.23457e+06. Values that differ only beyond the sixth digit print alike.
   snprintf(buffer, sizeof(buffer), "%g", value);
   return buffer;
}

std::string describeExpr(const ExprNode* node);

// Puts a space before each node, so an empty list adds nothing and callers can close with " }" in
// either case. It alone follows next; describeTree prints just the node it is given.
std::string describeChain(const StmtNode* node)
{
   std::string text;
   for (; node; node = node->next)
      text += " " + describeTree(node);
   return text;
}

// Base "b" with an integer index 1 gives b[1]; a null index leaves the base as it is.
std::string withIndex(const std::string& base, const ExprNode* index)
{
   return index ? base + "[" + describeExpr(index) + "]" : base;
}

// Prints prefix form by trying one node type after another; a join of 1 and 2 with a space gives
// (SPC 1 2). dynamic_cast also matches derived classes, so the first hit wins and a subclass has
// to be tested before its base.
std::string describeExpr(const ExprNode* node)
{
   // An absent child still prints a mark, so the parts after it keep their position in the text.
   if (!node)
      return "-";
   if (auto n = dynamic_cast<const IntNode*>(node))
      return std::to_string(n->value);
   // The suffix tells a float from an integer: the float 2.0 prints 2f, the integer 2 prints 2.
   if (auto n = dynamic_cast<const FloatNode*>(node))
      return number(n->value) + "f";
   // Tagged strings get single quotes, others double. The text goes in unescaped, so quotes or
   // line breaks inside it appear raw.
   if (auto n = dynamic_cast<const StrConstNode*>(node))
      return n->isTagged ? "'" + std::string(n->text) + "'" : "\"" + std::string(n->text) + "\"";
   if (auto n = dynamic_cast<const ConstantNode*>(node))
      return lower(n->name);
   if (auto n = dynamic_cast<const VarNode*>(node))
      return withIndex(lower(n->name), n->index);
   if (auto n = dynamic_cast<const StreqExprNode*>(node))
      return std::string(n->isEqual ? "($= " : "(!$= ") + describeExpr(n->left) + " " + describeExpr(n->right) + ")";
   if (auto n = dynamic_cast<const StrcatExprNode*>(node))
   {
      // Any join character other than newline, tab or space prints as @.
      const char* join = n->joinChar == '\n' ? "NL" : n->joinChar == '\t' ? "TAB" : n->joinChar == ' ' ? "SPC" : "@";
      return std::string("(") + join + " " + describeExpr(n->left) + " " + describeExpr(n->right) + ")";
   }
   if (auto n = dynamic_cast<const CommaCatExprNode*>(node))
      return "(_ " + describeExpr(n->left) + " " + describeExpr(n->right) + ")";
   if (auto n = dynamic_cast<const BinaryExprNode*>(node))
      return "(" + opText(n->op) + " " + describeExpr(n->left) + " " + describeExpr(n->right) + ")";
   if (auto n = dynamic_cast<const ConditionalExprNode*>(node))
      return "(? " + describeExpr(n->condition) + " " + describeExpr(n->thenExpr) + " " +
             describeExpr(n->elseExpr) + ")";
   if (auto n = dynamic_cast<const IntUnaryExprNode*>(node))
      return "(" + opText(n->op) + " " + describeExpr(n->operand) + ")";
   if (auto n = dynamic_cast<const FloatUnaryExprNode*>(node))
      return "(neg " + describeExpr(n->operand) + ")";
   if (auto n = dynamic_cast<const TTagDerefNode*>(node))
      return "(deref " + describeExpr(n->operand) + ")";
   if (auto n = dynamic_cast<const AssignExprNode*>(node))
      return "(= " + withIndex(lower(n->varName), n->index) + " " + describeExpr(n->value) + ")";
   if (auto n = dynamic_cast<const AssignOpExprNode*>(node))
      return "(" + opText(n->op) + "= " + withIndex(lower(n->varName), n->index) + " " + describeExpr(n->operand) + ")";
   if (auto n = dynamic_cast<const FuncCallExprNode*>(node))
   {
      // callType is used directly as the index, so the order here must match its values and a new
      // call type needs an entry. Arguments are chained through next: f with 1 and 2 prints (call
      // f 1 2).
      static const char* kinds[] = {"call", "method", "parent"};
      std::string name = n->nameSpace ? lower(n->nameSpace) + "::" + lower(n->funcName) : lower(n->funcName);
      return std::string("(") + kinds[n->callType] + " " + name + describeChain(n->args) + ")";
   }
   if (auto n = dynamic_cast<const SlotAccessNode*>(node))
      return "(. " + describeExpr(n->object) + " " + withIndex(lower(n->slotName), n->index) + ")";
   if (auto n = dynamic_cast<const SlotAssignNode*>(node))
      return "(.= " + describeExpr(n->object) + " " + withIndex(lower(n->slotName), n->index) + " " +
             describeExpr(n->value) + ")";
   if (auto n = dynamic_cast<const SlotAssignOpNode*>(node))
      return "(." + opText(n->op) + "= " + describeExpr(n->object) + " " + withIndex(lower(n->slotName), n->index) + " " +
             describeExpr(n->operand) + ")";
   // The args, fields and children groups are printed even when empty, which keeps the shape
   // fixed. Only the parent is left out, when parentName is an empty string; the pointer itself
   // must not be null.
   if (auto n = dynamic_cast<const ObjectDeclNode*>(node))
      return std::string(n->isDatablock ? "(datablock " : "(new ") + describeExpr(n->className) + " " +
             describeExpr(n->objectName) + (n->parentName[0] ? " :" + lower(n->parentName) : "") +
             " args{" + describeChain(n->args) + " } fields{" + describeChain(n->fields) + " } children{" +
             describeChain(n->children) + " })";
   // An unknown node type raises no failure here; it shows only as a ? in the text, so a new
   // expression node needs its own branch above.
   return "?";
}
} // namespace

std::string describeTree(const StmtNode* node)
{
   if (!node)
      return "-";
   if (auto n = dynamic_cast<const ExprNode*>(node))
      return describeExpr(n);
   if (dynamic_cast<const BreakStmtNode*>(node))
      return "break";
   if (dynamic_cast<const ContinueStmtNode*>(node))
      return "continue";
   if (auto n = dynamic_cast<const ReturnStmtNode*>(node))
      return "(return " + describeExpr(n->value) + ")";
   // The line number is part of the text, so moving a statement to another line in a test source
   // changes the expected string. The else group is missing when there is no else body.
   if (auto n = dynamic_cast<const IfStmtNode*>(node))
      return "(if@" + std::to_string(n->lineNumber) + " " + describeExpr(n->condition) + " {" +
             describeChain(n->thenBody) + " }" + (n->elseBody ? " else {" + describeChain(n->elseBody) + " }" : "") +
             ")";
   if (auto n = dynamic_cast<const LoopStmtNode*>(node))
      return std::string(n->isDoWhile ? "(do@" : "(loop@") + std::to_string(n->lineNumber) + " " +
             describeExpr(n->init) + " " + describeExpr(n->condition) + " " + describeExpr(n->step) + " {" +
             describeChain(n->body) + " })";
   if (auto n = dynamic_cast<const FunctionDeclStmtNode*>(node))
   {
      std::string name = n->nameSpace ? lower(n->nameSpace) + "::" + lower(n->funcName) : lower(n->funcName);
      // A function h in namespace n and package p prints as p/n::h.
      if (n->package)
         name = lower(n->package) + "/" + name;
      return "(function " + name + " (" + describeChain(n->params) + " ) {" + describeChain(n->body) + " })";
   }
   return "?";
}

void CompilerTest::SetUp()
{
   registerCsSyntax();
   Con::setVariable("$ScriptError", "");
   prints.clear();
}

std::string CompilerTest::parseTree(const char* source)
{
   if (!Compiler::parseUnit("test.cs", source))
      return "";
   std::string text;
   // Top-level statements are separated by line breaks, with none after the last.
   for (StmtNode* stmt = Compiler::statementList; stmt; stmt = stmt->next)
      text += (text.empty() ? "" : "\n") + describeTree(stmt);
   // The text must be complete by now, since the nodes are released here. Clearing the global
   // afterwards keeps later code from walking the old list.
   Compiler::compilerFreeAll();
   Compiler::statementList = nullptr;
   return text;
}

bool CompilerTest::compileChecked(const char* source, CompiledScript& script)
{
   bool mismatch = false;
   if (!script.compile("test.cs", source, &mismatch))
      return false;
   EXPECT_FALSE(mismatch) << "generator fault on: " << source;
   char reason[256] = "";
   // A failed expectation doesn't end the function: the result is still true and the caller goes
   // on with the script, so one fault may show up in further failures.
   EXPECT_TRUE(script.validate(reason, sizeof(reason))) << reason << " in: " << source;
   return true;
}

std::string CompilerTest::disassemble(const char* source)
{
   CompiledScript script;
   return compileChecked(source, script) ? disassembleCode(script) : "";
}

// Works in two passes: first maps each code index named by a fix-up to its text, then walks the
// instructions and prints that text in place of the raw word.
std::string disassembleCode(const CompiledScript& script)
{
   std::map<U32, std::string> names;
   for (const CompiledScript::Fixup& fixup : script.fixups)
   {
      // An offset beyond the global string table is read as an empty text rather than past the end
      // of the table.
      std::string text = lower(fixup.offset < script.globalStrings.size()
                                  ? (const char*)script.globalStrings.data() + fixup.offset
                                  : "");
      // One fix-up can cover several code words. An empty name prints as a pair of quotes, so the
      // operand stays visible.
      for (U32 index : fixup.indexes)
         names[index] = text.empty() ? "\"\"" : text;
   }
   std::string text;
   const U32 size = U32(script.code.size());
   for (U32 ip = 0; ip < size;)
   {
      // The length counts the opcode word too, and the words remaining are passed in as the limit.
      const U32 length = getInstructionSize(script.code.data(), ip, size - ip);
      if (!text.empty())
         text += "; ";
      text += getOpcodeName(script.code[ip]);
      // A length of 0 would leave ip where it is and loop forever, so the listing ends here with a
      // mark after the opcode name.
      if (length == 0)
         return text + " <truncated>";
      for (U32 word = ip + 1; word < ip + length; word++)
      {
         // Words without a fix-up, such as jump targets and string offsets, print as decimal
         // numbers.
         auto found = names.find(word);
         text += " " + (found != names.end() ? found->second : std::to_string(script.code[word]));
      }
      ip += length;
   }
   return text;
}

std::vector<U8> writeBytes(const CompiledScript& script)
{
   // The stream writes into fixed memory of 1 MiB, so a larger script fails the expectation below.
   // The buffer is then cut to the bytes written.
   std::vector<U8> buffer(1 << 20);
   MemStream stream(U32(buffer.size()), buffer.data());
   EXPECT_TRUE(script.write(stream));
   buffer.resize(stream.getPosition());
   return buffer;
}

bool readBytes(const std::vector<U8>& bytes, CompiledScript& script, std::string* reason)
{
   // The stream takes a pointer to writable memory, so it works on a copy of the const input.
   std::vector<U8> copy = bytes;
   MemStream stream(U32(copy.size()), copy.data(), true, false);
   U32 version = 0;
   // CompiledScript::read expects the stream to be just past the version word. Input too short to
   // hold that word is reported the same way as a different version.
   if (!stream.read(&version) || version != CompiledScript::Version)
   {
      if (reason)
         *reason = "version";
      return false;
   }
   char text[256] = "";
   const bool ok = script.read(stream, text, sizeof(text));
   // The reason is set on success as well, replacing whatever the caller's string held before.
   if (reason)
      *reason = text;
   return ok;
}

namespace
{
/// CRC-32 of bytes with ASCII letters folded to lower case.
U32 foldedCrc(const void* data, size_t size)
{
   // Folding covers every byte, not just those of texts: a code byte 0x41 and a code byte 0x61
   // give the same digest.
   std::string text((const char*)data, size);
   for (char& c : text)
      c = char(tolower((unsigned char)c));
   return crc32Buffer(text.data(), U32(text.size()));
}

/// The golden list: "source-digest size bytes-digest" per line, by source digest.
const std::map<U32, std::pair<U32, U32>>& goldenList()
{
   // The list is read once per process, at the first lookup. If the file can't be opened the list
   // is empty, and each lookup then fails for lack of an entry.
   static const std::map<U32, std::pair<U32, U32>> list = [] {
      std::map<U32, std::pair<U32, U32>> entries;
      std::ifstream in(DSO_GOLDENS);
      std::string line;
      while (std::getline(in, line))
      {
         std::istringstream fields(line);
         U32 key = 0, size = 0, digest = 0;
         // Number bases stick to the stream, hence the switch to dec for the size and back to hex.
         // Lines that don't parse are skipped. emplace keeps the first entry of a key, so a line
         // recorded later for the same source has no effect while the old one stays in the file.
         if (fields >> std::hex >> key >> std::dec >> size >> std::hex >> digest)
            entries.emplace(key, std::make_pair(size, digest));
      }
      return entries;
   }();
   return list;
}
} // namespace

void expectGoldenBytes(const char* fileName, const char* source)
{
   // A script that does not compile has no bytes: size 0.
   CompiledScript script;
   const std::vector<U8> bytes = script.compile(fileName, source) ? writeBytes(script) : std::vector<U8>();
   // The key covers file name and source with their case kept, so editing either one, even by a
   // space, calls for a new entry in the list.
   const std::string keyText = std::string(fileName) + "\n" + source;
   const U32 key = crc32Buffer(keyText.data(), U32(keyText.size()));
   const U32 digest = foldedCrc(bytes.data(), bytes.size());
   // Being set is enough, even to an empty value. A recording run returns before the comparison
   // and so checks nothing.
   if (std::getenv("DSO_GOLDENS_RECORD"))
   {
      std::ofstream out(DSO_GOLDENS, std::ios::app);
      char line[64];
      snprintf(line, sizeof(line), "%08x %u %08x\n", key, U32(bytes.size()), digest);
      out << line;
      return;
   }
   auto found = goldenList().find(key);
   // ASSERT_TRUE leaves the function on failure, so found is never dereferenced at end(). It needs
   // a void function for that.
   ASSERT_TRUE(found != goldenList().end()) << "no golden bytes for " << fileName << ": " << source;
   EXPECT_EQ(found->second.first, U32(bytes.size())) << fileName << ": " << source;
   EXPECT_EQ(found->second.second, digest) << fileName << ": " << source;
}

// The terminating zero is stored too: after "ab" at offset 0 the next text starts at 3. Equal
// texts aren't merged; each call appends a new copy.
U32 CodeAssembler::text(const char* value)
{
   const U32 offset = U32(script.globalStrings.size());
   script.globalStrings.insert(script.globalStrings.end(), value, value + dStrlen(value) + 1);
   return offset;
}

// Operands follow the opcode word directly, so the first sits at the returned index plus 1. For an
// instruction starting at 4, that makes 5 the index to give to patch or name.
U32 CodeAssembler::op(U32 opcode, std::initializer_list<U32> operands)
{
   const U32 at = here();
   script.code.push_back(opcode);
   script.code.insert(script.code.end(), operands.begin(), operands.end());
   return at;
}

// Leaves the frame open after the two pushes, class name first, so the caller can push further
// arguments before emitting the instruction that uses them.
void CodeAssembler::objectArguments(const char* className, const char* objectName)
{
   op(OP_PUSH_FRAME);
   op(OP_LOAD_STR, {text(className)});
   op(OP_PUSH_ARG);
   op(OP_LOAD_STR, {text(objectName)});
   op(OP_PUSH_ARG);
}

// Callers share one list, built at the first call. The source text is part of the golden key, so
// changing an entry that expectGoldenBytes checks means recording it again.
const std::vector<const char*>& scriptCorpus()
{
   static const std::vector<const char*> corpus = {
      "",
      "$a = 1;",
      "$a = 300; $b = -2.5; $c = \"text\"; $d = 'tagged'; $e = true; $f = 0xFF;",
      "$a[1] = 5; $a[1, 2] = \"x\"; $b = $a[1] @ \"y\"; $a[%i]++; $a[2] += 3;",
      "$x = 1 + 2 * 3 - 4 / 5 % 6; $y = 1 << 2 >> 3 & 4 | 5 ^ 6; $z = !$a && ~$b || -$c;",
      "$s = \"a\" @ \"b\" NL \"c\" TAB \"d\" SPC \"e\"; $t = \"a\" $= \"b\"; $u = \"a\" !$= $s;",
      "$c = $a < $b; $c = $a > $b; $c = $a <= $b; $c = $a >= $b; $c = $a == $b; $c = $a != $b;",
      "$x = $a ? $b : $c; $y = 1 ? \"a\" : 2.5; $z = ($a ? 1 : 2) + 3;",
      "$a++; $a--; $a += 2; $a -= 2; $a *= 2; $a /= 2; $a %= 2; $a &= 2; $a |= 2; $a ^= 2; $a <<= 1; $a >>= 1;",
      "%o.f = 1; %o.f[2] = 3; %o.f += 1; %o.g[1, 2]++; $v = %o.f.g; $w = %o.f[3] @ %o.g; %o.f = { 1, 2, 3 };",
      "echo(1, \"two\", 3.5); Foo::bar(); parent::baz(%this); %o.method(1, 2); $r = getWord(\"a b\", 1).foo();",
      "if ($a) echo(1); if ($a < 2) { echo(2); } else { echo(3); } if (\"0\") $x = 1; else if ($y) $x = 2;",
      "while ($i < 3) { $i++; if ($i == 2) continue; if ($i > 5) break; }",
      "for ($i = 0; $i < 3; $i++) echo($i); for (;;) { break; } for (; $i; ) $i--;",
      "do { $i++; continue; } while ($i < 10)",
      "switch ($x) { case 1: echo(1); case 2 or 3: echo(2); break; default: echo(0); }",
      "switch$ ($s) { case \"a\": echo(1); case \"b\" or \"c\" or \"d\": echo(2); }",
      "while (1) { switch ($x) { case 1: break; default: continue; } }",
      "function f() {} function g(%a, %b) { return %a + %b; } function N::h(%this) { return; }",
      "package P { function f() { echo(1); } function N::g(%x) { return %x; } };",
      "new ScriptObject(Foo) { x = 1; y[2] = \"z\"; datablock = D; new ScriptObject() { a = 1; }; };",
      "%o = new (\"Script\" @ \"Object\")(\"N\" @ 1 : Parent, 1, 2);",
      "datablock ItemData(Box : Base) { shape = \"box.dts\"; mass = 1.5; };",
      "return break; $a = 1;",
      "break; continue; $x = -(-(-1)); $y = !!$a; $z = ~~1;",
      "$a = $b = $c = 1; $d = 1 + $e = 2;",
      "$x = 1.5e3 + .5 + 1e-2 + 99999999999 + 0xFFFFFFFF;",
      "$str = \"\\n\\t\\\\\\\"\\x41\\c0\\cr\"; $s = %a @ %b @ %c @ %d;",
      "function f(%a) { $x = %a * 2.5; $y = \"in function\"; return 'tag' @ $y; } $z = 2.5;",
   };
   return corpus;
}
} // namespace compilerTest
