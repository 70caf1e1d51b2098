/*
 * A light that the server owns and each client mirrors as a ghost, plus a storm variant that
 * flashes at random intervals. Setters split by side: on the server they store the value and mark
 * a mask bit, and on a ghost they write it into mLightRecord, the record the client's light
 * manager holds by pointer. Field edits and unpackUpdate both go through those setters, so either
 * route gets the same clamping. For storms the server counts down and sends a set of brightness
 * keys, which the ghost plays back over time into the record's colour.
 */
#include "game/light.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "game/effectSupport.h"
#include "game/processList.h"
#include "net/netConnection.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

IMPLEMENT_CO_NETOBJECT_V1(Light);
IMPLEMENT_CO_NETOBJECT_V1(StormLight);

namespace
{
const EnumTable::Enums LightTypeEnums[] = {{LightPoint, "Point"}, {LightVector, "Vector"}, {LightAmbient, "Ambient"},
                                           {LightSpot, "Spot"}};
// The last two rows are unions of the first three: 0x1C00 | 0x6000 gives 0x7C00, and adding 0xFF
// gives 0x7CFF.
const EnumTable::Enums LightMaskEnums[] = {{0xFF, "Environment"},
                                           {0x1C00, "Actors"},
                                           {0x6000, "Props"},
                                           {0x7C00, "Actors,Props"},
                                           {0x7CFF, "Environment,Actors,Props"}};
/// Fixed-point values travel as value x 65536 in 32 bits.
constexpr F32 FixedUnits = 65536.0f;
constexpr U32 ColorBits = 8;
constexpr U32 TypeBits = 8;
constexpr U32 FlashCountBits = 4;
/// Flash keys are brightness 0..255.
constexpr F32 KeyScale = 1.0f / 255.0f;
const ColorF Grey{0.5f, 0.5f, 0.5f, 1};

// Keeps components inside what colorByte can carry. Unclamped, 1.5 would become 382, and its low 8
// bits would arrive as 126, a dimmer colour instead of a brighter one.
ColorF clampColor(const ColorF& c)
{
   return {std::clamp(c.red, 0.0f, 1.0f), std::clamp(c.green, 0.0f, 1.0f), std::clamp(c.blue, 0.0f, 1.0f),
           std::clamp(c.alpha, 0.0f, 1.0f)};
}

/// A colour component as the 8 bits it travels in.
U32 colorByte(F32 component) { return U32(S32(component * 255.0f)) & 0xFF; }

// The 32 bits are read back as signed, so negative values survive: 98304 gives 1.5 and -32768
// gives -0.5. The range is roughly -32768 to 32768 in steps of 1/65536.
F32 readFixed(BitStream* stream)
{
   const S32 value = S32(stream->readInt(32));
   return F32(value) / FixedUnits;
}

void writeFixed(BitStream* stream, F32 value) { stream->writeInt(U32(Effects::scaledInt(value, FixedUnits)), 32); }

void printColumns(const Matrix4F& m)
{
   static const char* const Lines[] = {"x: [ %.3f, %.3f, %.3f ]", "y: [ %.3f, %.3f, %.3f ]", "z: [ %.3f, %.3f, %.3f ]",
                                       "t: [ %.3f, %.3f, %.3f ]"};
   for (U32 c = 0; c < 4; c++)
   {
      const Point3F column = m.getColumn3(c);
      Con::printf(Lines[c], column.x, column.y, column.z);
   }
}
} // namespace

// The counts must match the arrays above; a row added there stays unseen until its count is raised
// too.
EnumTable gLightTypeTable(4, LightTypeEnums);
EnumTable gLightMaskTable(5, LightMaskEnums);
bool gRenderLights = false;

// One generator for all storm lights, built on first use. Because it is shared, seeding it for one
// light also changes the numbers the others draw next.
MRandomLCG& lightRandom()
{
   static MRandomLCG random;
   return random;
}

// ---- Light -----------------------------------------------------------------------------------------------------

Light::Light()
{
   mTypeMask |= Effects::ObjectTypes::Environment;
   mNetFlags |= ScopeAlways | Ghostable;
   mCategoryBits |= IgnoredCategoryBit;
   mSpotTexture = StringTable::insert("");
   // The scale doubles as the radius: fillRecord and packUpdate read only x, and setScale keeps
   // the three axes equal.
   mObjScale = {DefaultRadius, DefaultRadius, DefaultRadius};
   mLightRecord.type = LightPoint;
   mLightRecord.mask = 0xFFFFFFFFu;
   mLightRecord.radius = DefaultRadius;
   mLightRecord.spotAngle = 180.0f;
}

Light::~Light() = default;

void Light::initPersistFields()
{
   Parent::initPersistFields();
   addField("type", TypeEnum, Offset(mType, Light), 1, &gLightTypeTable);
   addField("mask", TypeEnum, Offset(mMask, Light), 1, &gLightMaskTable);
   addField("color", TypeColorF, Offset(mColor, Light));
   addField("shadowCaster", TypeBool, Offset(mShadowCaster, Light));
   addField("spotAngle", TypeF32, Offset(mSpotAngle, Light));
   addField("spotTexture", TypeFilename, Offset(mSpotTexture, Light));
   addField("render", TypeBool, Offset(mRender, Light));
}

// Brings the record in line with the members before the light manager first sees it. Later changes
// reach the record one at a time through the setters.
void Light::fillRecord()
{
   mLightRecord.type = mType;
   mLightRecord.mask = U32(mMask);
   mLightRecord.position = getPosition();
   for (U32 axis = 0; axis < 3; axis++)
      mLightRecord.basis[axis] = mObjToWorld.getColumn3(axis);
   mLightRecord.color = mColor;
   mLightRecord.radius = mObjScale.x;
   mLightRecord.shadowCaster = mShadowCaster;
}

bool Light::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A unit cube around the centre; the object's scale, which is the radius, stretches it to
   // enclose the light's sphere. It has to be set before resetWorldBox derives the world box from
   // it.
   mObjBox = {{-1, -1, -1}, {1, 1, 1}};
   resetWorldBox();
   if (isGhost())
   {
      // The record is filled before it is registered, so the manager never holds a half-set light.
      // Server objects skip this, since only ghosts light the client's scene.
      fillRecord();
      if (gClientSceneGraph)
         gClientSceneGraph->getLightManager().addLight(&mLightRecord);
   }
   addToScene();
   return true;
}

void Light::onRemove()
{
   removeFromScene();
   // The manager was given the address of a member, so the record must leave it before this object
   // is destroyed.
   if (isGhost() && gClientSceneGraph)
      gClientSceneGraph->getLightManager().removeLight(&mLightRecord);
   Parent::onRemove();
}

// A field edit writes straight into the member and bypasses the setter. Handing the member back to
// its own setter applies the clamping and then marks the change for sending or updates the record.
// A new field that is networked needs a branch here, or edits to it will not be sent.
void Light::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   if (!dStrcasecmp(slotName, "type"))
      setType(mType);
   else if (!dStrcasecmp(slotName, "mask"))
      setMask(U32(mMask));
   else if (!dStrcasecmp(slotName, "color"))
      setColor(mColor);
   else if (!dStrcasecmp(slotName, "spotAngle"))
      setSpotAngle(mSpotAngle);
   else if (!dStrcasecmp(slotName, "position") || !dStrcasecmp(slotName, "rotation"))
      setTransform(mObjToWorld);
   else if (!dStrcasecmp(slotName, "scale"))
      setScale(mObjScale);
   else if (!dStrcasecmp(slotName, "shadowCaster"))
      setShadowCaster(mShadowCaster);
   else if (!dStrcasecmp(slotName, "spotTexture"))
      setSpotTexture(mSpotTexture);
   else if (!dStrcasecmp(slotName, "render"))
      setRender(mRender);
}

void Light::setType(S32 type)
{
   mType = type;
   if (isGhost())
      mLightRecord.type = type;
   else
      setMaskBits(TypeMask);
}

void Light::setMask(U32 mask)
{
   mMask = S32(mask);
   if (isGhost())
      mLightRecord.mask = mask;
   else
      setMaskBits(MaskMask);
}

void Light::setColor(const ColorF& color)
{
   mColor = clampColor(color);
   if (isGhost())
      mLightRecord.color = mColor;
   else
      setMaskBits(ColorMask);
}

void Light::setSpotAngle(F32 angle)
{
   // The sign is dropped and the size capped, so -45 becomes 45 and infinity becomes MaxSpotAngle.
   // NaN passes through std::min unchanged because the comparison with it is false.
   mSpotAngle = std::min(std::fabs(angle), MaxSpotAngle);
   // A NaN angle would reach the manager's cone test.
   if (std::isnan(mSpotAngle))
      mSpotAngle = MaxSpotAngle;
   if (isGhost())
      mLightRecord.spotAngle = mSpotAngle;
   else
      setMaskBits(SpotAngleMask);
}

void Light::setShadowCaster(bool caster)
{
   mShadowCaster = caster;
   if (isGhost())
      mLightRecord.shadowCaster = caster;
   else
      setMaskBits(ShadowMask);
}

void Light::setSpotTexture(StringTableEntry name)
{
   // Null turns into the interned empty string, so the test of the first character below and
   // writeString in packUpdate have a string to read.
   mSpotTexture = name ? name : StringTable::insert("");
   if (!isGhost())
   {
      setMaskBits(SpotTextureMask);
      return;
   }
   if (!mSpotTexture[0])
      return;
   // On a ghost the name comes from the server, so it is checked before it is used to open a file.
   // A refused name stays in mSpotTexture, but the record's texture is left as it was.
   if (!Effects::isLoadableName(mSpotTexture))
   {
      Con::errorf("Light: refused the spot texture \"%s\" from the server", mSpotTexture);
      return;
   }
   mLightRecord.spotTexture.setFromFile(mSpotTexture, TextureType::Mesh, true);
}

// The record has no counterpart for this flag: prepRenderImage reads it from the member, so a
// ghost only needs to store it.
void Light::setRender(bool render)
{
   mRender = render;
   if (!isGhost())
      setMaskBits(RenderMask);
}

void Light::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   if (isGhost())
   {
      mLightRecord.position = getPosition();
      for (U32 axis = 0; axis < 3; axis++)
         mLightRecord.basis[axis] = mObjToWorld.getColumn3(axis);
   }
   else
      setMaskBits(TransformMask);
}

void Light::setScale(const Point3F& scale)
{
   // Only x counts: {-5, 2, 9} gives a radius of 5 on all three axes. A NaN or infinite x gives 0,
   // which keeps it out of the world box and the record.
   F32 radius = std::fabs(scale.x);
   if (!std::isfinite(radius))
      radius = 0;
   Parent::setScale({radius, radius, radius});
   if (isGhost())
      mLightRecord.radius = radius;
   else
      setMaskBits(ScaleRadiusMask);
}

U32 Light::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // The mask goes first, since it tells the reader which fields follow. The tests, their order
   // and the bit widths below must mirror unpackUpdate exactly; one mismatch shifts everything
   // read after it.
   stream->writeInt(mask, 32);
   if (mask & TypeMask)
      stream->writeInt(U32(mType), TypeBits);
   if (mask & MaskMask)
      stream->writeInt(U32(mMask), 32);
   // Alpha is not sent, and the reader sets it to 1. Bytes are truncated, so 0.5 travels as 127
   // and arrives as about 0.498.
   if (mask & ColorMask)
      for (F32 component : {mColor.red, mColor.green, mColor.blue})
         stream->writeInt(colorByte(component), ColorBits);
   if (mask & SpotAngleMask)
      writeFixed(stream, mSpotAngle);
   if (mask & TransformMask)
      stream->writeAffineTransform(mObjToWorld);
   if (mask & ScaleRadiusMask)
      writeFixed(stream, mObjScale.x);
   if (mask & ShadowMask)
      stream->writeFlag(mShadowCaster);
   if (mask & SpotTextureMask)
      stream->writeString(mSpotTexture);
   if (mask & RenderMask)
      stream->writeFlag(mRender);
   return retMask;
}

void Light::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   // Values are applied through the setters, which on a ghost update the light record at once and
   // repeat the server's clamping on what the stream delivered.
   const U32 mask = stream->readInt(32);
   if (mask & TypeMask)
      setType(S32(stream->readInt(TypeBits)));
   if (mask & MaskMask)
      setMask(stream->readInt(32));
   if (mask & ColorMask)
   {
      ColorF color{0, 0, 0, 1};
      color.red = F32(stream->readInt(ColorBits)) * KeyScale;
      color.green = F32(stream->readInt(ColorBits)) * KeyScale;
      color.blue = F32(stream->readInt(ColorBits)) * KeyScale;
      setColor(color);
   }
   if (mask & SpotAngleMask)
      setSpotAngle(readFixed(stream));
   if (mask & TransformMask)
   {
      Matrix4F transform;
      stream->readAffineTransform(&transform);
      setTransform(transform);
   }
   if (mask & ScaleRadiusMask)
   {
      const F32 radius = readFixed(stream);
      setScale({radius, radius, radius});
   }
   if (mask & ShadowMask)
      setShadowCaster(stream->readFlag());
   if (mask & SpotTextureMask)
      setSpotTexture(stream->readInternedString());
   if (mask & RenderMask)
      setRender(stream->readFlag());
}

bool Light::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey))
      return false;
   // This concerns only the visible marker, a sphere and three axes. The light itself works
   // through the manager whether or not the marker is drawn.
   if ((gRenderLights || mRender) && state->isObjectRendered(this))
   {
      SceneRenderImage* image = new SceneRenderImage;
      image->obj = this;
      image->sortType = SceneRenderImage::ImageOpaque;
      state->insertRenderImage(image);
   }
   return false;
}

void Light::renderObject(SceneState*, SceneRenderImage*)
{
   const RectI viewport = GLState::getViewport();
   GL::PushAttrib(GL_ALL_ATTRIB_BITS);
   GL::Disable(GL_LIGHTING);
   GL::Disable(GL_CULL_FACE);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LEQUAL);
   GL::DepthMask(GL_TRUE);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   GLState::multMatrix(mObjToWorld);
   // The sphere is drawn with radius 1, so this scale makes it show the light's actual reach.
   GLState::scale(mObjScale.x, mObjScale.y, mObjScale.z);
   odeRenderSphere(1.0f, Grey, false, Grey);
   GLState::popMatrix();
   // Red, blue and green along the first, second and third axis.
   static const ColorF AxisColors[3] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}};
   const Point3F origin = getPosition();
   GL::Begin(GL_LINES);
   for (U32 axis = 0; axis < 3; axis++)
   {
      // The matrix has been popped by now, so these are world positions. The lines take their
      // length from the matrix columns alone and do not grow with the radius.
      const Point3F end = origin + mObjToWorld.getColumn3(axis);
      GL::Color3f(AxisColors[axis].red, AxisColors[axis].green, AxisColors[axis].blue);
      GL::Vertex3f(origin.x, origin.y, origin.z);
      GL::Vertex3f(end.x, end.y, end.z);
   }
   GL::End();
   GL::PopAttrib();
   GLState::setViewport(viewport);
   GSurface::resetRenderState();
}

void Light::dumpMatrix() const
{
   Con::printf("orig:");
   printColumns(mObjToWorld);
   // Inverted in a copy because invertGeneral works in place and the light must keep its
   // transform.
   Matrix4F inverse = mObjToWorld;
   inverse.invertGeneral();
   Con::printf("invortho:");
   printColumns(inverse);
}

// Flips one global that shows the markers of all lights at once; the "render" field does the same
// for a single light.
ConsoleFunction(toggleLightRender, void, 1, 1, "") { gRenderLights = !gRenderLights; }

ConsoleMethod(Light, dumpMtx, void, 2, 2, "") { object->dumpMatrix(); }

// ---- StormLight ------------------------------------------------------------------------------------------------

StormLight::StormLight()
{
   // Each storm light starts the shared generator afresh from its own address.
   lightRandom().setSeed(S32(U32(reinterpret_cast<uintptr_t>(this)) & 0x7FFFFFFF));
   Light::setType(LightVector);
   prepareFlash();
}

bool StormLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The constructor's countdown knew only the default interval.
   if (!isGhost())
      prepareFlash();
   return true;
}

void StormLight::initPersistFields()
{
   Parent::initPersistFields();
   // The constructor fixes the type to LightVector, and a cone angle has no use there, so neither
   // is offered as a field.
   removeField("type");
   removeField("spotAngle");
   addField("interval", TypeF32, Offset(interval, StormLight));
   addField("intervalVariance", TypeF32, Offset(intervalVariance, StormLight));
}

void StormLight::prepareFlash()
{
   MRandomLCG& random = lightRandom();
   const F32 sign = (random.nextInt() & 1) ? 1.0f : -1.0f;
   // The interval is shifted up or down by a random share of the variance. With interval 10,
   // variance 4, a draw of 1073741824 (one half) and a negative sign, the countdown is 10 - 0.5 *
   // 4 = 8 seconds.
   mNextFlashCountdown = interval + F32(random.nextInt()) * (1.0f / 2147483648.0f) * intervalVariance * sign;
   // Gives 5 to 9 as the index of the last key. Keys 0 and last stay 0, so each flash rises from
   // black and falls back to it.
   const U32 last = U32(random.nextInt()) % 5 + 5;
   mFlashDuration = F32(last) * KeySeconds;
   std::fill(std::begin(mFlashKeys), std::end(mFlashKeys), U8(0));
   for (U32 i = 1; i < last; i++)
   {
      const U32 e = U32(random.nextInt()) & 0xFF;
      // Brightens the draw by half and caps it: 100 becomes 150, and anything from 170 up becomes
      // 255, so about a third of the inner keys are at full brightness.
      mFlashKeys[i] = U8(std::min(e + e / 2, 255u));
   }
}

// Recovers the key index from the duration. The added 0.5 rounds to the nearest whole number, so a
// product of 6.9999 still gives 7 instead of being cut to 6.
U32 StormLight::getLastKey() const
{
   return std::min(U32(S32(mFlashDuration * 10.0f + 0.5f)), MaxFlashKeys - 1);
}

void StormLight::setColor(const ColorF& color)
{
   // Unlike Light::setColor, this leaves the record alone on a ghost: advanceTime sets the
   // record's colour from mColor times the flash brightness, and a direct write would light the
   // scene between flashes.
   mColor = clampColor(color);
   if (!isGhost())
      setMaskBits(ColorMask);
}

void StormLight::advanceTime(F32 seconds)
{
   if (ProcessList::isPaused())
      return;
   if (!isGhost())
   {
      // A countdown that is already zero or less does not fire, so an interval of 0 without
      // variance means no flashes.
      if (mNextFlashCountdown <= 0)
         return;
      mNextFlashCountdown -= seconds;
      if (mNextFlashCountdown > 0)
         return;
      // Prepared once, here: every ghost gets this flash, and the next
      // countdown starts now, however many clients connect.
      prepareFlash();
      setMaskBits(FlashMask);
      return;
   }
   // Zero marks that no flash is playing; unpackUpdate sets a new duration to start one.
   if (mFlashDuration == 0)
      return;
   mFlashElapsed += seconds;
   if (mFlashDuration <= mFlashElapsed)
   {
      // Black is written once at the end, because the early return above stops any further updates
      // until the next flash.
      mLightRecord.color = {0, 0, 0, 1};
      mFlashDuration = 0;
      return;
   }
   // Ten keys per second, blended linearly. At 0.25 s p is 2.5, so i is 2 and f is 0.5; keys of
   // 100 and 200 give 150, and h is 150/255, about 0.59. The cap on i keeps i + 1 inside the
   // array.
   const F32 p = mFlashElapsed * 10.0f;
   const U32 i = std::min(U32(p), MaxFlashKeys - 2);
   const F32 f = p - std::floor(p);
   const F32 h = (F32(mFlashKeys[i]) + f * (F32(mFlashKeys[i + 1]) - F32(mFlashKeys[i]))) * KeyScale;
   mLightRecord.color = {mColor.red * h, mColor.green * h, mColor.blue * h, 1};
}

U32 StormLight::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // The mask is written a second time because Light::unpackUpdate keeps its copy to itself, and
   // the storm part has to read its own.
   stream->writeInt(mask, 32);
   if (mask & FlashMask)
   {
      const U32 last = getLastKey();
      // The index of the last key is sent, not the count, so last + 1 keys follow: a value of 7 is
      // followed by 8 bytes.
      stream->writeInt(last, FlashCountBits);
      for (U32 i = 0; i <= last; i++)
         stream->writeInt(mFlashKeys[i], 8);
   }
   return retMask;
}

void StormLight::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   const U32 mask = stream->readInt(32);
   if (!(mask & FlashMask))
      return;
   const U32 last = stream->readInt(FlashCountBits);
   // Four bits can carry up to 15, so the index is checked before it is used to fill the array. On
   // failure the current flash is left unchanged and the keys stay unread in the stream.
   if (last >= MaxFlashKeys)
   {
      NetConnection::setLastError("Invalid packet: a storm flash of %u keys, at most %u fit", last + 1, MaxFlashKeys);
      return;
   }
   mFlashDuration = F32(last) * KeySeconds;
   std::fill(std::begin(mFlashKeys), std::end(mFlashKeys), U8(0));
   for (U32 i = 0; i <= last; i++)
      mFlashKeys[i] = U8(stream->readInt(8));
   // Starts playback from key 0, also when a new flash arrives while an earlier one is still
   // running.
   mFlashElapsed = 0;
}
