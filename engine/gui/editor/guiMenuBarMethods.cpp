// The menu bar's script methods. Menus and items are named by text or id
// (guiMenuBar.h); each refusal prints its message at error level and changes
// nothing.
#include "gui/editor/guiMenuBar.h"

namespace
{
typedef GuiMenuBar::Menu Menu;
typedef GuiMenuBar::MenuItem MenuItem;

// Script methods pass their first argument through here and only test the result for null, because
// the error has already been printed. The method name is used for nothing but that message.
Menu* menuOrError(GuiMenuBar* bar, const char* arg, const char* method)
{
   Menu* menu = bar->findMenu(arg);
   if (!menu)
      Con::errorf("Cannot find menu %s for %s.", arg, method);
   return menu;
}

/// noun: "menu item", or "menuitem" in the submenu methods' messages.
MenuItem* itemOrError(GuiMenuBar* bar, Menu* menu, const char* arg, const char* method,
                      const char* noun = "menu item")
{
   // Callers get here only with a menu that menuOrError has found, so one call reports either a
   // missing menu or a missing item, not both.
   MenuItem* item = bar->findMenuItem(menu, arg);
   if (!item)
      Con::errorf("Cannot find %s %s for %s.", noun, arg, method);
   return item;
}

/// A menu's or item's text must not begin with a digit (such arguments name ids).
bool startsWithDigit(const char* text) { return text && dIsdigit(text[0]); }

// argc counts the method name and the object too, so a script's own arguments start at index 2.
// addMenuItem called with menu, text and id has argc 5: index 5 is then absent and gives "".
const char* optionalArg(S32 argc, const char** argv, S32 index) { return index < argc ? argv[index] : ""; }
// An omitted group gives -1, while an empty or non-numeric one goes through dAtoi and gives 0. A
// script that wants a group but no accelerator passes "" for the accelerator.
S32 checkGroupArg(S32 argc, const char** argv, S32 index) { return index < argc ? dAtoi(argv[index]) : -1; }
} // namespace

ConsoleMethod(GuiMenuBar, clearMenus, void, 2, 2, "()") { object->clearMenus(); }

ConsoleMethod(GuiMenuBar, setMenuMargins, void, 5, 5, "(horizontalMargin, verticalMargin, bitmapToTextSpacing)")
{
   // Used by the next layout; nothing moves until then.
   object->mHorizontalMargin = dAtoi(argv[2]);
   object->mVerticalMargin = dAtoi(argv[3]);
   object->mBitmapToTextSpacing = dAtoi(argv[4]);
}

ConsoleMethod(GuiMenuBar, addMenu, void, 4, 4, "(text, id)")
{
   // Only the first character counts: "3D View" is refused, while "View 3D" and an empty text
   // pass.
   if (startsWithDigit(argv[2]))
   {
      Con::errorf("Cannot add menu %s (id = %s).  First character of a menu's text cannot be a digit.", argv[2],
                  argv[3]);
      return;
   }
   object->addMenu(argv[2], dAtoi(argv[3]));
}

ConsoleMethod(GuiMenuBar, addMenuItem, void, 5, 7, "(menu, text, id, [accelerator], [checkGroup])")
{
   // The text is tested before the menu is looked up, so a bad text for an unknown menu prints
   // this message alone.
   if (startsWithDigit(argv[3]))
   {
      Con::errorf("Cannot add menu item %s (id = %s).  First character of a menu item's text cannot be a digit.",
                  argv[3], argv[4]);
      return;
   }
   // With argc between 5 and 7, argv[5] and argv[6] may not exist, hence the two helpers instead
   // of direct reads.
   if (Menu* menu = menuOrError(object, argv[2], "addMenuItem"))
      object->addMenuItem(menu, argv[3], dAtoi(argv[4]), optionalArg(argc, argv, 5), checkGroupArg(argc, argv, 6));
}

ConsoleMethod(GuiMenuBar, setMenuItemEnable, void, 5, 5, "(menu, item, enabled)")
{
   // fillList turns this flag into a row's state when a list is built, so a list already open
   // keeps its look. closeMenu and closeSubmenu test the flag itself before they report a pick.
   if (Menu* menu = menuOrError(object, argv[2], "setMenuItemEnable"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "setMenuItemEnable"))
         item->enabled = dAtob(argv[4]);
}

ConsoleMethod(GuiMenuBar, setCheckmarkBitmapIndex, void, 3, 3, "(index)")
{
   object->mCheckmarkBitmapIndex = dAtoi(argv[2]);
}

ConsoleMethod(GuiMenuBar, setMenuItemChecked, void, 5, 5, "(menu, item, checked)")
{
   // The item goes along with the list that holds it. setSubmenuItemChecked passes the submenu's
   // list in the same place, and the two must match.
   if (Menu* menu = menuOrError(object, argv[2], "setMenuItemChecked"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "setMenuItemChecked"))
         object->setItemChecked(menu->items, item, dAtob(argv[4]));
}

ConsoleMethod(GuiMenuBar, setMenuText, void, 4, 4, "(menu, text)")
{
   if (startsWithDigit(argv[3]))
   {
      Con::errorf("Cannot name menu %s to %s.  First character of a menu's text cannot be a digit.", argv[2],
                  argv[3]);
      return;
   }
   // The bar itself shows this text, so the menus are marked dirty. An item's text needs no such
   // call, since fillList measures the items each time a list opens.
   if (Menu* menu = menuOrError(object, argv[2], "setMenuText"))
   {
      menu->text = argv[3];
      object->markMenusDirty();
   }
}

ConsoleMethod(GuiMenuBar, setMenuBitmapIndex, void, 6, 6, "(menu, bitmapIndex, bitmapOnly, drawBorder)")
{
   // The three settings are written together, so a script that wants to change one must pass the
   // current values of the others.
   if (Menu* menu = menuOrError(object, argv[2], "setMenuBitmapIndex"))
   {
      menu->bitmapIndex = dAtoi(argv[3]);
      menu->drawBitmapOnly = dAtob(argv[4]);
      menu->drawBorder = dAtob(argv[5]);
      object->markMenusDirty();
   }
}

ConsoleMethod(GuiMenuBar, setMenuVisible, void, 4, 4, "(menu, visible)")
{
   if (Menu* menu = menuOrError(object, argv[2], "setMenuVisible"))
   {
      menu->visible = dAtob(argv[3]);
      object->markMenusDirty();
      object->setUpdate();
   }
}

ConsoleMethod(GuiMenuBar, setMenuItemText, void, 5, 5, "(menu, item, text)")
{
   if (startsWithDigit(argv[4]))
   {
      Con::errorf("Cannot name menu item %s to %s.  First character of a menu item's text cannot be a digit.",
                  argv[3], argv[4]);
      return;
   }
   // Text "-" on an item without an accelerator makes its row a separator the next time the list
   // is built (isSeparatorRow).
   if (Menu* menu = menuOrError(object, argv[2], "setMenuItemText"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "setMenuItemText"))
         item->text = argv[4];
}

ConsoleMethod(GuiMenuBar, setMenuItemVisible, void, 5, 5, "(menu, item, visible)")
{
   // fillList gives hidden items no row. Of three items with the middle one hidden, the first
   // becomes row 0 and the third row 1.
   if (Menu* menu = menuOrError(object, argv[2], "setMenuItemVisible"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "setMenuItemVisible"))
         item->visible = dAtob(argv[4]);
}

ConsoleMethod(GuiMenuBar, setMenuItemBitmap, void, 5, 5, "(menu, item, bitmapIndex)")
{
   // The index is stored unchecked. fillList asks hasImageGroup when the list is built and falls
   // back to -1, which draws no image.
   if (Menu* menu = menuOrError(object, argv[2], "setMenuItemBitmap"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "setMenuItemBitmap"))
         item->bitmapIndex = dAtoi(argv[4]);
}

ConsoleMethod(GuiMenuBar, removeMenuItem, void, 4, 4, "(menu, item)")
{
   if (Menu* menu = menuOrError(object, argv[2], "removeMenuItem"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "removeMenuItem"))
         object->removeMenuItem(menu, item);
}

ConsoleMethod(GuiMenuBar, clearMenuItems, void, 3, 3, "(menu)")
{
   // This looks the menu up with findMenu directly, so an unknown menu is ignored without a
   // message.
   if (Menu* menu = object->findMenu(argv[2]))
      object->clearMenuItems(menu);
}

// The menu itself stays on the bar, empty.
ConsoleMethod(GuiMenuBar, removeMenu, void, 3, 3, "(menu)")
{
   // An unknown menu is passed over silently here as well. Once the items are gone, onAction finds
   // nothing visible and opens no list.
   if (Menu* menu = object->findMenu(argv[2]))
   {
      object->markMenusDirty();
      object->clearMenuItems(menu);
   }
}

ConsoleMethod(GuiMenuBar, setMenuItemSubmenuState, void, 5, 5, "(menu, item, isSubmenu)")
{
   // This sets the flag alone and leaves the submenu's items as they are. Hovering opens a submenu
   // only when the flag is set and the list is not empty.
   if (Menu* menu = menuOrError(object, argv[2], "setMenuItemSubmenuState"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "setMenuItemSubmenuState", "menuitem"))
         item->isSubmenu = dAtob(argv[4]);
}

ConsoleMethod(GuiMenuBar, addSubmenuItem, void, 6, 8, "(menu, item, text, id, [accelerator], [checkGroup])")
{
   if (startsWithDigit(argv[4]))
   {
      Con::errorf("Cannot add submenu item %s (id = %s).  First character of a menu item's text cannot be a digit.",
                  argv[4], argv[5]);
      return;
   }
   if (Menu* menu = menuOrError(object, argv[2], "addMenuItem"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "addSubmenuItem", "menuitem"))
         object->addSubmenuItem(item, argv[4], dAtoi(argv[5]), optionalArg(argc, argv, 6),
                                checkGroupArg(argc, argv, 7));
}

ConsoleMethod(GuiMenuBar, clearSubmenuItems, void, 4, 4, "(menu, item)")
{
   if (Menu* menu = menuOrError(object, argv[2], "clearSubmenuItems"))
      if (MenuItem* item = itemOrError(object, menu, argv[3], "clearSubmenuItems", "menuitem"))
         object->clearSubmenuItems(item);
}

ConsoleMethod(GuiMenuBar, setSubmenuItemChecked, void, 6, 6, "(menu, item, submenuItem, checked)")
{
   Menu* menu = menuOrError(object, argv[2], "setSubmenuItemChecked");
   if (!menu)
      return;
   MenuItem* item = itemOrError(object, menu, argv[3], "setSubmenuItemChecked");
   if (!item)
      return;
   // A submenu item is looked up only under an item flagged as a submenu; otherwise the result is
   // null and the same "cannot find" message follows.
   MenuItem* sub = item->isSubmenu ? object->findSubmenuItem(menu, argv[3], argv[4]) : nullptr;
   if (!sub)
   {
      Con::errorf("Cannot find submenu item %s for setSubmenuItemChecked.", argv[4]);
      return;
   }
   object->setItemChecked(item->submenuItems, sub, dAtob(argv[5]));
}
