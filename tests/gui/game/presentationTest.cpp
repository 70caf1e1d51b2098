// The presentation manager on stub controls: the border pulse, the
// presentation flag by state, the dispatcher's gate and the pause menu,
// the combat transition's steps and holds (also when it replaces a running
// cutscene), the cell transition's slide directions, the victory item list,
// the formation ring and the choice of dialogue markers.
#include <cmath>

#include "game/processList.h"
#include "gui/containers/containersTestSupport.h"
#include "gui/containers/guiPanelCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "gui/game/guiFadeinAlphaBitmapCtrl.h"
#include "gui/game/guiFlash.h"
#include "gui/game/guiPresentationManager.h"
#include "gui/game/guiSlideInCtrl.h"
#include "gui/game/guiUnveilChildCtrl.h"

namespace
{
using containersTest::ContainerTest;

// Each test drives the one shared manager, reached through pm, against real controls registered
// under the names it looks for. Tests start a transition, step time with frames() or runUntil(),
// and then read the state, the holds and what script was called. As the manager outlives a test,
// it is reset both before and after each one.
class PresentationTest : public ContainerTest
{
protected:
   void SetUp() override
   {
      ContainerTest::SetUp();
      border = add<GuiPanelCtrl>({0, 0}, {800, 600}, nullptr, "RegularBorderGui");
      add<GuiPanelCtrl>({0, 0}, {800, 600}, nullptr, "CombatBorderGui");
      gloom = add<GuiFadeinAlphaBitmapCtrl>({0, 0}, {800, 600}, nullptr, "CombatEntryGloomOverlay");
      add<GuiSlideInCtrl>({0, 0}, {800, 600}, nullptr, "ScreenShotGuiSlider");
      add<GuiBitmapCtrl>({0, 0}, {800, 600}, nullptr, "ScreenShotGui");
      unveil = add<GuiUnveilChildCtrl>({0, 0}, {400, 100}, nullptr, "CombatEntryUnveilCtrl");
      // With both times at zero, the unveil adds no wait of its own to the frames a test has to
      // run.
      unveil->mTimeToUnveil = 0;
      unveil->mWipeTime = 0;
      add<GuiBitmapCtrl>({0, 0}, {400, 100}, unveil);
      add<GuiSlideInCtrl>({0, 0}, {800, 600}, nullptr, "PlayGuiSlider");
      add<GuiSlideInCtrl>({0, 0}, {800, 600}, nullptr, "FlashSlideInMovieGuiSlider");
      add<GuiFlash>({0, 0}, {800, 600}, nullptr, "FlashSlideInScreen");
      playBase = add<GuiControl>({0, 0}, {800, 600}, nullptr, "PlayGuiBase");
      // The script stubs append a word to $calls, each led by a space, so one string shows which
      // callbacks ran and in what order. isPauseMenuActive answers from $pauseMenu, so a test
      // raises the menu by setting a variable.
      eval("$calls = \"\"; function isPauseMenuActive() { return $pauseMenu; } $pauseMenu = 0;"
           "function combatEndPresentationDone(%r) { $calls = $calls @ \" done\" @ %r; }"
           "function MakeSureItemPresentationIsGone() { $calls = $calls @ \" gone\"; }"
           "function DoneCellTransition() { $calls = $calls @ \" cell\"; }");
      // The reset comes first to drop whatever an earlier test left, and the binding last, once
      // the controls above exist.
      pm.reset();
      pm.setPausedByPauseMenu(false);
      pm.bindObjects();
      canvas->showCursor(true);
   }
   void TearDown() override
   {
      // The manager is reset while the controls still exist, before the parent takes them down.
      pm.reset();
      ContainerTest::TearDown();
   }
   /// Frames of dt seconds through the tick service (the manager and the controls).
   void frames(U32 count, U32 ms = 16)
   {
      for (U32 i = 0; i < count; i++)
         ITickable::processTickables(ms);
   }
   /// Frames until the state is want, at most limit; whether it got there.
   bool runUntil(U32 want, U32 limit = 200)
   {
      // The state is read before each frame, so a state already reached costs none. The default
      // limit of 200 frames at 16 ms is 3.2 seconds of game time. A state entered and left within
      // one frame would be missed.
      for (U32 i = 0; i < limit && pm.getState() != want; i++)
      {
         // In state 30 the gloom is declared finished by hand, ahead of the tick, so a run through
         // the combat entry does not depend on the overlay finishing its fade.
         if (pm.getState() == 30)
            gloom->mDone = true;
         frames(1);
      }
      return pm.getState() == want;
   }
   F32 borderSize() const { return border->getEdgeSize().x; }

   GuiPresentationManager& pm = GuiPresentationManager::instance();
   GuiPanelCtrl* border = nullptr;
   GuiFadeinAlphaBitmapCtrl* gloom = nullptr;
   GuiUnveilChildCtrl* unveil = nullptr;
   GuiControl* playBase = nullptr;
};

TEST_F(PresentationTest, ThePulseGrowsTheBorderWhileCalledAndShrinksItAwayAfter)
{
   // 16 pixels in a quarter second: at 1/60 s a frame, 15 frames.
   for (U32 i = 0; i < 16; i++)
   {
      // The pulse is asked for again before each step, as the border grows only while the calls
      // keep coming. A frame is worth about 1.07 pixels, so sixteen frames of free growth would
      // give about 17.07; the exact 16 expected below shows that the size stops at its limit.
      pm.pulseBorder();
      pm.advanceTime(1.0f / 60);
   }
   EXPECT_FLOAT_EQ(borderSize(), 16.0f);
   EXPECT_TRUE(border->isVisible());
   pm.pulseBorder();
   pm.advanceTime(1.0f / 60); // the last grow step
   // Twenty frames without a pulse, a third of a second, must be enough to bring the border to
   // zero, hide it and return the state to 0.
   for (U32 i = 0; i < 20; i++)
      pm.advanceTime(1.0f / 60);
   EXPECT_EQ(pm.getState(), 0u);
   EXPECT_FLOAT_EQ(borderSize(), 0.0f);
   EXPECT_FALSE(border->isVisible());
}

TEST_F(PresentationTest, OnlyCellsFlashAndIntrosCountAsPresentations)
{
   // The rows sit on the edges where the answer changes: 2 and 3, 13 and 14, 26 and 27, 128 and
   // 129. State 27, where a combat transition starts, does not count as a presentation, and of
   // these rows only 21 and 22 count as flash.
   const struct
   {
      U32 state;
      bool doing;
      bool flash;
   } rows[] = {{0, false, false},  {1, false, false},  {2, false, false},  {3, true, false},   {13, true, false},
               {14, false, false}, {16, true, false},  {21, true, true},   {22, true, true},   {26, true, false},
               {27, false, false}, {46, false, false}, {75, false, false}, {83, true, false},  {93, true, false},
               {96, true, false},  {106, true, false}, {115, true, false}, {128, true, false}, {129, false, false}};
   for (const auto& row : rows)
   {
      pm.setState(row.state);
      EXPECT_EQ(pm.isDoingPresentation(), row.doing) << row.state;
      EXPECT_EQ(pm.isInFlashCutsceneOrMinigame(), row.flash) << row.state;
   }
   pm.setState(0);
}

TEST_F(PresentationTest, NothingRunsWithoutThePlayScreenOrUnderThePauseMenu)
{
   pm.beginCombatTransition("", "Enemies", "");
   EXPECT_EQ(pm.getState(), 0u) << "a group without an Encounter starts nothing";
   eval("new SimGroup(Enemies) { new Encounter(Goblins) { encounterMusic = \"battle\"; }; };");
   pm.beginCombatTransition("", "Enemies", "");
   EXPECT_EQ(pm.getState(), 27u);
   // Two separate gates are tried one at a time: first the manager's own flag, then, with that
   // flag cleared, the script's answer. Either one alone must keep the state at 27.
   pm.setPausedByPauseMenu(true);
   frames(5);
   EXPECT_EQ(pm.getState(), 27u);
   pm.setPausedByPauseMenu(false);
   eval("$pauseMenu = 1;");
   frames(3);
   EXPECT_EQ(pm.getState(), 27u) << "the combat machine waits while the pause menu is up";
   eval("$pauseMenu = 0;");
   // The loss of the play screen is noticed on the next tick, so one frame has to run before the
   // state, the world pause and the cursor are checked.
   playBase->deleteObject();
   frames(1);
   EXPECT_EQ(pm.getState(), 0u);
   EXPECT_FALSE(ProcessList::isPaused());
   EXPECT_TRUE(canvas->isCursorShown()) << "the dropped machine gave the cursor back";
   eval("Enemies.delete();");
}

TEST_F(PresentationTest, TheCombatEntryHoldsTheWorldUntilTheBannerIsUnveiled)
{
   eval("new SimGroup(Enemies) { new Encounter(Goblins) { encounterMusic = \"battle\"; }; };"
        "new ScriptObject(Starter); function Starter::start(%this, %g, %o) { $calls = $calls @ \" start\"; }");
   pm.beginCombatTransition("Starter", "Enemies", "");
   EXPECT_FALSE(canvas->isCursorShown());
   // The order matters here: the world is paused by state 28 and running again by state 38. At 38
   // $calls holds only " gone", and Starter's start is added between there and state 0.
   ASSERT_TRUE(runUntil(28));
   EXPECT_TRUE(ProcessList::isPaused());
   ASSERT_TRUE(runUntil(38));
   EXPECT_FALSE(ProcessList::isPaused()) << "released once unveiled, before script's start";
   EXPECT_EQ(eval("return $calls;"), " gone");
   ASSERT_TRUE(runUntil(0));
   EXPECT_EQ(eval("return $calls;"), " gone start");
   EXPECT_TRUE(canvas->isCursorShown());
   EXPECT_FALSE(pm.getHolds().playsRefused);
   EXPECT_EQ(pm.getCurrentBorder()->getName(), StringTable::insert("CombatBorderGui"));
   eval("Enemies.delete(); Starter.delete();");
}

TEST_F(PresentationTest, ACombatTransitionOverACutsceneLeavesNothingHeldOnceDone)
{
   eval("new SimGroup(Enemies) { new Encounter(Goblins); };");
   // The last argument makes this a minigame, which also pauses the world. The combat transition
   // below therefore takes over a muted, paused game and has to release what the cutscene held.
   pm.beginFlashSlideTransition("no/such/movie.swf", "$calls = $calls @ \" movie\";", true);
   ASSERT_TRUE(runUntil(22));
   EXPECT_TRUE(pm.getHolds().inGameMuted);
   EXPECT_TRUE(ProcessList::isPaused()) << "a minigame holds the world";
   pm.beginCombatTransition("", "Enemies", "");
   ASSERT_TRUE(runUntil(0));
   EXPECT_FALSE(ProcessList::isPaused());
   EXPECT_TRUE(canvas->isCursorShown());
   EXPECT_FALSE(pm.getHolds().inGameMuted);
   // The mask has one bit for each category, and comparing it whole means that a category left
   // paused by the cutscene would fail the test too.
   EXPECT_EQ(pm.getHolds().pausedCategories, 1u << CategoryCombatEntryPause)
      << "only the battle's own pause, which the victory or the exit gives back";
   eval("Enemies.delete();");
}

TEST_F(PresentationTest, AStartWithoutItsControlsNamesThemAndStartsNothing)
{
   // The control goes after binding, so the start itself has to find it missing. The cursor must
   // still show afterwards, so nothing may be taken before that check.
   eval("FlashSlideInScreen.delete();");
   pm.beginFlashSlideTransition("movie.swf", "", false);
   EXPECT_EQ(pm.getState(), 0u);
   EXPECT_TRUE(canvas->isCursorShown());
}

TEST_F(PresentationTest, TheCellTransitionSlidesByItsDirectionAndPlacesNobodyWithoutAParty)
{
   GuiSlideInCtrl* shot = dynamic_cast<GuiSlideInCtrl*>(Sim::findObject("ScreenShotGuiSlider"));
   GuiSlideInCtrl* play = dynamic_cast<GuiSlideInCtrl*>(Sim::findObject("PlayGuiSlider"));
   // The two sliders always come from opposite sides. "Up" is written with a capital to show that
   // case does not matter: unmatched, it would give the sides of the last row, where an unknown
   // word falls back to FromLeft and FromRight.
   const struct
   {
      const char* direction;
      S32 shotFrom, playFrom;
   } rows[] = {{"Up", GuiSlideInCtrl::FromBottom, GuiSlideInCtrl::FromTop},
               {"down", GuiSlideInCtrl::FromTop, GuiSlideInCtrl::FromBottom},
               {"left", GuiSlideInCtrl::FromRight, GuiSlideInCtrl::FromLeft},
               {"sideways", GuiSlideInCtrl::FromLeft, GuiSlideInCtrl::FromRight}};
   for (const auto& row : rows)
   {
      eval("$calls = \"\";");
      pm.triggerCellTransition("1 2 3 0 0 1 0", row.direction, "");
      ASSERT_TRUE(runUntil(6)) << row.direction;
      EXPECT_EQ(shot->getSlideFrom(), row.shotFrom) << row.direction;
      EXPECT_EQ(play->getSlideFrom(), row.playFrom) << row.direction;
      // This call comes while the first transition is in state 6 and must not disturb it. The
      // single "cell" in $calls at the end shows that DoneCellTransition ran once for the two
      // calls.
      pm.triggerCellTransition("0 0 0 0 0 1 0", "up", "");
      EXPECT_EQ(pm.getState(), 6u) << "a second transition waits for the first";
      ASSERT_TRUE(runUntil(0, 400)) << row.direction;
      EXPECT_EQ(eval("return $calls;"), " gone gone cell");
      EXPECT_FALSE(ProcessList::isPaused());
   }
}

TEST_F(PresentationTest, VictoryItemsAddUpByNameAndSkipCutPairs)
{
   // Only Gem is reported as received for the first time, so only Gem can appear in the popup
   // list.
   eval("function testAndSetForFirstTimeReceivingItem(%n) { return %n $= \"Gem\"; }");
   // A list is read as pairs of name and amount. MAX gives the amount 0, yet the item is still
   // listed. In "Herb 2 Gem" the last name has no amount and is dropped before it can reach the
   // popups. In the last row five names fill the list, so F is left out, while the later A still
   // adds to the first: 1 + 1 = 2.
   const struct
   {
      const char* list;
      const char* shown;
      const char* popups;
   } rows[] = {
      {"", "", ""},
      {"Herb 2 Herb 3", "Herb x5 ", ""},
      {"Gem MAX Herb 1", "Gem x0 Herb x1 ", "Gem "},
      {"Herb 2 Gem", "Herb x2 ", ""},
      {"A 1 B 1 C 1 D 1 E 1 F 1 A 1", "A x2 B x1 C x1 D x1 E x1 ", ""},
   };
   for (const auto& row : rows)
   {
      pm.setVictoryItemList(row.list);
      pm.buildVictoryItems();
      std::string shown;
      for (const auto& item : pm.getVictoryItems())
         shown += item.name + " x" + std::to_string(item.amount) + " ";
      EXPECT_EQ(shown, row.shown) << row.list;
      EXPECT_EQ(pm.getPopupList(), row.popups) << row.list;
   }
}

TEST(PresentationRules, TheFormationKeepsEveryMemberOnTheThreeUnitRing)
{
   // Three members stand 120 degrees apart. For member 1, x is -3 sin 120 = -2.598 and y is 3 cos
   // 120 = -1.5; member 2, at 240 degrees, mirrors it in x.
   const Point3F second = GuiPresentationManager::formationOffset(1, 3);
   const Point3F third = GuiPresentationManager::formationOffset(2, 3);
   EXPECT_NEAR(second.x, -2.598f, 1e-3f);
   EXPECT_NEAR(second.y, -1.5f, 1e-3f);
   EXPECT_NEAR(third.x, 2.598f, 1e-3f);
   EXPECT_NEAR(third.y, -1.5f, 1e-3f);
   for (U32 i = 1; i < 6; i++)
      EXPECT_NEAR(GuiPresentationManager::formationOffset(i, 6).len(), 3.0f, 1e-4f) << i;
}

TEST(PresentationRules, TheOutermostPlayerChoosesTheNearestMarkerFirst)
{
   const struct
   {
      Point3F players[3];
      Point3F markers[3];
      U32 count;
      U32 chosen[3];
   } rows[] = {
      // In a row before markers in a row: player 3 is outermost and takes marker 3.
      {{{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, 3, {0, 1, 2}},
      // Crossed pairs: the farther player takes the nearer marker.
      {{{0, 0, 0}, {10, 0, 0}}, {{10, 1, 0}, {0, 1, 0}}, 2, {1, 0}},
      {{{3, 0, 0}}, {{0, 0, 0}}, 1, {0}},
   };
   for (const auto& row : rows)
   {
      // 9 is no marker index, so an entry that the call fails to write cannot pass for a choice.
      // Only the first count entries are compared.
      U32 chosen[3] = {9, 9, 9};
      GuiPresentationManager::chooseDialogMarkers(row.players, row.markers, row.count, chosen);
      for (U32 i = 0; i < row.count; i++)
         EXPECT_EQ(chosen[i], row.chosen[i]) << row.count << " players, player " << i;
   }
}
} // namespace
