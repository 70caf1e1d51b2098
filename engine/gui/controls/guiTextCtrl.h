// GuiTextCtrl: the static one-line text label. See guiControls.h.
#pragma once

#include "gui/controls/guiTextSteps.h"
#include "gui/core/guiControl.h"

class GuiTextCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   /// Longest text the buffer holds; longer texts keep their first TextMax characters.
   static constexpr S32 TextMax = GuiTextSteps::TextMax;

   StringTableEntry mInitialText;   ///< "text": applied at add time
   StringTableEntry mInitialTextID; ///< "textID": name of a variable holding a language id
   S32 mMaxLength = TextMax;        ///< "maxLength": longest bound-variable text taken at wake
   ResourceRef<GFont> mFont;

   GuiTextCtrl();

   /// With a profile: copies at most TextMax characters (none given: keeps
   /// the buffer), takes its font, auto-sizes, writes the bound variable and
   /// redraws. Without one nothing changes.
   virtual void setText(const char* text);
   /// The language text of id, when the table has one.
   virtual void setTextID(S32 id);
   /// The language id held in the console variable name ("$" optional); -1 or unset does nothing.
   virtual void setTextIDByName(const char* name);

   const char* getText() const { return mText; }

   bool onAdd() override;
   void inspectPostApply() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   /// Follows the bound variable when it differs other than in letter case.
   void preRender() override;
   const char* getScriptValue() override { return mText; }
   void setScriptValue(const char* value) override { setText(value); }

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiTextCtrl);

protected:
   /// Buffer copy only: at most TextMax characters, always terminated.
   void storeText(const char* text);
   /// The profile's autoSizeWidth / autoSizeHeight rules applied to the current text.
   void autoSize();

   char mText[TextMax + 1] = {};

private:
   friend struct GuiTextSteps;
};
