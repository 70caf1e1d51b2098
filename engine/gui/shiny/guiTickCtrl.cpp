/*
 * Lets script switch a control's ticking; no argument means on.
 */
#include "gui/shiny/guiTickCtrl.h"

IMPLEMENT_CONOBJECT(GuiTickCtrl);

ConsoleMethod(GuiTickCtrl, setProcessTicks, void, 2, 3, "")
{
   object->setProcessTicks(argc < 3 || dAtob(argv[2]));
}
