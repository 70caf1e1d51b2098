// Particle emitters: what the characters and the shape base name of them so
// far, the emitter data-block class and its field type. The emitters
// themselves (their particles, pools and drawing) come with the game
// particles; until then nothing emits.
//
// Rules: main thread only.
#pragma once

#include "game/gameBase.h"

class NewParticleEmitterDataBlock : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   DECLARE_CONOBJECT(NewParticleEmitterDataBlock);
};

/// A NewParticleEmitterDataBlock pointer field.
DefineConsoleType(TypeNewParticleEmitterDataBlockPtr)
