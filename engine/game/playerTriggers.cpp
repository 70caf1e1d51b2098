// Player: the player character's walk into encounters (the server tick),
// the speech bubble and emitters of the client frame, and the
// animation-trigger handler.
//
// The handler's lines run in one fixed order every frame; a trigger tested
// with consume is cleared when it fired. Effects that change game state
// (images, dirty bits, the target prop, callbacks) go to the server object.
#include <cmath>
#include <cstdio>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "game/cameraFX.h"
#include "game/combat/combatDirector.h"
#include "game/decalManager.h"
#include "game/encounter.h"
#include "game/particleEmitter.h"
#include "game/player.h"
#include "game/shapeBaseImage.h"
#include "game/shapeBaseText.h"
#include "gui/core/guiControl.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "sceneGraph/toonShader.h"
#include "sim/simBase.h"
#include "sim/simSet.h"
#include "ts/tsShapeInstance.h"

using ShapeBaseText::Int;

namespace
{
// The two masks share no bits (255 is bits 0 to 7, 512 is bit 9), so ground that gives a footstep
// sound need not take a footprint.
constexpr U32 FootRayMask = 255;
constexpr U32 DecalRayMask = 512;
// Rays start this little above the point they test, so that a point lying on the floor or just
// under it still meets the floor.
constexpr F32 RayLift = 0.01f;
constexpr F32 RayDrop = 2.0f;
constexpr F32 StompLift = 2.0f;
constexpr F32 StompDrop = 20.0f;
// The stomp decal is moved back this far along the ankle's axis from the point the ray hits.
constexpr F32 StompBack = 7.0f;
constexpr F32 SlowTimeScale = 0.1f;
/// Below this squared length per component a direction counts as none.
constexpr F32 TinyComponent = 0.0001f;

// Never null, so the result can go straight to a %s in a message.
const char* nameOf(const SimObject* object) { return object && object->getName() ? object->getName() : ""; }


// An empty name is no lookup at all, so a datablock field left blank simply means no effect. An
// object of another type counts as not found.
template <class T> T* findNamed(const char* name) { return name && name[0] ? dynamic_cast<T*>(Sim::findObject(name)) : nullptr; }

/// v / |v| when each squared component is above the tiny bound, else v unchanged.
Point3F normalisedIfLong(const Point3F& v)
{
   // One component above the bound is enough: (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A
   // vector such as (0, 0, 0.005) comes back as it is, which also avoids dividing by zero.
   const F32 length = (v.x * v.x > TinyComponent || v.y * v.y > TinyComponent || v.z * v.z > TinyComponent) ? v.len() : 0;
   return length > TinyComponent ? v / length : v;
}

// The points are taken by value, so that callers can pass temporaries while odeRayCast gets
// addresses.
bool groundRay(RayInfo& hit, Point3F start, Point3F end, U32 mask)
{
   return odeRayCast(&hit, &start, &end, mask);
}

/// The scene colour adjustments of the "colorAdjustments" letters.
struct ColorAdjustmentKind
{
   char letter;
   ToonShader::AdjustedValue value;
};
// A letter that is not listed here starts no adjustment.
constexpr ColorAdjustmentKind ColorAdjustmentKinds[] = {
   {'h', ToonShader::Hue},
   {'i', ToonShader::Intensity},
   {'s', ToonShader::Saturation},
};
} // namespace

// ---- the walk into encounters -------------------------------------------------------------------------

void Player::findEncounter()
{
   // The search begins one level above the character's own group, so an encounter standing beside
   // that group is found too. The first one met wins; when there is none, mEncounter keeps its
   // value.
   SimGroup* group = getGroup();
   SimGroup* outer = group ? group->getGroup() : nullptr;
   if (!outer)
      return;
   for (SimGroupIterator it(outer); *it; ++it)
      if (Encounter* encounter = dynamic_cast<Encounter*>(*it))
      {
         mEncounter = encounter;
         return;
      }
}

void Player::testForCombatProximity()
{
   // One pass can set off several taunts but starts at most one fight, since the method returns
   // after the first. The order of the player list decides which character that is.
   const Point3F here = getPosition();
   for (Player* other = smPlayerList; other; other = other->mNextPlayer)
   {
      if (other == this || !other->testAgainstThisGuyForCombat || other->mInParty || other->mIsVesk ||
          other->mIsUlmar)
         continue;
      // Squared distances are compared to spare the root: a radius of 10 reaches while d2 is below
      // 100. The test is strict, so a radius of 0 never triggers.
      const F32 d2 = (other->getPosition() - here).lenSquared();
      if (!other->hasTaunted && other->mStats.hitPoints > 0 &&
          other->tauntProximityRadius * other->tauntProximityRadius > d2)
      {
         // Set before the callback, so that a script that leads back here cannot make the same
         // character taunt twice. After a taunt the character is not tested for combat until the
         // next call.
         other->hasTaunted = true;
         const Int id{S32(other->getId())};
         Con::executef(other->mDataBlock, 2, "onTaunt", id.text);
         continue;
      }
      if (!(other->combatProximityRadius * other->combatProximityRadius > d2))
         continue;
      // The search runs only while no encounter is known; findEncounter keeps its result in
      // mEncounter for later calls.
      if (!other->mEncounter)
         other->findEncounter();
      // The cast covers both an empty reference and one to an object that is not an Encounter.
      Encounter* encounter = dynamic_cast<Encounter*>(other->mEncounter.getObject());
      if (!encounter)
      {
         Con::errorf("TestForCombatProximity: Can't find combat encounter object for: %s.", nameOf(other));
         continue;
      }
      SimGroup* group = encounter->getGroup();
      if (!group)
      {
         Con::errorf("TestForCombatProximity: Can't find group for: %s.", nameOf(other));
         continue;
      }
      // An inactive encounter ends the whole pass, not just this character's turn: characters
      // later in the list are not tested in this call.
      if (!encounter->mActive)
         return;
      // The combat flags are set before the script runs, so beginTransition already finds the
      // character and the director in combat.
      setInCombat(true);
      if (CombatDirector::current)
         CombatDirector::current->combatActive = true;
      // The script gets the id of the encounter's group, not of the encounter itself, followed by
      // the id of this character.
      const Int groupId{S32(group->getId())};
      const Int pcId{S32(getId())};
      // An encounter without a script object has no one to tell.
      if (encounter->mScript)
         Con::executef(encounter->mScript, 3, "beginTransition", groupId.text, pcId.text);
      return;
   }
}

// ---- the client frame's bubble and emitters ---------------------------------------------------------

void Player::updateSpeechBubble()
{
   GuiControl* bubble = getSpeechBubble();
   Player* server = getServerPlayer();
   if (!bubble || !mPlayerData)
      return;
   // The position comes from the server object, the bubble from this one. The bubble's offset is
   // added in world axes, so it does not turn with the character.
   const Point3F position = server->getPosition();
   const char* bubbleText = positionArgument(position + mPlayerData->bubbleOffset);
   const char* characterText = positionArgument(position);
   const Int id{S32(bubble->getId())};
   Con::executef(4, "UpdateBubblePosTS", bubbleText, characterText, id.text);
}

void Player::advanceSprays(U32 ms)
{
   const Point3F velocity = getVelocity();
   const bool hidden = isObjectHidden();
   for (SpraySlot& slot : mSprayEmitters)
   {
      // A slot without an emitter is free. A hidden character's sprays pause unless their slot
      // asks to go on.
      NewParticleEmitter* emitter = slot.emitter;
      if (!emitter || (hidden && !slot.emitWhenHidden))
         continue;
      Matrix4F frame = getRenderTransform();
      // A negative image slot means the spray hangs on one of the character's own nodes; if that
      // node is not valid, the character's transform is used as it stands. Otherwise the frame
      // comes from the mounted image.
      if (slot.imageSlot < 0)
      {
         if (mShapeInstance && slot.node >= 0 && size_t(slot.node) < mShapeInstance->nodeTransforms.size())
            MathRoutines::multiplyMatrices(frame, mShapeInstance->nodeTransforms[size_t(slot.node)], frame);
      }
      else
         getRenderImageNodeTransform(U32(slot.imageSlot), slot.node, &frame);
      const Point3F point = frame.mulPoint(slot.offset);
      // An oriented spray has its direction turned with the frame; otherwise the direction is
      // taken as a world direction.
      const Point3F axis = slot.orient ? frame.mulVector(slot.direction) : slot.direction;
      emitter->emitParticles(point, false, axis, velocity, ms, nullptr);
   }
   // Dust uses the transform stored in its slot, not the character's current one, and is not held
   // back when the character is hidden.
   for (DustSlot& slot : mDustEmitters)
      if (NewParticleEmitter* emitter = slot.emitter)
         emitter->emitParticles(slot.transform.getPosition(), false, slot.transform.getColumn3(1), velocity, ms,
                                nullptr);
}

// ---- the trigger handler ------------------------------------------------------------------------------

bool Player::directionToOpponent(Point3F& direction)
{
   // On false the caller's direction is left untouched. On true it is a unit vector, except when
   // the two stand almost on the same spot: then it is the short raw difference.
   const CombatDirector* director = CombatDirector::current;
   const SceneObject* opponent = director ? dynamic_cast<const SceneObject*>(director->opponent.getObject()) : nullptr;
   if (!opponent)
      return false;
   direction = normalisedIfLong(opponent->getPosition() - getPosition());
   return true;
}

void Player::sprayNamed(const char* emitterName, const TSShape* shape, const char* nodeName, const Point3F* direction,
                        const Point3F* offset, bool orient)
{
   // An unknown emitter name is passed over without a message. A missing shape gives node -1 and
   // the spray is still started.
   if (NewParticleEmitterDataBlock* data = findNamed<NewParticleEmitterDataBlock>(emitterName))
      startSprayEmitter(data, shape ? shape->findNodeByName(nodeName) : -1, direction, offset, orient, -1, false);
}

void Player::footstep(bool left)
{
   // The left foot lies at negative x: an offset of 0.15 puts it at -0.15. The point comes from
   // the render transform, not from the animated foot joint.
   const F32 side = left ? -mPlayerData->decalOffset : mPlayerData->decalOffset;
   const Matrix4F& render = getRenderTransform();
   const Point3F foot = render.mulPoint({side, 0, 0});
   const Point3F start = foot + Point3F{0, 0, RayLift};
   const Point3F end = foot - Point3F{0, 0, RayDrop};
   RayInfo hit;
   // With no ground from 0.01 above to 2 below the foot there is neither a sound nor a print.
   if (!groundRay(hit, start, end, FootRayMask))
      return;
   playFootfallSound(hit.categoryBits);
   const S32 node = left ? mLeftFootNode : mRightFootNode;
   RayInfo print;
   // These conditions hold back the print only; the sound has been played by now. The print needs
   // a second ray because its surfaces have their own mask.
   if (!mPlayerData->decalData || node == -1 || !theDecalManager || !groundRay(print, start, end, DecalRayMask))
      return;
   ColorF color{0, 0, 0, 1};
   // The count drops only here, after the ray has found a surface, so a step that leaves no print
   // uses up no blood. Once it reaches 0 the prints are black again.
   if (mBloodyFootprints > 0 && mFootprintBloodSource)
   {
      color = mFootprintBloodSource->getRandomBloodColor();
      mBloodyFootprints--;
   }
   theDecalManager->addDecal(print.point, render.getColumn3(1), print.normal, mPlayerData->decalData, color);
}

void Player::processHitTrigger(Player* server, bool lastHit)
{
   const char* flag = lastHit ? "true" : "false";
   // An opponent takes precedence over a target prop, so the prop is told of the hit only when
   // there is no opponent.
   if (server->mOpponent)
      server->scriptCallback("onHitOpponent", flag, "0");
   else if (NetObject* prop = server->mTargetProp)
   {
      const Int propId{S32(prop->getId())};
      server->scriptCallback("onHitProp", flag, propId.text, "0");
      if (lastHit)
      {
         // Done after the callback, so the script still finds the prop set during the last hit.
         // The mask bits then mark the change for the clients.
         server->mTargetProp = nullptr;
         server->setMaskBits(CombatMask);
      }
   }
   else
   {
      const Int serverId{S32(server->getId())};
      server->scriptCallback("nonCombatOnHitProp", serverId.text);
   }
   server->setImageState(0, 1);
   server->setImageState(1, 1);
   // Wipes the triggers still set, among them lastHit, which the handler reads without consuming.
   // A trigger test placed after the hit would therefore find nothing, which is why the hit comes
   // last.
   mShapeInstance->clearTriggerStates();
}

void Player::processAnimationTriggers()
{
   Player* server = getServerPlayer();
   TSShapeInstance* instance = mShapeInstance;
   if (!instance || !mPlayerData)
      return;
   // Most frames set no trigger at all: then every test is one flag.
   const bool anySet = instance->hasAnyTriggerState();
   // Testing consumes the trigger, so a second test of the same name in one frame fails. Where
   // fired stands first in a condition, the trigger is used up even if the rest of the condition
   // is false.
   auto fired = [instance, anySet](const char* name) { return anySet && instance->checkTriggerNamed(name, true); };
   const CombatDirector* director = CombatDirector::current;
   const bool fullDamageSpecial = director && director->isFullDamageSpecialAttack;
   // Two shapes serve for node lookups: garbage, music notes and boom use the datablock's, the
   // other effects the one from getShapeResource.
   const TSShape* dataShape = mPlayerData->shape;
   const TSShape* ownShape = getShapeResource();
   auto ownNode = [ownShape](const char* name) { return ownShape ? ownShape->findNodeByName(name) : -1; };
   const Point3F up{0, 0, 1};
   const Point3F down{0, 0, -1};
   // On false, for a node of -1 or one beyond the transforms, world is left untouched and must not
   // be used.
   auto nodeWorld = [this, instance](S32 node, Matrix4F& world) {
      if (node < 0 || size_t(node) >= instance->nodeTransforms.size())
         return false;
      world = getRenderTransform();
      MathRoutines::multiplyMatrices(world, instance->nodeTransforms[size_t(node)], world);
      return true;
   };

   // 1-2: steps and the combat sounds.
   if (fired("leftStep"))
      footstep(true);
   else if (fired("rightStep"))
      footstep(false);
   // A hidden character makes no combat sounds, but its footsteps above are still handled.
   if (!isObjectHidden())
      processSoundTriggers();

   // 3-7: props in the hands.
   if (fired("mountPropOn"))
   {
      // Slot 1 is emptied before the lookup, so a blank prop name leaves the hand empty.
      // mountPropOff works the same way but brings back the persistent prop.
      server->unmountImage(1);
      if (ShapeBaseImageData* image = findNamed<ShapeBaseImageData>(server->mCurrentMountPropName))
         server->mountImage(image, 1, true, 0);
   }
   if (fired("mountPropOff"))
   {
      server->unmountImage(1);
      if (ShapeBaseImageData* image = findNamed<ShapeBaseImageData>(server->mPersistentPropName))
         server->mountImage(image, 1, true, 0);
   }
   // The alternative prop lives in slot 0 and has no persistent one behind it: switching it off
   // just empties the slot.
   if (fired("altMountPropOn"))
      if (ShapeBaseImageData* image = findNamed<ShapeBaseImageData>(server->mAltCurrentMountPropName))
         server->mountImage(image, 0, true, 0);
   if (fired("altMountPropOff"))
      server->unmountImage(0);
   if (fired("throwItem"))
   {
      Matrix4F slot;
      // Read before the unmount below, while the item is still in the hand. The script gets the
      // position as "x y z".
      getSlotTransform(1, &slot);
      char text[100];
      const Point3F p = slot.getPosition();
      std::snprintf(text, sizeof(text), "%g %g %g", p.x, p.y, p.z);
      server->unmountImage(1);
      server->scriptCallback("throwItem", text);
   }

   // 8-14: sprays.
   auto garbage = [&](const char* node, const Point3F& direction) {
      const Point3F offset{0.5f, 0, 0};
      // The lookup is made here only for the message, since sprayNamed stays silent about a name
      // it cannot find.
      if (!findNamed<NewParticleEmitterDataBlock>("GarbageSprayEmitter"))
         Con::errorf("Could not find the garbage emitter data!");
      else
         sprayNamed("GarbageSprayEmitter", dataShape, node, &direction, &offset, true);
   };
   if (fired("garbageSpray1"))
      garbage("neck_JNT", up);
   if (fired("garbageSpray2"))
      garbage("Jaw_JNT", down);
   Point3F toOpponent = up;
   // Without a director or an opponent there is nothing to sing at.
   if (fired("musicNoteParticlesTrigger") && directionToOpponent(toOpponent))
   {
      // The earlier notes are stopped first, so that their slot number is not overwritten and lost
      // while they still play.
      stopSprayEmitter(mMusicNoteSlot);
      mMusicNoteSlot = -1;
      NewParticleEmitterDataBlock* notes = findNamed<NewParticleEmitterDataBlock>("MusicNoteEmitter");
      if (!notes)
         Con::errorf("Could not find the music note  emitter data!");
      else
         mMusicNoteSlot = startSprayEmitter(notes, dataShape ? dataShape->findNodeByName("head_JNT") : -1,
                                            &toOpponent, nullptr, false, -1, false);
   }
   if (fired("stopMusicNotes"))
   {
      stopSprayEmitter(mMusicNoteSlot);
      mMusicNoteSlot = -1;
   }
   if (fired("boom"))
      sprayNamed("Exp3", dataShape, "mount1", nullptr, nullptr, true);
   // The test for an empty name skips datablocks that set no hit node; the trigger is consumed all
   // the same.
   if (fired("genericAttack") && mPlayerData->genericHitNode[0])
      sprayNamed(mPlayerData->meleeHitEffect, ownShape, mPlayerData->genericHitNode, nullptr, nullptr, true);
   static const char* const EffectTriggers[PlayerData::AttackEffects] = {
      "genericParticleEffect", "genericParticleEffect2", "genericParticleEffect3", "genericParticleEffect4"};
   for (U32 n = 0; n < PlayerData::AttackEffects; n++)
   {
      if (fired(EffectTriggers[n]))
      {
         const PlayerData::AttackEffect& effect = mPlayerData->attackEffects[n];
         // An effect without a node gives null data and is skipped, whatever emitter it names.
         NewParticleEmitterDataBlock* data = effect.node[0] ? findNamed<NewParticleEmitterDataBlock>(effect.effect)
                                                            : nullptr;
         Point3F direction = effect.direction;
         // Aimed at the target: without an opponent there is nothing to aim at.
         if (data && (!effect.orientToTarget || directionToOpponent(direction)))
         {
            // A direction aimed at the opponent is already a world direction, so it must not be
            // turned again by the node.
            const bool orient = !effect.orientToTarget && effect.useNodeOrientation;
            const S32 slot = startSprayEmitter(data, ownNode(effect.node), &direction, &effect.nodeOffset, orient,
                                               -1, effect.useBloodColor);
            // Only the last slot stored here can be stopped by trigger. The first effect is stored
            // every time, the third and fourth only when aimed at the target, the second not at
            // all.
            if (n == 0 || (n >= 2 && effect.orientToTarget))
               mGenericParticleSlot = slot;
         }
      }
      // Tested right after the first effect and before the others: a first effect started in this
      // frame is stopped at once, while a third or fourth one started in the same frame goes on.
      if (n == 0 && fired("stopGenericParticleEffect") && mGenericParticleSlot >= 0)
      {
         stopSprayEmitter(mGenericParticleSlot);
         mGenericParticleSlot = -1;
      }
   }
   // The pool appears only under a dead character. The trigger is consumed even if it comes while
   // hit points remain.
   if (fired("bloodPool") && mPlayerData->bloodPoolNode[0] && mStats.hitPoints < 1 && theDecalManager)
   {
      DecalData* decal = findNamed<DecalData>(mPlayerData->bloodPoolDecal);
      Matrix4F world;
      if (decal && nodeWorld(ownNode(mPlayerData->bloodPoolNode), world))
      {
         const Point3F at = world.getPosition();
         RayInfo hit;
         // The ray reaches 2 below the node, so a body lying higher than that above the ground
         // leaves no pool.
         if (groundRay(hit, at + Point3F{0, 0, RayLift}, at - Point3F{0, 0, RayDrop}, DecalRayMask))
            theDecalManager->addDecal(hit.point, randomizeDirection(up, 90, 90, 0, 360), hit.normal, decal,
                                      mPlayerData->getRandomBloodColor());
      }
   }
   if (fired("JorlinDarkSteamEffect"))
      for (const char* wrist : {"Rwrist_JNT", "Lwrist_JNT"})
         sprayNamed("JorlinDarkSteamEffect", ownShape, wrist, &up, nullptr, true);

   // 15-17: the camera, time and the stomp.
   if (fired("shake") || (fired("specialAttackShake") && fullDamageSpecial))
      doCameraShake();
   // Both time triggers act only during a full damage special attack; at other times they are
   // consumed without effect.
   if (fired("slowdown") && fullDamageSpecial)
      Con::setFloatVariable("timeScale", SlowTimeScale);
   if (fired("regularspeed") && fullDamageSpecial)
      Con::setFloatVariable("timeScale", 1.0f);
   if (fired("SKStomp"))
   {
      DecalData* decal = findNamed<DecalData>("SKFoot");
      Matrix4F world;
      if (decal && theDecalManager && nodeWorld(ownNode("Lankle_JNT"), world))
      {
         const Point3F at = world.getPosition();
         Point3F axis = world.getColumn3(1);
         // Normalised so that the decal moves by exactly StompBack, whatever scale the node has.
         axis.normalize();
         RayInfo hit;
         // Height and normal are those at the ankle; the move along the axis comes afterwards.
         // With axis (0, 1, 0) a hit at (10, 10, 0) puts the decal at (10, 3, 0), facing (0, -1,
         // 0).
         if (groundRay(hit, at + Point3F{0, 0, StompLift}, at - Point3F{0, 0, StompDrop}, DecalRayMask))
            theDecalManager->addDecal(hit.point - axis * StompBack, -axis, hit.normal, decal, {0, 0, 0, 1});
      }
   }

   // 18: melee sprays at the hands.
   if (fired("leftHandAttack"))
      sprayNamed(mPlayerData->meleeHitEffect, ownShape, "Mount1", nullptr, nullptr, true);
   if (fired("rightHandAttack"))
      sprayNamed(mPlayerData->meleeHitEffect, ownShape, "Mount0", nullptr, nullptr, true);
   if (fired("rightHandDING"))
      sprayNamed(mPlayerData->meleeDINGEffect, ownShape, "Mount0", nullptr, nullptr, true);

   // 19-20: trails.
   static const char* const StartTrail[MotionTrailSlots] = {"startTrail0", "startTrail1", "startTrail2", "startTrail3"};
   static const char* const EndTrail[MotionTrailSlots] = {"endTrail0", "endTrail1", "endTrail2", "endTrail3"};
   static const char* const StartWeaponTrail[MotionTrailSlots] = {"startWeaponTrail0", "startWeaponTrail1",
                                                                 "startWeaponTrail2", "startWeaponTrail3"};
   static const char* const EndWeaponTrail[MotionTrailSlots] = {"endWeaponTrail0", "endWeaponTrail1",
                                                               "endWeaponTrail2", "endWeaponTrail3"};
   bool inTransition = false;
   // One thread in transition is enough to hold back all the plain trails below. The weapon trails
   // do not look at this.
   for (S32 i = 0; i < instance->getThreadCount(); i++)
      inTransition = inTransition || instance->isThreadInTransition(instance->getThread(i));
   for (U32 n = 0; n < MotionTrailSlots; n++)
   {
      // A start that arrives during a transition is consumed and lost, not put off. A slot other
      // than -1 has a running trail, which is not started again.
      if (fired(StartTrail[n]) && mPlayerData->motionNode0[n][0] && !inTransition && mMotionTrails[n] == -1)
      {
         const ColorI& c = mPlayerData->motionColor[n];
         // Bytes become fractions: 255 gives 1 and 51 gives 0.2.
         const ColorF color{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
         mMotionTrails[n] = instance->startMotionTrailNamed(ownNode(mPlayerData->motionNode0[n]),
                                                            ownNode(mPlayerData->motionNode1[n]), color,
                                                            mPlayerData->motionTextureName[n],
                                                            mPlayerData->motionLifetime[n]);
      }
      // Tested after the start, so a trail whose start and end fall in the same frame is cleared
      // at once.
      if (fired(EndTrail[n]) && mMotionTrails[n] != -1)
      {
         instance->clearMotionTrail(mMotionTrails[n]);
         mMotionTrails[n] = -1;
      }
   }
   for (U32 n = 0; n < MotionTrailSlots; n++)
      if (fired(StartWeaponTrail[n]))
         startWeaponTrail(n);
   // Ends run after all the starts, in a loop of their own, so a weapon trail that gets both in
   // one frame ends up stopped.
   for (U32 n = 0; n < MotionTrailSlots; n++)
      if (fired(EndWeaponTrail[n]))
         stopWeaponTrail(n);

   // 21-24: script, scene colour, held nodes.
   if (fired("doScriptCall"))
      server->scriptCallback("onAnimationTrigger");
   static const char* const ColorTriggers[PlayerData::ColorAdjustments] = {
      "colorAdjustment0", "colorAdjustment1", "colorAdjustment2", "colorAdjustment3",
      "colorAdjustment4", "colorAdjustment5", "colorAdjustment6", "colorAdjustment7"};
   for (U32 n = 0; n < PlayerData::ColorAdjustments; n++)
   {
      char letter = 0;
      F32 v[4] = {};
      // The text is a letter and up to four numbers: "h 0.5 1" gives hue with 0.5, 1, 0, 0, since
      // numbers left out stay 0. The letter has to be the very first character, because %c does
      // not skip blanks.
      if (!fired(ColorTriggers[n]) || !mPlayerData->colorAdjustments[n][0] ||
          std::sscanf(mPlayerData->colorAdjustments[n], "%c %g %g %g %g", &letter, &v[0], &v[1], &v[2], &v[3]) < 1)
         continue;
      for (const ColorAdjustmentKind& kind : ColorAdjustmentKinds)
         if (kind.letter == letter)
            ToonShader::startAdjustment(kind.value, v[0], v[1], v[2], v[3]);
   }
   // A stop goes before a restart: when both are set, the restart is not tested in this frame.
   if (fired("stopMount0"))
      server->setMountImageStationary(0, true);
   else if (fired("restartMount0"))
      server->setMountImageStationary(0, false);
   // The node test is nested here so that a stop without a held node still keeps the restart
   // branch from being tested.
   if (fired("stopCurrentLockNode"))
   {
      if (server->mLockdownNode != -1)
         server->setNodeStationary(server->mLockdownNode, true);
   }
   else if (fired("restartCurrentLockNode") && server->mLockdownNode != -1)
      server->setNodeStationary(server->mLockdownNode, false);

   // 25: the hit.
   const bool hit = fired("hit");
   // Only looked at, not consumed; processHitTrigger clears it with the rest. It counts as a hit
   // on its own, so an animation needs no "hit" beside it.
   const bool lastHit = anySet && instance->checkTriggerNamed("lastHit", false);
   if (hit || lastHit)
      processHitTrigger(server, lastHit);
}
