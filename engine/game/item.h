// Item: a thing that lies about and can be picked up: a shape with simple
// physics of its own (item gravity -20, a speed limit, drag, bounce with
// friction and elasticity, sticking to the ground), optionally static or
// spinning, optionally lit (constant or pulsing). ItemData is its block.
// AdventureItemData: the block of an adventure item, which only names the
// game-state key that counts it (scripts read it).
//
// Concepts:
// - The step (every 32 ms tick, server and client): velocity, then the
//   motion tested by physics rays from the top of the object box at the
//   start to its bottom at the end, at most 3 rounds, each contact a bounce
//   (the impact speed reflected by 1 + elasticity, the slide slowed by
//   friction times the impact speed) or, for a sticky item on the ground
//   (terrain, interiors and the static scenery the levels stand on), a stop.
//   After touching only static things below 0.15 it rests; a resting item
//   wakes every 65 ticks on the server to re-check its support.
// - Ghosts follow the server's positions, warping over at most
//   Item::maxWarpTicks ticks to catch up.
// - Readers check what they take: data blocks clamp friction, elasticity
//   and gravityMod to what the encodings carry; ghost updates refuse values
//   that are not finite; lightTime 0, mass 0 and Item::maxWarpTicks below 1
//   divide nothing.
//
// Rules: main thread only.
#pragma once

#include "game/shapeBase.h"
#include "game/shapeBaseData.h"
#include "sceneGraph/lightManager.h"

class ItemData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   enum LightType : S32
   {
      NoLight = 0,
      ConstantLight = 1,
      PulsingLight = 2,
   };

   ItemData();
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// friction, elasticity and gravityMod inside what the encodings carry.
   void clampEncodedValues();

   static void initPersistFields();
   DECLARE_CONOBJECT(ItemData);

   StringTableEntry pickUpName;
   F32 friction = 0;
   F32 elasticity = 0;
   bool sticky = false;
   F32 gravityMod = 1.0f;
   F32 maxVelocity = -1.0f;
   S32 dynamicType = 0;
   S32 lightType = NoLight;
   ColorF lightColor{1, 1, 1, 1};
   S32 lightTime = 1000;
   F32 lightRadius = 10;
   bool lightOnlyStatic = false;
};

class AdventureItemData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(AdventureItemData);

   StringTableEntry gameStateFieldName = nullptr;
};

class Item : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   static constexpr U32 NoWarpMask = 0x200;
   static constexpr U32 CollisionObjectMask = 0x200000;
   static constexpr U32 PositionMask = 0x400000;
   static constexpr U32 RotationMask = 0x800000;
   static constexpr U32 CollisionMask = 0x101600C;
   static constexpr U32 StickyMask = 0x100000C;
   static constexpr U32 DamagableItemObjectType = 0x8000000;
   static constexpr U32 StaticObjectType = 0x1;
   static constexpr F32 Gravity = -20.0f;
   static constexpr F32 TickSeconds = 0.032f;
   static constexpr S32 CollisionTimeoutTicks = 15;
   static constexpr U32 RestWakeTicks = 64;
   static F32 smMinWarpTicks;
   static S32 smMaxWarpTicks;

   Item();

   bool onAdd() override;
   void onRemove() override;
   void onDeleteNotify(SimObject* object) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void interpolateTick(F32 delta) override;
   void setTransform(const Matrix4F& matrix) override;
   Point3F getVelocity() const override { return mVelocity; }
   void setVelocity(const Point3F& velocity) override;
   void applyImpulse(const Point3F& position, const Point3F& impulse) override;
   void registerLights(LightManager* manager, bool lightingScene) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   void renderShape(SceneState* state, SceneRenderImage* image) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   /// The object (a shape) the item ignores for 15 ticks; false for none.
   bool setCollisionTimeout(ShapeBase* object);
   bool isStatic() const { return mStatic; }
   bool isRotating() const { return mRotate; }
   bool isAtRest() const { return mAtRest; }
   const Point3F& getLastStickyPos() const { return mStickyPos; }
   const Point3F& getLastStickyNormal() const { return mStickyNormal; }
   S32 getWarpTicks() const { return mWarpTicks; }
   ItemData* getItemData() const { return mItemData; }
   /// The light's intensity at a simulation time (ms); 0 without a light.
   F32 lightIntensity(U32 now) const;

   static void consoleInit();
   static void initPersistFields();
   DECLARE_CONOBJECT(Item);

   bool mCollidable = false;
   bool mStatic = false;
   bool mRotate = false;

private:
   void updateVelocity(F32 dt);
   void updatePosition(F32 dt);
   /// One bounce off a surface of normal n; false for a surface moved away from.
   bool bounce(const Point3F& normal, SceneObject* object, bool& nonStatic);
   void stick(const Point3F& point, const Point3F& normal);
   void comeToRest();
   void dropCollisionObject();
   void placeAt(const Point3F& position);

   ItemData* mItemData = nullptr;
   Point3F mVelocity;
   bool mAtRest = true;
   U32 mAtRestCounter = 0;
   ShapeBase* mCollisionObject = nullptr;
   S32 mCollisionTimeout = 0;
   U32 mDropTime = 0;
   Point3F mStickyPos;
   Point3F mStickyNormal;
   // The client's smoothing between ticks and its warp to server positions.
   Point3F mInterpPosition;
   Point3F mInterpStep;
   S32 mWarpTicks = 0;
   Point3F mWarpOffset;
   F32 mInterpFraction = 1.0f;
   bool mInLightSet = false;
   LightManager* mLightManager = nullptr;
   ManagedLight mLight;
};
