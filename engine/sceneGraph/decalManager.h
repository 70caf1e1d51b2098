// Decals: marks laid on the world's surfaces (footprints, blood, scorches).
//
// What exists so far is what the characters name: the data-block class of a
// decal and its field type. The decal manager, which lays, fades and draws
// decals, comes with the decals and shadows work; until then no decal is
// laid.
//
// Rules: main thread only.
#pragma once

#include "console/consoleTypes.h"
#include "sim/simDataBlock.h"

class DecalData : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   DECLARE_CONOBJECT(DecalData);
};

/// A DecalData pointer field: a block's name (or id) in script, none for "".
DefineConsoleType(TypeDecalDataPtr)
