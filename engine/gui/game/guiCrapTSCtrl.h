// GuiCrapTSCtrl: the 3D preview of the character builder. It loads the
// shape of one body type ("%s/%sCrAP/%sCrAP.dts" under resourcePath), builds
// a CrapItemSet from it, lights and draws it with its own camera and two
// lights, turns and zooms the camera by mouse drags, plays a walk-in, an
// idle and per-part animations, and gives the builder screen's scripts its
// 28 methods to pick parts, colours and body types. Changing the body type
// carries the look over through the set's snapshot.
//
// Concepts:
// - The face parts (eyebrows, eyes, nose, mouth) exist twice ("eyebrows"
//   and "eyebrows1"); the face-and-hair callback on the hairPivot node shows
//   one of each pair by the side the camera looks from and turns the node.
// - The finished look reaches the game state through enumerateCrap (the
//   parts' type indices) and enumerateCrapColors (GameState::setCrapColors).
//
// Rules: main thread only. A missing body shape keeps the model shown
// before; colour index k outside 0..2 is refused.
#pragma once

#include <string>

#include "game/crapItemSet.h"
#include "gui/core/guiTSControl.h"
#include "sceneGraph/lightManager.h"

class TSShape;
class TSShapeInstance;
class TSAnimThread;

class GuiCrapTSCtrl : public GuiTSCtrl
{
   typedef GuiTSCtrl Parent;

public:
   static constexpr U32 Parts = 7;
   static constexpr U32 AnimationSlots = 8;
   static constexpr U32 IdleSlot = 6;
   static constexpr U32 WalkInSlot = 7;
   static constexpr U32 FaceParts = 4;
   static const char* const FacePartSlots[FaceParts];

   GuiCrapTSCtrl();
   ~GuiCrapTSCtrl() override;

   bool onAdd() override;
   bool onWake() override;
   void onSleep() override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   bool processCameraQuery(CameraQueryRecord* query) override;
   void renderWorld(const RectF& updateRect) override;

   /// Loads a body type's shape; false (the old model kept) when it does not load.
   bool loadBodyType(U32 bodyType, bool initial);
   void releaseModels();
   /// The animation step of a frame of dt ms.
   void updateAnimation(U32 dt);
   void beginWalkIn();
   /// The face names from the shown types ("eyebrows", else "eyebrows1", ...).
   void refreshFaceNames();
   /// Sets both twins of every face part to the stored names.
   void applyFaceNames();
   /// Shows one twin of each face part by the camera's side.
   void applyFaceSide(S32 side);
   /// The shown type of every slot, " %d" each.
   std::string enumerateCrap();
   /// The colours of the first 16 slots into the game state; false without one.
   bool enumerateCrapColors();
   void toggleGloves();
   /// "%d %d %d 255" of a colour, each byte scaled.
   static std::string colorText(const ColorHSV& color, F32 scale);

   CrapItemSet& getItemSet() { return mItemSet; }
   TSShapeInstance* getShapeInstance() const { return mInstance; }
   StringTableEntry getFaceName(U32 part) const { return part < FaceParts ? mFaceNames[part] : nullptr; }
   void setFaceName(U32 part, StringTableEntry name)
   {
      if (part < FaceParts)
         mFaceNames[part] = name;
   }
   S32 getCountdown() const { return mCountdown; }
   bool isDrawn() const { return mDrawModel; }
   const Point3F& getCameraPosition() const { return mCameraPosition; }

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiCrapTSCtrl);

   StringTableEntry mResourcePath;
   S32 mCurrentPart = 6;
   Point3F mCameraOffsets[AnimationSlots];
   F32 mTargetOffsets[AnimationSlots];
   F32 mCameraZoom = 0;
   F32 mMinCameraZoom = 0;
   F32 mMaxCameraZoom = 0;
   F32 mCameraRotationZ = 3.1415925f;
   StringTableEntry mAnimationNames[AnimationSlots];
   StringTableEntry mAnimationSequenceNames[AnimationSlots];
   S32 mAnimationDelay = 2000;
   F32 mAnimationProb = 0.5f;
   F32 mLightOffset[3] = {0, 2.0f, 1.5f};
   S32 mBodyType = 1;
   StringTableEntry mHairPivot;
   F32 mPivotAngle = 0;
   ColorHSV mColorRanges[4][AnimationSlots];

private:
   S32 sequenceOfSlot(U32 slot) const;
   static void faceAndHairCallback(TSShapeInstance* instance, Matrix4F& transform, S32 node, void* data);

   CrapItemSet mItemSet;
   bool mDragging = false;
   TSShapeInstance* mInstance = nullptr;
   S32 mLastPart = 8;
   Point3F mCameraPosition;
   F32 mYaw = 0;
   Point3F mTarget;
   Point2F mLastMouse;
   F32 mFieldOfView;
   TSAnimThread* mThread = nullptr;
   U32 mLastFrameTime = 0;
   S32 mCountdown = -1;
   bool mDrawModel = false;
   S32 mPivotNode = -1;
   StringTableEntry mFaceNames[FaceParts] = {};
   ManagedLight mKeyLight;
   ManagedLight mFillLight;
   LightManager* mLightManager = nullptr;
};
