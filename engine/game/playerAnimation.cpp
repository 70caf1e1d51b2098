// Player: the animation state machine and the action animations it plays.
#include <cstring>

#include "console/console.h"
#include "game/combat/combatDirector.h"
#include "game/player.h"
#include "game/processList.h"
#include "game/shapeBaseText.h"
#include "math/mRandom.h"
#include "ts/tsShapeInstance.h"

using ShapeBaseText::Int;

namespace
{
/// A blend into an action from its start, and one into a given position.
constexpr F32 StartBlendSeconds = 0.25f;
constexpr F32 PositionBlendSeconds = 0.001f;
/// The team-up names of variants 0 to 2 (case counts); others play variant 3.
constexpr const char* TeamUpNames[] = {"All", "VeskUlmar", "CrapUlmar"};
} // namespace

// The states in value order: name, one-shot, action, variant, restart. Idle
// and CombatHit refine their action in chooseAction (stun, combat, queue).
const Player::StateRow Player::StateTable[NumAnimStates] = {
   {"Idle", false, PlayerData::RootAction, &Player::mIdleAnimIndex, false},
   {"Move", false, PlayerData::RunAction, &Player::mRunAnimIndex, false},
   {"Death", false, PlayerData::DeathAction, nullptr, false},
   {"Dead", false, PlayerData::RootAction, nullptr, false},
   {"Recover", true, PlayerData::GetUpAction, nullptr, false},
   {"Talk", true, PlayerData::TalkAction, nullptr, false},
   {"ChangeableAnim", true, PlayerData::ManualAction, &Player::mChangeableAnimIndex, false},
   {"CombatAnticipate", false, PlayerData::AnticipateAction, nullptr, false},
   {"CombatAttack", true, PlayerData::AttackAction, nullptr, false},
   {"CombatSpecialAttack", true, PlayerData::SpecialAttackAction, &Player::mSpecialAttackAnimIndex, false},
   {"CombatTeamUpAttack", true, PlayerData::TeamUpAction, &Player::mTeamUpAnimIndex, false},
   {"CombatVictory", true, PlayerData::VictoryAction, &Player::mVictoryAnimIndex, false},
   {"CombatBlock", true, PlayerData::BlockAction, nullptr, false},
   {"CombatThrow", true, PlayerData::ThrowAction, nullptr, false},
   {"CombatHit", true, PlayerData::CombatIdleHitAction, &Player::mCombatAnimIndex, true},
   {"", false, PlayerData::PowerupAction, nullptr, false},
};

// ---- states --------------------------------------------------------------------------------------

void Player::setAnimState(S32 state, F32 position)
{
   // Only the table's states exist; anything else changes nothing.
   if (state < 0 || state >= NumAnimStates)
      return;
   const S32 old = mAnimState;
   mAnimState = state;
   // The new state is stored before the script hears of it, and refreshAction reads the state
   // afresh, so a handler that sets another state gets that state's action. Setting the same state
   // again announces nothing but still refreshes the action.
   announceStateChange(old);
   refreshAction(position);
}

void Player::announceStateChange(S32 oldState)
{
   if (stateChangeCallback && mAnimState != oldState)
      scriptCallback("onAnimStateChange", getStateName());
}

void Player::goIdle()
{
   const S32 old = mAnimState;
   mAnimState = IdleState;
   announceStateChange(old);
   refreshAction(-1.0f);
}

// The name comes from the server object, so both objects of a player report the same one. Being
// mounted hides the state itself, which stays stored.
const char* Player::getStateName()
{
   Player* server = getServerPlayer();
   if (server->isMounted())
      return "Mounted";
   return StateTable[server->mAnimState].name;
}

S32 Player::getServerAnimState() { return getServerPlayer()->mAnimState; }

void Player::setSpecialAttackState(S32 n)
{
   // Callers count from 1, the variants from 0: with three or more variants, n = 3 gives 2, while
   // 0 or a number past the last gives 0. The index must be set before setAnimState, which reads
   // it through the state table.
   mSpecialAttackAnimIndex = n >= 1 && n <= SpecialAttackVariants ? n - 1 : 0;
   setAnimState(CombatSpecialAttackState);
}

void Player::setTeamUpAttackState(const char* name)
{
   // The last variant stands unless the loop finds the name, so "CrapUlmar" gives 2 and an unknown
   // name gives 3. The name must not be null, as strcmp reads it.
   mTeamUpAnimIndex = AnimVariants - 1;
   for (S32 i = 0; i < S32(std::size(TeamUpNames)); i++)
      if (std::strcmp(name, TeamUpNames[i]) == 0)
         mTeamUpAnimIndex = i;
   setAnimState(CombatTeamUpAttackState);
}

void Player::setVictoryState()
{
   // The pick is stored, not made in chooseAction, so a later refresh of the same victory asks for
   // the same action.
   mVictoryAnimIndex = globalRandom.nextInt() % VictoryVariants;
   setAnimState(CombatVictoryState);
}

void Player::setChangeableAnimState(S32 index, bool reverse, F32 position)
{
   mChangeableAnimIndex = variantIndex(index, AnimVariants);
   mChangeableAnimReverse = reverse;
   setAnimState(ChangeableAnimState, position);
}

// A negative position plays the action from its start; 1 puts the thread at the end of the death
// action almost at once.
void Player::setDeathState(bool atEnd) { setAnimState(DeathState, atEnd ? 1.0f : -1.0f); }

void Player::checkActionFinished()
{
   // Looping states last until another call replaces them. The flag is read from the client object
   // because that is where the action plays and checkAnimationDone sets it; without a client
   // object a one-shot state stays too.
   if (StateTable[mAnimState].oneShot && mClientObject && mClientObject->mActionFinished)
      goIdle();
}

// ---- actions ------------------------------------------------------------------------------------

void Player::chooseAction(S32& action, bool& forward, bool& force)
{
   const StateRow& row = StateTable[mAnimState];
   // The row holds the first action of a group and the member an offset into it: special attack
   // variant 2 plays SpecialAttackAction + 2. The variants of a group must therefore stay next to
   // each other in the action enum.
   action = row.action + (row.variant ? this->*row.variant : 0);
   forward = true;
   force = row.restart;
   const bool queued = CombatDirector::current && CombatDirector::current->isCharacterQueued(getId());
   if (mAnimState == IdleState)
   {
      // Stun outranks combat. In combat the queue decides between two groups, and mCombatAnimIndex
      // picks the entry in either; otherwise the row's idle variant stands.
      if (mStunned)
         action = PlayerData::StunAction;
      else if (mInCombat)
         action = (queued ? PlayerData::CombatRootAction : PlayerData::CombatIdleAction) + mCombatAnimIndex;
   }
   else if (mAnimState == CombatHitState && queued)
      action = PlayerData::HitAction + mCombatAnimIndex;
   else if (mAnimState == ChangeableAnimState)
   {
      // The reverse request is used up by the first choice, so choosing again in this state plays
      // forward unless setChangeableAnimState asks anew.
      forward = !mChangeableAnimReverse;
      mChangeableAnimReverse = false;
   }
}

void Player::refreshAction(F32 position)
{
   Player* client = getClientObject();
   if (!client)
      return;
   // The state lives on the server object; the action plays on the client object.
   S32 action;
   bool forward, force;
   getServerPlayer()->chooseAction(action, forward, force);
   client->setActionThread(action, forward, position, force);
}

void Player::setActionThread(S32 action, bool forward, F32 position, bool force)
{
   // Repeated refreshes land here and let the running action go on, whatever direction or position
   // they ask for. Only a forced call, as for CombatHit, starts the same action again.
   if (action == mActionIndex && !force)
      return;
   if (action < 0 || action >= S32(PlayerData::MaxActions))
   {
      Con::errorf("Player::setActionThread(%d): Player action out of range", action);
      return;
   }
   // A new action ends the trails of the old one. (The mounted images carry
   // no shape instances yet, so their trails are only forgotten.)
   for (S32& trail : mMotionTrails)
   {
      if (trail != -1 && mShapeInstance)
         mShapeInstance->clearMotionTrail(trail);
      trail = -1;
   }
   for (S32& trail : mWeaponTrails)
      trail = -1;
   // An action without a sequence leaves mActionIndex alone, so the earlier action stays the
   // current one and a later request for this one is tried again.
   const PlayerData::ActionEntry* entry = mPlayerData ? mPlayerData->getAction(action) : nullptr;
   if (!entry || entry->sequence == -1 || !mActionThread)
      return;
   mActionIndex = action;
   mActionFinished = false;
   mActionForward = forward;
   mShapeInstance->setThreadTimeScale(mActionThread, forward ? 1.0f : -1.0f);
   // Without a position the action starts at the end it plays away from: 0 forward, 1 in reverse.
   // A given position is taken as it is, so setDeathState(true) arrives here with 1 and the short
   // blend.
   if (position < 0)
      mShapeInstance->blendToSequence(mActionThread, entry->sequence, forward ? 0.0f : 1.0f, StartBlendSeconds, true);
   else
      mShapeInstance->blendToSequence(mActionThread, entry->sequence, position, PositionBlendSeconds, true);
}

void Player::setActionThreadByName(const char* name)
{
   if (!Con::getBoolVariable("editingMission", false) || !mPlayerData)
      return;
   for (U32 i = 0; i < mPlayerData->actionCount; i++)
      if (std::strcmp(mPlayerData->actionList[i].name, name) == 0)
         setActionThread(S32(i), true, -1.0f, false);
}

void Player::checkAnimationDone(F32 dt)
{
   if (ProcessList::isPaused() || !mActionThread)
      return;
   // The thread advances even when the action has finished, since only the end test below is
   // skipped then.
   mShapeInstance->advanceThread(mActionThread, dt);
   if (mActionIndex == NoAction || mActionFinished)
      return;
   // The end of the action, not a transition into it.
   const F32 position = mShapeInstance->getThreadPos(mActionThread);
   // Forward play ends at 1 and reverse play at 0. A reversed action starts at 1, so testing for 1
   // alone would end it at once.
   if (mShapeInstance->isThreadInTransition(mActionThread) || position != (mActionForward ? 1.0f : 0.0f))
      return;
   Player* server = getServerPlayer();
   const Int serverId{S32(server->getId())};
   Con::executef(mDataBlock, 2, "animationDone", serverId.text);
   if (mActionIndex == PlayerData::DeathAction)
      server->applyDeathPose();
   // This keeps the script call to one per run of the action, and it is what lets
   // checkActionFinished send a one-shot state back to idle. setActionThread clears it for the
   // next action.
   mActionFinished = true;
}
