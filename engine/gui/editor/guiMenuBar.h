// GuiMenuBar: the editors' horizontal menu strip, and the drop-down lists
// it opens (guiMenuDropDown.cpp). See guiEditor.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/shiny/guiTickCtrl.h"

class GuiMenuTextListCtrl;
class GuiMenuBackgroundCtrl;
class GuiSubmenuBackgroundCtrl;

/// Menus hold items, items may hold submenu items; scripts name each by its
/// text (any letter case) or, for an argument beginning with a digit, by its
/// id; the first match wins. A check mark is an item showing the
/// checkmarkBitmapIndex image group; items of one list with the same check
/// group other than -1 form a radio group.
class GuiMenuBar : public GuiTickCtrl
{
   typedef GuiTickCtrl Parent;

public:
   struct Menu;

   /// A menu item or a submenu item.
   struct MenuItem
   {
      std::string text; ///< "-" makes a separator
      S32 id = 0;
      std::string accelerator; ///< empty for none; the key as the input maps write it
      S32 acceleratorIndex = 0;
      bool enabled = true;
      bool visible = true;
      S32 bitmapIndex = -1;
      S32 checkGroup = -1;
      bool isSubmenu = false;
      std::vector<std::unique_ptr<MenuItem>> submenuItems;
      /// The top-level menu of a submenu item; none for menu items.
      Menu* ownerMenu = nullptr;
   };

   struct Menu
   {
      std::string text;
      S32 id = 0;
      RectF bounds;
      bool visible = true;
      S32 bitmapIndex = -1;
      bool drawBitmapOnly = false;
      bool drawBorder = true;
      std::vector<std::unique_ptr<MenuItem>> items;
   };

   /// Ticks from the mouse coming to a menu until onMouseInMenu("1").
   static constexpr S32 MouseRestLimit = 30;

   S32 mPadding = 0; ///< "Padding": x of the first menu
   S32 mHorizontalMargin = 6;
   S32 mVerticalMargin = 1;
   S32 mBitmapToTextSpacing = 2;
   S32 mCheckmarkBitmapIndex = 0;

   GuiMenuBar();
   ~GuiMenuBar() override;

   // ---- menus and items ----
   /// By id for an argument beginning with a digit, else by text ignoring case; none when missing.
   Menu* findMenu(const char* idOrText) const;
   MenuItem* findMenuItem(Menu* menu, const char* idOrText) const;
   /// Both by id when itemArg begins with a digit, else both by text.
   MenuItem* findSubmenuItem(Menu* menu, const char* itemArg, const char* submenuArg) const;
   Menu* addMenu(const char* text, S32 id);
   MenuItem* addMenuItem(Menu* menu, const char* text, S32 id, const char* accelerator, S32 checkGroup);
   MenuItem* addSubmenuItem(MenuItem* item, const char* text, S32 id, const char* accelerator, S32 checkGroup);
   void removeMenuItem(Menu* menu, MenuItem* item);
   void clearMenuItems(Menu* menu);
   /// Unlinks and frees the menu with its items.
   void removeMenu(Menu* menu);
   void clearMenus();
   /// Refused (with its message) for an item that is not a submenu.
   void removeSubmenuItem(MenuItem* item, MenuItem* submenuItem);
   void clearSubmenuItems(MenuItem* item);
   /// Checking unchecks the item's radio group in list first.
   void setItemChecked(std::vector<std::unique_ptr<MenuItem>>& list, MenuItem* item, bool checked);
   void markMenusDirty() { mMenusDirty = true; }
   const std::vector<std::unique_ptr<Menu>>& getMenus() const { return mMenus; }
   /// The visible menu under a canvas point, or none.
   Menu* findHitMenu(const Point2F& canvasPoint) const;

   // ---- images ----
   /// The profile's bitmap array holds index's whole group of three images.
   bool hasImageGroup(S32 index) const;
   /// Image (3 index + state) of the profile's bitmap array; none when missing.
   const RectF* imageRect(S32 index, S32 state) const;
   F32 getMaxBitmapWidth() const { return mMaxBitmapWidth; }
   F32 getMaxBitmapHeight() const { return mMaxBitmapHeight; }

   // ---- the drop-downs (guiMenuDropDown.cpp) ----
   /// Shows the drop-down of the open menu (after onMenuSelect).
   void onAction() override;
   /// Shows item's submenu beside row of the menu list at rect (canvas coordinates).
   void openSubmenu(S32 row, const RectF& rect, Point2F cellSize);
   /// Closes the submenu and the menu, reporting the selected rows' enabled items.
   void closeMenu();
   void closeSubmenu();
   /// The menu under the event point opens instead of the open one.
   void switchMenu(const GuiEvent& event);
   /// The n-th visible item of the open menu (menu list) or of the open submenu item.
   MenuItem* visibleItem(bool submenu, S32 row) const;
   Menu* getMouseDownMenu() const { return mMouseDownMenu; }
   Menu* getMouseOverMenu() const { return mMouseOverMenu; }
   MenuItem* getOpenSubmenuItem() const { return mOpenSubmenuItem; }
   GuiMenuTextListCtrl* getMenuList() const;
   GuiMenuTextListCtrl* getSubmenuList() const;
   GuiMenuBackgroundCtrl* getBackground() const;
   GuiMenuBackgroundCtrl* getSubmenuBackground() const;
   /// While a drop-down is being taken away (its mouse handlers open nothing then).
   bool isClosing() const { return mClosing; }

   // ---- control operations ----
   void onRender(Point2F offset, const RectF& updateRect) override;
   bool onWake() override;
   void onSleep() override;
   void preRender() override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   void buildAcceleratorMap() override;
   void acceleratorKeyPress(S32 index) override;
   /// The mouse-rest count (while ticking is on).
   void processTick() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiMenuBar);

private:
   friend class GuiMenuTextListCtrl;

   void layoutMenus();
   /// The menu's width and height by its kind (text, image, image and text).
   Point2F menuSize(const Menu& menu) const;
   void renderMenu(const Menu& menu, Point2F offset);
   /// The mouse came to a new menu (or none): the rest count restarts.
   void hoverMenu(Menu* menu);
   /// The references to menus, items and lists that a removal may leave behind.
   void forgetMenu(const Menu* menu);
   void forgetItems(const std::vector<std::unique_ptr<MenuItem>>& items);
   void reportMenu(const char* callback, const Menu& menu);
   bool isMenu(const Menu* menu) const;
   static bool findItemIn(const std::vector<std::unique_ptr<MenuItem>>& items, const MenuItem* item);
   void reportItem(const Menu& menu, const MenuItem& item);
   /// Builds, places and shows a list of items: below (or above) the open
   /// menu at at, or beside row of the menu list at besideRow with cells of rowCell.
   void showList(bool submenu, const std::vector<std::unique_ptr<MenuItem>>& items, Point2F at, F32 cellHeight,
                 const RectF* besideRow, S32 row, Point2F rowCell);
   /// The list's rows and columns for items; the largest text and accelerator widths.
   void fillList(GuiMenuTextListCtrl* list, const std::vector<std::unique_ptr<MenuItem>>& items, bool submenu,
                 F32 cellHeight);
   S32 dialogLayer() const;
   /// Pops and deletes a shown background (its frame and list go with it).
   void dropList(SimObjectPtr<GuiMenuBackgroundCtrl>& background);

   std::vector<std::unique_ptr<Menu>> mMenus;
   bool mMenusDirty = true;
   Menu* mMouseDownMenu = nullptr;
   Menu* mMouseOverMenu = nullptr;
   MenuItem* mOpenSubmenuItem = nullptr;
   F32 mMaxBitmapWidth = 0;
   F32 mMaxBitmapHeight = 0;
   S32 mNextAcceleratorIndex = 1;
   S32 mMouseRestCount = 0;
   bool mCounting = false;
   bool mClosing = false;
   // The drop-down controls while shown; notify references, so a list deleted
   // by anyone leaves none behind.
   SimObjectPtr<GuiMenuBackgroundCtrl> mBackground;
   SimObjectPtr<GuiMenuTextListCtrl> mTextList;
   SimObjectPtr<GuiMenuBackgroundCtrl> mSubmenuBackground;
   SimObjectPtr<GuiMenuTextListCtrl> mSubmenuTextList;
};
