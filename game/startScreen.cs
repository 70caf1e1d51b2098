// The demo's start screen: profiles, a skinned panel with a title bar, a
// bevelled quit button and the cursor, built from the GUI's core controls.
// The images are written by our guiskin tool beside this script.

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

new GuiCursor(DefaultCursor)
{
   bitmapName = "gui/cursor.png";
   hotSpot = "0 0";
};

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
};

// The key Q runs the button's command; a click on it does the same.
function StartQuitButton::onMouseUp(%this, %unused)
{
   eval(%this.Command);
}

function showStartScreen()
{
   Canvas.setCursor(DefaultCursor);
   Canvas.setContent(StartScreen);
}
