// The cameras in the start screen's 3D view: the view is seen through the
// gameplay camera (the connection's "Camera"); a Path of three Markers
// (3000 ms) carries "levelIntroCam" to its last marker; a follow camera
// tracking an object at 10 20 0 stands one back and one up; the Intro
// button's key (I, posted) flies the intro camera and the view hands back
// to the gameplay camera at the path's end. The Back button ends the local
// game.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$camerasFailed = 0;

function camerasCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $camerasFailed++;
   }
}

/// A posted click at a point of the window.
function camerasClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

// Data blocks go to the client when it joins: this one is made before the view opens.
datablock FollowCameraData(CamerasTestFollowData)
{
   ray = "0 1 1";
};

function camerasRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   camerasClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   camerasCheck("the 3D view is seen through the gameplay camera",
                isObject(LocalClientConnection.Camera) &&
                LocalClientConnection.getCameraObject() == LocalClientConnection.Camera.getId(), 1);
   camerasCheck("the gameplay camera follows the stage", LocalClientConnection.Camera.getPosition(), "0 -6 2.2");
   camerasCheck("the intro camera exists", isObject(levelIntroCam), 1);

   // The intro: three markers, 1500 ms apart, 3010 ms of frames.
   %path = makeCameraPath("0 0 5\t10 0 5\t10 10 5", 1500, false);
   levelIntroCam.setFollowMode(%path);
   levelIntroCam.snapToPathPosition();
   camerasCheck("the snap puts the intro camera at the first marker", levelIntroCam.getPosition(), "0 0 5");
   testRunFrames(301, 10);
   if (levelIntroCam.reachedEndOfPath() == 1 && levelIntroCam.getPosition() $= "10 10 5")
      echo("PASS intro end");
   else
   {
      echo("FAIL intro end: " @ levelIntroCam.reachedEndOfPath() SPC levelIntroCam.getPosition());
      $camerasFailed++;
   }
   deleteCameraPath(%path);

   // A follow camera with the default offsets.
   %target = new ShapeBase() { dataBlock = SceneTotemData; position = "10 20 0"; };
   %follow = new FollowCamera() { dataBlock = CamerasTestFollowData; };
   SceneViewGroup.add(%target);
   SceneViewGroup.add(%follow);
   %follow.setTrackingObject(%target);
   testRunFrames(5, 32);
   if (%follow.getPosition() $= "10 21 1")
      echo("PASS follow " @ %follow.getPosition());
   else
   {
      echo("FAIL follow: " @ %follow.getPosition());
      $camerasFailed++;
   }
   %follow.delete();
   %target.delete();

   // The Intro key flies the intro camera, then the gameplay camera is back.
   $camerasBefore = testSaveFrame("cameras-gameplay");
   testPostKey("i");
   testRunFrames(10, 32);
   camerasCheck("the Intro key makes the intro camera the view's camera",
                LocalClientConnection.getCameraObject() == levelIntroCam.getId(), 1);
   camerasCheck("the intro flight shows another picture", testSaveFrame("cameras-intro") !$= $camerasBefore, 1);
   testRunFrames(100, 32);
   camerasCheck("at the path's end the view hands back to the gameplay camera",
                LocalClientConnection.getCameraObject() == LocalClientConnection.Camera.getId(), 1);
   testSaveFrame("cameras-back");
   if ($camerasFailed == 0)
      echo("PASS cameras");

   %back = SceneViewBackButton.getPosition();
   camerasClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   camerasCheck("the local game has ended, both ends of its connection",
                isObject(SceneViewConnection) || isObject(SceneViewGroup) || isObject(LocalClientConnection) ||
                   ClientGroup.getCount() > 0,
                0);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

camerasRun();
