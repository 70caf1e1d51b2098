// The scripted dynamic lights: Light, a placed light that lives in the
// client scene graph's LightManager (sceneGraph/lightManager.h), and
// StormLight, a Light that stays dark and flashes like lightning.
// ParticleLight (game/lightParticle.h) is the third of the family.
//
// Concepts:
// - A Light is made on the server by script and ghosted to every client;
//   only the ghost hands its ManagedLight record to the manager, from onAdd
//   to onRemove. Nothing registers per frame.
// - The setter rule: every setter stores its field; on a server object it
//   then marks its dirty bit (the table of bits below), on a ghost it writes
//   the value into the record instead. unpackUpdate replays each received
//   group through the virtual setters, so a derived class that overrides a
//   setter also decides what arrives (StormLight's colour, ParticleLight's
//   type and colour).
// - The radius is the scale: scaling makes it uniform (|x| on every axis).
// - A StormLight's server counts down a random interval; when it fires it
//   prepares the next random brightness pattern (5 to 9 keys of 0.1 s) and
//   sends it to every ghost, which plays it on the light's colour and goes
//   dark again. A new ghost starts with the last pattern prepared.
// - toggleLightRender (every light) and "render" (one light) draw the
//   light's debug sphere and axes.
//
// Rules: main thread only. The tick driver (core/iTickable.h) advances
// every light each frame; nothing advances while the process lists are
// paused. The type and mask tables here are the ones every light-making
// field uses (the state props' light events too).
#pragma once

#include "console/consoleTypes.h"
#include "core/iTickable.h"
#include "math/mRandom.h"
#include "sceneGraph/lightManager.h"
#include "sim/sceneObject.h"

/// "type": Point, Vector, Ambient, Spot (values of LightType).
extern EnumTable gLightTypeTable;
/// "mask": which object categories a light reaches.
extern EnumTable gLightMaskTable;
/// The generator StormLights and ParticleLights draw from.
MRandomLCG& lightRandom();
/// toggleLightRender's switch: every Light draws its debug shape.
extern bool gRenderLights;

class Light : public SceneObject, public virtual ITickable
{
   typedef SceneObject Parent;

public:
   enum LightMasks : U32
   {
      MaskMask = 0x8,
      TransformMask = 0x10,
      ScaleRadiusMask = 0x20,
      TypeMask = 0x40,
      ColorMask = 0x80,
      SpotAngleMask = 0x100,
      ShadowMask = 0x200,
      SpotTextureMask = 0x400,
      RenderMask = 0x800,
      NextFreeMask = 0x1000,
   };
   /// The physics category that files a geom into the ignored space.
   static constexpr U32 IgnoredCategoryBit = 0x80000;
   static constexpr U32 DefaultMask = 0x7CFF;
   static constexpr F32 DefaultRadius = 20.0f;
   static constexpr F32 MaxSpotAngle = 90.0f;

   Light();
   ~Light() override;

   bool onAdd() override;
   void onRemove() override;
   /// The field's setter runs with its current value.
   void onStaticModified(const char* slotName) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// Ghost: the record's position and axes follow; server: TransformMask.
   void setTransform(const Matrix4F& matrix) override;
   /// Uniform |x|, which is the radius.
   void setScale(const Point3F& scale) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   /// The debug sphere of the radius and the three axes.
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   // ---- the setters (stored; server: dirty bit; ghost: the record) ----
   virtual void setType(S32 type);
   virtual void setMask(U32 mask);
   /// Each component clamped to [0, 1].
   virtual void setColor(const ColorF& color);
   /// min(|angle|, 90).
   virtual void setSpotAngle(F32 angle);
   virtual void setShadowCaster(bool caster);
   /// Ghost: a non-empty, loadable name rebinds the spot texture; "" keeps it.
   virtual void setSpotTexture(StringTableEntry name);
   virtual void setRender(bool render);

   // ---- ITickable (nothing in a plain Light) ----
   void interpolateTick(F32) override {}
   void processTick() override {}
   void advanceTime(F32) override {}

   /// The console lines of dumpMtx: the transform's columns, then its inverse's.
   void dumpMatrix() const;

   S32 getLightType() const { return mType; }
   U32 getMask() const { return U32(mMask); }
   const ColorF& getColor() const { return mColor; }
   F32 getSpotAngle() const { return mSpotAngle; }
   bool isShadowCaster() const { return mShadowCaster; }
   StringTableEntry getSpotTexture() const { return mSpotTexture; }
   bool isRendered() const { return mRender; }
   F32 getRadius() const { return mObjScale.x; }
   const ManagedLight& getLightRecord() const { return mLightRecord; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Light);

protected:
   ManagedLight mLightRecord;
   S32 mType = LightPoint;
   S32 mMask = S32(DefaultMask);
   ColorF mColor{1, 1, 1, 1};
   bool mShadowCaster = false;
   F32 mSpotAngle = 45.0f;
   StringTableEntry mSpotTexture;
   bool mRender = false;

private:
   /// Ghost: the record from the fields and the transform.
   void fillRecord();
};

class StormLight : public Light
{
   typedef Light Parent;

public:
   static constexpr U32 FlashMask = 0x1000;
   /// Room for keys 0 to 9; a flash uses 6 to 10 of them.
   static constexpr U32 MaxFlashKeys = 10;
   static constexpr F32 KeySeconds = 0.1f;

   StormLight();

   /// A server object counts down from its own interval.
   bool onAdd() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   /// A key count above 9 refuses the update.
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// A storm light is always a Vector light.
   void setType(S32) override {}
   /// Only the field (the flash tint); the record is the flash's.
   void setColor(const ColorF& color) override;
   /// Server: the countdown; ghost: the flash playback.
   void advanceTime(F32 seconds) override;

   /// The next countdown and brightness pattern, from the light generator.
   void prepareFlash();

   F32 getCountdown() const { return mNextFlashCountdown; }
   F32 getFlashDuration() const { return mFlashDuration; }
   F32 getFlashElapsed() const { return mFlashElapsed; }
   const U8* getFlashKeys() const { return mFlashKeys; }
   /// The keys of the prepared flash (its duration x 10, 5 to 9).
   U32 getLastKey() const;

   static void initPersistFields();
   DECLARE_CONOBJECT(StormLight);

   F32 interval = 10.0f;
   F32 intervalVariance = 5.0f;

private:
   F32 mNextFlashCountdown = 0;
   F32 mFlashDuration = 0;
   F32 mFlashElapsed = 0;
   U8 mFlashKeys[MaxFlashKeys] = {};
};
