// The developer's mission panel: F9 opens and closes a window over the
// screen with the mission group in a tree view. Rows can be dragged onto
// other groups or between rows, or moved with Alt and the arrow keys; the
// groups follow the tree. Without a loaded level the panel makes a small
// stand-in mission group, which goes when the panel closes.

new GuiControlProfile(DemoTreeProfile)
{
   bitmap = "gui/tree.png";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "220 226 240 255";
   fontColorHL = "255 236 190 255";
   fontColorNA = "52 62 98 255";
   fontColorSEL = "255 255 255 255";
   fillColorHL = "90 112 170 255";
   canKeyFocus = true;
   modal = true;
};

new GuiControlProfile(DemoTreeScrollProfile)
{
   opaque = true;
   fillColor = "28 32 52 255";
   modal = true;
};

// Clicks outside the window reach the screen below.
new GuiControlProfile(DemoPassThroughProfile)
{
   opaque = false;
   modal = false;
};

new GuiControl(MissionPanel)
{
   Profile = DemoPassThroughProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiWindowCtrl(MissionWindow)
   {
      Profile = DemoWindowProfile;
      Position = "20 40";
      Extent = "380 420";
      minSize = "160 160";
      text = "Mission";
      closeCommand = "toggleMissionPanel();";

      new GuiScrollCtrl(MissionScroll)
      {
         Profile = DemoTreeScrollProfile;
         HorizSizing = "width";
         VertSizing = "height";
         Position = "6 30";
         Extent = "368 384";
         hScrollBar = "alwaysOff";
         vScrollBar = "alwaysOff";

         new GuiTreeViewCtrl(MissionTree)
         {
            Profile = DemoTreeProfile;
            Position = "0 0";
            Extent = "368 20";
         };
      };
   };
};

/// Slots of the class icons (the rest stay empty): 0 and 29 anything, 1 and 2
/// a group open and closed, 3 and 4 the instant group, 11 hidden, 14 locked.
function MissionTree::onDefineIcons(%this)
{
   %icons = "gui/icons/default.png:gui/icons/group.png:gui/icons/groupClosed.png:gui/icons/instant.png:gui/icons/instantClosed.png";
   for (%slot = 5; %slot < 29; %slot++)
      %icons = %icons @ ":" @ (%slot == 11 ? "gui/icons/hidden.png" : (%slot == 14 ? "gui/icons/locked.png" : ""));
   %this.buildIconTable(%icons @ ":gui/icons/default.png");
   return true;
}

function MissionTree::onWake(%this)
{
   %this.open(MissionGroup);
   %this.expandItem(%this.getFirstRootItem());
}

function MissionTree::onTreeModified(%this)
{
   echo("Demo: the mission tree moved items");
}

/// The stand-in level: groups of named objects.
function missionPanelStandIn()
{
   new SimGroup(MissionGroup)
   {
      new SimGroup(DemoEnvironment) { new ScriptObject(DemoSky); new ScriptObject(DemoSun); };
      new SimGroup(DemoProps) { new ScriptObject(DemoRock); new ScriptObject(DemoPine); new ScriptObject(DemoChest); };
      new SimGroup(DemoSpawns) { new ScriptObject(DemoPlayerSpawn); new ScriptObject(DemoVillagerSpawn); };
   };
   $MissionPanel::standIn = true;
}

function toggleMissionPanel()
{
   if (MissionPanel.isAwake())
   {
      Canvas.popDialog(MissionPanel);
      if ($MissionPanel::standIn && isObject(MissionGroup))
         MissionGroup.delete();
      $MissionPanel::standIn = false;
      return;
   }
   if (!isObject(MissionGroup))
      missionPanelStandIn();
   Canvas.pushDialog(MissionPanel);
}

GlobalActionMap.bindCmd(keyboard, "f9", "toggleMissionPanel();", "");
