/*
 * Draws the client's scene from the game's camera inside a GUI control. processCameraQuery records
 * in mHasCamera whether the game supplied a view, and renderWorld draws nothing without one. The
 * two lights are members that are registered on wake and withdrawn on sleep, and updateLights
 * refreshes them from the script fields.
 */
#include "gui/game/guiSceneViewCtrl.h"

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "game/collisionTest.h"
#include "game/gameFunctions.h"
#include "math/mMathFn.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneObject.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GuiSceneViewCtrl);

void GuiSceneViewCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("lightPosition", TypePoint3F, Offset(mLightPosition, GuiSceneViewCtrl));
   addField("lightColor", TypeColorF, Offset(mLightColor, GuiSceneViewCtrl));
   addField("lightRadius", TypeF32, Offset(mLightRadius, GuiSceneViewCtrl));
   addField("ambientColor", TypeColorF, Offset(mAmbientColor, GuiSceneViewCtrl));
   addField("castShadows", TypeBool, Offset(mCastShadows, GuiSceneViewCtrl));
}

bool GuiSceneViewCtrl::processCameraQuery(CameraQueryRecord* query)
{
   // The field of view is brought up to date first, so the query that follows is built from this
   // frame's value.
   gameUpdateCameraFov();
   mHasCamera = gameBuildCameraQuery(query);
   if (mHasCamera)
      return true;
   // The fallback fills in every value this branch is responsible for, and the method still
   // answers true. The missing game camera is therefore known from mHasCamera, not from the return
   // value.
   query->viewObject = nullptr;
   query->nearDistance = NearDistance;
   query->farDistance = DefaultFarDistance;
   query->fieldOfView = mDegToRad(DefaultFov);
   query->cameraTransform = Matrix4F();
   return true;
}

void GuiSceneViewCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   // The background goes down before the parent's rendering, as a later fill would cover the
   // scene.
   if (mProfile && mProfile->mOpaque)
      GSurface::fillRect(RectF{offset, mExtent}, mProfile->mFillColor);
   Parent::onRender(offset, updateRect);
}

void GuiSceneViewCtrl::renderWorld(const RectF&)
{
   if (!mHasCamera || !gClientSceneGraph)
      return;
   // Copied again each frame, so a light field changed by script shows without a sleep and wake.
   updateLights();
   // The developer's collision view ("Collision::" switches) follows the object the view looks from.
   const CameraQueryRecord& query = getLastCameraQuery();
   // The cast yields null for a null view object or one that is not a SceneObject, and the test is
   // then skipped for this frame.
   if (CollisionTest::settings.anyTest())
      if (const SceneObject* object = dynamic_cast<const SceneObject*>(query.viewObject))
         gCollisionTest.collide(object->getTransform());
   // The canvas's clip rectangle bounds the clears to this view.
   gameRenderWorld();
   gameRenderFilters(query);
   GSurface::resetRenderState();
}

bool GuiSceneViewCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The flag keeps a light from being added twice. Without a scene graph the control still wakes,
   // just with no lights registered.
   if (gClientSceneGraph && !mLightsAdded)
   {
      updateLights();
      gClientSceneGraph->getLightManager().addLight(&mKeyLight);
      gClientSceneGraph->getLightManager().addLight(&mAmbientLight);
      mLightsAdded = true;
   }
   return true;
}

void GuiSceneViewCtrl::onSleep()
{
   // The scene graph may be gone by now, so it is tested again. The flag is cleared either way,
   // which lets the next wake register the lights anew.
   if (mLightsAdded && gClientSceneGraph)
   {
      gClientSceneGraph->getLightManager().removeLight(&mKeyLight);
      gClientSceneGraph->getLightManager().removeLight(&mAmbientLight);
   }
   mLightsAdded = false;
   Parent::onSleep();
}

void GuiSceneViewCtrl::updateLights()
{
   mKeyLight.type = LightPoint;
   mKeyLight.position = mLightPosition;
   mKeyLight.color = mLightColor;
   mKeyLight.radius = mLightRadius;
   mKeyLight.shadowCaster = mCastShadows;
   mAmbientLight.type = LightAmbient;
   mAmbientLight.color = mAmbientColor;
}

ConsoleMethod(GuiSceneViewCtrl, hasCamera, bool, 2, 2, "() Whether the last frame had a control camera to draw from.")
{
   return object->hasCamera();
}
