// Projected shadows of shapes: Shadow, one shadow of one shape for one light,
// and ShadowManager, the table of shadows every shape carries.
//
// What exists so far is what the shapes call: the global shadow detail level
// (setShadowDetailLevel) and a table whose renderShapeShadow draws nothing
// yet; shapes draw their planar shadows meanwhile (the planar shadow shader).
//
// Rules: main thread only.
#pragma once

#include "platform/types.h"

class SceneObject;
class TSShapeInstance;

class Shadow
{
public:
   /// The global shadow detail in [0, 1] (1 at start).
   static void setDetailLevel(F32 level) { smDetailLevel = level; }
   static F32 getDetailLevel() { return smDetailLevel; }

private:
   static F32 smDetailLevel;
};

class ShadowManager
{
public:
   ShadowManager() = default;
   ShadowManager(const ShadowManager&) = delete;
   ShadowManager& operator=(const ShadowManager&) = delete;

   /// Draws the shape's projected shadows for the lights that light it:
   /// distance and fade from the caller, the data block's two shadow levels,
   /// its shadow node (-1 none), whether the shadow follows movement and
   /// animation. Nothing is drawn yet.
   void renderShapeShadow(SceneObject* shape, TSShapeInstance* instance, F32 distance, F32 fade, F32 genericLevel,
                          F32 noShadowLevel, S32 shadowNode, bool canMove, bool canAnimate)
   {
   }
};
