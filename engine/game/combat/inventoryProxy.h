// InventoryProxy: one entry of an inventory. It stands for an object (a
// combat item's data block, an attack, a character's data block) without
// holding it: a weak reference, how many are available (count, at most
// maximum), the initiative points using it costs and the menu id of the GUI
// data block that shows it. Count changes are reported to script
// ("onInventoryItemCountChange" on the proxy: menu id, new count).
//
// The five kinds (ProxyKinds in inventoryProxy.cpp drives all of them): the
// class name of the object decides which kind stands for it.
//   ItemInventoryProxy           "CombatItemData"
//   AttackInventoryProxy         "Attack", "SingleTargetAttack"
//   SpecialAttackInventoryProxy  "ArcAttack", "AreaAttack", "PartyAttack",
//                                "SpecialSingleTargetAttack"
//   TeamUpAttackInventoryProxy   "TeamUpSpecialAttack"
//   CharacterInventoryProxy      "PlayerData"
// The special and team-up kinds are attack kinds too (isAttack).
//
// Rules: main thread only. A proxy is named after its object with "Proxy"
// appended (an unnamed object lends its id); makeProxyName refuses a name
// that does not fit ProxyNameSize.
#pragma once

#include "sim/simObject.h"

class InventoryProxy : public SimObject
{
   typedef SimObject Parent;

public:
   static constexpr S32 DefaultMaximum = 99;
   /// Room for a proxy's name with its terminator.
   static constexpr U32 ProxyNameSize = 256;

   // The kind queries (each false here).
   virtual bool isItem() const { return false; }
   virtual bool isAttack() const { return false; }
   virtual bool isSpecialAttack() const { return false; }
   virtual bool isTeamUpAttack() const { return false; }
   virtual bool isCharacter() const { return false; }
   /// The id of the object the proxy stands for; -1 for none.
   virtual S32 getObjectId() const { return -1; }
   /// What using the entry costs on an initiative timer (-1: none given).
   virtual S32 getInitiativePoints() { return mInitiativePoints; }
   /// Binds the proxy to object (name, reference, id, menu id); the menu id.
   virtual S32 bindObject(SimObject* object) { return 0; }

   /// The proxy name of object into buffer; false when it does not fit.
   static bool makeProxyName(const SimObject* object, char (&buffer)[ProxyNameSize]);
   /// A registered, bound proxy of the kind that stands for object's class,
   /// in the root group; none (after the warnings) when no kind takes it.
   static InventoryProxy* createFor(SimObject* object);

   S32 getCount() const { return mCount; }
   S32 getMaximum() const { return mMaximum; }
   S32 getMenuId() const { return mMenuId; }
   /// count + amount, reported; false (nothing changed) when that passes the maximum.
   bool changeCount(S32 amount);
   /// One less, reported; a count at or below 0 becomes 0, unreported.
   void decrementCount();

   DECLARE_CONOBJECT(InventoryProxy);

protected:
   /// The binding every kind shares: name, reference, id and the menu id
   /// script "findGUIDatablock" gives for the object's id.
   S32 bindCommon(SimObject* object);
   /// The id of the referenced object; -1 once it is gone.
   S32 referencedId() const { return mObject ? S32(mObject->getId()) : -1; }
   void reportCount();

   S32 mInitiativePoints = -1;
   S32 mCount = 0;
   S32 mMaximum = DefaultMaximum;
   S32 mMenuId = 0;
   S32 mObjectId = 0;
   SimObjectPtr<SimObject> mObject;
};

class ItemInventoryProxy : public InventoryProxy
{
   typedef InventoryProxy Parent;

public:
   bool isItem() const override { return true; }
   S32 getObjectId() const override { return referencedId(); }
   S32 bindObject(SimObject* object) override { return bindCommon(object); }
   DECLARE_CONOBJECT(ItemInventoryProxy);
};

class AttackInventoryProxy : public InventoryProxy
{
   typedef InventoryProxy Parent;

public:
   bool isAttack() const override { return true; }
   S32 getObjectId() const override { return referencedId(); }
   /// Also takes the attack's "initiativePoints" when above 0.
   S32 bindObject(SimObject* object) override;
   DECLARE_CONOBJECT(AttackInventoryProxy);
};

class SpecialAttackInventoryProxy : public AttackInventoryProxy
{
   typedef AttackInventoryProxy Parent;

public:
   bool isSpecialAttack() const override { return true; }
   DECLARE_CONOBJECT(SpecialAttackInventoryProxy);
};

class TeamUpAttackInventoryProxy : public AttackInventoryProxy
{
   typedef AttackInventoryProxy Parent;

public:
   bool isTeamUpAttack() const override { return true; }
   DECLARE_CONOBJECT(TeamUpAttackInventoryProxy);
};

class CharacterInventoryProxy : public InventoryProxy
{
   typedef InventoryProxy Parent;

public:
   bool isCharacter() const override { return true; }
   S32 getObjectId() const override { return referencedId(); }
   /// Script "getInitiativePoints" of the character's data block, kept and answered.
   S32 getInitiativePoints() override;
   S32 bindObject(SimObject* object) override { return bindCommon(object); }
   DECLARE_CONOBJECT(CharacterInventoryProxy);
};
