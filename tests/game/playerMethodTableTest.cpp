// The script methods characters register: every "Player" method by name
// with its argument limits (object and method name included; 0 0 means any
// number), and nothing else under the class name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/consoleInternal.h"
#include "core/stringTable.h"
#include "game/player.h"
#include "playerTestSupport.h"

namespace
{
// One expected registration. The limits count the object and the method name, so a method without
// script arguments has 2 and 2.
struct MethodRow
{
   const char* name;
   S32 minArgs;
   S32 maxArgs;
};

// setSpeed with 3, 3 takes exactly one script argument, and setMoveDestination with 3, 5 takes one
// to three. The order of the rows doesn't matter, but a name may appear only once, because the
// test removes each registration it has matched.
const MethodRow PlayerMethods[] = {
   // animation states
   {"stop", 2, 2}, {"isActuallyIdle", 2, 2}, {"getState", 2, 2}, {"refreshAnimation", 2, 2},
   {"setActionThread", 3, 5}, {"setClientActionThread", 3, 6}, {"setActionThreadFromEditor", 3, 3},
   {"getActionCount", 2, 2}, {"getActionName", 3, 3}, {"setIdleState", 2, 2}, {"setAttackState", 2, 2},
   {"setPowerupState", 2, 2}, {"setIdleAnimationIndex", 3, 3}, {"setCombatAnimationIndex", 3, 3},
   {"getCombatAnimationIndex", 2, 2}, {"setRunAnimationIndex", 3, 3}, {"setSpecialAttackState", 3, 3},
   {"setTeamUpAttackState", 3, 3}, {"setVictoryState", 2, 2}, {"setAnticipationState", 2, 2},
   {"setBlockState", 2, 2}, {"setThrowState", 2, 2}, {"setRecoverState", 2, 2}, {"setHitState", 2, 2},
   {"setDeathState", 2, 3}, {"setTalkState", 2, 2}, {"setChangeableAnimState", 3, 5},
   {"getChangeableAnimIndex", 2, 2}, {"showZZZs", 2, 2}, {"wakeUp", 2, 2},
   // movement, facing and physics
   {"setMoveDestination", 3, 5}, {"setDestination", 3, 4}, {"getMoveDestination", 2, 2},
   {"persistentStopOnContact", 2, 2}, {"setContactNotification", 2, 2}, {"setSpeed", 3, 3}, {"getETA", 2, 2},
   {"testForPartyProximity", 2, 2}, {"gotoRandomPedDestination", 3, 3}, {"setDestinationYaw", 3, 3},
   {"setDestinationFacing", 3, 3}, {"getFacing", 2, 2}, {"getBasisVector", 3, 3}, {"faceTarget", 3, 3},
   {"setTransform", 3, 3}, {"enableGravityOnPlayer", 3, 3}, {"clearPhysics", 2, 2}, {"setFallResetPosition", 3, 3},
   {"getNeckJointPosition", 2, 2}, {"getJointPositionByName", 3, 3}, {"getClientObject", 2, 2}, {"setAsPC", 2, 2},
   {"isPC", 2, 2}, {"setAsComrade", 2, 2}, {"enableAIFollowMode", 2, 2}, {"disableAIFollowMode", 2, 2},
   // combat roles, targets and attacks
   {"setIsSummon", 3, 3}, {"killedEnemyWithPerfectSpecialAttack", 2, 2}, {"inParty", 2, 2}, {"isEnemy", 2, 2},
   {"setVesk", 3, 3}, {"setUlmar", 3, 3}, {"isVesk", 2, 2}, {"isUlmar", 2, 2}, {"setOpponent", 3, 3},
   {"getOpponent", 2, 2}, {"onEndCombat", 2, 2}, {"setCurrentAttack", 3, 3}, {"getAttackByIndex", 3, 3},
   {"getNextAttackID", 2, 2}, {"pickNextAttack", 3, 3}, {"getAITargetSelection", 3, 3}, {"setFavouredTarget", 3, 3},
   {"setEncounter", 3, 3}, {"getEncounter", 2, 2}, {"setReturnMarker", 3, 3}, {"getReturnMarker", 2, 2},
   {"returnToReturnMarker", 2, 2}, {"getDistractionCount", 2, 2}, {"setDistractionCount", 3, 3},
   {"decrementDistractionCount", 2, 2}, {"setWeapon", 3, 3}, {"setWeaponByUpgradeNumber", 3, 3},
   {"getWeaponPowerRating", 2, 2}, {"getCurrentWeaponDamageBonus", 2, 2}, {"setBlockingStateOff", 2, 2},
   {"setBlockingStatePartial", 2, 2}, {"setBlockingStateOn", 2, 2}, {"setCannotAttack", 2, 3},
   {"getCannotAttack", 0, 0}, {"setIsBlockedFromAttack", 3, 3}, {"setStunned", 3, 3}, {"isStunned", 2, 2},
   {"markAsSelected", 4, 4}, {"showSelectibleHighlight", 3, 3}, {"incrementHitCounter", 2, 2},
   {"resetHitCounter", 2, 2}, {"getHitCounterMultiplier", 2, 2}, {"getHitCounter", 2, 2}, {"loadHitCounter", 3, 3},
   {"fillAttackInitiative", 2, 2}, {"fillCriticalInitiative", 2, 2}, {"doAttackMove", 6, 6},
   {"doPositionedAttackMove", 6, 6}, {"getBasicAttackPosition", 4, 4}, {"finishMeleeAttack", 3, 3},
   {"throwItem", 4, 5},
   // appearance and effects
   {"doCameraShake", 2, 2}, {"doBasicHitEffect", 4, 4}, {"doGoryHitEffect", 3, 3}, {"doBloodGeyser", 2, 2},
   {"doGibs", 2, 2}, {"doBloodSprayAt", 5, 5}, {"doGenericSprayEmitter", 4, 6},
   {"doDirectionalGenericSprayEmitter", 5, 6}, {"doGenericSprayEmitterNoOrient", 4, 5},
   {"stopGenericSprayEmitter", 3, 3}, {"setSprayEmissionWhenHidden", 4, 4}, {"dropDecalUnderPlayer", 3, 3},
   {"activeateParticleForce", 3, 3}, {"randomCrap", 2, 2}, {"setCrap", 4, 4}, {"setNextCrapItemType", 3, 4},
   {"dumpCrap", 2, 2}, {"getCrapItems", 2, 2}, {"getCurrentCrapItemType", 3, 3}, {"getCurrentCrapMouth", 2, 2},
   {"getCurrentCrapNose", 2, 2}, {"getCurrentCrapEyes", 2, 2}, {"getCurrentCrapEyebrows", 2, 2},
   {"getItemColorIRGB", 4, 4}, {"getItemTypeColorHue", 5, 5}, {"getItemTypeColorIRGB", 5, 6},
   {"setCurrentMountPropName", 3, 3}, {"setAltCurrentMountPropName", 3, 3}, {"setPersistentPropName", 3, 3},
   {"setLockdownNode", 3, 3},
   // speech and HUD
   {"setSpeechBubble", 3, 3}, {"clearSpeechBubble", 2, 2}, {"requestSpeak", 5, 5}, {"clearSpeak", 2, 2},
   {"setHasSomethingToSay", 3, 3}, {"markContextIconsEnabled", 3, 3},
};

// Deriving from PlayerTest runs its setup before the test, while the class name gives these checks
// a suite of their own.
class PlayerMethodTable : public playerTest::PlayerTest
{
};

// The comparison runs both ways: rows are looked up among the registrations and struck off, and
// whatever remains is reported as extra. Adding, removing or renaming a method therefore means
// changing the table and the count with it.
TEST_F(PlayerMethodTable, EveryMethodIsRegisteredWithItsArgumentLimits)
{
   // A fixed count catches a row dropped from the table by mistake and gives a clearer failure
   // than the leftovers at the end.
   ASSERT_EQ(std::size(PlayerMethods), 143u);
   Namespace* ns = Namespace::find(StringTable::insert("Player"));
   ASSERT_NE(ns, nullptr);
   // Keys are std::string, so names match by their text and not by pointer, and leftovers are
   // reported in alphabetical order.
   std::map<std::string, const Namespace::Entry*> registered;
   // This depends on the order of the entry kinds: only those above ScriptFunctionType are
   // collected, which leaves out functions defined in script. The walk covers this namespace's own
   // list, so a method held by another namespace isn't counted as a "Player" one.
   for (const Namespace::Entry* e = ns->entries; e; e = e->next)
      if (e->kind > Namespace::Entry::ScriptFunctionType)
         registered[e->functionName] = e;
   for (const MethodRow& row : PlayerMethods)
   {
      const auto found = registered.find(row.name);
      if (found == registered.end())
      {
         // The failure isn't fatal, so one run names every missing method. The continue is needed
         // because there is no entry to read the limits from.
         ADD_FAILURE() << row.name << " is not registered";
         continue;
      }
      EXPECT_EQ(found->second->minArgs, row.minArgs) << row.name;
      EXPECT_EQ(found->second->maxArgs, row.maxArgs) << row.name;
      // The usage text must be an empty string. A null pointer would fail here, since EXPECT_STREQ
      // tells the two apart.
      EXPECT_STREQ(found->second->usage, "") << row.name;
      // Removing the match leaves only unlisted methods for the last loop. A name listed twice
      // would fail on its second row as not registered.
      registered.erase(found);
   }
   for (const auto& [name, entry] : registered)
      ADD_FAILURE() << name << " is registered but not in the table";

   // These two are plain functions called without an object, so they are looked up in the global
   // namespace and not under "Player". Their limits of 0 and 0 accept any number of arguments.
   for (const char* function : {"toggleDestinationRendering", "toggleCombatProximityRendering"})
   {
      const Namespace::Entry* e = Namespace::global()->lookup(StringTable::insert(function));
      // A fatal check, because the limits below are read through this pointer.
      ASSERT_NE(e, nullptr) << function;
      EXPECT_EQ(e->minArgs, 0) << function;
      EXPECT_EQ(e->maxArgs, 0) << function;
   }
}
} // namespace
