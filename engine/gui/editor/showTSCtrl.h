// ShowTSCtrl: the shape viewer's 3D view (the viewer's state is
// showTSShape.h). It draws the client scene from the viewer's camera over
// the background colour of the viewer's emapAlpha, with the frame rate and
// the current shape's polygon count, and turns mouse input with Alt held
// into camera motion: a left drag turns the camera, the wheel and a right
// drag zoom, a middle drag pans the orbit centre.
//
// Rules: main thread only; the view's directional light is in the client
// scene's light manager while the view is awake.
#pragma once

#include "gui/core/guiTSControl.h"
#include "sceneGraph/lightManager.h"

class ShowTSCtrl : public GuiTSCtrl
{
   typedef GuiTSCtrl Parent;

public:
   /// The modifier bits that let the mouse move the camera (alt and option).
   static constexpr U8 CameraModifiers = 0xF0;
   static constexpr F32 NearDistance = 0.1f;
   static constexpr F32 FarDistance = 2100.0f;
   /// 60 degrees.
   static constexpr F32 FieldOfView = 1.0471976f;
   /// The sphere the view's lights are chosen for, and their mask.
   static constexpr F32 LightSphereRadius = 100.0f;
   static constexpr U32 LightMask = 0x800;
   /// The pan's factor: tan(22.5) with 22.5 taken as radians.
   static F32 panFactor();

   ShowTSCtrl();

   bool processCameraQuery(CameraQueryRecord* query) override;
   void renderWorld(const RectF& updateRect) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   bool onMouseWheelUp(const GuiEvent& event) override;
   bool onMouseWheelDown(const GuiEvent& event) override;
   void onRightMouseDragged(const GuiEvent& event) override;
   void onMiddleMouseDragged(const GuiEvent& event) override;

   const ManagedLight& getLight() const { return mLight; }
   const Point2F& getLastMousePoint() const { return mLastMouse; }

   DECLARE_CONOBJECT(ShowTSCtrl);

private:
   static bool movesCamera(const GuiEvent& event) { return (event.modifier & CameraModifiers) != 0; }

   ManagedLight mLight;
   bool mLightAdded = false;
   Point2F mLastMouse{0, 0};
};
