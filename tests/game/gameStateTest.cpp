// The game-state key table: its defaults, the update bits of the key
// prefixes, the array views, the engine's setters and the dirty flag, the
// two copies (server and ghost) and a save game written and executed again.
#include <cstring>

#include "core/fileStream.h"

#include "game/gameState.h"
#include "game/gameStateKeys.h"
#include "sim/simBase.h"
#include "worldObjectTestSupport.h"

namespace
{
using namespace worldObjectTest;

// Fixture for the GameState tests. Most checks go through script text run by eval, so a test sees
// the table as scripts do, and turn to the C++ object for the mask bits, the dirty flag and the
// typed getters.
class GameStateTest : public WorldObjectTest
{
protected:
   // Creates the object through script and looks it up by name. The result is null if the name
   // isn't found or belongs to another class, so tests assert it before use. The default name
   // matters because the script snippets address the object as Progress.
   GameState* make(const char* name = "Progress")
   {
      eval(std::string("new GameState(") + name + ");");
      return dynamic_cast<GameState*>(Sim::findObject(name));
   }
};

TEST_F(GameStateTest, ANewTableShowsItsDefaults)
{
   GameState* state = make();
   ASSERT_NE(state, nullptr);
   EXPECT_EQ(GameState::smCurrent, state);
   EXPECT_EQ(&GameState::get(), state);
   struct Case
   {
      const char* key;
      const char* value;
   };
   // Each key is pasted after "Progress." and the result compared as text, so "isDirty()" works in
   // the same list as a method call and an array key carries its own index.
   for (const Case& c : std::vector<Case>{{"Miss_Village", "1"},
                                          {"Miss_Marsh", "1"},
                                          {"Miss_Woods", "0"},
                                          {"Miss_Keep", "0"},
                                          {"isMale", "1"},
                                          {"bodyType", "male1"},
                                          {"bodyTypeString", "maleSkinny"},
                                          {"OrvinName", "Orvin"},
                                          {"currentSupportNPC", "2"},
                                          {"HobbLevel", "1"},
                                          {"NPC_Initiative_Percent[2]", "1"},
                                          {"VeskUpgrade", "1"},
                                          {"VeskCurrentWeapon", "1"},
                                          {"UlmarUpgrade", "1"},
                                          {"UlmarCurrentWeapon", "1"},
                                          {"PlayerCurrentWeapon", "0"},
                                          {"Pos_Orvin", "0 0 0"},
                                          {"Pos_Vesk", "0 1 0"},
                                          {"Pos_Ulmar", "0 2 0"},
                                          {"Crap_ColorG[15]", "-1 -1 -1 1"},
                                          {"NumCrapParts", "0"},
                                          {"Version", "10"},
                                          {"isDirty()", "0"}})
      EXPECT_EQ(eval(std::string("return Progress.") + c.key + ";"), c.value) << c.key;
   // SPC joins both counts with a space. With 37 enemy types the last valid enemy index is 36, and
   // with 15 NPC types the last one is 14; the index view test uses both ends.
   EXPECT_EQ(eval("return $quorl::numEnemyTypes SPC $quorl::numNPCTypes;"), "37 15");
   EXPECT_EQ(GameStateKeys::groups().size(), 18u);
   EXPECT_EQ(GameStateKeys::keyCount(), 308u) << "309 less the second MKY_card1";
   // Compares addresses, not names: the lookup has to return the very entry stored as the seventh
   // key of the tenth group.
   EXPECT_EQ(GameStateKeys::find("MKY_card1"), &GameStateKeys::groups()[9].keys[6]) << "once, among the items";
}

TEST_F(GameStateTest, EachKeyFamilyRaisesTheBitOfItsPrefixAndEveryChangeIsProgress)
{
   struct Case
   {
      const char* assignment;
      U32 bit;
   };
   // Rows with bit 0 are keys whose change raises no update bit. They still have to set the dirty
   // flag, which shows that saving and network updates are tracked apart.
   for (const Case& c : std::vector<Case>{{"Miss_Caves = 1", 1},
                                          {"Pos_Vesk = \"1 2 3\"", 2},
                                          {"CurrentMission = \"quorl/data/missions/village.mis\"", 2},
                                          {"movie_Intro = 1", 8},
                                          {"Crap_Parts[3] = 4", 16},
                                          {"collect_Kills_Mill = 2", 32},
                                          {"collect_Feather = 1", 32},
                                          {"adv_Potion = 1", 64},
                                          {"NPC_GoblinScout = 1", 128},
                                          {"MKY_card1 = 1", 256},
                                          {"DLG_selectedChoices = \"1 2\"", 512},
                                          {"stats_RatKilled = 3", 1024},
                                          {"Tutorial_Level_Up = 1", 2048},
                                          {"Entered_Marsh = 1", 0},
                                          {"XP_Orvin = 50", 0},
                                          {"NumCrapParts = 2", 0},
                                          {"BandageCount = 2", 0}})
   {
      // A fresh object per row keeps bits and the dirty flag raised by earlier rows out of this
      // one.
      GameState* state = make();
      ASSERT_NE(state, nullptr);
      // The mask is taken before the assignment because the object may already have bits set.
      // Comparing the whole mask afterwards also catches a key that raises a bit too many.
      const U32 before = state->getDirtyMaskBits();
      eval(std::string("Progress.") + c.assignment + ";");
      EXPECT_EQ(state->getDirtyMaskBits(), before | c.bit) << c.assignment;
      EXPECT_TRUE(state->isDirty()) << c.assignment;
      const char* key = c.assignment;
      // Cuts the assignment at the first space or bracket to get the bare key, so "Crap_Parts[3] =
      // 4" becomes "Crap_Parts". The prefix lookup must agree with the bit the assignment raised.
      EXPECT_EQ(GameState::updateBitOf(std::string(key, std::strcspn(key, " [")).c_str()), c.bit) << c.assignment;
      // Frees the name Progress, so that the next make() finds the new object and not this one.
      state->deleteObject();
   }
   GameState* state = make();
   eval("Progress.setDirty(0);");
   // Proves the flag is down first, so the later check can only pass because of the dynamic field.
   EXPECT_EQ(eval("return Progress.isDirty();"), "0");
   eval("Progress.someNote = 1;");
   EXPECT_TRUE(state->isDirty()) << "a dynamic field is progress too";
}

TEST_F(GameStateTest, VersionRefusesEveryAssignment)
{
   ASSERT_NE(make(), nullptr);
   eval("Progress.Version = 3;");
   EXPECT_EQ(eval("return Progress.Version;"), "10");
}

TEST_F(GameStateTest, TheByIndexViewsAreTheFlagsThemselves)
{
   ASSERT_NE(make(), nullptr);
   // Written by index and read by name here, then the other way round below. Index 5 is the sixth
   // flag because the views count from 0.
   eval("Progress.NPC_Enemy_By_Index[5] = 1;");
   EXPECT_EQ(eval("return Progress.NPC_GoblinBrute SPC Progress.NPC_BanditThug;"), "0 0");
   EXPECT_EQ(eval("return Progress.NPC_CaveBat;"), "1") << "the sixth enemy flag";
   eval("Progress.NPC_Orphan = 1; Progress.NPC_Wren = 1;");
   EXPECT_EQ(eval("return Progress.NPC_Adventure_By_Index[14] SPC Progress.NPC_Support_By_Index[1];"), "1 1");
   // The neighbours stay 0: index 36 is the last enemy flag, and support index 0 lies right before
   // the one just set through NPC_Wren.
   EXPECT_EQ(eval("return Progress.NPC_Enemy_By_Index[36] SPC Progress.NPC_Support_By_Index[0];"), "0 0");
}

TEST_F(GameStateTest, UpdateCrapReadsItsListOfParts)
{
   GameState* state = make();
   ASSERT_NE(state, nullptr);
   struct Case
   {
      const char* text;
      S32 count;
      std::vector<S32> parts; ///< the first elements afterwards
   };
   // A named string, since the table below keeps only its c_str() pointer, which must stay valid
   // for the whole loop.
   const std::string seventeen = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17";
   const std::string longText = std::string(300, '9');
   // The rows share one object and depend on their order. The update overwrites only the elements
   // it reads and leaves the rest: after "3 5 7", the empty text sets the count to 0 but keeps the
   // parts, and "8" then gives 8 5 7. Repeated or trailing spaces add no part, and a word that
   // isn't a number counts as 0.
   for (const Case& c : std::vector<Case>{{"3 5 7", 3, {3, 5, 7, 0}},
                                          {"3 5 7 ", 3, {3, 5, 7, 0}},
                                          {"", 0, {3, 5, 7, 0}},
                                          {"8", 1, {8, 5, 7, 0}},
                                          {"1  4", 2, {1, 4, 7, 0}},
                                          {"x 6", 2, {0, 6, 7, 0}},
                                          {seventeen.c_str(), 16, {1, 2, 3, 4}}})
   {
      // Lowered for each row, so the check below shows that this very update raised it, even for
      // the empty text.
      state->setDirty(false);
      eval(std::string("Progress.updateCrap(\"") + c.text + "\");");
      EXPECT_EQ(state->getNumCrapParts(), c.count) << c.text;
      for (U32 i = 0; i < c.parts.size(); i++)
         EXPECT_EQ(state->getCrapPart(i), c.parts[i]) << c.text << " part " << i;
      EXPECT_TRUE(state->getDirtyMaskBits() & GameState::CrapMask) << c.text;
      EXPECT_TRUE(state->isDirty()) << "an appearance is progress to save";
   }
   EXPECT_EQ(state->getCrapPart(15), 16) << "the seventeenth value is dropped";
   // The cut falls inside the 300 nines, so the " 5" behind them is lost and one part remains.
   // Without the cut the count would be 2.
   eval("Progress.updateCrap(\"" + longText + " 5\");");
   EXPECT_EQ(state->getNumCrapParts(), 1) << "the text is cut at 255 characters";
}

TEST_F(GameStateTest, TheEngineSettersKeepTheProgressForTheNextSave)
{
   GameState* state = make();
   ASSERT_NE(state, nullptr);
   state->setDirty(false);
   // Miss_Keep starts at 0, as the defaults test shows, so the 1 read next comes from this call.
   eval("Progress.unlockMap();");
   EXPECT_EQ(eval("return Progress.Miss_Keep SPC Progress.Miss_Tower;"), "1 1");
   EXPECT_TRUE(state->isDirty());

   state->setDirty(false);
   // Index 15 is the last one accepted, and 16 is refused with false. The first colour lands in
   // Crap_ColorR and the third in Crap_ColorB.
   EXPECT_TRUE(state->setCrapColors(15, {0.5f, 0.25f, 1, 1}, {}, {0, 0, 0, 1}));
   EXPECT_FALSE(state->setCrapColors(16, {}, {}, {}));
   EXPECT_EQ(eval("return Progress.Crap_ColorR[15];"), "0.5 0.25 1 1");
   EXPECT_EQ(eval("return Progress.Crap_ColorB[15];"), "0 0 0 1");
   EXPECT_TRUE(state->isDirty());
   EXPECT_TRUE(state->getDirtyMaskBits() & GameState::CrapMask);

   state->setDirty(false);
   // The value comes before the element index: 4 goes into element 1 of three, giving "0 4 0".
   // Swapping the two would still compile.
   state->setInt("PlayerWeaponBonus", 4, 1);
   EXPECT_STREQ(state->getValue("PlayerWeaponBonus"), "0 4 0");
   EXPECT_EQ(state->getInt("PlayerWeaponBonus", 1), 4);
   EXPECT_TRUE(state->isDirty());
   state->setValue("Encounter_Bog", "1");
   EXPECT_STREQ(state->getValue("Encounter_Bog"), "1") << "names outside the table are dynamic fields";
   // Brings table keys back to their defaults, drops dynamic fields so that they read as empty
   // text, and leaves the object with nothing to save.
   state->clear();
   EXPECT_STREQ(state->getValue("PlayerWeaponBonus"), "0 0 0");
   EXPECT_STREQ(state->getValue("Encounter_Bog"), "");
   EXPECT_FALSE(state->isDirty());
}

TEST_F(GameStateTest, TheLastServerCopyIsCurrentAndTheGhostIsNamedButCarriesNothing)
{
   GameState* first = make("FirstState");
   GameState* second = make("SecondState");
   ASSERT_TRUE(first && second);
   EXPECT_EQ(GameState::smCurrent, second);
   // Deletes the copy that is not current. smCurrent still becomes null although the second copy
   // lives on, so code holding on to smCurrent must expect null after either removal.
   first->deleteObject();
   EXPECT_EQ(GameState::smCurrent, nullptr) << "removing either copy clears it";
   GameState* state = make();
   // Set before the ghost is made, so the 0 read from the ghost below shows that the value was not
   // sent along.
   eval("Progress.XP_Orvin = 77;");
   GameState* ghost = dynamic_cast<GameState*>(ghostOf(state));
   ASSERT_NE(ghost, nullptr);
   // Creating the ghost must not take over smCurrent, which stays with the server copy.
   EXPECT_EQ(GameState::smCurrent, state);
   EXPECT_STREQ(ghost->getName(), "KVOGameState");
   EXPECT_EQ(ghost->getInt("XP_Orvin"), 0) << "the ghost keeps its defaults";
   ghost->setDirty(false);
   // Addressed by id because the ghost goes by its own fixed name, not Progress. A change on the
   // ghost is no progress and leaves its flag down.
   eval(std::string(ghost->getIdString()) + ".XP_Orvin = 3;");
   EXPECT_FALSE(ghost->isDirty());
}

TEST_F(GameStateTest, ASaveGameReadsBackEveryKeyAndTextStaysText)
{
   GameState* state = make();
   ASSERT_NE(state, nullptr);
   // After C++ and script unescaping OrvinName holds "; quit(); " with its quotes. If the writer
   // did not escape them, the text would end its string early and quit() would run on loading. The
   // enemy flag is set by index 36 and later read as NPC_Dunmarsh.
   eval("Progress.OrvinName = \"\\\"; quit(); \\\"\";"
        "Progress.XP_Vesk = 120; Progress.Pos_Ulmar = \"4 5 6\"; Progress.Crap_Parts[2] = 9;"
        "Progress.Crap_ColorG[3] = \"0.25 0.5 0.75 1\"; Progress.DLG_selectedChoices = \"3 1 4\";"
        "Progress.NPC_Enemy_By_Index[36] = 1; Progress.bodyType = \"female2\"; Progress.Encounter_Bog = 1;"
        "Progress.save(\"saves/slot1.cs\");");
   std::string saved;
   {
      // The inner scope ends the stream before the same file is executed and deleted.
      FileStream file;
      ASSERT_TRUE(file.open("saves/slot1.cs", File::FileRead));
      saved.resize(file.getStreamSize());
      file.read(U32(saved.size()), saved.data());
   }
   ASSERT_FALSE(saved.empty());
   // Removed before loading, so the values checked below can only come from the file.
   state->deleteObject();
   EXPECT_EQ(eval("return loadGameState(\"saves/slot1.cs\");"), "1");
   GameState* loaded = GameState::smCurrent;
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(eval("return Progress.OrvinName;"), "\"; quit(); \"");
   // Searches for the name up to the bracket, so "Crap_Parts[2]" is looked up as "Crap_Parts".
   // This proves that the key was written; the element's value is checked after loading.
   for (const char* key : {"XP_Vesk", "Pos_Ulmar", "Crap_Parts[2]", "Crap_ColorG[3]", "DLG_selectedChoices",
                           "NPC_Dunmarsh", "bodyType", "Encounter_Bog", "Version"})
      EXPECT_NE(saved.find(std::string(key).substr(0, std::string(key).find('['))), std::string::npos) << key;
   EXPECT_EQ(eval("return Progress.XP_Vesk SPC Progress.Pos_Ulmar SPC Progress.Crap_Parts[2];"), "120 4 5 6 9");
   EXPECT_EQ(eval("return Progress.Crap_ColorG[3] @ \"|\" @ Progress.DLG_selectedChoices;"), "0.25 0.5 0.75 1|3 1 4");
   EXPECT_EQ(eval("return Progress.NPC_Dunmarsh SPC Progress.bodyType SPC Progress.Encounter_Bog;"), "1 female2 1");
   dFileDelete("saves/slot1.cs");
}

TEST_F(GameStateTest, LoadGameRunsOnlyTheWritersFormFromTheSavesFolder)
{
   // The accepted form in small: comment lines around one GameState block, quoted values, an
   // indexed key and an escaped quote inside a value.
   const std::string good = "//--- OBJECT WRITE BEGIN ---\nnew GameState(Progress) {\n   XP_Orvin = \"5\";\n"
                            "   Crap_Parts[2] = \"a \\\" b\";\n};\n//--- OBJECT WRITE END ---\n";
   struct Case
   {
      std::string text;
      bool accepted;
   };
   // Each refused row breaks one rule: a statement after the block, a second statement on a field
   // line, an unquoted value, a missing end, another class, a second object and an unclosed
   // string. The text is only examined here, not executed.
   for (const Case& c : std::vector<Case>{
           {good, true},
           {good + "quit();\n", false},
           {"new GameState(Progress) {\n   XP_Orvin = \"5\"; quit();\n};\n", false},
           {"new GameState(Progress) {\n   XP_Orvin = 5;\n};\n", false},
           {"new GameState(Progress) {\n   XP_Orvin = \"5\";\n", false},
           {"new ScriptObject(Progress) {\n};\n", false},
           {"new GameState(Progress) {\n};\nnew GameState(Other) {\n};\n", false},
           {"new GameState(Progress) {\n   a = \"unterminated;\n};\n", false}})
   {
      std::string why;
      EXPECT_EQ(GameState::isSaveGameText(c.text, why), c.accepted) << c.text;
   }
   // Accepted is a .cs file directly in saves. Parent steps, other folders, subfolders, absolute
   // paths and a further extension are refused.
   for (const auto& [path, accepted] : std::vector<std::pair<const char*, bool>>{
           {"saves/slot1.cs", true}, {"saves/../main.cs", false}, {"scripts/slot1.cs", false},
           {"saves/slot1.cs.dso", false}, {"/tmp/saves/slot1.cs", false}, {"saves/sub/slot1.cs", false}})
      EXPECT_EQ(GameState::isSaveGamePath(path), accepted) << path;

   ASSERT_NE(make(), nullptr);
   // The file has a valid form, so loading it succeeds. Only the mission path is emptied, with a
   // console message, and the rest of the save remains usable.
   eval("Progress.CurrentMission = \"../../etc/passwd\"; Progress.save(\"saves/slot2.cs\"); Progress.delete();");
   EXPECT_EQ(eval("return loadGameState(\"saves/slot2.cs\");"), "1");
   EXPECT_EQ(eval("return Progress.CurrentMission;"), "") << "only the game's own missions";
   EXPECT_TRUE(console.mentions("names a mission outside the game's data"));
   dFileDelete("saves/slot2.cs");
   EXPECT_EQ(eval("return loadGameState(\"main.cs\");"), "0");
}
} // namespace
