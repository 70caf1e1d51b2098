// The game's cameras. The gameplay camera is a FollowCamera kept in the
// client connection's field "Camera": it looks at its tracked object from
// behind and above. The Camera named "levelIntroCam" rides a Path of
// Markers for a level's introduction (setFollowMode, snapToPathPosition,
// reachedEndOfPath). The start screen's 3D view (sceneView.cs) is seen
// through the gameplay camera, and its Intro button flies the intro camera.

datablock CameraData(LevelIntroCameraData)
{
   cameraDefaultFov = 90;
};

datablock FollowCameraData(GameplayCameraData)
{
   targetOffset = "0 0.5 1";
   ray = "0 -6.5 1.2";
};

/// Makes %client's gameplay camera, tracking %object, and the intro camera
/// (once), both in %group; returns the gameplay camera.
function createGameCameras(%client, %object, %group)
{
   %camera = new FollowCamera() { dataBlock = GameplayCameraData; };
   %group.add(%camera);
   %camera.setTrackingObject(%object);
   %client.Camera = %camera;
   if (!isObject(levelIntroCam))
      %group.add(new Camera(levelIntroCam) { dataBlock = LevelIntroCameraData; });
   return %camera;
}

/// A Path (looping or not) of Markers at %points ("x y z" fields, tab
/// separated), %msToNext apart, in the mission group (made when there is
/// none, and deleted with the last camera path by deleteCameraPath).
function makeCameraPath(%points, %msToNext, %looping)
{
   if (!isObject(MissionGroup))
   {
      new SimGroup(MissionGroup);
      $CameraPath::madeMissionGroup = true;
   }
   %path = new Path() { isLooping = %looping; };
   MissionGroup.add(%path);
   %count = getFieldCount(%points);
   for (%i = 0; %i < %count; %i++)
      %path.add(new Marker()
      {
         position = getField(%points, %i);
         msToNext = %i + 1 < %count ? %msToNext : 0;
         smoothingType = "Linear";
      });
   // The path manager learns the path from the mission group.
   pathOnMissionLoadDone();
   $CameraPath::count++;
   return %path;
}

function deleteCameraPath(%path)
{
   if (!isObject(%path))
      return;
   %path.delete();
   $CameraPath::count--;
   if ($CameraPath::count <= 0 && $CameraPath::madeMissionGroup && isObject(MissionGroup))
   {
      MissionGroup.delete();
      $CameraPath::madeMissionGroup = false;
   }
}

/// Flies levelIntroCam along %path as %client's camera, then hands back to
/// the gameplay camera (%client.Camera) when it reaches the path's end.
function playIntroFlight(%client, %path)
{
   if (!isObject(levelIntroCam) || !isObject(%client) || !isObject(%path))
      return false;
   // The camera takes the path's id.
   levelIntroCam.setFollowMode(%path.getId());
   levelIntroCam.snapToPathPosition();
   %client.setCameraObject(levelIntroCam);
   schedule(100, 0, watchIntroFlight, %client);
   echo("Demo: the intro camera flies");
   return true;
}

function watchIntroFlight(%client)
{
   if (!isObject(%client) || !isObject(levelIntroCam))
      return;
   if (!levelIntroCam.reachedEndOfPath())
   {
      schedule(100, 0, watchIntroFlight, %client);
      return;
   }
   if (isObject(%client.Camera))
      %client.setCameraObject(%client.Camera);
   echo("Demo: back to the gameplay camera");
}
