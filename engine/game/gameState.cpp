#include "game/gameState.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace
{
/// The words of a text, split at spaces.
std::vector<std::string> splitWords(const std::string& text)
{
   std::vector<std::string> words;
   size_t start = 0;
   while (start < text.size())
   {
      const size_t end = text.find(' ', start);
      words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos)
         break;
      start = end + 1;
   }
   return words;
}
} // namespace

bool GameState::NoCase::operator()(const std::string& a, const std::string& b) const
{
   return dStrcasecmp(a.c_str(), b.c_str()) < 0;
}

GameState& GameState::get()
{
   static GameState table;
   return table;
}

const char* GameState::getValue(const char* key) const
{
   const auto found = mValues.find(key);
   return found == mValues.end() ? "" : found->second.c_str();
}

void GameState::setValue(const char* key, const char* value) { mValues[key] = value; }

S32 GameState::getInt(const char* key, U32 index) const
{
   const std::vector<std::string> words = splitWords(getValue(key));
   return index < words.size() ? S32(std::strtol(words[index].c_str(), nullptr, 10)) : 0;
}

void GameState::setInt(const char* key, S32 value, U32 index)
{
   std::vector<std::string> words = splitWords(getValue(key));
   if (words.size() <= index)
      words.resize(index + 1, "0");
   words[index] = std::to_string(value);
   std::string text;
   for (const std::string& word : words)
      text += (text.empty() ? "" : " ") + word;
   mValues[key] = text;
}
