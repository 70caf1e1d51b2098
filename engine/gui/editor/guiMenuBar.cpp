// GuiMenuBar: the menu and item records, layout, drawing, the mouse on the
// strip, the mouse-rest count and the accelerators. The script methods are in
// guiMenuBarMethods.cpp, the drop-downs in guiMenuDropDown.cpp.
#include "gui/editor/guiMenuBar.h"

#include <algorithm>
#include <cmath>

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"
#include "gui/editor/guiMenuDropDown.h"
#include "platform/actionMap.h"

IMPLEMENT_CONOBJECT(GuiMenuBar);

namespace
{
/// An argument that names by id: it begins with a decimal digit.
bool namesById(const char* idOrText) { return idOrText && dIsdigit(idOrText[0]); }

// Scans in list order. A leading digit always means an id, so "3D View" looks for id 3 and a
// record with that text cannot be found by it.
template <class Record>
Record* findRecord(const std::vector<std::unique_ptr<Record>>& list, const char* idOrText)
{
   if (!idOrText)
      return nullptr;
   const bool byId = namesById(idOrText);
   const S32 id = byId ? dAtoi(idOrText) : 0;
   for (const std::unique_ptr<Record>& record : list)
      if (byId ? record->id == id : dStrcasecmp(record->text.c_str(), idOrText) == 0)
         return record.get();
   return nullptr;
}

// The list owns its records, so erasing one frees it, and pointers held elsewhere must be cleared
// first. A record that is not in the list changes nothing.
template <class Record> void eraseRecord(std::vector<std::unique_ptr<Record>>& list, const Record* record)
{
   list.erase(std::remove_if(list.begin(), list.end(),
                             [&](const std::unique_ptr<Record>& entry) { return entry.get() == record; }),
              list.end());
}

std::unique_ptr<GuiMenuBar::MenuItem> makeItem(const char* text, S32 id, const char* accelerator, S32 checkGroup)
{
   auto item = std::make_unique<GuiMenuBar::MenuItem>();
   item->text = text ? text : "";
   item->id = id;
   item->accelerator = accelerator ? accelerator : "";
   // Any text starting with '-' makes a disabled item, not just "-" alone, so acceleratorKeyPress
   // does not report it as picked unless it is enabled later.
   item->enabled = item->text.empty() || item->text[0] != '-';
   item->checkGroup = checkGroup;
   return item;
}
} // namespace

GuiMenuBar::GuiMenuBar()
{
   mActive = true;
   // Scripts that want onMouseInMenu switch ticking on.
   setProcessTicks(false);
}

GuiMenuBar::~GuiMenuBar()
{
   // The records go with the vectors; the drop-downs, if still shown, are
   // the canvas's and forget this bar through their notify references.
   mMouseDownMenu = mMouseOverMenu = nullptr;
   mOpenSubmenuItem = nullptr;
}

void GuiMenuBar::initPersistFields()
{
   Parent::initPersistFields();
   addField("Padding", TypeS32, Offset(mPadding, GuiMenuBar));
}

// ---- records ------------------------------------------------------------------------------------

GuiMenuBar::Menu* GuiMenuBar::findMenu(const char* idOrText) const { return findRecord(mMenus, idOrText); }

GuiMenuBar::MenuItem* GuiMenuBar::findMenuItem(Menu* menu, const char* idOrText) const
{
   return menu ? findRecord(menu->items, idOrText) : nullptr;
}

GuiMenuBar::MenuItem* GuiMenuBar::findSubmenuItem(Menu* menu, const char* itemArg, const char* submenuArg) const
{
   if (!menu || !itemArg || !submenuArg)
      return nullptr;
   // itemArg alone decides how both arguments are read: with "Edit" and "5" the submenu item is
   // sought by the text "5", not by id 5.
   const bool byId = namesById(itemArg);
   for (const std::unique_ptr<MenuItem>& item : menu->items)
   {
      const bool match = byId ? item->id == dAtoi(itemArg) : dStrcasecmp(item->text.c_str(), itemArg) == 0;
      if (!match)
         continue;
      for (const std::unique_ptr<MenuItem>& sub : item->submenuItems)
         if (byId ? sub->id == dAtoi(submenuArg) : dStrcasecmp(sub->text.c_str(), submenuArg) == 0)
            return sub.get();
      // The first matching item settles the search; a later item of the same name is not tried,
      // even if its submenu holds the wanted entry.
      return nullptr;
   }
   return nullptr;
}

// The returned pointer stays owned by mMenus. It survives later additions, since growing the
// vector moves only the unique_ptrs, and ends with removeMenu or clearMenus.
GuiMenuBar::Menu* GuiMenuBar::addMenu(const char* text, S32 id)
{
   auto menu = std::make_unique<Menu>();
   menu->text = text ? text : "";
   menu->id = id;
   mMenus.push_back(std::move(menu));
   mMenusDirty = true;
   return mMenus.back().get();
}

// The menu must not be null. The strip is not marked dirty, because its layout depends on the
// menus' own text and images and not on their items.
GuiMenuBar::MenuItem* GuiMenuBar::addMenuItem(Menu* menu, const char* text, S32 id, const char* accelerator,
                                              S32 checkGroup)
{
   menu->items.push_back(makeItem(text, id, accelerator, checkGroup));
   return menu->items.back().get();
}

GuiMenuBar::MenuItem* GuiMenuBar::addSubmenuItem(MenuItem* item, const char* text, S32 id, const char* accelerator,
                                                 S32 checkGroup)
{
   if (!item->isSubmenu)
   {
      Con::errorf("GuiMenuBar::addSubmenuItem: Attempting to add menuitem '%s' to an invalid submenu", text);
      return nullptr;
   }
   item->submenuItems.push_back(makeItem(text, id, accelerator, checkGroup));
   MenuItem* added = item->submenuItems.back().get();
   // The owner is found by searching each menu's direct items. If item is not one of those, for
   // example because it is itself a submenu item, ownerMenu stays null.
   for (const std::unique_ptr<Menu>& menu : mMenus)
      if (findItemIn(menu->items, item))
         added->ownerMenu = menu.get();
   return added;
}

// Compares addresses without reading through item, so it can be asked about an item that may
// already be freed.
bool GuiMenuBar::findItemIn(const std::vector<std::unique_ptr<MenuItem>>& items, const MenuItem* item)
{
   for (const std::unique_ptr<MenuItem>& candidate : items)
      if (candidate.get() == item)
         return true;
   return false;
}

// Must run while the items still exist, before the list that owns them is cleared or erased.
void GuiMenuBar::forgetItems(const std::vector<std::unique_ptr<MenuItem>>& items)
{
   for (const std::unique_ptr<MenuItem>& item : items)
      if (item.get() == mOpenSubmenuItem)
         mOpenSubmenuItem = nullptr;
}

void GuiMenuBar::forgetMenu(const Menu* menu)
{
   forgetItems(menu->items);
   if (mMouseDownMenu == menu)
      mMouseDownMenu = nullptr;
   if (mMouseOverMenu == menu)
      mMouseOverMenu = nullptr;
}

void GuiMenuBar::removeMenuItem(Menu* menu, MenuItem* item)
{
   if (item == mOpenSubmenuItem)
      mOpenSubmenuItem = nullptr;
   eraseRecord(menu->items, item);
}

void GuiMenuBar::clearMenuItems(Menu* menu)
{
   forgetItems(menu->items);
   menu->items.clear();
}

void GuiMenuBar::removeMenu(Menu* menu)
{
   mMenusDirty = true;
   // The references go before the record does; in the other order forgetMenu would read the items
   // of a freed menu.
   forgetMenu(menu);
   eraseRecord(mMenus, menu);
}

void GuiMenuBar::clearMenus()
{
   // Each menu goes through removeMenu, so the hover, open-menu and open-submenu references are
   // dropped along with it.
   while (!mMenus.empty())
      removeMenu(mMenus.back().get());
}

void GuiMenuBar::removeSubmenuItem(MenuItem* item, MenuItem* submenuItem)
{
   if (!item->isSubmenu)
   {
      Con::errorf("GuiMenuBar::removeSubmenuItem: Attempting to remove submenuitem '%s' from an invalid submenu",
                  submenuItem ? submenuItem->text.c_str() : "");
      return;
   }
   eraseRecord(item->submenuItems, submenuItem);
}

void GuiMenuBar::clearSubmenuItems(MenuItem* item)
{
   if (!item->isSubmenu)
   {
      Con::errorf("GuiMenuBar::clearSubmenuItems: Attempting to clear an invalid submenu");
      return;
   }
   item->submenuItems.clear();
}

// Clears the check mark from the rest of the group, then sets the item's own image last, because
// the loop may have cleared the item too. Group members showing some other image keep it.
// Unchecking sets -1 whatever the item showed, so an image of its own is lost as well.
void GuiMenuBar::setItemChecked(std::vector<std::unique_ptr<MenuItem>>& list, MenuItem* item, bool checked)
{
   if (checked && item->checkGroup != -1)
      for (const std::unique_ptr<MenuItem>& other : list)
         if (other->checkGroup == item->checkGroup && other->bitmapIndex == mCheckmarkBitmapIndex)
            other->bitmapIndex = -1;
   item->bitmapIndex = checked ? mCheckmarkBitmapIndex : -1;
}

// ---- images -------------------------------------------------------------------------------------

bool GuiMenuBar::hasImageGroup(S32 index) const
{
   // Group 2 takes images 6 to 8, so it needs at least 9 rectangles; with 8 the whole group counts
   // as missing. The 64-bit arithmetic keeps a huge index from overflowing and passing the test.
   return index >= 0 && mProfile && S64(index) * 3 + 3 <= S64(mProfile->mBitmapArrayRects.size());
}

const RectF* GuiMenuBar::imageRect(S32 index, S32 state) const
{
   if (!hasImageGroup(index))
      return nullptr;
   // The state must be 0 to 2, as only the group as a whole was checked. Group 2 in state 1 is
   // image 7.
   return &mProfile->mBitmapArrayRects[U32(index * 3 + state)];
}

// ---- layout and drawing -------------------------------------------------------------------------

Point2F GuiMenuBar::menuSize(const Menu& menu) const
{
   // With the default margins, a text 40 wide gives a menu 40 + 12 = 52 wide, and a 16 wide image
   // drawn alone gives 2 + 16 + 12 = 30. Without a font the text counts as 0 wide.
   GFont* font = mProfile ? mProfile->mFont.get() : nullptr;
   const F32 textWidth = font ? F32(font->getStringWidth(menu.text.c_str())) : 0;
   const F32 margins = F32(2 * mHorizontalMargin);
   // A menu whose image group is incomplete is laid out (and drawn) as text.
   const RectF* image = imageRect(menu.bitmapIndex, 0);
   if (!image)
      return {textWidth + margins, mExtent.y - F32(2 * mVerticalMargin)};
   const F32 height = mExtent.y + F32(2 * mVerticalMargin);
   if (menu.drawBitmapOnly)
      return {F32(mBitmapToTextSpacing) + image->extent.x + margins, height};
   return {textWidth + image->extent.x + margins, height};
}

void GuiMenuBar::layoutMenus()
{
   mMenusDirty = false;
   F32 x = F32(mPadding);
   for (const std::unique_ptr<Menu>& menu : mMenus)
   {
      // A hidden menu takes no room and keeps its old bounds, so whoever reads bounds must test
      // visible first, as findHitMenu does.
      if (!menu->visible)
         continue;
      const Point2F size = menuSize(*menu);
      menu->bounds = RectF{{x, 0}, size};
      // Each menu starts on a whole pixel: one at 0 that is 52.5 wide puts the next at 52.
      x = F32(S32(x + size.x));
   }
   // The hover and open references are dropped with the old bounds; the next mouse move over a
   // menu finds the hovered one again.
   mMouseOverMenu = mMouseDownMenu = nullptr;
}

void GuiMenuBar::preRender()
{
   Parent::preRender();
   // Changes only mark the strip dirty, so several in one frame cost one layout. Until this runs,
   // hit tests still use the old bounds.
   if (mMenusDirty)
      layoutMenus();
}

// Needs a profile, which onRender has checked. An open menu takes the highlight colours and image
// 1, a hovered one the plain colours and image 2, and the others no box and image 0. While some
// menu is open, none counts as hovered.
void GuiMenuBar::renderMenu(const Menu& menu, Point2F offset)
{
   const RectF r{menu.bounds.point + offset, menu.bounds.extent};
   GFont* font = mProfile->mFont.get();
   const F32 fontHeight = font ? font->getHeight() : 0;
   // Text is centred vertically: in bounds 28 high, a font 16 high starts (28 - 16) / 2 = 6 below
   // the top.
   Point2F text{menu.bounds.point.x + F32(mHorizontalMargin),
                menu.bounds.point.y + (menu.bounds.extent.y - fontHeight) * 0.5f};
   const bool open = &menu == mMouseDownMenu;
   const bool hovered = &menu == mMouseOverMenu && !mMouseDownMenu;
   if (menu.drawBorder)
   {
      const RectF box{{r.point.x + 1, r.point.y + 1}, {r.extent.x - 2, r.extent.y - 2}};
      if (open)
         drawFilledBorder(box, mProfile->mBorderColorHL, mProfile->mFillColorHL);
      else if (hovered)
         drawFilledBorder(box, mProfile->mBorderColor, mProfile->mFillColor);
   }
   if (const RectF* image = imageRect(menu.bitmapIndex, open ? 1 : hovered ? 2 : 0))
   {
      GSurface::clearModulationColor();
      const Point2F at{menu.bounds.point.x + F32(mHorizontalMargin),
                       menu.bounds.point.y + (menu.bounds.extent.y - image->extent.y) * 0.5f};
      GSurface::drawBitmapSub(mProfile->mTextureHandle.getObject(), at + offset, *image);
      if (menu.drawBitmapOnly)
         return;
      text.x += F32(mBitmapToTextSpacing);
   }
   if (!font)
      return;
   GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
   GSurface::drawText(font, text + offset, menu.text.c_str(), mProfile->mFontColors);
}

void GuiMenuBar::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mProfile)
      return;
   const RectF bar{offset, mExtent};
   if (mProfile->mOpaque)
      GSurface::fillRect(bar, mProfile->mFillColor);
   if (mProfile->mBorder != 0)
      drawProfileBorder(bar, mProfile);
   for (const std::unique_ptr<Menu>& menu : mMenus)
      if (menu->visible)
         renderMenu(*menu, offset);
   // Children come last, so they are drawn over the menus.
   renderChildControls(offset, updateRect);
}

// ---- wake and sleep -----------------------------------------------------------------------------

bool GuiMenuBar::onWake()
{
   if (!Parent::onWake())
      return false;
   // The maxima restart at zero on each wake, so a profile with smaller images does not inherit
   // the sizes of the earlier one.
   mMaxBitmapWidth = mMaxBitmapHeight = 0;
   if (mProfile)
   {
      mProfile->constructBitmapArray();
      for (const RectF& image : mProfile->mBitmapArrayRects)
      {
         mMaxBitmapWidth = std::max(mMaxBitmapWidth, image.extent.x);
         mMaxBitmapHeight = std::max(mMaxBitmapHeight, image.extent.y);
      }
   }
   return true;
}

void GuiMenuBar::onSleep()
{
   if (mBackground)
   {
      // closeMenu reports the items of the selected rows, so the selection is cleared first;
      // otherwise putting the bar to sleep would count as picking an item.
      if (mTextList)
         mTextList->clearSelection();
      closeMenu();
   }
   Parent::onSleep();
}

// ---- the mouse on the strip ---------------------------------------------------------------------

GuiMenuBar::Menu* GuiMenuBar::findHitMenu(const Point2F& canvasPoint) const
{
   const Point2F p = globalToLocalCoord(canvasPoint);
   for (const std::unique_ptr<Menu>& menu : mMenus)
   {
      // The left and top edges belong to the menu, the right and bottom ones do not. Of two
      // neighbours meeting at x = 52, only the second is hit there.
      const RectF& b = menu->bounds;
      if (menu->visible && p.x >= b.point.x && p.x < b.point.x + b.extent.x && p.y >= b.point.y &&
          p.y < b.point.y + b.extent.y)
         return menu.get();
   }
   return nullptr;
}

void GuiMenuBar::hoverMenu(Menu* menu)
{
   // Moving off the menus to an empty part of the strip leaves the rest count running; only
   // arriving at a menu restarts it.
   if (menu)
   {
      mMouseRestCount = 0;
      mCounting = true;
   }
   mMouseOverMenu = menu;
   setUpdate();
}

void GuiMenuBar::onMouseMove(const GuiEvent& event)
{
   Menu* hit = findHitMenu(event.mousePoint);
   // Moves within one menu change nothing here, so they do not restart the rest count.
   if (hit != mMouseOverMenu)
      hoverMenu(hit);
}

void GuiMenuBar::onMouseDown(const GuiEvent& event)
{
   // The hit is stored before onAction, which opens the drop-down of mMouseDownMenu.
   mMouseOverMenu = mMouseDownMenu = findHitMenu(event.mousePoint);
   setUpdate();
   onAction();
}

void GuiMenuBar::onMouseDragged(const GuiEvent& event)
{
   Menu* hit = findHitMenu(event.mousePoint);
   // Dragging acts only on a change of menu; without this test each small movement would call
   // onAction again for the same menu.
   if (hit == mMouseOverMenu)
      return;
   hoverMenu(hit);
   mMouseDownMenu = hit;
   onAction();
}

void GuiMenuBar::onMouseUp(const GuiEvent& event)
{
   mMouseDownMenu = nullptr;
   setUpdate();
}

void GuiMenuBar::onMouseLeave(const GuiEvent& event)
{
   if (mMouseOverMenu)
      setUpdate();
   mMouseOverMenu = nullptr;
   if (mCounting && mMouseRestCount >= MouseRestLimit)
      Con::executef(this, 2, "onMouseInMenu", "0");
   mCounting = false;
   mMouseRestCount = 0;
}

void GuiMenuBar::processTick()
{
   if (!mCounting)
      return;
   // Thirty ticks bring the count from 0 to 30; the next one makes it 31 and tells the script. At
   // 31 neither branch applies, so the call comes once until the count restarts.
   if (mMouseRestCount < MouseRestLimit)
      ++mMouseRestCount;
   else if (mMouseRestCount == MouseRestLimit)
   {
      ++mMouseRestCount;
      Con::executef(this, 2, "onMouseInMenu", "1");
   }
}

// ---- accelerators -------------------------------------------------------------------------------

void GuiMenuBar::buildAcceleratorMap()
{
   Parent::buildAcceleratorMap();
   // Numbering starts at 1 because 0 marks an item without a key.
   mNextAcceleratorIndex = 1;
   GuiCanvas* canvas = getRoot();
   // Hidden menus are registered too, since acceleratorKeyPress tests visibility at the time of
   // the press; showing a menu needs no rebuild. Only the menus' direct items are walked, not
   // submenu items.
   for (const std::unique_ptr<Menu>& menu : mMenus)
      for (const std::unique_ptr<MenuItem>& item : menu->items)
      {
         if (item->accelerator.empty())
            continue;
         ActionMap::EventDescriptor key;
         if (!ActionMap::createEventDescriptor(item->accelerator.c_str(), &key) || key.keyCode == 0)
         {
            // A key the bindings cannot name never reaches the canvas.
            Con::warnf("GuiMenuBar: skipped the accelerator \"%s\" of the menu item \"%s\": not a key",
                       item->accelerator.c_str(), item->text.c_str());
            item->acceleratorIndex = 0;
            continue;
         }
         if (canvas)
            canvas->addAcceleratorKey(this, mNextAcceleratorIndex, key.keyCode, key.modifiers);
         // The item keeps the same number the canvas was given above, which is how a key press
         // finds its way back. Of three items whose second key is refused, the numbers are 1, 0
         // and 2.
         item->acceleratorIndex = mNextAcceleratorIndex++;
      }
}

// The callbacks may change or free the menus: they get copies.
void GuiMenuBar::reportMenu(const char* callback, const Menu& menu)
{
   // Sixteen characters hold the longest 32-bit id, "-2147483648", with its terminator.
   char id[16];
   dSprintf(id, sizeof(id), "%d", menu.id);
   const std::string text = menu.text;
   Con::executef(this, 3, callback, id, text.c_str());
}

void GuiMenuBar::reportItem(const Menu& menu, const MenuItem& item)
{
   char menuId[16], itemId[16];
   dSprintf(menuId, sizeof(menuId), "%d", menu.id);
   dSprintf(itemId, sizeof(itemId), "%d", item.id);
   const std::string menuText = menu.text, itemText = item.text;
   Con::executef(this, 5, "onMenuItemSelect", menuId, menuText.c_str(), itemId, itemText.c_str());
}

// Like findItemIn, this compares addresses only, so the pointer may belong to a menu that is
// already gone.
bool GuiMenuBar::isMenu(const Menu* menu) const
{
   for (const std::unique_ptr<Menu>& candidate : mMenus)
      if (candidate.get() == menu)
         return true;
   return false;
}

void GuiMenuBar::acceleratorKeyPress(S32 index)
{
   // Without this test an index of 0 would match the first item that has no key.
   if (index <= 0)
      return;
   for (const std::unique_ptr<Menu>& menu : mMenus)
   {
      if (!menu->visible)
         continue;
      for (const std::unique_ptr<MenuItem>& item : menu->items)
         if (item->acceleratorIndex == index)
         {
            // Plain pointers are taken because item and menu are references into the vectors,
            // which the script may change during onMenuSelect.
            MenuItem* picked = item.get();
            Menu* owner = menu.get();
            // The menu is reported even when the item is disabled. The item's state is read only
            // after this call, so a script can enable or disable it in onMenuSelect and have that
            // count for the same key press.
            reportMenu("onMenuSelect", *owner);
            // onMenuSelect may have removed what it reported.
            if (isMenu(owner) && findItemIn(owner->items, picked) && picked->visible && picked->enabled)
               reportItem(*owner, *picked);
            // Leaving at once also matters because the callbacks may have changed the vectors, and
            // going on would use invalid iterators.
            return;
         }
   }
}
