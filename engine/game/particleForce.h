// ParticleForce: a force that pushes sprite particles away from (or
// towards) an object, such as a character walking through smoke, and the
// one process-wide list of the objects whose forces act now.
//
// Concepts:
// - Every PlayerData embeds one ParticleForce (its "particleForce..."
//   fields); a character whose block has the force on registers itself
//   while its client object exists. An object in the list answers
//   SceneObject::getParticleForce with its record.
// - Sprite particles with allowDisplacement read the list every step
//   (game/particleSprite.h). The reach is compared with the squared
//   distance: a radius of 3 reaches about 1.73 units.
// - An object leaves the list when it is removed, whether or not its owner
//   unregistered it: the list never holds a deleted object.
//
// Rules: main thread only; the list is unlocked.
#pragma once

#include "core/dynamicArray.h"
#include "platform/types.h"

class SceneObject;

class ParticleForce
{
public:
   virtual ~ParticleForce() = default;

   bool active = false;
   /// Pulls instead of pushing.
   bool reversed = false;
   /// Pushes in the horizontal plane only.
   bool is2D = true;
   F32 amount = 3.0f;
   /// Compared with the squared distance.
   F32 radius = 3.0f;

   /// Adds object to the force sources ("Force already added." when it is there).
   static void registerForce(SceneObject* object);
   /// Removes object, keeping the others' order ("Force not added!" when it is not there).
   static void unregisterForce(SceneObject* object);
   static bool isRegistered(const SceneObject* object);
   static const DynamicArray<SceneObject*>& getForces();
};
