// The battle's effects in the start screen's 3D view. A posted key press of
// F (the Fight button) lands a battle hit on the totem: the client's
// connection to the server holds the blast (an Explosion) and its chips of
// debris, and the rain's client copy is there; a click on the Area button
// raises a splash among the party, whose client copy the server ghosts. A few
// seconds later every one of them is gone again. Prints "PASS effects" when
// all of it holds.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$effectsFailed = 0;

function effectsCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $effectsFailed++;
   }
}

/// The members of the client's connection to the server of class %class.
function effectsCount(%class)
{
   %count = 0;
   for (%i = 0; %i < SceneViewConnection.getCount(); %i++)
      if (SceneViewConnection.getObject(%i).getClassName() $= %class)
         %count++;
   return %count;
}

/// The first member of the client's connection of class %class (0 for none).
function effectsFirst(%class)
{
   for (%i = 0; %i < SceneViewConnection.getCount(); %i++)
      if (SceneViewConnection.getObject(%i).getClassName() $= %class)
         return SceneViewConnection.getObject(%i);
   return 0;
}

function effectsRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   testPostKey("v");
   testRunFrames(30, 32);
   effectsCheck("the 3D view is open on the local game", Canvas.getContent() == SceneViewScreen.getId() &&
                isObject(SceneTotem), 1);
   effectsCheck("the battle's rain reaches the client", isObject(BattleRain) && sceneViewGhostOf(BattleRain) != 0, 1);
   effectsCheck("no blast before the fight", effectsCount("Explosion") SPC effectsCount("Debris"), "0 0");

   // The pointer rests where no button or tooltip is.
   testPostMouse("move", 400, 100);
   %hits = $effectsHits;
   testPostKey("f");
   testRunFrames(4, 32);
   effectsCheck("F lands a battle hit", $effectsHits, %hits + 1);
   effectsCheck("the blast is in the connection to the server", effectsCount("Explosion"), 1);
   effectsCheck("it throws chips of debris", effectsCount("Debris") >= 4, 1);
   testRunFrames(20, 32);
   testSaveFrame("effects-battle-hit");

   %button = SceneViewAreaButton.getPosition();
   testPostMouse("click", getWord(%button, 0) + 60, getWord(%button, 1) + 20);
   testPostMouse("move", 400, 100);
   testRunFrames(4, 32);
   %splash = effectsFirst("Splash");
   effectsCheck("the area attack raises a splash", isObject(%splash), 1);
   effectsCheck("its client copy throws rings", %splash != 0 && sceneViewGhostOf(%splash) != 0, 1);
   testRunFrames(10, 32);
   testSaveFrame("effects-area-splash");

   // The blast lives one play of its shape, the chips under two seconds, the splash 1.6 s.
   testRunFrames(90, 32);
   effectsCheck("the blast and its debris are gone after their lives",
                effectsCount("Explosion") SPC effectsCount("Debris"), "0 0");
   effectsCheck("so is the splash", effectsCount("Splash"), 0);

   if ($effectsFailed == 0)
      echo("PASS effects");
   testPostKey("b");
   testRunFrames(2, 16);
}

effectsRun();
testPostMouse("move", 400, 300);
testRunFrames(1, 16);
showMainMenu();
