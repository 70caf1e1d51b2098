/*
 * Builds a popup of three nested controls when the label is clicked and takes it down on the next
 * click, or when the label sleeps, is removed or is destroyed. openBubble pushes the dialog on the
 * canvas and locks the mouse to the label, so the next click returns to onMouseDown wherever it
 * lands. closeBubble undoes both, and mBubbleShown makes repeated calls harmless.
 */
#include "gui/controls/guiBubbleTextCtrl.h"

#include "gui/controls/guiMLTextCtrl.h"
#include "gui/core/guiCanvas.h"

IMPLEMENT_CONOBJECT(GuiBubbleTextCtrl);

namespace
{
/// A registered control of class T with the given fields set by name.
template <class T> T* makeBubblePart(std::initializer_list<std::pair<const char*, const char*>> fields)
{
   T* control = new T;
   // The fields are set before registration, so the control already has its profile and size when
   // it is added.
   for (const auto& [name, value] : fields)
      control->setDataField(StringTable::insert(name), nullptr, value);
   control->registerObject();
   return control;
}
} // namespace

GuiBubbleTextCtrl::~GuiBubbleTextCtrl() { closeBubble(); }

void GuiBubbleTextCtrl::openBubble(const Point2F& at)
{
   GuiCanvas* canvas = getRoot();
   // Without a canvas there is nowhere to show a bubble.
   if (!canvas)
      return;
   GuiMLTextCtrl* text = makeBubblePart<GuiMLTextCtrl>(
      {{"profile", "GuiBubbleTextProfile"}, {"position", "2 2"}, {"extent", "296 51"}});
   text->setText(mText, dStrlen(mText));
   GuiControl* frame = makeBubblePart<GuiControl>({{"profile", "GuiBubblePopupProfile"}});
   GuiControl* dialog = makeBubblePart<GuiControl>({{"profile", "GuiModelessDialogProfile"},
                                                    {"horizSizing", "width"},
                                                    {"vertSizing", "height"},
                                                    {"extent", "640 480"}});
   frame->addObject(text);
   dialog->addObject(frame);
   // The text at 2, 2 with extent 296 by 51 leaves a margin of 2 on every side of this 300 by 55
   // frame.
   frame->resize(at, {FrameWidth, FrameHeight});
   mBubbleText = text;
   mFrame = frame;
   mDialog = dialog;
   canvas->pushDialog(dialog, 0);
   mouseLock();
   mBubbleShown = true;
}

void GuiBubbleTextCtrl::closeBubble()
{
   if (!mBubbleShown)
      return;
   // Cleared first, so a call that comes back here while the dialog is being popped returns at
   // once.
   mBubbleShown = false;
   mouseUnlock();
   // The dialog's group is a canvas just while it is pushed; otherwise the cast gives null and the
   // pop is skipped.
   if (GuiControl* dialog = mDialog)
      if (GuiCanvas* canvas = dynamic_cast<GuiCanvas*>(dialog->getGroup()))
         canvas->popDialog(dialog);
   // Each part may be gone already (script deleted it): only the living ones go.
   if (GuiControl* frame = mFrame; frame && mDialog)
      mDialog->removeObject(frame);
   if (GuiMLTextCtrl* text = mBubbleText; text && mFrame)
      mFrame->removeObject(text);
   // The list copies raw pointers before the first deletion. That is why the parts were detached
   // above: a part deleted along with its parent would leave a stale pointer here.
   for (SimObject* part : {static_cast<SimObject*>(mBubbleText), static_cast<SimObject*>(mFrame),
                           static_cast<SimObject*>(mDialog)})
      if (part)
         part->deleteObject();
   mBubbleText = nullptr;
   mFrame = nullptr;
   mDialog = nullptr;
}

void GuiBubbleTextCtrl::onMouseDown(const GuiEvent& event)
{
   if (mBubbleShown)
      closeBubble();
   else
      openBubble(event.mousePoint);
}

void GuiBubbleTextCtrl::onSleep()
{
   closeBubble();
   Parent::onSleep();
}

void GuiBubbleTextCtrl::onRemove()
{
   closeBubble();
   Parent::onRemove();
}
