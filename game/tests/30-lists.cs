// Lists, menus and the tree view as a player and a content author meet them,
// from the main menu: Load Game lists three saves (a folder of the test's
// own in the user folder) most recent first, then "No saved games"; on
// Options the resolution and the difficulty are chosen from their pop-up
// menus by keyboard; the developer key opens the mission panel, where a
// dragged row and an Alt-moved row move their objects between and within the
// groups. The frames load-game, load-game-empty, options-difficulty and
// mission-panel are kept; everything made is removed and the settings are
// left as found, with the main menu shown again.

function listsCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

function listsWriteSave(%slot, %hero, %date)
{
   %file = loadGameFile(%slot);
   createPath(%file);
   %writer = new FileObject();
   %writer.openForWrite(%file);
   %writer.writeLine("// A test save");
   %writer.writeLine("new GameState(Progress) {");
   %writer.writeLine("   OrvinName = \"" @ %hero @ "\";");
   %writer.writeLine("   SaveDate = \"" @ %date @ "\";");
   %writer.writeLine("};");
   %writer.close();
   %writer.delete();
}

/// A click at the middle of a control.
function listsClick(%control)
{
   %at = %control.getGlobalCenter();
   testPostMouse("click", getWord(%at, 0), getWord(%at, 1));
   testRunFrames(2, 16);
}

// ---- Load Game ----
function listsLoadGame()
{
   $listsSavedFolder = $LoadGame::folder;
   $LoadGame::folder = "testSaves";
   listsWriteSave(1, "Aria", "2026-04-02 10:15");
   listsWriteSave(3, "Bren", "2026-05-01 18:30");
   listsWriteSave(2, "Cato", "2026-03-15 09:00");
   showMainMenu();
   testRunFrames(1, 16);
   listsClick(MenuLoadGame);
   listsCheck("a click on Load Game opens the list", Canvas.getContent(), LoadGameScreen.getId());
   listsCheck("Load Game lists every save", LoadGameList.rowCount(), 3);
   listsCheck("the most recent save comes first", LoadGameList.getRowText(0), "3" TAB "Bren" TAB "2026-05-01 18:30");
   listsCheck("then the older ones by date", LoadGameList.getRowId(1) SPC LoadGameList.getRowId(2), "1 2");
   listsCheck("the newest save is selected", LoadGameList.getSelectedId(), 3);
   testPostKey("down");
   testRunFrames(1, 16);
   listsCheck("Down moves the selection", LoadGameList.getSelectedId(), 1);
   testPostMouse("move", 400, 580);
   testRunFrames(1, 16);
   testSaveFrame("load-game");
   listsClick(LoadGameBack);
   listsCheck("Back returns to the main menu", Canvas.getContent(), MainMenu.getId());
   for (%slot = 1; %slot <= 3; %slot++)
      fileDelete(loadGameFile(%slot));
   listsClick(MenuLoadGame);
   listsCheck("without saves one row says so", LoadGameList.rowCount() TAB LoadGameList.getRowText(0), "1" TAB "No saved games");
   listsCheck("and it cannot be chosen", LoadGameList.isRowActive(0) SPC LoadGameLoad.isActive(), "0 0");
   testSaveFrame("load-game-empty");
   testPostKey("escape");
   testRunFrames(1, 16);
   listsCheck("Escape returns to the main menu", Canvas.getContent(), MainMenu.getId());
   $LoadGame::folder = $listsSavedFolder;
}

// ---- Options: each menu opened by a click, the choice made by keyboard ----
function listsOptions()
{
   $listsSaved = $pref::Game::difficulty TAB $pref::Video::windowedRes TAB $Demo::prefsFile;
   $Demo::prefsFile = "testFrames/lists-prefs.cs";
   $pref::Game::difficulty = "Normal";
   listsClick(MenuOptions);
   listsCheck("a click on Options opens the options", Canvas.getContent(), OptionsScreen.getId());
   listsCheck("the difficulty menu shows the current one", OptionsDifficulty.getText(), "Normal");
   listsCheck("the resolution menu shows the window's size", OptionsResolution.getText(),
              getWord(getRes(), 0) @ " x " @ getWord(getRes(), 1));
   // An opened list starts without a selected row: Down goes to Easy, Normal, then Hard.
   listsClick(OptionsDifficulty);
   testSaveFrame("options-difficulty");
   testPostKey("down");
   testPostKey("down");
   testPostKey("down");
   testPostKey("return");
   testRunFrames(2, 16);
   listsCheck("Down and Return in the opened list choose a difficulty", $pref::Game::difficulty, "Hard");
   listsCheck("the menu shows the choice", OptionsDifficulty.getText(), "Hard");

   // The closed menu under the keyboard focus steps through its entries.
   %res = getWords(getRes(), 0, 1);
   testPostKey("shift tab");
   testPostKey("up");
   testRunFrames(2, 16);
   listsCheck("Shift Tab and Up choose the smaller window", getWords(getRes(), 0, 1), "640 480");
   listsCheck("the menu shows it", OptionsResolution.getText(), "640 x 480");
   testPostKey("down");
   testRunFrames(2, 16);
   listsCheck("and Down the window it was", getWords(getRes(), 0, 1), %res);

   listsClick(OptionsBack);
   listsCheck("Back returns to the main menu", Canvas.getContent(), MainMenu.getId());
   fileDelete($Demo::prefsFile);
   $pref::Game::difficulty = getField($listsSaved, 0);
   $pref::Video::windowedRes = getField($listsSaved, 1);
   $Demo::prefsFile = getField($listsSaved, 2);
}

// ---- The mission panel ----
function listsMissionPanel()
{
   testPostKey("f9");
   testRunFrames(2, 16);
   listsCheck("F9 opens the mission panel", MissionPanel.isAwake(), 1);
   listsCheck("its tree shows the mission group", MissionTree.getItemValue(MissionTree.getFirstRootItem()), MissionGroup.getId());
   for (%i = 0; %i < MissionGroup.getCount(); %i++)
      MissionTree.expandItem(MissionTree.findItemByObjectId(MissionGroup.getObject(%i).getId()));
   MissionTree.buildVisibleTree(false);
   listsCheck("every object has its row", MissionTree.getItemCount(), 11);

   // Rows are 20 pixels high from the tree's top; a row's text starts past its indent and glyph.
   %top = getWord(MissionTree.getGlobalPosition(), 1);
   %left = getWord(MissionTree.getGlobalPosition(), 0);
   // Row 7, DemoChest (two levels in), dragged onto row 8, DemoSpawns (one level in).
   testPostMouse("move", %left + 32 + 20, %top + 7 * 20 + 10);
   testPostMouse("down", %left + 32 + 20, %top + 7 * 20 + 10);
   testPostMouse("move", %left + 16 + 20, %top + 8 * 20 + 8);
   testPostMouse("move", %left + 16 + 20, %top + 8 * 20 + 10);
   testPostMouse("up", %left + 16 + 20, %top + 8 * 20 + 10);
   testRunFrames(2, 16);
   listsCheck("the dragged object joins the group it was dropped on", DemoSpawns.isMember(DemoChest), 1);
   listsCheck("and leaves its own", DemoProps.isMember(DemoChest), 0);
   listsCheck("as the group's first member", DemoSpawns.getObject(0).getName(), "DemoChest");
   listsCheck("the tree keeps every row", MissionTree.getItemCount(), 11);

   // Row 5, DemoRock, selected and moved below DemoPine with Alt and Down.
   testPostMouse("click", %left + 32 + 20, %top + 5 * 20 + 10);
   testPostKey("alt down");
   testRunFrames(2, 16);
   listsCheck("Alt and Down move an object after its next sibling", DemoProps.getObject(0).getName() SPC DemoProps.getObject(1).getName(), "DemoPine DemoRock");
   testSaveFrame("mission-panel");
   testPostKey("f9");
   testRunFrames(2, 16);
   listsCheck("F9 closes the panel and its stand-in mission group goes", MissionPanel.isAwake() SPC isObject(MissionGroup), "0 0");
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
}

listsLoadGame();
listsOptions();
listsMissionPanel();
