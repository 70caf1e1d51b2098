// Explosion's drawing (its shape, turned to its normal or to the viewer,
// sized by the time/size keys) and its light.
#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "game/explosion.h"
#include "math/mMathFn.h"
#include "math/mathUtils.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// Below this alpha a faded shape draws as translucent.
constexpr F32 OpaqueAlpha = 0.99f;
} // namespace

// Queues one translucent, point-sorted image for renderObject, provided takeRenderState accepts
// the state key and the scene counts the object as rendered. The fog amount is worked out here,
// where the camera distance and height are at hand, and kept in mFog until renderObject folds it
// into the alpha.
bool Explosion::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this))
      return false;
   mFog = 0;
   if (mShapeInstance)
   {
      const Point3F position = getPosition();
      const Point3F& camera = state->getCameraPosition();
      mFog = state->getFogAmount((position - camera).len(), position.z - camera.z);
   }
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   image->textureSortKey = S32(mExplosionData ? mExplosionData->getId() : 0);
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
   return false;
}

// Needs mExplosionData, which renderObject checks before calling. The transform and scale are
// multiplied onto the modelview matrix the caller has just pushed, so the caller's pop undoes
// them.
void Explosion::setupModelView(SceneState* state)
{
   Point3F direction = mInitialNormal;
   Matrix4F roll;
   if (mExplosionData->faceViewer)
   {
      direction = getPosition() - state->getCameraPosition();
      MathRoutines::normalize3F(direction);
      // The roll turns about y, the axis laid along the line of sight, so mRandomAngle spins the
      // shape in the picture without tilting it away from the viewer.
      MathRoutines::eulerToMatrix({0, mRandomAngle, 0}, roll);
   }
   Matrix4F placed;
   MathRoutines::multiplyMatrices(orientationFromDirection(direction), roll, placed);
   placed.setPosition(getPosition());
   GLState::multMatrix(placed);
   // Must come before getScale, which would otherwise give the previous frame's size.
   updateScale();
   const Point3F& scale = getScale();
   GLState::scale(scale.x, scale.y, scale.z);
}

void Explosion::renderObject(SceneState* state, SceneRenderImage*)
{
   if (!mExplosionData)
      return;
   // Kept so that the last line can put it back after the object's own projection has been set up.
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   state->setupObjectProjection(this);
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::pushMatrix();
   setupModelView(state);
   if (mShapeInstance)
   {
      mShapeInstance->animateCurrentDetail();
      // The shape renderer has no fog of its own: a faded explosion fogs
      // through its alpha, an unfaded one draws as it is.
      const F32 alpha = mFade != 1.0f ? (1.0f - mFog) * mFade : 1.0f;
      // With mFade 0.5 and mFog 0.2 the alpha is 0.8 * 0.5 = 0.4, so the shape draws as
      // translucent; with mFade 1 the alpha is 1 and fading is off.
      mShapeInstance->fadeActive = alpha < OpaqueAlpha;
      mShapeInstance->fadeValue = alpha;
      const Point3F& scale = getScale();
      mShapeInstance->render(&scale);
   }
   GL::Disable(GL_TEXTURE_2D);
   GL::Disable(GL_BLEND);
   GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
}

void Explosion::registerLights(LightManager* manager, bool lightingScene)
{
   if (lightingScene || !mExplosionData || !manager)
      return;
   const ExplosionData& data = *mExplosionData;
   const F32 t = getLifeFraction();
   mLight.position = getRenderPosition();
   // Linear in the life fraction: from radius 10 to 2, a quarter of the way through gives 10 + (2
   // - 10) * 0.25 = 8.
   mLight.radius = data.lightStartRadius + (data.lightEndRadius - data.lightStartRadius) * t;
   mLight.color = Effects::mixKeys(data.lightStartColor, data.lightEndColor, t);
   // One manager holds the light at a time.
   if (mLightManager != manager)
      removeLight();
   mLightManager = manager;
   manager->addLight(&mLight);
}

// The manager was given the address of mLight, so it has to let go before the explosion dies. A
// repeated call does nothing, as the pointer is cleared.
void Explosion::removeLight()
{
   if (mLightManager)
      mLightManager->removeLight(&mLight);
   mLightManager = nullptr;
}
