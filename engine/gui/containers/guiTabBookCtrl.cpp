/*
 * Shows one page at a time under a strip of tabs that can stand on any of the four sides.
 * layoutTabs is the centre: from the titles, the tab height and the book's extent it works out
 * each tab's rectangle, the strip and the area left for pages. Drawing and mouse hits read those
 * stored rectangles, and resize passes the page area on to the children. Pages enter mTabs in
 * onChildAdded and leave it in forgetPage, while selectPage decides which one is visible and
 * informs the script.
 */
#include "gui/containers/guiTabBookCtrl.h"

#include <algorithm>

#include "dgl/gSurface.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"
#include "gui/core/guiEditorLink.h"
#include "gui/containers/guiWindowCtrl.h"

IMPLEMENT_CONOBJECT(GuiTabPageCtrl);
IMPLEMENT_CONOBJECT(GuiTabBookCtrl);

namespace
{
const EnumTable::Enums TabPositionEnums[] = {
   {GuiTabBookCtrl::AlignTop, "Top"},
   {GuiTabBookCtrl::AlignLeft, "Left"},
   {GuiTabBookCtrl::AlignBottom, "Bottom"},
   {GuiTabBookCtrl::AlignRight, "Right"},
};
EnumTable gTabPositionTable(4, TabPositionEnums);

/// The skin's three-piece sets: active, inactive, under the cursor; top or bottom tabs first.
constexpr S32 ActiveSet = 1, InactiveSet = 2, HoverSet = 3, SideSetOffset = 3;
/// The nine pieces of the book's background start here.
constexpr S32 BackgroundPiece = 19;
/// Pieces needed before the skin draws the tabs.
constexpr S32 TabSkinPieces = 20;

/// A shift along a box by the profile's justify; 0 when the text is longer than the box.
F32 justifiedShift(S32 justify, F32 room, F32 width)
{
   if (width > room)
      return 0;
   if (justify == JustifyRight)
      return room - width;
   // For a box of 100 and a text of 60, centring shifts by 20 where right justify shifts by 40.
   if (justify == JustifyCenter)
      return (room - width) / 2;
   return 0;
}
} // namespace

// ---- the page ----------------------------------------------------------------------------------------

GuiTabPageCtrl::GuiTabPageCtrl()
{
   mExtent = {100, 200};
   mActive = true;
   mInitialText = StringTable::insert("TabPage", true);
   storeText(mInitialText);
}

void GuiTabPageCtrl::setText(const char* text)
{
   Parent::setText(text);
   // The tab's length depends on the title, and the book's setUpdate lays the tabs out again.
   if (GuiControl* parent = getParent())
      parent->setUpdate();
}

// Goes straight to the GuiControl version, so drawing code of a class in between would not run.
void GuiTabPageCtrl::onRender(Point2F offset, const RectF& updateRect) { GuiControl::onRender(offset, updateRect); }

void GuiTabPageCtrl::onMouseDown(const GuiEvent& event)
{
   setUpdate();
   GuiControl* hit = findHitControl(globalToLocalCoord(event.mousePoint), -1);
   // Passes the press on to the control under the pointer. Without the test against this, a press
   // on the bare page would call this same method forever.
   if (hit && hit != this)
      hit->onMouseDown(event);
}

bool GuiTabPageCtrl::onMouseDownEditor(const GuiEvent&, Point2F)
{
   GuiEditorLink::select(this);
   return false;
}

GuiControl* GuiTabPageCtrl::findPrevTabable(GuiControl* current, bool firstCall)
{
   return findTabableWithin(this, current, firstCall, false);
}

GuiControl* GuiTabPageCtrl::findNextTabable(GuiControl* current, bool firstCall)
{
   return findTabableWithin(this, current, firstCall, true);
}

bool GuiTabPageCtrl::onKeyDown(const GuiEvent& event)
{
   GuiControl* book = getParent();
   if (isControlTab(event) && book)
   {
      // The cycle follows mPageOrder among the book's children. If it yields no other page, the
      // key falls through to the ordinary handling below.
      GuiTabPageCtrl* target = nextInTabCycle(book, mPageOrder, &GuiTabPageCtrl::mPageOrder);
      if (target && target != this)
      {
         book->reorderObject(target);
         target->setFirstResponderControl(target->mFirstResponder);
         return true;
      }
   }
   return GuiControl::onKeyDown(event);
}

// ---- the book: fields, wake, sizes -----------------------------------------------------------------------

GuiTabBookCtrl::GuiTabBookCtrl()
{
   mExtent = {400, 300};
   mTabs.reserve(12);
}

void GuiTabBookCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("TabPosition", TypeEnum, Offset(mTabPosition, GuiTabBookCtrl), 1, &gTabPositionTable);
   addField("TabHeight", TypeS32, Offset(mTabHeight, GuiTabBookCtrl));
   addField("TabMargin", TypeS32, Offset(mTabMargin, GuiTabBookCtrl));
   addField("MinTabWidth", TypeS32, Offset(mMinTabWidth, GuiTabBookCtrl));
}

bool GuiTabBookCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // One bitmap piece is enough to set this flag, but onRender and drawTab also ask for
   // TabSkinPieces before they use the skin, so a smaller array still gives plain fills.
   mHasTabBitmaps = mProfile && mProfile->constructBitmapArray() >= 1;
   mTabBitmapRects = mHasTabBitmaps ? mProfile->mBitmapArrayRects.address() : nullptr;
   return true;
}

void GuiTabBookCtrl::resize(const Point2F& newPosition, const Point2F& newExtent)
{
   Parent::resize(newPosition, newExtent);
   // Has to run before the loop, which hands the freshly computed mPageRect to the children.
   layoutTabs();
   for (U32 i = 0; i < size(); ++i)
      childAt(i)->resize(mPageRect.point, mPageRect.extent);
}

// A child cannot keep a size of its own: whatever it changed to, it is put back to the page area.
void GuiTabBookCtrl::childResized(GuiControl* child) { child->resize(mPageRect.point, mPageRect.extent); }

void GuiTabBookCtrl::setUpdate()
{
   Parent::setUpdate();
   setUpdateRegion({0, 0}, mExtent);
   // Only recomputes the stored rectangles; handing a changed page area to the pages is left to
   // resize.
   layoutTabs();
}

void GuiTabBookCtrl::preRender()
{
   // These values can change without a call into the book, for instance when a script writes a
   // field. Comparing them with the copies from the last pass catches that before drawing, and the
   // resize below then fits the pages to the new area.
   if (mTabPosition == mLastTabPosition && mTabHeight == mLastTabHeight && mEmptyTabWidth == mLastEmptyTabWidth)
      return;
   mLastTabPosition = mTabPosition;
   mLastTabHeight = mTabHeight;
   mLastEmptyTabWidth = mEmptyTabWidth;
   layoutTabs();
   resize(mPosition, mExtent);
}

// ---- layout ---------------------------------------------------------------------------------------------

F32 GuiTabBookCtrl::tabLength(GuiTabPageCtrl* page) const
{
   GFont* font = mProfile ? mProfile->mFont.get() : nullptr;
   const char* title = page->getText();
   const F32 text = title[0] && font ? F32(font->getStringWidth(title)) : F32(mEmptyTabWidth);
   // The margin counts on both sides and the minimum applies last: a text of 40 with margin 5
   // gives 50, which a minimum of 64 raises to 64.
   return std::max(text + F32(2 * mTabMargin), F32(mMinTabWidth));
}

void GuiTabBookCtrl::layoutTabs()
{
   // The rectangles of the previous pass stay as they are in this case.
   if (mTabs.empty() || mTabHeight < 1)
      return;
   // Stretching looks at the entries of a row; only this pass's placements count.
   for (TabEntry& entry : mTabs)
      entry.row = entry.column = -1;
   const F32 W = mExtent.x, H = mExtent.y, TH = F32(mTabHeight);
   const bool horizontal = horizontalTabs();
   S32 row = 0, column = 0;
   F32 run = 0; // x along a row, or y down a column
   for (TabEntry& entry : mTabs)
   {
      const F32 length = tabLength(entry.page);
      // Starts a new line when the tab no longer fits. With a width of 300 and three tabs of 120,
      // the third would end at 360, so row 0 is stretched from its used length of 240 and the
      // third tab starts row 1 at x = 0. Lines are stretched only when they are closed this way,
      // so the last one keeps its natural lengths.
      if (run + length > (horizontal ? W : H))
      {
         if (horizontal)
         {
            stretchRow(row, run);
            ++row;
            column = 0;
         }
         else
         {
            stretchColumn(column, run);
            ++column;
            row = 0;
         }
         run = 0;
      }
      // On horizontal tabs the column counts along the line and the row changes at a wrap; on side
      // tabs the two swap roles.
      entry.row = horizontal ? row : row++;
      entry.column = horizontal ? column++ : column;
      if (horizontal)
         entry.rect = {{run, mTabPosition == AlignTop ? TH * F32(row) : H - F32(row + 1) * TH}, {length, TH}};
      else
         entry.rect = {{mTabPosition == AlignLeft ? TH * F32(column) : W - F32(column + 1) * TH, run}, {TH, length}};
      run += length;
   }
   // Thickness of the whole strip. The counter holds the index of the last line, hence the + 1:
   // with a tab height of 20 and a last index of 1 the strip takes 40, and a book 300 high keeps
   // 260 for the page.
   const F32 T = TH * F32((horizontal ? row : column) + 1);
   switch (mTabPosition)
   {
   case AlignBottom:
      mTabStripRect = {{0, H - T}, {W, T}};
      mPageRect = {{0, 0}, {W, H - T}};
      break;
   case AlignLeft:
      mTabStripRect = {{0, 0}, {T, H}};
      mPageRect = {{T, 0}, {W - T, H}};
      break;
   case AlignRight:
      mTabStripRect = {{W - T, 0}, {T, H}};
      mPageRect = {{0, 0}, {W - T, H}};
      break;
   default:
      mTabStripRect = {{0, 0}, {W, T}};
      mPageRect = {{0, T}, {W, H - T}};
      break;
   }
}

void GuiTabBookCtrl::stretchRow(S32 row, F32 usedLength) { stretchLine(true, row, usedLength); }
void GuiTabBookCtrl::stretchColumn(S32 column, F32 usedLength) { stretchLine(false, column, usedLength); }

void GuiTabBookCtrl::stretchLine(bool row, S32 index, F32 usedLength)
{
   if (mTabs.empty() || mTabHeight <= 0)
      return;
   std::vector<TabEntry*> entries;
   for (TabEntry& entry : mTabs)
      if ((row ? entry.row : entry.column) == index)
         entries.push_back(&entry);
   // This happens when the very first tab is already longer than the line and wraps before
   // anything was placed. Returning here avoids dividing by zero below.
   if (entries.empty())
      return;
   // Whole pixels only. A line of 300 with 240 used by two tabs gives each 30 more, and the second
   // also moves by 30 because the first one grew. With a line of 305 the share is 32 and one pixel
   // stays uncovered at the end.
   const S32 share = S32((row ? mExtent.x : mExtent.y) - usedLength) / S32(entries.size());
   for (size_t i = 0; i < entries.size(); ++i)
   {
      RectF& rect = entries[i]->rect;
      (row ? rect.extent.x : rect.extent.y) += F32(share);
      (row ? rect.point.x : rect.point.y) += F32(share * S32(i));
   }
}

// ---- drawing --------------------------------------------------------------------------------------------

void GuiTabBookCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   ColorI saved;
   GSurface::getModulationColor(saved);
   // A tint left by earlier drawing would colour the background and the tabs, so it is cleared
   // here and put back after the children are drawn.
   GSurface::clearModulationColor();
   const RectF bounds{offset, mExtent};
   if (mProfile && mHasTabBitmaps && mProfile->mBitmapArrayRects.size() >= U32(TabSkinPieces))
      drawNinePieceBorderAt(bounds, BackgroundPiece, mProfile);
   else if (mProfile)
      GSurface::fillRect(bounds, mProfile->mFillColor);
   for (const TabEntry& entry : mTabs)
      if (entry.page)
         drawTab({entry.rect.point + offset, entry.rect.extent}, entry.page);
   renderChildControls(offset, updateRect);
   GSurface::setModulationColor(guiColorF(saved));
}

void GuiTabBookCtrl::drawTab(const RectF& rect, GuiTabPageCtrl* page)
{
   if (!mProfile)
      return;
   ColorI saved;
   GSurface::getModulationColor(saved);
   const bool active = page == mActivePage;
   // The active tab never shows the hover look, even with the pointer on it.
   const bool hover = !active && page == mHoverPage;
   if (mHasTabBitmaps && mProfile->mBitmapArrayRects.size() >= U32(TabSkinPieces))
   {
      // The sets for side tabs follow those for top and bottom tabs, so a hovered tab on the side
      // uses 3 + 3 = 6.
      const S32 set = active ? ActiveSet : hover ? HoverSet : InactiveSet;
      drawThreePieceBar(rect, set + (horizontalTabs() ? 0 : SideSetOffset), mProfile);
   }
   else
      GSurface::fillRect(rect, active ? mProfile->mFillColor : hover ? mProfile->mFillColorHL : mProfile->mFillColorNA);
   // The text takes its colour from the modulation colour, which is restored afterwards so that
   // the next tab's skin is not tinted.
   GSurface::setModulationColor(guiColorF(mProfile->fontColor()));
   drawTabText(rect.point, rect.extent, page->getText(), horizontalTabs() ? 0.0f : -90.0f);
   GSurface::setModulationColor(guiColorF(saved));
}

void GuiTabBookCtrl::drawTabText(Point2F point, Point2F extent, const char* text, F32 rotation)
{
   GFont* font = mProfile ? mProfile->mFont.get() : nullptr;
   if (!font)
      return;
   const F32 w = F32(font->getStringWidth(text));
   const F32 h = font->getHeight();
   const S32 justify = mProfile->mAlignment;
   Point2F at = point + mProfile->mTextOffset;
   // Justify works along the tab's length, and across it the text is centred. Turned text needs
   // its origin one text height further right: in a tab 30 wide with text 14 high, x is 14 + 8 =
   // 22.
   if (horizontalTabs())
      at = at + Point2F{justifiedShift(justify, extent.x, w), (extent.y - h) / 2};
   else
      at = at + Point2F{h + (extent.x - h) / 2, justifiedShift(justify, extent.y, w)};
   TextDrawStyle style;
   style.rotation = rotation;
   GSurface::drawText(font, at, text, nullptr, &style);
}

// ---- pages coming and going ----------------------------------------------------------------------------

void GuiTabBookCtrl::onChildAdded(GuiControl* child)
{
   if (GuiTabPageCtrl* page = dynamic_cast<GuiTabPageCtrl*>(child))
   {
      // The order matters: the new tab can add a line and shrink the page area, so the layout runs
      // before the page is sized, and selectPage finds the page only once it is in mTabs.
      mTabs.push_back(TabEntry{page, -1, -1, RectF{}});
      layoutTabs();
      page->resize(mPageRect.point, mPageRect.extent);
      selectPage(page);
      return;
   }
   Con::warnf("GuiTabBookCtrl::onChildAdded - attempting to add NON GuiTabPageCtrl as child page");
   // The control leaves the book first and is then given to the active page, or failing that to
   // the book's parent.
   removeObject(child);
   if (mActivePage)
   {
      mActivePage->addObject(child);
      return;
   }
   Con::warnf("GuiTabBookCtrl::onChildAdded - unable to find active page to reassign ownership of new child control "
              "to, placing on parent");
   // Without a parent the control waits in the GUI group like any unparented control.
   if (GuiControl* parent = getParent())
      parent->addObject(child);
   else
      Sim::getGuiGroup()->addObject(child);
}

void GuiTabBookCtrl::forgetPage(GuiControl* child)
{
   auto entry = std::find_if(mTabs.begin(), mTabs.end(), [&](const TabEntry& e) { return e.page == child; });
   // Both onChildRemoved and removeObject come here, so a page that is already gone, or a child
   // that never was a page, must simply be ignored.
   if (entry == mTabs.end())
      return;
   mTabs.erase(entry);
   // Neither pointer may outlive the entry, since drawing and the editor go on using them.
   if (mHoverPage == child)
      mHoverPage = nullptr;
   if (mActivePage == child)
      mActivePage = nullptr;
   // The first remaining page becomes the active one but stays as it was
   // (possibly hidden) and no callback runs; the next selection shows a page.
   if (!mActivePage && !mTabs.empty())
      mActivePage = mTabs.front().page;
}

void GuiTabBookCtrl::onChildRemoved(GuiControl* child) { forgetPage(child); }

void GuiTabBookCtrl::removeObject(SimObject* object)
{
   Parent::removeObject(object);
   forgetPage(dynamic_cast<GuiControl*>(object));
}

void GuiTabBookCtrl::selectPage(GuiTabPageCtrl* page)
{
   // One pass hides all other pages and shows the chosen one. Selecting the page that is already
   // active still runs the callback.
   for (const TabEntry& entry : mTabs)
   {
      if (entry.page != page)
      {
         entry.page->setVisible(false);
         continue;
      }
      mActivePage = page;
      page->setVisible(true);
      // The script receives a copy cut to 511 characters; the last byte is set by hand so the
      // string ends even when the title fills the buffer.
      char title[512];
      dStrncpy(title, page->getText(), sizeof(title) - 1);
      title[sizeof(title) - 1] = 0;
      Con::executef(this, 2, "onTabSelected", title);
   }
}

void GuiTabBookCtrl::selectPage(S32 index)
{
   // The index counts from 0 in the order of mTabs; anything outside is ignored.
   if (index >= 0 && index < S32(mTabs.size()))
      selectPage(mTabs[size_t(index)].page);
}

void GuiTabBookCtrl::addPage()
{
   GuiTabPageCtrl* page = new GuiTabPageCtrl;
   page->setDataField(StringTable::insert("Profile"), nullptr, "GuiTabPageProfile");
   if (!page->registerObject())
   {
      // The page has no owner yet, so a failed registration must free it here.
      delete page;
      return;
   }
   char name[64];
   // Both ids go into the name to keep pages of different books apart: book 12 and page 15 give
   // TabBookPage12_15.
   dSprintf(name, sizeof(name), "TabBookPage%d_%d", S32(getId()), S32(page->getId()));
   page->assignName(name);
   addObject(page);
}

// ---- mouse ------------------------------------------------------------------------------------------------

GuiTabPageCtrl* GuiTabBookCtrl::tabAt(const Point2F& local) const
{
   // layoutTabs does nothing for such a height and leaves old rectangles behind; this keeps them
   // from being hit.
   if (mTabHeight <= 0)
      return nullptr;
   for (const TabEntry& entry : mTabs)
      if (guiRectContains(entry.rect, local))
         return entry.page;
   return nullptr;
}

void GuiTabBookCtrl::onMouseDown(const GuiEvent& event)
{
   const Point2F local = globalToLocalCoord(event.mousePoint);
   if (!guiRectContains(mTabStripRect, local))
      return;
   if (GuiTabPageCtrl* page = tabAt(local))
      selectPage(page);
}

bool GuiTabBookCtrl::onMouseDownEditor(const GuiEvent& event, Point2F)
{
   const Point2F local = globalToLocalCoord(event.mousePoint);
   GuiTabPageCtrl* page = guiRectContains(mTabStripRect, local) ? tabAt(local) : nullptr;
   // Selecting first makes the clicked page the active one, which is the page handed to the editor
   // below.
   if (page)
      selectPage(page);
   // The editor edits the page shown when it is editing this book.
   if (GuiEditorLink::addSet() == this && mActivePage)
      GuiEditorLink::select(mActivePage);
   // True only when a tab was hit, so a press elsewhere on the book is reported as not handled
   // here.
   return page != nullptr;
}

void GuiTabBookCtrl::onMouseMove(const GuiEvent& event)
{
   const Point2F local = globalToLocalCoord(event.mousePoint);
   if (guiRectContains(mTabStripRect, local))
      mHoverPage = tabAt(local);
   Parent::onMouseMove(event);
}

void GuiTabBookCtrl::onMouseLeave(const GuiEvent&) { mHoverPage = nullptr; }

ConsoleMethod(GuiTabBookCtrl, addPage, void, 2, 2, "") { object->addPage(); }
// Text that does not start with a number reads as 0 and so selects the first page.
ConsoleMethod(GuiTabBookCtrl, selectPage, void, 3, 3, "") { object->selectPage(S32(dAtoi(argv[2]))); }
