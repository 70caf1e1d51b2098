// The battle HUD on real characters and timer banks: the initiative
// button's fill, drain, dependencies and companions; the health bar's
// length, colour, icons, pulse, glide and hit area; the team-up button; the
// timer control. Drawing goes to the recording GL table.
#include <algorithm>
#include <cmath>

#include "combatTestSupport.h"
#include "dgl/drawingTestSupport.h"
#include "dgl/glRecorder.h"
#include "gui/game/guiCircleBitmapCtrl.h"
#include "gui/game/guiHealthBar.h"
#include "gui/game/guiInitiativeButtonCtrl.h"
#include "gui/game/guiTeamUpButtonCtrl.h"
#include "gui/game/guiTimerCtrl.h"
#include "platform/platform.h"

namespace
{
using drawingTest::Primitive;

// Shared fixture for the HUD controls. It runs real timer banks and controls by hand-stepped ticks
// and reads the result back from control fields, the script variable $changes and the recorded GL
// calls. Nothing moves between steps, so a test can name the exact frame at which something
// happens.
class BattleHudTest : public combatTest::CombatTest
{
protected:
   // GoogleTest calls this once per suite, and HealthBarTest inherits it, so a run of both suites
   // calls it twice.
   static void SetUpTestSuite() { drawingTest::startDrawingServices(); }
   void SetUp() override
   {
      CombatTest::SetUp();
      GLRecorder::install();
      // The script state is set anew before each test: findGUIDatablock hands back the name or id
      // it is given, $changes starts empty, and ButtonFill gives a button an opaque fill that the
      // render checks can find among the recorded calls.
      eval("function findGUIDatablock(%id) { return %id; }"
           "$changes = \"\";"
           "new GuiControlProfile(ButtonFill) { opaque = true; fillColor = \"9 9 9 255\"; };");
   }
   void TearDown() override
   {
      // Undone in the reverse order of SetUp, so the recorder is gone before the base fixture
      // takes its world down.
      GLRecorder::restore();
      CombatTest::TearDown();
   }

   /// A goblin's bank of one Claw timer (3 s), active; its attack timer's handle in handle.
   InitiativeTimerBank* goblinBank(const char* name, S32& handle)
   {
      // The item goes into the inventory before the bank is made from it, so the bank has its Claw
      // timer by the time the handle is looked up.
      Inventory* inventory = makeInventory();
      EXPECT_TRUE(inventory->addObject(named<SimObject>("Claw"), true, 1));
      InitiativeTimerBank* bank = makeBank(goblin(name), inventory);
      bank->activate();
      handle = bank->findTimerIdOfKind(InitiativeTimer::AttackTimer);
      // The frame counts in the tests rest on this maximum: 3000 ms / 32 ms = 93.75, so the timer
      // runs out in the 94th frame.
      EXPECT_FLOAT_EQ(bank->getTimers().at(0).maximum, 3.0f);
      return bank;
   }
   /// An active initiative button named name following handle of bank; its
   /// state changes are appended to "$changes".
   GuiInitiativeButtonCtrl* button(const char* name, InitiativeTimerBank* bank, S32 handle)
   {
      GuiInitiativeButtonCtrl* control = new GuiInitiativeButtonCtrl;
      EXPECT_TRUE(control->registerObject(name));
      control->mActive = true;
      control->mExtent = {100, 20};
      // The timer is set before onStateChange is defined, so a change raised by setTimer itself
      // would not reach $changes. Later changes append 1 on becoming full and 0 on leaving it, so
      // "10" reads as filled once, then emptied once.
      control->setTimer(bank, handle);
      eval(std::string("function ") + name + "::onStateChange(%this, %full) { $changes = $changes @ %full; }");
      return control;
   }
   /// A companion whose alpha reads back as 1 - arcPCT.
   static GuiCircleBitmapCtrl* companion(const char* name)
   {
      GuiCircleBitmapCtrl* control = new GuiCircleBitmapCtrl;
      EXPECT_TRUE(control->registerObject(name));
      return control;
   }
   // The control stores the arc still missing, so a companion at full alpha has mArcPCT 0.
   static F32 alphaOf(const GuiCircleBitmapCtrl* control) { return 1 - control->mArcPCT; }
   /// Frames of 32 ms: the banks tick, then the controls advance.
   static void frames(int count)
   {
      // One call stands for one tick of TickMs. Banks and buttons are stepped by the same call, so
      // a button can be compared with its bank straight after it.
      for (int i = 0; i < count; ++i)
         ITickable::processTickables(ITickable::TickMs);
   }
   static std::string changes() { return eval("return $changes;"); }
};

// Checks both directions of the fill. Upwards it copies the timer's completion; downwards it
// ignores the timer and falls at a fixed rate, so a restarted timer does not empty the button in
// one frame.
TEST_F(BattleHudTest, AButtonFillsAsItsTimerRunsDownAndSwitchesItsAttackOnWhenFull)
{
   S32 handle = -1;
   InitiativeTimerBank* bank = goblinBank("Grik", handle);
   GuiInitiativeButtonCtrl* claw = button("ClawButton", bank, handle);
   GuiCircleBitmapCtrl* attack = companion("ClawAttack");
   eval("ClawButton.addOtherControl(ClawAttack);");
   // 3 s of 32 ms frames; the fill is the timer's completion all the way.
   int full = 0;
   for (int frame = 1; frame <= 120; ++frame)
   {
      frames(1);
      SCOPED_TRACE(frame);
      // getInitiativePercentage gives the share of time still to run, 1 at the start and 0 when
      // done. The clamp keeps a value outside that range from giving a completion below 0 or above
      // 1. After 47 frames, 1.504 s of 3 s are gone and the completion is about 0.501.
      const F32 completion = 1 - std::clamp(bank->getInitiativePercentage(handle), 0.0f, 1.0f);
      EXPECT_FLOAT_EQ(claw->getFill(), completion);
      // The companion is active only at a completion of exactly 1, not merely close to it.
      EXPECT_EQ(attack->isActive(), completion == 1);
      EXPECT_NEAR(alphaOf(attack), claw->getFill(), 1e-5f) << "the attack's alpha follows the fill";
      if (completion == 1 && !full)
         full = frame;
   }
   EXPECT_EQ(full, 94) << "3 s of 32 ms ticks";
   EXPECT_EQ(changes(), "1") << "once";
   EXPECT_EQ(eval("return ClawButton.getHandle();"), std::to_string(handle));

   // The attack used: the timer restarts; the button drains over two seconds.
   bank->pause();
   // The bank was paused first, so the timer stays at its maximum and the completion at 0. What
   // the button shows from here on is the drain alone.
   bank->resetSingleTimerInitiative(handle);
   frames(1);
   EXPECT_EQ(changes(), "10");
   // One frame takes 0.032 s / 2 s = 0.016 off the fill.
   EXPECT_NEAR(claw->getFill(), 0.984f, 1e-4f);
   EXPECT_FALSE(attack->isActive());
   F32 last = claw->getFill();
   // After frame 62 the fill is 1 - 62 x 0.016 = 0.008, still above 0. The 63rd frame would take
   // it to -0.008, and the button stops at 0.
   for (int frame = 2; frame <= 62; ++frame)
   {
      frames(1);
      EXPECT_LT(claw->getFill(), last) << frame;
      EXPECT_GT(claw->getFill(), 0) << frame;
      last = claw->getFill();
   }
   frames(1);
   EXPECT_EQ(claw->getFill(), 0) << "drained after two seconds";
   // Reaching 0 is not a state change: only becoming full and leaving full are reported.
   EXPECT_EQ(changes(), "10");
   claw->deleteObject();
   attack->deleteObject();
}

TEST_F(BattleHudTest, AClampedButtonHoldsItsAttacksAlphaUntilFull)
{
   S32 handle = -1;
   InitiativeTimerBank* bank = goblinBank("Grik", handle);
   GuiInitiativeButtonCtrl* claw = button("ClawButton", bank, handle);
   // The clamp caps the companion's alpha while the button is not yet full; it does not change the
   // fill itself.
   claw->mClampPCT = 0.9f;
   GuiCircleBitmapCtrl* attack = companion("ClawAttack");
   claw->addOtherControl("ClawAttack");
   struct Row
   {
      F32 remaining;
      F32 alpha;
      bool active;
   };
   // Remaining seconds of the 3 s timer. 2.4 s left is a fill of 0.2, and the alpha follows. 0.24
   // s left is a fill of 0.92, and 0.06 s one of 0.98; both are held at 0.9. Only at 0 s does the
   // alpha jump to 1 and the attack switch on.
   const Row rows[] = {{2.4f, 0.2f, false}, {0.6f, 0.8f, false}, {0.24f, 0.9f, false}, {0.06f, 0.9f, false},
                       {0, 1, true}};
   bank->pause();
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.remaining);
      // fillTimers takes the share of time left, not seconds: 2.4 / 3 = 0.8. The bank is paused,
      // so the frame that follows does not run the timer further down.
      bank->fillTimers(row.remaining / 3, handle);
      frames(1);
      EXPECT_NEAR(alphaOf(attack), row.alpha, 1e-4f);
      EXPECT_EQ(attack->isActive(), row.active);
   }
   // A new companion starts the fill from 0; the next frame takes the timer's again.
   claw->addOtherControl("ClawAttack");
   // Adding resets the fill even though this companion is already in the list. The next frame goes
   // from 0 to 1 at once, since only the drain is limited in speed.
   EXPECT_EQ(claw->getFill(), 0);
   frames(1);
   EXPECT_EQ(claw->getFill(), 1);
   // Cleared so that the message found below can only come from the next call.
   console.clear();
   eval("ClawButton.addOtherControl(NoSuchControl);");
   EXPECT_TRUE(console.mentions("Can't find GuiControl: NoSuchControl"));
   claw->deleteObject();
   attack->deleteObject();
}

// Both timers last 3 s and both banks run from the start, so any lag of the second button comes
// from the dependency and not from its timer.
TEST_F(BattleHudTest, AButtonWaitsForTheButtonsItDependsOn)
{
   S32 firstHandle = -1, secondHandle = -1;
   InitiativeTimerBank* firstBank = goblinBank("Grik", firstHandle);
   InitiativeTimerBank* secondBank = goblinBank("Mog", secondHandle);
   GuiInitiativeButtonCtrl* first = button("FirstButton", firstBank, firstHandle);
   GuiInitiativeButtonCtrl* second = button("SecondButton", secondBank, secondHandle);
   eval("SecondButton.addDependancyControl(FirstButton);");
   // 47 frames are 1.504 s, just over half of the timer.
   frames(47);
   EXPECT_NEAR(first->getFill(), 0.5f, 0.01f);
   EXPECT_EQ(second->getFill(), 0) << "held";
   EXPECT_FLOAT_EQ(secondBank->getInitiativePercentage(secondHandle), 1) << "its timer held at its maximum";
   frames(47);
   EXPECT_EQ(first->getFill(), 1);
   frames(47);
   // The wider tolerance leaves room for the frame in which the hold ends; one frame is about
   // 0.011 of the fill.
   EXPECT_NEAR(second->getFill(), 0.5f, 0.02f) << "filling once the first is full";
   // A deleted dependency is dropped from the list by itself; so is a deleted bank.
   eval("SecondButton.clearDependancyControls(); SecondButton.addDependancyControl(FirstButton);");
   // The first button's timer is restarted before the button is deleted. Were the deleted button
   // still counted, it would be a dependency that is not full and would hold the second back; the
   // fill above 0.5 shows that it is not.
   firstBank->resetSingleTimerInitiative(firstHandle);
   first->deleteObject();
   frames(1);
   EXPECT_GT(second->getFill(), 0.5f);
   secondBank->deleteObject();
   EXPECT_TRUE(second->mTimerBank.isNull());
   // A frame with the bank gone: the button has to get through its update with a null bank.
   frames(1);
   second->deleteObject();
}

TEST_F(BattleHudTest, AButtonWithoutALiveTimerOffersNothing)
{
   S32 handle = -1;
   InitiativeTimerBank* bank = goblinBank("Grik", handle);
   // The bank is live, but the handle matches none of its timers.
   GuiInitiativeButtonCtrl* claw = button("ClawButton", bank, handle + 100);
   GuiCircleBitmapCtrl* attack = companion("ClawAttack");
   claw->addOtherControl("ClawAttack");
   // Switched on by hand, so that the check below sees the button switch it off rather than a
   // state it already had.
   attack->setActive(true);
   frames(5);
   EXPECT_EQ(claw->getFill(), 0) << "a timer the bank does not hold is not ready";
   EXPECT_FALSE(attack->isActive());
   EXPECT_EQ(changes(), "");
   // Refused timers change nothing.
   eval("ClawButton.setTimer(NoSuchBank, 0); ClawButton.setTimer(" + std::to_string(bank->getId()) + ", -1);");
   // Neither an unknown bank nor a handle of -1 replaces the timer already set, even though that
   // one is itself not in the bank.
   EXPECT_EQ(claw->mTimerHandle, handle + 100);
   claw->setTimer(bank, handle);
   frames(94);
   EXPECT_EQ(claw->getFill(), 1);
   // A bank that stops ticking switches the attacks off; an inactive button is not drawn.
   bank->deactivate();
   // Inactive banks count as no timer at all: the attack goes off and its alpha drops to 0 in one
   // frame, although the timer had run out.
   frames(1);
   EXPECT_FALSE(attack->isActive());
   EXPECT_EQ(alphaOf(attack), 0);
   bank->activate();
   claw->setControlProfile(named<GuiControlProfile>("ButtonFill"));
   // Set directly, with no frame run afterwards, so the drawing is checked at exactly half full.
   claw->mFill = 0.5f;
   for (bool reverse : {false, true})
   {
      claw->mReverseOffset = reverse;
      GLRecorder::clear();
      claw->onRender({200, 100}, {{0, 0}, {800, 600}});
      const std::vector<Primitive> quads = drawingTest::recordedPrimitives(GL_QUADS);
      ASSERT_EQ(quads.size(), 1u);
      // The button is 100 x 20 and half is unfilled. Normally the quad moves left by 0.5 x 100 =
      // 50, to x 150; with mReverseOffset it moves down instead, by 0.5 x 20 = 10, to y 110.
      EXPECT_EQ(quads[0].vertices[0].x, reverse ? 200 : 150) << "shifted by the unfilled half";
      EXPECT_EQ(quads[0].vertices[0].y, reverse ? 110 : 100);
   }
   claw->mActive = false;
   GLRecorder::clear();
   claw->onRender({200, 100}, {{0, 0}, {800, 600}});
   EXPECT_EQ(GLRecorder::calls().size(), 0u);
   // A companion deleted without clearing the list leaves a gap, nothing worse.
   claw->mActive = true;
   attack->deleteObject();
   frames(2);
   // The list entry is let go when the companion dies, so the frames above ran over a list with no
   // live control in it.
   EXPECT_EQ(claw->mOtherControls.countLive(), 0u);
   eval("ClawButton.clearTimer();");
   EXPECT_TRUE(claw->mTimerBank.isNull());
   claw->deleteObject();
}

// Adds a hero and a 400 x 40 bar that follows him. Tests change his hit points or the bar's
// fields, then let later() or preRender() update the shown value before they look at it or at the
// drawing.
class HealthBarTest : public BattleHudTest
{
protected:
   void SetUp() override
   {
      BattleHudTest::SetUp();
      orvin = hero("Orvin");
      meter = new GuiHealthBar;
      EXPECT_TRUE(meter->registerObject("Bar"));
      // Written straight to the field, not through resize(), which would also scale the border,
      // spacing and icon sizes.
      meter->mExtent = {400, 40};
      // Without the label the drawing holds only the bar's shapes and icons, so quads can be
      // counted and picked by index.
      meter->mDrawTextLabel = false;
      meter->setControlObject(orvin);
      // The first update takes over the hit points without a glide, so tests start from a settled
      // bar.
      meter->preRender();
   }
   void TearDown() override
   {
      // The pointer stays null if the set-up stopped before the bar was made.
      if (meter)
         meter->deleteObject();
      BattleHudTest::TearDown();
   }
   /// The bar drawn once at the origin; the recorded primitives.
   std::vector<Primitive> draw()
   {
      GLRecorder::clear();
      meter->onRender({0, 0}, {{0, 0}, {800, 600}});
      return drawingTest::recordedPrimitives();
   }
   /// Game time moves on by ms, then the bar's update.
   void later(U32 ms)
   {
      // The clock has to move first: the update works out how far to glide from the time passed
      // since the last one.
      Platform::advanceTime(ms);
      meter->preRender();
   }

   playerTest::TestPlayer* orvin = nullptr;
   GuiHealthBar* meter = nullptr;
};

TEST_F(HealthBarTest, TheMeterGrowsWithTheLogarithmOfTheMaximum)
{
   struct Row
   {
      S32 maximum;
      F32 lengthMin;
      F32 exponent;
      F32 length;
   };
   // The full length: (1 - 0.5) x 400 - 16.
   const Row rows[] = {{100000, 0, 1, 184},      {316, 0, 1, 91.99f}, {1000, 0, 2, 66.24f}, {316, 20, 1, 101.99f},
                       {1, 0, 1, 0},             {1, 0, -1, 0},       {1000000, 0, 1, 220.8f}, {10, 0, -1000, 0}};
   for (const Row& row : rows)
   {
      SCOPED_TRACE(testing::Message() << row.maximum << " ^ " << row.exponent);
      meter->mMeterLengthMin = row.lengthMin;
      meter->mMeterLengthExp = row.exponent;
      EXPECT_NEAR(meter->meterLength(row.maximum), row.length, 0.01f);
   }
}

TEST_F(HealthBarTest, TheFillRunsFromRedThroughYellowToGreen)
{
   struct Row
   {
      F32 f;
      ColorI color;
   };
   // Green rises over the lower half and red falls over the upper one. At 0.25 green is half of
   // 255, 127.5, rounded up to 128.
   const Row rows[] = {{0, {255, 0, 0, 255}},       {0.25f, {255, 128, 0, 255}}, {0.5f, {255, 255, 0, 255}},
                       {0.75f, {128, 255, 0, 255}}, {1, {0, 255, 0, 255}}};
   for (const Row& row : rows)
      EXPECT_EQ(meter->fillColor(row.f), row.color) << row.f;
   // Drawn: a quarter of the inner bar's length, in that colour.
   ASSERT_EQ(orvin->getStats().getMaximum(), 100);
   orvin->setHitPoints(25, false);
   // mSnap makes the next update jump to the hit points; without it the fill would still be
   // gliding down from 100.
   meter->mSnap = true;
   meter->preRender();
   draw();
   const std::vector<Primitive> quads = drawingTest::recordedPrimitives(GL_QUADS);
   ASSERT_EQ(quads.size(), 4u) << "cap, frame, inner bar, fill";
   EXPECT_EQ(quads[3].colors[0], (ColorI{255, 128, 0, 255}));
   const S32 maximum = orvin->getStats().getMaximum();
   // Vertices 0 and 3 lie at the left and right ends of the fill, so their distance is its width:
   // 25 / 100 of the meter's length.
   EXPECT_NEAR(quads[3].vertices[3].x - quads[3].vertices[0].x, meter->meterLength(maximum) * 25 / F32(maximum),
               1e-3f);
   EXPECT_EQ(quads[0].colors[2].alpha, 0) << "the cap fades out to the left";
}

TEST_F(HealthBarTest, TheShownValueGlidesAtItsRateAndNothingIsDrawnAtNone)
{
   orvin->setHitPoints(40, false);
   meter->mSnap = true;
   meter->preRender();
   EXPECT_EQ(meter->mDisplayed, 40) << "the first update takes the hit points";
   orvin->setHitPoints(90, false);
   // The glide runs at 100 points a second here: 250 ms takes 40 to 65.
   later(250);
   EXPECT_FLOAT_EQ(meter->mDisplayed, 65);
   later(250);
   EXPECT_FLOAT_EQ(meter->mDisplayed, 90) << "healing 50 takes half a second";
   // A fall in frames of 16 ms dips below the hit points, then comes back.
   orvin->setHitPoints(40, false);
   struct Row
   {
      int frames;
      F32 shown;
   };
   // Each 16 ms frame moves 1.6 points. After 31 frames 90 has fallen by 49.6 to 40.4; the next
   // step goes past the target to 38.8. The way back up stops at the target, so the value lands on
   // 40 and stays there.
   for (const Row& row : {Row{31, 40.4f}, Row{1, 38.8f}, Row{1, 40}, Row{5, 40}})
   {
      for (int i = 0; i < row.frames; ++i)
         later(16);
      EXPECT_NEAR(meter->mDisplayed, row.shown, 1e-3f);
   }
   EXPECT_FALSE(draw().empty());
   orvin->setHitPoints(0, false);
   later(1000);
   // A second would take 100 points off the 40 shown; the value stops at 0 and does not go
   // negative.
   EXPECT_EQ(meter->mDisplayed, 0);
   // The label and the pulse are switched on so that the empty recording proves they are left out
   // too, not just the bar.
   meter->mDrawTextLabel = true;
   meter->startBlockingPulse();
   GLRecorder::clear();
   meter->onRender({0, 0}, {{0, 0}, {800, 600}});
   EXPECT_EQ(GLRecorder::calls().size(), 0u) << "no hit points: nothing at all";
   // A maximum of none draws nothing either, whatever is shown.
   orvin->setHitPoints(50, false);
   later(1000);
   // Both parts of the maximum are zeroed, while the shown value stays at 50 because no update
   // follows. The drawing has to check the maximum itself.
   orvin->getStats().maxHitPoints = 0;
   orvin->getStats().hpMaxBonus = 0;
   GLRecorder::clear();
   meter->onRender({0, 0}, {{0, 0}, {800, 600}});
   EXPECT_EQ(GLRecorder::calls().size(), 0u);
}

TEST_F(HealthBarTest, TheStatusIconsShowInTheirOrder)
{
   using Icon = GuiHealthBar::StatusIcon;
   struct Row
   {
      const char* what;
      S32 buffType;
      S32 buff;
      bool stunned;
      S32 bleeding;
      std::vector<Icon> icons;
   };
   // The last row shows the order: the attack icon, then stunned, then bleeding. A negative buff
   // picks the Neg icon of its kind, and two bleed effects still give one icon.
   const Row rows[] = {
      {"none", 0, 0, false, 0, {}},
      {"an attack buff", ShapeBaseStats::DamageBuff, 10, false, 0, {GuiHealthBar::PosAttackIcon}},
      {"a defense loss", ShapeBaseStats::DefenseBuff, -5, false, 0, {GuiHealthBar::NegDefenseIcon}},
      {"an initiative buff", ShapeBaseStats::InitiativeBuff, 1, false, 0, {GuiHealthBar::PosInitiativeIcon}},
      {"stunned", 0, 0, true, 0, {GuiHealthBar::StunnedIcon}},
      {"all at once", ShapeBaseStats::DamageBuff, -3, true, 2,
       {GuiHealthBar::NegAttackIcon, GuiHealthBar::StunnedIcon, GuiHealthBar::BleedingIcon}},
   };
   // An icon as the demo's are made, by our skin tool.
   const std::string icon = "battleHudIcons/attackDown";
   const std::string file = std::string(Platform::getUserDataDirectory()) + "/" + icon + ".png";
   ASSERT_TRUE(Platform::createPath(file.c_str()));
   ASSERT_EQ(testSupport::runCommand(std::string(GUISKIN_PATH) + " icon --color 120,40,30 " + file), 0);
   eval("Bar.negAttackIcon = \"" + icon + "\";");
   // Setting the field from script loads the texture at once; no draw or update is needed first.
   // The name is given without its extension.
   EXPECT_TRUE(meter->mIconTextures[GuiHealthBar::NegAttackIcon]);
   EXPECT_EQ(eval("return Bar.negAttackIcon;"), icon);
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      // Each call replaces the buff of the row before, which is why the defense row expects no
      // attack icon. A row without a buff passes an amount and a duration of 0, which clears it.
      orvin->setBuff(row.buffType, row.buff, row.buff ? 10 : 0);
      orvin->setStunned(row.stunned);
      orvin->numBleedEffects = row.bleeding;
      Icon shown[GuiHealthBar::MaxShownIcons];
      const U32 count = meter->shownIcons(shown);
      EXPECT_EQ(std::vector<Icon>(shown, shown + count), row.icons);
      // The one loaded icon is a bitmap; the others white squares, side by side.
      const std::vector<Primitive> drawn = draw();
      std::vector<F32> lefts;
      for (const Primitive& p : drawn)
      {
         // Start values larger than any coordinate on screen, so the first vertex replaces them
         // and the loop ends with the top left corner.
         F32 left = 1e9f, top = 1e9f;
         for (const Point3F& v : p.vertices)
         {
            left = std::min(left, v.x);
            top = std::min(top, v.y);
         }
         // Picks the icons out of the whole drawing: white, and with their top in the upper half
         // of the 40 high bar. Both modes are accepted because a bitmap and a plain square may be
         // recorded differently.
         if ((p.mode == GL_TRIANGLE_FAN || p.mode == GL_QUADS) && p.colors[0] == ColorI{255, 255, 255, 255} &&
             top < 20)
            lefts.push_back(left);
      }
      ASSERT_EQ(lefts.size(), row.icons.size());
      for (size_t i = 0; i < lefts.size(); ++i)
         EXPECT_NEAR(lefts[i], 200 + 32 * F32(i), 0.5f) << i;
   }
}

TEST_F(HealthBarTest, TheBlockingPulseFlashesForFourDrawnFrames)
{
   struct Row
   {
      S32 step;
      U8 alpha;
   };
   eval("Bar.startBlockingPulse();");
   // The step is read before the draw, since drawing is what moves it on. The fourth draw returns
   // it to 0, and the fifth shows the bar without a flash.
   for (const Row& row : {Row{1, 63}, Row{2, 127}, Row{3, 255}, Row{4, 127}, Row{0, 0}})
   {
      SCOPED_TRACE(row.step);
      EXPECT_EQ(meter->mPulseStep, row.step);
      draw();
      const std::vector<Primitive> quads = drawingTest::recordedPrimitives(GL_QUADS);
      // The pulse is one more quad after the cap, frame, inner bar and fill, so it lies on top of
      // them.
      const bool pulsed = quads.size() == 5;
      EXPECT_EQ(pulsed, row.step != 0);
      if (pulsed)
         EXPECT_EQ(quads[4].colors[0], (ColorI{255, 255, 255, row.alpha}));
   }
   meter->startBlockingPulse();
   draw();
   // One draw has moved the step to 2; a second start sets it back to 1 and does not let the
   // running pulse finish.
   meter->startBlockingPulse();
   EXPECT_EQ(meter->mPulseStep, 1) << "started again from its first step";
}

TEST_F(HealthBarTest, TheHitAreaReachesFiveHeightsUpOverTheCharacter)
{
   meter->resize({100, 200}, {120, 30});
   struct Row
   {
      Point2F at;
      bool inside;
   };
   // The origin at (60, 15) in the bar: x from 40 to 100, y from -135 to 25.
   const Row rows[] = {{{140, 225}, true},  {{139, 215}, false}, {{200, 65}, true},  {{201, 65}, false},
                       {{150, 64}, false},  {{150, 226}, false}, {{160, 200}, true}};
   for (const Row& row : rows)
      EXPECT_EQ(meter->pointInControl(row.at), row.inside) << row.at.x << "," << row.at.y;
}

TEST_F(HealthBarTest, ResizingScalesTheMeterAndTheIcons)
{
   // Set before resizing because resize() scales the current values by the change in width, 800 /
   // 400: 2 becomes 4 and 4 becomes 8. The icons' height follows the bar's height instead, so they
   // can end up wider than high.
   meter->mMeterBorder = 2;
   meter->mStatusIconSpacing = 4;
   meter->resize({0, 0}, {800, 20});
   EXPECT_EQ(meter->mMeterHeight, 8);
   EXPECT_EQ(meter->mStatusIconSize, (Point2F{64, 16}));
   EXPECT_EQ(meter->mMeterBorder, 4);
   EXPECT_EQ(meter->mStatusIconSpacing, 8);
}

TEST_F(HealthBarTest, ScriptSeesTheCharacterThePointerAndTheAttackCursor)
{
   eval("Bar.setControlObject(NoSuchThing);");
   // SetUp had given the bar a hero, so a failed lookup replaces him with nothing; it does not
   // leave the old one in place.
   EXPECT_EQ(meter->getControlObject(), nullptr) << "not a character: cleared";
   eval("Bar.setControlObject(Orvin);");
   EXPECT_EQ(meter->getControlObject(), orvin);
   eval("$seen = \"\";"
        "function Bar::onMouseEnter(%this) { $seen = $seen @ \"enter \"; }"
        "function Bar::onMouseUp(%this) { $seen = $seen @ \"up \"; }"
        "function Bar::onMouseLeave(%this) { $seen = $seen @ \"leave\"; }"
        "new GuiCursor(AttackCursor);"
        "new ScriptObject(PlayGui);"
        "function PlayGui::setAttackCursor(%this) { return \"AttackCursor\"; }");
   GuiEvent event{};
   meter->onMouseEnter(event);
   meter->onMouseUp(event);
   meter->onMouseLeave(event);
   EXPECT_EQ(eval("return $seen;"), "enter up leave");
   // Both start at the opposite of what is expected, so getCursor must have written them.
   GuiCursor* cursor = nullptr;
   bool shown = false;
   meter->getCursor(cursor, shown, event);
   EXPECT_TRUE(shown);
   EXPECT_EQ(cursor, named<GuiCursor>("AttackCursor"));
   orvin->deleteObject();
   EXPECT_EQ(meter->getControlObject(), nullptr) << "a deleted character lets go";
}

TEST_F(BattleHudTest, ATeamUpButtonIsReadyWhenAtMostOneOfItsBanksStillWaits)
{
   // Banks with a team-up timer (15 s) and a special attack timer each.
   auto teamBank = [this](const char* name) {
      Inventory* inventory = makeInventory();
      EXPECT_TRUE(inventory->addObject(named<SimObject>("Duo"), true, 1));
      EXPECT_TRUE(inventory->addObject(named<SimObject>("Whirl"), true, 1));
      InitiativeTimerBank* bank = makeBank(hero(name), inventory);
      EXPECT_GE(bank->findTimerIdOfKind(InitiativeTimer::TeamUpTimer), 0);
      return bank;
   };
   InitiativeTimerBank* waiting = teamBank("Orvin");
   InitiativeTimerBank* ready = teamBank("Vesk");
   // A share of 0 left means the timer has run out. Only the team-up timer is emptied; this bank's
   // special attack timer still waits.
   ready->fillTimers(0, ready->findTimerIdOfKind(InitiativeTimer::TeamUpTimer));
   InitiativeTimerBank* none = makeBank(hero("Ulmar"), makeInventory());
   GuiTeamUpButtonCtrl* team = new GuiTeamUpButtonCtrl;
   ASSERT_TRUE(team->registerObject("Team"));
   struct Row
   {
      const char* what;
      std::vector<InitiativeTimerBank*> banks;
      bool active;
   };
   // Waiting is counted per slot: the same bank added twice counts twice. A bank without a team-up
   // timer does not count as waiting, but no bank at all leaves the button inactive.
   const Row rows[] = {
      {"no bank", {}, false},
      {"one waiting", {waiting}, true},
      {"one ready", {ready}, true},
      {"one without a team-up timer", {none}, true},
      {"two waiting", {waiting, waiting}, false},
      {"one of two ready", {waiting, ready}, true},
      {"four, two waiting", {ready, waiting, none, waiting}, false},
   };
   for (const Row& row : rows)
   {
      SCOPED_TRACE(row.what);
      eval("Team.clearTimers();");
      for (InitiativeTimerBank* bank : row.banks)
         eval("Team.addTimer(" + std::to_string(bank->getId()) + ");");
      // The button settles its active state while drawing, so it is drawn before the state is
      // read.
      team->onRender({0, 0}, {{0, 0}, {800, 600}});
      EXPECT_EQ(team->isActive(), row.active);
   }
   // The last row filled all the slots and they were not cleared, so a fifth bank is refused.
   EXPECT_FALSE(team->addTimer(ready)) << "four slots";
   // The ready bank is in a slot, yet the text is empty: it lists banks whose special attack timer
   // has run out, not the team-up timer.
   EXPECT_EQ(eval("return Team.getExpiredBankString();"), "");
   team->deleteObject();
}

TEST_F(BattleHudTest, TheExpiredBankTextHoldsEveryReadyBankWhole)
{
   GuiTeamUpButtonCtrl* team = new GuiTeamUpButtonCtrl;
   ASSERT_TRUE(team->registerObject("Team"));
   std::string expected;
   for (U32 i = 0; i < 4; ++i)
   {
      Inventory* inventory = makeInventory();
      EXPECT_TRUE(inventory->addObject(named<SimObject>("Whirl"), true, 1));
      InitiativeTimerBank* bank = new InitiativeTimerBank;
      const U32 id = 4000001 + i;
      // Registered under a chosen id, so the length of the text is known: 4 x (7 digits + 1 space)
      // = 32.
      ASSERT_TRUE(bank->registerObject(id));
      Sim::getRootGroup()->addObject(bank);
      bank->attachToInventory(inventory, hero(), nullptr);
      bank->fillTimers(0, bank->findTimerIdOfKind(InitiativeTimer::SpecialAttackTimer));
      expected += std::to_string(id) + " ";
      team->addTimer(bank);
   }
   // Four ids of seven digits: longer than the 30 bytes the text once had.
   EXPECT_EQ(eval("return Team.getExpiredBankString();"), expected);
   EXPECT_EQ(expected.size(), 32u);
   team->deleteObject();
}

TEST_F(BattleHudTest, ATimerControlCountsDownItsCompanionsAlpha)
{
   GuiTimerCtrl* timer = new GuiTimerCtrl;
   ASSERT_TRUE(timer->registerObject("Countdown"));
   timer->mActive = true;
   GuiCircleBitmapCtrl* ring = companion("Ring");
   eval("Countdown.addOtherControl(Ring); Countdown.setTime(10);");
   struct Row
   {
      F32 after;
      F32 alpha;
      bool active;
   };
   // The times add up: 2.5, 7.5, 10 and 11 of 10 seconds, and the alpha is the share that has
   // passed. Unlike an initiative button's, the companions are active while the time runs and go
   // off when it is over, with the alpha staying at 1.
   for (const Row& row : {Row{2.5f, 0.25f, true}, Row{5, 0.75f, true}, Row{2.5f, 1, false}, Row{1, 1, false}})
   {
      timer->advanceTime(row.after);
      EXPECT_NEAR(alphaOf(ring), row.alpha, 1e-5f) << row.after;
      EXPECT_EQ(ring->isActive(), row.active) << row.after;
   }
   eval("Countdown.setTime(10); Countdown.pause();");
   timer->advanceTime(3);
   // The 1 is left from the finished count; a paused timer does not touch its companions, even
   // after a new setTime.
   EXPECT_NEAR(alphaOf(ring), 1, 1e-5f) << "paused: nothing moves";
   eval("Countdown.unpause();");
   timer->advanceTime(2);
   // 2 of 10 seconds: the 3 seconds passed during the pause were not counted.
   EXPECT_NEAR(alphaOf(ring), 0.2f, 1e-5f);
   eval("Countdown.setTime(\"soon\");");
   timer->advanceTime(0.1f);
   EXPECT_FALSE(ring->isActive()) << "no number: over at once";
   EXPECT_EQ(alphaOf(ring), 1);
   timer->mActive = false;
   timer->advanceTime(0.1f);
   EXPECT_EQ(alphaOf(ring), 0) << "an inactive timer switches its companions off";
   ring->deleteObject();
   // The ring is deleted while still listed as a companion, so this step has to pass over the
   // empty entry.
   timer->advanceTime(0.1f);
   timer->deleteObject();
}
} // namespace
