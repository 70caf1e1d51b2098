// GameState: the game's progress table, named values that the scripts, the
// characters and the save games share. A value is a text of words; the
// characters keep numbers in it ("VeskHitCounter", the three words of
// "PlayerWeaponBonus").
//
// What exists so far is the table itself, with the keys the characters
// read and write; the script class, the other keys and saving come with the
// game state's own work.
//
// Rules: main thread only. Keys compare ignoring case.
#pragma once

#include <map>
#include <string>

#include "platform/types.h"

class GameState
{
public:
   /// The one table.
   static GameState& get();

   /// The key's text; "" when unset.
   const char* getValue(const char* key) const;
   void setValue(const char* key, const char* value);
   /// Word index (from 0) of the key's text as a decimal integer; 0 when missing.
   S32 getInt(const char* key, U32 index = 0) const;
   /// Sets word index, filling missing words before it with 0.
   void setInt(const char* key, S32 value, U32 index = 0);
   /// Forgets every key (a new game).
   void clear() { mValues.clear(); }

private:
   struct NoCase
   {
      bool operator()(const std::string& a, const std::string& b) const;
   };
   std::map<std::string, std::string, NoCase> mValues;
};
