// The sky: the mission's one environment object. It carries the fog (a
// colour, a distance and up to three height-banded fog volumes), the
// visible distance, the wind and scripted "storm" changes to them, and
// hands them to its side's scene graph. Nothing draws it: its appearance
// fields (material list, clouds, solid colour) are only carried to clients.
//
// Concepts:
// - Fog volumes: the first three whose visible distance is neither -1 nor 0
//   count; the first that is ends the list. A storm-driven volume
//   (fogStormN) starts at percentage 0.
// - The network state is eight sections (the dirty-mask bits below), each
//   opened by a flag; the first update carries section 1 (everything).
// - The wind reaches the particle systems and precipitation through
//   windListener, which the game fills.
// - A visible distance above MaxVisibleDistance is capped when sent.
//
// Rules: main thread only. Paths from the server are opened only as plain
// data paths; a section holding a float that is not finite is dropped.
#pragma once

#include "math/color.h"
#include "math/mPoint.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"

class MaterialList;

class Sky : public SceneObject
{
   typedef SceneObject Parent;

public:
   enum NetMasks : U32
   {
      InitMask = 0x01,
      VisibilityMask = 0x02,
      StormCloudsMask = 0x04,
      StormFogMask = 0x08,
      RealFogMask = 0x10,
      WindMask = 0x20,
      CloudsShowMask = 0x40,
      FogShowMask = 0x80,
   };
   static constexpr U32 MaxFogVolumes = 3;
   static constexpr U32 CloudLayers = 3;
   static constexpr U32 FaceTextures = 6;
   static constexpr U32 FirstCloudEntry = 7;
   static constexpr F32 MaxVisibleDistance = 2000.0f;
   static constexpr U32 EnvironmentObjectType = 0x2;

   Sky();
   ~Sky() override;

   bool processArguments(S32 argc, const char** argv) override { return true; }
   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override { return false; }

   const Point3F& getWindVelocity() const { return windVelocity; }
   /// Sets the wind and passes it on (server: marks WindMask).
   void applyWind(const Point3F& wind);
   /// The storm-fog command (server side).
   void stormFog(F32 percentage, F32 time);
   void stormClouds(bool on, F32 time);
   void realFog(S32 on, F32 other, F32 end, F32 speed);
   void stormCloudsShow(bool shown);
   void stormFogShow(bool shown);
   /// Fog colour, fog distance, visible distance and fog volumes into the scene graph.
   void applyFogToScene();
   /// Counts the leading fog volumes in use.
   void countFogVolumes();
   /// Loads the material list (client side); false when it fails.
   bool loadMaterialList();

   // What tests and the game read.
   U32 getFogVolumeCount() const { return numFogVolumes; }
   const FogVolume& getFogVolume(U32 i) const { return fogVolumes[i]; }
   F32 getStormEndPercentage(U32 i) const { return stormEndPercentage[i]; }
   F32 getStormFogCurrent() const { return stormFogCurrent; }
   F32 getStormFogTarget() const { return stormFogTarget; }
   S32 getStormFogState() const { return stormFogState; }
   S32 getStormFogVolumeIndex() const { return stormFogVolumeIndex; }
   bool isStormFogActive() const { return stormFogActive; }
   bool areCloudsShown() const { return cloudsShown; }
   S32 getStormCloudState() const { return stormCloudState; }
   S32 getCloudLayerCount() const { return numCloudLayers; }
   MaterialList* getMaterials() const { return materials; }

   /// The wind and whether precipitation follows it, to the particle systems (the game fills it).
   static void (*windListener)(const Point3F& wind, bool precipitation);

   static void initPersistFields();
   DECLARE_CONOBJECT(Sky);

   // Persistent fields.
   StringTableEntry materialList = nullptr;
   StringTableEntry cloudText[CloudLayers] = {};
   F32 cloudHeightPer[CloudLayers] = {};
   F32 cloudSpeed[CloudLayers] = {0.0001f, 0.0002f, 0.0003f};
   F32 visibleDistance = 250;
   F32 fogDistance = 250;
   ColorF fogColor{128, 128, 128, 1};
   bool fogStorm[MaxFogVolumes] = {};
   FogVolume fogVolumes[MaxFogVolumes];
   Point3F windVelocity{1, 0, 0};
   bool windEffectPrecipitation = false;
   ColorF skySolidColor{0, 1, 0, 0};
   bool useSkyTextures = true;
   bool renderBottomTexture = false;
   bool noRenderBans = false;

private:
   /// Whether now's storm fog is still running (for the first update).
   bool stormFogRunning(U32 now, U32* elapsed) const;
   void writeInitSection(BitStream* stream);
   /// false: the section was malformed and is dropped.
   bool readInitSection(BitStream* stream);
   void writeVisibility(BitStream* stream);
   /// The received storm-fog values (section 6).
   void startClientStormFog();
   /// A storm-driven volume's end percentage to storm, the others' to their own percentage.
   void setEndPercentages(F32 storm);
   void releaseMaterials();

   U32 numFogVolumes = 0;
   F32 stormEndPercentage[MaxFogVolumes] = {1, 1, 1};
   MaterialList* materials = nullptr;
   TextureRef faceTextures[FaceTextures];
   TextureRef cloudLayers[CloudLayers];
   S32 numCloudLayers = 0;
   S32 stormCloudState = 0;
   F32 stormCloudTime = 0;
   F32 stormFogTarget = -1;
   F32 stormFogCurrent = 0;
   S32 stormFogState = 0;
   F32 stormFogTime = 0;
   S32 stormFogVolumeIndex = -1;
   U32 stormFogStartTime = 0;
   bool stormFogActive = false;
   bool cloudsShown = true;
   S32 realFogOn = 0;
   F32 realFogOther = 0;
   F32 realFogEnd = 0;
   F32 realFogSpeed = 0;
   bool mInScene = false;
};
