// CombatItem: a small physical object a character throws during a battle;
// a party can lure its members to one (Party::lureMembersToItem). Its data
// block CombatItemData is also what an inventory's item proxies stand for.
//
// What exists so far is what the parties and inventories use: the classes
// and the distance lured characters keep from the item ("closeDistance").
// The throw, the flight and the stop come with the combat items' own work.
//
// Rules: main thread only.
#pragma once

#include "game/shapeBase.h"
#include "game/shapeBaseData.h"

class CombatItemData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   static void initPersistFields();
   DECLARE_CONOBJECT(CombatItemData);

   /// Lured characters stop this far in front of the item (and further
   /// apart, 0.5 more each).
   F32 closeDistance = 1.5f;
};

class CombatItem : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   /// The item's data block, or none when it has another kind.
   CombatItemData* getItemData() const { return dynamic_cast<CombatItemData*>(getDataBlock()); }

   DECLARE_CONOBJECT(CombatItem);
};
