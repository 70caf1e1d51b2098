/*
 * Turns a game object into the inventory entry that stands for it and keeps that entry's count.
 * createFor looks the object's class name up in a table, makes and registers a proxy of the
 * matching kind, and then binds it, which stores the name, weak reference, id and menu id. Count
 * changes end in reportCount, which sends script the menu id that binding stored, so a proxy has
 * to be bound before its reports mean anything.
 */
#include "game/combat/inventoryProxy.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "core/stringTable.h"
#include "game/combat/attack.h"
#include "game/shapeBaseText.h"
#include "sim/simBase.h"
#include "sim/simSet.h"

IMPLEMENT_CONOBJECT(InventoryProxy);
IMPLEMENT_CONOBJECT(ItemInventoryProxy);
IMPLEMENT_CONOBJECT(AttackInventoryProxy);
IMPLEMENT_CONOBJECT(SpecialAttackInventoryProxy);
IMPLEMENT_CONOBJECT(TeamUpAttackInventoryProxy);
IMPLEMENT_CONOBJECT(CharacterInventoryProxy);

using ShapeBaseText::Int;

namespace
{
template <class T> InventoryProxy* makeProxy() { return new T; }

/// One kind of proxy: the class names of the objects it stands for.
struct ProxyKind
{
   const char* classNames[5];
   InventoryProxy* (*create)();
};

/// Offered in this order; the first kind that takes the class makes the proxy.
const ProxyKind ProxyKinds[] = {
   {{"Attack", "SingleTargetAttack"}, makeProxy<AttackInventoryProxy>},
   {{"ArcAttack", "AreaAttack", "PartyAttack", "SpecialSingleTargetAttack"}, makeProxy<SpecialAttackInventoryProxy>},
   {{"TeamUpSpecialAttack"}, makeProxy<TeamUpAttackInventoryProxy>},
   {{"CombatItemData"}, makeProxy<ItemInventoryProxy>},
   {{"PlayerData"}, makeProxy<CharacterInventoryProxy>},
};

// Only the listed names match, whatever their letter case: a class derived from a listed one is
// not taken unless its own name is in the table. Unused places in classNames are null and skipped.
bool takesClass(const ProxyKind& kind, const char* className)
{
   const U32 hash = StringTable::hashString(className);
   for (const char* name : kind.classNames)
      if (name && StringTable::hashString(name) == hash && dStrcasecmp(name, className) == 0)
         return true;
   return false;
}
} // namespace

bool InventoryProxy::makeProxyName(const SimObject* object, char (&buffer)[ProxyNameSize])
{
   // snprintf answers the length the full name needs, so 256 or more means it was cut. With five
   // characters for "Proxy" and one for the terminator, an object name of up to 250 characters
   // fits.
   const S32 written = object->getName() ? std::snprintf(buffer, ProxyNameSize, "%sProxy", object->getName())
                                         : std::snprintf(buffer, ProxyNameSize, "%uProxy", object->getId());
   return written >= 0 && U32(written) < ProxyNameSize;
}

InventoryProxy* InventoryProxy::createFor(SimObject* object)
{
   const char* className = object->getClassName();
   for (const ProxyKind& kind : ProxyKinds)
   {
      if (!takesClass(kind, className))
         continue;
      InventoryProxy* proxy = kind.create();
      // A proxy that fails to register is deleted and the search goes on. No class name is listed
      // under two kinds, so the answer is then none.
      if (!proxy->registerObject())
      {
         Con::warnf("Could not register inventory proxy object");
         delete proxy;
         continue;
      }
      Sim::getRootGroup()->addObject(proxy);
      proxy->bindObject(object);
      return proxy;
   }
   return nullptr;
}

S32 InventoryProxy::bindCommon(SimObject* object)
{
   char name[ProxyNameSize];
   // A name that does not fit is not assigned, yet the rest of the binding still takes place.
   if (makeProxyName(object, name))
      assignName(name);
   mObject = object;
   mObjectId = S32(object->getId());
   mMenuId = dAtoi(Con::executef(2, "findGUIDatablock", Int(mObjectId).text));
   return mMenuId;
}

void InventoryProxy::reportCount()
{
   Con::executef(this, 3, "onInventoryItemCountChange", Int(mMenuId).text, Int(mCount).text);
}

bool InventoryProxy::changeCount(S32 amount)
{
   // The sum is taken in 64 bits so that it cannot wrap before the comparison. With a count of 95
   // and a maximum of 99, adding 4 is accepted and adding 5 is refused.
   const S64 count = S64(mCount) + amount;
   if (count > mMaximum)
      return false;
   // No lower bound, as the scripts expect of a negative amount; the sum stays an int.
   mCount = count < S64(S32_MIN) ? S32_MIN : S32(count);
   reportCount();
   return true;
}

void InventoryProxy::decrementCount()
{
   // changeCount can leave a negative count; it is brought back to 0 here without a report.
   if (mCount <= 0)
   {
      mCount = 0;
      return;
   }
   mCount--;
   reportCount();
}

S32 AttackInventoryProxy::bindObject(SimObject* object)
{
   const S32 menuId = bindCommon(object);
   // An attack without a positive cost leaves the stored value alone, which is -1 on a new proxy.
   if (const Attack* attack = dynamic_cast<const Attack*>(object); attack && attack->initiativePoints > 0)
      mInitiativePoints = attack->initiativePoints;
   return menuId;
}

S32 CharacterInventoryProxy::getInitiativePoints()
{
   // Script is asked again on each call while the data block exists; once it is gone, the last
   // answer stays in use.
   if (mObject)
      mInitiativePoints = dAtoi(Con::executef(mObject, 1, "getInitiativePoints"));
   return mInitiativePoints;
}

ConsoleMethod(InventoryProxy, getMenuId, S32, 2, 2, "") { return object->getMenuId(); }
