// The player's scripts: values, and the runner of action records.
//
// Values are undefined, null, booleans, numbers, strings and objects (a
// script function, a movie clip by its serial, or the built-in Mouse and
// Key objects). Text turns into a number through the host's string-to-number
// hook; a text that is no number counts as 0.
//
// The runner reads each record's code and length and checks both against
// the block it runs in; a broken record ends its block with a logged error.
// Every run is bounded: at most MaxStepsPerRun records (function calls
// included), a stack of MaxStackDepth values, MaxCallDepth nested calls and
// strings of MaxStringLength bytes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "swf/gameswf.h"

namespace gameswf::detail
{
class MovieClip;
class MovieRootImpl;

constexpr U32 MaxStepsPerRun = 100000;
constexpr U32 MaxStackDepth = 1024;
constexpr U32 MaxCallDepth = 32;
constexpr U32 MaxStringLength = 1u << 16;

struct AsObject
{
   enum Kind : U8
   {
      Function,
      Clip,
      Mouse,
      Key,
   };
   Kind kind = Function;
   /// Function: its body (inside the definition's frame tags, which outlive the root).
   const U8* code = nullptr;
   U32 size = 0;
   std::vector<std::string> params;
   /// Clip: the clip's serial (a removed clip answers none).
   U32 clipSerial = 0;
};

struct Value
{
   enum Type : U8
   {
      Undefined,
      Null,
      Boolean,
      Number,
      String,
      Object,
   };
   Type type = Undefined;
   bool boolean = false;
   F64 number = 0;
   std::string text;
   std::shared_ptr<AsObject> object;

   static Value makeBool(bool b)
   {
      Value v;
      v.type = Boolean;
      v.boolean = b;
      return v;
   }
   static Value makeNumber(F64 n)
   {
      Value v;
      v.type = Number;
      v.number = n;
      return v;
   }
   static Value makeString(std::string s)
   {
      Value v;
      v.type = String;
      v.text = std::move(s);
      return v;
   }
   static Value makeObject(std::shared_ptr<AsObject> o)
   {
      Value v;
      v.type = Object;
      v.object = std::move(o);
      return v;
   }
};

/// The text of a value as scripts see it ("true", "5", "0.5", "" for undefined).
std::string toText(const Value& v);
F64 toNumber(const Value& v);
bool toBool(const Value& v);

/// Runs action records for one movie root.
class ActionRunner
{
public:
   explicit ActionRunner(MovieRootImpl& root) : mRoot(root) {}

   /// Runs a block of records against target (a frame's or a host call's);
   /// the step budget starts afresh.
   void runBlock(MovieClip* target, const U8* code, U32 size);
   /// Calls a script function with arguments; its result.
   Value callFunction(MovieClip* target, const AsObject& function, std::vector<Value>& args);

private:
   struct Scope;
   /// Runs records of one block in scope; false once the run must stop.
   bool run(Scope& scope, const U8* code, U32 size);
   bool step(Scope& scope, U8 op, const U8* body, U32 length, U32& pc, U32 size);
   Value invoke(Scope& caller, const AsObject& function, std::vector<Value>& args);
   Value callMethod(Scope& scope, const Value& object, const std::string& name, std::vector<Value>& args);
   Value getVariable(Scope& scope, const std::string& name);
   void setVariable(Scope& scope, const std::string& name, const Value& value);
   bool fail(const char* reason);

   MovieRootImpl& mRoot;
   U32 mSteps = 0;
   U32 mDepth = 0;
   bool mFailed = false;
};
} // namespace gameswf::detail
