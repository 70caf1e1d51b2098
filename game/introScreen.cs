// The intro: the demo's Flash movie (quorl/data/movies/intro.swf, written by
// swfmaker at build time, its cache beside it by "-createCache") played full
// screen by a GuiFlash: a red square crossing the stage, a disc seen through
// a round mask, an image, a tone and the title. A click skips it; when it
// finishes ("onFinished") the main menu comes back.
// Needs mainMenu.cs (executed first), whose Intro entry opens it.

new GuiControlProfile(IntroProfile)
{
   opaque = true;
   fillColor = "0 0 0 255";
   modal = true;
};

new GuiControl(IntroScreen)
{
   Profile = IntroProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiFlash(IntroMovie)
   {
      Profile = IntroProfile;
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0 0";
      Extent = "800 600";
      loopMovie = false;
   };
};

$Intro::movie = "quorl/data/movies/intro.swf";
$Intro::finished = 0;

function showIntro()
{
   Canvas.setContent(IntroScreen);
   IntroMovie.loadMovie($Intro::movie);
   IntroMovie.playMovie();
}

// The main menu comes back after the frame that finished the movie.
function IntroMovie::onFinished(%this)
{
   $Intro::finished++;
   schedule(0, 0, showMainMenu);
}

function IntroMovie::onMouseDown(%this)
{
   %this.setFlashVariable("_root.done", "true");
}
