#include "console/opcodes.h"

#include "platform/platform.h"

namespace
{
struct OpcodeInfo
{
   const char* name;
   const char* operands;
   OpcodeStackEffect effect;
   ScriptFlow flow;
};

constexpr OpcodeInfo gOpcodeInfo[] = {
#define SCRIPT_OPCODE_INFO(name, operands, effect, flow) {#name, operands, parseStackEffect(effect), ScriptFlow::flow},
   SCRIPT_OPCODES(SCRIPT_OPCODE_INFO)
#undef SCRIPT_OPCODE_INFO
};

constexpr StackEffect NoEffect{};

// Rows: from; columns: to (none, integer, float, string).
const U32 gConversion[4][4] = {
   {OP_COUNT, OP_COUNT, OP_COUNT, OP_COUNT},
   {OP_INT_TO_NONE, OP_COUNT, OP_INT_TO_FLOAT, OP_INT_TO_STR},
   {OP_FLOAT_TO_NONE, OP_FLOAT_TO_INT, OP_COUNT, OP_FLOAT_TO_STR},
   {OP_STR_TO_NONE, OP_STR_TO_INT, OP_STR_TO_FLOAT, OP_COUNT},
};
} // namespace

const char* getOpcodeName(U32 opcode)
{
   return opcode < OP_COUNT ? gOpcodeInfo[opcode].name : "OP_ILLEGAL";
}

const char* getOpcodeOperands(U32 opcode)
{
   return opcode < OP_COUNT ? gOpcodeInfo[opcode].operands : "";
}

const StackEffect& getStackEffect(U32 opcode, U32 firstOperand)
{
   if (opcode >= OP_COUNT)
      return NoEffect;
   const OpcodeStackEffect& effect = gOpcodeInfo[opcode].effect;
   return firstOperand != 0 ? effect.whenSet : effect.whenZero;
}

ScriptFlow getOpcodeFlow(U32 opcode) { return opcode < OP_COUNT ? gOpcodeInfo[opcode].flow : ScriptFlow::Return; }

U32 getInstructionSize(const U32* code, U32 ip, U32 available)
{
   return available == 0 ? 0 : getInstructionSizeAs(code[ip], code, ip, available);
}

U32 getInstructionSizeAs(U32 opcode, const U32* code, U32 ip, U32 available)
{
   if (available == 0)
      return 0;
   const char* operands = getOpcodeOperands(opcode);
   U64 size = 1;
   for (const char* kind = operands; *kind; kind++)
   {
      if (*kind == '*')
      {
         // The count operand was the previous word.
         size += code[ip + size - 1];
         continue;
      }
      if (size >= available)
         return 0;
      size++;
   }
   return size <= available ? U32(size) : 0;
}

U32 getConversionOpcode(TypeReq from, TypeReq to) { return gConversion[from][to]; }
