// Attack: a named kind of blow, spell or heal a character can perform. Level
// rows name attacks in their attack slots, inventories hold one proxy per
// attack, and characters pick their next attack among a row's.
//
// The class tree is the attack family's: ArcAttack, AreaAttack, PartyAttack
// and SingleTargetAttack under Attack; SpecialSingleTargetAttack and
// TeamUpSpecialAttack under SingleTargetAttack. The inventory tells the
// kinds apart by class name (inventoryProxy.h).
//
// What exists so far is the family's classes, the initiative cost their
// inventory proxies take ("initiativePoints") and the point a state prop's
// attack event aims an attack at (setTargetPoint); the tuning, the target
// gathering and the damage come with the attacks' own work.
//
// Rules: main thread only.
#pragma once

#include "math/mPoint.h"
#include "sim/simObject.h"

class Attack : public SimObject
{
   typedef SimObject Parent;

public:
   static void initPersistFields();
   DECLARE_CONOBJECT(Attack);

   /// Aims the attack at a point and clears its previous target state.
   virtual void setTargetPoint(const Point3F& point);

   /// The initiative cost; above 0 the attack's inventory proxy takes it.
   S32 initiativePoints = -1;
   /// Where setTargetPoint aimed it; hasTargetPoint until the target state is cleared.
   Point3F targetPoint;
   bool hasTargetPoint = false;
};

class SingleTargetAttack : public Attack
{
   typedef Attack Parent;

public:
   DECLARE_CONOBJECT(SingleTargetAttack);
};

class SpecialSingleTargetAttack : public SingleTargetAttack
{
   typedef SingleTargetAttack Parent;

public:
   DECLARE_CONOBJECT(SpecialSingleTargetAttack);
};

class TeamUpSpecialAttack : public SingleTargetAttack
{
   typedef SingleTargetAttack Parent;

public:
   DECLARE_CONOBJECT(TeamUpSpecialAttack);
};

class PartyAttack : public Attack
{
   typedef Attack Parent;

public:
   DECLARE_CONOBJECT(PartyAttack);
};

class AreaAttack : public Attack
{
   typedef Attack Parent;

public:
   DECLARE_CONOBJECT(AreaAttack);
};

class ArcAttack : public Attack
{
   typedef Attack Parent;

public:
   DECLARE_CONOBJECT(ArcAttack);
};
