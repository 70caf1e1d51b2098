// Decals in the start screen's 3D view: with the scene held still (the
// characters hidden, the totem and the figure paused, the particles let die
// out), a posted click on the Strike button strikes the totem on the server end, which
// takes a hit point from it and has the client leave a mark on the stage
// (addDecalProjected): the frame changes. Five seconds later the mark has
// faded and gone, and the frame is the one before the strike again. Two more
// strikes (the button's key, H) and deleteAllDecals leave the frame bare at once.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$decalsFailed = 0;

function decalsCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $decalsFailed++;
   }
}

/// Hides every character, state prop and item (the potion turns and glows) of %group and of the groups in it
/// (the encounter's goblins; the barrel rests on physics, which never holds
/// quite still) and stops its particle emitters.
function decalsHoldStill(%group)
{
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %object = %group.getObject(%i);
      %class = %object.getClassName();
      if (%class $= "Player" || %class $= "StatePropInstance" || %class $= "Item")
         %object.setHidden(true);
      else if (%class $= "NewParticleEmitterNode" || %class $= "ParticleEmitterNode")
         %object.deactivate();
      else if (%class $= "fxLight")
         %object.setEnable(false);
      else if (%class $= "SimGroup")
         decalsHoldStill(%object);
   }
}

function decalsRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   testPostKey("v");
   testRunFrames(30, 32);
   decalsCheck("the 3D view is open on the local game", Canvas.getContent() == PlayGuiBase.getId() &&
               isObject(SceneTotem), 1);

   // Held still (the characters out of sight, the totem and the figure
   // paused, the torch out, the mist, the glint and the chimney's smoke stopped and their
   // last particles gone: the mist's live up to 3.4 s, the smoke's 3.1 s),
   // the scene draws the same frame over and over; the pointer rests where
   // no tooltip shows.
   testPostMouse("move", 400, 100);
   decalsHoldStill(SceneViewGroup);
   SceneTotem.pauseThread(0);
   SceneFigure.pauseThread(0);
   testRunFrames(120, 32);
   %bare = testSaveFrame("decals-bare");
   testRunFrames(2, 32);
   decalsCheck("the scene holds still", testSaveFrame("decals-still"), %bare);

   %hitPoints = SceneTotem.getHitPoints();
   %marks = $sceneViewMarks;
   %button = SceneViewStrikeButton.getPosition();
   testPostMouse("click", getWord(%button, 0) + 60, getWord(%button, 1) + 20);
   testPostMouse("move", 400, 100);
   testRunFrames(3, 32);
   decalsCheck("the Strike button strikes the totem", SceneTotem.getHitPoints() SPC $sceneViewMarks, (%hitPoints - 1) SPC (%marks + 1));
   %marked = testSaveFrame("decals-marked");
   decalsCheck("the strike leaves a mark on the stage", %marked !$= %bare, 1);
   testRunFrames(60, 32);
   decalsCheck("the mark stays while it lives", testSaveFrame("decals-marked-later"), %marked);

   // Five seconds from the strike the mark has faded and gone.
   testRunFrames(110, 32);
   decalsCheck("the mark is gone after its life", testSaveFrame("decals-gone"), %bare);

   testPostKey("h");
   testPostKey("h");
   testRunFrames(3, 32);
   decalsCheck("two more strikes mark the stage", testSaveFrame("decals-two") !$= %bare, 1);
   deleteAllDecals();
   testRunFrames(1, 32);
   decalsCheck("deleteAllDecals clears them", testSaveFrame("decals-cleared"), %bare);

   if ($decalsFailed == 0)
      echo("PASS decals");
   testPostKey("b");
   testRunFrames(2, 16);
   decalsCheck("B returns to the start screen", Canvas.getContent() == StartScreen.getId(), 1);
   showMainMenu();
}

decalsRun();
