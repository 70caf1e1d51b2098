// BehaviourBase: a shape-based object a mission places in a group together
// with the objects it acts on. It keeps lists of the group's relevant
// members and rebuilds them whenever the group's membership changes (the
// group calls every member's onGroupMemberAdded / onGroupMemberRemoved),
// can be switched on and off ("Enabled"), and can restrict itself to
// characters whose object names match a pattern ("Name", "*" and "?",
// ignoring case). Its data block BehaviourBaseData says whether it starts
// enabled ("activeOnStartup").
//
// The behaviours: AIBehaviourModifier (aiBehaviourModifier.h), and the
// combat choreographer and the pathfinder of later work. A behaviour fills
// its lists through three hooks: clearGroupMembers, addGroupMember for each
// other member in group order, finishGroupScan.
//
// Rules: main thread only. Only the server object scans its group.
#pragma once

#include "game/shapeBase.h"
#include "game/shapeBaseData.h"

class BehaviourBaseData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(BehaviourBaseData);

   /// "Enabled" takes this value whenever a data block is bound.
   bool activeOnStartup = false;
};

class BehaviourBase : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   /// True when Name is unset or empty, or matches name ignoring case.
   bool matchesName(const char* name) const;
   /// Rebuilds the lists from the group's other members (server only).
   void rescanGroup();

   void onGroupMemberAdded() override { rescanGroup(); }
   void onGroupMemberRemoved() override { rescanGroup(); }
   /// Keeps the block (even none); "Enabled" from its "activeOnStartup" when it binds.
   bool onNewDataBlock(GameBaseData* dataBlock) override;

   bool isEnabled() const { return mEnabled; }
   void setEnabled(bool enabled) { mEnabled = enabled; }
   BehaviourBaseData* getBehaviourData() const { return mBehaviourData; }

   static void initPersistFields();
   DECLARE_CONOBJECT(BehaviourBase);

protected:
   // The group scan's hooks, empty here.
   virtual void addGroupMember(SimObject* object) {}
   virtual void clearGroupMembers() {}
   virtual void finishGroupScan() {}

   bool mEnabled = false;
   BehaviourBaseData* mBehaviourData = nullptr;
   StringTableEntry mName = nullptr;
};
