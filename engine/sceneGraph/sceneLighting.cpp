/*
 * Chooses the lights that matter most to one object and loads them into OpenGL's fixed light
 * slots. registerGlobalLights refills the scene's light list from the light set; for each object
 * drawn, setupDynamicLights clears the old state, builds an environment light, adds the object's
 * light group, scores the candidates and sets up the winners. selectLightsForObject and
 * selectLightsForSphere instead score by reach and leave the result in selectedLights without
 * enabling any GL light. The zone restriction and the environment light are shared by both scene
 * graphs' lighting, so one selection must be finished with before the next begins.
 */
#include "sceneGraph/sceneLighting.h"
#include <algorithm>
#include <cmath>
#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/glDispatch.h"
#include "math/mathTypes.h"
#include "net/netConnection.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sgLightingModel.h"
#include "sim/sceneObject.h"
#include "sim/simBase.h"

// Turns a resolved ghost into its light, or null when it has none to give; while this hook is
// null, addLightGroup adds nothing.
LightInfo* (*SceneLighting::groupLight)(NetObject* ghost) = nullptr;
LightInfo SceneLighting::defaultLight;
LightInfo SceneLighting::environmentLight;

namespace
{
// Values of intensity times brightness below this score 0; one just at it scores 4 at weight 1
// (0.0039215 * 1024 = 4.02).
constexpr F32 MinScoreValue = 0.0039215f;
// Slack for the spot plane test: a corner up to 0.005 behind the plane still counts as in front.
constexpr F32 SpotBehind = -0.005f;

// The zone restriction, shared by every scene lighting (one set-up at a time).
bool gZoneRestrictionActive = false;
// Any negative number means no zone; scoreLight tests for below 0.
S32 gObjectZone = -1;
S32 gObjectSecondZone = -1;

// The relight filter: registered for the editors' relighting, read by nothing else.
bool gFilterRelight = false;
bool gFilterRelightVisible = true;
bool gFilterRelightByDistance = true;
F32 gFilterRelightByDistanceRadius = 60;
Point3F gFilterRelightByDistancePosition;

// The lighting statistics (nothing here counts them; the report prints zeros).
S32 gStatCounts[9] = {};
F32 gStatTimes[2] = {};

ColorF scaled(const ColorF& c, F32 s) { return {c.red * s, c.green * s, c.blue * s, c.alpha * s}; }

/// The model of light, bound for the scope.
struct BoundModel
{
   // Binding and unbinding are tied to the scope, so the model is released on every way out of it.
   explicit BoundModel(LightInfo* light) : model(findLightingModel(light->lightingModelName)) { model.bindLight(light); }
   ~BoundModel() { model.unbindLight(); }
   sgLightingModel& model;
};

// For qsort: the arguments point at array elements that are themselves pointers, hence the double
// indirection. Scores 10 and 3 give -1, which puts 10 first.
int byScoreDescending(const void* a, const void* b)
{
   const S32 sa = (*static_cast<LightInfo* const*>(a))->score;
   const S32 sb = (*static_cast<LightInfo* const*>(b))->score;
   return sa < sb ? 1 : (sa > sb ? -1 : 0);
}
} // namespace

SceneLighting::SceneLighting() { registerRelightFilterVariables(); }

void SceneLighting::registerRelightFilterVariables()
{
   Con::addVariable("SceneLighting::sgFilterRelight", TypeBool, &gFilterRelight);
   Con::addVariable("SceneLighting::sgFilterRelightVisible", TypeBool, &gFilterRelightVisible);
   Con::addVariable("SceneLighting::sgFilterRelightByDistance", TypeBool, &gFilterRelightByDistance);
   Con::addVariable("SceneLighting::sgFilterRelightByDistanceRadius", TypeF32, &gFilterRelightByDistanceRadius);
   Con::addVariable("SceneLighting::sgFilterRelightByDistancePosition", TypePoint3F, &gFilterRelightByDistancePosition);
}

// Clearing comes before the set is looked up, so without a light set the lists end up empty and
// getSunLight falls back to defaultLight. The graph test is needed because the set is shared by
// both sides' objects.
void SceneLighting::registerGlobalLights(SceneGraph* graph, LightManager* manager, bool lightingScene)
{
   sunLight = nullptr;
   globalLights.clear();
   objectLights.clear();
   SimSet* set = Sim::getLightSet();
   if (!set)
      return;
   for (SimObject* member : *set)
      if (SceneObject* object = dynamic_cast<SceneObject*>(member))
         if (object->getSceneGraph() == graph)
         {
            object->registerLights(manager, lightingScene);
            object->addDynamicLights(&globalLights, lightingScene);
         }
}

LightInfo* SceneLighting::getSunLight() const { return sunLight ? sunLight : &defaultLight; }

// Clears the per-object selection and turns GL lighting off. It also drops the zone restriction,
// so callers set that again afterwards.
void SceneLighting::resetState()
{
   gZoneRestrictionActive = false;
   gObjectZone = gObjectSecondZone = NoZone;
   objectLights.clear();
   selectedLights.clear();
   const GLfloat black[4] = {0, 0, 0, 0};
   const GLfloat white[4] = {1, 1, 1, 1};
   GL::Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
   GL::Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
   for (S32 i = 7; i >= 0; i--)
      GL::Disable(GL_LIGHT0 + U32(i));
   GL::Disable(GL_LIGHTING);
}

// Adds one light standing for the sun and ambient light at the object. The first matching flag
// decides: default lighting, custom ambient, sunlight, then light map colour. If none matches, the
// light stays black, scores 0 and is dropped by the selection.
void SceneLighting::buildEnvironmentLight(SceneObject* object, bool outdoors)
{
   const LightInfo* sun = getSunLight();
   ColorF lc;
   if (!object->getFadedAmbientColor(lc))
      return;
   // One static light is rewritten for each object, so a pointer to it in objectLights or
   // selectedLights describes the latest object only. The assignment below also wipes its old
   // score and flags.
   LightInfo& env = environmentLight;
   env = LightInfo();
   env.type = 3;
   env.direction = {0, 0, -1};
   env.color = env.ambient = {0, 0, 0, 1};
   env.castsShadows = sun->castsShadows;
   if (object->mUseDefaultLighting)
   {
      if (outdoors)
      {
         env.type = 2;
         env.direction = sun->direction;
      }
      // Half goes into the colour and half into the ambient, so a surface facing the light gets
      // the whole: 0.8 becomes 0.4 + 0.4.
      env.color = env.ambient = scaled(lc, 0.5f);
   }
   else if (object->mUseCustomAmbientLighting && !object->mCustomAmbientSelfIllumination)
      env.color = env.ambient = scaled(object->mCustomAmbientLighting, 0.5f);
   else if (object->mReceiveSunLight)
   {
      env.type = 2;
      // Indoors the direction stays straight down, as set above.
      if (outdoors)
         env.direction = sun->direction;
      env.color = object->mReceiveLMLighting ? scaled(lc, 0.8f) : sun->color;
      env.ambient = sun->ambient;
   }
   else if (object->mReceiveLMLighting)
      env.color = env.ambient = scaled(lc, 0.5f);
   // Placed far back against the direction: (0, 0, -1) gives a position of (0, 0, 10000).
   env.position = env.direction * -10000.0f;
   objectLights.push_back(&env);
}

void SceneLighting::addLightGroup(SceneObject* object)
{
   NetConnection* connection = NetConnection::getServerConnection();
   if (!connection || !groupLight)
      return;
   for (S32 index : object->getLightGroupGhosts())
   {
      // Must come before the cast below, which would turn -1 into 4294967295.
      if (index < 0)
         continue;
      LightInfo* light = groupLight(connection->resolveGhost(U32(index)));
      if (!light)
         continue;
      // Raises the light's weight to 6 in scoreLight; chooseLights takes the mark off again once
      // the selection is made.
      light->inLightGroup = true;
      objectLights.push_back(light);
   }
}

// Holds the first two zones of the object's reference list for scoreLight; an object in no zone
// gets NoZone for both.
void SceneLighting::setZonesFrom(SceneObject* object)
{
   gZoneRestrictionActive = true;
   const SceneZoneRef* first = object->mZoneRefHead;
   gObjectZone = first ? first->zone : NoZone;
   gObjectSecondZone = first && first->nextInObj ? first->nextInObj->zone : NoZone;
}

// The returned array is reused, so its contents last only until the next selection or reset.
const DynamicArray<LightInfo*>& SceneLighting::chooseLights(SceneObject* object)
{
   objectLights.clear();
   selectedLights.clear();
   bool outdoors = false;
   // Lying in zone 0 at all makes the object outdoors; an object with no zones counts as indoors.
   for (const SceneZoneRef* ref = object->mZoneRefHead; ref; ref = ref->nextInObj)
      outdoors = outdoors || ref->zone == 0;
   buildEnvironmentLight(object, outdoors);
   addLightGroup(object);
   setZonesFrom(object);
   selectLights(object->getWorldBox(), MaxDynamicLights, false);
   // A light is in a group only for the object it was gathered for: later
   // objects outside the group must not weigh it 6.
   for (LightInfo* light : objectLights)
      light->inLightGroup = false;
   return selectedLights;
}

void SceneLighting::setupDynamicLights(SceneObject* object)
{
   resetState();
   chooseLights(object);
   setupGLLights();
}

// Sorting by address brings duplicates together so that one pass can drop them: B, A, B becomes B,
// B, A and then B, A. The output must not be objectLights, since it is cleared before that list is
// read.
void SceneLighting::gatherLights(DynamicArray<LightInfo*>& out) const
{
   out.clear();
   for (LightInfo* light : globalLights.items())
      out.push_back(light);
   for (LightInfo* light : objectLights)
      out.push_back(light);
   std::sort(out.begin(), out.end(), [](const LightInfo* a, const LightInfo* b) { return a > b; });
   U32 kept = 0;
   for (U32 i = 0; i < out.size(); i++)
      if (kept == 0 || out[kept - 1] != out[i])
         out[kept++] = out[i];
   out.setSize(kept);
}

void SceneLighting::selectLights(const Box3F& box, S32 maxLights, bool radiusMode)
{
   gatherLights(selectedLights);
   const Point3F centre = (box.min + box.max) * 0.5f;
   // The radius is half the box's diagonal: a box from (0, 0, 0) to (2, 2, 2) gives 1.73 around
   // (1, 1, 1).
   const SphereF sphere{centre, (box.max - centre).len()};
   for (LightInfo* light : selectedLights)
      scoreLight(light, box, sphere, radiusMode);
   if (selectedLights.size() > 1)
      std::qsort(selectedLights.address(), selectedLights.size(), sizeof(LightInfo*), byScoreDescending);
   // The scores are in descending order, so the first one below 1 ends the selection. A maxLights
   // of zero or less keeps nothing.
   U32 kept = 0;
   const U32 limit = maxLights > 0 ? U32(maxLights) : 0;
   while (kept < selectedLights.size() && kept < limit && selectedLights[kept]->score >= 1)
      kept++;
   selectedLights.setSize(kept);
}

// Writes a score from 0 upwards into the light itself, so it holds only for the box last weighed.
// The early returns leave the 0 set first, which excludes the light.
void SceneLighting::scoreLight(LightInfo* light, const Box3F& box, const SphereF& sphere, bool radiusMode) const
{
   light->score = 0;
   if (gZoneRestrictionActive && light->diffuseRestrictZone)
   {
      if (gObjectZone < 0)
         return;
      // A zone-restricted light passes if either of the object's two held zones belongs to it.
      if (!isInLightZone(*light, gObjectZone) && (gObjectSecondZone < 0 || !isInLightZone(*light, gObjectSecondZone)))
         return;
   }
   F32 intensity = 0, brightness = 0, weight = 1;
   if (radiusMode)
   {
      F32 reach = 0;
      {
         BoundModel bound(light);
         reach = bound.model.getReachRadius(true, false);
      }
      // Falls off linearly to 0 where the light's reach and the sphere just touch: reach 10,
      // radius 2 and distance 3 give 1 - 3/12 = 0.75, a score of 768. Colour plays no part in this
      // mode.
      const F32 d = reach + sphere.radius;
      intensity = d > 0 ? std::clamp(1.0f - (light->position - sphere.center).len() / d, 0.0f, 1.0f) : 0.0f;
      brightness = 1;
   }
   else
   {
      const S32 type = light->type;
      if (type == 1 || type == 5)
      {
         bool anyInFront = false;
         for (U32 corner = 0; corner < 8 && !anyInFront; corner++)
         {
            // The bits of corner pick max or min per axis: 5 is binary 101, so max x, min y, max
            // z.
            const Point3F p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                            corner & 4 ? box.max.z : box.min.z};
            anyInFront = light->spotPlane.distToPlane(p) > SpotBehind;
         }
         if (!anyInFront)
            return;
      }
      const ColorF& c = light->color;
      if (type == 2 || type == 3)
      {
         const ColorF& a = light->ambient;
         intensity = 1;
         // Colour and ambient count together, without distance. White colour with black ambient
         // gives 1.004, and at weight 6 a score of 6168.
         brightness = 0.346f * (a.red + c.red) + 0.588f * (a.green + c.green) + 0.07f * (a.blue + c.blue);
         weight = 6;
      }
      else
      {
         // An emitter-coloured light counts as a fixed 0.5, whatever its colour field holds.
         brightness = light->colorFromEmitter ? 0.5f : 0.3333f * (c.red + c.green + c.blue);
         BoundModel bound(light);
         intensity = bound.model.getAttenuation(light, sphere.center);
         weight = light->inLightGroup ? 6.0f : (type == 4 || type == 5 ? 4.0f : 1.0f);
      }
   }
   F32 value = intensity * brightness;
   // Written as a negated test so that a NaN also becomes 0.
   if (!(value >= MinScoreValue))
      value = 0;
   // Huge attenuations (a light at the point) saturate rather than overflow.
   light->score = S32(std::min(value * weight * 1024.0f, 2147483520.0f));
}

void SceneLighting::setupGLLights()
{
   // GL slots are filled in score order, the strongest light in GL_LIGHT0.
   const U32 count = std::min(selectedLights.size(), MaxGLLights);
   GL::Enable(GL_LIGHTING);
   // GL's own scene ambient is not black by default; zeroing it leaves ambient to the chosen
   // lights.
   const GLfloat black[4] = {0, 0, 0, 0};
   GL::LightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
   for (U32 i = 0; i < count; i++)
   {
      BoundModel bound(selectedLights[i]);
      GL::Enable(GL_LIGHT0 + i);
      bound.model.setupGLLight(GL_LIGHT0 + i);
   }
}

void SceneLighting::setZoneRestriction(bool enabled, SimObject* object)
{
   SceneObject* scene = enabled ? dynamic_cast<SceneObject*>(object) : nullptr;
   if (scene)
      setZonesFrom(scene);
   else
   {
      gZoneRestrictionActive = false;
      gObjectZone = gObjectSecondZone = NoZone;
   }
}

// resetState must run first because it clears the restriction set next. It also empties
// objectLights, so just the global lights compete here.
void SceneLighting::selectLightsForObject(SimObject* object, const Box3F& box, S32 maxLights)
{
   resetState();
   setZoneRestriction(true, object);
   selectLights(box, maxLights, true);
}

void SceneLighting::selectLightsForSphere(SimObject* object, const Point3F& centre, F32 radius, S32 maxLights)
{
   // Scoring uses the sphere round this box, so a radius of 2 is weighed as about 3.46.
   const Point3F reach{radius, radius, radius};
   selectLightsForObject(object, Box3F{centre - reach, centre + reach}, maxLights);
}

// Makes the active texture unit output texture times previous colour times 2, so a lighting value
// of 0.5 leaves the texture unchanged: 0.8 * 0.5 * 2 = 0.8. The doubling applies to RGB and not to
// alpha.
void SceneLighting::setupCombine()
{
   if (!gGLCapabilities.multitexture)
      return;
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_PREVIOUS);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PREVIOUS);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

void SceneLighting::resetCombine()
{
   if (!gGLCapabilities.multitexture)
      return;
   // The scale is part of the unit's state and would double later combine draws if left at 2.
   GL::TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 1);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

bool SceneLighting::hasThreeTextureUnits() { return gGLCapabilities.multitexture && gGLCapabilities.maxTextureUnits > 2; }

void SceneLighting::resetLightingStats()
{
   std::fill(std::begin(gStatCounts), std::end(gStatCounts), 0);
   std::fill(std::begin(gStatTimes), std::end(gStatTimes), 0.0f);
}

void SceneLighting::printLightingStats()
{
   Con::printf("%s", "");
   Con::printf("  Glimmerset lighting system stats:");
   Con::printf("    Interior Lexel Count:                %d", gStatCounts[0]);
   Con::printf("    Interior Lexel Time:                 %f", gStatTimes[0]);
   static const char* const interiorLabels[] = {
      "Interior Object Count:               ", "Interior Object Included Count:      ",
      "Interior Object Illumination Count:  ", "Interior Surface Included Count:     ",
      "Interior Surface Illumination Count: ", "Interior Surface Illuminated Count:  ",
      "Interior Occluder Count:             "};
   // The labels match counters 1 to 7; 0 and 8 are the interior and terrain lexel counts.
   for (U32 i = 0; i < 7; i++)
      Con::printf("    %s%d", interiorLabels[i], gStatCounts[1 + i]);
   Con::printf("    Terrain Lexel Count:                 %d", gStatCounts[8]);
   Con::printf("    Terrain Lexel Time:                  %f", gStatTimes[1]);
}
