// The lighting add-on's light manager: each scene graph owns one; the
// client's lights the frame.
//
// Concepts:
// - registerGlobalLights: once per rendered frame every member of
//   "LightSet" in the graph appends its LightInfo records to globalLights
//   (SceneObject::addDynamicLights) and hands its toon lights to the light
//   manager (SceneObject::registerLights).
// - setupDynamicLights (per lit object, the particle emitters): an
//   environment light from the object's ambient colour and the sun, the
//   static lights of the object's light group (objectLights), and every
//   global light are scored with their lighting models
//   (sceneGraph/sgLightingModel.h); the best maxDynamicLights are kept in
//   selectedLights and the first eight programmed as GL lights 0 to 7.
//   resetState undoes it.
// - Zone restriction: a light with diffuseRestrictZone reaches only objects
//   sharing one of its two zones.
// - Scores: intensity x brightness x weight x 1024 (weights: 6 for vector
//   and ambient lights and light-group lights, 4 static, 1 dynamic).
//
// Rules: main thread only; one set-up at a time (the environment light and
// the zone restriction are shared). The lists keep their storage: a
// steady frame allocates nothing.
#pragma once

#include "core/dynamicArray.h"
#include "math/mBox.h"
#include "math/mSphere.h"
#include "sceneGraph/lightManager.h"

class NetObject;
class SceneGraph;
class SceneObject;
class SimObject;

class SceneLighting
{
public:
   static constexpr S32 MaxDynamicLights = 10;
   static constexpr U32 MaxGLLights = 8;
   /// The zone restriction's values when off.
   static constexpr S32 NoZone = -2;

   SceneLighting();

   /// Clears the sun and both light lists, then has every "LightSet" member
   /// of graph register its lights (toon lights into manager).
   void registerGlobalLights(SceneGraph* graph, LightManager* manager, bool lightingScene);
   /// Appends a light to the global list; a null light is ignored.
   void registerLight(LightInfo* light) { globalLights.push(light); }
   void setSunLight(LightInfo* sun) { sunLight = sun; }
   /// The sun, or the default light record.
   LightInfo* getSunLight() const;

   /// Chooses and programs the GL lights for object (GL lighting left on).
   void setupDynamicLights(SceneObject* object);
   /// setupDynamicLights without GL: the lights chosen for object, best first.
   const DynamicArray<LightInfo*>& chooseLights(SceneObject* object);
   /// Zone restriction off, lists emptied, GL materials to defaults, lights 7..0 and lighting off.
   void resetState();
   /// globalLights then objectLights into out, by address (descending), duplicates removed.
   void gatherLights(DynamicArray<LightInfo*>& out) const;
   /// Scores the gathered lights for box; keeps the best (score >= 1), at most maxLights.
   void selectLights(const Box3F& box, S32 maxLights, bool radiusMode);
   /// Writes light's score for the box and its bounding sphere.
   void scoreLight(LightInfo* light, const Box3F& box, const SphereF& sphere, bool radiusMode) const;
   /// GL lighting on with a black model ambient; the first eight selected lights programmed.
   void setupGLLights();

   // ---- unwired extras ----
   void selectLightsForObject(SimObject* object, const Box3F& box, S32 maxLights);
   void selectLightsForSphere(SimObject* object, const Point3F& centre, F32 radius, S32 maxLights);
   void setZoneRestriction(bool enabled, SimObject* object);

   const LightInfoList& getGlobalLights() const { return globalLights; }
   const DynamicArray<LightInfo*>& getObjectLights() const { return objectLights; }
   const DynamicArray<LightInfo*>& getSelectedLights() const { return selectedLights; }

   /// The active texture unit combines texture x previous at an RGB scale of 2 (with multitexture).
   static void setupCombine();
   /// RGB scale 1 and texture environment replace (with multitexture).
   static void resetCombine();
   /// The "SceneLighting::sgFilterRelight..." console variables.
   static void registerRelightFilterVariables();
   static bool isInLightZone(const LightInfo& light, S32 zone) { return light.zone == zone || light.secondZone == zone; }
   static bool canReachZone(const LightInfo& light, S32 zone) { return !light.diffuseRestrictZone || isInLightZone(light, zone); }
   static bool hasThreeTextureUnits();
   static void resetLightingStats();
   static void printLightingStats();

   /// The static light record of a light-group ghost to light with (an
   /// enabled, switched-on static light object), or null; the game fills it.
   static LightInfo* (*groupLight)(NetObject* ghost);
   /// The record with the light record's defaults.
   static LightInfo defaultLight;
   /// The environment light of the last setupDynamicLights.
   static LightInfo environmentLight;

private:
   void setZonesFrom(SceneObject* object);
   void buildEnvironmentLight(SceneObject* object, bool outdoors);
   void addLightGroup(SceneObject* object);

   LightInfo* sunLight = nullptr;
   LightInfoList globalLights;
   DynamicArray<LightInfo*> objectLights;
   DynamicArray<LightInfo*> selectedLights;
};
