// GuiSceneViewCtrl: a 3D view of the client's scene, seen from the eye of
// the object the server connection's player controls; the demo's game view.
//
// Concepts:
// - The camera: each frame the view zooms the game's field of view and asks
//   the game's camera query (gameUpdateCameraFov, gameBuildCameraQuery in
//   game/gameFunctions.h): the control camera of the connection to the
//   server with the camera effects, and its field of view. Without a
//   connection or a control object it draws only its background.
// - The scene: the game's world render over the profile's fill colour (when
//   the profile is opaque), then the screen filters (damage flash, white-out,
//   black-out, invincibility). While a "Collision::" test is on, the
//   collision test runs at the viewed object each frame and is drawn.
// - The view's own lights while it is awake, since a scene without mission
//   lighting would be black: a key point light ("lightPosition",
//   "lightColor", "lightRadius") that casts the shapes' planar shadows when
//   "castShadows" is set, and an ambient fill ("ambientColor").
//
// Rules: main thread only; the lights join the client scene's light manager
// on wake and leave it on sleep.
#pragma once

#include "gui/core/guiTSControl.h"
#include "sceneGraph/lightManager.h"

class GuiSceneViewCtrl : public GuiTSCtrl
{
   typedef GuiTSCtrl Parent;

public:
   static constexpr F32 NearDistance = 0.1f;
   /// The far plane and field of view (degrees) of the camera without a game.
   static constexpr F32 DefaultFarDistance = 500.0f;
   static constexpr F32 DefaultFov = 90.0f;

   Point3F mLightPosition{-4, -6, 8};
   ColorF mLightColor{1, 1, 1, 1};
   F32 mLightRadius = 40.0f;
   ColorF mAmbientColor{0.35f, 0.35f, 0.35f, 1};
   bool mCastShadows = true;

   /// Whether the last frame had a camera to draw from.
   bool hasCamera() const { return mHasCamera; }

   /// The game's camera query; a fixed camera at the origin (and no world
   /// drawn) without one.
   bool processCameraQuery(CameraQueryRecord* query) override;
   void renderWorld(const RectF& updateRect) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiSceneViewCtrl);

private:
   /// Copies the fields into the two lights.
   void updateLights();

   ManagedLight mKeyLight;
   ManagedLight mAmbientLight;
   bool mLightsAdded = false;
   bool mHasCamera = false;
};
