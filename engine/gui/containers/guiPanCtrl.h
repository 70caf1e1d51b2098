// GuiPanCtrl: pans its first child with buttons drawn in its border band.
#pragma once

#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"

enum GuiPanDirection : S32
{
   PanBoth = 0,
   PanHorizontal = 1,
   PanVertical = 2,
};

/// Buttons 0 up, 1 down, 2 left, 3 right, each centred in its border band,
/// moved inwards by `buttonInset` and along the band by `buttonCentring`;
/// the left and right buttons are the top one's shape turned a quarter.
/// The content rests at (border - scrollPos) and never scrolls past its
/// ends; holding a button repeats after `scrollRepeatDelay`, in steps or
/// smoothly. Every metric scales with the control's size.
class GuiPanCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr const char* ScrollSound = "quorl_ep1/permanent/Global/agency_select_scroll";
   /// The smallest repeat rate; smaller ones are raised to it when used.
   static constexpr F32 MinRepeatRate = 1.1920929e-7f;

   enum Button : S32
   {
      ButtonUp = 0,
      ButtonDown = 1,
      ButtonLeft = 2,
      ButtonRight = 3,
      ButtonCount = 4,
      NoButton = -1,
   };

   Point2F mBorder{20, 20};
   Point2F mScrollSpeed{10, 10};
   F32 mScrollRepeatDelay = 500;
   F32 mScrollRepeatRate = 100;
   Point2F mButtonInset{0, 0};
   Point2F mButtonCentring{0, 0};
   Point2F mButtonSize{40, 20};
   StringTableEntry mBackgroundImageName;
   StringTableEntry mButtonImageName;
   StringTableEntry mButtonActiveImageName;
   StringTableEntry mButtonHoverImageName;
   StringTableEntry mButtonDisabledImageName;
   ColorI mBackgroundColor{255, 255, 255, 255};
   ColorI mButtonColor{255, 255, 255, 255};
   ColorI mButtonActiveColor{255, 255, 255, 255};
   ColorI mButtonHoverColor{255, 255, 255, 255};
   ColorI mButtonDisabledColor{255, 255, 255, 255};
   S32 mBackgroundTileMode = 0;
   S32 mScrollDirection = PanBoth;
   bool mSmoothScrolling = false;
   bool mDynamicButtonState = false;
   bool mMouseInside = false;
   /// Never negative.
   Point2F mScrollPos{0, 0};
   TextureRef mBackgroundTexture;
   TextureRef mButtonTexture;
   TextureRef mButtonActiveTexture;
   TextureRef mButtonHoverTexture;
   TextureRef mButtonDisabledTexture;
   S32 mPressedButton = NoButton;
   S32 mHoverButton = NoButton;
   /// Virtual milliseconds of the previous frame.
   U32 mLastTime = 0;
   /// Milliseconds left before the next repeat.
   F32 mRepeatRemaining = 0;
   /// Per button: its direction cannot scroll further.
   bool mAtLimit[ButtonCount] = {false, false, false, false};

   GuiPanCtrl();

   /// The size inside the border bands.
   Point2F getInteriorExtent() const { return {mExtent.x - 2 * mBorder.x, mExtent.y - 2 * mBorder.y}; }
   /// Moves the content by (dx, dy), limited to its ends; notes the limits.
   void scroll(F32 dx, F32 dy);
   /// The button's rectangle in local coordinates (bounds inclusive).
   RectF buttonRect(S32 button) const;
   /// Whether `scrollDirection` shows the button.
   bool isButtonShown(S32 button) const;
   /// The shown button under a local point, or NoButton.
   S32 buttonAt(const Point2F& local) const;
   /// One step in the button's direction (scrollSpeed x steps).
   void scrollButton(S32 button, F32 steps);
   /// The five images, in field order.
   enum Image : S32
   {
      ImageBackground,
      ImageButton,
      ImageButtonActive,
      ImageButtonHover,
      ImageButtonDisabled,
   };
   TextureRef& imageTexture(S32 image);
   /// The engine's setter of an image from a texture already loaded.
   void setImageTexture(S32 image, const TextureRef& texture);

   void inspectPostApply() override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void childResized(GuiControl* child) override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool renderTooltip(Point2F cursorPosition, const char* tipText = nullptr) override;
   bool onWake() override;
   void onSleep() override;
   void preRender() override;
   GuiControl* findHitControl(const Point2F& point, S32 initialLayer = -1) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override { mMouseInside = true; }
   void onMouseLeave(const GuiEvent& event) override { mMouseInside = false; }
   bool onMouseWheelUp(const GuiEvent& event) override;
   bool onMouseWheelDown(const GuiEvent& event) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiPanCtrl);

private:
   /// The texture and tint a button is drawn with now.
   void buttonLook(S32 button, TextureObject*& texture, const ColorI*& color) const;

   bool mScrolling = false;
};
