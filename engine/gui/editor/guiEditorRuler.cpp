// GuiEditorRuler and GuiControlListPopUp.
#include "gui/editor/guiEditorRuler.h"

#include <memory>

#include "console/consoleTypes.h"
#include "dgl/gSurface.h"
#include "gui/controls/guiInputCtrl.h"
#include "gui/core/guiCanvas.h"
#include "sim/simBase.h"

// Draws a ruler strip that follows a scroll control, and fills a drop-down with control classes.
// The ruler looks its scroll control up by name at each draw, so that control may be created,
// replaced or deleted at any time. The drop-down gathers its list once, when it is added.
IMPLEMENT_CONOBJECT(GuiEditorRuler);
IMPLEMENT_CONOBJECT(GuiControlListPopUp);

GuiEditorRuler::GuiEditorRuler() : mRefCtrl(StringTable::EmptyString) {}

void GuiEditorRuler::initPersistFields()
{
   Parent::initPersistFields();
   addField("refCtrl", TypeString, Offset(mRefCtrl, GuiEditorRuler));
}

S32 GuiEditorRuler::tickLength(S32 v)
{
   if (v % 10 != 0)
      return 0;
   // Tick starts are measured from the far side of a 10 pixel strip: 100 starts at 1 and is 9
   // long, 40 gives 6, and 30 gives 4. Negative multiples of 10 work alike.
   const S32 start = v % 100 == 0 ? 1 : (v % 20 == 0 ? 4 : 6);
   return 10 - start;
}

Point2F GuiEditorRuler::scrollOffset() const
{
   GuiScrollCtrl* scroll = nullptr;
   if (!mRefCtrl || !*mRefCtrl || !Sim::findObject(mRefCtrl, scroll))
      return {0, 0};
   return Point2F{0, 0} - scroll->getScrollPosition();
}

void GuiEditorRuler::onRender(Point2F offset, const RectF& updateRect)
{
   GSurface::fillRect(updateRect, ColorI{255, 255, 255, 255});
   const Point2F s = scrollOffset();
   const ColorI black{0, 0, 0, 255};
   const bool horizontal = mExtent.x > mExtent.y;
   const S32 count = S32(horizontal ? mExtent.x : mExtent.y);
   for (S32 i = 0; i < count; i++)
   {
      // The offset is the negated scroll position, so subtracting it adds the scroll: scrolled by
      // 35, pixel 5 shows value 40 and gets a tick.
      const S32 v = S32(F32(i) - (horizontal ? s.x : s.y));
      const S32 length = tickLength(v);
      if (!length)
         continue;
      if (horizontal)
      {
         const S32 x = S32(offset.x + F32(i));
         GSurface::drawLineXY(x, S32(offset.y) + 10 - length, x, S32(offset.y) + 10, black);
      }
      else
      {
         const S32 y = S32(offset.y + F32(i));
         GSurface::drawLineXY(S32(offset.x) + 10 - length, y, S32(offset.x) + 10, y, black);
      }
   }
}

bool GuiControlListPopUp::onAdd()
{
   if (!Parent::onAdd())
      return false;
   clear();
   for (AbstractClassRep* rep = AbstractClassRep::getClassList(); rep; rep = rep->next)
   {
      // A temporary instance only answers what the class is; it is never registered.
      std::unique_ptr<ConsoleObject> instance(rep->create());
      GuiControl* control = dynamic_cast<GuiControl*>(instance.get());
      // Abstract results don't matter here: a class whose instance is no GuiControl fails the cast
      // and is passed over.
      if (control && !dynamic_cast<GuiCanvas*>(control) && !dynamic_cast<GuiInputCtrl*>(control))
         addEntry(rep->getClassName(), 0);
   }
   sort();
   return true;
}
