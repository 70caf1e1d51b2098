// AttackDebugRenderer: a world object that shows, for debugging, the ground
// an area or arc attack covers, as a flat fan of coloured triangles around
// the attacker. Scripts pass one as the last argument of "attackTrigger";
// an attack whose "debugRenderingOn" is set hands it its shape
// (Attack::buildDebugShape). It lives on the server and is ghosted to every
// client (scope always), where it is drawn.
//
// Rules: main thread only. The ghost update's point count is checked
// against what the packet holds; a broken update is refused through
// NetConnection::setLastError.
#pragma once

#include <vector>

#include "math/color.h"
#include "sim/sceneObject.h"

class Attack;
class Player;

class AttackDebugRenderer : public SceneObject
{
   typedef SceneObject Parent;

public:
   /// The update bit of the shown shape.
   static constexpr U32 ShapeMask = 1;
   /// The object types it carries: static, static shape and static rendered.
   static constexpr U32 DebugObjectTypes = 0x5000001;

   AttackDebugRenderer();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;

   /// Shows attack's shape around attacker: moves there and takes the triangles.
   void showAttack(Attack* attack, Player* attacker);

   bool isActive() const { return active; }
   const std::vector<Point3F>& getPoints() const { return points; }

   static void initPersistFields();
   DECLARE_CONOBJECT(AttackDebugRenderer);

   ColorI objColor{255, 0, 0, 255};

private:
   /// Client: the box of the points, and into or out of the scene as active changed.
   void onActiveChanged();

   bool active = false;
   std::vector<Point3F> points;
};
