// Shared set-up of the container tests: a canvas with a full-window content
// control, a window skin of 23 pieces written by the test, and events.
#pragma once

#include "gui/guiTestSupport.h"

namespace containerTest
{
/// The window skin: pieces 0-11 buttons 16 x 16, 12-17 title pieces 20
/// high, 18-19 side edges 4 x 10, 20-22 the bottom 4 high; the last
/// band loses pieces when fewer are asked for.
std::vector<guiTest::SkinBand> windowSkin(U32 pieces = 23);

inline GuiEvent eventAt(Point2F point, U8 modifier = 0, U8 keyCode = 0)
{
   GuiEvent event;
   event.mousePoint = point;
   event.modifier = modifier;
   event.keyCode = keyCode;
   return event;
}

class ContainerTest : public guiTest::GuiTest
{
protected:
   void SetUp() override;

   /// The plain lines (no warnings or errors) printed since the last clear, in order.
   std::vector<std::string> printed() const;
   /// A press and release at a point in control's own coordinates.
   static void clickAt(GuiControl* control, Point2F local);

   GuiCanvas* canvas = nullptr;
   /// 800 x 600, the canvas content, modal.
   GuiControl* content = nullptr;
};
} // namespace containerTest
