/*
 * Keeps a combatant's entries as proxies in one SimSet per inventory, and chains inventories
 * through parent links so that a search starting in one continues up to the root. Lookups,
 * counting and attack removal go through walkUntil, which runs its own InventoryIterator over that
 * chain. The script methods getFirst, getNext, reachedEnd and the getCurrent ones instead share a
 * single static iterator, so getFirst has to come before the others. The proxy set exists only
 * between onAdd and onRemove, and code that reaches for it checks for null.
 */
#include "game/combat/inventory.h"

#include "console/console.h"
#include "game/combat/initiativeTimerBank.h"
#include "sim/simBase.h"

IMPLEMENT_CONOBJECT(Inventory);

namespace
{
/// Calls visit(proxy, inventory holding it) along the walk from start until it answers true; the proxy it stopped at.
template <class Visit> InventoryProxy* walkUntil(Inventory* start, Visit visit)
{
   // A private iterator keeps these searches from moving the shared walk a script may be in the
   // middle of. The visitor must not change the sets; callers act on the returned proxy once the
   // walk is over.
   InventoryIterator walk;
   walk.reset(start);
   for (InventoryProxy* proxy = walk.current(); proxy; proxy = walk.next())
      if (visit(proxy, walk.getInventory()))
         return proxy;
   return nullptr;
}

/// Whether set holds a member of that name.
bool holdsName(SimSet* set, const char* name)
{
   for (SimObject* member : *set)
      if (member->getName() && dStrcasecmp(member->getName(), name) == 0)
         return true;
   return false;
}
} // namespace

// ---- the walk ------------------------------------------------------------------------------------

InventoryIterator& InventoryIterator::shared()
{
   // One position serves every script and every inventory: calling getFirst on a second inventory
   // abandons the walk over the first.
   static InventoryIterator walk;
   return walk;
}

void InventoryIterator::reset(Inventory* inventory)
{
   // An inventory without proxies lends the walk to its parent, so an
   // emptied character inventory still shows the party's.
   while (inventory && inventory->getProxySet() && inventory->getProxySet()->empty() && inventory->getParent())
      inventory = inventory->getParent();
   // If the whole chain is empty the walk rests on its last inventory, where current() gives null
   // at once.
   mInventory = inventory;
   mIndex = 0;
}

InventoryProxy* InventoryIterator::current() const
{
   const SimSet* set = mInventory ? mInventory->getProxySet() : nullptr;
   // The index is checked on each call because the set can shrink between two script calls.
   return set && mIndex < set->size() ? dynamic_cast<InventoryProxy*>(set->at(mIndex)) : nullptr;
}

InventoryProxy* InventoryIterator::next()
{
   const SimSet* set = mInventory ? mInventory->getProxySet() : nullptr;
   // At the end the index stays at the set's size, so further calls keep answering null without
   // moving.
   if (!set || mIndex >= set->size())
      return nullptr;
   mIndex++;
   // A loop rather than a single step, so that empty parents are passed over. With 2 entries here,
   // an empty parent and 1 entry in the grandparent, index 2 moves to the parent at 0, which is
   // already its end, and on to the grandparent at 0.
   while (mIndex >= mInventory->getProxySet()->size())
   {
      Inventory* parent = mInventory->getParent();
      if (!parent || !parent->getProxySet())
         return nullptr;
      mInventory = parent;
      mIndex = 0;
   }
   return current();
}

// ---- life and the chain ------------------------------------------------------------------------------

bool Inventory::onAdd()
{
   if (!Parent::onAdd())
      return false;
   mProxies = new SimSet;
   if (!mProxies->registerObject())
   {
      // A set that failed to register is freed with plain delete, and the pointer returns to null
      // so later checks see no set.
      delete mProxies;
      mProxies = nullptr;
      return false;
   }
   return true;
}

void Inventory::onRemove()
{
   if (mProxies)
   {
      // Each proxy leaves the set before it is deleted, so the set never holds a deleted one and
      // the loop always shrinks it. Only this inventory's own proxies go; the parent keeps its
      // entries.
      while (!mProxies->empty())
      {
         SimObject* proxy = mProxies->last();
         mProxies->removeObject(proxy);
         proxy->deleteObject();
      }
      mProxies->deleteObject();
      mProxies = nullptr;
   }
   mParent = nullptr;
   Parent::onRemove();
}

bool Inventory::setParent(Inventory* parent)
{
   // Every walk up the chain ends only because no link leads back. If A's parent is B,
   // B.setParent(A) visits A, then B, and is refused; an inventory as its own parent is caught at
   // the first step. A null parent skips the loop and unlinks.
   for (Inventory* link = parent; link; link = link->getParent())
      if (link == this)
      {
         Con::errorf("Inventory::linkToParentInventory - %s would close a loop of inventories",
                     parent->getName() ? parent->getName() : parent->getIdString());
         return false;
      }
   mParent = parent;
   return true;
}

Inventory* Inventory::getRoot()
{
   // Gives this inventory itself when it has no parent, never null.
   Inventory* root = this;
   while (root->getParent())
      root = root->getParent();
   return root;
}

// ---- proxies -------------------------------------------------------------------------------------------

InventoryProxy* Inventory::findProxyByName(const char* name)
{
   // The match is case-sensitive, and the proxy found may belong to a parent.
   return walkUntil(this, [name](InventoryProxy* proxy, Inventory*) {
      return proxy->getName() && dStrcmp(proxy->getName(), name) == 0;
   });
}

bool Inventory::addObject(SimObject* object, bool toTop, S32 amount)
{
   if (!object || !mProxies)
      return false;
   char name[InventoryProxy::ProxyNameSize];
   if (!InventoryProxy::makeProxyName(object, name))
   {
      Con::errorf("Inventory::addObject - the name of %s is too long for an inventory entry", object->getIdString());
      return false;
   }
   // The search covers the parents too, so an object the party already holds has its count changed
   // there, even with toTop false, instead of getting a second entry here.
   InventoryProxy* proxy = findProxyByName(name);
   if (!proxy)
   {
      proxy = InventoryProxy::createFor(object);
      if (!proxy)
      {
         Con::errorf("Can't add item of class %s to inventory", object->getClassName());
         return false;
      }
      // An entry placed in the root is reached by the walks of all inventories linked below it.
      Inventory* home = toTop && mParent ? getRoot() : this;
      if (home->mProxies && !holdsName(home->mProxies, name))
         home->mProxies->addObject(proxy);
   }
   return proxy->changeCount(amount);
}

void Inventory::decrementObjectCount(SimObject* object)
{
   if (!object)
      return;
   const S32 id = S32(object->getId());
   // Matches by object id, not by proxy name, and touches only the first match, the one nearest to
   // this inventory.
   if (InventoryProxy* proxy = walkUntil(this, [id](InventoryProxy* p, Inventory*) { return p->getObjectId() == id; }))
      proxy->decrementCount();
}

bool Inventory::isEmpty()
{
   // An inventory without entries of its own is still not empty while a parent holds some.
   for (Inventory* link = this; link; link = link->getParent())
      if (link->mProxies && !link->mProxies->empty())
         return false;
   return true;
}

void Inventory::clearAttacks()
{
   // Each pass takes the first basic or special attack out where it was found; a pass finding none ends it.
   for (;;)
   {
      Inventory* holder = nullptr;
      InventoryProxy* found = walkUntil(this, [&holder](InventoryProxy* proxy, Inventory* inventory) {
         // Set on every visit, so when the walk stops it names the inventory of the proxy found,
         // which may be a parent. Starting a new walk after each removal avoids carrying an index
         // over a set that has shifted.
         holder = inventory;
         // The last test spares team-up attacks even when they also count as basic or special
         // ones.
         return (proxy->isAttack() || proxy->isSpecialAttack()) && !proxy->isTeamUpAttack();
      });
      if (!found)
         return;
      holder->mProxies->removeObject(found);
   }
}

void Inventory::clear()
{
   // Unlike clearAttacks this leaves the parents alone, so a walk from here then starts at the
   // nearest parent with entries.
   while (mProxies && !mProxies->empty())
      mProxies->popObject();
}

S32 Inventory::findBasicAttack()
{
   const InventoryProxy* proxy = walkUntil(this, [](InventoryProxy* p, Inventory*) { return p->isAttack(); });
   return proxy ? proxy->getMenuId() : 0;
}

S32 Inventory::getQuantityByMenuId(S32 menuId)
{
   const InventoryProxy* proxy = walkUntil(this, [menuId](InventoryProxy* p, Inventory*) { return p->getMenuId() == menuId; });
   // -1 tells a missing entry from one whose count is 0.
   return proxy ? proxy->getCount() : -1;
}

S32 Inventory::getQuantityByObjectId(S32 objectId)
{
   const InventoryProxy* proxy =
      walkUntil(this, [objectId](InventoryProxy* p, Inventory*) { return p->getObjectId() == objectId; });
   return proxy ? proxy->getCount() : -1;
}

// ---- script methods ------------------------------------------------------------------------------------

namespace
{
InitiativeTimerBank* findBank(const char* name) { return dynamic_cast<InitiativeTimerBank*>(Sim::findObject(name)); }
} // namespace

// object [, add to the top inventory (default true) [, amount (default 1)]]
ConsoleMethod(Inventory, addObject, bool, 3, 5, "")
{
   SimObject* added = Sim::findObject(argv[2]);
   return added && object->addObject(added, argc > 3 ? dAtob(argv[3]) : true, argc > 4 ? dAtoi(argv[4]) : 1);
}

ConsoleMethod(Inventory, decrementObjectCount, void, 3, 3, "")
{
   object->decrementObjectCount(Sim::findObject(argv[2]));
}

ConsoleMethod(Inventory, linkToParentInventory, void, 3, 3, "")
{
   // An unknown name keeps the present link, so scripts cannot unlink this way. A refused loop
   // shows only in the console, since the result is dropped.
   if (Inventory* parent = dynamic_cast<Inventory*>(Sim::findObject(argv[2])))
      object->setParent(parent);
}

ConsoleMethod(Inventory, getFirst, S32, 2, 2, "")
{
   InventoryIterator& walk = InventoryIterator::shared();
   walk.reset(object);
   const InventoryProxy* proxy = walk.current();
   return proxy ? proxy->getMenuId() : 0;
}

ConsoleMethod(Inventory, getNext, S32, 2, 2, "")
{
   // The object it is called on plays no part: the walk continues wherever getFirst last started
   // it.
   const InventoryProxy* proxy = InventoryIterator::shared().next();
   return proxy ? proxy->getMenuId() : 0;
}

ConsoleMethod(Inventory, reachedEnd, bool, 2, 2, "") { return InventoryIterator::shared().current() == nullptr; }

ConsoleMethod(Inventory, getCurrentItemID, S32, 2, 2, "")
{
   const InventoryProxy* proxy = InventoryIterator::shared().current();
   return proxy ? proxy->getObjectId() : -1;
}

ConsoleMethod(Inventory, getCurrentItemCount, S32, 3, 3, "")
{
   const InventoryProxy* proxy = InventoryIterator::shared().current();
   // The bank only has to exist; the count itself comes from the proxy.
   return findBank(argv[2]) && proxy ? proxy->getCount() : -1;
}

ConsoleMethod(Inventory, getCurrentTimerHandle, S32, 3, 3, "")
{
   InventoryProxy* proxy = InventoryIterator::shared().current();
   const InitiativeTimerBank* bank = findBank(argv[2]);
   // -1 covers an unknown bank, a finished walk and an entry without a timer alike.
   return bank && proxy ? bank->getTimerHandle(proxy) : -1;
}

ConsoleMethod(Inventory, isEmpty, bool, 2, 2, "") { return object->isEmpty(); }

ConsoleMethod(Inventory, clearAttacks, void, 2, 2, "") { object->clearAttacks(); }

ConsoleMethod(Inventory, clear, void, 2, 2, "") { object->clear(); }

ConsoleMethod(Inventory, findBasicAttack, S32, 2, 2, "") { return object->findBasicAttack(); }

ConsoleMethod(Inventory, getItemQuantityByButtonDatablockId, S32, 3, 3, "")
{
   return object->getQuantityByMenuId(dAtoi(argv[2]));
}

ConsoleMethod(Inventory, getItemQuantityByItemDatablockId, S32, 3, 3, "")
{
   return object->getQuantityByObjectId(dAtoi(argv[2]));
}
