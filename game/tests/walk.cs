// The party walks: in the 3D view's scene (sceneView.cs, placed by
// level.cs) the player's character walks by setMoveDestination towards the
// stage and the two companions to points beside it; each turns to face the
// view on arrival. The client objects follow their server objects and read
// "Move", then "Idle"; the frames before and after differ. Prints
// "PASS walk" with the three positions.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$walkFailed = 0;
$Walk::orvinTo = "0 -0.4 0";
$Walk::veskTo = "-0.8 -0.8 0";
$Walk::ulmarTo = "0.8 -0.8 0";

function walkCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $walkFailed++;
   }
}

function walkClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// The client's ghost of a server object (0 for none).
function walkGhostOf(%object)
{
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

/// The horizontal distance of a character from a point.
function walkDistance(%character, %point)
{
   %p = %character.getPosition();
   return VectorDist(getWord(%p, 0) SPC getWord(%p, 1) SPC 0, getWord(%point, 0) SPC getWord(%point, 1) SPC 0);
}

function walkAllIdle()
{
   return Orvin.getState() $= "Idle" && Vesk.getState() $= "Idle" && Ulmar.getState() $= "Idle";
}

function walkRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   walkClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   walkCheck("the party is placed", isObject(Orvin) && isObject(Vesk) && isObject(Ulmar), 1);
   %orvinGhost = walkGhostOf(Orvin);
   walkCheck("the characters reach the client", %orvinGhost != 0 && walkGhostOf(Vesk) != 0 && walkGhostOf(Ulmar) != 0, 1);
   walkCheck("the player's character stands idle", Orvin.getState() SPC %orvinGhost.getState(), "Idle Idle");
   $walkBefore = testSaveFrame("walk-before");

   Orvin.setDestinationFacing("0 -1 0");
   Vesk.setDestinationFacing("0 -1 0");
   Ulmar.setDestinationFacing("0 -1 0");
   walkCheck("the player's character starts walking", scenePlayerWalkTo($Walk::orvinTo), 1);
   // Walked by script, the companions' follow navigators step aside (follow.cs has them follow).
   Vesk.disableAIFollowMode();
   Ulmar.disableAIFollowMode();
   Vesk.setMoveDestination($Walk::veskTo);
   Ulmar.setMoveDestination($Walk::ulmarTo);
   walkCheck("the client object reads Move", %orvinGhost.getState(), "Move");
   walkCheck("the companions walk too", Vesk.getState() SPC Ulmar.getState(), "Move Move");
   testRunFrames(6, 32);
   walkCheck("on the way, the client object stands where its server object stands",
             %orvinGhost.getPosition() $= Orvin.getPosition(), 1);
   walkCheck("the player's character is on the way", walkDistance(Orvin, $Walk::orvinTo) < 2.5 &&
             walkDistance(Orvin, $Walk::orvinTo) > 0.3, 1);
   testSaveFrame("walk-during");
   for (%i = 0; %i < 60 && !walkAllIdle(); %i++)
      testRunFrames(1, 32);
   walkCheck("all three arrive and stand idle", walkAllIdle() SPC %orvinGhost.getState(), "1 Idle");
   walkCheck("each stands within 0.3 of its destination", walkDistance(Orvin, $Walk::orvinTo) < 0.3 &&
             walkDistance(Vesk, $Walk::veskTo) < 0.3 && walkDistance(Ulmar, $Walk::ulmarTo) < 0.3, 1);
   walkCheck("they face the view", Orvin.getFacing() SPC Vesk.getFacing(), "0 -1 0 0 -1 0");
   walkCheck("the companions stand beside the player's character",
             getWord(Vesk.getPosition(), 0) < getWord(Orvin.getPosition(), 0) &&
             getWord(Ulmar.getPosition(), 0) > getWord(Orvin.getPosition(), 0), 1);
   testRunFrames(2, 32);
   $walkAfter = testSaveFrame("walk-after");
   walkCheck("the view shows the party moved", $walkAfter !$= $walkBefore, 1);
   if ($walkFailed == 0)
      echo("PASS walk Orvin " @ Orvin.getPosition() @ ", Vesk " @ Vesk.getPosition() @ ", Ulmar " @
           Ulmar.getPosition());

   %back = SceneViewBackButton.getPosition();
   walkClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   walkCheck("the party goes with the local game", isObject(Orvin), 0);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

walkRun();
