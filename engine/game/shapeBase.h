// ShapeBase: the base of every shaped game object (characters, props,
// cameras, items, world shapes, combat support objects). It adds to GameBase
// a shape instance built from its ShapeBaseData, the role-playing
// statistics, energy, damage states with their animations, four script
// animation threads, four (inert) sound slots, four mounted-image slots,
// mounting on other shapes, render effects (cloak, fade, damage flash,
// white-out, invincibility pulse), a collision-callback queue, destruction
// effects and a camera field of view.
//
// Concepts:
// - Two copies: the server object decides (statistics, damage, mounts,
//   threads, callbacks) and marks what changed with the mask bits below;
//   its client ghost receives the dirty parts (packUpdate / unpackUpdate),
//   animates and draws. Script callbacks run on the data block, with the
//   object's id first, and only on server objects.
// - Damage states: 0 "Enabled", 1 "Disabled", 2 "Destroyed"; set only by
//   setDamageState (scripts), never by hit points. The data block's
//   "Damage" sequence shows the damage, its "Visibility" one the hulk.
// - Mounts: a shape rides mount point 0..31 of another (mountObject); the
//   shapes on one mount form a list, newest first. A mount chain never
//   loops: a shape cannot be mounted on itself or on what rides on it.
//   A mounted shape follows its mount's slot every tick and frame.
// - Script threads: 4 slots, each a sequence (0..62), a state (play, stop,
//   pause), a direction and an at-end flag; a thread that ends a
//   non-looping sequence calls "onEndSequence".
// - The file split: shapeBase.cpp (life, ticks, energy, damage states,
//   control, camera fov, threads, scoping), shapeBaseStats.cpp (statistics,
//   shapeBaseStats.h), shapeBaseNet.cpp (ghost update), shapeBaseMount.cpp
//   (mounts, audio, transforms of mount points), shapeBaseRender.cpp
//   (drawing, shadows, eye and camera), shapeBaseCollision.cpp (rays,
//   polygon lists, convexes, control data), shapeBaseEffects.cpp (cloak,
//   fade, flash, invincibility, collision queue, explosion) and
//   shapeBaseImage*.cpp (the mounted images: game/shapeBaseImage.h).
//
// Rules: main thread only; nothing is locked. A steady tick and frame
// allocate nothing.
#pragma once

#include "collision/convex.h"
#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "game/shadowManager.h"
#include "game/shapeBaseData.h"
#include "game/shapeBaseImage.h"
#include "game/shapeBaseStats.h"
#include "sceneGraph/sceneState.h"

class AbstractPolyList;
class DecalData;
class InitiativeTimerBank;
class LevelStats;
class LightManager;
class Marker;
class NewParticleEmitter;
class ShapeBase;
class TSAnimThread;
class TSShapeInstance;
struct ManagedLight;
struct RayInfo;

/// A render image of one mounted image slot.
class ShapeImageRenderImage : public SceneRenderImage
{
public:
   ShapeBase* shapeBase = nullptr;
   U32 index = 0;
};

/// The planar shadow one light casts of a shape.
class ShapeShadowRenderImage : public SceneRenderImage
{
public:
   ManagedLight* light = nullptr;
};

/// One collision hull of a shape (convex type 4). No convex accelerator
/// (vertex and face lists of the collision mesh) exists, so the hull's box
/// stands in for it in support and contact features.
class ShapeBaseConvex : public BoxConvex
{
   typedef BoxConvex Parent;

public:
   static constexpr U32 ShapeBaseConvexType = 4;

   ShapeBaseConvex() { mType = ShapeBaseConvexType; }

   /// transform (or the owner's object-to-world), times the hull's node.
   const Matrix4F& getTransform() const override;
   /// The hull's box scaled and carried by transform.
   Box3F getBoundingBox(const Matrix4F& transform, const Point3F& scale) const override;
   /// The same under the owner's transform (without the node) and scale.
   Box3F getBoundingBoxOfOwner() const;
   /// The hull's collision detail offered to the polygon builder (adds nothing).
   void emitPolygons(AbstractPolyList* list) override;
   /// Points nodeTransform at the owner's node carrying the hull's mesh.
   void findNodeTransform();
   /// box becomes the hull's box (and the box convex's centre and size).
   void setBox(const Box3F& hullBox);

   ShapeBase* shapeBase = nullptr;
   const Matrix4F* nodeTransform = nullptr;
   const Matrix4F* transform = nullptr;
   S32 hullId = 0;
   Box3F box;
};

/// Whether shapes queue their translucent render images ("toggleTranslucents"; on at start).
extern bool gRenderTranslucents;
/// The stencil bit the world render took this frame (gameRenderWorld): the planar shadows mark with it.
extern U32 gShapeStencilBit;

class ShapeBase : public GameBase
{
   typedef GameBase Parent;
   friend class ShapeBaseConvex;

public:
   // ---- constants ----
   static constexpr U32 ShapeBaseObjectType = 0x800;
   static constexpr U32 WaterObjectType = 0x10;
   /// The connection clamps a camera fov it is given to this range.
   static constexpr F32 MinCameraFov = 1.0f;
   static constexpr F32 MaxCameraFov = 179.0f;
   static constexpr U32 MaxScriptThreads = 4;
   static constexpr U32 MaxSoundThreads = 4;
   static constexpr U32 MaxMountedImages = 4;
   static constexpr U32 MaxMountPoints = ShapeBaseData::MaxMountPoints;
   static constexpr U32 AIRepairMountPoint = ShapeBaseData::AIRepairMountPoint;
   static constexpr U32 MaxTriggerKeys = 6;
   /// Sequence indexes travel in 6 bits; above this they are never stored.
   static constexpr S32 MaxSequenceIndex = 62;
   static constexpr F32 TickSeconds = 0.032f;
   static constexpr S32 TickMs = 32;
   /// A pair of objects reports a collision at most once in this time.
   static constexpr U32 CollisionTimeoutMs = 250;
   /// Category bits of shapes that cast planar shadows (the scene graph's
   /// shadow casters and the shape-base category).
   static constexpr U32 PlanarShadowCategories = 0x100800;

   enum DamageState : S32
   {
      Enabled = 0,
      Disabled = 1,
      Destroyed = 2,
      NumDamageStates,
   };

   /// The ghost update's mask bits (GameBase owns those below 0x80).
   enum ShapeBaseMasks : U32
   {
      ShapeNameMask = 0x80,
      StatsMask = 0x100,
      MountMask = 0x400,
      CloakFadeMask = 0x800,
      EnergyMask = 0x1000,
      InvincibilityMask = 0x2000,
      SkinNameMask = 0x4000,
      SkeletonMask = 0x8000,
      SoundSlotsMask = 0x10000,
      ThreadSlotsMask = 0x20000,
      ImageSlotsMask = 0x40000,
      NodeFlagsMask = 0x80000,
      /// Every bit above: whether the update has a shape-base part at all.
      AllShapeBaseMasks = 0xffd80,
      /// The bits of the names, cloak, energy and invincibility block.
      NamesAndEffectsMasks = ShapeNameMask | CloakFadeMask | EnergyMask | InvincibilityMask | SkinNameMask,
      NextFreeMask = 0x100000,
      /// NetObject's bit of a ghost's first update.
      InitialUpdateMask = 0x1,
   };

   /// What a render image of the shape draws.
   enum RenderImageKind : S32
   {
      OrdinaryImage = 0,
      /// The translucent pass of a wholly opaque shape: draws nothing.
      OpaqueShapeTranslucentPass = 1,
      PlanarShadowImage = 2,
   };

   struct ScriptThread
   {
      enum State : S32
      {
         Play = 0,
         Stop = 1,
         Pause = 2,
      };
      /// Made on first use.
      TSAnimThread* thread = nullptr;
      S32 sequence = -1;
      S32 state = Stop;
      bool atEnd = false;
      bool forward = true;
   };

   /// A sound slot: only copied to clients (no operation plays one).
   struct SoundSlot
   {
      bool play = false;
      U32 profileId = 0;
   };

   struct MountInfo
   {
      /// The shape this one rides on.
      ShapeBase* object = nullptr;
      /// The mount point of object carrying this one.
      U32 node = 0;
      /// The next shape riding the same object.
      ShapeBase* link = nullptr;
      /// The newest shape riding this one.
      ShapeBase* list = nullptr;
   };

   /// A queued collision with another object.
   struct CollisionTimeout
   {
      CollisionTimeout* next = nullptr;
      SceneObject* object = nullptr;
      U32 objectNumber = 0;
      U32 expireTime = 0;
      Point3F vector;
   };

   ShapeBase();
   ~ShapeBase() override;

   // ---- SimObject, NetObject, SceneObject and GameBase ----
   bool onAdd() override;
   void onRemove() override;
   /// An edited "cameraFov" goes through setCameraFov and becomes the game's fov.
   void onStaticModified(const char* slotName) override;
   /// The mount deleted: unmount.
   void onDeleteNotify(SimObject* object) override;
   /// 10 when the scope camera is this shape or a shape riding it.
   F32 getUpdatePriority(CameraScopeQuery* query, U32 updateMask, S32 updateSkips) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// The eye's view for the connection; in scope: this shape, its mount and
   /// what the server scene holds within the visible distance of the eye.
   void onCameraScopeQuery(NetConnection* connection, CameraScopeQuery* query) override;
   void buildConvex(const Box3F& box, Convex* convex) override;
   bool buildPolyList(AbstractPolyList* polyList, const Box3F& box, const SphereF& sphere) override;
   bool castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info) override;
   void setVelocity(const Point3F& velocity) override {}
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   void addShadowRenderImage(SceneState* state, ManagedLight* light) override;
   void onSceneRemove() override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void advanceTime(F32 dt) override;
   /// Energy and recharge rate after GameBase's data.
   void writePacketData(GameConnection* connection, BitStream* stream) override;
   void readPacketData(GameConnection* connection, BitStream* stream) override;
   /// CRC-32 of the control data.
   U32 getPacketDataChecksum(GameConnection* connection) override;

   // ---- what ShapeBase adds for its subclasses ----
   /// Server objects: the data block's "onCollision".
   virtual void onCollision(SceneObject* other, const Point3F& vector);
   virtual void updateDamageLevel();
   virtual void updateDamageState();
   /// The data block's explosion and debris at the object's centre.
   virtual void explode();
   virtual void onMount(ShapeBase* mount, S32 node);
   virtual void onUnmount(ShapeBase* mount, S32 node);
   virtual void onImpact(SceneObject* object, const Point3F& velocity);
   virtual void onImpactNoObject(const Point3F& velocity);
   virtual void onBlockOpponent() {}
   virtual void setEnergyLevel(F32 energy);
   /// Raises the level from the level rows; true when it rose (characters).
   virtual bool checkLevelUp() { return false; }
   /// Mounts object at mount point node (32 or more: point 0); refused
   /// (false) for this shape itself and for a shape this one rides on.
   virtual bool mountObject(ShapeBase* object, U32 node);
   virtual void getCameraParameters(F32* min, F32* max, Point3F* offset, Matrix4F* rotation);
   /// *positionFactor 0 (or none) is the eye; up to 1 pulls back to the
   /// camera's maximum distance, stopped by what lies behind.
   virtual void getCameraTransform(F32* positionFactor, Matrix4F* matrix);
   virtual void getEyeTransform(Matrix4F* matrix);
   virtual void getRenderEyeTransform(Matrix4F* matrix);
   /// The transform of mount point 0..31 (the object's without its node).
   virtual void getSlotTransform(S32 mountPoint, Matrix4F* matrix);
   virtual void getRenderSlotTransform(S32 mountPoint, Matrix4F* matrix);
   virtual F32 getDamageFlash() const { return mDamageFlash; }
   virtual void setDamageFlash(F32 flash);
   virtual F32 getWhiteOut() const { return mWhiteOut; }
   virtual void setWhiteOut(F32 whiteOut);
   virtual F32 getInvincibleEffect() const { return mInvincibleEffect; }
   virtual void setInvincibleMode(F32 time, F32 speed);
   virtual void updateInvincibleEffect(F32 dt);
   virtual void applyImpulse(const Point3F& position, const Point3F& impulse) {}
   virtual void setControllingObject(ShapeBase* object);
   /// What this object drives, if it is a controlling object.
   virtual ShapeBase* getControlledObject() { return nullptr; }
   virtual void setControlledObject(ShapeBase* object) {}
   virtual F32 getCameraFov() { return mCameraFov; }
   virtual F32 getDefaultCameraFov();
   /// Clamped to the data block's cameraMinFov .. cameraMaxFov.
   virtual void setCameraFov(F32 fov);
   virtual bool isValidCameraFov(F32 fov);
   virtual void renderMountedImage(SceneState* state, ShapeImageRenderImage* image);
   virtual void renderShape(SceneState* state, SceneRenderImage* image);
   /// The projected shadow through the shadow manager (no render path calls it).
   virtual void renderShadow(F32 distance, F32 fogAmount);

   // ---- mounted images (shapeBaseImage.cpp: slots and states) ----
   /// Puts image (none: empties the slot) into slot; on the server a state
   /// that forbids image changes makes a new image wait for the next state that allows them.
   virtual void assignImage(U32 slot, ShapeBaseImageData* image, U32 skinTag, bool loaded, bool ammo,
                            bool triggerDown, bool target);
   /// A state with recoil was entered (1 light .. 3 heavy).
   virtual void onImageRecoil(U32 slot, S32 recoil) {}
   /// Client: a casing of the image's "casing" debris leaves its eject node.
   virtual void ejectImageCasing(U32 slot);
   /// The same image and skin only cancels a pending change; true.
   virtual bool mountImage(ShapeBaseImageData* image, U32 slot, bool loaded, U32 skinTag);
   /// Whether the slot had an image.
   virtual bool unmountImage(U32 slot);

   // ---- image transforms (shapeBaseImageFx.cpp; render forms use the render transform) ----
   /// The y axis of the mount-effect transform.
   virtual Point3F getMuzzleVector(U32 slot);
   /// The retraction node's transform, else the mount-effect node's.
   virtual void getRetractionTransform(U32 slot, Matrix4F* matrix);
   /// The image node transform of the "MountFX" node.
   virtual void getMountFXTransform(U32 slot, Matrix4F* matrix);
   /// Where the image sits: its mount point's slot x its mount transform
   /// (the eye x eye offset in first person); an empty slot: the object's transform.
   virtual void getImageTransform(U32 slot, Matrix4F* matrix);
   /// The image transform x the image's node (-1: the image transform).
   virtual void getImageNodeTransform(U32 slot, S32 node, Matrix4F* matrix);
   virtual void getImageNodeTransformByName(U32 slot, const char* nodeName, Matrix4F* matrix);
   virtual void getRenderRetractionTransform(U32 slot, Matrix4F* matrix);
   virtual void getRenderMountFXTransform(U32 slot, Matrix4F* matrix);
   virtual void getRenderImageTransform(U32 slot, Matrix4F* matrix);
   virtual void getRenderImageNodeTransform(U32 slot, S32 node, Matrix4F* matrix);
   virtual void getRenderImageNodeTransformByName(U32 slot, const char* nodeName, Matrix4F* matrix);
   virtual Point3F getRenderMuzzleVector(U32 slot);
   virtual Point3F getRenderMountFXPoint(U32 slot);
   /// The translation of the mount-effect transform.
   Point3F getMuzzlePoint(U32 slot);
   /// The light manager's per-frame call for members of "LightSet".
   void registerLights(LightManager* manager, bool lightingScene) override;

   // ---- image slots ----
   ShapeBaseImageData* getMountedImage(U32 slot) const
   {
      return slot < MaxMountedImages ? mMountedImages[slot].dataBlock : nullptr;
   }
   const MountedImage& getMountedImageRecord(U32 slot) const { return mMountedImages[slot]; }
   MountedImage& getMountedImageRecord(U32 slot) { return mMountedImages[slot]; }
   /// The image waiting to replace the slot's; none when nothing waits.
   ShapeBaseImageData* getPendingImage(U32 slot) const;
   /// The slot's image is in a state with "stateFire".
   bool isImageFiring(U32 slot) const;
   bool isImageMounted(const ShapeBaseImageData* image) const;
   /// The first slot carrying image; -1 for none.
   S32 getMountSlot(const ShapeBaseImageData* image) const;
   /// The slot's skin handle with one more reference (0 for none).
   U32 getImageSkinTag(U32 slot) const;
   /// The current state's name; "" for an empty slot or a state without a name.
   const char* getImageState(U32 slot) const;
   /// False on clients and for empty slots.
   bool getImageTriggerState(U32 slot) const;
   /// Server: a changed trigger is marked and the state machine runs at once.
   void setImageTriggerState(U32 slot, bool trigger);
   bool getImageAmmoState(U32 slot) const;
   /// Nothing for an energy image (energy decides its ammo).
   void setImageAmmoState(U32 slot, bool ammo);
   bool getImageLoadedState(U32 slot) const;
   void setImageLoadedState(U32 slot, bool loaded);
   bool getImageWetState(U32 slot) const;
   void setImageWetState(U32 slot, bool wet);
   /// The image's fire state; 0 for an empty slot or an image without one.
   S32 getImageFireState(U32 slot) const;
   /// Enters newState (0..30) and follows its immediate transitions; on a
   /// client the fire state only with force (the server's fire count).
   void setImageState(U32 slot, U32 newState, bool force = false);
   /// One step of the state machine (the tick: 0.032 s; 0 after input changes).
   void updateImageState(U32 slot, F32 dt);
   /// Advances the image's threads and emitters by a frame.
   void updateImageAnimation(U32 slot, F32 dt);
   /// Empties the slot: its instance, emitters, skins and flags.
   void resetImageSlot(U32 slot);
   /// Whether pressing the trigger leads to a fire state within five steps
   /// (state -1: the current one).
   bool isImageReady(U32 slot, S32 state = -1, U32 depth = 0) const;
   bool hasImageLight() const;
   /// Into "LightSet" (nothing when already there).
   void joinLightSet();
   /// The data block's mass plus the images' masses.
   void updateMass();
   F32 getMass() const { return mMass; }
   F32 getOneOverMass() const { return mOneOverMass; }

   // ---- image effects (shapeBaseImageFx.cpp) ----
   /// Client: starts (or prolongs) the state's emitter in one of the slot's three entries.
   void startImageEmitter(MountedImage& image, const ShapeBaseImageData::StateData& state);
   /// Client: the firing state's bullet hit: a ray from the muzzle, a decal, glass shards.
   void fireBulletHit(U32 slot);
   /// A decal of data at the hit, randomly turned about the hit's normal; nothing without data.
   static void placeHitDecal(DecalData* data, const ColorF& color, const RayInfo& hit);
   /// The state's camera-facing billboard (the translucent pass).
   void renderImageBillboard(const ShapeBaseImageData::StateData& state, U32 slot, SceneState* sceneState);
   /// How bright an image light of that type is t ms after its start (period: "lightTime").
   static F32 imageLightIntensity(S32 lightType, F32 t, F32 period);
   /// The node's stationary flag (NodeFlagsMask); nothing for -1.
   void setNodeStationary(S32 node, bool stationary);
   /// An image-effect emitter entry (glass shards of bullet hits).
   struct ImageEffectEmitter
   {
      SimObjectPtr<NewParticleEmitter> emitter;
      Point3F position;
      Point3F normal;
   };
   static constexpr U32 MaxImageEffectEmitters = 8;
   const ImageEffectEmitter& getImageEffectEmitter(U32 index) const { return mImageEffectEmitters[index]; }

   // ---- statistics (shapeBaseStats.cpp) ----
   ShapeBaseStats& getStats() { return mStats; }
   const ShapeBaseStats& getStats() const { return mStats; }
   /// The one way hit points change: clamped to 0 .. maximum; the server
   /// marks them and, with notify, calls "onResurrect" or "onDamage" (and
   /// "onKilled" at 0). Nothing changes when the data block is invincible.
   void setHitPoints(S32 value, bool notify);
   F32 getHitPointFraction() const { return mStats.getHitPointFraction(); }
   /// The target's side of an attack: fills the pending damage.
   void calculateDamage(S32 damage, bool targetIsPlayerSide, bool isHeal, F32 multiplier, F32 weaknessFactor,
                        F32 resistFactor, U32 divisor);
   void setScriptedDamage(S32 damage, F32 weaknessFactor, F32 resistFactor);
   void scalePrecalculatedDamage(F32 factor);
   void applyBlock(bool counterAttack);
   void applyPartialBlock();
   void checkForAIBlock(bool partial);
   void applyDamageAmount();
   /// This character's row for its level (or experience), or none.
   LevelStats* getLevelStatObject() const;
   /// The row of this type with the greatest level, or none.
   LevelStats* getHighestLevelStatObject() const;
   /// XP of the first row of this type at exactly that level; -1 for none.
   S32 getXPForLevel(S32 level) const;
   void setXP(S32 xp);
   /// True when the level rose.
   bool addXP(S32 amount);
   void setLevel(S32 level);
   void setToAlmostMaxLevel();
   U32 countAvailableAttacks() const;
   /// attack4, else attack3 ... of the current row; none without a row.
   const char* getNewestAttackName() const;
   S32 getBuffValue(S32 type) const { return mStats.getBuffValue(type); }
   void setBuff(S32 type, S32 value, S32 seconds);
   /// None clears both protections; a marker gives its own unless scripts hold them.
   void setProtectionsFromMarker(Marker* marker);
   void clearProtections();
   InitiativeTimerBank* findTimerBank() const;
   /// The script methods of the statistics bind the tuning variables.
   static void consoleInit();

   // ---- energy, damage state, control ----
   F32 getEnergyLevel();
   F32 getEnergyPercent();
   F32 getRechargeRate() const { return mRechargeRate; }
   void setRechargeRate(F32 rate) { mRechargeRate = rate; }
   S32 getDamageState() const { return mDamageState; }
   /// A change on the server calls "onEnabled", "onDisabled" or "onDestroyed"
   /// with the name of the state left ("Enabled" to "Destroyed" passes "Disabled").
   void setDamageState(S32 state);
   /// "Enabled", "Disabled", "Destroyed"; "" outside them.
   static const char* getDamageStateName(S32 state);
   /// The state of that name (case ignored), -1 for none.
   static S32 findDamageState(const char* name);
   ShapeBase* getControllingObject() const { return mControllingObject; }
   void clearControllingObject() { setControllingObject(nullptr); }
   /// The fraction of the object's initiative gauge filled.
   F32 getInitiativeFraction() const;
   /// True on the server; on clients the connection never shows first person.
   bool isFirstPerson() const { return isServerObject(); }
   void noOp() {}
   bool usesEyePoint() const { return mShapeBaseData && mShapeBaseData->useEyePoint; }
   /// A physical zone's effect, applied by a zone that is active and holds
   /// the object: gravity scaled, force added.
   void applyPhysicalZone(F32 gravityFactor, const Point3F& force);
   ShapeBaseData* getShapeBaseData() const { return mShapeBaseData; }
   TSShapeInstance* getShapeInstance() const { return mShapeInstance; }
   TSShape* getShapeResource() const;

   // ---- script threads ----
   const ScriptThread& getScriptThread(U32 slot) const { return mScriptThreads[slot]; }
   /// A sequence above 62 is refused; with reset the slot plays forward from the start.
   bool setThreadSequence(U32 slot, S32 sequence, bool reset = true);
   bool stopThread(U32 slot);
   bool pauseThread(U32 slot);
   bool playThread(U32 slot);
   bool setThreadDir(U32 slot, bool forward);
   /// The record's state applied to its animation thread.
   void updateThread(ScriptThread& record);
   void advanceThreads(F32 dt);
   /// Slot's bit of the thread dirty mask and ThreadSlotsMask.
   void markThread(U32 slot);
   /// False without a sequence or when already in state.
   bool setThreadState(U32 slot, S32 state);

   // ---- mounts (shapeBaseMount.cpp) ----
   ShapeBase* getObjectMount() const { return mMount.object; }
   U32 getMountNode() const { return mMount.node; }
   bool isMounted() const { return mMount.object != nullptr; }
   /// Whether this shape rides object, directly or through other shapes.
   bool isMountedOn(const ShapeBase* object) const;
   void unmount();
   U32 getMountedObjectCount() const;
   ShapeBase* getMountedObject(S32 index) const;
   S32 getMountedObjectNode(S32 index) const;
   ShapeBase* getMountNodeObject(S32 node) const;
   Point3F getAIRepairPoint();
   /// Mount point's node is stationary for images (NodeFlagsMask).
   void setMountImageStationary(S32 mountPoint, bool stationary);
   bool isNodeStationary(S32 node) const;

   // ---- effects (shapeBaseEffects.cpp) ----
   /// Server: CloakFadeMask; before the object is added the level jumps.
   void setCloakedState(bool cloaked);
   bool getCloakedState() const { return mCloaked; }
   F32 getCloakLevel() const { return mCloakLevel; }
   void startFade(F32 timeSeconds, F32 delaySeconds, bool fadeOut);
   F32 getFadeValue() const { return mFadeValue; }
   bool isFading() const { return mFading; }
   void setDamageDirection(const Point3F& direction) { mDamageDirection = direction; }
   const Point3F& getDamageDirection() const { return mDamageDirection; }
   /// Movement code: this object touches object.
   void queueCollision(SceneObject* object, const Point3F& vector);
   /// Reports the collisions queued in this simulation time, at most once a
   /// pair in 250 ms; a callback that deletes either object ends it safely.
   void notifyCollisions();
   /// The record of object in the queue, or none (tests).
   const CollisionTimeout* findCollision(U32 objectId) const;

   // ---- names and drawing (shapeBaseRender.cpp) ----
   /// Server: "" clears, "\1<id>" is a tag, other text becomes one.
   void setShapeName(const char* name);
   void setSkinName(const char* name);
   const char* getShapeName() const;
   const char* getSkinName() const;
   void toggleRenderSkeleton();
   bool getRenderSkeleton() const { return mRenderSkeleton; }
   /// Six faces of the box as line loops, culling off.
   static void renderWireBox(const Point3F& halfExtents, const Point3F& centre);
   /// The planar shadow of one light (the shape's shadow render image).
   void renderShadowImage(SceneState* state, ShapeShadowRenderImage* image);
   U32 getLastUpdateFrame() const { return mLastUpdateFrame; }

   static void initPersistFields();
   DECLARE_CONOBJECT(ShapeBase);

protected:
   /// The data block's script callback with the object's id first; server
   /// objects only. Arguments end at the first null.
   void scriptCallback(const char* name, const char* a = nullptr, const char* b = nullptr, const char* c = nullptr);

   // ---- life (shapeBase.cpp) ----
   /// Builds the instance on the data block's shape and restarts the threads.
   void buildShapeInstance();
   void deleteShapeInstance();
   void tickEnergy();
   void tickRepair();
   void tickTriggers(const Move* move);
   void tickInitiative();
   void tickBuff();
   /// Binding a data block: experience from the level rows or startingXP.
   void bindExperience();
   /// The first row of this character type at exactly level, or none.
   LevelStats* findLevelRow(S32 level) const;
   /// Statistics dirty; the new-attack bit when more attacks are available than before.
   void noteNewAttacks(U32 attacksBefore);
   /// A mounted shape takes its mount's slot (render: its render slot).
   void followMount(bool render);
   /// The instance's node of mount point 0..31 with the node transforms
   /// brought up to date; -1 without one.
   S32 mountPointNodeOf(S32 mountPoint);
   /// point x the shape's scale, component-wise.
   Point3F scaledByShape(const Point3F& point) const;
   /// Unmounts everything riding this shape and this shape from its mount
   /// (removal and destruction).
   void detachMounts();
   /// Deletes the hulls of the convex list.
   void deleteConvexes();

   // ---- images (shapeBaseImage.cpp, shapeBaseImageFx.cpp) ----
   /// Enters newState once; the state it passes on to (-1: none).
   S32 enterImageState(U32 slot, U32 newState, bool force);
   /// Slot's bit of the image dirty mask and ImageSlotsMask.
   void markImage(U32 slot);
   /// The first set transition of the five inputs, in order; -1 for none.
   static S32 inputTransition(const MountedImage& image, const ShapeBaseImageData::StateData& state);
   void imageStateScript(U32 slot, const ShapeBaseImageData::StateData& state);
   void playStateAnimation(MountedImage& image, const ShapeBaseImageData::StateData& state);
   void applyStateSpin(MountedImage& image, const ShapeBaseImageData::StateData& state, S32 oldSpin, F32 oldDelay);
   /// The slot's emitters die out on their own; the entries empty.
   void releaseImageEmitters(MountedImage& image);
   /// Runs the slot's three emitter entries by a frame.
   void advanceImageEmitters(U32 slot, F32 dt);
   void updateImageLight(MountedImage& image, const Point3F& slotPosition, bool lightingScene);
   /// The image lights leave the manager they were registered with.
   void removeImageLights();
   /// The image-effect emitters die out on their own (destruction).
   void releaseImageEffectEmitters();
   /// Every image-effect emitter emits at its place along its normal for a frame.
   void advanceImageEffectEmitters(F32 dt);
   /// Client: the glass shards of a bullet hit in one of the image-effect emitters.
   void startGlassEmitter(const ShapeBaseImageData* data, const RayInfo& hit);
   /// image node transform on top of an image transform (node -1: it alone).
   void imageNodeOn(const MountedImage& image, S32 node, Matrix4F* matrix) const;
   /// The image transform of a slot in its plain or render form (the virtual forms both come here).
   void imageTransformIn(U32 slot, bool render, Matrix4F* matrix);

   // ---- ghost update (shapeBaseNet.cpp) ----
   void packStats(BitStream* stream);
   bool unpackStats(BitStream* stream);
   void packThreads(BitStream* stream);
   bool unpackThreads(BitStream* stream);
   void packSounds(BitStream* stream);
   void unpackSounds(BitStream* stream);
   void packImages(NetConnection* connection, BitStream* stream, bool initial);
   bool unpackImages(NetConnection* connection, BitStream* stream);
   void packNamesAndEffects(NetConnection* connection, U32 mask, BitStream* stream);
   void unpackNamesAndEffects(NetConnection* connection, BitStream* stream);
   U32 packMount(NetConnection* connection, U32 mask, BitStream* stream);
   bool unpackMount(NetConnection* connection, BitStream* stream);
   void packNodeFlags(U32 mask, BitStream* stream);
   void unpackNodeFlags(BitStream* stream);

   // ---- effects (shapeBaseEffects.cpp) ----
   void tickFade();
   void endFade();
   void tickFlash();
   void advanceCloak(F32 dt);
   void advanceFade(F32 dt);
   void loadCloakTexture();
   void freeCollisions();
   /// The debris shape split into parts, each launched as Debris from centre.
   void breakIntoDebris(TSShape* debrisShape, const Point3F& centre, const Matrix4F& transform);

   // ---- names (shapeBaseRender.cpp) ----
   /// A name handle from script text; 0 for "".
   static U32 nameHandleOf(const char* name);
   void replaceNameHandle(U32& handle, U32 id);
   void applySkin();
   bool isVisibleForRender(SceneState* state) const;
   /// Each image's opaque and translucent render images.
   void prepImageRenderImages(SceneState* state, bool plain);
   /// Skin hash XOR the data block's address: images of one look sort together.
   S32 getTextureSortKey() const;
   /// objectToWorld, times the eye node's transform when the shape has one.
   void eyeTransformFrom(const Matrix4F& objectToWorld, Matrix4F* matrix);

   ShapeBaseData* mShapeBaseData = nullptr;
   TSShapeInstance* mShapeInstance = nullptr;
   /// Heads the ring of the shape's hull convexes.
   Convex mConvexList;
   ShapeBaseStats mStats;

   F32 mEnergy = 0;
   F32 mRechargeRate = 0;
   S32 mDamageState = Enabled;
   TSAnimThread* mDamageThread = nullptr;
   TSAnimThread* mHulkThread = nullptr;
   Point3F mShieldNormal{0, 0, 1};
   Point3F mAppliedForce;
   F32 mGravityMod = 1.0f;
   F32 mDrag = 0;
   F32 mMass = 1.0f;
   F32 mOneOverMass = 1.0f;
   /// Above 0.4 image slot 0 is wet; nothing sets it.
   F32 mWaterCoverage = 0;
   F32 mCameraFov = 90.0f;
   SimObjectPtr<ShapeBase> mControllingObject;
   bool mIsControlledByClient = false;
   bool mRenderSkeleton = false;
   U32 mShapeNameHandle = 0;
   U32 mSkinNameHandle = 0;
   U32 mSkinHash = 0;
   bool mTriggers[MaxTriggerKeys] = {};
   MountInfo mMount;
   ScriptThread mScriptThreads[MaxScriptThreads];
   SoundSlot mSoundThreads[MaxSoundThreads];
   MountedImage mMountedImages[MaxMountedImages];
   U32 mSoundDirtyMask = 0;
   U32 mThreadDirtyMask = 0;
   U32 mImageDirtyMask = 0;
   /// Per node of the instance: its images stay where they were (NodeFlagsMask).
   DynamicArray<U8> mStationaryNodes;
   DynamicArray<Matrix4F> mStationaryNodeCache;
   F32 mInitiativeRate = 0.5f;
   F32 mReadyInitiativeLevel = 1.0f;
   F32 mInitiativeLevel = 1.0f;
   U32 mLastUpdateFrame = 0;
   ShadowManager mShadowManager;
   /// When a firing image's light started (simulation ms).
   U32 mLightTime = 0;
   /// Where the image lights are registered (removed from it with the shape).
   LightManager* mImageLightManager = nullptr;
   ImageEffectEmitter mImageEffectEmitters[MaxImageEffectEmitters];

   // Effects (shapeBaseEffects.cpp).
   Point3F mDamageDirection{0, 0, 1};
   F32 mDamageFlash = 0;
   F32 mWhiteOut = 0;
   bool mCloaked = false;
   F32 mCloakLevel = 0;
   TextureRef mCloakTexture;
   bool mFading = false;
   bool mFadeOut = true;
   F32 mFadeValue = 1.0f;
   F32 mFadeElapsed = 0;
   F32 mFadeTime = 1.0f;
   F32 mFadeDelay = 0;
   bool mInvincibleOn = false;
   F32 mInvincibleTimeLeft = 0;
   F32 mInvincibleTime = 0;
   F32 mInvincibleSpeed = 0;
   F32 mInvincibleDelta = 0;
   F32 mInvincibleEffect = 0;
   F32 mInvincibleFade = 0.1f;
   CollisionTimeout* mTimeoutList = nullptr;

   // Drawing (shapeBaseRender.cpp).
   SceneState* mLastRenderState = nullptr;
   U32 mLastRenderKey = 0;
   U32 mLastRenderFrame = 0;
   F32 mLastFrameTime = 0;
};
