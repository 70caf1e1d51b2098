/*
 * Carries one lightning strike from the server's timer to pixels on each client. On the server,
 * processTick accumulates time and posts one WeatherLightningStrikeEvent per client connection,
 * holding two fractions of the box. On the client, the event's process hands itself to
 * processEvent, which turns the fractions into a world position, finds the ground and appends a
 * bolt to mBolts. From then on advanceTime ages and drops bolts, while renderObject draws those
 * that remain. The data block must have been through preload first, because processEvent picks
 * only among the textures counted in loaded.
 */
#include "game/weatherLightning.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/effectSupport.h"
#include "game/processList.h"
#include "net/netConnection.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(WeatherLightningData);
IMPLEMENT_CO_NETOBJECT_V1(WeatherLightning);
IMPLEMENT_CO_CLIENTEVENT_V1(WeatherLightningStrikeEvent);

namespace
{
// Five flags close the block's stream. packData writes them all false, while unpackData accepts a
// set flag and skips the 12 bits behind it, so both sides must agree on this count or whatever
// follows in the stream is misread.
constexpr U32 ReservedRefs = 5;

/// The unit vector, or (0, 0, 1) for one too short to have a direction.
Point3F unitOrUp(const Point3F& v)
{
   const F32 length = v.len();
   return length > 1e-6f ? v * (1.0f / length) : Point3F{0, 0, 1};
}

void vertex(const Point3F& p, F32 u, F32 v)
{
   GL::TexCoord2f(u, v);
   GL::Vertex3f(p.x, p.y, p.z);
}

void bindOrNone(U32 glName) { GL::BindTexture(GL_TEXTURE_2D, glName); }

/// A quad along the bolt from s to e, half width w across side.
void boltQuad(const Point3F& s, const Point3F& e, const Point3F& side, F32 w)
{
   GL::Begin(GL_POLYGON);
   vertex(s - side * w, 0, 0);
   vertex(s + side * w, 0, 1);
   vertex(e + side * w, 1, 1);
   vertex(e - side * w, 1, 0);
   GL::End();
}
} // namespace

// ---- the block -------------------------------------------------------------------------------------------------

constexpr U32 WeatherLightningData::Counts[KindCount];

// Gives each slot an interned string instead of leaving the pointer uninitialised, since preload
// reads a name's first character directly.
WeatherLightningData::WeatherLightningData()
{
   for (U32 kind = 0; kind < KindCount; kind++)
      for (U32 i = 0; i < Counts[kind]; i++)
         names(kind)[i] = StringTable::insert("");
}

StringTableEntry* WeatherLightningData::names(U32 kind)
{
   return kind == StrikeKind ? strikeTextures : kind == FlashKind ? flashTextures : fuzzyTextures;
}

void WeatherLightningData::initPersistFields()
{
   Parent::initPersistFields();
   addField("strikeTextures", TypeFilename, Offset(strikeTextures, WeatherLightningData), 6);
   addField("flashTextures", TypeFilename, Offset(flashTextures, WeatherLightningData), 4);
   addField("fuzzyTextures", TypeFilename, Offset(fuzzyTextures, WeatherLightningData), 2);
}

void WeatherLightningData::sortNames(StringTableEntry* list, U32 count)
{
   // Emptiness is compared before the text, so dStrcasecmp sees neither a null nor an empty name.
   // Two empty names compare as equal, which keeps the ordering strict as std::stable_sort
   // requires. Names differing only in case keep their relative order.
   std::stable_sort(list, list + count, [](StringTableEntry a, StringTableEntry b) {
      const bool aEmpty = !a || !a[0];
      const bool bEmpty = !b || !b[0];
      if (aEmpty != bEmpty)
         return bEmpty;
      return !aEmpty && dStrcasecmp(a, b) < 0;
   });
}

void WeatherLightningData::packData(BitStream* stream)
{
   Parent::packData(stream);
   for (U32 kind = 0; kind < KindCount; kind++)
      for (U32 i = 0; i < Counts[kind]; i++)
         stream->writeString(names(kind)[i]);
   for (U32 i = 0; i < ReservedRefs; i++)
      stream->writeFlag(false);
}

void WeatherLightningData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   mRefusedName = false;
   for (U32 kind = 0; kind < KindCount; kind++)
      for (U32 i = 0; i < Counts[kind]; i++)
      {
         names(kind)[i] = stream->readInternedString();
         // The flag is sticky: one refused name marks the whole block, whatever the later names
         // are. Reading still goes on to the end so that the stream stays in step; the refusal is
         // reported later, by preload.
         mRefusedName = mRefusedName || !Effects::isLoadableName(names(kind)[i]);
      }
   for (U32 i = 0; i < ReservedRefs; i++)
      if (stream->readFlag())
         stream->readInt(12);
}

bool WeatherLightningData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (mRefusedName)
   {
      dSprintf(errorBuffer, bufferSize, "WeatherLightningData(%s): refused a texture from the server",
               Effects::nameOf(this));
      return false;
   }
   for (U32 kind = 0; kind < KindCount; kind++)
   {
      // Sorting moves the empty names to the end, which is what lets the loading loop below stop
      // at the first one. The server sorts as well but loads nothing, so its loaded counts stay 0.
      sortNames(names(kind), Counts[kind]);
      loaded[kind] = 0;
      if (server)
         continue;
      for (U32 i = 0; i < Counts[kind] && names(kind)[i][0]; i++)
      {
         // The slot index advances only after a successful load, so the next name reuses the slot
         // of a failed one. Slots 0 to loaded - 1 are therefore filled without gaps, as
         // uniformIndex needs.
         TextureRef& texture = textures[kind][loaded[kind]];
         if (texture.setFromFile(names(kind)[i], TextureType::Mesh, false))
            loaded[kind]++;
      }
   }
   return true;
}

// ---- bolts -----------------------------------------------------------------------------------------------------

F32 WeatherBolt::boltAlpha(F32 t)
{
   // Three equal phases of about 0.117 s: a steep cube-root rise, a hold at 1, then a linear fall.
   // An eighth of the way through the first phase the alpha is already 0.5. The fall goes on past
   // the cycle, reaching -3 at t = 0.7, so renderBolt clamps the result.
   const F32 third = FlashCycle / 3;
   if (t < third)
      return std::cbrt(std::max(t, 0.0f) / third);
   if (t < 2 * third)
      return 1;
   return 1 - (t - 2 * third) / third;
}

// Rises linearly to 1 at 0.175 s, then falls three times as fast, reaching 0 at about 0.233 s,
// where the bolt itself only starts to fade. From there on it returns exactly 0, which renderBolt
// tests to skip the glow quad.
F32 WeatherBolt::glowAlpha(F32 t)
{
   const F32 half = FlashCycle / 2;
   if (t < half)
      return t / half;
   if (t < FlashCycle * 2 / 3)
      return 1 - (t - half) / (FlashCycle / 6);
   return 0;
}

// ---- the storm -------------------------------------------------------------------------------------------------

MRandomLCG& WeatherLightning::random()
{
   static MRandomLCG generator(nextDefaultSeed());
   return generator;
}

U32 WeatherLightning::uniformIndex(U32 count)
{
   if (!count)
      return 0;
   // Scales the draw by 2^31 to a fraction u. With count = 4, u = 0.5 gives ceil(2) - 1 = 1 and u
   // = 0.51 gives ceil(2.04) - 1 = 2.
   const F64 u = F64(random().nextInt()) / 2147483648.0;
   const S64 index = S64(std::ceil(u * F64(count))) - 1;
   // u = 0 would give -1: the first entry.
   return U32(std::clamp<S64>(index, 0, S64(count) - 1));
}

WeatherLightning::WeatherLightning()
{
   // ScopeAlways keeps the storm ghosted on every client regardless of distance; the strike event
   // refers to it by ghost index and is dropped where there is no ghost.
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= Effects::ObjectTypes::Static | Effects::ObjectTypes::Environment;
}

void WeatherLightning::initPersistFields()
{
   Parent::initPersistFields();
   addField("strikesPerMinute", TypeS32, Offset(strikesPerMinute, WeatherLightning));
   addField("boltDeathAge", TypeF32, Offset(boltDeathAge, WeatherLightning));
}

bool WeatherLightning::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another class is refused before the parent sees it, and mWeatherData changes only
   // once the parent has accepted the block.
   WeatherLightningData* data = dynamic_cast<WeatherLightningData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   mWeatherData = data;
   scriptOnNewDataBlock();
   return true;
}

bool WeatherLightning::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A unit cube, so the object's scale is the storm's size in world units. processEvent relies on
   // this when it spans half the scale to each side of the position.
   mObjBox = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
   resetWorldBox();
   addToScene();
   return true;
}

void WeatherLightning::onRemove()
{
   mBolts.clear();
   removeFromScene();
   Parent::onRemove();
}

U32 WeatherLightning::getStrikePeriod() const
{
   return Effects::strikePeriodMs(strikesPerMinute);
}

void WeatherLightning::processTick(const Move* move)
{
   Parent::processTick(move);
   const U32 period = getStrikePeriod();
   if (isGhost() || !period)
      return;
   // The timer runs only on the server and only while the period is not 0. A strike needs the
   // timer to exceed the period, and at most one is sent per tick.
   mStrikeTimer += ProcessList::TickMs;
   if (mStrikeTimer <= period)
      return;
   // Drawn once, before the loop, so that every client gets the same strike point. Textures are
   // picked on each client and may differ.
   const F32 u1 = random().nextFloat();
   const F32 u2 = random().nextFloat();
   if (SimGroup* clients = Sim::getClientGroup())
      for (SimObject* member : *clients)
         if (NetConnection* connection = dynamic_cast<NetConnection*>(member))
         {
            WeatherLightningStrikeEvent* event = new WeatherLightningStrikeEvent;
            event->lightning = this;
            event->x = u1;
            event->y = u2;
            connection->postNetEvent(event);
         }
   // Subtracting keeps the overshoot, so the average rate holds: with a period of 1000 ms and a
   // timer of 1010, the next interval starts at 10.
   mStrikeTimer -= period;
}

void WeatherLightning::processEvent(WeatherLightningStrikeEvent* event)
{
   const Point3F position = getPosition();
   // Maps a fraction onto the box: with position.x = 100, scale.x = 40 and a fraction of 0.25, x
   // is 100 - 20 + 10 = 90.
   const F32 x = position.x - mObjScale.x * 0.5f + event->x * mObjScale.x;
   const F32 y = position.y - mObjScale.y * 0.5f + event->y * mObjScale.y;
   const F32 top = position.z + mObjScale.z * 0.5f;
   const F32 bottom = position.z - mObjScale.z * 0.5f;
   SceneRayInfo hit;
   // The ray runs straight down through the box. If it hits nothing of GroundTypes, the bolt ends
   // at the bottom of the box.
   const bool landed = gClientContainer.castRay({x, y, top}, {x, y, bottom}, GroundTypes, &hit);
   WeatherBolt bolt;
   bolt.start = {x, y, top};
   bolt.end = {x, y, landed ? hit.point.z : bottom};
   // Clients never hear boltDeathAge: a bolt lives the default second.
   bolt.deathAge = 1;
   if (mWeatherData)
      for (U32 kind = 0; kind < WeatherLightningData::KindCount; kind++)
      {
         const U32 count = mWeatherData->loaded[kind];
         bolt.textures[kind] = count ? mWeatherData->textures[kind][uniformIndex(count)].getGLName() : 0u;
      }
   mBolts.push_back(bolt);
}

void WeatherLightning::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   // Runs from the end so that the bolt moved into a freed place has already been aged in this
   // pass. Running upwards would skip it. When the expired bolt is itself the last, it is copied
   // onto itself and popped.
   for (U32 i = mBolts.size(); i-- > 0;)
   {
      mBolts[i].age += dt;
      if (mBolts[i].age > mBolts[i].deathAge)
      {
         // The last bolt takes its place.
         mBolts[i] = mBolts[mBolts.size() - 1];
         mBolts.pop_back();
      }
   }
}

U32 WeatherLightning::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & (InitialMask | ExtendedInfoMask)))
   {
      const Point3F position = getPosition();
      // Six floats, position then scale; unpackUpdate must read them in this order.
      for (F32 value : {position.x, position.y, position.z, mObjScale.x, mObjScale.y, mObjScale.z})
         stream->write(value);
   }
   return retMask;
}

void WeatherLightning::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readFlag())
      return;
   Point3F position, scale;
   for (F32* value : {&position.x, &position.y, &position.z, &scale.x, &scale.y, &scale.z})
      Effects::readFinite(stream, value);
   // Set before setPosition, so that anything derived there from the scale uses the new one.
   mObjScale = scale;
   setPosition(position);
}

bool WeatherLightning::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImageDrawLast;
   state->insertRenderImage(image);
   return false;
}

void WeatherLightning::renderBolt(const WeatherBolt& bolt, const Point3F& camera) const
{
   const Point3F& s = bolt.start;
   const Point3F& e = bolt.end;
   const Point3F d = s - e;
   // Perpendicular to both the bolt and the line to the camera, which turns the quad's broad face
   // towards the viewer. With the camera in line with the bolt the cross product vanishes and
   // unitOrUp supplies a fixed direction.
   const Point3F side = unitOrUp(mCross(camera - e, d));
   const Point3F up = unitOrUp(mCross(side, d));
   GL::Enable(GL_DEPTH_TEST);
   // Nearer scenery hides the bolt and glow quads, but they leave the depth buffer unchanged.
   GL::DepthMask(GL_FALSE);
   GL::DepthFunc(GL_LEQUAL);
   const F32 a = std::clamp(WeatherBolt::boltAlpha(bolt.age), 0.0f, 1.0f);
   const F32 b = WeatherBolt::glowAlpha(bolt.age);
   // The width follows the height: a bolt 80 high has a half width of 10, and its glow and flash
   // have 40.
   const F32 w = bolt.halfWidth();
   GL::Color4f(1, 1, 1, a);
   bindOrNone(bolt.textures[WeatherLightningData::StrikeKind]);
   boltQuad(s, e, side, w);
   if (b != 0)
   {
      GL::Color4f(1, 1, 1, std::clamp(b, 0.0f, 1.0f));
      bindOrNone(bolt.textures[WeatherLightningData::FuzzyKind]);
      boltQuad(s, e, side, 4 * w);
      GL::DepthMask(GL_TRUE);
   }
   GL::Color4f(1, 1, 1, a);
   bindOrNone(bolt.textures[WeatherLightningData::FlashKind]);
   // The flash is a square around the bolt's top, spanned by side and up. Both are perpendicular
   // to the bolt, so for a vertical bolt it lies flat.
   const F32 f = 4 * w;
   GL::Begin(GL_POLYGON);
   vertex(s - side * f + up * f, 0, 0);
   vertex(s - side * f - up * f, 0, 1);
   vertex(s + side * f - up * f, 1, 1);
   vertex(s + side * f + up * f, 1, 0);
   GL::End();
   GL::DepthMask(GL_TRUE);
}

void WeatherLightning::renderObject(SceneState* state, SceneRenderImage*)
{
   if (mBolts.empty())
      return;
   // Saved because the projection set up for this object may come with its own viewport; it is put
   // back together with the projection matrix at the end.
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupObjectProjection(this);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::flushMatrices();
   GL::Disable(GL_CULL_FACE);
   GL::Enable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   // Additive: each texel is scaled by its alpha and added to the frame. Bolts can be drawn in any
   // order, and one whose flash cycle is over has alpha 0 and adds nothing until advanceTime
   // removes it.
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   const Point3F& camera = state->getCameraPosition();
   for (const WeatherBolt& bolt : mBolts)
      renderBolt(bolt, camera);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   GL::Disable(GL_BLEND);
   GL::Disable(GL_TEXTURE_2D);
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}

// ---- the strike event ------------------------------------------------------------------------------------------

void WeatherLightningStrikeEvent::pack(NetConnection* connection, BitStream* stream)
{
   // A storm that is gone or has no ghost on this connection is sent as a single false flag, which
   // the client's unpack turns into a null pointer and process ignores.
   const S32 index = lightning.isNull() ? -1 : connection->getGhostIndex(lightning);
   if (!stream->writeFlag(index >= 0))
      return;
   stream->writeInt(U32(index), IndexBits);
   // Ten bits give 1024 levels, so in a box 100 units wide the strike point is placed to about 0.1
   // unit.
   stream->writeFloat(std::clamp(x, 0.0f, 1.0f), FractionBits);
   stream->writeFloat(std::clamp(y, 0.0f, 1.0f), FractionBits);
}

void WeatherLightningStrikeEvent::unpack(NetConnection* connection, BitStream* stream)
{
   lightning = nullptr;
   if (!stream->readFlag())
      return;
   const U32 index = stream->readInt(IndexBits);
   x = stream->readFloat(FractionBits);
   y = stream->readFloat(FractionBits);
   // The 13 bits can hold indices up to 8191, so the index is checked against the ghost limit
   // before the lookup. The cast leaves null if the ghost is of another class.
   if (index < NetConnection::MaxGhostCount)
      lightning = dynamic_cast<WeatherLightning*>(connection->resolveGhost(index));
}

void WeatherLightningStrikeEvent::process(NetConnection*)
{
   if (WeatherLightning* storm = lightning)
      storm->processEvent(this);
}
