// The start screen's 3D view: a small scene made on the server end of the
// demo's local connection and ghosted to its client, drawn by a
// GuiSceneViewCtrl through the gameplay camera (cameras.cs), which follows
// the stage (the connection's control object). The totem swings its arm,
// the figure walks in place; both stand on the stage's mount points, toon
// shaded with outlines, and cast planar shadows from the view's light. In
// front of them the level places the party (level.cs): the player's
// character and the two companions; the arrow keys (or W, A, S, D) walk the
// player's character a step at a time. The Intro button (or I) flies the
// intro camera around the stage and back to the gameplay camera. The Strike
// button (or H) strikes the totem: the server takes a hit point from it and
// tells the client, which leaves a mark (a decal) on the stage at the
// totem's feet; the marks fade and go after five seconds. The Zoom button
// (or Z) narrows the view to 40 degrees, zooming at 90 degrees in half a
// second, and widens it to the camera's own again. F8 shows the developer's
// collision view: the box the collision queries test around the stage,
// coloured by corner, and its sweep ahead. The Back button (or B) returns
// to the start screen; leaving the view ends the local game.
// By the path lie a patch of mist and a glint over a healing potion
// (particles.cs, adventure.cs); the Pick up button (or P) picks the potion
// up as walking over it does, the glint going in a burst of sparks.
// Behind the stage stands the villager's hut, smoke rising from its
// chimney (villagerHut.cs).
// Behind the chest a crate rests on a plinth (T tumbles it); to
// the left stands a practice target (G fires a bolt at it; projectiles.cs).
// To the right of the party stands a chest: the Open button (or O) swings
// its lid open with a creak; to the left a barrel drops onto the ground and
// rests there (stateProps.cs).
// Between the party and the stage stand two goblins: the Battle button (or
// F) starts the battle (combat.cs), the battle panel at the top left shows
// each fighter's hit points and its attack timer filling, and the battle
// HUD (battleHud.cs) slides in: the party's health bars, initiative and
// attack buttons, the team-up button and the enemy leader's ring; each hit
// blasts its target, Ulmar's sweep raises a splash and rain falls while the
// battle lasts (effects.cs); a storm breaks over the goblins with lightning
// and flashes, a torch burns by the hut under the sun's flare, and a glow
// hangs over the glint (lights.cs). The view is the game's main view, "PlayGui"
// (a GameTSCtrl: the cursor, click-to-move, the villager's talk pop-up and
// the presentations of presentation.cs, the level intro on L), on the play
// screen "PlayGuiBase",
// which the menus' particle effects wait for. In the Windows program the
// loading screen shows while the local game starts, until the party has
// reached the client.

exec("cameras.cs");
exec("particles.cs");
exec("villagerHut.cs");
exec("effects.cs");
exec("lights.cs");
exec("lighting.cs");
exec("adventure.cs");
exec("village.cs");
exec("stateProps.cs");
exec("presentation.cs");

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

// The mark a strike leaves on the stage.
datablock DecalData(SceneHitMarkData)
{
   textureName = "quorl/data/textures/hitMark";
   sizeX = 0.45;
   sizeY = 0.45;
   sizeVariance = 0.3;
   LifeSpan = 5000;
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

new GuiControlProfile(BattlePanelProfile)
{
   opaque = true;
   fillColor = "20 24 40 255";
};

new GuiControlProfile(BattleTextProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "255 255 255 255";
};

new GuiControlProfile(BattleTimerProfile)
{
   opaque = true;
   fillColor = "240 200 60 255";
};

new GuiControlProfile(BattleFoeTimerProfile)
{
   opaque = true;
   fillColor = "220 80 60 255";
};

new GuiControl(PlayGuiBase)
{
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GameTSCtrl(PlayGui)
   {
      Profile = SceneViewProfile;
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0 0";
      Extent = "800 600";
      lightPosition = "-3 -5 7";
   };
   new GuiControl(SceneViewStrikeButton)
   {
      Profile = DemoButtonProfile;
      VertSizing = "top";
      HorizSizing = "left";
      Position = "660 540";
      Extent = "120 40";
      Active = true;
      Command = "sceneViewStrike();";
      Accelerator = "h";
      tooltipprofile = DemoTipProfile;
      tooltip = "Strike the totem";
      hovertime = 300;

      new GuiTextCtrl()
      {
         Profile = DemoButtonTextProfile;
         Position = "0 10";
         Extent = "120 20";
         text = "Strike";
      };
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
   new GuiControl(SceneViewZoomButton)
   {
      Profile = DemoButtonProfile;
      VertSizing = "top";
      Position = "660 490";
      Extent = "120 40";
      Active = true;
      Command = "sceneViewZoom();";
      Accelerator = "z";
      tooltipprofile = DemoTipProfile;
      tooltip = "Zoom in or out";
      hovertime = 300;

      new GuiTextCtrl()
      {
         Profile = DemoButtonTextProfile;
         Position = "0 10";
         Extent = "120 20";
         text = "Zoom";
      };
   };
   new GuiControl(SceneViewOpenButton)
   {
      Profile = DemoButtonProfile;
      VertSizing = "top";
      Position = "520 490";
      Extent = "120 40";
      Active = true;
      Command = "statePropsOpenChest();";
      Accelerator = "o";
      tooltipprofile = DemoTipProfile;
      tooltip = "Open the chest";
      hovertime = 300;

      new GuiTextCtrl()
      {
         Profile = DemoButtonTextProfile;
         Position = "0 10";
         Extent = "120 20";
         text = "Open";
      };
   };
   new GuiControl(SceneViewIntroButton)
   {
      Profile = DemoButtonProfile;
      VertSizing = "top";
      Position = "160 540";
      Extent = "120 40";
      Active = true;
      Command = "playSceneIntro();";
      Accelerator = "i";
      tooltipprofile = DemoTipProfile;
      tooltip = "Fly the intro camera around the stage";
      hovertime = 300;

      new GuiTextCtrl()
      {
         Profile = DemoButtonTextProfile;
         Position = "0 10";
         Extent = "120 20";
         text = "Intro";
      };
   };
   new GuiControl(SceneViewPickupButton)
   {
      Profile = DemoButtonProfile;
      VertSizing = "top";
      Position = "300 540";
      Extent = "120 40";
      Active = true;
      Command = "adventurePickUp(GroundPotion);";
      Accelerator = "p";
      tooltipprofile = DemoTipProfile;
      tooltip = "Pick up the potion that glints by the path";
      hovertime = 300;

      new GuiTextCtrl()
      {
         Profile = DemoButtonTextProfile;
         Position = "0 10";
         Extent = "120 20";
         text = "Pick up";
      };
   };
   new GuiControl(SceneViewBattleButton)
   {
      Profile = DemoButtonProfile;
      VertSizing = "top";
      Position = "440 540";
      Extent = "120 40";
      Active = true;
      Command = "startSceneBattle();";
      Accelerator = "f";
      tooltipprofile = DemoTipProfile;
      tooltip = "Fight the two goblins";
      hovertime = 300;

      new GuiTextCtrl()
      {
         Profile = DemoButtonTextProfile;
         Position = "0 10";
         Extent = "120 20";
         text = "Battle";
      };
   };
   new GuiControl(BattlePanel)
   {
      Profile = BattlePanelProfile;
      Position = "20 20";
      Extent = "270 124";
      Visible = false;
   };
};

presentationAddControls(PlayGuiBase);

function SceneViewPickupButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function SceneViewOpenButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function SceneViewBackButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function SceneViewIntroButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function SceneViewBattleButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function SceneViewStrikeButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function SceneViewZoomButton::onMouseUp(%this, %unused)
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
   %stage.mountObject(%totem, 0);
   %stage.mountObject(%figure, 1);
   %totem.refreshHitPoints();
   %totem.playThread(0, "swing");
   %figure.playThread(0, "walk");
   levelPlaceParty(SceneViewGroup);
   particlesPlace(SceneViewGroup);
   villagerHutPlace(SceneViewGroup, %stage);
   effectsPlace(SceneViewGroup);
   lightsPlace(SceneViewGroup);
   adventurePlace(SceneViewGroup);
   villagePlace(SceneViewGroup);
   projectilesPlace(SceneViewGroup);
   statePropsPlace(SceneViewGroup);
   %client.setControlObject(%stage);
   %client.setCameraObject(createGameCameras(%client, %stage, SceneViewGroup));
   %client.activateGhosting();
   echo("Demo: the 3D view's scene is staged");
}

// ---- the player's steps ----------------------------------------------------------------

// Each key press walks the player's character a step further, within the
// stage and the ground in front of it.
$SceneView::step = 0.5;
$SceneView::reach = "-3.5 -5 3.5 2.5";

new ActionMap(ScenePlayerKeys);
ScenePlayerKeys.bindCmd(keyboard, "right", "scenePlayerStep(1, 0);", "");
// F5 saves the progress table to slot 1 (adventure.cs).
ScenePlayerKeys.bindCmd(keyboard, "f5", "saveGame(1);", "");
ScenePlayerKeys.bindCmd(keyboard, "d", "scenePlayerStep(1, 0);", "");
ScenePlayerKeys.bindCmd(keyboard, "left", "scenePlayerStep(-1, 0);", "");
ScenePlayerKeys.bindCmd(keyboard, "a", "scenePlayerStep(-1, 0);", "");
ScenePlayerKeys.bindCmd(keyboard, "up", "scenePlayerStep(0, 1);", "");
ScenePlayerKeys.bindCmd(keyboard, "w", "scenePlayerStep(0, 1);", "");
ScenePlayerKeys.bindCmd(keyboard, "down", "scenePlayerStep(0, -1);", "");
ScenePlayerKeys.bindCmd(keyboard, "s", "scenePlayerStep(0, -1);", "");
// L plays the level intro (presentation.cs).
ScenePlayerKeys.bindCmd(keyboard, "l", "presentationLevelIntro();", "");

function sceneViewClamp(%value, %low, %high)
{
   return %value < %low ? %low : (%value > %high ? %high : %value);
}

/// One step of the player's character along x (%dx) and y (%dy), on from
/// where it is walking to.
function scenePlayerStep(%dx, %dy)
{
   if (!isObject(Orvin))
      return;
   %from = Orvin.getState() $= "Move" ? Orvin.getMoveDestination() : Orvin.getPosition();
   %x = sceneViewClamp(getWord(%from, 0) + %dx * $SceneView::step, getWord($SceneView::reach, 0),
                       getWord($SceneView::reach, 2));
   %y = sceneViewClamp(getWord(%from, 1) + %dy * $SceneView::step, getWord($SceneView::reach, 1),
                       getWord($SceneView::reach, 3));
   scenePlayerWalkTo(%x SPC %y SPC getWord(%from, 2));
}

/// Walks the player's character to %to as the keys (and scripts) steer it:
/// its leader navigator, which walks it to the goal of the last mouse
/// action, steps aside until a click hands it back (enableAIFollowMode).
/// The companions go on following it. True when a walk started.
function scenePlayerWalkTo(%to)
{
   Orvin.disableAIFollowMode();
   return Orvin.setDestination(%to);
}

// A strike takes a hit point from the totem (never its last) and marks the
// stage at its feet, on the side facing the view, on the striking client.
function serverCmdStrikeTotem(%client)
{
   if (!isObject(SceneTotem))
      return;
   if (SceneTotem.getHitPoints() > 1)
      SceneTotem.setHitPoints(SceneTotem.getHitPoints() - 1);
   %feet = SceneTotem.getPosition();
   %x = getWord(%feet, 0) + getRandom() * 1.0 - 0.5;
   %y = getWord(%feet, 1) - 0.9 + getRandom() * 0.6;
   commandToClient(%client, 'TotemStruck', %x SPC %y SPC getWord(%feet, 2));
}

// ---- the client end ------------------------------------------------------------------

/// The client's ghost of a server object of the view's scene (0 for none).
function sceneViewGhostOf(%object)
{
   if (!isObject(LocalClientConnection) || !isObject(SceneViewConnection))
      return 0;
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

$sceneViewMarks = 0;

function sceneViewStrike()
{
   if (isObject(SceneViewConnection))
      commandToServer('StrikeTotem');
}

// The stage's top is level: the mark lies on the default normal, straight up.
function clientCmdTotemStruck(%where)
{
   addDecalProjected(SceneHitMarkData, %where);
   $sceneViewMarks++;
   echo("Demo: the totem is struck; a mark at " @ %where);
}

// ---- the view's field of view and the collision view ----------------------------------

// Zoomed in, the view narrows to this; zoomed out, it is the gameplay camera's own.
$SceneView::zoomFov = 40;
$SceneView::zoomed = false;

function sceneViewZoom()
{
   $SceneView::zoomed = !$SceneView::zoomed;
   setFov($SceneView::zoomed ? $SceneView::zoomFov : GameplayCameraData.cameraDefaultFov);
   echo("Demo: zoom " @ ($SceneView::zoomed ? "in" : "out"));
}

// The collision queries' view around the object the view looks from.
function toggleCollisionView()
{
   %on = !$Collision::renderAlways;
   $Collision::testClippedPolyList = %on;
   $Collision::testExtrudedPolyList = %on;
   $Collision::renderAlways = %on;
   echo("Demo: the collision view is " @ (%on ? "on" : "off"));
}

GlobalActionMap.bindCmd(keyboard, "f8", "toggleCollisionView();", "");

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
      $SceneView::loadChecks = 0;
      schedule(32, 0, sceneViewCheckLoaded);
   }
   // The gameplay camera brings its own field of view when it reaches the client.
   $SceneView::zoomed = false;
   Canvas.setContent(PlayGuiBase);
   ScenePlayerKeys.push();
   echo("Demo: the 3D view is open");
   return true;
}

function sceneViewEndLoading()
{
   if (isFunction("isLoadingAdjunctRunning") && isLoadingAdjunctRunning())
      endLoadingAdjunct();
}

/// Ends the loading screen once the player's character has reached the
/// client (or after about five seconds).
function sceneViewCheckLoaded()
{
   $SceneView::loadChecks++;
   if (isObject(SceneViewConnection) && !(isObject(Orvin) && sceneViewGhostOf(Orvin)) &&
       $SceneView::loadChecks < 150)
   {
      schedule(32, 0, sceneViewCheckLoaded);
      return;
   }
   sceneViewEndLoading();
   // The name plates find the party's client copies (presentation.cs).
   if (isFunction("presentationSceneArrived"))
      presentationSceneArrived();
   echo("Demo: the 3D view's scene has arrived");
}

function closeSceneView()
{
   showStartScreen();
}

// Three markers sweeping across the front of the stage and down behind the
// gameplay camera; markers face +y, and so does the camera on them.
$SceneView::introPoints = "-6 -9 4\t5 -8 3\t0 -7 1.8";

function playSceneIntro()
{
   if (!isObject(SceneViewIntroPath))
   {
      %path = makeCameraPath($SceneView::introPoints, 1200, false);
      %path.setName(SceneViewIntroPath);
   }
   playIntroFlight(LocalClientConnection, SceneViewIntroPath);
}

// ---- the battle panel ------------------------------------------------------------------------------

/// Rows of the panel: the fighter, its name and hit points, its attack timer's bar.
$BattlePanel::rowHeight = 22;
$BattlePanel::barWidth = 100;

function startSceneBattle()
{
   if (!battleStart())
      return false;
   battlePanelOpen();
   battleHudOpen();
   return true;
}

/// One row per fighter of both parties; a row's bar grows as its attack timer fills.
function battlePanelOpen()
{
   while (BattlePanel.getCount() > 0)
      BattlePanel.getObject(0).delete();
   $BattlePanel::rows = 0;
   for (%side = 0; %side < 2; %side++)
   {
      %party = %side == 0 ? PlayerParty : EncounterParty;
      for (%i = 0; %i < %party.getPartySize(); %i++)
         battlePanelAddRow(%party.getPlayer(%i), %side == 0 ? BattleTimerProfile : BattleFoeTimerProfile);
   }
   BattlePanel.setVisible(true);
   battlePanelRefresh();
}

function battlePanelAddRow(%fighter, %barProfile)
{
   %row = $BattlePanel::rows;
   %top = 6 + %row * $BattlePanel::rowHeight;
   %text = new GuiTextCtrl() { Profile = BattleTextProfile; Position = "10" SPC %top; Extent = "140 20"; };
   %bar = new GuiControl() { Profile = %barProfile; Position = "160" SPC (%top + 4); Extent = "0 12"; };
   BattlePanel.add(%text);
   BattlePanel.add(%bar);
   // The timer of the attack the fighter's own inventory holds first.
   %bank = %fighter.findTimerBank();
   %inventory = %bank.getPlayer().getName() @ "Inventory";
   %inventory.getFirst();
   $BattlePanel::fighter[%row] = %fighter;
   $BattlePanel::bank[%row] = %bank;
   $BattlePanel::timer[%row] = %inventory.getCurrentTimerHandle(%bank);
   $BattlePanel::text[%row] = %text;
   $BattlePanel::bar[%row] = %bar;
   $BattlePanel::rows++;
}

/// The fill of row's attack timer, 0 (just used) to 1 (ready).
function battlePanelFill(%row)
{
   %left = $BattlePanel::bank[%row].getInitiativePercentage($BattlePanel::timer[%row]);
   return %left < 0 ? 0 : (%left > 1 ? 0 : 1 - %left);
}

function battlePanelRefresh()
{
   if (!isObject(BattlePanel) || !BattlePanel.isVisible())
      return;
   for (%row = 0; %row < $BattlePanel::rows; %row++)
   {
      %fighter = $BattlePanel::fighter[%row];
      if (!isObject(%fighter))
         continue;
      %state = %fighter.isAlive() ? %fighter.getHitPoints() @ "/" @ %fighter.getMaxHitPoints() : "down";
      $BattlePanel::text[%row].setText(%fighter.getName() SPC %state);
      $BattlePanel::bar[%row].setExtent(mFloor($BattlePanel::barWidth * battlePanelFill(%row)), 12);
   }
   schedule(100, 0, battlePanelRefresh);
}

// Leaving the view (Back, or Escape to the main menu) ends the local game.
function PlayGuiBase::onSleep(%this)
{
   // A presentation running gives back what it holds (the world, the cursor).
   PresentationManager_Reset();
   BattlePanel.setVisible(false);
   battleHudClose(0);
   ScenePlayerKeys.pop();
   sceneViewEndLoading();
   deleteCameraPath(SceneViewIntroPath);
   if (isObject(SceneViewGroup))
      SceneViewGroup.delete();
   if (isObject(SceneViewConnection))
      SceneViewConnection.delete();
   // The server end of the local pair goes too: left in the ClientGroup it
   // would keep its ghost tables and go on receiving the server's commands.
   if (isObject(LocalClientConnection))
      LocalClientConnection.delete();
   // What the level held is free now: give the pages back rather than keep
   // the process at the level's peak.
   releaseFreedMemory();
   echo("Demo: the 3D view is closed");
}

exec("battleHud.cs");
exec("projectiles.cs");
