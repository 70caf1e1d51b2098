/*
 * Keeps one shared list of scene objects and drops an entry when its object is deleted.
 * registerForce adds the object and subscribes a watcher to its deletion, and unregisterForce
 * undoes both. The list and the watcher are created on first use.
 */
#include "game/particleForce.h"

#include "console/console.h"
#include "sim/sceneObject.h"

namespace
{
DynamicArray<SceneObject*>& forceList()
{
   static DynamicArray<SceneObject*> list;
   return list;
}

S32 indexOf(const SceneObject* object)
{
   const DynamicArray<SceneObject*>& list = forceList();
   for (U32 i = 0; i < list.size(); i++)
      if (list[i] == object)
         return S32(i);
   return -1;
}

/// Watches the listed objects: one that is removed leaves the list.
class ForceListWatcher : public SimObject
{
public:
   void onDeleteNotify(SimObject* object) override
   {
      // The pointer is only compared with the entries; the departing object itself is not read.
      const S32 index = indexOf(static_cast<SceneObject*>(object));
      if (index >= 0)
         forceList().erase(U32(index));
   }
};

ForceListWatcher& watcher()
{
   // Never registered and never destroyed: objects may outlive the statics' teardown.
   static ForceListWatcher* shared = new ForceListWatcher;
   return *shared;
}
} // namespace

void ParticleForce::registerForce(SceneObject* object)
{
   if (indexOf(object) >= 0)
   {
      Con::errorf("Force already added.");
      return;
   }
   forceList().push_back(object);
   // Subscribing only after the duplicate check keeps one notification per listed object, which
   // the single clearNotify in unregisterForce matches.
   watcher().deleteNotify(object);
}

void ParticleForce::unregisterForce(SceneObject* object)
{
   const S32 index = indexOf(object);
   if (index < 0)
   {
      Con::errorf("Force not added!");
      return;
   }
   forceList().erase(U32(index));
   watcher().clearNotify(object);
}

bool ParticleForce::isRegistered(const SceneObject* object) { return indexOf(object) >= 0; }

const DynamicArray<SceneObject*>& ParticleForce::getForces() { return forceList(); }
