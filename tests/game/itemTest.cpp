// Pick-up items on the real physics ground: landing (sticky, dead, bouncy),
// rest and its wake-up, the speed limit, impulses, the pulsing light, the
// data block's encodings and the client's warp to a far server position.
#include "core/bitStream.h"
#include "game/item.h"
#include "game/tsStatic.h"
#include "shapeBaseShapes.h"
#include "sim/simBase.h"
#include "worldObjectTestSupport.h"

namespace
{
using namespace worldObjectTest;

class ItemTest : public WorldObjectTest
{
protected:
   // The shape resources are filed once per process, but the ground and the script callback are
   // made for each test. The callback appends "stuck " to $worldLog, which is how a test sees that
   // a landing reached script.
   void SetUp() override
   {
      WorldObjectTest::SetUp();
      static bool filed = false;
      if (!filed)
         filed = shapeBaseTest::fileShapeResource("quorl/data/shapes/ground.dts", shapeBaseTest::demoShape("ground.txt")) &&
                 shapeBaseTest::fileShapeResource("quorl/data/shapes/potion.dts", shapeBaseTest::potionShape());
      ASSERT_TRUE(filed);
      eval("new TSStatic(Ground) { shapeName = \"quorl/data/shapes/ground.dts\"; };"
           "function ItemData::onStickyCollision(%this, %item) { $worldLog = $worldLog @ \"stuck \"; }");
   }

   // Makes a new data block from the given script fields and one item on it. The static count goes
   // on through all tests, so no two blocks share a name. Returns null when script made no Item.
   Item* drop(const std::string& fields, const Point3F& at = {0, 0, 1})
   {
      static int count = 0;
      const std::string block = "ItemBlock" + std::to_string(++count);
      eval("datablock ItemData(" + block + ") { shapeFile = \"quorl/data/shapes/potion.dts\"; " + fields + " };");
      eval("$made = new Item() { dataBlock = " + block + "; };");
      Item* item = dynamic_cast<Item*>(Sim::findObject(eval("return $made;").c_str()));
      if (item)
      {
         Matrix4F place;
         place.setPosition(at);
         item->setTransform(place);
      }
      return item;
   }

   // Calls processTick directly, not through the process lists, so only this item advances and the
   // tests can count its ticks exactly.
   static void ticks(Item* item, int count)
   {
      for (int i = 0; i < count; i++)
         item->processTick(nullptr);
   }
};

TEST_F(ItemTest, DroppedItemsLandByTheirDataBlock)
{
   struct Case
   {
      const char* fields;
      bool atRest;
      bool stuck;
      bool risesAfterLanding;
   };
   // The same drop from one unit up under three blocks: a sticky item rests and calls script, a
   // plain one just rests, and one with full elasticity is still bouncing after 40 ticks.
   for (const Case& c : std::vector<Case>{{"sticky = 1;", true, true, false},
                                          {"", true, false, false},
                                          {"elasticity = 1;", false, false, true}})
   {
      // Empties the log, so that the check below sees only this case's landing.
      takeLog();
      Item* item = drop(c.fields);
      ASSERT_NE(item, nullptr) << c.fields;
      bool rose = false;
      F32 lowest = 1;
      for (int i = 0; i < 40; i++)
      {
         ticks(item, 1);
         lowest = std::min(lowest, item->getPosition().z);
         // Once true it stays true. The item starts at z = 1, so it must first have been below 0.5
         // and then move up faster than 1; the drop itself cannot count as a bounce.
         rose |= lowest < 0.5f && item->getVelocity().z > 1.0f;
      }
      EXPECT_EQ(item->isAtRest(), c.atRest) << c.fields;
      EXPECT_EQ(takeLog(), c.stuck ? "stuck " : "") << c.fields;
      EXPECT_EQ(rose, c.risesAfterLanding) << c.fields;
      EXPECT_GT(lowest, -0.2f) << c.fields << ": the ground holds it";
      if (c.stuck)
      {
         EXPECT_NEAR(item->getLastStickyPos().z, -0.07f, 0.02f);
         EXPECT_NEAR(item->getLastStickyNormal().z, 1.0f, 1e-4f);
      }
      // The next case drops at the same spot, so this item has to be gone first.
      item->deleteObject();
   }
}

TEST_F(ItemTest, RestStaticAndImpulses)
{
   Item* item = drop("");
   ASSERT_NE(item, nullptr);
   // Stops at the first tick at rest, so the count of resting ticks below starts from there and
   // not from the sixtieth tick.
   for (int i = 0; i < 60 && !item->isAtRest(); i++)
      ticks(item, 1);
   ASSERT_TRUE(item->isAtRest());
   const F32 restingZ = item->getPosition().z;
   eval("Ground.delete();");
   ticks(item, 64);
   EXPECT_EQ(item->getPosition().z, restingZ) << "resting, it does not look";
   // 64 + 2 = 66 ticks, just past the 65 after which a resting item looks for its support again.
   ticks(item, 2);
   EXPECT_LT(item->getPosition().z, restingZ) << "after 65 ticks it wakes and finds its support gone";

   Item* fixed = drop("", {0, 0, 3});
   fixed->mStatic = true;
   ticks(fixed, 100);
   EXPECT_NEAR(fixed->getPosition().z, 3, 1e-4f) << "a static item never moves";

   Item* thrown = drop("mass = 2; gravityMod = 0; drag = 0;", {0, 0, 3});
   thrown->setVelocity({5, 0, 0});
   // An impulse of 4 on a mass of 2 gives 2 along y. The 5 along x set just before must be gone,
   // not added to.
   thrown->applyImpulse({}, {0, 4, 0});
   EXPECT_LT((thrown->getVelocity() - Point3F{0, 2, 0}).len(), 1e-5f) << "an impulse replaces the velocity";
   Item* massless = drop("mass = 0;", {0, 0, 3});
   // With a mass of 0 a plain division would give infinity; the check asks only for a finite
   // speed.
   massless->applyImpulse({}, {0, 4, 0});
   EXPECT_TRUE(std::isfinite(massless->getVelocity().y));

   Item* fast = drop("maxVelocity = 10; gravityMod = 0; drag = 0;", {0, 0, 5});
   fast->setVelocity({20, 0, 0});
   // The speed is 20 - 10 = 10 above the limit, and a tenth of that, 1, goes in one tick: 20
   // becomes 19. Gravity and drag are off so that nothing else changes it.
   ticks(fast, 1);
   EXPECT_NEAR(fast->getVelocity().x, 19.0f, 1e-3f) << "a tenth of the speed above the limit goes";
}

TEST_F(ItemTest, TheDataBlockCarriesItsValuesInTheirRanges)
{
   // Friction, elasticity and gravityMod lie outside their ranges on purpose: 3, -1 and 5 must
   // come back as 1, 0 and 1.
   eval("datablock ItemData(Lamp) { friction = 3; elasticity = -1; gravityMod = 5; lightType = \"PulsingLight\";"
        " lightTime = 0; lightColor = \"1 0.5 0 1\"; };");
   ItemData* lamp = dynamic_cast<ItemData*>(Sim::findObject("Lamp"));
   ASSERT_NE(lamp, nullptr);
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   lamp->packData(&out);
   ItemData copy;
   BitStream in(buffer, sizeof(buffer));
   copy.unpackData(&in);
   EXPECT_EQ(copy.friction, 1.0f);
   EXPECT_EQ(copy.elasticity, 0.0f);
   // The tolerance of 2/2047, about 0.001, is one step of a range 2 wide cut into 2047 parts.
   EXPECT_NEAR(copy.gravityMod, 1.0f, 2.0f / 2047);
   EXPECT_EQ(copy.lightType, ItemData::PulsingLight);
   EXPECT_EQ(copy.lightTime, 0);
   // Never set in the script, so this is the block's default making the trip.
   EXPECT_EQ(copy.maxVelocity, -1.0f);

   eval("datablock AdventureItemData(OldKey) { gameStateFieldName = \"adv_Key\"; };");
   AdventureItemData* key = dynamic_cast<AdventureItemData*>(Sim::findObject("OldKey"));
   ASSERT_NE(key, nullptr);
   BitStream keyOut(buffer, sizeof(buffer));
   key->packData(&keyOut);
   AdventureItemData keyCopy;
   BitStream keyIn(buffer, sizeof(buffer));
   keyCopy.unpackData(&keyIn);
   EXPECT_STREQ(keyCopy.gameStateFieldName, "adv_Key");
}

TEST_F(ItemTest, ThePulsingLightBreathesAndAZeroPeriodDividesNothing)
{
   Item* item = drop("lightType = \"PulsingLight\"; lightTime = 1000;");
   ASSERT_NE(item, nullptr);
   // The three values fit 0.575 + 0.425 * sin(pi * t / 1000): the middle at 0, the peak of 1 at
   // 500 and the low of 0.15 at 1500. A lightTime of 1000 is thus half a cycle.
   EXPECT_NEAR(item->lightIntensity(0), 0.575f, 1e-4f) << "half way at the drop";
   EXPECT_NEAR(item->lightIntensity(500), 1.0f, 1e-4f);
   EXPECT_NEAR(item->lightIntensity(1500), 0.15f, 1e-4f);
   Item* steady = drop("lightType = \"PulsingLight\"; lightTime = 0;");
   EXPECT_EQ(steady->lightIntensity(123), 1.0f);
}

TEST_F(ItemTest, AFarServerPositionIsReachedInAtMostThreeWarpTicks)
{
   Item* item = drop("gravityMod = 0; drag = 0;", {0, 0, 5});
   ASSERT_NE(item, nullptr);
   item->setVelocity({5, 0, 0});
   Item* ghost = dynamic_cast<Item*>(ghostOf(item));
   ASSERT_NE(ghost, nullptr);
   EXPECT_GT(ghost->getVelocity().x, 4.9f);
   Matrix4F far = item->getTransform();
   // Two units ahead of the ghost. At 5 units a second a 32 ms tick covers 0.16, so the way takes
   // 2 / 0.16 = 12.5 ticks, well above the cap of 3.
   far.setPosition(ghost->getPosition() + Point3F{2, 0, 0});
   item->setTransform(far);
   item->setVelocity({5, 0, 0});
   copyUpdate(item, ghost, Item::PositionMask);
   EXPECT_EQ(ghost->getWarpTicks(), 3) << "about 13 ticks, capped";
   eval("$Item::maxWarpTicks = 0;");
   copyUpdate(item, ghost, Item::PositionMask);
   EXPECT_EQ(ghost->getWarpTicks(), 1) << "at least one warp tick";
   // The script variable is shared by all items, so it goes back to the cap the first check relied
   // on.
   eval("$Item::maxWarpTicks = 3;");
   EXPECT_EQ(eval("return " + std::string(ghost->getIdString()) + ".getLastStickyPos();"), "0 0 0");
}
} // namespace
