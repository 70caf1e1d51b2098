// GuiWindowCtrl: a movable, resizable, skinned window with a title bar and
// its close, minimise and maximise buttons. See guiContainers.h.
#pragma once

#include "gui/controls/guiTextCtrl.h"

/// Tab cycling confined to container: null unless current is container or
/// inside it; wraps to container's first (forward) or last tab stop. The
/// answer becomes container's remembered first responder.
GuiControl* findTabableWithin(GuiControl* container, GuiControl* current, bool firstCall, bool forward);

inline bool isControlTab(const GuiEvent& event)
{
   return event.keyCode == GuiKeys::Tab && (event.modifier & GuiKeys::CtrlMask);
}

/// Control+Tab's target among parent's children of class T: the one whose
/// order is order + 1, else the last one of order 0 (the wrap).
template <class T>
T* nextInTabCycle(GuiControl* parent, S32 order, S32 T::*orderOf)
{
   T* wrap = nullptr;
   for (U32 i = 0; i < parent->size(); ++i)
      if (T* sibling = dynamic_cast<T*>(parent->childAt(i)))
      {
         if (sibling->*orderOf == order + 1)
            return sibling;
         if (sibling->*orderOf == 0)
            wrap = sibling;
      }
   return wrap;
}

class GuiWindowCtrl : public GuiTextCtrl
{
   typedef GuiTextCtrl Parent;

public:
   /// The skin pieces, by index into the profile's bitmap array.
   enum SkinPiece : S32
   {
      CloseButton = 0,
      MaximizeButton = 3,
      RestoreButton = 6,
      MinimizeButton = 9,
      FocusedTitle = 12,   ///< top-left, top-right, top edge
      UnfocusedTitle = 15, ///< the same three
      LeftEdge = 18,
      RightEdge = 19,
      BottomLeft = 20,
      BottomEdge = 21,
      BottomRight = 22,
      SkinPieceCount = 23,
   };
   /// Width of one slot of the minimised row and the minimised width.
   static constexpr S32 MinimizedSlotWidth = 100;

   // ---- fields ----
   bool mResizeWidth = true;
   bool mResizeHeight = true;
   bool mCanMove = true;
   bool mCanClose = true;
   bool mCanMinimize = true;
   bool mCanMaximize = true;
   Point2F mMinSize{50, 50};
   StringTableEntry mCloseCommand;

   // ---- state (public for tests and the GUI editor) ----
   bool mClosePressed = false;
   bool mMinimizePressed = false;
   bool mMaximizePressed = false;
   GuiCursor* mDefaultCursor = nullptr;
   GuiCursor* mLeftRightCursor = nullptr;
   GuiCursor* mUpDownCursor = nullptr;
   GuiCursor* mNWSECursor = nullptr;
   GuiCursor* mNESWCursor = nullptr;
   S32 mTitleHeight = 20;
   S32 mRightResizeWidth = 10;
   S32 mBottomResizeHeight = 10;
   bool mMovePending = false;
   bool mResizingWidth = false;
   bool mResizingHeight = false;
   bool mMinimized = false;
   bool mMaximized = false;
   Point2F mMouseDownPoint;
   RectF mBoundsAtMouseDown;
   RectF mRestoreBounds;
   RectF mCloseButton{{80, 2}, {16, 16}};
   RectF mMinimizeButton{{44, 2}, {16, 16}};
   RectF mMaximizeButton{{62, 2}, {16, 16}};
   S32 mMinimizedSlot = -1;
   S32 mWindowOrder = -1;
   const RectF* mSkinRects = nullptr;
   TextureRef mSkinTexture;

   GuiWindowCtrl();

   /// Places the three buttons by the profile's justify (wake and every resize).
   void positionButtons();
   /// Finds the five cursors by name while any is missing; true when all are there.
   bool initCursors();
   /// Minimised and visible; slot gets its place in the minimised row.
   bool isMinimized(S32& slot) const;
   /// To the front of its siblings, the focus back to what last had it inside.
   void selectWindow();

   void getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event) override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   /// False when the skin has fewer than SkinPieceCount pieces.
   bool onWake() override;
   void onSleep() override;
   GuiControl* findHitControl(const Point2F& point, S32 initialLayer = -1) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   GuiControl* findPrevTabable(GuiControl* current, bool firstCall = true) override;
   GuiControl* findNextTabable(GuiControl* current, bool firstCall = true) override;
   /// Control+Tab selects the sibling window next in windowOrder.
   bool onKeyDown(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiWindowCtrl);

private:
   const RectF& piece(S32 index) const { return mSkinRects[index]; }
   void drawFrame(Point2F offset, const RectF* title);
   void drawButtons(Point2F offset);
   void maximizeClicked();
   void minimizeClicked();
   /// Back to restoreBounds, the position pulled inside the parent.
   void restore();
   /// The lowest free slot of the parent's minimised row; the window goes there.
   S32 placeInMinimizedRow();
};
