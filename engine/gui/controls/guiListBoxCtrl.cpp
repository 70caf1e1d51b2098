/*
 * Keeps heap-allocated text rows, draws them at one common height and lets clicks or script calls
 * select them. A row carries its own selected mark while a second list holds the same pointers in
 * selection order, so both must change together. A click becomes a row number through the item
 * height, which the size update derives from the font and only while the control is awake. Adding
 * to and removing from the selection is reported to script, whereas clearing and deleting are
 * silent. The console methods at the end turn text arguments into these calls.
 */
#include "gui/controls/guiListBoxCtrl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "console/stringStack.h"
#include "dgl/gSurface.h"
#include "gui/containers/guiPanCtrl.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformInput.h"

IMPLEMENT_CONOBJECT(GuiListBoxCtrl);

namespace
{
// A carriage return is not in this set, so it stays part of the word it touches.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

/// "r g b" as exactly three words (0 to 1 each); alpha 1. False for another word count.
bool parseItemColor(const char* text, ColorF& color)
{
   // Three values are stored at most, but every word is counted: "1 0.5 0" is accepted, while "1
   // 0" and "1 0 0 1" are refused. The output colour is written in both cases, so a caller must
   // test the result before using it.
   F32 values[3] = {0, 0, 0};
   U32 words = 0;
   for (const char* c = text; *c;)
   {
      while (*c && isSeparator(*c))
         ++c;
      // Trailing separators end the loop here. Without this test "1 0 0 " would count an empty
      // fourth word and be refused.
      if (!*c)
         break;
      if (words < 3)
         values[words] = dAtof(c);
      ++words;
      while (*c && !isSeparator(*c))
         ++c;
   }
   color = ColorF{values[0], values[1], values[2], 1};
   return words == 3;
}

// Null becomes the empty string. Items hold the table's pointer and do not free it, so deleting an
// item releases only the Item itself.
StringTableEntry intern(const char* text) { return StringTable::insert(text ? text : "", true); }
} // namespace

GuiListBoxCtrl::GuiListBoxCtrl() { mActive = true; }

GuiListBoxCtrl::~GuiListBoxCtrl()
{
   // mSelectedItems holds the same pointers, so rows are freed through mItems alone; going through
   // both lists would delete a selected row twice.
   for (Item* item : mItems)
      delete item;
}

void GuiListBoxCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("AllowMultipleSelections", TypeBool, Offset(mMultipleSelections, GuiListBoxCtrl));
   addField("FitParentWidth", TypeBool, Offset(mFitParentWidth, GuiListBoxCtrl));
}

// ---- items ------------------------------------------------------------------------------------

S32 GuiListBoxCtrl::insertNewItem(S32 index, const char* text, const ColorF* color, void* itemData)
{
   // Both refusals come before the allocation, so a rejected call leaves the list unchanged.
   if (!text)
   {
      Con::warnf("GuiListBoxCtrl::insertItem - cannot add NULL string");
      return -1;
   }
   // Only -1 in all three channels together counts as no colour; a single channel of -1 passes.
   if (color && color->red == -1 && color->green == -1 && color->blue == -1)
   {
      Con::warnf("GuiListBoxCtrl::insertItem - cannot add NULL color");
      return -1;
   }
   Item* item = new Item;
   item->text = intern(text);
   // onRenderItem reads comment[0] without a null test, so a new row needs the empty string here,
   // not null.
   item->comment = StringTable::EmptyString;
   item->itemData = itemData;
   if (color)
   {
      item->color = *color;
      item->hasColor = true;
   }
   // With 3 items, index 7 goes in at 3 and index -2 at 0, yet the caller gets 7 or -2 back. Code
   // that needs the row's real place must limit the index itself.
   mItems.insert(U32(std::clamp(index, 0, S32(mItems.size()))), item);
   updateSize();
   return index;
}

S32 GuiListBoxCtrl::insertItem(S32 index, const char* text, void* itemData)
{
   return insertNewItem(index, text, nullptr, itemData);
}

S32 GuiListBoxCtrl::insertItem(S32 index, const char* text, const ColorF& color, void* itemData)
{
   return insertNewItem(index, text, &color, itemData);
}

void GuiListBoxCtrl::deleteItem(S32 index)
{
   if (!isItemIndex(index))
   {
      Con::warnf("GuiListBoxCtrl::deleteItem - index out of range!");
      return;
   }
   Item* item = mItems[U32(index)];
   if (!item)
   {
      Con::warnf("GuiListBoxCtrl::deleteItem - Bad Item Data!");
      return;
   }
   // The pointer has to leave mSelectedItems before the item is freed, because dropSelection
   // writes through the pointers it finds there.
   if (item->selected)
   {
      const S32 at = mSelectedItems.indexOf(item);
      if (at >= 0)
      {
         mSelectedItems[U32(at)] = mSelectedItems.last();
         mSelectedItems.pop_back();
      }
   }
   // A later click must not take a freed item for the previous one.
   if (mLastClickItem == item)
      mLastClickItem = nullptr;
   mItems.erase(U32(index));
   delete item;
}

void GuiListBoxCtrl::clearItems()
{
   // Going through deleteItem also keeps the selection and the last clicked item free of pointers
   // to deleted rows.
   while (!mItems.empty())
      deleteItem(0);
   mSelectedItems.clear();
}

const char* GuiListBoxCtrl::getItemText(S32 index)
{
   if (!isItemIndex(index))
   {
      Con::warnf("GuiListBoxCtrl::getItemText - index out of range!");
      return "";
   }
   return mItems[U32(index)]->text;
}

S32 GuiListBoxCtrl::findItemText(const char* text, bool caseSensitive) const
{
   if (!text || !text[0])
      return -1;
   for (U32 i = 0; i < mItems.size(); ++i)
      if ((caseSensitive ? dStrcmp(mItems[i]->text, text) : dStrcasecmp(mItems[i]->text, text)) == 0)
         return S32(i);
   return -1;
}

// ---- selection --------------------------------------------------------------------------------

void GuiListBoxCtrl::reportItem(const char* callback, S32 index)
{
   // The index must belong to an item, as mItems is read without a check. Sixteen bytes are enough
   // for the longest S32, 11 characters and a terminator. The 3 passed below counts the callback
   // name and its two arguments.
   char number[16];
   dSprintf(number, sizeof(number), "%d", index);
   Con::executef(this, 3, callback, number, mItems[U32(index)]->text);
}

void GuiListBoxCtrl::dropSelection()
{
   // Visits only the rows in the selection list, so a row marked without being in that list would
   // keep its mark.
   for (Item* item : mSelectedItems)
      item->selected = false;
   mSelectedItems.clear();
}

void GuiListBoxCtrl::clearSelection() { dropSelection(); }

// The item must be the one at index, since the mark goes to the item while the report to script
// uses the index. An item that is already selected returns early, so "onSelect" marks a real
// change. In single mode the old item leaves without "onUnSelect".
void GuiListBoxCtrl::addSelection(Item* item, S32 index)
{
   if (mMultipleSelections)
   {
      if (mSelectedItems.indexOf(item) >= 0)
         return;
   }
   else
   {
      if (!mSelectedItems.empty() && mSelectedItems[0] == item)
         return;
      dropSelection();
   }
   // Mark and list are both set before the callback, so a script that asks for the selection from
   // "onSelect" sees the new state.
   item->selected = true;
   mSelectedItems.insert(0, item);
   reportItem("onSelect", index);
}

void GuiListBoxCtrl::removeSelection(S32 index)
{
   if (!isItemIndex(index))
      return;
   Item* item = mItems[U32(index)];
   const S32 at = mSelectedItems.indexOf(item);
   if (at < 0)
      return;
   // Erasing keeps the remaining items in their selection order, and the mark is cleared before
   // "onUnSelect" runs.
   mSelectedItems.erase(U32(at));
   item->selected = false;
   reportItem("onUnSelect", index);
}

void GuiListBoxCtrl::setCurSel(S32 index)
{
   if (index == -1)
      clearSelection();
   else if (isItemIndex(index))
      addSelection(mItems[U32(index)], index);
   else
      Con::warnf("GuiListBoxCtrl::setCurSel - index out of range!");
}

void GuiListBoxCtrl::setCurSelRange(S32 start, S32 stop)
{
   const S32 last = S32(mItems.size()) - 1;
   if (last < 0)
      return;
   // With 5 items, the range 3 to 9 becomes 3 to 4, and 4 to 1 selects 1, 2, 3, 4 in ascending
   // order. In single mode every step replaces the one before, so only the highest index stays
   // selected.
   start = std::clamp(start, 0, last);
   stop = std::clamp(stop, 0, last);
   for (S32 i = std::min(start, stop); i <= std::max(start, stop); ++i)
      addSelection(mItems[U32(i)], i);
}

S32 GuiListBoxCtrl::getSelectedItem() const
{
   // Scans the rows rather than mSelectedItems, whose front is the latest selection and not the
   // topmost row.
   for (U32 i = 0; i < mItems.size(); ++i)
      if (mItems[i]->selected)
         return S32(i);
   return -1;
}

void GuiListBoxCtrl::getSelectedItems(DynamicArray<S32>& indices) const
{
   indices.clear();
   for (U32 i = 0; i < mItems.size(); ++i)
      if (mItems[i]->selected)
         indices.push_back(S32(i));
}

// ---- size and drawing -------------------------------------------------------------------------

void GuiListBoxCtrl::updateSize()
{
   // There is nothing to measure with before the control wakes. onWake calls this again, which
   // picks up rows inserted in the meantime.
   if (!mAwake || !mProfile || !mProfile->mFont)
      return;
   GFont* font = mProfile->mFont.get();
   F32 width = mExtent.x;
   if (mFitParentWidth)
   {
      // Under a parent that is neither a scroll nor a pan control, the present width stays.
      if (GuiScrollCtrl* scroll = dynamic_cast<GuiScrollCtrl*>(getParent()))
         width = scroll->getContentExtent().x;
      else if (GuiPanCtrl* pan = dynamic_cast<GuiPanCtrl*>(getParent()))
         width = pan->getInteriorExtent().x;
   }
   else
   {
      // Starting at 1 keeps the width positive for an empty list, which comes out 1 + 6 = 7 pixels
      // wide.
      F32 widest = 1;
      for (const Item* item : mItems)
         widest = std::max(widest, F32(font->getStringWidth(item->text)));
      width = widest + 6;
   }
   // Drawing and click lookup both depend on this height. A font 14 pixels high gives rows of 16,
   // and 5 rows make the control 80 high.
   mItemSize = {width, font->getHeight() + 2};
   resize(mPosition, {width, mItemSize.y * F32(mItems.size())});
}

void GuiListBoxCtrl::parentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   // The base class settles its own reaction to the new parent size first; the row width is then
   // taken from the parent again.
   Parent::parentResized(oldParentExtent, newParentExtent);
   updateSize();
}

bool GuiListBoxCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   updateSize();
   return true;
}

void GuiListBoxCtrl::onRenderItem(const RectF& rect, Item* item)
{
   if (item->selected)
      GSurface::fillRect(rect, mProfile->mFillColor);
   GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
   renderJustifiedText({rect.point.x + 2, rect.point.y}, rect.extent, item->text);
   // The comment shares the text's rectangle and is only pushed to its right side, so a long text
   // and a long comment can overlap.
   if (item->comment[0])
      renderJustifiedText(rect.point, rect.extent, item->comment, JustifyRight);
}

void GuiListBoxCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mAwake || !mProfile || !mProfile->mFont)
      return;
   const F32 bottom = updateRect.point.y + updateRect.extent.y;
   for (U32 i = 0; i < mItems.size(); ++i)
   {
      const F32 top = offset.y + F32(i) * mItemSize.y;
      // Rows run downwards, so the first one below the update area ends the loop. The test for
      // rows above it is strict, so a row whose lower edge just touches the area is still drawn.
      if (top >= bottom)
         break;
      if (top + mItemSize.y < updateRect.point.y)
         continue;
      Item* item = mItems[i];
      F32 x = offset.x + mProfile->mTextOffset.x;
      if (item->hasColor)
      {
         // Rounds to the nearest step, so 0.5 becomes 128 rather than 127.
         const ColorI swatch{U8(std::lround(item->color.red * 255)), U8(std::lround(item->color.green * 255)),
                             U8(std::lround(item->color.blue * 255)), U8(std::lround(item->color.alpha * 255))};
         GSurface::fillRect({{x + 1, top + 6}, {5, 5}}, swatch);
         GSurface::drawRectOutline({{x, top + 5}, {7, 7}}, ColorI{0, 0, 0, 255});
         // With the 2 pixels onRenderItem adds, the text starts 8 pixels from the swatch's left
         // edge, just past its 7 pixel outline.
         x += 6;
      }
      onRenderItem({{x, top}, mItemSize}, item);
   }
   GSurface::setClipRect(guiClipRect(updateRect));
}

// ---- mouse ------------------------------------------------------------------------------------

void GuiListBoxCtrl::mouseDownMultiple(Item* item, S32 index, const GuiEvent& event)
{
   if (event.modifier & GuiKeys::CtrlMask)
   {
      // Ctrl toggles. Removing a row returns at once, so it neither counts as a double click nor
      // becomes the start of a later Shift range.
      if (item->selected)
      {
         removeSelection(index);
         return;
      }
      addSelection(item, index);
   }
   else if (event.modifier & GuiKeys::ShiftMask)
   {
      if (!mLastClickItem)
         addSelection(item, index);
      else
      {
         // If the last clicked item is no longer found, the range starts at the first row. Rows
         // selected earlier stay selected, as nothing is dropped here.
         const S32 from = std::max(indexOfItem(mLastClickItem), 0);
         for (S32 i = std::min(from, index); i <= std::max(from, index); ++i)
            addSelection(mItems[U32(i)], i);
      }
   }
   else
   {
      const S32 first = getSelectedItem();
      if (first >= 0 && mItems[U32(first)] != item)
         dropSelection();
      addSelection(item, index);
   }
   // This has to compare before mLastClickItem is replaced below, or every second click would look
   // like one on the same row.
   if (item == mLastClickItem && event.mouseClickCount == 2)
      callIfDefined("onDoubleClick");
   mLastClickItem = item;
}

void GuiListBoxCtrl::mouseDownSingle(Item* item, S32 index, const GuiEvent& event)
{
   // Taken before the selection changes, so index == first below means the row was selected before
   // this click. The second click of a pair on one row meets that condition.
   const S32 first = getSelectedItem();
   if (first >= 0 && first != index)
      dropSelection();
   addSelection(item, index);
   if (index == first && event.mouseClickCount == 2)
      callIfDefined("onDoubleClick");
   mLastClickItem = item;
   // The command also runs on a third or later click, while "onDoubleClick" needs a count of
   // exactly 2.
   if (index == first && event.mouseClickCount > 1)
      runCommand(mAltConsoleCommand);
}

void GuiListBoxCtrl::onMouseDown(const GuiEvent& event)
{
   const Point2F local = globalToLocalCoord(event.mousePoint);
   // With rows 16 high, y = 35 gives 35 / 16 = 2.19 and so row 2. The height test prevents a
   // division by zero, and a click below the last row fails the index check.
   const S32 index = local.y < 0 || mItemSize.y <= 0 ? -1 : S32(std::floor(local.y / mItemSize.y));
   if (!isItemIndex(index))
      return;
   guiWidget::playProfileSound(mProfile, &GuiControlProfile::mSoundButtonDown);
   Item* item = mItems[U32(index)];
   if (mMultipleSelections)
      mouseDownMultiple(item, index, event);
   else
      mouseDownSingle(item, index, event);
}

// ---- console methods --------------------------------------------------------------------------

namespace
{
/// The item at the script's index, or none with the warning "GuiListBoxCtrl::<method> - invalid index".
GuiListBoxCtrl::Item* indexedItem(GuiListBoxCtrl* list, const char* indexText, const char* method)
{
   // Returns the row itself, so callers can write to its fields without checking the index again.
   const S32 index = dAtoi(indexText);
   if (list->isItemIndex(index))
      return list->getItem(U32(index));
   Con::warnf("GuiListBoxCtrl::%s - invalid index", method);
   return nullptr;
}

/// The colour argument, or none with the word-count warning.
bool colorArgument(const char* text, ColorF& color, const char* method)
{
   if (parseItemColor(text, color))
      return true;
   Con::warnf("GuiListBoxCtrl::%s - Invalid number of parameters for the color!", method);
   return false;
}
} // namespace

ConsoleMethod(GuiListBoxCtrl, setMultipleSelection, void, 3, 3, "(flag)")
{
   object->mMultipleSelections = dAtob(argv[2]);
}

ConsoleMethod(GuiListBoxCtrl, clearItems, void, 2, 2, "()") { object->clearItems(); }

ConsoleMethod(GuiListBoxCtrl, clearSelection, void, 2, 2, "() without callbacks") { object->clearSelection(); }

ConsoleMethod(GuiListBoxCtrl, setSelected, void, 3, 4, "(index [, flag])")
{
   const S32 index = dAtoi(argv[2]);
   // Leaving out the flag means select. argv[2] is the first script argument, so argc is above 3
   // only when the flag was passed.
   const bool select = argc > 3 ? dAtob(argv[3]) : true;
   if (select && object->isItemIndex(index))
      object->addSelection(object->getItem(U32(index)), index);
   else if (select)
      Con::warnf("GuiListBoxCtrl::addSelection- index out of range!");
   else if (object->isItemIndex(index))
      object->removeSelection(index);
   else
      Con::warnf("GuiListBoxCtrl::removeSelection - index out of range!");
}

ConsoleMethod(GuiListBoxCtrl, getItemCount, S32, 2, 2, "()") { return S32(object->getItemCount()); }

ConsoleMethod(GuiListBoxCtrl, getSelCount, S32, 2, 2, "()") { return S32(object->getSelCount()); }

ConsoleMethod(GuiListBoxCtrl, getSelectedItem, S32, 2, 2, "() first selected index, -1 when none")
{
   return object->getSelectedItem();
}

ConsoleMethod(GuiListBoxCtrl, getSelectedItems, const char*, 2, 2, "() the selected indices in display order")
{
   DynamicArray<S32> indices;
   object->getSelectedItems(indices);
   // Script gets "-1" for no selection, "4" for one row and "1 3 5 " with a trailing space for
   // several.
   if (indices.empty())
      return "-1";
   std::string text;
   if (indices.size() == 1)
      text = std::to_string(indices[0]);
   else
      for (S32 index : indices)
         text += std::to_string(index) + " ";
   // The local string dies on return, so its bytes and terminator are copied to a console buffer.
   char* out = Con::getReturnBuffer(U32(text.size() + 1));
   dMemcpy(out, text.c_str(), text.size() + 1);
   return out;
}

ConsoleMethod(GuiListBoxCtrl, findItemText, S32, 3, 4, "(text [, caseSensitive])")
{
   return object->findItemText(argv[2], argc > 3 && dAtob(argv[3]));
}

ConsoleMethod(GuiListBoxCtrl, setCurSel, void, 3, 3, "(index) -1 clears the selection")
{
   object->setCurSel(dAtoi(argv[2]));
}

ConsoleMethod(GuiListBoxCtrl, setCurSelRange, void, 3, 4, "(start [, stop])")
{
   // Without a stop the item count is passed, one past the end; setCurSelRange brings it back to
   // the last row.
   object->setCurSelRange(dAtoi(argv[2]), argc > 3 ? dAtoi(argv[3]) : S32(object->getItemCount()));
}

ConsoleMethod(GuiListBoxCtrl, addItem, void, 3, 4, "(text [, \"r g b\"])")
{
   const S32 end = S32(object->getItemCount());
   if (argc < 4)
   {
      object->insertItem(end, argv[2]);
      return;
   }
   ColorF color;
   // A malformed colour adds no row at all, rather than a row without a swatch.
   if (colorArgument(argv[3], color, "addItem()"))
      object->insertItem(end, argv[2], color);
}

ConsoleMethod(GuiListBoxCtrl, setItemColor, void, 4, 4, "(index, \"r g b\")")
{
   ColorF color;
   // The colour is checked first, so a call with both arguments wrong warns only about the colour.
   if (!colorArgument(argv[3], color, "setItemColor"))
      return;
   const S32 index = dAtoi(argv[2]);
   if (!object->isItemIndex(index))
   {
      Con::warnf("GuiListBoxCtrl::setItemColor - invalid index");
      return;
   }
   object->getItem(U32(index))->color = color;
   object->getItem(U32(index))->hasColor = true;
}

ConsoleMethod(GuiListBoxCtrl, clearItemColor, void, 3, 3, "(index)")
{
   if (GuiListBoxCtrl::Item* item = indexedItem(object, argv[2], "clearItemColor"))
      item->hasColor = false;
}

ConsoleMethod(GuiListBoxCtrl, insertItem, void, 4, 4, "(text, index)")
{
   // Script passes the text first and the index second, the reverse of the C++ method.
   object->insertItem(dAtoi(argv[3]), argv[2]);
}

ConsoleMethod(GuiListBoxCtrl, deleteItem, void, 3, 3, "(index)") { object->deleteItem(dAtoi(argv[2])); }

ConsoleMethod(GuiListBoxCtrl, getItemText, const char*, 3, 3, "(index)") { return object->getItemText(dAtoi(argv[2])); }

ConsoleMethod(GuiListBoxCtrl, setItemText, void, 4, 4, "(index, text)")
{
   GuiListBoxCtrl::Item* item = indexedItem(object, argv[2], "setItemText");
   if (!item)
      return;
   if (!argv[3])
   {
      Con::warnf("GuiListBoxCtrl::setItemText - Invalid Text Specified!");
      return;
   }
   item->text = intern(argv[3]);
}

ConsoleMethod(GuiListBoxCtrl, setItemComment, void, 4, 4, "(index, comment)")
{
   if (GuiListBoxCtrl::Item* item = indexedItem(object, argv[2], "setItemComment"))
      item->comment = intern(argv[3]);
}
