// Projectiles: what the mounted images name of them so far, the data-block
// class and its field type. The flying projectiles come with their own work.
//
// Rules: main thread only.
#pragma once

#include "game/gameBase.h"

class ProjectileData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   DECLARE_CONOBJECT(ProjectileData);
};

/// A ProjectileData pointer field.
DefineConsoleType(TypeProjectileDataPtr)
