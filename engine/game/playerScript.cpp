// Player's script methods: the animation states, movement, facing and the
// physics body, the speech requests, and the references the character keeps.
#include "console/console.h"
#include "console/stringStack.h"
#include "game/encounter.h"
#include "game/player.h"
#include "game/shapeBaseText.h"
#include "game/simPath.h"
#include "gui/core/guiControl.h"
#include "sim/simBase.h"
#include "sim/simSet.h"
#include "ts/tsShapeInstance.h"

using ShapeBaseText::returnVector;
using ShapeBaseText::scanVector;

namespace
{
/// The object named by text when it is a T, else none.
template <class T> T* findAs(const char* text) { return dynamic_cast<T*>(Sim::findObject(text)); }

/// "usage" of the deprecated action methods.
bool refuseActionThread(Player* object, const char* method, const char* action)
{
   // An unnamed object prints as an empty name, since getName may return null. The result is false
   // in every case, so a script that tests it sees a refusal.
   Con::errorf("%s->%s( %s ) is deprecated, use setState to drive player animations.",
               object->getName() ? object->getName() : "", method, action);
   return false;
}
} // namespace

// ---- animation states --------------------------------------------------------------------------

ConsoleMethod(Player, stop, void, 2, 2, "") { object->stopMoving(); }

// In these methods argv[0] and argv[1] are the method name and the object, so the first script
// argument is argv[2] and limits of 2, 2 mean no arguments.
ConsoleMethod(Player, isActuallyIdle, bool, 2, 2, "")
{
   // The state alone is not enough: the blend into the idle animation may still be running. The
   // threads looked at are the client object's when there is one, else this object's own. Without
   // a shape instance the state decides alone.
   if (object->getServerAnimState() != Player::IdleState)
      return false;
   const Player* client = object->getClientObject();
   const TSShapeInstance* instance = (client ? client : object)->getShapeInstance();
   for (S32 i = 0; instance && i < instance->getThreadCount(); i++)
      if (instance->isThreadInTransition(instance->getThread(i)))
         return false;
   return true;
}

ConsoleMethod(Player, getState, const char*, 2, 2, "") { return object->getStateName(); }

ConsoleMethod(Player, refreshAnimation, void, 2, 2, "") { object->refreshAction(-1.0f); }

ConsoleMethod(Player, setActionThread, bool, 3, 5, "")
{
   // Only the action name goes into the message; further arguments are accepted, so that old calls
   // still parse, and ignored.
   return refuseActionThread(object, "setActionThread", argv[2]);
}

ConsoleMethod(Player, setClientActionThread, bool, 3, 6, "")
{
   return refuseActionThread(object, "setClientActionThread", argv[2]);
}

// Unlike the two methods above this one does set an action by name, and on the client object.
// Without a client object it does nothing.
ConsoleMethod(Player, setActionThreadFromEditor, void, 3, 3, "")
{
   if (Player* client = object->getClientObject())
      client->setActionThreadByName(argv[2]);
}

ConsoleMethod(Player, getActionCount, S32, 2, 2, "")
{
   // A datablock that is missing or of another type counts as having no actions.
   const PlayerData* data = dynamic_cast<const PlayerData*>(object->getDataBlock());
   return data ? S32(data->actionCount) : 0;
}

ConsoleMethod(Player, getActionName, const char*, 3, 3, "")
{
   const PlayerData* data = dynamic_cast<const PlayerData*>(object->getDataBlock());
   // Text that is not a number reads as index 0. An index for which getAction gives no entry
   // returns an empty string instead of failing.
   const PlayerData::ActionEntry* entry = data ? data->getAction(dAtoi(argv[2])) : nullptr;
   return entry ? entry->name : "";
}

// The states without variants.
#define PLAYER_STATE_METHOD(method, state)                                                                             \
   ConsoleMethod(Player, method, void, 2, 2, "") { object->setAnimState(Player::state); }
// Each line makes one script method without arguments that passes one fixed state to setAnimState.
// States that need an index, a name or a flag have their own methods below.
PLAYER_STATE_METHOD(setIdleState, IdleState)
PLAYER_STATE_METHOD(setAttackState, CombatAttackState)
PLAYER_STATE_METHOD(setPowerupState, PowerupState)
PLAYER_STATE_METHOD(setAnticipationState, CombatAnticipateState)
PLAYER_STATE_METHOD(setBlockState, CombatBlockState)
PLAYER_STATE_METHOD(setThrowState, CombatThrowState)
PLAYER_STATE_METHOD(setRecoverState, RecoverState)
PLAYER_STATE_METHOD(setHitState, CombatHitState)
PLAYER_STATE_METHOD(setTalkState, TalkState)
#undef PLAYER_STATE_METHOD

ConsoleMethod(Player, setIdleAnimationIndex, void, 3, 3, "") { object->setIdleAnimIndex(dAtoi(argv[2])); }

ConsoleMethod(Player, setCombatAnimationIndex, void, 3, 3, "") { object->setCombatAnimIndex(dAtoi(argv[2])); }

ConsoleMethod(Player, getCombatAnimationIndex, S32, 2, 2, "") { return object->getCombatAnimIndex(); }

ConsoleMethod(Player, setRunAnimationIndex, void, 3, 3, "") { object->setRunAnimIndex(dAtoi(argv[2])); }

// Takes a number, while setTeamUpAttackState below hands its text on unparsed.
ConsoleMethod(Player, setSpecialAttackState, void, 3, 3, "") { object->setSpecialAttackState(dAtoi(argv[2])); }

ConsoleMethod(Player, setTeamUpAttackState, void, 3, 3, "") { object->setTeamUpAttackState(argv[2]); }

ConsoleMethod(Player, setVictoryState, void, 2, 2, "") { object->setVictoryState(); }

// The flag is optional and counts as false when left out; argc is tested first because argv[2]
// exists only when it was given.
ConsoleMethod(Player, setDeathState, void, 2, 3, "") { object->setDeathState(argc > 2 && dAtob(argv[2])); }

ConsoleMethod(Player, setChangeableAnimState, void, 3, 5, "")
{
   // Left out arguments become false and -1, so setChangeableAnimState(2) passes 2, false, -1.
   object->setChangeableAnimState(dAtoi(argv[2]), argc > 3 && dAtob(argv[3]), argc > 4 ? dAtof(argv[4]) : -1.0f);
}

ConsoleMethod(Player, getChangeableAnimIndex, S32, 2, 2, "") { return object->getChangeableAnimIndex(); }

// ---- movement, facing and the body ------------------------------------------------------------------

// The second argument has no effect; the third forces the move.
ConsoleMethod(Player, setMoveDestination, void, 3, 5, "")
{
   // The result is dropped here; a script that needs to know whether the move was accepted calls
   // setDestination.
   object->setMoveDestination(scanVector(argv[2]), argc > 4 && dAtob(argv[4]), true);
}

ConsoleMethod(Player, setDestination, bool, 3, 4, "")
{
   // The same move as setMoveDestination, but the forcing flag is the second script argument here
   // and the third one there.
   return object->setMoveDestination(scanVector(argv[2]), argc > 3 && dAtob(argv[3]), true);
}

ConsoleMethod(Player, getMoveDestination, const char*, 2, 2, "") { return returnVector(object->getMoveDestination()); }

ConsoleMethod(Player, persistentStopOnContact, void, 2, 2, "") { object->setPersistentStopOnContact(); }

ConsoleMethod(Player, setContactNotification, void, 2, 2, "") { object->setContactNotification(); }

ConsoleMethod(Player, setSpeed, void, 3, 3, "") { object->setSpeed(dAtof(argv[2])); }

ConsoleMethod(Player, getETA, F32, 2, 2, "") { return object->getETA(); }

ConsoleMethod(Player, testForPartyProximity, bool, 2, 2, "") { return object->testForPartyProximity(); }

ConsoleMethod(Player, gotoRandomPedDestination, bool, 3, 3, "")
{
   // The text may be a name or an id. If it names no SimGroup, a null group is passed on.
   return object->gotoRandomPedDestination(findAs<SimGroup>(argv[2]));
}

ConsoleMethod(Player, setDestinationYaw, void, 3, 3, "") { object->setDestinationYaw(dAtof(argv[2])); }

ConsoleMethod(Player, setDestinationFacing, void, 3, 3, "") { object->setDestinationFacing(scanVector(argv[2])); }

ConsoleMethod(Player, getFacing, const char*, 2, 2, "") { return returnVector(object->getForwardVector()); }

// Columns 0 to 2 are the basis, 3 its (zero) translation; others are refused.
ConsoleMethod(Player, getBasisVector, const char*, 3, 3, "")
{
   // Text that is not a number reads as 0 and so gives the first column. The range is checked
   // while the value is signed, as a negative one would turn into a huge U32 below.
   const S32 column = dAtoi(argv[2]);
   if (column < 0 || column > 3)
      return "";
   return returnVector(object->getFacingMatrix().getColumn3(U32(column)));
}

ConsoleMethod(Player, faceTarget, void, 3, 3, "") { object->faceTarget(scanVector(argv[2])); }

ConsoleMethod(Player, setTransform, void, 3, 3, "")
{
   object->setTransformFromScript(SceneObject::parseTransform(argv[2], object->getTransform()));
}

ConsoleMethod(Player, enableGravityOnPlayer, void, 3, 3, "") { object->setGravityEnabled(dAtob(argv[2])); }

ConsoleMethod(Player, clearPhysics, void, 2, 2, "") { object->clearPhysics(); }

ConsoleMethod(Player, setFallResetPosition, void, 3, 3, "") { object->setFallResetPosition(scanVector(argv[2])); }

// A shorthand for getJointPositionByName with the joint fixed to the neck.
ConsoleMethod(Player, getNeckJointPosition, const char*, 2, 2, "")
{
   return returnVector(object->getJointPosition("neck_JNT"));
}

ConsoleMethod(Player, getJointPositionByName, const char*, 3, 3, "")
{
   return returnVector(object->getJointPosition(argv[2]));
}

// Gives the id as text, or an empty string when there is no client object, which a script can test
// directly. Sixteen characters hold any S32: at most eleven with the sign, plus the terminator.
ConsoleMethod(Player, getClientObject, const char*, 2, 2, "")
{
   const Player* client = object->getClientObject();
   return client ? Con::getReturnBufferf(16, "%d", S32(client->getId())) : "";
}

// ---- speech and context icons ------------------------------------------------------------------------

ConsoleMethod(Player, setSpeechBubble, void, 3, 3, "") { object->setSpeechBubble(findAs<GuiControl>(argv[2])); }

// Clears the bubble on both objects, whereas setSpeechBubble above sets it just on the object it
// is called on.
ConsoleMethod(Player, clearSpeechBubble, void, 2, 2, "")
{
   object->setSpeechBubble(nullptr);
   if (Player* client = object->getClientObject())
      client->setSpeechBubble(nullptr);
}

ConsoleMethod(Player, requestSpeak, void, 5, 5, "")
{
   // The bubble is looked up to make sure that it exists, by name or by id, but it is its name
   // that is passed on. A bubble found by id that has no name is therefore passed as an empty
   // string.
   const SimObject* bubble = Sim::findObject(argv[2]);
   if (!bubble)
   {
      // The request is dropped here and a speech request made earlier is left as it was.
      Con::errorf("No speech bubble with the name: %s.", argv[2]);
      return;
   }
   object->requestSpeak(bubble->getName() ? bubble->getName() : "", dAtoi(argv[3]), dAtoi(argv[4]));
}

ConsoleMethod(Player, clearSpeak, void, 2, 2, "") { object->clearSpeak(); }

ConsoleMethod(Player, setHasSomethingToSay, void, 3, 3, "") { object->setHasSomethingToSay(dAtob(argv[2])); }

ConsoleMethod(Player, markContextIconsEnabled, void, 3, 3, "") { object->markContextIconsEnabled(dAtob(argv[2])); }

// ---- references -----------------------------------------------------------------------------------

ConsoleMethod(Player, setEncounter, void, 3, 3, "") { object->setEncounter(findAs<Encounter>(argv[2])); }

// Anything but a character leaves the favoured target as it was.
ConsoleMethod(Player, setFavouredTarget, void, 3, 3, "")
{
   if (Player* target = findAs<Player>(argv[2]))
      object->setFavouredTarget(target);
}

// Text that names no Marker leaves the old one in place, as with the favoured target. setEncounter
// differs: it passes null on when the text names no Encounter.
ConsoleMethod(Player, setReturnMarker, void, 3, 3, "")
{
   if (Marker* marker = findAs<Marker>(argv[2]))
      object->setReturnMarker(marker);
}
