/*
 * Runs a lightning storm over a box: the server chooses the strikes and their targets, the clients
 * build and draw the bolts. processTick counts up to the strike period and calls
 * strikeRandomPoint, which may call the block's applyDamage in script and then posts a
 * LightningStrikeEvent to each client connection. On the client the event resolves its ghosts and
 * passes itself to processEvent, which adds a strike to mStrikes; advanceTime ages and deletes
 * strikes and renderObject draws them. Points travel as fractions of the storm's box, so the ghost
 * needs the server's position and scale to place them alike.
 */
#include "game/lightning.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/effectSupport.h"
#include "game/processList.h"
#include "game/player.h"
#include "net/netConnection.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(LightningData);
IMPLEMENT_CO_NETOBJECT_V1(Lightning);
IMPLEMENT_CO_CLIENTEVENT_V1(LightningStrikeEvent);

namespace
{
/// The reserved references of the block's network form: eight, then one.
constexpr U32 ReservedRefs = 8;
constexpr S32 PointTextSize = 64;

// The factor is 1 / 2^31, so a draw of 1073741824 gives 0.5.
F32 chanceDraw() { return F32(globalRandom.nextInt()) * (1.0f / 2147483648.0f); }

/// A reserved reference: always sent empty; one that is not is skipped.
void skipReservedRef(BitStream* stream)
{
   // The 12 bits have to be consumed even though nothing uses them, or every later read would
   // start at the wrong bit.
   if (stream->readFlag())
      stream->readInt(12);
}

/// The world centre of an object's box.
Point3F boxCentre(const SceneObject* object)
{
   // The box is in object space, so its centre is scaled axis by axis before the transform takes
   // it to the world: a centre of (0, 0, 1) under scale (1, 1, 2) enters the transform as (0, 0,
   // 2).
   const Box3F& box = object->getObjBox();
   Point3F centre = (box.min + box.max) * 0.5f;
   const Point3F& scale = object->getScale();
   centre = {centre.x * scale.x, centre.y * scale.y, centre.z * scale.z};
   return object->getTransform().mulPoint(centre);
}

// A float printed with %g takes at most 12 characters, as in -1.23457e+38, so three of them with
// two spaces and the terminator need 39 of the 64.
void formatPoint(char (&text)[PointTextSize], const Point3F& p)
{
   std::snprintf(text, sizeof(text), "%g %g %g", p.x, p.y, p.z);
}

// Callback for findObjects; data must point to the DynamicArray that findTarget passes in.
void collectObject(SceneObject* object, void* data) { static_cast<DynamicArray<SceneObject*>*>(data)->push_back(object); }
} // namespace

// ---- the block -------------------------------------------------------------------------------------------------

LightningData::LightningData()
{
   // The names must not be null: preload reads the first character of each to see whether it is
   // empty.
   for (StringTableEntry& name : strikeTextures)
      name = StringTable::insert("");
}

void LightningData::initPersistFields()
{
   Parent::initPersistFields();
   addField("strikeTextures", TypeString, Offset(strikeTextures, LightningData), TextureCount);
}

void LightningData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The order of eight flags, the names and one more flag is the wire format, and unpackData
   // reads it in the same order.
   for (U32 i = 0; i < ReservedRefs; i++)
      stream->writeFlag(false);
   for (StringTableEntry name : strikeTextures)
      stream->writeString(name);
   stream->writeFlag(false);
}

void LightningData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   for (U32 i = 0; i < ReservedRefs; i++)
      skipReservedRef(stream);
   // Cleared first because a block can be unpacked more than once. A refused name does not stop
   // the loop, so the stream stays in step; preload reports the refusal afterwards.
   mRefusedName = false;
   for (StringTableEntry& name : strikeTextures)
   {
      name = stream->readInternedString();
      mRefusedName = mRefusedName || !Effects::isLoadableName(name);
   }
   skipReservedRef(stream);
}

bool LightningData::preload(bool server, char* errorBuffer, U32 bufferSize)
{
   if (!Parent::preload(server, errorBuffer, bufferSize))
      return false;
   if (mRefusedName)
   {
      dSprintf(errorBuffer, bufferSize, "LightningData(%s): refused a strike texture from the server",
               Effects::nameOf(this));
      return false;
   }
   // The server draws nothing, so it stops once the names are checked.
   if (server)
      return true;
   for (U32 i = 0; i < TextureCount; i++)
   {
      textures[i].release();
      if (strikeTextures[i][0] && textures[i].setFromFile(strikeTextures[i], TextureType::Mesh, false))
      {
         // The wrap mode belongs to the texture object, so setting it once here lasts for every
         // later bind. Binding 0 afterwards leaves no strike texture current.
         GL::BindTexture(GL_TEXTURE_2D, textures[i].getGLName());
         GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
         GL::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
         GL::BindTexture(GL_TEXTURE_2D, 0);
      }
   }
   return true;
}

// ---- the storm -------------------------------------------------------------------------------------------------

Lightning::Lightning()
{
   // The strike event names the storm by its ghost index, so a client without the ghost could not
   // show any strike; ScopeAlways keeps the storm in scope wherever the player is.
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= Effects::ObjectTypes::Static | Effects::ObjectTypes::Environment;
   mCategoryBits &= ~GameBaseCategoryBit;
   // The object box is a unit cube (see onAdd), so the scale is the storm's extent in world units.
   mObjScale = {512, 512, 300};
}

Lightning::~Lightning()
{
   // The storm owns its strikes; those that have not reached their death age by now are freed
   // here.
   for (LightningStrike* strike : mStrikes)
      delete strike;
}

void Lightning::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Strikes");
   addField("strikesPerMinute", TypeS32, Offset(strikesPerMinute, Lightning));
   addField("strikeWidth", TypeF32, Offset(strikeWidth, Lightning));
   addField("strikeRadius", TypeF32, Offset(strikeRadius, Lightning));
   addField("enabled", TypeBool, Offset(enabled, Lightning));
   endGroup("Strikes");
   addGroup("Colors");
   addField("color", TypeColorF, Offset(color, Lightning));
   addField("fadeColor", TypeColorF, Offset(fadeColor, Lightning));
   endGroup("Colors");
   addGroup("Bolts");
   addField("chanceToHitTarget", TypeF32, Offset(chanceToHitTarget, Lightning));
   addField("boltStartRadius", TypeF32, Offset(boltStartRadius, Lightning));
   addField("useFog", TypeBool, Offset(useFog, Lightning));
   endGroup("Bolts");
}

bool Lightning::onNewDataBlock(GameBaseData* dataBlock)
{
   LightningData* data = dynamic_cast<LightningData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(data))
      return false;
   mLightningData = data;
   scriptOnNewDataBlock();
   return true;
}

void Lightning::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   // One bit covers all the fields, so changing any of them resends the whole settings group.
   // Before the object is added there is no ghost to update, and a new ghost gets the group
   // through InitialMask.
   if (isServerObject() && isProperlyAdded())
      setMaskBits(ExtendedInfoMask);
}

bool Lightning::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A cube of side 1 around the origin: with the default scale it spans 256 units each way in x
   // and y and 150 up and down. The world box is computed from it before the storm joins the
   // scene.
   mObjBox = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
   resetWorldBox();
   addToScene();
   return true;
}

void Lightning::onRemove()
{
   removeFromScene();
   Parent::onRemove();
}

U32 Lightning::getStrikePeriod() const { return Effects::strikePeriodMs(strikesPerMinute); }

void Lightning::processTick(const Move* move)
{
   Parent::processTick(move);
   // A period of 0 means the storm never strikes by itself.
   const U32 period = getStrikePeriod();
   if (isGhost() || !period)
      return;
   mStrikeTimer += ProcessList::TickMs;
   if (mStrikeTimer > period)
   {
      // The switch is tested inside the countdown, so a disabled storm keeps its rhythm and does
      // not save up strikes.
      if (enabled)
         strikeRandomPoint();
      // Subtracting keeps the overshoot, so the average rate holds: a timer of 1024 against a
      // period of 1000 goes on from 24.
      mStrikeTimer -= period;
   }
}

SceneObject* Lightning::findTarget(const Point3F& point)
{
   Container* container = getContainer() ? getContainer() : &gServerContainer;
   // A square column around the point, strikeRadius to each side, through the full height of the
   // storm.
   const Box3F box{{point.x - strikeRadius, point.y - strikeRadius, bottom()},
                   {point.x + strikeRadius, point.y + strikeRadius, top()}};
   DynamicArray<SceneObject*> found;
   container->findObjects(box, TargetTypes, collectObject, &found);
   SceneObject* winner = nullptr;
   F32 highest = 0;
   for (SceneObject* object : found)
   {
      const Point3F centre = boxCentre(object);
      // Whatever the ray from the top meets first above the centre is a roof
      // over it (shapes that answer no ray are found under open sky).
      SceneRayInfo hit;
      if (gServerContainer.castRay({centre.x, centre.y, top()}, {centre.x, centre.y, bottom()}, 0xFFFFFFFF, &hit) &&
          hit.object != object && hit.point.z >= centre.z)
         continue;
      // The first candidate is taken whatever its height, since highest starts at 0 and centres
      // may lie below that. On equal heights the one found first stays.
      if (!winner || centre.z > highest)
      {
         winner = object;
         highest = centre.z;
      }
   }
   return winner;
}

void Lightning::strikeRandomPoint()
{
   if (isGhost())
      return;
   const Point3F position = getPosition();
   // The raw fractions are kept because they are what the clients receive. With the storm at x =
   // 100, a scale of 512 and u1 = 0.25, the point is at 100 - 256 + 128 = -28.
   const F32 u1 = globalRandom.nextFloat();
   const F32 u2 = globalRandom.nextFloat();
   const Point3F point{position.x - mObjScale.x * 0.5f + u1 * mObjScale.x,
                       position.y - mObjScale.y * 0.5f + u2 * mObjScale.y, position.z};
   SceneObject* target = findTarget(point);
   // The chance is drawn only when there is a target. With chanceToHitTarget at 0.7, a draw of 0.7
   // or less hits.
   if (target && chanceToHitTarget >= chanceDraw())
   {
      // A character nobody plays is spared.
      Player* player = dynamic_cast<Player*>(target);
      // Clearing the target does not cancel the strike: clients still see it, but at the random
      // point.
      if (player && !player->getControllingClient())
         target = nullptr;
      else if (mLightningData)
      {
         char id[16], targetId[16], hit[PointTextSize], normal[PointTextSize];
         std::snprintf(id, sizeof(id), "%u", getId());
         std::snprintf(targetId, sizeof(targetId), "%u", target->getId());
         formatPoint(hit, boxCentre(target));
         formatPoint(normal, {0, 0, 1});
         // Damage is left to the block's script method, which gets the storm's id, the target's
         // id, the hit point and a normal pointing straight up. Without a block nothing is called,
         // yet the clients still see the target struck.
         Con::executef(mLightningData, 5, "applyDamage", id, targetId, hit, normal);
      }
   }
   else
      target = nullptr;
   tellClients(u1, u2, target);
}

void Lightning::warningFlashes()
{
   // Shows a strike at the middle of the storm, fractions 0.5 and 0.5, without a target and
   // without calling applyDamage.
   if (!isGhost())
      tellClients(0.5f, 0.5f, nullptr);
}

void Lightning::tellClients(F32 x, F32 y, SceneObject* target)
{
   SimGroup* clients = Sim::getClientGroup();
   if (!clients)
      return;
   for (SimObject* member : *clients)
   {
      // Members of the group that are not connections are passed over. Each connection gets an
      // event object of its own.
      NetConnection* connection = dynamic_cast<NetConnection*>(member);
      if (!connection)
         continue;
      LightningStrikeEvent* event = new LightningStrikeEvent;
      event->lightning = this;
      event->x = x;
      event->y = y;
      event->target = target;
      connection->postNetEvent(event);
   }
}

void Lightning::processEvent(LightningStrikeEvent* event)
{
   LightningStrike* strike = new LightningStrike;
   const Point3F position = getPosition();
   // A target that resolved on this client fixes the end point by its ghost's current box;
   // otherwise the point comes from the fractions, by the same formula as in strikeRandomPoint.
   if (SceneObject* target = event->target)
      strike->point = boxCentre(target);
   else
   {
      strike->point.x = position.x - mObjScale.x * 0.5f + event->x * mObjScale.x;
      strike->point.y = position.y - mObjScale.y * 0.5f + event->y * mObjScale.y;
      SceneRayInfo hit;
      // The server sends no height, so the client looks for its own ground straight down through
      // the storm. If the ray meets nothing, the bolt ends at height 0.
      const bool landed = gClientContainer.castRay({strike->point.x, strike->point.y, top()},
                                                   {strike->point.x, strike->point.y, bottom()}, GroundTypes, &hit);
      strike->point.z = landed ? hit.point.z : 0.0f;
   }
   for (LightningBolt& bolt : strike->bolts)
   {
      // The bolts share their end and differ in their start. With boltStartRadius 20, a draw of
      // 0.75 gives an offset of -20 + 40 x 0.75 = 10.
      const F32 dx = -boltStartRadius + 2 * boltStartRadius * globalRandom.nextFloat();
      const F32 dy = -boltStartRadius + 2 * boltStartRadius * globalRandom.nextFloat();
      bolt.start = {strike->point.x + dx, strike->point.y + dy, top()};
      bolt.end = strike->point;
      bolt.width = strikeWidth;
      bolt.majorCount = 10;
      bolt.maxMajorAngle = 30;
      bolt.minorCount = 4;
      bolt.maxMinorAngle = 15;
      bolt.generate();
      bolt.startSplits();
      bolt.lifetime = 1.0f;
      bolt.fadeTime = 0.2f;
      bolt.renderTime = globalRandom.nextFloat() * 0.25f;
   }
   // The storm owns the strike from here on; advanceTime deletes it once it is too old.
   mStrikes.insert(0, strike);
}

void Lightning::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   // Walking from the back lets erase remove an entry without skipping any: only entries already
   // visited move down.
   for (U32 i = mStrikes.size(); i-- > 0;)
   {
      LightningStrike* strike = mStrikes[i];
      for (LightningBolt& bolt : strike->bolts)
         bolt.update(dt);
      strike->age += dt;
      if (strike->age > LightningStrike::DeathAge)
      {
         delete strike;
         mStrikes.erase(i);
      }
   }
}

U32 Lightning::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & (InitialMask | ExtendedInfoMask)))
   {
      const Point3F position = getPosition();
      // The order must match the pointer list in unpackUpdate. The alpha of fadeColor is not sent,
      // because a fading bolt draws with its own alpha.
      for (F32 value : {position.x, position.y, position.z, mObjScale.x, mObjScale.y, mObjScale.z, strikeWidth,
                        chanceToHitTarget, strikeRadius, boltStartRadius, color.red, color.green, color.blue,
                        color.alpha, fadeColor.red, fadeColor.green, fadeColor.blue})
         stream->write(value);
      stream->write(U8(useFog ? 1 : 0));
      stream->write(strikesPerMinute);
   }
   // Outside the flagged group, so every update carries it.
   stream->write(U8(enabled ? 1 : 0));
   return retMask;
}

void Lightning::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      Point3F position, scale;
      for (F32* value : {&position.x, &position.y, &position.z, &scale.x, &scale.y, &scale.z, &strikeWidth,
                         &chanceToHitTarget, &strikeRadius, &boltStartRadius, &color.red, &color.green, &color.blue,
                         &color.alpha, &fadeColor.red, &fadeColor.green, &fadeColor.blue})
         Effects::readFinite(stream, value);
      U8 fog = 0;
      stream->read(&fog);
      useFog = fog != 0;
      stream->read(&strikesPerMinute);
      // The scale is stored first, so setPosition already runs with the storm's new size.
      mObjScale = scale;
      setPosition(position);
   }
   U8 on = 0;
   stream->read(&on);
   enabled = on != 0;
}

bool Lightning::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   // The bolts are blended over the scene and write no depth, so they have to come after what they
   // are drawn over.
   image->sortType = SceneRenderImage::ImageDrawLast;
   state->insertRenderImage(image);
   return false;
}

void Lightning::renderObject(SceneState* state, SceneRenderImage*)
{
   GL::Disable(GL_CULL_FACE);
   GL::Enable(GL_TEXTURE_2D);
   GL::Enable(GL_BLEND);
   // Additive blending only brightens what is behind, and the result does not depend on the order
   // of the bolts, so the strikes need no sorting.
   GL::BlendFunc(GL_SRC_ALPHA, GL_ONE);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   GL::DepthMask(GL_FALSE);
   const bool fog = useFog && gGLCapabilities.multitexture && gGLCapabilities.fogCoord;
   if (fog)
   {
      const ColorF& haze = state->getFogColor();
      const F32 fogColor[4] = {haze.red, haze.green, haze.blue, 0.5f};
      GL::Enable(GL_FOG);
      GL::Fogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FOG_COORDINATE_EXT);
      GL::Fogfv(GL_FOG_COLOR, fogColor);
      GL::Fogi(GL_FOG_MODE, GL_LINEAR);
      // Linear fog from 0 to 1 keeps 1 minus the fog coordinate of the bolt's colour: a coordinate
      // of 0.25 keeps 75 percent.
      GL::Fogf(GL_FOG_START, 0);
      GL::Fogf(GL_FOG_END, 1);
   }
   const Point3F& camera = state->getCameraPosition();
   const TextureRef* texture = mLightningData ? &mLightningData->textures[0] : nullptr;
   for (LightningStrike* strike : mStrikes)
   {
      GL::BindTexture(GL_TEXTURE_2D, texture && !texture->isNull() ? texture->getGLName() : 0);
      for (LightningBolt& bolt : strike->bolts)
      {
         // A fading bolt switches to the fade colour and takes its alpha from its own fade; until
         // then the storm's colour and alpha apply.
         if (bolt.fading)
            GL::Color4f(fadeColor.red, fadeColor.green, fadeColor.blue, bolt.getAlpha());
         else
            GL::Color4f(color.red, color.green, color.blue, color.alpha);
         bolt.render(camera);
      }
   }
   // Depth writes must be on again for what follows; while the mask is off, even clearing the
   // depth buffer has no effect.
   GL::DepthMask(GL_TRUE);
   GL::Disable(GL_FOG);
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

// ---- the strike event ------------------------------------------------------------------------------------------

void LightningStrikeEvent::pack(NetConnection* connection, BitStream* stream)
{
   // Ghost indices differ from connection to connection, so the lookup happens while packing.
   // Without a ghost of the storm on this connection, a single false flag is the whole event.
   const S32 index = lightning.isNull() ? -1 : connection->getGhostIndex(lightning);
   if (!stream->writeFlag(index >= 0))
      return;
   stream->writeInt(U32(index), IndexBits);
   stream->writeFloat(std::clamp(x, 0.0f, 1.0f), FractionBits);
   stream->writeFloat(std::clamp(y, 0.0f, 1.0f), FractionBits);
   // The target may have been deleted since the event was posted, or may not be ghosted to this
   // client; the strike then goes out without it and lands at the fractions.
   const S32 targetIndex = target.isNull() ? -1 : connection->getGhostIndex(target);
   if (stream->writeFlag(targetIndex >= 0))
      stream->writeInt(U32(targetIndex), IndexBits);
}

void LightningStrikeEvent::unpack(NetConnection* connection, BitStream* stream)
{
   // Cleared first, so an event that ends at its first flag leaves process with nothing to do.
   lightning = nullptr;
   target = nullptr;
   if (!stream->readFlag())
      return;
   const U32 index = stream->readInt(IndexBits);
   x = stream->readFloat(FractionBits);
   y = stream->readFloat(FractionBits);
   // The index comes off the wire and is checked against the ghost table's size before the lookup;
   // a ghost of another class gives null through the cast.
   if (index < NetConnection::MaxGhostCount)
      lightning = dynamic_cast<Lightning*>(connection->resolveGhost(index));
   if (!stream->readFlag())
      return;
   const U32 targetIndex = stream->readInt(IndexBits);
   SceneObject* object = targetIndex < NetConnection::MaxGhostCount
                            ? dynamic_cast<SceneObject*>(connection->resolveGhost(targetIndex))
                            : nullptr;
   // An unresolved target is only logged; the strike is still shown, at the point the fractions
   // give.
   if (!object)
      Con::errorf("LightningStrikeEvent::unpack: could not resolve target ghost properly");
   target = object;
}

void LightningStrikeEvent::process(NetConnection*)
{
   // Without a storm on this client the event is dropped.
   if (Lightning* storm = lightning)
      storm->processEvent(this);
}

// ---- script methods --------------------------------------------------------------------------------------------

ConsoleMethod(Lightning, warningFlashes, void, 2, 2, "") { object->warningFlashes(); }

// Script can strike while the storm is disabled, because only processTick looks at that switch;
// the strike timer is left as it is.
ConsoleMethod(Lightning, strikeRandomPoint, void, 2, 2, "") { object->strikeRandomPoint(); }

ConsoleMethod(Lightning, strikeObject, void, 3, 3, "")
{
   // The object is looked up; nothing strikes it yet.
   (void)dynamic_cast<ShapeBase*>(Sim::findObject(argv[2]));
}
