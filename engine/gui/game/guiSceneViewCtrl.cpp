#include "gui/game/guiSceneViewCtrl.h"

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "game/cameraFX.h"
#include "game/gameConnection.h"
#include "math/mMathFn.h"
#include "math/mathTypes.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"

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
   query->nearDistance = NearDistance;
   query->farDistance = gClientSceneGraph ? gClientSceneGraph->getVisibleDistance() : DefaultFarDistance;
   query->fieldOfView = mDegToRad(DefaultFov);
   query->viewObject = nullptr;
   GameConnection* connection = dynamic_cast<GameConnection*>(NetConnection::getServerConnection());
   mHasCamera = connection && connection->getControlCameraTransform(0, &query->cameraTransform);
   if (!mHasCamera)
   {
      query->cameraTransform = Matrix4F();
      return true;
   }
   // The camera effects (shakes) move the view, never the camera object.
   const Matrix4F camera = query->cameraTransform;
   MathRoutines::multiplyMatrices(camera, gCameraFXManager.getTransform(), query->cameraTransform);
   F32 fov = 0;
   if (connection->getControlCameraFov(&fov) && fov > 0)
      query->fieldOfView = mDegToRad(fov);
   query->viewObject = connection->getControlObject();
   return true;
}

void GuiSceneViewCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (mProfile && mProfile->mOpaque)
      GSurface::fillRect(RectF{offset, mExtent}, mProfile->mFillColor);
   Parent::onRender(offset, updateRect);
}

void GuiSceneViewCtrl::renderWorld(const RectF&)
{
   if (!mHasCamera || !gClientSceneGraph)
      return;
   updateLights();
   // The canvas's clip rectangle bounds the clear to this view.
   GL::Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LEQUAL);
   gClientSceneGraph->renderScene(0xFFFFFFFF);
   GL::Disable(GL_DEPTH_TEST);
   GSurface::resetRenderState();
}

bool GuiSceneViewCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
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
