// The console screen's two controls: the input line and the expression label.
#pragma once

#include <string>

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTextEditCtrl.h"

/// The console's input line: Tab completes console names in place
/// (Shift+Tab backwards); Page Up and Page Down go to a scroll control found
/// among the line's group (searched once, depth first, then kept), so the log
/// scrolls while the focus stays here. Every other key is the text edit's.
class GuiConsoleEditCtrl : public GuiTextEditCtrl
{
   typedef GuiTextEditCtrl Parent;

public:
   /// The longest text completion works on, in bytes.
   static constexpr U32 CompleteBytes = 1024;

   bool mUseSiblingScroller = true; ///< "useSiblingScroller"

   GuiConsoleEditCtrl();

   bool onKeyDown(const GuiEvent& event) override;
   /// The scroll control the page keys went to, or none (cleared when it is deleted).
   GuiScrollCtrl* getSiblingScroller() const { return mSiblingScroller; }

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiConsoleEditCtrl);

private:
   /// Replaces the text with its completion; the cursor where completion leaves it.
   void completeText(bool forward);
   /// The page key's answer of the sibling scroller; false (and forwarding off) without one.
   bool forwardPageKey(const GuiEvent& event, bool& forwarded);

   SimObjectPtr<GuiScrollCtrl> mSiblingScroller;
};

/// A white label showing the value of a script expression, evaluated again
/// before every frame (the result is also left in $temp).
class GuiConsoleTextCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   StringTableEntry mExpression = nullptr; ///< "expression"

   ~GuiConsoleTextCtrl() override;

   /// The expression (none clears it); the profile's font is taken at once.
   virtual void setText(const char* text);
   const char* getResult() const { return mHasResult ? mResult.c_str() : nullptr; }
   /// Where the result is drawn, in control coordinates, by the profile's justification.
   Point2F textOrigin() const;

   bool onWake() override;
   void onSleep() override;
   void preRender() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   const char* getScriptValue() override { return mExpression; }
   void setScriptValue(const char* value) override { setText(value); }

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiConsoleTextCtrl);

private:
   void autoSize();

   std::string mResult;
   bool mHasResult = false;
   ResourceRef<GFont> mFont;
};
