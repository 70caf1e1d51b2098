// Test objects of the decal and shadow tests, benchmarks and display tests:
// a receiving ground quad, a shadow-casting scene object on a shape
// instance, and lighting hooks that hand out a chosen list of lights.
#pragma once

#include <vector>

#include "core/dynamicArray.h"
#include "math/color.h"
#include "sceneGraph/lightManager.h"
#include "sim/sceneObject.h"

class TSShape;
class TSShapeInstance;

namespace shadowTest
{
/// A square of TerrainObjectType on the ghost side, facing up at its
/// height: it gives its quad to poly lists and draws it in its colour.
class ReceiverQuad : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 TerrainObjectType = 0x4;

   ReceiverQuad();
   /// The square [-halfSize, halfSize]^2 around centre (its height included).
   void place(const Point3F& centre, F32 halfSize);
   bool onAdd() override;
   void onRemove() override;
   bool buildPolyList(AbstractPolyList* list, const Box3F& box, const SphereF& sphere) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   ColorF color{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
   F32 halfSize = 1;
   U32 polyListCalls = 0;

   DECLARE_CONOBJECT(ReceiverQuad);
};

/// A registered ghost quad in the client scene and the root group (the simulation's shutdown deletes it).
ReceiverQuad* makeReceiver(const Point3F& centre, F32 halfSize);

/// A ghost scene object standing at position with the instance's shape
/// box, in the client scene (zone 0) but drawing nothing.
class ShadowCaster : public SceneObject
{
   typedef SceneObject Parent;

public:
   explicit ShadowCaster(TSShapeInstance* instance = nullptr);
   bool onAdd() override;
   void onRemove() override;
   void setTypeMask(U32 mask) { mTypeMask = mask; }
   TSShapeInstance* instance = nullptr;
   DECLARE_CONOBJECT(ShadowCaster);
};
/// A registered caster in the client scene and the root group.
ShadowCaster* makeCaster(TSShapeInstance* instance, const Point3F& position, const Point3F& scale = {1, 1, 1});

/// The lights every shape gets from the lighting hooks while a scope lives,
/// the sun it answers and a fixed attenuation; the hooks are emptied after.
class ScopedShadowLights
{
public:
   ScopedShadowLights();
   ~ScopedShadowLights();
   ScopedShadowLights(const ScopedShadowLights&) = delete;
   ScopedShadowLights& operator=(const ScopedShadowLights&) = delete;

   /// A shadow-casting light of type with the colour, at position (or along direction).
   LightInfo& add(S32 type, const ColorF& color, const Point3F& position = {}, const Point3F& direction = {0, 0, -1});

   std::vector<LightInfo> lights;
   LightInfo sun;
   bool hasSun = true;
   F32 attenuation = 1.0f;
};

/// The pillar's shape (2 x 2 x 2, standing on its origin) read from memory,
/// with no smallest visible size; the caller owns it.
TSShape* makePillarShape();
/// A 640 x 480 viewport (viewport scale 1) and a projection of 320 pixels
/// per unit at distance 1, camera at the origin looking along +y.
void setTestProjection();
} // namespace shadowTest
