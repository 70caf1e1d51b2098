// fxSunLight: the sun of a mission, drawn as two camera-facing flares far
// away in the direction of an azimuth and an elevation: the "remote" flare
// (the disc, depth-tested against the scene) and the "local" one (the lens
// flare, over everything, faded by a line-of-sight test).
//
// Concepts:
// - No data block: every setting is a field, set by script through the
//   console setters (one table drives them: sunSetters in fxSunLight.cpp),
//   and the whole state travels as one group (dirty bit 1).
// - Colour, brightness, rotation, size, azimuth and elevation each follow
//   key letters over a period (game/lightKeys.h); the ghost animates only
//   while the remote flare is drawn, on the virtual clock.
// - Placing: an elevation past the zenith or the nadir turns the azimuth
//   half way round (placeAngles); the sun sits at the visible distance from
//   the control camera.
// - "LockToRealSun": the sun follows the scene's first Vector light.
//
// Rules: main thread only. Flare names from the server are loaded only as
// plain data paths.
#pragma once

#include "dgl/textureManager.h"
#include "game/lightKeys.h"
#include "sim/sceneObject.h"

class fxSunLight : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 SunMask = 0x1;
   /// The light's occluders and items.
   static constexpr U32 OccluderTypes = 0x0100C80D;
   static constexpr const char* DefaultFlare = "common/lighting/corona";

   enum Channels : U32
   {
      ColourChannel,
      BrightnessChannel,
      RotationChannel,
      SizeChannel,
      AzimuthChannel,
      ElevationChannel,
      ChannelCount
   };

   fxSunLight();
   ~fxSunLight() override;

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   /// Sort kind 5 draws the local flare, any other the remote one.
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   /// The channels' rates and times, the clock, the blend mode repaired.
   void reset();
   /// Stores both names; a ghost reloads both textures.
   void setFlareBitmaps(const char* local, const char* remote);
   /// One animation step of dt seconds; places the sun.
   void animateSun(F32 dt);
   bool testSunOcclusion(const Point3F& point);
   /// The server marks the whole state to send.
   void markChanged();

   /// An elevation past 90 (or below -90) turns the azimuth by 180; then
   /// azimuth within [0, 359], elevation within [-360, 360] (degrees).
   static void placeAngles(F32& azimuth, F32& elevation);
   /// The unit direction of the placed angles (degrees).
   static Point3F sunDirection(F32 azimuth, F32 elevation);

   const Point3F& getSunPosition() const { return mSunPosition; }
   const ColorF& getCurrentColour() const { return mColour; }
   F32 getCurrentSize() const { return mSize; }
   F32 getCurrentAzimuth() const { return mAzimuth; }
   F32 getCurrentElevation() const { return mElevation; }
   F32 getCurrentRotation() const { return mRotation; }
   F32 getFlareFade() const { return mFlareFade; }

   static void initPersistFields();
   static void consoleInit();
   DECLARE_CONOBJECT(fxSunLight);

   bool enable = true;
   StringTableEntry localFlareBitmap;
   StringTableEntry remoteFlareBitmap;
   F32 sunAzimuth = 0;
   F32 sunElevation = 30;
   bool lockToRealSun = true;
   bool flareTP = true;
   ColorF colour{1, 1, 1, 1};
   F32 brightness = 1;
   F32 flareSize = 1;
   F32 fadeTime = 0.1f;
   S32 blendMode = 0;
   bool anim[ChannelCount] = {};
   bool lerp[ChannelCount] = {true, true, true, true, true, true};
   bool linkFlareSize = false;
   bool singleColourKeys = true;
   ColorF minColour{0, 0, 0, 1};
   ColorF maxColour{1, 1, 1, 1};
   /// Minimum and maximum of brightness, rotation, size, azimuth, elevation.
   F32 minValue[ChannelCount - 1] = {0, 0, 0.5f, 0, -30};
   F32 maxValue[ChannelCount - 1] = {1, 359, 1, 359, 210};
   /// Red, green, blue, brightness, rotation, size, azimuth, elevation.
   StringTableEntry keys[8];
   F32 period[ChannelCount] = {5, 5, 5, 5, 5, 5};

private:
   /// The channel's key value between its extents; false for empty keys.
   bool channelValue(U32 channel, U32 keyIndex, F32 dt, F32* out);
   void followRealSun();

   TextureRef mLocalTexture;
   TextureRef mRemoteTexture;
   Point3F mSunPosition;
   ColorF mColour{1, 1, 1, 1};
   F32 mBrightness = 1;
   F32 mRotation = 0;
   F32 mSize = 1;
   F32 mAzimuth = 0;
   F32 mElevation = 30;
   LightKeys::Channel mChannels[ChannelCount];
   U32 mLastAnimateTime = 0;
   F32 mLastStep = 0;
   F32 mFlareFade = 0;
};
