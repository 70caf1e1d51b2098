// The lighting add-on's lighting models: stateless calculators that turn one
// LightInfo into the numbers a renderer needs.
//
// Concepts:
// - A light names its model by display name ("SG - Original Advanced
//   (Glimmerset)"); no name, or one matching no model, means the default
//   "Original Stock" (index 0). findLightingModel does the lookup.
// - Use: findLightingModel, bindLight, the questions, unbindLight. One
//   light is bound at a time, so two users must not interleave.
// - The GL base derives the fixed-function attenuation factors; each model
//   sets its own in bindLight (the ModelKind table). Vector and ambient
//   lights are "non-local": they reach everything at attenuation 0.5.
// - Lightmap lighting: the diffuse and ambient a light adds to one surface
//   point (Advanced falls off by squared distance over its radius).
//
// Rules: main thread only. The models live for the whole run.
#pragma once

#include "core/dynamicArray.h"
#include "math/color.h"
#include "math/mBox.h"
#include "math/mPoint.h"
#include "platform/types.h"

class LightInfo;

class sgLightingModel
{
public:
   static constexpr U32 NameLength = 64;

   explicit sgLightingModel(const char* displayName);
   virtual ~sgLightingModel() = default;
   sgLightingModel(const sgLightingModel&) = delete;
   sgLightingModel& operator=(const sgLightingModel&) = delete;

   virtual void bindLight(LightInfo* light);
   /// Programs GL light glLight (GL_LIGHT0 + i) from the bound light.
   virtual void setupGLLight(U32 glLight) {}
   virtual void prepareLightmapLighting() { lightmapReady = true; }
   virtual void computeLightmapLighting(const Point3F& point, Point3F& normal, ColorF& outDiffuse, ColorF& outAmbient,
                                        Point3F& outLightVector)
   {
   }
   void unbindLight();
   virtual F32 getAttenuation(const LightInfo* light, const Point3F& point) { return 0; }
   virtual bool canReachBox(const Box3F& box) = 0;
   /// Where the light falls to 1/10 (toTenth) or 1/255 of its strength.
   virtual F32 getReachRadius(bool toTenth, bool useAttenuation) = 0;
   /// (constant, linear, quadratic).
   virtual Point3F getAttenuationFactors() = 0;

   const char* getName() const { return name; }
   const LightInfo* getLight() const { return light; }
   bool isInUse() const { return inUse; }

protected:
   bool inUse = false;
   bool lightmapReady = false;
   LightInfo* light = nullptr;
   char name[NameLength] = {};
};

class sgLightingModelGLBase : public sgLightingModel
{
public:
   using sgLightingModel::sgLightingModel;

   void bindLight(LightInfo* light) override;
   void setupGLLight(U32 glLight) override;
   void prepareLightmapLighting() override;
   void computeLightmapLighting(const Point3F& point, Point3F& normal, ColorF& outDiffuse, ColorF& outAmbient,
                                Point3F& outLightVector) override;
   F32 getAttenuation(const LightInfo* light, const Point3F& point) override;
   bool canReachBox(const Box3F& box) override;
   F32 getReachRadius(bool toTenth, bool useAttenuation) override;
   Point3F getAttenuationFactors() override { return {constantAttenuation, linearAttenuation, quadraticAttenuation}; }

   /// The programmed diffuse colour (non-local lights lose their ambient share in setupGLLight).
   const ColorF& getColor() const { return color; }

protected:
   /// Vector and ambient lights.
   bool isNonLocal() const;
   /// The light position clamped into box: the nearest box point.
   Point3F nearestBoxPoint(const Box3F& box) const;

   F32 constantAttenuation = 0;
   F32 linearAttenuation = 0;
   F32 quadraticAttenuation = 0;
   F32 spotCutoffCos = 0;
   F32 spotFadeRange = 0;
   F32 spotFadeStart = 0;
   ColorF color;
   ColorF ambient;
   Point4F glPosition;
   Point4F glDirection;
};

/// The six models, in registry (index) order; their factors (r = radius):
/// constant, linear x (1/r), quadratic x (1/r^2).
struct LightingModelKind
{
   const char* displayName;
   F32 constant;
   F32 linearPerRadius;
   F32 quadraticPerRadiusSquared;
};
extern const LightingModelKind lightingModelKinds[6];

/// A model whose factors come from its row of lightingModelKinds.
class sgLightingModelTabled : public sgLightingModelGLBase
{
public:
   explicit sgLightingModelTabled(U32 kind);
   void bindLight(LightInfo* light) override;

private:
   U32 mKind;
};

class sgLightingModelStock : public sgLightingModelTabled
{
public:
   sgLightingModelStock() : sgLightingModelTabled(0) {}
};

class sgLightingModelAdvanced : public sgLightingModelTabled
{
public:
   sgLightingModelAdvanced() : sgLightingModelTabled(1) {}
   void prepareLightmapLighting() override;
   void computeLightmapLighting(const Point3F& point, Point3F& normal, ColorF& outDiffuse, ColorF& outAmbient,
                                Point3F& outLightVector) override;
   bool canReachBox(const Box3F& box) override;
   F32 getReachRadius(bool toTenth, bool useAttenuation) override;

private:
   F32 radiusSquared = 0;
};

class sgLightingModelInverseSquare : public sgLightingModelTabled
{
public:
   sgLightingModelInverseSquare() : sgLightingModelTabled(2) {}
};

class sgLightingModelInverseSquareFastFalloff : public sgLightingModelTabled
{
public:
   sgLightingModelInverseSquareFastFalloff() : sgLightingModelTabled(3) {}
};

class sgLightingModelNearLinear : public sgLightingModelTabled
{
public:
   sgLightingModelNearLinear() : sgLightingModelTabled(4) {}
};

class sgLightingModelNearLinearFastFalloff : public sgLightingModelTabled
{
public:
   sgLightingModelNearLinearFastFalloff() : sgLightingModelTabled(5) {}
};

/// Every model in creation order; index 0 is the default.
DynamicArray<sgLightingModel*>& lightingModels();
/// The model whose name is exactly name (case-sensitive); "Original Stock" otherwise.
sgLightingModel& findLightingModel(const char* name);
/// The model's display name for a row of lightingModelKinds ("SG - %s (Glimmerset)").
const char* lightingModelName(U32 kind);
U32 sgLightingModelCount();
/// "" for an index not below the count.
const char* sgLightingModelName(U32 index);
