// Animated lights with lens flares: fxLightData, the description of one
// kind (colour, brightness, radius, the flare, five key-letter channels),
// and fxLight, the placed object that hands one point light to the client
// scene graph's LightManager and draws its flare (or, in the editor, an
// icon).
//
// Concepts:
// - A ghost joins "LightSet"; each frame the scene graph calls its
//   registerLights, which animates it (animateLight: the colour,
//   brightness, radius, offset and rotation channels of game/lightKeys.h
//   on the real clock) and registers its light while "Enable" and "LightOn"
//   are on.
// - The flare: a camera-facing quad at the light, sized by the distance
//   (near and far sizes) and faded in and out over "FadeTime" by a ray from
//   the control camera (testLightOcclusion).
// - Every update restarts the animation (reset), which also repairs the
//   block in place: the far distance, the near distance below it, the
//   blend mode.
// - The lighting add-on's light objects derive from fxLight and use its
//   members, the attachment hooks (attachedToObject,
//   updateAttachedPosition) and updateObjectBox.
//
// Rules: main thread only. Names from the server are loaded only as plain
// data paths (Effects::isLoadableName).
#pragma once

#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "game/lightKeys.h"
#include "math/mRect.h"
#include "sceneGraph/lightManager.h"

class fxLightData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   fxLightData();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// A received block naming a flare outside the game's data is refused.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(fxLightData);

   bool lightOn = true;
   F32 radius = 10;
   F32 brightness = 1;
   ColorF colour{1, 1, 1, 1};
   bool flareOn = false;
   bool flareTP = true;
   StringTableEntry flareBitmap;
   ColorF flareColour{1, 1, 1, 1};
   bool constantSizeOn = false;
   F32 constantSize = 1;
   F32 nearSize = 3;
   F32 farSize = 0.5f;
   F32 nearDistance = 10;
   F32 farDistance = 30;
   F32 fadeTime = 0.1f;
   S32 blendMode = 0;
   bool animColour = false;
   bool animBrightness = false;
   bool animRadius = false;
   bool animOffsets = false;
   bool animRotation = false;
   bool linkFlare = true;
   bool linkFlareSize = false;
   ColorF minColour{0, 0, 0, 1};
   ColorF maxColour{1, 1, 1, 1};
   F32 minBrightness = 0;
   F32 maxBrightness = 1;
   F32 minRadius = 0.1f;
   F32 maxRadius = 20;
   Point3F startOffset{-5, 0, 0};
   Point3F endOffset{5, 0, 0};
   F32 minRotation = 0;
   F32 maxRotation = 359;
   bool singleColourKeys = true;
   StringTableEntry redKeys;
   StringTableEntry greenKeys;
   StringTableEntry blueKeys;
   StringTableEntry brightnessKeys;
   StringTableEntry radiusKeys;
   StringTableEntry offsetKeys;
   StringTableEntry rotationKeys;
   F32 colourTime = 5;
   F32 brightnessTime = 5;
   F32 radiusTime = 5;
   F32 offsetTime = 5;
   F32 rotationTime = 5;
   bool lerpColour = true;
   bool lerpBrightness = true;
   bool lerpRadius = true;
   bool lerpOffset = true;
   bool lerpRotation = true;

private:
   bool mRefusedName = false;
};

/// The blend factors of "BlendMode" 0, 1 and 2; false (and (source alpha,
/// one)) for any other.
bool flareBlendFactors(S32 mode, U32* source, U32* destination);
/// A camera-facing quad of half-size s in the x-z plane, turned by
/// rotation degrees about y when that is not 0 (the current model-view).
void drawFlareQuad(F32 s, F32 rotation);
/// Pushes both matrices: the state's projection, and a model-view at
/// position (in transform's place) that faces the viewer; the viewport to
/// give endFlare.
RectI beginFlare(SceneState* state, const Matrix4F& transform, const Point3F& position);
/// Texturing, blending and depth back to their defaults; both matrices popped.
void endFlare(const RectI& viewport);
/// Loads a flare texture from a name (none: released); a name outside the
/// game's data is reported and loads nothing.
void loadFlareTexture(TextureRef& texture, const char* name, const char* className);
/// Whether the control camera of the connection to the server sees point:
/// false without a viewer (a camera, player or vehicle) or, out of first
/// person, without flareTP. For the ray self's box shrinks to a unit cube
/// and, in first person, the viewer's and ignore's collision is off.
bool flareLineOfSight(SceneObject* self, const Point3F& point, SceneObject* ignore, bool flareTP, U32 occluders);
/// The luminance the flare size follows under "LinkFlareSize".
F32 flareLuminance(const ColorF& color);

class fxLight : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 FxLightMask = 0x1;
   static constexpr const char* IconName = "common/lighting/fxlighticon.png";
   /// Control objects a flare is tested from: cameras, players, vehicles.
   static constexpr U32 ViewerTypes = 0x15000;
   /// What hides a flare.
   static constexpr U32 OccluderTypes = 0x0100480D;

   fxLight();
   ~fxLight() override;

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   /// Refuses anything but an fxLightData; resets and loads its flare.
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void registerLights(LightManager* manager, bool lightingScene) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override { renderSceneImage(state); }

   /// The box spans the offset and half a unit around it.
   virtual void updateObjectBox();
   /// Derived lights that follow an object set mPosition here.
   virtual void updateAttachedPosition() {}

   void setEnable(bool enable);
   /// Restarts the animation and repairs the block.
   void reset();
   /// Writes the block's "FlareBitmap" (shared); a ghost reloads its flare.
   void setFlareBitmap(const char* name);
   /// One animation step on the real clock.
   void animateLight();
   /// Whether the control camera sees point (ignore's collision off meanwhile).
   bool testLightOcclusion(const Point3F& point, SceneObject* ignore);
   /// The flare or the icon.
   void renderSceneImage(SceneState* state);
   /// The flare's half-size at distance from the camera (before the fade).
   F32 flareSizeAt(F32 distance) const;

   fxLightData* getLightData() const { return mLightData; }
   const ColorF& getCurrentColour() const { return mColour; }
   F32 getCurrentBrightness() const { return mBrightness; }
   F32 getCurrentRadius() const { return mRadius; }
   const Point3F& getCurrentPosition() const { return mPosition; }
   const Point3F& getOffset() const { return mOffset; }
   F32 getRotation() const { return mRotation; }
   F32 getFlareFade() const { return mFlareFade; }
   bool isEnabled() const { return enable; }
   const ManagedLight& getLight() const { return mLight; }
   TextureObject* getFlareTexture() const { return mFlareTexture.getObject(); }

   /// The clock animation and fading read (tests replace it).
   static U32 (*realClock)();

   static void initPersistFields();
   DECLARE_CONOBJECT(fxLight);

   bool enable = true;
   F32 iconSize = 1;

protected:
   enum Channels : U32
   {
      ColourChannel,
      BrightnessChannel,
      RadiusChannel,
      OffsetChannel,
      RotationChannel,
      ChannelCount
   };
   /// One channel's value between min and max, or false for empty keys.
   bool channelValue(U32 channel, const char* keys, F32 period, bool lerp, F32 min, F32 max, F32 dt, F32* out);
   void removeLight();

   fxLightData* mLightData = nullptr;
   TextureRef mIconTexture;
   TextureRef mFlareTexture;
   ManagedLight mLight;
   LightManager* mLightManager = nullptr;
   ColorF mColour{1, 1, 1, 1};
   F32 mBrightness = 1;
   F32 mRadius = 10;
   Point3F mPosition;
   Point3F mOffset;
   F32 mRotation = 0;
   LightKeys::Channel mChannels[ChannelCount];
   U32 mLastAnimateTime = 0;
   U32 mLastRenderTime = 0;
   F32 mFlareFade = 0;
   bool mInLightSet = false;
   bool attachedToObject = false;
   S32 mountPoint = 0;
   Matrix4F mountTransform;
};
