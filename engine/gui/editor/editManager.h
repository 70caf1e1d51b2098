// EditManager and CellGroup: the mission editor's mode switch and its file
// groups. See guiEditor.h.
#pragma once

#include "gui/core/guiControl.h"
#include "math/mMatrix.h"

/// While awake, the world is in editing mode: every object heard
/// onEditorWake and "editingMission" is true. Several managers may be awake
/// at once: the mode lasts until the last one sleeps. Ten camera bookmarks
/// keep the control object's transform.
class EditManager : public GuiControl
{
   typedef GuiControl Parent;

public:
   static constexpr S32 BookmarkCount = 10;

   EditManager();

   /// Index 0 to 9: the control object's transform is kept; others change nothing.
   void setBookmark(S32 index);
   /// Index 0 to 9: the control object is moved to the kept transform.
   void gotoBookmark(S32 index);
   const Matrix4F& getBookmark(S32 index) const { return mBookmarks[index]; }
   /// The number of managers awake now.
   static S32 awakeCount() { return smAwakeCount; }

   bool onWake() override;
   void onSleep() override;

   DECLARE_CONOBJECT(EditManager);

private:
   Matrix4F mBookmarks[BookmarkCount];
   static S32 smAwakeCount;
};

/// A simulation object naming a mission file ("fileName").
class CellGroup : public SimObject
{
   typedef SimObject Parent;

public:
   StringTableEntry mFileName = "";

   static void initPersistFields();
   DECLARE_CONOBJECT(CellGroup);
};
