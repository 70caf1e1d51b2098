// GuiTSCtrl: the base of every control that shows the 3D world. A subclass
// answers the camera query and draws the world; the control sets up the
// viewport and matrices for the part being redrawn and keeps them, so world
// points can be projected to the screen and back until the next frame.
#pragma once

#include "gui/core/guiControl.h"
#include "math/mMatrix.h"

/// The camera a 3D view draws from, filled by its subclass each frame.
struct CameraQueryRecord
{
   SimObject* viewObject = nullptr;
   F32 nearDistance = 0;
   F32 farDistance = 0;
   /// Vertical, radians.
   F32 fieldOfView = 0;
   /// Camera to world.
   Matrix4F cameraTransform;
   F32 orthoHalfWidth = 0;
   F32 orthoHalfHeight = 0;
   bool orthographic = false;
};

class GuiTSCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   bool mApplyFilterToChildren = true;
   /// Degrees about the camera's own z axis.
   F32 mCameraZRot = 0;
   /// Degrees; 0 keeps the query's field of view.
   F32 mForceFOV = 0;

   GuiTSCtrl();

   /// Fills the query and answers true, or false to keep the last camera.
   virtual bool processCameraQuery(CameraQueryRecord* query) { return false; }
   virtual void renderWorld(const RectF& updateRect) {}

   void onRender(Point2F offset, const RectF& updateRect) override;
   /// A 3D view is redrawn every frame.
   void preRender() override { setUpdate(); }

   /// World point to (screen x, screen y down, depth); false behind the camera or beyond the far plane.
   bool project(const Point3F& world, Point3F* screen) const;
   /// (screen x, screen y, depth) back to the world; false for a singular transform.
   bool unproject(const Point3F& screen, Point3F* world) const;

   const CameraQueryRecord& getLastCameraQuery() const { return mLastCameraQuery; }
   const S32* getSavedViewport() const { return mSavedViewport; }

   static void initPersistFields();
   static void consoleInit();
   DECLARE_CONOBJECT(GuiTSCtrl);

private:
   CameraQueryRecord mLastCameraQuery;
   F64 mSavedModelMatrix[16];
   F64 mSavedProjectionMatrix[16];
   S32 mSavedViewport[4] = {0, 0, 2, 2};
};

/// "$TSControl::frameCount": 3D views drawn so far.
extern S32 gTSControlFrameCount;
