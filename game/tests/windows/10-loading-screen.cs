// The Windows program's loading screen: it shows while the 3D view's local
// game starts (the level load) and ends once the scene has reached the
// client; a script's own start, hide and end; misuse is an error that
// changes nothing.
// Run by tools/run-windows.sh (quorl_ep1_final -testScripts tests/windows).
function loadingCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

endLoadingAdjunct();
hideLoadingAdjunctProgress();
loadingCheck("ending or hiding what never started changes nothing", isLoadingAdjunctRunning(), 0);

showStartScreen();
openSceneView();
loadingCheck("the loading screen shows while the local game starts", isLoadingAdjunctRunning(), 1);
startLoadingAdjunct("gui/frame");
loadingCheck("a second start keeps the running screen", isLoadingAdjunctRunning(), 1);
testRunFrames(60, 32);
loadingCheck("the screen ends once the scene has arrived", isLoadingAdjunctRunning() SPC
             (SceneViewConnection.getGhostsActive() >= 4), "0 1");
closeSceneView();

startLoadingAdjunct("gui/frame");
%start = getRealTime();
hideLoadingAdjunctProgress();
%faded = getRealTime() - %start;
hideLoadingAdjunctProgress();
loadingCheck("hiding fades out for about a third of a second", %faded >= 250 && %faded < 3000, 1);
loadingCheck("a second hide changes nothing", isLoadingAdjunctRunning(), 1);
%start = getRealTime();
endLoadingAdjunct();
loadingCheck("ending after the hide returns at once", getRealTime() - %start < 250 && !isLoadingAdjunctRunning(), 1);
showMainMenu();
