// Particle kinds and emitter blocks: the curves, the field repairs, the
// packed forms (real bit streams, one golden length per class) and the
// resolution of an emitter block's particle names.
#include <cmath>

#include "core/bitStream.h"
#include "game/particleShape.h"
#include "particleTestSupport.h"
#include "sim/simBase.h"

namespace
{
using namespace particleTest;

// Blocks are declared by script, then read back, evaluated or packed into a bit stream and
// unpacked into a fresh block. The curve and particle tests check the numbers a block yields over
// a particle's life. The packing tests fix the length of each form and what the receiver does with
// bad values. The last tests follow names to blocks and textures: server preload passes, client
// preload fails on a missing one, and reload reports it to the console.
class ParticleDataTest : public ParticleTest
{
};

TEST_F(ParticleDataTest, CurvesInterpolateBetweenKeysAndClampTheFraction)
{
   NewParticleDataBlock* block = declare<NewParticleDataBlock>(
      "NewParticleDataBlock", "Curved",
      "time[0] = 0.2; time[1] = 0.4; time[2] = 0.6; time[3] = 0.8; time[4] = 1;"
      "sizeX[0] = 1; sizeX[1] = 2; sizeX[2] = 3; sizeX[3] = 4; sizeX[4] = 5; baseSizeX = 2;"
      "sizeY[0] = 7; sizeY[4] = 7; baseSizeY = 3;");
   ASSERT_NE(block, nullptr);
   struct Case
   {
      F32 f;
      F32 value;
   };
   // Below time[0] the first span extrapolates (f clamps to 0 first); past 1 the last key holds.
   const Case cases[] = {{-1, 0}, {0, 0}, {0.1f, 0.5f}, {0.2f, 1}, {0.4f, 2}, {0.5f, 2.5f}, {0.8f, 4}, {1, 5}, {1.5f, 5}};
   // Worked from the keys: 0.5 lies halfway between 0.4 and 0.6, so the value is halfway between 2
   // and 3. Before the first key the slope of 1 per 0.2 runs on, so 0.1 gives 0.5 and 0 gives 0.
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.f);
      EXPECT_NEAR(block->evaluate(block->sizeX, c.f), c.value, 1e-5f);
      // The size is the curve times baseSizeX, here 2, so fraction 0.5 gives 5.
      EXPECT_NEAR(block->sizeXAt(c.f), 2 * c.value, 1e-5f);
   }
   // 0.2 is exactly the first key, so this is 7 * 3 with no share of the second key.
   EXPECT_NEAR(block->sizeYAt(0.2f), 21, 1e-5f);
   // Locked to x, the y and z sizes follow the x curve and baseSizeX.
   eval("Curved.lockScaleToX = true; Curved.sizeZ[2] = 40; Curved.baseSizeZ = 9;");
   // At 0.5 the z curve would draw on sizeZ[2] = 40 and baseSizeZ = 9, so any use of them would
   // break the equality.
   for (F32 f : {0.0f, 0.5f, 1.0f})
   {
      EXPECT_FLOAT_EQ(block->sizeYAt(f), block->sizeXAt(f));
      EXPECT_FLOAT_EQ(block->sizeZAt(f), block->sizeXAt(f));
   }
}

TEST_F(ParticleDataTest, EqualKeyTimesTakeTheLaterValue)
{
   NewParticleDataBlock* block = declare<NewParticleDataBlock>(
      "NewParticleDataBlock", "Stepped",
      "time[0] = 0; time[1] = 0; time[2] = 0.5; time[3] = 0.5; time[4] = 1;"
      "velocity[0] = 1; velocity[1] = 2; velocity[2] = 3; velocity[3] = 4; velocity[4] = 5;"
      "color[0] = \"0 0 0 0\"; color[1] = \"1 0.5 0 1\";");
   ASSERT_NE(block, nullptr);
   // Two keys stand at 0 and the second one wins, so the curve starts at 2.
   EXPECT_FLOAT_EQ(block->evaluate(block->velocity, 0), 2);
   EXPECT_FLOAT_EQ(block->evaluate(block->velocity, 0.25f), 2.5f);
   // At the inner pair the span that ends there still answers, giving 3. The 4 counts only from
   // there on, which is why 0.75 gives 4.5, halfway from 4 to 5.
   EXPECT_FLOAT_EQ(block->evaluate(block->velocity, 0.5f), 3);
   EXPECT_FLOAT_EQ(block->evaluate(block->velocity, 0.75f), 4.5f);
   const ColorF start = block->evaluateColor(0);
   // Two keys at the same time make a span of width 0. Dividing by that width would give a value
   // that is not finite.
   EXPECT_TRUE(std::isfinite(start.red));
   EXPECT_FLOAT_EQ(start.green, 0.5f);
}

TEST_F(ParticleDataTest, AParticleReadsItsCurvesAtItsLifeFraction)
{
   SpriteParticleDataBlock* block =
      sprite("Aged", "lifetime = 1000; color[0] = \"1 0 0 1\"; color[4] = \"0 0 1 0.5\"; sizeVariance = 0.5;");
   ASSERT_NE(block, nullptr);
   SpriteParticle particle;
   particle.init({}, {0, 0, 1}, {1, 0, 0}, {}, block, nullptr);
   EXPECT_EQ(particle.getColor().red, 1);
   // The random share lies between 0 and sizeVariance. It is added to the size of 1, so it never
   // shrinks the particle.
   EXPECT_GE(particle.sizeFactor, 0);
   EXPECT_LE(particle.sizeFactor, 0.5f);
   EXPECT_FLOAT_EQ(particle.getSizeX(), 1 + particle.sizeFactor);
   // The age equals the lifetime of 1000, so the fraction is 1 and the last colour key is read
   // exactly.
   particle.age = 1000;
   EXPECT_EQ(particle.getColor().blue, 1);
   EXPECT_EQ(particle.getColor().alpha, 0.5f);
   // An override shows only while its alpha is above 0.
   particle.setOverrideColor({0, 1, 0, 0});
   EXPECT_EQ(particle.getColor().blue, 1);
   particle.setOverrideColor({0, 1, 0, 0.5f});
   EXPECT_EQ(particle.getColor().green, 1);
   // An endless particle reads fraction 0 for ever.
   particle.lifetime = 0;
   // With a lifetime of 0 the fraction cannot be age divided by lifetime, so even a large age must
   // give 0.
   particle.age = 50000;
   EXPECT_EQ(particle.getLifeFraction(), 0);
}

TEST_F(ParticleDataTest, TheBirthDirectionFollowsPhiAndTheta)
{
   // The variances of theta and lifetime are set to 0 so that the checks below can be exact.
   SpriteParticleDataBlock* block = sprite("Aimed", "phi = 90; theta = 90; thetaVariance = 0; rho = 2;"
                                                    "ejectionVelocity = 3; lifetime = 500; lifetimeVariance = 0;");
   ASSERT_NE(block, nullptr);
   SpriteParticle particle;
   // Turned off +z by 90 degrees about +x, then 90 degrees about +z.
   particle.init({1, 1, 1}, {0, 0, 1}, {1, 0, 0}, {}, block, nullptr);
   EXPECT_NEAR(particle.direction.len(), 1, 1e-5f);
   EXPECT_NEAR(particle.direction.z, 0, 1e-5f);
   // Only the size of x is checked; the sign is left open.
   EXPECT_NEAR(std::abs(particle.direction.x), 1, 1e-5f);
   // rho moves the birth point along the direction, so the particle starts 2 away from the given
   // centre.
   EXPECT_NEAR((particle.position - Point3F{1, 1, 1}).len(), 2, 1e-4f);
   EXPECT_NEAR(particle.velocity.len(), 3, 1e-4f);
   EXPECT_EQ(particle.lifetime, 500u);
   // Gravity and drag in one step of 1 s: v += (-9.81 z - drag v) dt.
   eval("Aimed.gravity = 1; Aimed.drag = 0; Aimed.velocity[0] = 0; Aimed.velocity[1] = 0;"
        "Aimed.velocity[2] = 0; Aimed.velocity[3] = 0; Aimed.velocity[4] = 0;");
   const Point3F before = particle.velocity;
   // One step of 1000 ms is longer than the lifetime of 500, yet the whole second of gravity is
   // applied.
   particle.update(1000);
   EXPECT_NEAR(particle.velocity.z, before.z - 9.81f, 1e-4f);
   // The wind pushes against the wind velocity.
   eval("Aimed.gravity = 0; Aimed.wind = 1;");
   // The wind is static and so shared by all particles. It is set back to calm at the end of the
   // test, or later tests would feel it.
   NewParticle::setWindVelocity({2, 0, 0});
   const Point3F windless = particle.velocity;
   particle.update(500);
   // wind 1 times velocity 2 over 0.5 s takes 1 off x.
   EXPECT_NEAR(particle.velocity.x, windless.x - 1, 1e-4f);
   NewParticle::setWindVelocity({});
}

TEST_F(ParticleDataTest, ScriptValuesAreRepaired)
{
   struct Case
   {
      const char* field;
      const char* set;
      const char* got;
   };
   // An axis is scaled to length 1, except that a zero axis stays zero since it has no direction
   // to scale. Negative counts and variances become 0, but spinRateVariance keeps its sign.
   const Case cases[] = {
      {"rotationAxis", "0 0 5", "0 0 1"},
      {"rotationAxis", "0 0 0", "0 0 0"},
      {"sizeVariance", "-1", "0"},
      {"velocityVariance", "-2", "0"},
      {"particlesPerPeriod", "-1", "0"},
      {"particlesPerPeriodVariance", "-1", "0"},
      {"spinRateVariance", "-1", "-1"},
   };
   // The number gives every case a block name of its own, so that no case reads the block of
   // another.
   int n = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.field);
      const std::string name = "Repaired" + std::to_string(n++);
      declare<NewParticleDataBlock>("NewParticleDataBlock", name.c_str(),
                                    std::string(c.field) + " = \"" + c.set + "\";");
      EXPECT_EQ(eval("return " + name + "." + c.field + ";"), c.got);
   }
}

TEST_F(ParticleDataTest, EachPackedFormRoundTripsAtItsGoldenLength)
{
   // The fields are given values of their own, so that one lost on the way can be told from a
   // default at the end of the test.
   SpriteParticleDataBlock* spriteBlock = declare<SpriteParticleDataBlock>(
      "SpriteParticleDataBlock", "Sent", "lifetime = 750; periodVariance = 20; phi = 33; rotationAxis = \"0 1 0\";"
                     "time[2] = 0.3; color[3] = \"0.2 0.4 0.6 0.8\"; lockScaleToX = true; animateTexture = true;"
                     "animationRate = 12; allowDisplacement = true; driftColor = \"1 0 0 1\";"
                     "textureName[1] = \"quorl/data/particles/spark\"; useDriftColor = true; maxSpeed = 3;");
   ASSERT_NE(spriteBlock, nullptr);
   declare<TSShapeParticleDataBlock>("TSShapeParticleDataBlock", "Rock", "shapeName = \"shapeBaseFiles/rock.dts\";");
   // Burst names Sent and Rock, so both are declared before it and its names can be resolved.
   declare<NewParticleEmitterDataBlock>("NewParticleEmitterDataBlock", "Burst",
                                        "lifetime = 400; start[1] = 0.5; end[1] = 0.75; name[0] = \"Sent\";"
                                        "name[1] = \"Rock\"; stackable = true;");
   declare<PlanarParticleEmitterDataBlock>("PlanarParticleEmitterDataBlock", "Mist",
                                           "extentX = 4; extentY = 2; isCircular = true; name[0] = \"Sent\";");
   declare<NewParticleEmitterNodeData>("NewParticleEmitterNodeData", "Node", "timeMultiple = 2; activeOnStartup = false;");

   struct Case
   {
      const char* name;
      // Each class needs its own constructor on the receiving side. The lambdas capture nothing
      // and so convert to this plain function pointer.
      SimDataBlock* (*fresh)();
      S32 bits;
   };
   // The lengths belong to the values declared above as well as to the layout. Changing a packed
   // field, its order or those declarations may call for new numbers, and a new layout needs pack
   // and unpack changed together.
   const Case cases[] = {
      {"Sent", [] { return static_cast<SimDataBlock*>(new SpriteParticleDataBlock); }, 2575},
      {"Rock", [] { return static_cast<SimDataBlock*>(new TSShapeParticleDataBlock); }, 2177},
      {"Burst", [] { return static_cast<SimDataBlock*>(new NewParticleEmitterDataBlock); }, 367},
      {"Mist", [] { return static_cast<SimDataBlock*>(new PlanarParticleEmitterDataBlock); }, 408},
      {"Node", [] { return static_cast<SimDataBlock*>(new NewParticleEmitterNodeData); }, 40},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.name);
      SimDataBlock* sent = dynamic_cast<SimDataBlock*>(Sim::findObject(c.name));
      ASSERT_NE(sent, nullptr);
      const Packed packed = pack(sent);
      EXPECT_EQ(packed.bits, c.bits);
      SimDataBlock* got = c.fresh();
      unpackInto(packed, got);
      // The received block packs to the same bytes.
      const Packed again = pack(got);
      EXPECT_EQ(again.bits, packed.bits);
      EXPECT_EQ(again.bytes, packed.bytes);
      delete got;
   }

   // The values that came over.
   SpriteParticleDataBlock got;
   unpackInto(pack(spriteBlock), &got);
   EXPECT_EQ(got.lifetime, 750);
   EXPECT_EQ(got.periodVariance, 20);
   EXPECT_FLOAT_EQ(got.phi, 33);
   // The axis and the colours come back only approximately, hence the wider tolerances; the times
   // and phi are compared as floats.
   EXPECT_NEAR(got.rotationAxis.y, 1, 0.01f);
   EXPECT_FLOAT_EQ(got.time[2], 0.3f);
   EXPECT_NEAR(got.color[3].blue, 0.6f, 1.0f / 255);
   EXPECT_TRUE(got.lockScaleToX && got.batchedRender && got.hasTransparency && got.animateTexture);
   EXPECT_EQ(got.animationRate, 12);
   EXPECT_TRUE(got.allowDisplacement && got.useDriftColor);
   EXPECT_FLOAT_EQ(got.maxSpeed, 3);
   EXPECT_STREQ(got.textureName[1], "quorl/data/particles/spark");
   // The emitter block does not send stackable.
   NewParticleEmitterDataBlock burst;
   // Burst was declared with stackable = true, so the false below is the fresh block's own
   // default, untouched by unpacking.
   unpackInto(pack(dynamic_cast<SimDataBlock*>(Sim::findObject("Burst"))), &burst);
   EXPECT_FALSE(burst.stackable);
   EXPECT_STREQ(burst.name[1], "Rock");
   EXPECT_FLOAT_EQ(burst.start[1], 0.5f);
}

TEST_F(ParticleDataTest, AServersValuesAreRepairedOrRefused)
{
   NewParticleDataBlock* sent = declare<NewParticleDataBlock>("NewParticleDataBlock", "Raw");
   ASSERT_NE(sent, nullptr) << console.joined();
   // The counts as a server might send them, past the script repairs.
   sent->particlesPerPeriod = -1;
   sent->particlesPerPeriodVariance = -1;
   NewParticleDataBlock got;
   unpackInto(pack(sent), &got);
   // The receiver repairs the counts itself and does not rely on the sender having done so.
   EXPECT_EQ(got.particlesPerPeriod, 0);
   EXPECT_EQ(got.particlesPerPeriodVariance, 0);
   EXPECT_EQ(got.drawBatchCount(), 0u);
   // The two counts together are more than a signed 32-bit number holds. The batch must still come
   // out at the limit rather than wrap round.
   got.particlesPerPeriod = 0x7FFFFFFF;
   got.particlesPerPeriodVariance = 0x7FFFFFFF;
   EXPECT_EQ(got.drawBatchCount(), NewParticleDataBlock::MaxParticlesPerBatch);

   // Paths out of the game's data are dropped.
   for (const char* name : {"../secret", "/etc/passwd", "c:/windows/x", "quorl\\data\\x"})
   {
      SCOPED_TRACE(name);
      SpriteParticleDataBlock sender;
      sender.textureName[2] = StringTable::insert(name);
      TSShapeParticleDataBlock shapeSender;
      shapeSender.shapeName = StringTable::insert(name);
      SpriteParticleDataBlock spriteGot;
      unpackInto(pack(&sender), &spriteGot);
      EXPECT_STREQ(spriteGot.textureName[2], "");
      // Only the refused slot is emptied; the default texture in slot 0 arrives as usual.
      EXPECT_STREQ(spriteGot.textureName[0], SpriteParticleDataBlock::DefaultTexture);
      TSShapeParticleDataBlock shapeGot;
      unpackInto(pack(&shapeSender), &shapeGot);
      EXPECT_STREQ(shapeGot.shapeName, "");
   }
   EXPECT_TRUE(console.mentions("refused the texture name \"../secret\""));

   // A flag byte that cannot be read leaves its flag as it was.
   const Packed whole = pack(sent);
   Packed cut = whole;
   // Keeps the first 64 bytes, so the stream ends before the flag is reached.
   cut.bytes.resize(14 * 4 + 8);
   NewParticleDataBlock truncated;
   // Set to true beforehand, because a failed read taken as 0 would turn the flag off.
   truncated.hasTransparency = true;
   unpackInto(cut, &truncated);
   EXPECT_TRUE(truncated.hasTransparency);
}

TEST_F(ParticleDataTest, AnEmitterBlockResolvesItsParticleNames)
{
   sprite("Spark");
   declare<NewParticleEmitterNodeData>("NewParticleEmitterNodeData", "NotAParticle");
   console.clear();
   // Three kinds of slot: a good name, the name of a block of another class, and a name that
   // belongs to nothing.
   NewParticleEmitterDataBlock* block =
      emitterOf("Mixed", "Spark", "name[1] = \"NotAParticle\"; name[2] = \"Nothing\";");
   ASSERT_NE(block, nullptr) << "onAdd succeeds with a missing kind";
   EXPECT_TRUE(console.mentions("Mixed is missing particle datablock: Nothing")) << console.joined();
   EXPECT_NE(block->getParticleData(0), nullptr);
   // A block of the wrong class is never handed out as a particle kind; its slot reads null just
   // like a missing one.
   EXPECT_EQ(block->getParticleData(1), nullptr);
   EXPECT_EQ(block->getParticleData(2), nullptr);
   EXPECT_TRUE(block->hasTransparentParticles());
   char error[256] = "";
   // The first argument tells the server from the client. The server accepts the missing kind,
   // while the client fails and fills in the error text.
   EXPECT_TRUE(block->preload(true, error, sizeof(error)));
   EXPECT_FALSE(block->preload(false, error, sizeof(error)));
   EXPECT_STREQ(error, "Mixed is missing particle datablock: Nothing");
   console.clear();
   eval("Mixed.reload();");
   // The console was cleared just before, so this counts reload's own errors: one, for the missing
   // name.
   EXPECT_EQ(console.at(ConsoleLevelError).size(), 1u) << console.joined();

   console.clear();
   NewParticleEmitterDataBlock* empty = declare<NewParticleEmitterDataBlock>("NewParticleEmitterDataBlock", "Empty");
   ASSERT_NE(empty, nullptr);
   // Empty slots are not missing kinds: a block that names nothing reports no error and passes the
   // client's preload.
   EXPECT_TRUE(console.at(ConsoleLevelError).empty()) << console.joined();
   EXPECT_TRUE(empty->preload(false, error, sizeof(error)));
   EXPECT_FALSE(empty->hasTransparentParticles());

   // A deleted kind leaves the block's slot.
   eval("Spark.delete();");
   // The block outlives its kind, so the slot must become null rather than keep pointing at the
   // deleted object.
   EXPECT_EQ(block->getParticleData(0), nullptr);
}

TEST_F(ParticleDataTest, AMissingTextureFailsTheClientsPreloadAndReloadReportsIt)
{
   SpriteParticleDataBlock* block = declare<SpriteParticleDataBlock>(
      "SpriteParticleDataBlock", "Patchy", "textureName[1] = \"quorl/data/particles/none\";"
                                          "textureName[2] = \"quorl/data/particles/glow\";");
   ASSERT_NE(block, nullptr);
   char error[256] = "";
   // The server passes although a texture is missing; only the client's preload reports it.
   EXPECT_TRUE(block->preload(true, error, sizeof(error)));
   EXPECT_FALSE(block->preload(false, error, sizeof(error)));
   EXPECT_STREQ(error, "Missing particle texture: quorl/data/particles/none");
   // Frames index the textures that loaded.
   EXPECT_EQ(block->getTextureCount(), 2u);
   EXPECT_NE(block->getFrameTexture(1), 0u);
   console.clear();
   eval("Patchy.reload();");
   EXPECT_TRUE(console.mentions("Missing particle texture: quorl/data/particles/none")) << console.joined();
   EXPECT_EQ(console.at(ConsoleLevelError).size(), 1u);
}

TEST_F(ParticleDataTest, AnEmitterFieldTakesOneBlockOfItsClass)
{
   sprite("Glint");
   emitterOf("GlintEmitter", "Glint");
   declare<PlanarParticleEmitterDataBlock>("PlanarParticleEmitterDataBlock", "Flat", "name[0] = \"Glint\";");
   declare<NewParticleEmitterNodeData>("NewParticleEmitterNodeData", "NodeBlock");
   eval("$node = new NewParticleEmitterNode() { dataBlock = NodeBlock; emitter = GlintEmitter; };");
   EXPECT_EQ(eval("return $node.emitter;"), "GlintEmitter");
   // Two values for one pointer are refused; the pointer keeps its block.
   NewParticleEmitterDataBlock* slot = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject("GlintEmitter"));
   const char* two[] = {"GlintEmitter", "Flat"};
   console.clear();
   // Goes to the type's setter directly with a count of 2 and a local pointer as the target.
   Con::setData(TypeNewParticleEmitterDataBlockPtr, &slot, 0, 2, two, nullptr, 0);
   EXPECT_TRUE(console.mentions("Cannot set multiple args to a single pointer.")) << console.joined();
   EXPECT_EQ(slot, Sim::findObject("GlintEmitter"));
   // Unlike the refused pair, a block of another class clears the field, so the emitter reads
   // empty afterwards.
   eval("$node.emitter = \"NodeBlock\";");
   EXPECT_TRUE(console.mentions("Object 'NodeBlock' is not a member of the 'NewParticleEmitterDataBlock' data block class"))
      << console.joined();
   EXPECT_EQ(eval("return $node.emitter;"), "");
   // Flat is a planar emitter block. The field takes it, so the class check lets derived classes
   // through.
   eval("$node.emitter = Flat;");
   EXPECT_EQ(eval("return $node.emitter;"), "Flat");
}
} // namespace
