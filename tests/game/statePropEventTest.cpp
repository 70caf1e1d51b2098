// The state prop events: sounds, particles (the placement, the shared
// cleanup group), particle lights, camera shakes, attacks and script calls,
// each acting on the side it belongs to.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/fmodManager.h"
#include "console/console.h"
#include "game/cameraFX.h"
#include "game/combat/attack.h"
#include "game/lightParticle.h"
#include "game/particleEmitter.h"
#include "statePropTestSupport.h"
#include "support/audioTestSupport.h"

namespace
{
using namespace statePropTest;

// Plays the events of state props on a server chest and its client object, both living in one
// process, and checks which of the two acts. The tests put event datablocks into the slots of
// TestChest by script, make the instances and send the state from server to client by hand; ticks
// then let the events fire. Events go into the slots before the instances are made. The two groups
// from SetUp must exist before an emitter runs. Script variables, the audio log and the camera
// effect manager are shared by both sides, so their counts show whether one side or both acted.
class StatePropEventTest : public StatePropTest
{
protected:
   void SetUp() override
   {
      StatePropTest::SetUp();
      // A fatal failure in SetUp keeps the test body from running, so the tests can use TestChest
      // without checking it again.
      ASSERT_NE(chestProp(), nullptr);
      eval("new SimGroup(ParticleCleanup); new SimGroup(MissionCleanup);");
   }

   /// The chest prop with one more event in slot 0 (declared by script first).
   void withEvent(const std::string& eventScript, const char* eventName)
   {
      // The assignment is appended straight to eventScript, so that script must end with a
      // semicolon. It runs last, when the datablock it names has been declared.
      eval(eventScript + "TestChest.events[0] = " + eventName + ";");
   }
   /// A server chest and its client object, both opening.
   void openPair(StatePropInstance*& server, StatePropInstance*& ghost, const char* name = nullptr)
   {
      // The pair starts in Closed so that both objects exist before Opening is entered; the state
      // then reaches the client object as a change and not as part of its first update.
      server = makeInstance("prop = TestChest; stateName = \"Closed\";", name);
      ghost = makeGhost(server);
      ASSERT_NE(ghost, nullptr);
      server->setStateName("Opening");
      update(server, ghost, StatePropInstance::StateMask);
   }
};

TEST_F(StatePropEventTest, TheSoundPlaysOnceOnTheClientAndAnUnknownStateNeverFires)
{
   testSupport::AudioSession audio;
   eval("FMODInit();");
   ASSERT_TRUE(gFMODManager.isSetUp());
   // Never goes into slot 1 through the script itself, while the helper puts Creak into slot 0.
   // Ajar is no state the chest enters here, so slot 1 must leave no trace in the counts below.
   withEvent("datablock StatePropAudioEvent(Creak) { stateName = \"Opening\"; triggerTime = 0; "
             "soundEventName = \"quorl_ep1/permanent/Global/generic_item_click\"; };"
             "datablock StatePropAudioEvent(Never) { stateName = \"Ajar\"; triggerTime = 0; "
             "soundEventName = \"quorl_ep1/permanent/Global/generic_item_click\"; };"
             "TestChest.events[1] = Never;",
             "Creak");
   StatePropInstance* server = nullptr;
   StatePropInstance* ghost = nullptr;
   openPair(server, ghost);
   // Emptied after the pair is made, so that the single start counted below comes from the ticks.
   audio.log().clear();
   // Twenty ticks of 32 add up to 640, long past the trigger time of 0, so a sound that fired
   // again on later ticks would show in the count.
   for (int i = 0; i < 20; i++)
      tick(32);
   // Both objects write to the same log; a sound from the server object as well would make this 2.
   EXPECT_EQ(audio.log().count("Event::start"), 1u) << audio.log().joined();
   EXPECT_EQ(server->getFiredEvents(), 1u) << "both sides run the timing";
   EXPECT_EQ(ghost->getFiredEvents(), 1u);
   // Runs while the audio session object is still alive, as that is destroyed at the end of the
   // test.
   eval("FMODShutdown();");
}

TEST_F(StatePropEventTest, ParticlesComeFromTheNodeOrThePropAndItsOffset)
{
   eval("datablock SpriteParticleDataBlock(Dust) { lifetime = 200; };"
        "datablock NewParticleEmitterDataBlock(DustEmitter) { name[0] = \"Dust\"; };");
   // The position, quarter turn and scale all differ from their defaults, so a placement that
   // skips one of them gives other numbers.
   StatePropInstance* chest = makeInstance("prop = TestChest; stateName = \"Closed\"; position = \"10 0 0\"; "
                                           "rotation = \"0 0 1 90\"; scale = \"2 2 2\";");
   ASSERT_NE(chest, nullptr);
   // The hinge lies at (0, 0.35, 0.5) and the lid 0.06 above it, 0.35 back: (0, 0, 0.56); scaled 2, turned a quarter.
   const struct
   {
      const char* fields;
      Point3F position;
      Point3F up;
      Point3F side;
   } cases[] = {
      {"nodeName = \"lid\";", {10, 0, 1.12f}, {0, 0, 1}, {0, -1, 0}},
      {"nodeName = \"nowhere\";", {10, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"noOrientation = true;", {10, 0, 0}, {0, 0, 1}, {1, 0, 0}},
      {"nodeName = \"lid\"; noOrientation = true; offset = \"0 0 -1\";", {10, 0, 0.12f}, {0, 0, 1}, {0, -1, 0}},
   };
   int index = 0;
   for (const auto& c : cases)
   {
      const std::string name = "Puff" + std::to_string(index++);
      // Each row declares a datablock of its own, Puff0 to Puff3, so that no field carries over
      // from the row before.
      StatePropParticleEvent* event = declare<StatePropParticleEvent>(
         "StatePropParticleEvent", name.c_str(), std::string("stateName = \"Open\"; triggerTime = 0; emitter = DustEmitter; ") + c.fields);
      ASSERT_NE(event, nullptr) << console.joined();
      // The placement is asked for directly, so no state has to be entered and no tick has to run.
      const StatePropParticleEvent::Placement placement = event->getPlacement(chest);
      for (U32 axis = 0; axis < 3; axis++)
      {
         EXPECT_NEAR(placement.position[axis], c.position[axis], 1e-4f) << c.fields << " axis " << axis;
         EXPECT_NEAR(placement.up[axis], c.up[axis], 1e-4f) << c.fields << " axis " << axis;
         EXPECT_NEAR(placement.side[axis], c.side[axis], 1e-4f) << c.fields << " axis " << axis;
      }
      EXPECT_EQ(placement.velocity, (Point3F{0, 0, 0})) << "no body, no velocity";
   }
}

TEST_F(StatePropEventTest, InstancesOfOnePropShareTheCleanupGroup)
{
   // The emitter spawns pebbles (state props themselves) into the event's group.
   eval("datablock StatePropState(Lying) { name = \"state0\"; };"
        "datablock StateProp(Pebble) { states[0] = Lying; noCollision = true; };"
        "datablock StatePropParticleDataBlock(PebbleParticle) { propName = \"Pebble\"; lifetime = 5000; period = 10; };"
        "datablock NewParticleEmitterDataBlock(PebbleEmitter) { name[0] = \"PebbleParticle\"; };");
   // The event combines two settings that act differently when the state is left: the cleanup
   // empties the group shared by the instances, while stateChangeKill stops the emitter of the one
   // instance that leaves.
   withEvent("datablock StatePropParticleEvent(Scatter) { stateName = \"Opening\"; triggerTime = 0; "
             "emitter = PebbleEmitter; cleanUpStatePropParticlesOnStateChange = true; stateChangeKill = true; };",
             "Scatter");
   StatePropParticleEvent* scatter = dynamic_cast<StatePropParticleEvent*>(Sim::findObject("Scatter"));
   StatePropInstance* first = nullptr;
   StatePropInstance* firstGhost = nullptr;
   StatePropInstance* second = nullptr;
   StatePropInstance* secondGhost = nullptr;
   openPair(first, firstGhost);
   openPair(second, secondGhost);
   // Five ticks of 32 make 160, which at a period of 10 is about 16 pebbles per emitter. The 20
   // asked for below therefore need both emitters, and a lifetime of 5000 keeps the pebbles from
   // running out during the test.
   for (int i = 0; i < 5; i++)
      tick(32);
   SimGroup* group = scatter->getParticleGroup();
   ASSERT_NE(group, nullptr);
   EXPECT_GE(group->size(), 20u) << "both client objects' emitters fill it";
   EXPECT_TRUE(firstGhost->getEventSlot(0).active && secondGhost->getEventSlot(0).active);
   EXPECT_FALSE(first->getEventSlot(0).active) << "a server object emits nothing";
   // The server object has an emitter in its slot too, so the slot being inactive and the emitter
   // being empty are checked separately.
   EXPECT_EQ(first->getEventSlot(0).emitter->getParticleCount(), 0u);

   // One client object leaves the state: every pebble goes, the group is new and empty.
   const U32 before = group->getId();
   first->setStateName("Closed");
   update(first, firstGhost, StatePropInstance::StateMask);
   ASSERT_NE(scatter->getParticleGroup(), nullptr);
   EXPECT_NE(scatter->getParticleGroup()->getId(), before);
   // No tick runs between the update and this check, so the second client object, which goes on
   // emitting, has not refilled the group yet.
   EXPECT_EQ(scatter->getParticleGroup()->size(), 0u);
   EXPECT_FALSE(firstGhost->getEventSlot(0).active) << "stateChangeKill stops its emitting";
   EXPECT_TRUE(secondGhost->getEventSlot(0).active);
}

TEST_F(StatePropEventTest, LightEventsDriveAPointLightAndLetItGo)
{
   // The emitter lasts 64 and an ember 100, so it is still active after one tick of 32, and ten
   // more ticks (352 in all) outlast both.
   eval("datablock SpriteParticleDataBlock(Ember) { lifetime = 100; period = 10; };"
        "datablock NewParticleEmitterDataBlock(EmberEmitter) { name[0] = \"Ember\"; lifetime = 64; };");
   for (const char* type : {"Spot", "Point"})
   {
      const std::string name = std::string(type) + "Glow";
      // The noise values lie outside the accepted range on purpose: -2 comes back as 0 and 3 as 1
      // below.
      withEvent("datablock StatePropParticleLightEvent(" + name + ") { stateName = \"Opening\"; triggerTime = 0; "
                   "emitter = EmberEmitter; type = \"" + type + "\"; mask = \"Props\"; noiseFreq = -2; noiseScale = 3; };",
                name.c_str());
      StatePropInstance* server = nullptr;
      StatePropInstance* ghost = nullptr;
      openPair(server, ghost);
      // A SimObjectPtr turns null when its object is deleted, which lets the test see the light's
      // end without touching freed memory.
      SimObjectPtr<ParticleLight> light = ghost->getEventSlot(0).light.getObject();
      ASSERT_FALSE(light.isNull()) << type;
      EXPECT_EQ(light->getMask(), 0x6000u);
      EXPECT_EQ(light->getNoiseFreq(), 0.0f);
      EXPECT_EQ(light->getNoiseScale(), 1.0f);
      EXPECT_FALSE(light->isProcessingTicks()) << "the instance steps it";
      tick(32);
      EXPECT_TRUE(ghost->getEventSlot(0).active) << type;
      EXPECT_GT(light->getEmitter()->getParticleCount(), 0u) << type;
      // The event names no node and no offset, so the light sits at the prop's own position.
      EXPECT_EQ(light->getTransform().getPosition(), ghost->getPosition());
      for (int i = 0; i < 10; i++)
         tick(32);
      EXPECT_FALSE(ghost->getEventSlot(0).active) << type << ": it ran out";
      // Dropping the prop lets the light go through the tick driver.
      eval("$made.prop = \"\";");
      // The server's prop was dropped by script; the client object's is dropped directly, without
      // an update in between.
      ghost->setPropById(0);
      EXPECT_TRUE(ghost->getEventSlot(0).light.isNull());
      // Letting go clears the slot at once but does not delete the light; that happens in the next
      // pass of the tick driver. A tick of 0 is enough, since the emitter and its embers have run
      // out by now.
      EXPECT_FALSE(light.isNull());
      tick(0);
      EXPECT_TRUE(light.isNull()) << type;
   }
}

TEST_F(StatePropEventTest, AClientShakesTheCameraAlongXAndYOnly)
{
   withEvent("datablock StatePropCameraShakeEvent(Rumble) { stateName = \"Opening\"; triggerTime = 0; duration = 1; "
             "frequency = 7; amplitude = 0.5; falloff = 0; };",
             "Rumble");
   // The manager is global, so effects left by another test would be counted here; the clear at
   // the end does the same for the tests that follow.
   gCameraFXManager.clear();
   // The server object ticks alone first. Its effect count of 0 is only telling while no client
   // object exists that could add one.
   StatePropInstance* server = makeInstance("prop = TestChest; stateName = \"Opening\";");
   tick(32);
   EXPECT_EQ(gCameraFXManager.getEffectCount(), 0u) << "the server shakes nothing";
   StatePropInstance* ghost = makeGhost(server);
   ASSERT_NE(ghost, nullptr);
   tick(32);
   EXPECT_EQ(gCameraFXManager.getEffectCount(), 1u);
   bool moved = false;
   // Ten updates of 0.03 make 0.3, well within the duration of 1, so the shake is still running at
   // each sample.
   for (int i = 0; i < 10; i++)
   {
      gCameraFXManager.update(0.03f);
      const Point3F offset = gCameraFXManager.getTransform().getPosition();
      EXPECT_EQ(offset.z, 0.0f) << "(f, f, 0): nothing along z";
      // A shake can pass through zero at a single sample, so one sample off zero is enough.
      moved = moved || offset.x != 0 || offset.y != 0;
   }
   EXPECT_TRUE(moved);
   gCameraFXManager.clear();
}

TEST_F(StatePropEventTest, AttacksAndScriptsRunOnTheServerOnly)
{
   // The callbacks are declared in the namespace Trap, which the instance's name gives it. Fizzle
   // names an attack object that does not exist, and Sneak puts script code where a function name
   // belongs; neither may add to the string or set $hacked.
   eval("new Attack(Bolt); $attacks = \"\"; $hacked = 0;"
        "function Trap::onStatePropAttackEvent(%this, %attack) { $attacks = $attacks @ %attack.getName() @ \" \"; }"
        "function Trap::ring(%this, %data) { $attacks = $attacks @ %data @ \" \"; }"
        "datablock StatePropAttackEvent(Zap) { stateName = \"Opening\"; triggerTime = 0; attackObjectName = \"Bolt\"; };"
        "datablock StatePropAttackEvent(Fizzle) { stateName = \"Opening\"; triggerTime = 0; attackObjectName = "
        "\"Nobody\"; };"
        "datablock StatePropScriptEvent(Ring) { stateName = \"Opening\"; triggerTime = 0; funcName = \"ring\"; userData = "
        "\"rung\"; };"
        "datablock StatePropScriptEvent(Sneak) { stateName = \"Opening\"; triggerTime = 0; funcName = "
        "\"ring(1); $hacked = 1; echo\"; };"
        "TestChest.events[0] = Zap; TestChest.events[1] = Fizzle; TestChest.events[2] = Ring; TestChest.events[3] = "
        "Sneak;");
   StatePropInstance* server = nullptr;
   StatePropInstance* ghost = nullptr;
   eval("$trap = new StatePropInstance(Trap) { prop = TestChest; stateName = \"Closed\"; position = \"3 4 0.5\"; };");
   server = dynamic_cast<StatePropInstance*>(Sim::findObject("Trap"));
   ASSERT_NE(server, nullptr);
   ghost = makeGhost(server);
   server->setStateName("Opening");
   update(server, ghost, StatePropInstance::StateMask);
   for (int i = 0; i < 5; i++)
      tick(32);
   // Zap in slot 0 comes before Ring in slot 2, hence the order. A client object that launched or
   // called as well would double the entries, because both sides share the script variables.
   EXPECT_EQ(eval("return $attacks;"), "Bolt rung ") << "once each, from the server";
   EXPECT_EQ(eval("return $hacked;"), "0") << "a function name is never evaluated";
   Attack* bolt = dynamic_cast<Attack*>(Sim::findObject("Bolt"));
   ASSERT_NE(bolt, nullptr);
   // The attack is aimed at the position of the prop that launched it.
   EXPECT_EQ(bolt->getTargetPosition(), (Point3F{3, 4, 0.5f}));
   // Each pass through the state launches it again.
   eval("Trap.stateName = \"Opening\";");
   // Assigning the name starts the state afresh, and with a trigger time of 0 one tick is enough
   // to fire its events again.
   tick(32);
   EXPECT_EQ(eval("return $attacks;"), "Bolt rung Bolt rung ");
}
} // namespace
