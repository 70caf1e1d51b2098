// The scripted lights of the 3D view (lights.cs): the torch (an fxLight),
// the sun's flares (fxSunLight), the glint's glow (a BillboardedQuad) and
// the battle's storm (Lightning) reach the client; a posted O opens the chest,
// whose particle light glows from its embers on the client; the posted
// Battle click brings the storm: the lightning strikes on, the storm light
// flashes. A strike over a goblin a client controls (an AI connection here,
// so the storm may hit it) calls BattleLightningData::applyDamage with it:
// prints "PASS applyDamage reaches the struck enemy" when its hit points
// fall. When the battle ends the storm passes.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$lightsFailed = 0;

function lightsCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $lightsFailed++;
   }
}

/// The class of the client's ghost of %object ("" for none).
function lightsGhostClass(%object)
{
   %ghost = sceneViewGhostOf(%object);
   return %ghost ? %ghost.getClassName() : "";
}

function lightsRun()
{
   %playerPicks = $Battle::playerPicks;
   $Battle::playerPicks = false;
   showStartScreen();
   testRunFrames(1, 16);
   testClickControl(StartViewButton, 70, 20);
   testRunFrames(30, 32);
   lightsCheck("the torch, the sun, the glow and the storm reach the client",
               lightsGhostClass(VillageTorch) SPC lightsGhostClass(VillageSun) SPC lightsGhostClass(KeyGlow) SPC
               lightsGhostClass(BattleLightning), "fxLight fxSunLight BillboardedQuad Lightning");
   lightsCheck("the torch flickers by its keys", VillageTorchData.AnimBrightness SPC VillageTorchData.FlareOn, "1 1");
   testSaveFrame("lights-village");

   testPostKey("o");
   testRunFrames(20, 32);
   lightsCheck("the chest opens with its glow", DemoChest.stateName $= "Open" || DemoChest.stateName $= "Opening", 1);
   testSaveFrame("lights-chest");

   testClickControl(SceneViewBattleButton, 60, 20);
   lightsCheck("the battle brings the storm", BattleDirector.combatIsActive() SPC BattleLightning.enabled SPC
               isObject(BattleStormLight), "1 1 1");
   testRunFrames(4, 32);
   lightsCheck("the storm light reaches the client", lightsGhostClass(BattleStormLight), "StormLight");
   lightsCheck("the client's storm strikes too", sceneViewGhostOf(BattleLightning).enabled, 1);

   // A goblin someone controls may be struck: over it, the strike cannot miss.
   %ai = new AIConnection(LightsStormTarget);
   %ai.setControlObject(Goblin1);
   %before = Goblin1.getHitPoints();
   $Lights::struck = "";
   %chance = BattleLightning.chanceToHitTarget;
   %place = BattleLightning.position;
   %scale = BattleLightning.scale;
   %goblin = Goblin1.getPosition();
   BattleLightning.position = getWord(%goblin, 0) SPC getWord(%goblin, 1) SPC 12;
   BattleLightning.scale = "0.2 0.2 24";
   BattleLightning.chanceToHitTarget = 1;
   BattleLightning.strikeRandomPoint();
   BattleLightning.chanceToHitTarget = %chance;
   BattleLightning.position = %place;
   BattleLightning.scale = %scale;
   %ai.setControlObject(0);
   %ai.delete();
   %after = Goblin1.getHitPoints();
   if ($Lights::struck $= "Goblin1" && %after < %before)
      echo("PASS applyDamage reaches the struck enemy (" @ %before @ " to " @ %after @ " hit points)");
   else
   {
      echo("FAIL applyDamage reaches the struck enemy: struck \"" @ $Lights::struck @ "\", hit points " @ %before @
           " to " @ %after);
      $lightsFailed++;
   }
   testRunFrames(3, 32);
   testSaveFrame("lights-strike");

   for (%frame = 0; %frame < 900 && !$Battle::over; %frame++)
      testRunFrames(1, 32);
   lightsCheck("the battle ends", $Battle::over, 1);
   lightsCheck("the storm passes", BattleLightning.enabled SPC isObject(BattleStormLight), "0 0");
   testClickControl(SceneViewBackButton, 60, 20);
   lightsCheck("nothing lingers after the local game", isObject(VillageTorch) SPC isObject(BattleLightning), "0 0");
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
   $Battle::playerPicks = %playerPicks;
}

lightsRun();
