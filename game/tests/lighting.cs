// The lighting add-on in the village (lighting.cs): six lighting models;
// the sky, the window light's shaft and the warm filter reach the client;
// the client's sky takes the server's visible distance; the sky's wind
// reaches the client when the server changes it.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$lightingFailed = 0;

function lightingCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $lightingFailed++;
   }
}

function lightingGhostClass(%object)
{
   %ghost = sceneViewGhostOf(%object);
   return %ghost ? %ghost.getClassName() : "";
}

function lightingRun()
{
   lightingCheck("six lighting models", sgLightingModelCount(), 6);
   lightingCheck("the second is the advanced model", sgLightingModelName(1), "SG - Original Advanced (Glimmerset)");
   showStartScreen();
   testRunFrames(1, 16);
   testClickControl(StartViewButton, 70, 20);
   testRunFrames(30, 32);
   lightingCheck("the sky, the window light and the filter reach the client",
                 lightingGhostClass(lightingSky()) SPC lightingGhostClass(VillageWindowLight) SPC
                 lightingGhostClass(VillageWarmFilter), "Sky volumeLight sgMissionLightingFilter");
   %ghost = sceneViewGhostOf(lightingSky());
   lightingCheck("the client's sky sees as far as the server's", %ghost ? %ghost.visibleDistance : "", 1000);
   Sky.setWindVelocity(0, 2, 0);
   testRunFrames(4, 32);
   lightingCheck("the wind reaches the client", %ghost ? %ghost.getWindVelocity() : "", "0 2 0");
   Sky.setWindVelocity(0.6, 0.3, 0);
   testRunFrames(2, 32);
   testSaveFrame("lighting-village");
   testClickControl(SceneViewBackButton, 60, 20);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

lightingRun();
