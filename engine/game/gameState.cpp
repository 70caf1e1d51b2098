/*
 * Stores the game's progress in typed arrays that a key table maps to named script fields. Reads
 * and writes by name go through getValue and setValue, which treat array keys as blank-separated
 * text; getInt and setInt build on those two. The appearance setters and unlockMap write the
 * storage directly and must therefore mark the change themselves. Changes made through the setters
 * or reported by the script callbacks set the dirty flag, and a key's prefix may also raise a
 * network update bit.
 */
#include "game/gameState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "core/bitStream.h"
#include "core/stringTable.h"
#include "game/gameStateKeys.h"
#include "platform/platform.h"
#include "sim/simBase.h"

IMPLEMENT_CO_NETOBJECT_V1(GameState);

GameState* GameState::smCurrent = nullptr;

// Searched from the front with a case-sensitive compare, so an entry that is a prefix of a later
// one would hide it. "Pos_" and "Curr" share bit 2.
const GameState::PrefixBit GameState::PrefixBits[12] = {
   {"Miss_", 1},   {"Crap_", 16}, {"movie_", 8},  {"collec", 32},   {"adv_", 64},    {"NPC_", 128},
   {"Pos_", 2},    {"Curr", 2},   {"MKY_", 256},  {"DLG_", 512},    {"stats_", 1024}, {"Tutorial_", 2048},
};

namespace
{
// The two flag counts scripts walk the _By_Index views with.
S32 sNumEnemyTypes = GameState::NumEnemyTypes;
S32 sNumNPCTypes = GameState::NumNPCTypes;

// The setter registered for protected keys: it answers false whatever the value.
bool refuseAssignment(void*, const char*) { return false; }

/// The storage of element index of a key.
void* addressOf(GameState* state, const GameStateKeys::Key& key) { return reinterpret_cast<U8*>(state) + key.offset; }

/// The blank-separated words of a text.
std::vector<std::string> splitWords(const char* text)
{
   std::vector<std::string> words;
   std::string word;
   // The loop also handles the terminator, so the last word is stored without a trailing blank.
   // Runs of blanks give no empty words: "3  7" yields "3" and "7".
   for (const char* c = text; ; c++)
   {
      if (*c == ' ' || *c == '\0')
      {
         if (!word.empty())
            words.push_back(word);
         word.clear();
         if (*c == '\0')
            break;
      }
      else
         word += *c;
   }
   return words;
}
} // namespace

// "Crap_Parts" gives 16, while "NumCrapParts" begins with no listed prefix and gives 0.
U32 GameState::updateBitOf(const char* key)
{
   for (const PrefixBit& entry : PrefixBits)
      if (std::strncmp(key, entry.prefix, std::strlen(entry.prefix)) == 0)
         return entry.bit;
   return 0;
}

GameState::GameState()
{
   mNetFlags |= Ghostable | ScopeAlways;
   applyDefaults();
   Con::addVariable("quorl::numEnemyTypes", TypeS32, &sNumEnemyTypes);
   Con::addVariable("quorl::numNPCTypes", TypeS32, &sNumNPCTypes);
}

void GameState::initPersistFields()
{
   Parent::initPersistFields();
   for (const GameStateKeys::Group& group : GameStateKeys::groups())
   {
      addGroup(group.name, group.docs);
      for (const GameStateKeys::Key& key : group.keys)
         if (key.isProtected)
            addProtectedField(key.name, key.type, key.offset, &refuseAssignment, &AbstractClassRep::defaultGetData,
                              key.count, key.table);
         else
            addField(key.name, key.type, key.offset, key.count, key.table);
      endGroup(group.name);
   }
}

// Writes the storage through Con::setData, past the protected setter and the change callbacks, so
// protected keys get their defaults too. A key without a default text is skipped and keeps what it
// holds. All elements of an array key receive the same text.
void GameState::applyDefaults()
{
   for (const GameStateKeys::Group& group : GameStateKeys::groups())
      for (const GameStateKeys::Key& key : group.keys)
         if (key.value)
            for (S32 i = 0; i < key.count; i++)
               {
                  const char* text = key.value;
                  Con::setData(key.type, addressOf(this, key), i, 1, &text, key.table);
               }
   mDirty = false;
}

// The spare table is made on first need and kept from then on. It is not registered here, so onAdd
// does not make it smCurrent, and what is written to it is not copied to a server table added
// later.
GameState& GameState::get()
{
   if (smCurrent)
      return *smCurrent;
   static GameState* spare = new GameState;
   return *spare;
}

// ---- life and ghosting ----

bool GameState::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Only a table that is not a ghost becomes smCurrent; a ghost takes the name just when no
   // object has it yet.
   if (isGhost())
   {
      if (!Sim::findObject("KVOGameState"))
         assignName("KVOGameState");
   }
   else
      smCurrent = this;
   return true;
}

void GameState::onRemove()
{
   if (!isGhost())
      smCurrent = nullptr;
   Parent::onRemove();
}

void GameState::onStaticModified(const char* slotName)
{
   if (!isGhost())
      noteChanged(slotName);
}

void GameState::onDynamicModified(const char*)
{
   if (!isGhost())
      mDirty = true;
}

// The dirty flag is set even for a key without an update bit, since it still has to be saved.
void GameState::noteChanged(const char* key)
{
   mDirty = true;
   if (const U32 bit = updateBitOf(key))
      setMaskBits(bit);
}

// Writes no key data, so unpackUpdate must read nothing beyond the parent's part. Returning 0
// leaves no update bits pending for this connection.
U32 GameState::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   Parent::packUpdate(connection, mask, stream);
   return 0;
}

void GameState::unpackUpdate(NetConnection* connection, BitStream* stream) { Parent::unpackUpdate(connection, stream); }

// ---- the engine's access ----

const char* GameState::getValue(const char* key)
{
   StringTableEntry name = StringTable::insert(key);
   const AbstractClassRep::Field* field = findField(name);
   if (!field)
   {
      // A name that is no registered key is looked up among the dynamic fields.
      mText = getFieldDictionary() ? getDataField(name, nullptr) : "";
      return mText.c_str();
   }
   mText.clear();
   for (S32 i = 0; i < field->elementCount; i++)
   {
      char index[16];
      std::snprintf(index, sizeof(index), "%d", i);
      mText += (i ? " " : "") + std::string(getDataField(name, index));
   }
   return mText.c_str();
}

void GameState::setValue(const char* key, const char* value)
{
   StringTableEntry name = StringTable::insert(key);
   const AbstractClassRep::Field* field = findField(name);
   if (!field)
   {
      setDataField(name, nullptr, value);
      mDirty = true;
      return;
   }
   // A single-element key takes the whole text, blanks included.
   if (field->elementCount == 1)
   {
      setDataField(name, nullptr, value);
      noteChanged(field->name);
      return;
   }
   // Extra words are ignored and missing ones leave their elements unchanged: "5 6" on a
   // 16-element key sets elements 0 and 1 only.
   const std::vector<std::string> words = splitWords(value);
   for (S32 i = 0; i < field->elementCount && i < S32(words.size()); i++)
   {
      char index[16];
      std::snprintf(index, sizeof(index), "%d", i);
      setDataField(name, index, words[i].c_str());
   }
   noteChanged(field->name);
}

S32 GameState::getInt(const char* key, U32 index)
{
   // Parsing stops at the first character that is not part of a decimal number, so "12abc" reads
   // as 12 and a word without a leading number as 0.
   const std::vector<std::string> words = splitWords(getValue(key));
   return index < words.size() ? S32(std::strtol(words[index].c_str(), nullptr, 10)) : 0;
}

// Rewrites the key's whole text with one word replaced, padding with zeros up to index. On a
// dynamic field holding "4", setting index 2 to 9 stores "4 0 9".
void GameState::setInt(const char* key, S32 value, U32 index)
{
   std::vector<std::string> words = splitWords(getValue(key));
   if (words.size() <= index)
      words.resize(index + 1, "0");
   words[index] = std::to_string(value);
   std::string text;
   for (const std::string& word : words)
      text += (text.empty() ? "" : " ") + word;
   setValue(key, text.c_str());
}

bool GameState::getBool(const char* key) { return dAtob(getValue(key)); }

void GameState::clear()
{
   applyDefaults();
   if (SimFieldDictionary* dictionary = getFieldDictionary())
   {
      // The names are gathered first so that the dictionary is not changed while the iterator
      // walks it.
      std::vector<StringTableEntry> names;
      for (SimFieldDictionaryIterator it(dictionary); *it; ++it)
         names.push_back((*it)->slotName);
      for (StringTableEntry name : names)
         dictionary->setFieldValue(name, "");
   }
}

// ---- appearance ----

S32* GameState::crapParts() { return static_cast<S32*>(addressOf(this, *GameStateKeys::find("Crap_Parts"))); }

const S32* GameState::crapParts() const { return const_cast<GameState*>(this)->crapParts(); }

S32 GameState::getNumCrapParts() const
{
   // The lookup is dereferenced unchecked, so the key table must keep this name, stored as an S32.
   return *static_cast<const S32*>(addressOf(const_cast<GameState*>(this), *GameStateKeys::find("NumCrapParts")));
}

void GameState::updateCrap(const char* parts)
{
   // A bounded copy: at most 255 characters of text.
   char buffer[256];
   dStrcpyBounded(buffer, sizeof(buffer), parts);
   S32 values[CrapSlots];
   U32 count = 0;
   if (buffer[0])
   {
      const char* piece = buffer;
      while (count < CrapSlots)
      {
         // dAtoi reads the number at the front of the rest of the text: "3 7 " stores 3, then 7,
         // and ends at the final blank with a count of 2.
         values[count++] = dAtoi(piece);
         // A piece's leading blanks belong to it.
         while (*piece == ' ')
            piece++;
         const char* blank = std::strchr(piece, ' ');
         // A blank at the very end ends the list; two blanks join the pieces around them.
         if (!blank || blank[1] == '\0')
            break;
         piece = blank + 1;
      }
   }
   // Slots past count keep their old numbers, so NumCrapParts tells how many are current. Empty
   // text changes no slot and sets the count to 0.
   S32* stored = crapParts();
   for (U32 i = 0; i < count; i++)
      stored[i] = values[i];
   *static_cast<S32*>(addressOf(this, *GameStateKeys::find("NumCrapParts"))) = S32(count);
   // One call covers both keys, as the prefix of "Crap_Parts" raises the appearance bit.
   noteChanged("Crap_Parts");
}

void GameState::unlockMap()
{
   // Relies on the first group of the key table holding nothing but bool keys; another group in
   // that place would have its storage overwritten.
   for (const GameStateKeys::Key& key : GameStateKeys::groups()[0].keys)
      *static_cast<bool*>(addressOf(this, key)) = true;
   // No update bit (ghosts carry no keys), but it is progress to save.
   mDirty = true;
}

bool GameState::setCrapColors(U32 slot, const ColorHSV& red, const ColorHSV& green, const ColorHSV& blue)
{
   // The slot is unsigned, so a negative number passed in becomes a large one and is refused here
   // as well.
   if (slot >= CrapSlots)
      return false;
   mCrapColors[0][slot] = red;
   mCrapColors[1][slot] = green;
   mCrapColors[2][slot] = blue;
   // The name serves for its "Crap_" prefix, which raises bit 16.
   noteChanged("Crap_Color");
   return true;
}

// ---- script methods ----

ConsoleMethod(GameState, setDirty, void, 3, 3, "") { object->setDirty(dAtob(argv[2])); }
ConsoleMethod(GameState, isDirty, bool, 2, 2, "") { return object->isDirty(); }
ConsoleMethod(GameState, updateCrap, void, 3, 3, "") { object->updateCrap(argv[2]); }
ConsoleMethod(GameState, unlockMap, void, 2, 2, "") { object->unlockMap(); }
