// Fuzz targets of the text controls, one source for three programs:
// - FUZZ_MARKUP_TEXT: the input as markup (content and server messages):
//   setText, a reflow at widths 1, 57 and 400, index and cursor lookups and
//   the stripper. Promises: every record of the layout refers inside the
//   text and to records that exist; lookups stay in -1 .. length; the
//   stripper's console text is at most 63 bytes of whole characters.
// - FUZZ_MESSAGE_WRAP: lines pushed into a message log shown with width 0
//   and with an indent past its width. Promises: wrapping ends; the physical
//   lines of a message cover it in order, each taking a character; chunks
//   and links stay inside their lines and the text.
// - FUZZ_TEXT_EDIT_KEYS: the input as keys (code, modifiers, character) and
//   clipboard texts for a text edit with a short maxLength and a history.
//   Promises: cursor and selection stay inside the text, the text within
//   maxLength, history lines within 1024 bytes.
// The fonts come from our font maker (DejaVu Sans Mono) at start-up; GL
// calls go to the recording table, which only counts them.
#include <string>
#include <vector>

#include "core/resManager.h"
#include "fuzzTarget.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiControls.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiCanvas.h"
#include "platform/platformFile.h"
#include "support/fontFixture.h"
#include "support/guiFixtures.h"
#include "support/testSupport.h"

namespace
{
const char* const MonoFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

void makeFont(const char* folder, const char* face, U32 size, U32 first, U32 last)
{
   std::string error;
   if (!testSupport::makeFixtureFont(MonoFile, folder, face, size, first, last, error))
      fuzzFail(error.c_str());
}

struct TextWorld
{
   PlatformState window;
   GuiControl* content = nullptr;
   GuiControlProfile* profile = nullptr;
   /// Held so that purging after every input keeps it.
   ResourceRef<GFont> fallback;
};

std::string gClipboard;

TextWorld& world()
{
   static TextWorld* shared = nullptr;
   if (shared)
      return *shared;
   shared = new TextWorld;
   testSupport::startHeadlessGui(shared->window);
   // Refused inputs print a line each; millions of runs must not keep them.
   Con::setBoolVariable("Con::logBufferEnabled", false);
   const char* folder = "textFuzz/fonts";
   Platform::createPath("textFuzz/fonts/x");
   makeFont(folder, GFont::FallbackFace, GFont::FallbackSize, 'A', '_');
   makeFont(folder, "Fuzz Mono", 14, 32, 255);
   Con::setVariable("$fontPath", folder);
   shared->fallback = GFont::create(GFont::FallbackFace, GFont::FallbackSize);
   Con::evaluate("new GuiControlProfile(GuiDefaultProfile);"
                 "new GuiControlProfile(FuzzProfile) { fontType = \"Fuzz Mono\"; fontSize = 14; canKeyFocus = true;"
                 "  numbersOnly = false; };",
                 false, "fuzz.cs");
   Sim::findObject("FuzzProfile", shared->profile);
   GuiCanvas* canvas = new GuiCanvas;
   setCurrentCanvas(canvas);
   canvas->registerObject("Canvas");
   canvas->maintainSizing();
   shared->content = new GuiControl;
   shared->content->registerObject();
   shared->content->setControlProfile(shared->profile);
   canvas->setContent(shared->content);
   guiWidget::gClipboard = {[] { return gClipboard.c_str(); },
                            [](const char* text) {
                               gClipboard = text ? text : "";
                               return true;
                            }};
   return *shared;
}

template <class T> T* addControl(GuiControl* parent, Point2F extent)
{
   return testSupport::addControl<T>(parent, world().profile, extent);
}

/// After every input: the control gone, fonts the input asked for purged.
void tidy(SimObject* object)
{
   object->deleteObject();
   ResourceMgr::GetShared()->getDictionary()->Purge();
}

[[maybe_unused]] bool isWholeUTF8(const char* text)
{
   const U32 length = dStrlen(text);
   return guiWidget::wholeCharacterBytes(text, length, length) == length &&
          (length == 0 || (U8(text[length - 1]) & 0xC0) != 0xC0);
}

#ifdef FUZZ_MARKUP_TEXT
void checkLayout(GuiMLTextCtrl& control)
{
   const MLText::Layout& layout = control.getLayout();
   const U32 length = control.getTextLength();
   for (const MLText::Piece& piece : layout.pieces)
   {
      if (U64(piece.first) + piece.length > length)
         fuzzFail("a piece reaches past the text");
      if (piece.style < 0 || size_t(piece.style) >= layout.styles.size())
         fuzzFail("a piece has no style");
      if (piece.link >= S32(layout.links.size()))
         fuzzFail("a piece refers to a link that is not there");
   }
   for (const MLText::Line& line : layout.lines)
      if (U64(line.firstPiece) + line.pieceCount > layout.pieces.size())
         fuzzFail("a line refers to pieces that are not there");
   for (const MLText::Style& style : layout.styles)
      if (style.font < 0 || size_t(style.font) >= control.getCaches().fonts.size())
         fuzzFail("a style has no font");
   for (const MLText::Link& link : layout.links)
      if (U64(link.first) + link.length > length)
         fuzzFail("a link target reaches past the text");
   for (const MLText::Placement& placement : layout.placements)
      if (placement.bitmap < 0 || size_t(placement.bitmap) >= control.getCaches().bitmaps.size())
         fuzzFail("a placed bitmap is not in the cache");
   for (const Point2F& point : {Point2F{-5, -5}, Point2F{0, 0}, Point2F{3, 10}, Point2F{200, 30}, Point2F{9999, 9999}})
   {
      const S32 index = control.textIndexAtPoint(point);
      if (index < -1 || index > S32(length))
         fuzzFail("an index lookup left the text");
   }
   Point2F top, bottom;
   ColorI color;
   for (S32 position : {0, S32(length / 2), S32(length)})
   {
      control.setCursorPosition(position);
      control.getCursorPosition(top, bottom, color);
   }
}
#endif

#ifdef FUZZ_MESSAGE_WRAP
void checkMessages(const GuiMessageVectorCtrl& control, const MessageVector& vector)
{
   const auto& messages = control.getMessages();
   if (messages.size() != vector.getNumLines())
      fuzzFail("the control lost count of the lines");
   for (const GuiMessageVectorCtrl::MessageLayout& message : messages)
   {
      const S32 length = S32(message.text.size());
      S32 next = 0;
      for (const GuiMessageVectorCtrl::PhysicalLine& line : message.lines)
      {
         if (S32(line.first) < next || line.last >= length || U64(line.firstChunk) + line.chunkCount > message.chunks.size())
            fuzzFail("a physical line is out of order or out of the text");
         for (U32 c = 0; c < line.chunkCount; ++c)
         {
            const GuiMessageVectorCtrl::Chunk& chunk = message.chunks[line.firstChunk + c];
            if (S32(chunk.first) < S32(line.first) || chunk.last > line.last || chunk.link >= S32(message.links.size()))
               fuzzFail("a chunk leaves its line");
         }
         next = std::max(next, line.last + 1);
      }
      for (const GuiMessageVectorCtrl::LinkRange& link : message.links)
         if (link.first > link.last || S32(link.last) >= length)
            fuzzFail("a link leaves its message");
   }
}
#endif

#ifdef FUZZ_TEXT_EDIT_KEYS
/// The keys the edit reads, by the input's byte.
const U8 Keys[] = {KEY_BACKSPACE, KEY_TAB,    KEY_RETURN, KEY_ESCAPE, KEY_END,    KEY_HOME,
                   KEY_LEFT,      KEY_UP,     KEY_RIGHT,  KEY_DOWN,   KEY_INSERT, KEY_DELETE,
                   KEY_NUMPADENTER, U8(KEY_A), U8(KEY_A + 1), U8(KEY_A + 2), U8(KEY_A + 3), U8(KEY_A + 4),
                   U8(KEY_A + 5), U8(KEY_A + 13), U8(KEY_A + 15), U8(KEY_A + 20), U8(KEY_A + 21), U8(KEY_A + 23),
                   U8(KEY_A + 25), KEY_F1};

void checkEdit(const GuiTextEditCtrl& edit, U32 maxLength)
{
   const S32 length = S32(edit.getEditText().length());
   if (edit.getCursorPos() > U32(length))
      fuzzFail("the cursor left the text");
   if (edit.getSelectionStart() < 0 || edit.getSelectionEnd() > length ||
       edit.getSelectionEnd() < edit.getSelectionStart())
      fuzzFail("the selection left the text");
   if (U32(length) > maxLength)
      fuzzFail("the text grew past maxLength");
   for (U32 i = 0; i < edit.getHistoryCapacity(); ++i)
      if (dStrlen(edit.getHistoryLine(i)) > GuiTextEditCtrl::HistoryLineBytes || !isWholeUTF8(edit.getHistoryLine(i)))
         fuzzFail("a history line is too long or cut inside a character");
}
#endif
} // namespace

#ifdef FUZZ_MARKUP_TEXT
int fuzzOne(const U8* data, size_t size)
{
   TextWorld& gui = world();
   const std::string text(reinterpret_cast<const char*>(data), size);
   GuiMLTextCtrl* control = addControl<GuiMLTextCtrl>(gui.content, {400, 20});
   control->setText(text.c_str(), U32(text.size()));
   for (F32 width : {1.0f, 57.0f, 400.0f})
   {
      control->resize({0, 0}, {width, 20});
      control->reflow();
      checkLayout(*control);
   }
   control->selectAll();
   control->onRender({0, 0}, {{0, 0}, {800, 600}});
   const char* stripped = stripMLControlChars(text.c_str());
   if (dStrlen(stripped) > 63 || !isWholeUTF8(stripped))
      fuzzFail("the stripper's text is too long or cut inside a character");
   tidy(control);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("plain", "hello world, a line that wraps at the narrow widths");
   seeds.add("dialogue", "<color:ff000080>red<br>a<a:gamelink yes>yes</a>\n<a:gamelink no>no</a>");
   seeds.add("styles", "<spush><color:00ff00><shadow:1:1><shadowcolor:000000>g<spop><sb>b<si>i<spop><spop>x");
   seeds.add("layout", "<lmargin:20><rmargin%:80><just:center>c<just:right>r<tab:50,120>a\tb\tc\t<div:1>d<br>");
   seeds.add("clip", "<clip:40>abcdefghijklmnop</clip><tag:1>t<tag:1>u");
   seeds.add("fonts", "<font:Fuzz Mono:20>big<font:Fuzz Mono:0>no<font:../x:12>y<font:Nothing:64>z");
   seeds.add("bitmaps", "<bitmap:missing>a<bitmapk:gui/x.png>b<sbreak>c");
   seeds.add("broken", "<color:ff00><a:<font:::<<<>>\xC3\xA9\xE2\x82\xAC");
}
#endif

#ifdef FUZZ_MESSAGE_WRAP
int fuzzOne(const U8* data, size_t size)
{
   TextWorld& gui = world();
   if (size < 1)
      return 0;
   // Byte 0: the indent (bit 0: past the width, else 10) and the width (bit 1: 0, else 60).
   const bool farIndent = data[0] & 1, noWidth = data[0] & 2;
   MessageVector* vector = new MessageVector;
   vector->registerObject();
   GuiScrollCtrl* scroll = addControl<GuiScrollCtrl>(gui.content, {200, 100});
   GuiMessageVectorCtrl* control = addControl<GuiMessageVectorCtrl>(scroll, {noWidth ? 0.0f : 60.0f, 20});
   control->mLineContinuationIndent = farIndent ? 500 : 10;
   control->mAllowedMatches[0] = StringTable::insert("http");
   control->mAllowedMatches[1] = StringTable::insert("a");
   control->attach(vector);
   // The rest: lines separated by 0 bytes.
   const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
   size_t start = 0;
   while (start <= rest.size())
   {
      size_t end = rest.find('\0', start);
      if (end == std::string::npos)
         end = rest.size();
      vector->insertLine(vector->getNumLines(), rest.substr(start, end - start).c_str(), 0);
      start = end + 1;
   }
   checkMessages(*control, *vector);
   control->onRender({0, 0}, {{0, 0}, {800, 600}});
   if (vector->getNumLines() > 1)
      vector->deleteLine(0);
   checkMessages(*control, *vector);
   vector->deleteObject();
   tidy(scroll);
   return 0;
}

/// A literal's bytes, inner zeros included.
template <size_t N> std::string bytes(const char (&text)[N]) { return std::string(text, N - 1); }

void fuzzSeeds(FuzzSeeds& seeds)
{
   seeds.add("two words", bytes("\x00" "two words"));
   seeds.add("long word", bytes("\x02" "abcdefghijklmnopqrstuvwxyz"));
   seeds.add("far indent", bytes("\x01" "see http://example.com/a/long/path now\0second\nline"));
   seeds.add("links", bytes("\x03" "a://b a://c http://d\0\0\n\n"));
}
#endif

#ifdef FUZZ_TEXT_EDIT_KEYS
int fuzzOne(const U8* data, size_t size)
{
   TextWorld& gui = world();
   constexpr U32 MaxLength = 16;
   GuiTextEditCtrl* edit = new GuiTextEditCtrl;
   edit->mHistorySize = 3;
   edit->mMaxLength = S32(MaxLength);
   edit->registerObject();
   edit->setControlProfile(gui.profile);
   edit->resize({0, 0}, {120, 20});
   gui.content->addObject(edit);
   edit->setFirstResponder();
   gui.profile->mNumbersOnly = size > 0 && (data[0] & 0x80);
   edit->mPasswordText = size > 0 && (data[0] & 0x40);
   // Three bytes a key: which key (or, past the table, a clipboard text of the next byte's
   // length), the modifiers, the character.
   for (size_t i = 1; i + 3 <= size; i += 3)
   {
      const U8 which = data[i];
      if (which >= sizeof(Keys))
      {
         const size_t length = std::min<size_t>(data[i + 1], size - (i + 3));
         gClipboard.assign(reinterpret_cast<const char*>(data) + i + 3, length);
         i += length;
         continue;
      }
      GuiEvent event;
      event.keyCode = Keys[which];
      event.modifier = data[i + 1] & (GuiKeys::ShiftMask | GuiKeys::CtrlMask | GuiKeys::AltMask);
      event.ascii = data[i + 2];
      edit->onKeyDown(event);
      checkEdit(*edit, MaxLength);
   }
   edit->drawText({{0, 0}, {120, 20}}, true);
   gui.profile->mNumbersOnly = false;
   tidy(edit);
   return 0;
}

void fuzzSeeds(FuzzSeeds& seeds)
{
   // Type "ab", select back, copy, paste, Return, Up (key numbers index Keys).
   const U8 typing[] = {0, 13, 0, 'a', 14, 0, 'b', 6, 3, 0, 15, 12, 0, 22, 12, 0, 2, 0, 0, 7, 0, 0};
   seeds.add("typing", typing, sizeof(typing));
   // A clipboard text of 10 bytes, pasted twice.
   const U8 paste[] = {0x00, 200, 10, 0, '<', 'b', '>', 'x', 0xC3, 0xA9, '\n', 'y', 'z', 'w', 22, 12, 0, 22, 12, 0};
   seeds.add("paste", paste, sizeof(paste));
   const U8 numbers[] = {0x80, 13, 0, '-', 14, 0, '5', 5, 0, 0, 13, 0, '-', 10, 0, 0, 13, 0, '-'};
   seeds.add("numbers", numbers, sizeof(numbers));
   const U8 password[] = {0x40, 13, 0, 'p', 14, 0, 'w', 5, 0, 0, 18, 12, 0, 15, 12, 0, 2, 0, 0};
   seeds.add("password", password, sizeof(password));
}
#endif
