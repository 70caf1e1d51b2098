// The Flash intro played through posted input: a click on the main menu's
// Intro entry plays intro.swf full screen; the movie sets its variables as it
// goes and its tone plays on a channel of the audio layer's mixer; when it
// finishes ("onFinished", once) the main menu comes back, and a click skips
// it the second time. The frame flash-intro is kept.
// The movie advances by real time: the script runs frames until what it
// waits for holds (or a count runs out), the movie at four times its speed.
function flashCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

function flashClick(%control)
{
   %at = %control.getGlobalPosition();
   %size = %control.getExtent();
   %x = mFloor(getWord(%at, 0) + getWord(%size, 0) / 2);
   %y = mFloor(getWord(%at, 1) + getWord(%size, 1) / 2);
   testPostMouse("move", %x, %y);
   testPostMouse("click", %x, %y);
}

/// Runs frames until the movie's variable reads true; whether it did.
function flashWaitForVariable(%name, %frames)
{
   for (%i = 0; %i < %frames && IntroMovie.getFlashVariable(%name) !$= "true"; %i++)
      testRunFrames(1, 16);
   return IntroMovie.getFlashVariable(%name) $= "true";
}

function flashWaitForFinish(%count, %frames)
{
   for (%i = 0; %i < %frames && $Intro::finished < %count; %i++)
      testRunFrames(1, 16);
   // The main menu comes back on the frame after.
   testRunFrames(2, 16);
}

showMainMenu();
testPostMouse("move", 20, 20);
testRunFrames(1, 16);
setFlashPlaybackSpeed(4);
$Intro::finished = 0;
flashCheck("the movie's cache was written at build time", isFile($Intro::movie @ ".csh"), 1);

flashClick(MenuIntro);
testRunFrames(2, 16);
flashCheck("a click on Intro shows the intro", Canvas.getContent(), IntroScreen.getId());
flashCheck("the intro plays its movie", IntroMovie.isPlaying() SPC IntroMovie.movieName, "1 " @ $Intro::movie);
flashCheck("the movie opens", flashWaitForVariable("_root.started", 400), 1);
%audio = testAudioChannels();
flashCheck("its tone plays on a channel of its own", getWord(%audio, 0), 1);
flashCheck("the mixer plays the tone's voice", getWord(%audio, 1) >= 1, 1);
flashCheck("halfway the title shows", flashWaitForVariable("_root.titleShown", 400), 1);
testSaveFrame("flash-intro");
flashCheck("colours reach movies as hexadecimal text", IntroMovie.convertColorFToHexColorAsString("0.8 0.9 1"),
           "ccd5ff");

flashWaitForFinish(1, 600);
flashCheck("the finished movie calls onFinished once", $Intro::finished, 1);
flashCheck("the main menu comes back", Canvas.getContent(), MainMenu.getId());
flashCheck("the movie is unloaded and stopped", IntroMovie.isPlaying() SPC IntroMovie.movieName, "0 ");
testRunFrames(1, 16);
flashCheck("its sounds stopped with it", getWord(testAudioChannels(), 0), 0);

// A click skips the intro.
flashClick(MenuIntro);
testRunFrames(2, 16);
flashWaitForVariable("_root.started", 400);
flashCheck("the movie does not finish by itself this soon", $Intro::finished, 1);
testPostMouse("click", 400, 300);
flashWaitForFinish(2, 100);
flashCheck("a click on the movie skips it", $Intro::finished SPC (Canvas.getContent() == MainMenu.getId()), "2 1");

setFlashPlaybackSpeed(1);
testPostMouse("move", 400, 300);
testRunFrames(1, 16);
showMainMenu();
