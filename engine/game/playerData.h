// PlayerData: the data block of every character (Player). It holds the
// movement tuning, the collision box, the speech-bubble offsets, the names
// of the blood effects and hit nodes, four generic particle attack effects,
// the body and weapon motion trails, the appearance-item damage types, the
// combat sounds, the initiative percentages, the follow angle, billboards,
// constant particles and one particle force; preloading resolves the fixed
// table of 50 action animations against the character's shape.
//
// Concepts:
// - The action table (ActionNames): one entry per animation a state can
//   play, in a fixed order; each holds its name, the shape's sequence of
//   that name (-1 without one) and whether it is the death animation. The
//   character's state machine (player.h) picks entries by index.
// - Scripts create the blocks on the server; each is sent to the client
//   (packData / unpackData, in the fixed order of transfer()) and both sides
//   preload it. A few fields are never sent and keep their defaults on the
//   client: "pickupRadius", "locomotionPriority", the box percentages,
//   "unstunnable", "isPedestrian", "lowPriorityContext" and the particle
//   force.
// - Received references ("decalData", "dustEmitter", "bloodDecalData") hold
//   ids until the client's preload resolves them; a wrong id leaves the
//   reference empty with an error.
// - Received values are bounded before use: "weaponMotionMountNumber" to
//   -1..3, a non-finite "boundingBox" component to 0, and texture names
//   that are not plain data paths are dropped.
// - CrapPlayerData, the created character's block, is a PlayerData in all
//   but its class name.
//
// Rules: main thread only.
#pragma once

#include "game/particleForce.h"
#include "game/shapeBaseData.h"
#include "math/color.h"

class DecalData;
class NewParticleEmitterDataBlock;

class PlayerData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   static constexpr U32 MaxActions = 50;
   static constexpr U32 WeaponNames = 13;
   static constexpr U32 BloodColors = 6;
   static constexpr U32 BloodDecals = 4;
   static constexpr U32 FaceParts = 8;
   static constexpr U32 AttackEffects = 4;
   static constexpr U32 MotionTrails = 4;
   static constexpr U32 ColorAdjustments = 8;
   static constexpr U32 Billboards = 4;
   static constexpr U32 ConstantParticles = 4;
   static constexpr U32 CombatSounds = 20;
   static constexpr U32 CombatHitSounds = 4;
   static constexpr U32 ReservedReferences = 18;
   /// Recover and jump delays above this are clamped by preload.
   static constexpr S32 MaxDelay = 127;
   static constexpr U32 JumpDelayBits = 7;
   /// Image slots a weapon trail may name ("weaponMotionMountNumber"; -1: none).
   static constexpr S32 MaxWeaponMotionMount = 3;
   /// Played by a character standing on another (not a script field).
   static constexpr const char* FleshFootfallEvent = "quorl_ep1/permanent/Global/footfall_flesh";

   /// The first index of each group of the action table.
   enum Action : S32
   {
      RootAction = 0,
      CombatRootAction = 4,
      CombatIdleAction = 8,
      StunAction = 12,
      RunAction = 13,
      AttackAction = 17,
      AnticipateAction = 18,
      PowerupAction = 19,
      SpecialAttackAction = 20,
      TeamUpAction = 25,
      VictoryAction = 29,
      GetUpAction = 32,
      TalkAction = 33,
      ThrowAction = 34,
      ResolveAction = 35,
      BlockAction = 36,
      HitAction = 37,
      CombatIdleHitAction = 41,
      DeathAction = 45,
      ManualAction = 46,
   };
   /// The action names in table order.
   static const char* const ActionNames[MaxActions];

   struct ActionEntry
   {
      StringTableEntry name = nullptr;
      S32 sequence = -1;
      bool death = false;
   };

   /// One generic particle attack effect ("genericParticleAttack..." and
   /// its suffixed copies "...2" to "...4").
   struct AttackEffect
   {
      StringTableEntry effect;
      StringTableEntry node;
      Point3F nodeOffset;
      Point3F direction{0, 0, 1};
      bool useNodeOrientation = true;
      bool orientToTarget = false;
      bool useBloodColor = false;
   };

   PlayerData();
   ~PlayerData() override;

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// The shape base's preload, then the clamps, the action table, the
   /// shadow node, the client's references and billboard textures. Fails
   /// only when the shape base's preload does.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   /// The leading "bloodColor" entries whose alpha is above 0 (0 to 6).
   U32 getBloodColorCount() const;
   /// "bloodColor"[index] (0 to 5; others give entry 0).
   const ColorF& getBloodColor(U32 index) const { return bloodColor[index < BloodColors ? index : 0]; }
   /// A counted blood colour drawn from globalRandom; "bloodColor"[0] when none counts.
   const ColorF& getRandomBloodColor() const;
   /// One of the leading set "bloodDecalData" entries drawn from globalRandom; none when entry 0 is unset.
   DecalData* getRandomBloodDecal() const;
   /// The action table entry, or none for an index outside 0..actionCount-1.
   const ActionEntry* getAction(S32 index) const
   {
      return index >= 0 && U32(index) < actionCount ? &actionList[index] : nullptr;
   }

   static void initPersistFields();
   DECLARE_CONOBJECT(PlayerData);

   // ---- persistent fields ----
   bool renderFirstPerson = true;
   F32 pickupRadius = 0;
   F32 minLookAngle = -1.4f;
   F32 maxLookAngle = 1.4f;
   F32 maxFreelookAngle = 3.0f;
   F32 maxTimeScale = 1.5f;
   F32 maxStepHeight = 1.0f;
   F32 runForce = 360.0f;
   F32 runEnergyDrain = 0;
   F32 minRunEnergy = 0;
   F32 maxForwardSpeed = 5.0f;
   F32 maxForwardAcceleration = 50.0f;
   F32 runSurfaceAngle = 80.0f;
   F32 minImpactSpeed = 25.0f;
   S32 recoverDelay = 30;
   F32 recoverRunForceScale = 1.0f;
   F32 jumpForce = 75.0f;
   F32 jumpEnergyDrain = 0;
   F32 minJumpEnergy = 0;
   F32 minJumpSpeed = 500.0f;
   F32 maxJumpSpeed = 1000.0f;
   F32 jumpSurfaceAngle = 78.0f;
   S32 jumpDelay = 30;
   S32 locomotionPriority = 0;
   bool groundCollisionOnly = false;
   Point3F boundingBox;
   F32 boxHeadPercentage = 0.85f;
   F32 boxTorsoPercentage = 0.55f;
   S32 boxHeadLeftPercentage = 0;
   S32 boxHeadRightPercentage = 1;
   S32 boxHeadBackPercentage = 0;
   S32 boxHeadFrontPercentage = 1;
   F32 horizMaxSpeed = 80.0f;
   F32 horizResistSpeed = 38.0f;
   F32 horizResistFactor = 1.0f;
   F32 upMaxSpeed = 80.0f;
   F32 upResistSpeed = 38.0f;
   F32 upResistFactor = 1.0f;
   DecalData* decalData = nullptr;
   F32 decalOffset = 0;
   NewParticleEmitterDataBlock* dustEmitter = nullptr;
   F32 groundImpactMinSpeed = 10.0f;
   Point3F groundImpactShakeFreq{10, 10, 10};
   Point3F groundImpactShakeAmp{20, 20, 20};
   F32 groundImpactShakeDuration = 1.0f;
   F32 groundImpactShakeFalloff = 10.0f;
   Point3F bubbleOffset{0, 0, 2.5f};
   Point3F somethingToSayOffset{0, 0, 2.5f};
   F32 somethingToSayScale = 1.0f;
   StringTableEntry gameStateFieldName;
   StringTableEntry weaponName[WeaponNames];
   StringTableEntry bloodName;
   StringTableEntry defaultHitJoint;
   ColorF bloodColor[BloodColors];
   DecalData* bloodDecalData[BloodDecals] = {};
   StringTableEntry bloodGeyserName;
   StringTableEntry bloodSpraybackName;
   StringTableEntry bloodDropletName;
   StringTableEntry bloodPoolDecal;
   StringTableEntry bloodPoolNode;
   StringTableEntry hairPivot;
   F32 pivotAngle = 0;
   StringTableEntry leftFacePart[FaceParts];
   StringTableEntry rightFacePart[FaceParts];
   StringTableEntry meleeHitEffect;
   StringTableEntry meleeDINGEffect;
   StringTableEntry genericHitNode;
   AttackEffect attackEffects[AttackEffects];
   F32 shakeDuration = 5.0f;
   F32 shakeFrequency = 10.0f;
   F32 shakeAmplitude = 2.0f;
   F32 shakeFalloff = 10.0f;
   StringTableEntry motionNode0[MotionTrails];
   StringTableEntry motionNode1[MotionTrails];
   StringTableEntry motionTextureName[MotionTrails];
   F32 motionLifetime[MotionTrails] = {};
   ColorI motionColor[MotionTrails];
   StringTableEntry weaponMotionNode0[MotionTrails];
   StringTableEntry weaponMotionNode1[MotionTrails];
   StringTableEntry weaponMotionTextureName[MotionTrails];
   F32 weaponMotionLifetime[MotionTrails] = {};
   ColorI weaponMotionColor[MotionTrails];
   S32 weaponMotionMountNumber[MotionTrails] = {-1, -1, -1, -1};
   StringTableEntry colorAdjustments[ColorAdjustments];
   StringTableEntry damageCrapItems;
   StringTableEntry unhurtItemTypes;
   StringTableEntry bloodyItemTypes;
   StringTableEntry boneItemTypes;
   StringTableEntry stumpItemTypes;
   StringTableEntry genericItemTypes[4];
   StringTableEntry attackSound;
   F32 healthMeterScale = 1.0f;
   F32 minInitiativePercentAdded = 0;
   F32 maxInitiativePercentAdded = 0.75f;
   S32 initiativeTime = 0;
   bool unstunnable = false;
   /// Radians: the base angle of a comrade's follow behaviour.
   F32 followAngle = 0;
   bool isPedestrian = false;
   bool lowPriorityContext = false;
   StringTableEntry billboardNodeName[Billboards];
   StringTableEntry billboardTextureName[Billboards];
   Point3F billboardNodeOffset[Billboards];
   F32 billboardOffsetToCamera[Billboards] = {};
   bool billboardClampZ[Billboards] = {};
   bool billboardClampAll[Billboards] = {};
   ColorI billboardColor[Billboards];
   bool billboardOverrideColor[Billboards] = {};
   F32 billboardScaleX[Billboards] = {1, 1, 1, 1};
   F32 billboardScaleZ[Billboards] = {1, 1, 1, 1};
   F32 billboardZRotation[Billboards] = {};
   StringTableEntry constantParticleDataName[ConstantParticles];
   StringTableEntry constantParticleNodeName[ConstantParticles];
   Point3F constantParticleNodeOffset[ConstantParticles];
   Point3F constantParticleDirection[ConstantParticles];
   bool constantParticleUseOrientation[ConstantParticles] = {};
   ParticleForce particleForce;
   StringTableEntry combatSound[CombatSounds];
   StringTableEntry interruptibleSound[CombatSounds];
   StringTableEntry combatHitSound[CombatHitSounds];
   StringTableEntry combatBlockSound[CombatHitSounds];

   // ---- derived by preload ----
   ActionEntry actionList[MaxActions];
   /// 0 until preload, then MaxActions.
   U32 actionCount = 0;
   /// Client: the billboards' textures.
   TextureRef billboardTextures[Billboards];

   // Received block ids until the client's preload resolves them (0: none).
   U32 mDecalDataId = 0;
   U32 mDustEmitterId = 0;
   U32 mBloodDecalIds[BloodDecals] = {};
   /// Reference slots of the wire layout that nothing fills (ids as received).
   U32 mReservedIds[ReservedReferences] = {};

private:
   /// Both directions of the wire layout, item by item (IO writes or reads).
   template <class IO> void transfer(IO& io);
   /// The clamps of preload on the script fields.
   void clampFields();
   void buildActionTable();
   void resolveReferences();
   void loadBillboardTextures();
   /// Received values that must be bounded before anything uses them.
   void boundReceivedValues();
};

/// The created character's data block: a PlayerData under another class name.
class CrapPlayerData : public PlayerData
{
   typedef PlayerData Parent;

public:
   DECLARE_CONOBJECT(CrapPlayerData);
};
