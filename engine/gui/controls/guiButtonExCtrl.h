// GuiButtonExCtrl (a skinned button: one strip texture holds its
// background, foregrounds and highlights; a state offset moves and grows
// it) and GuiButtonExTemplate (a profile that hands many buttons one
// layout). See guiControls.h.
#pragma once

#include "gui/containers/guiPanelCtrl.h"
#include "gui/controls/guiButtonBaseCtrl.h"

/// The layout a skinned button draws with and a template hands on whole.
struct ButtonExSkin
{
   /// x, y: the image's shift in pixels; z: pixels it grows on every side.
   Point3F normalOffset;
   Point3F hoverOffset;
   Point3F activeOffset;
   S32 foregroundDrawOrder = PanelSkin::FrameAfterChildren;
   S32 highlightDrawOrder = PanelSkin::FrameBeforeChildren;
   // Source rectangles in the strip texture (64-texel rows of 128 by default).
   RectF background{{0, 0}, {128, 64}};
   RectF enabled{{0, 64}, {128, 64}};
   RectF disabled{{0, 320}, {128, 64}};
   RectF hoverHighlight{{0, 128}, {128, 64}};
   RectF activeHighlight{{0, 192}, {128, 64}};
   RectF selectedHighlight{{0, 256}, {128, 64}};

   /// The layout's script fields, at offsets from base within the owning class.
   static void addFields(U32 base);
};

class GuiButtonExTemplate : public GuiControlProfile
{
   typedef GuiControlProfile Parent;

public:
   ButtonExSkin mSkin;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiButtonExTemplate);
};

class GuiButtonExCtrl : public GuiButtonBaseCtrl
{
   typedef GuiButtonBaseCtrl Parent;

public:
   StringTableEntry mBitmapName; ///< "bitmap": assigning it loads the strip
   ButtonExSkin mSkin;
   TextureRef mTexture;
   /// The total scaling since creation: x, y and their mean.
   Point3F mScale{1, 1, 1};

   GuiButtonExCtrl();

   /// Loads the named strip (or drops it for an empty name).
   void setBitmap(const char* name);
   void setTexture(const TextureRef& texture);

   /// A template profile's texture and layout replace the button's own.
   bool onWake() override;
   void onSleep() override { Parent::onSleep(); }
   void inspectPostApply() override { Parent::inspectPostApply(); }
   /// Scales the state offsets by the change of size.
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   /// The button itself: its children never take the pointer.
   GuiControl* findHitControl(const Point2F& point, S32 initialLayer = -1) override { return this; }

   /// The frame the image grows into in the current state (screen pixels).
   RectF frameBox(Point2F offset) const;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiButtonExCtrl);

private:
   /// The state offset, scaled.
   Point3F stateOffset() const;
   void blitPiece(const RectF& destination, const RectF& source) const;
   void drawHighlight(const RectF& destination) const;
   void drawForeground(const RectF& destination) const;
   void drawChildren(Point2F offset, const RectF& frame, const Point2F& corner);
};
