/*
 * Draws the shape viewer's scene and feeds mouse motion back into its view. The handlers draw
 * nothing themselves: they write yaw, pitch, zoom amounts and orbit centre into the state that
 * ShowTSShape::viewer() shares with the shapes. processCameraQuery builds the camera matrix from
 * that state and stores it there, and onRender reads the stored matrix to aim the light. The light
 * joins the light manager in onWake and leaves it in onSleep.
 */
#include "gui/editor/showTSCtrl.h"

#include <cmath>

#include "console/console.h"
#include "core/frameAllocator.h"
#include "dgl/gSurface.h"
#include "dgl/glState.h"
#include "gui/editor/showTSShape.h"
#include "math/mSphere.h"
#include "platform/platformGL.h"
#include "sceneGraph/sceneGraph.h"
#include "ts/tsShapeInstance.h"

IMPLEMENT_CONOBJECT(ShowTSCtrl);

namespace
{
constexpr ColorF TextColor{0.1f, 0.8f, 0.1f, 1};
constexpr Point2F FpsTextAt{10, 30};
constexpr Point2F PolyCountTextAt{10, 50};
/// Radians of turn a pixel of left drag gives.
constexpr F32 TurnPerPixel = 0.01f;
/// The part of the orbit distance a wheel step zooms.
constexpr F32 WheelZoom = 0.5f;
/// A pan pixel moves this part of the orbit distance (times the pan factor).
constexpr F32 PanScale = 0.005f;

void drawText(GFont* font, const Point2F& at, const char* text)
{
   if (!font)
      return;
   GSurface::setModulationColor(TextColor);
   GSurface::drawText(font, at, text);
   GSurface::clearModulationColor();
}
} // namespace

// About 0.558, as 22.5 radians is seven half turns plus 0.509. The pan speed rests on this value:
// taking the angle as degrees (0.414) would slow a pan by about a quarter.
F32 ShowTSCtrl::panFactor() { return std::tan(22.5f); }

ShowTSCtrl::ShowTSCtrl()
{
   mLight.type = LightVector;
   mLight.color = {1, 1, 1, 1};
   mLight.radius = 1000.0f;
   mLight.spotAngle = 180.0f;
}

// ---- the camera --------------------------------------------------------------------------------------

bool ShowTSCtrl::processCameraQuery(CameraQueryRecord* query)
{
   ShowViewerState& state = ShowTSShape::viewer();
   // The rotation replaces the whole matrix, so the position has to be set after it.
   state.camera = state.cameraRotation();
   state.camera.setPosition(state.cameraPosition);
   query->viewObject = nullptr;
   query->nearDistance = NearDistance;
   query->farDistance = FarDistance;
   query->fieldOfView = FieldOfView;
   query->cameraTransform = state.camera;
   return true;
}

// ---- drawing -----------------------------------------------------------------------------------------------

void ShowTSCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   ShowViewerState& state = ShowTSShape::viewer();
   const ColorF& background = state.backgroundColor();
   GL::Disable(GL_DEPTH_TEST);
   const Point2F topLeft{F32(S32(updateRect.point.x)), F32(S32(updateRect.point.y))};
   const Point2F bottomRight{F32(S32(updateRect.point.x + updateRect.extent.x)),
                             F32(S32(updateRect.point.y + updateRect.extent.y))};
   GSurface::fillRectCorners(topLeft, bottomRight,
                             ColorI{U8(background.red * 255), U8(background.green * 255), U8(background.blue * 255), 255});

   GFont* font = mProfile ? mProfile->mFont.get() : nullptr;
   char text[64];
   dSprintf(text, sizeof(text), "fps: %s", Con::getVariable("fps::real"));
   drawText(font, FpsTextAt, text);

   // The light takes the camera's axes, so it turns with the view. The matrix is the one
   // processCameraQuery last stored.
   for (U32 axis = 0; axis < 3; axis++)
      mLight.basis[axis] = state.camera.getColumn3(axis);
   if (gClientSceneGraph)
      gClientSceneGraph->getLightManager().setupLightsForSphere(SphereF{{0, 0, 0}, LightSphereRadius}, LightMask);

   // The count is that of detail 0, whatever detail is being drawn; the check on the number of
   // details guards that index.
   if (ShowTSShape* shape = state.currentShape)
      if (const TSShapeInstance* instance = shape->getInstance())
         if (instance->getNumDetails() > 0)
         {
            dSprintf(text, sizeof(text), "PolyCount: %d ", instance->getShape()->details[0].polyCount);
            drawText(font, PolyCountTextAt, text);
         }
   Parent::onRender(offset, updateRect);
}

void ShowTSCtrl::renderWorld(const RectF& updateRect)
{
   // Only depth is cleared: clearing colour too would wipe the background that onRender has
   // filled.
   GL::Clear(GL_DEPTH_BUFFER_BIT);
   GL::Disable(GL_CULL_FACE);
   GLState::setMatrixMode(GL_MODELVIEW);
   GL::Enable(GL_DEPTH_TEST);
   GL::DepthFunc(GL_LEQUAL);
   GSurface::resetRenderState();
   // Nothing of the frame allocator lives across a world render.
   FrameAllocator::setWaterMark(0);
   if (gClientSceneGraph)
      gClientSceneGraph->renderScene(0xFFFFFFFF);
   FrameAllocator::setWaterMark(0);
   GSurface::resetRenderState();
   GL::Disable(GL_DEPTH_TEST);
   GSurface::setClipRect(RectI{{S32(updateRect.point.x), S32(updateRect.point.y)},
                               {S32(updateRect.extent.x + 0.9999999f), S32(updateRect.extent.y + 0.9999999f)}});
}

// ---- life -----------------------------------------------------------------------------------------------------

bool ShowTSCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The flag keeps the light from being added twice. Without a client scene the view still wakes,
   // only without its light.
   if (gClientSceneGraph && !mLightAdded)
   {
      gClientSceneGraph->getLightManager().addLight(&mLight);
      mLightAdded = true;
   }
   return true;
}

void ShowTSCtrl::onSleep()
{
   if (mLightAdded && gClientSceneGraph)
      gClientSceneGraph->getLightManager().removeLight(&mLight);
   mLightAdded = false;
   Parent::onSleep();
}

// ---- the mouse ------------------------------------------------------------------------------------------------

void ShowTSCtrl::onMouseMove(const GuiEvent& event)
{
   // Tracked outside drags too, so that the next drag measures from where the pointer is and
   // doesn't jump.
   mLastMouse = event.mousePoint;
   ShowViewerState& state = ShowTSShape::viewer();
   state.zoomIn = state.zoomOut = 0;
   Con::executef(this, 1, "onMouseMove");
}

void ShowTSCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!movesCamera(event))
      return;
   ShowViewerState& state = ShowTSShape::viewer();
   // Last minus current is subtracted, so motion to larger x or y adds to yaw or pitch; 100 pixels
   // turn one radian, about 57 degrees.
   state.cameraPitch -= (mLastMouse.y - event.mousePoint.y) * TurnPerPixel;
   state.cameraYaw -= (mLastMouse.x - event.mousePoint.x) * TurnPerPixel;
   mLastMouse = event.mousePoint;
}

bool ShowTSCtrl::onMouseWheelUp(const GuiEvent& event)
{
   ShowViewerState& state = ShowTSShape::viewer();
   // Steps add up, 5 each at orbit distance 10, and onMouseMove zeroes them. The event counts as
   // handled even when no modifier is held.
   if (movesCamera(event))
      state.zoomIn += state.orbitDistance * WheelZoom;
   return true;
}

bool ShowTSCtrl::onMouseWheelDown(const GuiEvent& event)
{
   ShowViewerState& state = ShowTSShape::viewer();
   if (movesCamera(event))
      state.zoomOut += state.orbitDistance * WheelZoom;
   return true;
}

void ShowTSCtrl::onRightMouseDragged(const GuiEvent& event)
{
   if (!movesCamera(event))
      return;
   ShowViewerState& state = ShowTSShape::viewer();
   // With the factor 10 below, a pixel zooms by a quarter of the orbit distance: 4 pixels towards
   // smaller y at distance 10 give a change of 1 and add 10 to zoomIn. A negative change makes
   // zoomOut grow.
   const F32 change = (mLastMouse.y - event.mousePoint.y) * 0.5f * state.orbitDistance * 0.05f;
   if (change > 0)
      state.zoomIn += 10 * change;
   else if (change < 0)
      state.zoomOut -= 10 * change;
   mLastMouse.y = event.mousePoint.y;
}

void ShowTSCtrl::onMiddleMouseDragged(const GuiEvent& event)
{
   if (!movesCamera(event))
      return;
   const Point2F delta = mLastMouse - event.mousePoint;
   const F32 length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
   if (length == 0)
      return;
   ShowViewerState& state = ShowTSShape::viewer();
   const F32 step = length * panFactor() * state.orbitDistance * PanScale;
   const Point2F unit{delta.x / length, delta.y / length};
   // The centre moves against the drag, so the scene follows the pointer; y is negated because
   // screen y grows downwards. Ten pixels at distance 20 give a step of 10 * 0.558 * 20 * 0.005,
   // about 0.56 units.
   state.orbitCentre += state.right() * (unit.x * step) + state.up() * (-unit.y * step);
   mLastMouse = event.mousePoint;
}
