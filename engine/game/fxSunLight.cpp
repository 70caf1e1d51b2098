/*
 * Draws a sun as two textured flares, placed along an azimuth and elevation from the control
 * camera, and keeps its settings the same on server and clients. Script setters and the inspector
 * write named fields and mark the object changed; packUpdate then sends the whole state and
 * unpackUpdate applies it on the ghost. Each frame prepRenderImage queues two images of the
 * object, and renderObject draws the remote flare for one and the local flare for the other. The
 * remote pass also advances the animation, so the local pass relies on the position, colour and
 * time step it left behind.
 */
#include "game/fxSunLight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/effectSupport.h"
#include "game/fxLight.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "platform/platform.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

IMPLEMENT_CO_NETOBJECT_V1(fxSunLight);

namespace
{
// Gives the object a box 200000 units across, so that view culling does not drop the flares merely
// because the camera is far from where the object was placed.
constexpr F32 ObjectBoxHalf = 100000.0f;
/// Just inside the far plane.
constexpr F32 DistanceShare = 0.999f;

// The order is shared by the keys array, KeyFieldNames and the update stream, and KeyCount has to
// equal the length of keys. The constructor also relies on azimuth and elevation being the last
// two.
enum KeyIndex : U32
{
   RedKeys,
   GreenKeys,
   BlueKeys,
   BrightnessKeys,
   RotationKeys,
   SizeKeys,
   AzimuthKeys,
   ElevationKeys,
   KeyCount
};

const char* const KeyFieldNames[KeyCount] = {"RedKeys",      "GreenKeys", "BlueKeys",    "BrightnessKeys",
                                             "RotationKeys", "SizeKeys",  "AzimuthKeys", "ElevationKeys"};
/// Channel names as the Anim, Lerp and Time fields spell them.
const char* const ChannelNames[fxSunLight::ChannelCount] = {"Colour", "Brightness", "Rotation",
                                                            "Size",   "Azimuth",    "Elevation"};

// Takes a whole byte, unlike the single bits of readFlag, and treats any nonzero value as true. It
// pairs with writeByteFlag; using a bit flag on one side only would shift everything read after
// it.
bool readByteFlag(BitStream* stream)
{
   U8 value = 0;
   stream->read(&value);
   return value != 0;
}

void writeByteFlag(BitStream* stream, bool value) { stream->write(U8(value ? 1 : 0)); }

/// How a setter takes its arguments.
enum SetterKind : U8
{
   /// One argument, into the field as the field's type reads it.
   PlainSetter,
   /// Red, green, blue: the field becomes "r g b 1".
   ColourSetter,
   /// Seconds: a value not above 0 is ignored.
   PeriodSetter,
};

struct SunSetter
{
   const char* method;
   // Has to match a name registered in initPersistFields, because the setter reaches the field by
   // name. The Anim, Lerp and Time names are put together there from ChannelNames, so renaming a
   // channel means changing this table as well.
   const char* field;
   SetterKind kind;
};

/// Every console setter but setFlareBitmaps and reset.
const SunSetter SunSetters[] = {
   {"setEnable", "Enable", PlainSetter},
   {"setSunAzimuth", "SunAzimuth", PlainSetter},
   {"setSunElevation", "SunElevation", PlainSetter},
   {"setFlareTP", "FlareTP", PlainSetter},
   {"setFlareColour", "Colour", ColourSetter},
   {"setFlareBrightness", "Brightness", PlainSetter},
   {"setFlareSize", "FlareSize", PlainSetter},
   {"setFadeTime", "FadeTime", PlainSetter},
   {"setBlendMode", "BlendMode", PlainSetter},
   {"setUseColour", "AnimColour", PlainSetter},
   {"setUseBrightness", "AnimBrightness", PlainSetter},
   {"setUseRotation", "AnimRotation", PlainSetter},
   {"setUseSize", "AnimSize", PlainSetter},
   {"setUseAzimuth", "AnimAzimuth", PlainSetter},
   {"setUseElevation", "AnimElevation", PlainSetter},
   {"setLerpColour", "LerpColour", PlainSetter},
   {"setLerpBrightness", "LerpBrightness", PlainSetter},
   {"setLerpRotation", "LerpRotation", PlainSetter},
   {"setLerpSize", "LerpSize", PlainSetter},
   {"setLerpAzimuth", "LerpAzimuth", PlainSetter},
   {"setLerpElevation", "LerpElevation", PlainSetter},
   {"setLinkFlareSize", "LinkFlareSize", PlainSetter},
   {"setSingleColourKeys", "SingleColourKeys", PlainSetter},
   {"setMinColour", "MinColour", ColourSetter},
   {"setMaxColour", "MaxColour", ColourSetter},
   {"setMinBrightness", "MinBrightness", PlainSetter},
   {"setMaxBrightness", "MaxBrightness", PlainSetter},
   {"setMinRotation", "MinRotation", PlainSetter},
   {"setMaxRotation", "MaxRotation", PlainSetter},
   {"setMinSize", "MinSize", PlainSetter},
   {"setMaxSize", "MaxSize", PlainSetter},
   {"setMinAzimuth", "MinAzimuth", PlainSetter},
   {"setMaxAzimuth", "MaxAzimuth", PlainSetter},
   {"setMinElevation", "MinElevation", PlainSetter},
   {"setMaxElevation", "MaxElevation", PlainSetter},
   {"setRedKeys", "RedKeys", PlainSetter},
   {"setGreenKeys", "GreenKeys", PlainSetter},
   {"setBlueKeys", "BlueKeys", PlainSetter},
   {"setBrightnessKeys", "BrightnessKeys", PlainSetter},
   {"setRotationKeys", "RotationKeys", PlainSetter},
   {"setSizeKeys", "SizeKeys", PlainSetter},
   {"setAzimuthKeys", "AzimuthKeys", PlainSetter},
   {"setElevationKeys", "ElevationKeys", PlainSetter},
   {"setColourTime", "ColourTime", PeriodSetter},
   {"setBrightnessTime", "BrightnessTime", PeriodSetter},
   {"setRotationTime", "RotationTime", PeriodSetter},
   {"setSizeTime", "SizeTime", PeriodSetter},
   {"setAzimuthTime", "AzimuthTime", PeriodSetter},
   {"setElevationTime", "ElevationTime", PeriodSetter},
};

// A linear search that ignores case, so a script may spell the method with any capitals. Returns
// null for a name that is not in the table.
const SunSetter* findSetter(const char* method)
{
   for (const SunSetter& setter : SunSetters)
      if (!dStrcasecmp(setter.method, method))
         return &setter;
   return nullptr;
}

/// The one callback of the table's methods: argv[0] names the method.
void runSunSetter(SimObject* object, S32 argc, const char** argv)
{
   // A null result here, from an object of another class or a missing table entry, ends the call
   // with no field touched.
   fxSunLight* sun = dynamic_cast<fxSunLight*>(object);
   const SunSetter* setter = findSetter(argv[0]);
   if (!sun || !setter)
      return;
   const StringTableEntry field = StringTable::insert(setter->field);
   if (setter->kind == ColourSetter)
   {
      char text[96];
      // The script's arguments start at argv[2], after the method name and the object. Colours 1,
      // 0.5 and 0 become "1 0.5 0 1", so the alpha is 1 whatever the script passes. Three %g
      // numbers fit easily in 96 characters.
      std::snprintf(text, sizeof(text), "%g %g %g 1", dAtof(argv[2]), dAtof(argv[3]), dAtof(argv[4]));
      sun->setDataField(field, nullptr, text);
   }
   else if (setter->kind == PeriodSetter)
   {
      // Written as a negated comparison so that NaN is refused along with zero and negative
      // periods. The early return also skips markChanged, so nothing is sent.
      if (!(dAtof(argv[2]) > 0))
         return;
      sun->setDataField(field, nullptr, argv[2]);
   }
   else
      sun->setDataField(field, nullptr, argv[2]);
   sun->markChanged();
}
} // namespace

fxSunLight::fxSunLight()
{
   mTypeMask |= Effects::ObjectTypes::Static | Effects::ObjectTypes::StaticTS | Effects::ObjectTypes::StaticRendered;
   mNetFlags |= ScopeAlways | Ghostable;
   localFlareBitmap = StringTable::insert(DefaultFlare);
   remoteFlareBitmap = StringTable::insert(DefaultFlare);
   // The keys must be in place before reset(), which measures their lengths. Azimuth and elevation
   // start with "AZ", the other six with "AZA".
   for (U32 k = 0; k < KeyCount; k++)
      keys[k] = StringTable::insert(k >= AzimuthKeys ? "AZ" : "AZA");
   reset();
}

fxSunLight::~fxSunLight()
{
   // Covers an object that is destroyed without having gone through onRemove.
   mLocalTexture.release();
   mRemoteTexture.release();
}

void fxSunLight::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Debugging");
   addField("Enable", TypeBool, Offset(enable, fxSunLight));
   endGroup("Debugging");
   addGroup("Media");
   addField("LocalFlareBitmap", TypeFilename, Offset(localFlareBitmap, fxSunLight));
   addField("RemoteFlareBitmap", TypeFilename, Offset(remoteFlareBitmap, fxSunLight));
   endGroup("Media");
   addGroup("Sun Orbit");
   addField("SunAzimuth", TypeF32, Offset(sunAzimuth, fxSunLight));
   addField("SunElevation", TypeF32, Offset(sunElevation, fxSunLight));
   addField("LockToRealSun", TypeBool, Offset(lockToRealSun, fxSunLight));
   endGroup("Sun Orbit");
   addGroup("Lens Flare");
   addField("FlareTP", TypeBool, Offset(flareTP, fxSunLight));
   addField("Colour", TypeColorF, Offset(colour, fxSunLight));
   addField("Brightness", TypeF32, Offset(brightness, fxSunLight));
   addField("FlareSize", TypeF32, Offset(flareSize, fxSunLight));
   addField("FadeTime", TypeF32, Offset(fadeTime, fxSunLight));
   addField("BlendMode", TypeS32, Offset(blendMode, fxSunLight));
   endGroup("Lens Flare");
   // The names are built once and kept for the class's life.
   static char names[3][ChannelCount][32];
   addGroup("Animation Options");
   for (U32 c = 0; c < ChannelCount; c++)
   {
      std::snprintf(names[0][c], sizeof(names[0][c]), "Anim%s", ChannelNames[c]);
      // Each array element becomes a field of its own, found by its offset: for c = 2 the name is
      // "AnimRotation" and the address lies two bools past the start of anim. The Lerp and Time
      // loops work the same way.
      addField(names[0][c], TypeBool, Offset(anim, fxSunLight) + c * U32(sizeof(bool)));
   }
   for (U32 c = 0; c < ChannelCount; c++)
   {
      std::snprintf(names[1][c], sizeof(names[1][c]), "Lerp%s", ChannelNames[c]);
      addField(names[1][c], TypeBool, Offset(lerp, fxSunLight) + c * U32(sizeof(bool)));
   }
   addField("LinkFlareSize", TypeBool, Offset(linkFlareSize, fxSunLight));
   addField("SingleColourKeys", TypeBool, Offset(singleColourKeys, fxSunLight));
   endGroup("Animation Options");
   addGroup("Animation Extents");
   addField("MinColour", TypeColorF, Offset(minColour, fxSunLight));
   addField("MaxColour", TypeColorF, Offset(maxColour, fxSunLight));
   // Row e describes channel e + 1, since colour has separate ColorF extents. The rows must keep
   // the order of the Channels enum, or a field would set another channel's limits.
   static const char* const ExtentNames[ChannelCount - 1][2] = {{"MinBrightness", "MaxBrightness"},
                                                                 {"MinRotation", "MaxRotation"},
                                                                 {"MinSize", "MaxSize"},
                                                                 {"MinAzimuth", "MaxAzimuth"},
                                                                 {"MinElevation", "MaxElevation"}};
   for (U32 e = 0; e < ChannelCount - 1; e++)
   {
      addField(ExtentNames[e][0], TypeF32, Offset(minValue, fxSunLight) + e * U32(sizeof(F32)));
      addField(ExtentNames[e][1], TypeF32, Offset(maxValue, fxSunLight) + e * U32(sizeof(F32)));
   }
   endGroup("Animation Extents");
   addGroup("Animation Keys");
   for (U32 k = 0; k < KeyCount; k++)
      addField(KeyFieldNames[k], TypeString, Offset(keys, fxSunLight) + k * U32(sizeof(StringTableEntry)));
   endGroup("Animation Keys");
   addGroup("Animation Times");
   for (U32 c = 0; c < ChannelCount; c++)
   {
      std::snprintf(names[2][c], sizeof(names[2][c]), "%sTime", ChannelNames[c]);
      addField(names[2][c], TypeF32, Offset(period, fxSunLight) + c * U32(sizeof(F32)));
   }
   endGroup("Animation Times");
}

void fxSunLight::consoleInit()
{
   for (const SunSetter& setter : SunSetters)
   {
      // The count includes the method name and the object, so one value makes 3 and three colour
      // parts make 5. Minimum and maximum are the same, which is why runSunSetter can read argv
      // without checking argc.
      const S32 args = setter.kind == ColourSetter ? 5 : 3;
      Con::addCommand("fxSunLight", setter.method, runSunSetter, "", args, args);
   }
}

void fxSunLight::markChanged()
{
   // A ghost only receives state, so the call does nothing there and shared code may use it on
   // either side.
   if (!isGhost())
      setMaskBits(SunMask);
}

void fxSunLight::reset()
{
   // Picks the key string whose length sets up each channel. The colour channel is measured by the
   // red keys alone, even when green and blue have keys of their own.
   const U32 keyOf[ChannelCount] = {RedKeys, BrightnessKeys, RotationKeys, SizeKeys, AzimuthKeys, ElevationKeys};
   for (U32 c = 0; c < ChannelCount; c++)
      mChannels[c].reset(keys[keyOf[c]] ? dStrlen(keys[keyOf[c]]) : 0, period[c]);
   // Restarting the clock keeps the next step from covering all the time since the object was made
   // or last drawn.
   mLastAnimateTime = Platform::getVirtualMilliseconds();
   // The unsigned cast catches negative modes too: -1 becomes 4294967295, which is above 2, so the
   // mode falls back to 0.
   if (U32(blendMode) > 2)
      blendMode = 0;
}

void fxSunLight::setFlareBitmaps(const char* local, const char* remote)
{
   localFlareBitmap = StringTable::insert(local ? local : "");
   remoteFlareBitmap = StringTable::insert(remote ? remote : "");
   if (isGhost())
   {
      loadFlareTexture(mLocalTexture, localFlareBitmap, "fxSunLight");
      loadFlareTexture(mRemoteTexture, remoteFlareBitmap, "fxSunLight");
   }
   markChanged();
}

bool fxSunLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mObjBox = {{-ObjectBoxHalf, -ObjectBoxHalf, -ObjectBoxHalf}, {ObjectBoxHalf, ObjectBoxHalf, ObjectBoxHalf}};
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   addToScene();
   // Passing the object its own names changes no setting; it is done for the texture loading that
   // setFlareBitmaps performs on a ghost.
   if (isGhost())
      setFlareBitmaps(localFlareBitmap, remoteFlareBitmap);
   return true;
}

void fxSunLight::onRemove()
{
   removeFromScene();
   if (isGhost())
   {
      mLocalTexture.release();
      mRemoteTexture.release();
   }
   Parent::onRemove();
}

void fxSunLight::inspectPostApply()
{
   // Runs before markChanged so that a blend mode repaired here is the one sent to the clients.
   reset();
   Parent::inspectPostApply();
   markChanged();
}

// Advances the channel as well as reading it, so it may be called only once per channel in an
// animation step. The channel must not be ColourChannel: the extents are indexed by channel - 1,
// so brightness (1) uses entry 0, and colour would index before the array.
bool fxSunLight::channelValue(U32 channel, U32 keyIndex, F32 dt, F32* out)
{
   const LightKeys::Position at = mChannels[channel].step(dt, period[channel], lerp[channel]);
   const char* text = keys[keyIndex];
   return LightKeys::keyValue(text, text ? dStrlen(text) : 0, at, minValue[channel - 1], maxValue[channel - 1], out);
}

// Folds an elevation past the zenith back down the other side. Azimuth 30 with elevation 120
// becomes azimuth 210 with elevation 60, the same point in the sky. The default maximum elevation
// of 210 likewise becomes -30 on the opposite side, so a sweep from -30 to 210 rises, passes
// overhead and sets.
void fxSunLight::placeAngles(F32& azimuth, F32& elevation)
{
   const auto turn = [](F32 a) { return a >= 180 ? a - 180 : a + 180; };
   if (elevation > 90)
   {
      elevation = 180 - elevation;
      azimuth = turn(azimuth);
   }
   else if (elevation < -90)
      azimuth = turn(azimuth);
   // NaN is replaced before clamping because std::clamp would return it unchanged, and it would
   // then spread into the sun's position. The upper limit is 359, so 359.5 is drawn at 359.
   azimuth = std::clamp(std::isnan(azimuth) ? 0.0f : azimuth, 0.0f, 359.0f);
   elevation = std::clamp(std::isnan(elevation) ? 0.0f : elevation, -360.0f, 360.0f);
}

Point3F fxSunLight::sunDirection(F32 azimuth, F32 elevation)
{
   return getVectorFromYawPitch(mDegToRad(azimuth), mDegToRad(elevation));
}

// Works out the current values from the settings and stores them in separate members. The fields
// that are edited and sent are never altered here, so each step starts again from the configured
// values.
void fxSunLight::animateSun(F32 dt)
{
   mColour = colour;
   if (anim[ColourChannel])
   {
      // The channel is stepped once and its position shared by red, green and blue. Stepping it
      // for each part would run the colour at three times its speed.
      const LightKeys::Position at = mChannels[ColourChannel].step(dt, period[ColourChannel], lerp[ColourChannel]);
      const StringTableEntry red = keys[RedKeys];
      const StringTableEntry green = singleColourKeys ? red : keys[GreenKeys];
      const StringTableEntry blue = singleColourKeys ? red : keys[BlueKeys];
      F32 r = 0, g = 0, b = 0;
      // The parts go into temporaries and are copied only if all three succeed, so a failure in
      // one leaves the configured colour whole rather than mixed.
      if (LightKeys::keyValue(red, dStrlen(red), at, minColour.red, maxColour.red, &r) &&
          LightKeys::keyValue(green, dStrlen(green), at, minColour.green, maxColour.green, &g) &&
          LightKeys::keyValue(blue, dStrlen(blue), at, minColour.blue, maxColour.blue, &b))
         mColour = {r, g, b, mColour.alpha};
   }
   // Starts from the brightness field, not from the channel's minimum as the animated channels
   // below do.
   mBrightness = brightness;
   if (anim[BrightnessChannel])
      channelValue(BrightnessChannel, BrightnessKeys, dt, &mBrightness);
   // Brightness is folded into the colour: (1, 0.8, 0) at 0.5 becomes (0.5, 0.4, 0). It does not
   // build up over frames because mColour is reloaded from the field at the start of each step.
   mColour.red *= mBrightness;
   mColour.green *= mBrightness;
   mColour.blue *= mBrightness;
   // Each channel whose keys are empty holds its minimum.
   mRotation = 0;
   if (anim[RotationChannel])
   {
      mRotation = minValue[RotationChannel - 1];
      channelValue(RotationChannel, RotationKeys, dt, &mRotation);
   }
   mSize = flareSize;
   if (anim[SizeChannel])
   {
      mSize = minValue[SizeChannel - 1];
      channelValue(SizeChannel, SizeKeys, dt, &mSize);
   }
   mAzimuth = sunAzimuth;
   if (anim[AzimuthChannel])
   {
      mAzimuth = minValue[AzimuthChannel - 1];
      channelValue(AzimuthChannel, AzimuthKeys, dt, &mAzimuth);
   }
   mElevation = sunElevation;
   if (anim[ElevationChannel])
   {
      mElevation = minValue[ElevationChannel - 1];
      channelValue(ElevationChannel, ElevationKeys, dt, &mElevation);
   }
   // Placing works on copies, so getCurrentAzimuth and getCurrentElevation still report the values
   // before folding and clamping.
   F32 azimuth = mAzimuth;
   F32 elevation = mElevation;
   placeAngles(azimuth, elevation);
   // Without a camera to place it from, the sun stays where it was.
   GameConnection* connection = Effects::connectionToServer();
   Matrix4F camera;
   if (!connection || !connection->getControlCameraTransform(0, &camera) || !gClientSceneGraph)
      return;
   // Measured from the camera, so the sun travels with the viewer and shows no parallax. With a
   // visible distance of 1000 it sits 999 units away.
   mSunPosition =
      camera.getPosition() + sunDirection(azimuth, elevation) * (gClientSceneGraph->getVisibleDistance() * DistanceShare);
}

void fxSunLight::followRealSun()
{
   if (!lockToRealSun || !gClientSceneGraph)
      return;
   // The sun is the scene's first Vector light (a torch first in the list is none).
   for (const ManagedLight* light : gClientSceneGraph->getLightManager().getRegisteredLights())
   {
      if (light->type != LightVector)
         continue;
      F32 yaw = 0, pitch = 0;
      // The light's axis is negated to point back towards where the light comes from. The
      // resulting angles, turned into degrees, replace the configured azimuth and elevation, so
      // values set by hand do not last on a client while the lock is on. Animated azimuth or
      // elevation still takes precedence in animateSun.
      getYawPitchFromVector(-light->basis[1], yaw, pitch);
      sunElevation = mRadToDeg(pitch);
      sunAzimuth = mRadToDeg(yaw);
      markChanged();
      return;
   }
}

bool fxSunLight::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!enable || !takeRenderState(state, stateKey))
      return false;
   // One object queues two images, and the sort type is the only thing by which renderObject tells
   // them apart. The remote flare goes after the opaque scene so that it can be depth-tested
   // against it.
   if (state->isObjectRendered(this))
      for (S32 sortType : {S32(SceneRenderImage::ImageAfterOpaque), S32(SceneRenderImage::ImageDrawLast)})
      {
         SceneRenderImage* image = new SceneRenderImage;
         image->obj = this;
         image->isTranslucent = true;
         image->sortType = sortType;
         state->insertRenderImage(image);
      }
   // Done while preparing, before the images are drawn, so the remote pass places the sun by this
   // frame's light.
   followRealSun();
   return false;
}

bool fxSunLight::testSunOcclusion(const Point3F& point)
{
   // True means the sun can be seen, the reverse of what the name suggests: renderObject raises
   // the fade on true and lowers it on false.
   return flareLineOfSight(this, point, nullptr, flareTP, OccluderTypes);
}

void fxSunLight::renderObject(SceneState* state, SceneRenderImage* image)
{
   // A missing image counts as the remote flare, and so advances the animation too.
   const bool local = image && image->sortType == SceneRenderImage::ImageDrawLast;
   if (!local)
   {
      const U32 now = Platform::getVirtualMilliseconds();
      // Milliseconds become seconds. The unsigned subtraction still gives the right step when the
      // millisecond counter wraps. The step is kept in a member because the local pass needs it
      // for its fade.
      mLastStep = F32(now - mLastAnimateTime) * 0.001f;
      mLastAnimateTime = now;
      animateSun(mLastStep);
   }
   const TextureRef& texture = local ? mLocalTexture : mRemoteTexture;
   // Placed after the animation, so a missing remote texture does not stop the sun from moving,
   // and before beginFlare, so that each beginFlare is matched by endFlare.
   if (texture.isNull())
      return;
   const RectI viewport = beginFlare(state, mObjToWorld, mSunPosition);
   GL::Enable(GL_BLEND);
   GL::Enable(GL_TEXTURE_2D);
   // The flares test or ignore depth but never write it, so a translucent quad cannot hide what is
   // drawn later. Depth writing is switched on again before endFlare.
   GL::DepthMask(GL_FALSE);
   if (local)
      GL::Disable(GL_DEPTH_TEST);
   else
      GL::Enable(GL_DEPTH_TEST);
   U32 source = 0, destination = 0;
   if (!flareBlendFactors(blendMode, &source, &destination))
      Con::printf("fxSunLight: Invalid Blend Mode Selected!");
   GL::BlendFunc(source, destination);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   // Stays 0 when there is no control object or the sun does not project to the screen. The quad
   // is then skipped, while the fade and the restoring of state below still run.
   F32 size = 0;
   GameConnection* connection = Effects::connectionToServer();
   ShapeBase* control = connection ? connection->getControlObject() : nullptr;
   Point3F screen;
   if (control && GLState::projectToScreen(mSunPosition, screen))
   {
      Matrix4F eye;
      control->getEyeTransform(&eye);
      const F32 d = (mSunPosition - eye.getPosition()).len();
      // The same share of the view at any distance and window width.
      size = d / GLState::getViewportScale() * 0.5f * mSize;
   }
   if (local)
   {
      // The share of a full fade covered by this frame. With a fade time of 0.1 and a step of
      // 0.016 seconds it is 0.16, so a hidden flare is full after seven frames. A fade time of 0
      // or less switches it at once and avoids the division.
      const F32 step = fadeTime > 0 ? mLastStep / fadeTime : 1.0f;
      if (testSunOcclusion(mSunPosition))
         mFlareFade = std::min(mFlareFade + step, 1.0f);
      else
         mFlareFade = std::max(mFlareFade - step, 0.0f);
      size *= mFlareFade;
   }
   // Uses the colour after brightness was applied, so a dimmer sun also gets a smaller flare.
   if (linkFlareSize)
      size *= flareLuminance(mColour);
   if (size > 0)
   {
      GL::BindTexture(GL_TEXTURE_2D, texture.getGLName());
      GL::Color3f(mColour.red, mColour.green, mColour.blue);
      drawFlareQuad(size, mRotation);
   }
   GL::DepthMask(GL_TRUE);
   endFlare(viewport);
}

U32 fxSunLight::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // writeFlag returns the flag it wrote, so an update without SunMask costs a single bit here.
   // Everything below must match unpackUpdate in order and width, including which flags take a
   // byte and which a bit.
   if (!stream->writeFlag(mask & SunMask))
      return retMask;
   stream->writeAffineTransform(mObjToWorld);
   writeByteFlag(stream, enable);
   stream->writeString(localFlareBitmap);
   stream->writeString(remoteFlareBitmap);
   stream->write(sunAzimuth);
   stream->write(sunElevation);
   writeByteFlag(stream, flareTP);
   stream->writeColorF(colour);
   for (F32 value : {brightness, flareSize, fadeTime})
      stream->write(value);
   stream->write(blendMode);
   for (bool flag : anim)
      stream->writeFlag(flag);
   for (bool flag : lerp)
      stream->writeFlag(flag);
   stream->writeFlag(linkFlareSize);
   stream->writeFlag(singleColourKeys);
   stream->writeColorF(minColour);
   stream->writeColorF(maxColour);
   // Minimum and maximum alternate channel by channel, and the reader takes them in the same
   // pairs.
   for (U32 e = 0; e < ChannelCount - 1; e++)
   {
      stream->write(minValue[e]);
      stream->write(maxValue[e]);
   }
   for (StringTableEntry text : keys)
      stream->writeString(text);
   for (F32 value : period)
      stream->write(value);
   writeByteFlag(stream, lockToRealSun);
   return retMask;
}

void fxSunLight::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   enable = readByteFlag(stream);
   // The names are held in locals until the whole group has been read; setFlareBitmaps then stores
   // them and loads the textures.
   const StringTableEntry local = stream->readInternedString();
   const StringTableEntry remote = stream->readInternedString();
   Effects::readFinite(stream, &sunAzimuth);
   Effects::readFinite(stream, &sunElevation);
   flareTP = readByteFlag(stream);
   stream->readColorF(&colour);
   for (F32* value : {&brightness, &flareSize, &fadeTime})
      Effects::readFinite(stream, value);
   // Arrives unchecked; the reset() at the end brings a mode outside 0 to 2 back to 0.
   stream->read(&blendMode);
   for (bool& flag : anim)
      flag = stream->readFlag();
   for (bool& flag : lerp)
      flag = stream->readFlag();
   linkFlareSize = stream->readFlag();
   singleColourKeys = stream->readFlag();
   stream->readColorF(&minColour);
   stream->readColorF(&maxColour);
   for (U32 e = 0; e < ChannelCount - 1; e++)
   {
      Effects::readFinite(stream, &minValue[e]);
      Effects::readFinite(stream, &maxValue[e]);
   }
   for (StringTableEntry& text : keys)
      text = stream->readInternedString(true);
   for (F32& value : period)
      Effects::readFinite(stream, &value);
   lockToRealSun = readByteFlag(stream);
   // Reloads both textures on every state update, even one that changed only a number.
   setFlareBitmaps(local, remote);
   setTransform(transform);
   // Must follow the keys and periods, since the channels are set up from them. Because the state
   // travels as one group, changing any setting on the server also restarts the animation on the
   // clients.
   reset();
}

ConsoleMethod(fxSunLight, setFlareBitmaps, void, 4, 4, "") { object->setFlareBitmaps(argv[2], argv[3]); }

// Marking the state changed is what carries the restart to the clients: the update makes each
// ghost run its own reset() when it unpacks.
ConsoleMethod(fxSunLight, reset, void, 2, 2, "")
{
   object->reset();
   object->markChanged();
}
