/*
 * Keeps an ordered list of owned row texts with script ids and draws them as the cells of a
 * one-column grid. Adding or replacing a row measures it, losing a row may mark the widest width
 * stale, and setSize then turns the row count into a cell size and a control size. The selection
 * is a row position, not a row, and the keys, the script calls and the drawing share it. Widths
 * need a font, so onWake measures again before it sizes. The console methods at the end turn
 * script strings into these calls.
 */
#include "gui/controls/guiTextListCtrl.h"

#include <algorithm>
#include <cmath>

#include "dgl/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiListText.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"

IMPLEMENT_CONOBJECT(GuiTextListCtrl);

namespace
{
/// -1, 0 or 1 for the keys of two rows.
typedef S32 (*KeyCompare)(ListText::Span a, ListText::Span b);

S32 compareAsText(ListText::Span a, ListText::Span b) { return ListText::compareIgnoringCase(a, b); }

// Ranks "9" before "10", where compareAsText puts "10" first because it compares characters.
S32 compareAsNumbers(ListText::Span a, ListText::Span b)
{
   F32 x = dAtof(a.text), y = dAtof(b.text);
   // A NaN would break the sort's ordering: it counts as 0, like a key that is no number.
   if (std::isnan(x))
      x = 0;
   if (std::isnan(y))
      y = 0;
   return x < y ? -1 : x > y ? 1 : 0;
}

void sortRows(DynamicArray<GuiTextListCtrl::Row>& rows, S32 column, bool increasing, KeyCompare compare)
{
   if (rows.size() < 2)
      return;
   // Whole Row records move, each taking its text pointer, id and width along, so nothing is
   // copied or measured again. std::sort is not stable: rows with equal keys may end up in a
   // different order.
   std::sort(rows.begin(), rows.end(), [&](const GuiTextListCtrl::Row& a, const GuiTextListCtrl::Row& b) {
      const S32 order = compare(ListText::field(a.text, column), ListText::field(b.text, column));
      // Falling order tests for order > 0 rather than negating the rising test. Equal keys must
      // answer false both ways, or std::sort loses the strict ordering it requires.
      return increasing ? order < 0 : order > 0;
   });
}
} // namespace

GuiTextListCtrl::GuiTextListCtrl()
{
   mActive = true;
   // Counted in cells as setSize takes it: one column and no rows yet.
   mSize = {1, 0};
   // One column at offset 0, so that rows measure and draw before a script sets "columns".
   mColumnOffsets.push_back(0);
}

GuiTextListCtrl::~GuiTextListCtrl()
{
   // Frees the texts still held. After onRemove the list is already empty, so no text is freed
   // twice.
   for (Row& row : mList)
      dFree(row.text);
}

void GuiTextListCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("enumerate", TypeBool, Offset(mEnumerate, GuiTextListCtrl));
   addField("resizeCell", TypeBool, Offset(mResizeCell, GuiTextListCtrl));
   addField("columns", TypeS32Vector, Offset(mColumnOffsets, GuiTextListCtrl));
   addField("fitParentWidth", TypeBool, Offset(mFitParentWidth, GuiTextListCtrl));
   addField("clipColumnText", TypeBool, Offset(mClipColumnText, GuiTextListCtrl));
}

// ---- widths -----------------------------------------------------------------------------------

F32 GuiTextListCtrl::getRowWidth(const Row& row)
{
   // Stays 1 when there is no font or no shown column, so a row's width is never 0.
   F32 widest = 1;
   if (!mFont)
      return widest;
   ListText::Span column{row.text, 0};
   for (U32 i = 0; i < mColumnOffsets.size(); ++i)
   {
      // Hidden columns are stepped over too; otherwise the fields after them would land in the
      // wrong columns.
      column = ListText::nextColumn(column, i == 0);
      if (mColumnOffsets[i] >= 0)
         widest = std::max(widest, F32(mColumnOffsets[i]) + F32(ListText::width(mFont.get(), column)));
      // A field ends at a tab or at the terminator. At the terminator the row has no more fields,
      // even if more column offsets are set.
      if (!column.text[column.length])
         break;
   }
   return widest;
}

void GuiTextListCtrl::measureRow(Row& row)
{
   // Can only raise the widest width. A row that shrinks needs forgetRowWidth first, while its old
   // width is still stored.
   row.width = getRowWidth(row);
   mWidestRow = std::max(mWidestRow, row.width);
}

void GuiTextListCtrl::measureAllRows()
{
   mWidestRow = 1;
   mWidestStale = false;
   for (Row& row : mList)
      measureRow(row);
}

void GuiTextListCtrl::forgetRowWidth(const Row& row)
{
   // With widths 80, 120 and 95, losing the 120 row marks the maximum stale and setSize later
   // finds 95. Losing the 80 row leaves 120 valid and saves the search.
   if (row.width >= mWidestRow)
      mWidestStale = true;
}

void GuiTextListCtrl::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   // New offsets shift the column ends, so each kept width is out of date and the control may need
   // another size.
   if (dStrcasecmp(slotName, "columns") == 0)
   {
      measureAllRows();
      resizeToRows();
   }
}

void GuiTextListCtrl::setSize(Point2F size)
{
   mSize = size;
   if (mFont)
   {
      // The size argument counts cells: columns in x, rows in y. Without a font the previous cell
      // size stays in use.
      const F32 scale = Video::getResolutionScale();
      GuiScrollCtrl* scroll = dynamic_cast<GuiScrollCtrl*>(getParent());
      // Filling the scroll parent needs no row widths, so a stale maximum is left for a later call
      // that does.
      if (size.x == 1 && mFitParentWidth && scroll)
         mCellSize.x = scroll->getContentExtent().x;
      else
      {
         if (mWidestStale)
         {
            mWidestRow = 1;
            for (const Row& row : mList)
               mWidestRow = std::max(mWidestRow, row.width);
            mWidestStale = false;
         }
         // Room beside the text, of which renderColumns uses 4 * scale on the left. A widest row
         // of 120 at scale 1 gives cells 128 wide.
         mCellSize.x = mWidestRow + 8 * scale;
      }
      mCellSize.y = mFont->getHeight() + 2 * scale;
   }
   // From cells to pixels: cells of 128 by 16 with 10 rows and no header make a control of 128 by
   // 160.
   resize(mPosition, {mCellSize.x * size.x + mHeaderDim.x, mCellSize.y * size.y + mHeaderDim.y});
}

// ---- rows -------------------------------------------------------------------------------------

void GuiTextListCtrl::addEntry(S32 id, const char* text) { insertEntry(id, text, S32(mList.size())); }

void GuiTextListCtrl::insertEntry(S32 id, const char* text, S32 index)
{
   // Starts active, with width 1 until measureRow replaces it. The list owns the copied text from
   // the insert on.
   Row row{ListText::copy(text), id, true, 1};
   measureRow(row);
   // With 3 rows, index -5 becomes 0 and index 9 becomes 3, which appends.
   mList.insert(U32(std::clamp(index, 0, S32(mList.size()))), row);
   resizeToRows();
}

void GuiTextListCtrl::removeEntry(S32 index)
{
   if (!isRowIndex(index))
      return;
   // Must come before the erase, since it reads the width of the row that goes.
   forgetRowWidth(mList[U32(index)]);
   dFree(mList[U32(index)].text);
   mList.erase(U32(index));
   resizeToRows();
   clearSelection();
}

void GuiTextListCtrl::removeEntryById(S32 id) { removeEntry(findEntryById(id)); }

void GuiTextListCtrl::clear()
{
   for (Row& row : mList)
      dFree(row.text);
   mList.clear();
   mWidestRow = 1;
   mWidestStale = false;
   resizeToRows();
   // Both cells could otherwise still name rows that no longer exist.
   mMouseOverCell = {-1, -1};
   clearSelection();
}

void GuiTextListCtrl::setEntry(S32 id, const char* text)
{
   const S32 index = findEntryById(id);
   if (index < 0)
   {
      addEntry(id, text);
      setUpdate();
      return;
   }
   Row& row = mList[U32(index)];
   // Compares the old width, so it must run before measureRow overwrites it. If the widest row
   // gets a shorter text, only the stale mark lets the list shrink.
   forgetRowWidth(row);
   dFree(row.text);
   row.text = ListText::copy(text);
   measureRow(row);
   resizeToRows();
   setUpdate();
}

void GuiTextListCtrl::setRowActive(S32 id, bool active)
{
   const S32 index = findEntryById(id);
   if (index < 0 || mList[U32(index)].active == active)
      return;
   mList[U32(index)].active = active;
   // Compares positions: only the first row with the id is changed, so only that row can lose the
   // selection.
   if (!active && index == mSelectedCell.y)
      clearSelection();
   setUpdate();
}

S32 GuiTextListCtrl::findEntryById(S32 id) const
{
   for (U32 i = 0; i < mList.size(); ++i)
      if (mList[i].id == id)
         return S32(i);
   return -1;
}

S32 GuiTextListCtrl::findEntryByText(const char* text) const
{
   for (U32 i = 0; i < mList.size(); ++i)
      if (dStrcasecmp(mList[i].text, text) == 0)
         return S32(i);
   return -1;
}

S32 GuiTextListCtrl::getSelectedId() const
{
   return isRowIndex(mSelectedCell.y) ? mList[U32(mSelectedCell.y)].id : -1;
}

bool GuiTextListCtrl::isEntryActive(S32 id) const
{
   const S32 index = findEntryById(id);
   return index >= 0 && mList[U32(index)].active;
}

void GuiTextListCtrl::sort(S32 column, bool increasing) { sortRows(mList, column, increasing, &compareAsText); }

void GuiTextListCtrl::sortNumerical(S32 column, bool increasing)
{
   sortRows(mList, column, increasing, &compareAsNumbers);
}

// ---- control operations -----------------------------------------------------------------------

void GuiTextListCtrl::onRemove()
{
   // Runs before the parent's removal, while the control can still be resized.
   clear();
   Parent::onRemove();
}

bool GuiTextListCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Rows added while no font was held carry width 1, and the font may differ from the last wake.
   // Measuring must precede setSize, which reads the maximum.
   measureAllRows();
   setSize(mSize);
   return true;
}

const char* GuiTextListCtrl::getScriptValue()
{
   return isRowIndex(mSelectedCell.y) ? mList[U32(mSelectedCell.y)].text : nullptr;
}

// A null value looks for a row with empty text. Without a match the index is -1, which clears the
// selection.
void GuiTextListCtrl::setScriptValue(const char* value) { setSelectedRow(findEntryByText(value ? value : "")); }

void GuiTextListCtrl::onCellSelected(Point2I cell)
{
   if (!isRowIndex(cell.y))
      return;
   const Row& row = mList[U32(cell.y)];
   // The longest id, "-2147483648", takes 11 characters and the terminator.
   char id[16];
   dSprintf(id, sizeof(id), "%d", row.id);
   Con::executef(this, 3, "onSelect", id, row.text);
   runCommand(mConsoleCommand);
}

bool GuiTextListCtrl::onKeyDown(const GuiEvent& event)
{
   // The key counts as handled although nothing happens.
   if (!isResponsive())
      return true;
   const S32 rows = S32(mList.size());
   const F32 rowHeight = mCellSize.y;
   F32 scroll = 0;
   switch (event.keyCode)
   {
   case KEY_RETURN: runCommand(mAltConsoleCommand); break;
   case KEY_LEFT:
   case KEY_UP:
      // Moves the index directly, so arrow keys, Home and End do not go through onCellSelected and
      // send no "onSelect".
      if (mSelectedCell.y > 0)
      {
         mSelectedCell.y--;
         scroll = -rowHeight;
      }
      break;
   case KEY_RIGHT:
   case KEY_DOWN:
      // Without a selection y is -1, so the first press selects row 0. In an empty list -1 < -1
      // fails and nothing moves.
      if (mSelectedCell.y < rows - 1)
      {
         mSelectedCell.y++;
         scroll = rowHeight;
      }
      break;
   case KEY_HOME:
      if (rows > 0)
      {
         mSelectedCell.y = 0;
         // One pixel more than the height of all rows, enough to reach the top from any row: 10
         // rows of 16 give -161.
         scroll = -(F32(rows) * rowHeight + 1);
      }
      break;
   case KEY_END:
      if (rows > 0)
      {
         mSelectedCell.y = rows - 1;
         scroll = F32(rows) * rowHeight + 1;
      }
      break;
   case KEY_DELETE:
      // Only tells the script which id was meant; the row stays unless the script removes it.
      if (isRowIndex(mSelectedCell.y))
      {
         char id[16];
         dSprintf(id, sizeof(id), "%d", mList[U32(mSelectedCell.y)].id);
         Con::executef(this, 2, "onDeleteKey", id);
      }
      break;
   default: return Parent::onKeyDown(event);
   }
   // Scrolls by the same distance as the selection moved; keys that moved nothing pass 0.
   if (GuiScrollCtrl* parent = dynamic_cast<GuiScrollCtrl*>(getParent()))
      parent->scrollDelta(0, S32(scroll));
   return true;
}

// ---- drawing ----------------------------------------------------------------------------------

void GuiTextListCtrl::renderColumns(Point2F offset, const char* text)
{
   const F32 scale = Video::getResolutionScale();
   ListText::Span column{text, 0};
   for (U32 i = 0; i < mColumnOffsets.size(); ++i)
   {
      column = ListText::nextColumn(column, i == 0);
      const S32 columnOffset = mColumnOffsets[i];
      if (columnOffset >= 0)
      {
         const Point2F at{offset.x + 4 * scale + F32(columnOffset), offset.y};
         const RectI savedClip = GSurface::getClipRect();
         bool clipped = false;
         if (mClipColumnText && i + 1 < mColumnOffsets.size())
         {
            // Ends where the next column's offset begins. Offsets 0 and 100 at scale 1 put the
            // text at 4 with 96 of room, up to 100. The last column has no neighbour and is not
            // cut.
            const RectF room{at, {F32(mColumnOffsets[i + 1] - columnOffset) - 4 * scale, mCellSize.y}};
            // Cut against the clip already in force, so a column cannot draw outside the area
            // given to the control.
            const RectF clip = guiIntersect(room, RectF{Point2F{F32(savedClip.point.x), F32(savedClip.point.y)},
                                                        Point2F{F32(savedClip.extent.x), F32(savedClip.extent.y)}});
            clipped = guiHasArea(clip);
            if (clipped)
               GSurface::setClipRect(guiClipRect(clip));
         }
         GSurface::drawTextN(mFont.get(), at, column.text, ListText::characters(column));
         if (clipped)
            GSurface::setClipRect(savedClip);
      }
      if (!column.text[column.length])
         break;
   }
}

void GuiTextListCtrl::onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver)
{
   if (!mProfile || !mFont || !isRowIndex(cell.y))
      return;
   const Row& row = mList[U32(cell.y)];
   ColorI color = mProfile->mFontColors[0];
   // Tested first, so an inactive row shows neither the highlight nor the mouse-over colour.
   if (!row.active)
      color = mProfile->mFontColors[2];
   else if (selected || (mProfile->mMouseOverSelected && mouseOver))
   {
      // Reaches one pixel above and below the cell: at y 32 with height 16 it covers 31 to 49.
      drawFilledBorder({{offset.x, offset.y - 1}, {mCellSize.x, mCellSize.y + 2}}, mProfile->mBorderColorHL,
                       mProfile->mFillColorHL);
      color = mProfile->mFontColors[1];
   }
   else if (mouseOver)
      color = mProfile->mFontColors[1];
   // Set before renderColumns, which draws in whatever colour is current.
   GSurface::setModulationColor(guiColorF(color));
   renderColumns(offset, row.text);
}

// ---- console methods --------------------------------------------------------------------------

namespace
{
const char* rowText(GuiTextListCtrl* list, S32 index)
{
   return list->isRowIndex(index) ? list->getRow(U32(index)).text : "";
}
} // namespace

ConsoleMethod(GuiTextListCtrl, getSelectedId, S32, 2, 2, "() id of the selected row, -1 when none")
{
   return object->getSelectedId();
}

ConsoleMethod(GuiTextListCtrl, setSelectedById, void, 3, 3, "(id)")
{
   // An unknown id leaves the selection as it was, whereas setSelectedRow clears it for a bad
   // index.
   const S32 index = object->findEntryById(dAtoi(argv[2]));
   if (index >= 0)
      object->setSelectedRow(index);
}

ConsoleMethod(GuiTextListCtrl, setSelectedRow, void, 3, 3, "(index)") { object->setSelectedRow(dAtoi(argv[2])); }

ConsoleMethod(GuiTextListCtrl, getSelectedRow, S32, 2, 2, "() -1 when none") { return object->getSelectedRow(); }

ConsoleMethod(GuiTextListCtrl, clearSelection, void, 2, 2, "() without a callback") { object->clearSelection(); }

ConsoleMethod(GuiTextListCtrl, addRow, S32, 4, 5, "(id, text [, index]) the row count before the call")
{
   // Read before the insert, so for an appended row it is also the new row's index. With an index
   // given it still answers the old count.
   const S32 count = S32(object->getRowCount());
   if (argc > 4)
      object->insertEntry(dAtoi(argv[2]), argv[3], dAtoi(argv[4]));
   else
      object->addEntry(dAtoi(argv[2]), argv[3]);
   return count;
}

ConsoleMethod(GuiTextListCtrl, setRowById, void, 4, 4, "(id, text) appends when no row has the id")
{
   object->setEntry(dAtoi(argv[2]), argv[3]);
}

ConsoleMethod(GuiTextListCtrl, sort, void, 3, 4, "(column [, increasing])")
{
   // argv[2] is the first script argument, so argc is above 3 only when the order was passed.
   object->sort(dAtoi(argv[2]), argc > 3 ? dAtob(argv[3]) : true);
}

ConsoleMethod(GuiTextListCtrl, sortNumerical, void, 3, 4, "(column [, increasing])")
{
   object->sortNumerical(dAtoi(argv[2]), argc > 3 ? dAtob(argv[3]) : true);
}

ConsoleMethod(GuiTextListCtrl, clear, void, 2, 2, "()") { object->clear(); }

ConsoleMethod(GuiTextListCtrl, rowCount, S32, 2, 2, "()") { return S32(object->getRowCount()); }

ConsoleMethod(GuiTextListCtrl, getRowId, S32, 3, 3, "(index) -1 outside the rows")
{
   const S32 index = dAtoi(argv[2]);
   return object->isRowIndex(index) ? object->getRow(U32(index)).id : -1;
}

ConsoleMethod(GuiTextListCtrl, getRowTextById, const char*, 3, 3, "(id)")
{
   // An unknown id gives -1, which rowText answers with an empty string.
   return rowText(object, object->findEntryById(dAtoi(argv[2])));
}

ConsoleMethod(GuiTextListCtrl, getRowNumById, S32, 3, 3, "(id) -1 when none")
{
   return object->findEntryById(dAtoi(argv[2]));
}

ConsoleMethod(GuiTextListCtrl, getRowText, const char*, 3, 3, "(index)") { return rowText(object, dAtoi(argv[2])); }

// An unknown id becomes index -1, which removeEntry ignores.
ConsoleMethod(GuiTextListCtrl, removeRowById, void, 3, 3, "(id)") { object->removeEntryById(dAtoi(argv[2])); }

ConsoleMethod(GuiTextListCtrl, removeRow, void, 3, 3, "(index)") { object->removeEntry(dAtoi(argv[2])); }

ConsoleMethod(GuiTextListCtrl, scrollVisible, void, 3, 3, "(index)")
{
   object->scrollCellVisible({0, dAtoi(argv[2])});
}

ConsoleMethod(GuiTextListCtrl, findTextIndex, S32, 3, 3, "(text) whole text, ignoring case; -1 when none")
{
   return object->findEntryByText(argv[2]);
}

ConsoleMethod(GuiTextListCtrl, setRowActive, void, 4, 4, "(id, active)")
{
   object->setRowActive(dAtoi(argv[2]), dAtob(argv[3]));
}

ConsoleMethod(GuiTextListCtrl, isRowActive, bool, 3, 3, "(id) false when no row has it")
{
   return object->isEntryActive(dAtoi(argv[2]));
}
