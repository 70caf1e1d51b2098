// swfmaker's description text: lines of words (texts in double quotes),
// shared by the parts of the description reader.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace swfmaker
{
struct Line
{
   int number = 0;
   std::vector<std::string> words;
   std::vector<bool> quoted;
   size_t size() const { return words.size(); }
   const std::string& operator[](size_t i) const { return words[i]; }
   bool is(size_t i, const char* word) const { return i < words.size() && !quoted[i] && words[i] == word; }
};

/// One line's words; false with error for a text without its closing quote.
bool splitLine(const std::string& text, int number, Line& line, std::string& error);

/// Every line of a text.
bool splitLines(const std::string& text, std::vector<Line>& lines, std::string& error);
/// A whole finite number.
bool toNumber(const std::string& text, F64& out);
} // namespace swfmaker
