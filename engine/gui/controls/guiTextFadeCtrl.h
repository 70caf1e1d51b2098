// GuiTextFadeCtrl: a one-line label that fades out on the tick clock. See
// guiControls.h.
#pragma once

#include "gui/controls/guiTextSteps.h"
#include "gui/shiny/guiTickCtrl.h"

class GuiTextFadeCtrl : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   static constexpr S32 TextMax = GuiTextSteps::TextMax;

   StringTableEntry mInitialText;   ///< "text": applied at add time
   StringTableEntry mInitialTextID; ///< "textID": name of a variable holding a language id
   S32 mMaxLength = TextMax;        ///< "maxLength": longest bound-variable text taken at wake
   ResourceRef<GFont> mFont;
   F32 mFadeTime = 0;               ///< "fadeTime": seconds from full strength to nothing
   F32 mElapsed = 0;                ///< seconds of the fade that have passed

   GuiTextFadeCtrl();

   /// As GuiTextCtrl::setText.
   virtual void setText(const char* text);
   virtual void setTextID(S32 id);
   /// The language id held in the console variable name ("$" optional).
   virtual void setTextIDByName(const char* name);
   const char* getText() const { return mText; }

   /// Shows the control at full strength and starts a fade of seconds.
   void setFadeTime(F32 seconds);
   /// The text's alpha now: the font colour's alpha scaled by the part of the
   /// fade still to come, truncated; 0 when the fade takes no time.
   U8 fadedAlpha() const;

   bool onAdd() override;
   void inspectPostApply() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void preRender() override;
   const char* getScriptValue() override { return mText; }
   void setScriptValue(const char* value) override { setText(value); }
   /// Advances the fade; at its end the control hides itself (it keeps ticking).
   void advanceTime(F32 seconds) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiTextFadeCtrl);

protected:
   /// Auto-sizing to the font's own string width, nothing added.
   void autoSize();

   char mText[TextMax + 1] = {};

private:
   friend struct GuiTextSteps;
};
