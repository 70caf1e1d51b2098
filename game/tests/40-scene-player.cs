// The 3D view's player: posted arrow keys walk the player figure across the
// stage, on the server and on the client alike, and the stage's edge stops it.
// Run by quorl_ep1 -testScripts (see the README); the 3D view is opened from
// the start screen and the main menu shown again at the end.
function scenePlayerCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

function scenePlayerPress(%key, %times)
{
   for (%i = 0; %i < %times; %i++)
      testPostKey(%key);
   testRunFrames(1, 16);
}

showStartScreen();
openSceneView();
testRunFrames(30, 32);
scenePlayerCheck("the player stands at the stage's middle", ScenePlayer.getPosition(), "0 0 0");
%ghost = sceneViewGhostOf(ScenePlayer);
scenePlayerCheck("the player reaches the client", %ghost != 0, 1);

scenePlayerPress("right", 3);
scenePlayerPress("up", 2);
scenePlayerCheck("the arrow keys walk the player", ScenePlayer.getPosition(), "0.75 0.5 0");
scenePlayerCheck("its ghost walks with it", %ghost.getPosition(), "0.75 0.5 0");
scenePlayerPress("a", 40);
scenePlayerPress("s", 1);
scenePlayerCheck("the stage's edge stops the player", ScenePlayer.getPosition(), "-3.5 0.25 0");

closeSceneView();
scenePlayerCheck("leaving the view ends the player with the local game", isObject(ScenePlayer), 0);
showMainMenu();
