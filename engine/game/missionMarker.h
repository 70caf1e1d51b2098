// BaseMarker: an invisible-in-play scene object that marks a place and a
// facing in a mission (paths' waypoints derive from it).
//
// Concepts:
// - A marker is in the scene and ghosted only while the mission editor is
//   active ("editingMission"): enterEditMode makes it ghostable,
//   scope-always and adds it to the scene; leaveEditMode undoes that.
// - Its update carries the transform and the colour, whatever the mask.
//
// Rules: main thread only.
#pragma once

#include "math/color.h"
#include "sim/sceneObject.h"

class BaseMarker : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 MarkerObjectType = 0x40;
   static constexpr U32 MarkerCategoryBit = 0x40000;
   static constexpr U32 UpdateMask = 0x8;
   /// Half the size of the object box on every axis.
   static constexpr F32 HalfSize = 0.25f;

   BaseMarker();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   void inspectPostApply() override;
   /// Ghostable, scope-always and in the scene (the mission editor's call).
   virtual void enterEditMode();
   virtual void leaveEditMode();
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(BaseMarker);

   ColorF mColour{1, 0, 0, 1};
};
