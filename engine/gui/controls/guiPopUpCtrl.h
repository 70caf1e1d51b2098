// GuiPopUpMenuCtrl: the drop-down menu, with the list, scroll control and
// screen-wide background each opening builds. See guiControls.h.
#pragma once

#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "gui/controls/guiTextListCtrl.h"

class GuiPopUpMenuCtrl;

/// The opened menu's list: rows in the entries' colours; a click, Return or
/// Escape closes the menu. Scripts see it as a GuiTextListCtrl.
class GuiPopUpTextListCtrl : public GuiTextListCtrl
{
   typedef GuiTextListCtrl Parent;

public:
   explicit GuiPopUpTextListCtrl(GuiPopUpMenuCtrl* menu) : mPopUpCtrl(menu) {}

   void onMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   void onRenderCell(Point2F offset, Point2I cell, bool selected, bool mouseOver) override;

private:
   GuiPopUpMenuCtrl* mPopUpCtrl;
};

/// Covers the screen under the opened list; a click on it closes the menu
/// without a choice. Draws nothing of its own. Scripts see it as a GuiControl.
class GuiPopUpBackgroundCtrl : public GuiControl
{
   typedef GuiControl Parent;

public:
   GuiPopUpBackgroundCtrl(GuiPopUpMenuCtrl* menu, GuiPopUpTextListCtrl* list) : mPopUpCtrl(menu), mTextList(list) {}

   void onMouseDown(const GuiEvent& event) override;
   void onRender(Point2F offset, const RectF& updateRect) override { renderChildControls(offset, updateRect); }

private:
   GuiPopUpMenuCtrl* mPopUpCtrl;
   GuiPopUpTextListCtrl* mTextList;
};

class GuiPopUpMenuCtrl : public GuiTextCtrl
{
   typedef GuiTextCtrl Parent;

public:
   static constexpr U32 EntryTextMax = 255;

   struct Entry
   {
      /// At most EntryTextMax characters; longer texts are cut.
      char text[EntryTextMax + 1];
      S32 id;
      /// The character after the first "~", 0 when none; kept, not used here.
      U16 shortcut;
      /// 0: the profile's colours.
      U16 scheme;
   };

   struct Scheme
   {
      U32 id;
      ColorI fontColor, fontColorHL, fontColorSEL;
   };

   S32 mMaxPopupHeight = 200;

   GuiPopUpMenuCtrl();

   // ---- the pop-up's own virtual operations, in their fixed order ----
   /// Fresh list, scroll control and background, not yet registered.
   virtual void buildPopUpControls();
   virtual void repositionPopUp() {}
   /// Takes the list's choice, removes the opening and reports it.
   virtual void closePopUp();

   void addEntry(const char* text, S32 id, U32 scheme = 0);
   /// Id 0 adds nothing.
   void addScheme(U32 id, ColorI fontColor, ColorI fontColorHL, ColorI fontColorSEL);
   /// The first entry with id becomes the choice ("onSelect"); none: no choice, "onCancel" and `Command`.
   void setSelected(S32 id);
   /// No entries, no text, no choice; the schemes stay.
   void clear();
   /// Entries by text, ignoring ASCII case; the choice keeps its index.
   void sort();
   /// The row colour for an entry id, from its scheme or the profile; false when no entry has the id.
   bool getFontColor(ColorI& color, S32 id, bool selected, bool mouseOver) const;
   /// One entry per row of the class field's enumeration; warnings when there is none.
   void setEnumContent(const char* className, const char* fieldName);
   /// Index of the first entry with id, -1 when none.
   S32 findEntryById(S32 id) const;
   /// Id of the first entry whose text equals text, ignoring case; -1 when none.
   S32 findText(const char* text) const;
   /// Id of the chosen entry, 0 when none.
   S32 getSelectedId() const;
   S32 getSelectedIndex() const { return mSelIndex; }
   U32 getEntryCount() const { return mEntries.size(); }
   const Entry& getEntry(U32 index) const { return mEntries[index]; }
   void setSelectedByText(const char* text);
   void setReplaceText(bool replace) { mReplaceText = replace; }
   bool isOpen() const { return mInAction; }
   GuiPopUpTextListCtrl* getList() const { return mTl; }
   GuiScrollCtrl* getScroll() const { return mSc; }

   bool onAdd() override;
   void onRender(Point2F offset, const RectF& updateRect) override;
   void onSleep() override;
   const char* getScriptValue() override { return getText(); }
   void onMouseUp(const GuiEvent& event) override {}
   void onMouseDown(const GuiEvent& event) override;
   bool onKeyDown(const GuiEvent& event) override;
   /// Opens the list below, with a scroll bar below, or above the control, as the screen allows.
   void onAction() override;

   static void initPersistFields();
   DECLARE_CONOBJECT(GuiPopUpMenuCtrl);

private:
   /// "onSelect" (id, text) of the entry at index, or "onCancel" for -1.
   void reportChoice(S32 index);
   /// The opening's rows: the entries in order, or reversed (above the control).
   void fillList(bool reversed);

   SimObjectPtr<GuiPopUpTextListCtrl> mTl;
   SimObjectPtr<GuiScrollCtrl> mSc;
   SimObjectPtr<GuiPopUpBackgroundCtrl> mBackground;
   DynamicArray<Entry> mEntries;
   DynamicArray<Scheme> mSchemes;
   S32 mSelIndex = -1;
   /// Row count - 1 when the opening lists the entries reversed, else 0.
   S32 mRevNum = 0;
   bool mInAction = false;
   bool mReplaceText = false;
};
