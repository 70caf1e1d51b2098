#include "game/combat/initiativeTimerBank.h"

IMPLEMENT_CONOBJECT(InitiativeTimerBank);
