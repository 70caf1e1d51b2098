// The scene graphs: one for the server side's objects, one for the client
// side's, each holding the objects that are in its scene and their zones.
//
// Concepts:
// - An object enters a scene graph through SceneObject::addToScene
//   (addObjectToScene, which calls the object's onSceneAdd) and leaves it
//   through removeFromScene. While it is in, it is inserted into the zones
//   it overlaps; moving it inserts it again.
// - Until zone managers (interiors, portals) exist there is one zone, the
//   outside, and every object in a scene lies in it.
//
// Rules: main thread only.
#pragma once

#include "core/dynamicArray.h"
#include "platform/types.h"
#include "sceneGraph/lightManager.h"

class SceneObject;

class SceneGraph
{
public:
   explicit SceneGraph(bool isClient) : mIsClient(isClient) {}
   bool isClient() const { return mIsClient; }

   /// Adds the object (its onSceneAdd stores this graph); false when the object refuses.
   bool addObjectToScene(SceneObject* object);
   /// Removes the object (its onSceneRemove leaves the zones).
   void removeObjectFromScene(SceneObject* object);
   /// Inserts the object into the zones it overlaps.
   void zoneInsert(SceneObject* object);
   /// Takes the object out of its zones.
   void zoneRemove(SceneObject* object);
   U32 getObjectCount() const { return mObjects.size(); }
   /// Lights registered by light objects (only the client graph's are drawn).
   LightManager& getLightManager() { return mLightManager; }

private:
   bool mIsClient;
   DynamicArray<SceneObject*> mObjects;
   LightManager mLightManager;
};

/// Made and destroyed by the game's start-up and shutdown.
extern SceneGraph* gClientSceneGraph;
extern SceneGraph* gServerSceneGraph;
