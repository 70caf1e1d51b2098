/*
 * Advances the active view effects and folds them into one matrix. A CameraShake is started,
 * handed to the manager by addFX, then advanced by update until its time runs out, when the
 * manager deletes it. The effects must therefore come from new.
 */
#include "game/cameraFX.h"

#include <cmath>

#include "math/mMathFn.h"
#include "math/mRandom.h"

CameraFXManager gCameraFXManager;

namespace
{
constexpr F64 TwoPi = 6.283185307179586;
/// One unit of offset turns the view by 10 degrees (pi / 18).
constexpr F64 DegreesPerUnit = 0.17453292519943295;
} // namespace

void CameraFX::advance(F32 dt) { elapsed += dt; }

void CameraShake::start()
{
   elapsed = 0;
   phase.x = 0;
   phase.y = globalRandom.nextFloat();
   phase.z = globalRandom.nextFloat();
}

void CameraShake::advance(F32 dt)
{
   CameraFX::advance(dt);
   // A duration of 0 or less has run out at once (no division by it).
   const F32 s = duration > 0 ? std::min(elapsed / duration, 1.0f) : 1.0f;
   // With falloff 10, half way through the duration fade is 6 and the amplitude 1/36 of its start;
   // at the end it is 1/121.
   const F32 fade = 1.0f + falloff * s;
   const F32 k = 1.0f / (fade * fade);
   amplitude = startAmplitude * k;
   Point3F offset;
   // Frequency counts cycles per second: at frequency 1 and phase 0, the offset after 0.25 s is
   // the full amplitude.
   for (U32 axis = 0; axis < 3; axis++)
      offset[axis] = F32(std::sin((elapsed + phase[axis]) * frequency[axis] * TwoPi) * amplitude[axis]);
   const Point3F angles{F32(offset.x * DegreesPerUnit), F32(offset.y * DegreesPerUnit),
                        F32(offset.z * DegreesPerUnit)};
   MathRoutines::eulerToMatrix(angles, transform);
   transform.setPosition(offset);
}

void CameraFXManager::addFX(CameraFX* effect)
{
   if (effect)
      mEffects.push_back(effect);
}

void CameraFXManager::update(F32 dt)
{
   mTransform = Matrix4F();
   size_t kept = 0;
   for (size_t i = 0; i < mEffects.size(); i++)
   {
      CameraFX* effect = mEffects[i];
      effect->advance(dt);
      const Matrix4F combined = mTransform;
      MathRoutines::multiplyMatrices(combined, effect->transform, mTransform);
      // Survivors move down over the finished ones in their old order, which matters because
      // matrix products depend on order.
      if (effect->duration > effect->elapsed)
         mEffects[kept++] = effect;
      else
         delete effect;
   }
   mEffects.resize(kept);
}

void CameraFXManager::clear()
{
   for (CameraFX* effect : mEffects)
      delete effect;
   mEffects.clear();
}
