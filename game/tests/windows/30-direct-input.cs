// DirectInput in the Windows program: with $enableDirectInput set, the
// keyboard is read through DirectInput (window key messages are then not
// used), and keys pressed in the focused window (tools/run-windows.sh sends
// arrow keys with xdotool) walk the 3D view's player's character.
// Run by tools/run-windows.sh (quorl_ep1_final -testScripts tests/windows).
function directInputCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

$enableDirectInput = 1;
activateDirectInput();
echoInputState();
directInputCheck("its keyboard is acquired", activateKeyboard(), 1);

showStartScreen();
openSceneView();
testRunFrames(60, 32);
%start = Orvin.getPosition();
echo("Demo: waiting for keys");
for (%i = 0; %i < 2000 && Orvin.getPosition() $= %start; %i++)
   testRunPasses(1, 10);
directInputCheck("keys read through DirectInput walk the player", Orvin.getPosition() !$= %start, 1);

deactivateDirectInput();
$enableDirectInput = 0;
closeSceneView();
showMainMenu();
