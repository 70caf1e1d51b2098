// The animation states: the action each state picks on the client object,
// the callbacks, restarts, the end of an action (once) and the return of
// one-shot states to Idle, and the script methods over them.
#include <functional>

#include "console/console.h"
#include "playerTestSupport.h"
#include "shapeDescription.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace
{
using playerTest::TestPlayer;
using shapeBaseTest::callLog;
using shapeBaseTest::clearCallLog;

/// Every action of the table as a one-second sequence ("run" cyclic), so each state's pick plays.
shapeWriter::ShapeDesc allActionsShape()
{
   // A skeleton of three nodes, one box and one detail level is enough here, because the tests
   // read action indices, sequences and thread positions, not geometry.
   std::string text = "node root_JNT -\nnode neck_JNT root_JNT 0 0 1.5\nnode spineBase_JNT root_JNT 0 0 0.9\n"
                      "object body root_JNT box 0.3 0.2 0.9\ndetail detail0 64\n";
   // Each name adds a sequence line and a rotate line, so "talk" becomes "sequence talk 2 1"
   // followed by "rotate root_JNT 0 10". Building the text from PlayerData::ActionNames keeps the
   // shape in step with the table when actions are added.
   for (const char* name : PlayerData::ActionNames)
      text += std::string("sequence ") + name + " 2 1" + (std::string(name) == "run" ? " cyclic" : "") +
              "\nrotate root_JNT 0 10\n";
   shapeWriter::ShapeDesc desc;
   std::string error;
   // EXPECT lets the function go on to its return, so a parse failure is reported with the
   // parser's text and the caller still gets a description.
   EXPECT_TRUE(shapeWriter::parseDescription(text, desc, error)) << error;
   return desc;
}

// Holds a linked pair of player objects. The tests set states on the server object, or on its
// client for a few calls, and read the resulting action from the client object, which owns the
// playing thread they inspect.
class PlayerStateTest : public playerTest::PlayerTest
{
protected:
   void SetUp() override
   {
      PlayerTest::SetUp();
      // The flag outlives the fixture, so the shape is filed once per process and later tests
      // reuse it. It stays false after a failure, so the next test tries again.
      static bool filed = false;
      if (!filed)
         filed = shapeBaseTest::fileShapeResource("playerFiles/allActions.dts", allActionsShape()) != nullptr;
      // A fatal failure in SetUp makes the test framework skip the test body, so the tests can use
      // the pointers set below without checking them.
      ASSERT_TRUE(filed);
      actions = new PlayerData;
      actions->assignName("ActionData");
      actions->shapeName = StringTable::insert("playerFiles/allActions.dts");
      char error[256] = "";
      // The steps run in this order and stop at the first failure. The error text can only come
      // from preload, so an empty message points to the id or the registration.
      ASSERT_TRUE(actions->assignId() && actions->registerObject() && actions->preload(true, error, sizeof(error)))
         << error;
      shapeBaseTest::logCallbacks("ActionData", playerTest::CharacterCallbacks);
      server = playerTest::makeCharacter(actions, {});
      ASSERT_NE(server, nullptr);
      client = playerTest::makeClientOf(server);
      ASSERT_NE(client, nullptr);
      // Setting up the pair may already have logged callbacks. The tests compare the whole log as
      // one string, so it must start empty.
      clearCallLog();
   }

   // Position of the client's action thread, where 1 is the end of an action played forward and 0
   // the end of one played backwards.
   F32 actionPosition() const
   {
      return client->getShapeInstance()->getThreadPos(client->getActionThread());
   }

   PlayerData* actions = nullptr;
   TestPlayer* server = nullptr;
   TestPlayer* client = nullptr;
};
} // namespace

TEST_F(PlayerStateTest, EachStatePlaysItsAction)
{
   // One row: set is applied to the server object, state is then expected on the server, and
   // action and forward on the client.
   struct Case
   {
      const char* what;
      std::function<void(TestPlayer&)> set;
      S32 state;
      S32 action;
      bool forward;
   };
   // Variants are added to a base action: changeable index 2 gives 46 + 2 = 48, and combat index 3
   // gives 8 + 3 = 11. An index beyond the range falls back to the base, as with changeable 5 (46)
   // and combat 7 (8). Special attacks count from 1, so 5 gives 24, while 0 and 6 both give 20.
   // Team-up names are case sensitive: "All" gives 25 but "all" gives 28.
   const Case cases[] = {
      {"idle variant", [](TestPlayer& p) { p.setIdleAnimIndex(2); p.setAnimState(Player::IdleState); },
       Player::IdleState, 2, true},
      {"idle variant 4 is 0", [](TestPlayer& p) { p.setIdleAnimIndex(4); p.setAnimState(Player::IdleState); },
       Player::IdleState, 0, true},
      {"idle stunned", [](TestPlayer& p) { p.mStunned = true; p.setAnimState(Player::IdleState); },
       Player::IdleState, 12, true},
      {"idle in combat, nothing queued",
       [](TestPlayer& p) { p.mInCombat = true; p.setCombatAnimIndex(3); p.setAnimState(Player::IdleState); },
       Player::IdleState, 11, true},
      {"setCombatAnimationIndex(7) stores 0",
       [](TestPlayer& p) { p.mInCombat = true; p.setCombatAnimIndex(7); p.setAnimState(Player::IdleState); },
       Player::IdleState, 8, true},
      {"move", [](TestPlayer& p) { p.setRunAnimIndex(1); p.setAnimState(Player::MoveState); }, Player::MoveState, 14,
       true},
      {"death", [](TestPlayer& p) { p.setDeathState(false); }, Player::DeathState, 45, true},
      {"dead", [](TestPlayer& p) { p.setAnimState(Player::DeadState); }, Player::DeadState, 0, true},
      {"recover", [](TestPlayer& p) { p.setAnimState(Player::RecoverState); }, Player::RecoverState, 32, true},
      {"talk", [](TestPlayer& p) { p.setAnimState(Player::TalkState); }, Player::TalkState, 33, true},
      {"changeable backwards", [](TestPlayer& p) { p.setChangeableAnimState(2, true, -1); },
       Player::ChangeableAnimState, 48, false},
      {"changeable 5 is 0", [](TestPlayer& p) { p.setChangeableAnimState(5, false, -1); },
       Player::ChangeableAnimState, 46, true},
      {"anticipate", [](TestPlayer& p) { p.setAnimState(Player::CombatAnticipateState); },
       Player::CombatAnticipateState, 18, true},
      {"attack", [](TestPlayer& p) { p.setAnimState(Player::CombatAttackState); }, Player::CombatAttackState, 17,
       true},
      {"special 0", [](TestPlayer& p) { p.setSpecialAttackState(0); }, Player::CombatSpecialAttackState, 20, true},
      {"special 5", [](TestPlayer& p) { p.setSpecialAttackState(5); }, Player::CombatSpecialAttackState, 24, true},
      {"special 6", [](TestPlayer& p) { p.setSpecialAttackState(6); }, Player::CombatSpecialAttackState, 20, true},
      {"team-up All", [](TestPlayer& p) { p.setTeamUpAttackState("All"); }, Player::CombatTeamUpAttackState, 25, true},
      {"team-up VeskUlmar", [](TestPlayer& p) { p.setTeamUpAttackState("VeskUlmar"); },
       Player::CombatTeamUpAttackState, 26, true},
      {"team-up CrapUlmar", [](TestPlayer& p) { p.setTeamUpAttackState("CrapUlmar"); },
       Player::CombatTeamUpAttackState, 27, true},
      {"team-up all (lower case)", [](TestPlayer& p) { p.setTeamUpAttackState("all"); },
       Player::CombatTeamUpAttackState, 28, true},
      {"block", [](TestPlayer& p) { p.setAnimState(Player::CombatBlockState); }, Player::CombatBlockState, 36, true},
      {"throw", [](TestPlayer& p) { p.setAnimState(Player::CombatThrowState); }, Player::CombatThrowState, 34, true},
      {"hit, nothing queued", [](TestPlayer& p) { p.setCombatAnimIndex(1); p.setAnimState(Player::CombatHitState); },
       Player::CombatHitState, 42, true},
      {"power-up", [](TestPlayer& p) { p.setAnimState(Player::PowerupState); }, Player::PowerupState, 19, true},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.what);
      // From Dead (action 0) with no variants, stun or combat.
      server->setAnimState(Player::DeadState);
      // These fields stay on the server object between rows. Without the reset, the stun set by
      // the third row would still be on when the combat idle rows run.
      server->setIdleAnimIndex(0);
      server->setRunAnimIndex(0);
      server->setCombatAnimIndex(0);
      server->mStunned = server->mInCombat = false;
      c.set(*server);
      EXPECT_EQ(server->getAnimState(), c.state);
      EXPECT_EQ(client->getActionIndex(), c.action);
      EXPECT_EQ(client->isActionForward(), c.forward);
      // The index alone would not show that the thread was switched, so the sequence it plays is
      // compared with the datablock's entry for that action.
      EXPECT_EQ(client->getShapeInstance()->getThreadSequence(client->getActionThread()),
                actions->actionList[c.action].sequence);
   }
   // The victory action is not fixed but lies between 29 and 31, so repeated calls check the range
   // instead of one value.
   for (int draw = 0; draw < 12; draw++)
   {
      server->setVictoryState();
      EXPECT_GE(client->getActionIndex(), 29);
      EXPECT_LE(client->getActionIndex(), 31);
   }
   // The changeable state's backwards flag is used once: the next pick is forward.
   server->setChangeableAnimState(1, true, -1);
   // Reversal shows on the client's action, while the server's flag is already cleared by the time
   // the call returns.
   EXPECT_FALSE(client->isActionForward());
   EXPECT_FALSE(server->mChangeableAnimReverse);
   // Leaving for Idle and coming back forces a new pick. The index 1 is kept, giving 46 + 1 = 47,
   // but the direction is not.
   server->setAnimState(Player::IdleState);
   server->setAnimState(Player::ChangeableAnimState);
   EXPECT_EQ(client->getActionIndex(), 47);
   EXPECT_TRUE(client->isActionForward());
}

TEST_F(PlayerStateTest, CallbacksRestartsAndNames)
{
   server->stateChangeCallback = true;
   server->setAnimState(Player::CombatAttackState);
   // Moves the action on by half a second, so that a restart would show as a drop in position.
   client->checkAnimationDone(0.5f);
   const F32 halfway = actionPosition();
   server->setAnimState(Player::CombatAttackState);
   EXPECT_EQ(callLog(), "onAnimStateChange CombatAttack") << "one callback for the same state twice";
   EXPECT_FLOAT_EQ(actionPosition(), halfway) << "the same action, not forced, plays on";

   // CombatHit always restarts its action.
   server->setAnimState(Player::CombatHitState);
   client->checkAnimationDone(0.5f);
   server->setAnimState(Player::CombatHitState);
   // Both hits pick the same action, so its index cannot reveal a restart. A running transition
   // and a position back near the start can.
   EXPECT_TRUE(client->getShapeInstance()->isThreadInTransition(client->getActionThread()));
   EXPECT_LT(actionPosition(), 0.1f);

   // Without the flag no callback; an unknown state changes nothing.
   clearCallLog();
   server->stateChangeCallback = false;
   server->setAnimState(Player::TalkState);
   // Talk has to survive this call, which is why the state is read back below as well as the log.
   server->setAnimState(99);
   EXPECT_EQ(callLog(), "");
   EXPECT_EQ(server->getAnimState(), Player::TalkState);
   EXPECT_STREQ(client->getStateName(), "Talk") << "a client object answers with its server object's name";
   server->setAnimState(Player::PowerupState);
   // The power-up state has an empty name, so a script cannot identify it through getState.
   EXPECT_STREQ(server->getStateName(), "");

   // Mounted: the name, not the state.
   gameTest::TestShape* stage = makeShapeOn(stageData("StateStage"));
   // Mounting hides the state's name but not the state: the callback and getState report "Mounted"
   // while getAnimState still returns CombatBlockState.
   ASSERT_TRUE(stage->mountObject(server, 0));
   server->stateChangeCallback = true;
   clearCallLog();
   server->setAnimState(Player::CombatBlockState);
   EXPECT_EQ(callLog(), "onAnimStateChange Mounted");
   EXPECT_EQ(server->getAnimState(), Player::CombatBlockState);
   EXPECT_STREQ(Con::evaluatef("return %d.getState();", server->getId()), "Mounted");
}

TEST_F(PlayerStateTest, AnActionEndsOnceAndOneShotStatesReturnToIdle)
{
   server->stateChangeCallback = true;
   server->setAnimState(Player::CombatAttackState);
   clearCallLog();
   // Frames before the end report nothing: the action is still playing.
   for (int frame = 0; frame < 20; frame++)
      client->checkAnimationDone(0.032f);
   EXPECT_FALSE(client->isActionFinished());
   EXPECT_EQ(callLog(), "");
   // Twenty frames of 0.032 s make 0.64 s, short of the one-second sequence, so this tick must
   // leave the attack state alone.
   server->processTick(nullptr);
   EXPECT_EQ(server->getAnimState(), Player::CombatAttackState);

   // Thirty more frames bring the total to 1.6 s, well past the end, so many of them run after the
   // action has finished and could repeat the callback.
   for (int frame = 0; frame < 30; frame++)
      client->checkAnimationDone(0.032f);
   EXPECT_TRUE(client->isActionFinished());
   EXPECT_EQ(callLog(), "animationDone") << "once, however many frames pass at the end";
   // The client's frames only mark the action as finished. The return to Idle happens in the
   // server's tick, which is why the log gains its second entry here.
   server->processTick(nullptr);
   EXPECT_EQ(server->getAnimState(), Player::IdleState);
   EXPECT_EQ(callLog(), "animationDone|onAnimStateChange Idle");

   // Backwards, the end is position 0.
   server->setChangeableAnimState(0, true, -1);
   // 45 frames of 0.032 s make 1.44 s, enough for the one-second sequence to run back to 0.
   for (int frame = 0; frame < 45; frame++)
      client->checkAnimationDone(0.032f);
   EXPECT_TRUE(client->isActionFinished());
   EXPECT_FLOAT_EQ(actionPosition(), 0.0f);

   // States that are not one-shot stay when their action has played.
   server->setAnimState(Player::CombatAnticipateState);
   for (int frame = 0; frame < 45; frame++)
      client->checkAnimationDone(0.032f);
   server->processTick(nullptr);
   EXPECT_EQ(server->getAnimState(), Player::CombatAnticipateState);

   // setDeathState(true) starts at the end: a 0.001 s blend, then done.
   clearCallLog();
   server->setDeathState(true);
   // Even when started at the end, the action is not finished until a frame has passed. The 0.002
   // s frame below covers the 0.001 s blend.
   EXPECT_FALSE(client->isActionFinished());
   client->checkAnimationDone(0.002f);
   EXPECT_FLOAT_EQ(actionPosition(), 1.0f);
   EXPECT_EQ(callLog(), "onAnimStateChange Death|animationDone");

   // While the process lists are paused nothing advances.
   server->setAnimState(Player::CombatAttackState);
   ProcessList::pause(false);
   // 60 frames make 1.92 s, which would finish the attack if time were running.
   for (int frame = 0; frame < 60; frame++)
      client->checkAnimationDone(0.032f);
   EXPECT_FALSE(client->isActionFinished());
   // The pause is static state shared with other tests, so it has to be lifted before this one
   // ends.
   ProcessList::resume();
}

TEST_F(PlayerStateTest, ActionsOutOfRangeMissingOrByName)
{
   // Drops earlier console output, so the message found below must come from this call.
   console.clear();
   client->setActionThread(60, true, -1, false);
   EXPECT_TRUE(console.mentions("Player::setActionThread(60): Player action out of range"));
   EXPECT_EQ(client->getActionIndex(), 0) << "the idle action of the pairing";

   // The demo character lacks "stun": the state changes, the action does not.
   TestPlayer* hero = make();
   TestPlayer* heroClient = playerTest::makeClientOf(hero);
   ASSERT_NE(heroClient, nullptr);
   hero->mStunned = true;
   hero->setAnimState(Player::IdleState);
   EXPECT_EQ(heroClient->getActionIndex(), PlayerData::RootAction);

   // By name only while a mission is edited.
   client->setActionThreadByName("talk");
   // The request is ignored while editingMission is unset, so the client is still on action 0.
   EXPECT_EQ(client->getActionIndex(), 0);
   Con::setBoolVariable("editingMission", true);
   // The script call goes to the server object's id, yet the action changes on its client.
   Con::evaluatef("%d.setActionThreadFromEditor(\"talk\");", server->getId());
   // The console variable is global and would otherwise leave editing switched on for later tests.
   Con::setBoolVariable("editingMission", false);
   EXPECT_EQ(client->getActionIndex(), PlayerData::TalkAction);

   // The old action methods play nothing.
   console.clear();
   server->assignName("Oldie");
   // Each call returns 0 and the @ operator joins the two results, hence "00".
   EXPECT_STREQ(Con::evaluatef("return Oldie.setActionThread(\"run\") @ Oldie.setClientActionThread(\"run\", 1);"),
                "00");
   EXPECT_TRUE(console.mentions("Oldie->setActionThread( run ) is deprecated, use setState to drive player animations."));
   EXPECT_TRUE(console.mentions("Oldie->setClientActionThread( run ) is deprecated"));
   EXPECT_EQ(client->getActionIndex(), PlayerData::TalkAction);
}

TEST_F(PlayerStateTest, ScriptMethodsSetTheStates)
{
   server->assignName("Actor");
   struct Case
   {
      const char* call;
      const char* state;
      S32 action;
   };
   // Rows run one after another without a reset, so each starts from the state the previous one
   // left. With no combat index set, the hit plays 41, the base of its variants. Changeable index
   // 3 gives 46 + 3 = 49. The last row shows that a run index does not affect the idle, which
   // stays at action 0.
   const Case cases[] = {
      {"Actor.setAttackState();", "CombatAttack", 17},
      {"Actor.setSpecialAttackState(5);", "CombatSpecialAttack", 24},
      {"Actor.setTeamUpAttackState(\"VeskUlmar\");", "CombatTeamUpAttack", 26},
      {"Actor.setBlockState();", "CombatBlock", 36},
      {"Actor.setThrowState();", "CombatThrow", 34},
      {"Actor.setRecoverState();", "Recover", 32},
      {"Actor.setHitState();", "CombatHit", 41},
      {"Actor.setTalkState();", "Talk", 33},
      {"Actor.setAnticipationState();", "CombatAnticipate", 18},
      {"Actor.setChangeableAnimState(3, true, 0.5);", "ChangeableAnim", 49},
      {"Actor.setDeathState();", "Death", 45},
      {"Actor.setPowerupState();", "", 19},
      {"Actor.setRunAnimationIndex(2); Actor.setIdleState();", "Idle", 0},
   };
   for (const Case& c : cases)
   {
      SCOPED_TRACE(c.call);
      Con::evaluate(c.call);
      EXPECT_STREQ(Con::evaluate("return Actor.getState();"), c.state);
      EXPECT_EQ(client->getActionIndex(), c.action);
   }
   // An index of 7 is out of range and is stored as 0. Reading it through the client's id gives
   // the server's value, and setting it through the client writes to the server too.
   Con::evaluate("Actor.setCombatAnimationIndex(7);");
   EXPECT_STREQ(Con::evaluatef("return %d.getCombatAnimationIndex();", client->getId()), "0");
   Con::evaluatef("%d.setCombatAnimationIndex(2);", client->getId());
   EXPECT_STREQ(Con::evaluate("return Actor.getCombatAnimationIndex();"), "2") << "kept on the server object";
   // Called with the index alone. 9 is out of range, so it is stored as 0.
   Con::evaluate("Actor.setChangeableAnimState(9);");
   EXPECT_STREQ(Con::evaluate("return Actor.getChangeableAnimIndex();"), "0");
   Con::evaluate("Actor.setIdleState();");
   EXPECT_STREQ(Con::evaluate("return Actor.isActuallyIdle();"), "0") << "still blending into the idle";
   // Ten frames make 0.32 s, long enough for the blend into the idle to end. Until then
   // isActuallyIdle answers 0 although the state is already Idle.
   for (int frame = 0; frame < 10; frame++)
      client->checkAnimationDone(0.032f);
   EXPECT_STREQ(Con::evaluate("return Actor.isActuallyIdle();"), "1");
   // Script results are strings, so the client's id is converted to text before comparing.
   EXPECT_EQ(std::string(Con::evaluate("return Actor.getClientObject();")), std::to_string(client->getId()));
}
