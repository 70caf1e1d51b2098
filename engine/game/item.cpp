/*
 * Simulates loose items that fall, bounce, slide, stick and come to rest, and keeps client ghosts
 * in step with the server. Each tick first serves a pending warp, then the rest state, and after
 * that changes the velocity and moves the item by ray casts. Position updates tell a ghost to snap
 * or to glide over a few ticks, and drawing blends between the last two tick positions. Data
 * blocks carry the tuning values and are sent in the exact order in which they are read. Lights
 * are registered by address, so they have to be withdrawn before an item goes.
 */
#include "game/item.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "math/mConstants.h"
#include "math/mMathFn.h"
#include "net/netConnection.h"
#include "sim/simBase.h"
#include "sim/simEvents.h"

IMPLEMENT_CO_DATABLOCK_V1(ItemData);
IMPLEMENT_CO_DATABLOCK_V1(AdventureItemData);
IMPLEMENT_CO_NETOBJECT_V1(Item);

// A correction worth this many ticks of travel or fewer is not spread out but applied at once.
F32 Item::smMinWarpTicks = 0.5f;
S32 Item::smMaxWarpTicks = 3;

namespace
{
const EnumTable::Enums LightTypeEnums[] = {
   {ItemData::NoLight, "NoLight"}, {ItemData::ConstantLight, "ConstantLight"}, {ItemData::PulsingLight, "PulsingLight"}};
EnumTable LightTypeTable(3, LightTypeEnums);

// Turns away NaN and infinity, which a raw float from the stream can carry and which would spread
// through later arithmetic.
bool finite3(const Point3F& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

/// At least one warp tick, whatever the variable says.
S32 maxWarpTicks() { return std::max(Item::smMaxWarpTicks, 1); }
} // namespace

// ---- the data blocks ----

ItemData::ItemData()
{
   pickUpName = StringTable::insert("an item");
   shadowEnable = shadowCanMove = shadowCanAnimate = true;
   drag = 0.5f;
   density = 2.0f;
   genericShadowLevel = 0.4f;
   noShadowLevel = 0.01f;
}

void ItemData::initPersistFields()
{
   Parent::initPersistFields();
   addField("pickUpName", TypeString, Offset(pickUpName, ItemData));
   addField("friction", TypeF32, Offset(friction, ItemData));
   addField("elasticity", TypeF32, Offset(elasticity, ItemData));
   addField("sticky", TypeBool, Offset(sticky, ItemData));
   addField("gravityMod", TypeF32, Offset(gravityMod, ItemData));
   addField("maxVelocity", TypeF32, Offset(maxVelocity, ItemData));
   addField("dynamicType", TypeS32, Offset(dynamicType, ItemData));
   addField("lightType", TypeEnum, Offset(lightType, ItemData), 1, &LightTypeTable);
   addField("lightColor", TypeColorF, Offset(lightColor, ItemData));
   addField("lightTime", TypeS32, Offset(lightTime, ItemData));
   addField("lightRadius", TypeF32, Offset(lightRadius, ItemData));
   addField("lightOnlyStatic", TypeBool, Offset(lightOnlyStatic, ItemData));
}

// Changes the block itself, so the sender goes on simulating with the limits the receiver gets: a
// friction of 1.5 becomes 1 on both. A value that is not finite falls to the lower bound, except
// gravityMod, whose lower bound of -1 would turn gravity round; it goes to 1.
void ItemData::clampEncodedValues()
{
   auto clamp = [](F32 value, F32 low, F32 high) { return std::isfinite(value) ? std::clamp(value, low, high) : low; };
   friction = clamp(friction, 0.0f, 1.0f);
   elasticity = clamp(elasticity, 0.0f, 1.0f);
   gravityMod = std::isfinite(gravityMod) ? std::clamp(gravityMod, -1.0f, 1.0f) : 1.0f;
}

// Must mirror unpackData() field by field and bit by bit. Values with a usual default are preceded
// by a flag, so a default costs one bit.
void ItemData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // The encodings carry 0..1 (gravityMod -1..1): values outside would come back as others.
   clampEncodedValues();
   stream->writeFloat(friction, 10);
   stream->writeFloat(elasticity, 10);
   stream->writeFlag(sticky);
   if (stream->writeFlag(gravityMod != 1.0f))
      stream->writeSignedFloat(gravityMod, 11);
   if (stream->writeFlag(maxVelocity != -1.0f))
      stream->write(maxVelocity);
   if (stream->writeFlag(lightType != NoLight))
   {
      stream->writeInt(lightType, 2);
      // The colour is limited on its way out; unlike friction, the block keeps its own value.
      stream->writeFloat(std::clamp(lightColor.red, 0.0f, 1.0f), 7);
      stream->writeFloat(std::clamp(lightColor.green, 0.0f, 1.0f), 7);
      stream->writeFloat(std::clamp(lightColor.blue, 0.0f, 1.0f), 7);
      stream->writeFloat(std::clamp(lightColor.alpha, 0.0f, 1.0f), 7);
      stream->write(lightTime);
      stream->write(lightRadius);
      stream->writeFlag(lightOnlyStatic);
   }
}

void ItemData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   friction = stream->readFloat(10);
   elasticity = stream->readFloat(10);
   sticky = stream->readFlag();
   gravityMod = stream->readFlag() ? stream->readSignedFloat(11) : 1.0f;
   // The default has to be set first, as the stream carries the value only when it differs. A
   // limit of -1 means none, because updateVelocity() looks for a limit above 0.
   maxVelocity = -1.0f;
   if (stream->readFlag())
      stream->read(&maxVelocity);
   lightType = NoLight;
   if (stream->readFlag())
   {
      // Two bits can carry 0 to 3, so a number above PulsingLight is brought down to it.
      lightType = std::min(stream->readInt(2), S32(PulsingLight));
      lightColor.red = stream->readFloat(7);
      lightColor.green = stream->readFloat(7);
      lightColor.blue = stream->readFloat(7);
      lightColor.alpha = stream->readFloat(7);
      stream->read(&lightTime);
      stream->read(&lightRadius);
      lightOnlyStatic = stream->readFlag();
   }
   // These two travel as raw floats and may arrive as NaN or infinity, so they fall back to no
   // speed limit and no radius.
   if (!std::isfinite(maxVelocity))
      maxVelocity = -1.0f;
   if (!std::isfinite(lightRadius))
      lightRadius = 0;
}

void AdventureItemData::initPersistFields()
{
   Parent::initPersistFields();
   addField("gameStateFieldName", TypeString, Offset(gameStateFieldName, AdventureItemData));
}

void AdventureItemData::packData(BitStream* stream)
{
   Parent::packData(stream);
   // A missing name goes out as an empty text, so the reader finds a string in any case.
   stream->writeString(gameStateFieldName ? gameStateFieldName : "");
}

void AdventureItemData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   gameStateFieldName = stream->readInternedString();
}

// ---- life ----

Item::Item()
{
   mTypeMask |= ItemObjectType;
   // An item moves by its own rays: a physics box of its own would be in their way.
   setPhysicsEnabled(false);
}

void Item::consoleInit()
{
   Con::addVariable("Item::minWarpTicks", TypeF32, &smMinWarpTicks);
   Con::addVariable("Item::maxWarpTicks", TypeS32, &smMaxWarpTicks);
}

void Item::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addDeprecatedField("collideable");
   addField("collidable", TypeBool, Offset(mCollidable, Item));
   addField("static", TypeBool, Offset(mStatic, Item));
   addField("rotate", TypeBool, Offset(mRotate, Item));
   endGroup("Misc");
}

bool Item::onAdd()
{
   // Without an ItemData block the item cannot be added; later code reads its tuning from there.
   if (!Parent::onAdd() || !mItemData)
      return false;
   // Takes over the damagable item bit alone, so a block's dynamicType cannot give the object
   // other type bits.
   mTypeMask |= U32(mItemData->dynamicType) & DamagableItemObjectType;
   if (mStatic)
      mAtRest = true;
   // Starts the drawn position where the item stands; interpolateTick() would otherwise draw it
   // from a stale place until the first move.
   mInterpPosition = getPosition();
   addToScene();
   if (isGhost() && mItemData->lightType != ItemData::NoLight)
   {
      if (SimSet* lights = Sim::getLightSet())
      {
         lights->addObject(this);
         mInLightSet = true;
      }
      // The pulse of the light counts from this moment.
      mDropTime = Sim::getCurrentTime();
   }
   return true;
}

void Item::onRemove()
{
   if (mInLightSet)
      if (SimSet* lights = Sim::getLightSet())
         lights->removeObject(this);
   mInLightSet = false;
   // The manager was given the address of mLight, a member of this object, so it must let go
   // before the object is destroyed.
   if (mLightManager)
      mLightManager->removeLight(&mLight);
   mLightManager = nullptr;
   removeFromScene();
   Parent::onRemove();
}

bool Item::onNewDataBlock(GameBaseData* dataBlock)
{
   // Set before the parent call, and null for a block of another kind, which refuses the change.
   mItemData = dynamic_cast<ItemData*>(dataBlock);
   if (!mItemData || !Parent::onNewDataBlock(dataBlock))
      return false;
   scriptOnNewDataBlock();
   return true;
}

void Item::onDeleteNotify(SimObject* object)
{
   // Forgets the object while it is being deleted, since updatePosition() compares hits with this
   // pointer.
   if (object == mCollisionObject)
   {
      mCollisionObject = nullptr;
      mCollisionTimeout = 0;
   }
   Parent::onDeleteNotify(object);
}

// For CollisionTimeoutTicks ticks the item passes through this object, so that a thrower, for
// example, is not hit by its own throw. The old delete notice is cleared before the new one is
// asked for, which also holds when both are the same object. The mask bit carries the choice to
// the ghosts, which count down by themselves.
bool Item::setCollisionTimeout(ShapeBase* object)
{
   if (!object)
      return false;
   if (mCollisionObject)
      clearNotify(mCollisionObject);
   deleteNotify(object);
   mCollisionObject = object;
   mCollisionTimeout = CollisionTimeoutTicks;
   setMaskBits(CollisionObjectMask);
   return true;
}

void Item::dropCollisionObject()
{
   if (mCollisionObject)
      clearNotify(mCollisionObject);
   mCollisionObject = nullptr;
}

// ---- motion ----

void Item::setTransform(const Matrix4F& matrix)
{
   Matrix4F placed;
   if (mRotate)
      placed.setPosition(matrix.getPosition());
   else
   {
      const Point3F forward = matrix.getColumn3(1);
      // Keeps the heading and drops any tilt. A forward of (1, 0, 0) gives atan2(-1, 0), a quarter
      // turn below zero, and the minus makes it a positive quarter turn. packUpdate() and
      // unpackUpdate() use the same sign rule.
      MathRoutines::eulerPointToMatrix(Point3F{0, 0, -std::atan2(-forward.x, forward.y)}, matrix.getPosition(),
                                       placed);
   }
   Parent::setTransform(placed);
   if (!mStatic)
   {
      mAtRest = false;
      mAtRestCounter = 0;
   }
   // NoWarpMask makes ghosts jump to the new place; gliding there would show a move that did not
   // happen.
   setMaskBits(RotationMask | PositionMask | NoWarpMask);
}

// Goes to the parent's setTransform() because the item's own would wake a resting item and ask for
// a network update without warp on each tick.
void Item::placeAt(const Point3F& position)
{
   Matrix4F matrix = getTransform();
   matrix.setPosition(position);
   Parent::setTransform(matrix);
}

void Item::setVelocity(const Point3F& velocity)
{
   mVelocity = velocity;
   setMaskBits(PositionMask);
   mAtRest = false;
   mAtRestCounter = 0;
}

// The impulse replaces the velocity and is not added to it: (0, 0, 10) on a mass of 2 gives (0, 0,
// 5). The point of impact plays no part, as items do not tumble.
void Item::applyImpulse(const Point3F&, const Point3F& impulse)
{
   // A mass of 0 or less has no response to divide out.
   const F32 mass = mItemData && mItemData->mass > 0.0f ? mItemData->mass : 1.0f;
   setVelocity(impulse * (1.0f / mass));
}

void Item::processTick(const Move* move)
{
   Parent::processTick(move);
   // Runs ahead of the early returns below, so the timeout also ends for an item that is resting
   // or warping.
   if (mCollisionObject && --mCollisionTimeout <= 0)
      dropCollisionObject();
   // While a warp lasts, the ghost moves by the fixed share that unpackUpdate() worked out and
   // skips its own physics, which would pull it off that path. The step is the negative share, so
   // drawing runs from the old place to the new.
   if (mWarpTicks > 0)
   {
      mWarpTicks--;
      placeAt(getPosition() + mWarpOffset);
      mInterpPosition = getPosition();
      mInterpStep = mWarpOffset * -1.0f;
      return;
   }
   // A resting item is woken now and then on the server to find out whether its support is still
   // there. If it is, the next contact puts it to rest again. Static and sticky items are left
   // alone.
   if (isServerObject() && mAtRest && !mStatic && mItemData && !mItemData->sticky && ++mAtRestCounter > RestWakeTicks)
   {
      mAtRest = false;
      mAtRestCounter = 0;
      setMaskBits(PositionMask);
   }
   if (mStatic || mAtRest || isObjectHidden() || !mItemData)
   {
      // Clears the leftover step, or the drawn item would swing between two places while it stands
      // still.
      mInterpStep = {0, 0, 0};
      return;
   }
   updateVelocity(TickSeconds);
   updatePosition(TickSeconds);
}

void Item::updateVelocity(F32 dt)
{
   mVelocity.z += dt * Gravity * mItemData->gravityMod;
   const F32 speed = mVelocity.len();
   // The limit is soft: it acts from 5 percent above maxVelocity and takes off a tenth of the
   // excess per tick. With a limit of 10 and a speed of 20 the speed drops by 1 to 19, before
   // drag.
   if (mItemData->maxVelocity > 0.0f && speed > mItemData->maxVelocity * 1.05f)
      mVelocity = mVelocity - mVelocity * ((1.0f - mItemData->maxVelocity / speed) * 0.1f);
   mVelocity = mVelocity - mVelocity * (mItemData->drag * dt);
}

// Splits the velocity into a part against the surface and a part along it. With velocity (3, 0,
// -4), normal (0, 0, 1), friction 0.5 and elasticity 0.25, the impact is 4, friction takes 2 of
// the 3 along the surface, and the normal part gains 4 * 1.25 + 0.002. The result is (1, 0,
// 1.002).
bool Item::bounce(const Point3F& normal, SceneObject* object, bool& nonStatic)
{
   const F32 impact = -mDot(mVelocity, normal);
   if (impact < 0.0f)
      return false;
   Point3F slide = mVelocity + normal * impact;
   const F32 slideSpeed = slide.len();
   // Friction can stop the slide but not reverse it: when impact times friction reaches the slide
   // speed, the whole slide is removed. The first test avoids a division by zero.
   if (slideSpeed > 0.0f && impact * mItemData->friction < slideSpeed)
      slide = slide * (impact * mItemData->friction / slideSpeed);
   mVelocity = mVelocity + normal * (impact * (1.0f + mItemData->elasticity) + 0.002f) - slide;
   // Tells updatePosition() that the support may move away, so the item must not come to rest on
   // it.
   if (object && !(object->getType() & StaticObjectType))
      nonStatic = true;
   if (isServerObject() && object && (object->getType() & ShapeBaseObjectType))
      queueCollision(object, mVelocity - object->getVelocity());
   return true;
}

void Item::stick(const Point3F& point, const Point3F& normal)
{
   mVelocity = {0, 0, 0};
   mAtRest = true;
   mAtRestCounter = 0;
   mStickyPos = point;
   mStickyNormal = normal;
}

void Item::comeToRest()
{
   mVelocity = {0, 0, 0};
   mAtRest = true;
   mAtRestCounter = 0;
}

// One ray runs from the centre of the box's top at the old place to the centre of its bottom at
// the new one, so it covers both the height and the travel of the tick. Free motion ends the
// rounds, a sticky hit pins the item, and another hit bends the velocity for the next round.
void Item::updatePosition(F32 dt)
{
   const Point3F old = getPosition();
   const Box3F& box = getObjBox();
   const Point3F top{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, box.max.z};
   const Point3F bottom{top.x, top.y, box.min.z};
   Point3F position = old;
   bool contact = false, nonStatic = false, stuck = false, moved = false;
   // Up to three rounds: each contact bends the velocity, and the motion is tried again.
   for (U32 round = 0; round < 3 && !moved && !stuck; round++)
   {
      const Point3F end = position + mVelocity * dt;
      const Point3F from = position + top;
      const Point3F to = end + bottom;
      RayInfo hit;
      // A hit on the item itself, on the object under timeout or on a type outside CollisionMask
      // counts as free motion.
      const bool hitSomething = odeRayCast(&hit, &from, &to, ~0u) && hit.object && hit.object != this &&
                                hit.object != mCollisionObject && (hit.object->getType() & CollisionMask);
      // Moving away from the surface is no collision either; without this, an item that has just
      // bounced would be caught by the same surface again.
      if (!hitSomething || mDot(mVelocity, hit.normal) > 0.0f)
      {
         position = end;
         moved = true;
         break;
      }
      contact = true;
      if (mItemData->sticky && (hit.object->getType() & StickyMask))
      {
         stick(hit.point, hit.normal);
         // Puts the bottom centre of the box on the contact point.
         position = hit.point - bottom;
         stuck = true;
         break;
      }
      bounce(hit.normal, hit.object, nonStatic);
      // Rest on the surface: the box's bottom at the contact point.
      if (hit.normal.z > 0.5f)
         position.z = std::max(position.z, hit.point.z - bottom.z);
   }
   // Three contacts without a free path mean the item is wedged, as in a corner; it stops for this
   // tick.
   if (!moved && !stuck)
      mVelocity = {0, 0, 0};
   if (isGhost())
   {
      mInterpPosition = position;
      // Points from the new position back to the old, the form interpolateTick() expects.
      mInterpStep = old - position;
      mInterpFraction = 1.0f;
   }
   placeAt(position);
   if (contact)
   {
      // Rest needs a slow item, under 0.15, and contacts with static objects alone.
      if (!nonStatic && mVelocity.len() < 0.15f)
         comeToRest();
      // Plain bounces off static objects are not sent, because ghosts work them out themselves.
      // Contacts with movable objects and coming to rest are where the two sides could drift
      // apart.
      if (nonStatic || mAtRest)
         setMaskBits(PositionMask);
   }
   if (isServerObject())
   {
      // The callbacks come after placeAt(), so scripts find the item at its final position for the
      // tick.
      notifyCollisions();
      if (stuck && mItemData)
         Con::executef(mItemData, 2, "onStickyCollision", getIdString());
   }
}

void Item::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   Matrix4F render = getTransform();
   // A delta of 1 draws the old tick position and 0 the new one. After a move from 3 to 5 the step
   // is -2, and a delta of 0.5 draws the item at 4.
   render.setPosition(mInterpPosition + mInterpStep * delta);
   setRenderTransform(render);
   // Kept for unpackUpdate(), which needs to know where the item was last drawn.
   mInterpFraction = delta;
}

// ---- drawing and light ----

F32 Item::lightIntensity(U32 now) const
{
   if (!mItemData)
      return 0;
   switch (mItemData->lightType)
   {
   case ItemData::ConstantLight:
      return getFadeValue();
   case ItemData::PulsingLight:
   {
      // A period of 0 or less would divide by zero: the light stays full.
      if (mItemData->lightTime <= 0)
         return getFadeValue();
      const F32 phase = F32(now - mDropTime) * F32(M_PI) / F32(mItemData->lightTime);
      // Swings between 0.15 and 1 times the fade value, so the light does not go out at the low
      // point. The phase covers half a sine cycle in one lightTime; a whole pulse takes two.
      return ((std::sin(phase) * 0.5f + 0.5f) * 0.85f + 0.15f) * getFadeValue();
   }
   default:
      return 0;
   }
}

void Item::registerLights(LightManager* manager, bool lightingScene)
{
   // A hidden item gives no light either.
   if (lightingScene || !manager || !mItemData || mItemData->lightType == ItemData::NoLight || isObjectHidden())
   {
      // An item hidden after its light was added must take the light back, or it would go on
      // shining.
      if (mLightManager)
         mLightManager->removeLight(&mLight);
      mLightManager = nullptr;
      return;
   }
   if (mItemData->lightOnlyStatic && !mStatic)
      return;
   const F32 intensity = lightIntensity(Sim::getCurrentTime());
   const Box3F& world = getWorldBox();
   mLight.type = LightPoint;
   mLight.position = (world.min + world.max) * 0.5f;
   mLight.color = {std::clamp(mItemData->lightColor.red * intensity, 0.0f, 1.0f),
                   std::clamp(mItemData->lightColor.green * intensity, 0.0f, 1.0f),
                   std::clamp(mItemData->lightColor.blue * intensity, 0.0f, 1.0f), 1.0f};
   mLight.radius = mItemData->lightRadius;
   // mLight belongs to one manager at a time, so a change of manager first removes it from the old
   // one.
   if (mLightManager != manager && mLightManager)
      mLightManager->removeLight(&mLight);
   mLightManager = manager;
   manager->addLight(&mLight);
}

bool Item::prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase)
{
   if (getDamageState() == Destroyed)
      return false;
   return Parent::prepRenderImage(state, stateKey, zone, modifyBase);
}

void Item::renderShape(SceneState* state, SceneRenderImage* image)
{
   if (!mRotate)
   {
      Parent::renderShape(state, image);
      return;
   }
   // One turn every three seconds, the same phase for every item.
   const Matrix4F kept = getRenderTransform();
   // At 750 ms this gives a quarter turn, at 3000 ms a full one.
   const F32 angle = F32(Sim::getCurrentTime()) * 0.001f * 0.33333334f * 2.0f * F32(M_PI);
   Matrix4F spun;
   MathRoutines::eulerPointToMatrix(Point3F{0, 0, angle}, kept.getPosition(), spun);
   setRenderTransform(spun);
   Parent::renderShape(state, image);
   // Puts the transform back, so the spin exists in drawing alone and does not touch position or
   // collision.
   setRenderTransform(kept);
}

// ---- the ghost update ----

U32 Item::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 remaining = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitialUpdateMask))
   {
      stream->writeFlag(mRotate);
      stream->writeFlag(mStatic);
      stream->writeFlag(mCollidable);
      const Point3F& scale = getScale();
      if (stream->writeFlag(scale.x != 1.0f || scale.y != 1.0f || scale.z != 1.0f))
         for (U32 axis = 0; axis < 3; axis++)
            stream->write(scale[axis]);
   }
   // Two flags are used: whether there is an object, and whether this connection has a ghost of
   // it. The second is written only after a true first, as the reader expects. The index has 12
   // bits, so it must stay below 4096.
   if (stream->writeFlag((mask & CollisionObjectMask) && mCollisionObject))
   {
      const S32 index = connection ? connection->getGhostIndex(mCollisionObject) : -1;
      if (stream->writeFlag(index >= 0))
         stream->writeInt(index, 12);
   }
   if (stream->writeFlag((mask & RotationMask) && !mRotate))
   {
      const Point3F forward = getTransform().getColumn3(1);
      const F32 heading = std::atan2(-forward.x, forward.y);
      // The heading goes as a sign flag and a size: -1.2 is sent as true and 1.2.
      stream->writeFlag(heading < 0.0f);
      stream->write(std::fabs(heading));
   }
   if (stream->writeFlag(mask & PositionMask))
   {
      const Point3F position = getPosition();
      for (U32 axis = 0; axis < 3; axis++)
         stream->write(position[axis]);
      // writeFlag() returns what it wrote, so the velocity follows for a moving item alone.
      if (!stream->writeFlag(mAtRest))
         for (U32 axis = 0; axis < 3; axis++)
            stream->write(mVelocity[axis]);
      stream->writeFlag(!(mask & NoWarpMask));
   }
   return remaining;
}

void Item::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
   {
      mRotate = stream->readFlag();
      mStatic = stream->readFlag();
      mCollidable = stream->readFlag();
      Point3F scale{1, 1, 1};
      if (stream->readFlag())
         for (U32 axis = 0; axis < 3; axis++)
            stream->read(&scale[axis]);
      if (!finite3(scale))
      {
         NetConnection::setLastError("Invalid packet (item scale).");
         return;
      }
      setScale(scale);
   }
   // Relies on short-circuit: the second flag is read only when the first was set, just as
   // packUpdate() writes them.
   if (stream->readFlag() && stream->readFlag())
   {
      const U32 index = U32(stream->readInt(12));
      if (ShapeBase* object = connection ? dynamic_cast<ShapeBase*>(connection->resolveGhost(index)) : nullptr)
         setCollisionTimeout(object);
   }
   Matrix4F transform = getTransform();
   if (stream->readFlag())
   {
      const bool down = stream->readFlag();
      F32 angle = 0;
      stream->read(&angle);
      if (!std::isfinite(angle))
      {
         NetConnection::setLastError("Invalid packet (item rotation).");
         return;
      }
      // Undoes the sign split and negates, in line with setTransform(): a heading of -1.2 arrives
      // as true and 1.2 and gives 1.2 here.
      MathRoutines::eulerPointToMatrix(Point3F{0, 0, down ? angle : -angle}, transform.getPosition(), transform);
   }
   if (stream->readFlag())
   {
      Point3F position, velocity;
      for (U32 axis = 0; axis < 3; axis++)
         stream->read(&position[axis]);
      // Taken before mVelocity is overwritten; the warp length below averages the old and new
      // speeds.
      const F32 previousSpeed = mVelocity.len();
      const bool atRest = stream->readFlag();
      if (!atRest)
         for (U32 axis = 0; axis < 3; axis++)
            stream->read(&velocity[axis]);
      const bool warp = stream->readFlag();
      // Position and velocity stay in locals until this test passes, so a broken packet does not
      // move the item.
      if (stream->getErrorFlag() || !finite3(position) || !finite3(velocity))
      {
         NetConnection::setLastError("Invalid packet (item position).");
         return;
      }
      mAtRest = atRest;
      mVelocity = velocity;
      // A ghost that is not added yet has no earlier place to glide from, so it is set down
      // directly.
      if (!warp || !isProperlyAdded())
      {
         mWarpTicks = 0;
         mInterpStep = {0, 0, 0};
         mInterpFraction = 0;
         mInterpPosition = position;
         transform.setPosition(position);
      }
      else
      {
         mWarpOffset = position - mInterpPosition;
         const F32 term = (mVelocity.len() + previousSpeed) * 0.016f;
         // Counts how many ticks of travel the correction is worth. With both speeds at 10 the
         // term is 0.32, so an offset of 0.64 takes 2 ticks of 0.32 each, while 0.1 gives about
         // 0.31 and is applied at once. An item that hardly moves gets the maximum, which also
         // avoids dividing by nearly zero.
         const F32 ticks = term > 0.00001f ? mWarpOffset.len() / term : F32(maxWarpTicks());
         mWarpTicks = ticks <= smMinWarpTicks
                         ? 0
                         : std::min(std::max(S32(std::floor(ticks + 0.5f)), 1), maxWarpTicks());
         if (mWarpTicks > 0)
            mWarpOffset = mWarpOffset * (1.0f / F32(mWarpTicks));
         else
         {
            // The position is set at once, but the step is rebuilt so that the picture does not
            // jump. With a position of 5, a step of -2 and a fraction of 0.5 the item is drawn at
            // 4; for a new position of 5.2 the step becomes -2.4, and 5.2 - 1.2 is again 4.
            const Point3F current = mInterpPosition + mInterpStep * mInterpFraction;
            const F32 apart = (mInterpPosition - current).len();
            if (apart > 0.0f)
               mInterpStep = (current - position) * (mInterpStep.len() / apart);
            mInterpPosition = position;
            transform.setPosition(position);
         }
      }
   }
   if (stream->getErrorFlag())
   {
      NetConnection::setLastError("Invalid packet (item).");
      return;
   }
   // Uses the parent's version, as the item's own would wake a resting ghost and flatten the
   // transform anew. During a warp the position in it is still the old one; processTick() moves it
   // on.
   Parent::setTransform(transform);
}

// ---- script methods ----

ConsoleMethod(Item, isStatic, bool, 2, 2, "") { return object->isStatic(); }
ConsoleMethod(Item, isRotating, bool, 2, 2, "") { return object->isRotating(); }

ConsoleMethod(Item, setCollisionTimeout, bool, 3, 3, "")
{
   // The argument is read as a number, so an object id is needed, not a name. An object that is
   // not a ShapeBase becomes null in the cast, and the call returns false.
   return object->setCollisionTimeout(dynamic_cast<ShapeBase*>(Sim::findObject(U32(dAtoi(argv[2])))));
}

namespace
{
const char* pointText(const Item* item, const Point3F& point)
{
   // The text outlives this call, so it cannot sit in a local array; snprintf() keeps it within
   // the 96 bytes asked for.
   char* buffer = Con::getReturnBuffer(96);
   const Point3F shown = item->isGhost() ? Point3F{} : point;
   std::snprintf(buffer, 96, "%g %g %g", shown.x, shown.y, shown.z);
   return buffer;
}
} // namespace

ConsoleMethod(Item, getLastStickyPos, const char*, 2, 2, "") { return pointText(object, object->getLastStickyPos()); }
ConsoleMethod(Item, getLastStickyNormal, const char*, 2, 2, "")
{
   return pointText(object, object->getLastStickyNormal());
}
