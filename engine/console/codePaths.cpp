#include "console/codePaths.h"

#include <cstdarg>
#include <vector>

#include "console/interpreter.h"
#include "console/opcodes.h"
#include "platform/platform.h"

namespace
{
/// The stacks of one execution at an instruction, relative to its start.
struct PathState
{
   U32 ints = 0;
   U32 floats = 0;
   U32 strings = 0;                ///< pending string entries
   std::vector<U32> frames;        ///< per open argument frame: the string entries before it
   std::vector<U32> constructions; ///< per object under construction: its fail target

   bool operator==(const PathState&) const = default;
};

class PathWalk
{
public:
   PathWalk(const U32* code, U32 size, char* reason, U32 reasonSize)
      : mCode(code), mSize(size), mReason(reason), mReasonSize(reasonSize), mStateOf(size, Unseen)
   {
   }

   /// Walks the top-level code, then every function body it declares.
   bool run()
   {
      mBodies.clear();
      if (!walk(0, mSize))
         return false;
      for (size_t i = 0; i < mBodies.size(); i++)
         if (!walk(mBodies[i].start, mBodies[i].end))
            return false;
      return true;
   }

private:
   static constexpr U32 Unseen = U32_MAX;

   struct Body
   {
      U32 start, end;
   };

   const U32* mCode;
   U32 mSize;
   char* mReason;
   U32 mReasonSize;
   std::vector<U32> mStateOf; ///< per code index: index into mStates, or Unseen
   std::vector<PathState> mStates;
   std::vector<U32> mWork;
   std::vector<Body> mBodies;
   U32 mEnd = 0; ///< end of the region being walked

   bool fail(const char* format, ...) PRINTF_FORMAT(2, 3)
   {
      va_list args;
      va_start(args, format);
      dVsprintf(mReason, mReasonSize, format, args);
      va_end(args);
      return false;
   }

   /// Walks the region [start, end) from start with empty stacks.
   bool walk(U32 start, U32 end)
   {
      mEnd = end;
      mWork.clear();
      if (!arrive(start, PathState{}, start))
         return false;
      while (!mWork.empty())
      {
         const U32 ip = mWork.back();
         mWork.pop_back();
         if (!step(ip))
            return false;
      }
      return true;
   }

   /// Records the state a path brings to ip; a second path must bring the same.
   bool arrive(U32 ip, PathState state, U32 from)
   {
      if (ip >= mEnd)
         return fail("the path from %u runs past the end of its code", from);
      if (mStateOf[ip] == Unseen)
      {
         mStateOf[ip] = U32(mStates.size());
         mStates.push_back(std::move(state));
         mWork.push_back(ip);
         return true;
      }
      if (!(mStates[mStateOf[ip]] == state))
         return fail("paths meet at %u with different stacks", ip);
      return true;
   }

   /// Applies an instruction's effect; false (reason set) when a stack would
   /// go below empty or past what one execution may hold.
   bool apply(const StackEffect& effect, PathState& state, U32 ip)
   {
      if (effect.closesFrame)
      {
         if (state.frames.empty())
            return fail("instruction at %u closes an argument frame it never opened", ip);
         state.strings = state.frames.back();
         state.frames.pop_back();
      }
      // A string entry belongs to its frame: nothing may take the frame's own entry.
      const U32 stringFloor = state.frames.empty() ? 0 : state.frames.back() + 1;
      if (state.ints < effect.intsTaken)
         return fail("instruction at %u takes from an empty integer stack", ip);
      if (state.floats < effect.floatsTaken)
         return fail("instruction at %u takes from an empty float stack", ip);
      if (state.strings < stringFloor + effect.stringsTaken)
         return fail("instruction at %u takes a string entry it never pushed", ip);
      state.ints += effect.intsGiven - effect.intsTaken;
      state.floats += effect.floatsGiven - effect.floatsTaken;
      state.strings += effect.stringsGiven - effect.stringsTaken;
      if (effect.opensFrame)
      {
         state.frames.push_back(state.strings);
         state.strings++;
      }
      if (state.ints > Interpreter::MaxBodyDepth || state.floats > Interpreter::MaxBodyDepth)
         return fail("instruction at %u could hold more than %u values on a stack", ip, Interpreter::MaxBodyDepth);
      return true;
   }

   bool step(U32 ip)
   {
      const PathState state = mStates[mStateOf[ip]];
      const U32 opcode = mCode[ip];
      const U32 length = getInstructionSize(mCode, ip, mSize - ip);
      const U32 next = ip + length;
      const StackEffect& effect = getStackEffect(opcode, length > 1 ? mCode[ip + 1] : 0);
      PathState after = state;
      if (!apply(effect, after, ip))
         return false;

      switch (getOpcodeFlow(opcode))
      {
      case ScriptFlow::Next: return arrive(next, std::move(after), ip);
      case ScriptFlow::Jump: return arrive(jumpTarget(ip), std::move(after), ip);
      case ScriptFlow::Branch: return arrive(jumpTarget(ip), after, ip) && arrive(next, std::move(after), ip);
      case ScriptFlow::BranchKeep: return arrive(jumpTarget(ip), state, ip) && arrive(next, std::move(after), ip);
      case ScriptFlow::Return:
         // Objects still under construction are deleted on the way out; nothing else may be left.
         if (after.ints || after.floats || after.strings || !after.frames.empty())
            return fail("return at %u leaves values pending", ip);
         return true;
      case ScriptFlow::Declare:
         if (mEnd != mSize)
            return fail("function declaration at %u inside a function body", ip);
         // A body without code would run on into the top-level code behind it.
         if (mCode[ip + 4] != 0)
            mBodies.push_back(Body{next, jumpTarget(ip)});
         return arrive(jumpTarget(ip), std::move(after), ip);
      case ScriptFlow::CreateObject:
      {
         const U32 failTarget = jumpTarget(ip);
         if (!arrive(failTarget, after, ip))
            return false;
         after.constructions.push_back(failTarget);
         if (after.constructions.size() > Interpreter::MaxBodyDepth)
            return fail("object declaration at %u nested too deeply", ip);
         return arrive(next, std::move(after), ip);
      }
      case ScriptFlow::AddObject:
      {
         if (state.constructions.empty())
            return fail("object added at %u without one being built", ip);
         PathState failed = state;
         failed.constructions.pop_back();
         return arrive(state.constructions.back(), std::move(failed), ip) && arrive(next, std::move(after), ip);
      }
      case ScriptFlow::EndObject:
         if (after.constructions.empty())
            return fail("object block ended at %u without one being built", ip);
         after.constructions.pop_back();
         return arrive(next, std::move(after), ip);
      }
      return fail("instruction at %u has no flow", ip);
   }

   /// The instruction's first J operand.
   U32 jumpTarget(U32 ip) const
   {
      U32 word = ip + 1;
      for (const char* kind = getOpcodeOperands(mCode[ip]); *kind && *kind != 'J'; kind++)
         word++;
      return mCode[word];
   }
};
} // namespace

bool checkCodePaths(const U32* code, U32 codeSize, char* reason, U32 reasonSize)
{
   if (codeSize == 0)
      return true;
   PathWalk walk(code, codeSize, reason, reasonSize);
   return walk.run();
}
