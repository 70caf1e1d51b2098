// The Load Game screen: the saved games of the user folder ($LoadGame::folder,
// "saves": slot1.cs to slot8.cs) in a text list with columns (slot, hero,
// date), the most recent first, or the inactive row "No saved games" when
// there are none. A save is the progress table written out as script
// (adventure.cs), but listing it only reads it as text: its lines
//    OrvinName = "Aria";
//    SaveDate = "2026-05-01 18:30";
// fill its row. Load, Return or a double click on a row loads that slot
// (through the game's onLoadGame) and goes on at the start screen; Back
// returns to the main menu. Needs
// startScreen.cs and mainMenu.cs (executed first).

$LoadGame::folder = "saves";
$LoadGame::slotCount = 8;

new GuiControlProfile(DemoListProfile)
{
   opaque = true;
   fillColor = "36 42 66 255";
   fillColorHL = "90 112 170 255";
   borderColorHL = "150 170 220 255";
   fontType = "Arial";
   fontSize = 16;
   fontColor = "220 226 240 255";
   fontColorHL = "255 236 190 255";
   fontColorNA = "130 140 170 255";
   canKeyFocus = true;
   tab = true;
   modal = true;
};

new GuiControlProfile(DemoListHeaderProfile : DemoListProfile)
{
   opaque = false;
   fontColorNA = "150 170 220 255";
   canKeyFocus = false;
   tab = false;
};

new GuiControl(LoadGameScreen)
{
   Profile = MenuBackdropProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiControl(LoadGamePanel)
   {
      Profile = DemoPanelProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "130 100";
      Extent = "540 400";

      new GuiTextCtrl(LoadGameTitle)
      {
         Profile = DemoTitleTextProfile;
         HorizSizing = "width";
         Position = "16 16";
         Extent = "508 40";
         text = "Load Game";
      };
      // The headings, as an inactive row in the list's own columns.
      new GuiTextListCtrl(LoadGameHeader)
      {
         Profile = DemoListHeaderProfile;
         Position = "24 66";
         Extent = "492 20";
         columns = "4 90 300";
         fitParentWidth = false;
      };
      new GuiScrollCtrl(LoadGameScroll)
      {
         Profile = DemoListProfile;
         Position = "20 90";
         Extent = "500 230";
         hScrollBar = "alwaysOff";
         vScrollBar = "alwaysOff";

         new GuiTextListCtrl(LoadGameList)
         {
            Profile = DemoListProfile;
            Position = "0 0";
            Extent = "500 20";
            columns = "8 94 304";
            fitParentWidth = true;
            altCommand = "loadGameChosen();";
         };
      };
      new GuiBitmapButtonTextCtrl(LoadGameBack)
      {
         Profile = MenuButtonProfile;
         VertSizing = "top";
         Position = "40 340";
         Extent = "200 40";
         bitmap = $MainMenu::buttonImages;
         text = "Back";
         Command = "showMainMenu();";
      };
      new GuiBitmapButtonTextCtrl(LoadGameLoad)
      {
         Profile = MenuButtonProfile;
         VertSizing = "top";
         Position = "300 340";
         Extent = "200 40";
         bitmap = $MainMenu::buttonImages;
         text = "Load";
         Command = "loadGameChosen();";
      };
   };
};

LoadGameHeader.addRow(0, "Slot" TAB "Hero" TAB "Saved");
LoadGameHeader.setRowActive(0, false);

/// The save of a slot, under the user folder.
function loadGameFile(%slot)
{
   return $LoadGame::folder @ "/slot" @ %slot @ ".cs";
}

/// The quoted value of the line "<field> = "...";" of a save, read as text.
function loadGameField(%file, %field)
{
   %reader = new FileObject();
   %value = "";
   if (%reader.openForRead(%file))
   {
      %start = %field @ " = ";
      while (!%reader.isEOF())
      {
         %line = trim(%reader.readLine());
         if (strpos(%line, %start) != 0)
            continue;
         %open = strpos(%line, "\"");
         %close = %open < 0 ? -1 : strpos(%line, "\"", %open + 1);
         if (%open >= 0 && %close > %open)
            %value = getSubStr(%line, %open + 1, %close - %open - 1);
         break;
      }
      %reader.close();
   }
   %reader.delete();
   return %value;
}

/// Fills the list from the save slots, the most recent first.
function loadGameRefresh()
{
   LoadGameList.clear();
   for (%slot = 1; %slot <= $LoadGame::slotCount; %slot++)
   {
      %file = loadGameFile(%slot);
      if (!isFile(%file))
         continue;
      %hero = loadGameField(%file, "OrvinName");
      %date = loadGameField(%file, "SaveDate");
      LoadGameList.addRow(%slot, %slot TAB (%hero $= "" ? "?" : %hero) TAB %date);
   }
   if (LoadGameList.rowCount() == 0)
   {
      LoadGameList.addRow(0, "No saved games");
      LoadGameList.setRowActive(0, false);
      return;
   }
   // Dates written year first sort as text.
   LoadGameList.sort(2, false);
   LoadGameList.setSelectedRow(0);
}

function showLoadGameScreen()
{
   loadGameRefresh();
   Canvas.setContent(LoadGameScreen);
   // A bitmap button wakes active; Load stays so only with a save to load.
   LoadGameLoad.setActive(LoadGameList.getSelectedId() > 0);
   LoadGameList.makeFirstResponder(true);
}

/// Loads the selected slot through onLoadGame(slot, file), which the game's saving defines.
function loadGameChosen()
{
   %slot = LoadGameList.getSelectedId();
   if (%slot <= 0)
      return;
   echo("Demo: loading slot " @ %slot);
   // A loaded game goes on at the workshop, whose 3D view takes it up.
   if (isFunction("onLoadGame") && onLoadGame(%slot, loadGameFile(%slot)))
      showStartScreen();
}
