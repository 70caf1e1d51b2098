#include "sceneGraph/sceneGraph.h"

#include "sim/sceneObject.h"

SceneGraph* gClientSceneGraph = nullptr;
SceneGraph* gServerSceneGraph = nullptr;

bool SceneGraph::addObjectToScene(SceneObject* object)
{
   if (!object->onSceneAdd(this))
      return false;
   mObjects.push_back(object);
   return true;
}

void SceneGraph::removeObjectFromScene(SceneObject* object)
{
   object->onSceneRemove();
   const S32 index = mObjects.indexOf(object);
   if (index >= 0)
      mObjects.erase(U32(index));
}

void SceneGraph::zoneInsert(SceneObject* object) { object->mZoneRefCount = 1; }

void SceneGraph::zoneRemove(SceneObject* object) { object->mZoneRefCount = 0; }
