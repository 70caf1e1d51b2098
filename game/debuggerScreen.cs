// The script debugger's screen: the editor's Debug > Script Debugger shows
// the demo's start-up script (main.cs) in a debugger file view. Its lines of
// code are break positions ("-"); a click in the left column sets a
// breakpoint ("#") or takes it away; the stopped-at line is marked "=>";
// the variable under the pointer is named below the view and a double click
// on it adds it to the watches; Find searches on from the last match. Close
// takes the screen away.

new GuiControlProfile(DebuggerSourceProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "30 34 50 255";
   fontColorHL = "170 30 30 255";
   fillColorHL = "190 205 240 255";
   canKeyFocus = true;
   modal = true;
};

new GuiControlProfile(DebuggerPageProfile)
{
   opaque = true;
   fillColor = "244 244 248 255";
   modal = true;
};

new GuiControl(DebuggerScreen)
{
   Profile = EditorPanelProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiTextCtrl(DebuggerTitle)
   {
      Profile = EditorTextProfile;
      Position = "10 6";
      Extent = "400 20";
      text = "Script debugger";
   };
   new GuiScrollCtrl(DebuggerSourceScroll)
   {
      Profile = DebuggerPageProfile;
      Position = "10 30";
      Extent = "780 470";
      hScrollBar = "dynamic";
      vScrollBar = "dynamic";

      new DbgFileView(DebuggerSource)
      {
         Profile = DebuggerSourceProfile;
         Position = "0 0";
         Extent = "760 20";
      };
   };
   new GuiTextCtrl(DebuggerWatchText)
   {
      Profile = EditorTextProfile;
      Position = "10 506";
      Extent = "380 20";
      text = "";
   };
   new GuiTextCtrl(DebuggerWatchList)
   {
      Profile = EditorTextProfile;
      Position = "10 530";
      Extent = "780 20";
      text = "Watches:";
   };
   new GuiTextEditCtrl(DebuggerFindText)
   {
      Profile = GuiInspectorTextEditProfile;
      Position = "400 506";
      Extent = "200 20";
      text = "";
   };
   new GuiButtonCtrl(DebuggerFindButton)
   {
      Profile = GuiInspectorTypeFileNameProfile;
      Position = "610 506";
      Extent = "80 20";
      text = "Find";
      Command = "DebuggerSource.findString(DebuggerFindText.getText());";
   };
   new GuiButtonCtrl(DebuggerCloseButton)
   {
      Profile = GuiInspectorTypeFileNameProfile;
      Position = "700 566";
      Extent = "90 24";
      text = "Close";
      Command = "Canvas.popDialog(DebuggerScreen);";
   };
};

$Debugger::file = "main.cs";

/// Lines holding code (not blank, not only a comment or a brace) are break positions.
function debuggerMarkBreakPositions(%file)
{
   %reader = new FileObject();
   %line = 0;
   $Debugger::firstCodeLine = 0;
   if (%reader.openForRead(%file))
      while (!%reader.isEOF())
      {
         %line++;
         %text = trim(%reader.readLine());
         if (%text $= "" || getSubStr(%text, 0, 2) $= "//" || %text $= "{" || %text $= "}")
            continue;
         DebuggerSource.setBreakPosition(%line);
         if ($Debugger::firstCodeLine == 0)
            $Debugger::firstCodeLine = %line;
      }
   %reader.close();
   %reader.delete();
}

function showDebugger()
{
   Canvas.pushDialog(DebuggerScreen, 3);
   if (DebuggerSource.open($Debugger::file))
   {
      DebuggerTitle.setText("Script debugger: " @ $Debugger::file);
      DebuggerSource.clearBreakPositions();
      debuggerMarkBreakPositions($Debugger::file);
      // Stopped at the first line of code, as the debugger would be at a start.
      DebuggerSource.setCurrentLine($Debugger::firstCodeLine, true);
   }
}

function DebuggerSource::onSetBreakPoint(%this, %line)
{
   %this.setBreak(%line);
   $Debugger::lastBreak = "set " @ %line;
}

function DebuggerSource::onRemoveBreakPoint(%this, %line)
{
   %this.removeBreak(%line);
   $Debugger::lastBreak = "removed " @ %line;
}

function DebuggerSource::onSetWatch(%this, %name)
{
   DebuggerWatchList.setText(DebuggerWatchList.getText() SPC %name);
}

/// The view names the variable under the pointer every frame ("" for none).
function DbgSetCursorWatch(%name)
{
   $Debugger::hovered = %name;
   DebuggerWatchText.setText(%name $= "" ? "" : "Under the pointer: " @ %name);
}
