// The image slots and their state machine: each transition kind, waiting
// for the timeout, a table whose transitions loop, the ready test, delayed
// image changes, firing and the fire count a ghost follows, energy images,
// the script methods, and an image cycling by script with its state
// scripts and recoil.
#include <functional>
#include <string>

#include "console/console.h"
#include "shapeBaseImageTestSupport.h"
#include "sim/simBase.h"

namespace
{
using gameTest::TestShape;
using shapeBaseTest::callLog;
using shapeBaseTest::clearCallLog;
using shapeBaseTest::stateIndex;

class ImageStateTest : public shapeBaseTest::ImageTest
{
protected:
   // Copying the name into a std::string makes the EXPECT_EQ checks compare text instead of
   // pointers.
   std::string stateOf(ShapeBase* shape, U32 slot = 0) { return shape->getImageState(slot); }
};

// Each row builds an image of its own in which one field alone can lead from Start to Target. A
// row passes when the state changes at the point that kind of transition allows: on the mount,
// after its input turns true, or after the timeout.
TEST_F(ImageStateTest, EachTransitionKindMovesTheMachine)
{
   // State "Start" has one transition to "Target"; the inputs start false,
   // so a transition on a false input is taken the moment the image mounts.
   struct Case
   {
      // Spliced into the image body as field[0] = "Target", so it has to be the exact script name
      // of a state field.
      const char* field;
      // Turns the input true. It is null where nothing has to be pushed: the transitions on a
      // false input and the one on the timeout.
      std::function<void(TestShape*)> act;
      // True when the machine already stands in Target once mountImage returns; such a row ends
      // after the first check.
      bool immediate;
   } cases[] = {
      {"stateTransitionOnLoaded", [](TestShape* s) { s->setImageLoadedState(0, true); }, false},
      {"stateTransitionOnNotLoaded", nullptr, true},
      {"stateTransitionOnAmmo", [](TestShape* s) { s->setImageAmmoState(0, true); }, false},
      {"stateTransitionOnNoAmmo", nullptr, true},
      {"stateTransitionOnTarget", [](TestShape* s) { s->getMountedImageRecord(0).target = true; }, false},
      {"stateTransitionOnNoTarget", nullptr, true},
      {"stateTransitionOnWet", [](TestShape* s) { s->setImageWetState(0, true); }, false},
      {"stateTransitionOnNotWet", nullptr, true},
      {"stateTransitionOnTriggerDown", [](TestShape* s) { s->setImageTriggerState(0, true); }, false},
      {"stateTransitionOnTriggerUp", nullptr, true},
      {"stateTransitionOnTimeout", nullptr, false},
   };
   // Numbers the data blocks, because defineImage looks a block up by its name and each row needs
   // its own.
   int n = 0;
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.field);
      const std::string name = "KindImage" + std::to_string(n++);
      // Waiting is switched off because Start has a timeout of 0.1 s: a waiting state would hold
      // back its condition until that time had passed, and the checks made at time 0 would fail.
      ShapeBaseImageData* image =
         swordImage(name.c_str(), std::string("stateName[0] = \"Start\"; stateTimeoutValue[0] = 0.1;"
                                              "stateWaitForTimeout[0] = false;") +
                                     c.field + "[0] = \"Target\"; stateName[1] = \"Target\";");
      ASSERT_NE(image, nullptr);
      TestShape* shape = makeShapeOn(stage);
      // Mounted unloaded, so that "loaded" starts false like the others.
      shape->mountImage(image, 0, false, 0);
      // No update has run yet, so a state of Target here was reached by the mount alone.
      EXPECT_EQ(stateOf(shape), c.immediate ? "Target" : "Start");
      if (c.immediate)
         continue;
      if (c.act)
      {
         // The target input is written straight into the image record, so an update has to follow
         // for the machine to look at it. The step of 0 s rules out the timeout as the cause of
         // the change.
         c.act(shape);
         shape->updateImageState(0, 0);
      }
      else
      {
         // The timeout row: 0.05 s of the 0.1 s leaves the image in Start, and two ticks of 0.032
         // s bring the total to 0.114 s, just past it.
         shape->updateImageState(0, 0.05f);
         EXPECT_EQ(stateOf(shape), "Start") << "before its timeout";
         ticks(shape, 2);
      }
      EXPECT_EQ(stateOf(shape), "Target");
   }
}

// The same table is run with waiting on and off while the trigger is held down throughout. The
// state has no timeout transition, so Go can be reached through the trigger alone, and the timeout
// only decides when that condition is looked at.
TEST_F(ImageStateTest, ConditionsWaitForTheTimeoutUnlessTheStateSaysOtherwise)
{
   for (bool wait : {true, false})
   {
      SCOPED_TRACE(wait ? "waits" : "does not wait");
      const std::string name = wait ? "WaitingImage" : "EagerImage";
      ShapeBaseImageData* image = swordImage(
         name.c_str(), std::string("stateName[0] = \"Hold\"; stateTimeoutValue[0] = 0.5;"
                                   "stateTransitionOnTriggerDown[0] = \"Go\"; stateName[1] = \"Go\";"
                                   "stateWaitForTimeout[0] = ") +
                          (wait ? "true;" : "false;"));
      TestShape* shape = carrier(image);
      shape->setImageTriggerState(0, true);
      // No tick has run: setting the trigger tests the transitions itself, which is why the image
      // that does not wait is already in Go.
      EXPECT_EQ(stateOf(shape), wait ? "Hold" : "Go");
      ticks(shape, 10);
      EXPECT_EQ(stateOf(shape), wait ? "Hold" : "Go") << "0.32 s";
      // 16 ticks make 0.512 s, past the timeout of 0.5 s. The trigger was pressed long before and
      // still counts, because it is still down.
      ticks(shape, 6);
      EXPECT_EQ(stateOf(shape), "Go") << "past the timeout";
   }
   // A state with timeout 0 and a timeout transition passes straight through.
   ShapeBaseImageData* through = swordImage("ThroughImage", "stateName[0] = \"A\"; stateTransitionOnTimeout[0] = \"B\";"
                                                            "stateName[1] = \"B\"; stateTransitionOnTimeout[1] = \"C\";"
                                                            "stateTimeoutValue[1] = 1; stateName[2] = \"C\";");
   // The mount alone takes A to B, as A has no time to wait out. B's timeout of 1 s stops the
   // chain there, so C is not reached without ticks.
   EXPECT_EQ(stateOf(carrier(through)), "B");
}

TEST_F(ImageStateTest, ATableWhoseTransitionsLoopStopsWithAnErrorNamingTheImage)
{
   // Ammo is false after the mount and both states leave on missing ammo, so neither can hold the
   // machine. Neither has a timeout value that would make it wait.
   ShapeBaseImageData* image = swordImage("LoopImage", "stateName[0] = \"Ping\"; stateTransitionOnNoAmmo[0] = \"Pong\";"
                                                       "stateName[1] = \"Pong\"; stateTransitionOnNoAmmo[1] = \"Ping\";");
   ASSERT_NE(image, nullptr);
   TestShape* shape = carrier(image);
   EXPECT_TRUE(console.mentions("\"LoopImage\" pass on to each other without end"));
   // The mount ran into the loop once and reported it once, not once for each step round the loop.
   EXPECT_EQ(console.count("without end"), 1u);
   // The error stops the stepping but leaves the image in its slot.
   EXPECT_EQ(shape->getMountedImage(0), image);
   const std::string state = stateOf(shape);
   // Which of the two it stops in depends on how many steps are allowed, so both are accepted.
   EXPECT_TRUE(state == "Ping" || state == "Pong") << state;
   // Every later tick runs into the loop again and stops again.
   ticks(shape, 3);
   // One message from the mount and one from each of the three ticks.
   EXPECT_EQ(console.count("without end"), 4u);
}

// The ready test asks whether a fire state can be reached from here by following the transitions.
// It only looks ahead: the machine stays in its state.
TEST_F(ImageStateTest, TheReadyTestLooksAtMostFiveStatesAhead)
{
   // Start, then k - 1 states that time out one into the next, then Fire.
   for (U32 k = 1; k <= 7; k++)
   {
      SCOPED_TRACE(k);
      std::string body = "stateName[0] = \"S0\";";
      // For k = 2 this gives S0 to S1 and S1 to S2, each after 1 s, with S2 as the fire state. So
      // k is the number of transitions between the start and the shot.
      for (U32 i = 0; i < k; i++)
         body += "stateTransitionOnTimeout[" + std::to_string(i) + "] = \"S" + std::to_string(i + 1) +
                 "\"; stateTimeoutValue[" + std::to_string(i) + "] = 1; stateName[" + std::to_string(i + 1) +
                 "] = \"S" + std::to_string(i + 1) + "\";";
      body += "stateFire[" + std::to_string(k) + "] = true;";
      const std::string name = "ReadyImage" + std::to_string(k);
      TestShape* shape = carrier(swordImage(name.c_str(), body));
      // The timeout of 1 s keeps the image in S0, so the answer below comes from looking ahead and
      // not from having moved.
      EXPECT_EQ(stateOf(shape), "S0");
      // With k = 5 the fire state is S5, the last one within reach; with k = 6 the search ends
      // before S6 and answers false.
      EXPECT_EQ(shape->isImageReady(0), k <= 5);
   }
   TestShape* empty = makeShapeOn(stage);
   EXPECT_FALSE(empty->isImageReady(0));
   // A state that ignores "loaded" for the test counts as loaded.
   ShapeBaseImageData* image = swordImage("LoadedReadyImage",
                                          "stateName[0] = \"Wait\"; stateTransitionOnLoaded[0] = \"Fire\";"
                                          "stateTransitionOnNotLoaded[0] = \"Wait2\"; stateName[1] = \"Fire\";"
                                          "stateFire[1] = true; stateName[2] = \"Wait2\";");
   TestShape* shape = makeShapeOn(stage);
   shape->mountImage(image, 0, false, 0);
   // Mounted unloaded, the image left Wait at once through its transition on "not loaded".
   EXPECT_EQ(stateOf(shape), "Wait2");
   // The machine stands in Wait2, which leads nowhere, so the second argument matters: the test
   // starts from state 0, Wait. Followed with loaded false, Wait leads to Wait2 and to no shot.
   EXPECT_FALSE(shape->isImageReady(0, 0));
   // Only the data block changes. The slot is still unloaded, yet the test now takes the way on
   // "loaded" to Fire.
   image->state[0].ignoreLoadedForReady = true;
   EXPECT_TRUE(shape->isImageReady(0, 0));
}

// A mount over an image whose state forbids changes is kept as the pending image, and the swap
// happens when a state that allows it is entered.
TEST_F(ImageStateTest, AnImageChangeWaitsForAStateThatAllowsIt)
{
   ShapeBaseImageData* busy = swordImage("BusyImage", "stateName[0] = \"Busy\"; stateAllowImageChange[0] = false;"
                                                      "stateTimeoutValue[0] = 0.2; stateTransitionOnTimeout[0] = \"Free\";"
                                                      "stateName[1] = \"Free\";");
   ShapeBaseImageData* other = swordImage("OtherImage", "stateName[0] = \"Other\";");
   shapeBaseTest::logCallbacks("BusyImage", {"onMount", "onUnmount"});
   shapeBaseTest::logCallbacks("OtherImage", {"onMount", "onUnmount"});
   TestShape* shape = makeShapeOn(stage);
   shape->mountImage(busy, 0, true, 0);
   EXPECT_EQ(callLog(), "onMount 0");
   // Emptied so that the next check can show that a delayed change runs no callback yet.
   clearCallLog();

   shape->mountImage(other, 0, true, 0);
   EXPECT_EQ(shape->getMountedImage(0), busy) << "the state forbids image changes";
   EXPECT_EQ(shape->getPendingImage(0), other);
   EXPECT_EQ(callLog(), "");
   // Mounting the current image again only cancels the change.
   shape->mountImage(busy, 0, true, 0);
   EXPECT_EQ(shape->getPendingImage(0), nullptr);
   // Asked for again, since the mount of the current image has just dropped the request.
   shape->mountImage(other, 0, true, 0);
   // 7 ticks make 0.224 s, past Busy's timeout of 0.2 s, so the machine enters Free within them.
   ticks(shape, 7);
   EXPECT_EQ(shape->getMountedImage(0), other) << "swapped on entering Free";
   EXPECT_EQ(shape->getPendingImage(0), nullptr);
   // The old image is unmounted before the new one is mounted, each callback once and both for
   // slot 0.
   EXPECT_EQ(callLog(), "onUnmount 0|onMount 0");
   EXPECT_EQ(stateOf(shape), "Other");

   // Unmounting happens at once, whatever the state.
   shape->mountImage(busy, 1, true, 0);
   clearCallLog();
   // Busy forbids image changes, yet unmountImage neither waits nor leaves anything pending.
   EXPECT_TRUE(shape->unmountImage(1));
   EXPECT_EQ(shape->getMountedImage(1), nullptr);
   EXPECT_EQ(callLog(), "onUnmount 1");
   // The slot is empty by now, so there is nothing to unmount and the answer is false.
   EXPECT_FALSE(shape->unmountImage(1));
}

// The fire count is three bits wide and wraps from 7 to 0, while the recoils are counted by the
// test shape without a limit. The nine shots carry the count past the wrap.
TEST_F(ImageStateTest, EveryEntryOfTheFireStateCountsAndRecoils)
{
   ShapeBaseImageData* image = swordImage("CountImage", "stateName[0] = \"Ready\"; stateTransitionOnTriggerDown[0] = \"Fire\";"
                                                        "stateName[1] = \"Fire\"; stateFire[1] = true;"
                                                        "stateRecoil[1] = \"HeavyRecoil\"; stateTimeoutValue[1] = 0.1;"
                                                        "stateTransitionOnTimeout[1] = \"Ready\";");
   TestShape* shape = carrier(image);
   EXPECT_EQ(shape->getMountedImageRecord(0).fireCount, 0);
   for (U32 shot = 1; shot <= 9; shot++)
   {
      shape->setImageTriggerState(0, true);
      EXPECT_TRUE(shape->isImageFiring(0));
      // Released before the fire state times out. With the trigger still down, Ready would pass
      // straight on to Fire again and count a second shot.
      shape->setImageTriggerState(0, false);
      // 4 ticks make 0.128 s, enough for the timeout of 0.1 s that leads back to Ready.
      ticks(shape, 4);
      EXPECT_EQ(stateOf(shape), "Ready");
      // Shot 7 gives 7, shot 8 gives 0 and shot 9 gives 1.
      EXPECT_EQ(shape->getMountedImageRecord(0).fireCount, shot % 8) << "three bits";
   }
   EXPECT_EQ(shape->recoils, 9u);
   EXPECT_EQ(shape->lastRecoil, ShapeBaseImageData::HeavyRecoil);
   // The answer is the index of the state marked with stateFire, 1 in this table, although the
   // image stands in Ready.
   EXPECT_EQ(shape->getImageFireState(0), 1);
   // Each entry by script counts; entering the state it is in only restarts its time.
   shape->setImageState(0, 1, false);
   // The count was 1 after nine shots. The call above enters Fire from Ready and makes it 2; this
   // one finds the image in Fire already and adds nothing.
   shape->setImageState(0, 1, false);
   EXPECT_EQ(shape->getMountedImageRecord(0).fireCount, 2);
   // Leaving through Ready turns the next call into a real entry, which brings the count to 3.
   shape->setImageState(0, 0, false);
   shape->setImageState(0, 1, false);
   EXPECT_EQ(shape->getMountedImageRecord(0).fireCount, 3) << "9 + 2, mod 8";
}

// On entry the transitions are tested first and the state's loaded flag is applied after them, so
// a state can clear the flag and still be held until the next update.
TEST_F(ImageStateTest, ALoadedFlagSetByAStateIsTestedOnTheNextUpdate)
{
   // "Empty" clears loaded after the entry's immediate transitions were tested.
   ShapeBaseImageData* image = swordImage("EmptyImage", "stateName[0] = \"Use\"; stateLoadedFlag[0] = \"Empty\";"
                                                        "stateTransitionOnNotLoaded[0] = \"Out\"; stateWaitForTimeout[0] = false;"
                                                        "stateName[1] = \"Out\"; stateLoadedFlag[1] = \"Loaded\";");
   TestShape* shape = carrier(image);
   // The carrier mounts the image loaded, so the transition on "not loaded" did not hold at the
   // entry, although the flag is false by the time the mount returns.
   EXPECT_EQ(stateOf(shape), "Use");
   EXPECT_FALSE(shape->getImageLoadedState(0));
   ticks(shape, 1);
   EXPECT_EQ(stateOf(shape), "Out");
   // Out sets the flag again on its own entry.
   EXPECT_TRUE(shape->getImageLoadedState(0));
}

TEST_F(ImageStateTest, AnEnergyImageHasAmmoWhileEnergyIsAboveItsMinimum)
{
   stage->maxEnergy = 10;
   ShapeBaseImageData* image = swordImage("EnergyImage", "usesEnergy = true; minEnergy = 2.0;"
                                                         "stateName[0] = \"Drain\"; stateEnergyDrain[0] = 31.25;");
   TestShape* shape = carrier(image);
   // Without recharging, the state's drain is the only thing that changes the energy between the
   // checks.
   shape->setRechargeRate(0);
   shape->setEnergyLevel(3);
   // A step of 0 s refreshes the ammo flag from the energy without draining any: 3 is above the
   // minimum of 2.
   shape->updateImageState(0, 0);
   EXPECT_TRUE(shape->getImageAmmoState(0));
   shape->setImageAmmoState(0, false);
   EXPECT_TRUE(shape->getImageAmmoState(0)) << "energy decides an energy image's ammo";
   // One tick drains 31.25 x 0.032 = 1: energy 2 is not above the minimum.
   shape->updateImageState(0, 0.032f);
   EXPECT_NEAR(shape->getEnergyLevel(), 2.0f, 1e-5f);
   EXPECT_FALSE(shape->getImageAmmoState(0));
   // A full second would drain 31.25 from the 2 that are left, so the level has to stop at 0.
   shape->updateImageState(0, 1.0f);
   EXPECT_EQ(shape->getEnergyLevel(), 0.0f) << "never below 0";
}

// Out-of-range slots are asked through script as well as empty ones, and each method has its own
// neutral answer: the state name is "Error" out of range but empty for a slot without an image.
TEST_F(ImageStateTest, SlotsAnswerNeutrallyWhenEmptyOrOutOfRange)
{
   ShapeBaseImageData* image = swordImage("MethodImage", "stateName[0] = \"Only\"; lightType = \"ConstantLight\";");
   TestShape* shape = makeShapeOn(stage);
   EXPECT_STREQ(shape->getImageState(0), "") << "an empty slot has no state name";
   EXPECT_EQ(shape->getMountSlot(image), -1);
   // Calls the script method by object id, because the shape has no name, and copies the result so
   // that it is compared as text.
   auto eval = [&](const std::string& call) {
      return std::string(Con::evaluate(("return " + std::string(shape->getIdString()) + "." + call + ";").c_str()));
   };
   // Held in a local of its own because the table keeps its c_str() pointer, which has to stay
   // valid until the loop is done.
   const std::string imageId = std::to_string(image->getId());
   // The rows share one shape and run in order: those before the mount in slot 2 expect that slot
   // empty, and those after it read what the mount left. A row moved across that point would fail.
   struct Case
   {
      const char* call;
      const char* answer;
   } cases[] = {
      {"getImageState(7)", "Error"},
      {"getImageState(2)", ""},
      {"getMountedImage(9)", "0"},
      {"getPendingImage(9)", "0"},
      {"isImageFiring(9)", "0"},
      {"getImageSkinTag(4)", "-1"},
      {"getImageTrigger(4)", "0"},
      {"setImageTrigger(4, 1)", "0"},
      {"setImageAmmo(4, 1)", "0"},
      {"setImageLoaded(4, 1)", "0"},
      {"getMuzzleVector(5)", "0 1 0"},
      {"getMuzzlePoint(5)", "0 0 0"},
      {"unmountImage(0)", "0"},
      {"isImageMounted(NoSuchImage)", "0"},
      {"getMountSlot(NoSuchImage)", "-1"},
      {"mountImage(MethodImage, 5)", "0"},
      {"mountImage(MethodImage, 2)", "0"},
      {"getMountSlot(MethodImage)", "2"},
      {"isImageMounted(MethodImage)", "1"},
      {"getImageState(2)", "Only"},
      {"setImageAmmo(2, 1)", "1"},
      {"getImageAmmo(2)", "1"},
      {"getImageLoaded(2)", "1"},
      {"getMountedImage(2)", imageId.c_str()},
   };
   // Both mountImage rows answer 0 although only slot 5 is refused, so the answer does not tell
   // whether a mount worked. The row that asks for the mount slot does.
   for (const Case& c : cases)
      EXPECT_EQ(eval(c.call), c.answer) << c.call;
   EXPECT_TRUE(Sim::getLightSet()->containsObject(shape)) << "an image with a light";
   // This was the only mounted image with a light, so the shape leaves the light set along with
   // it.
   eval("unmountImage(2)");
   EXPECT_FALSE(Sim::getLightSet()->containsObject(shape));
   // Loaded is read from a fifth argument only.
   eval("mountImage(MethodImage, 1, 0)");
   EXPECT_FALSE(shape->getImageLoadedState(1));
   // The extra argument makes the call longer than the form that reads loaded. The 0 is then
   // passed over and the image mounts loaded, unlike the call above.
   eval("mountImage(MethodImage, 3, 0, \"\")");
   EXPECT_TRUE(shape->getImageLoadedState(3));
   EXPECT_EQ(shape->getImageTriggerState(3), false);
}

/// An image cycling by script: its state scripts print each state and the
/// carrier's recoil callback prints "onImageRecoil".
TEST_F(ImageStateTest, AScriptedImageCyclesTriggerFireTimeoutReady)
{
   // The recoil callback belongs to ImageStage, the carrier's data block, and the state scripts
   // belong to the image. Echoing from both puts them into one console log, so their order can be
   // checked.
   Con::evaluate("function CycleImage::onReady(%this, %obj, %slot) { echo(\"state Ready\"); }"
                 "function CycleImage::onFire(%this, %obj, %slot) { echo(\"state Fire\"); }"
                 "function CycleImage::onReload(%this, %obj, %slot) { echo(\"state Reload\"); }"
                 "function ImageStage::onImageRecoil(%this, %obj, %slot, %recoil) { echo(\"onImageRecoil \" @ %recoil); }");
   swordImage("CycleImage", "stateName[0] = \"Ready\"; stateScript[0] = \"onReady\";"
                            "stateTransitionOnTriggerDown[0] = \"Fire\";"
                            "stateName[1] = \"Fire\"; stateScript[1] = \"onFire\"; stateFire[1] = true;"
                            "stateRecoil[1] = \"LightRecoil\"; stateTimeoutValue[1] = 0.2;"
                            "stateTransitionOnTimeout[1] = \"Reload\";"
                            "stateName[2] = \"Reload\"; stateScript[2] = \"onReload\"; stateTimeoutValue[2] = 0.3;"
                            "stateTransitionOnTimeout[2] = \"Ready\";");
   TestShape* shape = makeShapeOn(stage);
   // The script lines below address the shape by this name.
   shape->assignName("Cycler");
   // Drops what the setup printed, so the lines collected later start with the mount.
   console.clear();
   // Pressing the trigger enters Fire at once, so releasing it in the same script does not lose
   // the shot. It only keeps the image from firing again when it is back in Ready.
   Con::evaluate("Cycler.mountImage(CycleImage, 0); Cycler.setImageTrigger(0, true); Cycler.setImageTrigger(0, false);");
   // 20 ticks make 0.64 s, more than the 0.2 s of Fire and the 0.3 s of Reload together.
   ticks(shape, 20);
   std::string printed;
   // rfind with position 0 can match only at the start of the line, so this keeps lines that begin
   // with either prefix and drops the rest.
   for (const testSupport::ConsoleLine& line : console.lines())
      if (line.text.rfind("state ", 0) == 0 || line.text.rfind("onImageRecoil", 0) == 0)
         printed += line.text + "|";
   // The first "state Ready" comes from the mount. On entering Fire the recoil callback runs
   // before the state script, and LightRecoil reaches the script as 1.
   EXPECT_EQ(printed, "state Ready|onImageRecoil 1|state Fire|state Reload|state Ready|");
   EXPECT_STREQ(Con::evaluate("return Cycler.getImageState(0);"), "Ready");
}
} // namespace
