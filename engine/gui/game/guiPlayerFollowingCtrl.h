// GuiPlayerFollowingCtrl: a control that keeps itself centred, every frame,
// over where a 3D view sees a character's root joint (at the character's
// base height), so its children (a name plate, a marker) follow the
// character on screen; optionally drawn depth-tested at its depth.
//
// Rules: main thread only. It draws only in a frame whose preRender placed
// it: without a character or a 3D view it draws nothing, children
// included.
#pragma once

#include "gui/core/guiControl.h"

class GuiTSCtrl;
class Player;

class GuiPlayerFollowingCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// The followed character; none for an object that is no Player.
   void setControlObject(SimObject* object);
   Player* getControlObject() const { return mControlObject; }
   bool isPositioned() const { return mPositioned; }
   F32 getDrawDepth() const { return mDrawDepth; }

   void preRender() override;
   void onRender(Point2F offset, const RectF& updateRect) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiPlayerFollowingCtrl);

   StringTableEntry mTSControlName = nullptr;
   Point2F mOffset;
   F32 mDepthBias = -0.001f;
   bool mDepthTest = false;

private:
   /// The character's joint at its base height, in the world.
   Point3F followedPoint() const;

   SimObjectPtr<Player> mControlObject;
   SimObjectPtr<GuiTSCtrl> mTSControl;
   bool mPositioned = false;
   U32 mLastUpdateTime = 0;
   F32 mDrawDepth = 0;
};
