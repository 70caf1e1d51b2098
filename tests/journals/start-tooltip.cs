// The session of the journal start-tooltip (tools/record-journal.sh
// start-tooltip): the pointer rests on the start screen's quit button until
// its tooltip comes (after its 300 ms), then moves on to the 3D view button,
// whose tooltip comes at once. Everything reaches the game as posted input
// or as a yielded call, so the journal replays it; the checks only look.
function startTooltipCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

yield("showStartScreen");
testRunFrames(1, 16);
startTooltipCheck("the session starts on the start screen", Canvas.getContent(), StartScreen.getId());

// The quit button spans 330 360 to 470 400.
testPostMouse("move", 400, 380);
testRunFrames(10, 16);
testSaveFrame("start-tooltip-waiting");
testRunFrames(15, 16);
startTooltipCheck("the pointer rests where it was posted", Canvas.getCursorPos(), "400 380");
testSaveFrame("start-tooltip-shown");

// The 3D view button is just above it.
testPostMouse("move", 400, 320);
testRunFrames(2, 16);
testSaveFrame("start-tooltip-next");
