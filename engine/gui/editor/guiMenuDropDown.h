// The menu bar's drop-downs: the list of a menu's items, the background
// that catches clicks beside it, and the submenu's pair. Only GuiMenuBar
// makes them (guiMenuBar.h).
#pragma once

#include <vector>

#include "gui/controls/guiTextListCtrl.h"
#include "gui/editor/guiMenuBar.h"

/// Row n stands for the n-th visible item. A row's text is "\t<text>\t<accelerator>"
/// (the first column hidden); its image group and submenu arrow are kept
/// beside it, so any image index and any text is shown as it is.
class GuiMenuTextListCtrl : public GuiTextListCtrl
{
   typedef GuiTextListCtrl Parent;

public:
   /// What a row draws besides its columns.
   struct RowMarks
   {
      S32 bitmapIndex = -1; ///< a whole image group of the profile, else -1
      bool submenuArrow = false;
   };

   SimObjectPtr<GuiMenuBar> mMenuBar;
   bool mIsSubmenu = false;

   /// Appends a row for an item: its text, accelerator and marks.
   void addItemRow(S32 id, const char* text, const char* accelerator, RowMarks marks);
   const RowMarks& getRowMarks(U32 row) const { return mMarks[row]; }
   /// An item with the text "-" and no accelerator.
   bool isSeparatorRow(U32 row) const;

   /// The cell size stays as the bar set it; only the row count changes.
   void setSize(Point2F size) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   /// Opens or closes the submenu of the row under the mouse (menu lists only).
   void onCellHighlighted(Point2I cell) override;
   void onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver) override;

   DECLARE_CONOBJECT(GuiMenuTextListCtrl);

private:
   void pickRow(const GuiEvent& event);

   std::vector<RowMarks> mMarks;
};

/// Covers the canvas while a menu is open: a click on it closes the menu
/// without a pick; moving over another menu of the bar switches to it.
class GuiMenuBackgroundCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   SimObjectPtr<GuiMenuBar> mMenuBar;
   SimObjectPtr<GuiMenuTextListCtrl> mTextList;

   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   /// Only its list's frame is drawn: the background itself stays clear.
   void onRender(Point2F offset, const RectF& updateRect) override;

   DECLARE_CONOBJECT(GuiMenuBackgroundCtrl);
};

/// The submenu's background takes only the points on its own list, so the
/// rest reach the menu's background below. A click on it clears the
/// submenu list's selection and closes (the base's handler, on its list).
class GuiSubmenuBackgroundCtrl : public GuiMenuBackgroundCtrl
{
   typedef GuiMenuBackgroundCtrl Parent;

public:
   bool pointInControl(const Point2F& parentCoordPoint) override;

   DECLARE_CONOBJECT(GuiSubmenuBackgroundCtrl);
};
