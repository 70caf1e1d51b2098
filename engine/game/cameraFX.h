// Camera effects: disturbances of the view that move no world object. An
// effect advances in real time and holds a transform; the one global
// CameraFXManager owns the active effects, advances them once per frame and
// combines their transforms into one matrix, which the 3D views multiply on
// the right of the control object's camera transform.
//
// Concepts:
// - CameraShake: a sine on each axis whose amplitude dies away over its
//   duration (k = 1 / (1 + falloff x s)^2, s the share of the duration run).
//   Its transform turns the view by 10 degrees per unit of offset and moves
//   it by the offset. Whoever makes a shake writes duration, frequency,
//   startAmplitude and falloff, then calls start.
// - The manager's update: identity, then for each effect in the order added
//   advance, multiply its transform on the right, and delete it once its
//   elapsed time reaches its duration (it still counts on that frame).
// - A duration of 0 or less counts as run out at once: the shake is at its
//   end amplitude and goes after its first update.
//
// Rules: main thread only. A steady update allocates nothing. The manager
// is emptied by cleanupCameraPaths and at program exit.
#pragma once

#include <vector>

#include "math/mMatrix.h"
#include "math/mPoint.h"

class CameraFX
{
public:
   virtual ~CameraFX() = default;
   /// The base only adds dt (seconds) to elapsed.
   virtual void advance(F32 dt);

   F32 elapsed = 0;
   F32 duration = 1.0f;
   Matrix4F transform;
};

class CameraShake : public CameraFX
{
public:
   /// elapsed 0, phase.x 0, phase.y and phase.z drawn from globalRandom.
   void start();
   void advance(F32 dt) override;

   Point3F frequency;
   Point3F startAmplitude;
   Point3F amplitude;
   Point3F phase;
   F32 falloff = 10.0f;
};

class CameraFXManager
{
public:
   CameraFXManager() = default;
   ~CameraFXManager() { clear(); }
   CameraFXManager(const CameraFXManager&) = delete;
   CameraFXManager& operator=(const CameraFXManager&) = delete;

   /// Takes ownership of a started effect.
   void addFX(CameraFX* effect);
   /// Once per rendered frame with its elapsed seconds.
   void update(F32 dt);
   /// The combined transform of the last update.
   const Matrix4F& getTransform() const { return mTransform; }
   /// Deletes every effect; the transform keeps its last value.
   void clear();
   U32 getEffectCount() const { return U32(mEffects.size()); }

private:
   std::vector<CameraFX*> mEffects;
   Matrix4F mTransform;
};

extern CameraFXManager gCameraFXManager;
