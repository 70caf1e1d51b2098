// The light manager: which lights reach what is about to be drawn.
//
// Concepts:
// - ManagedLight: a light record owned by the object that emits the light
//   (light objects, mounted lights, preview lights); the object registers it
//   with the client scene graph's LightManager while it is in the scene. The
//   manager keeps pointers only and never frees a record.
// - Selection: before an object draws it asks for the lights of its world
//   sphere (setupLightsForSphere / setupLightsForObject) or for none
//   (clearLights). Every light gets a score (0 = does not reach); Ambient
//   lights add to the ambient colour instead of being selected, the others
//   become candidates, best first, at most MaxSelected selected. Vector
//   lights outrank every Point or Spot light, Ambient ones everything.
// - The mesh renderer narrows the selection per mesh (setupLightsForMesh);
//   the toon shaders read it (getLights) and installGLLights loads it into
//   the fixed-function GL lights.
// - lightSetSerial grows whenever the selection changes, and at the first
//   selection of every displayed frame (view-space data follows the camera).
//   Readers compare it with the value they last uploaded.
// - LightInfo: the lighting add-on's light record; its layout lives here so
//   that scene objects can name it, its meaning is the add-on's.
//
// Rules: main thread only. Selection allocates nothing once the candidate
// array has grown to the scene's light count.
#pragma once

#include "core/dynamicArray.h"
#include "dgl/textureManager.h"
#include "math/color.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "math/mSphere.h"
#include "platform/types.h"

class SceneObject;

enum LightType : S32
{
   LightPoint = 0,
   LightSpot = 1,
   LightVector = 2,
   LightAmbient = 3,
   LightTypeCount = 4,
};

/// The dump's name of a light type ("Point" ... "Ambient"); "Unknown" outside 0..3.
const char* getLightTypeName(S32 type);

struct ManagedLight
{
   S32 type = LightPoint;
   /// The light reaches an object only when mask & the object's bits != 0.
   U32 mask = 0xFFFFFFFFu;
   Point3F position;
   /// position in camera space; written by the manager while selecting.
   Point3F viewPosition;
   /// World axes; basis[1] is where Spot and Vector lights shine.
   Point3F basis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
   /// basis rotated into camera space; written by the manager.
   Point3F viewBasis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
   ColorF color{1, 1, 1, 1};
   /// Reach in world units; a negative radius reaches like 0.
   F32 radius = 20.0f;
   /// Half-angle of the spot cone in degrees.
   F32 spotAngle = 180.0f;
   TextureRef spotTexture;
   /// Camera space to the spot texture's [0, 1] cube; written for textured spots.
   Matrix4F spotTextureMatrix;
   bool shadowCaster = false;
};

class LightManager
{
public:
   static constexpr U32 MaxSelected = 128;
   /// The smallest radius handed to GL's quadratic attenuation (4 / r^2), so
   /// a light of radius 0 gives a large finite value.
   static constexpr F32 MinAttenuationRadius = 0.01f;

   struct Candidate
   {
      ManagedLight* light;
      F32 score;
   };

   LightManager() = default;
   LightManager(const LightManager&) = delete;
   LightManager& operator=(const LightManager&) = delete;

   /// Appends unless already registered.
   void addLight(ManagedLight* light);
   /// Removes the first entry equal to light, keeping the order; no effect when absent.
   void removeLight(ManagedLight* light);

   /// Selects the lights reaching a world sphere whose mask meets mask.
   void setupLightsForSphere(const SphereF& sphere, U32 mask);
   /// The object's world sphere and category bits.
   void setupLightsForObject(SceneObject* object);
   /// Selects nothing: no lights, ambient (0, 0, 0, 1).
   void clearLights();
   /// Narrows the selection to the candidates whose reach box, carried into
   /// object space, meets objectBox; at most min(maxLights, MaxSelected).
   void setupLightsForMesh(const Matrix4F& worldToObject, const Box3F& objectBox, U32 maxLights);
   /// Loads the selection into GL_LIGHT0...; nothing when it was loaded already.
   void installGLLights();

   void getLights(ColorF& ambient, ManagedLight* const*& lights, U32& count) const;
   U32 getLightCount() const { return mSelectedCount; }
   U32 getLightSetSerial() const { return mLightSetSerial; }
   const ColorF& getAmbient() const { return mAmbient; }
   /// No ambient colour (alpha aside) and nothing selected.
   bool hasNoLights() const;
   /// Copies up to max registered shadow casters in registration order; how many.
   U32 getShadowCasters(ManagedLight** out, U32 max) const;
   /// Prints every registered light to the console.
   void dump() const;

   /// The score of a light for a sphere under a mask (0 = does not reach).
   static F32 scoreLight(const ManagedLight& light, const SphereF& sphere, U32 mask);

   // What tests look at.
   const DynamicArray<ManagedLight*>& getRegisteredLights() const { return mLights; }
   const DynamicArray<Candidate>& getCandidates() const { return mCandidates; }
   U32 getGLEnabledCount() const { return mGLEnabledCount; }

private:
   void computeViewData(ManagedLight* light, const Matrix4F& camera) const;
   /// Stores light at slot; true when a different light was there.
   bool storeSelected(U32 slot, ManagedLight* light);
   void loadGLLight(U32 index, const ManagedLight& light) const;

   DynamicArray<ManagedLight*> mLights;
   DynamicArray<Candidate> mCandidates;
   ManagedLight* mSelected[MaxSelected] = {};
   ColorF mAmbient{0, 0, 0, 1};
   U32 mSelectedCount = 0;
   U32 mLightSetSerial = 0;
   U32 mFrameStamp = 0;
   U32 mGLSerial = 0;
   U32 mGLEnabledCount = 0;
};

/// The lighting add-on's light record (types 4 and 5 are its static point and spot).
class LightInfo
{
public:
   S32 type = 2;
   Point3F position;
   Point3F direction{0, 0, 1};
   ColorF color{0, 0, 0, 1};
   ColorF ambient{0, 0, 0, 1};
   F32 radius = 1.0f;
   S32 score = 0;
   /// Full cone angle in degrees.
   F32 spotAngle = 90.0f;
   bool inLightGroup = false;
   bool castsShadows = true;
   bool diffuseRestrictZone = false;
   bool ambientRestrictZone = false;
   S32 zone = -1;
   S32 secondZone = -1;
   F32 localAmbientAmount = 0;
   bool smoothSpotLight = false;
   bool doubleSidedAmbient = false;
   bool colorFromEmitter = false;
   const char* lightingModelName = nullptr;
   bool useNormals = true;
   Matrix4F transform;
   PlaneF spotPlane;
};

/// A frame's dynamic lights: the client scene render empties it and every
/// member of "LightSet" appends its lights (SceneObject::addDynamicLights);
/// the scene graph then hands them to its light manager for that frame.
/// The list holds pointers only, to records their objects own.
class LightInfoList
{
public:
   /// A null light is ignored.
   void push(LightInfo* light)
   {
      if (light)
         mLights.push_back(light);
   }
   void clear() { mLights.clear(); }
   U32 size() const { return mLights.size(); }
   LightInfo* operator[](U32 i) const { return mLights[i]; }
   const DynamicArray<LightInfo*>& items() const { return mLights; }

private:
   DynamicArray<LightInfo*> mLights;
};
