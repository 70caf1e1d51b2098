// The level intro in the start screen's 3D view, played by the presentation
// manager: the key L freezes the view into a still picture, shows the title
// card over it, fades the picture away and flies the intro camera from high
// above to the gameplay camera, then hands back to the gameplay camera and
// shows the cursor again ("DoneLevelIntro"). The name plates follow the party.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$introFailed = 0;

function introCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $introFailed++;
   }
}

/// Frames of 32 ms until the manager is idle again (at most %limit); how many ran.
function introRunToIdle(%limit)
{
   for (%i = 0; %i < %limit && PresentationManager_getState() != 0; %i++)
      testRunFrames(1, 32);
   return %i;
}

function introRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   testPostKey("v");
   testRunFrames(30, 32);
   introCheck("the 3D view is open on the play screen", Canvas.getContent() == PlayGuiBase.getId(), 1);
   $Presentation::introDone = 0;
   testPostMouse("move", 400, 100);
   testPostKey("l");
   testRunFrames(1, 32);
   introCheck("the level intro is a presentation", DoingPresentation(), 1);
   introCheck("it hides the cursor", Canvas.isCursorShown(), 0);
   testRunFrames(30, 32);
   introCheck("the title card shows", LevelIntroText.isVisible(), 1);
   introCheck("the intro camera is the view's camera", LocalClientConnection.getCameraObject() == levelIntroCam.getId(), 1);
   testSaveFrame("level-intro");
   introRunToIdle(150);
   introCheck("the intro ends and says so", $Presentation::introDone, 1);
   introCheck("the gameplay camera is back", LocalClientConnection.getCameraObject() == LocalClientConnection.Camera.getId(), 1);
   introCheck("the cursor shows again", Canvas.isCursorShown(), 1);
   introCheck("the still picture is gone", FullScreenFadeoutBitmap.isVisible(), 0);
   introCheck("Orvin's name plate follows him", OrvinNamePlate.getControlObject() != 0, 1);
}

introRun();
showMainMenu();
testRunFrames(1, 16);
