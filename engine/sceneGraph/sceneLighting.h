// The lighting add-on's per-scene light lists, as far as the scene graph
// needs them: objects that light the scene through the add-on register
// their LightInfo records here.
//
// Rules: main thread only. The list keeps its storage when cleared.
#pragma once

#include "core/dynamicArray.h"

class LightInfo;

class SceneLighting
{
public:
   /// Appends a light to the global list; a null light is ignored.
   void registerLight(LightInfo* light)
   {
      if (light)
         mGlobalLights.push_back(light);
   }
   void clearLights() { mGlobalLights.clear(); }
   const DynamicArray<LightInfo*>& getGlobalLights() const { return mGlobalLights; }

private:
   DynamicArray<LightInfo*> mGlobalLights;
};
