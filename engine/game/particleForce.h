// ParticleForce: a force that pushes particles away from (or towards) an
// object, such as a character walking through smoke. Every PlayerData
// embeds one; a character whose data block has an active force registers
// itself in the one list of force sources while its client object exists.
// The particles that read the list come with the game particles.
//
// Rules: main thread only; the list is process-wide and unlocked.
#pragma once

#include "core/dynamicArray.h"
#include "platform/types.h"

class SceneObject;

class ParticleForce
{
public:
   bool active = false;
   bool reversed = false;
   /// Pushes in the horizontal plane only.
   bool is2D = true;
   F32 amount = 3.0f;
   F32 radius = 3.0f;

   /// Adds object to the force sources ("Force already added." when it is there).
   static void registerForce(SceneObject* object);
   /// Removes object ("Force not added!" when it is not there).
   static void unregisterForce(SceneObject* object);
   static const DynamicArray<SceneObject*>& getForces();
};
