// GuiBubbleTextCtrl: a text label that a click opens a speech bubble over
// (its text as markup, in a frame at the click) and the next click anywhere
// closes. See guiControls.h.
#pragma once

#include "gui/controls/guiTextCtrl.h"

class GuiMLTextCtrl;

class GuiBubbleTextCtrl : public GuiTextCtrl
{
   typedef GuiTextCtrl Parent;

public:
   /// The bubble's frame and the markup text inside it.
   static constexpr F32 FrameWidth = 300, FrameHeight = 55;

   ~GuiBubbleTextCtrl() override;

   bool isBubbleShown() const { return mBubbleShown; }
   GuiMLTextCtrl* getBubbleText() const { return mBubbleText; }
   GuiControl* getBubbleDialog() const { return mDialog; }

   /// Opens the bubble at the click, or closes the open one.
   void onMouseDown(const GuiEvent& event) override;
   /// An open bubble closes with its label.
   void onSleep() override;
   void onRemove() override;

   DECLARE_CONOBJECT(GuiBubbleTextCtrl);

private:
   void openBubble(const Point2F& at);
   /// Pops and deletes the bubble and releases the mouse.
   void closeBubble();

   bool mBubbleShown = false;
   SimObjectPtr<GuiControl> mDialog;
   SimObjectPtr<GuiControl> mFrame;
   SimObjectPtr<GuiMLTextCtrl> mBubbleText;
};
