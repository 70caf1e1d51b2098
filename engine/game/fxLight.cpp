/*
 * Runs a point light whose colour, brightness, radius, offset and rotation can follow key strings,
 * and draws its flare or editor icon. The block's settings reach the client through packData and
 * unpackData, the light's own state through the update. Each registerLights call on an enabled
 * light animates it by real time and then hands mLight to the manager; renderSceneImage later
 * reads the animated position, colour and rotation for the flare. reset restarts the key channels
 * and both clocks, and must follow a change of block. The free flare functions hold the drawing,
 * loading and visibility steps, with beginFlare and endFlare used as a pair.
 */
#include "game/fxLight.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/effectSupport.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "math/mathTypes.h"
#include "platform/platform.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(fxLightData);
IMPLEMENT_CO_NETOBJECT_V1(fxLight);

// Both the animation and the flare fade read milliseconds through this pointer, so replacing it
// changes the time of both.
U32 (*fxLight::realClock)() = Platform::getRealMilliseconds;

namespace
{
/// A byte flag from the server: anything but 0 is on.
bool readByteFlag(BitStream* stream)
{
   U8 value = 0;
   stream->read(&value);
   return value != 0;
}

// Takes a whole byte, unlike the single bit of writeFlag, so it has to be paired with
// readByteFlag.
void writeByteFlag(BitStream* stream, bool value) { stream->write(U8(value ? 1 : 0)); }

/// The current colour scaled by brightness (alpha kept).
void brighten(ColorF& colour, F32 brightness)
{
   colour.red *= brightness;
   colour.green *= brightness;
   colour.blue *= brightness;
}

// The box that flareLineOfSight gives the object for the length of its ray cast.
const Box3F UnitCube{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
} // namespace

// ---- what both flares use ------------------------------------------------------------------------------------

bool flareBlendFactors(S32 mode, U32* source, U32* destination)
{
   // Row 0 adds the source weighted by its alpha, row 1 is ordinary alpha blending, and row 2 adds
   // the source at full strength.
   static const U32 Factors[3][2] = {{GL_SRC_ALPHA, GL_ONE}, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {GL_ONE, GL_ONE}};
   const bool valid = mode >= 0 && mode <= 2;
   // A mode outside 0 to 2 still yields usable factors, those of row 0; only the return value
   // tells the caller.
   const U32 row = valid ? U32(mode) : 0u;
   *source = Factors[row][0];
   *destination = Factors[row][1];
   return valid;
}

// s is half the edge, so s = 2 draws a square 4 units wide. The quad lies in the xz plane, so the
// rotation about y spins it in its own plane and leaves it facing the viewer.
void drawFlareQuad(F32 s, F32 rotation)
{
   if (rotation != 0)
      GLState::rotate(rotation, 0, 1, 0);
   // Has to happen before Begin, as OpenGL allows no matrix calls between Begin and End.
   GLState::flushMatrices();
   GL::Begin(GL_QUADS);
   GL::TexCoord2f(0, 0);
   GL::Vertex3f(-s, 0, s);
   GL::TexCoord2f(1, 0);
   GL::Vertex3f(s, 0, s);
   GL::TexCoord2f(1, 1);
   GL::Vertex3f(s, 0, -s);
   GL::TexCoord2f(0, 1);
   GL::Vertex3f(-s, 0, -s);
   GL::End();
}

// Leaves two matrices pushed and returns the viewport in force beforehand. Each call needs one
// endFlare with that viewport, or the stacks grow and the flare's projection stays in place.
RectI beginFlare(SceneState* state, const Matrix4F& transform, const Point3F& position)
{
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupProjection();
   GLState::pushMatrix();
   Matrix4F placed = transform;
   placed.setPosition(position);
   GLState::multMatrix(placed);
   // Only the translation stays: the quad faces the viewer.
   Matrix4F facing;
   // The modelview position is the flare's place in eye space. Loading it without the rotation
   // part keeps the quad at that spot while its axes line up with the view's.
   facing.setPosition(GLState::getModelview().getPosition());
   GLState::loadMatrix(facing);
   return viewport;
}

void endFlare(const RectI& viewport)
{
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   GL::Enable(GL_DEPTH_TEST);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   // The pops undo beginFlare's pushes in reverse order: the placed matrix first, then the
   // projection. Modelview is selected again at the end for the drawing that follows.
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}

void loadFlareTexture(TextureRef& texture, const char* name, const char* className)
{
   // The old texture goes first, so an empty or refused name leaves none loaded rather than the
   // previous flare.
   texture.release();
   if (!name || !name[0])
      return;
   if (!Effects::isLoadableName(name))
   {
      Con::errorf("%s: refused the flare texture \"%s\"", className, name);
      return;
   }
   texture.setFromFile(name, TextureType::Bitmap, true);
}

// The weights add up to about 1: white gives 1, while pure green gives about 0.72 and pure blue
// only 0.07.
F32 flareLuminance(const ColorF& color) { return 0.212671f * color.red + 0.71516f * color.green + 0.072169f * color.blue; }

// ---- the block -------------------------------------------------------------------------------------------------

fxLightData::fxLightData()
{
   // Strings are interned from the start, so none of these pointers is null; animateLight measures
   // the colour keys without a null test.
   flareBitmap = StringTable::insert("");
   for (StringTableEntry* keys : {&redKeys, &greenKeys, &blueKeys, &brightnessKeys, &radiusKeys, &offsetKeys,
                                  &rotationKeys})
      *keys = StringTable::insert("AZA");
}

void fxLightData::initPersistFields()
{
   Parent::initPersistFields();
   addField("LightOn", TypeBool, Offset(lightOn, fxLightData));
   addField("Radius", TypeF32, Offset(radius, fxLightData));
   addField("Brightness", TypeF32, Offset(brightness, fxLightData));
   addField("Colour", TypeColorF, Offset(colour, fxLightData));
   addField("FlareOn", TypeBool, Offset(flareOn, fxLightData));
   addField("FlareTP", TypeBool, Offset(flareTP, fxLightData));
   addField("FlareBitmap", TypeFilename, Offset(flareBitmap, fxLightData));
   addField("FlareColour", TypeColorF, Offset(flareColour, fxLightData));
   addField("ConstantSizeOn", TypeBool, Offset(constantSizeOn, fxLightData));
   addField("ConstantSize", TypeF32, Offset(constantSize, fxLightData));
   addField("NearSize", TypeF32, Offset(nearSize, fxLightData));
   addField("FarSize", TypeF32, Offset(farSize, fxLightData));
   addField("NearDistance", TypeF32, Offset(nearDistance, fxLightData));
   addField("FarDistance", TypeF32, Offset(farDistance, fxLightData));
   addField("FadeTime", TypeF32, Offset(fadeTime, fxLightData));
   addField("BlendMode", TypeS32, Offset(blendMode, fxLightData));
   addField("AnimColour", TypeBool, Offset(animColour, fxLightData));
   addField("AnimBrightness", TypeBool, Offset(animBrightness, fxLightData));
   addField("AnimRadius", TypeBool, Offset(animRadius, fxLightData));
   addField("AnimOffsets", TypeBool, Offset(animOffsets, fxLightData));
   addField("AnimRotation", TypeBool, Offset(animRotation, fxLightData));
   addField("LinkFlare", TypeBool, Offset(linkFlare, fxLightData));
   addField("LinkFlareSize", TypeBool, Offset(linkFlareSize, fxLightData));
   addField("MinColour", TypeColorF, Offset(minColour, fxLightData));
   addField("MaxColour", TypeColorF, Offset(maxColour, fxLightData));
   addField("MinBrightness", TypeF32, Offset(minBrightness, fxLightData));
   addField("MaxBrightness", TypeF32, Offset(maxBrightness, fxLightData));
   addField("MinRadius", TypeF32, Offset(minRadius, fxLightData));
   addField("MaxRadius", TypeF32, Offset(maxRadius, fxLightData));
   addField("StartOffset", TypePoint3F, Offset(startOffset, fxLightData));
   addField("EndOffset", TypePoint3F, Offset(endOffset, fxLightData));
   addField("MinRotation", TypeF32, Offset(minRotation, fxLightData));
   addField("MaxRotation", TypeF32, Offset(maxRotation, fxLightData));
   addField("SingleColourKeys", TypeBool, Offset(singleColourKeys, fxLightData));
   addField("RedKeys", TypeString, Offset(redKeys, fxLightData));
   addField("GreenKeys", TypeString, Offset(greenKeys, fxLightData));
   addField("BlueKeys", TypeString, Offset(blueKeys, fxLightData));
   addField("BrightnessKeys", TypeString, Offset(brightnessKeys, fxLightData));
   addField("RadiusKeys", TypeString, Offset(radiusKeys, fxLightData));
   addField("OffsetKeys", TypeString, Offset(offsetKeys, fxLightData));
   addField("RotationKeys", TypeString, Offset(rotationKeys, fxLightData));
   addField("ColourTime", TypeF32, Offset(colourTime, fxLightData));
   addField("BrightnessTime", TypeF32, Offset(brightnessTime, fxLightData));
   addField("RadiusTime", TypeF32, Offset(radiusTime, fxLightData));
   addField("OffsetTime", TypeF32, Offset(offsetTime, fxLightData));
   addField("RotationTime", TypeF32, Offset(rotationTime, fxLightData));
   addField("LerpColour", TypeBool, Offset(lerpColour, fxLightData));
   addField("LerpBrightness", TypeBool, Offset(lerpBrightness, fxLightData));
   addField("LerpRadius", TypeBool, Offset(lerpRadius, fxLightData));
   addField("LerpOffset", TypeBool, Offset(lerpOffset, fxLightData));
   addField("LerpRotation", TypeBool, Offset(lerpRotation, fxLightData));
}

// The order and the width of each value form the contract with unpackData. Some flags go as whole
// bytes and others as single bits, so moving a flag from one group to another must be done on both
// sides.
void fxLightData::packData(BitStream* stream)
{
   Parent::packData(stream);
   writeByteFlag(stream, lightOn);
   stream->write(radius);
   stream->write(brightness);
   stream->writeColorF(colour);
   stream->writeString(flareBitmap);
   stream->writeColorF(flareColour);
   for (bool flag : {flareOn, flareTP, constantSizeOn})
      writeByteFlag(stream, flag);
   for (F32 value : {constantSize, nearSize, farSize, nearDistance, farDistance, fadeTime})
      stream->write(value);
   stream->write(blendMode);
   for (bool flag : {animColour, animBrightness, animRadius, animOffsets, animRotation, linkFlare, linkFlareSize})
      stream->writeFlag(flag);
   stream->writeColorF(minColour);
   stream->writeColorF(maxColour);
   for (F32 value : {minBrightness, maxBrightness, minRadius, maxRadius, startOffset.x, startOffset.y, startOffset.z,
                     endOffset.x, endOffset.y, endOffset.z, minRotation, maxRotation})
      stream->write(value);
   stream->writeFlag(singleColourKeys);
   for (StringTableEntry keys : {redKeys, greenKeys, blueKeys, brightnessKeys, radiusKeys, offsetKeys, rotationKeys})
      stream->writeString(keys);
   for (F32 value : {colourTime, brightnessTime, radiusTime, offsetTime, rotationTime})
      stream->write(value);
   for (bool flag : {lerpColour, lerpBrightness, lerpRadius, lerpOffset, lerpRotation})
      stream->writeFlag(flag);
}

void fxLightData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   lightOn = readByteFlag(stream);
   Effects::readFinite(stream, &radius);
   Effects::readFinite(stream, &brightness);
   stream->readColorF(&colour);
   flareBitmap = stream->readInternedString();
   // A refused name is only noted here. The remaining fields still have to be read to keep the
   // stream in step, and preload then turns the note into a failure.
   mRefusedName = !Effects::isLoadableName(flareBitmap);
   stream->readColorF(&flareColour);
   for (bool* flag : {&flareOn, &flareTP, &constantSizeOn})
      *flag = readByteFlag(stream);
   for (F32* value : {&constantSize, &nearSize, &farSize, &nearDistance, &farDistance, &fadeTime})
      Effects::readFinite(stream, value);
   stream->read(&blendMode);
   for (bool* flag : {&animColour, &animBrightness, &animRadius, &animOffsets, &animRotation, &linkFlare,
                      &linkFlareSize})
      *flag = stream->readFlag();
   stream->readColorF(&minColour);
   stream->readColorF(&maxColour);
   for (F32* value : {&minBrightness, &maxBrightness, &minRadius, &maxRadius, &startOffset.x, &startOffset.y,
                      &startOffset.z, &endOffset.x, &endOffset.y, &endOffset.z, &minRotation, &maxRotation})
      Effects::readFinite(stream, value);
   singleColourKeys = stream->readFlag();
   for (StringTableEntry* keys : {&redKeys, &greenKeys, &blueKeys, &brightnessKeys, &radiusKeys, &offsetKeys,
                                  &rotationKeys})
      *keys = stream->readInternedString(true);
   for (F32* value : {&colourTime, &brightnessTime, &radiusTime, &offsetTime, &rotationTime})
      Effects::readFinite(stream, value);
   for (bool* flag : {&lerpColour, &lerpBrightness, &lerpRadius, &lerpOffset, &lerpRotation})
      *flag = stream->readFlag();
}

bool fxLightData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (!mRefusedName)
      return true;
   dSprintf(errorBuffer, bufferSize, "fxLightData(%s): refused the flare \"%s\" from the server",
            Effects::nameOf(this), flareBitmap);
   return false;
}

// ---- the light ---------------------------------------------------------------------------------------------

fxLight::fxLight()
{
   mTypeMask |= Effects::ObjectTypes::Static | Effects::ObjectTypes::StaticTS | Effects::ObjectTypes::StaticRendered;
   mNetFlags |= ScopeAlways | Ghostable;
   mLight.type = LightPoint;
}

fxLight::~fxLight()
{
   mIconTexture.release();
   // Releases the textures again for lights destroyed without passing through the ghost's branch
   // of onRemove.
   mFlareTexture.release();
}

void fxLight::initPersistFields()
{
   Parent::initPersistFields();
   addField("Enable", TypeBool, Offset(enable, fxLight));
   addField("IconSize", TypeF32, Offset(iconSize, fxLight));
}

bool fxLight::onNewDataBlock(GameBaseData* dataBlock)
{
   fxLightData* data = dynamic_cast<fxLightData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   // Set only after the type and the parent have accepted the block, and before reset, which reads
   // key lengths and times through it.
   mLightData = data;
   reset();
   setFlareBitmap(data->flareBitmap);
   scriptOnNewDataBlock();
   return true;
}

bool fxLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   updateObjectBox();
   setRenderTransform(mObjToWorld);
   addToScene();
   if (isGhost())
   {
      // Textures are loaded on the ghost alone, as the server's copy draws nothing. A block taken
      // before the object was added has its flare loaded at this point.
      loadFlareTexture(mIconTexture, IconName, "fxLight");
      if (mLightData)
         setFlareBitmap(mLightData->flareBitmap);
      if (SimSet* lights = Sim::getLightSet())
      {
         lights->addObject(this);
         // Remembered so that onRemove leaves the set only if the light really joined it.
         mInLightSet = true;
      }
   }
   return true;
}

void fxLight::onRemove()
{
   removeFromScene();
   // The manager holds the address of mLight, a member of this object, and would be left with a
   // dangling pointer.
   removeLight();
   if (isGhost())
   {
      mIconTexture.release();
      mFlareTexture.release();
   }
   if (mInLightSet)
      if (SimSet* lights = Sim::getLightSet())
         lights->removeObject(this);
   mInLightSet = false;
   Parent::onRemove();
}

void fxLight::inspectPostApply()
{
   reset();
   Parent::inspectPostApply();
   setMaskBits(FxLightMask);
}

void fxLight::setEnable(bool on)
{
   enable = on;
   // On a ghost the change stays local; on the server the mask bit sends it out with the next
   // update.
   if (!isGhost())
      setMaskBits(FxLightMask);
}

void fxLight::reset()
{
   mOffset = {0, 0, 0};
   const U32 now = realClock();
   // Both clocks start at the present, so the first step after a reset measures only the time
   // since it.
   mLastAnimateTime = now;
   mLastRenderTime = now;
   if (!isGhost())
      setMaskBits(FxLightMask);
   if (!mLightData)
      return;
   // A reference to the block itself: the corrections below are written into it and hold for all
   // lights that share it.
   fxLightData& d = *mLightData;
   const StringTableEntry keys[ChannelCount] = {d.redKeys, d.brightnessKeys, d.radiusKeys, d.offsetKeys,
                                                d.rotationKeys};
   const F32 periods[ChannelCount] = {d.colourTime, d.brightnessTime, d.radiusTime, d.offsetTime, d.rotationTime};
   for (U32 c = 0; c < ChannelCount; c++)
      mChannels[c].reset(keys[c] ? dStrlen(keys[c]) : 0, periods[c]);
   // Written with a negation so that NaN is caught along with negative values.
   if (!(d.farDistance >= 0))
      d.farDistance = 0.001f;
   // Puts the near distance just below the far one. With far -5 and near 10, the far distance
   // first becomes 0.001 and the near one then 0.
   if (!(d.farDistance > d.nearDistance))
      d.nearDistance = d.farDistance - 0.001f;
   // The cast turns a negative mode into a huge number, so one comparison catches both ends: -1
   // becomes 4294967295.
   if (U32(d.blendMode) > 2)
      d.blendMode = 0;
}

void fxLight::setFlareBitmap(const char* name)
{
   // The name is stored in the shared block, while the texture loaded below belongs to this light
   // alone.
   if (mLightData)
      mLightData->flareBitmap = StringTable::insert(name ? name : "");
   if (isGhost())
      loadFlareTexture(mFlareTexture, name, "fxLight");
   else
      setMaskBits(FxLightMask);
}

bool fxLight::channelValue(U32 channel, const char* keys, F32 period, bool lerp, F32 min, F32 max, F32 dt, F32* out)
{
   // Moves the channel on by dt before the keys are looked at, so it is to be called at most once
   // per channel and frame. A null string counts as having no keys.
   const LightKeys::Position at = mChannels[channel].step(dt, period, lerp);
   return LightKeys::keyValue(keys, keys ? dStrlen(keys) : 0, at, min, max, out);
}

void fxLight::animateLight()
{
   const U32 now = realClock();
   // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967291 to 5 is
   // 10 ms, or 0.01 seconds.
   const F32 dt = F32(now - mLastAnimateTime) / 1000.0f;
   mLastAnimateTime = now;
   if (!mLightData)
      return;
   fxLightData& d = *mLightData;
   // Raises short, negative or NaN periods to the minimum before a channel steps with them. The
   // pointers lead into the shared block, so the raised value stays there.
   for (F32* period : {&d.colourTime, &d.brightnessTime, &d.radiusTime, &d.offsetTime, &d.rotationTime})
      if (!(*period >= LightKeys::MinPeriod))
         *period = LightKeys::MinPeriod;

   // Starts from the block's colour each time; otherwise the brightness factor applied below would
   // pile up from frame to frame.
   mColour = d.colour;
   if (d.animColour)
   {
      // One step serves red, green and blue, which keeps the three in time. Stepping once per
      // colour would run the channel three times as fast.
      const LightKeys::Position at = mChannels[ColourChannel].step(dt, d.colourTime, d.lerpColour);
      // With single keys the red string drives all three, but each keeps its own range: a minimum
      // of (1, 0, 0) and a maximum of (1, 1, 0) leave red at 1 and move green between 0 and 1.
      const StringTableEntry green = d.singleColourKeys ? d.redKeys : d.greenKeys;
      const StringTableEntry blue = d.singleColourKeys ? d.redKeys : d.blueKeys;
      F32 r = 0, g = 0, b = 0;
      // The animated colour is taken only if all three strings give a value; otherwise the block's
      // fixed colour stays.
      if (LightKeys::keyValue(d.redKeys, dStrlen(d.redKeys), at, d.minColour.red, d.maxColour.red, &r) &&
          LightKeys::keyValue(green, dStrlen(green), at, d.minColour.green, d.maxColour.green, &g) &&
          LightKeys::keyValue(blue, dStrlen(blue), at, d.minColour.blue, d.maxColour.blue, &b))
         mColour = {r, g, b, mColour.alpha};
   }
   mBrightness = d.brightness;
   if (d.animBrightness)
      channelValue(BrightnessChannel, d.brightnessKeys, d.brightnessTime, d.lerpBrightness, d.minBrightness,
                   d.maxBrightness, dt, &mBrightness);
   // Comes after both animations, so an animated brightness scales an animated colour: 0.5 at
   // brightness 2 becomes 1. The flare sees this scaled colour too.
   brighten(mColour, mBrightness);
   mRadius = d.radius;
   if (d.animRadius)
      channelValue(RadiusChannel, d.radiusKeys, d.radiusTime, d.lerpRadius, d.minRadius, d.maxRadius, dt, &mRadius);
   mRotation = 0;
   if (d.animRotation)
   {
      mRotation = d.minRotation;
      channelValue(RotationChannel, d.rotationKeys, d.rotationTime, d.lerpRotation, d.minRotation, d.maxRotation, dt,
                   &mRotation);
   }
   if (attachedToObject)
      updateAttachedPosition();
   mOffset = {0, 0, 0};
   if (d.animOffsets)
   {
      // One key value, 0 to 1, moves all three axes from start to end.
      F32 share = 0;
      // From (0, 0, 0) to (0, 0, 4), a share of 0.25 gives the offset (0, 0, 1).
      if (channelValue(OffsetChannel, d.offsetKeys, d.offsetTime, d.lerpOffset, 0, 1, dt, &share))
         mOffset = d.startOffset + (d.endOffset - d.startOffset) * share;
   }
   // An attached light starts from the place set by updateAttachedPosition, a free one from its
   // render transform. Neither start includes the last frame's offset, so offsets do not add up.
   const Point3F base = attachedToObject ? mPosition : getRenderTransform().getPosition();
   mPosition = base + mOffset;
   updateObjectBox();
}

// Covers both the object's origin and the offset light with half a unit to spare. An offset of (2,
// 0, -1) gives the minimum (-0.5, -0.5, -1.5) and the maximum (2.5, 0.5, 0.5). It has to be called
// again whenever mOffset changes.
void fxLight::updateObjectBox()
{
   mObjBox.min = {std::min(mOffset.x, 0.0f) - 0.5f, std::min(mOffset.y, 0.0f) - 0.5f,
                         std::min(mOffset.z, 0.0f) - 0.5f};
   mObjBox.max = {std::max(mOffset.x, 0.0f) + 0.5f, std::max(mOffset.y, 0.0f) + 0.5f,
                         std::max(mOffset.z, 0.0f) + 0.5f};
   resetWorldBox();
}

// Clearing the pointer makes a second call do nothing, so callers need not know whether the light
// is registered.
void fxLight::removeLight()
{
   if (mLightManager)
      mLightManager->removeLight(&mLight);
   mLightManager = nullptr;
}

void fxLight::registerLights(LightManager* manager, bool lightingScene)
{
   if (!enable)
   {
      removeLight();
      return;
   }
   // Comes before the lightingScene test, so the keys advance and the position is brought up to
   // date in that pass as well, although no light is handed over.
   animateLight();
   if (lightingScene)
      return;
   // A light switched off in its block is withdrawn from the manager that holds it, not merely
   // left out of this pass.
   if (!manager || !mLightData || !mLightData->lightOn)
   {
      removeLight();
      return;
   }
   mLight.position = mPosition;
   mLight.color = mColour;
   mLight.radius = mRadius;
   // One manager holds the light at a time.
   if (mLightManager != manager)
      removeLight();
   mLightManager = manager;
   manager->addLight(&mLight);
}

U32 fxLight::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & FxLightMask))
   {
      // The transform, the enable byte and the icon size share one mask bit, so a change to any of
      // them sends all three.
      stream->writeAffineTransform(mObjToWorld);
      writeByteFlag(stream, enable);
      stream->write(iconSize);
   }
   return retMask;
}

void fxLight::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      Matrix4F transform;
      stream->readAffineTransform(&transform);
      enable = readByteFlag(stream);
      Effects::readFinite(stream, &iconSize);
      // Applied after the whole group has been read. The values go through readByteFlag and
      // readFinite to match packUpdate's byte and float.
      setTransform(transform);
   }
   // Outside the flag test: any update that arrives restarts the key animation and both clocks,
   // even if it carries no light data.
   reset();
}

bool fxLight::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   // Without a flare the image is queued only in the mission editor, where renderSceneImage draws
   // the icon instead.
   const bool wanted = (mLightData && mLightData->flareOn) || Con::getBoolVariable("editingMission");
   if (!wanted || !takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   // Drawn after the rest of the scene, since the flare ignores the depth buffer and would
   // otherwise be painted over.
   image->sortType = SceneRenderImage::ImageDrawLast;
   state->insertRenderImage(image);
   return false;
}

// Needs mLightData. Between the two distances the size runs linearly: from size 2 at 10 to size 1
// at 110, a distance of 60 gives 2 + 50 * -1 / 100 = 1.5. The division is reached only when the
// distance lies strictly between near and far, so the divisor is above zero.
F32 fxLight::flareSizeAt(F32 distance) const
{
   const fxLightData& d = *mLightData;
   if (d.constantSizeOn)
      return d.constantSize;
   if (distance <= d.nearDistance)
      return d.nearSize;
   if (distance < d.farDistance)
      return d.nearSize + (distance - d.nearDistance) * (d.farSize - d.nearSize) / (d.farDistance - d.nearDistance);
   return d.farSize;
}

void fxLight::renderSceneImage(SceneState* state)
{
   if (!enable || !mLightData || !mLightData->lightOn)
      return;
   const fxLightData& d = *mLightData;
   const TextureRef& texture = d.flareOn ? mFlareTexture : mIconTexture;
   if (texture.isNull())
      return;
   const U32 now = realClock();
   const F32 dt = F32(now - mLastRenderTime) / 1000.0f;
   // Moves only when the light gets this far. After ten seconds undrawn the next dt is about 10,
   // enough to finish a shorter fade in one step.
   mLastRenderTime = now;

   const RectI viewport = beginFlare(state, getRenderTransform(), mPosition);
   GL::Enable(GL_BLEND);
   GL::Enable(GL_TEXTURE_2D);
   GL::Disable(GL_DEPTH_TEST);
   U32 source = 0, destination = 0;
   if (!flareBlendFactors(d.blendMode, &source, &destination))
      Con::printf("fxLight: Invalid Blend Mode Selected!");
   GL::BlendFunc(source, destination);
   F32 size = 0;
   if (d.flareOn)
   {
      GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      Point3F screen;
      // A position that cannot be projected leaves the size at 0, so no quad is drawn, but the
      // fade below still runs on.
      if (GLState::projectToScreen(mPosition, screen))
         size = flareSizeAt((mPosition - state->getCameraPosition()).len());
      // With a fade time of 0.5 and frames of 0.1 seconds the step is 0.2, so the flare takes five
      // frames to appear or vanish. A time of 0 switches at once and avoids the division.
      const F32 step = d.fadeTime > 0 ? dt / d.fadeTime : 1.0f;
      if (testLightOcclusion(mPosition, nullptr))
         mFlareFade = std::min(mFlareFade + step, 1.0f);
      else
         mFlareFade = std::max(mFlareFade - step, 0.0f);
      size *= mFlareFade;
      // Uses the animated colour after brightening, so a dim light shrinks its flare and a black
      // one removes it.
      if (d.linkFlareSize)
         size *= flareLuminance(mColour);
      GL::BindTexture(GL_TEXTURE_2D, mFlareTexture.getGLName());
      const ColorF& tint = d.linkFlare ? mColour : d.flareColour;
      GL::Color3f(tint.red, tint.green, tint.blue);
   }
   else
   {
      // The icon replaces the block's blend factors with ordinary alpha blending, whatever the
      // mode.
      GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      // iconSize is the full edge, while drawFlareQuad takes half of it: an icon of size 2 passes
      // 1.
      size = iconSize * 0.5f;
      GL::BindTexture(GL_TEXTURE_2D, mIconTexture.getGLName());
   }
   // A hidden flare skips only the quad; endFlare must still run to restore the matrices and the
   // viewport.
   if (size > 0)
      drawFlareQuad(size, mRotation);

   endFlare(viewport);
}

// Tells whether the local viewer sees point, by casting a ray from the control object's camera. No
// connection, no control object, one of another type or no camera transform all count as not seen.
// flareTP decides whether a third-person view may see the flare at all.
bool flareLineOfSight(SceneObject* self, const Point3F& point, SceneObject* ignore, bool flareTP, U32 occluders)
{
   GameConnection* connection = Effects::connectionToServer();
   ShapeBase* control = connection ? connection->getControlObject() : nullptr;
   if (!control || !(control->getType() & fxLight::ViewerTypes))
      return false;
   const bool firstPerson = control->isFirstPerson();
   if (!firstPerson && !flareTP)
      return false;
   Matrix4F camera;
   if (!connection->getControlCameraTransform(0, &camera))
      return false;
   if (firstPerson)
   {
      // In first person the ray starts at the viewer's own body, which could block it. The
      // matching enableCollision calls follow the cast, so nothing in between may return early.
      control->disableCollision();
      if (ignore)
         ignore->disableCollision();
   }
   // The object's real box follows the animated offset. It is swapped for a unit cube during the
   // cast and put back afterwards, with the world box and render transform set anew both times so
   // that they agree with the box in use.
   const Box3F saved = self->getObjBox();
   self->setObjBox(UnitCube);
   self->resetWorldBox();
   self->setRenderTransform(self->getTransform());
   SceneRayInfo info;
   const bool hit = gClientContainer.castRay(camera.getPosition(), point, occluders, &info);
   self->setObjBox(saved);
   self->resetWorldBox();
   self->setRenderTransform(self->getTransform());
   if (firstPerson)
   {
      control->enableCollision();
      if (ignore)
         ignore->enableCollision();
   }
   return !hit;
}

bool fxLight::testLightOcclusion(const Point3F& point, SceneObject* ignore)
{
   // Without a block the third-person setting counts as off, so only a first-person viewer can
   // pass the test.
   return flareLineOfSight(this, point, ignore, mLightData && mLightData->flareTP, OccluderTypes);
}

ConsoleMethod(fxLight, setEnable, void, 3, 3, "") { object->setEnable(dAtob(argv[2])); }

ConsoleMethod(fxLight, reset, void, 2, 2, "") { object->reset(); }
