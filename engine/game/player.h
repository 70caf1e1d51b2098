// Player: a character of either party, a non-player character or a
// pedestrian. It is never steered by input moves: scripts, the parties, the
// battle staging and the follow AI give it destinations and animation
// states.
//
// Concepts:
// - Two copies: the server object decides (destinations, states, steering,
//   the physics body, script callbacks); its client object plays the action
//   animations and reads a few values from its server object directly. In
//   one process each holds the other: the server object its client object
//   (mClientObject, paired in onAdd), the client object its server object
//   (NetObject). Every server object is on one global list (mNextPlayer).
// - The animation state machine (StateTable): one named state at a time,
//   announced by "onAnimStateChange" while "stateChangeCallback" is set.
//   Each state picks one action of the data block's action table
//   (refreshAction) and starts it on the client object (setActionThread);
//   the one-shot states go back to Idle when their action has played.
// - Movement: setMoveDestination starts Move for a destination 0.3 or more
//   away; the steering step (moveTowardsDestination) runs in every physics
//   step while moving, turns the character towards the destination at once
//   and pushes the body to the speed; within 0.3 the character arrives.
// - The facing basis: right, forward (horizontal) and up (0, 0, 1); it is
//   the rotation of the body and of the transform. Any transform given to a
//   character becomes upright and turns about z only.
// - The physics body (playerPhysics.cpp): an upright capsule (height = the
//   object box's, axis z, body centre half the height above the feet). Its
//   geom stays in the world; its rigid body is attached while the character
//   moves, falls, is pushed or knocked back, and parked otherwise (no body:
//   others collide with it, it simulates nothing). Characters slide without
//   friction; only the steering force moves them. The contact filter
//   (onPhysicsContact) decides by the other geom's category bits
//   (ContactCategories).
// - The ghost update (playerNet.cpp) adds the party, speech, appearance,
//   combat and context-icon parts to the shape base's, each under its mask.
// - The combat state (playerCombat.cpp): the roles (party member, the
//   companions Vesk and Ulmar, enemy, summon, player character, comrade),
//   the opponent, the pick of the next attack, blocking, stun and
//   distraction, the return marker's protections, the hit counter and the
//   weapon bonus (both kept in the GameState table), the selection rings
//   and the level-up from the level rows. The combat director and the
//   parties (engine/game/combat) drive it.
// - The presentation (client object): the animation-trigger handler tests
//   its trigger names in one fixed order each frame (consumed when fired;
//   a hit clears them all), emitter slots follow nodes of the character or
//   of its mounted images, marker objects shown by an animation play their
//   sound once per showing, and the ring drawing sets the server object's
//   outline every frame from the ghosted selection.
// - The file split: player.cpp (life, pairing, ticks, frames),
//   playerAnimation.cpp (states and actions), playerMove.cpp (destinations,
//   steering, facing), playerPhysics.cpp (the body and the contact filter),
//   playerNet.cpp (the ghost update), playerCombat.cpp (the combat state),
//   playerWeapon.cpp (the weapon and thrown items), playerTriggers.cpp (the
//   encounter walk and the trigger handler), playerEffects.cpp (emitters,
//   hit effects, sounds), playerRender.cpp (rings, billboards, outline),
//   playerScript.cpp, playerCombatScript.cpp and playerEffectsScript.cpp
//   (script methods).
//
// The follow AI (game/aiNavigator.h): the navigator, when set and out of
// combat, gives the server object its destination every tick.
//
// Seams filled later: the blood droplets.
//
// Rules: main thread only; nothing is locked. A steady tick, frame and
// physics step allocate nothing.
#pragma once

#include <initializer_list>

#include "audio/fmodEvent.h"
#include "game/crapItemSet.h"
#include "game/playerAttackMove.h"
#include "game/playerData.h"
#include "game/shapeBase.h"
#include "math/mQuat.h"

class AIBehaviourModifierData;
class NewParticleEmitter;
class NewParticleEmitterDataBlock;
class Shader;
class AINavigator;
class CombatItem;
class Attack;
class GuiControl;
class InitiativeTimerBank;
class Party;
class Marker;
class SimGroup;
class WeaponData;
struct dxBody;
typedef struct dxBody* dBodyID;

class Player : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   /// The ghost update's mask bits (ShapeBase owns those below 0x100000).
   enum PlayerMasks : U32
   {
      PartyMask = 0x100000,
      SpeechMask = 0x200000,
      AppearanceMask = 0x400000,
      CombatMask = 0x800000,
      ContextIconMask = 0x1000000,
   };

   /// The animation states; StateTable gives their names and actions.
   enum AnimState : S32
   {
      IdleState = 0,
      MoveState,
      DeathState,
      DeadState,
      RecoverState,
      TalkState,
      ChangeableAnimState,
      CombatAnticipateState,
      CombatAttackState,
      CombatSpecialAttackState,
      CombatTeamUpAttackState,
      CombatVictoryState,
      CombatBlockState,
      CombatThrowState,
      CombatHitState,
      PowerupState,
      NumAnimStates,
   };

   /// The speech request of the ghost update.
   enum SpeechCommand : S32
   {
      SpeakCommand = 0,
      StopSpeakingCommand = 1,
      NoSpeechCommand = 2,
   };

   /// The physics category bits of the other geom, as the contact filter reads them.
   enum ContactCategories : U32
   {
      /// Ground and surfaces (the footfall surfaces among them).
      SurfaceCategories = 0xFF,
      DecalCategory = 0x100,
      /// No contact notification.
      NoNotifyCategory = 0x200,
      /// Something a character collides with at all.
      CollidableCategories = 0x7CFF,
      /// Refused while the character is a summon or in combat.
      CombatRefusedCategories = 0x7C00,
      /// A character that can be pushed awake.
      PushableCharacterCategory = 0x800,
      /// A character that is walked through and bleeds.
      WalkThroughCategory = 0x1000,
      /// Take part in the "locomotionPriority" comparison of notifications.
      PriorityCategories = 0x1C00,
      AlwaysRefusedCategory = 0x200000,
   };

   // ---- constants ----
   /// The action index of "no action yet".
   static constexpr S32 NoAction = 511;
   /// The variants of a state's animations (4 or more is stored as 0).
   static constexpr S32 AnimVariants = 4;
   static constexpr S32 SpecialAttackVariants = 5;
   static constexpr S32 VictoryVariants = 3;
   /// The character's own type bit besides PlayerObjectType.
   static constexpr U32 CharacterTypeBit = 0x2000000;
   /// Category bits every character carries from construction.
   static constexpr U32 CharacterCategories = 0x100800;
   /// The geom's collide bits while the body is attached.
   static constexpr U32 AttachedCollideBits = 0xFCFF;
   /// Category bits that mark a living character, and those of the dead.
   static constexpr U32 LivingCategories = 0x30000;
   static constexpr U32 DeadClearedCategories = 0x31C00;
   static constexpr U32 LivingCategory = 0x10800;
   static constexpr U32 LowPriorityLivingCategory = 0x20800;
   static constexpr U32 ContactNotifyCategories = 31999;
   static constexpr U32 TriggerObjectType = 0x20;
   /// Closer than this (horizontally) a destination is reached.
   static constexpr F32 ArriveDistance = 0.3f;
   /// Airborne this long (with gravity), a character is put back.
   static constexpr F32 FallRescueSeconds = 10.0f;
   static constexpr F32 FallRescueHeight = 2.0f;
   /// The speed factor while in combat.
   static constexpr F32 CombatSpeedFactor = 2.0f;
   static constexpr F32 PartyProximity = 3.0f;
   static constexpr U32 SpeechBubbleNameLength = 63;
   /// The hit counter's range and the selection ring modes.
   static constexpr S32 MaxHitCounter = 40;
   static constexpr S32 MaxSelectionRingMode = 2;
   static constexpr U32 FacePartNames = 4;
   static constexpr U32 MotionTrailSlots = 4;
   /// Footprints left in blood after walking through a bleeding character.
   static constexpr S32 BloodyFootprintSteps = 5;

   /// One row of the state table.
   struct StateRow
   {
      const char* name;
      /// Goes back to Idle once its action has played.
      bool oneShot;
      /// The action (the first of its variants).
      S32 action;
      /// The variant added to action, or none.
      S32 Player::*variant;
      /// The action restarts even when it plays already.
      bool restart;
   };
   static const StateRow StateTable[NumAnimStates];

   Player();
   ~Player() override;

   // ---- SimObject, NetObject, SceneObject, GameBase and ShapeBase (player.cpp) ----
   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void advanceTime(F32 dt) override;
   /// Client objects: the server object's transform as it stands.
   void interpolateTick(F32 delta) override;
   /// 10 for a party member, else the shape base's.
   F32 getUpdatePriority(CameraScopeQuery* query, U32 updateMask, S32 updateSkips) override;
   /// The data block's particle force.
   ParticleForce* getParticleForce() const override;

   // ---- pairing and the list of characters ----
   static Player* getFirstPlayer() { return smPlayerList; }
   Player* getNextPlayer() const { return mNextPlayer; }
   /// The client object of a server object; a client object answers itself.
   Player* getClientObject();
   /// The server object of a client object (following the server pointers
   /// as long as the object is a ghost); itself for a server object or an
   /// unpaired client object.
   Player* getServerPlayer();
   /// The server object a client object is linked to; none when unlinked
   /// (and for a server object).
   Player* getLinkedServer() const;
   /// The one player character (set by "setAsPC"), or none.
   static Player* smPlayerCharacter;

   // ---- animation states (playerAnimation.cpp) ----
   /// Sets the state (the callback when it changed), then refreshAction(position).
   void setAnimState(S32 state, F32 position = -1.0f);
   S32 getAnimState() const { return mAnimState; }
   /// "Mounted" while mounted, else the state's name; a client object
   /// answers with its server object's.
   const char* getStateName();
   /// The state of the server object.
   S32 getServerAnimState();
   bool isInMoveState() const { return mAnimState == MoveState; }
   /// Starts the current state's action on the client object; position in
   /// 0..1, or -1 for from the start.
   void refreshAction(F32 position);
   /// Plays an action (0..49) on this object's instance; nothing when it
   /// plays already and force is false.
   void setActionThread(S32 action, bool forward, F32 position, bool force);
   /// While "editingMission": every action of that name, forward, from the start.
   void setActionThreadByName(const char* name);
   /// Server tick: a one-shot state whose action played goes back to Idle.
   void checkActionFinished();
   /// Client frame: advances the action and reports its end ("animationDone").
   void checkAnimationDone(F32 dt);
   S32 getActionIndex() const { return mActionIndex; }
   bool isActionForward() const { return mActionForward; }
   bool isActionFinished() const { return mActionFinished; }
   TSAnimThread* getActionThread() const { return mActionThread; }

   // The state setters with their variants (4 or more stores 0).
   void setIdleAnimIndex(S32 index) { mIdleAnimIndex = variantIndex(index, AnimVariants); }
   void setRunAnimIndex(S32 index) { mRunAnimIndex = variantIndex(index, AnimVariants); }
   /// On the server object.
   void setCombatAnimIndex(S32 index) { getServerPlayer()->mCombatAnimIndex = variantIndex(index, AnimVariants); }
   S32 getCombatAnimIndex() { return getServerPlayer()->mCombatAnimIndex; }
   /// n 1..5 plays special attack n, anything else the first.
   void setSpecialAttackState(S32 n);
   /// "All", "VeskUlmar", "CrapUlmar" (case counts), or the fourth.
   void setTeamUpAttackState(const char* name);
   void setVictoryState();
   void setChangeableAnimState(S32 index, bool reverse, F32 position);
   S32 getChangeableAnimIndex() const { return mChangeableAnimIndex; }
   /// With atEnd the death action starts at its end.
   void setDeathState(bool atEnd);

   // ---- movement and facing (playerMove.cpp) ----
   /// True when a move started; see the header's concepts.
   bool setMoveDestination(const Point3F& point, bool force, bool stop);
   /// Moving: parks the body and goes Idle; always resets the navigator.
   void stopMoving();
   /// The steering step, each physics step while moving.
   void moveTowardsDestination(F32 dt);
   /// Faced on arrival: the horizontal part, normalised ((0, 1, 0) for none).
   void setDestinationFacing(const Point3F& direction);
   void setDestinationYaw(F32 radians);
   /// Turns at once towards point.
   void faceTarget(const Point3F& point);
   const Point3F& getForwardVector() const { return mFacingForward; }
   const Point3F& getMoveDestination() const { return mMoveDestination; }
   /// The facing basis (columns right, forward, up) in one static matrix.
   const Matrix4F& getFacingMatrix() const;
   const QuaternionF& getFacingQuaternion() const;
   /// Seconds to reach the destination at the current speed (0 when there).
   F32 getETA() const;
   /// Whether a member of the player character's party stands within 3.
   bool testForPartyProximity() const;
   /// Walks to a random member of group that a ray reaches; true when a move started.
   bool gotoRandomPedDestination(SimGroup* group);
   /// The script's setTransform: takes it, and a moving server object stops.
   void setTransformFromScript(const Matrix4F& matrix);
   /// The speed of moves (0 or less: the data block's "maxForwardSpeed").
   void setSpeed(F32 speed) { mSpeedOverride = speed; }
   void setMovementLocked(bool locked) { mMovementLocked = locked; }
   void setStopOnContact(bool stop) { mStopOnContact = stop; }
   void setPersistentStopOnContact() { mPersistentStopOnContact = true; }
   void setContactNotification() { mContactNotifyMask = ContactNotifyCategories; }
   AINavigator* getNavigator() const { return mNavigator; }

   // ---- the physics body (playerPhysics.cpp) ----
   void setObjectHidden(bool hidden) override;
   /// The transform made upright (see the header); a parked body is attached.
   void setTransform(const Matrix4F& matrix) override;
   /// Scale and the capsule's size from the object box.
   void setScale(const Point3F& scale) override;
   /// The server body's linear velocity (zero without one).
   Point3F getVelocity() const override;
   void setVelocity(const Point3F& velocity) override {}
   void createPhysicsGeom() override;
   void destroyPhysicsGeom() override;
   void updatePhysicsGeomTransform() override;
   void updatePhysicsGeomSize() override;
   void applyCategoryBits() override;
   void applyCollideBits() override;
   /// The per-step hook: checks, the fall rescue, contacts, the forced
   /// velocity and the steering step.
   void prePhysicsStep(F32 dt) override;
   /// After the steps: the forced velocity's time, the transform from the body.
   void postPhysicsStep(F32 elapsed) override;
   /// The contact filter (ContactCategories).
   bool onPhysicsContact(dContact* contact, dGeomID other, bool objectIsFirst) override;
   dGeomID getPhysicsGeom() override { return mCapsuleGeom; }
   void renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor) override;

   void attachBody();
   /// With applyDestinationFacing a pending destination facing is turned to.
   void parkBody(bool applyDestinationFacing);
   bool isBodyParked() const { return mCapsuleGeom && mPhysicsBody && !isBodyAttached(); }
   bool isBodyAttached() const;
   void syncTransformFromBody();
   /// False (after removing the character from physics, or after the fall
   /// rescue) when the body may not step.
   bool checkBody();
   /// mass x (velocity - current) / dt into force; false for a non-number or a zero force.
   bool computeForceForVelocity(Point3F& force, const Point3F& velocity, F32 dt) const;
   /// Holds velocity for seconds (knock-back); attaches a parked body.
   void setForcedVelocity(const Point3F& velocity, F32 seconds);
   /// The gravity of the next attach.
   void setGravityEnabled(bool on) { mGravityEnabled = on; }
   bool isGravityEnabled() const { return mGravityEnabled; }
   /// Gravity back on, and the body parked.
   void clearPhysics();
   /// Client frame, while the server body is parked: the render box and the capsule follow the animation.
   void updateClientPhysicsBox();
   /// Lays the server capsule along the body from the spine to the neck.
   void applyDeathPose();
   /// The world position of a node of the client object's shape; (0, 0, 0) without it.
   Point3F getJointPosition(const char* nodeName);
   /// The same; false (out (0, 0, 0)) without the node.
   bool findJointPosition(const char* nodeName, Point3F& out);
   void setFallResetPosition(const Point3F& position) { mFallResetPosition = position; }
   F32 getCapsuleRadius() const { return mCapsuleRadius; }
   F32 getCapsuleLength() const { return mCapsuleLength; }
   F32 getCapsuleHeight() const { return mCapsuleHeight; }
   dBodyID getPhysicsBody() const { return mPhysicsBody; }
   bool isNotLanded() const { return mNotLanded; }
   F32 getFallTime() const { return mFallTime; }
   U32 getContactCategories() const { return mContactCategories; }
   /// Another character's filter asks this one to step (it pushes it).
   void wakePhysics() { mWakePhysics = true; }
   bool isPhysicsWoken() const { return mWakePhysics; }
   /// The destination debug drawing (blue destination, red velocity, yellow
   /// force, green contact normal) of an attached body.
   void renderDestinationDebug();

   // ---- the ghost update (playerNet.cpp) ----
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// Speech command 0 with the bubble's name (cut to 63 characters) and two numbers.
   void requestSpeak(const char* bubbleName, S32 arg1, S32 arg2);
   void clearSpeak();
   void setHasSomethingToSay(bool on);
   void markContextIconsEnabled(bool on);
   /// The speech-bubble control (none for a name that is not a GuiControl).
   void setSpeechBubble(GuiControl* bubble);
   GuiControl* getSpeechBubble() const;
   const char* getSpeechBubbleName() const { return mSpeechBubbleName; }

   // ---- roles ghosted with the update ----
   void setInParty(bool on);
   void setIsEnemy(bool on);
   void setVesk(bool on);
   void setUlmar(bool on);
   bool isInParty() const { return mInParty; }
   bool isEnemy() const { return mIsEnemy; }
   bool isVesk() const { return mIsVesk; }
   bool isUlmar() const { return mIsUlmar; }
   bool isInCombat() const { return mInCombat; }
   bool isSummon() const { return mIsSummon; }
   void setIsSummon(bool on) { mIsSummon = on; }
   Player* getOpponent() const { return mOpponent; }
   NetObject* getTargetProp() const { return mTargetProp; }
   S32 getHitCounter() const { return mHitCounter; }
   S32 getSelectionRingMode() const { return mSelectionRingMode; }

   // ---- the combat state (playerCombat.cpp) ----
   /// Stores the flag (marked); the server object's action restarts at a
   /// random position. Entering clears the overkill count and tells the navigator.
   void setInCombat(bool on);
   void setSelectionRingMode(S32 mode);
   /// Picks mNextAttackID from the level row's attacks by the behaviour
   /// modifier's probabilities (16 each without one); the bank, when given,
   /// is synced to the attack picked.
   void pickNextAttack(InitiativeTimerBank* bank);
   S32 getNextAttackId() const { return mNextAttackID; }
   /// Raises level and ratings from the level row; true when the level rose.
   bool checkLevelUp() override;
   /// Adds amount to the three weapon bonuses of Vesk, Ulmar or Orvin (the
   /// player character); the current weapon's, capped. 0 for others.
   S32 addWeaponDamageBonus(S32 amount);
   S32 getWeaponDamageBonus() { return addWeaponDamageBonus(0); }
   S32 getOverkillCount() { return getServerPlayer()->mOverkillCount; }
   void killedEnemyWithPerfectSpecialAttack() { getServerPlayer()->mOverkillCount++; }
   /// Walks back to the return marker, taking its protections; nothing while distracted.
   void returnToReturnMarker();
   /// The return marker's protections, unless script locked them.
   void refreshProtections();
   /// Both protection flags, and the return marker's.
   void setIsBlockedFromAttack(bool blocked);
   /// The "combatProxyPositionMarker" marker's position, else the character's.
   Point3F getAttackPosition() override;
   void onBlockOpponent() override;
   /// The favoured target while it lives, else a random living member of
   /// party; 0 for none (and for no party).
   S32 getAITargetSelection(const Party* party);
   /// A Player becomes the opponent, a CombatStatePropInstance the target
   /// prop; false (with the error) for anything else.
   bool setOpponent(SimObject* target);
   /// The battle's end: the navigator resets, the opponent goes.
   void onEndCombat();
   void setCurrentAttack(Attack* attack);
   Attack* getCurrentAttack() const;
   /// The flag (an Idle action refreshes) and the "stun" spray at "Neck_JNT" (playerEffects.cpp).
   void setStunned(bool stunned);
   bool isStunned() const { return mStunned; }
   void setDistractionCount(S32 count) { mDistractionCount = count; }
   S32 getDistractionCount() const { return mDistractionCount; }
   void decrementDistractionCount();
   void setBlockingState(S32 state) { mBlockingState = state; }
   S32 getBlockingState() const { return mBlockingState; }
   void setCannotAttack(bool cannot) { mCannotAttack = cannot; }
   bool getCannotAttack() const { return mCannotAttack; }
   void markAsSelected(bool selected, bool friendly);
   void showSelectableHighlight(bool on) { mSelectableHighlight = on; }
   bool isSelectableHighlighted() const { return mSelectableHighlight; }
   void setBehaviourModifier(AIBehaviourModifierData* modifier);
   AIBehaviourModifierData* getBehaviourModifier() const;

   // The hit counter (0..40), mirrored into the game state for the three named characters.
   void incrementHitCounter();
   void resetHitCounter();
   /// 1.0 below 3 hits, else 1 + (hits - 2) x 0.03.
   F32 getHitCounterMultiplier() const;
   /// Restores a saved counter (clamped to 0..40), unmarked and unmirrored.
   void loadHitCounter(S32 hits);
   /// Readies the bank's timers of the given kinds (in order); false without a bank.
   bool fillInitiative(std::initializer_list<S32> kinds);

   // The player character and its comrades.
   /// Becomes the player character, led by a new leader navigator.
   void setAsPC();
   /// This object, or its server object, is the player character.
   bool isPC();
   /// A comrade, followed by a new follow navigator at the data block's "followAngle".
   void setAsComrade();
   bool isComrade() const { return mIsComrade; }
   /// The navigator steps aside (the AI stops steering) or comes back, reset.
   void disableAIFollowMode();
   void enableAIFollowMode();
   /// The combat proximity discs of a character the player character may meet in battle.
   void renderCombatProximity();
   /// Whether renderCombatProximity draws ("toggleCombatProximityRendering").
   static bool smRenderCombatProximity;
   /// Whether the characters' destinations are drawn ("toggleDestinationRendering").
   static bool smRenderDestination;
   S32 getSpeechCommand() const { return mSpeechCommand; }
   bool hasSomethingToSay() const { return mHasSomethingToSay; }
   bool areContextIconsEnabled() const { return mContextIconsEnabled; }

   // ---- references (delete-notified) ----
   void setEncounter(SimObject* encounter) { mEncounter = encounter; }
   SimObject* getEncounter() const { return mEncounter; }
   void setFavouredTarget(Player* target) { mFavouredTarget = target; }
   void setReturnMarker(SimObject* marker) { mReturnMarker = marker; }
   SimObject* getReturnMarker() const { return mReturnMarker; }
   /// The walk that carries the character to its targets and back.
   PlayerAttackWalk* getAttackWalk() const { return mAttackWalk; }
   CrapItemSet& getItemSet() { return mItemSet; }

   // ---- the weapon and thrown items (playerWeapon.cpp) ----
   /// Mounts the weapon's props in image slots 0 and 1; none empties both.
   void setWeapon(WeaponData* weapon);
   WeaponData* getWeapon() const;
   /// setWeapon with the data block's "weaponName" entry 0..12; any other
   /// number prints an error and changes nothing.
   void setWeaponByUpgradeNumber(S32 upgrade);
   /// The weapon's adjusted power rating; 1 without a weapon.
   F32 getWeaponPowerRating();
   /// item becomes the thrown item, placed at start and thrown at target,
   /// or along the character's facing without one.
   void throwItem(CombatItem* item, const Point3F& start, const Point3F* target);
   StringTableEntry getPersistentPropName() const { return mPersistentPropName; }

   // ---- the tick's encounter test and the frame's triggers (playerTriggers.cpp) ----
   /// The player character walks the characters for a taunt or a battle.
   void testForCombatProximity();
   /// "encounter" from the first Encounter in the outer group of the character's group.
   void findEncounter();
   /// The animation-trigger handler (TriggerLines, in order) on the client object.
   void processAnimationTriggers();
   /// The 25 trigger lines in handler order (each tested once per frame).
   static constexpr U32 TriggerLines = 25;

   // ---- emitters, sounds and hit effects (playerEffects.cpp) ----
   static constexpr U32 SpraySlots = 8;
   static constexpr U32 DustSlots = 8;
   /// One spray: an emitter following a node of the character's shape
   /// (imageSlot -1) or of a mounted image.
   struct SpraySlot
   {
      SimObjectPtr<NewParticleEmitter> emitter;
      S32 imageSlot = -1;
      S32 node = -1;
      Point3F offset;
      Point3F direction{0, 0, 1};
      bool orient = false;
      bool emitWhenHidden = true;
   };
   struct DustSlot
   {
      SimObjectPtr<NewParticleEmitter> emitter;
      Matrix4F transform;
   };
   /// On the client object's slots: reuses a running slot of the same
   /// unstackable data and node, else takes a free one; the slot or -1.
   S32 startSprayEmitter(NewParticleEmitterDataBlock* data, S32 node, const Point3F* direction,
                         const Point3F* offset, bool orient, S32 imageSlot, bool useBloodColors);
   /// The first free slot, no reuse and no blood colours (constant particles).
   S32 addSimpleSprayEmitter(NewParticleEmitterDataBlock* data, S32 node, const Point3F& direction,
                             const Point3F& offset, bool orient, bool emitWhenHidden);
   /// Stops emission (the emitter keeps its slot); false for a slot outside 0..7.
   bool stopSprayEmitter(S32 slot);
   /// false for a slot outside 0..7.
   bool setSprayEmissionWhenHidden(S32 slot, bool on);
   const SpraySlot& getSpraySlot(U32 slot) const { return mSprayEmitters[slot]; }
   void addDustEmitter(NewParticleEmitterDataBlock* data, const Matrix4F& transform);
   const DustSlot& getDustSlot(U32 slot) const { return mDustEmitters[slot]; }
   /// This character's "bloodDropletName" at "defaultHitJoint", in blood colours.
   void startCharacterBlood();
   /// The footfall event for ground of these category bits, played at the transform.
   void playFootfallSound(U32 surfaceBits);
   /// The footfall event name for ground of these category bits (SurfaceFootfalls).
   const char* footfallEventFor(U32 surfaceBits) const;
   /// Hides the visible sound-marker objects and plays their events.
   void processSoundTriggers();
   /// The marker objects the animations show, by their bit in mShownMarkers.
   enum ShownMarkers : U32
   {
      CombatSoundMarkers = 0,
      InterruptibleSoundMarkers = 20,
      HitSoundMarkers = 40,
      /// Read by isLastHitVisible only.
      LastHitMarker = 44,
      MarkerCount = 45,
   };
   /// The marker objects' names ("combatSoundTrigger0" ...), by ShownMarkers.
   static const char* getMarkerName(U32 marker);
   /// True once per showing of that marker object (hidden again at once).
   bool takeShownMarker(U32 marker);
   /// Whether an object named "lastHit" is visible (unchanged).
   bool isLastHitVisible();
   void showZZZs();
   void wakeUp();
   void doCameraShake();
   void startWeaponTrail(U32 index);
   void stopWeaponTrail(U32 index);
   void setParticleForceActive(bool on);
   /// Blood towards a Player attacker (nothing unless damage is pending).
   void doBasicHitEffect(SceneObject* attacker, bool useAttackerHeight);
   void doGoryHitEffect(SceneObject* attacker);
   void doBloodGeyser();
   void doGibs();
   void doBloodSprayAt(const Point3F& direction, const Point3F& offset, const char* nodeName);
   /// The script's generic sprays: the slot, or -1 (with the error).
   S32 doGenericSpray(const char* emitterName, const char* nodeName, const Point3F* direction, bool orient,
                      bool useBloodColors, S32 imageSlot);
   void dropDecalUnderPlayer(const char* decalName);
   void setCurrentMountPropName(const char* name, bool alternate);
   void setPersistentPropName(const char* name);
   void setLockdownNode(const char* nodeName);
   S32 getLockdownNode() const { return mLockdownNode; }
   S32 getMusicNoteSlot() const { return mMusicNoteSlot; }
   S32 getGenericParticleSlot() const { return mGenericParticleSlot; }
   S32 getStunEmitterSlot() const { return mStunEmitterSlot; }
   S32 getMotionTrail(U32 index) const { return mMotionTrails[index]; }
   S32 getWeaponTrail(U32 index) const { return mWeaponTrails[index]; }
   // The appearance items (server object; the setters mark AppearanceMask).
   void randomCrap();
   void setCrap(const char* slot, const char* type);
   void setNextCrapItemType(const char* slot, bool forward);
   void dumpCrap();
   /// The item names separated by spaces ("" on a client object).
   const char* getCrapItems();
   const char* getCurrentCrapItemType(const char* slot);
   /// Colour index of the slot's (or, given a type, that type's) colour as
   /// hue, saturation, value and alpha; false when there is none.
   bool getItemColor(const char* slot, const char* type, S32 index, ColorF& hsv);
   /// "%d %d %d 255" of a colour given as hue, saturation and value (0..1),
   /// each channel scaled (capped at 255) when scale is 0 or more.
   static const char* itemColorText(char* out, U32 size, F32 hue, F32 saturation, F32 value, F32 scale);
   /// Face parts by the viewing side (the "hairPivot" node's callback).
   void updateFacePartsForView(Matrix4F& nodeTransform);
   StringTableEntry getFacePartName(U32 part) const { return mFacePartNames[part]; }

   // ---- rings, billboards and the outline (playerRender.cpp) ----
   void renderShape(SceneState* state, SceneRenderImage* image) override;
   void renderSelectionRings(SceneState* state);
   void renderBillboards(SceneState* state);
   /// Client: the toon materials with their own line colour and width.
   void setupOutlineMaterials();
   /// Server: the outline drawn in every toon material of the client object.
   void setOutline(const ColorF& color, F32 width);
   void clearOutline();
   bool isOutlineOn() const { return mOutlineOn; }
   const ColorF& getOutlineColor() const { return mOutlineColor; }
   U32 getOutlineMaterialCount() const { return mOutlineMaterials.size(); }
   U32 getDeathTime() const { return mDeathTime; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Player);

   // ---- persistent fields ----
   bool testAgainstThisGuyForCombat = true;
   bool hasTaunted = false;
   bool manualDeathAnimation = false;
   bool isHittingContactMask = false;
   F32 combatProximityRadius = 4.0f;
   F32 tauntProximityRadius = 8.0f;
   StringTableEntry combatItemDistributor;
   StringTableEntry adventureItemDistributor;
   StringTableEntry combatProxyPositionMarker;
   StringTableEntry wanderingPathName;
   bool spawnAsleep = false;
   S32 numBleedEffects = 0;
   bool stateChangeCallback = false;

protected:
   /// An index of a variant group: 0 when it is n or more (or negative).
   static S32 variantIndex(S32 index, S32 n) { return index >= 0 && index < n ? index : 0; }
   /// The data block's callback with the object's id first (server objects).
   using Parent::scriptCallback;
   PlayerData* getPlayerData() const { return mPlayerData; }
   /// Goes Idle with the callback (when it changed) and refreshes the action.
   void goIdle();
   /// The callback of a state change, when enabled and the state differs.
   void announceStateChange(S32 oldState);
   /// The action, direction and restart the current state picks.
   void chooseAction(S32& action, bool& forward, bool& force);
   /// The speed of the next steering step (doubled in combat).
   F32 getMoveSpeed() const;
   /// The facing basis from mFacingForward (up (0, 0, 1)).
   void rebuildFacingBasis();
   /// The facing basis as the body's rotation, turning stopped.
   void applyFacingToBody();
   /// The capsule's size from the object box and scale.
   void computeCapsuleSize();
   /// The physics categories follow life (the server tick).
   void updateLifeCategories();
   /// The body's position (the capsule's centre) for a transform.
   Point3F bodyCentreFor(const Matrix4F& transform) const;
   /// Without a body, all physics operations do nothing.
   bool hasBody() const { return mPhysicsBody && mCapsuleGeom; }
   /// The blood effects of walking through another character (the client object).
   void walkThroughCharacter(Player* other);
   /// Starts this character's blood droplets (startCharacterBlood; tests count them).
   virtual void startBloodDroplets() { startCharacterBlood(); }
   /// The face-part mesh indexes of the data block's face-part names.
   void findFaceParts();
   void findMarkerObjects();
   /// "%f %f %f" of a point in a script argument buffer, bounded (a huge or
   /// non-number position is cut, never written past the buffer).
   static const char* positionArgument(const Point3F& p);
   /// The ghost update's parts.
   void packSpeech(U32 mask, BitStream* stream);
   void unpackSpeech(BitStream* stream);
   void packCombat(NetConnection* connection, BitStream* stream);
   void unpackCombat(NetConnection* connection, BitStream* stream);
   /// A ghost index read from the stream resolved to a client object of T, or none (with the error).
   template <class T> T* readGhostReference(NetConnection* connection, BitStream* stream, const char* what);

   PlayerData* mPlayerData = nullptr;

   // Pairing and the list.
   static Player* smPlayerList;
   Player* mNextPlayer = nullptr;
   Player* mClientObject = nullptr;

   // States and actions.
   S32 mAnimState = IdleState;
   S32 mIdleAnimIndex = 0;
   S32 mCombatAnimIndex = 0;
   S32 mRunAnimIndex = 0;
   S32 mSpecialAttackAnimIndex = 0;
   S32 mTeamUpAnimIndex = 0;
   S32 mVictoryAnimIndex = 0;
   S32 mChangeableAnimIndex = 0;
   /// The next changeable action plays backwards (cleared when chosen).
   bool mChangeableAnimReverse = false;
   S32 mActionIndex = NoAction;
   TSAnimThread* mActionThread = nullptr;
   bool mActionForward = true;
   bool mActionFinished = false;
   S32 mMotionTrails[MotionTrailSlots] = {-1, -1, -1, -1};
   S32 mWeaponTrails[MotionTrailSlots] = {-1, -1, -1, -1};

   // Movement and facing.
   Point3F mMoveDestination;
   Point3F mDestinationFacing{0, 1, 0};
   bool mHasDestinationFacing = false;
   Point3F mFacingRight{1, 0, 0};
   Point3F mFacingForward{0, 1, 0};
   Point3F mFacingUp{0, 0, 1};
   F32 mSpeedOverride = 0;
   bool mMovementLocked = false;
   bool mStopOnContact = false;
   bool mPersistentStopOnContact = false;
   U32 mContactNotifyMask = 0;
   U32 mPendingContactNotify = 0;
   AINavigator* mNavigator = nullptr;
   AINavigator* mParkedNavigator = nullptr;

   // The physics body.
   dBodyID mPhysicsBody = nullptr;
   dGeomID mCapsuleGeom = nullptr;
   F32 mCapsuleRadius = 0;
   F32 mCapsuleLength = 0;
   F32 mCapsuleHeight = 0;
   bool mGravityEnabled = true;
   bool mNotLanded = true;
   bool mWakePhysics = false;
   U32 mContactCategories = 0;
   F32 mShallowestContactDepth = 0;
   Point3F mShallowestContactNormal;
   F32 mFallTime = 0;
   Point3F mFallResetPosition{0, 0, 10};
   Point3F mForcedVelocity;
   F32 mForcedVelocityTime = 0;
   Point3F mLastVelocity;
   Point3F mLastForce;
   Point3F mLastContactNormal;
   SimObjectPtr<SceneObject> mThrownItem;
   SimObjectPtr<Player> mLastSplashedCharacter;
   bool mOnCharacterFlag = false;
   S32 mBloodyFootprints = 0;
   PlayerData* mFootprintBloodSource = nullptr;

   // Life.
   CrapItemSet mItemSet;
   PlayerAttackWalk* mAttackWalk = nullptr;
   StringTableEntry mFacePartNames[FacePartNames];
   S32 mRightFacePartObjects[PlayerData::FaceParts] = {};
   U32 mRightFacePartCount = 0;
   S32 mLeftFacePartObjects[PlayerData::FaceParts] = {};
   U32 mLeftFacePartCount = 0;
   S32 mHairPivotNode = -1;
   /// "root_JNT", which an idle character's capsule follows.
   S32 mRootNode = -1;
   S32 mLockdownNode = -1;
   S32 mRightFootNode = -1;
   S32 mLeftFootNode = -1;
   TextureRef mExclaimTexture;
   TextureRef mRingTopTexture;
   TextureRef mSelectRingTexture;
   TextureRef mRingBarTexture;
   TextureRef mRingSelectTexture;
   U32 mRingStartTime = 0;
   SimObjectPtr<SimObject> mEncounter;
   SimObjectPtr<WeaponData> mWeapon;
   SimObjectPtr<Player> mFavouredTarget;
   SimObjectPtr<SimObject> mReturnMarker;
   SimObjectPtr<SimObject> mBehaviourModifier;
   SimObjectPtr<SimObject> mCurrentAttack;

   // Roles, speech and the combat values of the ghost update.
   bool mInParty = false;
   bool mIsVesk = false;
   bool mIsUlmar = false;
   bool mIsEnemy = false;
   bool mIsSummon = false;
   bool mInCombat = false;
   bool mStunned = false;
   bool mSelected = false;
   bool mSelectedFriendly = true;
   bool mSelectableHighlight = false;
   bool mIsComrade = false;
   bool mCannotAttack = false;
   S32 mNextAttackID = 0;
   S32 mDistractionCount = 0;
   S32 mOverkillCount = 0;
   S32 mBlockingState = 0;
   S32 mHitCounter = 0;
   S32 mSelectionRingMode = 0;
   S32 mSpeechCommand = NoSpeechCommand;
   char mSpeechBubbleName[SpeechBubbleNameLength + 1] = "";
   S32 mSpeechArg1 = 0;
   S32 mSpeechArg2 = 0;
   SimObjectPtr<SimObject> mSpeechBubble;
   bool mHasSomethingToSay = false;
   bool mContextIconsEnabled = false;
   StringTableEntry mCurrentMountPropName;
   StringTableEntry mAltCurrentMountPropName;
   StringTableEntry mPersistentPropName;
   SimObjectPtr<Player> mOpponent;
   SimObjectPtr<NetObject> mTargetProp;

   // The presentation (client object unless noted).
   SpraySlot mSprayEmitters[SpraySlots];
   DustSlot mDustEmitters[DustSlots];
   S32 mMusicNoteSlot = -1;
   S32 mGenericParticleSlot = -1;
   S32 mStunEmitterSlot = -1;
   FMOD::Event mInterruptibleSound;
   /// Virtual ms of the first ring frame drawn dead and unselected; 0 none.
   U32 mDeathTime = 0;
   /// The marker objects seen shown (ShownMarkers).
   U64 mShownMarkers = 0;
   /// The instance's mesh object of each marker, -1 none (found with the data block).
   S16 mMarkerObjects[MarkerCount];
   /// Server: the outline the ring drawing asks for.
   ColorF mOutlineColor{0, 0, 0, 1};
   F32 mOutlineWidth = 3.0f;
   bool mOutlineOn = false;
   struct OutlineMaterial
   {
      Shader* shader;
      ColorF lineColor;
      F32 lineWidth;
   };
   DynamicArray<OutlineMaterial> mOutlineMaterials;

private:
   // Helpers of the presentation files.
   /// Both hit branches: the callback, then the images' state 1 and no trigger flags.
   void processHitTrigger(Player* server, bool lastHit);
   /// A spray of the emitter named at the named node of shape (no blood colours).
   void sprayNamed(const char* emitterName, const TSShape* shape, const char* nodeName, const Point3F* direction,
                   const Point3F* offset, bool orient);
   /// The opponent's direction (none without a director or opponent).
   bool directionToOpponent(Point3F& direction);
   void footstep(bool left);
   void advanceSprays(U32 ms);
   void updateSpeechBubble();
   /// The interruptible slot's event stops, then name plays in it.
   void playInterruptible(const char* name);
   /// A spray's slot filled (reused or new) and started.
   void fillSpraySlot(SpraySlot& slot, S32 node, const Point3F* direction, const Point3F* offset, bool orient,
                      S32 imageSlot, bool useBloodColors);
   void releaseEmitters();
   void bloodSplatter(const Point3F& from);
   void drawRingQuad(const Point3F* corners, const F32 (*uv)[2], const ColorF& color, TextureRef& texture);
};
