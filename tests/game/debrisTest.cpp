// Debris: the block's repairs and packed form, a piece's lifetime, launch
// speed, spin, flight (gravity, terminal velocity), hits on the physics
// world, the last bounce, its trail, its fade and the script's init.
#include "effectTestSupport.h"
#include "game/processList.h"
#include "sim/simBase.h"

namespace
{
using namespace effectTest;

// Blocks are built from script text, so a test sets just the fields it is about. Tests that need a
// piece call startLocalGame first and then move the piece with fly, or with effectFrames where the
// piece's trail has to run as well.
class DebrisTest : public EffectTest
{
protected:
   // The body is a run of script field assignments, each with its semicolon. Tests that build
   // several blocks in a loop add a serial number to the name, so that each block can be told
   // apart by name.
   DebrisData* data(const char* name, const std::string& body = "")
   {
      return block<DebrisData>("DebrisData", name, body);
   }
   /// Frames of advanceTime and, every other one, a tick, on the piece alone.
   static bool fly(Debris* piece, int frames, F32 dt = 0.016f)
   {
      // A piece may delete itself in either call of the loop. The SimObjectPtr turns null when
      // that happens, while the raw pointer would dangle, so the loop tests and calls through it
      // alone.
      SimObjectPtr<Debris> alive = piece;
      for (int i = 0; i < frames && !alive.isNull(); i++)
      {
         alive->advanceTime(dt);
         // Ticks come on the odd frames, so at the default 0.016 s there is one tick per 0.032 s.
         // With frames = 1 no tick runs at all, which lets a test look at a single advanceTime
         // step.
         if (i % 2 && !alive.isNull())
            alive->processTick(nullptr);
      }
      return !alive.isNull();
   }
};

TEST_F(DebrisTest, RegistrationRepairsFieldsWithAWarningEach)
{
   struct Case
   {
      const char* body;
      const char* fields;
      const char* expected;
   };
   // A variance above its base is cut to the base for velocity (3 becomes 2) but dropped to 0 for
   // lifetime and bounces. A minimum spin above the maximum ends one below it: 20 against 10 gives
   // 9.
   const Case cases[] = {
      {"velocity = 2; velocityVariance = 3;", "velocityVariance", "2"},
      {"friction = 11; elasticity = -12;", "friction SPC %b.elasticity", "0.2 0.2"},
      {"lifetime = 2000;", "lifetime", "3"},
      {"lifetime = 2; lifetimeVariance = 3;", "lifetimeVariance", "0"},
      {"numBounces = -1;", "numBounces", "3"},
      {"numBounces = 2; bounceVariance = 3;", "bounceVariance", "0"},
      {"minSpinSpeed = 20; maxSpinSpeed = 10;", "minSpinSpeed SPC %b.maxSpinSpeed", "9 10"},
      {"maxSpinSpeed = 20000;", "maxSpinSpeed", "0"},
   };
   int serial = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.body);
      const std::string name = "Repaired" + std::to_string(serial++);
      // Clearing here keeps the console text printed on a failure to this case's own messages.
      console.clear();
      ASSERT_NE(data(name.c_str(), c.body), nullptr);
      EXPECT_TRUE(console.mentions("DebrisData(" + name + ")::onAdd")) << console.joined();
      // The field text is the middle of a script expression. A second field needs the block's name
      // again, so %b stands for it: the friction case evaluates "return Repaired1.friction SPC
      // Repaired1.elasticity;". One %b at most is replaced.
      std::string fields = c.fields;
      const size_t other = fields.find("%b");
      if (other != std::string::npos)
         fields.replace(other, 2, name);
      EXPECT_EQ(eval("return " + name + "." + fields + ";"), c.expected);
   }
}

TEST_F(DebrisTest, ThePackedFormReadsBackAndRefusesOutsideNames)
{
   DebrisData* sent = data("Sent", "elasticity = 0.7; numBounces = 4; render2D = true; snapOnMaxBounce = true;"
                                   "minSpinSpeed = 10; maxSpinSpeed = 40; terminalVelocity = 8; fade = false;"
                                   "texture = \"effects/chip\"; useRadiusMass = true; baseRadius = 2;");
   ASSERT_NE(sent, nullptr);
   DebrisData back;
   // unpackInto answers false when the stream was read without trouble, hence the ASSERT_FALSE.
   ASSERT_FALSE(particleTest::unpackInto(particleTest::pack(sent), &back));
   EXPECT_EQ(back.elasticity, 0.7f);
   EXPECT_EQ(back.numBounces, 4);
   EXPECT_TRUE(back.render2D && back.snapOnMaxBounce && back.useRadiusMass);
   EXPECT_FALSE(back.fade);
   EXPECT_EQ(back.maxSpinSpeed, 40.0f);
   EXPECT_EQ(back.terminalVelocity, 8.0f);
   EXPECT_STREQ(back.texture, "effects/chip");

   DebrisData outside;
   // An absolute path still unpacks without an error. The refusal comes later, when preload
   // returns false on the receiving side.
   outside.shapeFile = StringTable::insert("/etc/chip.dts");
   DebrisData refused;
   ASSERT_FALSE(particleTest::unpackInto(particleTest::pack(&outside), &refused));
   char error[256] = "";
   EXPECT_FALSE(refused.preload(false, error, sizeof(error)));
}

TEST_F(DebrisTest, WithoutAConnectionToAServerThereIsNoDebris)
{
   // No startLocalGame call here: with no connection makeDebris returns null, which is why the
   // tests below start a game before they make a piece.
   EXPECT_EQ(makeDebris(data("Lonely"), {}, {0, 0, 1}), nullptr);
}

TEST_F(DebrisTest, LifetimesOfThreePlusOrMinusOneFallFromZeroToFour)
{
   ASSERT_NE(startLocalGame(), nullptr);
   DebrisData* varied = data("Varied", "lifetime = 3; lifetimeVariance = 1;");
   // Both start values lie outside the possible range, so the first piece replaces them.
   F32 least = 10, most = -10;
   for (int i = 0; i < 300; i++)
   {
      Debris* piece = makeDebris(varied, {F32(i), 0, 5}, {0, 0, 1});
      ASSERT_NE(piece, nullptr);
      least = std::min(least, piece->getLifetime());
      most = std::max(most, piece->getLifetime());
      // Deleted at once, so that 300 pieces do not pile up in the game.
      piece->deleteObject();
   }
   EXPECT_GE(least, 0.0f);
   EXPECT_LT(least, 0.5f) << "the draw runs down to 3 - 3 x 1";
   EXPECT_LT(most, 4.0f);
   EXPECT_GT(most, 3.5f);
}

TEST_F(DebrisTest, TheBlocksVelocityReplacesTheLaunchersSpeed)
{
   ASSERT_NE(startLocalGame(), nullptr);
   struct Case
   {
      const char* body;
      Point3F launch;
      F32 speed;
   };
   // A block velocity of 0 keeps the launch speed, |(3, 4, 0)| = 5. Otherwise the launch gives the
   // direction and the block the speed, 10. A launch of length 0.001 is too short to be normalised
   // and is just multiplied: 0.001 x 10 = 0.01.
   const Case cases[] = {
      {"velocity = 0;", {3, 4, 0}, 5},
      {"velocity = 10;", {3, 4, 0}, 10},
      {"velocity = 10;", {0, 0, 0.001f}, 0.01f},
   };
   int serial = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.body);
      Debris* piece = makeDebris(data(("Speed" + std::to_string(serial++)).c_str(), c.body), {0, 0, 5}, c.launch);
      ASSERT_NE(piece, nullptr);
      EXPECT_NEAR(piece->getVelocity().len(), c.speed, 1e-4f);
   }
}

TEST_F(DebrisTest, TerminalVelocityCutsTheSpeedAndHoldsGravityOff)
{
   ASSERT_NE(startLocalGame(), nullptr);
   Debris* piece = makeDebris(data("Capped", "terminalVelocity = 5;"), {0, 0, 50}, {20, 0, 0});
   ASSERT_NE(piece, nullptr);
   // One frame is one advanceTime and no tick: the speed of 20 is cut to 5 within that step, and
   // the vertical speed stays exactly 0.
   ASSERT_TRUE(fly(piece, 1));
   EXPECT_FLOAT_EQ(piece->getVelocity().len(), 5.0f);
   EXPECT_EQ(piece->getVelocity().z, 0.0f) << "no gravity while the speed is above the limit";
   Debris* free = makeDebris(data("Uncapped"), {0, 0, 50}, {20, 0, 0});
   // One long step of 0.5 s makes gravity's share easy to check: 0 - 9.81 x 0.5 = -4.905. The
   // piece starts at height 50, far from the ground.
   ASSERT_TRUE(fly(free, 1, 0.5f));
   EXPECT_FLOAT_EQ(free->getVelocity().z, -9.81f * 0.5f);
}

TEST_F(DebrisTest, AHitStopsThePieceAndTheLastOneActsAsTheBlockSays)
{
   ASSERT_NE(startLocalGame(), nullptr);
   // Pop has to exist before the block whose explosion field names it.
   block<ExplosionData>("ExplosionData", "Pop", "lifetimeMS = 200;");
   struct Case
   {
      const char* body;
      bool isStatic;
      bool exploded;
      bool flat;
   };
   const Case cases[] = {
      {"numBounces = 0; staticOnMaxBounce = true;", true, false, false},
      {"numBounces = 0; explodeOnMaxBounce = true; explosion = Pop;", false, true, false},
      {"numBounces = 0; snapOnMaxBounce = true;", false, false, true},
   };
   int serial = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.body);
      // Counted before the launch, so that the check below sees the difference this case makes and
      // not what earlier cases left behind.
      const U32 explosions = countInConnection("Explosion");
      // From 0.5 up at 6 units a second the ground is about 0.08 s away, well inside the 0.128 s
      // that fly's 8 frames cover.
      Debris* piece = makeDebris(data(("Last" + std::to_string(serial++)).c_str(), c.body), {0, 0, 0.5f},
                                 {0, 0, -6});
      ASSERT_NE(piece, nullptr);
      EXPECT_EQ(piece->getBouncesLeft(), 0);
      SimObjectPtr<Debris> alive = piece;
      fly(piece, 8);
      EXPECT_EQ(countInConnection("Explosion") - explosions, c.exploded ? 1u : 0u);
      // The exploded piece is already deleted, so the loop has to move on before the checks below
      // read through the raw pointer.
      if (c.exploded)
      {
         EXPECT_TRUE(alive.isNull()) << "its life ends as it explodes";
         continue;
      }
      ASSERT_FALSE(alive.isNull());
      EXPECT_LT(piece->getBouncesLeft(), 0) << "the first hit was already the last";
      if (c.isStatic)
         EXPECT_EQ(piece->getVelocity(), (Point3F{0, 0, 0})) << "it stopped dead";
      // Snapped, it lies 0.1 above where its last tick saw it.
      EXPECT_NEAR(piece->getRenderPosition().z, 0.0f, c.flat ? 0.7f : 0.01f);
      EXPECT_EQ(piece->isStatic(), c.isStatic);
      if (c.flat)
      {
         // Column 2 is the piece's own up axis; a z of 1 means it points straight up in the world.
         const Point3F up = piece->getRenderTransform().getColumn3(2);
         EXPECT_NEAR(up.z, 1.0f, 1e-4f) << "it lies flat";
      }
   }
}

TEST_F(DebrisTest, AWallStopsAPieceThrownAtIt)
{
   ASSERT_NE(startLocalGame(), nullptr);
   // Without gravity the piece keeps its height of 2 and meets the wall, not the ground.
   // Unhindered it would travel 20 x 0.016 x 30 = 9.6 units in the 30 frames.
   Debris* piece = makeDebris(data("Thrown", "numBounces = 5; gravModifier = 0;"), {0, 0, 2}, {20, 0, 0});
   ASSERT_NE(piece, nullptr);
   fly(piece, 30);
   EXPECT_NEAR(piece->getRenderPosition().x, WallX, 0.05f);
   EXPECT_LT(piece->getBouncesLeft(), 5);
}

TEST_F(DebrisTest, ItSpinsWithinItsBoundsAndTrailsWhileItLives)
{
   ASSERT_NE(startLocalGame(), nullptr);
   // Sprite, emitter and debris block are made in this order because each one names the one before
   // it.
   ASSERT_NE(sprite("Smoke", "lifetime = 300;"), nullptr);
   ASSERT_NE(emitterOf("SmokeTrail", "Smoke"), nullptr);
   Debris* piece = makeDebris(data("Spinner", "minSpinSpeed = 90; maxSpinSpeed = 180; emitters[1] = SmokeTrail;"
                                              "lifetime = 0.4;"),
                              {0, 0, 30}, {1, 0, 0});
   ASSERT_NE(piece, nullptr);
   const Point3F spin = piece->getSpinSpeed();
   // The spin about x is drawn between the block's two bounds. About z it runs from a tenth of the
   // minimum (90 x 0.1 = 9) to half the maximum (180 x 0.5 = 90), and there is none about y.
   EXPECT_GE(spin.x, 90.0f);
   EXPECT_LT(spin.x, 180.0f);
   EXPECT_EQ(spin.y, 0.0f);
   EXPECT_GE(spin.z, 9.0f);
   EXPECT_LT(spin.z, 90.0f);
   // The block fills slot 1 alone. The piece keeps the block's slot numbers, so slot 0 stays empty
   // and the trail is not moved down into it.
   ASSERT_EQ(piece->getEmitter(0), nullptr);
   SimObjectPtr<NewParticleEmitter> trail = piece->getEmitter(1);
   ASSERT_FALSE(trail.isNull());
   SimObjectPtr<Debris> alive = piece;
   effectFrames(6);
   EXPECT_GT(trail->getParticleCount(), 0u);
   EXPECT_NE(piece->getRenderTransform().getColumn3(0), (Point3F{1, 0, 0})) << "it turned";
   // These frames carry the piece past its 0.4 s. From here on only the two SimObjectPtr may be
   // used, since the raw pointer dangles.
   effectFrames(10);
   EXPECT_TRUE(alive.isNull()) << "gone at the first tick after its life";
   EXPECT_FALSE(trail.isNull()) << "its trail dies out on its own";
}

TEST_F(DebrisTest, WithFadeItThinsOverItsLastSecond)
{
   ASSERT_NE(startLocalGame(), nullptr);
   // Started at rest from a height of 100, neither piece reaches the ground in the 2 s it falls,
   // so no hit can end its life early.
   Debris* faded = makeDebris(data("Fading", "lifetime = 2.5;"), {0, 0, 100}, {});
   Debris* solid = makeDebris(data("Solid", "lifetime = 2.5; fade = false;"), {0, 0, 100}, {});
   ASSERT_TRUE(faded && solid);
   EXPECT_EQ(faded->getAlpha(), 1.0f);
   // A single step of 2 s leaves 0.5 s of the 2.5 s life. The alpha is the time left within the
   // last second, so 0.5.
   fly(faded, 1, 2.0f);
   fly(solid, 1, 2.0f);
   EXPECT_FLOAT_EQ(faded->getAlpha(), 0.5f);
   EXPECT_EQ(solid->getAlpha(), 1.0f);
}

TEST_F(DebrisTest, InitTakesAPositionAndAVelocityOfTwoNumbers)
{
   ASSERT_NE(startLocalGame(), nullptr);
   Debris* piece = makeDebris(data("Scripted"), {}, {0, 0, 1});
   ASSERT_NE(piece, nullptr);
   // The count of 3 includes the function's name. The velocity text has two numbers, and the
   // missing z is read as 0.
   EXPECT_STREQ(Con::executef(piece, 3, "init", "1 2 3", "1 2"), "1");
   EXPECT_EQ(piece->getPosition(), (Point3F{1, 2, 3}));
   EXPECT_EQ(piece->getRenderPosition(), (Point3F{1, 2, 3})) << "launched after registration, it flies from there";
   EXPECT_EQ(piece->getVelocity(), (Point3F{1, 2, 0}));
}
} // namespace
