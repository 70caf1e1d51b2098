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
   U32 stringFloor = 0;            ///< the entries of the innermost frame's own start (0 without one)
   std::vector<U32> frames;        ///< per open argument frame: the string entries before it
   std::vector<U32> constructions; ///< per object under construction: its fail target

   bool operator==(const PathState&) const = default;
};

/// The walk keeps one state per join point (an instruction some operand
/// jumps to, where paths may meet) and carries it along the straight runs
/// between them, so that an instruction reached by one path alone costs no
/// copy of the stacks.
class PathWalk
{
public:
   PathWalk(const U32* code, U32 size, char* reason, U32 reasonSize)
      : mCode(code), mSize(size), mReason(reason), mReasonSize(reasonSize), mStateOf(size, Unseen)
   {
   }

   /// Walks the top-level code, then every function body it declares;
   /// joinPoints as checkCodePaths takes them, or null to find them here.
   bool run(const U8* joinPoints)
   {
      if (joinPoints)
         mJoins = joinPoints;
      else
         markJoinPoints();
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
   /// What a step leaves the path to do.
   enum class Then
   {
      GoOn, ///< the path goes on at the ip the step set
      Stop, ///< the path ended (a return, or a place reached before with the same stacks)
      Fail, ///< reason set
   };

   struct Body
   {
      U32 start, end;
   };

   const U32* mCode;
   U32 mSize;
   char* mReason;
   U32 mReasonSize;
   std::vector<U32> mStateOf; ///< per join point: index into mStates, or Unseen
   std::vector<U8> mFoundJoins; ///< markJoinPoints' answer, when the caller gave none
   const U8* mJoins = nullptr;  ///< per code index: whether an operand jumps there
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

   /// Every place an operand jumps to; any other instruction is reached only
   /// from the one before it. The structure is checked, so the instructions
   /// lie end to end from 0.
   void markJoinPoints()
   {
      mFoundJoins.assign(mSize, 0);
      mJoins = mFoundJoins.data();
      for (U32 ip = 0; ip < mSize;)
      {
         const U32 length = getInstructionSize(mCode, ip, mSize - ip);
         if (length == 0)
            return;
         const char* kinds = getOpcodeOperands(mCode[ip]);
         // Only the opcodes with a J operand have more than one; few have any.
         if (mCode[ip] < OP_COUNT && OpcodeTable[mCode[ip]].firstJump >= 0)
            for (U32 k = 0; kinds[k] && k + 1 < length; k++)
               if (kinds[k] == 'J' && mCode[ip + 1 + k] < mSize)
                  mFoundJoins[mCode[ip + 1 + k]] = 1;
         ip += length;
      }
   }

   /// Walks the region [start, end) from start with empty stacks.
   bool walk(U32 start, U32 end)
   {
      mEnd = end;
      mWork.clear();
      PathState state;
      U32 ip = start;
      Then then = goTo(start, start, ip, state);
      for (;;)
      {
         while (then == Then::GoOn)
         {
            if (runPlain(ip, state))
               then = goTo(ip + 1 + OpcodeTable[mCode[ip]].fixedOperands, ip, ip, state);
            else
               then = step(ip, state);
         }
         if (then == Then::Fail)
            return false;
         if (mWork.empty())
            return true;
         ip = mWork.back();
         mWork.pop_back();
         state = mStates[mStateOf[ip]];
         then = Then::GoOn;
      }
   }

   /// Records the state a path brings to the join point ip, to be walked
   /// from later; a second path must bring the same.
   bool arrive(U32 ip, const PathState& state, U32 from)
   {
      if (ip >= mEnd)
         return fail("the path from %u runs past the end of its code", from);
      if (mStateOf[ip] == Unseen)
      {
         mStateOf[ip] = U32(mStates.size());
         mStates.push_back(state);
         mWork.push_back(ip);
         return true;
      }
      if (!(mStates[mStateOf[ip]] == state))
         return fail("paths meet at %u with different stacks", ip);
      return true;
   }

   /// The path goes on from `from` to `to` with state: at once, unless `to`
   /// is a join point, where its state is recorded (or compared with the
   /// one recorded, ending the path).
   Then goTo(U32 to, U32 from, U32& ip, const PathState& state)
   {
      if (to >= mEnd)
         return fail("the path from %u runs past the end of its code", from), Then::Fail;
      if (mJoins[to])
      {
         if (mStateOf[to] != Unseen)
         {
            if (!(mStates[mStateOf[to]] == state))
               return fail("paths meet at %u with different stacks", to), Then::Fail;
            return Then::Stop;
         }
         mStateOf[to] = U32(mStates.size());
         mStates.push_back(state);
      }
      ip = to;
      return Then::GoOn;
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
         state.stringFloor = state.frames.empty() ? 0 : state.frames.back() + 1;
      }
      // A string entry belongs to its frame: nothing may take the frame's own entry.
      const U32 stringFloor = state.stringFloor;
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
         state.stringFloor = state.strings + 1;
         state.strings++;
      }
      if (state.ints > Interpreter::MaxBodyDepth || state.floats > Interpreter::MaxBodyDepth)
         return fail("instruction at %u could hold more than %u values on a stack", ip, Interpreter::MaxBodyDepth);
      return true;
   }

   /// Most instructions only move the value and string depths and go on to
   /// the next, mostly reached from the one before alone. This applies such
   /// a run from ip to state, keeping the depths in registers: true with ip
   /// at a plain instruction whose next one is a join point (or past the
   /// region), false with ip at the first that is not plain or takes what
   /// is not there (step does the rest, and reports faults).
   bool runPlain(U32& ip, PathState& state) const
   {
      U32 at = ip;
      // Depths as signed 64-bit numbers, so that one test finds any taken below empty.
      S64 ints = state.ints, floats = state.floats, strings = state.strings;
      const S64 stringFloor = state.stringFloor;
      bool ranToJoin = false;
      for (;;)
      {
         const OpcodeInfo& info = OpcodeTable[mCode[at]];
         const StackEffect& effect = info.effect.whenSet;
         const S64 intsLeft = ints - effect.intsTaken;
         const S64 floatsLeft = floats - effect.floatsTaken;
         const S64 stringsLeft = strings - stringFloor - effect.stringsTaken;
         if (!info.plain || (intsLeft | floatsLeft | stringsLeft) < 0)
            break;
         const S64 newInts = intsLeft + effect.intsGiven;
         const S64 newFloats = floatsLeft + effect.floatsGiven;
         if (newInts > S64(Interpreter::MaxBodyDepth) || newFloats > S64(Interpreter::MaxBodyDepth))
            break;
         ints = newInts;
         floats = newFloats;
         strings = stringsLeft + stringFloor + effect.stringsGiven;
         const U32 next = at + 1 + info.fixedOperands;
         if (next >= mEnd || mJoins[next])
         {
            ranToJoin = true;
            break;
         }
         at = next;
      }
      ip = at;
      state.ints = U32(ints);
      state.floats = U32(floats);
      state.strings = U32(strings);
      return ranToJoin;
   }

   /// The instruction at ip on state (the stacks the path brings): state
   /// becomes what it leaves for the next instruction, ip where the path goes on.
   Then step(U32& ip, PathState& state)
   {
      const U32 at = ip;
      const U32 opcode = mCode[at];
      const U32 length = getInstructionSize(mCode, at, mSize - at);
      const U32 next = at + length;
      const StackEffect& effect = getStackEffect(opcode, length > 1 ? mCode[at + 1] : 0);
      const ScriptFlow flow = getOpcodeFlow(opcode);
      // These two send the stacks as they were before the instruction along one edge.
      if (flow == ScriptFlow::BranchKeep || flow == ScriptFlow::AddObject)
         return stepKeeping(flow, effect, at, next, ip, state);
      if (!apply(effect, state, at))
         return Then::Fail;

      switch (flow)
      {
      case ScriptFlow::Next: return goTo(next, at, ip, state);
      case ScriptFlow::Jump: return goTo(jumpTarget(at), at, ip, state);
      case ScriptFlow::Branch: return arrive(jumpTarget(at), state, at) ? goTo(next, at, ip, state) : Then::Fail;
      case ScriptFlow::Return:
         // Objects still under construction are deleted on the way out; nothing else may be left.
         if (state.ints || state.floats || state.strings || !state.frames.empty())
            return fail("return at %u leaves values pending", at), Then::Fail;
         return Then::Stop;
      case ScriptFlow::Declare:
         if (mEnd != mSize)
            return fail("function declaration at %u inside a function body", at), Then::Fail;
         // A body without code would run on into the top-level code behind it.
         if (mCode[at + 4] != 0)
            mBodies.push_back(Body{next, jumpTarget(at)});
         return goTo(jumpTarget(at), at, ip, state);
      case ScriptFlow::CreateObject:
      {
         const U32 failTarget = jumpTarget(at);
         if (!arrive(failTarget, state, at))
            return Then::Fail;
         state.constructions.push_back(failTarget);
         if (state.constructions.size() > Interpreter::MaxBodyDepth)
            return fail("object declaration at %u nested too deeply", at), Then::Fail;
         return goTo(next, at, ip, state);
      }
      case ScriptFlow::EndObject:
         if (state.constructions.empty())
            return fail("object block ended at %u without one being built", at), Then::Fail;
         state.constructions.pop_back();
         return goTo(next, at, ip, state);
      default: break;
      }
      return fail("instruction at %u has no flow", at), Then::Fail;
   }

   /// step's BranchKeep (the jump keeps the stacks) and AddObject (a failed
   /// addition goes to the object's fail target without it).
   Then stepKeeping(ScriptFlow flow, const StackEffect& effect, U32 at, U32 next, U32& ip, PathState& state)
   {
      PathState before = state;
      if (!apply(effect, state, at))
         return Then::Fail;
      if (flow == ScriptFlow::BranchKeep)
         return arrive(jumpTarget(at), before, at) ? goTo(next, at, ip, state) : Then::Fail;
      if (before.constructions.empty())
         return fail("object added at %u without one being built", at), Then::Fail;
      const U32 failTarget = before.constructions.back();
      before.constructions.pop_back();
      return arrive(failTarget, before, at) ? goTo(next, at, ip, state) : Then::Fail;
   }

   /// The instruction's first J operand.
   U32 jumpTarget(U32 ip) const { return mCode[ip + 1 + U32(OpcodeTable[mCode[ip]].firstJump)]; }
};
} // namespace

bool checkCodePaths(const U32* code, U32 codeSize, char* reason, U32 reasonSize)
{
   if (codeSize == 0)
      return true;
   PathWalk walk(code, codeSize, reason, reasonSize);
   return walk.run(nullptr);
}

bool checkCodePaths(const U32* code, U32 codeSize, const U8* joinPoints, char* reason, U32 reasonSize)
{
   if (codeSize == 0)
      return true;
   PathWalk walk(code, codeSize, reason, reasonSize);
   return walk.run(joinPoints);
}
