// The GUI editor and the inspector over three of the demo's screens, the
// main menu, the hero (character) screen and the battle HUD, and the console
// screen's completion. On each screen F10 opens the editor; a posted click on
// a button selects it (getSelected names it); a new text typed into its
// inspector row and Return change the button; the selection is saved, the
// button deleted with the Delete key, the selection loaded and saved again:
// both files must be the same and the reloaded button must carry the edit.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$editorTestFailed = 0;

function editorTestCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $editorTestFailed++;
   }
}

/// A posted click at the centre of a control.
function editorTestClick(%control)
{
   %at = %control.getGlobalPosition();
   %size = %control.getExtent();
   %x = getWord(%at, 0) + mFloor(getWord(%size, 0) / 2);
   %y = getWord(%at, 1) + mFloor(getWord(%size, 1) / 2);
   testPostMouse("move", %x, %y);
   testPostMouse("click", %x, %y);
   testRunFrames(2, 16);
}

/// The inspector's text editor showing %value, depth first under %set.
function editorTestFindEditor(%set, %value)
{
   for (%i = 0; %i < %set.getCount(); %i++)
   {
      %child = %set.getObject(%i);
      if (%child.getClassName() $= "GuiTextEditCtrl" && %child.getText() $= %value)
         return %child;
      %found = editorTestFindEditor(%child, %value);
      if (%found !$= "")
         return %found;
   }
   return "";
}

/// The text of a file in the user folder, lines joined by "\n".
function editorTestReadFile(%name)
{
   %file = new FileObject();
   %text = "";
   if (%file.openForRead(%name))
      while (!%file.isEOF())
         %text = %text @ %file.readLine() @ "\n";
   %file.close();
   %file.delete();
   return %text;
}

/// Types %text with posted keys (letters and spaces).
function editorTestType(%text)
{
   for (%i = 0; %i < strlen(%text); %i++)
   {
      %c = getSubStr(%text, %i, 1);
      if (%c $= " ")
         testPostKey("space");
      else if (strlwr(%c) !$= %c)
         testPostKey("shift " @ strlwr(%c));
      else
         testPostKey(%c);
   }
   testRunFrames(1, 16);
}

/// The editor's round trip on the shown screen with %button, editing %field to %newValue.
function editorTestScreen(%screen, %button, %field, %newValue)
{
   %name = %button.getName();
   %old = %button.getFieldValue(%field);
   testPostKey("f10");
   testRunFrames(2, 16);
   editorTestCheck(%screen @ ": F10 opens the editor over it", GuiEditorScreen.isAwake() SPC DemoGuiEditor.isAwake(),
                   "1 1");
   editorTestClick(%button);
   editorTestCheck(%screen @ ": a click selects " @ %name, DemoGuiEditor.getSelected(), %button.getId() @ " ");
   editorTestCheck(%screen @ ": the inspector shows it", DemoGuiInspector.getInspectObject(), %button.getId());

   %edit = editorTestFindEditor(DemoGuiInspector, %old);
   editorTestCheck(%screen @ ": the inspector has its " @ %field @ " row", %edit !$= "", 1);
   if (%edit $= "")
      return;
   // Scroll the row into view, then click it and type.
   %y = getWord(%edit.getGlobalPosition(), 1) - getWord(DemoGuiInspector.getGlobalPosition(), 1);
   DemoGuiInspectorScroll.setScrollPosition(0, %y - 20);
   testRunFrames(1, 16);
   editorTestClick(%edit);
   testPostKey("ctrl u");
   editorTestType(%newValue);
   testPostKey("return");
   testRunFrames(2, 16);
   editorTestCheck(%screen @ ": Return writes the row into " @ %name, %button.getFieldValue(%field), %newValue);
   if (%field $= "text")
      editorTestCheck(%screen @ ": the button shows it", %button.getText(), %newValue);

   %first = "editor/" @ %name @ "-first.cs";
   %second = "editor/" @ %name @ "-second.cs";
   $GuiEditor::file = %first;
   editorTestClick(DemoGuiSaveButton);
   %position = %button.position;
   %extent = %button.extent;
   editorTestClick(%button);
   testPostKey("delete");
   testRunFrames(2, 16);
   editorTestCheck(%screen @ ": Delete removes " @ %name, isObject(%name) SPC DemoGuiEditor.getSelected(), "0 ");
   editorTestClick(DemoGuiLoadButton);
   %loaded = nameToID(%name);
   editorTestCheck(%screen @ ": Load brings it back selected", isObject(%loaded) SPC DemoGuiEditor.getSelected(),
                   "1 " @ %loaded @ " ");
   $GuiEditor::file = %second;
   editorTestClick(DemoGuiSaveButton);
   %a = editorTestReadFile(%first);
   %b = editorTestReadFile(%second);
   editorTestCheck(%screen @ ": the saved selection holds it", strstr(%a, "guiClipboard") >= 0 &&
                   strstr(%a, %name) >= 0, 1);
   %same = %a $= %b && %a !$= "";
   %fields = %loaded.getFieldValue(%field) SPC "|" SPC %loaded.position SPC "|" SPC %loaded.extent;
   %want = %newValue SPC "|" SPC %position SPC "|" SPC %extent;
   editorTestCheck(%screen @ ": the reloaded button keeps the edited fields", %fields, %want);
   if (%same && %fields $= %want)
      echo("PASS " @ %screen @ ": the selection files are identical and the reload equals the edit");
   else
   {
      echo("FAIL " @ %screen @ ": the selection files differ or the reload lost the edit");
      $editorTestFailed++;
   }
   %loaded.setFieldValue(%field, %old);
   testPostKey("f10");
   testRunFrames(2, 16);
   editorTestCheck(%screen @ ": F10 closes the editor", GuiEditorScreen.isAwake(), 0);
}

function editorTestConsole()
{
   testPostKey("tilde");
   testRunFrames(2, 16);
   editorTestCheck("the tilde key opens the console screen", ConsoleScreen.isAwake(), 1);
   ConsoleScreenEntry.setText("DemoGuiEditor.getSel");
   testPostKey("tab");
   testRunFrames(1, 16);
   editorTestCheck("Tab completes getSel to getSelected", ConsoleScreenEntry.getText(), "DemoGuiEditor.getSelected");
   ConsoleScreenEntry.setText("");
   testPostKey("tilde");
   testRunFrames(2, 16);
}

function editorTestRun()
{
   showMainMenu();
   testRunFrames(2, 16);
   editorTestScreen("the main menu", MenuQuit, "text", "Leave now");
   editorTestConsole();

   showHeroScreen();
   testRunFrames(2, 16);
   editorTestScreen("the character screen", HeroBegin, "text", "Go on");

   showStartScreen();
   testRunFrames(1, 16);
   editorTestClick(StartViewButton);
   testRunFrames(30, 32);
   // Nobody clicks the party's attacks here: they attack by themselves.
   %playerPicks = $Battle::playerPicks;
   $Battle::playerPicks = false;
   editorTestClick(SceneViewBattleButton);
   editorTestCheck("the battle HUD is up", BattleDirector.combatIsActive() SPC BattlePanel.isVisible(), "1 1");
   // The scene view's buttons draw a label child: the tooltip is the button's own text.
   editorTestScreen("the battle HUD", SceneViewBattleButton, "tooltip", "Fight them");
   for (%frame = 0; %frame < 900 && !$Battle::over; %frame++)
      testRunFrames(1, 32);
   editorTestCheck("the battle ends while the editor was used", $Battle::over, 1);
   $Battle::playerPicks = %playerPicks;
   editorTestClick(SceneViewBackButton);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   if ($editorTestFailed == 0)
      echo("PASS the GUI editor round trip on three screens");
   showMainMenu();
}

editorTestRun();
