// The attack's script methods: thin readers of their arguments over the
// member operations of attack.h.
#include "console/console.h"
#include "game/combat/attack.h"
#include "game/combat/attackDebugRenderer.h"
#include "game/combat/party.h"
#include "game/player.h"
#include "game/shapeBaseText.h"
#include "sim/simBase.h"
#include "sim/simSet.h"

namespace
{
// The object starts as null, so text that names nothing gives the caller null. Callers hand that
// null on to the attack rather than reporting it.
template <class T> T* lookUp(const char* text)
{
   T* object = nullptr;
   Sim::findObject(text, object);
   return object;
}
} // namespace

ConsoleMethod(Attack, attackTrigger, void, 6, 7, "")
{
   // The argument count includes the method's name and the object, so script's own arguments begin
   // at argv[2]. Four of them give argc 6 and no renderer; a fifth makes argc 7 and is looked up.
   AttackDebugRenderer* renderer = argc > 6 ? lookUp<AttackDebugRenderer>(argv[6]) : nullptr;
   object->trigger(lookUp<Player>(argv[2]), lookUp<Party>(argv[3]), dAtob(argv[4]), lookUp<SimGroup>(argv[5]),
                   renderer);
}

ConsoleMethod(Attack, calculateDamage, S32, 7, 9, "")
{
   // The two optional factors are positional: argc 8 sets only ratingBonus, and multiplier can be
   // given only after it. One left out becomes 1.
   const F32 ratingBonus = argc > 7 ? F32(dAtof(argv[7])) : 1.0f;
   const F32 multiplier = argc > 8 ? F32(dAtof(argv[8])) : 1.0f;
   return object->computeDamage(dAtoi(argv[2]), dAtoi(argv[3]), dAtoi(argv[4]), dAtob(argv[6]), ratingBonus,
                                multiplier);
}

ConsoleMethod(Attack, applyDamage, void, 2, 2, "") { object->applyDamageToTargets(); }

ConsoleMethod(Attack, isDamageApplied, bool, 2, 2, "") { return object->damageApplied; }

ConsoleMethod(Attack, modifyDamage, void, 3, 3, "") { object->modifyDamage(F32(dAtof(argv[2]))); }

ConsoleMethod(Attack, checkForAIBlock, void, 3, 3, "") { object->checkForAIBlock(lookUp<Player>(argv[2])); }

ConsoleMethod(Attack, attemptBlock, S32, 2, 2, "") { return object->attemptBlock(); }

ConsoleMethod(Attack, setBlockStateCounterattack, void, 2, 2, "") { object->setBlockState(Attack::Counterattack); }

ConsoleMethod(Attack, setBlockStateBlockable, void, 2, 2, "") { object->setBlockState(Attack::Blockable); }

ConsoleMethod(Attack, setBlockStatePartiallyBlockable, void, 2, 2, "")
{
   object->setBlockState(Attack::PartiallyBlockable);
}

ConsoleMethod(Attack, setBlockStateUnblockable, void, 2, 2, "") { object->setBlockState(Attack::Unblockable); }

ConsoleMethod(Attack, setTargetPosition, void, 3, 3, "") { object->setTargetObject(Sim::findObject(argv[2])); }

ConsoleMethod(Attack, setTargetPositionWithPosition, void, 3, 3, "")
{
   // The zeros matter because the scan leaves untouched what it can't read: "5 2" gives (5, 2, 0).
   Point3F point{0, 0, 0};
   dSscanf(argv[2], "%g %g %g", &point.x, &point.y, &point.z);
   object->setTargetPoint(point);
}

ConsoleMethod(Attack, getNumTargets, S32, 2, 2, "") { return S32(object->getNumTargets()); }

ConsoleMethod(Attack, getNumProps, S32, 2, 2, "") { return object->countPropNames(); }

ConsoleMethod(Attack, getDamageModifier, F32, 2, 2, "") { return object->damageScale; }

ConsoleMethod(Attack, getAttackingPlayer, S32, 2, 2, "")
{
   Player* attacker = object->getAttacker();
   // Script receives an object id, with 0 standing for no attacker.
   return attacker ? S32(attacker->getId()) : 0;
}

ConsoleMethod(Attack, getTargetedPlayer, S32, 3, 3, "")
{
   const S32 index = dAtoi(argv[2]);
   // The sign is tested before the cast, since -1 as a U32 would be 4294967295. Text that is no
   // number reads as 0 and so asks for the first target.
   Player* target = index >= 0 ? object->getTarget(U32(index)) : nullptr;
   return target ? S32(target->getId()) : 0;
}
