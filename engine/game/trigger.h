// Trigger: an invisible volume of a mission that keeps the objects inside
// it and tells the scripts when one comes in and goes out; TriggerData: its
// data block (the period of the leave check).
//
// Concepts:
// - Objects do not poll triggers; the physics layer offers them
//   (enterObject): a character whose geom touches the trigger's (no test
//   asked), a rigid shape whose box finds it (a one-contact test between the
//   two geoms asked). An object taken in joins the inside list and the
//   pending list; the trigger's next tick announces the pending ones newest
//   first ("onEnterTrigger" on the data block).
// - The leave check runs once the counter, which moves 32 ms a tick only
//   while something is inside, passes tickPeriodMS; every object the one-
//   contact test no longer finds leaves ("onLeaveTrigger").
// - The containment test uses the server's box geom (the object box times
//   the scale, turned with the transform), never the polyhedron's planes.
// - An object deleted inside leaves at once (its leave reported, never its
//   pending enter), whatever its class.
// - Server only; ghosted (scope-always) just while the mission editor is
//   open or the physics debug drawing is on, to be drawn.
//
// Rules: main thread only. A steady tick allocates nothing.
#pragma once

#include "game/gameBase.h"
#include "game/triggerPolyhedron.h"

class TriggerData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr S32 DefaultTickPeriodMS = 100;

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(TriggerData);

   S32 tickPeriodMS = DefaultTickPeriodMS;
};

class Trigger : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 TriggerObjectType = 0x20;
   static constexpr U32 TriggerCategoryBit = 0x8000;
   static constexpr U32 TickMs = 32;
   /// Ghosted whole: transform, scale and polyhedron.
   static constexpr U32 PlacementMask = 0x1;

   Trigger();

   bool onAdd() override;
   void onRemove() override;
   /// An object inside was deleted: it leaves now.
   void onDeleteNotify(SimObject* object) override;
   void enterEditMode() override;
   void leaveEditMode() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const Matrix4F& matrix) override;
   void buildConvex(const Box3F& box, Convex* convex) override;
   /// Against the object box; a start inside hits at 0.
   bool castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;

   /// Offers an object (see the concepts); nothing for one already inside.
   void enterObject(SceneObject* object, bool skipTest);
   U32 getNumObjects() const { return mObjects.size(); }
   /// The inside object at index, or none.
   SceneObject* getObject(S32 index) const;
   U32 getLeaveCheckCounter() const { return mLeaveCheckCounter; }
   U32 getPendingCount() const { return mPendingEnters.size(); }
   /// The polyhedron, box, transform and clipping list from polyhedron.
   void applyPolyhedron(const Polyhedron& polyhedron);
   const Polyhedron& getPolyhedron() const { return mVolume.polyhedron; }

   static void initPersistFields();
   DECLARE_CONOBJECT(Trigger);

   PolyhedronVolume mVolume;

private:
   /// Whether the physics geoms of trigger and object touch (one contact asked).
   bool overlaps(SceneObject* object);
   /// Drops object from both lists; true when it was inside.
   bool forget(SceneObject* object);
   void callback(const char* name, SceneObject* object);
   void runLeaveCheck();
   /// Ghosted and scope-always while on.
   void setDebugGhosting(bool on);

   DynamicArray<SceneObject*> mObjects;
   DynamicArray<SceneObject*> mPendingEnters;
   TriggerData* mTriggerData = nullptr;
   U32 mLeaveCheckCounter = 0;
};
