#include "console/codeBlock.h"

#include <bit>
#include <type_traits>
#include <vector>

#include "console/ast.h"
#include "console/codePaths.h"
#include "console/codeStream.h"
#include "console/compiler.h"
#include "console/console.h"
#include "console/opcodes.h"
#include "console/scriptSyntax.h"
#include "core/boundedReader.h"
#include "core/fileStream.h"
#include "core/stringTable.h"
#include "platform/platform.h"

using namespace Compiler;

namespace
{
/// Code words up to this value take one byte in a compiled file.
constexpr U32 LargestShortWord = 254;
constexpr U8 LongWordMarker = 0xFF;
/// Bytes a tagged string may have rewritten at its offset (byte 1 and a decimal id).
constexpr U32 TaggedStringRoom = 7;

struct GeneratedCode
{
   std::vector<U32> code;
   std::vector<U32> lineTable;
   bool generatorFault = false;
};

/// The unit's statements and the closing OP_RETURN through one stream.
void emitUnit(CodeStream& stream)
{
   for (StmtNode* stmt = statementList; stmt; stmt = stmt->next)
      stmt->emitStmt(stream, LoopTargets{});
   stream.emit(OP_RETURN);
}

/// Code generation over the statement list, in one pass that fills the
/// tables (they must have been reset) and writes the code and line table.
void generateCode(GeneratedCode& out)
{
   out.code.clear();
   out.lineTable.clear();
   CodeStream stream(out.code, out.lineTable);
   emitUnit(stream);
   if (!stream.finish())
   {
      out.generatorFault = true;
      Con::errorf("CodeBlock::compile - the code generator broke its own rules: %s.", stream.fault().c_str());
   }
}

/// Generates the parsed unit's code into out, with the tables it filled
/// (the fix-ups are the caller's). Returns whether the generator broke its
/// own rules (an instruction failed its check, a jump found no label).
bool generateUnit(CompiledScript& out)
{
   resetCompilerTables();
   GeneratedCode generated;
   generateCode(generated);
   out.globalStrings = globalStrings.build();
   out.functionStrings = functionStrings.build();
   out.globalFloats = globalFloats.entries;
   out.functionFloats = functionFloats.entries;
   out.code = std::move(generated.code);
   out.lineTable = std::move(generated.lineTable);
   out.fixups.clear();
   return generated.generatorFault;
}

/// Runs the checks a ".dso" reader makes on generated code. False (reported)
/// when it fails them: a fault of the code generator, and such code must never run.
bool checkGenerated(const CompiledScript& out)
{
   char reason[256];
   if (out.validate(reason, sizeof(reason)))
      return true;
   Con::errorf("CodeBlock::compile - the generated code fails its own check (%s); nothing is kept.", reason);
   return false;
}

// ---- bounded reading of a compiled file ----

/// One code word: a byte, or the long-word marker and a u32.
bool readCodeWord(BoundedReader& in, U32& value)
{
   U8 first;
   if (!in.readU8(first))
      return false;
   if (first != LongWordMarker)
   {
      value = first;
      return true;
   }
   return in.readU32(value);
}

/// Every code word of code, in one pass over the bytes left; a word cut
/// short is read again by readCodeWord, which reports it as ever.
bool readCodeWords(BoundedReader& in, std::vector<U32>& code)
{
   const size_t start = in.position();
   const size_t available = in.remaining();
   const U8* const bytes = available ? in.take(available) : nullptr;
   size_t at = 0;
   for (size_t i = 0; i < code.size(); i++)
   {
      if (at < available && bytes[at] != LongWordMarker)
      {
         code[i] = bytes[at++];
         continue;
      }
      if (at + 5 > available)
      {
         in.seek(start + at);
         for (; i < code.size(); i++)
            if (!readCodeWord(in, code[i]))
               return false;
         return true;
      }
      code[i] = U32(bytes[at + 1]) | U32(bytes[at + 2]) << 8 | U32(bytes[at + 3]) << 16 | U32(bytes[at + 4]) << 24;
      at += 5;
   }
   return in.seek(start + at);
}

/// The tables, code, line table and fix-ups of a compiled file, in file
/// order; false with the reason in the reader.
bool readCompiledParts(BoundedReader& in, CompiledScript& out)
{
   for (std::vector<U8>* table : {&out.globalStrings, &out.functionStrings})
   {
      U32 size;
      if (!in.readCount(size, 1, "string table byte") || !in.readBytes(size, *table))
         return false;
   }
   for (std::vector<F64>* table : {&out.globalFloats, &out.functionFloats})
   {
      U32 count;
      if (!in.readCount(count, 8, "float table entry"))
         return false;
      table->resize(count);
      for (F64& value : *table)
         in.readF64(value);
   }
   U32 codeWords, pairCount;
   // Each code word takes at least one byte, each line pair eight.
   if (!in.readU32(codeWords) || !in.readU32(pairCount) || !in.checkCount(codeWords, 1, "code word") ||
       !in.checkCount(pairCount, 8, "line pair"))
      return false;
   out.code.resize(codeWords);
   if (!readCodeWords(in, out.code))
      return false;
   out.lineTable.resize(size_t(pairCount) * 2);
   for (U32& word : out.lineTable)
      in.readU32(word);
   U32 fixupCount;
   if (!in.readCount(fixupCount, 8, "identifier fix-up"))
      return false;
   out.fixups.resize(fixupCount);
   for (CompiledScript::Fixup& fixup : out.fixups)
   {
      U32 count;
      if (!in.readU32(fixup.offset) || !in.readCount(count, 4, "fix-up index"))
         return false;
      fixup.indexes.resize(count);
      for (U32& index : fixup.indexes)
         in.readU32(index);
   }
   if (!in.atEnd())
      return in.fail("%zu unexpected bytes after the identifier fix-ups", in.remaining());
   return in.ok();
}

bool fail(char* reason, U32 reasonSize, const char* format, ...) PRINTF_FORMAT(3, 4);

bool fail(char* reason, U32 reasonSize, const char* format, ...)
{
   va_list args;
   va_start(args, format);
   dVsprintf(reason, reasonSize, format, args);
   va_end(args);
   return false;
}

/// The bytes of a compiled file, gathered in memory so the file is written
/// in one call rather than one stream call per code word.
class FileBytes
{
public:
   template <typename T> void put(T value)
   {
      static_assert(std::is_arithmetic_v<T>, "plain numbers only");
      const size_t at = mBytes.size();
      mBytes.resize(at + sizeof(T));
      dMemcpy(mBytes.data() + at, &value, sizeof(T));
   }
   void put(const std::vector<U8>& bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }
   void putCodeWord(U32 word)
   {
      if (word <= LargestShortWord)
         mBytes.push_back(U8(word));
      else
      {
         mBytes.push_back(LongWordMarker);
         put(word);
      }
   }
   void reserve(size_t size) { mBytes.reserve(size); }
   bool writeTo(Stream& stream) const { return stream.write(U32(mBytes.size()), mBytes.data()); }

private:
   std::vector<U8> mBytes;
};

/// A copy of a table with a terminator behind it (so every offset inside
/// finds one); none for an empty table.
char* copyStringTable(const std::vector<U8>& table)
{
   if (table.empty())
      return nullptr;
   char* copy = new char[table.size() + 1];
   dMemcpy(copy, table.data(), table.size());
   copy[table.size()] = 0;
   return copy;
}

F64* copyFloatTable(const std::vector<F64>& table)
{
   if (table.empty())
      return nullptr;
   F64* copy = new F64[table.size()];
   dMemcpy(copy, table.data(), table.size() * sizeof(F64));
   return copy;
}
} // namespace

// ---- CompiledScript ----

bool CompiledScript::compile(const char* fileName, const char* script, bool* generatorFault)
{
   identifierHook = fixupIdentifier;
   if (generatorFault)
      *generatorFault = false;
   if (!parseUnit(fileName, script))
      return false;
   const bool fault = generateUnit(*this);
   for (auto name = nameFixups.names.rbegin(); name != nameFixups.names.rend(); ++name)
      fixups.push_back(Fixup{name->offset, name->indexes});
   compilerFreeAll();
   statementList = nullptr;
   const bool sound = !fault && checkGenerated(*this);
   if (generatorFault)
      *generatorFault = !sound;
   return sound;
}

bool CompiledScript::write(Stream& stream) const
{
   FileBytes out;
   // A code word takes at most five bytes.
   out.reserve(64 + globalStrings.size() + functionStrings.size() +
               8 * (globalFloats.size() + functionFloats.size()) + 5 * code.size() + 4 * lineTable.size());
   out.put(Version);
   for (const std::vector<U8>* table : {&globalStrings, &functionStrings})
   {
      out.put(U32(table->size()));
      out.put(*table);
   }
   for (const std::vector<F64>* table : {&globalFloats, &functionFloats})
   {
      out.put(U32(table->size()));
      for (F64 value : *table)
         out.put(value);
   }
   out.put(U32(code.size()));
   out.put(U32(lineTable.size() / 2));
   for (U32 word : code)
      out.putCodeWord(word);
   for (U32 word : lineTable)
      out.put(word);
   out.put(U32(fixups.size()));
   for (const Fixup& fixup : fixups)
   {
      out.put(fixup.offset);
      out.put(U32(fixup.indexes.size()));
      for (U32 index : fixup.indexes)
         out.put(index);
   }
   return out.writeTo(stream);
}

bool CompiledScript::read(Stream& stream, char* reason, U32 reasonSize)
{
   std::vector<U8> bytes;
   if (!readStreamRest(stream, bytes))
      return fail(reason, reasonSize, "the stream cannot be read");
   BoundedReader in(bytes);
   if (!readCompiledParts(in, *this))
      return fail(reason, reasonSize, "%s", in.reason());
   return validate(reason, reasonSize);
}

bool CompiledScript::validate(char* reason, U32 reasonSize, bool namesAreFixups) const
{
   const U32 size = U32(code.size());
   if (size == 0)
      return fail(reason, reasonSize, "no code");

   // Walk the instructions: every opcode known, every operand inside the code
   // and its tables. Function bodies use the function tables, so a jump must
   // stay in the region (top level, or one body) it starts in.
   constexpr U32 NotAnInstruction = U32_MAX;
   std::vector<U32> regionOf(size, NotAnInstruction); ///< per instruction start: 0 top level, else body start
   std::vector<U8> isName(size, 0);
   struct Jump
   {
      U32 target;
      U32 region;
   };
   std::vector<Jump> jumps;
   std::vector<U8> isJoin(size, 0); ///< per code index: whether an operand jumps there
   const auto noteName = [&](U32 word) {
      if (namesAreFixups && code[word] != 0)
         return fail(reason, reasonSize, "name operand at %u is not a fix-up slot", word);
      isName[word] = 1;
      return true;
   };
   // The operand words of the instruction at ip a fault could hide in (one bit per word of each kind).
   const auto checkOperands = [&](U32 ip, U32 length, const OpcodeInfo& info, U32 stringsSize, U32 floatCount) {
      const U32 operands = ip + 1;
      for (U32 m = info.nameWords; m; m &= m - 1)
         if (!noteName(operands + U32(std::countr_zero(m))))
            return false;
      for (U32 word = operands + info.fixedOperands; info.counted && word < ip + length; word++)
         if (!noteName(word))
            return false;
      for (U32 m = info.jumpWords; m; m &= m - 1)
      {
         const U32 word = operands + U32(std::countr_zero(m));
         if (code[word] >= size)
            return fail(reason, reasonSize, "jump target %u at %u outside the code", code[word], word);
         isJoin[code[word]] = 1;
         jumps.push_back(Jump{code[word], regionOf[ip]});
      }
      for (U32 m = info.stringWords; m; m &= m - 1)
      {
         const U32 word = operands + U32(std::countr_zero(m));
         const U32 value = code[word];
         if (value >= stringsSize || (code[ip] == OP_TAG_TO_STR && U64(value) + TaggedStringRoom > stringsSize))
            return fail(reason, reasonSize, "string offset %u at %u outside its table", value, word);
      }
      for (U32 m = info.floatWords; m; m &= m - 1)
      {
         const U32 word = operands + U32(std::countr_zero(m));
         if (code[word] >= floatCount)
            return fail(reason, reasonSize, "float index %u at %u outside its table", code[word], word);
      }
      return true;
   };
   U32 functionStart = 0, functionEnd = 0;
   U32 lastStart = 0;
   for (U32 ip = 0; ip < size;)
   {
      const U32 opcode = code[ip];
      if (opcode > OP_LAST_IN_FILE)
         return fail(reason, reasonSize, "unknown opcode %u at %u", opcode, ip);
      const U32 length = getInstructionSize(code.data(), ip, size - ip);
      if (length == 0)
         return fail(reason, reasonSize, "instruction at %u runs past the end of the code", ip);
      const bool inFunction = ip < functionEnd;
      regionOf[ip] = inFunction ? functionStart : 0;
      lastStart = ip;
      const U32 stringsSize = U32(inFunction ? functionStrings.size() : globalStrings.size());
      const U32 floatCount = U32(inFunction ? functionFloats.size() : globalFloats.size());

      const OpcodeInfo& info = OpcodeTable[opcode];
      if (info.checked && !checkOperands(ip, length, info, stringsSize, floatCount))
         return false;

      if (opcode == OP_DECLARE_FUNCTION)
      {
         const U32 end = code[ip + 5];
         if (inFunction || end <= ip + length)
            return fail(reason, reasonSize, "function declaration at %u is malformed", ip);
         functionStart = ip + length;
         functionEnd = end;
      }
      if (opcode == OP_CALL_RESOLVE || opcode == OP_CALL)
      {
         const U32 callType = code[ip + 3];
         if ((opcode == OP_CALL_RESOLVE) != (callType == 0) || callType > 2)
            return fail(reason, reasonSize, "call at %u has call type %u", ip, callType);
      }
      ip += length;
   }
   if (code[lastStart] != OP_RETURN)
      return fail(reason, reasonSize, "code does not end with a return");
   for (const Jump& jump : jumps)
   {
      if (regionOf[jump.target] == NotAnInstruction)
         return fail(reason, reasonSize, "jump target %u is inside an instruction", jump.target);
      if (regionOf[jump.target] != jump.region)
         return fail(reason, reasonSize, "jump to %u leaves its function body or enters one", jump.target);
   }

   for (size_t i = 0; i + 1 < lineTable.size(); i += 2)
      if (lineTable[i + 1] >= size || regionOf[lineTable[i + 1]] == NotAnInstruction)
         return fail(reason, reasonSize, "line entry %u points to %u, not an instruction", U32(i / 2),
                     lineTable[i + 1]);
   for (const Fixup& fixup : fixups)
      for (U32 index : fixup.indexes)
         if (index >= size || !isName[index])
            return fail(reason, reasonSize, "identifier fix-up for %u is not a name operand", index);
   return checkCodePaths(code.data(), size, isJoin.data(), reason, reasonSize);
}

// ---- CodeBlock ----

CodeBlock* CodeBlock::smCodeBlockList = nullptr;
CodeBlock* CodeBlock::smCurrentCodeBlock = nullptr;

CodeBlock::CodeBlock() : modPath(StringTable::EmptyString) {}

CodeBlock::~CodeBlock()
{
   if (name)
      removeFromCodeList();
   delete[] globalStrings;
   delete[] functionStrings;
   delete[] globalFloats;
   delete[] functionFloats;
   delete[] code;
}

void CodeBlock::releaseLastReference()
{
   if (refCount > 0)
      refCount--;
   if (refCount == 0)
      delete this;
}

CodeBlock* CodeBlock::find(StringTableEntry blockName)
{
   for (CodeBlock* block = smCodeBlockList; block; block = block->nextFile)
      if (block->name == blockName)
         return block;
   return nullptr;
}

void CodeBlock::addToCodeList()
{
   if (CodeBlock* older = find(name))
      older->removeFromCodeList();
   nextFile = smCodeBlockList;
   smCodeBlockList = this;
}

void CodeBlock::removeFromCodeList()
{
   for (CodeBlock** link = &smCodeBlockList; *link; link = &(*link)->nextFile)
      if (*link == this)
      {
         *link = nextFile;
         nextFile = nullptr;
         return;
      }
}

const char* CodeBlock::getCurrentCodeBlockName()
{
   return smCurrentCodeBlock ? smCurrentCodeBlock->name : nullptr;
}

void CodeBlock::install(const CompiledScript& script, bool useFixups)
{
   globalStrings = copyStringTable(script.globalStrings);
   functionStrings = copyStringTable(script.functionStrings);
   globalFloats = copyFloatTable(script.globalFloats);
   functionFloats = copyFloatTable(script.functionFloats);
   codeSize = U32(script.code.size());
   lineBreakPairCount = U32(script.lineTable.size() / 2);
   code = new U32[codeSize + lineBreakPairCount * 2];
   dMemcpy(code, script.code.data(), codeSize * sizeof(U32));
   if (lineBreakPairCount)
      dMemcpy(code + codeSize, script.lineTable.data(), lineBreakPairCount * 2 * sizeof(U32));
   lineBreakPairs = code + codeSize;

   if (useFixups)
   {
      const U32 tableSize = U32(script.globalStrings.size());
      for (const CompiledScript::Fixup& fixup : script.fixups)
      {
         const char* text = fixup.offset < tableSize ? globalStrings + fixup.offset : "";
         const U32 word = identToWord(StringTable::insert(text, false));
         for (U32 index : fixup.indexes)
            code[index] = word;
      }
   }
   if (lineBreakPairCount)
      repackLineTable();
}

bool CodeBlock::read(StringTableEntry fileName, Stream& stream)
{
   CompiledScript script;
   char reason[256];
   if (!script.read(stream, reason, sizeof(reason)))
   {
      reportDamaged("Compiled script", fileName, reason, ConsoleTypeScript);
      return false;
   }
   adopt(fileName, script);
   return true;
}

void CodeBlock::adopt(StringTableEntry fileName, const CompiledScript& script)
{
   name = fileName;
   if (const char* slash = fileName ? dStrchr(fileName, '/') : nullptr)
   {
      const U32 length = U32(slash - fileName) < 511 ? U32(slash - fileName) : 511;
      modPath = StringTable::insertN(fileName, length, false);
   }
   install(script, true);
   if (name)
      addToCodeList();
}

bool CodeBlock::readFile(StringTableEntry fileName, Stream& stream)
{
   U32 version = 0;
   if (!stream.read(&version) || version != CompiledScript::Version)
   {
      char reason[64];
      dSprintf(reason, sizeof(reason), "it has version %u, not %u", version, CompiledScript::Version);
      reportDamaged("Compiled script", fileName, reason, ConsoleTypeScript);
      return false;
   }
   return read(fileName, stream);
}

namespace
{
/// Writes a compiled script to codeFileName; false (reported) when it cannot.
bool writeCompiledFile(const CompiledScript& compiled, const char* codeFileName)
{
   FileStream stream;
   const bool written = stream.open(codeFileName, File::FileWrite) && compiled.write(stream);
   stream.close();
   if (!written)
      Con::errorf("CodeBlock::compile - could not write %s", codeFileName);
   return written;
}
} // namespace

bool CodeBlock::compile(const char* codeFileName, const char* fileName, const char* script, bool* generatorFault)
{
   CompiledScript compiled;
   return compiled.compile(fileName, script, generatorFault) && writeCompiledFile(compiled, codeFileName);
}

CodeBlock* CodeBlock::compileToFileAndLoad(const char* codeFileName, StringTableEntry fileName, const char* script)
{
   CompiledScript compiled;
   if (!compiled.compile(fileName, script) || !writeCompiledFile(compiled, codeFileName))
      return nullptr;
   // The script just written is what reading the file back would give, and
   // it passed the reader's checks when it was generated.
   CodeBlock* block = new CodeBlock;
   block->adopt(fileName, compiled);
   return block;
}

const char* CodeBlock::compileExec(StringTableEntry fileName, const char* script, bool noCalls, S32 setFrame)
{
   identifierHook = directIdentifier;
   name = fileName;
   if (name)
      addToCodeList();
   // A script with a syntax error compiles to nothing at all: never run half of it.
   if (!parseUnit(fileName, script) || !statementList)
   {
      identifierHook = fixupIdentifier;
      delete this;
      return "";
   }
   CompiledScript compiled;
   const bool generatorFault = generateUnit(compiled);
   compilerFreeAll();
   statementList = nullptr;
   identifierHook = fixupIdentifier;
   // Code generated here and now runs without the reader's checks: they
   // guard against files from outside, and the generator's own faults show
   // in its operand checks (above), in CompiledScript::compile
   // (which keeps the check for what it writes) and in the fuzz targets.
   if (generatorFault)
   {
      delete this;
      return "";
   }
   install(compiled, false);
   return execute(0, fileName, nullptr, 0, nullptr, noCalls, nullptr, setFrame);
}

const char* CodeBlock::compileAndRun(StringTableEntry fileName, const char* script, bool noCalls, S32 setFrame)
{
   CodeBlock* block = new CodeBlock;
   return block->compileExec(fileName, script, noCalls, setFrame);
}

void CodeBlock::repackLineTable()
{
   for (U32 i = 0; i < lineBreakPairCount; i++)
   {
      U32* pair = lineBreakPairs + i * 2;
      const U32 index = pair[1];
      const U32 opcode = index < codeSize ? code[index] & 0xFF : OP_ILLEGAL;
      pair[0] = pair[0] << 8 | opcode;
   }
}

const char* CodeBlock::getFileLine(U32 ip)
{
   static char buffer[256];
   U32 line = 0;
   // Instructions after the last pair belong to the last statement, so they
   // take its line rather than 0; only positions outside the code give 0.
   if (lineBreakPairCount > 0 && ip >= lineBreakPairs[1] && ip < codeSize)
   {
      // The last pair whose code index is at or before ip.
      U32 low = 0, high = lineBreakPairCount - 1;
      while (low < high)
      {
         const U32 mid = (low + high + 1) / 2;
         if (lineBreakPairs[mid * 2 + 1] <= ip)
            low = mid;
         else
            high = mid - 1;
      }
      line = lineBreakPairs[low * 2] >> 8;
   }
   dSprintf(buffer, sizeof(buffer), "%s (%d)", name ? name : "<input>", S32(line));
   return buffer;
}

void CodeBlock::findBreakLine(U32 ip, U32& line, U32& instruction)
{
   line = 0;
   instruction = OP_ILLEGAL;
   if (lineBreakPairCount == 0)
      return;
   U32 low = 0, high = lineBreakPairCount;
   while (low < high)
   {
      const U32 mid = (low + high) / 2;
      if (lineBreakPairs[mid * 2 + 1] < ip)
         low = mid + 1;
      else
         high = mid;
   }
   if (low < lineBreakPairCount && lineBreakPairs[low * 2 + 1] == ip)
   {
      line = lineBreakPairs[low * 2] >> 8;
      instruction = lineBreakPairs[low * 2] & 0xFF;
   }
}
