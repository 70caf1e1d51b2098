// The splash screen the demo opens on: its title card waits a moment,
// fades in, holds and fades out (a GuiFadeinAlphaBitmapCtrl on the GUI's
// real clock), then the main menu shows. A click skips it; Escape quits,
// as it does from the main menu.

new GuiControlProfile(SplashBackdropProfile)
{
   opaque = true;
   fillColor = "0 0 0 255";
   modal = true;
};

new GuiControlProfile(SplashCardProfile)
{
   opaque = false;
   modal = true;
};

new GuiControl(SplashScreen)
{
   Profile = SplashBackdropProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiFadeinAlphaBitmapCtrl(SplashCard)
   {
      Profile = SplashCardProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "144 172";
      Extent = "512 256";
      bitmap = "gui/splash";
      waitTime = 300;
      fadeinTime = 1000;
      holdTime = 1200;
      fadeOutTime = 800;
   };
};

/// Shows the splash; the main menu follows when it has faded out.
function showSplash()
{
   // Without a cursor the canvas sends no clicks on: the click that skips
   // the card would be lost at start-up.
   Canvas.setCursor(DefaultCursor);
   Canvas.setContent(SplashScreen);
   SplashCard.setVisible(true);
   SplashCard.resetWakeTime();
   schedule(100, 0, splashWatch);
}

function isSplashShown()
{
   return Canvas.getContent() == SplashScreen.getId();
}

/// While the splash is shown: the main menu once its card is done.
function splashWatch()
{
   if (!isSplashShown())
      return;
   if (SplashCard.done)
      showMainMenu();
   else
      schedule(100, 0, splashWatch);
}

function SplashCard::click(%this)
{
   if (isSplashShown())
      showMainMenu();
}
