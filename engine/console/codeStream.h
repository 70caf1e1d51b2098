// The code stream: what the code generator writes byte code through.
//
// Concepts:
// - Every syntax node emits its code once, through a CodeStream. The compile
//   driver runs the tree once, through a stream that grows its code and line
//   table as it goes and fills the constant tables on the way. A counting
//   stream (tables only, no code) serves a node whose constants must enter
//   the tables before code that is emitted earlier (a do-while's condition);
//   a writing stream over a fixed buffer reports code past its end as a fault.
// - Every instruction is checked against the opcode table (opcodes.h): the
//   number of its operands and the kind of each (an immediate word, a name,
//   a jump target). An instruction that fails is a generator fault and the
//   compile keeps nothing.
// - Name operands: a stream that fills the tables enters the name in the
//   global strings (registerName); one that writes code writes what
//   identifierHook gives.
// - Jump targets are labels: made before the jump, placed at the target. A
//   jump to a label placed later is patched when it is placed.
// - Warnings: those of the first pass (firstPassWarnings) are given once per
//   node, also where a node's code is emitted twice (a loop's condition);
//   those of the writing pass (lateWarning) follow them all, as they did
//   when the tree was run through a counting and then a writing stream.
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
   CodeStream(U32* code, U32 capacity) : mMode(Fixed), mCode(code), mCapacity(capacity) {}
   /// The one-pass stream: fills the tables, writes the code to code (its
   /// size is the code's once finish is called) and appends the line
   /// entries (pairs line, code index) to lines.
   CodeStream(std::vector<U32>& code, std::vector<U32>& lines) : mMode(Growing), mGrowing(&code), mLines(&lines)
   {
      code.clear();
   }
   CodeStream(const CodeStream&) = delete;
   CodeStream& operator=(const CodeStream&) = delete;

   /// Whether the stream writes no code (it only fills the tables).
   bool isCounting() const { return mMode == Counting; }
   /// Whether the stream enters constants and names in the tables.
   bool fillsTables() const { return mMode != Fixed; }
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

   /// Records the line entry of node at the next word (a stream that writes code).
   void lineEntry(const StmtNode* node);

   /// Whether a warning of the first pass is to be given now.
   bool firstPassWarnings() const { return fillsTables() && mRepeats == 0; }
   /// Gives a warning of the writing pass: at once from a writing stream,
   /// from the one-pass stream when it finishes; none from a counting one.
   void lateWarning(std::string text);

   /// Marks code emitted a second time for the same node while it lives.
   struct Repeat
   {
      CodeStream& stream;
      explicit Repeat(CodeStream& s) : stream(s) { stream.mRepeats++; }
      ~Repeat() { stream.mRepeats--; }
   };

   /// Checks that every jump found its label and gives the held warnings;
   /// true when the stream has no fault.
   bool finish();
   /// What went wrong; "" for nothing.
   const std::string& fault() const { return mFault; }

private:
   static constexpr U32 Unplaced = ~0u;

   enum Mode : U8
   {
      Counting,
      Fixed,
      Growing,
   };

   void put(U32 word)
   {
      if (mIp < mCapacity)
         mCode[mIp] = word;
      else if (mMode != Counting)
         putPastTheEnd(word);
      mIp++;
   }
   /// A word at mIp past the room: the growing stream makes room, a fixed one faults.
   void putPastTheEnd(U32 word);
   /// The word at index, written already (a patch).
   void patch(U32 index, U32 word);
   void faultOverflow();
   void setFault(const std::string& text);
   bool operandsFit(U32 opcode, const CodeOperand* operands, U32 count) const;

   Mode mMode = Counting;
   U32* mCode = nullptr; ///< the room for code (the growing stream's vector's data)
   U32 mCapacity = 0;
   std::vector<U32>* mGrowing = nullptr;
   std::vector<U32>* mLines = nullptr;
   std::vector<std::string> mLateWarnings; ///< the one-pass stream's, until finish
   U32 mIp = 0;
   U32 mRepeats = 0;
   std::vector<U32> mLabelAt;                   ///< by label id - 1: the placed index, or Unplaced
   std::vector<std::pair<U32, U32>> mPatches;   ///< (label id, word index) waiting for their label
   std::string mFault;
};
