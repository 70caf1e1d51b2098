// The start screen's 3D view: a small scene made on the server end of the
// demo's local connection and ghosted to its client, drawn by a
// GuiSceneViewCtrl from the eye of the stage (the connection's control
// object). The totem swings its arm, the figure walks in place; both stand
// on the stage's mount points, toon shaded with outlines, and cast planar
// shadows from the view's light. The player, a second figure at the stage's
// middle, walks across the stage with the arrow keys (or W, A, S, D). The
// Back button (or B) returns to the start screen; leaving the view ends the
// local game. In the Windows program the loading screen shows while the
// local game starts, until the scene has reached the client.

datablock ShapeBaseData(SceneStageData)
{
   shapeFile = "quorl/data/shapes/stage.dts";
};

datablock ShapeBaseData(SceneTotemData)
{
   shapeFile = "quorl/data/shapes/totem.dts";
   shadowEnable = true;
};

datablock ShapeBaseData(SceneFigureData)
{
   shapeFile = "quorl/data/shapes/figure.dts";
   shadowEnable = true;
};

// A totem brought down to no hit points is destroyed.
function SceneTotemData::onKilled(%data, %obj)
{
   %obj.setDamageState("Destroyed");
}

function SceneTotemData::onDestroyed(%data, %obj, %lastState)
{
   echo("Demo: totem " @ %obj @ " destroyed (was " @ %lastState @ ")");
}

new GuiControlProfile(SceneViewProfile)
{
   opaque = true;
   fillColor = "120 160 210 255";
};

new GuiControl(SceneViewScreen)
{
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiSceneViewCtrl(SceneView)
   {
      Profile = SceneViewProfile;
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0 0";
      Extent = "800 600";
      lightPosition = "-3 -5 7";
   };
   new GuiControl(SceneViewBackButton)
   {
      Profile = DemoButtonProfile;
      VertSizing = "top";
      Position = "20 540";
      Extent = "120 40";
      Active = true;
      Command = "closeSceneView();";
      Accelerator = "b";
      tooltipprofile = DemoTipProfile;
      tooltip = "Back to the start screen";
      hovertime = 300;

      new GuiTextCtrl()
      {
         Profile = DemoButtonTextProfile;
         Position = "0 10";
         Extent = "120 20";
         text = "Back";
      };
   };
};

function SceneViewBackButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

// ---- the server end ------------------------------------------------------------------

// A client joining the local game gets the data blocks first; the scene is
// made once they are all there.
function GameConnection::onConnect(%client)
{
   %client.transmitDataBlocks(1);
}

function GameConnection::onDataBlocksDone(%client, %sequence)
{
   sceneViewStage(%client);
}

function sceneViewStage(%client)
{
   new SimGroup(SceneViewGroup);
   %stage = new ShapeBase(SceneStage) { dataBlock = SceneStageData; };
   %totem = new ShapeBase(SceneTotem) { dataBlock = SceneTotemData; };
   %figure = new ShapeBase(SceneFigure) { dataBlock = SceneFigureData; };
   SceneViewGroup.add(%stage);
   SceneViewGroup.add(%totem);
   SceneViewGroup.add(%figure);
   %player = new ShapeBase(ScenePlayer) { dataBlock = SceneFigureData; };
   SceneViewGroup.add(%player);
   %stage.mountObject(%totem, 0);
   %stage.mountObject(%figure, 1);
   %totem.playThread(0, "swing");
   %figure.playThread(0, "walk");
   %client.setControlObject(%stage);
   %client.activateGhosting();
   echo("Demo: the 3D view's scene is staged");
}

// ---- the player ------------------------------------------------------------------------

// The player's steps. The shape base does not send its place to the client,
// so a step moves the server's player and its ghost on the local client alike.
$ScenePlayerStep = 0.25;
$ScenePlayerReach = "3.5 2.5";

new ActionMap(ScenePlayerKeys);
ScenePlayerKeys.bindCmd(keyboard, "right", "scenePlayerStep(1, 0);", "");
ScenePlayerKeys.bindCmd(keyboard, "d", "scenePlayerStep(1, 0);", "");
ScenePlayerKeys.bindCmd(keyboard, "left", "scenePlayerStep(-1, 0);", "");
ScenePlayerKeys.bindCmd(keyboard, "a", "scenePlayerStep(-1, 0);", "");
ScenePlayerKeys.bindCmd(keyboard, "up", "scenePlayerStep(0, 1);", "");
ScenePlayerKeys.bindCmd(keyboard, "w", "scenePlayerStep(0, 1);", "");
ScenePlayerKeys.bindCmd(keyboard, "down", "scenePlayerStep(0, -1);", "");
ScenePlayerKeys.bindCmd(keyboard, "s", "scenePlayerStep(0, -1);", "");

/// The client's ghost of a server object of the 3D view (0 for none).
function sceneViewGhostOf(%object)
{
   if (!isObject(LocalClientConnection) || !isObject(SceneViewConnection))
      return 0;
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

/// One step of the player along x (%dx) and y (%dy), kept on the stage.
function scenePlayerStep(%dx, %dy)
{
   if (!isObject(ScenePlayer))
      return;
   %position = ScenePlayer.getPosition();
   %x = getWord(%position, 0) + %dx * $ScenePlayerStep;
   %y = getWord(%position, 1) + %dy * $ScenePlayerStep;
   %reachX = getWord($ScenePlayerReach, 0);
   %reachY = getWord($ScenePlayerReach, 1);
   %x = %x > %reachX ? %reachX : (%x < -%reachX ? -%reachX : %x);
   %y = %y > %reachY ? %reachY : (%y < -%reachY ? -%reachY : %y);
   %transform = %x SPC %y SPC "0 0 0 1 0";
   ScenePlayer.setTransform(%transform);
   %ghost = sceneViewGhostOf(ScenePlayer);
   if (%ghost)
      %ghost.setTransform(%transform);
}

// ---- the client end ------------------------------------------------------------------

function openSceneView()
{
   if (!isObject(SceneViewConnection))
   {
      // The local game's start is the level load: the Windows program keeps
      // the screen alive meanwhile.
      if (isFunction("startLoadingAdjunct"))
         startLoadingAdjunct("", "loading");
      %connection = new GameConnection(SceneViewConnection);
      %error = %connection.connectLocal();
      if (%error !$= "")
      {
         sceneViewEndLoading();
         echo("Demo: the local game could not start: " @ %error);
         return false;
      }
      $SceneViewLoadChecks = 0;
      schedule(32, 0, sceneViewCheckLoaded);
   }
   Canvas.setContent(SceneViewScreen);
   ScenePlayerKeys.push();
   echo("Demo: the 3D view is open");
   return true;
}

function sceneViewEndLoading()
{
   if (isFunction("isLoadingAdjunctRunning") && isLoadingAdjunctRunning())
      endLoadingAdjunct();
}

/// Ends the loading screen once the scene's shapes have reached the client
/// (or after about five seconds).
function sceneViewCheckLoaded()
{
   $SceneViewLoadChecks++;
   if (isObject(SceneViewConnection) && SceneViewConnection.getGhostsActive() < 4 && $SceneViewLoadChecks < 150)
   {
      schedule(32, 0, sceneViewCheckLoaded);
      return;
   }
   sceneViewEndLoading();
   echo("Demo: the 3D view's scene has arrived");
}

function closeSceneView()
{
   showStartScreen();
}

// Leaving the view (Back, or Escape to the main menu) ends the local game.
function SceneViewScreen::onSleep(%this)
{
   ScenePlayerKeys.pop();
   sceneViewEndLoading();
   if (isObject(SceneViewGroup))
      SceneViewGroup.delete();
   if (isObject(SceneViewConnection))
      SceneViewConnection.delete();
   echo("Demo: the 3D view is closed");
}
