/*
 * Places a visible control at its origin plus elapsed time times velocity, worked out afresh each
 * step, so dropped fractions never add up.
 */
#include "gui/game/guiDriftCtrl.h"

#include <cmath>

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiDriftCtrl);

void GuiDriftCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("driftVector", TypePoint2F, Offset(mDriftVector, GuiDriftCtrl));
}

void GuiDriftCtrl::advanceTime(F32 seconds)
{
   if (!mVisible)
      return;
   if (mDriftElapsed <= 0)
      mDriftOrigin = mPosition;
   mDriftElapsed += seconds;
   // Truncation goes toward zero: 10 pixels a second gives 2 after 0.25 s, and -10 gives -2.
   setPosition({mDriftOrigin.x + std::trunc(mDriftElapsed * mDriftVector.x),
                mDriftOrigin.y + std::trunc(mDriftElapsed * mDriftVector.y)});
}

// A component the text leaves out keeps its value.
ConsoleMethod(GuiDriftCtrl, setDriftVector, void, 3, 3, "")
{
   Point2F vector = object->mDriftVector;
   dSscanf(argv[2], "%f %f", &vector.x, &vector.y);
   object->setDriftVector(vector);
}
