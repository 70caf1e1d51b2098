// The planar shadow shader: a shape drawn a second time, flattened onto a
// plane from a light's position, darkens what the frame buffer holds.
//
// The shape code fills plane, light position, darkness and stencil bit,
// pushes the shadow matrix and the shader (ShaderManager::pushShader),
// draws, then pops both. The stencil bit makes every covered pixel darken
// once, however many triangles cover it.
#pragma once

#include "math/mMatrix.h"
#include "math/mPlane.h"
#include "math/mPoint.h"
#include "sceneGraph/shader.h"

class PlanarShadowShader : public Shader
{
public:
   PlanarShadowShader() = default;

   Shader* clone() const override { return new PlanarShadowShader(*this); }
   const char* getName() const override { return "PlanarShadowShader"; }
   U32 getTypeId() const override;
   U32 getPassCount() const override { return 1; }
   void activate() override;
   void apply(S32) override {}
   void deactivate() override;
   void setParameter(U32, const ShaderParamValue&) override {}
   bool getParameter(ShaderParamValue&, U32) const override { return false; }

   void setLightPosition(const Point3F& position) { mLightPosition = position; }
   void setPlane(const PlaneF& plane) { mPlane = plane; }
   /// The fraction of the colour behind the shadow that is removed (0 to 1).
   void setDarkness(F32 darkness) { mDarkness = darkness; }
   /// Index of the stencil bit marking shadowed pixels (taken modulo 32).
   void setStencilBit(S32 bit) { mStencilBit = bit; }

   /// The matrix mapping every point onto the plane along its line from the light.
   Matrix4F getShadowMatrix() const;
   /// Pushes the model-view stack and multiplies it by the shadow matrix.
   void pushShadowMatrix() const;
   void popShadowMatrix() const;

   /// The vendor check: on a GL whose vendor begins with "ATI" the offset units become -700.
   static void initFamily();
   static void setPolygonOffset(F32 factor, F32 units);
   static F32 getPolygonOffsetFactor();
   static F32 getPolygonOffsetUnits();

private:
   Point3F mLightPosition{0, 0, 100};
   PlaneF mPlane{0, 0, 1, 0};
   F32 mDarkness = 0.5f;
   S32 mStencilBit = 0;
};
