/*
 * Passes selections and add-set requests to the awake editor through one shared link, doing
 * nothing when the link is unfilled.
 */
#include "gui/core/guiEditorLink.h"

namespace GuiEditorLink
{
Link& active()
{
   static Link link;
   return link;
}

void select(GuiControl* control)
{
   Link& link = active();
   if (link.editor && link.setSelection)
      link.setSelection(link.editor, control);
}

GuiControl* addSet()
{
   Link& link = active();
   return link.editor && link.addSet ? link.addSet(link.editor) : nullptr;
}
} // namespace GuiEditorLink
