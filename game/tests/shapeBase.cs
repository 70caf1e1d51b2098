// The start screen's 3D view and the shape base under it: a posted click on
// the "3D view" button opens the view onto the scene of the local game (the
// stage, the totem and the figure, made on the server end and ghosted); its
// frames are kept and move as the figure walks. A shaped object on the
// totem shape takes a second one on its "mount0", both reach the client,
// and damage brings the first to "Destroyed" there too. The Back button
// returns to the start screen and ends the local game.
// Run by quorl_ep1 -testScripts (see the README); the start screen is opened
// from the main menu's New Game and the main menu shown again at the end.
$shapeBaseFailed = 0;

function shapeBaseCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $shapeBaseFailed++;
   }
}

/// A posted click at the middle of a control given by its position in the window.
function shapeBaseClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// The client's ghost of a server object (0 for none).
function shapeBaseGhostOf(%object)
{
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

function shapeBaseRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   $shapeBaseStartFrame = testSaveFrame("shape-base-start");

   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   shapeBaseClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   shapeBaseCheck("the 3D view button opens the view", Canvas.getContent() == PlayGuiBase.getId(), 1);

   // The data blocks go over, the scene is staged and ghosted.
   testRunFrames(30, 32);
   shapeBaseCheck("the local game is connected", isObject(SceneViewConnection) && isObject(LocalClientConnection), 1);
   shapeBaseCheck("the stage, the totem and the figure are ghosted", SceneViewConnection.getGhostsActive() >= 3, 1);
   shapeBaseCheck("the view draws from the control object's eye", PlayGui.hasCamera(), 1);
   %figureGhost = shapeBaseGhostOf(SceneFigure);
   shapeBaseCheck("the figure's ghost stands on the stage's ghost", %figureGhost.getObjectMount() SPC
                  %figureGhost.getObjectMount().getDataBlock().getName(), shapeBaseGhostOf(SceneStage) SPC "SceneStageData");
   $shapeBaseViewFrame = testSaveFrame("shape-base-view");
   shapeBaseCheck("the view shows something other than the start screen", $shapeBaseViewFrame !$= $shapeBaseStartFrame, 1);
   testRunFrames(8, 32);
   shapeBaseCheck("the scene moves from frame to frame", testSaveFrame("shape-base-view-later") !$= $shapeBaseViewFrame, 1);

   // A shaped object on the totem shape, with a second one on its "mount0".
   %totem = new ShapeBase() { dataBlock = SceneTotemData; };
   %rider = new ShapeBase() { dataBlock = SceneFigureData; };
   SceneViewGroup.add(%totem);
   SceneViewGroup.add(%rider);
   shapeBaseCheck("the second object mounts on mount0", %totem.mountObject(%rider, 0) SPC %rider.getObjectMount() SPC
                  %totem.getMountedObjectNode(0), "1" SPC %totem SPC "0");
   testRunFrames(10, 32);
   %totemGhost = shapeBaseGhostOf(%totem);
   %riderGhost = shapeBaseGhostOf(%rider);
   shapeBaseCheck("both reach the client, the rider on the totem", (%totemGhost != 0) SPC
                  (%riderGhost.getObjectMount() == %totemGhost), "1 1");

   // Damage: from full hit points to none; the totem's data block destroys it.
   %totem.refreshHitPoints();
   shapeBaseCheck("the totem has its hit points", %totem.getHitPoints() > 0 &&
                  %totem.getHitPoints() == %totem.getMaxHitPoints() + %totem.getHPMaxBonus(), 1);
   %totem.setHitPoints(0);
   shapeBaseCheck("damage to no hit points destroys the totem", %totem.getDamageState(), "Destroyed");
   testRunFrames(5, 32);
   shapeBaseCheck("the ghost is destroyed too", %totemGhost.getDamageState() SPC %totemGhost.getHitPoints(),
                  "Destroyed 0");
   testSaveFrame("shape-base-destroyed");
   if ($shapeBaseFailed == 0)
      echo("PASS shape base");
   %rider.delete();
   %totem.delete();

   // Back to the start screen; the local game ends with the view.
   %back = SceneViewBackButton.getPosition();
   shapeBaseClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   shapeBaseCheck("the Back button returns to the start screen", Canvas.getContent() == StartScreen.getId(), 1);
   shapeBaseCheck("the local game has ended", isObject(SceneViewConnection) || isObject(SceneViewGroup), 0);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

shapeBaseRun();
