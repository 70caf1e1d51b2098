// GuiEditCtrl: the selection, its operations, selection files, edit mode
// and the script methods (input and drawing are in guiEditCtrlInput.cpp).
#include "gui/editor/guiEditCtrl.h"

#include <algorithm>

#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "gui/core/guiEditorLink.h"
#include "net/fileDownload.h"
#include "sim/simBase.h"

// Keeps the set of controls being edited and carries out the operations on it: aligning, moving,
// deleting, reordering, saving and loading. The selection is held as references that clear
// themselves when a control is deleted, and selection() turns them into a plain list of live
// controls for the other methods. mContentControl is the root being edited and mCurrentAddSet the
// container that new or loaded controls go into, falling back to the root when unset. Script hears
// of changes through callbacks, which may themselves alter the selection or delete controls, so
// the code around them checks its pointers again. Waking makes an editor the active one, and
// sleeping or destruction withdraws it.
IMPLEMENT_CONOBJECT(GuiEditCtrl);

// Set on waking and cleared by the same editor on sleep or destruction.
GuiEditCtrl* GuiEditCtrl::smActiveEditor = nullptr;

GuiEditCtrl::GuiEditCtrl()
{
   // Edit mode is the Active flag.
   mActive = true;
}

GuiEditCtrl::~GuiEditCtrl()
{
   // An editor that is not the active one must leave the link alone, or it would detach the one in
   // use.
   if (smActiveEditor == this)
      setActiveEditor(nullptr);
}

void GuiEditCtrl::setActiveEditor(GuiEditCtrl* editor)
{
   smActiveEditor = editor;
   GuiEditorLink::Link& link = GuiEditorLink::active();
   link.editor = editor;
   link.addSet = [](GuiControl* self) { return static_cast<GuiEditCtrl*>(self)->getCurrentAddSet(); };
   link.setSelection = [](GuiControl* self, GuiControl* control) {
      static_cast<GuiEditCtrl*>(self)->setSelection(control);
   };
}

// ---- callbacks ----------------------------------------------------------------------------

void GuiEditCtrl::callback(const char* name) { Con::executef(this, 1, name); }

void GuiEditCtrl::callback(const char* name, GuiControl* control)
{
   // Script receives the control as its id in text. A 32-bit id needs at most 10 digits and a
   // terminator, so 16 bytes are enough.
   char id[16];
   dSprintf(id, sizeof(id), "%u", control->getId());
   Con::executef(this, 2, name, id);
}

// Sends onSelect only when exactly one control is selected; none or several send nothing.
void GuiEditCtrl::reportSingle()
{
   const std::vector<GuiControl*>& selected = selection();
   if (selected.size() == 1)
      callback("onSelect", selected[0]);
}

// ---- the selection ------------------------------------------------------------------------

const std::vector<GuiControl*>& GuiEditCtrl::selection()
{
   // A control deleted elsewhere has cleared its reference: drop it.
   std::erase_if(mSelection, [](const SimObjectPtr<GuiControl>& control) { return control.isNull(); });
   // The list is a member refilled by each call, so a returned reference changes as soon as
   // anything calls selection() again. Take a copy, as deleteSelection does, when the work may
   // lead to that.
   mSelectionView.clear();
   for (const SimObjectPtr<GuiControl>& control : mSelection)
      mSelectionView.push_back(control);
   return mSelectionView;
}

bool GuiEditCtrl::isSelected(GuiControl* control)
{
   const std::vector<GuiControl*>& selected = selection();
   return std::find(selected.begin(), selected.end(), control) != selected.end();
}

// Silent, unlike clearWithCallback.
void GuiEditCtrl::clearSelection() { mSelection.clear(); }

// The callback runs before the clearing, so script can still ask for the old selection.
void GuiEditCtrl::clearWithCallback()
{
   callback("onClearSelected");
   clearSelection();
}

// Keeps locked controls out of the selection. addSelection and loadSelection append directly and
// do not pass through this test.
void GuiEditCtrl::appendUnlessLocked(GuiControl* control, bool announce)
{
   if (control->isLocked())
      return;
   mSelection.emplace_back(control);
   if (announce)
      callback("onAddSelected", control);
}

// Adds the control as it is, with no test for a lock or a duplicate and no callback.
void GuiEditCtrl::addSelection(GuiControl* control) { mSelection.emplace_back(control); }

void GuiEditCtrl::removeSelection(GuiControl* control)
{
   auto found = std::find_if(mSelection.begin(), mSelection.end(),
                             [control](const SimObjectPtr<GuiControl>& entry) { return entry == control; });
   if (found != mSelection.end())
      mSelection.erase(found);
}

// Root and add set are changed before the callback, so onClearSelected already sees the new root.
void GuiEditCtrl::setRoot(GuiControl* root)
{
   mContentControl = root;
   mCurrentAddSet = root;
   clearWithCallback();
}

// Choosing the current set again keeps the selection. Otherwise the callback runs while the old
// set is still in place, the reverse of setRoot.
void GuiEditCtrl::setCurrentAddSet(GuiControl* addSet)
{
   if (addSet == mCurrentAddSet)
      return;
   callback("onClearSelected");
   mCurrentAddSet = addSet;
   clearSelection();
}

void GuiEditCtrl::setSelection(GuiControl* control)
{
   clearWithCallback();
   // The root itself is not selectable: choosing it empties the selection and makes it the add
   // set.
   if (control == mContentControl)
   {
      mCurrentAddSet = mContentControl;
      return;
   }
   appendUnlessLocked(control, true);
}

// Makes the control's parent the add set and clears the selection when that parent differs, even
// if add is true. Adding a control from another container therefore starts a new selection. No
// onAddSelected is sent.
void GuiEditCtrl::select(GuiControl* control, bool add)
{
   if (control == mContentControl)
   {
      mCurrentAddSet = mContentControl;
      clearWithCallback();
      return;
   }
   GuiControl* parent = control->getParent();
   if (parent != mCurrentAddSet || !add)
      clearWithCallback();
   mCurrentAddSet = parent;
   appendUnlessLocked(control, false);
}

// With neither an add set nor a root the control is left where it is.
void GuiEditCtrl::addNewCtrl(GuiControl* control)
{
   if (!mCurrentAddSet)
      mCurrentAddSet = mContentControl;
   if (!mCurrentAddSet)
      return;
   mCurrentAddSet->addObject(control);
   clearWithCallback();
   appendUnlessLocked(control, true);
}

void GuiEditCtrl::selectAll()
{
   if (!mCurrentAddSet)
      return;
   clearWithCallback();
   // The set and its size are tested on each turn because onAddSelected runs script, which can
   // change either.
   for (U32 i = 0; mCurrentAddSet && i < mCurrentAddSet->size(); i++)
      appendUnlessLocked(mCurrentAddSet->childAt(i), true);
}

void GuiEditCtrl::deleteSelection()
{
   // Each control once, and none below another selected control: deleting
   // that one deletes it too.
   std::vector<SimObjectPtr<GuiControl>> doomed;
   // A copy, since the parent walk below compares against the whole selection while doomed is
   // being built.
   const std::vector<GuiControl*> selected = selection();
   for (GuiControl* control : selected)
   {
      bool covered = false;
      // Looks at each ancestor, not just the parent. With a panel and a button inside it both
      // selected, only the panel is listed.
      for (GuiControl* above = control->getParent(); above && !covered; above = above->getParent())
         covered = std::find(selected.begin(), selected.end(), above) != selected.end();
      bool listed = std::any_of(doomed.begin(), doomed.end(), [control](const auto& entry) { return entry == control; });
      if (!covered && !listed)
         doomed.emplace_back(control);
   }
   // Emptied before the deletions, without onClearSelected. The references in doomed clear
   // themselves, so a control that went away with an earlier one is skipped.
   clearSelection();
   for (SimObjectPtr<GuiControl>& control : doomed)
      if (control)
         control->deleteObject();
}

// The size stays as it is. A single moved control is announced again through onSelect.
void GuiEditCtrl::moveSelection(const Point2F& delta)
{
   for (GuiControl* control : selection())
      control->resize(control->getPosition() + delta, control->getExtent());
   reportSingle();
}

// Sets the controls one after another from the start of the bounds with equal gaps. Heights 20, 30
// and 10 in a span of 100 leave 40 for two gaps of 20, giving positions 0, 40 and 90. It divides
// by the count less one, so at least two controls are needed, which justify ensures.
void GuiEditCtrl::spaceEvenly(bool vertical, const RectF& bounds, F32 sum)
{
   auto along = [vertical](GuiControl* control) { return vertical ? control->getTop() : control->getLeft(); };
   std::vector<GuiControl*> sorted;
   for (GuiControl* control : selection())
   {
      // Before the first with a strictly greater coordinate: ties keep selection order.
      auto at = std::find_if(sorted.begin(), sorted.end(),
                             [&](GuiControl* other) { return along(other) > along(control); });
      sorted.insert(at, control);
   }
   const F32 span = vertical ? bounds.extent.y : bounds.extent.x;
   // Cut to whole pixels, so the last control can end slightly short of the bounds. The gap is
   // negative when the controls are longer than the span: 60 in 50 with three controls gives -5,
   // and they overlap.
   const S32 gap = S32((F32(S32(span)) - sum) / F32(sorted.size() - 1));
   F32 running = vertical ? bounds.point.y : bounds.point.x;
   for (GuiControl* control : sorted)
   {
      Point2F position = control->getPosition();
      (vertical ? position.y : position.x) = F32(S32(running));
      control->resize(position, control->getExtent());
      running = F32(S32(running)) + (vertical ? control->getHeight() : control->getWidth()) + F32(gap);
   }
}

void GuiEditCtrl::justify(S32 mode)
{
   const std::vector<GuiControl*> selected = selection();
   // One control alone has nothing to line up with, and spaceEvenly would divide by zero.
   if (selected.size() < 2)
      return;
   // The bounds start from the first control and grow over the others. The sums of widths and
   // heights serve only the two spacing modes.
   F32 minX = selected[0]->getLeft(), minY = selected[0]->getTop();
   F32 maxRight = minX + selected[0]->getWidth(), maxBottom = minY + selected[0]->getHeight();
   F32 widths = 0, heights = 0;
   for (GuiControl* control : selected)
   {
      minX = std::min(minX, control->getLeft());
      minY = std::min(minY, control->getTop());
      maxRight = std::max(maxRight, control->getLeft() + control->getWidth());
      maxBottom = std::max(maxBottom, control->getTop() + control->getHeight());
      widths += control->getWidth();
      heights += control->getHeight();
   }
   const RectF bounds{{minX, minY}, {maxRight - minX, maxBottom - minY}};
   if (mode == SpaceVertical || mode == SpaceHorizontal)
   {
      spaceEvenly(mode == SpaceVertical, bounds, mode == SpaceVertical ? heights : widths);
      return;
   }
   for (GuiControl* control : selected)
   {
      Point2F position = control->getPosition();
      // An unknown mode returns on the first control, before anything has been resized. Centring
      // uses the middle of the bounds: from 10 with width 100, a control 40 wide goes to 40.
      switch (mode)
      {
      case AlignLeft: position.x = minX; break;
      case AlignCenter: position.x = minX + (F32(S32(bounds.extent.x)) - control->getWidth()) * 0.5f; break;
      case AlignRight: position.x = maxRight - control->getWidth() + 1; break;
      case AlignTop: position.y = minY; break;
      case AlignBottom: position.y = maxBottom - control->getHeight() + 1; break;
      default: return;
      }
      control->resize(position, control->getExtent());
   }
}

void GuiEditCtrl::bringToFront()
{
   const std::vector<GuiControl*>& selected = selection();
   if (selected.size() == 1 && mCurrentAddSet)
      mCurrentAddSet->reorderObject(selected[0]);
}

void GuiEditCtrl::pushToBack()
{
   const std::vector<GuiControl*>& selected = selection();
   // The size test keeps first() from being asked of an empty set.
   if (selected.size() == 1 && mCurrentAddSet && mCurrentAddSet->size() > 0)
      mCurrentAddSet->reorderObject(selected[0], mCurrentAddSet->first());
}

// Each id is followed by a space, the last one too: "12 15 ".
std::string GuiEditCtrl::getSelectedText()
{
   std::string text;
   for (GuiControl* control : selection())
      text += std::to_string(control->getId()) + " ";
   return text;
}

// ---- selection files ----------------------------------------------------------------------

bool GuiEditCtrl::isSelectionFileName(const char* fileName)
{
   // A load runs the file as script: only relative names inside the folders.
   return FileDownload::isSafeDataPath(fileName);
}

void GuiEditCtrl::saveSelection(const char* fileName)
{
   const std::vector<GuiControl*> selected = selection();
   if (selected.empty())
      return;
   // Checked before the file is opened, because opening for writing would already touch it.
   if (!isSelectionFileName(fileName))
   {
      Con::errorf("GuiEditCtrl::saveSelection - refused file name \"%s\" (a relative path without \"..\")", fileName);
      return;
   }
   FileStream stream;
   if (!ResourceAccess::openFile(stream, fileName, File::FileWrite))
      return;
   // A plain set only refers to its members, so the controls keep their parents and deleting the
   // set leaves them alive.
   SimSet* clipboard = new SimSet;
   clipboard->registerObject();
   Sim::getRootGroup()->addObject(clipboard);
   // loadSelection finds the saved set by this name, so the two must agree.
   clipboard->assignName("guiClipboard");
   for (GuiControl* control : selected)
      clipboard->addObject(control);
   clipboard->write(stream, 0);
   clipboard->deleteObject();
   stream.close();
}

void GuiEditCtrl::loadSelection(const char* fileName)
{
   if (!mCurrentAddSet)
      mCurrentAddSet = mContentControl;
   if (!isSelectionFileName(fileName))
   {
      Con::errorf("GuiEditCtrl::loadSelection - refused file name \"%s\" (a relative path without \"..\")", fileName);
      return;
   }
   // Running the file is what creates guiClipboard. If no such set exists afterwards, the load
   // ends with the selection unchanged.
   Con::executef(2, "exec", fileName);
   SimSet* clipboard = nullptr;
   if (!Sim::findObject("guiClipboard", clipboard))
      return;
   // Gathered first, so the clipboard is not being walked while addObject and the callbacks can
   // change it. Members that are not controls are passed over.
   std::vector<SimObjectPtr<GuiControl>> members;
   for (SimObject* member : *clipboard)
      if (GuiControl* control = dynamic_cast<GuiControl*>(member))
         members.emplace_back(control);
   // An empty clipboard leaves the current selection alone.
   if (clipboard->size() > 0)
      clearWithCallback();
   for (SimObjectPtr<GuiControl>& control : members)
   {
      // An earlier onAddSelected may have deleted this control or dropped the add set.
      if (!control || !mCurrentAddSet)
         continue;
      mCurrentAddSet->addObject(control);
      mSelection.emplace_back(control);
      callback("onAddSelected", control);
   }
   // Looked up again because a callback may have removed it. Deleting it keeps a later load from
   // finding this one's set.
   if (Sim::findObject("guiClipboard", clipboard))
      clipboard->deleteObject();
}

void GuiEditCtrl::setEditing(bool on)
{
   mActive = on;
   clearWithCallback();
   // Switching on while awake forgets the add set, so the next added or loaded control goes to the
   // root. selectAll does nothing until a set is chosen.
   if (on && mAwake)
      mCurrentAddSet = nullptr;
}

bool GuiEditCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   setActiveEditor(this);
   setEditing(true);
   return true;
}

void GuiEditCtrl::onSleep()
{
   // Another editor may have woken in the meantime and must stay active.
   if (smActiveEditor == this)
      setActiveEditor(nullptr);
   Parent::onSleep();
}

// ---- script methods -----------------------------------------------------------------------

namespace
{
// Gives null when nothing is found, and the script methods then leave the editor unchanged.
GuiControl* findControl(const char* name)
{
   GuiControl* control = nullptr;
   Sim::findObject(name, control);
   return control;
}
} // namespace

ConsoleMethod(GuiEditCtrl, setRoot, void, 3, 3, "")
{
   if (GuiControl* control = findControl(argv[2]))
      object->setRoot(control);
}

ConsoleMethod(GuiEditCtrl, addNewCtrl, void, 3, 3, "")
{
   if (GuiControl* control = findControl(argv[2]))
      object->addNewCtrl(control);
}

ConsoleMethod(GuiEditCtrl, addSelection, void, 3, 3, "")
{
   GuiControl* control = nullptr;
   // Accepts ids only: a name converts to 0 and is ignored even if such a control exists.
   if (Sim::findObject(argv[2], control) && dAtoi(argv[2]) > 0)
      object->addSelection(control);
}

ConsoleMethod(GuiEditCtrl, removeSelection, void, 3, 3, "")
{
   if (GuiControl* control = findControl(argv[2]))
      object->removeSelection(control);
}

ConsoleMethod(GuiEditCtrl, clearSelection, void, 2, 2, "") { object->clearSelection(); }

// Passes false for add, so a script selection replaces the one before it.
ConsoleMethod(GuiEditCtrl, select, void, 3, 3, "")
{
   if (GuiControl* control = findControl(argv[2]))
      object->select(control, false);
}

ConsoleMethod(GuiEditCtrl, setCurrentAddSet, void, 3, 3, "")
{
   GuiControl* control = findControl(argv[2]);
   if (!control)
   {
      Con::printf("%s(): Invalid control: %s", argv[0], argv[2]);
      return;
   }
   object->setCurrentAddSet(control);
}

ConsoleMethod(GuiEditCtrl, toggle, void, 2, 2, "") { object->setEditing(!object->isEditing()); }
ConsoleMethod(GuiEditCtrl, justify, void, 3, 3, "") { object->justify(dAtoi(argv[2])); }
ConsoleMethod(GuiEditCtrl, bringToFront, void, 2, 2, "") { object->bringToFront(); }
ConsoleMethod(GuiEditCtrl, pushToBack, void, 2, 2, "") { object->pushToBack(); }
ConsoleMethod(GuiEditCtrl, deleteSelection, void, 2, 2, "") { object->deleteSelection(); }

ConsoleMethod(GuiEditCtrl, moveSelection, void, 4, 4, "")
{
   // Arguments are read as whole pixels, so "2.7" moves by 2.
   object->moveSelection(Point2F{F32(dAtoi(argv[2])), F32(dAtoi(argv[3]))});
}

ConsoleMethod(GuiEditCtrl, saveSelection, void, 3, 3, "") { object->saveSelection(argv[2]); }
ConsoleMethod(GuiEditCtrl, loadSelection, void, 3, 3, "") { object->loadSelection(argv[2]); }
ConsoleMethod(GuiEditCtrl, selectAll, void, 2, 2, "") { object->selectAll(); }

ConsoleMethod(GuiEditCtrl, getSelected, const char*, 2, 2, "")
{
   const std::string text = object->getSelectedText();
   // Copied into a console buffer, as the local string ends with the call.
   char* buffer = Con::getReturnBuffer(U32(text.size() + 1));
   dStrcpy(buffer, text.c_str());
   return buffer;
}
