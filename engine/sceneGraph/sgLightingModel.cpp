/*
 * Turns one bound light into GL light settings, reach tests and lightmap contributions. Six models
 * built from a table register themselves in a shared list during startup, and callers pick one by
 * name. bindLight copies the light's colours and directions and sets the attenuation factors that
 * the GL setup and the reach questions then use, so it has to come first. Lightmap work also needs
 * prepareLightmapLighting after the bind, which fills the spot cone values and, for the Advanced
 * model, the squared radius.
 */
#include "sceneGraph/sgLightingModel.h"
#include <algorithm>
#include <cmath>
#include "console/console.h"
#include "dgl/glDispatch.h"
#include "platform/platform.h"
#include "sceneGraph/lightManager.h"

namespace
{
constexpr F32 OneOver255 = 0.0039215f;
constexpr F32 LightmapCutoff = 0.00392f;
constexpr F32 NonLocalReach = 1000000.0f;

F32 clamp01(F32 v) { return std::clamp(v, 0.0f, 1.0f); }
ColorF scaled(const ColorF& c, F32 s) { return {c.red * s, c.green * s, c.blue * s, c.alpha * s}; }
bool isSpot(S32 type) { return type == 1 || type == 5; }
void normalizeSafe(Point3F& v)
{
   const F32 length = v.len();
   if (length != 0)
      v = v * (1.0f / length);
}
/// The spot fade factor of cosine h, smoothed on request.
F32 spotFade(F32 h, F32 start, F32 range, bool smooth)
{
   // h is a cosine, so it grows toward the cone's axis: with start 0.5 and range 0.5, h = 0.75
   // gives d = 0.5. A zero range, as from a spot angle of 0, becomes a hard step instead of a
   // division by zero.
   F32 d = range != 0 ? clamp01((h - start) / range) : (h >= start ? 1.0f : 0.0f);
   // Below d = 1/1.2 the ramp becomes 1.2 * d * d, so 0.5 turns into 0.3; above that d is
   // unchanged, and the two parts meet without a jump.
   if (smooth)
      d *= std::min(1.2f * d, 1.0f);
   return d;
}
} // namespace

const LightingModelKind lightingModelKinds[6] = {
   {"Original Stock", 0, 0, 1},
   {"Original Advanced", 0, 6, 0},
   {"Inverse Square", 1, 0, 1},
   {"Inverse Square Fast Falloff", 1, 0, 10},
   {"Near Linear", 1, 1, 0},
   {"Near Linear Fast Falloff", 1, 10, 0},
};

DynamicArray<sgLightingModel*>& lightingModels()
{
   // Built on the first call, so global models can register from their constructors during static
   // initialisation.
   static DynamicArray<sgLightingModel*> models;
   return models;
}

// ---- the base ----------------------------------------------------------------------------------------------

sgLightingModel::sgLightingModel(const char* displayName)
{
   // The list keeps a plain pointer that nothing here removes, so a model must live as long as the
   // list is used.
   lightingModels().push_back(this);
   dSprintf(name, sizeof(name), "SG - %s (Glimmerset)", displayName);
}

void sgLightingModel::bindLight(LightInfo* bound)
{
   inUse = true;
   lightmapReady = false;
   light = bound;
}

void sgLightingModel::unbindLight()
{
   inUse = false;
   lightmapReady = false;
   light = nullptr;
}

// ---- the GL base -------------------------------------------------------------------------------------------

bool sgLightingModelGLBase::isNonLocal() const { return light->type == 2 || light->type == 3; }

Point3F sgLightingModelGLBase::nearestBoxPoint(const Box3F& box) const
{
   const Point3F& p = light->position;
   return {std::clamp(p.x, box.min.x, box.max.x), std::clamp(p.y, box.min.y, box.max.y),
           std::clamp(p.z, box.min.z, box.max.z)};
}

void sgLightingModelGLBase::bindLight(LightInfo* bound)
{
   sgLightingModel::bindLight(bound);
   constantAttenuation = linearAttenuation = quadraticAttenuation = 0;
   // Copied because setupGLLight scales color in place and must not alter the light itself.
   color = {bound->color.red, bound->color.green, bound->color.blue, 1};
   ambient = {bound->ambient.red, bound->ambient.green, bound->ambient.blue, 1};
   glPosition = {bound->position.x, bound->position.y, bound->position.z, 1};
   // With w = 0 GL treats this as a direction toward the source. For spots the flip gives the beam
   // direction, since light->direction there points back from the lit surface to the light.
   glDirection = {-bound->direction.x, -bound->direction.y, -bound->direction.z, 0};
}

// GL transforms positions and spot directions by the modelview matrix current at the call, so load
// it first. Call once per bind: a non-local light scales color here, and a second call would scale
// it again.
void sgLightingModelGLBase::setupGLLight(U32 glLight)
{
   const GLfloat black[4] = {0, 0, 0, 0};
   if (isNonLocal())
   {
      // Dims the diffuse by the mean ambient: (0.3, 0.3, 0.3) gives s = 0.7.
      const F32 s = clamp01(1.0f - (ambient.red + ambient.green + ambient.blue) * 0.33333334f);
      color.red *= s;
      color.green *= s;
      color.blue *= s;
      const GLfloat position[4] = {glDirection.x, glDirection.y, glDirection.z, glDirection.w};
      const GLfloat diffuse[4] = {color.red, color.green, color.blue, color.alpha};
      const GLfloat ambientColor[4] = {ambient.red, ambient.green, ambient.blue, ambient.alpha};
      GL::Lightfv(glLight, GL_POSITION, position);
      GL::Lightfv(glLight, GL_DIFFUSE, diffuse);
      GL::Lightfv(glLight, GL_AMBIENT, ambientColor);
      GL::Lightfv(glLight, GL_SPECULAR, black);
      GL::Lightf(glLight, GL_SPOT_CUTOFF, 180);
      // GL applies no attenuation to a light whose position has w = 0, so these factors do not
      // change its brightness.
      GL::Lightf(glLight, GL_CONSTANT_ATTENUATION, 0);
      GL::Lightf(glLight, GL_QUADRATIC_ATTENUATION, 0);
      GL::Lightf(glLight, GL_LINEAR_ATTENUATION, 1);
      return;
   }
   const GLfloat position[4] = {glPosition.x, glPosition.y, glPosition.z, glPosition.w};
   const GLfloat diffuse[4] = {color.red, color.green, color.blue, color.alpha};
   GL::Lightfv(glLight, GL_POSITION, position);
   const bool spot = isSpot(light->type);
   if (spot)
   {
      const GLfloat direction[3] = {glDirection.x, glDirection.y, glDirection.z};
      GL::Lightfv(glLight, GL_SPOT_DIRECTION, direction);
   }
   GL::Lightfv(glLight, GL_DIFFUSE, diffuse);
   GL::Lightfv(glLight, GL_AMBIENT, black);
   GL::Lightfv(glLight, GL_SPECULAR, black);
   // GL wants the angle from axis to edge, so a spotAngle of 90 becomes 45; 180 means no cone.
   GL::Lightf(glLight, GL_SPOT_CUTOFF, spot ? light->spotAngle * 0.5f : 180.0f);
   GL::Lightf(glLight, GL_CONSTANT_ATTENUATION, constantAttenuation);
   GL::Lightf(glLight, GL_QUADRATIC_ATTENUATION, quadraticAttenuation);
   GL::Lightf(glLight, GL_LINEAR_ATTENUATION, linearAttenuation);
}

// Type and position come from target, but the factors are those of the last bindLight.
F32 sgLightingModelGLBase::getAttenuation(const LightInfo* target, const Point3F& point)
{
   if (target->type == 2 || target->type == 3)
      return 0.5f;
   const F32 d2 = (target->position - point).lenSquared();
   const F32 d = linearAttenuation > 0 ? std::sqrt(d2) : 0.0f;
   const F32 w = constantAttenuation + linearAttenuation * d + quadraticAttenuation * d2;
   // The floor caps the result at about 1000000 where w is 0, as at the light's own position in a
   // model without a constant term.
   const F32 result = 1.0f / std::max(w, 0.000001f);
   return result > 0 ? result : 0.0f;
}

// Solves w = 10 (or about 255) for the distance. A table row has a linear or a quadratic term, not
// both, so handling one term is exact. With radius 10, Near Linear gives (10 - 1) / 0.1 = 90 and
// Inverse Square gives sqrt(9 / 0.01) = 30.
F32 sgLightingModelGLBase::getReachRadius(bool toTenth, bool)
{
   if (isNonLocal())
      return NonLocalReach;
   const F32 b = (toTenth ? 10.0f : 255.00447f) - constantAttenuation;
   if (b <= 0)
      return 0;
   if (linearAttenuation > 0)
      return b / linearAttenuation;
   if (quadraticAttenuation > 0)
      return std::sqrt(b / quadraticAttenuation);
   return constantAttenuation > 0 ? NonLocalReach : 0.0f;
}

bool sgLightingModelGLBase::canReachBox(const Box3F& box)
{
   if (isNonLocal())
      return true;
   const F32 d2 = (nearestBoxPoint(box) - light->position).lenSquared();
   // With the light inside the box d2 is 0 and w stays 1, so the bare colour is tested and a zero
   // constant term cannot cause a division by zero.
   F32 w = 1;
   if (d2 > 0)
   {
      w = quadraticAttenuation * d2 + constantAttenuation;
      if (linearAttenuation > 0)
         w += linearAttenuation * std::sqrt(d2);
      if (w <= 0)
         return false;
   }
   const ColorF& c = light->color;
   return c.red / w >= OneOver255 || c.green / w >= OneOver255 || c.blue / w >= OneOver255;
}

void sgLightingModelGLBase::prepareLightmapLighting()
{
   lightmapReady = true;
   // spotAngle is the full cone in degrees. The fade runs from 0 at the edge to 1 on the axis: 120
   // degrees gives c = 0.5 and a range of 0.5.
   const F32 c = std::cos(light->spotAngle * 0.5f * F32(M_PI) / 180.0f);
   spotCutoffCos = spotFadeStart = c;
   spotFadeRange = 1.0f - c;
}

// The early returns leave outDiffuse and outAmbient untouched, so the caller must initialise them.
// Results are assigned, not added, and normal may be normalised in place.
void sgLightingModelGLBase::computeLightmapLighting(const Point3F& point, Point3F& normal, ColorF& outDiffuse,
                                                    ColorF& outAmbient, Point3F& outLightVector)
{
   const LightInfo& l = *light;
   const bool vector = l.type == 2;
   Point3F L = vector ? -l.direction : l.position - point;
   outLightVector = L;
   F32 nDotL = mDot(normal, L);
   // A surface facing away can still take ambient light. Vector lights skip the amount test
   // because their ambient comes from l.ambient, not from localAmbientAmount.
   if (nDotL <= 0 && !(l.doubleSidedAmbient && (l.localAmbientAmount >= LightmapCutoff || vector)))
      return;
   F32 a = 1, s = 1;
   if (!vector)
   {
      const F32 length = L.len();
      F32 sum = constantAttenuation + quadraticAttenuation * length * length;
      if (linearAttenuation > 0)
         sum += linearAttenuation * length;
      a = sum > 0 ? 1.0f / sum : 0.0f;
      // Also ends the case sum = 0, where a was set to 0.
      if (a <= LightmapCutoff)
         return;
      normalizeSafe(L);
      outLightVector = L;
      if (l.type == 5)
      {
         s = mDot(L, l.direction);
         if (spotCutoffCos > s)
            return;
         s = spotFade(s, spotFadeStart, spotFadeRange, l.smoothSpotLight);
      }
   }
   if (nDotL > 0 && l.useNormals)
   {
      normalizeSafe(normal);
      nDotL = mDot(normal, outLightVector);
   }
   // Without useNormals this product is not normalised, and k then serves just as a test for
   // facing the light.
   const F32 k = clamp01(nDotL);
   const F32 intensity = a * s;
   // Stock with radius 10 at distance 20 has a = 1/4; with k = 0.5 and a local ambient amount of
   // 0.2 the factor is 0.8 * 0.25 * 0.5 = 0.1.
   if (k > 0)
      outDiffuse = scaled(l.color, clamp01((1.0f - l.localAmbientAmount) * (l.useNormals ? intensity * k : intensity)));
   if (k > 0 || l.doubleSidedAmbient)
      outAmbient = vector ? l.ambient : scaled(l.color, clamp01(intensity * l.localAmbientAmount));
}

// ---- the tabled models -------------------------------------------------------------------------------------

sgLightingModelTabled::sgLightingModelTabled(U32 kind) : sgLightingModelGLBase(lightingModelKinds[kind].displayName), mKind(kind) {}

void sgLightingModelTabled::bindLight(LightInfo* bound)
{
   sgLightingModelGLBase::bindLight(bound);
   const LightingModelKind& kind = lightingModelKinds[mKind];
   const F32 r = bound->radius;
   constantAttenuation = kind.constant;
   // A zero radius drops the distance terms instead of dividing by zero.
   linearAttenuation = r > 0 ? kind.linearPerRadius / r : 0.0f;
   quadraticAttenuation = r > 0 ? kind.quadraticPerRadiusSquared / (r * r) : 0.0f;
}

void sgLightingModelAdvanced::prepareLightmapLighting()
{
   sgLightingModelGLBase::prepareLightmapLighting();
   radiusSquared = light->radius * light->radius;
}

// Tests the radius alone, ignoring colour and attenuation factors; a box that just touches the
// sphere is out of reach.
bool sgLightingModelAdvanced::canReachBox(const Box3F& box)
{
   if (isNonLocal())
      return true;
   return light->radius * light->radius > (nearestBoxPoint(box) - light->position).lenSquared();
}

F32 sgLightingModelAdvanced::getReachRadius(bool toTenth, bool useAttenuation)
{
   if (!useAttenuation)
      return light->radius;
   return sgLightingModelGLBase::getReachRadius(toTenth, useAttenuation);
}

// Needs prepareLightmapLighting after each bind, because radiusSquared otherwise keeps its former
// value. Points out of range or outside the cone leave both colours untouched.
void sgLightingModelAdvanced::computeLightmapLighting(const Point3F& point, Point3F& normal, ColorF& outDiffuse,
                                                      ColorF& outAmbient, Point3F& outLightVector)
{
   const LightInfo& l = *light;
   const bool vector = l.type == 2;
   Point3F L = vector ? -l.direction : l.position - point;
   const F32 distanceSquared = L.lenSquared();
   if (!vector)
   {
      if (radiusSquared <= distanceSquared)
         return;
      normalizeSafe(L);
   }
   outLightVector = L;
   F32 h = 0;
   if (l.type == 5)
   {
      h = mDot(L, l.direction);
      if (spotCutoffCos > h)
         return;
   }
   normalizeSafe(normal);
   const F32 u = mDot(normal, L);
   F32 k = clamp01(l.useNormals ? u : 1.0f);
   F32 attenuation = 1;
   if (!vector)
   {
      // Falls from 1 at the light to 0 at the radius: radius 10 and distance 5 give 1 - 25/100 =
      // 0.75. The range test above guarantees a divisor greater than zero.
      attenuation = std::max(1.0f - distanceSquared / radiusSquared, 0.0f);
      if (l.type == 5)
         attenuation *= spotFade(h, spotFadeStart, spotFadeRange, l.smoothSpotLight);
      k *= attenuation;
   }
   outDiffuse = scaled(l.color, clamp01(k * (1.0f - l.localAmbientAmount)));
   if (u > 0 || l.doubleSidedAmbient)
      outAmbient = scaled(l.color, clamp01(attenuation * l.localAmbientAmount));
}

// ---- the registry ------------------------------------------------------------------------------------------

namespace
{
// Created in index order before the program's main entry.
sgLightingModelStock gStock;
sgLightingModelAdvanced gAdvanced;
sgLightingModelInverseSquare gInverseSquare;
sgLightingModelInverseSquareFastFalloff gInverseSquareFast;
sgLightingModelNearLinear gNearLinear;
sgLightingModelNearLinearFastFalloff gNearLinearFast;
} // namespace

sgLightingModel& findLightingModel(const char* name)
{
   DynamicArray<sgLightingModel*>& models = lightingModels();
   // The comparison is against the full formatted name, so a bare table name such as "Near Linear"
   // falls through to the default.
   if (name && name[0])
      for (sgLightingModel* model : models)
         if (dStrcmp(model->getName(), name) == 0)
            return *model;
   return gStock;
}

// Relies on list position matching table row, which holds while the globals above stay in table
// order and register first.
const char* lightingModelName(U32 kind) { return kind < 6 ? lightingModels()[kind]->getName() : ""; }

U32 sgLightingModelCount() { return lightingModels().size(); }

const char* sgLightingModelName(U32 index) { return index < lightingModels().size() ? lightingModels()[index]->getName() : ""; }

ConsoleFunction(sgLightingModelCount, S32, 1, 1, "") { return S32(sgLightingModelCount()); }

// A negative argument wraps to a huge U32, fails the index test and yields "".
ConsoleFunction(sgLightingModelName, const char*, 2, 2, "") { return sgLightingModelName(U32(dAtoi(argv[1]))); }
