// The content author's GUI editor: F10 lays it over the screen shown (and
// takes it away again). The editor (DemoGuiEditor) covers the screen with a
// ruler along its top and left edges; a click selects a control, a drag
// moves it (Shift keeps one axis), its handles size it, Delete removes it.
// The panel on the right holds the control list (Add puts a new control of
// the chosen class into the screen) and the inspector of the selection:
// Return in a row writes the field. Save and Load keep the selection in
// "editor/selection.cs" under the user folder. The panel's menu bar: File >
// Open GUI... (a dialog of the game's folders and their "*.gui" files; Open
// loads the chosen one as the selection), File > Save GUI (Ctrl+S: the
// selection into "editor/selection.gui"), File > Shape Viewer...
// (shapeViewerScreen.cs), Edit > Delete, and Debug > Script Debugger
// (debuggerScreen.cs).

new GuiControlProfile(EditorPanelProfile)
{
   opaque = true;
   fillColor = "36 40 60 230";
   border = 1;
   borderColor = "150 170 220 255";
   modal = true;
};

new GuiControlProfile(EditorClearProfile)
{
   opaque = false;
   modal = true;
   canKeyFocus = true;
};

new GuiControlProfile(EditorTextProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "220 226 240 255";
   modal = true;
};

// The menu bar, its drop-downs and the file dialog's lists.
new GuiControlProfile(EditorMenuProfile)
{
   opaque = true;
   fillColor = "60 66 96 255";
   fillColorHL = "90 112 170 255";
   border = 1;
   borderColor = "150 170 220 255";
   borderColorHL = "220 226 240 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "220 226 240 255";
   fontColorHL = "255 255 255 255";
   fontColorNA = "120 126 150 255";
   mouseOverSelected = true;
   canKeyFocus = true;
   modal = true;
};

new GuiControlProfile(GuiInspectorGroupProfile)
{
   opaque = false;
   fillColor = "60 66 96 255";
   fillColorNA = "200 200 210 255";
   borderColor = "150 170 220 255";
   borderColorNA = "20 20 30 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "255 255 255 255";
   modal = true;
};

new GuiControlProfile(GuiInspectorFieldProfile)
{
   fillColor = "230 232 240 255";
   borderColor = "120 126 150 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "20 24 40 255";
   modal = true;
};

new GuiControlProfile(GuiInspectorTextEditProfile)
{
   opaque = true;
   fillColor = "255 255 255 255";
   fillColorHL = "90 112 170 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "0 0 0 255";
   fontColorHL = "255 255 255 255";
   cursorColor = "0 0 0 255";
   textOffset = "2 0";
   canKeyFocus = true;
   modal = true;
};

new GuiControlProfile(InspectorTypeEnumProfile : GuiInspectorTextEditProfile)
{
   border = 1;
   borderColor = "120 126 150 255";
};

new GuiControlProfile(InspectorTypeCheckboxProfile : GuiInspectorTextEditProfile) {};
new GuiControlProfile(GuiInspectorTypeFileNameProfile : InspectorTypeEnumProfile) { justify = "center"; };

new GuiControl(GuiEditorScreen)
{
   Profile = DemoPassThroughProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiEditCtrl(DemoGuiEditor)
   {
      Profile = EditorClearProfile;
      Position = "0 0";
      Extent = "550 600";
   };
   new GuiEditorRuler(DemoGuiRulerTop)
   {
      Profile = EditorClearProfile;
      Position = "0 0";
      Extent = "550 10";
   };
   new GuiEditorRuler(DemoGuiRulerLeft)
   {
      Profile = EditorClearProfile;
      Position = "0 10";
      Extent = "10 590";
   };
   new GuiControl(DemoGuiEditorPanel)
   {
      Profile = EditorPanelProfile;
      Position = "550 0";
      Extent = "250 600";

      new GuiMenuBar(DemoGuiMenuBar)
      {
         Profile = EditorMenuProfile;
         Position = "0 0";
         Extent = "250 22";
      };

      new GuiControlListPopUp(DemoGuiControlList)
      {
         Profile = InspectorTypeEnumProfile;
         Position = "6 30";
         Extent = "150 20";
      };
      new GuiButtonCtrl(DemoGuiAddButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "160 30";
         Extent = "40 20";
         text = "Add";
         Command = "guiEditorAddControl();";
      };
      new GuiButtonCtrl(DemoGuiSaveButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "6 54";
         Extent = "56 20";
         text = "Save";
         Command = "DemoGuiEditor.saveSelection($GuiEditor::file);";
      };
      new GuiButtonCtrl(DemoGuiLoadButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "66 54";
         Extent = "56 20";
         text = "Load";
         Command = "DemoGuiEditor.loadSelection($GuiEditor::file);";
      };
      new GuiTextCtrl(DemoGuiSelectionText)
      {
         Profile = EditorTextProfile;
         Position = "128 54";
         Extent = "116 20";
         text = "";
      };
      new GuiScrollCtrl(DemoGuiInspectorScroll)
      {
         Profile = EditorPanelProfile;
         Position = "4 80";
         Extent = "242 516";
         hScrollBar = "alwaysOff";
         vScrollBar = "dynamic";

         new GuiInspector(DemoGuiInspector)
         {
            Profile = EditorClearProfile;
            Position = "0 0";
            Extent = "222 20";
         };
      };
   };
};

$GuiEditor::file = "editor/selection.cs";
$GuiEditor::guiFile = "editor/selection.gui";

DemoGuiMenuBar.addMenu("File", 1);
DemoGuiMenuBar.addMenuItem("File", "Open GUI...", 1);
DemoGuiMenuBar.addMenuItem("File", "-", 2);
DemoGuiMenuBar.addMenuItem("File", "Save GUI", 3, "ctrl s");
DemoGuiMenuBar.addMenuItem("File", "Shape Viewer...", 4);
DemoGuiMenuBar.addMenu("Edit", 2);
DemoGuiMenuBar.addMenuItem("Edit", "Delete", 1);
DemoGuiMenuBar.addMenu("Debug", 3);
DemoGuiMenuBar.addMenuItem("Debug", "Script Debugger", 1);

/// Every pick of the bar, by menu and item ("File>Save GUI").
function DemoGuiMenuBar::onMenuItemSelect(%this, %menuId, %menu, %itemId, %item)
{
   $GuiEditor::lastPick = %menu @ ">" @ %item;
   echo("GUI editor: " @ $GuiEditor::lastPick);
   if ($GuiEditor::lastPick $= "File>Open GUI...")
      guiEditorOpenDialog();
   else if ($GuiEditor::lastPick $= "File>Save GUI")
      DemoGuiEditor.saveSelection($GuiEditor::guiFile);
   else if ($GuiEditor::lastPick $= "Edit>Delete")
      DemoGuiEditor.deleteSelection();
   else if ($GuiEditor::lastPick $= "File>Shape Viewer...")
      showShapeViewer();
   else if ($GuiEditor::lastPick $= "Debug>Script Debugger")
      showDebugger();
}

// The file dialog: the game's folders (the working folder and the user
// folder as one tree) and the "*.gui" files of the folder picked.
new GuiControlProfile(EditorListProfile : EditorTextProfile)
{
   fillColor = "90 112 170 255";
   canKeyFocus = true;
};

new GuiControl(GuiEditorFileDialog)
{
   Profile = EditorClearProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiControl(DemoFileDialogWindow)
   {
      Profile = EditorPanelProfile;
      Position = "150 120";
      Extent = "500 330";

      new GuiTextCtrl()
      {
         Profile = EditorTextProfile;
         Position = "10 6";
         Extent = "300 20";
         text = "Open GUI";
      };
      new GuiScrollCtrl(DemoFileTreeScroll)
      {
         Profile = DemoTreeScrollProfile;
         Position = "10 30";
         Extent = "230 250";
         hScrollBar = "alwaysOff";
         vScrollBar = "dynamic";

         new GuiDirectoryTreeCtrl(DemoFileTree)
         {
            Profile = DemoTreeProfile;
            Position = "0 0";
            Extent = "210 20";
         };
      };
      new GuiScrollCtrl(DemoFileListScroll)
      {
         Profile = DemoTreeScrollProfile;
         Position = "250 30";
         Extent = "240 250";
         hScrollBar = "alwaysOff";
         vScrollBar = "dynamic";

         new GuiDirectoryFileListCtrl(DemoFileList)
         {
            Profile = EditorListProfile;
            Position = "0 0";
            Extent = "220 20";
            AllowMultipleSelections = false;
         };
      };
      new GuiButtonCtrl(DemoFileOpenButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "330 292";
         Extent = "74 24";
         text = "Open";
         Command = "guiEditorOpenChosen();";
      };
      new GuiButtonCtrl(DemoFileCancelButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "414 292";
         Extent = "74 24";
         text = "Cancel";
         Command = "Canvas.popDialog(GuiEditorFileDialog);";
      };
   };
};

function DemoFileTree::onSelectPath(%this, %path)
{
   $GuiEditor::dialogPath = %path;
   DemoFileList.setPath(%path, "*.gui");
}

function guiEditorOpenDialog()
{
   Canvas.pushDialog(GuiEditorFileDialog, 2);
   DemoFileList.setFilter("*.gui");
   if (isFile($GuiEditor::guiFile))
      DemoFileTree.setSelectedPath(filePath($GuiEditor::guiFile));
}

function guiEditorOpenChosen()
{
   %file = DemoFileList.getSelectedFile();
   Canvas.popDialog(GuiEditorFileDialog);
   if (%file !$= "")
      DemoGuiEditor.loadSelection($GuiEditor::dialogPath @ "/" @ %file);
}

exec("debuggerScreen.cs");
exec("shapeViewerScreen.cs");

function DemoGuiEditor::onSelect(%this, %id)
{
   DemoGuiInspector.inspect(%id);
   DemoGuiSelectionText.setText(%id.getName() !$= "" ? %id.getName() : %id.getClassName());
}

function DemoGuiEditor::onAddSelected(%this, %id)
{
   DemoGuiInspector.inspect(%id);
   DemoGuiSelectionText.setText(%id.getName() !$= "" ? %id.getName() : %id.getClassName());
}

function DemoGuiEditor::onClearSelected(%this)
{
   DemoGuiInspector.uninspect();
   DemoGuiSelectionText.setText("");
}

function DemoGuiEditor::onDelete(%this)
{
   DemoGuiInspector.uninspect();
}

function guiEditorAddControl()
{
   %class = DemoGuiControlList.getText();
   if (%class $= "")
      return;
   %control = eval("return new " @ %class @ "() { Position = \"40 40\"; Extent = \"100 30\"; };");
   if (isObject(%control))
      DemoGuiEditor.addNewCtrl(%control);
}

function toggleGuiEditor()
{
   if (GuiEditorScreen.isAwake())
   {
      DemoGuiInspector.uninspect();
      Canvas.popDialog(GuiEditorScreen);
      return;
   }
   Canvas.pushDialog(GuiEditorScreen);
   DemoGuiEditor.setRoot(Canvas.getContent());
}

GlobalActionMap.bindCmd(keyboard, "f10", "toggleGuiEditor();", "");
