// The game view on real characters (the combat fixture): the cursor
// update's cases over a scripted ray, the clicks, and the victory screen
// handing out an award over two levels; the player-following control
// centred over a character.
#include "combatTestSupport.h"
#include "dgl/drawingTestSupport.h"
#include "dgl/glRecorder.h"
#include "game/contextList.h"
#include "game/statePropInstance.h"
#include "gui/core/guiCanvas.h"
#include "gui/game/gameTSCtrl.h"
#include "gui/game/guiPlayerFollowingCtrl.h"
#include "gui/game/guiPresentationManager.h"

namespace
{
/// What the scripted ray answers, and the masks it was asked with.
RayInfo gHit;
// While false, the scripted ray misses whatever gHit holds.
bool gHitSomething = false;
std::string gMasks;

// Stands in for the world's ray cast and ignores both end points. It logs the mask in hexadecimal
// with a trailing space, then reports gHit only if its category is in that mask. The view's choice
// of mask thus decides what it can see, as it would in the real world. On a miss the output is
// left untouched.
bool scriptedRay(RayInfo* out, const Point3F*, const Point3F*, U32 mask)
{
   char text[16];
   dSprintf(text, sizeof(text), "%x ", mask);
   gMasks += text;
   if (!gHitSomething || !(gHit.categoryBits & mask))
      return false;
   *out = gHit;
   return true;
}

// Puts a GameTSCtrl on an 800 x 600 canvas with the mouse over it and a controlled hero in the
// world. Tests set the next hit with aim(), run one cursor update with update(), and compare the
// script callbacks it made, in order, as one string.
class GameViewTest : public combatTest::CombatTest
{
protected:
   static void SetUpTestSuite()
   {
      drawingTest::startDrawingServices();
      // The folder name has to match the $fontPath set in SetUp, or the text controls would not
      // find this font.
      drawingTest::makeFallbackFont("gameViewFonts");
   }
   void SetUp() override
   {
      CombatTest::SetUp();
      GLRecorder::install();
      Con::setVariable("$fontPath", "gameViewFonts");
      ASSERT_TRUE(connect());
      // Each callback appends one word with a leading space to $log, so a log such as " ground
      // move(1.00 2.00 3.00)" shows both which callbacks ran and in what order. TalkContext is the
      // datablock villager() and the chest test look up by name.
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "datablock ContextDatablock(TalkContext) { Direction = \"talk\"; };"
           "$log = \"\";"
           "function GameTSCtrl::setDefaultCursor(%this) { $log = $log @ \" default\"; }"
           "function GameTSCtrl::setGroundCursor(%this) { $log = $log @ \" ground\"; }"
           "function GameTSCtrl::setAttackCursor(%this) { $log = $log @ \" attack\"; }"
           "function GameTSCtrl::setContextCursor(%this, %id) { $log = $log @ \" context\"; }"
           "function GameTSCtrl::clientClickedMoveTo(%this, %p) { $log = $log @ \" move(\" @ %p @ \")\"; }"
           "function GameTSCtrl::onMouseOverPlayer(%this, %id) { $log = $log @ \" over\"; }"
           "function GameTSCtrl::onMouseLeftPlayer(%this, %id) { $log = $log @ \" left\"; }"
           "function GameTSCtrl::enableContext(%this, %x, %y, %z, %mx, %my, %id) { $log = $log @ \" popup\"; }"
           "function GameTSCtrl::onPlayerClicked(%this, %id, %x, %y) { $log = $log @ \" clicked\"; }");
      canvas = new GuiCanvas;
      ASSERT_TRUE(canvas->registerObject("Canvas"));
      setCurrentCanvas(canvas);
      canvas->resize({0, 0}, {800, 600});
      // No cursor image here: the pointer still finds the control under it.
      canvas->setFilterHiddenCursorEvents(false);
      content = new GuiControl;
      ASSERT_TRUE(content->registerObject());
      canvas->setContent(content);
      view = new GameTSCtrl;
      // The name matters: the follower test finds this view through "PlayGui".
      ASSERT_TRUE(view->registerObject("PlayGui"));
      content->addObject(view);
      content->resize({0, 0}, {800, 600});
      view->resize({0, 0}, {800, 600});
      canvas->showCursor(true);
      GuiEvent move;
      move.mousePoint = {400, 300};
      // This makes the view the control under the mouse, which its cursor update depends on; the
      // panel test shows what happens once another control takes that place.
      canvas->rootMouseMove(move);
      control = hero("Orvin");
      client->setControlObject(control);
      GameTSCtrl::smRayCast = scriptedRay;
      gHitSomething = false;
      gMasks.clear();
   }
   void TearDown() override
   {
      // The ray function and the current director are static and outlast the test. The director
      // belongs to the fixture, so a pointer left here would dangle, and the next test would start
      // in combat.
      GameTSCtrl::smRayCast = odeRayCast;
      CombatDirector::current = nullptr;
      setCurrentCanvas(nullptr);
      canvas->deleteObject();
      GLRecorder::restore();
      CombatTest::TearDown();
   }
   /// The ray hits object (category bits) at point on the next updates.
   void aim(SceneObject* object, U32 category, const Point3F& point)
   {
      // Starting from a fresh RayInfo keeps the normal, object or category of an earlier aim from
      // leaking into this one.
      gHit = RayInfo();
      gHit.object = object;
      gHit.categoryBits = category;
      gHit.point = point;
      gHitSomething = true;
   }
   /// One cursor update; what it called, and clears the log.
   std::string update()
   {
      // Cleared before the update, so the result holds this frame's callbacks only and none from
      // the test's own setup.
      eval("$log = \"\";");
      view->advanceTime(0.016f);
      return eval("return $log;");
   }
   /// A villager with the talk context at x along the x axis.
   Player* villager(F32 x)
   {
      Player* character = hero(nullptr, {x, 0, 0});
      character->getContextList()->add(dynamic_cast<ContextDatablock*>(Sim::findObject("TalkContext")));
      return character;
   }

   GuiCanvas* canvas = nullptr;
   GuiControl* content = nullptr;
   GameTSCtrl* view = nullptr;
   Player* control = nullptr;
};

TEST_F(GameViewTest, AContextTargetLiesWithinTwentyFiveUnitsAndAlive)
{
   // The limit itself is outside: 24.9 is a target and 25.0 is not. Without hit points a character
   // is no target at any distance. The last row separates two things: with pop-ups disallowed the
   // character is still the context target, but the cursor stays the default one.
   const struct
   {
      F32 distance;
      S32 hitPoints;
      bool allow;
      bool target;
      const char* log;
   } rows[] = {
      {24.9f, 50, true, true, " context"},
      {25.0f, 50, true, false, " default"},
      {10.0f, 0, true, false, " default"},
      {10.0f, 50, false, true, " default"},
   };
   for (const auto& row : rows)
   {
      SCOPED_TRACE(testing::Message() << row.distance << " units, " << row.hitPoints << " hp");
      Player* target = villager(row.distance);
      target->setHitPoints(row.hitPoints, false);
      view->mAllowContextPopup = row.allow;
      aim(target, GameTSCtrl::InteractiveBit | GameTSCtrl::GameObjectMask, target->getPosition());
      EXPECT_EQ(update(), row.log);
      EXPECT_EQ(view->getContextTarget() == target, row.target);
      // Drops the selection before the character is deleted, so that the next row starts without
      // one.
      view->setSelectedPlayer(nullptr);
      target->deleteObject();
   }
}

TEST_F(GameViewTest, HoldingTheButtonOverTerrainWalksUntilSuspended)
{
   // A terrain hit has no object, only a point, and that point is what clientClickedMoveTo
   // receives.
   aim(nullptr, GameTSCtrl::TerrainBit, {1, 2, 3});
   GuiEvent press;
   press.mousePoint = {400, 300};
   canvas->rootMouseDown(press);
   EXPECT_EQ(update(), " ground move(1.00 2.00 3.00)");
   EXPECT_EQ(update(), " ground move(1.00 2.00 3.00)") << "every frame the button is held";
   // Suspending stops the walk while the button is still down; the ground cursor goes on as
   // before.
   view->suspendMoveToClick();
   EXPECT_EQ(update(), " ground");
   canvas->rootMouseUp(press);
   EXPECT_EQ(update(), " ground");
   EXPECT_FALSE(view->isMoveSuspended()) << "released over terrain";
   // The release ended the suspension, so a new press walks again without any further call.
   canvas->rootMouseDown(press);
   EXPECT_EQ(update(), " ground move(1.00 2.00 3.00)");
   canvas->rootMouseUp(press);
}

TEST_F(GameViewTest, CombatCastsForCharactersAndPropsOnly)
{
   Player* goblinHit = goblin("Grub", {5, 0, 0});
   aim(goblinHit, GameTSCtrl::CharacterBit, {5, 0, 0});
   EXPECT_EQ(update(), " default") << "out of combat, characters answer as game objects only";
   // One ray was cast, and its mask lacks CharacterBit: the goblin was aimed at with that bit
   // alone, so the scripted ray reported a miss.
   EXPECT_EQ(gMasks, "302ff ");
   // The update reads combat through the static pointer, so setting the fixture's director here is
   // enough to switch the view over.
   CombatDirector::current = &director;
   director.combatActive = true;
   director.enemyBeingTargeted = true;
   gMasks.clear();
   EXPECT_EQ(update(), " over attack");
   // The two bits of the combat mask include CharacterBit, which is why the same aim now hits.
   EXPECT_EQ(gMasks, "4800 ");
   aim(nullptr, GameTSCtrl::TerrainBit, {1, 1, 0});
   // The ray misses, so the goblin is reported as left, yet the attack cursor stays because an
   // enemy is still being targeted.
   EXPECT_EQ(update(), " attack left") << "terrain is not hit in combat";
}

TEST_F(GameViewTest, AnotherControlUnderTheMouseKeepsTheSelection)
{
   Player* target = villager(5);
   CombatDirector::current = &director;
   director.combatActive = true;
   aim(target, GameTSCtrl::CharacterBit, target->getPosition());
   update();
   ASSERT_EQ(view->getSelectedPlayer(), target);
   GuiControl* panel = new GuiControl;
   ASSERT_TRUE(panel->registerObject());
   // Added after the view and just as large, the panel lies on top and takes the mouse from it.
   content->addObject(panel);
   panel->resize({0, 0}, {800, 600});
   GuiEvent move;
   move.mousePoint = {10, 10};
   canvas->rootMouseMove(move);
   ASSERT_EQ(canvas->getMouseControl(), panel);
   // The scripted hit is still in place, so the change comes from the mouse control alone: the
   // cursor and context target are dropped, the selected player is not.
   EXPECT_EQ(update(), " default");
   EXPECT_EQ(view->getSelectedPlayer(), target);
   EXPECT_EQ(view->getContextTarget(), nullptr);
}

TEST_F(GameViewTest, AReleaseOverATalkingPlayerOpensThePopupThenClicksIt)
{
   Player* target = villager(5);
   aim(target, GameTSCtrl::InteractiveBit, target->getPosition());
   // The release needs both a selected player, for the click, and a context target from the
   // update, for the pop-up.
   view->setSelectedPlayer(target);
   update();
   EXPECT_EQ(view->getSelectedPlayer(), target) << "a talking player stays selected";
   eval("$log = \"\";");
   GuiEvent up;
   up.mousePoint = {100, 100};
   // Sent straight to the view, so the canvas does not have to route it and the position need not
   // match the pointer.
   view->onMouseUp(up);
   EXPECT_EQ(eval("return $log;"), " popup clicked");
   EXPECT_EQ(view->getPopupContext(), target);
}

// A state prop (the chest) carries contexts of its own: with one it is the
// target and a release opens its pop-up; with none it offers nothing.
TEST_F(GameViewTest, AStatePropWithAContextOpensThePopup)
{
   for (const bool withContext : {true, false})
   {
      SCOPED_TRACE(withContext ? "with a context" : "without");
      StatePropInstance* chest = new StatePropInstance;
      ASSERT_TRUE(chest->registerObject());
      if (withContext)
         chest->getContextList().add(dynamic_cast<ContextDatablock*>(Sim::findObject("TalkContext")));
      // The chest itself is never placed. The hit point lies 5 units from the controlled
      // character, well within the limit of twenty-five.
      aim(chest, StatePropInstance::ContextCategoryBit, control->getPosition() + Point3F{5.0f, 0.0f, 0.0f});
      EXPECT_EQ(update(), withContext ? " context" : " default");
      EXPECT_EQ(view->getContextTarget() == chest, withContext);
      eval("$log = \"\";");
      GuiEvent up;
      up.mousePoint = {100, 100};
      view->onMouseUp(up);
      // No player is selected here, so the pop-up opens without the click that follows it for a
      // talking player.
      EXPECT_EQ(eval("return $log;"), withContext ? " popup" : "");
      chest->deleteObject();
   }
}

TEST_F(GameViewTest, TheFollowerCentresItselfOverTheCharacter)
{
   GuiPlayerFollowingCtrl* plate = new GuiPlayerFollowingCtrl;
   ASSERT_TRUE(plate->registerObject());
   content->addObject(plate);
   plate->resize({0, 0}, {60, 20});
   plate->mTSControlName = StringTable::insert("PlayGui");
   plate->preRender();
   EXPECT_FALSE(plate->isPositioned()) << "no character, no place";
   // The view is a valid object but no character, so it is refused and the control object stays
   // empty.
   plate->setControlObject(view);
   EXPECT_EQ(plate->getControlObject(), nullptr);
   plate->setControlObject(control);
   plate->mOffset = {0, -40};
   plate->preRender();
   ASSERT_TRUE(plate->isPositioned());
   Point3F screen;
   view->project(control->getPosition(), &screen);
   // The plate is 60 x 20, so adding 30 and 10 to its corner gives its centre. That centre must
   // match the projected position, shifted by the offset of -40 in y.
   EXPECT_NEAR(plate->getPosition().x + 30, screen.x, 0.01f);
   EXPECT_NEAR(plate->getPosition().y + 10, screen.y - 40, 0.01f) << "40 pixels above";
}

TEST_F(GameViewTest, TheVictoryScreenStopsTheBarsAtEachOfTwoLevels)
{
   // The controls must exist before bindObjects, which finds them by name. The member's own
   // controls carry the hero's name, Orvin, within theirs.
   eval("new GuiControl(PlayGuiBase); new GuiControl(CombatVictoryGui); new GuiTextCtrl(CombatVictoryClickToContinue);"
        "new GuiTextCtrl(CombatVictoryOrvinLevel) { Profile = GuiDefaultProfile; };"
        "new GuiTextCtrl(CombatVictoryOrvinEarnedText) { Profile = GuiDefaultProfile; };"
        "new GuiControl(CombatVictoryOrvinLevelUpStamp);"
        "function combatEndPresentationDone(%r) { $log = $log @ \" done\" @ %r; }");
   Party* party = makeParty("PlayerParty");
   party->addMember(control);
   GuiPresentationManager& pm = GuiPresentationManager::instance();
   // The manager is a single shared instance, so it may still hold state from an earlier use.
   pm.reset();
   pm.bindObjects();
   pm.combatVictory(350, "");
   U32 stops = 0;
   // The frame limit, 2000 x 0.05 = 100 seconds of presentation, only keeps a stuck sequence from
   // looping forever; the assertion after the loop tells the two endings apart.
   for (U32 frame = 0; frame < 2000 && pm.getState() != 59; frame++)
   {
      const U32 before = pm.getState();
      pm.advanceTime(0.05f);
      // Counts entries into state 50 and not the frames spent there, so a stop that lasts many
      // frames adds one.
      stops += before != 50 && pm.getState() == 50;
   }
   ASSERT_EQ(pm.getState(), 59u);
   EXPECT_EQ(stops, 2u);
   EXPECT_EQ(pm.getVictoryMember(1).shownLevel, 3);
   // The experience is already on the character before the click, so the bars only play back an
   // award that has been made.
   EXPECT_EQ(control->getStats().xp, 350) << "credited at once";
   EXPECT_EQ(eval("return CombatVictoryOrvinLevel.text;"), "Level 3");
   EXPECT_EQ(eval("return CombatVictoryOrvinEarnedText.text;"), "Earned: --") << "the last level";
   eval("$log = \"\";");
   pm.combatVictoryClick();
   for (U32 frame = 0; frame < 20 && pm.getState() != 0; frame++)
      pm.advanceTime(0.05f);
   EXPECT_EQ(pm.getState(), 0u) << "one click without new attacks or first-time items";
   EXPECT_EQ(eval("return $log;"), " done1");
   // Reset comes before the delete, so the shared manager is not left in the middle of a
   // presentation when the controls go.
   pm.reset();
   eval("PlayGuiBase.delete();");
}
} // namespace
