// GuiTextEditCtrl: the text, the life cycle, the mouse, the cursor blink and
// the drawing (keys, clipboard, undo and history are in guiTextEditKeys.cpp).
#include "gui/controls/guiTextEditCtrl.h"

#include <algorithm>
#include <cmath>

#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/unicode.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiColorText.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platform.h"
#include "platform/platformWindow.h"

IMPLEMENT_CONOBJECT(GuiTextEditCtrl);

// Shared by all edit controls: the first to wake turns platform text input on and the last to
// sleep turns it off.
U32 GuiTextEditCtrl::smAwakeCount = 0;

GuiTextEditCtrl::GuiTextEditCtrl()
    : mValidateCommand(StringTable::EmptyString), mEscapeCommand(StringTable::EmptyString),
      mPasswordMask(StringTable::insert("*")), mIgnoreCharacters(StringTable::EmptyString)
{
   // An inactive field would be drawn in the profile's FontColorNA colour.
   mActive = true;
}

void GuiTextEditCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("validate", TypeString, Offset(mValidateCommand, GuiTextEditCtrl));
   addField("escapeCommand", TypeString, Offset(mEscapeCommand, GuiTextEditCtrl));
   addField("historySize", TypeS32, Offset(mHistorySize, GuiTextEditCtrl));
   addField("password", TypeBool, Offset(mPasswordText, GuiTextEditCtrl));
   addField("tabComplete", TypeBool, Offset(mTabComplete, GuiTextEditCtrl));
   addField("sinkAllKeyEvents", TypeBool, Offset(mSinkAllKeyEvents, GuiTextEditCtrl));
   addField("passwordMask", TypeString, Offset(mPasswordMask, GuiTextEditCtrl));
   addField("ignoreCharacters", TypeString, Offset(mIgnoreCharacters, GuiTextEditCtrl));
}

// ---- the text ----------------------------------------------------------------------------------

void GuiTextEditCtrl::replaceText(const UTF16* units, U32 count)
{
   // Inserts the UTF-16 units directly, with no UTF-8 conversion. The bound variable is not
   // written and no command runs; that is left to the caller.
   mEditText.set("");
   mEditText.insert(0, units, count);
   // A selection of the old text means nothing in the new one.
   clearSelection();
   mCursorPos = mEditText.length();
}

void GuiTextEditCtrl::setText(const char* text)
{
   // The parent's mText receives only non-empty text, while mEditText, the text that is edited and
   // drawn, is always replaced. Null or empty input therefore clears the field through
   // setScriptValue.
   if (text && text[0])
      Parent::setText(text);
   setScriptValue(text);
}

void GuiTextEditCtrl::setScriptValue(const char* value)
{
   // Null counts as empty text. The selection and cursor are indices into the old text, so both
   // are reset along with it.
   mEditText.set(value ? value : "");
   clearSelection();
   mCursorPos = mEditText.length();
}

void GuiTextEditCtrl::copyText(char* buffer) const
{
   // The buffer must have room for HistoryLineBytes plus a terminator, as the callers here
   // allocate.
   if (buffer)
      guiWidget::copyUTF8(mEditText.getPtr(), mEditText.length(), buffer, HistoryLineBytes);
}

const char* GuiTextEditCtrl::getTextUTF8() const
{
   char* result = Con::getReturnBuffer(HistoryLineBytes + 1);
   copyText(result);
   return result;
}

const char* GuiTextEditCtrl::getScriptValue()
{
   // A password is never interned: the string table keeps what it holds for good.
   if (mPasswordText)
      return getTextUTF8();
   char text[HistoryLineBytes + 1];
   copyText(text);
   // Interning gives the caller a pointer that outlives the local buffer. The true argument makes
   // the lookup case-sensitive, so "Abc" is not returned as an earlier "abc".
   return StringTable::insert(text, true);
}

void GuiTextEditCtrl::setCursorPos(S32 position)
{
   // Clamped while still signed: -5 becomes 0, whereas casting first would turn it into a huge
   // position. In a text of length 4, position 9 becomes 4.
   const U32 clamped = U32(std::clamp(position, 0, S32(mEditText.length())));
   if (clamped == mCursorPos)
      return;
   mCursorPos = clamped;
   setUpdate();
}

void GuiTextEditCtrl::selectAllText()
{
   // The selection is half open, from mBlockStart up to but not including mBlockEnd. The cursor
   // stays where it is.
   mBlockStart = 0;
   mBlockEnd = S32(mEditText.length());
   setUpdate();
}

void GuiTextEditCtrl::setSelection(S32 start, S32 end)
{
   const S32 length = S32(mEditText.length());
   // In a text of length 10, (-3, 4) selects 0 to 4, while (5, 2) is not swapped but clears the
   // selection.
   mBlockStart = std::clamp(start, 0, length);
   mBlockEnd = std::clamp(end, 0, length);
   if (mBlockEnd <= mBlockStart)
      clearSelection();
   setUpdate();
}

void GuiTextEditCtrl::runWithThisControl(const char* command)
{
   if (!command || !command[0])
      return;
   // The script finds the control through this global, so it must be set before the evaluation. An
   // empty command leaves the global untouched.
   Con::setIntVariable("$ThisControl", S32(getId()));
   Con::evaluate(command, false);
}

void GuiTextEditCtrl::forceValidateText() { runWithThisControl(mValidateCommand); }

void GuiTextEditCtrl::runChangeCommand()
{
   // The command runs before the text is copied, so if the script alters the text, the bound
   // variable receives the altered version.
   runWithThisControl(mConsoleCommand);
   if (mConsoleVariable[0])
   {
      char text[HistoryLineBytes + 1];
      copyText(text);
      setVariable(text);
   }
}

bool GuiTextEditCtrl::callback(const char* method, const char* argument)
{
   return argument ? guiWidget::callIfDefined(this, method, argument) : guiWidget::callIfDefined(this, method);
}

// ---- life cycle -------------------------------------------------------------------------------

bool GuiTextEditCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A negative historySize gives no slots, and large ones stop at MaxHistorySize.
   mHistory.assign(size_t(std::clamp(mHistorySize, 0, MaxHistorySize)), {});
   // The parent's onAdd has applied the "text" field to mText; this carries it over into
   // mEditText.
   setText(mText);
   return true;
}

void GuiTextEditCtrl::onStaticModified(const char* slotName)
{
   // A script writing the "text" field changes the parent's buffer, so the edit text has to be
   // refreshed from it. Other fields need no such step.
   if (slotName && dStrcasecmp(slotName, "text") == 0)
      setText(mText);
}

bool GuiTextEditCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // The test sees the count before the increment, so only the step from 0 to 1 enables input.
   if (smAwakeCount++ == 0)
      Platform::enableTextInput();
   return true;
}

void GuiTextEditCtrl::onSleep()
{
   Parent::onSleep();
   // The check for a positive count comes first because decrementing an unsigned 0 would wrap.
   // With two fields awake, the first sleep leaves 1 and input stays on.
   if (smAwakeCount > 0 && --smAwakeCount == 0)
      Platform::disableTextInput();
   // The copy a password field keeps for undo goes with the screen.
   if (mPasswordText)
   {
      mUndoText.wipe();
      mUndoBlockStart = mUndoBlockEnd = mUndoCursorPos = 0;
   }
}

void GuiTextEditCtrl::setFirstResponder()
{
   Parent::setFirstResponder();
   // Losing focus disables text input even while other fields are awake, so gaining focus has to
   // enable it again, whatever smAwakeCount says.
   Platform::enableTextInput();
}

void GuiTextEditCtrl::onLoseFirstResponder()
{
   Parent::onLoseFirstResponder();
   Platform::disableTextInput();
   // History is stored before the validate command and the onValidate callback, since either
   // script may change the text.
   storeHistory(true);
   forceValidateText();
   if (!callback("onValidate"))
      return;
   setUpdate();
}

void GuiTextEditCtrl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   Parent::parentResized(oldParentExtent, newParentExtent);
   // Makes the next draw start from the justified position instead of keeping a scroll offset that
   // belonged to the old size.
   mTextOffsetReset = true;
}

// ---- mouse ------------------------------------------------------------------------------------

void GuiTextEditCtrl::getCursor(GuiCursor*& cursor, bool& showCursor, const GuiEvent& event)
{
   showCursor = true;
   if (!mEditCursorLookedUp)
   {
      // Set before the search, so a missing cursor object is looked up once and not on each call.
      mEditCursorLookedUp = true;
      Sim::findObject("TextEditCursor", mEditCursor);
   }
   // Without an edit cursor the caller's choice is left as it is.
   if (!mEditCursor)
      return;
   const Point2F at = getScreenPosition();
   const bool over = event.mousePoint.x >= at.x && event.mousePoint.x < at.x + mExtent.x &&
                     event.mousePoint.y >= at.y && event.mousePoint.y < at.y + mExtent.y;
   cursor = over ? mEditCursor : nullptr;
}

// Turns a screen point into a character index by adding up glyph advances. Returns -1 for a point
// left of the control and -2 for one at or past its right edge; callers must handle both before
// using the result as an index.
S32 GuiTextEditCtrl::textIndexAtPoint(const Point2F& point)
{
   const Point2F origin = localToGlobalCoord({0, 0});
   setUpdate();
   const S32 x = S32(point.x - origin.x);
   if (x < 0)
      return -1;
   if (x >= S32(mExtent.x))
      return -2;
   const U32 length = mEditText.length();
   if (length == 0 || !mFont)
      return 0;
   // mTextOffset.x is the screen position where the text was last drawn, so the distance already
   // accounts for scrolling.
   const S32 d = S32(point.x - mTextOffset.x);
   const UTF16 maskUnit = mPasswordMask[0] ? UTF16(oneUTF8toUTF32(mPasswordMask)) : UTF16('*');
   S32 sum = 0;
   for (U32 i = 0; i < length; ++i)
   {
      const UTF16 unit = mPasswordText ? maskUnit : mEditText.getChar(i);
      sum += S32(mFont->getGlyph(unit).xAdvance);
      // The first character whose right edge lies past the point wins. With advances of 8 and a
      // distance of 19 the sums run 8, 16, 24, giving index 2. Points beyond the last glyph give
      // the text length.
      if (sum > d)
         return S32(i);
   }
   return S32(length);
}

void GuiTextEditCtrl::onMouseDown(const GuiEvent& event)
{
   mDragHit = false;
   if (event.mouseClickCount > 1)
      selectAllText();
   else
      clearSelection();
   S32 index = textIndexAtPoint(event.mousePoint);
   // A press outside the edges goes to the start or the end of the text.
   index = index == -1 ? 0 : index == -2 ? S32(mEditText.length()) : index;
   mCursorPos = U32(index);
   // The fixed end of a later drag selection. After a double click the whole text stays selected
   // until a drag rebuilds the block from this point.
   mMouseDragStart = index;
   mouseLock();
   mDragHit = true;
   setFirstResponder();
}

void GuiTextEditCtrl::onMouseDragged(const GuiEvent& event)
{
   const S32 index = textIndexAtPoint(event.mousePoint);
   // Outside the control only the scroll direction is recorded; preRender then moves the cursor
   // while the button is held.
   if (index < 0)
      mScrollDir = index == -1 ? -1 : 1;
   else
   {
      mCursorPos = U32(index);
      mScrollDir = 0;
   }
   // Past either edge the selection runs to the cursor, which scrolls on.
   const S32 end = S32(mCursorPos);
   // The anchor may be on either side of the cursor, so the two are ordered: anchor 5 with cursor
   // 2 and anchor 2 with cursor 5 both select 2 to 5.
   mBlockStart = std::max(0, std::min(mMouseDragStart, end));
   mBlockEnd = std::max(mMouseDragStart, end);
   if (mBlockEnd <= mBlockStart)
      clearSelection();
}

void GuiTextEditCtrl::onMouseUp(const GuiEvent& event)
{
   mDragHit = false;
   // Stops the scrolling in preRender, which would otherwise go on after the release.
   mScrollDir = 0;
   mouseUnlock();
}

// ---- per frame --------------------------------------------------------------------------------

void GuiTextEditCtrl::preRender()
{
   if (!isFirstResponder())
      return;
   ++mNumFramesElapsed;
   const U32 now = Platform::getVirtualMilliseconds();
   // Both limits must be passed, so at a low frame rate each cursor phase still lasts more than
   // MinBlinkFrames frames.
   if (now - mTimeLastCursorFlipped > BlinkMs && mNumFramesElapsed > MinBlinkFrames)
   {
      mCursorOn = !mCursorOn;
      mTimeLastCursorFlipped = now;
      mNumFramesElapsed = 0;
      setUpdate();
   }
   // Moves one character per frame, so the scrolling speed follows the frame rate, and stops at
   // either end of the text.
   if (mDragHit && mScrollDir != 0)
   {
      if (mScrollDir < 0 && mCursorPos > 0)
         --mCursorPos;
      else if (mScrollDir > 0 && mCursorPos < mEditText.length())
         ++mCursorPos;
   }
}

void GuiTextEditCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   const RectF rect{offset, mExtent};
   if (mProfile && mProfile->mOpaque)
      GSurface::fillRect(rect, mProfile->mFillColor);
   if (mProfile && mProfile->mBorder)
      drawProfileBorder(rect, mProfile);
   drawText(rect, isFirstResponder());
}

void GuiTextEditCtrl::buildDisplayText()
{
   mDisplay.clear();
   const U32 length = mEditText.length();
   if (!mPasswordText)
   {
      mDisplay.insert(mDisplay.end(), mEditText.getPtr(), mEditText.getPtr() + length);
      return;
   }
   // The mask's units, once per character ("*" for an empty mask).
   UTF16 mask[64];
   // Each character is replaced by the whole mask: 4 characters with the mask "ab" are shown as
   // "abababab". The limit of 63 units leaves one of the 64 free.
   const U32 maskUnits = convertUTF8toUTF16(mPasswordMask[0] ? mPasswordMask : "*", mask, 63);
   for (U32 i = 0; i < length; ++i)
      mDisplay.insert(mDisplay.end(), mask, mask + maskUnits);
}

// Sets the screen x at which the text starts. Text that fits is justified afresh on each draw;
// longer text keeps its scroll position unless a reset was requested. For a left edge of 100, a
// width of 200, a margin of 3 and text 50 wide, right alignment gives 247 and centring gives 175.
void GuiTextEditCtrl::placeTextOffset(const RectF& rect, F32 xOff, F32 textWidth)
{
   const F32 L = rect.point.x, W = rect.extent.x;
   const bool fits = textWidth < W - xOff;
   F32 justified = L + xOff;
   if (fits && mProfile->mAlignment == JustifyRight)
      justified = L + W - textWidth - xOff;
   else if (fits && mProfile->mAlignment == JustifyCenter)
      justified = L + (W - textWidth) * 0.5f;
   if (mTextOffsetReset)
   {
      mTextOffset.x = justified;
      mTextOffsetReset = false;
   }
   if (fits)
      mTextOffset.x = justified;
   else if (mProfile->mAlignment != JustifyLeft && textWidth + mTextOffset.x < L + W - xOff)
      mTextOffset.x = L + W - xOff - textWidth;
}

// Scrolls the text so the cursor comes into view, by at most one step per call, and returns the
// cursor's distance from the start of the text. It adjusts the offset chosen by placeTextOffset
// and so must run after it.
F32 GuiTextEditCtrl::followCursor(const RectF& rect, F32 xOff, F32 textWidth)
{
   const F32 L = rect.point.x, W = rect.extent.x;
   // The cursor's place counts the display text before it (mask units for a password).
   const U32 maskUnits = mEditText.length() ? U32(mDisplay.size()) / mEditText.length() : 1;
   const F32 C = F32(mFont->getStringWidth16(mDisplay.data(), mCursorPos * maskUnits));
   // Room is kept for the glyph at the cursor, or for the margin when the cursor is at the end.
   const F32 G = mCursorPos < mEditText.length() ? std::trunc(mFont->getGlyph(mEditText.getChar(mCursorPos)).width)
                                                 : xOff;
   const F32 Q = std::trunc(W * 0.25f);
   if (G + C + mTextOffset.x < L + W - xOff)
   {
      if (C + mTextOffset.x < L + xOff)
         mTextOffset.x = C >= Q ? mTextOffset.x + Q : L + xOff;
   }
   else
      mTextOffset.x = textWidth < C + Q ? L + W - xOff - textWidth : mTextOffset.x - Q;
   return C;
}

void GuiTextEditCtrl::drawText(const RectF& rect, bool focused)
{
   if (!mProfile || !mFont)
      return;
   GFont* font = mFont.get();
   // The text may have become shorter since the cursor was set, and followCursor measures up to
   // this index.
   mCursorPos = std::min(mCursorPos, mEditText.length());
   buildDisplayText();
   // Converts character indices into indices of mDisplay: 3 characters shown as 6 mask units give
   // 2. Plain text gives 1.
   const U32 maskUnits = mEditText.length() ? U32(mDisplay.size()) / mEditText.length() : 1;

   const F32 xOff = mProfile->mTextOffset.x != 0 ? mProfile->mTextOffset.x : 3;
   const F32 yOff = mProfile->mTextOffset.y;
   const F32 H = rect.extent.y, fontHeight = font->getHeight();
   // Centres the line between the vertical margins: top 10, height 30, margin 2 and a font 14 high
   // give 10 + 2 + 12 / 2 = 18.
   const F32 lineY = rect.point.y + yOff + (H - 2 * yOff - fontHeight) * 0.5f;
   const F32 T = F32(font->getStringWidth16(mDisplay.data(), U32(mDisplay.size())));
   placeTextOffset(rect, xOff, T);
   mTextOffset.y = lineY;

   F32 cursorX = 0;
   if (focused)
      cursorX = followCursor(rect, xOff, T) + mTextOffset.x;
   else
      clearSelection();
   // A block left over from a longer text is dropped, because its ends are used below as positions
   // in mDisplay.
   if (mBlockStart > S32(mEditText.length()) || mBlockEnd > S32(mEditText.length()) || mBlockEnd < mBlockStart)
      clearSelection();

   const ColorI& plain = mProfile->mFontColors[mActive ? guiWidget::FontColor : guiWidget::FontColorNA];
   const ColorI& selected = mProfile->mFontColors[guiWidget::FontColorHL];
   // Splits the text into the parts before, inside and after the selection. For "hello" with 1 to
   // 3 selected the bounds are 0, 1, 3, 5. An empty part is skipped, so equal block ends draw no
   // highlight.
   const U32 runs[4] = {0, U32(mBlockStart) * maskUnits, U32(mBlockEnd) * maskUnits, U32(mDisplay.size())};
   F32 x = mTextOffset.x;
   for (U32 run = 0; run < 3; ++run)
   {
      const U32 from = runs[run], to = runs[run + 1];
      if (to <= from)
         continue;
      const bool isSelection = run == 1;
      const UTF16* units = mDisplay.data() + from;
      if (isSelection)
      {
         // The highlight is filled before the run's text, which would otherwise be covered by it.
         const F32 width = F32(font->getStringWidth16(units, to - from));
         GSurface::fillRectCorners({x, rect.point.y}, {x + width, rect.point.y + H - 1}, mProfile->mFillColorHL);
      }
      // Each run gets a new state with its own base colour, so a colour change inside one run does
      // not carry into the next.
      guiColorText::ColorState state;
      state.reset(isSelection ? selected : plain);
      GSurface::setModulationColor(guiColorF(state.current));
      x += guiColorText::draw(font, {x, lineY}, units, to - from, state, mProfile->mFontColors);
   }

   if (focused && mCursorOn)
   {
      // When the font is at least as tall as the control, the cursor line spans the control's
      // height instead of the font's.
      const F32 top = H > fontHeight ? lineY : rect.point.y;
      const F32 bottom = H > fontHeight ? lineY + std::trunc(fontHeight) : rect.point.y + H;
      GSurface::drawLine({cursorX, top}, {cursorX, bottom}, mProfile->mCursorColor);
   }
}

// ---- console methods ----------------------------------------------------------------------------

ConsoleMethod(GuiTextEditCtrl, getText, const char*, 2, 2, "") { return object->getTextUTF8(); }
ConsoleMethod(GuiTextEditCtrl, getCursorPos, S32, 2, 2, "") { return S32(object->getCursorPos()); }
// Text that is not a number converts to 0 and so moves the cursor to the start.
ConsoleMethod(GuiTextEditCtrl, setCursorPos, void, 3, 3, "") { object->setCursorPos(dAtoi(argv[2])); }
ConsoleMethod(GuiTextEditCtrl, selectAllText, void, 2, 2, "") { object->selectAllText(); }
// Runs the "validate" command only; the onValidate callback belongs to losing focus.
ConsoleMethod(GuiTextEditCtrl, forceValidateText, void, 2, 2, "") { object->forceValidateText(); }
