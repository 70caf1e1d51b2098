// The combat entry in the start screen's 3D view: the player's character
// walking into the encounter's zone starts it. The world darkens, the combat
// border grows, a still picture of the view slides over it and a banner is
// unveiled while the world is held; then the battle begins, the battle HUD
// takes over and the banner wipes away.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$battleEntryFailed = 0;

function battleEntryCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $battleEntryFailed++;
   }
}

/// Orvin walks to %to (at most about four seconds).
function battleEntryWalk(%to)
{
   scenePlayerWalkTo(%to);
   for (%i = 0; %i < 130 && Orvin.getState() $= "Move" && PresentationManager_getState() == 0; %i++)
      testRunFrames(1, 32);
}

function battleEntryRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   testPostKey("v");
   testRunFrames(30, 32);
   testPostMouse("move", 400, 100);
   $Presentation::hud = "";
   battleEntryWalk("0 -4.6 0");
   battleEntryWalk("2.75 -4.2 0");
   for (%i = 0; %i < 20 && PresentationManager_getState() == 0; %i++)
      testRunFrames(1, 32);
   battleEntryCheck("walking into the zone starts the combat entry", PresentationManager_getState() >= 27, 1);
   battleEntryCheck("the entry hides the cursor", Canvas.isCursorShown(), 0);
   for (%i = 0; %i < 100 && PresentationManager_getState() != 37; %i++)
      testRunFrames(1, 32);
   battleEntryCheck("the banner unveils over the still picture", CombatEntryUnveilCtrl.isVisible() SPC ScreenShotGui.isVisible(), "1 1");
   battleEntryCheck("the battle waits for the entry", BattleDirector.combatIsActive(), 0);
   testSaveFrame("combat-entry");
   for (%i = 0; %i < 100 && PresentationManager_getState() != 0; %i++)
      testRunFrames(1, 32);
   battleEntryCheck("then the battle begins", BattleDirector.combatIsActive(), 1);
   battleEntryCheck("with the battle HUD", $Presentation::hud, "combat");
   battleEntryCheck("the cursor shows again", Canvas.isCursorShown(), 1);
   battleEntryCheck("the banner is gone", CombatEntryUnveilCtrl.isVisible() SPC ScreenShotGui.isVisible(), "0 0");
}

battleEntryRun();
showMainMenu();
testRunFrames(1, 16);
