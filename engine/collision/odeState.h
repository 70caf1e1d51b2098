// The physics bridge's module state, shared by its source files only.
#pragma once

#include "collision/odePhysics.h"

struct OdeModule
{
   bool initialised = false;
   dWorldID world = nullptr;
   dJointGroupID contactGroup = nullptr;
   dSpaceID spaces[U32(OdeSpace::Count)] = {};
   dGeomID ray = nullptr;
   F32 stepAccumulator = 0;
   DynamicArray<SceneObject*> registered;
   bool collisionRender = false;
};
extern OdeModule gOde;
