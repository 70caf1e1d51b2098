/*
 * Lays out the named keys of the game state as a table: a build step walks lists of content names,
 * composes key names from them and gives each key a byte offset into GameState. Ordinary keys draw
 * on five running slot counters, one per storage type, so the order of the calls decides where a
 * value lives. Index views reuse flags already placed, while the colour and choice keys point at
 * members of their own. The table is built once, on first use, and lookups then walk it in that
 * same order.
 */
#include "game/gameStateKeys.h"

#include <cassert>
#include <cstddef>
#include <string>

#include "console/consoleObject.h"
#include "core/stringTable.h"
#include "game/gameState.h"
#include "math/mathTypes.h"
#include "platform/platform.h"

namespace GameStateKeys
{
namespace
{
// ---- the game's content names inside the keys ----

const char* const Areas[] = {"Village", "Marsh", "Woods", "Caves", "Mill", "Harbour", "Tower", "Keep"};
// The order counts: build() pairs index i with Positions[i], and the per-member slots follow this
// order too.
const char* const Party[] = {"Orvin", "Vesk", "Ulmar"};
const char* const CombatItems[] = {"Bandage", "Gauze", "FirstAid", "Molotov", "ClownNose", "Dynamite",
                                   "DamageBuff", "DamageDebuff", "DefenseBuff", "DefenseDebuff", "InitiativeBuff",
                                   "InitiativeDebuff", "OrangeThrowingAttack", "InvisibleBoxThrowingAttack"};
const char* const Movies[] = {"Intro",     "Outro",      "MarshArrival", "WoodsArrival", "CavesArrival",
                              "MillFire",  "HarbourFog", "TowerClimb",   "KeepGate",     "VeskJoins",
                              "UlmarJoins", "FirstBattle", "LevelUp",    "TeamUp",       "Chest",
                              "MapUnlocked", "BossIntro", "BossDefeat",  "Storm",        "Ferry",
                              "Lantern",   "Credits",    "Teaser"};
const char* const Extras[] = {"ConceptArt1", "ConceptArt2", "ConceptArt3", "ConceptArt4", "BonusComic", "Soundtrack"};
// These names become keys as they stand, without a prefix, and take integer slots. MKY_card1 is
// therefore a number, while MKY_card2 and the others in MonkeyKeys are flags.
const char* const AdventureItems[] = {
   "adv_Potion", "adv_Key",   "adv_Map",     "adv_Lantern", "adv_Rope",   "collect_Feather", "MKY_card1", "Turnip",
   "Pebble",     "Acorn",     "Horseshoe",   "Bell",        "Candle",     "Compass",         "Eelskin",   "Fishhook",
   "Gear",       "Honeycomb", "Inkpot",      "Jar",         "Kettle",     "Ladle",           "Mitten",    "Needle",
   "Oar",        "Pipe",      "Quill",       "Ribbon",      "Spool",      "Thimble",         "Whistle"};
const char* const EnemyKinds[] = {"Goblin", "Rat",  "Bat",  "Slime", "Wolf", "Bandit", "Spider",
                                  "Ghost",  "Toad", "Crab", "Boar",  "Imp",  "Golem"};
// The order fixes what an index in NPC_Enemy_By_Index means. A name added here needs one more bool
// slot and a view count that still equals the length of this list, or index 0 of the view no
// longer falls on GoblinScout.
const char* const Enemies[] = {
   "GoblinScout", "GoblinBrute", "GoblinShaman", "MarshRat",     "GiantRat",     "CaveBat",      "VampireBat",
   "GreenSlime",  "RedSlime",    "GreyWolf",     "DireWolf",     "BanditThug",   "BanditArcher", "BanditChief",
   "WebSpider",   "CaveSpider",  "MillGhost",    "TowerGhost",   "BogToad",      "HornToad",     "ShoreCrab",
   "KingCrab",    "WildBoar",    "Tusker",       "FireImp",      "FrostImp",     "StoneGolem",   "IronGolem",
   "Marshlurk",   "Reedstalker", "Mudling",      "Gloomwing",    "Thornback",    "Ferryman",     "Lamplighter",
   "Gatekeeper",  "Dunmarsh"};
const char* const Adventurers[] = {"Villager", "Miller",    "Ferrywoman", "Blacksmith", "Innkeeper",
                                   "Fisher",   "Shepherd",  "Hermit",     "Bellringer", "Weaver",
                                   "Potter",   "Watchman",  "Herbalist",  "Tinker",     "Orphan"};
// The first name also forms the key HobbLevel. The list length must stay equal to the 3 passed to
// flagView for this group.
const char* const Supporters[] = {"Hobb", "Wren", "Tamsin"};
const char* const MonkeyKeys[] = {"MKY_card2", "MKY_card3", "MKY_card4", "MKY_card5", "MKY_card6", "MKY_License"};
const char* const TalkFlags[] = {
   "TalkedToVillager", "TalkedToMiller",  "TalkedToFerrywoman", "TalkedToBlacksmith", "TalkedToInnkeeper",
   "TalkedToFisher",   "TalkedToHermit",  "TalkedToWeaver",     "DoneWithVillager",   "DoneWithMiller",
   "DoneWithFerrywoman", "DoneWithHermit", "DoneWithBlacksmith", "AskedAboutMarsh",   "AskedAboutKeep",
   "AskedAboutMill",   "AskedAboutFerry", "AskedAboutLantern",  "AskedForHelp",       "LookedAtWell",
   "LookedAtStatue",   "LookedAtMap",     "LookedAtBoat",       "LookedAtSign",       "LearnedTeamUp",
   "LearnedBlocking",  "LearnedItems",    "LearnedSpecials",    "LearnedMap",         "LearnedSaving",
   "GaveTurnip",       "FoundRing",       "BrokeFence",         "PaidFerry",          "RangBell",
   "FedCat",           "LitLantern",      "OpenedGate",         "KnowsSecret"};
// Kept apart from TalkFlags because build() registers integer keys between the two lists, which
// keeps the registration order as it is.
const char* const SceneFlags[] = {
   "PlayedIntroScene", "PlayedMarshScene",  "PlayedWoodsScene",  "PlayedCavesScene",  "PlayedMillScene",
   "PlayedHarbourScene", "PlayedTowerScene", "PlayedKeepScene",  "PlayedVeskScene",   "PlayedUlmarScene",
   "PlayedBossScene",  "PlayedStormScene",  "ShownMapHint",      "ShownSaveHint",     "ShownItemHint",
   "ShownBlockHint",   "ShownTeamUpHint",   "ShownSpecialHint",  "ShownInventoryHint", "ShownContextHint",
   "ShownCameraHint",  "ShownRunHint",      "LookedAtChest",     "LookedAtBridge",    "LookedAtTower",
   "LookedAtKeep",     "HeardBell",         "HeardStorm",        "SawFerry",          "SawLantern",
   "CrossedBridge",    "EnteredTower"};
const char* const LastSceneFlags[] = {"PlayedCredits", "PlayedTeaser", "ShownEnding"};
const char* const TutorialEvents[] = {"Tutorial_Move_Triggered",   "Tutorial_Camera_Triggered",
                                      "Tutorial_Talk_Triggered",   "Tutorial_Pickup_Triggered",
                                      "Tutorial_Combat_Triggered", "Tutorial_Block_Triggered",
                                      "Tutorial_Item_Triggered",   "Tutorial_TeamUp_Triggered",
                                      "Tutorial_Save_Triggered",   "Tutorial_Level_Up"};

// The names are what a default such as "male1" is looked up by; the number beside it is what the
// integer slot holds.
const EnumTable::Enums BodyTypeEnums[] = {{1, "male1"}, {2, "male2"}, {4, "male3"}, {8, "female1"}, {16, "female2"}};
// The 5 must equal the number of rows above. Keys keep a plain pointer to this table, so it has to
// live as long as they do.
EnumTable BodyTypeTable(5, BodyTypeEnums);

#define GS_OFFSET(member) Offset(member, GameState)

/// Appends keys group by group, placing each in the next free storage slot of its type.
class Builder
{
public:
   // Grows in call order; new keys go to the last group.
   std::vector<Group> groups;

   void group(const char* name, const char* docs) { groups.push_back({name, docs, {}}); }

   // Needs a group() call first, since groups.back() has no meaning on an empty list. The name may
   // be a temporary because the interned copy is kept, but value is stored as a bare pointer, so
   // it must be a literal or something else that outlives the table.
   void key(const std::string& name, S32 type, U32 offset, S32 count, const char* value, EnumTable* table = nullptr,
            bool isProtected = false)
   {
      groups.back().keys.push_back({StringTable::insert(name.c_str()), type, offset, count, table, value, isProtected});
   }
   // Reserves count neighbouring bools under one name, with the same default for each element.
   void flags(const std::string& name, S32 count = 1, const char* value = "0")
   {
      key(name, TypeBool, slotOf(mBool, count, GS_OFFSET(mBools), sizeof(bool), GameState::BoolSlots), count, value);
   }
   // Also serves keys that are stored as an S32 but read differently by the console: bodyType
   // passes TypeEnum with its table, and Version sets the protection flag.
   void ints(const std::string& name, S32 count = 1, const char* value = "0", S32 type = TypeS32,
             EnumTable* table = nullptr, bool isProtected = false)
   {
      key(name, type, slotOf(mInt, count, GS_OFFSET(mInts), sizeof(S32), GameState::IntSlots), count, value, table,
          isProtected);
   }
   void floats(const std::string& name, S32 count, const char* value)
   {
      key(name, TypeF32, slotOf(mFloat, count, GS_OFFSET(mFloats), sizeof(F32), GameState::FloatSlots), count, value);
   }
   // The slot holds a const char*, not the characters. Another type that is stored as a string
   // pointer can share it, as CurrentMission does with TypeFilename.
   void text(const std::string& name, const char* value = "", S32 type = TypeString)
   {
      key(name, type, slotOf(mString, 1, GS_OFFSET(mStrings), sizeof(const char*), GameState::StringSlots), 1, value);
   }
   void point(const std::string& name, const char* value)
   {
      key(name, TypePoint3F, slotOf(mPoint, 1, GS_OFFSET(mPoints), sizeof(Point3F), GameState::PointSlots), 1, value);
   }
   /// An array view over the last count flags: no storage of its own, no default.
   void flagView(const std::string& name, S32 count)
   {
      // Steps back from the next free flag, so it must directly follow the flags it covers. For
      // the support group 103 flags have been placed, and a count of 3 starts the view at slot
      // 100, which is NPC_Hobb. Because mBool does not move, the slots are not counted twice.
      key(name, TypeBool, GS_OFFSET(mBools) + U32(mBool - count) * sizeof(bool), count, nullptr);
   }

   // Next free slot of each storage type, counted in elements and not in bytes. Build() compares
   // the final values with the sizes in GameState.
   U32 mBool = 0, mInt = 0, mFloat = 0, mString = 0, mPoint = 0;

private:
   // Hands out count slots in a row and moves the caller's counter past them. With next at 18 and
   // a count of 1, isMale gets base + 18 * sizeof(bool) and the counter becomes 19. The slots
   // argument is read by the assert alone, hence maybe_unused for builds without asserts.
   static U32 slotOf(U32& next, S32 count, U32 base, U32 size, [[maybe_unused]] U32 slots)
   {
      // The storage sizes are the table's own counts (build checks them).
      assert(next + U32(count) <= slots);
      const U32 offset = base + next * size;
      next += U32(count);
      return offset;
   }
};

// Moving or inserting a key shifts the offsets of later keys of the same storage type, and a new
// one also needs the matching slot constant in GameState raised. Code that relies on fixed
// positions, such as the index views, depends on this order.
std::vector<Group> build()
{
   Builder b;
   b.group("Missions", "These are the missions areas that unlock as the game progresses.");
   // The first two areas, Village and Marsh, start unlocked; the other six start locked.
   for (U32 i = 0; i < 8; i++)
      b.flags(std::string("Miss_") + Areas[i], 1, i < 2 ? "1" : "0");
   b.group("LevelEntryHistory", "whether or not you've entered a level yet");
   for (const char* area : Areas)
      b.flags(std::string("Entered_") + area);
   b.group("Location", "These describe the player's location.");
   b.text("CurrentMission", "", TypeFilename);
   // Runs parallel to Party: Orvin starts at 0 0 0, Vesk at 0 1 0, Ulmar at 0 2 0. The local array
   // may go away because the keys keep the pointers to the literals, not to the array.
   const char* const Positions[] = {"0 0 0", "0 1 0", "0 2 0"};
   for (U32 i = 0; i < 3; i++)
      b.point(std::string("Pos_") + Party[i], Positions[i]);
   b.group("PlayerStats", nullptr);
   for (const char* member : Party)
      b.ints(std::string("XP_") + member);
   b.flags("VeskInParty");
   b.flags("UlmarInParty");
   // The suffix is the outer loop, so the three members' values of one kind lie side by side:
   // OrvinHPMaxBonus, VeskHPMaxBonus, UlmarHPMaxBonus.
   for (const char* suffix : {"CombatRatingBonus", "HPMaxBonus", "HitCounter"})
      for (const char* member : Party)
         b.ints(std::string(member) + suffix);
   b.group("CombatStuff", nullptr);
   for (const char* member : Party)
      b.text(std::string(member) + "CombatEffect");
   b.group("CombatItemInventory", nullptr);
   for (const char* item : CombatItems)
      b.ints(std::string(item) + "Count");
   b.group("CRaP", "");
   b.text("OrvinName", "Orvin");
   b.ints("Crap_Parts", GameState::CrapSlots);
   // Colours lie in their own member as one run of CrapSlots entries per key: k = 1 makes
   // Crap_ColorG, which starts CrapSlots colours after the beginning. The letters come from a
   // three-character literal, so CrapColorKeys must not exceed 3. These keys bypass the counters
   // and so the closing assert as well.
   for (U32 k = 0; k < GameState::CrapColorKeys; k++)
      b.key(std::string("Crap_Color") + "RGB"[k], TypeColorHSV,
            GS_OFFSET(mCrapColors) + k * GameState::CrapSlots * sizeof(ColorHSV), GameState::CrapSlots, "-1 -1 -1 1");
   b.ints("NumCrapParts");
   b.flags("isMale", 1, "1");
   b.ints("bodyType", 1, "male1", TypeEnum, &BodyTypeTable);
   b.text("bodyTypeString", "maleSkinny");
   b.text("CrapIDString");
   b.group("Movies", "These are the movies the player has seen.");
   for (const char* movie : Movies)
      b.flags(std::string("movie_") + movie);
   b.group("Collectibles", nullptr);
   for (const char* area : Areas)
      b.ints(std::string("collect_Kills_") + area);
   for (const char* extra : Extras)
      b.flags(std::string("collect_") + extra);
   b.group("Adventure_Items", nullptr);
   for (const char* item : AdventureItems)
      b.ints(item);
   b.group("KillStats", nullptr);
   for (const char* kind : EnemyKinds)
      b.ints(std::string("stats_") + kind + "Killed");
   b.group("Enemy_NPC", nullptr);
   for (const char* enemy : Enemies)
      b.flags(std::string("NPC_") + enemy);
   // The count must equal the number of names the loop above has just registered, or the view
   // starts at a wrong flag.
   b.flagView("NPC_Enemy_By_Index", GameState::NumEnemyTypes);
   b.group("Adventure_NPC", nullptr);
   for (const char* character : Adventurers)
      b.flags(std::string("NPC_") + character);
   b.flagView("NPC_Adventure_By_Index", GameState::NumNPCTypes);
   b.group("Support_NPC", nullptr);
   for (const char* supporter : Supporters)
      b.flags(std::string("NPC_") + supporter);
   b.flagView("NPC_Support_By_Index", 3);
   b.ints("currentSupportNPC", 1, "2");
   b.floats("NPC_Initiative_Percent", 3, "1");
   b.ints(std::string(Supporters[0]) + "Level", 1, "1");
   b.group("Monkey", nullptr);
   for (const char* card : MonkeyKeys)
      b.flags(card);
   b.group("Dialog", nullptr);
   // Uses a member of its own instead of a counted slot, so the closing assert does not see it.
   b.key("DLG_selectedChoices", TypeS32Vector, GS_OFFSET(mSelectedChoices), 1, "");
   for (const char* flag : TalkFlags)
      b.flags(flag);
   for (const char* key : {"FirstItem", "PlayerUpgrade", "PlayerCurrentWeapon"})
      b.ints(key);
   b.ints("PlayerWeaponBonus", 3);
   // Ulmar comes before Vesk here, unlike in Party, and each member takes five integers in a row:
   // upgrade, current weapon, then three bonuses.
   for (const char* member : {"Ulmar", "Vesk"})
   {
      b.ints(std::string(member) + "Upgrade", 1, "1");
      b.ints(std::string(member) + "CurrentWeapon", 1, "1");
      b.ints(std::string(member) + "WeaponBonus", 3);
   }
   for (const char* flag : SceneFlags)
      b.flags(flag);
   for (const char* room : {"seenRoom1", "seenRoom2", "seenRoom3"})
      b.ints(room);
   for (const char* flag : LastSceneFlags)
      b.flags(flag);
   b.group("Tutorial", nullptr);
   for (const char* event : TutorialEvents)
      b.flags(event);
   b.group("Version", "This is the version info.");
   // The last argument marks the key as protected, so a script or a save cannot assign it.
   b.ints("Version", 1, "10", TypeS32, nullptr, true);
   // slotOf() already stops a counter from running past its storage; equality here also catches
   // slots that no key uses, as after a key is removed without lowering its constant.
   assert(b.mBool == GameState::BoolSlots && b.mInt == GameState::IntSlots && b.mFloat == GameState::FloatSlots &&
          b.mString == GameState::StringSlots && b.mPoint == GameState::PointSlots);
   return b.groups;
}
} // namespace

const std::vector<Group>& groups()
{
   // Built inside the first call, so the string table must be usable by then. The table is not
   // changed afterwards, which keeps pointers into it valid.
   static const std::vector<Group> table = build();
   return table;
}

// A linear walk that returns the first match in registration order. The result points into the
// static table, so the caller may keep it but must not free it.
const Key* find(const char* name)
{
   for (const Group& group : groups())
      for (const Key& key : group.keys)
         if (dStrcasecmp(key.name, name) == 0)
            return &key;
   return nullptr;
}

// Counts names, not storage: an array key such as PlayerWeaponBonus adds 1, and so does an index
// view.
U32 keyCount()
{
   U32 count = 0;
   for (const Group& group : groups())
      count += U32(group.keys.size());
   return count;
}
} // namespace GameStateKeys
