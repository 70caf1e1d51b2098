// GameState: the game's progress table, the one object whose keys hold the
// player's saveable progress (missions unlocked and entered, where the party
// stands, experience, combat item counts, the hero's appearance, movies
// seen, collectibles, adventure items, kills, who was met or beaten,
// conversation and tutorial flags, the format version).
//
// Concepts:
// - Keys: persistent script fields of the object, registered in 18 groups
//   from the one key table (gameStateKeys.cpp), so scripts, the inspector
//   and save games all see them by name. A save game is the object written
//   by SimObject::saveToFile and executed again (gameStateSave.cpp checks a
//   file before it is executed).
// - The _By_Index keys (NPC_Enemy_By_Index, NPC_Adventure_By_Index,
//   NPC_Support_By_Index) are array views over their group's single flags:
//   element i and the i-th flag by name are one value.
// - smCurrent: the server copy (the last one added). Ghosts carry no data;
//   the first ghost calls itself "KVOGameState".
// - The dirty flag: unsaved progress. Every change of a key through script,
//   a save game being executed or the engine's setters (setValue, setInt,
//   updateCrap, unlockMap, setCrapColors) sets it; scripts clear it with
//   setDirty(0) once saved. A change also raises the update bit of the key's
//   prefix (PrefixBits).
// - get(): the table the engine reads and writes: smCurrent, or a private
//   unregistered table while no server copy exists (tests, tools).
//
// Rules: main thread only. Keys compare ignoring case.
#pragma once

#include <string>

#include "console/consoleTypes.h"
#include "game/colorHSV.h"
#include "math/mPoint.h"
#include "net/netObject.h"

class GameState : public NetObject
{
   typedef NetObject Parent;

public:
   /// Storage sizes of the key table (gameStateKeys.cpp checks them).
   static constexpr U32 BoolSlots = 193;
   static constexpr U32 IntSlots = 118;
   static constexpr U32 FloatSlots = 3;
   static constexpr U32 StringSlots = 7;
   static constexpr U32 PointSlots = 3;
   static constexpr U32 CrapSlots = 16;
   static constexpr U32 CrapColorKeys = 3;
   static constexpr S32 NumEnemyTypes = 37;
   static constexpr S32 NumNPCTypes = 15;
   static constexpr S32 FormatVersion = 10;
   /// The update bit of appearance changes.
   static constexpr U32 CrapMask = 16;

   /// One prefix of the update-bit list; the first that a key begins with wins.
   struct PrefixBit
   {
      const char* prefix;
      U32 bit;
   };
   static const PrefixBit PrefixBits[12];
   /// The update bit of a key name; 0 for none.
   static U32 updateBitOf(const char* key);

   GameState();

   static GameState* smCurrent;
   /// smCurrent, or the private table while there is none.
   static GameState& get();

   // ---- the engine's access (sets the dirty flag and the update bit) ----
   /// The key's text (array keys: the elements joined by blanks); "" for none.
   const char* getValue(const char* key);
   /// Array keys take one element per blank-separated word.
   void setValue(const char* key, const char* value);
   /// Element index (array keys) or word index of the key's text as an integer; 0 when missing.
   S32 getInt(const char* key, U32 index = 0);
   void setInt(const char* key, S32 value, U32 index = 0);
   /// Every key back to its default, dynamic fields gone, not dirty (a new game).
   void clear();

   bool isDirty() const { return mDirty; }
   void setDirty(bool dirty) { mDirty = dirty; }
   /// Crap_Parts and NumCrapParts from blank-separated integers (at most 16, 255 characters).
   void updateCrap(const char* parts);
   /// Every Miss_ key true.
   void unlockMap();
   /// The three colours of an appearance slot (0..15); false for another slot.
   bool setCrapColors(U32 slot, const ColorHSV& red, const ColorHSV& green, const ColorHSV& blue);

   S32 getCrapPart(U32 slot) const { return slot < CrapSlots ? crapParts()[slot] : 0; }
   S32 getNumCrapParts() const;
   const ColorHSV& getCrapColor(U32 key, U32 slot) const { return mCrapColors[key][slot]; }
   bool getBool(const char* key);

   // ---- save games (gameStateSave.cpp) ----
   /// Whether text holds only the object writer's form of one game state; why when not.
   static bool isSaveGameText(const std::string& text, std::string& why);
   /// "saves/NAME.cs" with a plain name.
   static bool isSaveGamePath(const char* path);
   /// Executes a checked save game in place of the table in play; false
   /// (nothing run, the table kept) for a refused one.
   static bool loadSaveGame(const char* path);
   /// loadSaveGame's work once the file is read: the text named path is
   /// checked, then executed in place of the table in play.
   static bool loadSaveGameText(const std::string& text, const char* path);

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   void onDynamicModified(const char* slotName) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GameState);

   // The key storage, by console type; the key table places every key in it.
   bool mBools[BoolSlots] = {};
   S32 mInts[IntSlots] = {};
   F32 mFloats[FloatSlots] = {};
   const char* mStrings[StringSlots] = {};
   Point3F mPoints[PointSlots] = {};
   ColorHSV mCrapColors[CrapColorKeys][CrapSlots];
   S32Vector mSelectedChoices;

private:
   /// Marks a change made by the engine or a script: dirty, and the key's update bit.
   void noteChanged(const char* key);
   void applyDefaults();
   S32* crapParts();
   const S32* crapParts() const;

   bool mDirty = false;
   std::string mText;
};
