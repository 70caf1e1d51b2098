/*
 * Shows the lines of an attached MessageVector as wrapped text with clickable links. The vector
 * reports changes through spectatorCallback(); for a new line, lineInserted() converts the text to
 * UTF-16, finds links, breaks it into physical lines and then cuts those into chunks, which need
 * both earlier results. renumber() gives each message its first row and sets the control's height,
 * and drawing and hit testing both work from that stored layout. Ranges hold inclusive first and
 * last indices into the message text, so last < first means empty. Attaching needs an awake
 * control, and sleeping or removal detaches.
 */
#include "gui/controls/guiMessageVectorCtrl.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/unicode.h"
#include "dgl/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiColorText.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/controls/messageVector.h"

IMPLEMENT_CONOBJECT(GuiMessageVectorCtrl);

namespace
{
bool isBlank(UTF16 unit) { return unit == ' ' || unit == '\t'; }
// A newline ends a link but is not a blank for wrapping, because breakLines() has already split
// the text at newlines before it looks for blanks.
bool endsLink(UTF16 unit) { return unit == ' ' || unit == '\t' || unit == '\n'; }
// Changes A to Z only, one unit for one unit, so an index into the lowered copy is also valid in
// the original text.
UTF16 lowerAscii(UTF16 unit) { return unit >= 'A' && unit <= 'Z' ? UTF16(unit + 32) : unit; }

/// scheme (at most its first MatchCompareLength bytes) and "://" at units[at..].
bool matchesScheme(const std::vector<UTF16>& lower, U32 at, const char* scheme)
{
   const U32 length = std::min(U32(dStrlen(scheme)), GuiMessageVectorCtrl::MatchCompareLength);
   static const char Separator[] = "://";
   if (at + length + 3 > lower.size())
      return false;
   for (U32 i = 0; i < length; ++i)
      if (lower[at + i] != UTF16(U8(scheme[i])))
         return false;
   for (U32 i = 0; i < 3; ++i)
      if (lower[at + length + i] != UTF16(Separator[i]))
         return false;
   return true;
}

// The largest S32, used as a scroll position beyond any real content height.
constexpr S32 ScrollToEnd = 2147483647;
} // namespace

GuiMessageVectorCtrl::GuiMessageVectorCtrl()
{
   // findLinks() reads the first character of every slot without a null check, so no slot may stay
   // null.
   for (StringTableEntry& match : mAllowedMatches)
      match = StringTable::EmptyString;
}

// The vector holds this control's address as callback data, so it must be unregistered before the
// object goes away.
GuiMessageVectorCtrl::~GuiMessageVectorCtrl() { detachQuietly(); }

void GuiMessageVectorCtrl::initPersistFields()
{
   Parent::initPersistFields();
   // Wrapping and link search happen when a line is inserted. A later change to the indent or the
   // allowed matches does not by itself lay out existing messages again, while matchColor is read
   // at each draw.
   addField("lineSpacing", TypeS32, Offset(mLineSpacing, GuiMessageVectorCtrl));
   addField("lineContinuedIndex", TypeS32, Offset(mLineContinuationIndent, GuiMessageVectorCtrl));
   addField("allowedMatches", TypeString, Offset(mAllowedMatches, GuiMessageVectorCtrl), MaxMatches);
   addField("matchColor", TypeColorI, Offset(mSpecialColor, GuiMessageVectorCtrl));
   addField("maxColorIndex", TypeS32, Offset(mMaxColorIndex, GuiMessageVectorCtrl));
}

// ---- attaching -------------------------------------------------------------------------------

void GuiMessageVectorCtrl::spectatorCallback(void* userData, S32 message, U32 index)
{
   // userData is the control that attach() passed to registerSpectator(). Message kinds other than
   // these three are ignored.
   GuiMessageVectorCtrl* control = static_cast<GuiMessageVectorCtrl*>(userData);
   if (message == MessageVector::LineInserted)
      control->lineInserted(index);
   else if (message == MessageVector::LineDeleted)
      control->lineDeleted(index);
   else if (message == MessageVector::VectorDeleted)
      control->vectorDeleted();
}

bool GuiMessageVectorCtrl::attach(MessageVector* vector)
{
   if (!vector || !isAwake())
      return false;
   if (mMessageVector)
   {
      Con::warnf("GuiMessageVectorCtrl::attach: overriding attachment");
      detachQuietly();
   }
   // Set before registering, since lineInserted() drops notifications while mMessageVector is
   // null.
   mMessageVector = vector;
   vector->registerSpectator(&GuiMessageVectorCtrl::spectatorCallback, this);
   return true;
}

// Does nothing when no vector is attached, so onSleep(), onRemove() and the destructor can run it
// one after another without a warning.
void GuiMessageVectorCtrl::detachQuietly()
{
   if (!mMessageVector)
      return;
   MessageVector* vector = mMessageVector;
   vector->unregisterSpectator(this);
   mMessageVector = nullptr;
}

void GuiMessageVectorCtrl::detach()
{
   if (!mMessageVector)
   {
      Con::warnf("GuiMessageVectorCtrl::detach: not attached!");
      return;
   }
   detachQuietly();
}

void GuiMessageVectorCtrl::vectorDeleted()
{
   // The vector itself is going away, so the pointer is just dropped, without unregistering. The
   // height falls back to one empty row.
   mMessageVector = nullptr;
   mMessages.clear();
   resize(mPosition, {mExtent.x, getLineHeight()});
}

// ---- laying a message out ---------------------------------------------------------------------------

F32 GuiMessageVectorCtrl::getLineHeight() const
{
   const F32 fontHeight = mProfile && mProfile->mFont ? mProfile->mFont->getHeight() : 0;
   return fontHeight + F32(mLineSpacing);
}

U32 GuiMessageVectorCtrl::getPhysicalLineCount() const
{
   U32 count = 0;
   for (const MessageLayout& message : mMessages)
      count += U32(message.lines.size());
   return count;
}

void GuiMessageVectorCtrl::findLinks(MessageLayout& message) const
{
   const std::vector<UTF16>& text = message.text;
   std::vector<UTF16> lower(text.size());
   std::transform(text.begin(), text.end(), lower.begin(), lowerAscii);
   U32 from = 0;
   while (from < lower.size())
   {
      S32 scheme = -1;
      U32 at = from;
      for (; at < lower.size() && scheme < 0; ++at)
         for (U32 i = 0; i < MaxMatches && scheme < 0; ++i)
            if (mAllowedMatches[i][0] && matchesScheme(lower, at, mAllowedMatches[i]))
               scheme = S32(i);
      if (scheme < 0)
         return;
      // The loop's ++at still runs after a match, so the match began one unit earlier.
      const U32 first = at - 1;
      U32 end = first;
      while (end < text.size() && !endsLink(text[end]))
         ++end;
      message.links.push_back(LinkRange{scheme, first, end - 1});
      from = end;
   }
}

// Binary search for the longest prefix that fits, from 1 to count - 1. The caller must pass at
// least 2 units that do not fit as a whole. With 10 units of which 6 fit, it tries 5, 7 and 6 and
// returns 6.
U32 GuiMessageVectorCtrl::fittingPrefix(const UTF16* units, U32 count, F32 width) const
{
   GFont* font = mProfile->mFont.get();
   // Every cut takes a character, however narrow the room: wrapping always ends.
   U32 low = 1, high = count - 1;
   while (low < high)
   {
      // Rounds up so that low = middle always advances; with low 3 and high 4, rounding down would
      // try 3 forever.
      const U32 middle = (low + high + 1) / 2;
      if (F32(font->getPreciseWidth16(units, middle)) <= width)
         low = middle;
      else
         high = middle - 1;
   }
   return low;
}

void GuiMessageVectorCtrl::breakLines(MessageLayout& message) const
{
   const std::vector<UTF16>& text = message.text;
   const U32 length = U32(text.size());
   std::vector<PhysicalLine> pieces;
   U32 start = 0;
   for (U32 i = 0; i < length; ++i)
      if (text[i] == '\n')
      {
         pieces.push_back(PhysicalLine{start, S32(i) - 1});
         start = i + 1;
      }
   // A trailing newline adds no extra row, but an empty text still gets one empty piece, so every
   // message has at least one physical line.
   if (start < length || pieces.empty())
      pieces.push_back(PhysicalLine{start, S32(length) - 1});

   GFont* font = mProfile->mFont.get();
   for (PhysicalLine piece : pieces)
      for (;;)
      {
         // Only the message's very first line has the full width. Lines after a newline are
         // indented just like wrapped ones.
         const F32 room = message.lines.empty() ? mExtent.x : mExtent.x - F32(mLineContinuationIndent);
         const S32 count = piece.last - S32(piece.first) + 1;
         const UTF16* units = text.data() + piece.first;
         if (count <= 1 || F32(font->getPreciseWidth16(units, U32(count))) <= room)
         {
            message.lines.push_back(piece);
            break;
         }
         const U32 prefix = fittingPrefix(units, U32(count), room);
         // Prefers to cut at the last blank that fits, and leaves that blank on the upper line.
         // For "hello world" with 8 units fitting, cut starts at 7 and moves back to the blank at
         // 5, so the next line begins at 6. Without a blank the word itself is cut.
         S32 cut = S32(piece.first + prefix) - 1;
         S32 blank = cut;
         while (blank >= S32(piece.first) && !isBlank(text[U32(blank)]))
            --blank;
         if (blank >= S32(piece.first))
            cut = blank;
         message.lines.push_back(PhysicalLine{piece.first, cut});
         piece.first = U32(cut + 1);
      }
}

void GuiMessageVectorCtrl::splitChunks(MessageLayout& message) const
{
   for (PhysicalLine& line : message.lines)
   {
      line.firstChunk = U32(message.chunks.size());
      S32 at = S32(line.first);
      for (U32 i = 0; i < message.links.size(); ++i)
      {
         const LinkRange& link = message.links[i];
         if (S32(link.last) < at || S32(link.first) > line.last)
            continue;
         if (S32(link.first) > at)
            message.chunks.push_back(Chunk{U32(at), S32(link.first) - 1, -1});
         // A link wrapped over several lines is clipped to each of them, and the pieces keep the
         // same link index, so they act as one link when clicked.
         const S32 first = std::max(S32(link.first), at), last = std::min(S32(link.last), line.last);
         message.chunks.push_back(Chunk{U32(first), last, S32(i)});
         at = last + 1;
      }
      // An empty line still gets one chunk, with last < first, which drawing and hit testing skip.
      if (at <= line.last || message.chunks.size() == line.firstChunk)
         message.chunks.push_back(Chunk{U32(at), line.last, -1});
      line.chunkCount = U32(message.chunks.size()) - line.firstChunk;
   }
}

// Must run after every insertion or removal, as rows are running totals: messages of 1, 3 and 2
// lines start at rows 0, 1 and 4, and the control becomes 6 rows high. An empty list keeps the
// height of one row.
void GuiMessageVectorCtrl::renumber()
{
   U32 physical = 0;
   for (MessageLayout& message : mMessages)
   {
      message.firstPhysicalLine = physical;
      physical += U32(message.lines.size());
   }
   resize(mPosition, {mExtent.x, getLineHeight() * F32(std::max(physical, 1u))});
}

void GuiMessageVectorCtrl::lineInserted(U32 index)
{
   GuiScrollCtrl* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
   // Asked before the layout grows, because renumber() changes the height and with it where the
   // bottom is.
   const bool followBottom = scroll && scroll->isScrolledToBottom();
   if (!mMessageVector || index > mMessages.size() || !mProfile || !mProfile->mFont)
      return;
   const std::string& source = mMessageVector->getLine(index).text;
   MessageLayout message;
   // UTF-8 never decodes to more UTF-16 units than it has bytes, so the byte count plus one is
   // room enough. The second resize trims to the converted length.
   message.text.resize(source.size() + 1);
   message.text.resize(convertUTF8toUTF16(source.c_str(), message.text.data(), U32(source.size())));
   findLinks(message);
   breakLines(message);
   splitChunks(message);
   mMessages.insert(mMessages.begin() + ptrdiff_t(index), std::move(message));
   renumber();
   if (followBottom)
      scroll->scrollTo(0, ScrollToEnd);
}

void GuiMessageVectorCtrl::lineDeleted(U32 index)
{
   if (index >= mMessages.size())
      return;
   mMessages.erase(mMessages.begin() + ptrdiff_t(index));
   renumber();
}

// ---- drawing and clicks --------------------------------------------------------------------------

void GuiMessageVectorCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   Parent::onRender(offset, updateRect);
   if (!mMessageVector || !mProfile || !mProfile->mFont)
      return;
   GFont* font = mProfile->mFont.get();
   const F32 lineHeight = getLineHeight();
   guiColorText::ColorState state;
   for (const MessageLayout& message : mMessages)
   {
      state.reset(mProfile->mFontColors[0]);
      for (U32 l = 0; l < message.lines.size(); ++l)
      {
         // With offset.y 10, first row 4, l 1 and a line height of 16, y is 90.
         const F32 y = offset.y + F32(message.firstPhysicalLine + l) * lineHeight;
         if (y + lineHeight < updateRect.point.y || y > updateRect.point.y + updateRect.extent.y)
            continue;
         const PhysicalLine& line = message.lines[l];
         F32 x = offset.x + (l == 0 ? 0 : F32(mLineContinuationIndent));
         for (U32 c = 0; c < line.chunkCount; ++c)
         {
            const Chunk& chunk = message.chunks[line.firstChunk + c];
            if (chunk.last < S32(chunk.first))
               continue;
            const UTF16* units = message.text.data() + chunk.first;
            const U32 count = U32(chunk.last - S32(chunk.first) + 1);
            if (chunk.link < 0)
            {
               x += guiColorText::draw(font, {x, y}, units, count, state, mProfile->mFontColors);
               continue;
            }
            // Links use a colour state of their own, so plain text after a link continues with the
            // colour it had before.
            guiColorText::ColorState link;
            link.reset(mSpecialColor);
            const F32 width = guiColorText::draw(font, {x, y}, units, count, link, nullptr);
            const F32 underline = y + font->getBaseline() + 1;
            GSurface::drawLine({x, underline}, {x + width, underline}, mSpecialColor);
            x += width;
         }
      }
   }
}

// Both results are -1 when no text is hit; a message index with link -1 means plain text.
void GuiMessageVectorCtrl::hitTest(const Point2F& local, S32& messageIndex, S32& linkIndex) const
{
   messageIndex = linkIndex = -1;
   const F32 lineHeight = getLineHeight();
   // A negative line spacing can bring the line height to zero or below, which must not reach the
   // division that finds the row.
   if (mMessages.empty() || !(lineHeight > 0) || local.x < 0 || local.y < 0 || local.x >= mExtent.x ||
       local.y >= mExtent.y)
      return;
   const U32 row = U32(local.y / lineHeight);
   S32 found = -1;
   // Rows ascend, so the last message starting at or before the row is the one that contains it.
   for (size_t i = 0; i < mMessages.size(); ++i)
      if (mMessages[i].firstPhysicalLine <= row)
         found = S32(i);
   if (found < 0)
      return;
   const MessageLayout& message = mMessages[size_t(found)];
   const U32 lineIndex = row - message.firstPhysicalLine;
   if (lineIndex >= message.lines.size())
      return;
   const F32 indent = lineIndex == 0 ? 0 : F32(mLineContinuationIndent);
   if (local.x < indent)
      return;
   GFont* font = mProfile->mFont.get();
   const PhysicalLine& line = message.lines[lineIndex];
   F32 accumulated = 0;
   for (U32 c = 0; c < line.chunkCount; ++c)
   {
      const Chunk& chunk = message.chunks[line.firstChunk + c];
      if (chunk.last >= S32(chunk.first))
         accumulated += F32(font->getStringWidth16(message.text.data() + chunk.first,
                                                   U32(chunk.last - S32(chunk.first) + 1)));
      // The first chunk whose right edge lies beyond the point is hit. With widths 30, 70 and 20,
      // x 45 passes 30 and stops at 100, the second chunk. Right of the text nothing is hit.
      if (accumulated > local.x - indent)
      {
         messageIndex = found;
         linkIndex = chunk.link;
         return;
      }
   }
}

void GuiMessageVectorCtrl::onMouseDown(const GuiEvent& event)
{
   Parent::onMouseDown(event);
   mouseUnlock();
   mMouseDown = true;
   // Remembers what was pressed; onMouseUp() treats it as a click only if the release hits the
   // same link of the same message.
   hitTest(globalToLocalCoord(event.mousePoint), mMouseMessage, mMouseLink);
}

void GuiMessageVectorCtrl::onMouseUp(const GuiEvent& event)
{
   Parent::onMouseUp(event);
   mouseUnlock();
   if (mMouseDown)
   {
      S32 message = -1, link = -1;
      hitTest(globalToLocalCoord(event.mousePoint), message, link);
      if (message >= 0 && link >= 0 && message == mMouseMessage && link == mMouseLink)
      {
         const MessageLayout& layout = mMessages[size_t(message)];
         const LinkRange& range = layout.links[size_t(link)];
         const U32 count = range.last - range.first + 1;
         // A UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair four for its two
         // units, so 10 units take up to 30 bytes plus the terminator.
         std::vector<char> text(count * 3 + 1);
         guiWidget::copyUTF8(layout.text.data() + range.first, count, text.data(), count * 3);
         // The press is cleared and the text copied before the callback, since the script may
         // change or detach the messages. No layout data is touched afterwards.
         mMouseDown = false;
         mMouseMessage = mMouseLink = -1;
         // The link is data for the script: nothing here evaluates it.
         guiWidget::callIfDefined(this, "urlClickCallback", text.data());
         return;
      }
   }
   mMouseDown = false;
   mMouseMessage = mMouseLink = -1;
}

// ---- life cycle ---------------------------------------------------------------------------------

bool GuiMessageVectorCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // breakLines(), fittingPrefix() and hitTest() use the font without checking it, so waking fails
   // when the profile has none.
   return mProfile && mProfile->mFont;
}

void GuiMessageVectorCtrl::onSleep()
{
   // onWake() does not attach again, so after sleeping the control needs a new attach() call.
   detachQuietly();
   Parent::onSleep();
}

void GuiMessageVectorCtrl::onRemove()
{
   detachQuietly();
   Parent::onRemove();
}

void GuiMessageVectorCtrl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   Parent::parentResized(oldParentExtent, newParentExtent);
   if (!mMessageVector)
      return;
   // Every line wraps anew for the new width.
   MessageVector* vector = mMessageVector;
   // Clears mMessageVector, hence the local copy for attaching again. A control that is not awake
   // stays detached.
   detachQuietly();
   if (isAwake())
      attach(vector);
}

// ---- console methods ---------------------------------------------------------------------------

ConsoleMethod(GuiMessageVectorCtrl, attach, bool, 3, 3, "")
{
   MessageVector* vector = nullptr;
   if (!Sim::findObject(argv[2], vector))
   {
      Con::errorf("Could not find MessageVector: %s", argv[2]);
      return false;
   }
   // Also returns false when the vector exists but the control is not awake.
   return object->attach(vector);
}

ConsoleMethod(GuiMessageVectorCtrl, detach, void, 2, 2, "")
{
   // Tested here first so that detach() does not print its own warning as well.
   if (!object->isAttached())
   {
      Con::warnf("GuiMessageVectorCtrl: double detach");
      return;
   }
   object->detach();
}
