/*
 * Runs a drop-down menu whose entries open as a scrolling list in a dialog layer of the canvas.
 * onAction builds a fresh list, scroll control and background, places them below or above the menu
 * and pushes them. The list and the background finish by calling closePopUp, which turns the
 * selected row into an entry index, tears the controls down and reports to script. mInAction tells
 * whether an opening exists, and mRevNum maps rows back to entries when the list is shown in
 * reverse.
 */
#include "gui/controls/guiPopUpCtrl.h"

#include <algorithm>
#include <string>

#include "dgl/gSurface.h"
#include "gui/controls/guiWidgetSupport.h"
#include "gui/controls/guiListText.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiDefaultControlRender.h"
#include "platform/platformInput.h"
#include "platform/platformVideo.h"

IMPLEMENT_CONOBJECT(GuiPopUpMenuCtrl);

namespace
{
/// The dialog layer the opened list lives on, above every screen.
constexpr S32 PopUpLayer = 99;
/// Longest colour argument of addScheme that is read.
constexpr U32 SchemeColorMax = 63;

/// "r g b" (missing numbers 0, each kept as its low 8 bits), opaque.
ColorI parseSchemeColor(const char* text)
{
   char cut[SchemeColorMax + 1];
   dStrcpyBounded(cut, sizeof(cut), text);
   // Zeros first, because a number the text lacks leaves its variable untouched: "300 20" gives
   // 44, 20, 0.
   S32 r = 0, g = 0, b = 0;
   dSscanf(cut, "%d %d %d", &r, &g, &b);
   return ColorI{U8(r), U8(g), U8(b), 255};
}

bool isModified(const GuiEvent& event) { return event.modifier != 0; }
} // namespace

// ---- the opened list ---------------------------------------------------------------------------

void GuiPopUpTextListCtrl::onMouseDown(const GuiEvent& event)
{
   // The parent handles the click before the menu closes, since closePopUp reads the list's
   // selected row.
   guiWidget::playProfileSound(mProfile, &GuiControlProfile::mSoundButtonDown);
   Parent::onMouseDown(event);
   // Closing deletes this list: nothing may follow.
   mPopUpCtrl->closePopUp();
}

bool GuiPopUpTextListCtrl::onKeyDown(const GuiEvent& event)
{
   if (!isResponsive())
      return false;
   if (isModified(event))
      return Parent::onKeyDown(event);
   switch (event.keyCode)
   {
   case KEY_RETURN: mPopUpCtrl->closePopUp(); return true;
   case KEY_ESCAPE:
      // With no row selected, closePopUp ends without a choice and reports "onCancel"; Return
      // keeps the row and so chooses it.
      mSelectedCell = {-1, -1};
      mPopUpCtrl->closePopUp();
      return true;
   default: return Parent::onKeyDown(event);
   }
}

void GuiPopUpTextListCtrl::onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver)
{
   if (!mProfile || !mFont || !isRowIndex(cell.y))
      return;
   const Row& row = mList[U32(cell.y)];
   // The default matters when getFontColor finds no entry with the row's id, as after a clear()
   // with the list open: it then leaves color alone.
   ColorI color = mProfile->mFontColors[0];
   mPopUpCtrl->getFontColor(color, row.id, selected, mouseOver);
   GSurface::setModulationColor(guiColorF(color));
   GSurface::drawText(mFont.get(), {offset.x + 4 * Video::getResolutionScale(), offset.y}, row.text);
}

void GuiPopUpBackgroundCtrl::onMouseDown(const GuiEvent& event)
{
   mTextList->clearSelection();
   // Closing deletes this background: nothing may follow.
   mPopUpCtrl->closePopUp();
}

// ---- the menu ---------------------------------------------------------------------------------

GuiPopUpMenuCtrl::GuiPopUpMenuCtrl() { mActive = true; }

void GuiPopUpMenuCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("maxPopupHeight", TypeS32, Offset(mMaxPopupHeight, GuiPopUpMenuCtrl));
}

bool GuiPopUpMenuCtrl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Registration sets these afresh, so a setReplaceText made before it is lost.
   mReplaceText = true;
   mSelIndex = -1;
   return true;
}

void GuiPopUpMenuCtrl::onSleep()
{
   // An opening does not outlive the menu's sleep. closePopUp does nothing when the list is
   // closed, but otherwise still takes the selected row and runs the callbacks.
   Parent::onSleep();
   closePopUp();
}

void GuiPopUpMenuCtrl::addEntry(const char* text, S32 id, U32 scheme)
{
   Entry entry{};
   dStrcpyBounded(entry.text, sizeof(entry.text), text ? text : "");
   // The search runs on the cut text and the tilde stays in it. The U8 cast keeps characters above
   // 127 from being sign-extended, and a tilde at the very end yields the terminator, 0, the same
   // as no tilde.
   const char* tilde = dStrchr(entry.text, '~');
   entry.shortcut = tilde ? U16(U8(tilde[1])) : 0;
   entry.id = id;
   entry.scheme = U16(scheme);
   mEntries.push_back(entry);
   // An open list gets the new row at its bottom even when it is reversed; closePopUp allows for
   // that when it maps rows to entries.
   if (mInAction && mTl)
   {
      mTl->addEntry(id, entry.text);
      repositionPopUp();
   }
}

void GuiPopUpMenuCtrl::addScheme(U32 id, ColorI fontColor, ColorI fontColorHL, ColorI fontColorSEL)
{
   // Id 0 is reserved for entries that use the profile's colours. A repeated id is stored too, but
   // getFontColor stops at the first match, so the earlier scheme wins.
   if (id == 0)
      return;
   mSchemes.push_back(Scheme{id, fontColor, fontColorHL, fontColorSEL});
}

void GuiPopUpMenuCtrl::clear()
{
   mEntries.clear();
   setText("");
   mSelIndex = -1;
   mRevNum = 0;
}

void GuiPopUpMenuCtrl::sort()
{
   // std::sort is not stable: entries whose texts differ only in case may end up in either order.
   std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
      return ListText::compareIgnoringCase({a.text, U32(dStrlen(a.text))}, {b.text, U32(dStrlen(b.text))}) < 0;
   });
}

S32 GuiPopUpMenuCtrl::findEntryById(S32 id) const
{
   // Ids need not be unique. Every lookup by id, including selection and row colours, settles on
   // the earliest entry.
   for (U32 i = 0; i < mEntries.size(); ++i)
      if (mEntries[i].id == id)
         return S32(i);
   return -1;
}

S32 GuiPopUpMenuCtrl::findText(const char* text) const
{
   for (const Entry& entry : mEntries)
      if (dStrcasecmp(entry.text, text) == 0)
         return entry.id;
   return -1;
}

S32 GuiPopUpMenuCtrl::getSelectedId() const
{
   // The range check covers both no choice (-1) and an index past the end. An entry whose own id
   // is 0 cannot be told from no choice here.
   return mSelIndex >= 0 && mSelIndex < S32(mEntries.size()) ? mEntries[U32(mSelIndex)].id : 0;
}

void GuiPopUpMenuCtrl::reportChoice(S32 index)
{
   if (index < 0)
   {
      Con::executef(this, 1, "onCancel");
      return;
   }
   // index must be below the entry count, as only negative values are caught above; callers check
   // this first.
   char id[16];
   dSprintf(id, sizeof(id), "%d", mEntries[U32(index)].id);
   Con::executef(this, 3, "onSelect", id, mEntries[U32(index)].text);
}

void GuiPopUpMenuCtrl::setSelected(S32 id)
{
   const S32 index = findEntryById(id);
   if (index >= 0)
   {
      // The choice and text are in place before the callback, so a script that asks for them in
      // "onSelect" gets the new ones. Unlike closePopUp, this path does not run the console
      // command.
      mSelIndex = index;
      setText(mEntries[U32(index)].text);
      reportChoice(index);
      return;
   }
   setText("");
   mSelIndex = -1;
   reportChoice(-1);
   runCommand(mConsoleCommand);
}

void GuiPopUpMenuCtrl::setSelectedByText(const char* text)
{
   // A copy: the callbacks reuse the script's argument storage. By index: they may change the entries.
   const std::string wanted(text ? text : "");
   // The loop goes on after a match, so each match is selected and reported in turn and the last
   // one remains the choice, unless a callback changes it.
   for (U32 i = 0; i < mEntries.size(); ++i)
      if (dStrcasecmp(mEntries[i].text, wanted.c_str()) == 0)
         setSelected(mEntries[i].id);
}

bool GuiPopUpMenuCtrl::getFontColor(ColorI& color, S32 id, bool selected, bool mouseOver) const
{
   const S32 index = findEntryById(id);
   if (index < 0)
      return false;
   // A scheme id with no matching scheme falls through to the profile's colours. In both sources
   // selected takes precedence over mouseOver.
   const U32 schemeId = mEntries[U32(index)].scheme;
   for (const Scheme& scheme : mSchemes)
      if (schemeId != 0 && scheme.id == schemeId)
      {
         color = selected ? scheme.fontColorSEL : mouseOver ? scheme.fontColorHL : scheme.fontColor;
         return true;
      }
   if (!mProfile)
      return false;
   color = selected ? mProfile->mFontColors[3] : mouseOver ? mProfile->mFontColors[1] : mProfile->mFontColors[0];
   return true;
}

void GuiPopUpMenuCtrl::setEnumContent(const char* className, const char* fieldName)
{
   AbstractClassRep* rep = AbstractClassRep::getClassList();
   while (rep && dStrcasecmp(rep->getClassName(), className) != 0)
      rep = rep->next;
   if (!rep)
   {
      Con::warnf("failed to locate class rep for '%s'", className);
      return;
   }
   const AbstractClassRep::Field* found = nullptr;
   for (const AbstractClassRep::Field& field : rep->getFieldList())
      if (field.name && dStrcasecmp(field.name, fieldName) == 0)
      {
         found = &field;
         break;
      }
   if (!found)
   {
      Con::warnf("failed to locate field '%s' for class '%s'", fieldName, className);
      return;
   }
   if (found->type != TypeEnum || !found->table)
   {
      Con::warnf("field '%s' is not an enumeration for class '%s'", fieldName, className);
      return;
   }
   // Entries are appended to those already there. The id is the value stored in the enumeration
   // table, not the row's position.
   for (S32 i = 0; i < found->table->size; ++i)
      addEntry(found->table->table[i].label, found->table->table[i].index);
}

// ---- input ------------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onMouseDown(const GuiEvent& event)
{
   guiWidget::playProfileSound(mProfile, &GuiControlProfile::mSoundButtonDown);
   onAction();
}

bool GuiPopUpMenuCtrl::onKeyDown(const GuiEvent& event)
{
   if (!mVisible || !mActive || !mAwake)
      return false;
   if (event.keyCode == KEY_RETURN && !isModified(event))
   {
      onAction();
      return true;
   }
   // With no choice (-1), Right or Down picks entry 0, while Left and Up do nothing until the
   // choice is above 0. The key still goes on to the parent after a move.
   const S32 count = S32(mEntries.size());
   if ((event.keyCode == KEY_LEFT || event.keyCode == KEY_UP) && mSelIndex > 0)
      setSelected(mEntries[U32(mSelIndex - 1)].id);
   else if ((event.keyCode == KEY_RIGHT || event.keyCode == KEY_DOWN) && mSelIndex + 1 < count)
      setSelected(mEntries[U32(mSelIndex + 1)].id);
   return Parent::onKeyDown(event);
}

// ---- opening and closing ------------------------------------------------------------------------

void GuiPopUpMenuCtrl::buildPopUpControls()
{
   GuiPopUpTextListCtrl* list = new GuiPopUpTextListCtrl(this);
   list->setControlProfile(mProfile);
   GuiScrollCtrl* scroll = new GuiScrollCtrl;
   scroll->setControlProfile(mProfile);
   // No horizontal bar is needed, because onAction widens the cells to the longest entry.
   scroll->mForceHScrollBar = ScrollBarAlwaysOff;
   scroll->mForceVScrollBar = ScrollBarDynamic;
   mTl = list;
   mSc = scroll;
   mBackground = new GuiPopUpBackgroundCtrl(this, list);
   // The menu's profile, so that the background takes clicks whenever the list does.
   mBackground->setControlProfile(mProfile);
}

void GuiPopUpMenuCtrl::fillList(bool reversed)
{
   // Starts from an empty list because onAction may fill it twice, the second time reversed. Three
   // entries then appear as 2, 1, 0.
   mTl->clear();
   const U32 count = mEntries.size();
   for (U32 i = 0; i < count; ++i)
   {
      const Entry& entry = mEntries[reversed ? count - 1 - i : i];
      mTl->addEntry(entry.id, entry.text);
   }
}

void GuiPopUpMenuCtrl::onAction()
{
   GuiCanvas* root = getRoot();
   if (!root || !mFont)
      return;
   // A second opening would orphan the first one's controls.
   if (mInAction)
      closePopUp();
   buildPopUpControls();
   const Point2F screen = root->getExtent();
   mBackground->resize({0, 0}, screen);

   F32 width = F32(S32(mExtent.x));
   F32 widest = 0;
   for (const Entry& entry : mEntries)
      widest = std::max(widest, F32(mFont->getStringWidth(entry.text)));
   // Setting widest equal to width marks the list as widened, so the scroll bar cases below add 20
   // more. A menu 100 wide with a text of 130 gives 140, or 160 with a bar; texts narrower than
   // the menu leave the width at 100.
   if (widest > width)
   {
      width = widest + 10;
      widest = width;
   }
   const F32 fontHeight = mFont->getHeight();
   mTl->setCellSize({width, fontHeight + 3});
   fillList(false);
   mRevNum = 0;

   const Point2F corner = localToGlobalCoord({0, 0});
   Point2F start{corner.x, corner.y + mExtent.y};
   // Space under the menu less a margin of 5: a screen 600 high, with the menu at 100 and 20 high,
   // leaves 475. If the list does not fit there, it still opens below, scrolling, unless there is
   // more room above.
   const F32 roomBelow = F32(S32(screen.y - corner.y - mExtent.y - 5));
   const F32 need = mTl->getHeight() + 2;
   F32 height = 0;
   bool scrollBar = false;
   if (need <= roomBelow)
      height = F32(S32(need));
   else if (corner.y - 5 <= roomBelow)
   {
      scrollBar = true;
      if (widest >= width)
         width += 20;
      mTl->setCellSize({width, fontHeight + 2});
      height = roomBelow;
   }
   else
   {
      // Above the menu the order is reversed, so the first entry sits nearest to it. The chosen
      // entry's row is mirrored too: entry 1 of 5 is row 3.
      fillList(true);
      const S32 rows = S32(mTl->getRowCount());
      if (mSelIndex >= 0 && mSelIndex < rows)
         mTl->setSelectedRow(rows - mSelIndex - 1);
      // closePopUp needs this to undo the reversal. A single row gives 0, which is harmless
      // because row 0 is entry 0 either way.
      mRevNum = rows - 1;
      const F32 roomAbove = F32(S32(corner.y - 5));
      if (need <= roomAbove)
      {
         height = F32(S32(need));
         start.y = corner.y - need - 1;
      }
      else
      {
         scrollBar = true;
         if (widest >= width)
            width += 20;
         mTl->setCellSize({width, fontHeight + 2});
         // From 4, a height of corner.y - 5 ends at corner.y - 1, the same gap of one above the
         // menu as when the whole list fits.
         start.y = 4;
         height = roomAbove;
      }
   }

   // The scroll control is placed in the background's coordinates. A list that would pass the
   // right edge is moved left by its extra width, lining its right side up with the menu's: 160
   // against 100 moves it by 60.
   Point2F position = mBackground->globalToLocalCoord(start);
   if (position.x + width > mBackground->getWidth() && width > mExtent.x)
      position.x -= width - mExtent.x;
   mSc->mMinExtent = {0, 0};
   mSc->resize(position, {width - 1, height});

   mSc->registerObject();
   mTl->registerObject();
   mBackground->registerObject();
   mSc->addObject(mTl);
   mBackground->addObject(mSc);
   root->pushDialog(mBackground, PopUpLayer);

   if (scrollBar && mSelIndex >= 0)
   {
      // The row that shows the chosen entry, in this opening's order.
      const S32 row = mRevNum > 0 ? mRevNum - mSelIndex : mSelIndex;
      mTl->scrollCellVisible({0, row});
   }
   mTl->setFirstResponder();
   // Set last, once all three controls are in place, because addEntry and closePopUp act on them
   // only while this is true.
   mInAction = true;
}

void GuiPopUpMenuCtrl::closePopUp()
{
   if (!mInAction)
      return;
   S32 index = -1;
   if (mTl)
   {
      // The choice must be read before the list is deleted. Reversed with 5 rows, mRevNum is 4 and
      // row 1 gives entry 3; row 5, added while open, lies past mRevNum and is entry 5 itself. In
      // normal order mRevNum is 0 and each row is its own index.
      const S32 row = mTl->getSelectedRow();
      if (row != -1)
         index = mRevNum >= row ? mRevNum - row : row;
   }
   // Entries cleared while the list was open leave rows that choose nothing.
   if (index >= S32(mEntries.size()))
      index = -1;
   mSelIndex = index;
   if (index != -1)
   {
      // Without mReplaceText the choice is made but the shown text stays. A cancelled opening also
      // leaves the text, though the choice is dropped.
      if (mReplaceText)
         setText(mEntries[U32(index)].text);
      setIntVariable(mEntries[U32(index)].id);
   }
   // Cleared before the teardown, so a call back into closePopUp from there returns at once
   // instead of deleting the controls twice.
   mInAction = false;
   if (mTl)
      mTl->mouseUnlock();
   if (GuiCanvas* root = getRoot(); root && mBackground)
      root->popDialog(mBackground);
   if (mBackground && mSc)
      mBackground->removeObject(mSc);
   // Deletion goes from the inside out: the list, then the scroll control that held it, then the
   // background.
   if (mTl)
      mTl->deleteObject();
   if (mSc)
      mSc->deleteObject();
   if (mBackground)
      mBackground->deleteObject();
   setFirstResponder();
   // Script runs last, when the opening is gone, so a callback may open the menu again.
   reportChoice(mSelIndex);
   runCommand(mConsoleCommand);
}

// ---- drawing ----------------------------------------------------------------------------------

void GuiPopUpMenuCtrl::onRender(Point2F offset, const RectF& updateRect)
{
   if (!mProfile)
      return;
   const F32 scale = Video::getResolutionScale();
   if (mProfile->mBorder != 0 && mProfile->mOpaque)
   {
      drawFilledBorder({offset, mExtent}, mProfile->mBorderColorHL, mProfile->mFillColor);
      // The arrow box is 16 wide and starts 18 from the right edge, which leaves a margin of 2,
      // all scaled. Its fill shows whether the list is open.
      const RectF arrow{{offset.x + mExtent.x - 18 * scale, offset.y + 2 * scale}, {16 * scale, mExtent.y - 4 * scale}};
      drawFilledBorder(arrow, mProfile->mBorderColorHL, mInAction ? mProfile->mFillColorHL : mProfile->mFillColorNA);
   }
   if (!mFont)
      return;
   const F32 textWidth = F32(mFont->getStringWidth(mText));
   // Any alignment other than right or centre starts at 4. For a menu 100 wide and a text of 40,
   // right gives 60 and centre 30.
   F32 x = 4;
   if (mProfile->mAlignment == JustifyRight)
      x = mExtent.x - textWidth;
   else if (mProfile->mAlignment == JustifyCenter)
      x = (mExtent.x - textWidth) * 0.5f;
   const F32 y = (mExtent.y - mFont->getHeight()) * 0.5f;
   GSurface::setModulationColor(guiColorF(mProfile->mFontColors[0]));
   GSurface::drawText(mFont.get(), {offset.x + x, offset.y + y}, mText);
}

// ---- console methods --------------------------------------------------------------------------

ConsoleMethod(GuiPopUpMenuCtrl, add, void, 4, 5, "(text, id [, scheme])")
{
   // argv[2] is the first script argument, so argc is 5 only when a scheme was passed; otherwise 0
   // selects the profile's colours.
   object->addEntry(argv[2], dAtoi(argv[3]), argc > 4 ? U32(dAtoi(argv[4])) : 0);
}

ConsoleMethod(GuiPopUpMenuCtrl, addScheme, void, 6, 6, "(id, fontColor, fontColorHL, fontColorSEL) colours \"r g b\"")
{
   object->addScheme(U32(dAtoi(argv[2])), parseSchemeColor(argv[3]), parseSchemeColor(argv[4]),
                     parseSchemeColor(argv[5]));
}

ConsoleMethod(GuiPopUpMenuCtrl, setText, void, 3, 3, "(text)") { object->setText(argv[2]); }

ConsoleMethod(GuiPopUpMenuCtrl, getText, const char*, 2, 2, "()") { return object->getText(); }

ConsoleMethod(GuiPopUpMenuCtrl, clear, void, 2, 2, "() entries, text and choice; the schemes stay")
{
   object->clear();
}

ConsoleMethod(GuiPopUpMenuCtrl, sort, void, 2, 2, "() by text, ignoring case") { object->sort(); }

ConsoleMethod(GuiPopUpMenuCtrl, forceOnAction, void, 2, 2, "() opens the list") { object->onAction(); }

// Not a cancel: a row selected in the open list becomes the choice, just as with Return.
ConsoleMethod(GuiPopUpMenuCtrl, forceClose, void, 2, 2, "()") { object->closePopUp(); }

ConsoleMethod(GuiPopUpMenuCtrl, getSelected, S32, 2, 2, "() id of the chosen entry, 0 when none")
{
   return object->getSelectedId();
}

ConsoleMethod(GuiPopUpMenuCtrl, setSelected, void, 3, 3, "(id)") { object->setSelected(dAtoi(argv[2])); }

ConsoleMethod(GuiPopUpMenuCtrl, setSelectedByText, void, 3, 3, "(text) every entry of that text, in order")
{
   object->setSelectedByText(argv[2]);
}

ConsoleMethod(GuiPopUpMenuCtrl, getTextById, const char*, 3, 3, "(id)")
{
   // An unknown id gives an empty string, the same as an entry without text.
   const S32 index = object->findEntryById(dAtoi(argv[2]));
   return index >= 0 ? object->getEntry(U32(index)).text : "";
}

ConsoleMethod(GuiPopUpMenuCtrl, setEnumContent, void, 4, 4, "(className, fieldName)")
{
   object->setEnumContent(argv[2], argv[3]);
}

ConsoleMethod(GuiPopUpMenuCtrl, findText, S32, 3, 3, "(text) id of the first entry of that text, -1 when none")
{
   return object->findText(argv[2]);
}

ConsoleMethod(GuiPopUpMenuCtrl, size, S32, 2, 2, "() number of entries") { return S32(object->getEntryCount()); }

ConsoleMethod(GuiPopUpMenuCtrl, replaceText, void, 3, 3, "(flag) read as an integer")
{
   // Words such as "true" read as 0 and so turn replacing off; pass 1 to turn it on.
   object->setReplaceText(dAtoi(argv[2]) != 0);
}
