#include "game/aiNavigator.h"

#include "game/player.h"

Point3F AIStandingNavigator::getNextDestination(Player* player) { return player->getPosition(); }
