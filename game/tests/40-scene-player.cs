// The player's character takes steps by key: in the 3D view posted arrow
// keys (or W, A, S, D) walk it a step each, on from where it walks to, and
// the client object follows; the edge of the ground stops the steps.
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

/// The horizontal distance of a character from a point, to two decimals.
function scenePlayerDistance(%character, %point)
{
   %p = %character.getPosition();
   return mFloor(100 * VectorDist(getWord(%p, 0) SPC getWord(%p, 1) SPC 0, getWord(%point, 0) SPC
                  getWord(%point, 1) SPC 0) + 0.5) / 100;
}

showStartScreen();
openSceneView();
testRunFrames(30, 32);
%ghost = sceneViewGhostOf(Orvin);
scenePlayerCheck("the player's character reaches the client", %ghost != 0, 1);
%start = Orvin.getPosition();

scenePlayerPress("right", 2);
scenePlayerPress("up", 1);
%to = getWord(%start, 0) + 1 SPC getWord(%start, 1) + 0.5 SPC getWord(%start, 2);
scenePlayerCheck("the arrow keys step the player on from where it walks to",
                 VectorDist(Orvin.getMoveDestination(), %to) < 0.01, 1);
for (%i = 0; %i < 100 && Orvin.getState() !$= "Idle"; %i++)
   testRunFrames(1, 32);
// A character stops within its arrival distance of where it walks to.
scenePlayerCheck("it walks there", scenePlayerDistance(Orvin, %to) < 0.35 &&
                 scenePlayerDistance(Orvin, %start) > 0.8, 1);
testRunFrames(2, 32);
scenePlayerCheck("its client object walks with it", VectorDist(%ghost.getPosition(), Orvin.getPosition()) < 0.05, 1);

scenePlayerPress("a", 20);
scenePlayerCheck("the edge of the ground stops its steps", getWord(Orvin.getMoveDestination(), 0), -3.5);

closeSceneView();
showMainMenu();
