// The shape viewer's screen: the GUI editor's File > Shape Viewer... shows
// it over the screen being edited. On the left the view (ShapeViewerView):
// the shape on the background colour its slider picks, the frame rate and
// the polygon count; with Alt held a left drag turns the camera, the wheel
// and a right drag zoom, a middle drag pans. On the right the panel: the
// demo's shapes (a click loads one, 20 units in front of the camera, and
// plays its first sequence), the shape's threads and sequences (a click on
// a sequence puts the selected thread on it), the thread's position (drag it
// while the thread is stopped), Play, Stop and New thread, the light's
// ambient and diffuse sliders and the background's, the detail slider with
// its detail and size lines, and Close. The panel's controls are found by
// their names ("threadList", "sequenceList", "threadPosition", ...).

new GuiControlProfile(ShapeViewerSliderProfile : OptionsSliderProfile)
{
   fontSize = 14;
   soundButtonOver = "";
};

// The selected row stands out in the lists.
new GuiControlProfile(ShapeViewerListProfile : EditorListProfile)
{
   fillColorHL = "90 112 170 255";
   borderColorHL = "150 170 220 255";
   fontColorHL = "255 255 255 255";
};

new GuiControlProfile(ShapeViewerViewProfile : EditorTextProfile)
{
   modal = true;
};

new GuiControl(ShapeViewerScreen)
{
   Profile = EditorPanelProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new ShowTSCtrl(ShapeViewerView)
   {
      Profile = ShapeViewerViewProfile;
      Position = "0 0";
      Extent = "560 600";
   };
   new GuiControl(ShapeViewerPanel)
   {
      Profile = EditorPanelProfile;
      Position = "560 0";
      Extent = "240 600";

      new GuiTextCtrl(ShapeViewerTitle)
      {
         Profile = EditorTextProfile;
         Position = "8 4";
         Extent = "224 18";
         text = "Shape viewer";
      };
      new GuiScrollCtrl(ShapeViewerListScroll)
      {
         Profile = DemoTreeScrollProfile;
         Position = "8 24";
         Extent = "224 162";
         hScrollBar = "alwaysOff";
         vScrollBar = "dynamic";

         new GuiTextListCtrl(ShapeViewerList)
         {
            Profile = ShapeViewerListProfile;
            Position = "0 0";
            Extent = "204 16";
            Command = "shapeViewerLoadSelected();";
         };
      };
      new GuiTextCtrl() { Profile = EditorTextProfile; Position = "8 190"; Extent = "60 18"; text = "Threads"; };
      new GuiTextCtrl() { Profile = EditorTextProfile; Position = "76 190"; Extent = "150 18"; text = "Sequences"; };
      new GuiScrollCtrl(ShapeViewerThreadScroll)
      {
         Profile = DemoTreeScrollProfile;
         Position = "8 210";
         Extent = "60 96";
         hScrollBar = "alwaysOff";
         vScrollBar = "dynamic";

         new GuiTextListCtrl(threadList)
         {
            Profile = ShapeViewerListProfile;
            Position = "0 0";
            Extent = "40 16";
            Command = "showUpdateThreadControl();";
         };
      };
      new GuiScrollCtrl(ShapeViewerSequenceScroll)
      {
         Profile = DemoTreeScrollProfile;
         Position = "76 210";
         Extent = "156 96";
         hScrollBar = "alwaysOff";
         vScrollBar = "dynamic";

         new GuiTextListCtrl(sequenceList)
         {
            Profile = ShapeViewerListProfile;
            Position = "0 0";
            Extent = "136 16";
            Command = "showSelectSequence();";
         };
      };
      new GuiSliderCtrl(threadPosition)
      {
         Profile = ShapeViewerSliderProfile;
         Position = "8 312";
         Extent = "224 20";
         range = "0 1";
         ticks = 9;
      };
      new GuiTextCtrl(showFrameNumber) { Profile = EditorTextProfile; Position = "8 334"; Extent = "180 18"; text = ""; };
      new GuiTextCtrl(transitionSignal) { Profile = EditorTextProfile; Position = "214 334"; Extent = "18 18"; text = " "; };
      new GuiTextCtrl(showScaleValue) { Profile = EditorTextProfile; Position = "8 352"; Extent = "224 18"; text = ""; };
      new GuiButtonCtrl(ShapeViewerPlayButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "8 374";
         Extent = "60 20";
         text = "Play";
         Command = "showPlay(threadList.getSelectedRow());";
      };
      new GuiButtonCtrl(ShapeViewerStopButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "74 374";
         Extent = "60 20";
         text = "Stop";
         Command = "showStop(threadList.getSelectedRow());";
      };
      new GuiButtonCtrl(ShapeViewerThreadButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "140 374";
         Extent = "92 20";
         text = "New thread";
         Command = "showNewThread();";
      };
      new GuiTextCtrl() { Profile = EditorTextProfile; Position = "8 402"; Extent = "90 18"; text = "Ambient"; };
      new GuiSliderCtrl(ambGlobal)
      {
         Profile = ShapeViewerSliderProfile;
         Position = "100 400";
         Extent = "132 20";
         range = "0 1";
         ticks = 9;
      };
      new GuiTextCtrl() { Profile = EditorTextProfile; Position = "8 426"; Extent = "90 18"; text = "Diffuse"; };
      new GuiSliderCtrl(dirGlobal)
      {
         Profile = ShapeViewerSliderProfile;
         Position = "100 424";
         Extent = "132 20";
         range = "0 1";
         ticks = 9;
      };
      new GuiTextCtrl() { Profile = EditorTextProfile; Position = "8 450"; Extent = "90 18"; text = "Background"; };
      new GuiSliderCtrl(emapAlpha)
      {
         Profile = ShapeViewerSliderProfile;
         Position = "100 448";
         Extent = "132 20";
         range = "0 1";
         ticks = 9;
      };
      new GuiTextCtrl() { Profile = EditorTextProfile; Position = "8 474"; Extent = "90 18"; text = "Detail"; };
      new GuiSliderCtrl(showDetailSlider)
      {
         Profile = ShapeViewerSliderProfile;
         Position = "100 472";
         Extent = "132 20";
         range = "0 1";
         ticks = 1;
      };
      new GuiTextCtrl(showDetailInfoText1) { Profile = EditorTextProfile; Position = "8 496"; Extent = "224 18"; text = ""; };
      new GuiTextCtrl(showDetailInfoText2) { Profile = EditorTextProfile; Position = "8 514"; Extent = "224 18"; text = ""; };
      new GuiButtonCtrl(ShapeViewerCloseButton)
      {
         Profile = GuiInspectorTypeFileNameProfile;
         Position = "142 566";
         Extent = "90 24";
         text = "Close";
         Command = "closeShapeViewer();";
      };
   };
};

/// The folders whose shapes the viewer lists, below the shapes' own.
$ShapeViewer::root = "quorl/data/shapes/";
$ShapeViewer::folders = "\tmisc/";

/// Lists every ".dts" of the shapes' folders, by name.
function shapeViewerFillList()
{
   ShapeViewerList.clear();
   for (%f = 0; %f < getFieldCount($ShapeViewer::folders); %f++)
   {
      %folder = getField($ShapeViewer::folders, %f);
      %files = getFileList($ShapeViewer::root @ %folder);
      for (%i = 0; %i < getWordCount(%files); %i++)
      {
         %file = getWord(%files, %i);
         if (fileExt(%file) $= ".dts")
            ShapeViewerList.addRow(ShapeViewerList.rowCount(), %folder @ %file);
      }
   }
   ShapeViewerList.sort(0);
}

function showShapeViewer()
{
   Canvas.pushDialog(ShapeViewerScreen, 3);
   shapeViewerFillList();
}

function closeShapeViewer()
{
   showDeleteShape();
   showUpdateThreadControl();
   Canvas.popDialog(ShapeViewerScreen);
}

/// The picked shape replaces the one shown; the camera orbits it from where
/// it stands, 20 units away, so the whole shape is seen.
function shapeViewerLoadSelected()
{
   %row = ShapeViewerList.getSelectedRow();
   if (%row < 0)
      return;
   showShapeLoad($ShapeViewer::root @ ShapeViewerList.getRowText(%row));
   showSetCamera("t");
   showSetDetailSlider();
}
