// Shared set-up of the list tests: the container tests' canvas and pointer
// events, a profile with the letter font (10 pixels a letter, 20 high) and
// colours of their own, and a log of script callbacks.
#pragma once

#include <string>
#include <vector>

#include "gui/containers/containersTestSupport.h"
#include "gui/controls/guiControls.h"
#include "platform/platformInput.h"

namespace listsTest
{
class ListTest : public containersTest::ContainerTest
{
protected:
   void SetUp() override;

   /// A control of class T with the list profile on parent (the content when none), placed.
   template <class T>
   T* addList(Point2F position, Point2F extent, GuiControl* parent = nullptr, const char* name = nullptr)
   {
      T* control = makeControl<T>(name);
      control->setControlProfile(listProfile);
      control->mMinExtent = {0, 0};
      control->resize(position, extent);
      (parent ? parent : content)->addObject(control);
      return control;
   }
   /// Script methods ns::method(%this, ...) that append "method args;" to the log.
   void logCallbacks(const std::string& ns, const std::vector<std::string>& methods);
   /// The log since the last call, emptied.
   std::string calls();
   /// A key event on control, as the canvas hands it over.
   static bool press(GuiControl* control, U8 keyCode, U8 modifier = 0);

   /// fontColor 10 20 30, fontColorHL 40 50 60, fontColorNA 70 80 90,
   /// fontColorSEL 100 110 120, fillColor 1 2 3, fillColorHL 200 10 10,
   /// borderColorHL 10 200 10; canKeyFocus, modal.
   GuiControlProfile* listProfile = nullptr;
};
} // namespace listsTest
