// State prop data blocks: preload's checks and messages, the state lookup,
// the packed forms (fixed-point fractions clamped, colours as bytes, ids
// resolved by preload), the server's shape names, and the pointer fields.
#include <gtest/gtest.h>

#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/particleEmitter.h"
#include "statePropTestSupport.h"

namespace
{
using namespace statePropTest;

class StatePropDataTest : public StatePropTest
{
protected:
   // The server flag picks the side: the tests pass false for a received block, whose ids are then
   // resolved to pointers. The text left in error is dropped, since the tests look for messages in
   // the console. The block must not be null.
   static bool preload(SimDataBlock* block, bool server = true)
   {
      char error[256] = "";
      return block->preload(server, error, sizeof(error));
   }
};

TEST_F(StatePropDataTest, PreloadRefusesWhatAPropCannotPlay)
{
   // Spare gives the prop and event cases a valid state to name, so that each of them fails only
   // on the field it is about.
   eval("datablock StatePropState(Spare) { name = \"Spare\"; };"
        "datablock StatePropEvent(Chime) { stateName = \"Spare\"; triggerTime = 0; };");
   // Each body leaves out or spoils one thing. The light event without an emitter is reported as
   // StatePropParticleEvent, not under its own class name, so its expected message differs from
   // its className.
   const struct
   {
      const char* className;
      const char* name;
      const char* body;
      const char* message;
   } cases[] = {
      {"StateProp", "Empty", "hasRigidBody = true;", "StateProp:Empty: No states defined."},
      {"StateProp", "NoShape", "shapeName = \"quorl/data/shapes/missing.dts\"; states[0] = Spare;",
       "StateProp:NoShape: Failed to load shape: quorl/data/shapes/missing.dts."},
      {"StatePropState", "Nameless", "lifeTime = 5;", "StatePropState:Nameless: Field stateName must be defined."},
      {"StatePropEvent", "Stateless", "triggerTime = 3;", "StatePropEvent:Stateless: Field stateName must be defined."},
      {"StatePropEvent", "Untimed", "stateName = \"Spare\";",
       "StatePropEvent:Untimed: Field triggerFrame or triggerTime must be defined."},
      {"StatePropParticleEvent", "NoEmitter", "stateName = \"Spare\"; triggerFrame = 2;",
       "StatePropParticleEvent:NoEmitter: Field emitter must be defined."},
      {"StatePropParticleLightEvent", "NoLightEmitter", "stateName = \"Spare\"; triggerFrame = 2;",
       "StatePropParticleEvent:NoLightEmitter: Field emitter must be defined."},
   };
   for (const auto& c : cases)
   {
      // Each case must produce its own message. The two emitter messages, for example, differ only
      // in the block's name.
      console.clear();
      eval(std::string("datablock ") + c.className + "(" + c.name + ") { " + c.body + " };");
      EXPECT_EQ(Sim::findObject(c.name), nullptr) << c.name << ": a block preload refuses is deleted";
      EXPECT_TRUE(console.mentions(c.message)) << c.name << "\n" << console.joined();
   }
   // Chime's triggerTime of 0 counts as defined. An unset trigger is -1, so a check for zero would
   // wrongly refuse events at the very start of a state.
   EXPECT_TRUE(preload(dynamic_cast<SimDataBlock*>(Sim::findObject("Chime"))));
}

TEST_F(StatePropDataTest, StatesAreFoundInAnySlotByNameIgnoringCase)
{
   eval("datablock StatePropState(Upper) { name = \"Open\"; };"
        "datablock StatePropState(Lower) { name = \"open\"; };"
        "datablock StatePropState(Shut) { name = \"Shut\"; };");
   // The slots are searched from the lowest up and the first match wins. Upper in slot 3 therefore
   // hides Lower in slot 9, even for "open", which is Lower's exact spelling.
   StateProp* prop = declare<StateProp>("StateProp", "Sparse", "states[3] = Upper; states[9] = Lower; states[15] = Shut;");
   ASSERT_NE(prop, nullptr) << "states in slots 3, 9 and 15 with the rest empty are a prop\n" << console.joined();
   const struct
   {
      const char* name;
      const char* found;
   } cases[] = {{"open", "Upper"}, {"OPEN", "Upper"}, {"Open", "Upper"}, {"shut", "Shut"}, {"Ajar", nullptr},
                {"", nullptr}};
   for (const auto& c : cases)
   {
      StatePropState* state = prop->findState(c.name);
      // getName gives the data block's own name, such as Upper, and not its name field, which
      // could not tell the first two states apart. A null result is turned into "none" so that
      // both outcomes compare as strings.
      EXPECT_EQ(state ? std::string(state->getName()) : std::string("none"), c.found ? c.found : "none") << c.name;
   }
   EXPECT_EQ(prop->findState(nullptr), nullptr);
}

TEST_F(StatePropDataTest, FractionsTravelInSixtyFourThousandthsClampedToTheirBits)
{
   // A value is stored as a whole number of 1/65536 steps with the remainder dropped: 1.00001 is
   // about 65536.66 steps, keeps 65536 and returns as 1.0, and half a step returns as 0. Anything
   // too large, infinity included, stops at 32767 or -32767, and NaN becomes 0.
   const struct
   {
      F32 sent;
      F32 received;
   } cases[] = {{0.75f, 0.75f},       {1.00001f, 1.0f},       {-2.5f, -2.5f},        {1.0e6f, 32767.0f},
                {-1.0e9f, -32767.0f}, {INFINITY, 32767.0f}, {NAN, 0.0f},           {1.0f / 65536 / 2, 0.0f}};
   for (const auto& c : cases)
   {
      U8 bytes[16] = {};
      BitStream out(bytes, sizeof(bytes));
      StatePropFixed::write(&out, c.sent);
      // The width is 32 bits for each of these values, so an extreme one cannot shift the fields
      // that follow it in a stream.
      EXPECT_EQ(out.getBitPosition(), 32);
      BitStream in(bytes, sizeof(bytes));
      // Exact comparison works because each expected value is a whole number of steps; 0.75, for
      // instance, is 49152 of them.
      EXPECT_EQ(StatePropFixed::read(&in), c.received) << c.sent;
   }
}

TEST_F(StatePropDataTest, AReceivedStateCarriesWhatTheClientPlays)
{
   // The first frame lies after the last on purpose: the pair must arrive as 20 and 10, neither
   // swapped nor clamped. The two collision settings are given the opposite of their defaults, so
   // that if they were sent it would show.
   StatePropState* state = declare<StatePropState>(
      "StatePropState", "Swing",
      "name = \"Swing\"; sequenceName = \"open\"; firstFrame = 20; lastFrame = 10; loop = true; "
      "randomInitialFrame = true; lifeTime = 900; lifeTimeVariance = 40; timeScale = 0.75; nextStateName = "
      "\"Rest\"; nextStateOnCollision = \"Broken\"; removeCollisionInThisState = true; collideWithActors = false;");
   ASSERT_NE(state, nullptr);
   StatePropState received;
   EXPECT_FALSE(unpackBlock(packBlock(state), &received));
   EXPECT_STRCASEEQ(received.name, "Swing");
   EXPECT_STRCASEEQ(received.sequenceName, "open");
   EXPECT_EQ(received.firstFrame, 20);
   EXPECT_EQ(received.lastFrame, 10);
   EXPECT_TRUE(received.loop && received.randomInitialFrame);
   EXPECT_EQ(received.lifeTime, 900);
   EXPECT_EQ(received.lifeTimeVariance, 40);
   // 0.75 survives the fixed-point form without loss, so no tolerance is needed.
   EXPECT_EQ(received.timeScale, 0.75f);
   EXPECT_STRCASEEQ(received.nextStateName, "Rest");
   EXPECT_STRCASEEQ(received.nextStateOnCollision, "Broken");
   // The collision settings are the server's alone.
   EXPECT_FALSE(received.removeCollisionInThisState);
   // The sender has false here, so true can only be the default of the receiving object.
   EXPECT_TRUE(received.collideWithActors);
   // Empty names arrive as none.
   StatePropState bare;
   // Only the name is set; the sequence and next state stay unset, and must come back as null
   // pointers so that a test for null is enough on the client.
   bare.name = StringTable::insert("Bare");
   StatePropState bareReceived;
   unpackBlock(packBlock(&bare), &bareReceived);
   EXPECT_EQ(bareReceived.sequenceName, nullptr);
   EXPECT_EQ(bareReceived.nextStateName, nullptr);
}

TEST_F(StatePropDataTest, AReceivedPropHoldsIdsUntilPreloadResolvesThem)
{
   // The numbers are picked to tell the packed forms apart: 0.5 is no whole byte, 1.00001 is no
   // whole fixed-point step, and neither is 0.3.
   StateProp* chest = chestProp("collisionDecalColor = \"0.5 0.5 0.5 1\"; substantialImpactThreshold = 1.00001; "
                                "overrideCollisionRadius = 0.3; geometryType = \"Sphere\"; hasRigidBody = true;"
                                "noCollision = true; collisionSound = \"quorl_ep1/permanent/Global/thud\";");
   ASSERT_NE(chest, nullptr) << console.joined();
   // The event and the context go into slots 5 and 1 and leave gaps before them, so the ids must
   // keep their slot numbers and not close up.
   eval("datablock StatePropAudioEvent(Creak) { stateName = \"Opening\"; triggerTime = 0; soundEventName = \"x\"; };"
        "datablock ContextDatablock(LookAt) { internalName = \"look\"; };"
        "TestChest.events[5] = Creak; TestChest.contexts[1] = LookAt;");
   StateProp received;
   EXPECT_FALSE(unpackBlock(packBlock(chest), &received));
   EXPECT_TRUE(received.idsUnresolved);
   // Until preload runs the pointers stay null and only the ids are filled, so code that receives
   // a block must not use its states yet.
   EXPECT_EQ(received.states[0], nullptr);
   EXPECT_EQ(received.stateIds[1], Sim::findObject("ChestOpening")->getId());
   EXPECT_EQ(received.eventIds[5], Sim::findObject("Creak")->getId());
   EXPECT_EQ(received.contextIds[1], Sim::findObject("LookAt")->getId());
   // The colour goes as bytes, with 0.5 x 255 = 127.5 rounded up to 128. This differs from the
   // fixed-point fields, which drop the remainder.
   EXPECT_EQ(received.collisionDecalColor.red, 128.0f / 255.0f);
   EXPECT_EQ(received.collisionDecalColor.alpha, 1.0f);
   // The threshold takes the fixed-point form, which turns 1.00001 into 1.0.
   EXPECT_EQ(received.substantialImpactThreshold, 1.0f);
   // The radius returns exactly, so it does not take that form: 0.3 is 19660.8 steps and would
   // come back as about 0.29999.
   EXPECT_EQ(received.overrideCollisionRadius, 0.3f);
   EXPECT_STRCASEEQ(received.geometryType, "Sphere");
   EXPECT_TRUE(received.hasRigidBody && received.noCollision);
   // Packed again before preload, the ids go out as they came.
   EXPECT_EQ(packBlock(&received), packBlock(chest));

   // Passing false asks for the client's preload, which turns each id into a pointer and then
   // clears idsUnresolved.
   EXPECT_TRUE(preload(&received, false)) << console.joined();
   EXPECT_FALSE(received.idsUnresolved);
   EXPECT_EQ(received.states[2], Sim::findObject("ChestOpen"));
   EXPECT_EQ(received.events[5], Sim::findObject("Creak"));
   EXPECT_EQ(received.getContext(1), Sim::findObject("LookAt"));
   EXPECT_NE(received.getShape(), nullptr);

   // An id that names no block of the slot's class fails the preload, naming it.
   const U32 context = Sim::findObject("LookAt")->getId();
   // Both ids belong to living objects of the wrong class for the slots they go into. Finding some
   // object under an id is therefore not enough; its class has to be checked too.
   const U32 event = Sim::findObject("Creak")->getId();
   const struct
   {
      // Each case supplies a function that returns a reference to the id to spoil, so one loop can
      // write into three different arrays.
      U32& (*slot)(StateProp&);
      U32 id;
      const char* message;
   } cases[] = {{[](StateProp& p) -> U32& { return p.stateIds[4]; }, context,
                 "StateProp:TestChest: Failed to find StatePropState datablock with id: "},
                {[](StateProp& p) -> U32& { return p.eventIds[0]; }, context,
                 "StateProp:TestChest: Failed to find StatePropEvent datablock with id: "},
                {[](StateProp& p) -> U32& { return p.contextIds[0]; }, event,
                 "StateProp:TestChest: Failed to find ContextDatablock with id: "}};
   for (const auto& c : cases)
   {
      StateProp broken;
      // The expected messages contain the block's name, and this fresh object gets it by hand.
      broken.assignName("TestChest");
      unpackBlock(packBlock(chest), &broken);
      // The wrong id goes in after unpacking, which would otherwise overwrite it.
      c.slot(broken) = c.id;
      console.clear();
      EXPECT_FALSE(preload(&broken, false));
      EXPECT_TRUE(console.mentions(c.message + std::to_string(c.id) + ".")) << console.joined();
      // A failed preload leaves the flag set, so the block still counts as unresolved.
      EXPECT_TRUE(broken.idsUnresolved);
   }
}

TEST_F(StatePropDataTest, AServerNamesShapesInsideTheGameDataOnly)
{
   // These are four ways out of the game data: an absolute path, a leading step to the parent, a
   // drive letter, and steps hidden behind a valid folder. The last, quorl/../../x.dts, comes down
   // to ../x.dts, so looking at the start of a name is not enough.
   for (const char* name : {"/etc/passwd.dts", "../outside.dts", "c:/game.dts", "quorl/../../x.dts"})
   {
      StateProp sent;
      sent.shapeName = StringTable::insert(name);
      StateProp received;
      console.clear();
      unpackBlock(packBlock(&sent), &received);
      // A refused name arrives as null and is reported in the console.
      EXPECT_EQ(received.shapeName, nullptr) << name;
      EXPECT_TRUE(console.mentions("refused the shape name")) << name;
   }
   StateProp sent;
   sent.shapeName = StringTable::insert("quorl/data/shapes/chest.dts");
   StateProp received;
   unpackBlock(packBlock(&sent), &received);
   // An ordinary relative path below the game folder passes unchanged, so the check does not
   // refuse every name.
   EXPECT_STREQ(received.shapeName, "quorl/data/shapes/chest.dts");
}

TEST_F(StatePropDataTest, EventsCarryTheirKindsFields)
{
   // The blocks are declared in one script, with Sparks ahead of the event that names it. Glow
   // sets triggerFrame but no triggerTime, and its offset mixes values that fit the fixed-point
   // form with one far outside it.
   eval("datablock NewParticleEmitterDataBlock(Sparks) { lifetime = 100; };"
        "datablock StatePropParticleLightEvent(Glow) { stateName = \"Open\"; triggerFrame = 5; stateChangeKill = true;"
        "emitter = Sparks; nodeName = \"lid\"; offset = \"0.5 -1e6 2.25\"; noOrientation = true;"
        "cleanUpStatePropParticlesOnStateChange = true; type = \"Spot\"; mask = \"Actors,Props\"; noiseFreq = 3;"
        "noiseScale = 0.5; lightScale = 7; };"
        "datablock StatePropCameraShakeEvent(Quake) { stateName = \"Open\"; triggerTime = 10; duration = 2; "
        "frequency = 4; amplitude = 0.5; falloff = 1; };"
        "datablock StatePropScriptEvent(Call) { stateName = \"Open\"; triggerTime = 1; funcName = \"ring\"; userData = "
        "\"twice\"; };"
        "datablock StatePropAttackEvent(Strike) { stateName = \"Open\"; triggerTime = 1; attackObjectName = \"Bolt\"; };");
   StatePropParticleLightEvent* glow = dynamic_cast<StatePropParticleLightEvent*>(Sim::findObject("Glow"));
   ASSERT_NE(glow, nullptr) << console.joined();
   EXPECT_EQ(glow->type, 1) << "\"Spot\" is accepted";
   EXPECT_EQ(glow->mask, 0x7C00);
   StatePropParticleLightEvent light;
   EXPECT_FALSE(unpackBlock(packBlock(glow), &light));
   EXPECT_STRCASEEQ(light.stateName, "Open");
   EXPECT_EQ(light.triggerFrame, 5);
   // The unset trigger travels as -1, which keeps it distinct from a trigger at time 0.
   EXPECT_EQ(light.triggerTime, -1);
   EXPECT_TRUE(light.stateChangeKill && light.noOrientation && light.cleanUpStatePropParticlesOnStateChange);
   EXPECT_EQ(light.getKind(), StatePropEvent::ParticleLightKind);
   // As with a prop's states, the emitter travels as an id and becomes a pointer only in the
   // client's preload below.
   EXPECT_TRUE(light.idsUnresolved);
   EXPECT_EQ(light.emitterId, Sim::findObject("Sparks")->getId());
   EXPECT_STRCASEEQ(light.nodeName, "lid");
   EXPECT_EQ(light.offset.x, 0.5f);
   // Each component is clamped by itself: y stops at the limit while x and z keep their values.
   EXPECT_EQ(light.offset.y, -32767.0f) << "clamped to what the 32 bits hold";
   EXPECT_EQ(light.offset.z, 2.25f);
   EXPECT_EQ(light.type, 1);
   EXPECT_EQ(light.mask, 0x7C00);
   EXPECT_EQ(light.noiseFreq, 3.0f);
   EXPECT_EQ(light.noiseScale, 0.5f);
   EXPECT_EQ(light.lightScale, 7.0f);
   EXPECT_TRUE(preload(&light, false));
   EXPECT_EQ(light.emitter, dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObject("Sparks")));

   StatePropCameraShakeEvent shake;
   unpackBlock(packBlock(dynamic_cast<SimDataBlock*>(Sim::findObject("Quake"))), &shake);
   EXPECT_EQ(shake.duration, 2.0f);
   EXPECT_EQ(shake.frequency, 4.0f);
   EXPECT_EQ(shake.amplitude, 0.5f);
   EXPECT_EQ(shake.falloff, 1.0f);
   StatePropScriptEvent call;
   unpackBlock(packBlock(dynamic_cast<SimDataBlock*>(Sim::findObject("Call"))), &call);
   EXPECT_STRCASEEQ(call.funcName, "ring");
   EXPECT_STRCASEEQ(call.userData, "twice");
   StatePropAttackEvent strike;
   unpackBlock(packBlock(dynamic_cast<SimDataBlock*>(Sim::findObject("Strike"))), &strike);
   EXPECT_STRCASEEQ(strike.attackObjectName, "Bolt");

   // A received emitter id naming no emitter block fails the preload.
   StatePropParticleEvent orphan;
   // The event is filled in by hand with a state name and a trigger, so the earlier checks pass
   // and the emitter lookup is what fails. Quake exists but is a camera shake event, which makes
   // its id valid yet of the wrong class.
   orphan.stateName = StringTable::insert("Open");
   orphan.triggerTime = 0;
   orphan.idsUnresolved = true;
   orphan.emitterId = Sim::findObject("Quake")->getId();
   console.clear();
   EXPECT_FALSE(preload(&orphan, false));
   EXPECT_TRUE(console.mentions("Failed to find NewParticleEmitterDataBlock datablock with id: ")) << console.joined();
}

TEST_F(StatePropDataTest, PointerFieldsTakeOneNameOfTheirClass)
{
   // The prop is used only through its name, TestChest, in the script that follows.
   chestProp();
   eval("datablock StatePropEvent(Tick) { stateName = \"Open\"; triggerTime = 0; };"
        "$chest = new StatePropInstance() { prop = TestChest; };");
   const struct
   {
      const char* assignment;
      const char* prop;
      const char* message;
   } cases[] = {
      {"$chest.prop = Tick;", "", "Object 'Tick' is not a member of the 'StateProp' data block class"},
      {"$chest.prop = TestChest;", "TestChest", nullptr},
      {"$chest.prop = \"\";", "", nullptr},
   };
   for (const auto& c : cases)
   {
      // Every case starts from a filled field, so an empty result proves that the assignment
      // cleared it and not that it had never been set.
      eval("$chest.prop = TestChest;");
      console.clear();
      eval(c.assignment);
      // A block of the wrong class clears the field and reports it, whereas an empty name clears
      // it without the cases expecting a message.
      EXPECT_EQ(eval("return $chest.prop;"), c.prop) << c.assignment;
      if (c.message)
         EXPECT_TRUE(console.mentions(c.message)) << c.assignment << "\n" << console.joined();
   }
   // Two arguments through the type itself leave the old value.
   StateProp* slot = dynamic_cast<StateProp*>(Sim::findObject("TestChest"));
   // Tick alone would be refused for its class and TestChest alone accepted, so an unchanged slot
   // and the message show that the count of arguments is what stops the assignment.
   const char* two[] = {"Tick", "TestChest"};
   console.clear();
   Con::setData(TypeStatePropPtr, &slot, 0, 2, two, nullptr, 0);
   // Unlike a single name of the wrong class, which empties the field, too many arguments leave
   // the pointer as it was.
   EXPECT_EQ(slot, Sim::findObject("TestChest"));
   EXPECT_TRUE(console.mentions("Cannot set multiple args to a single pointer."));
   for (S32 type : {TypeStatePropPtr, TypeStatePropStatePtr, TypeStatePropEventPtr})
      EXPECT_TRUE(ConsoleBaseType::getType(type)->isDatablock());
   EXPECT_STREQ(ConsoleBaseType::getType(TypeStatePropEventPtr)->getTypeClassName(), "StatePropEvent");
}
} // namespace
