/*
 * Builds the state the container tests start from: SetUp makes a canvas, puts a modal 800 x 600
 * control on it and then clears the console, so a test sees just its own output.
 */
#include "gui/guiContainerTestSupport.h"

namespace containerTest
{
std::vector<guiTest::SkinBand> windowSkin(U32 pieces)
{
   std::vector<guiTest::SkinBand> bands = {
      {std::vector<U32>(12, 16), 16},
      {{6, 6, 8, 6, 6, 8}, 20},
      {{4, 4}, 10},
      {{4, 8, 4}, 4},
   };
   // Asking for 21 pops two widths and leaves {4}; pieces must be at least 20, where the band is
   // empty.
   for (U32 count = 23; count > pieces; --count)
      bands.back().widths.pop_back();
   return bands;
}

void ContainerTest::SetUp()
{
   GuiTest::SetUp();
   canvas = makeCanvas();
   makeProfile("ContentProfile", "modal = true;");
   eval("new GuiControl(Content) { Profile = ContentProfile; Extent = \"800 600\"; };");
   Sim::findObject("Content", content);
   canvas->setContent(content);
   console.clear();
}

std::vector<std::string> ContainerTest::printed() const { return console.at(ConsoleLevelNormal); }

void ContainerTest::clickAt(GuiControl* control, Point2F local)
{
   const GuiEvent event = eventAt(control->localToGlobalCoord(local));
   control->onMouseDown(event);
   control->onMouseUp(event);
}
} // namespace containerTest
