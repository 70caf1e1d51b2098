// The code stream: what the code generator writes byte code through.
//
// Concepts:
// - Every syntax node emits its code once, through a CodeStream. The compile
//   driver runs the tree through two streams: a counting one, which sizes
//   the code and the line table and fills the constant tables, and a writing
//   one over exactly the counted words. Both passes run the same emit code,
//   so they agree on every size; the writing stream still stops at the
//   counted size and reports it as a fault.
// - Every instruction is checked against the opcode table (opcodes.h): the
//   number of its operands and the kind of each (an immediate word, a name,
//   a jump target). An instruction that fails is a generator fault and the
//   compile keeps nothing.
// - Name operands: the counting pass enters the name in the global strings
//   (registerName); the writing pass writes what identifierHook gives.
// - Jump targets are labels: made before the jump, placed at the target. A
//   jump to a label placed later is patched when it is placed.
// - Warnings of the counting pass (firstPassWarnings) are given once per
//   node, also where a node's code is emitted twice (a loop's condition).
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "console/opcodes.h"
#include "core/stringTable.h"

struct StmtNode;

/// A jump target; a default label is none (e.g. no loop to break out of).
struct CodeLabel
{
   U32 id = 0;
   bool isSet() const { return id != 0; }
};

/// One operand word of an instruction.
struct CodeOperand
{
   enum Kind : U8
   {
      Word,   ///< an immediate, string offset or float index (I, S, F)
      Name,   ///< an interned name (N)
      Target, ///< a jump target (J)
   };

   Kind kind;
   U32 word = 0;
   StringTableEntry name = nullptr;
   CodeLabel label;

   CodeOperand(U32 value) : kind(Word), word(value) {}
   CodeOperand(CodeLabel target) : kind(Target), label(target) {}
   static CodeOperand ofName(StringTableEntry name);

private:
   CodeOperand(Kind k) : kind(k) {}
};

class CodeStream
{
public:
   /// A counting stream.
   CodeStream() = default;
   /// A writing stream over capacity words at code.
   CodeStream(U32* code, U32 capacity) : mCode(code), mCapacity(capacity) {}
   CodeStream(const CodeStream&) = delete;
   CodeStream& operator=(const CodeStream&) = delete;

   bool isCounting() const { return mCode == nullptr; }
   /// Index of the next word.
   U32 ip() const { return mIp; }

   /// Appends one instruction, checked against the opcode table.
   void emit(U32 opcode, std::initializer_list<CodeOperand> operands = {});
   void emit(U32 opcode, const CodeOperand* operands, U32 count);
   /// The conversion word from one result kind to another, when they differ.
   void emitConversion(TypeReq from, TypeReq to);

   CodeLabel newLabel();
   /// The label's target is the next word.
   void place(CodeLabel label);

   /// Counts, or writes, the line entry of node at the next word.
   void lineEntry(const StmtNode* node);

   /// Whether a warning of the counting pass is to be given now.
   bool firstPassWarnings() const { return isCounting() && mRepeats == 0; }
   /// Whether a warning of the writing pass is to be given now.
   bool secondPassWarnings() const { return !isCounting(); }

   /// Marks code emitted a second time for the same node while it lives.
   struct Repeat
   {
      CodeStream& stream;
      explicit Repeat(CodeStream& s) : stream(s) { stream.mRepeats++; }
      ~Repeat() { stream.mRepeats--; }
   };

   /// Checks that every jump found its label; true when the stream has no fault.
   bool finish();
   /// What went wrong; "" for nothing.
   const std::string& fault() const { return mFault; }

private:
   static constexpr U32 Unplaced = ~0u;

   void put(U32 word)
   {
      if (!isCounting())
      {
         if (mIp < mCapacity)
            mCode[mIp] = word;
         else
            faultOverflow();
      }
      mIp++;
   }
   void faultOverflow();
   void setFault(const std::string& text);
   bool operandsFit(U32 opcode, const CodeOperand* operands, U32 count) const;

   U32* mCode = nullptr;
   U32 mCapacity = 0;
   U32 mIp = 0;
   U32 mRepeats = 0;
   std::vector<U32> mLabelAt;                   ///< by label id - 1: the placed index, or Unplaced
   std::vector<std::pair<U32, U32>> mPatches;   ///< (label id, word index) waiting for their label
   std::string mFault;
};
