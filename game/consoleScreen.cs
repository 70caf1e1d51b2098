// The console screen: the tilde key lays it over the screen shown. Its input
// line runs a typed line at Return (echoing it into the log above), Tab
// completes console names (Shift+Tab backwards), Page Up and Page Down
// scroll the log; the label at the bottom shows $ConsoleScreen::watch's value.

new GuiControlProfile(ConsoleScreenProfile)
{
   opaque = true;
   fillColor = "10 12 20 220";
   modal = true;
};

new GuiControlProfile(ConsoleScreenTextProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "200 230 200 255";
   fontColorHL = "255 255 255 255";
   fillColorHL = "60 90 60 255";
   cursorColor = "255 255 255 255";
   textOffset = "4 0";
   canKeyFocus = true;
   modal = true;
};

new GuiControl(ConsoleScreen)
{
   Profile = ConsoleScreenProfile;
   HorizSizing = "width";
   Position = "0 0";
   Extent = "800 300";

   new GuiScrollCtrl(ConsoleScreenScroll)
   {
      Profile = ConsoleScreenProfile;
      HorizSizing = "width";
      Position = "0 0";
      Extent = "800 250";
      hScrollBar = "alwaysOff";
      vScrollBar = "alwaysOn";

      new GuiMLTextCtrl(ConsoleScreenLog)
      {
         Profile = ConsoleScreenTextProfile;
         Position = "0 0";
         Extent = "780 20";
      };
   };
   new GuiConsoleEditCtrl(ConsoleScreenEntry)
   {
      Profile = ConsoleScreenTextProfile;
      HorizSizing = "width";
      Position = "0 252";
      Extent = "800 22";
      historySize = 40;
      AltCommand = "consoleScreenRun();";
   };
   new GuiConsoleTextCtrl(ConsoleScreenWatch)
   {
      Profile = ConsoleScreenTextProfile;
      Position = "0 276";
      Extent = "800 22";
      expression = "$ConsoleScreen::watch";
   };
};

function consoleScreenRun()
{
   %line = ConsoleScreenEntry.getText();
   ConsoleScreenEntry.setText("");
   if (%line $= "")
      return;
   ConsoleScreenLog.addText("==> " @ %line @ "\n", true);
   echo("==> " @ %line);
   eval(%line);
}

function toggleConsoleScreen()
{
   if (ConsoleScreen.isAwake())
   {
      Canvas.popDialog(ConsoleScreen);
      return;
   }
   Canvas.pushDialog(ConsoleScreen, 99);
   ConsoleScreenEntry.makeFirstResponder(true);
}

GlobalActionMap.bindCmd(keyboard, "tilde", "toggleConsoleScreen();", "");
