// Inventories: the proxy kinds, counts and their reports, chains of
// inventories and the walks over them, clearing, and the refusals.
#include <string>
#include <vector>

#include "combatTestSupport.h"
#include "console/console.h"
#include "game/combat/attack.h"

namespace
{
using combatTest::CombatTest;
using shapeBaseTest::callLog;
using shapeBaseTest::clearCallLog;

class InventoryTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      eval("function findGUIDatablock(%id) { return %id.getName() $= \"\" ? 0 : %id + 1000; }"
           "function InventoryProxy::onInventoryItemCountChange(%proxy, %menu, %count)"
           "{ logCall(%proxy.getName(), %count); }");
      clearCallLog();
   }

   /// The object names of a walk from inventory by script ("getFirst", then "getNext" to the end).
   static std::string scriptWalk(const char* inventory)
   {
      return eval(std::string("$names = \"\"; for ($m = ") + inventory + ".getFirst(); !" + inventory +
                  ".reachedEnd(); $m = " + inventory + ".getNext())"
                  " $names = trim($names SPC " + inventory + ".getCurrentItemID().getName());"
                  " return $names;");
   }
};

TEST_F(InventoryTest, EachClassGetsItsProxyKind)
{
   eval("datablock CombatItemData(Elixir) { closeDistance = 1; }; new ArcAttack(Sweep); new PartyAttack(Rally);");
   struct Case
   {
      const char* object;
      const char* proxyClass;
      bool item, attack, special, teamUp, character;
   };
   const std::vector<Case> cases = {
      {"Slash", "AttackInventoryProxy", false, true, false, false, false},
      {"Claw", "AttackInventoryProxy", false, true, false, false, false},
      {"Whirl", "SpecialAttackInventoryProxy", false, true, true, false, false},
      {"Sweep", "SpecialAttackInventoryProxy", false, true, true, false, false},
      {"Blast", "SpecialAttackInventoryProxy", false, true, true, false, false},
      {"Rally", "SpecialAttackInventoryProxy", false, true, true, false, false},
      {"Duo", "TeamUpAttackInventoryProxy", false, true, false, true, false},
      {"Potion", "ItemInventoryProxy", true, false, false, false, false},
      {"HeroData", "CharacterInventoryProxy", false, false, false, false, true},
   };
   Inventory* inventory = makeInventory("Bag");
   for (const Case& c : cases)
   {
      ASSERT_TRUE(inventory->addObject(named<SimObject>(c.object), true, 1)) << c.object;
      InventoryProxy* proxy = inventory->findProxyByName((std::string(c.object) + "Proxy").c_str());
      ASSERT_NE(proxy, nullptr) << c.object;
      EXPECT_STREQ(proxy->getClassName(), c.proxyClass);
      EXPECT_EQ(proxy->isItem(), c.item) << c.object;
      EXPECT_EQ(proxy->isAttack(), c.attack) << c.object;
      EXPECT_EQ(proxy->isSpecialAttack(), c.special) << c.object;
      EXPECT_EQ(proxy->isTeamUpAttack(), c.teamUp) << c.object;
      EXPECT_EQ(proxy->isCharacter(), c.character) << c.object;
      EXPECT_EQ(proxy->getObjectId(), S32(named<SimObject>(c.object)->getId()));
      EXPECT_EQ(proxy->getMenuId(), proxy->getObjectId() + 1000);
   }
   EXPECT_EQ(inventory->findProxyByName("SlashProxy")->getInitiativePoints(), 4) << "the attack's own points";
   EXPECT_EQ(inventory->findProxyByName("ClawProxy")->getInitiativePoints(), -1) << "none given";
   EXPECT_EQ(eval("return SlashProxy.getMenuId();"), std::to_string(named<SimObject>("Slash")->getId() + 1000));

   console.clear();
   EXPECT_EQ(eval("return Bag.addObject(GoblinData);"), "1") << "a PlayerData is a character";
   EXPECT_EQ(eval("return Bag.addObject(new ShapeBaseData(Lump));"), "0");
   EXPECT_TRUE(console.mentions("Can't add item of class ShapeBaseData to inventory")) << console.joined();
   EXPECT_EQ(eval("return Bag.addObject(NoSuchThing);"), "0");
}

TEST_F(InventoryTest, CountsChangeWithinTheMaximumAndReportEachChange)
{
   Inventory* inventory = makeInventory("Bag");
   EXPECT_EQ(eval("return Bag.addObject(Potion) && Bag.addObject(Potion, true, 1);"), "1");
   EXPECT_EQ(callLog(), "PotionProxy 1|PotionProxy 2");
   EXPECT_EQ(inventory->getProxySet()->size(), 1u) << "one proxy per object";
   clearCallLog();
   EXPECT_EQ(eval("return Bag.addObject(Potion, true, 58);"), "1");
   EXPECT_EQ(eval("return Bag.addObject(Potion, true, 50);"), "0") << "99 at most";
   EXPECT_EQ(callLog(), "PotionProxy 60");
   const std::string potion = std::to_string(named<SimObject>("Potion")->getId());
   EXPECT_EQ(eval("return Bag.getItemQuantityByItemDatablockId(" + potion + ");"), "60");
   EXPECT_EQ(eval("return Bag.getItemQuantityByButtonDatablockId(" + std::to_string(named<SimObject>("Potion")->getId() + 1000) + ");"), "60");
   EXPECT_EQ(eval("return Bag.getItemQuantityByItemDatablockId(1);"), "-1");

   clearCallLog();
   eval("Bag.addObject(Potion, true, -61); Bag.decrementObjectCount(Potion); Bag.decrementObjectCount(Potion);");
   EXPECT_EQ(callLog(), "PotionProxy -1") << "a negative count becomes 0 unreported, and 0 stays";
   EXPECT_EQ(inventory->getQuantityByObjectId(S32(named<SimObject>("Potion")->getId())), 0);
   clearCallLog();
   eval("Bag.addObject(Potion, true, 2); Bag.decrementObjectCount(Potion);");
   EXPECT_EQ(callLog(), "PotionProxy 2|PotionProxy 1");
}

TEST_F(InventoryTest, AChainIsWalkedFromTheCharacterToTheParty)
{
   eval("new Inventory(PartyBag); new Inventory(OrvinBag); OrvinBag.linkToParentInventory(PartyBag);"
        "OrvinBag.addObject(Potion); OrvinBag.addObject(Slash, false); OrvinBag.addObject(Whirl, false);");
   EXPECT_EQ(named<Inventory>("PartyBag")->getProxySet()->size(), 1u) << "to the top of the chain by default";
   EXPECT_EQ(scriptWalk("OrvinBag"), "Slash Whirl Potion");
   EXPECT_EQ(scriptWalk("PartyBag"), "Potion");
   EXPECT_EQ(eval("OrvinBag.addObject(Potion, false); return PartyBag.getItemQuantityByItemDatablockId(Potion.getId());"),
             "2")
      << "the character's inventory finds and counts the party's proxy";
   EXPECT_EQ(eval("return OrvinBag.findBasicAttack();"), std::to_string(named<SimObject>("Slash")->getId() + 1000));

   // An emptied character inventory still leads the walk to the party's.
   eval("OrvinBag.clear();");
   EXPECT_EQ(scriptWalk("OrvinBag"), "Potion");
   EXPECT_EQ(eval("return OrvinBag.isEmpty() @ PartyBag.isEmpty();"), "00");
   EXPECT_TRUE(named<SimObject>("SlashProxy")) << "clearing leaves the proxies registered";
   eval("PartyBag.clear();");
   EXPECT_EQ(eval("return OrvinBag.isEmpty() @ OrvinBag.getFirst() @ OrvinBag.reachedEnd() @ "
                  "OrvinBag.getCurrentItemID() @ OrvinBag.getNext();"),
             "101-10");

   // A loop is refused; the chain stays.
   console.clear();
   eval("PartyBag.linkToParentInventory(OrvinBag); OrvinBag.linkToParentInventory(OrvinBag);");
   EXPECT_EQ(console.count("would close a loop of inventories"), 2u);
   EXPECT_EQ(named<Inventory>("PartyBag")->getParent(), nullptr);
   EXPECT_EQ(named<Inventory>("OrvinBag")->getParent(), named<Inventory>("PartyBag"));
}

TEST_F(InventoryTest, ClearingAttacksKeepsTeamUpsItemsAndCharacters)
{
   eval("new Inventory(PartyBag); new Inventory(Bag); Bag.linkToParentInventory(PartyBag);"
        "PartyBag.addObject(Slash); Bag.addObject(Whirl, false); Bag.addObject(Duo, false);"
        "Bag.addObject(Potion, false); Bag.addObject(Claw, false); Bag.addObject(HeroData, false);");
   EXPECT_EQ(eval("return Bag.findBasicAttack();"), std::to_string(named<SimObject>("Whirl")->getId() + 1000))
      << "a special attack answers isAttack too";
   eval("Bag.clearAttacks();");
   EXPECT_EQ(scriptWalk("Bag"), "Duo Potion HeroData") << "also the ancestor's attack is gone";
   EXPECT_EQ(eval("return Bag.isEmpty();"), "0");
}

TEST_F(InventoryTest, NamesThatDoNotFitAreRefusedAndDeletingAnInventoryDeletesItsProxies)
{
   Inventory* inventory = makeInventory("Bag");
   // With "Proxy" and the terminator, a name of 250 characters fills the buffer.
   const std::string longName(InventoryProxy::ProxyNameSize - 5, 'a');
   const std::string fitting(InventoryProxy::ProxyNameSize - 6, 'b');
   for (const std::string& name : {longName, fitting})
   {
      Attack* attack = new Attack;
      ASSERT_TRUE(attack->registerObject(name.c_str()));
      Sim::getRootGroup()->addObject(attack);
   }
   console.clear();
   EXPECT_FALSE(inventory->addObject(named<SimObject>(longName.c_str()), true, 1));
   EXPECT_TRUE(console.mentions("too long for an inventory entry")) << console.joined();
   EXPECT_TRUE(inventory->getProxySet()->empty());
   EXPECT_TRUE(inventory->addObject(named<SimObject>(fitting.c_str()), true, 1));
   // An unnamed object lends its id to its proxy's name.
   const std::string unnamed = eval("return new Attack();");
   EXPECT_TRUE(inventory->addObject(named<SimObject>(unnamed.c_str()), true, 1));
   EXPECT_NE(inventory->findProxyByName((unnamed + "Proxy").c_str()), nullptr);

   EXPECT_TRUE(inventory->addObject(named<SimObject>("Potion"), true, 1));
   SimObjectPtr<SimObject> proxy = named<SimObject>("PotionProxy");
   ASSERT_FALSE(proxy.isNull());
   eval("Bag.delete();");
   EXPECT_TRUE(proxy.isNull());
}

TEST_F(InventoryTest, TheCurrentEntryAnswersForATimerBank)
{
   playerTest::TestPlayer* orvin = hero("Orvin");
   eval("new Inventory(Bag); Bag.addObject(Slash); Bag.addObject(Potion);");
   InitiativeTimerBank* bank = makeBank(orvin, named<Inventory>("Bag"));
   bank->assignName("OrvinBank");
   EXPECT_EQ(eval("Bag.getFirst(); return Bag.getCurrentTimerHandle(OrvinBank) SPC Bag.getCurrentItemCount(OrvinBank);"),
             "0 1");
   EXPECT_EQ(eval("Bag.getNext(); return Bag.getCurrentTimerHandle(OrvinBank);"), "1");
   EXPECT_EQ(eval("return Bag.getCurrentTimerHandle(Bag) SPC Bag.getCurrentItemCount(Orvin);"), "-1 -1");
   EXPECT_EQ(eval("Bag.getNext(); return Bag.getCurrentTimerHandle(OrvinBank);"), "-1") << "at the end";
}
} // namespace
