// GuiScrollCtrl: the scrolling container around its first child.
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

/// Bar modes of `hScrollBar` and `vScrollBar`.
enum GuiScrollBarMode : S32
{
   ScrollBarAlwaysOn = 0,
   ScrollBarAlwaysOff = 1,
   ScrollBarDynamic = 2,
};

/// The parts of the bars under the pointer.
enum GuiScrollRegion : S32
{
   RegionUpArrow = 0,
   RegionDownArrow = 1,
   RegionLeftArrow = 2,
   RegionRightArrow = 3,
   RegionUpPage = 4,
   RegionDownPage = 5,
   RegionLeftPage = 6,
   RegionRightPage = 7,
   RegionVertThumb = 8,
   RegionHorizThumb = 9,
   RegionNone = 10,
};

/// The bars are skinned from the profile's bitmap array, which needs
/// ScrollSkinPieces pieces; with fewer the bars are plain fills in the
/// profile's colours. The scroll position is the content origin minus the
/// child's position, so moving the child from outside scrolls.
class GuiScrollCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr S32 ScrollSkinPieces = 37;
   static constexpr U32 FirstRepeatDelayMs = 500;
   static constexpr S32 ArrowRepeatMs = 20;
   static constexpr S32 PageRepeatMs = 200;

   // ---- fields ----
   bool mWillFirstRespond = true;
   S32 mForceHScrollBar = ScrollBarAlwaysOn;
   S32 mForceVScrollBar = ScrollBarAlwaysOn;
   bool mUseConstantHeightThumb = false;
   Point2F mChildMargin{0, 0};

   // ---- layout, recomputed by the layout step ----
   S32 mScrollBarThickness = 16;
   S32 mScrollBarArrowBtnLength = 16;
   S32 mScrollBarDragTolerance = 130;
   S32 mMinThumbSize = 16;
   RectF mContent;   ///< where the child shows, local coordinates
   RectF mChildRect; ///< the first child's bounds as last seen
   Point2F mScrollPos;
   bool mHBarShown = false, mVBarShown = false;
   bool mHBarEnabled = false, mVBarEnabled = false;
   RectF mUpArrowRect, mDownArrowRect, mLeftArrowRect, mRightArrowRect, mVTrackRect, mHTrackRect;
   S32 mVThumbPos = 0, mVThumbSize = 0, mHThumbPos = 0, mHThumbSize = 0;

   // ---- pointer state ----
   S32 mHitRegion = RegionNone;
   bool mDepressed = false;
   U32 mLastUpdated = 0; ///< virtual milliseconds of the last repeat
   Point2F mChildRelPosAnchor;
   S32 mThumbMouseDelta = 0;

   GuiScrollCtrl();

   // ---- the scroll control's own virtual operations, in their fixed order ----
   /// Copies the first child's bounds into mChildRect; false without children.
   virtual bool calcChildExtent();
   virtual void calcScrollRects();
   virtual void spareScrollHook() {}
   virtual void drawVScrollBar(const Point2F& offset);
   virtual void drawHScrollBar(const Point2F& offset);
   virtual void drawScrollCorner(const Point2F& offset);

   /// Scrolls to (x, y), limited to the child; calls the script "scrolledTo".
   void scrollTo(S32 x, S32 y);
   void scrollDelta(S32 dx, S32 dy);
   /// One step for a hit region: a row, a column or a page.
   void scrollByRegion(S32 region);
   /// Scrolls the least distance that shows r (child coordinates); r is
   /// first limited to the content area's size.
   void scrollRectVisible(RectF& r);
   /// The hit region under a local point.
   S32 findHitRegion(const Point2F& local) const;
   const Point2F& getContentExtent() const { return mContent.extent; }
   const Point2F& getScrollPosition() const { return mScrollPos; }
   /// The visible part reaches the end of the child (as last laid out).
   bool isScrolledToBottom() const { return mScrollPos.y + mContent.extent.y >= mChildRect.extent.y; }
   /// The profile's bitmap array holds every piece the bars draw.
   bool hasScrollSkin() const;
   /// Content area, bars, child placement, thumbs.
   void computeLayout();

   bool onWake() override;
   void onSleep() override;
   void addObject(SimObject* object) override;
   void childResized(GuiControl* child) override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   GuiControl* findHitControl(const Point2F& point, S32 initialLayer = -1) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void preRender() override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   bool onMouseWheelUp(const GuiEvent& event) override;
   bool onMouseWheelDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;

   static void initPersistFields();
   static void consoleInit();
   DECLARE_CONOBJECT(GuiScrollCtrl);

private:
   /// The thumb sizes and positions of the enabled bars.
   void computeThumbs();
   /// The wheel: a row or (with Ctrl) a page, the parent's turn at the end.
   bool scrollWheel(const GuiEvent& event, bool up);
   /// The drag of a thumb along one axis.
   void dragThumb(const Point2F& local, S32 axis);
   /// One bar from the skin along axis (0 horizontal, 1 vertical).
   void drawSkinnedBar(const Point2F& offset, S32 axis);
   /// One bar as plain fills, for a skin without the bar pieces.
   void drawPlainBar(const Point2F& offset, S32 axis);
   bool isPressed(S32 region) const { return mDepressed && mHitRegion == region; }

   TextureRef mTexture;
};
