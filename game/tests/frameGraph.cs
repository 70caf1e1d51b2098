// The developer's frame graph: F7 lays it over the main menu; the frames
// counted in $Demo::frames become its bars (plot 0, four a second), each as
// many frames as were drawn in that quarter second; F7 takes it away, and
// then nothing more is sampled.
function graphCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

showMainMenu();
testRunFrames(1, 16);
testPostKey("f7");
testRunFrames(1, 16);
graphCheck("F7 shows the frame graph", DebugGraphOverlay.isAwake() SPC DebugFrameGraph.isAwake(), "1 1");
// Frames of 25 ms for half a second and more: two bars of ten or eleven
// frames each (a bar is taken once more than 250 ms have passed).
testRunFrames(24, 25);
%newest = DebugFrameGraph.getDatum(0, 0);
%older = DebugFrameGraph.getDatum(0, 1);
graphCheck("each bar counts the frames of a quarter second", (%newest >= 10 && %newest <= 11) SPC
           (%older >= 10 && %older <= 11), "1 1");
testSaveFrame("frame-graph");
testPostKey("f7");
testRunFrames(1, 16);
%newest = DebugFrameGraph.getDatum(0, 0);
testRunFrames(20, 25);
graphCheck("F7 takes it away; hidden, it samples nothing", DebugGraphOverlay.isAwake() SPC
           DebugFrameGraph.getDatum(0, 0), "0 " @ %newest);
showMainMenu();
