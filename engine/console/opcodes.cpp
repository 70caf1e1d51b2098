#include "console/opcodes.h"

namespace
{
// Rows: from; columns: to (none, integer, float, string).
const U32 gConversion[4][4] = {
   {OP_COUNT, OP_COUNT, OP_COUNT, OP_COUNT},
   {OP_INT_TO_NONE, OP_COUNT, OP_INT_TO_FLOAT, OP_INT_TO_STR},
   {OP_FLOAT_TO_NONE, OP_FLOAT_TO_INT, OP_COUNT, OP_FLOAT_TO_STR},
   {OP_STR_TO_NONE, OP_STR_TO_INT, OP_STR_TO_FLOAT, OP_COUNT},
};
} // namespace

U32 getConversionOpcode(TypeReq from, TypeReq to) { return gConversion[from][to]; }
