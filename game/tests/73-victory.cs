// The victory screen after a battle the combat entry began: the goblins
// fall at the party's first blows, and the screen hands out the experience on the party's bars (Orvin
// rises to level 2), splats the found potions (one icon, x5) and waits for
// the click on Continue; then the game's own HUD comes back.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$victoryFailed = 0;

function victoryCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $victoryFailed++;
   }
}

function victoryRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   testPostKey("v");
   testRunFrames(30, 32);
   testPostMouse("move", 400, 100);
   %xp = Orvin.getXP();
   %level = Orvin.getLevel();
   presentationBattleOnTrigger();
   for (%i = 0; %i < 150 && PresentationManager_getState() != 0; %i++)
      testRunFrames(1, 32);
   victoryCheck("the battle begins behind the combat entry", BattleDirector.combatIsActive() SPC $Presentation::battle, "1 1");
   // The party attacks by itself, and the goblins fall at the first blows.
   %playerPicks = $Battle::playerPicks;
   $Battle::playerPicks = false;
   Goblin1.setHitPoints(1);
   Goblin2.setHitPoints(1);
   for (%i = 0; %i < 500 && !CombatVictoryGui.isVisible(); %i++)
      testRunFrames(1, 32);
   $Battle::playerPicks = %playerPicks;
   victoryCheck("the won battle ends on the victory screen", CombatVictoryGui.isVisible(), 1);
   for (%i = 0; %i < 300 && PresentationManager_getState() != 59; %i++)
      testRunFrames(1, 32);
   victoryCheck("the bars run to the end and wait for a click", PresentationManager_getState(), 59);
   victoryCheck("Orvin gets the battle's experience", Orvin.getXP() - %xp, $Battle::experience);
   victoryCheck("and rises a level", Orvin.getLevel() - %level, 1);
   victoryCheck("his panel says so", CombatVictoryOrvinLevel.text SPC CombatVictoryOrvinLevelUpStamp.isVisible(), "Level " @ Orvin.getLevel() SPC 1);
   victoryCheck("the two finds of potions show as one icon", CombatVictoryGuiItemBar1.isVisible() SPC CombatVictoryGuiItemBar1.getObject(1).getObject(1).text, "1 x5");
   testSaveFrame("victory");
   testClickControl(CombatVictoryContinueButton, 60, 16);
   for (%i = 0; %i < 30 && PresentationManager_getState() != 0; %i++)
      testRunFrames(1, 32);
   victoryCheck("Continue ends the victory screen", CombatVictoryGui.isVisible() SPC $Presentation::combatDone, "0 1");
   victoryCheck("the game's HUD is back", $Presentation::hud, "main");
}

victoryRun();
showMainMenu();
testRunFrames(1, 16);
