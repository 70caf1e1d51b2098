// Mounted images: ShapeBaseImageData, the data block of a shape mounted in
// one of the four image slots of every ShapeBase (weapons, held props), and
// MountedImage, one slot's record.
//
// Concepts:
// - The state machine: up to 31 states built from the script arrays
//   ("stateName", "stateTransitionOn...", ...). Each state names its next
//   state for every value of the slot's inputs (loaded, ammo, target, wet,
//   trigger) and for its timeout; -1 is "no transition". The first state
//   with "stateFire" is the fire state: the server counts its entries (the
//   slot's fire count, 3 bits) and clients enter it only when that count
//   changes, so their firing follows the server's.
// - Entering a state may pass straight on (an immediate transition); a
//   table whose transitions loop is cut after MaxStates hops with a console
//   error naming the image.
// - On clients a slot has its own shape instance with four threads
//   (ambient, state sequence, its "_vis" flash, spin) and the state's
//   effects: particle emitters on image nodes, ejected casings, the bullet
//   hit with its decal, the billboard and the light (shapeBaseImageFx.cpp).
// - The network form (packData / unpackData) is read from the server: a
//   received state index, node, sequence or mount point outside what the
//   block and its shape hold makes preload refuse the block.
//
// The file split: shapeBaseImageData.cpp (this data block),
// shapeBaseImage.cpp (mounting, the state machine, the script methods),
// shapeBaseImageFx.cpp (transforms, effects, lights, billboards).
//
// Rules: main thread only. A steady tick and frame of a mounted image
// allocate nothing.
#pragma once

#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "math/color.h"
#include "math/mMatrix.h"
#include "sceneGraph/lightManager.h"

class DebrisData;
class NewParticleEmitter;
class NewParticleEmitterDataBlock;
class ProjectileData;
class TSAnimThread;
class TSShape;
class TSShapeInstance;

class ShapeBaseImageData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr U32 MaxStates = 31;
   /// Longest "stateSequence" name the flash sequence name is made from.
   static constexpr U32 MaxSequenceName = 100;

   /// The light an image carries (the values of "lightType").
   enum LightType : S32
   {
      NoLight = 0,
      ConstantLight = 1,
      PulsingLight = 2,
      WeaponFireLight = 3,
      WeaponFireConstantLight = 4,
   };
   /// What entering a state does to the slot's loaded flag ("stateLoadedFlag").
   enum LoadedState : S32
   {
      IgnoreLoaded = 0,
      Loaded = 1,
      NotLoaded = 2,
   };
   /// What entering a state does to the spin thread ("stateSpinThread").
   enum SpinState : S32
   {
      IgnoreSpin = 0,
      NoSpin = 1,
      SpinUp = 2,
      SpinDown = 3,
      FullSpin = 4,
   };
   /// The recoil reported to the carrier on entry ("stateRecoil").
   enum RecoilState : S32
   {
      NoRecoil = 0,
      LightRecoil = 1,
      MediumRecoil = 2,
      HeavyRecoil = 3,
   };

   /// One state of the table.
   struct StateData
   {
      struct Transition
      {
         /// Next state by input value ([0] false, [1] true); -1 none.
         S32 loaded[2] = {-1, -1};
         S32 ammo[2] = {-1, -1};
         S32 target[2] = {-1, -1};
         S32 trigger[2] = {-1, -1};
         S32 wet[2] = {-1, -1};
         S32 timeout = -1;
      };

      StringTableEntry name = nullptr;
      /// Its own position in the table (the billboard arrays are read by it).
      S32 index = 0;
      Transition transition;
      bool ignoreLoadedForReady = false;
      bool fire = false;
      bool ejectShell = false;
      bool allowImageChange = true;
      bool scaleAnimation = true;
      bool direction = true;
      bool waitForTimeout = true;
      F32 timeoutValue = 0;
      F32 energyDrain = 0;
      S32 loaded = IgnoreLoaded;
      S32 spin = IgnoreSpin;
      S32 recoil = NoRecoil;
      bool flashSequence = false;
      S32 sequence = -1;
      S32 sequenceVis = -1;
      StringTableEntry script = nullptr;
      NewParticleEmitterDataBlock* emitter = nullptr;
      U32 emitterId = 0;
      F32 emitterTime = 0;
      S32 emitterNode = -1;
      Point3F emitterDirection;
      TextureRef billboardTexture;
      F32 billboardScale = 1.0f;
      ColorI billboardColor{255, 255, 255, 255};
      F32 billboardColorFade = 0;
      S32 billboardNode = -1;
      bool billboardClampAll = false;
      F32 billboardZRot = 0;
      bool billboardClampZ = false;
      F32 billboardOffsetToCamera = 0;

      bool hasName() const { return name && name[0]; }
   };

   ShapeBaseImageData();
   ~ShapeBaseImageData() override;

   /// The parent's, then the state table from the script arrays.
   bool onAdd() override;
   void packData(BitStream* stream) override;
   /// What does not fit the block (a state index, a mount point, a file
   /// name) is remembered and refused by preload.
   void unpackData(BitStream* stream) override;
   /// Loads the shape and resolves nodes, sequences, textures and blocks;
   /// false with the reason in errorBuffer.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   /// The state a transition name names (case ignored); -1 for none, 0
   /// (with a console error) for a name no state has.
   S32 lookupState(const char* name) const;

   bool hasLight() const { return lightType != NoLight; }
   /// The firing lights measure their flash from the firing's arrival.
   bool hasFiringLight() const { return lightType == WeaponFireLight || lightType == WeaponFireConstantLight; }
   TSShape* getShape() const { return shape; }

   static void initPersistFields();
   DECLARE_CONOBJECT(ShapeBaseImageData);

   // ---- script fields ----
   bool emap = false;
   StringTableEntry shapeName;
   ProjectileData* projectile = nullptr;
   bool cloakable = true;
   /// The carrying shape's mount point (0..31) the image sits on.
   S32 mountPoint = 0;
   /// "offset" and "rotation".
   Matrix4F mountOffset;
   /// "eyeOffset" and "eyeRotation".
   Matrix4F eyeOffset;
   bool correctMuzzleVector = true;
   bool firstPerson = true;
   F32 mass = 0;
   bool usesEnergy = false;
   F32 minEnergy = 2.0f;
   bool accuFire = false;
   S32 lightType = NoLight;
   ColorF lightColor{1, 1, 1, 1};
   S32 lightTime = 1000;
   F32 lightRadius = 10.0f;
   DebrisData* casing = nullptr;
   Point3F shellExitDir;
   F32 shellExitVariance = 20.0f;
   F32 shellVelocity = 1.0f;
   StringTableEntry bulletHitDecalName;
   StringTableEntry bulletGlassHitDecalName;
   StringTableEntry glassEmitter;
   bool computeCRC = false;

   // ---- the per-state script arrays ----
   StringTableEntry stateName[MaxStates];
   StringTableEntry stateTransitionLoaded[MaxStates];
   StringTableEntry stateTransitionNotLoaded[MaxStates];
   StringTableEntry stateTransitionAmmo[MaxStates];
   StringTableEntry stateTransitionNoAmmo[MaxStates];
   StringTableEntry stateTransitionTarget[MaxStates];
   StringTableEntry stateTransitionNoTarget[MaxStates];
   StringTableEntry stateTransitionWet[MaxStates];
   StringTableEntry stateTransitionNotWet[MaxStates];
   StringTableEntry stateTransitionTriggerUp[MaxStates];
   StringTableEntry stateTransitionTriggerDown[MaxStates];
   StringTableEntry stateTransitionTimeout[MaxStates];
   F32 stateTimeoutValue[MaxStates];
   bool stateWaitForTimeout[MaxStates];
   bool stateFire[MaxStates];
   bool stateEjectShell[MaxStates];
   F32 stateEnergyDrain[MaxStates];
   bool stateAllowImageChange[MaxStates];
   bool stateDirection[MaxStates];
   S32 stateLoaded[MaxStates];
   S32 stateSpin[MaxStates];
   S32 stateRecoil[MaxStates];
   StringTableEntry stateSequence[MaxStates];
   bool stateSequenceRandomFlash[MaxStates];
   StringTableEntry stateScript[MaxStates];
   NewParticleEmitterDataBlock* stateEmitter[MaxStates];
   F32 stateEmitterTime[MaxStates];
   StringTableEntry stateEmitterNode[MaxStates];
   Point3F stateEmitterDirection[MaxStates];
   bool stateIgnoreLoadedForReady[MaxStates];
   StringTableEntry stateBillboardTexture[MaxStates];
   F32 stateBillboardScale[MaxStates];
   ColorI stateBillboardColor[MaxStates];
   F32 stateBillboardColorFade[MaxStates];
   StringTableEntry stateBillboardNodeName[MaxStates];
   bool stateBillboardClampAll[MaxStates];
   F32 stateBillboardZRot[MaxStates];
   bool stateBillboardClampZ[MaxStates];
   F32 stateBillboardOffsetToCamera[MaxStates];
   /// Not script fields: every state scales its animation, none has a sound.
   bool stateScaleAnimation[MaxStates];

   // ---- derived ----
   TSShape* shape = nullptr;
   U32 CRC = 0;
   /// unpackData filled the table; onAdd leaves it alone.
   bool statesLoaded = false;
   S32 fireState = -1;
   bool useEyeOffset = false;
   /// mountOffset x the inverse of the shape's "mountPoint" node's default transform.
   Matrix4F mountTransform;
   S32 retractNode = -1;
   S32 mountFXNode = -1;
   S32 ejectNode = -1;
   S32 ambientSequence = -1;
   S32 spinSequence = -1;
   bool isAnimated = false;
   bool hasFlash = false;
   U32 casingId = 0;
   StateData state[MaxStates];

private:
   /// Copies the script arrays of state i into the table.
   void buildState(U32 i);
   /// The parts of preload that read the shape.
   bool loadShape(bool server, char* errorBuffer, U32 bufferSize);
   void resolveNodes();
   void resolveStates();
   /// Every received node and sequence index lies in the shape and each flash has both
   /// its sequences; false with the reason.
   bool checkShapeIndexes(char* errorBuffer, U32 bufferSize) const;
   void resolveClientReferences();

   U32 mProjectileId = 0;
   /// What unpackData refused (a reason for preload), or null.
   const char* mRefused = nullptr;
};


/// A particle emitter a state started on an image node.
struct ImageEmitter
{
   /// The image node it sits on (-1: the image transform itself).
   S32 node = -1;
   /// Seconds left to emit.
   F32 time = 0;
   /// Cleared when the emitter is deleted.
   SimObjectPtr<NewParticleEmitter> emitter;
   /// Emission direction in the carrier's object space; zero: the node's y axis.
   Point3F direction;
};

/// One image slot of a shape.
struct MountedImage
{
   static constexpr U32 MaxEmitters = 3;

   ShapeBaseImageData* dataBlock = nullptr;
   ShapeBaseImageData::StateData* state = nullptr;
   /// The image waiting to replace this one (may be null: unmount), when pending.
   ShapeBaseImageData* nextImage = nullptr;
   bool hasPendingImage = false;
   /// Network string ids of the skins (0: none), one reference held each.
   U32 skinNameHandle = 0;
   U32 nextSkinNameHandle = 0;
   bool loaded = false;
   bool nextLoaded = false;
   /// Seconds left in the current state.
   F32 delayTime = 0;
   /// Counts firings modulo 8; a change on the client fires the image once.
   U8 fireCount = 0;
   bool triggerDown = false;
   bool ammo = false;
   bool target = false;
   bool wet = false;
   /// The state's billboard fade countdown (seconds; below 0: none).
   F32 billboardFade = -1.0f;
   TSShapeInstance* shapeInstance = nullptr;
   /// Clients only.
   TSAnimThread* ambientThread = nullptr;
   TSAnimThread* animThread = nullptr;
   TSAnimThread* flashThread = nullptr;
   TSAnimThread* spinThread = nullptr;
   ManagedLight light;
   ImageEmitter emitters[MaxEmitters];

   MountedImage() { light.radius = 20.0f; }
   bool isEmpty() const { return dataBlock == nullptr; }
};
