// The interpreter's tagged strings. Part of compiledEval.cpp, the one file
// that includes it (its names are that file's own).
#pragma once

#include <string>
#include <unordered_map>

#include "console/interpreter.h"
#include "net/netStringTable.h"
#include "platform/platform.h"

namespace
{
/// Tagged literals whose id does not fit the room the compiler reserved for
/// them (more than 6 digits in a short text): their text keeps its place in
/// the string table and the tagged form is kept here, by text.
std::unordered_map<std::string, std::string>& oversizedTags()
{
   static std::unordered_map<std::string, std::string> tags;
   return tags;
}

/// OP_TAG_TO_STR: turns the literal at text into its tagged form once. True
/// when text now holds that form; false when the form is in *tagged.
bool tagLiteral(char* text, const char** tagged)
{
   if (text[0] == 1)
      return true;
   std::unordered_map<std::string, std::string>& oversized = oversizedTags();
   if (!oversized.empty())
   {
      auto found = oversized.find(text);
      if (found != oversized.end())
      {
         *tagged = found->second.c_str();
         return false;
      }
   }
   NetStringTable::create();
   const U32 id = NetStringTable::get()->addString(text);
   if (Interpreter::tagInPlace(text, id))
      return true;
   char form[16];
   dSprintf(form, sizeof(form), "\x01%u", id);
   *tagged = oversized.emplace(text, form).first->second.c_str();
   return false;
}
} // namespace
