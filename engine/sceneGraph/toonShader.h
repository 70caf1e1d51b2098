// The toon shader that shape materials carry, and the global colour adjustment.
//
// Concepts:
// - ToonShader owns a FixedFunctionToonShader (always) and, when the
//   per-fragment shader was available when it was made, an
//   ARBPerFragmentToonShader. Drawing goes to the per-fragment one while the
//   shading-mode hint is 1 and the family is up, else to the fixed-function
//   one; every setting goes to both, so the mode can change at any time.
// - The toon family (initFamily / terminateFamily) starts and stops both
//   implementations' class-wide GL objects; only the fixed-function one can
//   make it fail.
// - Colour adjustment: intensity, saturation and hue each ramp to a target,
//   hold and return to their resting value, advanced once per frame by
//   updateColorAdjustment, which rebuilds the colour matrix every per-fragment
//   pixel passes through (colorMatrixSerial counts the rebuilds).
// - The toon polygon offset places the per-fragment outline lines.
#pragma once

#include "math/mMatrix.h"
#include "sceneGraph/shader.h"

class FixedFunctionToonShader;
class ARBPerFragmentToonShader;

class ToonShader : public Shader
{
public:
   ToonShader();
   ~ToonShader() override;
   /// Copies of the other's implementations (the per-fragment one only when it has one).
   ToonShader(const ToonShader& other);
   ToonShader& operator=(const ToonShader&) = delete;

   Shader* clone() const override;
   const char* getName() const override { return "ToonShader"; }
   U32 getTypeId() const override;
   U32 getPassCount() const override;
   void activate() override;
   void apply(S32 pass) override;
   void deactivate() override;
   void setParameter(U32 nameHash, const ShaderParamValue& value) override;
   bool getParameter(ShaderParamValue& value, U32 nameHash) const override;

   /// The implementation drawing now.
   Shader* getActive() const;
   FixedFunctionToonShader* getFixedFunction() const { return mFixedFunction; }
   ARBPerFragmentToonShader* getPerFragment() const { return mPerFragment; }

   // ---- the family ----------------------------------------------------------------
   /// Starts both implementations; false when the fixed-function one fails.
   static bool initFamily();
   static void terminateFamily();

   // ---- colour adjustment -------------------------------------------------------------
   struct Adjustment
   {
      F32 normal;
      F32 target;
      F32 current;
      F32 rampTime;
      F32 rampRate;
      F32 holdTime;
      F32 returnTime;
      F32 returnRate;
   };
   enum AdjustedValue : U32
   {
      Intensity = 0,
      Saturation = 1,
      Hue = 2, ///< degrees
      AdjustedValueCount = 3,
   };
   /// Ramps to target over rampTime, holds for holdTime, returns over returnTime (seconds; 0 skips a phase).
   static void startAdjustment(AdjustedValue which, F32 target, F32 rampTime, F32 holdTime, F32 returnTime);
   /// normal, target and current become value; times and rates 0.
   static void setNormal(AdjustedValue which, F32 value);
   static const Adjustment& getAdjustment(AdjustedValue which);
   /// Advances each value by one phase step of dt seconds, then rebuilds the colour matrix.
   static void updateColorAdjustment(F32 dt);
   /// The resting state: intensity and saturation 1, hue 0, identity matrix.
   static void resetColorAdjustment();
   static const Matrix4F& getColorMatrix();
   static U32 getColorMatrixSerial();
   /// The matrix of intensity, saturation and hue (degrees).
   static Matrix4F buildColorMatrix(F32 intensity, F32 saturation, F32 hue);

   static void setPolygonOffset(F32 factor, F32 units);
   static F32 getPolygonOffsetFactor();
   static F32 getPolygonOffsetUnits();

private:
   FixedFunctionToonShader* mFixedFunction = nullptr;
   ARBPerFragmentToonShader* mPerFragment = nullptr;
};
