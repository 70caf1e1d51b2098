// The engine particles' data blocks: the registration checks with their
// exact messages, the parsing of an emitter's particle list, the pointer
// types, the packed forms' quantisation, and the refusal of packed forms
// that claim more than exists (run under AddressSanitizer).
#include <cmath>
#include <string>
#include <vector>

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "engineParticleTestSupport.h"
#include "sim/simBase.h"

namespace
{
using namespace engineParticleTest;

// Declares blocks by script and compares the console messages and the resulting fields. Blocks are
// also packed and unpacked directly, without a connection, to see what survives the trip.
class EngineParticleDataTest : public EngineParticleTest
{
protected:
   /// The warnings and errors that name a block class's messages.
   std::vector<std::string> messages(const char* prefix) const
   {
      std::vector<std::string> found;
      // Matches the text anywhere in a line and keeps the order of logging, so comparing the
      // result checks the order, the count and the absence of extra messages.
      for (const testSupport::ConsoleLine& line : console.lines())
         if (line.level != ConsoleLevelNormal && line.text.find(prefix) != std::string::npos)
            found.push_back(line.text);
      return found;
   }
};

// One declaration and its outcome. The lifetime, variance and times are read for accepted blocks
// alone, so refused cases leave them at their defaults.
struct ParticleCheckCase
{
   const char* body;
   bool accepted;
   std::vector<std::string> warnings;
   S32 lifetime = 0;
   S32 variance = 0;
   std::vector<F32> times = {};
};

TEST_F(EngineParticleDataTest, ParticleDataChecksRepairOrRefuseWithTheirMessages)
{
   // Out-of-order values are repaired and wild ones refused. A third time of 0.3 after 0.5 is
   // raised to 0.5 with a warning, whereas a first time of 0.5 becomes 0 silently. The lifetime
   // ceiling of 32736 is 1023 * 32, the largest ten-bit count of 32 ms steps.
   const ParticleCheckCase cases[] = {
      {"internalName = \"\";", true, {}, 1000, 0, {0, 1, 1, 1, 1}},
      {"times[0] = 0; times[1] = 0.5; times[2] = 0.3; times[3] = 0.8; times[4] = 1;",
       true,
       {"ParticleData(P) times[2] < times[1]"},
       1000,
       0,
       {0, 0.5f, 0.5f, 0.8f, 1}},
      {"lifetimeMS = 0; lifetimeVarianceMS = 0;", true, {"ParticleData(P) lifetime < 1 ms"}, 1, 0, {0, 1, 1, 1, 1}},
      {"lifetimeMS = 100; lifetimeVarianceMS = 100;",
       true,
       {"ParticleData(P) lifetimeVariance >= lifetime"},
       100,
       99,
       {0, 1, 1, 1, 1}},
      {"times[0] = 0.5; times[1] = 0.25;", true, {}, 1000, 0, {0, 0.25f, 1, 1, 1}},
      {"dragCoefficient = -1;", true, {"ParticleData(P) drag coeff less than 0"}, 1000, 0, {0, 1, 1, 1, 1}},
      // Lifetimes beyond what the packed form carries are kept within it.
      {"lifetimeMS = 40000;", true, {"ParticleData(P) lifetime > 32736 ms; set to 32736"}, 32736, 0, {0, 1, 1, 1, 1}},
      {"spinRandomMin = 50; spinRandomMax = 10;", false, {"ParticleData(P) spinRandomMin greater than spinRandomMax"}},
      {"framesPerSec = -1;", false, {"ParticleData(P) framesPerSec invalid"}},
      {"framesPerSec = 201;", false, {"ParticleData(P) framesPerSec invalid"}},
      {"spinSpeed = 10001;", false, {"ParticleData(P) spinSpeed invalid"}},
      {"spinRandomMin = -10001;", false, {"ParticleData(P) spinRandomMin invalid"}},
      {"spinRandomMax = 20000;", false, {"ParticleData(P) spinRandomMax invalid"}},
   };
   for (const ParticleCheckCase& c : cases)
   {
      SCOPED_TRACE(c.body);
      // Cleared for each case, so that messages of the case before are not counted again.
      console.clear();
      ParticleData* data = declare<ParticleData>("ParticleData", "P", c.body);
      EXPECT_EQ(messages("ParticleData(P)"), c.warnings);
      // Fatal on a mismatch, because the lines below would otherwise read a null block or skip one
      // that should not exist.
      ASSERT_EQ(data != nullptr, c.accepted);
      if (!data)
         continue;
      EXPECT_EQ(data->lifetimeMS, c.lifetime);
      EXPECT_EQ(data->lifetimeVarianceMS, c.variance);
      for (U32 i = 0; i < ParticleData::KeyCount; i++)
         EXPECT_FLOAT_EQ(data->times[i], c.times[i]) << "key " << i;
      // The next case declares the name "P" again, so this block has to go first.
      data->deleteObject();
   }
}

TEST_F(EngineParticleDataTest, APlainParticleDataHasWhiteKeysOfSizeOneAndNoTexturesOnAClient)
{
   ParticleData* data = declare<ParticleData>("ParticleData", "Plain", "internalName = \"\";");
   ASSERT_NE(data, nullptr);
   // The count starts at 1 and is recomputed by a client's preload, which finds no texture names
   // here and makes it 0.
   EXPECT_EQ(data->numFrames, 1u);
   char error[256] = "";
   ASSERT_TRUE(data->preload(false, error, sizeof(error))) << error;
   EXPECT_EQ(data->numFrames, 0u);
   for (U32 i = 0; i < ParticleData::KeyCount; i++)
   {
      EXPECT_EQ(data->colors[i], (ColorF{1, 1, 1, 1}));
      EXPECT_EQ(data->sizes[i], 1);
   }
}

// Both bounds lie within the 10000 limit that refuses a block, so they are clamped instead. The
// range -1000 to 1047 holds 2048 whole values, which is what eleven bits can tell apart.
TEST_F(EngineParticleDataTest, RandomSpinBoundsAreKeptWithinWhatThePackedFormCarries)
{
   ParticleData* data =
      declare<ParticleData>("ParticleData", "Spinner", "spinRandomMin = -2000; spinRandomMax = 1500;");
   ASSERT_NE(data, nullptr);
   EXPECT_EQ(messages("ParticleData(Spinner)"),
             std::vector<std::string>{
                "ParticleData(Spinner) spinRandomMin and spinRandomMax kept within -1000 to 1047"});
   EXPECT_EQ(data->spinRandomMin, -1000);
   EXPECT_EQ(data->spinRandomMax, 1047);
}

// A second generator with the same seed repeats the expected draws by hand. Adding, dropping or
// swapping a draw in initializeParticle shifts the values after it, so this test pins the order as
// well as the formulas.
TEST_F(EngineParticleDataTest, InitializeParticleDrawsLifeSpinRotationTextureAndSizeInThatOrder)
{
   registerTexture("epd/a");
   registerTexture("epd/b");
   registerTexture("epd/c");
   ParticleData* data = particle("Drawn", "lifetimeMS = 1000; lifetimeVarianceMS = 100; spinSpeed = 5;"
                                          "spinRandomMin = -10; spinRandomMax = 10; randomInitialSpin = true;"
                                          "randomTexture = true; sizeVariance = 0.5; inheritedVelFactor = 0.5;"
                                          "constantAcceleration = 2; textureName = \"epd/a\";"
                                          "animTexName[1] = \"epd/b\"; animTexName[2] = \"epd/c\";");
   ASSERT_NE(data, nullptr);
   // The texture draw is taken modulo this count, so the replay below relies on all three textures
   // being counted.
   ASSERT_EQ(data->numFrames, 3u);
   particleRandom().setSeed(777);
   MRandomLCG replay(777);
   Particle particle;
   particle.velocity = {0, 0, 1};
   data->initializeParticle(&particle, {2, 0, 0});
   // A variance of 100 gives 201 outcomes, 0 to 200; less 100 that is -100 to 100, so the life
   // falls between 900 and 1100 ms.
   const S32 life = 1000 + S32(U32(replay.nextInt()) % 201) - 100;
   // The random part runs from -10 up to 10 and the fixed spinSpeed of 5 is added, giving -5 to
   // 15.
   const F32 spin = -10 + replay.nextFloat() * 20 + 5;
   const F32 rotation = replay.nextFloat() * M_2PI_F;
   const U32 texture = U32(replay.nextInt()) % 3;
   const F32 sizeFactor = replay.nextFloat() * 0.5f;
   EXPECT_EQ(particle.data, data);
   // Half of the inherited velocity (2, 0, 0) is added to the particle's own (0, 0, 1).
   EXPECT_EQ(particle.velocity, (Point3F{1, 0, 1}));
   // Twice the final velocity (1, 0, 1), not twice the initial one, so inheritance has to be
   // applied before acceleration.
   EXPECT_EQ(particle.acceleration, (Point3F{2, 0, 2}));
   EXPECT_EQ(particle.totalLife, U32(life));
   EXPECT_FLOAT_EQ(particle.spinSpeed, spin);
   EXPECT_FLOAT_EQ(particle.initialRotation, rotation);
   EXPECT_EQ(particle.textureIndex, texture);
   EXPECT_FLOAT_EQ(particle.sizeFactor, sizeFactor);
   // Equal seeds mean both generators have advanced by the same number of steps.
   EXPECT_EQ(particleRandom().getSeed(), replay.getSeed()) << "no further draws";
}

// One block with a present and a missing texture goes through three ways of loading: a server's
// preload, which passes untouched, a client's preload, which fails with the name, and the script's
// reload, which carries on without a message.
TEST_F(EngineParticleDataTest, AMissingTextureFailsAClientsPreloadAndIsSkippedByReload)
{
   registerTexture("epd/there");
   ParticleData* data =
      declare<ParticleData>("ParticleData", "Gap", "textureName = \"epd/there\"; animTexName[2] = \"epd/missing\";");
   ASSERT_NE(data, nullptr);
   char error[256] = "";
   EXPECT_TRUE(data->preload(true, error, sizeof(error))) << "the server loads nothing";
   EXPECT_FALSE(data->preload(false, error, sizeof(error)));
   EXPECT_STREQ(error, "Missing particle texture: epd/missing");
   // Slots 0 and 2 are set, hence 2. The count is not the highest slot in use: textures stay at
   // the index of their name, with a gap at 1.
   EXPECT_EQ(data->numFrames, 2u) << "set names count, found or not";
   EXPECT_FALSE(data->textures[0].isNull());
   EXPECT_TRUE(data->textures[2].isNull());
   console.clear();
   eval("Gap.reload();");
   EXPECT_EQ(messages("Missing"), std::vector<std::string>{});
   EXPECT_EQ(data->numFrames, 2u);
}

// ---- emitter data ---------------------------------------------------------------------------------

struct EmitterCheckCase
{
   // A std::string rather than a literal, because the overlong list is put together at run time.
   std::string body;
   bool accepted;
   std::vector<std::string> messages;
};

TEST_F(EngineParticleDataTest, EmitterDataChecksRepairOrRefuseWithTheirMessages)
{
   ASSERT_NE(particle("Dot"), nullptr);
   // Three letters and 253 spaces make 256 characters, one more than the 255 allowed. The name
   // itself is valid, so the length alone causes the refusal.
   const std::string longList = "particles = \"Dot" + std::string(253, ' ') + "\";";
   // Numeric mistakes are repaired with a warning, while a particle list that yields no block
   // refuses the emitter. One unknown name beside a known one is merely reported. The negative
   // velocity case sets velocityVariance to 0 because the velocity is repaired to 0, and a larger
   // variance would then add a second warning. A lifetime variance equal to the lifetime passes
   // without a message.
   const EmitterCheckCase cases[] = {
      {"particles = \"Dot\";", true, {}},
      {"particles = \"Dot\"; ejectionPeriodMS = 0;", true, {"ParticleEmitterData(E) period < 1 ms"}},
      {"particles = \"Dot\"; periodVarianceMS = 100;", true, {"ParticleEmitterData(E) periodVariance >= period"}},
      {"particles = \"Dot\"; ejectionVelocity = -1; velocityVariance = 0;",
       true,
       {"ParticleEmitterData(E) ejectionVelocity < 0.0f"}},
      {"particles = \"Dot\"; velocityVariance = 3;",
       true,
       {"ParticleEmitterData(E) velocityVariance > ejectionVelocity"}},
      {"particles = \"Dot\"; ejectionOffset = -1;", true, {"ParticleEmitterData(E) ejectionOffset < 0"}},
      {"particles = \"Dot\"; thetaVariance = 181;",
       true,
       {"ParticleEmitterData(E) thetaVariance < 0.0 or thetaVariance > 180.0"}},
      {"particles = \"Dot\"; phiVariance = -1;", true, {"ParticleEmitterData(E) invalid phiVariance"}},
      {"particles = \"Dot\"; lifetimeMS = 500; lifetimeVarianceMS = 500;", true, {}},
      {"particles = \"Dot\"; lifetimeMS = 100; lifetimeVarianceMS = -1;",
       true,
       {"ParticleEmitterData(E) lifetimeVarianceMS >= lifetimeMS"}},
      // Counts below 0 would release about four billion particles.
      {"particles = \"Dot\"; initialParticleCount = -1;",
       true,
       {"ParticleEmitterData(E) initialParticleCount kept within 0 to 1000"}},
      {"particles = \"Dot\"; particlesPerPeriod = 5000;",
       true,
       {"ParticleEmitterData(E) particlesPerPeriod kept within 0 to 1000"}},
      {"particles = \"\";", false, {"ParticleEmitterData(E) no particleString, invalid datablock"}},
      {"ejectionPeriodMS = 10;", false, {"ParticleEmitterData(E) no particleString, invalid datablock"}},
      {longList, false, {"ParticleEmitterData(E) particle string too long [> 255 chars]"}},
      {"particles = \" \t \";", false, {"ParticleEmitterData(E) invalid particles string.  No datablocks found"}},
      {"particles = \"Dot Nowhere\";", true, {"ParticleEmitterData(E) unable to find particle datablock: Nowhere"}},
      {"particles = \"Nowhere\";",
       false,
       {"ParticleEmitterData(E) unable to find particle datablock: Nowhere",
        "ParticleEmitterData(E) unable to find any particle datablocks"}},
   };
   for (const EmitterCheckCase& c : cases)
   {
      SCOPED_TRACE(c.body);
      console.clear();
      ParticleEmitterData* data = declare<ParticleEmitterData>("ParticleEmitterData", "E", c.body);
      // Whole lists are compared, so "Nowhere" alone must give both of its messages, the unknown
      // name first.
      EXPECT_EQ(messages("ParticleEmitterData(E)"), c.messages);
      EXPECT_EQ(data != nullptr, c.accepted);
      if (data)
         data->deleteObject();
   }
}

// The table of cases checks the messages; this one checks the values left behind, including those
// that follow from another repair.
TEST_F(EngineParticleDataTest, RepairedEmitterFieldsTakeTheirBounds)
{
   ASSERT_NE(particle("Dot"), nullptr);
   ParticleEmitterData* data = emitterData("Fixed", "Dot",
                                           "ejectionPeriodMS = 0; ejectionVelocity = -2; phiVariance = 200;"
                                           "initialParticleCount = -3; particlesPerPeriod = 9999;"
                                           "lifetimeMS = 100; lifetimeVarianceMS = -1;");
   ASSERT_NE(data, nullptr);
   EXPECT_EQ(data->ejectionPeriodMS, 1);
   // The variance must stay below the period, and the period has just been raised to 1, which
   // leaves 0.
   EXPECT_EQ(data->periodVarianceMS, 0);
   EXPECT_EQ(data->ejectionVelocity, 0);
   // The variance may not exceed the ejection velocity, which was raised from -2 to 0.
   EXPECT_EQ(data->velocityVariance, 0);
   EXPECT_EQ(data->phiVariance, 180);
   EXPECT_EQ(data->initialParticleCount, 0);
   EXPECT_EQ(data->particlesPerPeriod, ParticleEmitterData::MaxReleaseCount);
   // The variance of -1 becomes the lifetime itself, 100, and not 0; a particle block's lifetime
   // variance is held one below its lifetime instead.
   EXPECT_EQ(data->lifetimeVarianceMS, 100);
}

TEST_F(EngineParticleDataTest, ANameGivenTwiceCountsTwice)
{
   ParticleData* a = particle("Ay");
   ParticleData* b = particle("Bee");
   // A tab and a double space both separate names, and the double space adds no empty entry
   // between them.
   ParticleEmitterData* data = emitterData("Twice", "Ay\tBee  Ay");
   ASSERT_NE(data, nullptr);
   ASSERT_EQ(data->dataBlocks.size(), 3u);
   EXPECT_EQ(data->dataBlocks[0], a);
   EXPECT_EQ(data->dataBlocks[1], b);
   EXPECT_EQ(data->dataBlocks[2], a);
   // The ids run parallel to the blocks, repeats included; they are what the packed form carries.
   EXPECT_EQ(data->dataBlockIds[2], S32(a->getId()));
}

// Starts from one valid id and adds two bad ones: an object of another class, and a number
// expected to name no object.
TEST_F(EngineParticleDataTest, ResolvingDropsIdsThatNameNoParticleData)
{
   ParticleData* a = particle("Ay");
   ParticleEmitterData* data = emitterData("Ids", "Ay");
   ASSERT_NE(data, nullptr);
   const S32 notParticle = S32(makeData("NotParticle")->getId());
   data->dataBlockIds.push_back(notParticle);
   data->dataBlockIds.push_back(99999);
   console.clear();
   data->resolveParticleData();
   // The valid block was already resolved at registration, so a size of 1 also shows that the list
   // is rebuilt and not appended to.
   ASSERT_EQ(data->dataBlocks.size(), 1u);
   EXPECT_EQ(data->dataBlocks[0], a);
   // Messages name the ids here, since an id that resolves to nothing has no name to show.
   EXPECT_EQ(messages("unable to find"),
             (std::vector<std::string>{"ParticleEmitterData(Ids) unable to find particle datablock: " +
                                          std::to_string(notParticle),
                                       "ParticleEmitterData(Ids) unable to find particle datablock: 99999"}));
}

// "Holes" lacks its first and third textures. Reloading through the menu emitter goes on past
// both, reports the later one alone, and still loads the texture of the block after it.
TEST_F(EngineParticleDataTest, LoadParticleDataNamesEachBlocksLastMissingTextureOnce)
{
   registerTexture("epd/there");
   ParticleData* a = declare<ParticleData>("ParticleData", "Holes",
                                           "textureName = \"epd/gone1\"; animTexName[1] = \"epd/there\";"
                                           "animTexName[2] = \"epd/gone2\";");
   ParticleData* b = declare<ParticleData>("ParticleData", "Whole", "textureName = \"epd/there\";");
   ASSERT_TRUE(a && b);
   ParticleEmitterData* data = declare<FEParticleEmitterData>("FEParticleEmitterData", "Menu",
                                                              "particles = \"Holes Whole\";");
   ASSERT_NE(data, nullptr);
   console.clear();
   eval("Menu.reloadParticles();");
   EXPECT_EQ(messages("Missing particle texture"), (std::vector<std::string>{"Missing particle texture: epd/gone2"}));
   // The set names are counted even though two of the three were not found.
   EXPECT_EQ(a->numFrames, 3u);
   EXPECT_EQ(b->numFrames, 1u);
   EXPECT_FALSE(b->textures[0].isNull());
}

// Checks the console types behind emitter fields. The general type takes the menu class too, since
// that class derives from it, while the menu type refuses a plain emitter.
TEST_F(EngineParticleDataTest, TheFieldTypesAcceptTheirClasses)
{
   ASSERT_NE(particle("Dot"), nullptr);
   ParticleEmitterData* plain = emitterData("PlainEmitter", "Dot");
   ParticleEmitterData* menu = declare<FEParticleEmitterData>("FEParticleEmitterData", "MenuEmitter",
                                                              "particles = \"Dot\";");
   ASSERT_TRUE(plain && menu);
   struct Case
   {
      S32 type;
      const char* value;
      ParticleEmitterData* stored;
      // Null where no message is expected.
      const char* message;
   };
   const Case cases[] = {
      {TypeParticleEmitterDataPtr, "PlainEmitter", plain, nullptr},
      {TypeParticleEmitterDataPtr, "MenuEmitter", menu, nullptr},
      {TypeFEParticleEmitterDataPtr, "MenuEmitter", menu, nullptr},
      {TypeFEParticleEmitterDataPtr, "PlainEmitter", nullptr,
       "Object 'PlainEmitter' is not a member of the 'FEParticleEmitterData' data block class"},
      {TypeParticleEmitterDataPtr, "Dot", nullptr,
       "Object 'Dot' is not a member of the 'ParticleEmitterData' data block class"},
      {TypeParticleEmitterDataPtr, "", nullptr, nullptr},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.value);
      console.clear();
      // The slot starts out filled, so a refused or empty value has to clear it to pass.
      ParticleEmitterData* slot = plain;
      const char* argv[] = {c.value};
      ConsoleBaseType::getType(c.type)->setData(&slot, 1, argv, nullptr, 0);
      EXPECT_EQ(slot, c.stored);
      if (c.message)
         EXPECT_TRUE(console.mentions(c.message)) << console.joined();
      // Reading back gives the object's name, or empty text for a null pointer.
      EXPECT_STREQ(ConsoleBaseType::getType(c.type)->getData(&slot, nullptr, 0), c.stored ? c.value : "");
   }
   ParticleEmitterData* slot = plain;
   const char* two[] = {"MenuEmitter", "PlainEmitter"};
   ConsoleBaseType::getType(TypeParticleEmitterDataPtr)->setData(&slot, 2, two, nullptr, 0);
   // Too many arguments leave the slot as it was, unlike an object of the wrong class, which
   // clears it.
   EXPECT_EQ(slot, plain);
   EXPECT_TRUE(console.mentions("Cannot set multiple args to a single pointer."));
}

// ---- packed forms ---------------------------------------------------------------------------------

TEST_F(EngineParticleDataTest, ParticleDataArrivesQuantised)
{
   // The lambdas in the table capture nothing, so they convert to these plain function pointers.
   struct Case
   {
      const char* what;
      void (*set)(ParticleData&);
      void (*check)(const ParticleData&);
   };
   // Times travel in steps of 32 ms, rounded down: 1000 / 32 gives 31, which returns as 992, and
   // 100 gives 3 steps, or 96. For 40000 the count is 1250, of which ten bits keep 226, and 226 *
   // 32 = 7232.
   const Case cases[] = {
      {"lifetime 1000 arrives as 992", [](ParticleData& d) { d.lifetimeMS = 1000; },
       [](const ParticleData& d) { EXPECT_EQ(d.lifetimeMS, 992); }},
      {"lifetime 40000 keeps its low ten bits", [](ParticleData& d) { d.lifetimeMS = 40000; },
       [](const ParticleData& d) { EXPECT_EQ(d.lifetimeMS, 7232); }},
      {"variance 100 arrives as 96", [](ParticleData& d) { d.lifetimeVarianceMS = 100; },
       [](const ParticleData& d) { EXPECT_EQ(d.lifetimeVarianceMS, 96); }},
      {"spin bounds truncate toward zero",
       [](ParticleData& d) {
          d.spinRandomMin = -360.7f;
          d.spinRandomMax = 10.7f;
       },
       [](const ParticleData& d) {
          // The fraction is dropped after an offset of 1000 is added: -360.7 becomes 639.3, then
          // 639, and comes back as -361. The upper bound becomes 1010.7, then 1010, and comes back
          // as 10.
          EXPECT_EQ(d.spinRandomMin, -361);
          EXPECT_EQ(d.spinRandomMax, 10);
       }},
      {"spin bounds beyond the bits arrive at their ends",
       [](ParticleData& d) {
          d.spinRandomMin = -5000;
          d.spinRandomMax = 5000;
       },
       [](const ParticleData& d) {
          EXPECT_EQ(d.spinRandomMin, -1000);
          EXPECT_EQ(d.spinRandomMax, 1047);
       }},
      {"times 0 .5 1 send keys 0 to 2",
       [](ParticleData& d) {
          d.times[0] = 0;
          // The remaining times keep their default of 1, so key 2 is the first to reach 1 and the
          // last to be sent. What the setter changes in keys 3 and 4 stays behind.
          d.times[1] = 0.5f;
          d.sizes[2] = 3;
          d.sizes[3] = 7;
          d.colors[4] = {0, 0, 0, 0};
       },
       [](const ParticleData& d) {
          EXPECT_EQ(d.times[1], 0.5f);
          EXPECT_EQ(d.sizes[2], 3);
          EXPECT_EQ(d.sizes[3], 1) << "key 3 is not sent";
          EXPECT_EQ(d.colors[4], (ColorF{1, 1, 1, 1})) << "key 4 is not sent";
       }},
      {"names stop at the first unset one",
       [](ParticleData& d) {
          d.animTexName[0] = StringTable::insert("epd/zero");
          d.animTexName[1] = StringTable::insert("epd/one");
          // Slot 2 is left unset, so the names end there and this one is not sent.
          d.animTexName[3] = StringTable::insert("epd/three");
       },
       [](const ParticleData& d) {
          EXPECT_STREQ(d.animTexName[0], "epd/zero");
          EXPECT_STREQ(d.animTexName[1], "epd/one");
          EXPECT_EQ(d.animTexName[3], nullptr);
       }},
      {"flags and coefficients travel",
       [](ParticleData& d) {
          // 0.25 and -1.5 are exact as floats, so the checks can compare for equality.
          d.windCoefficient = 0.25f;
          d.constantAcceleration = -1.5f;
          d.spinSpeed = 33;
          d.allowLighting = d.randomInitialSpin = d.randomTexture = d.useInvAlpha = true;
          d.animateTexture = true;
          d.framesPerSec = 20;
       },
       [](const ParticleData& d) {
          EXPECT_EQ(d.windCoefficient, 0.25f);
          EXPECT_EQ(d.constantAcceleration, -1.5f);
          EXPECT_EQ(d.spinSpeed, 33);
          EXPECT_TRUE(d.allowLighting && d.randomInitialSpin && d.randomTexture && d.useInvAlpha);
          // The sender set these two fields, yet the receiver keeps its own defaults.
          EXPECT_FALSE(d.animateTexture) << "not packed";
          EXPECT_EQ(d.framesPerSec, 1) << "not packed";
       }},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // Never registered, so the checks that would clamp its fields do not run and the limits of
      // the packing itself show: a lifetime of 40000 wraps here, where a declared block would be
      // held at 32736.
      ParticleData sent;
      c.set(sent);
      ParticleData received;
      EXPECT_FALSE(unpackInto(pack(&sent), &received));
      c.check(received);
      EXPECT_FALSE(received.wasRefused());
   }
}

// Sends a registered emitter to a receiver that is filled by unpacking alone. The particle list
// crosses as ids, and the receiver finds the blocks when it is preloaded.
TEST_F(EngineParticleDataTest, EmitterDataTravelsWithItsIdsNotItsText)
{
   ASSERT_NE(particle("Dot"), nullptr);
   ParticleEmitterData* sent = emitterData("Sent", "Dot Dot",
                                           "ejectionPeriodMS = 40; periodVarianceMS = 10; ejectionVelocity = 3;"
                                           "thetaVariance = 30; phi = 10; overrideAdvance = true;"
                                           "orientParticles = true; orientOnVelocity = false; lifetimeMS = 900;"
                                           "initialParticleCount = 4; particlesPerPeriod = 2; useEmitterSizes = 1;");
   ASSERT_NE(sent, nullptr);
   // A plain emitter's bytes are read into the derived menu class, so the two must share one
   // packed layout.
   FEParticleEmitterData received;
   EXPECT_FALSE(unpackInto(pack(sent), &received));
   EXPECT_EQ(received.particleString, nullptr);
   EXPECT_EQ(received.ejectionPeriodMS, 40);
   EXPECT_EQ(received.periodVarianceMS, 10);
   EXPECT_EQ(received.ejectionVelocity, 3);
   EXPECT_EQ(received.thetaVariance, 30);
   EXPECT_EQ(received.phi, 10);
   EXPECT_TRUE(received.overrideAdvance && received.orientParticles && !received.orientOnVelocity);
   EXPECT_EQ(received.lifetimeMS, 900);
   EXPECT_EQ(received.initialParticleCount, 4);
   EXPECT_EQ(received.particlesPerPeriod, 2);
   EXPECT_TRUE(received.useEmitterSizes && !received.useEmitterColors);
   ASSERT_EQ(received.dataBlockIds.size(), 2u);
   EXPECT_TRUE(received.dataBlocks.empty()) << "rebuilt when preloaded";
   char error[256] = "";
   // The ids resolve because sender and receiver live in the same simulation here.
   EXPECT_TRUE(received.preload(false, error, sizeof(error))) << error;
   ASSERT_EQ(received.dataBlocks.size(), 2u);
   EXPECT_EQ(received.dataBlocks[1], sent->dataBlocks[1]);
}

/// The packed ParticleData fields before the key count, as the table lays them out.
void writeParticleHead(BitStream& out)
{
   // The order and widths must match what ParticleData reads. If that layout changes, this must
   // follow, or the key count in the tests below lands on the wrong bits and they fail for another
   // reason.
   out.write(F32(0));
   out.writeFlag(false);
   out.write(F32(0));
   out.write(F32(0));
   out.writeFlag(false);
   // 31 steps of 32 ms, a valid lifetime of 992 ms, so the head gives no cause for refusal.
   out.writeInt(31, 10);
   out.writeInt(0, 10);
   out.writeFlag(false);
   out.write(F32(0));
   out.writeFlag(false);
   out.write(F32(0));
   out.writeFlag(false);
}

/// The packed ParticleEmitterData fields before the id count.
void writeEmitterHead(BitStream& out)
{
   // Ordinary values throughout, which leaves the id count that follows as the part under test.
   out.writeInt(100, 32);
   out.writeInt(0, 32);
   for (int i = 0; i < 8; i++)
      out.write(F32(0));
   for (int i = 0; i < 3; i++)
      out.writeFlag(false);
   for (int i = 0; i < 4; i++)
      out.writeInt(1, 32);
   out.writeFlag(false);
   out.writeFlag(false);
}

// Each case writes a sound head and then a count or name that the reader must turn down. A refused
// block has to stay refused: its later preload fails with a message, so it cannot come into use
// half filled.
TEST_F(EngineParticleDataTest, PackedFormsClaimingMoreThanExistsAreRefused)
{
   struct Case
   {
      const char* what;
      bool emitter;
      void (*write)(BitStream&);
   };
   const Case cases[] = {
      {"key index 7 of five keys", false,
       [](BitStream& out) {
          writeParticleHead(out);
          // The index is that of the last key, so 7 announces eight keys where the block holds
          // five; three bits are enough to say so.
          out.writeInt(7, 3);
          // Six floats belong to a key: four for the colour, one for the size and one for the
          // time. All eight keys are really present, so the refusal cannot come from the stream
          // running out.
          for (int i = 0; i < 8 * 6; i++)
             out.write(F32(2));
          out.writeInt(0, 6);
       }},
      {"63 names of 50", false,
       [](BitStream& out) {
          writeParticleHead(out);
          out.writeInt(4, 3);
          for (int i = 0; i < 5 * 6; i++)
             out.write(F32(1));
          // Six bits reach 63, beyond the 50 name slots, and all 63 names follow.
          out.writeInt(63, 6);
          for (int i = 0; i < 63; i++)
             out.writeString("epd/name");
       }},
      {"a texture outside the game's data", false,
       [](BitStream& out) {
          writeParticleHead(out);
          out.writeInt(4, 3);
          for (int i = 0; i < 5 * 6; i++)
             out.write(F32(1));
          out.writeInt(1, 6);
          // The counts are valid in this case; the path climbs out of the data directory, and that
          // alone must refuse it.
          out.writeString("../../etc/secret");
       }},
      {"0xFFFFFFFF ids", true,
       [](BitStream& out) {
          writeEmitterHead(out);
          // A reader that sized its list from this count before checking it would ask for about 16
          // GB.
          out.write(U32(0xFFFFFFFFu));
       }},
      {"4097 ids", true,
       [](BitStream& out) {
          writeEmitterHead(out);
          // Every announced id is present, so the count itself has to be turned down.
          out.write(U32(4097));
          for (int i = 0; i < 4097; i++)
             out.write(S32(3));
       }},
      {"more ids than the stream holds", true,
       [](BitStream& out) {
          writeEmitterHead(out);
          // Five ids are announced and one follows, so a modest count has to fail at the end of
          // the stream.
          out.write(U32(5));
          out.write(S32(3));
       }},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // Large enough for the longest case, 4097 ids of four bytes, or 16388 bytes, plus the head.
      std::vector<U8> bytes(65536);
      BitStream out(bytes.data(), S32(bytes.size()));
      c.write(out);
      Packed packed;
      // Cut to what was written; otherwise a reader running past the end would meet the buffer's
      // zeros and find them valid.
      packed.bytes.assign(bytes.begin(), bytes.begin() + out.getPosition());
      char error[256] = "";
      if (c.emitter)
      {
         ParticleEmitterData received;
         EXPECT_TRUE(unpackInto(packed, &received));
         // No ids remain, not even the one that was read before the stream ended.
         EXPECT_EQ(received.dataBlockIds.size(), 0u);
         EXPECT_FALSE(received.preload(false, error, sizeof(error)));
      }
      else
      {
         ParticleData received;
         const bool errorFlag = unpackInto(packed, &received);
         EXPECT_TRUE(received.wasRefused());
         // A bad path may refuse the block without marking the stream as broken; the bad counts
         // must raise the stream's error as well.
         EXPECT_TRUE(errorFlag || std::string(c.what) == "a texture outside the game's data");
         EXPECT_FALSE(received.preload(false, error, sizeof(error)));
      }
      EXPECT_STRNE(error, "");
   }
}
} // namespace
