// Fireball atmospheres: the block, adding one (terminal velocity, drop
// direction), the drop rate, where a fireball starts and aims, the drops
// that are skipped, and the update.
#include <cmath>

#include "effectTestSupport.h"
#include "sim/simBase.h"

namespace
{
using namespace effectTest;

/// An atmosphere made a client copy by hand, as the ghosting layer does.
class ClientAtmosphere : public FireballAtmosphere
{
public:
   // Set in the constructor, so the object is already a client copy when it registers.
   ClientAtmosphere() { mNetFlags = NetObject::IsGhost; }
};

// Each test starts with one debris block and one atmosphere block that refers to it. The debris
// lives 20 s, long enough to be counted after the frames a test runs.
class FireballAtmosphereTest : public EffectTest
{
protected:
   void SetUp() override
   {
      EffectTest::SetUp();
      fireball = block<DebrisData>("DebrisData", "Fireball", "lifetime = 20;");
      sky = block<FireballAtmosphereData>("FireballAtmosphereData", "Burning", "fireball = Fireball;");
   }
   // The setup runs before registration, because adding the atmosphere reads its fields: it passes
   // on the start velocity and normalises the drop direction.
   template <class Setup> ClientAtmosphere* atmosphere(Setup setup)
   {
      ClientAtmosphere* made = new ClientAtmosphere;
      setup(*made);
      made->setDataBlock(sky);
      if (!made->registerObject())
      {
         ADD_FAILURE() << "the atmosphere was refused";
         delete made;
         return nullptr;
      }
      Sim::getRootGroup()->addObject(made);
      return made;
   }
   /// The pieces of debris in the connection's group, newest last.
   std::vector<Debris*> fireballs() const
   {
      std::vector<Debris*> list;
      for (SimObject* member : *client)
         if (Debris* piece = dynamic_cast<Debris*>(member))
            list.push_back(piece);
      return list;
   }

   DebrisData* fireball = nullptr;
   FireballAtmosphereData* sky = nullptr;
};

TEST_F(FireballAtmosphereTest, TheBlockTravelsAsAReferenceAndReportsABadOne)
{
   ASSERT_TRUE(fireball && sky);
   FireballAtmosphereData back;
   ASSERT_FALSE(particleTest::unpackInto(particleTest::pack(sky), &back));
   EXPECT_EQ(back.fireballId, fireball->getId());
   // This id belongs to a block that exists but is not a DebrisData, so the lookup by type must
   // fail.
   back.fireballId = sky->getId();
   back.assignName(StringTable::insert("NotDebris"));
   ASSERT_TRUE(back.assignId() && back.registerObject());
   EXPECT_EQ(back.fireball, nullptr);
   EXPECT_TRUE(console.mentions("bad datablockId(fireball)"));
   // The block lives on the stack, so it has to leave the simulation before it goes out of scope.
   back.unregisterObject();
}

TEST_F(FireballAtmosphereTest, AddingOneSetsItsFireballsTerminalVelocity)
{
   ClientAtmosphere* made = atmosphere([](FireballAtmosphere& a) {
      a.startVelocity = 35;
      a.dropDir = {0, 0, -4};
   });
   ASSERT_NE(made, nullptr);
   // The velocity is written into the shared debris block, not kept with the atmosphere.
   EXPECT_EQ(fireball->terminalVelocity, 35.0f);
   // The direction keeps its heading and comes out with length 1.
   EXPECT_EQ(made->dropDir, (Point3F{0, 0, -1}));
}

TEST_F(FireballAtmosphereTest, AFireballStartsAtTheDropHeightAimedNearTheCamera)
{
   ASSERT_NE(startLocalGame({100, 200, 3}), nullptr);
   ClientAtmosphere* made = atmosphere([](FireballAtmosphere&) {});
   ASSERT_NE(made, nullptr);
   for (int i = 0; i < 40; i++)
      ASSERT_TRUE(made->dropFireball());
   const std::vector<Debris*> pieces = fireballs();
   ASSERT_EQ(pieces.size(), 40u);
   F32 nearest = 1e9f, farthest = 0;
   for (Debris* piece : pieces)
   {
      const Point3F start = piece->getPosition();
      const Point3F v = piece->getVelocity();
      // The height is absolute: the camera stands at 3, yet the start is at 500 and not 503.
      EXPECT_NEAR(start.z, 500.0f, 1e-2f);
      EXPECT_NEAR(v.len(), 20.0f, 1e-3f);
      // Where the straight flight reaches height 0.
      const F32 k = -start.z / v.z;
      const F32 distance = Point3F{start.x + v.x * k - 100, start.y + v.y * k - 200, 0}.len();
      nearest = std::min(nearest, distance);
      farthest = std::max(farthest, distance);
      EXPECT_EQ(piece->getRenderPosition(), start) << "it flies from where it was launched";
   }
   EXPECT_GE(nearest, 60.0f - 0.05f);
   EXPECT_LE(farthest, 600.0f + 0.05f);
   // The bounds above would also hold for one fixed distance. This pair needs the 40 draws to
   // spread out.
   EXPECT_LT(nearest, 200.0f);
   EXPECT_GT(farthest, 400.0f);
}

TEST_F(FireballAtmosphereTest, ADirectionThatDoesNotGoDownOrNoServerDropsNothing)
{
   ClientAtmosphere* level = atmosphere([](FireballAtmosphere& a) {
      // A level direction with no tilt allowed keeps v.z at 0, so the path never comes down to the
      // ground.
      a.dropDir = {1, 0, 0};
      a.maxDropAngle = 0;
   });
   ASSERT_NE(level, nullptr);
   EXPECT_FALSE(level->dropFireball()) << "no connection to aim from";
   ASSERT_NE(startLocalGame(), nullptr);
   EXPECT_FALSE(level->dropFireball()) << "v.z = 0";
   EXPECT_EQ(fireballs().size(), 0u);
   Point3F start;
   EXPECT_FALSE(level->startPoint({}, {1, 0, 0}, &start));
   EXPECT_TRUE(level->startPoint({10, 0, 0}, {0, 1, -1}, &start));
   // Goes back from the aim point against the direction until the height is reached: 500 up along
   // (0, 1, -1) is also 500 back in y.
   EXPECT_EQ(start, (Point3F{10, -500, 500}));
}

TEST_F(FireballAtmosphereTest, TheRateDropsAtMostOneAFrame)
{
   ASSERT_NE(startLocalGame(), nullptr);
   struct Case
   {
      F32 perMinute;
      F32 dt;
      int frames;
      size_t drops;
   };
   // At 60 a minute one is due each second, and the third frame of 0.4 s passes it. At 3 a minute
   // one is due every 20 s, so 25 s bring one. 6000 a minute would be 100 a second, but 4 frames
   // give 4. A rate of 0 drops nothing, and a negative one drops in each frame.
   const Case cases[] = {{60, 0.4f, 5, 1}, {3, 1, 25, 1}, {0, 1, 10, 0}, {6000, 1, 4, 4}, {-1, 0.01f, 3, 3}};
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.perMinute);
      ClientAtmosphere* made = atmosphere([&](FireballAtmosphere& a) { a.dropsPerMinute = c.perMinute; });
      ASSERT_NE(made, nullptr);
      // Fireballs of earlier cases are still flying, so the difference is compared.
      const size_t before = fireballs().size();
      for (int i = 0; i < c.frames; i++)
         made->advanceTime(c.dt);
      EXPECT_EQ(fireballs().size() - before, c.drops);
      made->deleteObject();
   }
}

TEST_F(FireballAtmosphereTest, TheUpdateCarriesTheSevenFields)
{
   FireballAtmosphere sent;
   // Seven different values, so two fields read in the wrong order would show.
   sent.dropRadius = 50;
   sent.dropsPerMinute = 7;
   sent.minDropAngle = 5;
   sent.maxDropAngle = 15;
   sent.startVelocity = 9;
   sent.dropHeight = 80;
   sent.dropDir = {0, 1, -1};
   ClientAtmosphere copy;
   copyUpdate(&sent, &copy, FireballAtmosphere::FieldsMask);
   EXPECT_EQ(copy.dropRadius, 50.0f);
   EXPECT_EQ(copy.dropsPerMinute, 7.0f);
   EXPECT_EQ(copy.minDropAngle, 5.0f);
   EXPECT_EQ(copy.maxDropAngle, 15.0f);
   EXPECT_EQ(copy.startVelocity, 9.0f);
   EXPECT_EQ(copy.dropHeight, 80.0f);
   // It arrives as sent, not normalised; that happens when an atmosphere is added, and this copy
   // never is.
   EXPECT_EQ(copy.dropDir, (Point3F{0, 1, -1}));
}
} // namespace
