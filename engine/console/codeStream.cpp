/*
 * Appends checked instructions to a word array and settles the jumps between them. emit compares
 * the operands with the opcode table, then passes the opcode and one word per operand to put,
 * which advances mIp in every mode, so counting and writing streams agree on indexes. newLabel,
 * emit and place resolve jump targets together, forward ones through mPatches. A fault does not
 * stop emission: mFault keeps it until finish, whose result decides whether the code may be used.
 */
#include "console/codeStream.h"

#include "console/ast.h"
#include "console/compiler.h"
#include "console/console.h"

CodeOperand CodeOperand::ofName(StringTableEntry name)
{
   CodeOperand operand(Name);
   operand.name = name;
   return operand;
}

void CodeStream::emit(U32 opcode, std::initializer_list<CodeOperand> operands)
{
   emit(opcode, operands.begin(), U32(operands.size()));
}

void CodeStream::emit(U32 opcode, const CodeOperand* operands, U32 count)
{
   if (!operandsFit(opcode, operands, count))
      setFault(std::string(getOpcodeName(opcode)) + " given operands its layout \"" + getOpcodeOperands(opcode) +
               "\" does not take");
   put(opcode);
   for (const CodeOperand* operand = operands; operand != operands + count; operand++)
   {
      switch (operand->kind)
      {
      case CodeOperand::Word: put(operand->word); break;
      case CodeOperand::Name:
         if (fillsTables())
            Compiler::registerName(operand->name);
         // put has not advanced mIp yet, so the hook receives the index this name's own word will
         // occupy.
         put(isCounting() ? 0 : Compiler::identifierHook(operand->name, mIp));
         break;
      case CodeOperand::Target:
      {
         // Ids start at 1, hence the - 1. An unset label (id 0) also becomes a patch; place never
         // matches it, so finish reports a fault.
         const U32 at = operand->label.isSet() ? mLabelAt[operand->label.id - 1] : Unplaced;
         if (at == Unplaced)
            mPatches.emplace_back(operand->label.id, mIp);
         put(at == Unplaced ? 0 : at);
         break;
      }
      }
   }
}

bool CodeStream::operandsFit(U32 opcode, const CodeOperand* operands, U32 count) const
{
   if (opcode > OP_LAST_IN_FILE)
      return false;
   U32 used = 0;
   for (const char* letter = getOpcodeOperands(opcode); *letter; letter++)
   {
      // used never exceeds count here, so count - used cannot wrap: with 5 operands and used at 2,
      // operands[1] must hold 3.
      if (*letter == '*')
      {
         // The previous (count) operand says how many names follow.
         if (used == 0 || count - used != operands[used - 1].word)
            return false;
         for (; used < count; used++)
            if (operands[used].kind != CodeOperand::Name)
               return false;
         continue;
      }
      if (used == count)
         return false;
      const CodeOperand::Kind expected = *letter == 'N'   ? CodeOperand::Name
                                         : *letter == 'J' ? CodeOperand::Target
                                                          : CodeOperand::Word;
      if (operands[used++].kind != expected)
         return false;
   }
   return used == count;
}

void CodeStream::emitConversion(TypeReq from, TypeReq to)
{
   const U32 opcode = getConversionOpcode(from, to);
   if (opcode != OP_COUNT)
      emit(opcode);
}

CodeLabel CodeStream::newLabel()
{
   mLabelAt.push_back(Unplaced);
   return CodeLabel{U32(mLabelAt.size())};
}

void CodeStream::place(CodeLabel label)
{
   mLabelAt[label.id - 1] = mIp;
   for (size_t i = 0; i < mPatches.size();)
   {
      if (mPatches[i].first != label.id)
      {
         i++;
         continue;
      }
      patch(mPatches[i].second, mIp);
      // The last patch fills the gap, so i stays put to examine it next; patch order carries no
      // meaning.
      mPatches[i] = mPatches.back();
      mPatches.pop_back();
   }
}

void CodeStream::patch(U32 index, U32 word)
{
   // A counting stream has capacity 0, so its patches are dropped here.
   if (index < mCapacity)
      mCode[index] = word;
}

void CodeStream::putPastTheEnd(U32 word)
{
   if (mMode != Growing)
   {
      faultOverflow();
      return;
   }
   // mIp equals the old capacity here, so one step (0 to 256, then 512) makes room. resize may
   // move the words, so mCode is fetched again.
   mGrowing->resize(mGrowing->size() < 256 ? 256 : mGrowing->size() * 2);
   mCode = mGrowing->data();
   mCapacity = U32(mGrowing->size());
   mCode[mIp] = word;
}

void CodeStream::lineEntry(const StmtNode* node)
{
   if (mLines)
   {
      mLines->push_back(U32(node->lineNumber));
      mLines->push_back(mIp);
   }
}

void CodeStream::lateWarning(std::string text)
{
   if (mMode == Growing)
      mLateWarnings.push_back(std::move(text));
   else if (mMode == Fixed)
      Con::warnf(ConsoleTypeGeneral, "%s", text.c_str());
}

bool CodeStream::finish()
{
   // Trims the spare room, but mCapacity keeps the larger figure, so nothing may be emitted or
   // placed afterwards.
   if (mMode == Growing)
      mGrowing->resize(mIp);
   if (!mPatches.empty())
      setFault("a jump to a label that was never placed");
   for (const std::string& text : mLateWarnings)
      Con::warnf(ConsoleTypeGeneral, "%s", text.c_str());
   mLateWarnings.clear();
   return mFault.empty();
}

void CodeStream::faultOverflow() { setFault("more code than the counting pass gave"); }

void CodeStream::setFault(const std::string& text)
{
   // Later faults never replace the first.
   if (mFault.empty())
      mFault = text;
}
