// The menu bar's drop-downs: opening, placing and closing the lists, and
// the input and drawing of the list and background controls.
#include "gui/editor/guiMenuDropDown.h"

#include <algorithm>
#include <cmath>

#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformInput.h"

IMPLEMENT_CONOBJECT(GuiMenuTextListCtrl);
IMPLEMENT_CONOBJECT(GuiMenuBackgroundCtrl);
IMPLEMENT_CONOBJECT(GuiSubmenuBackgroundCtrl);

namespace
{
const ColorI SeparatorGrey{128, 128, 128, 255};
const ColorI SeparatorWhite{255, 255, 255, 255};

S32 countVisible(const std::vector<std::unique_ptr<GuiMenuBar::MenuItem>>& items)
{
   return S32(std::count_if(items.begin(), items.end(), [](const auto& item) { return item->visible; }));
}
} // namespace

// ---- the bar's side -----------------------------------------------------------------------------

GuiMenuBar::MenuItem* GuiMenuBar::visibleItem(bool submenu, S32 row) const
{
   // Rows are resolved against the menu or submenu that is open now, so the closing code must call
   // this before it clears mMouseDownMenu or mOpenSubmenuItem.
   const std::vector<std::unique_ptr<MenuItem>>* items = nullptr;
   if (submenu && mOpenSubmenuItem)
      items = &mOpenSubmenuItem->submenuItems;
   else if (!submenu && mMouseDownMenu)
      items = &mMouseDownMenu->items;
   if (!items || row < 0)
      return nullptr;
   // The && makes row count down on visible items only. For row 1 of A, hidden B and C: A lowers
   // row to 0, B is skipped, and C is returned.
   for (const std::unique_ptr<MenuItem>& item : *items)
      if (item->visible && row-- == 0)
         return item.get();
   return nullptr;
}

GuiMenuTextListCtrl* GuiMenuBar::getMenuList() const { return mTextList; }
GuiMenuTextListCtrl* GuiMenuBar::getSubmenuList() const { return mSubmenuTextList; }
GuiMenuBackgroundCtrl* GuiMenuBar::getBackground() const { return mBackground; }
GuiMenuBackgroundCtrl* GuiMenuBar::getSubmenuBackground() const { return mSubmenuBackground; }

// One layer above the bar. GuiMenuBackgroundCtrl::onMouseMove depends on this distance when it
// looks for the bar at mLayer - 1.
S32 GuiMenuBar::dialogLayer() const { return mLayer + 1; }

void GuiMenuBar::fillList(GuiMenuTextListCtrl* list, const std::vector<std::unique_ptr<MenuItem>>& items,
                          bool submenu, F32 cellHeight)
{
   // All visible items are measured before a row is added, because the rows share one cell size
   // and one set of columns. Without a font both widths stay 0.
   GFont* font = mProfile ? mProfile->mFont.get() : nullptr;
   F32 textWidth = 0, acceleratorWidth = 0;
   for (const std::unique_ptr<MenuItem>& item : items)
      if (item->visible && font)
      {
         textWidth = std::max(textWidth, F32(font->getStringWidth(item->text.c_str())));
         acceleratorWidth = std::max(acceleratorWidth, F32(font->getStringWidth(item->accelerator.c_str())));
      }
   // With a bitmap width of 16, text 80 and accelerator 40, the cell is 32 + 80 + 40 + 6 = 158
   // wide, and the columns after the hidden one start at 17 and 101.
   list->setCellSize({std::round(2 * mMaxBitmapWidth + textWidth + acceleratorWidth + 6), cellHeight});
   list->mColumnOffsets.clear();
   list->mColumnOffsets.push_back(-1);
   list->mColumnOffsets.push_back(S32(std::lround(mMaxBitmapWidth + 1)));
   list->mColumnOffsets.push_back(S32(std::lround(textWidth + mMaxBitmapWidth + 5)));
   // Counts visible items only, matching visibleItem, and doubles as the entry's id for
   // setRowActive.
   S32 row = 0;
   for (const std::unique_ptr<MenuItem>& item : items)
   {
      if (!item->visible)
         continue;
      GuiMenuTextListCtrl::RowMarks marks;
      marks.bitmapIndex = hasImageGroup(item->bitmapIndex) ? item->bitmapIndex : -1;
      // Submenu lists get no arrow, because their rows open nothing further.
      marks.submenuArrow = !submenu && item->isSubmenu;
      list->addItemRow(row, item->text.c_str(), item->accelerator.c_str(), marks);
      if (!item->enabled)
         list->setRowActive(row, false);
      ++row;
   }
}

void GuiMenuBar::showList(bool submenu, const std::vector<std::unique_ptr<MenuItem>>& items, Point2F at,
                          F32 cellHeight, const RectF* besideRow, S32 row, Point2F rowCell)
{
   // Without a canvas there is nowhere to show the list, so this returns before any control is
   // created.
   GuiCanvas* canvas = getRoot();
   if (!canvas)
      return;
   GuiMenuTextListCtrl* list = new GuiMenuTextListCtrl;
   list->mMenuBar = this;
   list->mIsSubmenu = submenu;
   list->setControlProfile(mProfile);
   fillList(list, items, submenu, cellHeight);

   GuiMenuBackgroundCtrl* background = submenu ? new GuiSubmenuBackgroundCtrl : new GuiMenuBackgroundCtrl;
   background->mMenuBar = this;
   background->mTextList = list;
   background->setControlProfile(mProfile);
   background->resize({0, 0}, canvas->getExtent());

   GuiControl* frame = new GuiControl;
   frame->setControlProfile(mProfile);
   // Read after fillList, since the rows decide the list's height. The frame is 6 larger each way
   // and the list sits at {3, 3}, which leaves a border of 3 on every side.
   const Point2F listExtent = list->getExtent();
   const Point2F frameExtent = listExtent + Point2F{6, 6};
   const Point2F canvasExtent = canvas->getExtent();
   // Example for the menu case: the canvas is 600 high, the menu 20 high with its bottom at 500,
   // and the frame 156. As 656 exceeds 600, y becomes 500 - 20 - 156 = 324, so the frame ends at
   // 480, the menu's top.
   if (!besideRow)
   {
      // Below the menu; above it where the canvas ends first.
      if (canvasExtent.y < at.y + frameExtent.y)
         at.y = at.y - mMouseDownMenu->bounds.extent.y - frameExtent.y;
   }
   else
   {
      // Beside the row of the menu list, whose cells place it.
      at = {besideRow->point.x + besideRow->extent.x, besideRow->point.y + F32(row) * rowCell.y - 6};
      // Turns the submenu upwards. With the menu list at y 100, row 5, cells 18 high and a submenu
      // list of 160, y starts at 184. On a canvas 300 high it becomes 184 + 18 - 160 + 9 = 51, and
      // the frame ends at 217, 9 below the row's bottom.
      if (canvasExtent.y < at.y + frameExtent.y)
         at.y += rowCell.y - listExtent.y + 9;
      // Moves the frame to the other side: its right edge lands one cell width left of the menu
      // list's right edge.
      if (canvasExtent.x < at.x + frameExtent.x)
         at.x -= rowCell.x + listExtent.x + 6;
   }
   frame->resize(at, frameExtent);
   list->resize({3, 3}, listExtent);

   // The controls are registered, linked and stored in the bar before pushDialog, so handlers that
   // run during the push find them in place. Focus comes last, once the list is on the canvas, so
   // that Escape and Return reach its onKeyDown.
   list->registerObject();
   background->registerObject();
   frame->registerObject();
   background->addObject(frame);
   frame->addObject(list);
   (submenu ? mSubmenuBackground : mBackground) = background;
   (submenu ? mSubmenuTextList : mTextList) = list;
   canvas->pushDialog(background, dialogLayer());
   list->setFirstResponder();
}

void GuiMenuBar::onAction()
{
   Menu* menu = mMouseDownMenu;
   if (!menu)
      return;
   // Scripts are told before the list is built, so items they add, hide or disable in the callback
   // show up in this very opening.
   reportMenu("onMenuSelect", *menu);
   // The callback may have changed the menus.
   if (mMouseDownMenu != menu || !isMenu(menu))
      return;
   if (countVisible(menu->items) == 0)
   {
      mMouseDownMenu = nullptr;
      return;
   }
   // A list still open is dropped directly, because closeMenu would clear mMouseDownMenu, which is
   // needed below. mClosing makes the mouse handlers ignore events caused by the pop.
   if (mBackground)
   {
      mClosing = true;
      closeSubmenu();
      dropList(mBackground);
      mClosing = false;
   }
   const F32 cellHeight = mProfile && mProfile->mFont ? mProfile->mFont->getHeight() + 2 : 2;
   const Point2F at = localToGlobalCoord(menu->bounds.point) + Point2F{0, menu->bounds.extent.y};
   showList(false, menu->items, at, cellHeight, nullptr, 0, {0, 0});
}

void GuiMenuBar::openSubmenu(S32 row, const RectF& rect, Point2F cellSize)
{
   // onCellHighlighted sets mOpenSubmenuItem before it calls this.
   MenuItem* item = mOpenSubmenuItem;
   if (!item)
      return;
   char id[16];
   dSprintf(id, sizeof(id), "%d", item->id);
   // A copy, so the text passed to the script stays valid even if the callback renames or removes
   // the item.
   const std::string text = item->text;
   Con::executef(this, 3, "onSubmenuSelect", id, text.c_str());
   if (mOpenSubmenuItem != item)
      return;
   if (countVisible(item->submenuItems) == 0)
   {
      mOpenSubmenuItem = nullptr;
      return;
   }
   const F32 cellHeight = mProfile && mProfile->mFont ? mProfile->mFont->getHeight() + 3 : 3;
   showList(true, item->submenuItems, rect.point, cellHeight, &rect, row, cellSize);
}

void GuiMenuBar::dropList(SimObjectPtr<GuiMenuBackgroundCtrl>& background)
{
   // Forget it first: popping moves the mouse, whose handlers may close again.
   GuiMenuBackgroundCtrl* shown = background;
   background = nullptr;
   if (!shown)
      return;
   if (GuiCanvas* canvas = getRoot())
      canvas->popDialog(shown);
   // The frame and list are children of the background and go with it, so no caller may touch the
   // list after this.
   shown->deleteObject();
}

void GuiMenuBar::closeSubmenu()
{
   if (!mSubmenuBackground || !mSubmenuTextList)
      return;
   // The selection must be read before dropList deletes the list.
   const S32 row = mSubmenuTextList->getSelectedRow();
   // closeMenu calls this with mClosing already true. Restoring the old value instead of writing
   // false keeps its guard up.
   const bool wasClosing = mClosing;
   mClosing = true;
   dropList(mSubmenuBackground);
   mClosing = wasClosing;
   MenuItem* picked = row != -1 ? visibleItem(true, row) : nullptr;
   MenuItem* owner = mOpenSubmenuItem;
   mOpenSubmenuItem = nullptr;
   // The script hears of the pick last, when the submenu's state is already cleared, so the
   // callback may change or reopen menus.
   if (picked && picked->enabled && owner && picked->ownerMenu && isMenu(picked->ownerMenu))
      reportItem(*picked->ownerMenu, *picked);
}

void GuiMenuBar::closeMenu()
{
   const bool wasClosing = mClosing;
   mClosing = true;
   // The submenu goes first, while mMouseDownMenu is still set; a pick made in it is reported from
   // there.
   closeSubmenu();
   const S32 row = mTextList ? mTextList->getSelectedRow() : -1;
   if (!getRoot())
   {
      mClosing = wasClosing;
      return;
   }
   dropList(mBackground);
   mClosing = wasClosing;
   // Resolved while mMouseDownMenu is still set, since visibleItem reads it. The menu is then kept
   // in a local for the report at the end.
   MenuItem* picked = row != -1 ? visibleItem(false, row) : nullptr;
   Menu* menu = mMouseDownMenu;
   mMouseDownMenu = nullptr;
   setUpdate();
   if (picked && picked->enabled && menu)
      reportItem(*menu, *picked);
}

void GuiMenuBar::switchMenu(const GuiEvent& event)
{
   Menu* hit = findHitMenu(event.mousePoint);
   if (!hit || hit == mMouseDownMenu)
      return;
   // With no row selected, closeMenu reports no pick from the menu being left.
   if (mTextList)
      mTextList->clearSelection();
   closeMenu();
   // Closing can run script callbacks, so the menu under the mouse is checked again before it is
   // opened.
   if (!isMenu(hit))
      return;
   mMouseDownMenu = mMouseOverMenu = hit;
   setUpdate();
   onAction();
}

// ---- the list -----------------------------------------------------------------------------------

void GuiMenuTextListCtrl::addItemRow(S32 id, const char* text, const char* accelerator, RowMarks marks)
{
   // The leading tab leaves the first column empty: "Open" with "Ctrl+O" becomes "\tOpen\tCtrl+O".
   // mMarks is indexed by row, so each row must be added here to keep the two in step.
   std::string row = "\t";
   row += text;
   row += '\t';
   row += accelerator;
   mMarks.push_back(marks);
   addEntry(id, row.c_str());
}

bool GuiMenuTextListCtrl::isSeparatorRow(U32 row) const
{
   // An exact match of the whole row: "-" with an accelerator is drawn as ordinary text.
   return row < getRowCount() && dStrcmp(getRow(row).text, "\t-\t") == 0;
}

void GuiMenuTextListCtrl::setSize(Point2F size) { GuiArrayCtrl::setSize(size); }

void GuiMenuTextListCtrl::pickRow(const GuiEvent& event)
{
   // The base handler selects the row under the mouse, and closeMenu takes that selection as the
   // pick.
   GuiArrayCtrl::onMouseDown(event);
   // Closing deletes this list: nothing may follow it here.
   if (GuiMenuBar* bar = mMenuBar)
      bar->closeMenu();
}

void GuiMenuTextListCtrl::onMouseDown(const GuiEvent& event) { pickRow(event); }

// A press on the bar dragged into the list and released over a row picks it.
void GuiMenuTextListCtrl::onMouseUp(const GuiEvent& event) { pickRow(event); }

bool GuiMenuTextListCtrl::onKeyDown(const GuiEvent& event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   GuiMenuBar* bar = mMenuBar;
   if (event.modifier != 0 || !bar)
      return Parent::onKeyDown(event);
   switch (event.keyCode)
   {
   // Escape drops the selection so that closeMenu has no row to report, while Return keeps it as
   // the pick. The list is gone after closeMenu, so only a constant is returned.
   case KEY_ESCAPE: clearSelection(); [[fallthrough]];
   case KEY_RETURN: bar->closeMenu(); return true;
   default: return Parent::onKeyDown(event);
   }
}

void GuiMenuTextListCtrl::onCellHighlighted(Point2I cell)
{
   // Row -1 means the mouse is on no row. The open submenu is then left alone, so the mouse can
   // travel across to it.
   GuiMenuBar* bar = mMenuBar;
   if (mIsSubmenu || !bar || bar->isClosing() || cell.y == -1)
      return;
   const RectF rect{localToGlobalCoord(mPosition), mExtent};
   GuiMenuBar::MenuItem* item = bar->visibleItem(false, cell.y);
   if (!item || item == bar->getOpenSubmenuItem())
      return;
   bar->closeSubmenu();
   // closeSubmenu returns early when no submenu list is shown, so the item is cleared here too.
   bar->mOpenSubmenuItem = nullptr;
   if (item->isSubmenu && !item->submenuItems.empty())
   {
      bar->mOpenSubmenuItem = item;
      bar->openSubmenu(cell.y, rect, mCellSize);
   }
}

void GuiMenuTextListCtrl::onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver)
{
   if (!isRowIndex(cell.y) || !mProfile)
      return;
   const U32 row = U32(cell.y);
   // A grey line with a white one just below it, at mid-cell: a cell 18 high at y 40 gets them at
   // 49 and 50.
   if (isSeparatorRow(row))
   {
      const S32 y = S32(std::lround(offset.y + mCellSize.y * 0.5f));
      const S32 x0 = S32(offset.x), x1 = S32(offset.x + mCellSize.x);
      GSurface::drawLineXY(x0, y, x1, y, SeparatorGrey);
      GSurface::drawLineXY(x0, y + 1, x1, y + 1, SeparatorWhite);
   }
   else
      Parent::onRenderCell(offset, cell, selected, mouseOver);

   const RowMarks& marks = mMarks[row];
   GuiMenuBar* bar = mMenuBar;
   const bool lit = selected || mouseOver;
   if (bar && marks.bitmapIndex >= 0)
   {
      // An inactive row takes image 2 even under the mouse; otherwise a lit row takes 1 and a
      // plain one 0.
      const S32 state = !getRow(row).active ? 2 : lit ? 1 : 0;
      if (const RectF* image = bar->imageRect(marks.bitmapIndex, state))
      {
         GSurface::clearModulationColor();
         // Centres the image in the space of the largest one, in whole pixels: width 11 within 16
         // gives 2.5, cut to 2.
         const Point2F inset{std::trunc((bar->getMaxBitmapWidth() - image->extent.x) * 0.5f),
                             std::trunc((bar->getMaxBitmapHeight() - image->extent.y) * 0.5f)};
         GSurface::drawBitmapSub(mProfile->mTextureHandle.getObject(), offset + inset, *image);
      }
   }
   if (marks.submenuArrow)
   {
      // The arrow is 8 by 8, centred vertically, with its tip 4 short of the cell's right edge.
      const F32 x = std::round(offset.x + mCellSize.x - 12), y = std::round(offset.y + mCellSize.y * 0.5f - 4);
      GSurface::fillTriangle({x, y}, {x + 8, y + 4}, {x, y + 8}, lit ? mProfile->mFontColors[1] : mProfile->fontColor());
   }
}

// ---- the backgrounds ----------------------------------------------------------------------------

void GuiMenuBackgroundCtrl::onMouseDown(const GuiEvent& event)
{
   if (mTextList)
      mTextList->clearSelection();
   if (GuiMenuBar* bar = mMenuBar)
      bar->closeMenu();
}

void GuiMenuBackgroundCtrl::onMouseMove(const GuiEvent& event)
{
   GuiCanvas* canvas = getRoot();
   GuiMenuBar* bar = mMenuBar;
   if (!canvas || !bar || bar->isClosing())
      return;
   // The background covers the bar, so the bar is looked for from the layer below. Only a direct
   // hit on it may switch menus.
   if (canvas->findHitControl(event.mousePoint, mLayer - 1) == bar)
      bar->switchMenu(event);
}

void GuiMenuBackgroundCtrl::onMouseDragged(const GuiEvent& event) { onMouseMove(event); }

void GuiMenuBackgroundCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   renderChildControls(offset, updateRect);
}

bool GuiSubmenuBackgroundCtrl::pointInControl(const Point2F& parentCoordPoint)
{
   const Point2F local{std::trunc(parentCoordPoint.x - mPosition.x), std::trunc(parentCoordPoint.y - mPosition.y)};
   // findHitControl returns this control itself when no child lies under the point, so the answer
   // is true only over the list's frame.
   return findHitControl(local, -1) != this;
}
