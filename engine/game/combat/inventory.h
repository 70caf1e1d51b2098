// Inventory: what a character can use in battle, as proxies (inventoryProxy.h)
// in the order they were added. Inventories form chains: a character's
// inventory links to a parent (a shared party inventory), and every lookup
// and walk visits an inventory's proxies and then its ancestors'.
//
// Concepts:
// - The proxy set belongs to the inventory: deleting the inventory deletes
//   its own proxies (last first). "clear" and "clearAttacks" take proxies
//   out without deleting them.
// - InventoryIterator walks a chain. A walk starts at the first inventory
//   of the chain that holds a proxy and moves on to the parent at the end of
//   each inventory. The script methods share one walk ("getFirst" restarts
//   it); the timer banks make their own.
// - A chain never loops: setParent refuses a parent that would close one.
//
// Rules: main thread only.
#pragma once

#include "game/combat/inventoryProxy.h"
#include "sim/simSet.h"

class Inventory : public SimObject
{
   typedef SimObject Parent;

public:
   bool onAdd() override;
   /// Deletes the own proxies (last first) and the set.
   void onRemove() override;

   /// Links to parent (none unlinks); false (with the error) when that would make the chain loop.
   bool setParent(Inventory* parent);
   Inventory* getParent() const { return mParent; }
   /// The last inventory of the chain (the one without a parent).
   Inventory* getRoot();
   SimSet* getProxySet() const { return mProxies; }

   /// Algorithms of "addObject": finds or makes object's proxy and changes
   /// its count by amount; false when no kind takes the object, the name is
   /// too long or the count would pass its maximum.
   bool addObject(SimObject* object, bool toTop, S32 amount);
   /// The first proxy in walk order standing for the object loses one.
   void decrementObjectCount(SimObject* object);
   /// The first proxy in walk order of exactly that name (case counts).
   InventoryProxy* findProxyByName(const char* name);
   /// No proxy here nor in an ancestor.
   bool isEmpty();
   /// Takes every basic and special attack proxy out of the chain's sets (team-up ones stay).
   void clearAttacks();
   /// Takes every own proxy out of the set, last first.
   void clear();
   /// The menu id of the first attack proxy in walk order; 0 for none.
   S32 findBasicAttack();
   /// The count of the first proxy in walk order with that menu id (or
   /// object id); -1 for none.
   S32 getQuantityByMenuId(S32 menuId);
   S32 getQuantityByObjectId(S32 objectId);

   DECLARE_CONOBJECT(Inventory);

private:
   SimSet* mProxies = nullptr;
   SimObjectPtr<Inventory> mParent;
};

class InventoryIterator
{
public:
   /// Starts at inventory, or at its first ancestor holding a proxy.
   void reset(Inventory* inventory);
   /// The proxy at the position; none at the end of the current inventory.
   InventoryProxy* current() const;
   /// Advances, moving to the parent's first proxy past an inventory's
   /// end; the proxy reached, none at the end of the chain.
   InventoryProxy* next();
   /// The inventory the position is in.
   Inventory* getInventory() const { return mInventory; }

   /// The one walk the script methods share.
   static InventoryIterator& shared();

private:
   SimObjectPtr<Inventory> mInventory;
   U32 mIndex = 0;
};
