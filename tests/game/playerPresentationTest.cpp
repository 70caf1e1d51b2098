// The characters' presentation: the animation-trigger lines and what each
// calls, the footfall of the ground's surface, the sound markers the
// animations show, the spray slots, the walk into taunts and encounters,
// the ring (its fade, bar and GL state) and the outline of toon materials.
#include <cmath>
#include <string>
#include <vector>

#include "support/audioTestSupport.h"
#include "collision/odePhysics.h"
#include "combat/combatTestSupport.h"
#include "console/console.h"
#include "dgl/glRecorder.h"
#include "game/cameraFX.h"
#include "game/decalManager.h"
#include "game/encounter.h"
#include "game/particleEmitter.h"
#include "game/shapeBaseImage.h"
#include "platform/platform.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/shader.h"
#include "sim/simSet.h"
#include "support/testSupport.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShapeInstance.h"

namespace
{
using combatTest::CombatTest;
using playerTest::TestPlayer;

/// Every trigger name the handler tests, each given its own trigger state.
const char* const TriggerNames[] = {
   "leftStep", "rightStep", "mountPropOn", "mountPropOff", "altMountPropOn", "altMountPropOff", "throwItem",
   "garbageSpray1", "garbageSpray2", "musicNoteParticlesTrigger", "stopMusicNotes", "boom", "genericAttack",
   "genericParticleEffect", "stopGenericParticleEffect", "genericParticleEffect2", "genericParticleEffect3",
   "genericParticleEffect4", "bloodPool", "JorlinDarkSteamEffect", "shake", "specialAttackShake", "slowdown",
   "regularspeed", "SKStomp", "leftHandAttack", "rightHandAttack", "rightHandDING", "startTrail0", "endTrail0",
   "startWeaponTrail0", "endWeaponTrail0", "doScriptCall", "colorAdjustment0", "stopMount0", "restartMount0",
   "stopCurrentLockNode", "restartCurrentLockNode", "hit", "lastHit"};

// The callbacks these tests compare by log. The array behind an initializer_list lives as long as
// the list it was made for, here the whole run, so handing the list on is fine while keeping it in
// a shorter-lived one would not be.
const std::initializer_list<const char*> PresentationCallbacks = {
   "onTaunt", "throwItem", "onAnimationTrigger", "onHitOpponent", "onHitProp", "nonCombatOnHitProp"};

/// A flat box of ground with its top at z = 0, of these category bits.
class Ground
{
public:
   // The box is 1 high and centred at z = -0.5, which puts its top at 0. ODE tests a pair when
   // either side's collide bits match the other's category bits; with none of its own, the ground
   // is found only by things that ask for its category.
   explicit Ground(U32 categories)
   {
      mGeom = dCreateBox(nullptr, 20, 20, 1);
      dGeomSetPosition(mGeom, 0, 0, -0.5);
      dGeomSetCategoryBits(mGeom, categories);
      dGeomSetCollideBits(mGeom, 0);
      odeAssignSpace(mGeom);
   }
   // Destroying the geom also takes it out of the space it was put in, so the ground is gone when
   // the test's scope ends.
   ~Ground() { dGeomDestroy(mGeom); }
   // A copy would hold the same geom handle and destroy it a second time.
   Ground(const Ground&) = delete;
   Ground& operator=(const Ground&) = delete;

private:
   dGeomID mGeom;
};

class PresentationTest : public CombatTest
{
protected:
   void SetUp() override
   {
      CombatTest::SetUp();
      // The labels are written on the shared shape before the hero is made, so the characters
      // built from it find them.
      labelTriggers(data->shape);
      shapeBaseTest::logCallbacks("HeroData", PresentationCallbacks);
      orvin = hero("Orvin");
      ASSERT_NE(orvin, nullptr);
      // Camera effects and the time scale are global and outlast a test. They are reset both here
      // and in TearDown, since the shake counts below start from 0 and a slowdown would leave the
      // scale at 0.1 for whatever runs next.
      gCameraFXManager.clear();
      Con::setFloatVariable("timeScale", 1.0f);
   }
   void TearDown() override
   {
      gCameraFXManager.clear();
      Con::setFloatVariable("timeScale", 1.0f);
      CombatTest::TearDown();
   }

   /// Slot i of the shape's trigger labels names TriggerNames[i].
   static void labelTriggers(TSShape* shape)
   {
      // The index in TriggerNames is the trigger state's number: leftStep gets 0, throwItem gets
      // 6. The shape's table must have room for the whole list. Giving each name its own slot lets
      // a test set one trigger without touching another.
      for (size_t i = 0; i < std::size(TriggerNames); i++)
         shape->animTriggerLabelHashes[i] = TSShape::hashTriggerLabel(TriggerNames[i]);
   }
   static U32 slotOf(const char* name)
   {
      for (size_t i = 0; i < std::size(TriggerNames); i++)
         if (std::string(TriggerNames[i]) == name)
            return U32(i);
      // An unknown name marks the test as failed but does not stop it; the 0 returned is the slot
      // of leftStep, so later messages may speak of that trigger.
      ADD_FAILURE() << name << " is not labelled";
      return 0;
   }
   // Sets the state directly, in place of an animation that passes a trigger frame, so a test
   // decides exactly which triggers the next processing finds.
   static void fire(Player* player, const char* name) { player->getShapeInstance()->setTriggerState(slotOf(name), true); }
   // The false asks without consuming, so a trigger looked at here is still there for the next
   // processing. The step test depends on this when it checks rightStep between two calls.
   static bool pending(Player* player, const char* name)
   {
      return player->getShapeInstance()->checkTriggerNamed(name, false);
   }

   TestPlayer* orvin = nullptr;
};

// ---- the trigger lines ------------------------------------------------------------------------------------

TEST_F(PresentationTest, EachTriggerLineCallsWhatItShouldAndIsConsumed)
{
   eval("datablock ShapeBaseImageData(Mug) { shapeFile = \"\"; }; Orvin.setCurrentMountPropName(Mug);");
   TestPlayer* foe = goblin("Foe", {2, 0, 0});
   TestPlayer* prop = goblin("Crate", {3, 0, 0});
   CombatDirector::current = &director;
   struct Case
   {
      const char* what;
      std::vector<const char*> fired;
      std::function<void()> setUp;
      std::string log;
      std::vector<const char*> stillSet;
   };
   // Built once, before the rows run, from the slot's position at rest; the hero doesn't move in
   // this test. The format has to match how the callback's numbers are turned into text, because
   // the log is compared whole.
   const std::string throwPosition = [&] {
      Matrix4F slot;
      orvin->getSlotTransform(1, &slot);
      char text[100];
      const Point3F p = slot.getPosition();
      std::snprintf(text, sizeof(text), "throwItem %g %g %g", p.x, p.y, p.z);
      return std::string(text);
   }();
   // An opponent takes precedence over a prop, and with neither the hit falls through to the
   // non-combat callback. The first argument tells a last hit (true) from an ordinary one (false).
   // One call handles one foot, so of two steps fired together the right one is left for the next
   // frame.
   const std::vector<Case> cases = {
      {"a script call", {"doScriptCall"}, [] {}, "onAnimationTrigger", {}},
      {"throwItem sends the slot-1 position", {"throwItem"}, [] {}, throwPosition, {}},
      {"a hit with an opponent", {"hit"}, [&] { orvin->mOpponent = foe; }, "onHitOpponent false 0", {}},
      {"a hit with an opponent and a prop: only the opponent",
       {"hit"},
       [&] {
          orvin->mOpponent = foe;
          orvin->mTargetProp = prop;
       },
       "onHitOpponent false 0",
       {}},
      {"a hit on a prop", {"hit"}, [&] { orvin->mTargetProp = prop; },
       "onHitProp false " + std::to_string(prop->getId()) + " 0", {}},
      {"the last hit on a prop lets it go", {"lastHit"}, [&] { orvin->mTargetProp = prop; },
       "onHitProp true " + std::to_string(prop->getId()) + " 0", {}},
      {"a hit on nothing", {"hit"}, [] {}, "nonCombatOnHitProp " + std::to_string(orvin->getId()), {}},
      {"a hit clears every other trigger", {"hit", "leftHandAttack"}, [] {}, "nonCombatOnHitProp " +
       std::to_string(orvin->getId()), {}},
      {"without a hit the untested stay set", {"slowdown", "lastHit"}, [&] { orvin->mOpponent = foe; },
       "onHitOpponent true 0", {}},
      {"the left step first, the right one next frame", {"leftStep", "rightStep"}, [] {}, "", {"rightStep"}},
      {"the music notes need an opponent", {"musicNoteParticlesTrigger"}, [] {}, "", {}},
      {"a shake needs no director", {"shake"}, [] {}, "", {}},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // The hero is shared by the rows, so its trigger states and targets are wiped before the row
      // sets its own. The log is cleared last, just before the processing, so that nothing from
      // the setup gets into the comparison.
      orvin->getShapeInstance()->clearTriggerStates();
      orvin->mOpponent = nullptr;
      orvin->mTargetProp = nullptr;
      c.setUp();
      for (const char* name : c.fired)
         fire(orvin, name);
      shapeBaseTest::clearCallLog();
      orvin->processAnimationTriggers();
      EXPECT_EQ(shapeBaseTest::callLog(), c.log);
      // Goes through the whole list and not just the fired names, so a trigger that is wrongly
      // left over, or wrongly set by the handling of another, shows up too.
      for (const char* name : TriggerNames)
      {
         // Compared as strings, because two equal literals need not share an address.
         const bool expected = std::find_if(c.stillSet.begin(), c.stillSet.end(), [name](const char* s) {
                                  return std::string(s) == name;
                               }) != c.stillSet.end();
         EXPECT_EQ(pending(orvin, name), expected) << name;
      }
   }
   EXPECT_EQ(orvin->getTargetProp(), nullptr) << "the last hit let the prop go";
}

TEST_F(PresentationTest, TimeShakeAndPropsFollowTheirTriggers)
{
   eval("datablock ShapeBaseImageData(Mug) { shapeFile = \"\"; }; datablock ShapeBaseImageData(Pipe) { shapeFile = "
        "\"\"; }; Orvin.setCurrentMountPropName(Mug); Orvin.setPersistentPropName(Pipe);");
   // The persistent prop takes slot 1 at once. The current prop is named but stays off until
   // mountPropOn, which the last two rows rely on.
   ASSERT_EQ(orvin->getMountedImage(1), named<ShapeBaseImageData>("Pipe"));
   CombatDirector::current = &director;
   struct Case
   {
      const char* what;
      const char* trigger;
      bool fullDamage;
      F32 timeScale;
      U32 shakes;
      const char* image1;
   };
   // State carries over from row to row, so the order counts. The slowdown leaves 0.1 for
   // regularspeed to undo, and the number of shakes is a running total: 1 after the plain shake,
   // still 1 after the special shake outside a special, 2 after the one inside.
   const Case cases[] = {
      {"slowdown outside a full-damage special", "slowdown", false, 1.0f, 0, "Pipe"},
      {"slowdown in one", "slowdown", true, 0.1f, 0, "Pipe"},
      {"regular speed again", "regularspeed", true, 1.0f, 0, "Pipe"},
      {"shake", "shake", false, 1.0f, 1, "Pipe"},
      {"the special shake outside a special", "specialAttackShake", false, 1.0f, 1, "Pipe"},
      {"the special shake in one", "specialAttackShake", true, 1.0f, 2, "Pipe"},
      {"the prop on", "mountPropOn", false, 1.0f, 2, "Mug"},
      {"the prop off: the persistent one again", "mountPropOff", false, 1.0f, 2, "Pipe"},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // The flag decides whether the slowdown and the special shake act; the trigger is used up
      // either way, so one that was ignored can't go off later when a special begins.
      director.isFullDamageSpecialAttack = c.fullDamage;
      fire(orvin, c.trigger);
      orvin->processAnimationTriggers();
      EXPECT_FLOAT_EQ(Con::getFloatVariable("timeScale"), c.timeScale);
      EXPECT_EQ(gCameraFXManager.getEffectCount(), c.shakes);
      EXPECT_EQ(orvin->getMountedImage(1), named<ShapeBaseImageData>(c.image1));
      EXPECT_FALSE(pending(orvin, c.trigger)) << "consumed whatever the flag";
   }
   // With no director the flag can't be asked for, and the slowdown has to be ignored without a
   // crash.
   CombatDirector::current = nullptr;
   fire(orvin, "slowdown");
   orvin->processAnimationTriggers();
   EXPECT_FLOAT_EQ(Con::getFloatVariable("timeScale"), 1.0f) << "no director: nothing";
}

TEST_F(PresentationTest, TheAnimationsLabelledTriggersPlayThroughTheirFrames)
{
   // Puts a shape in place under a file name, so that the datablocks below can load it by path
   // without a real file.
   ASSERT_NE(shapeBaseTest::fileShapeResource("playerFiles/labelled.dts", playerTest::characterShape()), nullptr);
   // Each animTrigger text holds a sequence, a position in it from 0 to 1 and a label. Assigning
   // the field again adds a trigger and doesn't replace the one before, so attack gets both a
   // throw and a hit.
   eval("datablock TSShapeConstructor(LabelledDts) { baseShape = \"playerFiles/labelled.dts\";"
        " animTrigger = \"attack 0.3 throwItem\"; animTrigger = \"attack 0.5 hit\";"
        " animTrigger = \"run 0.25 leftStep\"; animTrigger = \"run 0.75 rightStep\"; };"
        "datablock PlayerData(LabelledData : HeroData) { shapeFile = \"playerFiles/labelled.dts\"; };");
   char error[256] = "";
   SimDataBlock* constructor = named<SimDataBlock>("LabelledDts");
   PlayerData* labelled = named<PlayerData>("LabelledData");
   // The constructor is preloaded before the character's datablock, so its triggers are known when
   // the shape is taken into use.
   ASSERT_TRUE(constructor && constructor->preload(true, error, sizeof(error))) << error;
   ASSERT_TRUE(labelled && labelled->preload(true, error, sizeof(error))) << error;
   shapeBaseTest::logCallbacks("LabelledData", PresentationCallbacks);
   TestPlayer* fighter = playerTest::makeCharacter(labelled, {});
   TestPlayer* foe = goblin("Foe", {2, 0, 0});
   ASSERT_TRUE(fighter && foe);
   // The animation is played on the client object, while the opponent is set on the server object;
   // the callbacks in the log show that the two work together.
   TestPlayer* client = playerTest::makeClientOf(fighter);
   ASSERT_NE(client, nullptr);

   fighter->mOpponent = foe;
   shapeBaseTest::clearCallLog();
   fighter->setAnimState(Player::CombatAttackState);
   // 40 frames of 0.032 s are 1.28 s of the attack, in small steps, so that the two positions are
   // passed one after the other as in play.
   for (int frame = 0; frame < 40; frame++)
      client->advanceTime(0.032f);
   const std::string log = shapeBaseTest::callLog();
   // Searching backwards from position 0 can match only at the very start, so this asks whether
   // the log begins with the throw.
   EXPECT_EQ(log.rfind("throwItem ", 0), 0u) << log;
   EXPECT_NE(log.find("|onHitOpponent false 0"), std::string::npos) << "the throw at 0.3, the hit at 0.5: " << log;

   testSupport::AudioSession audio;
   eval("FMODInit();");
   Ground grass(OdeCategory::Grass);
   // Leaves out what starting the sound system wrote, so that the count below is of the run alone.
   audio.log().clear();
   client->setActionThread(PlayerData::RunAction, true, 0, true);
   // 30 frames are just under a second of running; two footfalls are the least that shows both the
   // left and the right trigger.
   for (int frame = 0; frame < 30; frame++)
      client->advanceTime(0.032f);
   EXPECT_GE(audio.log().count("EventSystem::getEvent(quorl_ep1/permanent/Global/footfall_grass"), 2u) << "both feet on grass: " << audio.log().joined();
   eval("FMODShutdown();");
}

// ---- steps and sounds -------------------------------------------------------------------------------------

TEST_F(PresentationTest, FootfallEventsFollowTheSurface)
{
   // More than one bit can be set, and then the order of the tests decides: 0x0C is dirt (0x04)
   // and grass (0x08) together and sounds as dirt. Bits without a surface of their own, and no
   // bits, fall back to concrete.
   const struct
   {
      U32 bits;
      const char* event;
   } cases[] = {
      {0x04, "footfall_dirt"},  {0x08, "footfall_grass"}, {0x0C, "footfall_dirt"},  {0x10, "footfall_water"},
      {0x20, "footfall_wood"},  {0x40, "footfall_metal"}, {0x01, "footfall_concrete"}, {0, "footfall_concrete"},
   };
   for (const auto& c : cases)
      EXPECT_EQ(std::string(orvin->footfallEventFor(c.bits)), std::string("quorl_ep1/permanent/Global/") + c.event)
         << c.bits;
   // The flesh sound belongs to a count that is still full. One step later the count is lower and
   // the same surface bits give grass again, although blood is still on the feet.
   orvin->mBloodyFootprints = Player::BloodyFootprintSteps;
   orvin->mFootprintBloodSource = data;
   EXPECT_STREQ(orvin->footfallEventFor(0x08), PlayerData::FleshFootfallEvent) << "the first step after blood";
   orvin->mBloodyFootprints = Player::BloodyFootprintSteps - 1;
   EXPECT_STREQ(orvin->footfallEventFor(0x08), "quorl_ep1/permanent/Global/footfall_grass");
}

TEST_F(PresentationTest, AStepOnGrassPlaysTheGrassFootfallAndLeavesTintedPrints)
{
   testSupport::AudioSession audio;
   eval("FMODInit();");
   eval("datablock DecalData(Print) { textureName = \"shapeBaseFiles/hitMark\"; };");
   data->decalData = named<DecalData>("Print");
   ASSERT_NE(data->decalData, nullptr);
   // The ground carries two categories at once; the footfall expected below is that of the grass.
   Ground grass(OdeCategory::Grass | OdeCategory::Terrain);
   DecalManager manager;
   // The global points at an object on this test's stack, so it is set back to null before the
   // test ends. Otherwise later code would reach a manager that is gone.
   theDecalManager = &manager;
   orvin->mBloodyFootprints = Player::BloodyFootprintSteps;
   orvin->mFootprintBloodSource = data;
   audio.log().clear();
   // Both feet are fired together, but a call handles one. The first plays the flesh sound for the
   // left foot, the second the grass sound for the right.
   fire(orvin, "leftStep");
   fire(orvin, "rightStep");
   orvin->processAnimationTriggers();
   EXPECT_NE(audio.log().joined().find("footfall_flesh"), std::string::npos) << "the first bloody step";
   EXPECT_TRUE(pending(orvin, "rightStep"));
   orvin->processAnimationTriggers();
   EXPECT_NE(audio.log().joined().find("footfall_grass"), std::string::npos) << audio.log().joined();
   EXPECT_EQ(manager.getDecalCount(), 2u);
   // Each step uses up one bloody footprint, so two steps leave two fewer, and each has left one
   // decal.
   EXPECT_EQ(orvin->mBloodyFootprints, Player::BloodyFootprintSteps - 2);
   theDecalManager = nullptr;
   eval("FMODShutdown();");
}

TEST_F(PresentationTest, SoundMarkersPlayOncePerShowing)
{
   testSupport::AudioSession audio;
   eval("FMODInit();");
   // Entry 0 belongs to the markers whose names end in 0. The texts are interned through the
   // StringTable, so the datablock can keep the bare pointers.
   data->combatSound[0] = StringTable::insert("quorl_ep1/permanent/Global/generic_item_click");
   data->combatHitSound[0] = StringTable::insert("quorl_ep1/permanent/Global/generic_item_click");
   TSShapeInstance* instance = orvin->getShapeInstance();
   TSShapeInstance::MeshObjectInstance* swing = instance->findObjectByName("combatSoundTrigger0");
   ASSERT_NE(swing, nullptr);
   // The markers are boxes inside the body: never drawn, shown or not; the body is.
   const char* const markers[] = {"combatSoundTrigger0", "combatHitSoundTrigger0", "lastHit"};
   // Also false when a marker is missing from the shape, so a renamed mesh can't pass as one that
   // isn't drawn.
   auto noMarkerDrawn = [&] {
      for (const char* name : markers)
         if (!instance->findObjectByName(name) || instance->findObjectByName(name)->enabled)
            return false;
      return true;
   };
   EXPECT_TRUE(noMarkerDrawn());
   ASSERT_NE(instance->findObjectByName("body"), nullptr);
   EXPECT_TRUE(instance->findObjectByName("body")->enabled);
   // Clears the log before the processing, so the number returned is of the sounds started by this
   // one call.
   auto plays = [&] {
      audio.log().clear();
      orvin->processSoundTriggers();
      return audio.log().count("Event::start");
   };
   EXPECT_EQ(plays(), 0u) << "at rest the markers are not shown by an animation";
   // "attack": the swing marker shows at the second key, the impact at the third.
   const S32 attack = orvin->getShapeResource()->findSequence(orvin->getShapeResource()->findName("attack"));
   ASSERT_GE(attack, 0);
   // A thread of its own lets the test put the attack at any position by hand. It is deleted at
   // the end, as the instance would otherwise go on holding it.
   TSAnimThread* thread = instance->createThread();
   // Setting the position alone doesn't touch the meshes; the visibility is worked out in the
   // second call, and that is what the sound handling looks at.
   auto at = [&](F32 position) {
      instance->setThreadSequence(thread, attack, position);
      instance->animateVisibility(0);
   };
   at(0.05f);
   EXPECT_EQ(plays(), 0u) << "the first key hides them";
   at(0.25f);
   EXPECT_EQ(plays(), 1u) << "the swing";
   // Processing turns the marker's visibility down after playing. The animation raises it again at
   // 0.27, so the silence there must come from remembering the showing and not from the
   // visibility.
   EXPECT_LT(swing->visibility, 0.5f) << "hidden again";
   EXPECT_TRUE(noMarkerDrawn()) << "shown by the animation, still not drawn";
   at(0.27f);
   EXPECT_EQ(plays(), 0u) << "the same showing";
   at(0.5f);
   EXPECT_EQ(plays(), 1u) << "the impact";
   at(0.05f);
   // The result isn't needed, but the call is: the handler has to see the marker hidden once, or
   // the next position would count as the same showing and stay silent.
   plays();
   at(0.25f);
   EXPECT_EQ(plays(), 1u) << "a new showing";
   instance->deleteThread(thread);
   eval("FMODShutdown();");
}

// ---- spray slots ------------------------------------------------------------------------------------------

TEST_F(PresentationTest, SpraySlotsFillReuseStopAndRefuseStrangeSlots)
{
   eval("datablock SpriteParticleDataBlock(Spark) { lifetime = 500; };"
        "datablock NewParticleEmitterDataBlock(Sparks) { name[0] = \"Spark\"; };"
        "datablock NewParticleEmitterDataBlock(Stacked) { name[0] = \"Spark\"; stackable = true; };");
   NewParticleEmitterDataBlock* sparks = named<NewParticleEmitterDataBlock>("Sparks");
   NewParticleEmitterDataBlock* stacked = named<NewParticleEmitterDataBlock>("Stacked");
   ASSERT_TRUE(sparks && stacked);
   EXPECT_EQ(orvin->startSprayEmitter(sparks, 2, nullptr, nullptr, true, -1, false), 0);
   // Data and node decide about reuse; the one flag that differs from the call before does not.
   // The same data on node 3 takes a new slot.
   EXPECT_EQ(orvin->startSprayEmitter(sparks, 2, nullptr, nullptr, false, -1, false), 0) << "reused: same data and node";
   EXPECT_EQ(orvin->startSprayEmitter(sparks, 3, nullptr, nullptr, false, -1, false), 1) << "another node";
   // A stackable emitter doesn't share a slot even with equal data and node. Slots 0 and 1 are
   // taken, so this loop fills 2 to 7 and leaves none of the eight free.
   for (S32 i = 2; i < 8; i++)
      EXPECT_EQ(orvin->startSprayEmitter(stacked, 2, nullptr, nullptr, false, -1, false), i) << "stackable: new slots";
   testSupport::ConsoleCapture console;
   // With the slots full the call returns -1 and writes to the console; no running emitter is
   // thrown out to make room.
   EXPECT_EQ(orvin->startSprayEmitter(stacked, 2, nullptr, nullptr, false, -1, false), -1);
   EXPECT_TRUE(console.mentions("TOO MANY SPRAY EMITTERS!"));
   EXPECT_TRUE(orvin->stopSprayEmitter(4));
   // Stopping ends the emission but leaves the emitter in its slot, where particles already in the
   // air can live on. A slot counts as free once its emitter no longer emits.
   EXPECT_FALSE(orvin->getSpraySlot(4).emitter->isEmitting());
   EXPECT_EQ(orvin->startSprayEmitter(stacked, 5, nullptr, nullptr, false, -1, false), 4) << "a stopped slot is free";
   // Valid slots run from 0 to 7, so these are the values just outside on both sides and one far
   // off. They are refused before the table is touched.
   for (S32 slot : {-1, 8, 100})
   {
      EXPECT_FALSE(orvin->stopSprayEmitter(slot)) << slot;
      EXPECT_FALSE(orvin->setSprayEmissionWhenHidden(slot, false)) << slot;
   }
   // The script method takes the flag first and the slot second, the reverse of the C++ call: this
   // switches slot 1 off. The stop for slot 9 lies outside the table and has no effect.
   eval("Orvin.setSprayEmissionWhenHidden(false, 1); Orvin.stopGenericSprayEmitter(9);");
   EXPECT_FALSE(orvin->getSpraySlot(1).emitWhenHidden);
   EXPECT_EQ(eval("return Orvin.doGenericSprayEmitter(Sparks, \"head_JNT\", 0, 7);"), "-1") << "no image slot 7";
   EXPECT_EQ(eval("return Orvin.doGenericSprayEmitter(Nothing, \"head_JNT\");"), "-1");
   EXPECT_TRUE(console.mentions("Could not find generic spray emitter data: Nothing"));
}

TEST_F(PresentationTest, HiddenCharactersEmitOnlyFromSlotsThatEmitWhenHidden)
{
   // A particle every 10 ms makes about ten in each 0.1 s advance, and none of them reaches its
   // lifetime of 2000 ms, so the count can't fall back to 0 by itself.
   eval("datablock SpriteParticleDataBlock(Spark) { lifetime = 2000; };"
        "datablock NewParticleEmitterDataBlock(Sparks) { name[0] = \"Spark\"; ejectionPeriodMS = 10; };");
   NewParticleEmitterDataBlock* sparks = named<NewParticleEmitterDataBlock>("Sparks");
   ASSERT_EQ(orvin->startSprayEmitter(sparks, 2, nullptr, nullptr, true, -1, false), 0);
   orvin->setObjectHidden(true);
   // The setting belongs to the slot and is looked at while time advances, so it can be switched
   // with the same emitter still in place, as the second half does.
   orvin->setSprayEmissionWhenHidden(0, false);
   orvin->advanceTime(0.1f);
   EXPECT_EQ(orvin->getSpraySlot(0).emitter->getParticleCount(), 0u);
   orvin->setSprayEmissionWhenHidden(0, true);
   orvin->advanceTime(0.1f);
   EXPECT_GT(orvin->getSpraySlot(0).emitter->getParticleCount(), 0u);
}

// ---- the walk into battle ---------------------------------------------------------------------------------

TEST_F(PresentationTest, ATauntComesOnceAndAnEncounterStartsTheBattle)
{
   // Taunts and the start of a battle come out of the player character's own tick, so the hero is
   // made that character first.
   orvin->setAsPC();
   // Six metres is near enough for a taunt but too far for the battle, which lets the first half
   // check the taunt alone.
   TestPlayer* foe = goblin("Foe", {6, 0, 0});
   shapeBaseTest::logCallbacks("GoblinData", PresentationCallbacks);
   CombatDirector::current = &director;
   testSupport::ConsoleCapture console;
   shapeBaseTest::clearCallLog();
   // The player character's navigator speaks too: count the taunts alone.
   const auto taunts = [] {
      const std::string log = shapeBaseTest::callLog();
      size_t count = 0;
      // Each search begins one character after the last match, so that the same one isn't found
      // again.
      for (size_t at = log.find("onTaunt"); at != std::string::npos; at = log.find("onTaunt", at + 1))
         count++;
      return count;
   };
   orvin->processTick(nullptr);
   EXPECT_EQ(taunts(), 1u);
   // This flag on the foe is what keeps the second tick silent; the distance is still the same.
   EXPECT_TRUE(foe->hasTaunted);
   orvin->processTick(nullptr);
   EXPECT_EQ(taunts(), 1u) << "once";

   // Brings the foe close enough for the battle test. It isn't in a group with an encounter yet,
   // so the tick ends with a console line and no battle.
   foe->setTransform(Matrix4F());
   orvin->processTick(nullptr);
   EXPECT_TRUE(console.mentions("TestForCombatProximity: Can't find combat encounter object for: Foe."));
   EXPECT_FALSE(orvin->isInCombat());

   // The encounter is found in the outer group of the foe's group; while
   // it is inactive the walk ends there.
   eval("new ScriptObject(CampScript);"
        "new SimGroup(Outer) { new Encounter(Camp) { script = CampScript; }; new SimGroup(Enemies); };"
        "function CampScript::beginTransition(%this, %group, %pc) { $transition = %group SPC %pc; }");
   // The foe goes into the inner group, while the encounter sits beside that group in the outer
   // one. The search therefore has to go up one level from the foe's own group.
   named<SimGroup>("Enemies")->addObject(foe);
   orvin->processTick(nullptr);
   // The encounter found is kept on the foe even though it is inactive. An inactive one stops the
   // walk before the battle and before the script's beginTransition, which is why the variable is
   // still empty.
   EXPECT_EQ(foe->getEncounter(), named<SimObject>("Camp"));
   EXPECT_FALSE(orvin->isInCombat());
   EXPECT_EQ(Con::getVariable("transition"), std::string());

   eval("Camp.active = true;");
   orvin->processTick(nullptr);
   EXPECT_TRUE(orvin->isInCombat());
   EXPECT_TRUE(director.combatActive);
   // The script is given the group that holds the encounter, Outer, and not the foe's own group
   // Enemies, followed by the player character.
   EXPECT_EQ(Con::getVariable("transition"),
             std::to_string(named<SimObject>("Outer")->getId()) + " " + std::to_string(orvin->getId()));
}

// ---- appearance items -------------------------------------------------------------------------------------

TEST_F(PresentationTest, AppearanceItemsComeFromTheBodysShapeAndTheFaceFollowsTheViewingSide)
{
   const char* const path = "playerFiles/maleSkinny.dts";
   // The shape is made from a text description and registered under this path, so the datablock
   // below loads it as if it were a file.
   ASSERT_NE(shapeBaseTest::fileShapeResource(path, shapeBaseTest::demoShape("crap/maleSkinny.txt")), nullptr);
   PlayerData* body = playerTest::makeCharacterData(nullptr);
   ASSERT_NE(body, nullptr);
   body->shapeName = StringTable::insert(path);
   char error[256] = "";
   ASSERT_TRUE(body->preload(true, error, sizeof(error))) << error;
   TestPlayer* figure = playerTest::makeCharacter(body, {0, 9, 0});
   ASSERT_NE(figure, nullptr);
   const std::string id = std::to_string(figure->getId());
   // The figure has no name, so the script calls go through its id.
   const auto call = [&](const std::string& method) { return eval("return " + id + "." + method + ";"); };

   EXPECT_NE(call("getCrapItems()").find("hair head torso"), std::string::npos) << call("getCrapItems()");
   call("setCrap(hair, bun)");
   EXPECT_EQ(call("getCurrentCrapItemType(hair)"), "bun");
   // A change of an item marks the appearance as dirty, which is what makes it go out to the
   // clients with the next update.
   EXPECT_TRUE(figure->getDirtyMaskBits() & Player::AppearanceMask);
   call("setNextCrapItemType(hair)");
   // "bun" is the last type of the hair, so asking for the next one goes round to the first.
   EXPECT_EQ(call("getCurrentCrapItemType(hair)"), "short") << "wraps after the last type";
   EXPECT_EQ(call("getCurrentCrapItemType(wings)"), "");
   EXPECT_EQ(call("getItemColorIRGB(wings, 0)"), "");
   // The client object's shape carries the tints: the hair's red is its shader's.
   TestPlayer* client = playerTest::makeClientOf(figure);
   ASSERT_NE(client, nullptr);
   const std::string clientId = std::to_string(client->getId());
   // Set directly on the client's own item set, since this pair of objects has no connection to
   // carry the change across.
   client->getItemSet().setItemType("hair", "bun");
   EXPECT_EQ(eval("return " + clientId + ".getItemColorIRGB(hair, 0);"), "115 77 38 255");
   // The last argument multiplies the colour: 115, 77 and 38 become 230, 154 and 76, while the
   // alpha stays at 255.
   EXPECT_EQ(eval("return " + clientId + ".getItemTypeColorIRGB(hair, bun, 0, 2);"), "230 154 76 255");

   // The eyes are one of the body's two; without eyebrows the face stays fixed.
   call("randomCrap()");
   const std::string eyes = call("getCurrentCrapEyes()");
   // The choice is random, so either type is right; anything else, or nothing at all, is not.
   EXPECT_TRUE(eyes == "round" || eyes == "narrow") << eyes;
   EXPECT_EQ(call("getCurrentCrapEyebrows()"), "");

   // Chosen face parts: with no camera the right-side twins show them.
   figure->mFacePartNames[0] = StringTable::insert("bushy");
   // Entry 0 is the eyebrows and entry 1 the eyes. The body has no eyebrows, so the first name
   // also shows that a part the shape lacks does no harm.
   figure->mFacePartNames[1] = StringTable::insert("narrow");
   Matrix4F pivot;
   figure->updateFacePartsForView(pivot);
   CrapItemSet& items = figure->getItemSet();
   // The plain item and its twin are exchanged and not shown together: "eyes" is hidden and
   // "eyes1" takes over the chosen type.
   EXPECT_TRUE(items.isItemHidden("eyes"));
   EXPECT_STREQ(items.getCurrentItemTypeName("eyes1"), "narrow");
}

// ---- rings and outline ------------------------------------------------------------------------------------

class RingTest : public PresentationTest
{
protected:
   /// The ring's colours drawn in one frame, in order.
   std::vector<ColorF> drawRing(TestPlayer* who)
   {
      // The recorder stands in for GL just for this one call and is taken out again before the
      // colours are read; its list of calls stays readable afterwards. One colour is set for each
      // quad, so the size of the result is also the number of quads drawn.
      SceneState state;
      GLRecorder::install();
      who->renderSelectionRings(&state);
      GLRecorder::restore();
      std::vector<ColorF> colours;
      for (const GLCall& call : GLRecorder::callsTo("glColor4f"))
         colours.push_back({call.floatArg(0), call.floatArg(1), call.floatArg(2), call.floatArg(3)});
      return colours;
   }
};

TEST_F(RingTest, ASelectedEnemyHasARedRingAndOutlineAndTheGLStateIsRestored)
{
   TestPlayer* foe = goblin("Foe", {1, 0, 0});
   foe->mSelectionRingMode = 1;
   foe->mSelected = true;
   foe->mSelectedFriendly = false;
   foe->mHitCounter = 2;
   const std::vector<ColorF> colours = drawRing(foe);
   // The positions checked below depend on this order: 0 is the selection quad and 2 the bar. An
   // ASSERT is used because a shorter list would make those accesses run past its end.
   ASSERT_EQ(colours.size(), 4u) << "selection quad, bar ground, bar, ring top";
   EXPECT_FLOAT_EQ(colours[0].red, 0.75f);
   EXPECT_FLOAT_EQ(colours[0].green, 0.25f);
   EXPECT_FLOAT_EQ(colours[2].red, 0.94f) << "two hits: the yellow bar";
   EXPECT_TRUE(foe->isOutlineOn());
   EXPECT_FLOAT_EQ(foe->getOutlineColor().red, 0.75f);
   const std::vector<std::string> order = GLRecorder::sequence({"glEnable", "glDisable", "glDepthMask"});
   ASSERT_FALSE(order.empty());
   const std::vector<GLCall> enables = GLRecorder::callsTo("glEnable");
   // Only the last call of each kind tells which state is left behind, so the checks look at the
   // back of the lists.
   EXPECT_EQ(enables.back().enumArg(0), GLenum(GL_LIGHTING)) << "lighting back on last";
   const std::vector<GLCall> masks = GLRecorder::callsTo("glDepthMask");
   EXPECT_EQ(masks.back().intArg(0), GL_TRUE);
   size_t offsetOff = 0;
   // Adds 1 for each call that turns the polygon offset off; exactly one shows that it is switched
   // off again and not several times over.
   for (const GLCall& call : GLRecorder::callsTo("glDisable"))
      offsetOff += call.enumArg(0) == GL_POLYGON_OFFSET_FILL;
   EXPECT_EQ(offsetOff, 1u);

   // The bar quad follows the hit counter.
   for (const auto& [hits, quads] : {std::pair{0, 3u}, std::pair{1, 4u}, std::pair{3, 4u}})
   {
      // Without hits the bar's own quad is left out and three remain; from the first hit on there
      // are four.
      foe->mHitCounter = hits;
      EXPECT_EQ(drawRing(foe).size(), quads) << hits;
   }
   // Mode 0 does more than draw nothing: the same call also drops the selection and the outline,
   // so the character isn't still marked when rings are shown again.
   foe->mSelectionRingMode = 0;
   EXPECT_TRUE(drawRing(foe).empty());
   EXPECT_FALSE(foe->mSelected);
   EXPECT_FALSE(foe->isOutlineOn()) << "ring mode 0 clears the outline";
}

TEST_F(RingTest, ADeadRingFadesOverThreeSecondsAndAgainAfterResurrection)
{
   TestPlayer* foe = goblin("Foe", {1, 0, 0});
   foe->mSelectionRingMode = 1;
   foe->setHitPoints(0, false);
   // These 10 ms can cost the first reading at most 10 / 3000 = 0.0033 of its alpha, which is
   // within the 0.01 allowed below.
   Platform::advanceTime(10);
   // The times are added to one another, so the drawings come 0, 1500 and 3000 ms on. The alpha
   // falls evenly: after 1500 of 3000 ms it is 0.5. The -1 isn't an alpha but marks the row in
   // which nothing may be drawn.
   const struct
   {
      U32 after;
      F32 alpha;
   } steps[] = {{0, 1.0f}, {1500, 0.5f}, {1500, -1}};
   for (const auto& step : steps)
   {
      Platform::advanceTime(step.after);
      const std::vector<ColorF> colours = drawRing(foe);
      if (step.alpha < 0)
         EXPECT_TRUE(colours.empty()) << "gone after three seconds";
      else
      {
         ASSERT_FALSE(colours.empty());
         EXPECT_NEAR(colours.back().alpha, step.alpha, 0.01f) << step.after;
      }
   }
   foe->setHitPoints(50, false);
   // Two quads are left for a character that is neither selected nor hit. Drawing the living
   // character is also what clears its death time, so this call has to come before the check
   // below.
   EXPECT_EQ(drawRing(foe).size(), 2u);
   EXPECT_EQ(foe->getDeathTime(), 0u) << "a living character forgets its death";
   // Had the old death time been kept, more than three seconds would already have passed and this
   // ring would not be drawn at all.
   foe->setHitPoints(0, false);
   const std::vector<ColorF> again = drawRing(foe);
   ASSERT_FALSE(again.empty()) << "the second death fades from its start";
   EXPECT_NEAR(again.back().alpha, 1.0f, 0.01f);
}

/// A toon shader that keeps its outline parameters (the settings that stand
/// in before GL starts know none).
class OutlineToon : public Shader
{
public:
   // Copies the current colour and width along with the shader; the caller owns the result.
   Shader* clone() const override { return new OutlineToon(*this); }
   const char* getName() const override { return "ToonShader"; }
   // Name and id must both be those of the toon shader, since the outline is applied to toon
   // materials and has to recognise this class as one.
   U32 getTypeId() const override { return ShaderManager::hashName("ToonShader"); }
   U32 getPassCount() const override { return 1; }
   void activate() override {}
   void apply(S32) override {}
   void deactivate() override {}
   // Hashes other than the two outline parameters are ignored here, while getParameter answers
   // them with false and leaves the value as it was.
   void setParameter(U32 hash, const ShaderParamValue& value) override
   {
      if (hash == ShaderManager::hashName("lineColor"))
         color = {value.floatValues[0], value.floatValues[1], value.floatValues[2], value.floatValues[3]};
      else if (hash == ShaderManager::hashName("lineWidth"))
         width = value.floatValues[0];
   }
   bool getParameter(ShaderParamValue& value, U32 hash) const override
   {
      if (hash == ShaderManager::hashName("lineColor"))
         value = ShaderParamValue::makeFloat4(color.red, color.green, color.blue, color.alpha);
      else if (hash == ShaderManager::hashName("lineWidth"))
         value = ShaderParamValue::makeFloat(width);
      else
         return false;
      return true;
   }
   // Start values unlike any outline set in the test, so a restored material can be told from one
   // that still has the outline or was reset to something else.
   ColorF color{0.1f, 0.2f, 0.3f, 1};
   F32 width = 2;
};

TEST_F(PresentationTest, TheOutlineWritesAndRestoresTheToonMaterials)
{
   TestPlayer* client = playerTest::makeClientOf(orvin);
   ASSERT_NE(client, nullptr);
   TSMaterialList* list = client->getShapeInstance()->getMaterialList();
   ASSERT_NE(list, nullptr);
   // The outline is written into the materials themselves. In a list shared through the shape
   // resource it would appear on every character with that shape.
   EXPECT_NE(list, orvin->getShapeResource()->materialList) << "the client's own materials";
   ASSERT_FALSE(list->shaders.empty());
   // The list owns its shaders, so the old ones are deleted before being replaced. The outline's
   // materials must then be collected again, as the earlier collection was made for shaders that
   // are gone. A pointer returned by one call is dead after the next.
   auto freshShaders = [&] {
      for (Shader*& shader : list->shaders)
      {
         delete shader;
         shader = new OutlineToon;
      }
      client->setupOutlineMaterials();
      return static_cast<OutlineToon*>(list->shaders[0]);
   };
   OutlineToon* toon = freshShaders();
   ASSERT_EQ(client->getOutlineMaterialCount(), U32(list->shaders.size())) << "every material of the character is toon";
   // Set on the server object and found in the client object's materials, with no update in
   // between. The same call on the client object changes nothing, as the green value below shows.
   orvin->setOutline({1, 0, 0, 1}, 5);
   EXPECT_EQ(toon->color.red, 1.0f);
   EXPECT_EQ(toon->width, 5.0f);
   client->setOutline({0, 1, 0, 1}, 4);
   EXPECT_EQ(toon->color.green, 0.0f) << "a client object does nothing";
   orvin->clearOutline();
   EXPECT_FLOAT_EQ(toon->color.red, 0.1f) << "the material's own line colour again";
   EXPECT_FLOAT_EQ(toon->width, 2.0f);
   EXPECT_FALSE(orvin->isOutlineOn());
   EXPECT_EQ(orvin->getOutlineColor().blue, 1.0f) << "cleared to magenta";

   orvin->setOutline({0, 0, 1, 1}, 6);
   // New shaders arrive while the outline is on. Their own values have to be saved before the
   // outline is written over them; in the other order clearOutline would bring back 6 and not 2.
   toon = freshShaders();
   EXPECT_EQ(toon->width, 6.0f) << "materials collected while the outline is on take it at once";
   orvin->clearOutline();
   EXPECT_FLOAT_EQ(toon->width, 2.0f);
}

// ---- colour texts -----------------------------------------------------------------------------------------

TEST(ItemColorText, HueSaturationAndValueBecomeByteChannels)
{
   // Channels are rounded, not cut: 0.5 x 255 = 127.5 gives 128. A hue of 1 is red again like 0. A
   // scale of -1 means none, and one of 2 is held at 255. In the last row hue 0.1 lies 0.6 into
   // the first sixth, so green is 0.8 x (1 - 0.5 x 0.4) = 0.64, or 163, between red 204 and blue
   // 102.
   const struct
   {
      F32 h, s, v, scale;
      const char* text;
   } cases[] = {
      {0, 0, 1, -1, "255 255 255 255"}, {0, 1, 1, -1, "255 0 0 255"},     {1, 1, 1, -1, "255 0 0 255"},
      {1.0f / 3, 1, 1, -1, "0 255 0 255"}, {2.0f / 3, 1, 1, -1, "0 0 255 255"}, {0.5f, 1, 0.5f, -1, "0 128 128 255"},
      {0, 0, 1, 0.5f, "128 128 128 255"}, {0, 0, 1, 2, "255 255 255 255"},   {0.1f, 0.5f, 0.8f, -1, "204 163 102 255"},
   };
   for (const auto& c : cases)
   {
      // The longest text, four times 255 with blanks between, takes 15 characters and the closing
      // zero, so 32 is ample.
      char out[32];
      EXPECT_STREQ(Player::itemColorText(out, sizeof(out), c.h, c.s, c.v, c.scale), c.text)
         << c.h << " " << c.s << " " << c.v << " x" << c.scale;
   }
}
} // namespace
