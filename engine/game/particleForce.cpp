#include "game/particleForce.h"

#include "console/console.h"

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
} // namespace

void ParticleForce::registerForce(SceneObject* object)
{
   if (indexOf(object) >= 0)
   {
      Con::errorf("Force already added.");
      return;
   }
   forceList().push_back(object);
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
}

const DynamicArray<SceneObject*>& ParticleForce::getForces() { return forceList(); }
