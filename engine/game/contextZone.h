// ContextZone: an invisible region of the world (a polyhedron, as a
// trigger's) that exists to carry contexts: the main game view offers its
// "Contexts" when the player points at or clicks it. "contextIconsOnMouse"
// asks for the icons while the mouse is over it.
//
// A zone needs no data block. Its ghost update carries the whole zone every
// time (transform, scale, polyhedron); the reader refuses counts beyond a
// box's, indices past the counts and values that are not finite. While the
// mission editor is open the zone is sent to every client and draws its
// outline.
//
// Rules: main thread only.
#pragma once

#include "game/gameBase.h"
#include "game/triggerPolyhedron.h"

class ContextZone : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 PlacementMask = 0x1;

   ContextZone();

   bool onAdd() override;
   void onRemove() override;
   void enterEditMode() override;
   void leaveEditMode() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const Matrix4F& matrix) override;
   void buildConvex(const Box3F& box, Convex* convex) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;

   /// Takes the polyhedron; the object box becomes its bounds (the unit box without points).
   void applyPolyhedron(const Polyhedron& polyhedron);
   const Polyhedron& getPolyhedron() const { return mVolume.polyhedron; }
   bool isOutlineShown() const { return mShowOutline; }

   static void initPersistFields();
   DECLARE_CONOBJECT(ContextZone);

   bool mContextIconsOnMouse = false;

private:
   PolyhedronVolume mVolume;
   bool mShowOutline = false;
};
