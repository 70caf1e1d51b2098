// convertParticleSystems: the engine particles' emitter blocks written as
// blocks of the game's particles, against a golden file, and the file run
// back in as script.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engineParticleTestSupport.h"
#include "game/particleEmitter.h"
#include "game/particleSprite.h"
#include "platform/platformFile.h"

namespace
{
using namespace engineParticleTest;

// Relative to the user data directory: convert() puts that directory in front, while exec takes
// the path as it stands.
constexpr const char* Converted = "quorl/server/newparticles.cs";

// Runs the converter over the blocks a test has declared and compares the text it writes. A file
// that cannot be opened reads as empty text, so it shows up as a failed comparison and not as a
// crash.
class EngineParticleConversionTest : public EngineParticleTest
{
protected:
   /// The converted file's text.
   static std::string convert()
   {
      eval("convertParticleSystems();");
      // Binary mode keeps the "\r\n" line ends that the tests compare exactly.
      std::ifstream in(std::string(Platform::getUserDataDirectory()) + "/" + Converted, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
   }

   /// The golden file's text; ENGINE_PARTICLE_GOLDEN_RECORD=1 records actual as it first.
   static std::string golden(const char* name, const std::string& actual)
   {
      const std::string path = std::string(ENGINE_PARTICLE_GOLDEN_DIR) + "/" + name;
      // Presence of the variable is what counts, whatever its value. The file is then rewritten
      // before it is read, so the comparison checks actual against itself; leave it unset for a
      // real check.
      if (std::getenv("ENGINE_PARTICLE_GOLDEN_RECORD"))
         std::ofstream(path, std::ios::binary) << actual;
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
   }
};

// Covers the whole path: two particle blocks and their emitter are converted, the text is held
// against the golden file, and the file is then run to see that the new blocks carry the values
// over.
TEST_F(EngineParticleConversionTest, SmokeWithPuffAndEmberWritesTwoSpritesBeforeTheEmitter)
{
   // Registered only: the converter loads no textures.
   ASSERT_NE(declare<ParticleData>("ParticleData", "Puff",
                                   "lifetimeMS = 800; lifetimeVarianceMS = 100; gravityCoefficient = -0.2;"
                                   "dragCoefficient = 0.5; windCoefficient = 0.3; constantAcceleration = 0.1;"
                                   "spinSpeed = 40; spinRandomMin = -30; spinRandomMax = 10; sizeVariance = 0.2;"
                                   "inheritedVelFactor = 0.25; times[1] = 0.4; times[2] = 1; sizes[0] = 0.5;"
                                   "sizes[1] = 1.5; colors[1] = \"0.6 0.6 0.6 0.5\"; useInvAlpha = true;"
                                   "randomInitialSpin = true; textureName = \"quorl/data/particles/puff\";"
                                   "animTexName[1] = \"quorl/data/particles/puff2\";"),
             nullptr);
   ASSERT_NE(declare<ParticleData>("ParticleData", "Ember",
                                   "lifetimeMS = 500; allowLighting = true; animateTexture = true; framesPerSec = 12;"
                                   "randomTexture = true; textureName = \"quorl/data/particles/ember\";"),
             nullptr);
   ASSERT_NE(emitterData("Smoke", "Puff Ember",
                         "ejectionPeriodMS = 30; periodVarianceMS = 5; ejectionVelocity = 1.5; velocityVariance = 0.5;"
                         "ejectionOffset = 0.2; ejectionOffsetVariance = 0.1; theta = 10; thetaVariance = 20;"
                         "phi = 5; phiVariance = 15; orientParticles = true; orientOnVelocity = false;"
                         "lifetimeMS = 4000; initialParticleCount = 0; particlesPerPeriod = 2;"),
             nullptr);
   const std::string text = convert();
   EXPECT_EQ(text, golden("convertedSmoke.cs", text));

   // Run as script, it makes the blocks it names.
   eval("Smoke.setName(OldSmoke); exec(\"" + std::string(Converted) + "\");");
   // The old emitter was renamed first, which frees the name "Smoke" for the block the file
   // declares; the cast tells the new class from the old one.
   NewParticleEmitterDataBlock* smoke = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject("Smoke"));
   ASSERT_NE(smoke, nullptr) << console.joined();
   EXPECT_EQ(smoke->lifetime, 4000);
   // Sprites are named emitter, underscore, particle, so one particle used by two emitters yields
   // two distinct names.
   EXPECT_STREQ(smoke->name[0], "Smoke_Puff");
   EXPECT_STREQ(smoke->name[1], "Smoke_Ember");
   EXPECT_STREQ(smoke->name[2], "");
   SpriteParticleDataBlock* puff = dynamic_cast<SpriteParticleDataBlock*>(Sim::findObject("Smoke_Puff"));
   ASSERT_NE(puff, nullptr);
   EXPECT_EQ(puff->lifetime, 800);
   // Half the width of the random spin range: (10 - (-30)) / 2 = 20.
   EXPECT_EQ(puff->spinRateVariance, 20);
   EXPECT_FALSE(puff->billboard);
   EXPECT_FALSE(puff->emitOnCreation);
   // The texture keeps its slot: animTexName[1] becomes textureName[1].
   EXPECT_STREQ(puff->textureName[1], "quorl/data/particles/puff2");
   ASSERT_NE(dynamic_cast<SpriteParticleDataBlock*>(Sim::findObject("Smoke_Ember")), nullptr);
}

TEST_F(EngineParticleConversionTest, OnlyTheFirstFourParticleBlocksAreConverted)
{
   for (const char* name : {"A", "B", "C", "D", "E", "F"})
      ASSERT_NE(particle(name), nullptr);
   ASSERT_NE(emitterData("Six", "A B C D E F"), nullptr);
   const std::string text = convert();
   for (const char* sprite : {"Six_A", "Six_B", "Six_C", "Six_D"})
      EXPECT_NE(text.find(std::string("datablock SpriteParticleDataBlock(") + sprite + ")"), std::string::npos);
   EXPECT_EQ(text.find("Six_E"), std::string::npos);
   EXPECT_EQ(text.find("Six_F"), std::string::npos);
   // The sprites must come before the emitter that names them, so they exist by the time the
   // script reaches it.
   EXPECT_LT(text.find("(Six_D)"), text.find("datablock NewParticleEmitterDataBlock(Six)"));
}

TEST_F(EngineParticleConversionTest, AnEmptyListGivesFourEmptyNamesAndNoBlocksNothing)
{
   // With no emitter declared, the two marker lines are the whole file.
   EXPECT_EQ(convert(), "//--- OBJECT WRITE BEGIN ---\r\n//--- OBJECT WRITE END ---\r\n");
   ASSERT_NE(particle("Lone"), nullptr);
   ParticleEmitterData* empty =
      declare<FEParticleEmitterData>("FEParticleEmitterData", "Empty", "particles = \"Lone\";");
   ASSERT_NE(empty, nullptr);
   // Emptied after registration, because an emitter whose list names no particle block is refused
   // at that point.
   empty->dataBlocks.clear();
   const std::string text = convert();
   EXPECT_NE(text.find("datablock NewParticleEmitterDataBlock(Empty) {"), std::string::npos);
   // "Lone" is still registered, but particle blocks are written through the emitters that use
   // them, not for themselves.
   EXPECT_EQ(text.find("SpriteParticleDataBlock"), std::string::npos);
   EXPECT_EQ(text.find("name["), std::string::npos) << "empty names are not written";
}

// The name holds a quote, a statement and another quote. Written without escaping, it would end
// the string early and run the assignment as script.
TEST_F(EngineParticleConversionTest, ATextureNameWithQuotesStaysTextWhenTheFileRuns)
{
   ParticleData* odd = particle("Odd");
   ASSERT_NE(odd, nullptr);
   // As a server may have sent it.
   odd->animTexName[0] = StringTable::insert("quorl/a\"; $pwned = 1; \"b");
   ASSERT_NE(emitterData("Trap", "Odd"), nullptr);
   convert();
   // The variable starts at 0, so a 1 afterwards could only come from the file having run the text
   // inside the name.
   eval("$pwned = 0; Trap.setName(OldTrap); exec(\"" + std::string(Converted) + "\");");
   EXPECT_EQ(eval("return $pwned;"), "0");
   SpriteParticleDataBlock* sprite = dynamic_cast<SpriteParticleDataBlock*>(Sim::findObject("Trap_Odd"));
   ASSERT_NE(sprite, nullptr);
   // The escaping must also undo itself on reading: the sprite holds the same characters that went
   // in.
   EXPECT_STREQ(sprite->textureName[0], "quorl/a\"; $pwned = 1; \"b");
}
} // namespace
