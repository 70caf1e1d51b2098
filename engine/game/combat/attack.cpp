#include "game/combat/attack.h"

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(Attack);
IMPLEMENT_CONOBJECT(SingleTargetAttack);
IMPLEMENT_CONOBJECT(SpecialSingleTargetAttack);
IMPLEMENT_CONOBJECT(TeamUpSpecialAttack);
IMPLEMENT_CONOBJECT(PartyAttack);
IMPLEMENT_CONOBJECT(AreaAttack);
IMPLEMENT_CONOBJECT(ArcAttack);

void Attack::initPersistFields()
{
   Parent::initPersistFields();
   addField("initiativePoints", TypeS32, Offset(initiativePoints, Attack));
}

void Attack::setTargetPoint(const Point3F& point)
{
   targetPoint = point;
   hasTargetPoint = true;
}
