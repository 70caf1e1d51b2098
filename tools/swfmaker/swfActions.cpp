// The action assembler of the description: one action a line, labels and
// jumps resolved within their block, functions assembled as their own blocks.
#include <cmath>
#include <cstdlib>
#include <map>

#include "swf/swfFormat.h"
#include "swfActions.h"
#include "swfDescription.h"

namespace swfmaker
{
namespace
{
using namespace gameswf::format;

// One row of the table below: the description's word and the single byte written for it.
struct ActionName
{
   const char* word;
   U8 code;
};

// Actions that are complete as one byte, with no length or operands. simple() searches this table
// before it looks at its own branches, so a word added here hides a branch of the same name, and
// an action that carries operands must not be listed.
const ActionName SimpleActions[] = {
   {"stop", ActionStop},
   {"play", ActionPlay},
   {"nextframe", ActionNextFrame},
   {"prevframe", ActionPrevFrame},
   {"pop", ActionPop},
   {"dup", ActionPushDuplicate},
   {"swap", ActionStackSwap},
   {"getvar", ActionGetVariable},
   {"setvar", ActionSetVariable},
   {"getmember", ActionGetMember},
   {"setmember", ActionSetMember},
   {"definelocal", ActionDefineLocal},
   {"callfunction", ActionCallFunction},
   {"callmethod", ActionCallMethod},
   {"return", ActionReturn},
   {"trace", ActionTrace},
   {"gettime", ActionGetTime},
   {"add", ActionAdd2},
   {"subtract", ActionSubtract},
   {"multiply", ActionMultiply},
   {"divide", ActionDivide},
   {"modulo", ActionModulo},
   {"less", ActionLess2},
   {"equals", ActionEquals2},
   {"not", ActionNot},
   {"and", ActionAnd},
   {"or", ActionOr},
   {"stringadd", ActionStringAdd},
};

// Writes an action that carries data: the code, a 16-bit length, then the body. The length covers
// the body alone, so a two-byte body makes a five-byte action.
void record(BitWriter& out, U8 code, const BitWriter& body)
{
   out.u8(code);
   out.u16(U32(body.bytes.size()));
   out.append(body.bytes);
}

// Appends one typed value to the body of a push. The tests run from the narrowest form to the
// widest: a quoted word is taken as text first, so "12" or "true" in quotes is never converted, 3
// becomes an integer and 2.5 a double.
void pushValue(BitWriter& body, const std::string& word, bool quoted)
{
   F64 number = 0;
   if (quoted)
   {
      body.u8(PushString);
      body.string(word);
   }
   else if (word == "true" || word == "false")
   {
      body.u8(PushBool);
      body.u8(word == "true" ? 1 : 0);
   }
   else if (word == "null")
      body.u8(PushNull);
   else if (word == "undefined")
      body.u8(PushUndefined);
   else if (toNumber(word, number) && number == std::floor(number) && std::fabs(number) < 2147483648.0)
   {
      // The magnitude is below 2^31 here, so the conversion to S32 cannot overflow. 3000000000
      // fails that test and is written as a double, and so is -2147483648.
      body.u8(PushInteger);
      body.u32(U32(S32(number)));
   }
   else if (toNumber(word, number))
   {
      body.u8(PushDouble);
      body.f64(number);
   }
   else
   {
      // A bare word is a text too.
      body.u8(PushString);
      body.string(word);
   }
}

} // namespace

// Works in two passes: the loop emits actions while noting label positions and unfilled jump
// fields, then the fixups are patched, which is what lets a jump name a label further down. The
// label map is local to the call, so a jump cannot reach into or out of a function body. Reaching
// the end of the lines also returns true; a caller that needs its terminator must check mAt.
bool ActionAssembler::block(const char* terminator, BitWriter& out)
{
   std::map<std::string, size_t> labels;
   struct Fixup
   {
      // Position in out.bytes of the two placeholder bytes. An index stays valid while the vector
      // grows, where a pointer would not.
      size_t field;
      std::string label;
      int line;
   };
   std::vector<Fixup> fixups;
   for (; mAt < mLines.size(); mAt++)
   {
      const Line& line = mLines[mAt];
      if (line.size() == 0)
         continue;
      if (terminator && line.is(0, terminator))
         break;
      const std::string& word = line[0];
      if (word == "label")
      {
         if (line.size() != 2)
            return fail(line, "label takes a name");
         // A label emits nothing; it stands for the position of whichever action comes next. If a
         // name is repeated, the last position is the one all its jumps use.
         labels[line[1]] = out.bytes.size();
         continue;
      }
      if (word == "jump" || word == "if")
      {
         if (line.size() != 2)
            return fail(line, word + " takes a label");
         out.u8(word == "jump" ? ActionJump : ActionIf);
         out.u16(2);
         // The field's position has to be taken before the placeholder is written, when the size
         // of the output is still the index of its first byte.
         fixups.push_back(Fixup{out.bytes.size(), line[1], line.number});
         out.u16(0);
         continue;
      }
      if (word == "function")
      {
         // function() leaves mAt on its endfunction line, and the loop's own increment then steps
         // past it.
         if (!function(line, out))
            return false;
         continue;
      }
      if (!simple(line, out))
         return false;
   }
   for (const Fixup& f : fixups)
   {
      auto it = labels.find(f.label);
      if (it == labels.end())
         return fail(mLines[0], "no label " + f.label + " (line " + std::to_string(f.line) + ")");
      // Jumps count from the byte after the two-byte field. For a jump at the very start of a
      // block the field is at 3, so a label just behind it gives 5 - 5 = 0, and a label at
      // position 0 gives 0 - 5 = -5, stored as FB FF.
      const S32 offset = S32(it->second) - S32(f.field + 2);
      out.bytes[f.field] = U8(offset);
      out.bytes[f.field + 1] = U8(offset >> 8);
   }
   return true;
}

bool ActionAssembler::fail(const Line& line, const std::string& reason)
{
   mError = "line " + std::to_string(line.number) + ": " + reason;
   return false;
}

// Assembles the body into its own writer first, because its size has to be written in the header
// ahead of it. The name, parameters and size form the record; the body follows outside the
// record's length.
bool ActionAssembler::function(const Line& line, BitWriter& out)
{
   if (line.size() < 2)
      return fail(line, "function takes a name");
   // Steps off the function line, which block() would otherwise meet again and recurse on without
   // end.
   mAt++;
   BitWriter body;
   if (!block("endfunction", body))
      return false;
   if (mAt >= mLines.size())
      return fail(line, "function has no endfunction");
   BitWriter header;
   header.string(line[1]);
   // Words 0 and 1 are the command and the name, so "function f a b" has 4 - 2 = 2 parameters.
   header.u16(U32(line.size() - 2));
   for (size_t i = 2; i < line.size(); i++)
      header.string(line[i]);
   header.u16(U32(body.bytes.size()));
   record(out, ActionDefineFunction, header);
   out.append(body.bytes);
   return true;
}

// Assembles one line that is neither a label, a jump nor a function. Branches with operands also
// test the word count, so a known word with the wrong arguments falls through to the final error.
bool ActionAssembler::simple(const Line& line, BitWriter& out)
{
   const std::string& word = line[0];
   for (const ActionName& a : SimpleActions)
      if (word == a.word)
      {
         out.u8(a.code);
         return true;
      }
   BitWriter body;
   if (word == "goto" && line.size() == 2)
   {
      body.u16(U32(std::atoi(line[1].c_str())));
      record(out, ActionGotoFrame, body);
   }
   else if (word == "gotolabel" && line.size() == 2)
   {
      body.string(line[1]);
      record(out, ActionGoToLabel, body);
   }
   else if (word == "push" && line.size() >= 2)
   {
      for (size_t i = 1; i < line.size(); i++)
         pushValue(body, line[i], line.quoted[i]);
      record(out, ActionPush, body);
   }
   else if (word == "set" && line.size() == 3)
   {
      // The name is passed as quoted so that a variable called 12 or true is still pushed as text.
      // Name and value share one push, name first, as setting a variable takes the value from the
      // top of the stack.
      pushValue(body, line[1], true);
      pushValue(body, line[2], line.quoted[2]);
      record(out, ActionPush, body);
      out.u8(ActionSetVariable);
   }
   else if (word == "constants" && line.size() >= 2)
   {
      body.u16(U32(line.size() - 1));
      for (size_t i = 1; i < line.size(); i++)
         body.string(line[i]);
      record(out, ActionConstantPool, body);
   }
   else if (word == "fscommand" && (line.size() == 2 || line.size() == 3))
   {
      body.string(FSCommandPrefix + line[1]);
      body.string(line.size() == 3 ? line[2] : "");
      record(out, ActionGetURL, body);
   }
   else if (word == "mouse" && line.size() == 2 && (line[1] == "hide" || line[1] == "show"))
   {
      // The stack is built from the bottom up: argument count 0, the object, the method name. The
      // name needs a second push because the lookup in between must first replace "Mouse" with the
      // object. The final pop drops the call's result, which would otherwise stay on the stack.
      pushValue(body, "0", false);
      pushValue(body, "Mouse", true);
      record(out, ActionPush, body);
      out.u8(ActionGetVariable);
      BitWriter method;
      pushValue(method, line[1], true);
      record(out, ActionPush, method);
      out.u8(ActionCallMethod);
      out.u8(ActionPop);
   }
   else if (word == "raw" && line.size() >= 2)
   {
      for (size_t i = 1; i < line.size(); i++)
         out.u8(U32(std::strtoul(line[i].c_str(), nullptr, 16)));
   }
   else
      return fail(line, "unknown action \"" + word + "\" or wrong arguments");
   return true;
}

bool assembleActions(const std::vector<std::string>& text, std::vector<U8>& out, std::string& error)
{
   std::vector<Line> lines;
   for (size_t i = 0; i < text.size(); i++)
   {
      Line line;
      if (!splitLine(text[i], int(i + 1), line, error))
         return false;
      lines.push_back(std::move(line));
   }
   size_t at = 0;
   BitWriter body;
   // The assembler keeps references to all three arguments, so they must outlive it. With no
   // terminator every line belongs to the block.
   ActionAssembler assembler(lines, at, error);
   if (!assembler.block(nullptr, body))
      return false;
   body.u8(ActionEnd);
   out = body.bytes;
   return true;
}
} // namespace swfmaker
