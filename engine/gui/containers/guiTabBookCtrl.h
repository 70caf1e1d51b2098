// GuiTabBookCtrl and GuiTabPageCtrl: a tabbed container of pages, one tab
// per page along one side, one page visible. See guiContainers.h.
#pragma once

#include <vector>

#include "gui/controls/guiTextCtrl.h"

/// One page of a tab book: a plain container whose text is its tab's title.
class GuiTabPageCtrl : public GuiTextCtrl
{
   typedef GuiTextCtrl Parent;

public:
   /// Place in the Control+Tab cycle between pages (nothing assigns it yet).
   S32 mPageOrder = 0;

   GuiTabPageCtrl();

   /// The text, then the parent re-lays out its tabs.
   void setText(const char* text) override;
   /// The plain control's look; the title is drawn on the tab, not here.
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;
   /// Seam for the GUI editor's selection; false.
   bool onMouseDownEditor(const GuiEvent& event, Point2F offset) override;
   GuiControl* findPrevTabable(GuiControl* current, bool firstCall = true) override;
   GuiControl* findNextTabable(GuiControl* current, bool firstCall = true) override;
   /// Control+Tab brings the next sibling page to the front.
   bool onKeyDown(const GuiEvent& event) override;

   DECLARE_CONOBJECT(GuiTabPageCtrl);
};

class GuiTabBookCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   enum TabPosition : S32
   {
      AlignTop = 0,
      AlignBottom = 1,
      AlignLeft = 2,
      AlignRight = 3,
   };

   struct TabEntry
   {
      GuiTabPageCtrl* page = nullptr;
      S32 row = -1;
      S32 column = -1;
      RectF rect;
   };

   RectF mPageRect;
   RectF mTabStripRect;
   std::vector<TabEntry> mTabs;
   GuiTabPageCtrl* mActivePage = nullptr;
   GuiTabPageCtrl* mHoverPage = nullptr;
   S32 mMinTabWidth = 64;
   S32 mTabPosition = AlignTop;
   S32 mLastTabPosition = AlignTop;
   S32 mTabHeight = 24;
   S32 mLastTabHeight = 24;
   /// Length of a tab whose page has no title (or when there is no font).
   S32 mEmptyTabWidth = 0;
   S32 mLastEmptyTabWidth = 0;
   S32 mTabMargin = 7;
   bool mHasTabBitmaps = false;
   const RectF* mTabBitmapRects = nullptr;

   GuiTabBookCtrl();

   /// Lays the tabs out in rows (or columns) and sets the page and strip rectangles.
   void layoutTabs();
   /// Spreads the room left in a full row over its tabs.
   void stretchRow(S32 row, F32 usedLength);
   void stretchColumn(S32 column, F32 usedLength);
   /// Shows page, hides the others, runs onTabSelected with its title.
   void selectPage(GuiTabPageCtrl* page);
   /// The page at index of the tabs; nothing outside them.
   void selectPage(S32 index);
   /// A new page named after the book and itself, added (and so selected).
   void addPage();

   bool onWake() override;
   void resize(const Point2F& newPosition, const Point2F& newExtent) override;
   void childResized(GuiControl* child) override;
   void setUpdate() override;
   void preRender() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onChildAdded(GuiControl* child) override;
   void onChildRemoved(GuiControl* child) override;
   /// Also forgets a page that leaves without being deleted.
   void removeObject(SimObject* object) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   /// As a click; true when a tab was selected (the GUI editor's hook).
   bool onMouseDownEditor(const GuiEvent& event, Point2F offset) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiTabBookCtrl);

private:
   F32 tabLength(GuiTabPageCtrl* page) const;
   /// The page whose tab holds the book-local point, or none.
   GuiTabPageCtrl* tabAt(const Point2F& local) const;
   /// Shares the room left in one row (or column) among its tabs.
   void stretchLine(bool row, S32 index, F32 usedLength);
   void drawTab(const RectF& rect, GuiTabPageCtrl* page);
   void drawTabText(Point2F point, Point2F extent, const char* text, F32 rotation);
   void forgetPage(GuiControl* child);
   bool horizontalTabs() const { return mTabPosition == AlignTop || mTabPosition == AlignBottom; }
};
