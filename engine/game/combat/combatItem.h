// CombatItem: a small physical object a character throws during a battle
// (Player::throwItem); a party can lure its members to one
// (Party::lureMembersToItem). Its data block CombatItemData adds the throw
// and stop tuning to ShapeBaseData; an inventory's item proxies stand for it.
//
// Concepts:
// - The flight: the server object owns an ODE body with a sphere geom
//   (diameter at least 1.5, four times the object's largest extent). It is
//   thrown at a point on a ballistic arc that rises a third of its
//   horizontal travel above the higher end (throwAt) or along a direction
//   (throwAlong). While it rises it passes through the surface geoms (the
//   low eight category bits); falling, a sticky item stops at its first
//   contact, another brakes with a constant force (computed at its first
//   sliding contact to stop it in "stopTime") until it slides no more.
// - The stop: once, "onCombatItemStop" (item id) on the data block. Contacts
//   come inside the physics step, so the call is made after the step
//   (postPhysicsStep), where a script may delete the item. An item that
//   falls below z -1000 counts as stopped too.
// - A throw onto the item's own place, or a "stopTime" of 0, has no arc or
//   no braking: the item drops straight and stops at its first contact.
// - The client copy in the same process follows its server object's body;
//   a remote client's copy only runs the particle effect.
// - The particle effect (triggerParticleEffect) follows the item, emitted
//   at "particleOffset" in the item's frame along its up axis.
//
// Rules: main thread only; the body exists on the server object only.
#pragma once

#include "core/iTickable.h"
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"

class NewParticleEmitter;
class NewParticleEmitterDataBlock;
struct dxBody;

class CombatItemData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   /// The emitter received by id is looked up ("CombatItemData::onAdd bad id").
   bool onAdd() override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(CombatItemData);

   /// Seconds in which the braking force stops a sliding item.
   F32 stopTime = 0.5f;
   /// Stops at the first contact while not rising; thrown exactly at its target.
   bool sticky = false;
   bool distractItem = true;
   /// Collides with cover props (collide bits 0x6000).
   bool collideWithProps = false;
   S32 distractedAttackCount = 1;
   /// Lured characters stop this far in front of the item (and further
   /// apart, 0.5 more each).
   F32 closeDistance = 1.5f;
   NewParticleEmitterDataBlock* particleEmitter = nullptr;
   /// The emission point in the item's own frame.
   Point3F particleOffset;

private:
   U32 mParticleEmitterId = 0;
};

class CombatItem : public ShapeBase, public ITickable
{
   typedef ShapeBase Parent;

public:
   static constexpr U32 EnvironmentObjectType = 0x2;
   static constexpr U32 ItemCategoryBits = 0x206000;
   /// The surface materials: passed through while rising, braked on.
   static constexpr U32 SurfaceBits = 0xff;
   static constexpr U32 PropCollideBits = 0x6000;
   /// Contacts with these categories are ignored.
   static constexpr U32 IgnoredContactBits = 0x1c00;
   static constexpr F32 MinDiameter = 1.5f;
   /// A body below this depth has fallen out of the world.
   static constexpr F32 LostDepth = -1000.0f;

   CombatItem();
   ~CombatItem() override;

   // ---- SimObject, SceneObject, GameBase ----
   bool onAdd() override;
   void onRemove() override;
   /// "position", "rotation" and "scale" edited by script are applied again.
   void onStaticModified(const char* slotName) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void createPhysicsGeom() override;
   void destroyPhysicsGeom() override;
   /// The body to the object's transform, standing still.
   void updatePhysicsGeomTransform() override;
   /// Size, radius and mass again for the scale, standing still.
   void updatePhysicsGeomSize() override;
   /// The contact filter of the flight (see the header).
   bool onPhysicsContact(dContact* contact, dGeomID other, bool objectIsFirst) override;
   /// Delivers a stop that happened in the step.
   void postPhysicsStep(F32 step) override;
   void renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor) override;

   // ---- GameBase and ITickable (one body for both) ----
   void interpolateTick(F32 delta) override {}
   /// Follows the body, shrinks a landed sphere, runs the particle effect.
   void advanceTime(F32 dt) override;
   using Parent::processTick;
   /// The ITickable tick: nothing.
   void processTick() override {}

   // ---- throwing ----
   /// Linear velocity (3 x direction.x, 3 x direction.y, 5).
   void throwAlong(const Point3F& direction);
   /// The ballistic throw at target (half a unit short unless sticky).
   void throwAt(const Point3F& target);
   /// The velocity of a throw from `from` at `target` under gravity; false
   /// (velocity 0) when the throw has no arc (the target is the start).
   static bool ballisticVelocity(const Point3F& from, const Point3F& target, bool sticky, F32 gravity,
                                 Point3F* velocity);
   /// The data block's "canLureCharacterType" answers "1...".
   bool canLureCharacterType(const char* typeName);
   /// A new particle effect of the data block's emitter (the old one let go).
   void triggerParticleEffect();
   /// Freezes the item where it is: no motion, no gravity, no body for the
   /// geom (the script method "disableCollision"; SceneObject's operation of
   /// that name, out of container queries, is another).
   void freeze();

   CombatItemData* getItemData() const { return mItemData; }
   bool hasStopped() const { return mStopped; }
   bool hasStopForce() const { return mHasStopForce; }
   Point3F getStopForce() const { return {mStopForce[0], mStopForce[1], 0}; }
   F32 getSize() const { return mSize; }
   dxBody* getBody() const { return mBody; }
   dGeomID getGeom() const { return mGeom; }
   NewParticleEmitter* getEmitter() const;

   DECLARE_CONOBJECT(CombatItem);

private:
   /// The body of the server object (this one's on the server).
   dxBody* followedBody() const;
   /// size, the radius it gives and the sphere's mass for the body.
   F32 computeSize();
   void setBodyMass(F32 radius);
   /// Velocity 0; the stop is noted (once) for postPhysicsStep.
   void stop();
   /// The transform from the body, not pushed back into it.
   void takeBodyTransform(dxBody* body);
   void emitParticles(F32 dt);

   CombatItemData* mItemData = nullptr;
   SimObjectPtr<NewParticleEmitter> mEmitter;
   dxBody* mBody = nullptr;
   dGeomID mGeom = nullptr;
   F32 mSize = -1.0f;
   bool mHasStopForce = false;
   F32 mStopForce[2] = {0, 0};
   bool mStopped = false;
   /// Stopped in the step; the callback waits for postPhysicsStep.
   bool mStopPending = false;
   /// A throw without an arc: the first contact stops it.
   bool mStopAtFirstContact = false;
};
