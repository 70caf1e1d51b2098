// The character data block: script fields and defaults, the preload clamps,
// the action table, the blood picks, and the wire layout with its received
// values bounded and its references resolved.
#include <cmath>
#include <functional>

#include "console/console.h"
#include "core/bitStream.h"
#include "game/decalManager.h"
#include "game/particleEmitter.h"
#include "math/mRandom.h"
#include "playerTestSupport.h"
#include "sim/simBase.h"

namespace
{
using playerTest::PlayerTest;
using playerTest::TestPlayer;

/// A data block declared in script on the character shape with these fields.
PlayerData* declare(const char* name, const std::string& fields)
{
   // The fields are pasted in front of the closing brace, so a non-empty list must end with its
   // own semicolon. They come after shapeFile.
   Con::evaluate(("datablock PlayerData(" + std::string(name) + ") { shapeFile = \"" + playerTest::CharacterPath +
                  "\"; " + fields + " };")
                    .c_str());
   // The cast gives null both when no object has the name and when the object is of another class,
   // so callers check the result before using it.
   return dynamic_cast<PlayerData*>(Sim::findObject(name));
}

/// The block as the client receives it: packed, unpacked into a fresh block, preloaded there.
PlayerData* transmit(PlayerData* block, const std::function<void(PlayerData&)>& beforeUnpack = {})
{
   U8 buffer[8192] = {};
   BitStream out(buffer, sizeof(buffer));
   block->packData(&out);
   // The fresh block holds the constructor's defaults, so a field that unpackData doesn't touch
   // still shows its default afterwards. The wire tests use this to tell sent fields from unsent
   // ones.
   PlayerData* received = new PlayerData;
   // The hook runs between construction and unpacking, so a value planted here survives only if
   // neither unpackData nor preload replaces it.
   if (beforeUnpack)
      beforeUnpack(*received);
   // The reading stream starts again at the first bit of the same buffer, so unpackData must read
   // the fields in the order and widths that packData wrote.
   BitStream in(buffer, sizeof(buffer));
   received->unpackData(&in);
   char error[256] = "";
   // The copy gets an id of its own and no name, so it can live beside the sent block in the same
   // simulation. References then resolve by id against the objects the test registered.
   EXPECT_TRUE(received->assignId() && received->registerObject());
   // The false selects the client's side of preload, where received ids are turned into pointers.
   // EXPECT is used because ASSERT can't return from a function that has a result.
   EXPECT_TRUE(received->preload(false, error, sizeof(error))) << error;
   return received;
}
} // namespace

TEST_F(PlayerTest, PreloadClampsTheScriptValues)
{
   // Values are kept as text because they are compared with what script returns. A null message
   // means that the case checks the value alone, not that the console stayed silent.
   struct Case
   {
      const char* fields;
      const char* field;
      const char* value;
      const char* message;
   };
   // With the box "1 2 3" the pickup radius is held between 2 and 4: 0.5 rises to 2, 5 drops to 4
   // and 3 stays. A maximum jump speed below the minimum of 500 becomes 500.1, just above it, and
   // minJumpEnergy rises to the drain of 4. Mount numbers stay within -1 to 3, so 9 becomes 3 and
   // -5 becomes -1.
   const Case cases[] = {
      {"jumpDelay = 200;", "jumpDelay", "127", "PlayerData:: Jump delay exceeds range (0-127)"},
      {"recoverDelay = 128;", "recoverDelay", "127", "PlayerData:: Recover delay exceeds range (0-127)"},
      {"minJumpSpeed = 500; maxJumpSpeed = 400;", "maxJumpSpeed", "500.1", nullptr},
      {"boundingBox = \"1 2 3\"; pickupRadius = 0.5;", "pickupRadius", "2", nullptr},
      {"boundingBox = \"1 2 3\"; pickupRadius = 5;", "pickupRadius", "4", nullptr},
      {"boundingBox = \"1 2 3\"; pickupRadius = 3;", "pickupRadius", "3", nullptr},
      {"minJumpEnergy = 1; jumpEnergyDrain = 4;", "minJumpEnergy", "4", nullptr},
      {"weaponMotionMountNumber[2] = 9;", "weaponMotionMountNumber[2]", "3", nullptr},
      {"weaponMotionMountNumber[1] = -5;", "weaponMotionMountNumber[1]", "-1", nullptr},
   };
   S32 n = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.fields);
      // Clearing before the declaration makes a message found below belong to this case, as
      // declaring the block is what runs the clamps.
      console.clear();
      // Each case gets a new name, Clamped0, Clamped1 and so on, so the lookup by name can't
      // return the block of an earlier case.
      const std::string name = "Clamped" + std::to_string(n++);
      PlayerData* block = declare(name.c_str(), c.fields);
      ASSERT_NE(block, nullptr);
      const std::string value = Con::evaluatef("return %s.%s;", name.c_str(), c.field);
      EXPECT_EQ(value, c.value);
      if (c.message)
         EXPECT_TRUE(console.mentions(c.message)) << console.joined();
   }
}

TEST_F(PlayerTest, FieldsHaveTheirDefaults)
{
   PlayerData* block = declare("Defaults", "");
   ASSERT_NE(block, nullptr);
   struct Case
   {
      const char* field;
      const char* value;
   };
   const Case cases[] = {
      {"maxForwardSpeed", "5"},           {"bloodName", "BloodEmitter"},   {"defaultHitJoint", "neck_JNT"},
      {"bloodColor[0]", "0.294 0.022 0.052 1"}, {"bloodColor[1]", "0 0 0 0"}, {"bubbleOffset", "0 0 2.5"},
      {"mass", "9"},                      {"maxEnergy", "60"},             {"shadowEnable", "1"},
      {"genericParticleAttackDirection3", "0 0 1"}, {"genericParticleAttackUseNodeOrientation4", "1"},
      {"motionColor[3]", "255 255 255 255"}, {"weaponMotionMountNumber[0]", "-1"}, {"particleForce2D", "1"},
      {"particleForceAmount", "3"},       {"billboardScaleZ[2]", "1"},     {"constantParticleDirection[1]", "0 0 1"},
      {"combatSound19", ""},              {"genericItemTypes4", ""},       {"maxInitiativePercentAdded", "0.75"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(std::string(Con::evaluatef("return Defaults.%s;", c.field)), c.value) << c.field;
   // Neither 0.4 nor 0.01 is exact in binary, so these are compared as floats and not through
   // their script text.
   EXPECT_FLOAT_EQ(block->genericShadowLevel, 0.4f);
   EXPECT_FLOAT_EQ(block->noShadowLevel, 0.01f);
   EXPECT_EQ(block->bloodDecalData[0], nullptr) << "no \"BloodSplatterData\" exists";

   // With one defined, new blocks start with it.
   DecalData* splatter = new DecalData;
   // The name is set and the object registered before "Later" is declared, because a block picks
   // up its default decal when it is created. "Defaults" came earlier and so had none.
   splatter->assignName("BloodSplatterData");
   ASSERT_TRUE(splatter->assignId() && splatter->registerObject());
   PlayerData* later = declare("Later", "");
   EXPECT_EQ(later->bloodDecalData[0], splatter);

   // The created character's block is a PlayerData by another name.
   Con::evaluate("datablock CrapPlayerData(Hero2) { maxForwardSpeed = 7; };");
   // Casting to the derived class makes a plain PlayerData give null here. Storing the result in a
   // PlayerData pointer also needs the one class to derive from the other.
   PlayerData* crap = dynamic_cast<CrapPlayerData*>(Sim::findObject("Hero2"));
   ASSERT_NE(crap, nullptr);
   EXPECT_FLOAT_EQ(crap->maxForwardSpeed, 7);
}

TEST_F(PlayerTest, TheActionTableFollowsTheShape)
{
   // This block is never registered with the simulation, so the test still owns it and can delete
   // it directly.
   PlayerData* bare = new PlayerData;
   EXPECT_EQ(bare->actionCount, 0u) << "nothing before preload";
   delete bare;

   // A fatal check, since the loop below indexes actionList up to MaxActions and relies on the
   // table being filled.
   ASSERT_EQ(data->actionCount, PlayerData::MaxActions);
   const TSShape* shape = data->shape;
   // The lookup takes two steps, from text to the shape's name index and from there to the
   // sequence. A name the shape lacks comes out as -1, which is also what the table must hold.
   auto sequenceOf = [shape](const char* name) { return shape->findSequence(shape->findName(name)); };
   for (U32 i = 0; i < PlayerData::MaxActions; i++)
   {
      const PlayerData::ActionEntry& entry = data->actionList[i];
      EXPECT_STREQ(entry.name, PlayerData::ActionNames[i]);
      const S32 expected = sequenceOf(PlayerData::ActionNames[i]);
      EXPECT_EQ(entry.sequence, expected) << entry.name;
      EXPECT_EQ(entry.death, i == PlayerData::DeathAction) << entry.name;
   }
   // The demo character has these; the rest are -1.
   for (S32 action : {PlayerData::RootAction, PlayerData::RunAction, PlayerData::HitAction, PlayerData::DeathAction,
                      PlayerData::VictoryAction})
      EXPECT_NE(data->actionList[action].sequence, -1) << PlayerData::ActionNames[action];
   EXPECT_EQ(data->actionList[PlayerData::StunAction].sequence, -1);
   // The table has 50 entries, 0 to 49, so -1 and 50 are the nearest indices outside it on either
   // side.
   EXPECT_EQ(data->getAction(-1), nullptr);
   EXPECT_EQ(data->getAction(50), nullptr);
   TestPlayer* player = make();
   player->assignName("Actions");
   // Entry 45 is "death". The angle brackets make the two empty names visible: with nothing
   // returned for -1 and 50, they stand next to each other.
   EXPECT_STREQ(Con::evaluate("return Actions.getActionCount() SPC Actions.getActionName(45) SPC \">\" @ "
                              "Actions.getActionName(-1) @ Actions.getActionName(50) @ \"<\";"),
                "50 death ><");
}

TEST_F(PlayerTest, BloodColoursAndDecalsAreDrawnFromTheLeadingEntries)
{
   struct Case
   {
      std::vector<F32> alphas; // of bloodColor[0..]
      U32 count;
   };
   // Counting stops at the first entry whose alpha isn't above 0. So 1, 1, 1, 0, 1, 1 gives 3, and
   // the two visible colours after the gap are left out. A negative alpha ends the count just as 0
   // does.
   const Case cases[] = {
      {{1, 1, 1, 0, 1, 1}, 3},
      {{0, 1, 1, 1, 1, 1}, 0}, // entry 0 hides the visible ones after it
      {{1, 1, 1, 1, 1, 1}, 6},
      {{-1, 1, 0, 0, 0, 0}, 0},
   };
   for (const Case& c : cases)
   {
      // The alphas are indexed without a check, so each case must list at least BloodColors of
      // them.
      for (U32 i = 0; i < PlayerData::BloodColors; i++)
         data->bloodColor[i] = {F32(i) / 10, 0, 0, c.alphas[i]};
      EXPECT_EQ(data->getBloodColorCount(), c.count);
      for (int draw = 0; draw < 20; draw++)
      {
         // The result is kept as a reference so that its address tells which entry was drawn.
         // Subtracting the array's start gives the index, which must be below the count.
         const ColorF& colour = data->getRandomBloodColor();
         if (c.count == 0)
            EXPECT_EQ(&colour, &data->bloodColor[0]) << "with none counted, entry 0";
         else
            EXPECT_LT(&colour - data->bloodColor, S32(c.count));
      }
   }
   EXPECT_EQ(data->getRandomBloodDecal(), nullptr) << "no decal set";
   DecalData* decals[2] = {new DecalData, new DecalData};
   for (DecalData* decal : decals)
      ASSERT_TRUE(decal->assignId() && decal->registerObject());
   data->bloodDecalData[0] = decals[0];
   data->bloodDecalData[1] = decals[1];
   data->bloodDecalData[3] = decals[0]; // after a gap: not counted
   bool seen[2] = {false, false};
   // The draw is random, hence the repeats. If both decals are equally likely, the chance that 40
   // draws miss one of them is 2 in 2^40.
   for (int draw = 0; draw < 40; draw++)
   {
      DecalData* picked = data->getRandomBloodDecal();
      ASSERT_TRUE(picked == decals[0] || picked == decals[1]);
      // The comparison serves as the index: false marks slot 0 for the first decal, true marks
      // slot 1 for the second.
      seen[picked == decals[1]] = true;
   }
   EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(PlayerTest, TheWireLayoutCarriesTheSentFields)
{
   NewParticleEmitterDataBlock* dust = new NewParticleEmitterDataBlock;
   DecalData* footprint = new DecalData;
   DecalData* blood = new DecalData;
   // The three objects need ids before the block is packed, and must be registered so that the
   // receiving preload can find them.
   for (SimDataBlock* block : {static_cast<SimDataBlock*>(dust), static_cast<SimDataBlock*>(footprint),
                               static_cast<SimDataBlock*>(blood)})
      ASSERT_TRUE(block->assignId() && block->registerObject());
   // The last four fields set here, from locomotionPriority on, get values other than their
   // defaults, so that finding the defaults in the copy proves they weren't sent.
   PlayerData* sent = declare("Sent", "maxForwardSpeed = 7.5; jumpDelay = 99; groundCollisionOnly = true;"
                                      "boundingBox = \"0.5 0.7 1.9\"; bubbleOffset = \"0 0 3.1\";"
                                      "weaponName[12] = \"Axe\"; bloodColor[1] = \"0.5 0.25 0 1\";"
                                      "genericParticleAttackEffect3 = \"Sparks\"; genericParticleAttackOrientToTarget3 = true;"
                                      "motionTextureName[2] = \"quorl/data/trail\"; weaponMotionMountNumber[3] = 2;"
                                      "billboardClampAll[1] = true; billboardColor[1] = \"1 2 3 4\";"
                                      "constantParticleNodeName[3] = \"head_JNT\"; combatSound7 = \"quorl_ep1/hit7\";"
                                      "combatBlockSound3 = \"quorl_ep1/block3\"; followAngle = 1.25;"
                                      "locomotionPriority = 4; isPedestrian = true; particleForceActive = true;"
                                      "boxHeadPercentage = 0.5;");
   ASSERT_NE(sent, nullptr);
   sent->dustEmitter = dust;
   sent->decalData = footprint;
   // Slot 2 is filled while slot 0 is empty, so the reference must keep its own index in transit
   // and not move to the front.
   sent->bloodDecalData[2] = blood;
   PlayerData* got = transmit(sent);
   EXPECT_FLOAT_EQ(got->maxForwardSpeed, 7.5f);
   EXPECT_EQ(got->jumpDelay, 99);
   EXPECT_TRUE(got->groundCollisionOnly);
   EXPECT_EQ(got->boundingBox, (Point3F{0.5f, 0.7f, 1.9f}));
   EXPECT_NEAR(got->bubbleOffset.z, 3.1f, 1e-4f);
   EXPECT_STREQ(got->weaponName[12], "Axe");
   // The tolerance of one 255th lets a component rounded to a byte pass: 0.25 is 63.75 of 255, and
   // both 63 and 64 lie within one step of it.
   EXPECT_NEAR(got->bloodColor[1].green, 0.25f, 1.0f / 255);
   // The script names of the attack effects count from 1, so genericParticleAttackEffect3 is
   // element 2. The combat sounds count from 0, and combatSound7 is element 7.
   EXPECT_STREQ(got->attackEffects[2].effect, "Sparks");
   EXPECT_TRUE(got->attackEffects[2].orientToTarget);
   EXPECT_STREQ(got->motionTextureName[2], "quorl/data/trail");
   EXPECT_EQ(got->weaponMotionMountNumber[3], 2);
   EXPECT_TRUE(got->billboardClampAll[1]);
   EXPECT_EQ(got->billboardColor[1].alpha, 4);
   EXPECT_STREQ(got->constantParticleNodeName[3], "head_JNT");
   EXPECT_STREQ(got->combatSound[7], "quorl_ep1/hit7");
   EXPECT_STREQ(got->combatBlockSound[3], "quorl_ep1/block3");
   EXPECT_FLOAT_EQ(got->followAngle, 1.25f);
   // The client's preload resolved the references by id.
   EXPECT_EQ(got->dustEmitter, dust);
   EXPECT_EQ(got->decalData, footprint);
   EXPECT_EQ(got->bloodDecalData[2], blood);
   EXPECT_EQ(got->actionList[PlayerData::DeathAction].sequence, data->actionList[PlayerData::DeathAction].sequence);
   // Never sent: the receiving copy keeps its defaults.
   EXPECT_EQ(got->locomotionPriority, 0);
   EXPECT_FALSE(got->isPedestrian);
   EXPECT_FALSE(got->particleForce.active);
   EXPECT_FLOAT_EQ(got->boxHeadPercentage, 0.85f);
}

TEST_F(PlayerTest, ReceivedValuesAreBoundedAndWrongReferencesRefused)
{
   PlayerData* sent = declare("Raw", "");
   ASSERT_NE(sent, nullptr);
   // What a server could send that its own preload would have clamped or never made.
   sent->weaponMotionMountNumber[0] = 7;
   sent->weaponMotionMountNumber[1] = -9;
   // Each axis is bounded by itself: the NaN and the infinity become 0, while the valid 1 in the
   // middle is kept.
   sent->boundingBox = {std::nanf(""), 1, INFINITY};
   sent->billboardTextureName[0] = StringTable::insert("../../etc/passwd");
   sent->motionTextureName[1] = StringTable::insert("/tmp/trail");
   sent->weaponMotionTextureName[3] = StringTable::insert("quorl/data/ok_trail");
   sent->mDustEmitterId = data->getId(); // a PlayerData, not an emitter
   sent->mDecalDataId = 4000;            // nothing
   console.clear();
   // transmit also expects preload to succeed, so a bad reference has to be reported and left null
   // without the whole block being rejected.
   PlayerData* got = transmit(sent);
   EXPECT_EQ(got->weaponMotionMountNumber[0], 3);
   EXPECT_EQ(got->weaponMotionMountNumber[1], -1);
   EXPECT_EQ(got->boundingBox, (Point3F{0, 1, 0}));
   EXPECT_STREQ(got->billboardTextureName[0], "");
   EXPECT_STREQ(got->motionTextureName[1], "");
   EXPECT_STREQ(got->weaponMotionTextureName[3], "quorl/data/ok_trail");
   EXPECT_TRUE(console.mentions("refused the texture name \"../../etc/passwd\""));
   EXPECT_EQ(got->dustEmitter, nullptr);
   EXPECT_EQ(got->decalData, nullptr);
   EXPECT_TRUE(console.mentions("PlayerData::preload - Invalid packet, bad datablockId(dustEmitter): 0x"));
   // 4000 is fa0 in hexadecimal. The emitter's message is matched only up to "0x", because that id
   // is assigned at run time.
   EXPECT_TRUE(console.mentions("PlayerData::preload - Invalid packet, bad datablockId(decalData): 0xfa0"));

   // The 18 reserved references travel as ids and are forgotten by the client's preload.
   sent->mReservedIds[5] = data->getId();
   // Slot 5 arrives with a real id and slot 0 of the fresh block is planted with 77, so the loop
   // below covers both a received value and one that was there before.
   PlayerData* reserved = transmit(sent, [](PlayerData& fresh) { fresh.mReservedIds[0] = 77; });
   for (U32 id : reserved->mReservedIds)
      EXPECT_EQ(id, 0u);
}

TEST_F(PlayerTest, FacePartsAreFoundAgainOnEachBinding)
{
   // Eight names of one mesh on the right, one on the left, one naming nothing.
   for (StringTableEntry& name : data->rightFacePart)
      name = StringTable::insert("head");
   // Only names that match a mesh are counted, so these two give a left count of 1. They are set
   // before make(), whose binding is the first one checked.
   data->leftFacePart[0] = StringTable::insert("body");
   data->leftFacePart[1] = StringTable::insert("noSuchMesh");
   PlayerData* other = playerTest::makeCharacterData("OtherHero");
   TestPlayer* player = make();
   // Binding the other block, which names no face parts, must bring the counts to 0. Binding the
   // first again must bring back 8 and 1, not add to what was there.
   for (int binding = 0; binding < 3; binding++)
   {
      SCOPED_TRACE(binding);
      EXPECT_EQ(player->mRightFacePartCount, PlayerData::FaceParts) << "never appended past 8";
      EXPECT_EQ(player->mLeftFacePartCount, 1u);
      ASSERT_TRUE(player->setDataBlock(other));
      EXPECT_EQ(player->mRightFacePartCount, 0u);
      ASSERT_TRUE(player->setDataBlock(data));
   }
}
