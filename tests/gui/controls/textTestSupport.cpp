/*
 * Gives each text control test a canvas with a content control, a profile in a font of equal
 * advances, and a clipboard kept in a string. SetUp measures the font through the profile and
 * swaps the clipboard functions; TearDown puts the earlier ones back before the base class cleans
 * up. The event builders only fill GuiEvent records, and type hands them straight to a control's
 * onKeyDown, so canvas dispatch takes no part.
 */
#include "gui/controls/textTestSupport.h"

#include "dgl/drawingTestSupport.h"

namespace textTest
{
std::string TextTest::clipboard;

const char* fontFolder()
{
   static const char* const Folder = "textTestFonts";
   // The fonts are built on the first call and reused by later tests in the same process.
   static bool made = false;
   if (!made)
   {
      drawingTest::FixtureFonts mono;
      mono.folder = Folder;
      mono.face = MonoFace;
      mono.fontFile = drawingTest::FixtureFonts::MonospaceFile;
      mono.sizes = {MonoSize};
      mono.last = 255;
      drawingTest::makeFonts(mono);
      drawingTest::makeFallbackFont(Folder);
      made = true;
   }
   return Folder;
}

void TextTest::SetUp()
{
   GuiTest::SetUp();
   Con::setVariable("$fontPath", fontFolder());
   canvas = makeCanvas();
   profile = makeProfile("TextProfile", "fontType = \"Mono Sans\"; fontSize = 20; canKeyFocus = true;"
                                        "fontColor = \"10 20 30 255\"; fontColorHL = \"200 210 220 255\";"
                                        "fontColorNA = \"90 90 90 255\"; fontColorLink = \"0 0 250 255\";"
                                        "fontColorLinkHL = \"250 0 0 255\"; fillColorHL = \"40 50 60 255\";"
                                        "cursorColor = \"1 2 3 255\";");
   eval("new GuiControl(Content) { Extent = \"800 600\"; }; Canvas.setContent(Content);");
   Sim::findObject("Content", content);
   // mFont is read only while this reference is held; giving it back afterwards leaves the count
   // as it was.
   profile->incRefCount();
   mAdvance = profile->mFont->getGlyph('a').xAdvance;
   mFontHeight = profile->mFont->getHeight();
   profile->decRefCount();
   mSavedClipboard = guiWidget::gClipboard;
   clipboard.clear();
   guiWidget::gClipboard = {[] { return clipboard.c_str(); },
                            [](const char* text) {
                               clipboard = text ? text : "";
                               return true;
                            }};
}

void TextTest::TearDown()
{
   guiWidget::gClipboard = mSavedClipboard;
   GuiTest::TearDown();
}

GuiEvent TextTest::key(U8 keyCode, U16 ascii, U8 modifiers)
{
   GuiEvent event;
   event.keyCode = keyCode;
   event.ascii = ascii;
   event.modifier = modifiers;
   return event;
}

GuiEvent TextTest::keyOf(char character)
{
   // ASCII capitals lie 32 below their small letters: 'Q' (81) becomes 'q' (113) to find the key,
   // while ascii keeps the capital.
   const char lower = character >= 'A' && character <= 'Z' ? char(character + 32) : character;
   const U8 code = lower >= 'a' && lower <= 'z' ? guiWidget::letterKey(lower) : U8(KEY_NULL);
   // Going through U8 prevents sign extension: byte 0xE9 gives 0x00E9, not 0xFFE9 where char is
   // signed.
   return key(code, U16(U8(character)), character >= 'A' && character <= 'Z' ? ModLShift : 0);
}

void TextTest::type(GuiControl* control, const char* text)
{
   for (const char* c = text; *c; ++c)
      control->onKeyDown(keyOf(*c));
}

GuiEvent TextTest::mouseAt(Point2F canvasPoint, U8 clicks)
{
   GuiEvent event;
   event.mousePoint = canvasPoint;
   event.mouseClickCount = clicks;
   return event;
}
} // namespace textTest
