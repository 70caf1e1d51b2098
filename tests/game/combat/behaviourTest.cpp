// Behaviour objects and AI behaviour modifiers, headless: name patterns,
// the probability rows scripts write, the table's bounds and wire form, the
// group scan with its caps and spawn markers, enabling by data block and
// by tick, and the picks a modifier changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combatTestSupport.h"
#include "core/bitStream.h"
#include "game/combat/aiBehaviourModifier.h"
#include "game/missionMarker.h"
#include "sim/simSet.h"

using namespace combatTest;
using playerTest::TestPlayer;

namespace
{
// Fixture for the behaviour tests: scripts build the data block Table and the group Pack, and the
// tests then check through C++ pointers what the scripts brought about. A modifier put in Pack
// lists the characters of its group and hands Table to those its pattern names. Characters may
// join before or after the modifier, since a change of the group brings a new scan. Table starts
// active, so a modifier made by the helper is enabled without further calls.
class BehaviourTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      eval("datablock AIBehaviourModifierData(Table) { activeOnStartup = true; };"
           "new SimGroup(Pack);");
      // The objects are made by name in script, so the pointers can be fetched only after the
      // eval. A failed assertion in SetUp keeps the test body from running with a null table.
      table = named<AIBehaviourModifierData>("Table");
      pack = named<SimGroup>("Pack");
      ASSERT_NE(table, nullptr);
   }

   /// A modifier on the table in the pack, with its fields.
   AIBehaviourModifier* modifier(const std::string& fields = "")
   {
      // The fields are set inside the braces, before the object joins Pack, so the scan on joining
      // already sees its block and pattern. Each entry in fields must end with its own semicolon.
      // $made stays set, and later script lines can reach the object through it.
      eval("$made = new AIBehaviourModifier() { dataBlock = Table; " + fields + " }; Pack.add($made);");
      return dynamic_cast<AIBehaviourModifier*>(Sim::findObject(eval("return $made;").c_str()));
   }

   /// A hero of that name (two attacks) joining the pack.
   TestPlayer* member(const char* name)
   {
      TestPlayer* character = hero(name);
      pack->addObject(character);
      return character;
   }

   /// How often of count picks the character takes its second attack.
   int secondPicks(Player* character, int count)
   {
      const S32 whirl = S32(named<Attack>("Whirl")->getId());
      int picks = 0;
      for (int i = 0; i < count; i++)
      {
         // Each call draws afresh. The comparison adds 1 or 0, so a row of "0 100" gives exactly
         // count and a row of "60 40" about two fifths of it.
         character->pickNextAttack(nullptr);
         picks += character->getNextAttackId() == whirl;
      }
      return picks;
   }

   AIBehaviourModifierData* table = nullptr;
   // member() adds to whatever group this points at; the group scan test redirects it to a second
   // group halfway through.
   SimGroup* pack = nullptr;
};

TEST_F(BehaviourTest, NamePatternsMatchIgnoringCase)
{
   struct Row
   {
      const char* pattern;
      const char* name;
      bool matches;
   };
   // Patterns cover the whole name, not a part: "Goblin*" fails on "OrcGoblin", and "Goblin?"
   // takes "Goblin7" but not "Goblin12", as ? stands for exactly one character.
   const Row rows[] = {
      {"", "Anyone", true},          {"Gob*", "Goblin1", true},     {"gob*", "GOBLIN1", true},
      {"Gob*", "Orc1", false},       {"Goblin*", "OrcGoblin", false}, {"Goblin*", "goblinArcher", true},
      {"Goblin?", "Goblin7", true},  {"Goblin?", "Goblin12", false}, {"?rc*", "Orc1", true},
      {"*", "", false},              {"Gob*", "", false},           {"*bli*", "goblin", true},
   };
   BehaviourBase behaviour;
   for (const Row& row : rows)
   {
      // The field is set by name with text, the way a script assignment arrives. One object serves
      // all the rows, so each pattern must fully replace the one before.
      behaviour.setDataField(StringTable::insert("Name"), nullptr, row.pattern);
      EXPECT_EQ(behaviour.matchesName(row.name), row.matches) << row.pattern << " / " << row.name;
   }
}

TEST_F(BehaviourTest, RowsReplaceTheirDefaultsAndShortRowsEndInZeros)
{
   struct Row
   {
      U32 element;
      const char* text;
      std::vector<S32> expected;
   };
   // Elements 1 to 4 are written here and 0 and 5 left alone, because the checks after the loop
   // need those two at their defaults. The third row has seven numbers, of which the seventh is
   // dropped; words that are no numbers read as zeros.
   const Row rows[] = {
      {1, "60 40 0 0 0 0", {60, 40, 0, 0, 0, 0}},
      {2, "10 20 70", {10, 20, 70, 0, 0, 0}},
      {3, "1 2 3 4 5 6 7", {1, 2, 3, 4, 5, 6}},
      {4, "none at all", {0, 0, 0, 0, 0, 0}},
   };
   for (const Row& row : rows)
   {
      eval("Table.AttackProbabilities[" + std::to_string(row.element) + "] = \"" + row.text + "\";");
      // The script index counts from 0 and the getter's first argument from 1: element 2, "10 20
      // 70", is read back as row 3, with 70 in column 2 and 0 in column 3.
      for (S32 column = 0; column < 6; column++)
         EXPECT_EQ(table->getAttackProbability(S32(row.element) + 1, column), row.expected[size_t(column)])
            << row.text << " column " << column;
   }
   EXPECT_EQ(table->getAttackProbability(1, 0), 100) << "an unset row keeps its default";
   EXPECT_EQ(table->getAttackProbability(6, 5), 15);
   eval("Table.AttackProbabilities[5] = \"\";");
   EXPECT_EQ(table->getAttackProbability(6, 5), 15) << "an emptied row keeps what it had";
   // Rows run from 1 to 6 and columns from 0 to 5. Each pair steps over one of these bounds and
   // must give 0 instead of reading beside the table.
   for (auto [n, i] : {std::pair{0, 0}, {7, 0}, {1, -1}, {1, 6}, {-3, 2}})
      EXPECT_EQ(table->getAttackProbability(n, i), 0) << n << " " << i;
}

TEST_F(BehaviourTest, TheRowTextsTravelAndTheTableIsNotSent)
{
   eval("Table.AttackProbabilities[0] = \"70 30\"; Table.AttackProbabilities[5] = \"1 1 1 1 1 95\";");
   std::vector<U8> bytes(4096);
   BitStream out(bytes.data(), S32(bytes.size()));
   table->packData(&out);
   AIBehaviourModifierData received;
   // The reader ends where the writer stopped, so an unpackData that reads more than packData
   // wrote would raise the error flag checked below.
   BitStream in(bytes.data(), S32(out.getPosition()));
   received.unpackData(&in);
   EXPECT_FALSE(in.getErrorFlag());
   EXPECT_TRUE(received.activeOnStartup);
   EXPECT_STREQ(received.attackProbabilities[0], "70 30");
   EXPECT_STREQ(received.attackProbabilities[3], "");
   EXPECT_EQ(received.getAttackProbability(1, 0), 100) << "received texts build no table";
   // The table is built from the texts by this separate call. Column 5 of the last row then turns
   // from its default 15 to the 95 that was sent.
   received.parseProbabilities();
   EXPECT_EQ(received.getAttackProbability(6, 5), 95);
}

TEST_F(BehaviourTest, AModifierGivesItsTableToTheCharactersItsPatternNames)
{
   // A hero has two attacks, so its picks use row 2, which is element 1 in script; all the weight
   // goes to the second attack.
   eval("Table.AttackProbabilities[1] = \"0 100 0 0 0 0\";");
   TestPlayer* goblin1 = member("Goblin1");
   TestPlayer* orc1 = member("Orc1");
   AIBehaviourModifier* mod = modifier("Name = \"Gob*\";");
   ASSERT_NE(mod, nullptr);
   EXPECT_TRUE(mod->isEnabled()) << "activeOnStartup";
   // Both characters are counted although Orc1 fails the pattern: the pattern decides who gets the
   // table, not who is listed.
   EXPECT_EQ(mod->getPlayerCount(), 2u);
   EXPECT_EQ(goblin1->getBehaviourModifier(), table);
   EXPECT_EQ(orc1->getBehaviourModifier(), nullptr);
   EXPECT_EQ(secondPicks(goblin1, 20), 20);
   EXPECT_LT(secondPicks(orc1, 40), 40) << "the defaults still pick the first attack";
   // The character holds a pointer to the data block, so a changed row acts on its next pick
   // without the table being given again.
   eval("Table.AttackProbabilities[1] = \"60 40 0 0 0 0\";");
   // 400 second picks are expected of 1000, with a standard deviation of about 15.5. The bounds
   // lie 60 to either side, nearly four deviations, so chance alone seldom fails the test.
   const int second = secondPicks(goblin1, 1000);
   EXPECT_GT(second, 340);
   EXPECT_LT(second, 460);
}

TEST_F(BehaviourTest, TheGroupScanCapsItsListsAndTakesSpawnedCharacters)
{
   for (int i = 0; i < 9; i++)
      member(("Member" + std::to_string(i)).c_str());
   AIBehaviourModifier* mod = modifier();
   EXPECT_EQ(mod->getPlayerCount(), 8u) << "eight characters at most";
   EXPECT_EQ(named<TestPlayer>("Member8")->getBehaviourModifier(), nullptr);
   // Leaving the group sets off a rescan, which fills the freed place with Member8 and gives it
   // the table.
   named<TestPlayer>("Member0")->deleteObject();
   EXPECT_EQ(mod->getPlayerCount(), 8u) << "the rescan takes the ninth";
   EXPECT_EQ(named<TestPlayer>("Member8")->getBehaviourModifier(), table);

   // A second group starts with empty lists, so the marker counts are not mixed with the eight
   // characters of Pack.
   eval("new SimGroup(Camp); Camp.add(new AIBehaviourModifier(CampMod) { dataBlock = Table; });");
   pack = named<SimGroup>("Camp");
   mod = named<AIBehaviourModifier>("CampMod");
   ASSERT_NE(mod, nullptr);
   NPCSpawnMarker* marker = new NPCSpawnMarker;
   ASSERT_TRUE(marker->registerObject());
   pack->addObject(marker);
   EXPECT_EQ(mod->getSpawnMarkerCount(), 1u);
   EXPECT_EQ(mod->getPlayerCount(), 0u);
   TestPlayer* spawned = goblin("Spawned");
   // The spawned character is not in the group and is reached through its marker. Setting it
   // causes no scan here; adding Late does, and the count becomes two, Late and Spawned.
   marker->setSpawnedNPC(spawned);
   member("Late");
   EXPECT_EQ(mod->getPlayerCount(), 2u) << "the next change brings the spawned one";
   EXPECT_EQ(spawned->getBehaviourModifier(), table);
}

TEST_F(BehaviourTest, EnablingGivesTheTableOnTheNextTickAndDisablingKeepsIt)
{
   eval("datablock AIBehaviourModifierData(Dormant) { activeOnStartup = false; };");
   ASSERT_NE(named<AIBehaviourModifierData>("Dormant"), nullptr);
   eval("$made = new AIBehaviourModifier() { dataBlock = Dormant; }; Pack.add($made);");
   AIBehaviourModifier* mod = dynamic_cast<AIBehaviourModifier*>(Sim::findObject(eval("return $made;").c_str()));
   ASSERT_NE(mod, nullptr);
   EXPECT_FALSE(mod->isEnabled()) << "activeOnStartup false";
   TestPlayer* late = member("Late");
   EXPECT_EQ(late->getBehaviourModifier(), nullptr) << "joining a disabled modifier";
   // A tick while disabled must give nothing, so the table seen later comes from the enabling.
   mod->processTick(nullptr);
   EXPECT_EQ(late->getBehaviourModifier(), nullptr);
   eval("$made.Enabled = true;");
   mod->processTick(nullptr);
   EXPECT_EQ(late->getBehaviourModifier(), named<AIBehaviourModifierData>("Dormant"));
   // The table is taken away by hand to show that a further tick, with Enabled unchanged, does not
   // give it back.
   late->setBehaviourModifier(nullptr);
   mod->processTick(nullptr);
   EXPECT_EQ(late->getBehaviourModifier(), nullptr) << "once a enabling";
   eval("$made.Enabled = false;");
   // This tick lets the modifier meet the disabled state, so that the next change counts as a new
   // enabling.
   mod->processTick(nullptr);
   eval("$made.Enabled = true;");
   mod->processTick(nullptr);
   EXPECT_NE(late->getBehaviourModifier(), nullptr) << "enabled again, given again";
}

TEST_F(BehaviourTest, AModifierRefusesABlockOfAnotherKindAndTheDirectorRepicks)
{
   AIBehaviourModifier* mod = modifier();
   ASSERT_NE(mod, nullptr);
   EXPECT_FALSE(mod->onNewDataBlock(goblinData)) << "a character's block is no table";
   EXPECT_EQ(mod->getModifierData(), table);

   eval("Table.AttackProbabilities[1] = \"0 100 0 0 0 0\";");
   TestPlayer* character = member("Picker");
   eval("new CombatDirector(Director);");
   // Picker already got the table on joining the enabled modifier. It is cleared so that the
   // checks below can pass only through the director's call.
   character->setBehaviourModifier(nullptr);
   eval("Director.activateAIBehaviourModifier(" + std::to_string(mod->getId()) + ");");
   EXPECT_EQ(character->getBehaviourModifier(), table);
   EXPECT_EQ(character->getNextAttackId(), S32(named<Attack>("Whirl")->getId())) << "picked again with the table";
   EXPECT_FALSE(mod->onNewDataBlock(nullptr));
}
} // namespace
