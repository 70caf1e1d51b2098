// The static text's steps, shared by the controls that carry its members:
// GuiTextCtrl and GuiTextFadeCtrl (a tick control, so it cannot derive from
// the text). Such a control has mText[TextMax + 1], mFont, mInitialText,
// mInitialTextID, mMaxLength and the operations setText, setTextID,
// setScriptValue and autoSize (the one rule that differs), and names
// GuiTextSteps its friend.
// See guiControls.h.
#pragma once

#include <algorithm>
#include <cstring>

#include "gui/core/guiControl.h"

struct GuiTextSteps
{
   /// Longest text the buffer holds; longer texts keep their first TextMax characters.
   static constexpr S32 TextMax = 1024;

   /// Buffer copy only: at most TextMax characters, always terminated.
   static void storeText(char (&buffer)[TextMax + 1], const char* text)
   {
      if (text == buffer)
         return;
      const size_t length = strnlen(text, TextMax);
      // memmove: the text may lie in the buffer itself (a tail of it).
      std::memmove(buffer, text, length);
      buffer[length] = 0;
   }

   /// With a profile: copies at most TextMax characters (none given: keeps
   /// the buffer), takes the profile's font, auto-sizes, writes the bound
   /// variable and redraws (the profile held meanwhile). Without one: nothing.
   template <class Control> static void setText(Control& control, const char* text)
   {
      // Without a profile nothing changes: a GUI file's `text` field still
      // reaches the buffer at add time through the initial text, once the
      // file's Profile field has been set.
      GuiControlProfile* profile = control.mProfile;
      if (!profile)
         return;
      if (text)
         storeText(control.mText, text);
      profile->incRefCount();
      control.mFont = profile->mFont;
      control.autoSize();
      control.setVariable(control.mText);
      control.setUpdate();
      profile->decRefCount();
   }

   /// The `text` field's writer: shows the text and keeps it as the initial text.
   template <class Control> static bool setTextField(void* object, const char* data)
   {
      Control* control = static_cast<Control*>(object);
      control->setText(data);
      control->mInitialText = StringTable::insert(data ? data : "", true);
      return false;
   }

   /// Reading `text` answers what is shown, so a saved file carries it.
   template <class Control> static const char* getTextField(void* object, const char*)
   {
      return static_cast<Control*>(object)->mText;
   }

   /// The language id held in the console variable name ("$" optional); -1 or unset does nothing.
   template <class Control> static void setTextIDByName(Control& control, const char* name)
   {
      if (!name || !name[0])
         return;
      char variable[256];
      dSprintf(variable, sizeof(variable), "%s%s", name[0] == '$' ? "" : "$", name);
      const S32 id = Con::getIntVariable(variable, -1);
      if (id == -1)
         return;
      control.mInitialTextID = StringTable::insert(name);
      control.setTextID(id);
   }

   /// The initial text id, else the initial text (at add and after the inspector).
   template <class Control> static void applyInitialText(Control& control)
   {
      if (control.mInitialTextID[0])
         setTextIDByName(control, control.mInitialTextID);
      // An empty initial text would only empty a bound variable before the
      // wake reads it; the buffer is empty already.
      else if (control.mInitialText[0])
         control.setText(control.mInitialText);
   }

   /// The wake's text steps: the profile's font, the initial text id, the
   /// bound variable cut to maxLength, then the size.
   template <class Control> static void wake(Control& control)
   {
      if (control.mProfile)
         control.mFont = control.mProfile->mFont;
      if (control.mInitialTextID[0])
         setTextIDByName(control, control.mInitialTextID);
      if (const char* value = control.getVariable())
      {
         // The cut applies at wake only; the next preRender shows the whole value.
         const size_t limit = size_t(std::clamp(control.mMaxLength, 0, TextMax));
         char cut[TextMax + 1];
         std::strncpy(cut, value, limit);
         cut[limit] = 0;
         control.setScriptValue(cut);
      }
      control.autoSize();
   }

   /// Follows the bound variable when it differs other than in letter case.
   template <class Control> static void followVariable(Control& control)
   {
      const char* value = control.getVariable();
      if (value && value[0] && dStrcasecmp(value, control.mText) != 0)
         control.setText(value);
   }
};
