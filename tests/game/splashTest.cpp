// Splashes: the block's packed form and segment bound, the rings (their
// rate, points, colours and alpha), the client copy's explosion and
// emitters, the update, the server object's end and the drawing.
#include <string>

#include "core/bitStream.h"
#include "dgl/glRecorder.h"
#include "effectTestSupport.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

namespace
{
using namespace effectTest;

/// A splash made a client copy by hand, as the ghosting layer does.
class ClientSplash : public Splash
{
public:
   // The flag goes on during construction, so it is already in place when clientSplash gives the
   // copy its data block and registers it.
   ClientSplash() { mNetFlags = NetObject::IsGhost; }
};

// Tests that need a client copy call startLocalGame first, then clientSplash, then advance. The
// tests of the packed block and of the static colour and alpha helpers run without a connection.
class SplashTest : public EffectTest
{
protected:
   // The body is script text in which each assignment ends with its own semicolon. Without a body
   // the class's defaults stand, and the ring tests count on them for the rate and the number of
   // segments.
   SplashData* data(const char* name, const std::string& body = "")
   {
      return block<SplashData>("SplashData", name, body);
   }
   /// A registered client copy of data at position; none when refused.
   Splash* clientSplash(SplashData* data, const Point3F& position = {})
   {
      ClientSplash* splash = new ClientSplash;
      // Position and data block go in before registration. Emitters and explosion exist as soon as
      // clientSplash returns, so both must be known by then.
      splash->setPosition(position);
      splash->setDataBlock(data);
      if (splash->registerObject())
      {
         Sim::getRootGroup()->addObject(splash);
         return splash;
      }
      // A refused splash was never registered, so it is deleted directly; a registered one goes
      // through deleteObject, as in the emitter test.
      delete splash;
      return nullptr;
   }
   /// advanceTime in steps of dt for seconds.
   static void advance(Splash* splash, F32 seconds, F32 dt = 0.01f)
   {
      // The half step of margin keeps rounding in the summed t from adding or losing a step. With
      // 0.98 seconds and dt 0.01 the loop runs for t = 0 to 0.97, which is 98 steps.
      for (F32 t = 0; t + dt * 0.5f < seconds; t += dt)
         splash->advanceTime(dt);
   }
};

TEST_F(SplashTest, ThePackedFormReadsBackAndTheSegmentsStayWithinTheirRange)
{
   SplashData* sent = data("Sent", "numSegments = 7; ejectionFreq = 12; colors[1] = \"1 0.5 0 1\"; times[1] = 0.5;"
                                   "texture[1] = \"effects/ring\"; lifetimeVariance = 40;");
   ASSERT_NE(sent, nullptr);
   SplashData back;
   ASSERT_FALSE(particleTest::unpackInto(particleTest::pack(sent), &back));
   EXPECT_EQ(back.numSegments, 7);
   EXPECT_EQ(back.ejectionFreq, 12.0f);
   // The tolerance is one step of an 8-bit channel: 0.5 lies at 127.5 of 255, so it may come back
   // as 127 or 128, about 0.002 off.
   EXPECT_NEAR(back.colors[1].green, 0.5f, 1.0f / 255);
   EXPECT_EQ(back.times[1], 0.5f);
   EXPECT_STREQ(back.textureName[1], "effects/ring");
   EXPECT_EQ(back.lifetimeVariance, 40);

   struct Case
   {
      S32 segments;
      S32 kept;
      bool warned;
   };
   // Counts below 1 are raised to 1 and 5000 is cut to 1000, each with a warning; 1 is the lowest
   // count taken as it is, without one.
   const Case cases[] = {{-1, 1, true}, {0, 1, true}, {1, 1, false}, {5000, 1000, true}};
   int serial = 0;
   for (const Case& c : cases)
   {
      // Cleared for each case, or the warning of an earlier one would satisfy the check for
      // segments = 1.
      console.clear();
      SplashData* bounded = data(("Bounded" + std::to_string(serial++)).c_str(),
                                 "numSegments = " + std::to_string(c.segments) + ";");
      ASSERT_NE(bounded, nullptr);
      EXPECT_EQ(bounded->numSegments, c.kept) << c.segments;
      // A ring has one point more than it has segments, so the bounded 5000 gives 1001 points.
      EXPECT_EQ(bounded->ringPointCount(), U32(c.kept) + 1);
      EXPECT_EQ(console.mentions("numSegments kept within"), c.warned) << c.segments;
   }
}

TEST_F(SplashTest, WithoutAConnectionToAServerThereIsNoSplash)
{
   SplashData* plain = data("Plain");
   Splash* splash = new Splash;
   splash->setDataBlock(plain);
   EXPECT_FALSE(splash->registerObject());
   // Registration failed, so the test still owns the object.
   delete splash;
}

TEST_F(SplashTest, ItReleasesFiveRingsASecondOfElevenPointsEach)
{
   ASSERT_NE(startLocalGame(), nullptr);
   Splash* splash = clientSplash(data("Rings"), {1, 2, 0});
   ASSERT_NE(splash, nullptr);
   advance(splash, 0.01f);
   EXPECT_EQ(splash->getRingCount(), 1u) << "the first at once";
   // The clock starts 0.2 s ahead, so after 0.01 + 0.98 s it stands at 1.19 s. At one ring per 0.2
   // s that is five; the sixth would fall due at 1.2 s.
   advance(splash, 0.98f);
   ASSERT_EQ(splash->getRingCount(), 5u);
   for (const SplashRing* ring = splash->getRings(); ring; ring = ring->next)
   {
      ASSERT_EQ(ring->points.size(), 11u);
      for (const SplashRingPoint& point : ring->points)
      {
         // Taking off the splash's own x and y and dropping z leaves the horizontal distance from
         // its centre. Points start at 0.5 and move outwards, so only rounding can bring them
         // below it.
         const F32 out = Point3F{point.position.x - 1, point.position.y - 2, 0}.len();
         EXPECT_GE(out, 0.5f - 1e-4f) << "from a circle of radius 0.5, thrown sideways";
      }
      if (!ring->next)
         EXPECT_GT(ring->points[0].velocity.z, 0.0f) << "and up";
   }
}

TEST_F(SplashTest, OneLongFrameSpreadsItsRingsAlongTheirPaths)
{
   ASSERT_NE(startLocalGame(), nullptr);
   Splash* splash = clientSplash(data("Burst"));
   ASSERT_NE(splash, nullptr);
   // One call covers the whole half second: 0.7 s times 5 is 3.5, so three rings fall due within a
   // single step.
   splash->advanceTime(0.5f);
   ASSERT_EQ(splash->getRingCount(), 3u) << "0.2 + 0.5 s of a clock at 5 a second";
   F32 heights[3];
   // The three entries suffice only because the assertion above stops the test at any other ring
   // count.
   U32 i = 0;
   for (const SplashRing* ring = splash->getRings(); ring; ring = ring->next)
      heights[i++] = ring->points[0].position.z;
   // Each ring has to be moved on by the time since its own release. If all were treated as
   // released at the same moment of the frame, their heights would be equal.
   EXPECT_NE(heights[0], heights[1]);
   EXPECT_NE(heights[1], heights[2]);
}

TEST_F(SplashTest, AnEjectionFrequencyOfZeroOrLessReleasesNoRings)
{
   ASSERT_NE(startLocalGame(), nullptr);
   for (const char* frequency : {"0", "-5"})
   {
      // The blocks are named StillZ and StillN, which keeps the minus sign out of the script
      // identifier.
      Splash* splash = clientSplash(data((std::string("Still") + (frequency[0] == '-' ? "N" : "Z")).c_str(),
                                         std::string("ejectionFreq = ") + frequency + ";"));
      ASSERT_NE(splash, nullptr);
      // At the default rate a second is enough for five rings, so a count of zero is not merely a
      // ring that has yet to come.
      advance(splash, 1.0f);
      EXPECT_EQ(splash->getRingCount(), 0u) << frequency;
   }
}

TEST_F(SplashTest, RingsFadeByTheirAgeAndTakeTheLaterOfEqualColourKeys)
{
   struct Case
   {
      F32 t;
      F32 alpha;
   };
   // The cases lie on two lines: below 0.5 alpha is twice the age, so 0.4 gives 0.8, and from 0.5
   // on it is one minus the age, so 0.6 gives 0.4. The case at 0.5 belongs to the second line.
   const Case cases[] = {{0.1f, 0.2f}, {0.4f, 0.8f}, {0.5f, 0.5f}, {0.6f, 0.4f}, {1.0f, 0.0f}};
   for (const Case& c : cases)
      EXPECT_FLOAT_EQ(Splash::ringAlpha(c.t), c.alpha) << c.t;

   const F32 times[4] = {0, 0, 0.5f, 1};
   const ColorF colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
   ColorF color{0.5f, 0.5f, 0.5f, 1};
   ASSERT_TRUE(Effects::interpolateKeys(times, colors, 4, 0.0f, &color));
   EXPECT_EQ(color.green, 1.0f) << "keys 0 and 1 share a time: the later";
   // 0.25 is halfway between key 1, green at 0, and key 2, blue at 0.5, hence half of each.
   ASSERT_TRUE(Effects::interpolateKeys(times, colors, 4, 0.25f, &color));
   EXPECT_FLOAT_EQ(color.green, 0.5f);
   EXPECT_FLOAT_EQ(color.blue, 0.5f);
   ColorF kept{0.5f, 0.5f, 0.5f, 1};
   // Beyond the last key the call returns false and leaves the output alone. The grey start value
   // differs from the last key's white, so a clamp to that key would show.
   EXPECT_FALSE(Effects::interpolateKeys(times, colors, 4, 1.5f, &kept));
   EXPECT_EQ(kept.red, 0.5f) << "past every key the colour stays";
}

TEST_F(SplashTest, AClientCopyStartsItsEmittersAndExplosionAndLetsThemGo)
{
   ASSERT_NE(startLocalGame(), nullptr);
   ASSERT_NE(particle("Drop", "lifetimeMS = 200;"), nullptr);
   ASSERT_NE(emitterData("Spray", "Drop", "ejectionPeriodMS = 10;"), nullptr);
   block<ExplosionData>("ExplosionData", "Plop", "lifetimeMS = 5000;");
   // Slot 1 is left empty between two filled ones to show that a gap does not stop the later slot.
   // The blocks named here have to be declared first.
   SplashData* wet = data("Wet", "emitter[0] = Spray; emitter[2] = Spray; explosion = Plop;");
   ASSERT_NE(wet, nullptr);
   EXPECT_NE(wet->explosion, nullptr);
   Splash* splash = clientSplash(wet, {0, 0, 1});
   ASSERT_NE(splash, nullptr);
   EXPECT_NE(splash->getEmitter(0), nullptr);
   EXPECT_EQ(splash->getEmitter(1), nullptr);
   EXPECT_NE(splash->getEmitter(2), nullptr);
   EXPECT_EQ(countInConnection("Explosion"), 1u);
   advance(splash, 0.1f);
   // The pointer turns null if its object is deleted, so it can tell after deleteObject whether
   // the emitter outlived its splash.
   SimObjectPtr<ParticleEmitter> spray = splash->getEmitter(0);
   EXPECT_GT(spray->getParticleCount(), 0u);
   splash->deleteObject();
   ASSERT_FALSE(spray.isNull());
   EXPECT_TRUE(spray->isDeleteWhenEmpty());
}

TEST_F(SplashTest, AScriptsSplashReachesTheClientWhereItWasPlacedAndEnds)
{
   ASSERT_NE(startLocalGame({0, -5, 1}), nullptr);
   block<ExplosionData>("ExplosionData", "Ripple", "lifetimeMS = 5000;");
   // Both times are 10 ticks of 32 ms: the splash lives for 320 ms and a ring for another 0.32 s.
   data("Short", "lifetimeMS = 320; ringLifetime = 0.32; explosion = Ripple;");
   eval("$splash = new Splash() { dataBlock = Short; position = \"3 4 0\"; };");
   Splash* splash = dynamic_cast<Splash*>(Sim::findObject(eval("return $splash;").c_str()));
   ASSERT_NE(splash, nullptr);
   EXPECT_EQ(countInConnection("Explosion"), 0u) << "none for the server's object";
   EXPECT_EQ(splash->getInitialPosition(), (Point3F{3, 4, 0}));
   SimObjectPtr<Splash> alive = splash;
   effectFrames(3);
   const S32 index = server->getGhostIndex(splash);
   ASSERT_GE(index, 0);
   Splash* copy = dynamic_cast<Splash*>(client->resolveGhost(U32(index)));
   ASSERT_NE(copy, nullptr);
   EXPECT_EQ(copy->getPosition(), (Point3F{3, 4, 0}));
   EXPECT_EQ(countInConnection("Explosion"), 1u) << "the client's copy starts its explosion";
   EXPECT_GT(copy->getRingCount(), 0u);
   // Dead after 10 ticks; the server's object goes 10 ticks later, when its last ring would end.
   effectFrames(10);
   EXPECT_TRUE(copy->isDead());
   ASSERT_FALSE(alive.isNull());
   // That makes 3 + 10 + 9 = 22 frames, just past the 20 ticks of both lifetimes. The check before
   // it came at 13 frames, between the copy's end and the server object's.
   effectFrames(9);
   EXPECT_TRUE(alive.isNull());
}

TEST_F(SplashTest, EachPairOfRingsIsOneClosedTexturedStrip)
{
   ASSERT_NE(startLocalGame(), nullptr);
   engineParticleTest::registerTexture("effects/foam");
   Splash* splash = clientSplash(data("Foam", "numSegments = 4; texture[0] = \"effects/foam\"; texWrap = 2;"));
   ASSERT_NE(splash, nullptr);
   advance(splash, 0.5f);
   ASSERT_EQ(splash->getRingCount(), 3u);
   // Cleared after the set-up, so the counts below cover renderObject alone.
   GLRecorder::clear();
   SceneState state;
   splash->renderObject(&state, nullptr);
   EXPECT_EQ(GLRecorder::count("glBegin"), 2u) << "between rings 1-2 and 2-3";
   EXPECT_EQ(GLRecorder::count("glVertex3fv"), 2u * 2 * (5 + 1)) << "5 points a ring and the first again";
   EXPECT_EQ(GLRecorder::count("glBlendFunc"), 1u);
   bool closedAtWrap = false;
   // The repeated first point needs u = 2 here instead of the u it began with; otherwise the
   // texture would run backwards across the last segment.
   for (const GLCall& call : GLRecorder::calls())
      closedAtWrap = closedAtWrap || (std::string(call.function) == "glTexCoord2f" && call.floatArg(0) == 2.0f);
   EXPECT_TRUE(closedAtWrap) << "the strip closes at u = texWrap";
}
} // namespace
