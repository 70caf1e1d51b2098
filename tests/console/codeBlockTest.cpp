// Code blocks and ".dso" files: golden bytes, round trips, the reader's
// checks on damaged files, the live list, line lookups, and bounded fuzz
// loops over damaged files and mutated source text.
#include <random>

#include "console/compiler.h"
#include "console/compilerTestSupport.h"
#include "console/opcodes.h"
#include "core/memStream.h"
#include "support/testSupport.h"

using namespace compilerTest;

namespace
{
// Fixture for going from source to file bytes and back. compileBytes makes the bytes, tests may
// damage them, and readBlock loads them as a block. On a refusal, damagedLines checks what was
// printed, so clear prints before each read whose messages are to be counted.
class CodeBlockTest : public CompilerTest
{
protected:
   // A failed compile is recorded as a test failure but does not stop the caller, which then gets
   // the bytes of whatever the script holds.
   std::vector<U8> compileBytes(const char* source)
   {
      CompiledScript script;
      EXPECT_TRUE(compileChecked(source, script)) << source;
      return writeBytes(script);
   }

   /// Reads bytes (version included) into a new block; none when rejected.
   CodeBlock* readBlock(std::vector<U8> bytes, const char* name = "blk.cs")
   {
      MemStream stream(U32(bytes.size()), bytes.data(), true, false);
      CodeBlock* block = new CodeBlock;
      if (block->readFile(StringTable::insert(name), stream))
         return block;
      // A refused block must hold no code and must not be in the live list, where a later lookup
      // by name would find a block that is about to be deleted.
      EXPECT_EQ(block->code, nullptr);
      EXPECT_EQ(CodeBlock::find(StringTable::insert(name)), nullptr);
      delete block;
      return nullptr;
   }

   /// The error lines printed since prints was cleared, when each is the one
   /// refusal line of blk.cs; a different error line counts as many.
   size_t damagedLines() const
   {
      size_t count = 0;
      for (const consoleTest::PrintedLine& line : prints.lines())
         if (line.level == ConsoleLevelError)
            count += line.text.rfind("Compiled script blk.cs is damaged: ", 0) == 0 ? 1 : 100;
      return count;
   }
};

// Lowest byte first, as numbers are stored in the file: 300 becomes 2C 01 00 00.
std::vector<U8> u32(U32 v) { return {U8(v), U8(v >> 8), U8(v >> 16), U8(v >> 24)}; }

std::vector<U8> join(std::initializer_list<std::vector<U8>> parts)
{
   std::vector<U8> out;
   for (const std::vector<U8>& part : parts)
      out.insert(out.end(), part.begin(), part.end());
   return out;
}

// The order of a file is: version, global strings, function strings, global floats, function
// floats, code size, line pair count, code, line pairs, fix-ups. Each table starts with its size
// or count, but the code and line counts stand together ahead of both. Changing the format means
// changing these bytes and codeSizeOffset.
TEST_F(CodeBlockTest, GoldenFiles)
{
   struct Golden
   {
      const char* source;
      std::vector<U8> bytes;
   };
   const Golden goldens[] = {
      // An empty script is one OP_RETURN.
      {"", join({u32(36), u32(0), u32(0), u32(0), u32(0), u32(1), u32(0), {0x0B}, u32(0)})},
      // 300 needs the five-byte form; the name is a fix-up at index 3.
      {"$a = 300;", join({u32(36), u32(3), {'$', 'a', 0}, u32(0), u32(0), u32(0), u32(7), u32(1),
                          {0x3F, 0xFF, 0x2C, 0x01, 0x00, 0x00, 0x23, 0x00, 0x29, 0x3E, 0x0B}, u32(1), u32(0),
                          u32(1), u32(0), u32(1), u32(3)})},
      {"$b = 0.5;", join({u32(36), u32(3), {'$', 'b', 0}, u32(0), u32(1), {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}, u32(0),
                          u32(7), u32(1), {0x40, 0x00, 0x23, 0x00, 0x2A, 0x3B, 0x0B}, u32(1), u32(0), u32(1), u32(0),
                          u32(1), u32(3)})},
      // A function: its constants in the function tables, a tagged text
      // reserving 7 bytes, two line entries, fix-ups newest first.
      {"function f(%x) { return 'ab' @ 1.5; }",
       join({u32(36), u32(5), {'f', 0, '%', 'x', 0}, u32(11), {'a', 'b', 0, 0, 0, 0, 0, '1', '.', '5', 0}, u32(0),
             u32(0), u32(17), u32(2),
             {0x00, 0x00, 0x00, 0x00, 0x01, 0x10, 0x01, 0x00, 0x41, 0x00, 0x46, 0x42, 0x07, 0x4A, 0x0B, 0x0B, 0x0B},
             u32(1), u32(8), u32(1), u32(15), u32(2), u32(2), u32(1), u32(7), u32(0), u32(1), u32(1)})},
   };
   for (const Golden& golden : goldens)
   {
      // Checks both directions: the compiler must write exactly these bytes, and the reader must
      // accept them.
      EXPECT_EQ(compileBytes(golden.source), golden.bytes) << golden.source;
      CompiledScript back;
      std::string reason;
      EXPECT_TRUE(readBytes(golden.bytes, back, &reason)) << golden.source << ": " << reason;
   }
}

TEST_F(CodeBlockTest, CorpusAndDemoScriptsKeepTheirBytes)
{
   for (const char* source : scriptCorpus())
      expectGoldenBytes("test.cs", source);
   for (const char* demo : {"main.cs"})
   {
      const std::vector<U8> text = testSupport::readFile(std::string(DEMO_FOLDER) + "/" + demo);
      ASSERT_FALSE(text.empty()) << demo;
      // The file is read as raw bytes without a terminator, so it goes through a std::string to
      // get the null that a C string needs.
      expectGoldenBytes(demo, std::string(text.begin(), text.end()).c_str());
   }
}

// 0xFF marks the long form, so 255 is the first value that cannot be a single byte. It is written
// as FF followed by FF 00 00 00, while 254 is just FE. The words around the value are part of the
// search, so a chance match elsewhere is unlikely.
TEST_F(CodeBlockTest, CodeWordsUpTo254TakeOneByte)
{
   const std::vector<U8> bytes = compileBytes("$a = 254; $b = 255;");
   const std::vector<U8> shortWord = {0x3F, 0xFE, 0x23};
   const std::vector<U8> longWord = {0x3F, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x23};
   EXPECT_NE(std::search(bytes.begin(), bytes.end(), shortWord.begin(), shortWord.end()), bytes.end());
   EXPECT_NE(std::search(bytes.begin(), bytes.end(), longWord.begin(), longWord.end()), bytes.end());
}

TEST_F(CodeBlockTest, CorpusRoundTrips)
{
   for (const char* source : scriptCorpus())
   {
      CompiledScript script;
      ASSERT_TRUE(compileChecked(source, script)) << source;
      const std::vector<U8> bytes = writeBytes(script);
      CompiledScript back;
      std::string reason;
      ASSERT_TRUE(readBytes(bytes, back, &reason)) << source << ": " << reason;
      EXPECT_EQ(back.globalStrings, script.globalStrings);
      EXPECT_EQ(back.functionStrings, script.functionStrings);
      EXPECT_EQ(back.globalFloats, script.globalFloats);
      EXPECT_EQ(back.functionFloats, script.functionFloats);
      EXPECT_EQ(back.code, script.code);
      EXPECT_EQ(back.lineTable, script.lineTable);
      // Equal tables could still hide a field that is not compared above, so the script read back
      // is written again and must give the same file.
      EXPECT_EQ(writeBytes(back), bytes) << source;

      // In a block: names restored from the fix-ups, the line table repacked.
      CodeBlock* block = readBlock(bytes);
      ASSERT_NE(block, nullptr) << source;
      ASSERT_EQ(block->codeSize, script.code.size());
      // Name words are zero in the script and become identifiers in the block, so they are marked
      // here and left out of the word-by-word comparison below.
      std::vector<bool> isName(script.code.size(), false);
      for (const CompiledScript::Fixup& fixup : script.fixups)
         for (U32 index : fixup.indexes)
         {
            isName[index] = true;
            // The fix-up offset points at a null-terminated name in the global strings. The
            // comparison ignores letter case, so a table entry that was first inserted in another
            // case still matches.
            EXPECT_STRCASEEQ(Compiler::wordToIdent(block->code[index]),
                             (const char*)script.globalStrings.data() + fixup.offset);
         }
      for (U32 i = 0; i < block->codeSize; i++)
      {
         if (!isName[i])
            EXPECT_EQ(block->code[i], script.code[i]) << source << " word " << i;
      }
      // The script's line table is flat, with two words for each pair, while the block counts
      // pairs.
      ASSERT_EQ(block->lineBreakPairCount * 2, script.lineTable.size());
      for (U32 i = 0; i < block->lineBreakPairCount; i++)
      {
         EXPECT_EQ(block->lineBreakPairs[i * 2] >> 8, script.lineTable[i * 2]);
         EXPECT_EQ(block->lineBreakPairs[i * 2] & 0xFF, script.code[script.lineTable[i * 2 + 1]]);
      }
      delete block;
   }
}

/// Offset in the file of the code-size word.
size_t codeSizeOffset(const CompiledScript& s)
{
   return 4 + 4 + s.globalStrings.size() + 4 + s.functionStrings.size() + 4 + 8 * s.globalFloats.size() + 4 +
          8 * s.functionFloats.size();
}

// Overwrites four bytes in place without checking the range, so at + 4 must not pass the end of
// bytes.
void patchU32(std::vector<U8>& bytes, size_t at, U32 value)
{
   const std::vector<U8> word = u32(value);
   std::copy(word.begin(), word.end(), bytes.begin() + at);
}

TEST_F(CodeBlockTest, EveryTruncationIsRejected)
{
   const std::vector<U8> bytes = compileBytes(scriptCorpus()[20]);
   // Covers each proper prefix, from no bytes at all to one byte short of the whole file. Each
   // must be refused with exactly one message.
   for (size_t length = 0; length < bytes.size(); length++)
   {
      prints.clear();
      EXPECT_EQ(readBlock(std::vector<U8>(bytes.begin(), bytes.begin() + length)), nullptr) << length;
      EXPECT_EQ(damagedLines(), 1u) << length << ": " << prints.joined();
   }
}

TEST_F(CodeBlockTest, DamagedCountsAndIndexesAreRejected)
{
   // The source is chosen for what it compiles to: a function with a conditional jump and a tagged
   // string, a call, a float constant and a top-level jump. The damage below looks these
   // instructions up, so removing one from the source breaks the cases that use it.
   const char* source = "function f(%a) { if (%a) return 'tag'; echo(%a); } $x = 1.5 + 300; for (;;) break;";
   CompiledScript good;
   ASSERT_TRUE(compileChecked(source, good));
   const std::vector<U8> goodBytes = writeBytes(good);
   const size_t sizeAt = codeSizeOffset(good);

   struct Damage
   {
      const char* what;
      std::vector<U8> bytes;
   };
   std::vector<Damage> damages;
   // Works on a fresh copy each time, so each case carries one single fault.
   auto patched = [&](size_t at, U32 value) {
      std::vector<U8> bytes = goodBytes;
      patchU32(bytes, at, value);
      return bytes;
   };
   damages.push_back({"version", patched(0, 35)});
   damages.push_back({"string table size", patched(4, 0xFFFFFFF0)});
   damages.push_back({"code size", patched(sizeAt, 0xFFFFFFFF)});
   // A pair takes 8 bytes, so 0x40000000 pairs need 0x200000000 bytes, which is 0 in 32-bit
   // arithmetic. A size check that wraps would let this count through.
   damages.push_back({"line count", patched(sizeAt + 4, 0x40000000)});
   // The same trap for floats: 0x20000000 * 8 is 0x100000000, again 0 in 32 bits. The offset is
   // that of the global float count, just after both string tables.
   damages.push_back({"float count", patched(4 + 4 + good.globalStrings.size() + 4 + good.functionStrings.size(),
                                             0x20000000)});
   std::vector<U8> trailing = goodBytes;
   trailing.push_back(0);
   damages.push_back({"trailing byte", trailing});

   // Damage to the structure, written back as a well-formed file.
   auto structural = [&](const char* what, auto change) {
      CompiledScript script = good;
      change(script);
      damages.push_back({what, writeBytes(script)});
   };
   // Steps from instruction to instruction, because an operand can have the same value as an
   // opcode; a plain search through the words could stop inside an instruction.
   auto firstWith = [&](const CompiledScript& s, U32 opcode) {
      for (U32 ip = 0; ip < s.code.size(); ip += getInstructionSize(s.code.data(), ip, U32(s.code.size()) - ip))
         if (s.code[ip] == opcode)
            return ip;
      ADD_FAILURE() << "no " << getOpcodeName(opcode);
      return 0u;
   };
   structural("jump target", [&](CompiledScript& s) { s.code[firstWith(s, OP_JUMP) + 1] = U32(s.code.size()); });
   // Aims one word past the start of an instruction, at its operand, which must never be run as an
   // opcode.
   structural("jump into an instruction",
              [&](CompiledScript& s) { s.code[firstWith(s, OP_JUMP) + 1] = firstWith(s, OP_LOAD_FLOAT) + 1; });
   // The function is declared at word 0, and word 5 of the declaration holds the index just past
   // its body. A jump there from inside the body would land in top-level code.
   structural("jump out of a function body",
              [&](CompiledScript& s) { s.code[firstWith(s, OP_JUMP_IF_FLOAT_ZERO) + 1] = s.code[5]; });
   // Word 8 is the first instruction of the body: the declaration takes 7 words plus one for the
   // single argument name.
   structural("jump into a function body", [&](CompiledScript& s) { s.code[firstWith(s, OP_JUMP) + 1] = 8; });
   // An end of 3 lies inside the declaration itself, before the body has begun.
   structural("function end", [&](CompiledScript& s) { s.code[5] = 3; });
   structural("float index", [&](CompiledScript& s) { s.code[firstWith(s, OP_LOAD_FLOAT) + 1] = 99; });
   structural("tagged string room", [&](CompiledScript& s) { s.code[firstWith(s, OP_TAG_TO_STR) + 1] = 1; });
   structural("string offset", [&](CompiledScript& s) { s.functionStrings.resize(3); });
   structural("unknown opcode", [&](CompiledScript& s) { s.code[firstWith(s, OP_LOAD_FLOAT)] = 200; });
   structural("breakpoint opcode", [&](CompiledScript& s) { s.code[firstWith(s, OP_LOAD_FLOAT)] = OP_BREAK; });
   // The last word becomes an instruction that needs an operand, with no word left to hold it.
   structural("instruction past the end", [&](CompiledScript& s) { s.code.back() = OP_LOAD_INT; });
   structural("missing return", [&](CompiledScript& s) { s.code.pop_back(); });
   structural("empty code", [&](CompiledScript& s) { s.code.clear(); s.lineTable.clear(); s.fixups.clear(); });
   structural("argument count", [&](CompiledScript& s) { s.code[6] = 5000; });
   // Name words must be zero in the file, since the fix-ups supply the identifiers. Word 1 is the
   // function's name.
   structural("name word not zero", [&](CompiledScript& s) { s.code[1] = 7; });
   structural("call type", [&](CompiledScript& s) { s.code[firstWith(s, OP_CALL_RESOLVE) + 3] = 1; });
   structural("fix-up index", [&](CompiledScript& s) { s.fixups[0].indexes[0] = U32(s.code.size()) + 5; });
   // Word 0 is the opcode of the declaration; writing an identifier there would destroy the
   // instruction.
   structural("fix-up on a non-name", [&](CompiledScript& s) { s.fixups[0].indexes[0] = 0; });
   structural("line index", [&](CompiledScript& s) { s.lineTable[1] = U32(s.code.size()); });
   // The second word of a line pair is a code index and must be the start of an instruction; word
   // 1 is an operand of the instruction at 0.
   structural("line index inside an instruction", [&](CompiledScript& s) { s.lineTable[1] = 1; });

   for (const Damage& damage : damages)
   {
      prints.clear();
      EXPECT_EQ(readBlock(damage.bytes), nullptr) << damage.what;
      EXPECT_EQ(damagedLines(), 1u) << damage.what << ": " << prints.joined();
   }
   // The undamaged file still reads.
   CodeBlock* block = readBlock(goodBytes);
   EXPECT_NE(block, nullptr);
   delete block;
}

// Code that decodes cleanly but would drive the interpreter's unchecked
// stacks out of bounds, or leave them different from what its caller had.
TEST_F(CodeBlockTest, PathsThatBreakTheStacksAreRejected)
{
   // build assembles the code and reason is the exact text expected. The numbers in a reason are
   // word indexes, so adding or reordering instructions in a case changes its message.
   struct PathCase
   {
      const char* name;
      void (*build)(CodeAssembler&);
      const char* reason;
   };
   const PathCase cases[] = {
      {"float add on an empty stack",
       [](CodeAssembler& a) {
          a.op(OP_FLOAT_ADD);
          a.op(OP_RETURN);
       },
       "instruction at 0 takes from an empty float stack"},
      {"3100 integer loads",
       [](CodeAssembler& a) {
          // Each load takes two words, so 1024 of them fill words 0 to 2047. The load at 2048
          // would push value 1025, one more than the limit of 1024.
          for (int i = 0; i < 3100; i++)
             a.op(OP_LOAD_INT, {0});
          for (int i = 0; i < 3100; i++)
             a.op(OP_INT_TO_NONE);
          a.op(OP_RETURN);
       },
       "instruction at 2048 could hold more than 1024 values on a stack"},
      {"paths meeting at different depths",
       [](CodeAssembler& a) {
          a.op(OP_LOAD_INT, {0});
          const U32 jump = a.op(OP_JUMP_IF_INT_ZERO, {0});
          a.op(OP_LOAD_INT, {7});
          // op returns the index where its instruction begins, so jump + 1 is the jump's operand.
          // The jump reaches the return at 6 with nothing on the stack, while the path through the
          // second load gets there with one integer.
          a.patch(jump + 1, a.op(OP_RETURN));
       },
       "paths meet at 6 with different stacks"},
      {"return with a value pending",
       [](CodeAssembler& a) {
          a.op(OP_LOAD_INT, {1});
          a.op(OP_RETURN);
       },
       "return at 2 leaves values pending"},
      {"rewind without a pending string",
       [](CodeAssembler& a) {
          a.op(OP_STR_REWIND);
          a.op(OP_RETURN);
       },
       "instruction at 0 takes a string entry it never pushed"},
      {"rewind into the argument frame's own entry",
       [](CodeAssembler& a) {
          a.op(OP_PUSH_FRAME);
          // The frame makes a string entry of its own, which only the call may close. A rewind
          // straight after it has no pushed string to take back.
          a.op(OP_STR_REWIND);
          a.op(OP_CALL_RESOLVE, {0, 0, 0});
          a.op(OP_RETURN);
       },
       "instruction at 1 takes a string entry it never pushed"},
      {"call without an argument frame",
       [](CodeAssembler& a) {
          a.op(OP_CALL_RESOLVE, {0, 0, 0});
          a.op(OP_RETURN);
       },
       "instruction at 0 closes an argument frame it never opened"},
      {"object added without one being built",
       [](CodeAssembler& a) {
          a.op(OP_LOAD_INT, {0});
          a.op(OP_ADD_OBJECT, {1});
          a.op(OP_INT_TO_NONE);
          a.op(OP_RETURN);
       },
       "object added at 2 without one being built"},
      {"fail target reached at another depth",
       [](CodeAssembler& a) {
          a.op(OP_LOAD_INT, {0});
          a.objectArguments("ScriptObject", "");
          const U32 create = a.op(OP_CREATE_OBJECT, {0, 0, 0});
          a.op(OP_ADD_OBJECT, {0}); // pushes the id as a child would...
          a.op(OP_END_OBJECT, {1}); // ...and ends as a root, never popping it
          // The third operand of the create instruction is where control goes when creation fails.
          // That path arrives at 17 with just the first integer, while the path that built the
          // object also has its id on the stack.
          a.patch(create + 3, a.op(OP_INT_TO_NONE));
          a.op(OP_RETURN);
       },
       "paths meet at 17 with different stacks"},
      {"function body taking its caller's value",
       [](CodeAssembler& a) {
          a.op(OP_LOAD_INT, {1});
          // The fourth operand, 1, tells that a body follows, and the sixth is its end, patched in
          // below. The declaration covers words 2 to 8, so the body begins at 9 with empty stacks
          // and cannot take the integer loaded at 0.
          const U32 declare = a.op(OP_DECLARE_FUNCTION, {0, 0, 0, 1, 0, 0});
          a.op(OP_INT_TO_NONE);
          a.op(OP_RETURN);
          a.patch(declare + 5, a.op(OP_INT_TO_NONE));
          a.op(OP_RETURN);
       },
       "instruction at 9 takes from an empty integer stack"},
      {"function body running on into the top level",
       [](CodeAssembler& a) {
          const U32 declare = a.op(OP_DECLARE_FUNCTION, {0, 0, 0, 1, 0, 0});
          a.op(OP_LOAD_INT, {1});
          a.op(OP_INT_TO_NONE);
          // The end is set to 10, the top-level return, so the body is words 7 to 9 and has no
          // return of its own. After its last instruction at 9 it would run on into code outside
          // it.
          a.patch(declare + 5, a.op(OP_RETURN));
       },
       "the path from 9 runs past the end of its code"},
   };
   for (const PathCase& pathCase : cases)
   {
      CodeAssembler code;
      pathCase.build(code);
      CompiledScript back;
      std::string reason;
      // Each case is read twice: here for the bare reason, and below through a block, where the
      // same reason must appear in the printed message with the file name.
      EXPECT_FALSE(readBytes(writeBytes(code.script), back, &reason)) << pathCase.name;
      EXPECT_EQ(reason, pathCase.reason) << pathCase.name;
      prints.clear();
      EXPECT_EQ(readBlock(writeBytes(code.script), "paths.cs"), nullptr) << pathCase.name;
      EXPECT_NE(prints.joined().find(std::string("Compiled script paths.cs is damaged: ") + pathCase.reason + "."),
                std::string::npos)
         << pathCase.name;
   }
}

// Sound code the compiler would not write is still accepted: an object block
// left before its object is added (the interpreter deletes the object), and
// a short-circuit jump that keeps its value.
TEST_F(CodeBlockTest, UnusualButSoundPathsAreAccepted)
{
   CodeAssembler returnsMidBlock;
   returnsMidBlock.objectArguments("ScriptObject", "");
   const U32 create = returnsMidBlock.op(OP_CREATE_OBJECT, {0, 0, 0});
   returnsMidBlock.op(OP_RETURN);
   // The fail target gets a return of its own, so both ways out of the create instruction end with
   // no value pending.
   returnsMidBlock.patch(create + 3, returnsMidBlock.op(OP_RETURN));

   CodeAssembler endsWithoutAdd;
   endsWithoutAdd.objectArguments("ScriptObject", "");
   const U32 create2 = endsWithoutAdd.op(OP_CREATE_OBJECT, {0, 0, 0});
   endsWithoutAdd.op(OP_END_OBJECT, {1});
   endsWithoutAdd.patch(create2 + 3, endsWithoutAdd.op(OP_RETURN));

   CodeAssembler keepJump;
   keepJump.op(OP_LOAD_INT, {1});
   const U32 jump = keepJump.op(OP_JUMP_IF_ZERO_KEEP, {0});
   keepJump.op(OP_LOAD_INT, {2});
   // Both paths reach this instruction with one integer: the jump keeps the 1 it tested, and the
   // other path drops it and loads 2 instead. The single pop therefore suits both.
   keepJump.patch(jump + 1, keepJump.op(OP_INT_TO_NONE));
   keepJump.op(OP_RETURN);

   for (const CodeAssembler* code : {&returnsMidBlock, &endsWithoutAdd, &keepJump})
   {
      CompiledScript back;
      std::string reason;
      EXPECT_TRUE(readBytes(writeBytes(code->script), back, &reason)) << reason;
   }
}

TEST_F(CodeBlockTest, FixupOffsetPastTheTableReadsAsEmptyName)
{
   CompiledScript script;
   ASSERT_TRUE(compileChecked("$a = 1;", script));
   // The global strings hold only "$a" and its terminator, 3 bytes, so 1000 is far outside. The
   // file still loads, and the name word at index 3 becomes the empty identifier.
   script.fixups[0].offset = 1000;
   CodeBlock* block = readBlock(writeBytes(script));
   ASSERT_NE(block, nullptr);
   EXPECT_EQ(Compiler::wordToIdent(block->code[3]), StringTable::EmptyString);
   delete block;
}

TEST_F(CodeBlockTest, LiveListAndModPath)
{
   const std::vector<U8> bytes = compileBytes("function f() { return 1; }");
   CodeBlock* first = readBlock(bytes, "mod/scripts/a.cs");
   ASSERT_NE(first, nullptr);
   // The mod path is the part of the name before the first slash.
   EXPECT_STREQ(first->modPath, "mod");
   const StringTableEntry name = StringTable::insert("mod/scripts/a.cs");
   EXPECT_EQ(CodeBlock::find(name), first);
   // A second block of the name takes the first out of the list; the first stays usable.
   CodeBlock* second = readBlock(bytes, "mod/scripts/a.cs");
   ASSERT_NE(second, nullptr);
   EXPECT_EQ(CodeBlock::find(name), second);
   EXPECT_EQ(first->code[0], U32(OP_DECLARE_FUNCTION));
   // Deleting a block that has already left the list must not unlink its successor of the same
   // name.
   delete first;
   EXPECT_EQ(CodeBlock::find(name), second);
   delete second;
   EXPECT_EQ(CodeBlock::find(name), nullptr);
}

TEST_F(CodeBlockTest, FileLinesAndBreakLines)
{
   CodeBlock* block = readBlock(compileBytes("\n$a = 1;\n\n$b = 2;\n"), "lines.cs");
   ASSERT_NE(block, nullptr);
   EXPECT_STREQ(block->getFileLine(0), "lines.cs (2)");
   EXPECT_STREQ(block->getFileLine(5), "lines.cs (2)");
   EXPECT_STREQ(block->getFileLine(6), "lines.cs (4)");
   // After the last pair an instruction still belongs to the last statement;
   // only a position outside the code has no line.
   ASSERT_GT(block->codeSize, 12u);
   EXPECT_STREQ(block->getFileLine(12), "lines.cs (4)");
   EXPECT_STREQ(block->getFileLine(block->codeSize), "lines.cs (0)");
   U32 line, opcode;
   block->findBreakLine(6, line, opcode);
   EXPECT_EQ(line, 4u);
   EXPECT_EQ(opcode, U32(OP_LOAD_INT));
   block->findBreakLine(7, line, opcode);
   EXPECT_EQ(line, 0u);
   EXPECT_EQ(opcode, U32(OP_ILLEGAL));
   delete block;

   // A block that was never loaded has no name and no code, and must still answer with a usable
   // text.
   CodeBlock empty;
   EXPECT_STREQ(empty.getFileLine(0), "<input> (0)");
}

// The first source has a valid function ahead of the error. The whole text is refused all the
// same: the result is an empty string and no block stays in the live list.
TEST_F(CodeBlockTest, SyntaxErrorsCompileNothing)
{
   const StringTableEntry name = StringTable::insert("broken.cs");
   EXPECT_STREQ(CodeBlock::compileAndRun(name, "function f() {}\n$a = ;", false, 0), "");
   EXPECT_EQ(CodeBlock::find(name), nullptr);
   EXPECT_FALSE(CodeBlock::compile("/nonexistent-dir/broken.cs.dso", "broken.cs", "$a = ;"));
}

// ---- bounded fuzz loops ----

TEST_F(CodeBlockTest, FuzzDamagedFiles)
{
   // A fixed seed repeats the same run, so the iteration number in a failure message is enough to
   // find the damaged file again.
   std::mt19937 random(1234);
   std::vector<std::vector<U8>> seeds;
   for (const char* source : scriptCorpus())
      seeds.push_back(compileBytes(source));
   U32 accepted = 0;
   for (U32 iteration = 0; iteration < 4000; iteration++)
   {
      std::vector<U8> bytes = seeds[random() % seeds.size()];
      const U32 edits = 1 + random() % 4;
      // A truncation can leave no bytes at all. The loop has to stop then, because the remainder
      // by a size of zero is undefined.
      for (U32 e = 0; e < edits && !bytes.empty(); e++)
      {
         const size_t at = random() % bytes.size();
         switch (random() % 5)
         {
         case 0: bytes[at] ^= U8(1 << (random() % 8)); break;
         case 1: bytes[at] = U8(random()); break;
         case 2: bytes.resize(at); break;
         case 3: bytes.insert(bytes.begin() + at, U8(random())); break;
         default: bytes[at] = random() % 2 ? 0xFF : 0x00; break;
         }
      }
      prints.clear();
      if (CodeBlock* block = readBlock(bytes))
      {
         accepted++;
         delete block;
      }
      else
         ASSERT_EQ(damagedLines(), 1u) << "iteration " << iteration << ": " << prints.joined();
   }
   EXPECT_GT(accepted, 0u); // some edits (e.g. in constants) leave a valid file
}

TEST_F(CodeBlockTest, FuzzMutatedSource)
{
   std::mt19937 random(4321);
   // Mostly fragments that open or close something, or join tokens, so that one insertion often
   // changes how the rest of the text is parsed.
   static const char* pieces[] = {"(", ")", "{", "}", ";", ",", ".", "=", "+", "-", "*", "/", "?", ":", "[",
                                  "]", "!", "@", " NL ", "\"", "'", "\\", "$a", "%b", "x", "1", "2.5", "if",
                                  "else", "while", "for", "do", "new", "case", "switch", "function", "return",
                                  "break", "package", "datablock", "/*", "*/", "//", "\n", "::", "++", "&&"};
   const std::vector<const char*>& corpus = scriptCorpus();
   U32 compiled = 0;
   for (U32 iteration = 0; iteration < 3000; iteration++)
   {
      std::string text = corpus[random() % corpus.size()];
      const U32 edits = 1 + random() % 3;
      for (U32 e = 0; e < edits; e++)
      {
         // The extra 1 lets an edit land after the last character, which is valid for an
         // insertion.
         const size_t at = text.empty() ? 0 : random() % (text.size() + 1);
         switch (random() % 3)
         {
         case 0: text.insert(at, pieces[random() % (sizeof(pieces) / sizeof(pieces[0]))]); break;
         case 1:
            if (!text.empty())
               text.erase(at == text.size() ? at - 1 : at, 1 + random() % 4);
            break;
         // Copies up to 15 characters from elsewhere in the text. A start equal to the size is
         // allowed and gives an empty piece.
         default: text.insert(at, text.substr(random() % (text.size() + 1), random() % 16)); break;
         }
      }
      prints.clear();
      CompiledScript script;
      if (!compileChecked(text.c_str(), script))
      {
         // A failed compile must leave no partial code behind that a caller could write or run.
         EXPECT_TRUE(script.code.empty());
         continue;
      }
      compiled++;
      CompiledScript back;
      std::string reason;
      // Whatever the compiler accepts, the reader must accept too, however odd the source. This
      // catches stack or jump checks that are stricter than the code the compiler really writes.
      EXPECT_TRUE(readBytes(writeBytes(script), back, &reason)) << text << ": " << reason;
   }
   // Guards against an empty test: if no mutated text compiled, the check on the reader would
   // never have run.
   EXPECT_GT(compiled, 0u);
}
} // namespace
