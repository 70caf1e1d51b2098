#include "game/gameServices.h"

#include "core/iTickable.h"
#include "sim/simBase.h"

namespace
{
GameServices makeDefaults()
{
   GameServices services;
   services.advanceSimulation = Sim::advanceTime;
   services.processTickables = ITickable::processTickables;
   return services;
}

GameServices gServices = makeDefaults();
} // namespace

GameServices& gameServices() { return gServices; }

void resetGameServices() { gServices = makeDefaults(); }
