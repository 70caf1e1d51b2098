// The session of the journal start-window (tools/record-journal.sh
// start-window): the start screen's window dragged by its title bar, then
// sized by its right and bottom edges. Everything reaches the game as posted
// input or as a yielded call, so the journal replays it; the checks only look.
function startWindowCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

yield("showStartScreen");
testPostMouse("move", 400, 300);
testRunFrames(2, 16);
startWindowCheck("the session starts on the start screen", Canvas.getContent(), StartScreen.getId());
testSaveFrame("start-window-shown");

// The title bar is the window's top 20 pixels.
testPostMouse("down", 690, 50);
testPostMouse("move", 640, 70);
testPostMouse("up", 600, 80);
testRunFrames(2, 16);
startWindowCheck("the title bar drags the window", StartWindow.position, "500 70");
testSaveFrame("start-window-dragged");

// The right edge's last 10 pixels size the width, the bottom edge's the height.
testPostMouse("down", 697, 220);
testPostMouse("move", 717, 220);
testPostMouse("up", 737, 220);
testRunFrames(1, 16);
testPostMouse("down", 600, 367);
testPostMouse("move", 600, 380);
testPostMouse("up", 600, 397);
testRunFrames(2, 16);
startWindowCheck("the edges size the window", StartWindow.extent, "240 330");
testSaveFrame("start-window-sized");
