// GuiMLTextCtrl: the text operations, index and cursor lookups, drawing,
// mouse selection and links, keys, life cycle and console methods (the
// language and the layout are in guiMLTextLayout.cpp).
#include "gui/controls/guiMLTextCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/unicode.h"
#include "dgl/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiColorText.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformVideo.h"

IMPLEMENT_CONOBJECT(GuiMLTextCtrl);

namespace
{
/// A click that moves less than this far (in pixels) places the cursor.
constexpr F32 ClickSlop = 3;

/// The text drawing style of a profile: its drop shadow and outline.
TextDrawStyle profileTextStyle(const GuiControlProfile* profile)
{
   TextDrawStyle style;
   style.shadowOffset = profile->mFontDropShadow;
   style.shadowColor = profile->mFontDropShadowColor;
   style.outlineSize = profile->mFontOutline;
   style.outlineColor = profile->mFontOutlineColor;
   return style;
}

bool overlaps(const RectF& a, const RectF& b) { return guiHasArea(guiIntersect(a, b)); }

/// Units as UTF-8 in a console return buffer (3 bytes a unit at most).
const char* unitsAsUTF8(const UTF16* units, U32 count)
{
   // A surrogate pair is two units but only 4 bytes, so 3 bytes a unit cover every case; the extra
   // byte holds the terminator.
   char* result = Con::getReturnBuffer(count * 3 + 1);
   guiWidget::copyUTF8(units, count, result, count * 3);
   return result;
}

/// The first bytes of a UTF-8 text as UTF-16 units (whole characters).
std::vector<UTF16> unitsOf(const char* text, U32 bytes)
{
   // The caller must pass a length that ends on a whole character. UTF-8 never needs more UTF-16
   // units than it has bytes, so bytes + 1 leaves room for a terminator, and the resize below
   // trims to the units really written.
   std::string prefix(text, bytes);
   std::vector<UTF16> units(bytes + 1);
   units.resize(convertUTF8toUTF16(prefix.c_str(), units.data(), bytes));
   return units;
}
} // namespace

// Both strings start as the empty string because later code reads their first character without a
// null test.
GuiMLTextCtrl::GuiMLTextCtrl()
    : mInitialText(StringTable::EmptyString), mHiLighOnMouseScript(StringTable::EmptyString)
{
   mActive = true;
}

void GuiMLTextCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("lineSpacing", TypeS32, Offset(mLineSpacing, GuiMLTextCtrl));
   addField("allowColorChars", TypeBool, Offset(mAllowColorChars, GuiMLTextCtrl));
   addField("maxChars", TypeS32, Offset(mMaxChars, GuiMLTextCtrl));
   // The "text" field fills mInitialText, not the live text. onAdd and inspectPostApply carry it
   // over.
   addField("text", TypeCaseString, Offset(mInitialText, GuiMLTextCtrl));
   addField("hiLightOnMouse", TypeBool, Offset(mHiLightOnMouse, GuiMLTextCtrl));
   addField("hiLighOnMouseScript", TypeString, Offset(mHiLighOnMouseScript, GuiMLTextCtrl));
}

// ---- the text ---------------------------------------------------------------------------------

void GuiMLTextCtrl::setText(const char* text, U32 byteLength)
{
   const char* source = text ? text : "";
   byteLength = std::min(byteLength, U32(dStrlen(source)));
   // Cuts the text to the byte limit without splitting a UTF-8 character.
   const U32 bytes = guiWidget::wholeCharacterBytes(source, byteLength, byteLimit());
   const std::vector<UTF16> units = unitsOf(source, bytes);
   mText.set("");
   mText.insert(0, units.data(), U32(units.size()));
   // Selection and cursor are indices into the old text, so both are reset with it. The layout is
   // only marked stale here and is rebuilt when it is next needed.
   clearSelection();
   mCursorPosition = 0;
   mDirty = true;
   scrollToTop();
}

void GuiMLTextCtrl::setTextID(S32 id)
{
   // An id without a localized text leaves the present text alone.
   if (const char* text = getLocalizedText(id))
      setText(text, dStrlen(text));
}

void GuiMLTextCtrl::addText(const char* text, U32 byteLength, bool reformat)
{
   // The limit applies to the appended piece, not to the total, and is tested on the length as
   // passed, before it is shortened to the real text.
   if (!text || byteLength >= byteLimit())
      return;
   byteLength = std::min(byteLength, U32(dStrlen(text)));
   const std::vector<UTF16> units = unitsOf(text, guiWidget::wholeCharacterBytes(text, byteLength, byteLength));
   mText.insert(mText.length(), units.data(), U32(units.size()));
   // Without reformat this call leaves the layout, selection and cursor as they are. Existing
   // indices stay valid because the new units go after them, but the layout is not marked stale
   // for the new text.
   if (!reformat)
      return;
   clearSelection();
   mCursorPosition = 0;
   mDirty = true;
   scrollToTop();
}

// Removes the units from start up to but not including end. Deleting 2 to 5 moves a cursor at 7 to
// 4 and a cursor at 4 to 2, while one at 2 or before stays.
void GuiMLTextCtrl::deleteChars(U32 start, U32 end)
{
   end = std::min(end, mText.length());
   if (start >= end)
      return;
   mText.remove(start, end - start);
   // A cursor after the range keeps its character.
   if (mCursorPosition > end)
      mCursorPosition -= end - start;
   else if (mCursorPosition > start)
      mCursorPosition = start;
   mDirty = true;
}

void GuiMLTextCtrl::insertChars(const char* text, U32 byteLength, U32 index)
{
   if (!text)
      return;
   std::vector<UTF16> units = unitsOf(text, std::min(byteLength, U32(dStrlen(text))));
   if (mMaxChars > 0)
   {
      // One unit of mMaxChars is held back, so a limit of 10 with 7 units present leaves room for
      // 2 more. Longer input is shortened rather than refused, and a limit of 0 or less means no
      // limit.
      const S32 room = mMaxChars - S32(mText.length() + 1);
      if (room <= 0)
         return;
      if (units.size() > size_t(room))
         units.resize(size_t(room));
   }
   if (units.empty())
      return;
   index = std::min(index, mText.length());
   mText.insert(index, units.data(), U32(units.size()));
   // A cursor exactly at the insertion point moves too, so it ends up behind the inserted text.
   if (mCursorPosition >= index)
      mCursorPosition += U32(units.size());
   mDirty = true;
}

const char* GuiMLTextCtrl::getTextUTF8() const { return getTextUTF8(0, mText.length()); }

const char* GuiMLTextCtrl::getTextUTF8(U32 first, U32 count) const
{
   // first is limited before it is subtracted, which keeps the unsigned difference from wrapping.
   // With 5 units, first 3 and count 9 give the last 2 units.
   first = std::min(first, mText.length());
   count = std::min(count, mText.length() - first);
   return unitsAsUTF8(mText.getPtr() + first, count);
}

void GuiMLTextCtrl::setScriptValue(const char* value) { setText(value, value ? dStrlen(value) : 0); }

// ---- lookups --------------------------------------------------------------------------------------

void GuiMLTextCtrl::ensureLayout()
{
   // Edits only set mDirty, so the work of laying out waits until a lookup, a mouse event or
   // preRender asks for it.
   if (mDirty)
      reflow();
}

// Snaps a point to the nearest sensible index: a gap above a line gives that line's start, a gap
// before a piece gives the piece's start, and the space to the right gives the line's end. Below
// all lines it answers the last index, which is -1 for an empty text, so the mouse handlers limit
// the result to 0 or more.
S32 GuiMLTextCtrl::textIndexAtPoint(const Point2F& point)
{
   ensureLayout();
   const UTF16* text = mText.getPtr();
   for (const MLText::Line& line : mLayout.lines)
   {
      if (point.y < line.y)
         return S32(line.first);
      if (point.y >= line.y + line.height)
         continue;
      for (U32 i = 0; i < line.pieceCount; ++i)
      {
         const MLText::Piece& piece = mLayout.pieces[line.firstPiece + i];
         if (point.x < piece.x)
            return S32(piece.first);
         if (point.x < piece.x + piece.width)
         {
            // Inside a piece the font finds how many units fit in the distance from the piece's
            // left edge, and that count is added to the piece's first index.
            GFont* font = styleFont(piece.style);
            return S32(piece.first + font->findLineBreak16(text + piece.first, piece.length,
                                                           U32(point.x - piece.x), false));
         }
      }
      return S32(line.first + line.length);
   }
   return S32(mText.length()) - 1;
}

// A position shared by two lines belongs to the earlier one: with lines covering 0 to 5 and 5 to
// 9, cursor 5 is on the first. This reads the layout as it stands and does not rebuild it.
S32 GuiMLTextCtrl::cursorLine() const
{
   if (mLayout.lines.empty())
      return -1;
   for (size_t i = 0; i < mLayout.lines.size(); ++i)
      if (mLayout.lines[i].first + mLayout.lines[i].length >= mCursorPosition)
         return S32(i);
   return S32(mLayout.lines.size() - 1);
}

void GuiMLTextCtrl::getCursorPosition(Point2F& top, Point2F& bottom, ColorI& color)
{
   color = mProfile ? mProfile->mCursorColor : ColorI{0, 0, 0, 255};
   const S32 lineIndex = cursorLine();
   if (lineIndex < 0)
   {
      // Before any layout exists, the cursor still gets a height from the profile's font, or 1
      // pixel without a font.
      const F32 fontHeight = mProfile && mProfile->mFont ? mProfile->mFont->getHeight() : 0;
      top = {0, 0};
      bottom = {0, fontHeight + 1};
      return;
   }
   const MLText::Line& line = mLayout.lines[size_t(lineIndex)];
   F32 x = 0;
   bool found = false;
   for (U32 i = 0; i < line.pieceCount && !found; ++i)
   {
      const MLText::Piece& piece = mLayout.pieces[line.firstPiece + i];
      // The cursor can stand on units that no piece covers. It is then drawn at the next piece on
      // the line.
      if (piece.first > mCursorPosition)
      {
         x = piece.x;
         found = true;
      }
      else if (mCursorPosition <= piece.first + piece.length)
      {
         GFont* font = styleFont(piece.style);
         // For a piece starting at 10 and a cursor at 12, this adds the width of units 10 and 11.
         // The cursor takes the colour of the text it stands in.
         x = piece.x + F32(font->getStringWidth16(mText.getPtr() + piece.first, mCursorPosition - piece.first));
         color = mLayout.styles[size_t(piece.style)].color;
         found = true;
      }
   }
   // A cursor behind every piece goes to the right edge of the last one; a line without pieces
   // keeps x at 0.
   if (!found && line.pieceCount > 0)
   {
      const MLText::Piece& last = mLayout.pieces[line.firstPiece + line.pieceCount - 1];
      x = last.x + last.width;
   }
   top = {x, line.y};
   bottom = {x, line.y + line.height};
}

// Only the direct parent counts, so the scrolling calls do nothing when another control lies
// between.
GuiScrollCtrl* GuiMLTextCtrl::scrollParent() const { return dynamic_cast<GuiScrollCtrl*>(getParent()); }

void GuiMLTextCtrl::scrollToCursor()
{
   GuiScrollCtrl* scroll = scrollParent();
   if (!scroll)
      return;
   Point2F top, bottom;
   ColorI color;
   getCursorPosition(top, bottom, color);
   RectF shown{top, {1, bottom.y - top.y}};
   scroll->scrollRectVisible(shown);
}

// The result tells whether the position reached or passed an end. With 5 units, 4 gives false,
// while 5 and -1 give true.
bool GuiMLTextCtrl::setCursorPosition(S32 position)
{
   if (position < 0)
   {
      mCursorPosition = 0;
      return true;
   }
   if (U32(position) >= mText.length())
   {
      mCursorPosition = mText.length();
      return true;
   }
   mCursorPosition = U32(position);
   return false;
}

void GuiMLTextCtrl::selectAll()
{
   // An empty text selects nothing: the last index stays below the first.
   mSelectionActive = true;
   // Both selection ends are inclusive, so 5 units are selected as 0 to 4.
   mSelectionStart = 0;
   mSelectionEnd = S32(mText.length()) - 1;
}

void GuiMLTextCtrl::clearSelection()
{
   // Start 0 and end 0 would describe one selected unit, so the flag is what makes the selection
   // empty.
   mSelectionActive = false;
   mSelectionStart = mSelectionEnd = 0;
}

void GuiMLTextCtrl::scrollToTag(S32 id)
{
   GuiScrollCtrl* scroll = scrollParent();
   if (!scroll)
      return;
   // Searches the layout as it stands, without rebuilding it, and the first tag with the id wins.
   for (const MLText::LineTag& tag : mLayout.tags)
      if (tag.id == id)
      {
         RectF shown{{0, tag.y}, {1, 1}};
         scroll->scrollRectVisible(shown);
         return;
      }
   Con::warnf("GuiMLTextCtrl::scrollToTag - tag id %d not found!", id);
}

void GuiMLTextCtrl::scrollToTop()
{
   if (GuiScrollCtrl* scroll = scrollParent())
   {
      RectF shown{{0, 0}, {0, 0}};
      scroll->scrollRectVisible(shown);
   }
}

void GuiMLTextCtrl::scrollToBottom()
{
   if (GuiScrollCtrl* scroll = scrollParent())
   {
      RectF shown{{0, mExtent.y + mPosition.y}, {1, 1}};
      scroll->scrollRectVisible(shown);
   }
}

// ---- drawing -------------------------------------------------------------------------------------

void GuiMLTextCtrl::renderRun(const MLText::Piece& piece, const MLText::Line& line, Point2F origin, F32 offsetY,
                              U32 from, U32 to, bool selected)
{
   GFont* font = styleFont(piece.style);
   const MLText::Style& style = mLayout.styles[size_t(piece.style)];
   const UTF16* units = mText.getPtr() + from;
   const U32 count = to - from;
   // A run may start in the middle of its piece, so the width of the piece's earlier units is
   // added to the left edge.
   const F32 x = origin.x + piece.x + F32(font->getStringWidth16(mText.getPtr() + piece.first, from - piece.first));
   const F32 y = offsetY + piece.y;
   const MLText::Link* link = piece.link >= 0 ? &mLayout.links[size_t(piece.link)] : nullptr;
   const ColorI chosen = link ? (link->pressed ? style.linkColorHL : style.linkColor) : style.color;
   const TextDrawStyle textStyle = profileTextStyle(mProfile);
   // Without a colour table the draw calls below get null.
   const ColorI* table = mAllowColorChars ? mProfile->mFontColors : nullptr;
   const F32 runWidth = F32(font->getStringWidth16(units, count));

   guiColorText::ColorState state;
   if (selected)
   {
      // The highlight covers the line's height, not the piece's, so pieces of different heights on
      // one line share an even band.
      GSurface::fillRect({{x, offsetY + line.y}, {runWidth + 1, line.height + 1}}, mProfile->mFillColorHL);
      state.reset(mProfile->mFontColors[guiWidget::FontColorHL]);
   }
   else
   {
      state.alpha = mAlpha;
      if (style.shadowOffset.x != 0 || style.shadowOffset.y != 0)
      {
         // The shadow is drawn first so that the text covers it, and has its own colour state so
         // that drawing it cannot disturb the one used for the text.
         guiColorText::ColorState shadow;
         shadow.alpha = mAlpha;
         shadow.reset(style.shadowColor);
         guiColorText::draw(font, {x + style.shadowOffset.x, y + style.shadowOffset.y}, units, count, shadow, table,
                            &textStyle);
      }
      state.reset(chosen);
   }
   const F32 advance = guiColorText::draw(font, {x, y}, units, count, state, table, &textStyle);
   // Selection can split a piece into up to three runs. Only the run that reaches the piece's end
   // draws the dots, so they appear once.
   if (piece.clipped && to == piece.first + piece.length)
   {
      const F32 at = x + F32(font->getPreciseWidth16(units, count));
      const ColorI dotsColor = state.drawn();
      GSurface::drawText(font, {at, y}, "...", &dotsColor, &textStyle);
   }
   // Selected runs and links marked gameLink get no underline.
   if (link && !link->gameLink && !selected)
   {
      const F32 underline = y + piece.ascent + 2;
      GSurface::drawLine({x, underline}, {x + advance, underline}, state.drawn());
   }
}

void GuiMLTextCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   Parent::onRender(offset, updateRect);
   if (!mProfile)
      return;
   // The lower edge is widened by 4 pixels for this control's drawing only; the saved rectangle is
   // put back at the end.
   const RectI savedClip = GSurface::getClipRect();
   RectI clip = savedClip;
   clip.extent.y += 4;
   GSurface::setClipRect(clip);

   GSurface::clearModulationColor();
   // Bitmaps are drawn before the text, so text that shares their area stays on top.
   for (const MLText::Placement& placement : mLayout.placements)
   {
      const RectF at{{offset.x + placement.x, offset.y + placement.y}, {placement.width, placement.height}};
      if (overlaps(at, updateRect))
         GSurface::drawBitmap(mCaches.bitmaps[size_t(placement.bitmap)].texture.getObject(), at.point);
   }

   const Point2F origin{offset.x + mProfile->getOutlineWidth(), offset.y};
   for (const MLText::Line& line : mLayout.lines)
   {
      const RectF lineRect{{origin.x, offset.y + line.y}, {mExtent.x, line.height}};
      if (!overlaps(lineRect, updateRect))
         continue;
      if (line.div != 0)
         GSurface::fillRect(lineRect, mProfile->mFillColorHL);
      for (U32 i = 0; i < line.pieceCount; ++i)
      {
         const MLText::Piece& piece = mLayout.pieces[line.firstPiece + i];
         const U32 first = piece.first, end = piece.first + piece.length;
         // The order of these tests matters: an end of -1 from an empty text must be caught before
         // the casts to U32, where it would become a huge index.
         if (!mSelectionActive || mSelectionEnd < mSelectionStart || U32(mSelectionStart) >= end ||
             U32(mSelectionEnd) < first)
         {
            renderRun(piece, line, origin, offset.y, first, end, false);
            continue;
         }
         const U32 selFirst = std::max(first, U32(mSelectionStart));
         // Adding 1 turns the inclusive selection end into an exclusive one. A piece of units 10
         // to 19 with 13 to 15 selected is drawn as the runs 10 to 13, 13 to 16 and 16 to 20, each
         // end exclusive.
         const U32 selEnd = std::min(end, U32(mSelectionEnd) + 1);
         if (selFirst > first)
            renderRun(piece, line, origin, offset.y, first, selFirst, false);
         renderRun(piece, line, origin, offset.y, selFirst, selEnd, true);
         if (selEnd < end)
            renderRun(piece, line, origin, offset.y, selEnd, end, false);
      }
   }
   GSurface::clearModulationColor();
   GSurface::setClipRect(savedClip);
}

// ---- mouse and keys ------------------------------------------------------------------------------

S32 GuiMLTextCtrl::pieceAtPoint(const Point2F& point) const
{
   // Unlike textIndexAtPoint this does not snap: a point in a gap gives -1, so empty space beside
   // a link does not press it.
   for (const MLText::Line& line : mLayout.lines)
   {
      if (point.y < line.y || point.y >= line.y + line.height)
         continue;
      for (U32 i = 0; i < line.pieceCount; ++i)
      {
         const MLText::Piece& piece = mLayout.pieces[line.firstPiece + i];
         if (point.x >= piece.x && point.x < piece.x + piece.width)
            return S32(line.firstPiece + i);
      }
   }
   return -1;
}

void GuiMLTextCtrl::onMouseDown(const GuiEvent& event)
{
   if (!mActive)
      return;
   // Link and piece numbers are positions in mLayout, so a stale layout has to be rebuilt before
   // they are looked up.
   ensureLayout();
   const Point2F local = globalToLocalCoord(event.mousePoint);
   const S32 piece = pieceAtPoint(local);
   const S32 link = piece >= 0 ? mLayout.pieces[size_t(piece)].link : -1;
   // Links react only outside edit controls, where a press has to place the cursor.
   if (link >= 0 && !mIsEditCtrl)
   {
      mouseLock();
      mPressedLink = link;
      mLayout.links[size_t(link)].pressed = true;
      guiWidget::playProfileSound(mProfile, &GuiControlProfile::mSoundButtonDown);
   }
   setFirstResponder();
   mouseLock();
   mSelectionActive = false;
   // The anchor is kept as a text index for selecting, and the point below in global coordinates
   // for telling a click from a drag.
   mSelectionAnchor = std::clamp(textIndexAtPoint(local), 0, S32(mText.length()));
   mSelectionAnchorPoint = event.mousePoint;
   mVertMoveActive = false;
   setUpdate();
}

void GuiMLTextCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!mActive || !isMouseLocked())
      return;
   ensureLayout();
   const Point2F local = globalToLocalCoord(event.mousePoint);
   if (mPressedLink >= 0)
   {
      const S32 piece = pieceAtPoint(local);
      // The link looks pressed only while the pointer is over it, even on another of its pieces.
      // The early return keeps a link press from selecting text.
      mLayout.links[size_t(mPressedLink)].pressed = piece >= 0 && mLayout.pieces[size_t(piece)].link == mPressedLink;
      setUpdate();
      return;
   }
   const S32 index = std::clamp(textIndexAtPoint(local), 0, S32(mText.length()));
   if (index == mSelectionAnchor)
      mSelectionActive = false;
   else
   {
      mSelectionActive = true;
      mSelectionStart = std::min(index, mSelectionAnchor);
      // The unit at the larger index is left out. From anchor 3, dragging to 7 selects 3 to 6 and
      // dragging to 1 selects 1 to 2.
      mSelectionEnd = std::max(index, mSelectionAnchor) - 1;
   }
   mCursorPosition = U32(index);
   mDirty = true;
   setUpdate();
}

void GuiMLTextCtrl::onMouseUp(const GuiEvent& event)
{
   if (!mActive || !isMouseLocked())
      return;
   mouseUnlock();
   ensureLayout();
   const Point2F local = globalToLocalCoord(event.mousePoint);
   if (mPressedLink >= 0 && mLayout.links[size_t(mPressedLink)].pressed)
   {
      const S32 piece = pieceAtPoint(local);
      if (piece >= 0 && mLayout.pieces[size_t(piece)].link == mPressedLink)
      {
         MLText::Link& link = mLayout.links[size_t(mPressedLink)];
         // The press is ended before the callback, since the script may replace the text and with
         // it the layout this link lives in. Nothing here may use the link after that call.
         link.pressed = false;
         mPressedLink = -1;
         setUpdate();
         // The target is data for the script: nothing here evaluates it.
         guiWidget::callIfDefined(this, "onURL", getTextUTF8(link.first, link.length));
         return;
      }
   }
   const Point2F moved{event.mousePoint.x - mSelectionAnchorPoint.x, event.mousePoint.y - mSelectionAnchorPoint.y};
   // A move of 2 by 2 pixels is about 2.8 and still a click, which drops the selection; 3 pixels
   // straight across keeps it.
   if (std::sqrt(moved.x * moved.x + moved.y * moved.y) < ClickSlop)
      mSelectionActive = false;
   mCursorPosition = U32(std::clamp(textIndexAtPoint(local), 0, S32(mText.length())));
   mVertMoveActive = false;
   setUpdate();
   if (mHiLightOnMouse)
      hoverReaction("2", "onMouseUp");
}

void GuiMLTextCtrl::hoverReaction(const char* code, const char* parentCallback)
{
   if (mHiLighOnMouseScript[0])
   {
      // The global has to be set before the call, so the script function can find out which
      // control it concerns. Its argument is "1" on entering, "0" on leaving and "2" on release.
      Con::setIntVariable("$ThisControl", S32(getId()));
      Con::executef(2, mHiLighOnMouseScript, code);
      return;
   }
   // Without a script function the parent is told instead, with this control's id, provided it
   // defines the callback.
   if (GuiControl* parent = getParent(); parent && parentCallback)
      guiWidget::callIfDefined(parent, parentCallback, Con::getIntArg(S32(getId())));
}

void GuiMLTextCtrl::onMouseEnter(const GuiEvent& event)
{
   if (!mActive || !mHiLightOnMouse)
      return;
   guiWidget::playProfileSound(mProfile, &GuiControlProfile::mSoundButtonOver);
   // Without a script function, the hover is shown by selecting the whole text.
   if (!mHiLighOnMouseScript[0])
   {
      mSelectionActive = true;
      mSelectionStart = 0;
      mSelectionEnd = S32(mText.length()) - 1;
   }
   setUpdate();
   hoverReaction("1", "onMouseEnter");
}

void GuiMLTextCtrl::onMouseLeave(const GuiEvent& event)
{
   if (!mActive || !mHiLightOnMouse || !mHiLighOnMouseScript[0])
      return;
   // No parent callback is passed, as the test above guarantees that a script function exists.
   hoverReaction("0", nullptr);
}

void GuiMLTextCtrl::copySelection()
{
   if (!mSelectionActive || mSelectionEnd < mSelectionStart)
      return;
   // Both ends are inclusive, hence the + 1: 3 to 6 copies 4 units. They come from mText, not from
   // the drawn pieces.
   guiWidget::gClipboard.set(getTextUTF8(U32(mSelectionStart), U32(mSelectionEnd - mSelectionStart + 1)));
}

bool GuiMLTextCtrl::onKeyDown(const GuiEvent& event)
{
   // The key is consumed even when nothing is selected; then the clipboard keeps its content.
   if ((event.modifier & GuiKeys::CtrlMask) && event.keyCode == guiWidget::letterKey('c'))
   {
      copySelection();
      setUpdate();
      return true;
   }
   return Parent::onKeyDown(event);
}

// ---- life cycle ------------------------------------------------------------------------------------

bool GuiMLTextCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Text set before the control was added wins over the "text" field.
   if (mText.length() == 0 && mInitialText[0])
      setText(mInitialText, dStrlen(mInitialText));
   return true;
}

void GuiMLTextCtrl::inspectPostApply()
{
   Parent::inspectPostApply();
   // Here a filled field replaces the live text, whatever was set since. An empty field leaves it
   // alone.
   if (mInitialText[0])
      setText(mInitialText, dStrlen(mInitialText));
}

bool GuiMLTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // onSleep threw the layout away, so it must be built again before drawing.
   mDirty = true;
   return true;
}

void GuiMLTextCtrl::onSleep()
{
   mCaches.clear();
   mLayout.clear();
   // The pressed link is an index into the layout just cleared, so it must not survive it.
   mPressedLink = -1;
   mDirty = true;
   Parent::onSleep();
}

void GuiMLTextCtrl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   Parent::parentResized(oldParentExtent, newParentExtent);
   // The available width may have changed, and with it the line breaks.
   mDirty = true;
}

// onRender reads mLayout without checking mDirty, so pending edits have to be laid out here first.
void GuiMLTextCtrl::preRender() { ensureLayout(); }

// ---- console methods ---------------------------------------------------------------------------------

ConsoleMethod(GuiMLTextCtrl, setText, void, 3, 3, "") { object->setText(argv[2], dStrlen(argv[2])); }
ConsoleMethod(GuiMLTextCtrl, setTextID, void, 3, 3, "") { object->setTextID(dAtoi(argv[2])); }
ConsoleMethod(GuiMLTextCtrl, getText, const char*, 2, 2, "") { return object->getTextUTF8(); }
ConsoleMethod(GuiMLTextCtrl, addText, void, 4, 4, "")
{
   object->addText(argv[2], dStrlen(argv[2]), dAtob(argv[3]));
}
ConsoleMethod(GuiMLTextCtrl, setCursorPosition, bool, 3, 3, "") { return object->setCursorPosition(dAtoi(argv[2])); }
ConsoleMethod(GuiMLTextCtrl, scrollToTag, void, 3, 3, "") { object->scrollToTag(dAtoi(argv[2])); }
ConsoleMethod(GuiMLTextCtrl, scrollToTop, void, 2, 2, "") { object->scrollToTop(); }
ConsoleMethod(GuiMLTextCtrl, scrollToBottom, void, 2, 2, "") { object->scrollToBottom(); }
ConsoleMethod(GuiMLTextCtrl, forceReflow, void, 2, 2, "")
{
   // A sleeping control has dropped its caches and layout, and waking marks it for a new layout
   // anyway.
   if (object->isAwake())
      object->reflow();
}
ConsoleMethod(GuiMLTextCtrl, selectAll, void, 2, 2, "") { object->selectAll(); }
ConsoleMethod(GuiMLTextCtrl, clearSelection, void, 2, 2, "") { object->clearSelection(); }
ConsoleMethod(GuiMLTextCtrl, setAlpha, void, 3, 3, "") { object->setAlpha(F32(dAtof(argv[2]))); }
