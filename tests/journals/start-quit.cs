// The session of the journal start-quit (tools/record-journal.sh
// start-quit): the pointer goes to the start screen's quit button and clicks
// it, which asks the program to quit with status 0. The test driver ends the
// recording after the next frame; the playback draws that frame too and ends
// with the journal, with status 0.
// Everything reaches the game as posted input or as a yielded call, so the
// journal replays it; the checks only look.
function startQuitCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

yield("showStartScreen");
testPostMouse("move", 400, 380);
testRunFrames(2, 16);
startQuitCheck("the session starts on the start screen", Canvas.getContent(), StartScreen.getId());
testSaveFrame("start-quit-pointed");

testPostMouse("click", 400, 380);
testRunFrames(1, 16);
testSaveFrame("start-quit-clicked");
