// DbgFileView: loading, break marks, the current line, search, the variable
// under the pointer, the mouse and the row drawing, and its script methods.
#include "gui/editor/dbgFileView.h"

#include <algorithm>

#include "console/stringStack.h"
#include "core/resManager.h"
#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"

// Shows a script's text as a grid of one-column rows and turns the pointer's place into break
// clicks, watches and selections. setText fills the line list and a cache list of the same length;
// both are indexed from 0, while the script methods count lines from 1. The caches fill on demand:
// prefix widths let characterAt turn an x into a byte index, and name runs let findVariable reach
// a variable's start from that index. preRender renews the watched variable, which onMouseDown
// then uses for a second click on a row. Search, second click and drag share one highlight range,
// drawn on the selected row only.
IMPLEMENT_CONOBJECT(DbgFileView);

namespace
{
/// A character of a variable's name after its sigil.
bool isNameCharacter(char c) { return dIsalnum(U8(c)) || c == ':' || c == '_'; }
bool isSigil(char c) { return c == '$' || c == '%'; }

/// One line's text: tabs as three spaces, no carriage return or zero byte.
std::string cleanLine(const char* begin, const char* end)
{
   // Tabs are expanded in the stored text itself, so byte indices for widths, highlights and
   // watches all refer to what is drawn: a tab followed by x becomes four bytes with x at index 3.
   std::string line;
   line.reserve(size_t(end - begin));
   for (const char* c = begin; c < end; ++c)
   {
      if (*c == '\t')
         line += "   ";
      else if (*c != '\r' && *c != '\0')
         line += *c;
   }
   return line;
}

/// Case-blind: the first place at or after from where needle starts in text, npos when none.
size_t findIgnoringCase(const std::string& text, const std::string& needle, size_t from)
{
   if (needle.size() > text.size())
      return std::string::npos;
   // A from beyond the last possible place gives npos without a compare. With 5 bytes of text and
   // a needle of 3, only places 0 to 2 are tried.
   for (size_t at = from; at + needle.size() <= text.size(); ++at)
      if (dStrncasecmp(text.c_str() + at, needle.c_str(), needle.size()) == 0)
         return at;
   return std::string::npos;
}
} // namespace

DbgFileView::DbgFileView()
{
   mActive = true;
   mSize = {1, 0};
}

// ---- the file -----------------------------------------------------------------------------------

bool DbgFileView::open(const char* fileName)
{
   if (!fileName || !*fileName)
      return false;
   // Interned names can be compared by pointer. Returning here keeps the break marks, highlight
   // and scroll position, and does not reread a file that has changed on disk.
   if (StringTable::insert(fileName, false) == mFileName)
      return true;
   Stream* stream = ResourceAccess::openStream(fileName);
   const U32 size = stream ? stream->getStreamSize() : 0;
   std::string data(size, '\0');
   // The size test comes first: a missing stream has size 0, so it is never dereferenced here, and
   // an empty file counts as a failure.
   const bool read = size > 0 && stream->read(size, data.data());
   ResourceAccess::closeStream(stream);
   // The old text and marks stay in place on failure, because setText runs only after a complete
   // read.
   if (!read)
   {
      Con::errorf("DbgFileView: unable to open file %s.", fileName);
      return false;
   }
   setText(fileName, data.data(), size);
   return true;
}

void DbgFileView::setText(const char* fileName, const char* text, U32 size)
{
   mFileName = StringTable::insert(fileName ? fileName : "", false);
   mLines.clear();
   mCaches.clear();
   setSize({1, 0});
   const char* end = text + size;
   for (const char* start = text; start < end;)
   {
      // Without a further line feed, find gives end and the loop stops after this line. "a\nb\n"
      // makes two lines, not an empty third, while "a\n\nb" makes three.
      const char* feed = std::find(start, end, '\n');
      // Text after the last line feed is a line when there is some.
      if (feed < end || start < end)
         mLines.push_back(FileLine{false, false, cleanLine(start, feed)});
      start = feed + 1;
   }
   // Rows index both lists without a check in measured and scanned, so the sizes must match. The
   // current line and its file are left alone, so the "=>" mark reappears when that file is shown
   // again.
   mCaches.resize(mLines.size());
   clearHighlight();
   mFoundLine = -1;
   resizeCells();
}

void DbgFileView::resizeCells()
{
   // Runs after the lines change and again on waking, when the font may have become available. A
   // widest line of 200 and a font height of 12 give cells of 244 by 14; without a font they are
   // 44 by 2.
   F32 widest = 0;
   if (mFont)
      for (const FileLine& line : mLines)
         widest = std::max(widest, F32(mFont->getStringWidth(line.text.c_str())));
   mCellSize = {std::max(widest + TextLeft, 1.0f), mFont ? mFont->getHeight() + 2 : 2};
   setSize({1, F32(mLines.size())});
}

bool DbgFileView::onWake()
{
   if (!Parent::onWake())
      return false;
   clearWatch();
   mSelecting = false;
   resizeCells();
   return true;
}

// ---- break marks and the current line -----------------------------------------------------------

void DbgFileView::clearBreakPositions()
{
   for (FileLine& line : mLines)
      line.breakPosition = line.breakSet = false;
}

void DbgFileView::setBreakPosition(S32 line)
{
   if (isLine(line))
      mLines[U32(line - 1)].breakPosition = true;
}

void DbgFileView::setBreak(S32 line)
{
   if (isLine(line))
      mLines[U32(line - 1)].breakSet = true;
}

void DbgFileView::removeBreak(S32 line)
{
   // The break position stays, so the row falls back to "-" and a click can ask for the break
   // again.
   if (isLine(line))
      mLines[U32(line - 1)].breakSet = false;
}

void DbgFileView::scrollToLine(S32 line)
{
   GuiControl* parent = getParent();
   if (!parent)
      return;
   const F32 h = mCellSize.y;
   const F32 lineTop = mPosition.y + F32(line - 1) * h;
   if (lineTop < 0 || lineTop >= parent->getHeight() - h)
   {
      // Four rows below the parent's top where the file allows.
      const F32 y = std::min(0.0f, std::max(parent->getHeight() - mExtent.y, 4 * h - F32(line - 1) * h));
      resize({mPosition.x, y}, mExtent);
   }
   setSelectedCell({0, line - 1});
}

void DbgFileView::setCurrentLine(S32 line, bool selected)
{
   if (selected)
   {
      // The line is tied to the file shown now, so opening another file hides the mark without
      // losing it. With selected false, this state is untouched and only the view moves.
      mCurrentLine = line;
      mCurrentFile = mFileName;
      clearHighlight();
      if (line < 0)
         return;
   }
   scrollToLine(line);
}

std::string DbgFileView::getCurrentLine() const
{
   // Before any current line is set, the file part is empty and the number is -1.
   return std::string(mCurrentFile ? mCurrentFile : "") + "\t" + std::to_string(mCurrentLine);
}

// ---- search -------------------------------------------------------------------------------------

bool DbgFileView::findString(const char* text)
{
   if (!text || !*text)
      return false;
   // Cut before the comparison below, so that a repeated long text still equals the kept one.
   const std::string needle(text, std::min<size_t>(dStrlen(text), FindTextLimit));
   size_t line = 0, from = 0;
   // The same text, case included, continues one byte past the last match's start, so matches may
   // overlap: "aa" in "aaa" is found at 0, then at 1.
   if (mFoundLine != -1 && needle == mFindText)
   {
      line = size_t(mFoundLine);
      from = size_t(std::max(mHighlightStart, 0)) + 1;
   }
   mFindText = needle;
   for (; line < mLines.size(); ++line, from = 0)
   {
      const size_t at = findIgnoringCase(mLines[line].text, needle, from);
      if (at == std::string::npos)
         continue;
      mFoundLine = S32(line);
      scrollToLine(S32(line) + 1);
      // The range is half open: a 3-byte match at 4 is kept as 4 to 7.
      mHighlightStart = S32(at);
      mHighlightEnd = S32(at + needle.size());
      return true;
   }
   // The search does not wrap by itself, but forgetting the found line makes the next call with
   // the same text start at the top.
   clearHighlight();
   mFoundLine = -1;
   setSelectedCell({-1, -1});
   return false;
}

// ---- characters and variables -------------------------------------------------------------------

const DbgFileView::LineCache& DbgFileView::measured(U32 row)
{
   LineCache& cache = mCaches[row];
   // Widths are measured again only for another font or a differing length. Entry i is the width
   // of the first i + 1 bytes; without a font all are 0.
   if (cache.measuredFont != mFont.get() || cache.widths.size() != mLines[row].text.size())
   {
      if (mFont)
         mFont->getPrefixWidths(mLines[row].text.c_str(), cache.widths);
      else
         cache.widths.assign(mLines[row].text.size(), 0);
      cache.measuredFont = mFont.get();
   }
   return cache;
}

const DbgFileView::LineCache& DbgFileView::scanned(U32 row)
{
   LineCache& cache = mCaches[row];
   if (!cache.scanned)
   {
      const std::string& text = mLines[row].text;
      cache.runStart.resize(text.size());
      // A name character takes over the start of the one before it; other characters start their
      // own run. "a=$foo;" gives 0, 1, 2, 3, 3, 3, 6.
      for (U32 i = 0; i < text.size(); ++i)
         cache.runStart[i] = i > 0 && isNameCharacter(text[i]) && isNameCharacter(text[i - 1]) ? cache.runStart[i - 1] : i;
      cache.scanned = true;
   }
   return cache;
}

F32 DbgFileView::prefixWidth(U32 row, U32 count)
{
   const std::vector<U32>& widths = measured(row).widths;
   // A count past the end gives the whole line's width, and an empty line gives 0.
   count = std::min<U32>(count, U32(widths.size()));
   return count == 0 ? 0 : F32(widths[count - 1]);
}

S32 DbgFileView::characterAt(U32 row, F32 localX)
{
   // The binary search relies on prefix widths that never decrease. With widths 6, 12 and 18, an x
   // of 12 gives character 2 and an x of 18 gives -1. Left of the text x is negative, which gives
   // character 0 unless the line is empty.
   const std::vector<U32>& widths = measured(row).widths;
   const F32 x = localX - TextLeft;
   // The first character whose prefix is wider than x.
   const auto at = std::upper_bound(widths.begin(), widths.end(), x, [](F32 value, U32 width) { return value < F32(width); });
   return at == widths.end() ? -1 : S32(at - widths.begin());
}

void DbgFileView::clearWatch()
{
   // A change already noted is kept, and clearing an empty name is not a change.
   mWatchChanged = mWatchChanged || !mWatchName.empty();
   mWatchName.clear();
   mWatchStart = mWatchEnd = 0;
}

bool DbgFileView::findVariable(U32 row, S32 index)
{
   const std::string& text = mLines[row].text;
   if (index < 0 || U32(index) >= text.size())
   {
      clearWatch();
      return false;
   }
   // Left over the name's characters to the sigil before them.
   const S32 runStart = S32(scanned(row).runStart[U32(index)]);
   // On a name character the sigil must stand just before the run; otherwise the character itself
   // must be one. In "a=$foo;", index 5 has run start 3 and so sigil 2, index 2 is its own sigil,
   // and index 0 leads to -1, no variable.
   const S32 sigil = isNameCharacter(text[U32(index)]) ? runStart - 1 : index;
   if (sigil < 0 || !isSigil(text[U32(sigil)]))
   {
      clearWatch();
      return false;
   }
   U32 end = U32(sigil) + 1;
   // The limit counts the sigil, so a name holds at most 511 bytes with it.
   while (end < text.size() && isNameCharacter(text[end]) && end - U32(sigil) < WatchNameLimit)
      ++end;
   const size_t length = end - U32(sigil);
   // An unchanged name is kept as it is: hovering costs no copy.
   if (mWatchName.compare(0, std::string::npos, text, size_t(sigil), length) != 0)
   {
      mWatchName.assign(text, size_t(sigil), length);
      mWatchChanged = true;
   }
   // Set even when the name is unchanged, since the same variable may stand at another place in
   // the text.
   mWatchStart = sigil;
   mWatchEnd = S32(end);
   return true;
}

void DbgFileView::preRender()
{
   setUpdate();
   GuiCanvas* canvas = getRoot();
   bool found = false;
   mWatchChanged = false;
   if (canvas)
   {
      const Point2F local = globalToLocalCoord(canvas->getCursorPos());
      const Point2I cell = localCell(local);
      // The row is checked here because findVariable and characterAt index the lines and caches
      // unchecked.
      if (isOnGrid(cell) && cell.y < S32(mLines.size()))
         found = findVariable(U32(cell.y), characterAt(U32(cell.y), local.x));
   }
   if (!found)
      clearWatch();
   // The empty name is sent on every frame without a variable or a current line, a found name only
   // on a frame where it changed.
   if (!found || mCurrentLine == -1)
      Con::executef(2, "DbgSetCursorWatch", "");
   else if (mWatchChanged)
      Con::executef(2, "DbgSetCursorWatch", mWatchName.c_str());
}

// ---- the mouse ----------------------------------------------------------------------------------

Point2I DbgFileView::localCell(const Point2F& local) const
{
   // Negative values are handled apart because the cast truncates toward zero: -0.5 would
   // otherwise become cell 0. The size test avoids dividing by zero.
   const S32 column = local.x < 0 || mCellSize.x <= 0 ? -1 : S32(local.x / mCellSize.x);
   const S32 row = local.y < 0 || mCellSize.y <= 0 ? -1 : S32(local.y / mCellSize.y);
   return {column, row};
}

void DbgFileView::onMouseDown(const GuiEvent& event)
{
   if (!mActive)
   {
      Parent::onMouseDown(event);
      return;
   }
   const Point2F local = globalToLocalCoord(event.mousePoint);
   const Point2I cell = localCell(local);
   if (!isOnGrid(cell) || cell.y >= S32(mLines.size()))
   {
      Parent::onMouseDown(event);
      return;
   }
   const U32 row = U32(cell.y);
   if (local.x >= 0 && local.x <= BreakColumnRight)
   {
      const FileLine& line = mLines[row];
      if (!line.breakPosition)
         return;
      char number[16];
      // Scripts get the 1-based number, so row 4 sends "5". The mark itself is not changed here;
      // that takes a call to setBreak or removeBreak.
      dSprintf(number, sizeof(number), "%d", cell.y + 1);
      Con::executef(this, 2, line.breakSet ? "onRemoveBreakPoint" : "onSetBreakPoint", number);
      return;
   }
   // Read before the parent handles the click, which may move the selection.
   const S32 previousRow = mSelectedCell.y;
   Parent::onMouseDown(event);
   clearHighlight();
   // A second click on the selected row over a variable counts as the double click, however much
   // time has passed.
   if (previousRow == cell.y && !mWatchName.empty())
   {
      // The copy keeps the argument valid should the script cause mWatchName to change during the
      // call.
      const std::string watch = mWatchName;
      mHighlightStart = mWatchStart;
      mHighlightEnd = mWatchEnd;
      Con::executef(this, 2, "onSetWatch", watch.c_str());
      return;
   }
   const S32 index = characterAt(row, local.x);
   if (index < 0)
      return;
   mouseLock();
   setFirstResponder();
   mSelecting = true;
   mAnchor = index;
}

void DbgFileView::onMouseDragged(const GuiEvent& event)
{
   // The drag stays on the selected row whatever row the pointer is over; only its x counts. From
   // anchor 5, character 2 gives 2 to 6, character 8 gives 5 to 9, and beyond the text the range
   // runs to the line's end. The anchor's character is included each way.
   if (!mSelecting || mSelectedCell.y < 0 || mSelectedCell.y >= S32(mLines.size()))
      return;
   const U32 row = U32(mSelectedCell.y);
   const S32 index = characterAt(row, globalToLocalCoord(event.mousePoint).x);
   if (index < 0)
   {
      mHighlightStart = mAnchor;
      mHighlightEnd = S32(mLines[row].text.size());
   }
   else if (index < mAnchor)
   {
      mHighlightStart = index;
      mHighlightEnd = mAnchor + 1;
   }
   else
   {
      mHighlightStart = mAnchor;
      mHighlightEnd = index + 1;
   }
   setUpdate();
}

void DbgFileView::onMouseUp(const GuiEvent& event)
{
   mouseUnlock();
   mSelecting = false;
}

// ---- drawing ------------------------------------------------------------------------------------

void DbgFileView::onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver)
{
   if (!mProfile || !mFont || cell.y < 0 || cell.y >= S32(mLines.size()))
      return;
   const U32 row = U32(cell.y);
   const FileLine& line = mLines[row];
   const ColorI& normal = mProfile->fontColor();
   const ColorI& highlight = mProfile->mFontColors[1];
   auto text = [&](Point2F at, const char* characters, const ColorI& color) {
      GSurface::setModulationColor(guiColorF(color));
      GSurface::drawText(mFont.get(), at, characters);
   };
   F32 x = offset.x + 4;
   if (line.breakSet)
      text({x, offset.y}, "#", highlight);
   else if (line.breakPosition)
      text({x, offset.y}, "-", normal);
   x += 8;
   // Both names are interned, so comparing pointers is enough.
   if (mCurrentFile == mFileName && cell.y == mCurrentLine - 1)
      text({x, offset.y}, "=>", highlight);
   // 4 + 8 + 32 makes 44, which must equal TextLeft, or characterAt would find a different
   // character from the one drawn under the pointer.
   const F32 textX = x + 32;
   if (selected)
   {
      const U32 length = U32(line.text.size());
      if (mHighlightStart < 0)
         GSurface::fillRect({{textX - 2, offset.y - 3}, {mCellSize.x + 4, mCellSize.y + 6}}, mProfile->mFillColorHL);
      else if (mHighlightEnd > mHighlightStart && U32(mHighlightEnd) <= length + 1)
      {
         // With widths 6, 12 and 18, the range 1 to 3 runs from 6 to 18 and is filled 14 wide.
         const F32 from = prefixWidth(row, U32(mHighlightStart)), to = prefixWidth(row, U32(mHighlightEnd));
         GSurface::fillRect({{textX + from, offset.y - 3}, {to - from + 2, mCellSize.y + 6}}, mProfile->mFillColorHL);
      }
   }
   // Drawn after the fill, which would otherwise cover it.
   text({textX, offset.y}, line.text.c_str(), line.breakSet ? highlight : normal);
}

// ---- script methods -----------------------------------------------------------------------------

ConsoleMethod(DbgFileView, open, bool, 3, 3, "(file)") { return object->open(argv[2]); }

ConsoleMethod(DbgFileView, setCurrentLine, void, 4, 4, "(line, selected)")
{
   object->setCurrentLine(dAtoi(argv[2]), dAtob(argv[3]));
}

ConsoleMethod(DbgFileView, getCurrentLine, const char*, 2, 2, "() \"<file>\\t<line>\"")
{
   const std::string line = object->getCurrentLine();
   // The line is a local string, so its text must be copied out before returning; the extra byte
   // holds the terminator.
   char* buffer = Con::getReturnBuffer(U32(line.size() + 1));
   dStrcpy(buffer, line.c_str());
   return buffer;
}

ConsoleMethod(DbgFileView, clearBreakPositions, void, 2, 2, "()") { object->clearBreakPositions(); }
ConsoleMethod(DbgFileView, setBreakPosition, void, 3, 3, "(line)") { object->setBreakPosition(dAtoi(argv[2])); }
ConsoleMethod(DbgFileView, setBreak, void, 3, 3, "(line)") { object->setBreak(dAtoi(argv[2])); }
ConsoleMethod(DbgFileView, removeBreak, void, 3, 3, "(line)") { object->removeBreak(dAtoi(argv[2])); }
ConsoleMethod(DbgFileView, findString, bool, 3, 3, "(text)") { return object->findString(argv[2]); }
