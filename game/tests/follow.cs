// The party follows: in the 3D view's scene (level.cs) the player's
// character walks off 7 m by setMoveDestination while the left button is
// held over the view, as a click on the ground will once the game view takes
// clicks: its leader navigator reports the destination while the button is
// held and, on its release, keeps it as its goal. The companions are not
// steered: once the player's character is farther away than their trigger
// distance their follow navigators give them places near it, each at its
// own angle ("followAngle"), and they walk there. Checks that they come
// along, end near the player's character (their distance, 3 +- 0.5, and the
// 0.3 of an arrival) on different sides, and that the view shows it. Prints
// "PASS follow" with the three positions.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$followFailed = 0;
$Follow::to = "0 -10.5 0";

function followCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $followFailed++;
   }
}

function followClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// The horizontal distance between two points.
function followFlat(%a, %b)
{
   return VectorDist(getWords(%a, 0, 1) SPC 0, getWords(%b, 0, 1) SPC 0);
}

function followAllIdle()
{
   return Orvin.getState() $= "Idle" && Vesk.getState() $= "Idle" && Ulmar.getState() $= "Idle";
}

/// Whether a companion ends near the player's character: within its distance
/// (3 +- 0.5) and the 0.3 of an arrival, after coming along.
function followNear(%companion, %start)
{
   %gap = followFlat(%companion.getPosition(), Orvin.getPosition());
   return %gap > 2.2 && %gap < 4.0 && followFlat(%companion.getPosition(), %start) > 3;
}

function followRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   followClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   followCheck("the party is placed, led by the player's character", isObject(Orvin) && Orvin.isPC() &&
               isObject(Vesk) && isObject(Ulmar), 1);
   %veskStart = Vesk.getPosition();
   %ulmarStart = Ulmar.getPosition();
   followCheck("nobody walks while the leader stands near", Orvin.getState() SPC Vesk.getState() SPC Ulmar.getState(),
               "Idle Idle Idle");
   %before = testSaveFrame("follow-before");

   // The button held over the view: the destination set now is the leader's on release.
   testPostMouse("move", 400, 200);
   testPostMouse("down", 400, 200);
   testRunFrames(1, 16);
   Orvin.setMoveDestination($Follow::to);
   testRunFrames(3, 32);
   followCheck("the leader walks while the button is held", Orvin.getState() SPC
               (VectorDist(Orvin.getMoveDestination(), $Follow::to) < 0.01), "Move 1");
   testPostMouse("up", 400, 200);
   testRunFrames(4, 32);
   followCheck("and on to its goal once it is let go", Orvin.getState() SPC
               (VectorDist(Orvin.getMoveDestination(), $Follow::to) < 0.01), "Move 1");
   followCheck("the companions wait while it is near", Vesk.getState() SPC Ulmar.getState(), "Idle Idle");
   // Each draws its own trigger distance (5 +- 1): they set off one after the other.
   %veskOff = false;
   %ulmarOff = false;
   for (%i = 0; %i < 60 && !(%veskOff && %ulmarOff); %i++)
   {
      testRunFrames(1, 32);
      %veskOff = %veskOff || Vesk.getState() $= "Move";
      %ulmarOff = %ulmarOff || Ulmar.getState() $= "Move";
   }
   followCheck("they set off once it is farther than their trigger distance", %veskOff SPC %ulmarOff, "1 1");
   testSaveFrame("follow-during");
   for (%i = 0; %i < 200 && !followAllIdle(); %i++)
      testRunFrames(1, 32);
   followCheck("all three stand again", followAllIdle(), 1);
   followCheck("the leader is at its goal", followFlat(Orvin.getPosition(), $Follow::to) < 0.3, 1);
   followCheck("Vesk came along and stands near it", followNear(Vesk, %veskStart), 1);
   followCheck("Ulmar too", followNear(Ulmar, %ulmarStart), 1);
   followCheck("each at its own place", followFlat(Vesk.getPosition(), Ulmar.getPosition()) > 1, 1);
   testRunFrames(2, 32);
   %after = testSaveFrame("follow-after");
   followCheck("the view shows the party moved", %after !$= %before, 1);
   if ($followFailed == 0)
      echo("PASS follow Orvin " @ Orvin.getPosition() @ ", Vesk " @ Vesk.getPosition() @ ", Ulmar " @
           Ulmar.getPosition());

   %back = SceneViewBackButton.getPosition();
   followClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

followRun();
