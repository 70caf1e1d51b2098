/*
 * Interprets the byte-coded action records of a movie's scripts and converts between the value
 * types they use. The host or a frame enters through runBlock or callFunction, which clear the
 * step count, call depth and failure flag; run then decodes one record after another and step
 * carries each out. A script call goes through invoke, which opens a fresh Scope with its own
 * stack and enters run again, while the count, depth and flag stay shared across the nesting. A
 * failure deep inside therefore ends every enclosing block too. Clips are kept by serial and
 * looked up again when needed, since a record may remove them.
 */
#include "swf/swfAction.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "swf/swfFormat.h"
#include "swf/swfMovie.h"
#include "swf/swfStream.h"

namespace gameswf::detail
{
namespace
{
using namespace gameswf::format;

// Compares without regard to case, which is how variable, member and method names are matched
// here. Script strings themselves are compared exactly by ActionStringEquals.
bool sameText(const std::string& a, const char* b)
{
   const size_t n = std::strlen(b);
   if (a.size() != n)
      return false;
   // The casts to U8 matter: std::tolower is undefined for negative values, which a plain char
   // above 127 may give.
   for (size_t i = 0; i < n; i++)
      if (std::tolower(U8(a[i])) != std::tolower(U8(b[i])))
         return false;
   return true;
}

std::shared_ptr<AsObject> builtin(AsObject::Kind kind)
{
   auto object = std::make_shared<AsObject>();
   object->kind = kind;
   return object;
}

// A null clip becomes undefined, so callers may pass a failed lookup straight in. The value holds
// the serial and no pointer, so a script may keep it after the clip is gone.
Value clipValue(const MovieClip* clip)
{
   if (!clip)
      return Value();
   auto object = builtin(AsObject::Clip);
   object->clipSerial = clip->serial();
   return Value::makeObject(object);
}

// Undefined and null equal each other and nothing else, so undefined == 0 is false. Mixed simple
// types compare as numbers: "5" equals 5 and true equals 1.
bool looseEquals(const Value& a, const Value& b)
{
   const bool aNone = a.type == Value::Undefined || a.type == Value::Null;
   const bool bNone = b.type == Value::Undefined || b.type == Value::Null;
   if (aNone || bNone)
      return aNone && bNone;
   if (a.type == b.type)
      switch (a.type)
      {
      case Value::Boolean: return a.boolean == b.boolean;
      case Value::Number: return a.number == b.number;
      case Value::String: return a.text == b.text;
      case Value::Object:
         // clipValue makes a new object on each call, so two references to one clip have different
         // pointers; the serials tell whether they mean the same clip.
         if (a.object->kind == AsObject::Clip && b.object->kind == AsObject::Clip)
            return a.object->clipSerial == b.object->clipSerial;
         return a.object == b.object;
      default: return false;
      }
   if (a.type == Value::Object || b.type == Value::Object)
      return false;
   return toNumber(a) == toNumber(b);
}

/// Frame numbers of scripts count from 1.
S32 scriptFrame(const Value& v) { return S32(toNumber(v)) - 1; }

void gotoScriptFrame(MovieClip& clip, const Value& frame)
{
   // A label wins over a number: "5" goes to the frame labelled "5" if there is one, else to index
   // 4. A text that is neither leaves the clip where it is.
   if (frame.type == Value::String)
   {
      F64 number = 0;
      const S32 labelled = clip.timeline().findLabel(frame.text.c_str());
      if (labelled >= 0)
         clip.gotoFrame(labelled, false);
      else if (string_to_number(frame.text.c_str(), &number))
         clip.gotoFrame(S32(number) - 1, false);
      return;
   }
   clip.gotoFrame(scriptFrame(frame), false);
}
} // namespace

// ---- conversions ----------------------------------------------------------------------------------

std::string toText(const Value& v)
{
   switch (v.type)
   {
   case Value::Boolean: return v.boolean ? "true" : "false";
   case Value::Number:
   {
      if (std::isnan(v.number))
         return "NaN";
      if (std::isinf(v.number))
         return v.number > 0 ? "Infinity" : "-Infinity";
      char text[32];
      // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3. The longest
      // result, with sign, point and a three-digit exponent, takes 22 characters, so it fits the
      // buffer.
      std::snprintf(text, sizeof(text), "%.15g", v.number);
      return text;
   }
   case Value::String: return v.text;
   case Value::Object: return v.object->kind == AsObject::Function ? "[type Function]" : "[object Object]";
   default: return std::string();
   }
}

// Undefined, null and objects count as 0, as does text the hook rejects, so arithmetic on a
// missing variable goes on instead of failing.
F64 toNumber(const Value& v)
{
   switch (v.type)
   {
   case Value::Boolean: return v.boolean ? 1 : 0;
   case Value::Number: return v.number;
   case Value::String:
   {
      F64 number = 0;
      return string_to_number(v.text.c_str(), &number) ? number : 0;
   }
   default: return 0;
   }
}

// A string is true when it is not empty, whatever it says: "0" and "false" are both true. NaN is
// false.
bool toBool(const Value& v)
{
   switch (v.type)
   {
   case Value::Boolean: return v.boolean;
   case Value::Number: return v.number != 0 && !std::isnan(v.number);
   case Value::String: return !v.text.empty();
   case Value::Object: return true;
   default: return false;
   }
}

// ---- the runner ----------------------------------------------------------------------------------------

struct ActionRunner::Scope
{
   /// The clip the records act on, by serial: a record may remove it.
   U32 targetSerial = 0;
   // Each scope has its own stack, so a function can't pop its caller's values, and MaxStackDepth
   // applies to each call separately.
   std::vector<Value> stack;
   // Strings that push records name by index; replaced whole by each ActionConstantPool.
   std::vector<std::string> constants;
   /// A function's arguments and locals; none at frame level.
   std::vector<std::pair<std::string, Value>>* locals = nullptr;
   // Stays undefined when the function ends without ActionReturn.
   Value returned;
   bool hasReturned = false;
};

// Returns false so that callers can write "return fail(...)". Only the first reason of a run is
// logged; the flag then stops the loops in run at every nesting level and holds until the next
// runBlock or callFunction.
bool ActionRunner::fail(const char* reason)
{
   if (!mFailed)
      logError("a script stops: %s", reason);
   mFailed = true;
   return false;
}

// The target must not be null, as its serial is read at once. A value returned at this level is
// dropped.
void ActionRunner::runBlock(MovieClip* target, const U8* code, U32 size)
{
   mSteps = 0;
   mDepth = 0;
   mFailed = false;
   Scope scope;
   scope.targetSerial = target->serial();
   run(scope, code, size);
}

// Like runBlock, needs a target that is not null and starts with a full budget, so an earlier
// failed script does not block this call.
Value ActionRunner::callFunction(MovieClip* target, const AsObject& function, std::vector<Value>& args)
{
   mSteps = 0;
   mDepth = 0;
   mFailed = false;
   Scope scope;
   scope.targetSerial = target->serial();
   return invoke(scope, function, args);
}

// Serves host calls, ActionCallFunction and methods alike. The function acts on the target of the
// scope passed in, not on the clip where it was defined.
Value ActionRunner::invoke(Scope& caller, const AsObject& function, std::vector<Value>& args)
{
   if (function.kind != AsObject::Function)
      return Value();
   // Each script call recurses through run and step on the native stack, so this limit protects
   // that stack. With MaxCallDepth at 32, the 33rd nested call fails.
   if (mDepth >= MaxCallDepth)
   {
      fail("functions call one another too deep");
      return Value();
   }
   std::vector<std::pair<std::string, Value>> locals;
   // Missing arguments become undefined and surplus ones are dropped: a function of (a, b) called
   // with 1 gets a = 1 and b undefined.
   for (size_t i = 0; i < function.params.size(); i++)
      locals.emplace_back(function.params[i], i < args.size() ? args[i] : Value());
   Scope scope;
   scope.targetSerial = caller.targetSerial;
   // A copy, so a constant pool record inside the function leaves the caller's pool as it was.
   scope.constants = caller.constants;
   scope.locals = &locals;
   mDepth++;
   run(scope, function.code, function.size);
   mDepth--;
   return scope.returned;
}

// False means a failure or a removed target; true means the block ended or returned. pc never
// passes size, so "size - pc" cannot wrap around.
bool ActionRunner::run(Scope& scope, const U8* code, U32 size)
{
   U32 pc = 0;
   while (pc < size && !mFailed)
   {
      // Counted across nested calls, so a loop can't gain time by calling functions. Record 100000
      // still runs; the next one fails.
      if (++mSteps > MaxStepsPerRun)
         return fail("it runs too long");
      counters().actions_run++;
      const U8 op = code[pc++];
      if (op == ActionEnd)
         break;
      U32 length = 0;
      const U8* body = nullptr;
      // Codes from 0x80 up carry a 16-bit length and a body; lower codes are a single byte.
      if (op & 0x80)
      {
         if (size - pc < 2)
            return fail("a record is cut short");
         // Low byte first: bytes 0x05 0x01 give 5 + 256 = 261.
         length = U32(code[pc]) | U32(code[pc + 1]) << 8;
         pc += 2;
         if (length > size - pc)
            return fail("a record is longer than its block");
         body = code + pc;
         // Moved past the body before step runs, because jump offsets count from the next record
         // and a function's code starts there.
         pc += length;
      }
      // Looked up after every record, since a goto or a called function may have removed the clip.
      // The block then ends without a logged error.
      if (!step(scope, op, body, length, pc, size) || !mRoot.clipBySerial(scope.targetSerial))
         return false;
      if (scope.hasReturned)
         return true;
   }
   // The loop may also have ended because a string grew too long or a nested call failed, cases
   // where step itself can return true.
   return !mFailed;
}

// The order of search decides which name wins: locals, Mouse and Key, clips named by path or
// keyword, variables, child clips, then the root's variables. A name found nowhere gives
// undefined, without an error.
Value ActionRunner::getVariable(Scope& scope, const std::string& name)
{
   MovieClip* target = mRoot.clipBySerial(scope.targetSerial);
   if (scope.locals)
      for (auto& local : *scope.locals)
         if (sameText(local.first, name.c_str()))
            return local.second;
   if (sameText(name, "Mouse"))
      return Value::makeObject(builtin(AsObject::Mouse));
   if (sameText(name, "Key"))
      return Value::makeObject(builtin(AsObject::Key));
   // A dotted name such as "panel.score" is tried as a clip first and as a variable of a clip
   // after that.
   const bool path = name.find_first_of("./:") != std::string::npos;
   if (path || sameText(name, "_root") || sameText(name, "_level0") || sameText(name, "_parent") ||
       sameText(name, "this"))
      if (MovieClip* clip = mRoot.resolveClip(target, name))
         return clipValue(clip);
   std::string variable;
   MovieClip* clip = mRoot.resolveVariablePath(target, name, variable);
   if (!clip)
      return Value();
   if (Value* value = clip->findVariable(variable))
      return *value;
   // A path names its clip outright, so neither a child clip nor the root is tried in its place.
   if (path)
      return Value();
   if (MovieClip* child = clip->findChild(variable))
      return clipValue(child);
   // A plain name not found on its clip is looked for on the root.
   if (clip != &mRoot.rootClip())
      if (Value* value = mRoot.rootClip().findVariable(variable))
         return *value;
   return Value();
}

// Overwrites a local only if it already exists; otherwise the value goes to a clip variable, even
// from inside a function. ActionDefineLocal is what creates locals.
void ActionRunner::setVariable(Scope& scope, const std::string& name, const Value& value)
{
   if (scope.locals)
      for (auto& local : *scope.locals)
         if (sameText(local.first, name.c_str()))
         {
            local.second = value;
            return;
         }
   std::string variable;
   MovieClip* clip = mRoot.resolveVariablePath(mRoot.clipBySerial(scope.targetSerial), name, variable);
   if (clip && !variable.empty())
      clip->setVariable(variable, value);
}

// Anything that can't be called yields undefined, which the caller pushes, so a script always
// finds one result on its stack.
Value ActionRunner::callMethod(Scope& scope, const Value& object, const std::string& name, std::vector<Value>& args)
{
   if (object.type != Value::Object)
      return Value();
   const AsObject& o = *object.object;
   // An empty name calls the object itself, as for a function held in a variable; invoke turns
   // away other kinds.
   if (name.empty())
      return invoke(scope, o, args);
   const Value first = args.empty() ? Value() : args[0];
   switch (o.kind)
   {
   case AsObject::Mouse:
   {
      mouse_callback callback = sameText(name, "hide")   ? get_hide_mouse_callback()
                                : sameText(name, "show") ? get_show_mouse_callback()
                                                         : nullptr;
      if (callback)
         callback();
      return Value();
   }
   case AsObject::Key:
      if (sameText(name, "isDown"))
         return Value::makeBool(mRoot.isKeyDown(S32(toNumber(first))));
      if (sameText(name, "getCode"))
         return Value::makeNumber(mRoot.lastKey());
      return Value();
   case AsObject::Clip:
   {
      MovieClip* clip = mRoot.clipBySerial(o.clipSerial);
      if (!clip)
         return Value();
      // The built-in names are tested before the clip's variables, so a script function stored as
      // "play" is not reached by this route.
      if (sameText(name, "play"))
         clip->setState(PLAY);
      else if (sameText(name, "stop"))
         clip->setState(STOP);
      else if (sameText(name, "gotoAndPlay") || sameText(name, "gotoAndStop"))
      {
         gotoScriptFrame(*clip, first);
         clip->setState(sameText(name, "gotoAndPlay") ? PLAY : STOP);
      }
      else if (sameText(name, "nextFrame"))
         clip->gotoFrame(clip->currentFrame() + 1, false);
      else if (sameText(name, "prevFrame"))
         clip->gotoFrame(clip->currentFrame() - 1, false);
      else if (Value* method = clip->findVariable(name))
      {
         if (method->type != Value::Object)
            return Value();
         // Holds the function alive: method points into the clip's variables, which the running
         // function may overwrite.
         const std::shared_ptr<AsObject> function = method->object;
         // A new scope makes the clip the target, so plain names in the method resolve on that
         // clip and not on the caller's.
         Scope on;
         on.targetSerial = clip->serial();
         on.constants = scope.constants;
         return invoke(on, *function, args);
      }
      return Value();
   }
   default: return Value();
   }
}

bool ActionRunner::step(Scope& scope, U8 op, const U8* body, U32 length, U32& pc, U32 size)
{
   std::vector<Value>& stack = scope.stack;
   // An empty stack yields undefined and is no error, so a record short of operands still runs.
   auto pop = [&stack]() {
      if (stack.empty())
         return Value();
      Value v = std::move(stack.back());
      stack.pop_back();
      return v;
   };
   auto push = [this, &stack](Value v) {
      if (stack.size() >= MaxStackDepth)
         return fail("its stack overflows");
      stack.push_back(std::move(v));
      return true;
   };
   // Takes the count from the top, then the arguments, the first of which lies uppermost. The
   // count is capped by the stack's size, and a negative or NaN count gives no arguments.
   auto popArgs = [&](std::vector<Value>& args) {
      const F64 wanted = toNumber(pop());
      const size_t count = wanted > 0 ? std::min<size_t>(size_t(std::fmin(wanted, 1e6)), stack.size()) : 0;
      for (size_t i = 0; i < count; i++)
         args.push_back(pop());
   };
   // The offset counts from the record after the jump. With a 5-byte jump at 10, pc is 15 and an
   // offset of -15 returns to 0. Landing exactly on size is allowed and ends the block.
   auto jump = [&](S16 offset) {
      const S64 to = S64(pc) + offset;
      if (to < 0 || to > S64(size))
         return fail("a jump leaves its block");
      pc = U32(to);
      return true;
   };
   // The prefix must match in case; a URL without it is ignored. The callback gets only what
   // follows the prefix.
   auto fscommand = [this](const std::string& url, const std::string& arguments) {
      const size_t prefix = std::strlen(FSCommandPrefix);
      if (url.size() < prefix || url.compare(0, prefix, FSCommandPrefix) != 0)
         return;
      if (fscommand_callback callback = get_fscommand_callback())
         callback(&mRoot, url.c_str() + prefix, arguments.c_str());
   };
   // An overlong string is cut and still handed back, so the current record can finish; the
   // failure flag stops the run after it.
   auto text = [this](std::string s) {
      if (s.size() > MaxStringLength)
      {
         fail("a string grows too long");
         s.resize(MaxStringLength);
      }
      return Value::makeString(std::move(s));
   };
   MovieClip* target = mRoot.clipBySerial(scope.targetSerial);
   if (!target)
      return false;
   // One-byte records come with a null body and length 0, so only cases for codes with a body may
   // read from this.
   SwfReader in(body, length);

   switch (op)
   {
   case ActionNextFrame: target->gotoFrame(target->currentFrame() + 1, false); return true;
   case ActionPrevFrame: target->gotoFrame(target->currentFrame() - 1, false); return true;
   case ActionPlay: target->setState(PLAY); return true;
   case ActionStop: target->setState(STOP); return true;
   case ActionAdd:
   case ActionSubtract:
   case ActionMultiply:
   case ActionDivide:
   case ActionModulo:
   {
      // The right operand was pushed last and comes off first: pushing 7 then 2 and subtracting
      // gives 5. The declarators run left to right, which fixes this order.
      const F64 b = toNumber(pop()), a = toNumber(pop());
      F64 r = 0;
      switch (op)
      {
      case ActionAdd: r = a + b; break;
      case ActionSubtract: r = a - b; break;
      case ActionMultiply: r = a * b; break;
      case ActionDivide: r = a / b; break;
      default: r = std::fmod(a, b); break;
      }
      return push(Value::makeNumber(r));
   }
   case ActionEquals:
   case ActionLess:
   {
      const F64 b = toNumber(pop()), a = toNumber(pop());
      return push(Value::makeBool(op == ActionEquals ? a == b : a < b));
   }
   case ActionAnd:
   case ActionOr:
   {
      // Both operands are popped before the test; popping inside && or || could leave one on the
      // stack.
      const bool b = toBool(pop()), a = toBool(pop());
      return push(Value::makeBool(op == ActionAnd ? a && b : a || b));
   }
   case ActionNot: return push(Value::makeBool(!toBool(pop())));
   case ActionStringEquals:
   {
      const std::string b = toText(pop()), a = toText(pop());
      return push(Value::makeBool(a == b));
   }
   // Counts bytes, so a character stored in two bytes adds 2.
   case ActionStringLength: return push(Value::makeNumber(F64(toText(pop()).size())));
   case ActionPop: pop(); return true;
   // Rounds toward zero: -2.7 becomes -2.
   case ActionToInteger: return push(Value::makeNumber(std::trunc(toNumber(pop()))));
   case ActionGetVariable: return push(getVariable(scope, toText(pop())));
   case ActionSetVariable:
   {
      // Popped in its own statement, because C++ does not fix the order in which call arguments
      // are evaluated.
      const Value value = pop();
      setVariable(scope, toText(pop()), value);
      return true;
   }
   case ActionStringAdd:
   {
      const std::string b = toText(pop()), a = toText(pop());
      return push(text(a + b));
   }
   case ActionTrace: logMessage("%s", toText(pop()).c_str()); return true;
   case ActionGetTime: return push(Value::makeNumber(mRoot.elapsedMs()));
   case ActionDefineLocal:
   {
      const Value value = pop();
      const std::string name = toText(pop());
      // Defining a local twice overwrites it, so a name has one entry. At frame level there are no
      // locals and the clip gets the variable.
      if (scope.locals)
      {
         for (auto& local : *scope.locals)
            if (sameText(local.first, name.c_str()))
            {
               local.second = value;
               return true;
            }
         scope.locals->emplace_back(name, value);
      }
      else
         setVariable(scope, name, value);
      return true;
   }
   case ActionCallFunction:
   {
      const std::string name = toText(pop());
      std::vector<Value> args;
      popArgs(args);
      // A copy that keeps the function object alive even if the call reassigns the variable it
      // came from.
      const Value function = getVariable(scope, name);
      return push(function.type == Value::Object ? invoke(scope, *function.object, args) : Value());
   }
   case ActionReturn:
      scope.returned = pop();
      scope.hasReturned = true;
      return true;
   case ActionAdd2:
   {
      // One string operand makes this a join: "1" + 2 gives "12", while 1 + true gives 2.
      const Value b = pop(), a = pop();
      if (a.type == Value::String || b.type == Value::String)
         return push(text(toText(a) + toText(b)));
      return push(Value::makeNumber(toNumber(a) + toNumber(b)));
   }
   case ActionLess2:
   {
      // Two strings compare byte by byte, so "10" < "9" is true; with a number on either side, 10
      // < 9 is false.
      const Value b = pop(), a = pop();
      if (a.type == Value::String && b.type == Value::String)
         return push(Value::makeBool(a.text < b.text));
      return push(Value::makeBool(toNumber(a) < toNumber(b)));
   }
   case ActionEquals2:
   {
      const Value b = pop(), a = pop();
      return push(Value::makeBool(looseEquals(a, b)));
   }
   case ActionPushDuplicate: return push(stack.empty() ? Value() : stack.back());
   case ActionStackSwap:
      if (stack.size() >= 2)
         std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
      return true;
   case ActionGetMember:
   {
      // Only clips have readable members. The built-in properties are tested first, then
      // variables, then child clips.
      const std::string name = toText(pop());
      const Value object = pop();
      MovieClip* clip = object.type == Value::Object && object.object->kind == AsObject::Clip
                           ? mRoot.clipBySerial(object.object->clipSerial)
                           : nullptr;
      if (!clip)
         return push(Value());
      // Frames are indexed from 0 inside the player and from 1 in scripts.
      if (sameText(name, "_currentframe"))
         return push(Value::makeNumber(clip->currentFrame() + 1));
      if (sameText(name, "_totalframes"))
         return push(Value::makeNumber(clip->frameCount()));
      if (sameText(name, "_name"))
         return push(Value::makeString(clip->name()));
      if (sameText(name, "_xmouse"))
         return push(Value::makeNumber(mRoot.mouseX()));
      if (sameText(name, "_ymouse"))
         return push(Value::makeNumber(mRoot.mouseY()));
      if (Value* value = clip->findVariable(name))
         return push(*value);
      return push(clipValue(clip->findChild(name)));
   }
   case ActionSetMember:
   {
      // All three values are popped even when the object is no clip, which keeps the stack level.
      const Value value = pop();
      const std::string name = toText(pop());
      const Value object = pop();
      if (object.type == Value::Object && object.object->kind == AsObject::Clip)
         if (MovieClip* clip = mRoot.clipBySerial(object.object->clipSerial))
            clip->setVariable(name, value);
      return true;
   }
   case ActionCallMethod:
   {
      const std::string name = toText(pop());
      const Value object = pop();
      std::vector<Value> args;
      popArgs(args);
      return push(callMethod(scope, object, name, args));
   }
   // The record holds a zero-based index, so nothing is subtracted, unlike the script frame
   // numbers in gotoScriptFrame.
   case ActionGotoFrame: target->gotoFrame(in.u16(), false); return true;
   case ActionGetURL:
   {
      const std::string url = in.string();
      const std::string window = in.string();
      if (in.ok())
         fscommand(url, window);
      return true;
   }
   case ActionGetURL2:
   {
      const std::string window = toText(pop());
      fscommand(toText(pop()), window);
      return true;
   }
   case ActionConstantPool:
   {
      const U32 count = in.u16();
      // Indices refer to the latest pool alone. The loop stops at the first failed read, so a
      // count larger than the body ends early.
      scope.constants.clear();
      for (U32 i = 0; i < count && in.ok(); i++)
         scope.constants.push_back(in.string());
      return in.ok() || fail("a constant pool is broken");
   }
   case ActionGoToLabel:
   {
      const S32 frame = target->timeline().findLabel(in.string().c_str());
      if (frame >= 0)
         target->gotoFrame(frame, false);
      return true;
   }
   case ActionPush:
      // One record may push several values, each with its own type byte, until the body is used
      // up.
      while (in.ok() && !in.atEnd())
      {
         Value v;
         const U8 type = in.u8();
         switch (type)
         {
         case PushString: v = text(in.string()); break;
         case PushFloat: v = Value::makeNumber(in.f32()); break;
         case PushNull: v.type = Value::Null; break;
         case PushUndefined: break;
         // The register number is read past so that the next type byte is found; undefined is
         // pushed.
         case PushRegister: in.u8(); break;
         case PushBool: v = Value::makeBool(in.u8() != 0); break;
         case PushDouble: v = Value::makeNumber(in.f64()); break;
         // The cast restores the sign: 0xFFFFFFFF becomes -1.
         case PushInteger: v = Value::makeNumber(S32(in.u32())); break;
         case PushConstant8:
         case PushConstant16:
         {
            const U32 index = type == PushConstant8 ? in.u8() : in.u16();
            // An index beyond the pool pushes undefined and does not stop the script.
            if (index < scope.constants.size())
               v = Value::makeString(scope.constants[index]);
            break;
         }
         default: return fail("a pushed value is of an unknown type");
         }
         if (!in.ok())
            return fail("a pushed value is cut short");
         if (!push(std::move(v)))
            return false;
      }
      return true;
   case ActionJump: return jump(in.s16());
   case ActionIf:
   {
      const S16 offset = in.s16();
      // The condition is popped whether or not the jump is taken.
      return toBool(pop()) ? jump(offset) : true;
   }
   case ActionDefineFunction:
   {
      auto function = builtin(AsObject::Function);
      const std::string name = in.string();
      const U32 params = in.u16();
      for (U32 i = 0; i < params && in.ok(); i++)
         function->params.push_back(in.string());
      const U32 codeSize = in.u16();
      // The function's code lies after this record in the same block, so its size is checked
      // against the bytes left there.
      if (!in.ok() || codeSize > size - pc)
         return fail("a function's record is broken");
      // Points into the block without copying, so the block's bytes must outlive the function
      // object.
      function->code = body + length;
      function->size = codeSize;
      // Skips the function's code, which would otherwise run now as part of the enclosing block.
      pc += codeSize;
      if (name.empty())
         return push(Value::makeObject(function));
      setVariable(scope, name, Value::makeObject(function));
      return true;
   }
   case ActionGotoFrame2:
   {
      const U8 flags = in.u8();
      // The bias applies to numeric frames only: frame 3 with bias 10 gives 13, which is index 12.
      // Text is left as it is so that it can match a label.
      const S32 bias = (flags & 0x02) ? in.u16() : 0;
      Value frame = pop();
      if (frame.type != Value::String)
         frame = Value::makeNumber(toNumber(frame) + bias);
      gotoScriptFrame(*target, frame);
      target->setState((flags & 0x01) ? PLAY : STOP);
      return true;
   }
   default:
      // Records the player does not know are passed over, as by the format's rule.
      return true;
   }
}
} // namespace gameswf::detail
