/*
 * Cuts the description text into numbered lines of words, and reads numbers from single words.
 * splitLines hands each line to splitLine and stops at the first error, which comes back as false
 * with a message. Each word carries a flag telling whether it was quoted, so Line::is does not
 * take a quoted text for a keyword.
 */
#include "swfMakerText.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace swfmaker
{
// Appends to line's words without clearing them, so it needs a fresh Line.
bool splitLine(const std::string& text, int number, Line& line, std::string& error)
{
   line.number = number;
   size_t i = 0;
   while (i < text.size())
   {
      const char c = text[i];
      if (c == ' ' || c == '\t' || c == '\r')
      {
         i++;
         continue;
      }
      // Tested only where a word would start: in a#b the # stays part of the word.
      if (c == '#')
         break;
      std::string word;
      if (c == '"')
      {
         for (i++;; i++)
         {
            if (i >= text.size())
            {
               error = "line " + std::to_string(number) + ": a text has no closing quote";
               return false;
            }
            if (text[i] == '\\' && i + 1 < text.size())
               word += text[++i];
            else if (text[i] == '"')
               break;
            else
               word += text[i];
         }
         i++;
         line.words.push_back(word);
         line.quoted.push_back(true);
         continue;
      }
      while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
         word += text[i++];
      line.words.push_back(word);
      line.quoted.push_back(false);
   }
   return true;
}

bool toNumber(const std::string& text, F64& out)
{
   char* end = nullptr;
   out = std::strtod(text.c_str(), &end);
   // An empty text also leaves end on a zero, so it needs its own test; 12px fails on its rest,
   // 1e999 on isfinite.
   return !text.empty() && *end == 0 && std::isfinite(out);
}

bool splitLines(const std::string& text, std::vector<Line>& lines, std::string& error)
{
   std::istringstream in(text);
   std::string raw;
   int number = 0;
   while (std::getline(in, raw))
   {
      Line line;
      if (!splitLine(raw, ++number, line, error))
         return false;
      lines.push_back(std::move(line));
   }
   return true;
}
} // namespace swfmaker
