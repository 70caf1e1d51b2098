// The lighting add-on's placeable lights: sgLightObject (an fxLight whose
// animated state becomes a LightInfo the scene lighting selects from) and
// the identical sgUniversalStaticLight, each with its data block.
//
// Concepts:
// - Every frame a ghost in "LightSet" fills its record (addDynamicLights,
//   the add-on's registration): position, animated colour and radius, the
//   block's flags, a lighting model name (sceneGraph/sgLightingModel.h),
//   its zone, an emitter's mean colour when "ParticleEmitterName" names a
//   particle emitter node, and the mission lighting filter of its zone
//   (game/sgMissionLightingFilter.h). A black light is not registered.
// - Dynamic lights (types 0, 1) register in normal frames, static lights
//   (4, 5) while relighting or with "EffectsDTSObjects". Spots shine along
//   the object's local +z axis and reach
//   nothing behind their spotPlane.
// - attachToObject: the light follows a game object (a shape's mount slot
//   "MountPoint" x the block's mount offset); the ghost index travels
//   under AttachMask, the emitter node's under EmitterMask, resent until
//   the ghost exists.
// - installLightingServices (game start): the particles', shadows' and
//   scene lighting's hooks into the add-on, the sky's wind into the
//   particle systems.
//
// Rules: main thread only. Values from the server are checked: floats
// finite, ghost indices in range.
#pragma once

#include "game/fxLight.h"
#include "sceneGraph/lightManager.h"
#include "sim/simObject.h"

class NewParticleEmitter;

class sgLightObjectData : public fxLightData
{
   typedef fxLightData Parent;

public:
   sgLightObjectData();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(sgLightObjectData);

   bool staticLight = false;
   bool spotLight = false;
   F32 spotAngle = 1;
   bool advancedLightingModel = true;
   bool effectsDTSObjects = true;
   bool castsShadows = true;
   bool diffuseRestrictZone = false;
   bool ambientRestrictZone = false;
   F32 localAmbientAmount = 0;
   bool smoothSpotLight = false;
   bool doubleSidedAmbient = false;
   StringTableEntry lightingModelName;
   bool useNormals = true;
   S32 mountPoint = 0;
   /// "MountPosition" and "MountRotation" both edit it.
   Matrix4F mountTransform;
};

class sgUniversalStaticLightData : public sgLightObjectData
{
   typedef sgLightObjectData Parent;

public:
   DECLARE_CONOBJECT(sgUniversalStaticLightData);
};

class sgLightObject : public fxLight
{
   typedef fxLight Parent;

public:
   /// Beside fxLight's FxLightMask (which also carries the attenuation).
   static constexpr U32 EmitterMask = 0x100;
   static constexpr U32 AttachMask = 0x200;
   static constexpr U32 GhostIndexBits = 12;

   sgLightObject();
   ~sgLightObject() override;

   bool onAdd() override;
   void inspectPostApply() override;
   /// Refuses anything but an sgLightObjectData.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   /// The toon light manager gets the record through the scene graph, not here.
   void registerLights(LightManager* manager, bool lightingScene) override;
   /// The add-on's registration: fills the record and appends it.
   void addDynamicLights(LightInfoList* list, bool lightingScene) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const Matrix4F& matrix) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   void processTick(const Move* move) override;
   /// Follows the attached object (fxLight's animation step calls it).
   void updateAttachedPosition() override;

   /// Server: follow object (null or not a game object: ignored).
   void attachToObject(SimObject* object);
   void detachFromObject();

   sgLightObjectData* getSgData() const { return mSgData; }
   const LightInfo& getLightInfo() const { return light; }
   LightInfo& getLightInfo() { return light; }
   S32 getEmitterGhost() const { return emitterGhost; }
   S32 getAttachedGhost() const { return attachedGhost; }
   GameBase* getAttachedObject() const { return attachedObject.getObject(); }

   static void initPersistFields();
   DECLARE_CONOBJECT(sgLightObject);

   F32 particleColorAttenuation = 1;
   StringTableEntry particleEmitterName;

protected:
   /// Server: the emitter node's and the attached object's ghost indices on connection.
   void refreshGhostIndices(NetConnection* connection);
   /// The emitter of the node named by "ParticleEmitterName", or none.
   SimObject* findEmitterNode() const;
   /// The client's emitter (resolved from emitterGhost when unset).
   NewParticleEmitter* resolveEmitter();
   /// Steps 5 to 11 of the registration: the record from the animated state; false when black.
   bool fillLightInfo();

   sgLightObjectData* mSgData = nullptr;
   bool emitterNodeFound = false;
   S32 emitterGhost = -1;
   S32 attachedGhost = -1;
   SimObjectPtr<NewParticleEmitter> emitter;
   SimObjectPtr<GameBase> attachedObject;
   S32 cachedZone = -1;
   LightInfo light;
};

class sgUniversalStaticLight : public sgLightObject
{
   typedef sgLightObject Parent;

public:
   DECLARE_CONOBJECT(sgUniversalStaticLight);
};

/// Fills the hooks the particles, shadows, scene objects and sky leave for
/// the lighting add-on; removeLightingServices empties them.
void installLightingServices();
void removeLightingServices();
