#include "game/combat/attack.h"

IMPLEMENT_CONOBJECT(Attack);
