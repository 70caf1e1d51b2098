// The GUI editor's menu bar, file dialog and script debugger, played with
// posted input on the main menu: File > Save GUI by clicks and by Ctrl+S,
// Edit > Delete, File > Open GUI... with a folder picked in the dialog's
// tree and the saved file opened from its list, and Debug > Script Debugger
// showing main.cs, where clicks in the break column set and remove a
// breakpoint. Run by quorl_ep1 -testScripts (see the README); the main menu
// is shown again at the end.
$menuTestFailed = 0;

function menuTestCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $menuTestFailed++;
   }
}

/// A posted click at a canvas point.
function menuTestClickAt(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("click", %x, %y);
   testRunFrames(2, 16);
}

/// A posted click at the centre of a control.
function menuTestClick(%control)
{
   %at = %control.getGlobalPosition();
   %size = %control.getExtent();
   menuTestClickAt(getWord(%at, 0) + mFloor(getWord(%size, 0) / 2), getWord(%at, 1) + mFloor(getWord(%size, 1) / 2));
}

/// The list of the open drop-down: the top dialog is its background, holding its frame, holding the list.
function menuTestOpenList()
{
   %background = Canvas.getObject(Canvas.getCount() - 1);
   if (%background.getClassName() !$= "GuiMenuBackgroundCtrl")
      return "";
   return %background.getObject(0).getObject(0);
}

/// Clicks menu %x pixels into the bar, then row %row of its list.
function menuTestPick(%x, %row)
{
   %bar = DemoGuiMenuBar.getGlobalPosition();
   menuTestClickAt(getWord(%bar, 0) + %x, getWord(%bar, 1) + 10);
   %list = menuTestOpenList();
   if (%list $= "")
      return false;
   %at = %list.getGlobalPosition();
   %rowHeight = getWord(%list.getExtent(), 1) / %list.rowCount();
   menuTestClickAt(getWord(%at, 0) + 20, getWord(%at, 1) + mFloor((%row + 0.5) * %rowHeight));
   return true;
}

/// The lines of a file in the working or user folder.
function menuTestLineCount(%file)
{
   %reader = new FileObject();
   %count = 0;
   if (%reader.openForRead(%file))
      while (!%reader.isEOF())
      {
         %reader.readLine();
         %count++;
      }
   %reader.close();
   %reader.delete();
   return %count;
}

function menuTestRun()
{
   showMainMenu();
   testRunFrames(2, 16);
   testPostKey("f10");
   testRunFrames(2, 16);
   menuTestCheck("F10 shows the editor with its menu bar", GuiEditorScreen.isAwake() SPC DemoGuiMenuBar.isAwake(),
                 "1 1");
   menuTestClick(MenuQuit);
   menuTestCheck("a click selects the Quit button", DemoGuiEditor.getSelected(), MenuQuit.getId() @ " ");

   // File is the bar's first menu, Edit the second, Debug the third.
   $GuiEditor::lastPick = "";
   if (isFile($GuiEditor::guiFile))
      fileDelete($GuiEditor::guiFile);
   %opened = menuTestPick(10, 2);
   menuTestCheck("a click on File opens its list", %opened, 1);
   menuTestCheck("File > Save GUI is picked (onMenuItemSelect)", $GuiEditor::lastPick, "File>Save GUI");
   menuTestCheck("the pick closed the list", menuTestOpenList(), "");
   menuTestCheck("Save GUI wrote the selection", isFile($GuiEditor::guiFile), 1);

   $GuiEditor::lastPick = "";
   testPostKey("ctrl s");
   testRunFrames(2, 16);
   menuTestCheck("Ctrl+S gives the same pick", $GuiEditor::lastPick, "File>Save GUI");

   menuTestPick(60, 0);
   menuTestCheck("Edit > Delete removes the selected button", $GuiEditor::lastPick SPC isObject(MenuQuit),
                 "Edit>Delete 0");

   menuTestPick(10, 0);
   menuTestCheck("File > Open GUI... shows the file dialog", GuiEditorFileDialog.isAwake(), 1);
   menuTestCheck("the dialog opens at the saved file's folder", DemoFileTree.getSelectedPath() SPC
                 DemoFileList.getItemCount(), "editor 1");
   // The tree's first row: a top folder of the game.
   $GuiEditor::dialogPath = "";
   %tree = DemoFileTree.getGlobalPosition();
   menuTestClickAt(getWord(%tree, 0) + 60, getWord(%tree, 1) + mFloor(DemoFileTree.itemHeight / 2));
   menuTestCheck("picking a folder in the tree reports it (onSelectPath)",
                 $GuiEditor::dialogPath !$= "" && $GuiEditor::dialogPath $= DemoFileTree.getSelectedPath(), 1);
   DemoFileTree.setSelectedPath("editor");
   testRunFrames(1, 16);
   %files = DemoFileList.getGlobalPosition();
   menuTestClickAt(getWord(%files, 0) + 40, getWord(%files, 1) + 8);
   menuTestCheck("the dialog lists the saved GUI", DemoFileList.getSelectedFile(), "selection.gui");
   menuTestClick(DemoFileOpenButton);
   menuTestCheck("Open loads it: the button is back, selected", isObject(MenuQuit) SPC GuiEditorFileDialog.isAwake() SPC
                 DemoGuiEditor.getSelected(), "1 0 " @ nameToID(MenuQuit) @ " ");

   menuTestPick(100, 0);
   menuTestCheck("Debug > Script Debugger shows main.cs", DebuggerScreen.isAwake() SPC
                 getField(DebuggerSource.getCurrentLine(), 0), "1 main.cs");
   %line = $Debugger::firstCodeLine;
   %rowHeight = getWord(DebuggerSource.getExtent(), 1) / menuTestLineCount("main.cs");
   %at = DebuggerSource.getGlobalPosition();
   %y = getWord(%at, 1) + mFloor((%line - 0.5) * %rowHeight);
   $Debugger::lastBreak = "";
   menuTestClickAt(getWord(%at, 0) + 6, %y);
   menuTestCheck("a click in the break column sets a breakpoint (onSetBreakPoint)", $Debugger::lastBreak,
                 "set " @ %line);
   menuTestClickAt(getWord(%at, 0) + 6, %y);
   menuTestCheck("a second click takes it away (onRemoveBreakPoint)", $Debugger::lastBreak, "removed " @ %line);
   menuTestClick(DebuggerCloseButton);
   menuTestCheck("Close takes the debugger away", DebuggerScreen.isAwake(), 0);

   testPostKey("f10");
   testRunFrames(2, 16);
   menuTestCheck("F10 closes the editor", GuiEditorScreen.isAwake(), 0);
   if ($menuTestFailed == 0)
      echo("PASS the editor's menus, file dialog and script debugger");
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

menuTestRun();
