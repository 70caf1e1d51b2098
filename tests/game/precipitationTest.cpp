// Precipitation: the drop count (numDrops, percentage, density, its bound),
// the storm, the update and its refusals, the drops' ticks in the camera's
// box (wrapping, landing, splashes, collision, wind, a camera jump, the
// rays cast) and the drawing.
#include <cmath>
#include <string>

#include "dgl/glRecorder.h"
#include "effectTestSupport.h"
#include "net/netConnection.h"
#include "platform/platform.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

namespace
{
using namespace effectTest;

/// A precipitation made a client copy by hand, as the ghosting layer does.
class ClientPrecipitation : public Precipitation
{
public:
   // Set in the constructor, so the object already counts as a client copy when registerObject
   // runs.
   ClientPrecipitation() { mNetFlags = NetObject::IsGhost; }
};

/// A viewer whose eye lies eyeOffset from where it stands.
class FarSighted : public gameTest::TestShape
{
   typedef gameTest::TestShape Parent;

public:
   // Shared by every viewer of this class, so a test that changes it must set it back before the
   // next one runs.
   static Point3F eyeOffset;
   void getEyeTransform(Matrix4F* matrix) override
   {
      Parent::getEyeTransform(matrix);
      // Only the position moves; the view direction stays as the parent gave it.
      matrix->setPosition(matrix->getPosition() + eyeOffset);
   }
   DECLARE_CONOBJECT(FarSighted);
};
Point3F FarSighted::eyeOffset;
IMPLEMENT_CO_NETOBJECT_V1(FarSighted);

// Offers two ways to a client object: clientCopy makes one directly, with fields of the test's
// choosing, and ghosted sends a server object through the local connection. The first needs no
// server object, the second also covers the update.
class PrecipitationTest : public EffectTest
{
protected:
   void SetUp() override
   {
      EffectTest::SetUp();
      engineParticleTest::registerTexture("effects/rain");
      engineParticleTest::registerTexture("effects/ripple");
      // Held for the test: a texture nothing holds may be dropped.
      held[0].setFromFile("effects/rain", TextureType::Mesh);
      held[1].setFromFile("effects/ripple", TextureType::Mesh);
      rain = block<PrecipitationData>("PrecipitationData", "Rain",
                                      "dropTexture = \"effects/rain\"; splashTexture = \"effects/ripple\";");
   }

   /// A registered client copy on rain with the fields of setup.
   template <class Setup> ClientPrecipitation* clientCopy(Setup setup, PrecipitationData* data = nullptr)
   {
      ClientPrecipitation* copy = new ClientPrecipitation;
      // The fields are set before registration because the drops are made from them: tests read
      // the count right after this returns, without a tick.
      setup(*copy);
      copy->setDataBlock(data ? data : rain);
      // A refused copy belongs to no group yet, so it is deleted here. Once added to the root
      // group below, it is no longer the test's to free.
      if (!copy->registerObject())
      {
         ADD_FAILURE() << "the client copy was refused";
         delete copy;
         return nullptr;
      }
      Sim::getRootGroup()->addObject(copy);
      return copy;
   }
   ClientPrecipitation* clientCopy()
   {
      return clientCopy([](Precipitation&) {});
   }
   /// The server's object made by script and its client copy in the local game.
   Precipitation* ghosted(const std::string& fields, Precipitation** serverObject)
   {
      // The object stays in the script variable $rain, so a test can go on calling its methods
      // from script.
      eval("$rain = new Precipitation() { dataBlock = Rain; " + fields + " };");
      *serverObject = dynamic_cast<Precipitation*>(Sim::findObject(eval("return $rain;").c_str()));
      if (!*serverObject)
         return nullptr;
      // The ghost needs some frames to cross the connection; asked for at once, it might not be
      // there.
      effectFrames(3);
      const S32 index = server->getGhostIndex(*serverObject);
      return index < 0 ? nullptr : dynamic_cast<Precipitation*>(client->resolveGhost(U32(index)));
   }
   // Moves the clock by ms before each tick, so one tick can stand for a long stretch of time: a
   // count of 1 with 5000 ms is a single tick five seconds later.
   static void ticks(Precipitation* copy, int count, U32 ms = 32)
   {
      for (int i = 0; i < count; i++)
      {
         Platform::advanceTime(ms);
         copy->processTick(nullptr);
      }
   }

   void TearDown() override
   {
      // The references are let go before the base fixture is taken down.
      held[0].release();
      held[1].release();
      EffectTest::TearDown();
   }

   PrecipitationData* rain = nullptr;
   TextureRef held[2];
};

// The count is 5000 times percentage times density, with an empty density counting as 1: 5000 *
// 0.4 * 0.5 gives 1000. The percentage is set on the server and has to reach the copy through an
// update.
TEST_F(PrecipitationTest, TheCountFollowsThePercentageAndTheDensity)
{
   ASSERT_NE(startLocalGame(), nullptr);
   Precipitation* serverRain = nullptr;
   Precipitation* copy = ghosted("", &serverRain);
   ASSERT_NE(copy, nullptr);
   EXPECT_EQ(copy->getDrops().size(), 5000u);
   EXPECT_EQ(serverRain->getDrops().size(), 0u) << "the server's object has no drops";
   struct Step
   {
      const char* density;
      F32 percentage;
      U32 drops;
   };
   const Step steps[] = {{"", 0.5f, 2500}, {"0.5", 1, 2500}, {"0.5", 0.4f, 1000}, {"", 0, 0}, {"", 1, 5000}};
   for (const Step& step : steps)
   {
      Con::setVariable("$pref::precipitationDensity", step.density);
      serverRain->setPercentage(step.percentage);
      effectFrames(2);
      EXPECT_EQ(copy->getDrops().size(), step.drops) << "density \"" << step.density << "\", " << step.percentage;
   }
}

// The bound is 100000 drops. A billion is cut to it, and a negative or nan density gives none, all
// three with a warning. A density above 1 is allowed: 100 at density 2 makes 200 without a word.
TEST_F(PrecipitationTest, RawSettingsKeepTheCountWithinItsBound)
{
   struct Case
   {
      S32 numDrops;
      const char* density;
      U32 drops;
      bool warned;
   };
   const Case cases[] = {{1000000000, "", 100000, true}, {100, "-1", 0, true}, {100, "nan", 0, true},
                         {100, "2", 200, false}};
   for (const Case& c : cases)
   {
      // Without this, a warning from an earlier case would still be found in the last one, which
      // expects none.
      console.clear();
      Con::setVariable("$pref::precipitationDensity", c.density);
      ClientPrecipitation* copy = clientCopy([&](Precipitation& p) { p.numDrops = c.numDrops; });
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(copy->getDrops().size(), c.drops) << c.numDrops << " x " << c.density;
      EXPECT_EQ(console.mentions("drops asked for"), c.warned);
      copy->deleteObject();
   }
}

TEST_F(PrecipitationTest, AStormRunsOnEachClientAndIsNoPartOfAFirstUpdate)
{
   ASSERT_NE(startLocalGame(), nullptr);
   Precipitation* serverRain = nullptr;
   Precipitation* copy = ghosted("", &serverRain);
   ASSERT_NE(copy, nullptr);
   // Script gives the duration in seconds and the copy holds milliseconds, so 10 arrives as 10000.
   Con::evaluate("$rain.modifyStorm(0, 10);");
   effectFrames(1);
   ASSERT_TRUE(copy->isStormActive());
   EXPECT_EQ(copy->getStormDuration(), 10000u);
   ticks(copy, 1, 5000);
   // Half of the ten seconds from 1 down to 0 leaves about 0.5, or 2500 of 5000 drops. The
   // tolerances, 0.01 and 50 drops, are the same hundredth, which leaves 100 ms for the frame run
   // before.
   EXPECT_NEAR(copy->getPercentage(), 0.5f, 0.01f);
   EXPECT_NEAR(F32(copy->getDrops().size()), 2500.0f, 50.0f);
   ticks(copy, 1, 5000);
   EXPECT_FALSE(copy->isStormActive());
   EXPECT_EQ(copy->getPercentage(), 0.0f);
   EXPECT_EQ(copy->getDrops().size(), 0u);

   // A newly connected client's first update carries no storm.
   serverRain->modifyStorm(1, 2000);
   ClientPrecipitation fresh;
   // A mask with every bit set stands for a first update; even so the running storm must not be in
   // it.
   copyUpdate(serverRain, &fresh, 0xFFFFFFFF);
   EXPECT_FALSE(fresh.isStormActive());

   // A duration of 0 takes the end percentage at the next tick; the end is kept within 0 .. 1.
   struct Case
   {
      F32 asked;
      F32 reached;
   };
   // The second and third cases ask for 2 and -1 and have to end at exactly 1 and 0.
   for (const Case& c : {Case{0.5f, 0.5f}, Case{2, 1}, Case{-1, 0}})
   {
      copy->modifyStorm(c.asked, 0);
      ticks(copy, 1);
      EXPECT_EQ(copy->getPercentage(), c.reached) << c.asked;
   }
}

TEST_F(PrecipitationTest, AnUpdateGivingTheBoxNoSizeIsRefused)
{
   struct Case
   {
      F32 width;
      F32 height;
      bool refused;
   };
   // NAN needs its own case because every ordering comparison with it is false, so a plain test
   // for a size of zero or less would let it through.
   const Case cases[] = {{0, 100, true}, {-5, 100, true}, {200, 0, true}, {NAN, 100, true}, {10, 10, false}};
   for (const Case& c : cases)
   {
      Precipitation sent;
      sent.boxWidth = c.width;
      sent.boxHeight = c.height;
      ClientPrecipitation copy;
      // The error text is shared, not kept per connection, so it is cleared before each update and
      // again after, where a refusal was expected.
      NetConnection::clearLastError();
      copyUpdate(&sent, &copy, Precipitation::DataMask);
      EXPECT_EQ(NetConnection::getErrorBuffer()[0] != 0, c.refused) << c.width << " x " << c.height;
      NetConnection::clearLastError();
   }
}

TEST_F(PrecipitationTest, DropsLandWhereTheGroundIsAndSplashThroughFourFrames)
{
   ASSERT_NE(startLocalGame({0, 0, 2}), nullptr);
   // Slow drops: a few cross the ground in the first ticks.
   ClientPrecipitation* copy = clientCopy([](Precipitation& p) {
      p.numDrops = 2000;
      p.boxWidth = 10;
      p.boxHeight = 8;
      // Equal limits give every drop the same speed, so no drop falls faster than the checks below
      // assume.
      p.minSpeed = p.maxSpeed = 0.05f;
   });
   ASSERT_NE(copy, nullptr);
   ticks(copy, 1);
   for (const PrecipitationDrop& below : copy->getDrops())
      if (below.position.z < -0.05f)
         ASSERT_FALSE(below.falling || below.shown) << "below its hit point from the start: unseen, no splash";
   ASSERT_EQ(copy->getSplashHead(), PrecipitationDrop::None);
   // Which tick brings the first landing depends on where the drops started, so up to three more
   // are allowed.
   for (int i = 0; i < 3 && copy->getSplashHead() == PrecipitationDrop::None; i++)
      ticks(copy, 1);
   const S32 first = copy->getSplashHead();
   ASSERT_NE(first, PrecipitationDrop::None) << "a drop that falls through the ground lands";
   // The reference stays on the live drop, so the checks below see what each further tick does to
   // it.
   const PrecipitationDrop& drop = copy->getDrops()[U32(first)];
   EXPECT_FALSE(drop.falling);
   EXPECT_FALSE(drop.shown);
   EXPECT_NEAR(drop.hitPoint.z, 0.0f, 1e-4f);
   // splashMS 250: frames 0 to 3 in its quarters, then the splash ends.
   for (S32 frame = 0; frame < 4; frame++)
   {
      EXPECT_TRUE(drop.inSplashList);
      EXPECT_EQ(drop.splashFrame, frame);
      ticks(copy, 1, 70);
   }
   EXPECT_FALSE(drop.inSplashList);
   // Above the ground by more than a tick's fall, every drop is still on its way down.
   for (const PrecipitationDrop& each : copy->getDrops())
      if (each.position.z > 0.1f)
         EXPECT_TRUE(each.falling && each.hitPoint.z < each.position.z) << each.position.z;
}

// The two copies stay without splashes for different reasons. The dry one never casts a ray, so
// each hit point keeps the height that means no hit. The quick one still collides, but its
// splashes last 0 ms.
TEST_F(PrecipitationTest, WithoutCollisionOrASplashDurationNothingSplashes)
{
   ASSERT_NE(startLocalGame({0, 0, 2}), nullptr);
   ClientPrecipitation* dry = clientCopy([](Precipitation& p) {
      p.numDrops = 200;
      p.boxWidth = 10;
      p.boxHeight = 8;
      p.doCollision = false;
   });
   PrecipitationData* brief = block<PrecipitationData>("PrecipitationData", "Brief",
                                                       "splashTexture = \"effects/ripple\"; splashMS = 0;");
   ClientPrecipitation* quick = clientCopy(
      [](Precipitation& p) {
         p.numDrops = 200;
         p.boxWidth = 10;
         p.boxHeight = 8;
      },
      brief);
   ASSERT_TRUE(dry && quick);
   ticks(dry, 8);
   ticks(quick, 8);
   EXPECT_EQ(dry->getSplashHead(), PrecipitationDrop::None);
   for (const PrecipitationDrop& drop : dry->getDrops())
      EXPECT_EQ(drop.hitPoint, (Point3F{0, 0, Precipitation::NoHitHeight}));
   EXPECT_EQ(dry->getRayCastCount(), 0u);
   EXPECT_EQ(quick->getSplashHead(), PrecipitationDrop::None) << "a splash of 0 ms ends at once";
}

TEST_F(PrecipitationTest, ItRaysOnlyForDropsThatCrossedTheBoxAndSurvivesAFarJump)
{
   ASSERT_NE(startLocalGame({0, 0, 10}, new FarSighted), nullptr);
   ClientPrecipitation* copy = clientCopy([](Precipitation& p) {
      p.numDrops = 2000;
      p.boxWidth = 40;
      p.boxHeight = 20;
   });
   ASSERT_NE(copy, nullptr);
   // Lets the new drops find their first hit points, so those rays are not counted below.
   ticks(copy, 2);
   const U64 settled = copy->getRayCastCount();
   ticks(copy, 10);
   const U64 still = copy->getRayCastCount() - settled;
   // Ten ticks of 2000 drops would be 20000 rays at one ray per drop and tick; the limit is a
   // quarter of that, 5000.
   EXPECT_LT(still, 10u * 2000 / 4) << "a still camera: only the drops that left the box's bottom";

   // Scene objects stay within 5000 of the origin; an eye may look from anywhere.
   FarSighted::eyeOffset = {1e7f, 0, 0};
   ticks(copy, 1);
   // Set back before any check can end the test early; the drop box keeps its far place until the
   // next tick.
   FarSighted::eyeOffset = {};
   // At 1e7 neighbouring floats lie 1 apart, so positions here are coarse. The bound only shows
   // that the box followed the eye.
   EXPECT_GT(copy->getDropBox().min.x, 9e6f);
   // Every drop moved into the box in the one tick (those starting again at
   // its top come in up to half a width below its low sides, and move in at the next).
   const Box3F& box = copy->getDropBox();
   for (const PrecipitationDrop& drop : copy->getDrops())
   {
      // The 20 is half of the box's width of 40.
      ASSERT_GE(drop.position.x, box.min.x - 20);
      ASSERT_LE(drop.position.x, box.max.x);
      ASSERT_GE(drop.position.y, box.min.y - 20);
      ASSERT_LE(drop.position.y, box.max.y);
   }
}

TEST_F(PrecipitationTest, TheSkysWindDriftsTheDropsOnlyWhenItSaysSo)
{
   ASSERT_NE(startLocalGame({0, 0, 50}), nullptr);
   ClientPrecipitation* copy = clientCopy([](Precipitation& p) {
      p.numDrops = 50;
      p.doCollision = false;
      // One mass for all drops makes the expected drift a plain number: a wind of 0.5 moves a drop
      // by 0.5 each tick.
      p.minMass = p.maxMass = 1;
   });
   ASSERT_NE(copy, nullptr);
   ticks(copy, 1);
   // The highest drop, far from the box's bottom for the ticks to come.
   U32 top = 0;
   for (U32 i = 1; i < copy->getDrops().size(); i++)
      if (copy->getDrops()[i].position.z > copy->getDrops()[top].position.z)
         top = i;
   const PrecipitationDrop& drop = copy->getDrops()[top];
   // A copy of the value, while drop goes on following the live position.
   const F32 x = drop.position.x;
   ticks(copy, 1);
   EXPECT_EQ(drop.position.x, x) << "no sky, no drift";
   // The wind is static, set for the class and not for this copy, which is why the test ends with
   // it switched off.
   Precipitation::setSkyWind(true, {0.5f, 0, 0});
   ticks(copy, 1);
   EXPECT_NEAR(drop.position.x, x - 0.5f, 1e-3f) << "against the wind's velocity";
   // The same wind with the flag off: a drop still drifting would now be at x - 1, so staying at x
   // - 0.5 shows that the flag decides.
   Precipitation::setSkyWind(false, {0.5f, 0, 0});
   ticks(copy, 1);
   EXPECT_NEAR(drop.position.x, x - 0.5f, 1e-3f);
}

TEST_F(PrecipitationTest, EachShownDropAndSplashIsOneFanOfFour)
{
   ASSERT_NE(startLocalGame({0, 0, 2}), nullptr);
   ClientPrecipitation* copy = clientCopy([](Precipitation& p) {
      p.numDrops = 300;
      p.boxWidth = 10;
      p.boxHeight = 8;
   });
   ASSERT_NE(copy, nullptr);
   // After three ticks some drops have landed and others still fall, so both kinds are there to
   // draw; the two assertions below make sure of it.
   ticks(copy, 3);
   copy->interpolateTick(0.5f);
   U32 shown = 0;
   for (const PrecipitationDrop& drop : copy->getDrops())
      shown += drop.shown;
   ASSERT_GT(shown, 0u);
   ASSERT_GT(copy->getSplashCount(), 0u);
   // Forgets the calls made so far, so the counts cover this one render only.
   GLRecorder::clear();
   SceneState state;
   copy->renderObject(&state, nullptr);
   EXPECT_EQ(GLRecorder::count("glDrawArrays"), shown + copy->getSplashCount());
   // Two binds for hundreds of fans: the texture changes between drops and splashes, not for each
   // one.
   EXPECT_EQ(GLRecorder::count("glBindTexture"), 2u);
   EXPECT_EQ(GLRecorder::count("glEnableClientState"), 4u);
   // As many disables as enables, so no vertex array is left on for whatever draws next.
   EXPECT_EQ(GLRecorder::count("glDisableClientState"), 4u);
}
} // namespace
