// The description's action assembler (used by the movie builder and by
// assembleActions).
#pragma once

#include <string>
#include <vector>

#include "swfMakerText.h"
#include "swfWriter.h"

namespace swfmaker
{
class ActionAssembler
{
public:
   ActionAssembler(const std::vector<Line>& lines, size_t& at, std::string& error) : mLines(lines), mAt(at), mError(error)
   {
   }
   /// Assembles lines from at up to the one that ends the block (terminator,
   /// or the last line for none), which at is left on.
   bool block(const char* terminator, BitWriter& out);

private:
   bool fail(const Line& line, const std::string& reason);
   bool function(const Line& line, BitWriter& out);
   bool simple(const Line& line, BitWriter& out);

   const std::vector<Line>& mLines;
   size_t& mAt;
   std::string& mError;
};
} // namespace swfmaker
