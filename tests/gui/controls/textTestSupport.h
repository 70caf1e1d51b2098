// The fixture of the text control tests: a monospace font our font maker
// made (every glyph advances the same), a profile in it, a canvas with an
// 800 x 600 content control, a clipboard of the test's own, and helpers to
// build key and mouse events.
#pragma once

#include <string>

#include "gui/controls/guiControls.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/guiTestSupport.h"

namespace textTest
{
constexpr const char* MonoFace = "Mono Sans";
constexpr U32 MonoSize = 20;

/// The folder (under the user folder) holding the monospace fonts and the fallback.
const char* fontFolder();

class TextTest : public guiTest::GuiTest
{
protected:
   void SetUp() override;
   void TearDown() override;

   /// A registered control of class T named name, in profile "TextProfile",
   /// at position with extent, added to the content control (awake).
   template <class T> T* add(const char* name, Point2F position, Point2F extent, GuiControl* parent = nullptr)
   {
      T* control = makeControl<T>(name, nullptr);
      control->setControlProfile(profile);
      control->resize(position, extent);
      (parent ? parent : content)->addObject(control);
      return control;
   }

   static GuiEvent key(U8 keyCode, U16 ascii = 0, U8 modifiers = 0);
   /// The key of a character: a letter's key code, else none, with the character.
   static GuiEvent keyOf(char character);
   /// onKeyDown of every character of text.
   static void type(GuiControl* control, const char* text);
   static GuiEvent mouseAt(Point2F canvasPoint, U8 clicks = 1);

   /// The monospace advance, in pixels.
   F32 advance() const { return mAdvance; }
   F32 fontHeight() const { return mFontHeight; }

   GuiCanvas* canvas = nullptr;
   GuiControl* content = nullptr;
   GuiControlProfile* profile = nullptr;
   /// What the controls copied last, and what they paste.
   static std::string clipboard;

private:
   guiWidget::Clipboard mSavedClipboard{};
   F32 mAdvance = 0;
   F32 mFontHeight = 0;
};
} // namespace textTest
