#include "game/projectile.h"

IMPLEMENT_CO_DATABLOCK_V1(ProjectileData);

ConsoleType(TypeProjectileDataPtr, ProjectileData*, "ProjectileData")
ConsoleGetType(TypeProjectileDataPtr) { return DataBlockField::getText(*static_cast<ProjectileData**>(dptr)); }
ConsoleSetType(TypeProjectileDataPtr) { DataBlockField::set<ProjectileData>(dptr, argc, argv, "ProjectileData"); }
