// Debris's drawing: its shape or part at the detail the scene chose, faded
// over its last second, and its billboard.
#include <algorithm>

#include "dgl/glDispatch.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "game/debris.h"
#include "platform/platformGL.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneState.h"
#include "sceneGraph/shader.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsShapePart.h"

namespace
{
/// 1 / the largest scale component (the detail manager's inverse scale).
F32 inverseScale(const Point3F& scale)
{
   // A scale of (1, 2, 4) gives 0.25. If no component is above zero the answer is 1, which avoids
   // a division by zero.
   const F32 largest = std::max(scale.x, std::max(scale.y, scale.z));
   return largest > 0 ? 1.0f / largest : 1.0f;
}
} // namespace

// With fade set, a piece with 0.4 seconds left gets alpha 0.4, and one with 3 seconds left is held
// at 1.
F32 Debris::getAlpha() const { return mDebrisData && mDebrisData->fade ? std::min(mLifetime, 1.0f) : 1.0f; }

bool Debris::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   if (!takeRenderState(state, stateKey) || !state->isObjectRendered(this) || !mDebrisData)
      return false;
   // The billboard alone draws too: it is the piece's look when it has no shape.
   if (!mShapeInstance && !mPart && !mDebrisData->render2D)
      return false;
   const F32 distance = (state->getCameraPosition() - getPosition()).len();
   const F32 scale = inverseScale(getScale());
   if (gDetailManager && mShapeInstance)
   {
      gDetailManager->selectPotentialDetails(mShapeInstance, distance, scale);
      // A shape with no detail to show at this distance drops the whole image, the billboard
      // included.
      if (mShapeInstance->getCurrentDetail() < 0)
         return false;
   }
   // A part does not drop the image here; renderObject tests its currentDetail instead, so the
   // billboard can still be drawn.
   if (gDetailManager && mPart)
      gDetailManager->selectPotentialDetails(mPart, distance, scale);
   SceneRenderImage* image = new SceneRenderImage;
   image->obj = this;
   image->isTranslucent = true;
   image->sortType = SceneRenderImage::ImagePointSorted;
   // The image is sorted among other translucent ones by its distance, so that is set before the
   // image is handed to the scene state.
   state->setImageDistance(this, image);
   state->insertRenderImage(image);
   return false;
}

void Debris::renderObject(SceneState* state, SceneRenderImage*)
{
   if (!mDebrisData)
      return;
   // The viewport and the projection matrix are saved because setupObjectProjection may replace
   // them for this object; both are put back at the end.
   const RectI viewport = GLState::getViewport();
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::pushMatrix();
   if (LightManager* lights = ShaderManager::getLightManager())
      lights->setupLightsForObject(this);
   state->setupObjectProjection(this);
   GLState::setMatrixMode(GL_MODELVIEW);
   const F32 alpha = getAlpha();
   // Drawn where the frame shows it (the tick follows in processTick).
   const bool shape = mShapeInstance && (!gDetailManager || gDetailManager->selectDetail(mShapeInstance));
   const bool part = !shape && mPart && (!gDetailManager || gDetailManager->selectDetail(mPart));
   if (shape || part)
   {
      const Point3F& scale = getScale();
      TSShapeInstance* instance = shape ? mShapeInstance : mPart->instance;
      GLState::pushMatrix();
      GLState::multMatrix(getRenderTransform());
      GLState::scale(scale.x, scale.y, scale.z);
      // The fade is kept on the instance, not passed to render, so it is cleared again after
      // drawing; otherwise it would carry over to the next draw of the same instance.
      instance->fadeActive = alpha < 1.0f;
      instance->fadeValue = alpha;
      if (shape)
      {
         mShapeInstance->animateCurrentDetail();
         mShapeInstance->render(&scale);
      }
      else if (mPart->currentDetail != -1)
         mPart->render(mPart->currentDetail, &scale);
      instance->fadeActive = false;
      instance->fadeValue = 1.0f;
      GLState::popMatrix();
   }
   if (mDebrisData->render2D)
   {
      GL::Enable(GL_TEXTURE_2D);
      GL::BindTexture(GL_TEXTURE_2D, mDebrisData->textureHandle.getGLName());
      // With GL_MODULATE, white leaves the texture's own colour and alpha unchanged, so the
      // blending follows the texture alone.
      GL::Color4f(1, 1, 1, 1);
      GL::Disable(GL_CULL_FACE);
      GL::Enable(GL_BLEND);
      GL::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      GSurface::drawBillboard(getRenderPosition(), BillboardSize, 0);
      GL::Disable(GL_TEXTURE_2D);
      GL::Disable(GL_BLEND);
      GL::TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   }
   // Matrix stacks are separate for each mode, so the projection must be selected again before the
   // pop that matches the first push.
   GLState::setMatrixMode(GL_PROJECTION);
   GLState::popMatrix();
   GLState::setMatrixMode(GL_MODELVIEW);
   GLState::setViewport(viewport);
   GSurface::resetRenderState();
}
