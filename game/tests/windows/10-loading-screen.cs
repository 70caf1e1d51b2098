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
loadingCheck("the screen ends once the party has arrived", isLoadingAdjunctRunning() SPC
             (sceneViewGhostOf(Orvin) != 0), "0 1");
closeSceneView();

// A script's own screen with a bitmap: hidden (the fade), hidden again
// (an error, nothing more), then ended. The fade's time is tests/windows'.
startLoadingAdjunct("gui/frame");
hideLoadingAdjunctProgress();
hideLoadingAdjunctProgress();
loadingCheck("a hidden screen runs until its end", isLoadingAdjunctRunning(), 1);
endLoadingAdjunct();
loadingCheck("and then no more", isLoadingAdjunctRunning(), 0);
showMainMenu();
