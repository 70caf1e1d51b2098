/*
 * Moves a control so that it stays over a player seen in a 3D view. preRender projects the
 * followed point through the view, places the control and sets mPositioned; onRender draws when
 * that flag is set and then clears it. The order matters: a frame in which preRender returns early
 * draws nothing.
 */
#include "gui/game/guiPlayerFollowingCtrl.h"

#include "console/consoleTypes.h"
#include "dgl/glState.h"
#include "dgl/gSurface.h"
#include "platform/platformGL.h"
#include "game/player.h"
#include "math/mMathFn.h"
#include "gui/core/guiTSControl.h"
#include "platform/platform.h"
#include "sim/simBase.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

IMPLEMENT_CONOBJECT(GuiPlayerFollowingCtrl);

void GuiPlayerFollowingCtrl::initPersistFields()
{
   addGroup("Following");
   addField("TSControl", TypeString, Offset(mTSControlName, GuiPlayerFollowingCtrl));
   addField("offset", TypePoint2F, Offset(mOffset, GuiPlayerFollowingCtrl));
   addField("depthTest", TypeBool, Offset(mDepthTest, GuiPlayerFollowingCtrl));
   addField("depthBias", TypeF32, Offset(mDepthBias, GuiPlayerFollowingCtrl));
   endGroup("Following");
   Parent::initPersistFields();
}

void GuiPlayerFollowingCtrl::setControlObject(SimObject* object) { mControlObject = dynamic_cast<Player*>(object); }

// The joint transform is relative to the shape, so it is multiplied by the player's world
// transform. Without a shape or the joint, the player's own position serves. Height comes from the
// render position, so joint movement up and down does not shake the control.
Point3F GuiPlayerFollowingCtrl::followedPoint() const
{
   Player* player = mControlObject;
   Matrix4F world = player->getTransform();
   if (TSShapeInstance* instance = player->getShapeInstance())
   {
      const S32 node = instance->getShape() ? instance->getShape()->findNodeByName("root_JNT") : -1;
      if (node >= 0)
      {
         Matrix4F joint;
         instance->getNodeTransform(joint, node);
         MathRoutines::multiplyMatrices(world, joint, world);
      }
   }
   const Point3F at = world.getPosition();
   return {at.x, at.y, player->getRenderPosition().z};
}

void GuiPlayerFollowingCtrl::preRender()
{
   mLastUpdateTime = Platform::getVirtualMilliseconds();
   if (!mControlObject)
      return;
   // The name is looked up while no view is held; changing it later has no effect until the held
   // view is gone.
   if (!mTSControl && mTSControlName && mTSControlName[0])
   {
      GuiTSCtrl* view = nullptr;
      if (Sim::findObject(mTSControlName, view))
         mTSControl = view;
   }
   if (!mTSControl)
      return;
   Point3F screen;
   mTSControl->project(followedPoint(), &screen);
   screen.x += mOffset.x;
   screen.y += mOffset.y;
   const GuiControl* parent = getParent();
   const Point2F origin = parent ? parent->getScreenPosition() : Point2F();
   // Positions are relative to the parent, so its screen origin is taken off. A point at (400,
   // 300), an extent of 100 by 20 and a parent at (50, 40) give (300, 250).
   setPosition({screen.x - (mExtent.x * 0.5f + origin.x), screen.y - (mExtent.y * 0.5f + origin.y)});
   mPositioned = true;
   mDrawDepth = mDepthBias + screen.z;
}

void GuiPlayerFollowingCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mPositioned)
      return;
   // Depth is tested but not written, so the scene can hide the control while the control leaves
   // the depth buffer as it was. The block after the draw undoes this for later 2D drawing.
   if (mDepthTest)
   {
      GL::Enable(GL_DEPTH_TEST);
      GL::DepthMask(GL_FALSE);
      GL::DepthFunc(GL_LEQUAL);
      GSurface::set2DDepth(mDrawDepth);
   }
   Parent::onRender(offset, updateRect);
   if (mDepthTest)
   {
      GSurface::set2DDepth(0);
      GL::DepthMask(GL_TRUE);
      GL::Disable(GL_DEPTH_TEST);
   }
   mPositioned = false;
}

ConsoleMethod(GuiPlayerFollowingCtrl, setControlObject, void, 3, 3, "")
{
   object->setControlObject(Sim::findObject(argv[2]));
}
ConsoleMethod(GuiPlayerFollowingCtrl, getControlObject, S32, 2, 2, "")
{
   return object->getControlObject() ? S32(object->getControlObject()->getId()) : 0;
}
