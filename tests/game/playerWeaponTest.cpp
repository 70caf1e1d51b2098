// A character's weapon: which props it mounts (with and without a second
// prop, persistent or not), the adjusted power rating and its script hook,
// the upgrade numbers, and the weapon and button data blocks' wire forms.
#include <vector>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/combat/combatButtonData.h"
#include "game/combat/weaponData.h"
#include "playerTestSupport.h"
#include "sim/simBase.h"

namespace
{
using playerTest::TestPlayer;

// Gives each test three image blocks that share one sword shape. They differ in name and identity
// only, so the tests tell mounted props apart by comparing pointers.
class PlayerWeaponTest : public playerTest::PlayerTest
{
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      // Static, so the shape file is written once for the whole run, while the image blocks are
      // declared again for each test.
      static const std::string sword =
         shapeBaseTest::writeDataFile("sword.dts", shapeWriter::writeShape(shapeBaseTest::swordShape()));
      for (const char* name : {"BladeImage", "ShieldImage", "TorchImage"})
         Con::evaluatef("datablock ShapeBaseImageData(%s) { shapeFile = \"%s\"; stateName[0] = \"Held\"; };", name,
                        sword.c_str());
      blade = image("BladeImage");
      shield = image("ShieldImage");
      torch = image("TorchImage");
      // Stops the test here if a declaration failed; otherwise a null image would pass for an
      // empty slot in the comparisons.
      ASSERT_TRUE(blade && shield && torch);
   }

   static ShapeBaseImageData* image(const char* name)
   {
      return dynamic_cast<ShapeBaseImageData*>(Sim::findObject(name));
   }

   // Declares the block through script, with fields pasted in as its body, so each field needs its
   // own semicolon. Returns null when no WeaponData of that name came out of it.
   static WeaponData* weapon(const char* name, const char* fields)
   {
      Con::evaluatef("datablock WeaponData(%s) { %s };", name, fields);
      return dynamic_cast<WeaponData*>(Sim::findObject(name));
   }

   ShapeBaseImageData* blade = nullptr;
   ShapeBaseImageData* shield = nullptr;
   ShapeBaseImageData* torch = nullptr;
};

// Follows both slots through setWeapon. The first prop goes to slot 0 and the second to slot 1.
// Without a second prop, slot 1 is emptied unless unmountSecondProp is false: OneHanded drops the
// torch and KeepsOffHand keeps it. A prop name that finds nothing empties its own slot only, so
// NoSuchProp still mounts the shield.
TEST_F(PlayerWeaponTest, AWeaponMountsItsPropsAndPerhapsKeepsTheSecond)
{
   struct Case
   {
      const char* name;
      const char* fields;
      const char* persistent;
   } cases[] = {
      {"OneHanded", "propName = \"BladeImage\";", ""},
      {"KeepsOffHand", "propName = \"BladeImage\"; unmountSecondProp = false;", ""},
      {"WithShield", "propName = \"BladeImage\"; secondPropName = \"ShieldImage\";", ""},
      {"KeptShield", "propName = \"BladeImage\"; secondPropName = \"ShieldImage\"; persistent = true;",
       "ShieldImage"},
      {"NoSuchSecond", "propName = \"BladeImage\"; secondPropName = \"Nothing\";", ""},
      {"NoSuchProp", "propName = \"Nothing\"; secondPropName = \"ShieldImage\";", ""},
   };
   // What the slots hold afterwards, when the character held the torch in both before.
   ShapeBaseImageData* expected[][2] = {
      {blade, nullptr}, {blade, torch}, {blade, shield}, {blade, shield}, {blade, nullptr}, {nullptr, shield},
   };
   // Cases and expected rows are matched by index, so a case added to one table needs a row at the
   // same place in the other.
   for (U32 i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
   {
      const Case& c = cases[i];
      SCOPED_TRACE(c.name);
      TestPlayer* hero = make();
      // With the torch in both slots beforehand, a kept, a replaced and an emptied slot each give
      // a different result.
      hero->mountImage(torch, 0, true, 0);
      hero->mountImage(torch, 1, true, 0);
      WeaponData* w = weapon(c.name, c.fields);
      ASSERT_NE(w, nullptr);
      Con::evaluatef("%s.setWeapon(%s);", hero->getIdString(), c.name);
      EXPECT_EQ(hero->getWeapon(), w);
      EXPECT_EQ(hero->getMountedImage(0), expected[i][0]);
      EXPECT_EQ(hero->getMountedImage(1), expected[i][1]);
      EXPECT_STREQ(hero->getPersistentPropName(), c.persistent);
      // The loaded flag is asked for only where slot 0 should hold an image; NoSuchProp expects
      // none and passes by the second half.
      EXPECT_TRUE(hero->getMountedImageRecord(0).loaded || !expected[i][0]);
   }
   // No weapon empties both slots.
   TestPlayer* hero = make();
   hero->mountImage(torch, 0, true, 0);
   hero->mountImage(torch, 1, true, 0);
   Con::evaluatef("%s.setWeapon(NoSuchWeapon);", hero->getIdString());
   EXPECT_EQ(hero->getWeapon(), nullptr);
   EXPECT_EQ(hero->getMountedImage(0), nullptr);
   EXPECT_EQ(hero->getMountedImage(1), nullptr);
   // A deleted weapon leaves the character without one.
   WeaponData* gone = weapon("Gone", "propName = \"BladeImage\";");
   // Set directly rather than by name, then deleted while in use: the character has to forget the
   // pointer, not return one to a destroyed block.
   hero->setWeapon(gone);
   gone->deleteObject();
   EXPECT_EQ(hero->getWeapon(), nullptr);
}

// Checks the order in which a rating is found: the weapon's own script hook, then a hook on the
// WeaponData class, then the weaponPowerRating field. A character without a weapon rates 1.
TEST_F(PlayerWeaponTest, ThePowerRatingComesFromTheHookWhenItAnswers)
{
   TestPlayer* hero = make();
   const std::string id = hero->getIdString();
   // Compares the text script receives, so 2.5 doubled has to read "5" and not "5.0".
   auto rating = [&] { return std::string(Con::evaluatef("return %s.getWeaponPowerRating();", id.c_str())); };
   EXPECT_EQ(rating(), "1") << "no weapon";
   weapon("Plain", "weaponPowerRating = 2.5;");
   weapon("Hooked", "weaponPowerRating = 2.5;");
   weapon("Zeroed", "weaponPowerRating = 2.5;");
   // Hooked answers 2.5 * 2 = 5. Zeroed answers 0, which must count as an answer and not fall back
   // to the field's 2.5.
   Con::evaluate("function Hooked::getAdjustedWeaponPowerRating(%this) { return %this.weaponPowerRating * 2; }"
                 "function Zeroed::getAdjustedWeaponPowerRating(%this) { return 0; }");
   struct Case
   {
      const char* weapon;
      const char* rating;
   } cases[] = {{"Plain", "2.5"}, {"Hooked", "5"}, {"Zeroed", "0"}};
   for (const Case& c : cases)
   {
      Con::evaluatef("%s.setWeapon(%s);", id.c_str(), c.weapon);
      EXPECT_EQ(rating(), c.rating) << c.weapon;
   }
   // A hook on the class answers for every weapon without its own.
   Con::evaluate("function WeaponData::getAdjustedWeaponPowerRating(%this) { return 7; }");
   // Plain gave 2.5 from its field above; with the class hook defined, the same weapon now gives
   // 7.
   Con::evaluatef("%s.setWeapon(Plain);", id.c_str());
   EXPECT_EQ(rating(), "7");
   // The weapon's own function is found before the class's, so the answer stays 0 and does not
   // become 7.
   Con::evaluatef("%s.setWeapon(Zeroed);", id.c_str());
   EXPECT_EQ(rating(), "0");
}

// Separates a number outside the table, which is refused with a message and keeps the current
// weapon, from a valid number whose entry has no name, which takes the weapon away.
TEST_F(PlayerWeaponTest, UpgradeNumbersOutsideTheTableChangeNothing)
{
   WeaponData* first = weapon("FirstBlade", "propName = \"BladeImage\";");
   WeaponData* last = weapon("LastBlade", "propName = \"ShieldImage\";");
   // Entries 0 and 12 are the two ends of the accepted range; 13 and -1 lie just outside it.
   data->weaponName[0] = StringTable::insert("FirstBlade");
   data->weaponName[12] = StringTable::insert("LastBlade");
   TestPlayer* hero = make();
   const std::string id = hero->getIdString();
   Con::evaluatef("%s.setWeaponByUpgradeNumber(12);", id.c_str());
   EXPECT_EQ(hero->getWeapon(), last);
   for (const char* number : {"13", "-1", "1000"})
   {
      // Emptied for each number, so the message found below belongs to this call and not to the
      // one before.
      console.clear();
      Con::evaluatef("%s.setWeaponByUpgradeNumber(%s);", id.c_str(), number);
      EXPECT_EQ(hero->getWeapon(), last) << number;
      EXPECT_TRUE(console.mentions("is no upgrade number")) << number;
   }
   Con::evaluatef("%s.setWeaponByUpgradeNumber(0);", id.c_str());
   EXPECT_EQ(hero->getWeapon(), first);
   EXPECT_EQ(hero->getMountedImage(0), blade);
   Con::evaluatef("%s.setWeaponByUpgradeNumber(5);", id.c_str());
   EXPECT_EQ(hero->getWeapon(), nullptr) << "an unnamed entry is no weapon";
}

TEST_F(PlayerWeaponTest, TheWeaponsWireFormKeepsAMissingSecondPropAsItWas)
{
   // No second prop is named, and both flags are given the opposite of their defaults, so an
   // unpack that skipped them would be noticed.
   WeaponData* sent = weapon("SentWeapon", "propName = \"BladeImage\"; unmountSecondProp = false;"
                                           "persistent = true; weaponPowerRating = 3;");
   std::vector<U8> bytes(256);
   BitStream out(bytes.data(), S32(bytes.size()));
   sent->packData(&out);
   WeaponData received;
   // A marker value: it survives only if unpackData leaves the field alone when no second prop was
   // sent.
   received.secondPropName = StringTable::insert("Earlier");
   BitStream in(bytes.data(), S32(bytes.size()));
   received.unpackData(&in);
   EXPECT_STREQ(received.propName, "BladeImage");
   EXPECT_STREQ(received.secondPropName, "Earlier");
   EXPECT_FALSE(received.unmountSecondProp);
   EXPECT_TRUE(received.persistent);
   EXPECT_FLOAT_EQ(received.weaponPowerRating, 3);
   // Reader and writer must stop at the same bit, or whatever follows in a packet would be read
   // from the wrong place.
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());

   // The button record is for scripts: its fields are kept and never sent.
   Con::evaluate("datablock CombatButtonData(AttackButton) { buttonTextID = 12; menuName = \"AttackMenu\"; };");
   CombatButtonData* button = dynamic_cast<CombatButtonData*>(Sim::findObject("AttackButton"));
   ASSERT_NE(button, nullptr);
   EXPECT_EQ(button->buttonTextID, 12);
   EXPECT_STREQ(button->menuName, "AttackMenu");
   // A new stream over the same buffer starts at bit 0, so a position still at 0 shows that
   // nothing was written.
   BitStream none(bytes.data(), S32(bytes.size()));
   button->packData(&none);
   EXPECT_EQ(none.getBitPosition(), 0);
}
} // namespace
