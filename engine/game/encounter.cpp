#include "game/encounter.h"

IMPLEMENT_CONOBJECT(Encounter);
