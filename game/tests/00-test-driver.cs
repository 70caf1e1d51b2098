// The test driver's own functions on the demo's start screen: a drag of the
// workshop window's title bar posted as real pointer input, a key posted to
// an action map of its own, frames run and saved with their CRCs.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
/// A click posted at (%dx, %dy) inside %control (pointer move, down, up), then a frame.
/// The scripts after this one use it too.
function testClickControl(%control, %dx, %dy)
{
   %at = %control.getGlobalPosition();
   %x = getWord(%at, 0) + %dx;
   %y = getWord(%at, 1) + %dy;
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

function testDriverCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

showStartScreen();
$testDriverHome = StartWindow.position;
testRunFrames(1, 16);
$testDriverBefore = testSaveFrame("test-driver-before");

// The title bar is the window's top 20 pixels.
testPostMouse("move", 690, 50);
testPostMouse("down", 690, 50);
testPostMouse("move", 640, 70);
testPostMouse("up", 600, 80);
testRunFrames(2, 16);
testDriverCheck("a posted drag moves the window by the pointer's way", StartWindow.position, "500 70");
testDriverCheck("the canvas follows the posted pointer", Canvas.getCursorPos(), "600 80");
$testDriverAfter = testSaveFrame("test-driver-after");
testDriverCheck("a saved frame has a CRC of eight hex digits", strlen($testDriverAfter), 8);
testDriverCheck("the moved window changes the frame", $testDriverAfter !$= $testDriverBefore, 1);

new ActionMap(TestDriverKeys);
TestDriverKeys.bindCmd(keyboard, "shift f5", "$testDriverKey = \"down\";", "$testDriverKey = $testDriverKey @ \" up\";");
TestDriverKeys.push();
testPostKey("shift f5");
testPostKey("f5");
testRunFrames(1, 16);
testDriverCheck("a posted key with its modifier reaches its binding, down then up", $testDriverKey, "down up");
TestDriverKeys.pop();
TestDriverKeys.delete();

StartWindow.position = $testDriverHome;
testPostMouse("move", 400, 300);
testRunFrames(1, 16);
showMainMenu();
