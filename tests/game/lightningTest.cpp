// Lightning: the bolts' geometry and clock, the storm's strike timer, its
// strikes reaching the clients and the struck object's script, the strike
// event's reader; weather lightning's flash cycle, sizes and textures.
#include <cmath>

#include "core/bitStream.h"
#include "dgl/gBitmap.h"
#include "effectTestSupport.h"
#include "game/fxLight.h"
#include "game/lightning.h"
#include "game/lightningBolt.h"
#include "game/weatherLightning.h"
#include "net/netConnection.h"

namespace
{
using namespace effectTest;

TEST(LightningBoltTest, ALineEndsAtItsEndAndEveryStepStaysInBounds)
{
   const struct
   {
      U32 count;
      // maxAngle is in degrees. The three cases vary it together with the node count and the
      // line's direction.
      F32 angle;
      Point3F start, end;
   } cases[] = {{10, 30, {0, 0, 100}, {5, -3, 0}}, {4, 15, {1, 1, 1}, {1, 1, 9}}, {3, 10, {0, 0, 0}, {0, 20, 0}}};
   for (const auto& c : cases)
      for (S32 seed = 1; seed < 40; seed++)
      {
         // The shape is drawn from the shared generator, so a fixed seed makes a failing shape
         // repeatable.
         globalRandom.setSeed(seed);
         BoltNodeList line;
         line.start = c.start;
         line.end = c.end;
         line.count = c.count;
         line.maxAngle = c.angle;
         line.generate();
         EXPECT_EQ(line.nodes[0].point, c.start);
         EXPECT_EQ(line.nodes[c.count - 1].point, c.end);
         // A straight line cut into count - 1 equal steps gives the least step, and leaning by the
         // full angle stretches it by 1/cos. For the second case that is 8 / 3 = 2.667 up to 2.667
         // / cos 15° = 2.761.
         const F32 shortest = (c.end - c.start).len() / F32(c.count - 1);
         const F32 longest = shortest / std::cos(c.angle * F32(M_PI) / 180);
         // The last step is left out: its far node is pinned to the end exactly, so the angle does
         // not bound its length. Writing i + 1 < count also avoids an unsigned subtraction.
         for (U32 i = 1; i + 1 < c.count; i++)
         {
            const F32 step = (line.nodes[i].point - line.nodes[i - 1].point).len();
            EXPECT_GE(step, shortest * 0.999f) << i;
            EXPECT_LE(step, longest * 1.001f) << i;
         }
      }
   // Start and end together: everything collapses onto the start.
   BoltNodeList still;
   // A line of no length has no direction to lean from. A NaN from normalising it would fail the
   // equality below, since NaN equals nothing.
   still.start = still.end = {3, 3, 3};
   still.count = 5;
   still.maxAngle = 30;
   still.generate();
   for (U32 i = 0; i < 5; i++)
      EXPECT_EQ(still.nodes[i].point, (Point3F{3, 3, 3}));
}

TEST(LightningBoltTest, OneSplitAddsAtMostFifteenBranchesOfAtLeastTheLeastWidth)
{
   U32 most = 0;
   for (S32 seed = 1; seed < 200; seed++)
   {
      globalRandom.setSeed(seed);
      LightningBolt bolt;
      // The width passed in is 2.5 * 0.3 = 0.75, and each split is expected to keep exactly that,
      // so branching never thins a bolt below it.
      bolt.createSplit({0, 0, 10}, {2, 0, 5}, LightningBolt::SplitDepth, 2.5f * 0.3f);
      EXPECT_LE(bolt.getSplitCount(), 15u);
      most = std::max(most, bolt.getSplitCount());
      for (U32 i = 0; i < bolt.getSplitCount(); i++)
      {
         EXPECT_EQ(bolt.getSplit(i)->width, 0.75f);
         EXPECT_TRUE(bolt.getSplit(i)->started);
      }
   }
   // The upper limit alone would also hold if no branch ever grew, so at least one seed has to
   // give more than three.
   EXPECT_GT(most, 3u) << "branches do grow";
}

TEST(LightningBoltTest, ABoltWaitsItsRenderTimeThenFadesToSevenTenthsAtHalfASecond)
{
   LightningBolt bolt;
   bolt.renderTime = 0.1f;
   bolt.fadeTime = 0.2f;
   bolt.lifetime = 1;
   // 0.05 s is short of the 0.1 s wait. The next update brings the total to 0.11 s and starts the
   // bolt, but elapsed begins at 0: the 0.01 s left over is not carried into its life.
   bolt.update(0.05f);
   EXPECT_FALSE(bolt.started);
   bolt.update(0.06f);
   EXPECT_TRUE(bolt.started);
   EXPECT_EQ(bolt.elapsed, 0.0f);
   bolt.update(0.19f);
   EXPECT_FALSE(bolt.fading) << "opaque for its first 0.2 s";
   // 0.19 + 0.31 puts elapsed at 0.5 s, past the 0.2 s fadeTime. Alpha is one less the fade
   // fraction, 1 - 0.7 = 0.3.
   bolt.update(0.31f);
   EXPECT_TRUE(bolt.fading);
   EXPECT_NEAR(bolt.fadeFraction, 0.7f, 1e-5f);
   EXPECT_NEAR(bolt.getAlpha(), 0.3f, 1e-5f);
}

class LightningTest : public EffectTest
{
protected:
   void SetUp() override
   {
      EffectTest::SetUp();
      storm = block<LightningData>("LightningData", "Storm", "strikeTextures[0] = \"\";");
      // The names are given out of order with a gap at slot 1, which the sorting test below relies
      // on.
      weather = block<WeatherLightningData>("WeatherLightningData", "Weather",
                                            "strikeTextures[0] = \"b\"; strikeTextures[2] = \"A\";");
      // The script callback copies its arguments into globals, so a test can read from C++ what
      // was struck, where and with which normal.
      eval("function Storm::applyDamage(%block, %storm, %target, %position, %normal)"
           "{ $struck = %target; $struckAt = %position; $struckNormal = %normal; }");
      eval("$struck = \"\";");
   }
   // Builds the storm through script, so body takes field assignments as a script would write
   // them. The result is null if the object was not created or is not a Lightning.
   Lightning* makeStorm(const std::string& body)
   {
      const std::string id = eval("return new Lightning() { dataBlock = Storm; " + body + " };");
      return dynamic_cast<Lightning*>(Sim::findObject(id.c_str()));
   }
   LightningData* storm = nullptr;
   WeatherLightningData* weather = nullptr;
};

TEST_F(LightningTest, TheStrikeTimerFollowsTheRate)
{
   const struct
   {
      S32 perMinute;
      U32 period;
      // The period is 60000 ms over the rate, cut to a whole number: 60000 / 7 gives 8571. Ticks
      // add 32 ms, so the first strike falls on the period divided by 32, rounded up: 5000 / 32 =
      // 156.25 gives tick 157. A rate of zero or less gives period 0.
      U32 firstTick;
   } cases[] = {{12, 5000, 157}, {60, 1000, 32}, {7, 8571, 268}, {0, 0, 0}, {-5, 0, 0}};
   for (const auto& c : cases)
   {
      Lightning* made = makeStorm("strikesPerMinute = " + std::to_string(c.perMinute) + "; enabled = false;");
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->getStrikePeriod(), c.period) << c.perMinute;
      U32 tick = 0;
      // 400 ticks cover 12800 ms, enough for the longest period here, and still end the loop for a
      // storm that never strikes.
      for (U32 i = 1; i <= 400 && !tick; i++)
      {
         const U32 before = made->getStrikeTimer();
         made->processTick(nullptr);
         // A tick without a strike raises the timer by exactly 32, so a smaller rise means it
         // wrapped. The period check is needed because an idle timer stays at 0 and would look the
         // same.
         if (c.period && made->getStrikeTimer() < before + 32)
            tick = i;
      }
      EXPECT_EQ(tick, c.firstTick) << c.perMinute << " a minute";
      if (!c.period)
         EXPECT_EQ(made->getStrikeTimer(), 0u) << "no rate, no strikes";
      made->deleteObject();
   }
}

TEST_F(LightningTest, AStrikeReachesTheClientAndHitsADamageableShapeBelow)
{
   ASSERT_NE(startLocalGame({0, -30, 2}), nullptr);
   CoverBox* target = placeBox({0, 0, 1}, {1, 1, 1}, 0x8000000);
   ASSERT_NE(target, nullptr);
   // This local hides the fixture's server connection, which is why the ghost index is asked of
   // this->server below.
   Lightning* server = makeStorm("position = \"0 0 50\"; scale = \"2 2 100\"; chanceToHitTarget = 1;"
                                 "enabled = false; strikeWidth = 4;");
   ASSERT_NE(server, nullptr);
   // The ghost has to cross to the client before its index can be resolved there.
   effectFrames(10);
   const S32 index = this->server->getGhostIndex(server);
   ASSERT_GE(index, 0);
   Lightning* ghost = dynamic_cast<Lightning*>(client->resolveGhost(U32(index)));
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->strikeWidth, 4.0f) << "the look travels with the ghost";
   // The damage callback runs within this call, as the globals are read before another frame
   // passes. The client's copy of the strike needs the frames further down.
   eval(std::to_string(server->getId()) + ".strikeRandomPoint();");
   EXPECT_EQ(eval("return $struck;"), std::to_string(target->getId()));
   EXPECT_EQ(eval("return $struckAt;"), "0 0 1");
   EXPECT_EQ(eval("return $struckNormal;"), "0 0 1");
   effectFrames(4);
   ASSERT_EQ(ghost->getStrikeCount(), 1u);
   EXPECT_EQ(ghost->getStrike(0)->point.z, 0.0f) << "over empty ground the strike ends at height 0";
   for (const LightningBolt& bolt : ghost->getStrike(0)->bolts)
      EXPECT_EQ(bolt.width, 4.0f);
   // Drawing the strike over the recording table.
   SceneState state;
   ghost->renderObject(&state, nullptr);
   // The first strike must be gone before the warning flash, so that the count of 1 afterwards can
   // only be the flash.
   effectFrames(60);
   EXPECT_EQ(ghost->getStrikeCount(), 0u) << "a strike lives 1.6 s";
   // The warning flash names only the storm.
   eval("$struck = \"\";");
   eval(std::to_string(server->getId()) + ".warningFlashes();");
   effectFrames(2);
   EXPECT_EQ(ghost->getStrikeCount(), 1u);
   EXPECT_EQ(eval("return $struck;"), "");
}

TEST_F(LightningTest, ANobodysCharacterOrAMissedChanceIsNotStruck)
{
   placeBox({0, 0, 1}, {1, 1, 1}, 0x8000000);
   Lightning* never = makeStorm("position = \"0 0 50\"; scale = \"2 2 100\"; chanceToHitTarget = -1;");
   ASSERT_NE(never, nullptr);
   never->strikeRandomPoint();
   EXPECT_EQ(eval("return $struck;"), "");
   // A roof above the target takes the ray first.
   placeBox({0, 0, 10}, {5, 5, 0.5f}, 0x1);
   // The chance is now certain and the target still lies below, so only the roof at height 10 can
   // explain an empty $struck. It covers the storm's whole 2 by 2 area, whichever point is drawn.
   Lightning* roofed = makeStorm("position = \"0 0 50\"; scale = \"2 2 100\"; chanceToHitTarget = 1;");
   roofed->strikeRandomPoint();
   EXPECT_EQ(eval("return $struck;"), "");
}

TEST_F(LightningTest, AnEventNamingNoGhostCarriesNone)
{
   ASSERT_NE(startLocalGame(), nullptr);
   const struct
   {
      U32 index;
      bool target;
      // Indices travel in 13 bits, so 8191 is the largest that can be sent. The last case pairs a
      // low index with a high target index.
      U32 targetIndex;
   } cases[] = {{5000, false, 0}, {8191, true, 8191}, {3, true, 5000}};
   for (const auto& c : cases)
   {
      U8 bytes[32] = {};
      BitStream stream(bytes, sizeof(bytes));
      // The event is written by hand in the order unpack reads it: a flag, the storm's index, x
      // and y as 10-bit fractions, then a flag that says whether a target index follows. A change
      // to the event's layout has to be made here too.
      stream.writeFlag(true);
      stream.writeInt(c.index, 13);
      stream.writeFloat(0.25f, 10);
      stream.writeFloat(0.75f, 10);
      if (stream.writeFlag(c.target))
         stream.writeInt(c.targetIndex, 13);
      BitStream reader(bytes, sizeof(bytes));
      LightningStrikeEvent event;
      event.unpack(client, &reader);
      EXPECT_TRUE(event.lightning.isNull()) << c.index;
      EXPECT_TRUE(event.target.isNull());
      // Ten bits give steps of about 1/1023, so a fraction comes back only to within a thousandth.
      EXPECT_NEAR(event.x, 0.25f, 1e-3f);
      // Processing must cope with both references being null.
      event.process(client);
   }
   EXPECT_TRUE(console.mentions("could not resolve target ghost properly"));
}

TEST_F(LightningTest, TheBlockTravelsWithEmptyReferences)
{
   storm->strikeTextures[1] = StringTable::insert("weather/bolt");
   LightningData back;
   ASSERT_FALSE(particleTest::unpackInto(particleTest::pack(storm), &back));
   EXPECT_STREQ(back.strikeTextures[1], "weather/bolt");
   char error[256] = "";
   EXPECT_TRUE(back.preload(false, error, sizeof(error)));
   // A path from the root still packs and unpacks without complaint; it is preload that turns it
   // down.
   storm->strikeTextures[1] = StringTable::insert("/tmp/bolt");
   LightningData refused;
   ASSERT_FALSE(particleTest::unpackInto(particleTest::pack(storm), &refused));
   EXPECT_FALSE(refused.preload(false, error, sizeof(error)));
}

// ---- weather lightning -------------------------------------------------------------------------------------

TEST(WeatherBoltTest, TheFlashCycleRisesHoldsAndFades)
{
   const struct
   {
      F32 age;
      F32 bolt;
      // Bolt and glow run on separate curves. The glow's rise fits age / 0.175, as 0.058 / 0.175 =
      // 0.3314 and 0.15 / 0.175 = 0.857. It is out by 0.25 s, while the bolt is still at 0.857 and
      // lasts until 0.35 s.
      F32 glow;
   } cases[] = {{0, 0, 0}, {0.058f, 0.7937f, 0.3314f}, {0.15f, 1, 0.857f}, {0.2f, 1, 0.5714f},
                {0.25f, 0.857f, 0},  {0.35f, 0, 0}};
   for (const auto& c : cases)
   {
      EXPECT_NEAR(WeatherBolt::boltAlpha(c.age), c.bolt, 2e-3f) << c.age;
      EXPECT_NEAR(WeatherBolt::glowAlpha(c.age), c.glow, 2e-3f) << c.age;
   }
   WeatherBolt bolt;
   bolt.start = {0, 0, 100};
   bolt.end = {0, 0, 0};
   // The full width is a quarter of the bolt's length, 100 / 4 = 25.
   EXPECT_EQ(bolt.halfWidth() * 2, 25.0f) << "a bolt 100 tall is 25 wide";
}

TEST_F(LightningTest, WeatherNamesSortNamesFirstAndOnlyLoadedOnesArePicked)
{
   // Preloaded as a client: b, "", A become A, b and four empty names.
   EXPECT_STREQ(weather->strikeTextures[0], "A");
   EXPECT_STREQ(weather->strikeTextures[1], "b");
   // With the empty names last, the loaded ones form an unbroken run from slot 0, so an index
   // below their count, 2 here, cannot land on an empty slot.
   for (U32 i = 2; i < 6; i++)
      EXPECT_STREQ(weather->strikeTextures[i], "");
   for (S32 seed = 1; seed < 50; seed++)
   {
      WeatherLightning::random().setSeed(seed);
      EXPECT_LT(WeatherLightning::uniformIndex(2), 2u);
   }
   // An empty range also answers 0, so the result alone does not tell a caller that there was
   // something to pick.
   EXPECT_EQ(WeatherLightning::uniformIndex(0), 0u);
   WeatherLightning::random().setSeed(0);
   EXPECT_EQ(WeatherLightning::uniformIndex(4), 0u) << "a draw of 0 picks the first";
}

TEST_F(LightningTest, WeatherStrikesReachTheClientAndEndAtTheBottomOverEmptyGround)
{
   ASSERT_NE(startLocalGame({0, -30, 2}), nullptr);
   const std::string id =
      eval("return new WeatherLightning() { dataBlock = Weather; position = \"0 0 50\"; scale = \"20 20 100\";"
           " strikesPerMinute = 600; };");
   WeatherLightning* server = dynamic_cast<WeatherLightning*>(Sim::findObject(id.c_str()));
   ASSERT_NE(server, nullptr);
   // 60000 ms / 600 strikes gives 100 ms, short enough for a bolt to appear within the few frames
   // run below.
   EXPECT_EQ(server->getStrikePeriod(), 100u);
   effectFrames(12);
   const S32 index = this->server->getGhostIndex(server);
   ASSERT_GE(index, 0);
   WeatherLightning* ghost = dynamic_cast<WeatherLightning*>(client->resolveGhost(U32(index)));
   ASSERT_NE(ghost, nullptr);
   ASSERT_GT(ghost->getBoltCount(), 0u);
   // The box is centred at height 50 and is 100 tall, so it spans 0 to 100. The bolt starts at its
   // top and, meeting nothing, ends at its bottom.
   EXPECT_EQ(ghost->getBolt(0).end.z, 0.0f) << "the bottom of the box";
   EXPECT_EQ(ghost->getBolt(0).start.z, 100.0f);
   SceneState state;
   ghost->renderObject(&state, nullptr);
}
// ---- a flare behind a wall --------------------------------------------------------------------------------

U32 gFlareClock = 0;
// Stands in for the real clock, so the fade depends only on how far the test moves gFlareClock.
U32 flareClock() { return gFlareClock; }

/// The viewer a flare is tested from: a camera.
class FlareViewer : public gameTest::TestShape
{
   typedef gameTest::TestShape Parent;

public:
   FlareViewer() { mTypeMask |= 0x1000; }
   DECLARE_CONOBJECT(FlareViewer);
};
IMPLEMENT_CO_NETOBJECT_V1(FlareViewer);

/// A wall on the client side, which the flare's ray meets.
class ClientWall : public CoverBox
{
public:
   // Marks the object as a client ghost although no server sent it. The flag is set in the
   // constructor, so it is already there when the object is registered.
   ClientWall() { mNetFlags |= NetObject::IsGhost; }
};

class ClientFlare : public fxLight
{
public:
   ClientFlare() { mNetFlags |= NetObject::IsGhost; }
};

TEST_F(LightningTest, AFlareFadesOutBehindAWallAndBackInWithoutIt)
{
   fxLight::realClock = flareClock;
   gFlareClock = 1000;
   // As a flare loads it: a bitmap texture, clamped.
   TextureRef held(StringTable::insert("lights/flare"), new GBitmap(4, 4, false, TextureFormat::RGBA),
                   TextureType::Bitmap, true);
   // FlareBitmap has to match the name held above, so that the flare finds the texture already
   // loaded. FadeTime is in seconds.
   fxLightData* data = block<fxLightData>("fxLightData", "WallFlare",
                                          "FlareOn = true; FlareBitmap = \"lights/flare\"; FadeTime = 0.5;");
   ASSERT_NE(startLocalGame({0, -10, 2}, new FlareViewer), nullptr);
   ClientFlare* flare = new ClientFlare;
   flare->setDataBlock(data);
   Matrix4F placed;
   placed.setPosition({0, 0, 2});
   flare->setTransform(placed);
   ASSERT_TRUE(flare->registerObject());
   Sim::getRootGroup()->addObject(flare);
   ASSERT_NE(flare->getFlareTexture(), nullptr);
   SceneState state;
   const auto frames = [&](int count) {
      for (int i = 0; i < count; i++)
      {
         // Each frame moves the clock 50 ms, a tenth of the 0.5 s fade, so the fade changes by 0.1
         // a frame. Ten frames bring it fully in, and the twelve below leave some to spare.
         gFlareClock += 50;
         flare->registerLights(nullptr, false);
         flare->renderSceneImage(&state);
      }
   };
   frames(12);
   EXPECT_EQ(flare->getFlareFade(), 1.0f) << "in sight it fades fully in";
   ClientWall* wall = new ClientWall;
   wall->setObjBox({{-2, -0.5f, -2}, {2, 0.5f, 2}});
   Matrix4F at;
   // The wall stands halfway between the viewer at y -10 and the flare at y 0. It spans x -2 to 2
   // and z 0 to 4, so it crosses the line of sight at x 0, z 2.
   at.setPosition({0, -5, 2});
   wall->setTransform(at);
   ASSERT_TRUE(wall->registerObject());
   Sim::getRootGroup()->addObject(wall);
   wall->addToScene();
   frames(5);
   EXPECT_NEAR(flare->getFlareFade(), 0.5f, 1e-4f) << "half way out after a quarter second";
   frames(10);
   EXPECT_EQ(flare->getFlareFade(), 0.0f) << "hidden behind the wall";
   wall->deleteObject();
   frames(4);
   // Four frames at 0.1 each give 0.4, so the fade turns round on the first frame after the wall
   // is gone.
   EXPECT_NEAR(flare->getFlareFade(), 0.4f, 1e-4f) << "back in without it";
   flare->deleteObject();
   // The clock hook is static and would otherwise stay frozen for every light made later.
   fxLight::realClock = Platform::getRealMilliseconds;
}
} // namespace
