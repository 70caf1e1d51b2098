// Save games: a save game is the game state written by the object writer
// and executed again, so before Load Game executes one, the file must hold
// that form alone: comments, one "new GameState(...) {" block of field
// assignments of quoted texts, its "};". A file that holds anything else
// (a call, a second object, code after the block) is refused unrun.
#include <cstring>
#include <string>

#include "console/console.h"
#include "core/fileStream.h"
#include "game/gameState.h"
#include "platform/platform.h"

namespace
{
const char* const SavesFolder = "saves/";
const char* const MissionsFolder = "quorl/data/missions/";

bool isNameChar(char c, bool first)
{
   return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!first && c >= '0' && c <= '9');
}

/// Skips blanks and tabs from at.
size_t skipBlanks(const std::string& line, size_t at)
{
   while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r'))
      at++;
   return at;
}

/// A script name at at; its end, or npos.
size_t readName(const std::string& line, size_t at)
{
   if (at >= line.size() || !isNameChar(line[at], true))
      return std::string::npos;
   while (at < line.size() && isNameChar(line[at], false))
      at++;
   return at;
}

/// A quoted text at at (escapes are one backslash and one character); the end after the quote, or npos.
size_t readQuoted(const std::string& line, size_t at)
{
   if (at >= line.size() || line[at] != '"')
      return std::string::npos;
   for (at++; at < line.size(); at++)
   {
      if (line[at] == '\\')
         at++;
      else if (line[at] == '"')
         return at + 1;
   }
   return std::string::npos;
}

/// Whether the rest of the line from at is empty.
bool endsAt(const std::string& line, size_t at) { return skipBlanks(line, at) == line.size(); }

/// name [ "[" digits "]" ] "=" quoted ";"
bool isAssignment(const std::string& line)
{
   size_t at = readName(line, skipBlanks(line, 0));
   if (at == std::string::npos)
      return false;
   if (at < line.size() && line[at] == '[')
   {
      const size_t digits = ++at;
      while (at < line.size() && line[at] >= '0' && line[at] <= '9')
         at++;
      if (at == digits || at >= line.size() || line[at] != ']')
         return false;
      at++;
   }
   at = skipBlanks(line, at);
   if (at >= line.size() || line[at] != '=')
      return false;
   at = readQuoted(line, skipBlanks(line, at + 1));
   if (at == std::string::npos)
      return false;
   at = skipBlanks(line, at);
   return at < line.size() && line[at] == ';' && endsAt(line, at + 1);
}

/// "new GameState(" [name | quoted] ") {"
bool isHeader(const std::string& line)
{
   const char* const Head = "new GameState(";
   size_t at = skipBlanks(line, 0);
   if (line.compare(at, std::strlen(Head), Head) != 0)
      return false;
   at += std::strlen(Head);
   if (at < line.size() && line[at] == '"')
      at = readQuoted(line, at);
   else if (at < line.size() && line[at] != ')')
      at = readName(line, at);
   if (at == std::string::npos || at >= line.size() || line[at] != ')')
      return false;
   at = skipBlanks(line, at + 1);
   return at < line.size() && line[at] == '{' && endsAt(line, at + 1);
}
} // namespace

bool GameState::isSaveGameText(const std::string& text, std::string& why)
{
   enum
   {
      Before,
      Inside,
      After
   } place = Before;
   size_t start = 0;
   U32 number = 0;
   while (start <= text.size())
   {
      size_t end = text.find('\n', start);
      if (end == std::string::npos)
         end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      number++;
      const size_t at = skipBlanks(line, 0);
      if (at == line.size() || line.compare(at, 2, "//") == 0)
         continue;
      if (place == Before && isHeader(line))
         place = Inside;
      else if (place == Inside && line.compare(at, 2, "};") == 0 && endsAt(line, at + 2))
         place = After;
      else if (place != Inside || !isAssignment(line))
      {
         why = "line " + std::to_string(number) + " is not part of a saved game state";
         return false;
      }
   }
   if (place != After)
      why = "no whole game state block";
   return place == After;
}

bool GameState::isSaveGamePath(const char* path)
{
   const size_t folder = std::strlen(SavesFolder);
   const size_t length = std::strlen(path);
   if (std::strncmp(path, SavesFolder, folder) != 0 || length <= folder + 3 ||
       std::strcmp(path + length - 3, ".cs") != 0)
      return false;
   // One plain file name inside the folder.
   for (const char* c = path + folder; *c; c++)
      if (!isNameChar(*c, false) && *c != '.' && *c != '-')
         return false;
   return std::strstr(path, "..") == nullptr;
}

bool GameState::loadSaveGame(const char* path)
{
   if (!isSaveGamePath(path))
   {
      Con::errorf("GameState: \"%s\" is not a save game of the saves folder.", path);
      return false;
   }
   FileStream file;
   if (!file.open(path, File::FileRead))
   {
      Con::errorf("GameState: cannot open the save game \"%s\".", path);
      return false;
   }
   std::string text(file.getStreamSize(), '\0');
   const bool read = text.empty() || file.read(U32(text.size()), text.data());
   file.close();
   if (!read)
   {
      Con::errorf("GameState: cannot read the save game \"%s\".", path);
      return false;
   }
   return loadSaveGameText(text, path);
}

bool GameState::loadSaveGameText(const std::string& text, const char* path)
{
   std::string why;
   if (!isSaveGameText(text, why))
   {
      Con::errorf("GameState: the save game \"%s\" is refused: %s.", path, why.c_str());
      return false;
   }
   // The save takes the place of the table in play.
   if (smCurrent)
      smCurrent->deleteObject();
   Con::evaluate(text.c_str(), false, path);
   GameState* loaded = smCurrent;
   if (!loaded)
   {
      Con::errorf("GameState: the save game \"%s\" made no game state.", path);
      return false;
   }
   // The mission a save names must be one of the game's own.
   const char* mission = loaded->getValue("CurrentMission");
   if (mission[0] && (std::strncmp(mission, MissionsFolder, std::strlen(MissionsFolder)) != 0 ||
                      std::strstr(mission, "..")))
   {
      Con::errorf("GameState: the save game \"%s\" names a mission outside the game's data.", path);
      loaded->setValue("CurrentMission", "");
   }
   return true;
}

ConsoleFunction(loadGameState, bool, 2, 2, "(save file) executes a save game of the saves folder after checking it")
{
   return GameState::loadSaveGame(argv[1]);
}
