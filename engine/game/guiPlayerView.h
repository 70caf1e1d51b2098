// GuiPlayerView: a 3D view that shows a character shape with a skin and a
// weapon matching its build, and orbits its camera about it: a left drag
// turns, a right drag moves nearer (down to the shape's radius) or farther
// (up to 5). The weapon hangs at the model's "mount0" by its "mountPoint".
// GuiNoMouseCtrl: a plain control class of its own name, for GUI files and
// scripts that want its namespace.
//
// Rules: main thread only. Skin names of 200 characters or more are
// refused; a skin texture that does not load leaves the material's own.
#pragma once

#include "gui/core/guiTSControl.h"

class TSShapeInstance;

class GuiPlayerView : public GuiTSCtrl
{
   typedef GuiTSCtrl Parent;

public:
   static constexpr U32 MaxSkinName = 200;
   static constexpr F32 MaxOrbitDistance = 5.0f;

   GuiPlayerView();
   ~GuiPlayerView() override;

   /// Loads the model with its skin and its weapon; the view stays empty when the model does not load.
   void setModel(const char* path, const char* skin);
   /// The weapon shape of a model path.
   static const char* weaponFor(const char* path);

   bool onWake() override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   void onRightMouseUp(const GuiEvent& event) override;
   void onRightMouseDragged(const GuiEvent& event) override;
   bool processCameraQuery(CameraQueryRecord* query) override;
   void renderWorld(const RectF& updateRect) override;

   TSShapeInstance* getModel() const { return mModel; }
   TSShapeInstance* getWeapon() const { return mWeapon; }
   F32 getOrbitDistance() const { return mOrbitDistance; }
   S32 mSequence = 0;

   DECLARE_CONOBJECT(GuiPlayerView);

private:
   void release();

   S32 mMouseMode = 0;
   Point2F mLastMouse;
   TSShapeInstance* mModel = nullptr;
   TSShapeInstance* mWeapon = nullptr;
   Matrix4F mCamera;
   Point3F mCameraPosition{0, 1.75f, 1.25f};
   F32 mPitch = 0;
   F32 mHeading = 3.9f;
   Point3F mOrbitCentre;
   F32 mMinDistance = 0;
   F32 mOrbitDistance = 3.5f;
   S32 mWeaponMountNode = -1;
   S32 mModelMountNode = -1;
   U32 mLastRenderTime = 0;
};

class GuiNoMouseCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiNoMouseCtrl);
};
