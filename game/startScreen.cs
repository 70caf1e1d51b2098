// The demo's start screen: profiles, a skinned panel with a fonted title, a
// bevelled button opening the 3D view (sceneView.cs) and a quit button, a
// window holding a tab book (a page of notes and a page with a frame set)
// and the cursor, built from the GUI's controls.
// The images are written by our guiskin tool beside this script, the fonts
// by our fontmaker.

new GuiControlProfile(GuiDefaultProfile)
{
   opaque = true;
   fillColor = "24 28 44 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "255 255 255 255";
   modal = true;
};

new GuiControlProfile(DemoTipProfile)
{
   fillColor = "250 240 200 255";
   borderColor = "40 40 40 255";
   fontColor = "20 20 20 255";
};

new GuiControlProfile(DemoPanelProfile)
{
   opaque = false;
   border = -2;
   bitmap = "gui/frame.png";
};

new GuiControlProfile(DemoTitleProfile)
{
   opaque = false;
   border = -2;
   bitmap = "gui/title.png";
};

new GuiControlProfile(DemoTitleTextProfile)
{
   fontType = "Blambot Casual";
   fontSize = 24;
   fontColor = "255 236 190 255";
   justify = "center";
};

new GuiControlProfile(DemoWindowProfile)
{
   bitmap = "gui/window.png";
   fillColor = "36 42 66 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "255 255 255 255";
   textOffset = "8 4";
   modal = true;
};

new GuiControlProfile(DemoTabProfile)
{
   fillColor = "70 90 140 255";
   fillColorHL = "90 112 170 255";
   fillColorNA = "44 54 86 255";
   fontType = "Arial";
   fontSize = 14;
   fontColor = "255 255 255 255";
   justify = "center";
   modal = true;
};

new GuiControlProfile(GuiTabPageProfile)
{
   opaque = true;
   fillColor = "52 62 98 255";
   modal = true;
};

new GuiControlProfile(DemoNoteProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "220 226 240 255";
};

new GuiControlProfile(DemoFramesProfile)
{
   borderColor = "20 24 36 255";
   modal = true;
};

new GuiControlProfile(DemoFrameAProfile)
{
   opaque = true;
   fillColor = "120 150 90 255";
};

new GuiControlProfile(DemoFrameBProfile)
{
   opaque = true;
   fillColor = "150 110 60 255";
};

new GuiControlProfile(DemoButtonProfile)
{
   opaque = true;
   fillColor = "90 120 180 255";
   border = 2;
   bevelColorHL = "200 220 255 255";
   borderColorNA = "30 40 70 255";
   tab = true;
   canKeyFocus = true;
};

// A button's label: clicks go through it to the button.
new GuiControlProfile(DemoButtonTextProfile)
{
   opaque = false;
   modal = false;
   fontType = "Arial";
   fontSize = 16;
   fontColor = "255 255 255 255";
   justify = "center";
};

new GuiCursor(DefaultCursor)
{
   bitmapName = "gui/cursor.png";
   hotSpot = "0 0";
};

// A book shows the page picked last; loading picks each page in turn.
function StartBook::onTabSelected(%this, %title)
{
   echo("Demo: showing the " @ %title @ " page");
}

new GuiControl(StartScreen)
{
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiControl(StartPanel)
   {
      Profile = DemoPanelProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "220 160";
      Extent = "360 280";

      new GuiControl(StartTitle)
      {
         Profile = DemoTitleProfile;
         HorizSizing = "width";
         Position = "16 16";
         Extent = "328 40";
         tooltipprofile = DemoTipProfile;
         tooltip = "Halcyne";
         hovertime = 0;

         new GuiTextCtrl(StartTitleText)
         {
            Profile = DemoTitleTextProfile;
            HorizSizing = "width";
            Position = "0 0";
            Extent = "328 40";
            text = "Halcyne";
         };
      };
      new GuiControl(StartViewButton)
      {
         Profile = DemoButtonProfile;
         HorizSizing = "center";
         VertSizing = "top";
         Position = "110 140";
         Extent = "140 40";
         Active = true;
         Command = "openSceneView();";
         Accelerator = "v";
         tooltipprofile = DemoTipProfile;
         tooltip = "Look at the 3D scene";
         hovertime = 300;

         new GuiTextCtrl(StartViewButtonText)
         {
            Profile = DemoButtonTextProfile;
            Position = "0 10";
            Extent = "140 20";
            text = "3D view";
         };
      };
      new GuiControl(StartQuitButton)
      {
         Profile = DemoButtonProfile;
         HorizSizing = "center";
         VertSizing = "top";
         Position = "110 200";
         Extent = "140 40";
         Active = true;
         Command = "quit();";
         Accelerator = "q";
         tooltipprofile = DemoTipProfile;
         tooltip = "Quit the demo";
         hovertime = 300;
      };
   };

   // A window to drag about; its close button hides it.
   new GuiWindowCtrl(StartWindow)
   {
      Profile = DemoWindowProfile;
      HorizSizing = "left";
      Position = "590 40";
      Extent = "200 300";
      minSize = "120 120";
      text = "Workshop";
      closeCommand = "StartWindow.setVisible(false);";

      new GuiTabBookCtrl(StartBook)
      {
         Profile = DemoTabProfile;
         HorizSizing = "width";
         VertSizing = "height";
         Position = "6 30";
         Extent = "188 262";

         new GuiTabPageCtrl(StartNotesPage)
         {
            Profile = GuiTabPageProfile;
            text = "Notes";

            new GuiTextCtrl(StartNote)
            {
               Profile = DemoNoteProfile;
               HorizSizing = "width";
               Position = "8 8";
               Extent = "172 20";
               text = "Drag the title bar.";
            };
         };
         new GuiTabPageCtrl(StartFramesPage)
         {
            Profile = GuiTabPageProfile;
            text = "Frames";

            new GuiFrameSetCtrl(StartFrames)
            {
               Profile = DemoFramesProfile;
               HorizSizing = "width";
               VertSizing = "height";
               Position = "0 0";
               Extent = "188 238";
               columns = "0 96";
               rows = "0 120";

               new GuiControl() { Profile = DemoFrameAProfile; };
               new GuiControl() { Profile = DemoFrameBProfile; };
               new GuiControl() { Profile = DemoFrameBProfile; };
               new GuiControl() { Profile = DemoFrameAProfile; };
            };
         };
      };
   };
};

// The keys V and Q run the buttons' commands; a click on one does the same.
function StartViewButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function StartQuitButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function showStartScreen()
{
   Canvas.setCursor(DefaultCursor);
   Canvas.setContent(StartScreen);
}
