// The developer's frame graph: F7 lays a graph over the screen shown (and
// takes it away again). Every frame the counter below the graph (a console
// text control, evaluated before each frame) adds one to $Demo::frames; the
// graph takes the variable as plot 0 four times a second and sets it back to
// 0, so each bar is the number of frames drawn in a quarter second, the
// newest at the left. Clicks pass through to the screen below.

new GuiControlProfile(DebugGraphProfile)
{
   opaque = true;
   fillColor = "150 170 220 255";
   modal = false;
};

new GuiControlProfile(DebugGraphTextProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "240 240 250 255";
   modal = false;
};

new GuiControl(DebugGraphOverlay)
{
   Profile = DemoPassThroughProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiGraphCtrl(DebugFrameGraph)
   {
      Profile = DebugGraphProfile;
      Position = "590 440";
      Extent = "200 120";
   };
   new GuiConsoleTextCtrl(DebugFrameCounter)
   {
      Profile = DebugGraphTextProfile;
      Position = "590 562";
      Extent = "200 18";
      expression = "demoCountFrame()";
   };
};

$Demo::frames = 0;
/// Milliseconds between two bars.
$Demo::frameGraphInterval = 250;
DebugFrameGraph.setGraphType(0, "bar");
DebugFrameGraph.addAutoPlot(0, "$Demo::frames", $Demo::frameGraphInterval);

/// One more frame drawn; the counter's text.
function demoCountFrame()
{
   $Demo::frames++;
   return "frames per bar: " @ DebugFrameGraph.getDatum(0, 0);
}

function toggleFrameGraph()
{
   if (DebugGraphOverlay.isAwake())
      Canvas.popDialog(DebugGraphOverlay);
   else
      Canvas.pushDialog(DebugGraphOverlay, 4);
}

GlobalActionMap.bindCmd(keyboard, "f7", "toggleFrameGraph();", "");
