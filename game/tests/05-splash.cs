// The splash screen and the main menu's motion: the title card is clear
// at first, fades in, holds and fades out, and the main menu follows; a
// posted click skips it. On the menu the clouds drift and the buttons
// pulse: frames a second apart differ. Run by quorl_ep1 -testScripts (see
// the README); the main menu is shown again at the end.
function splashCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

function splashAlpha()
{
   return getWord(SplashCard.colorOverride, 3);
}

testPostMouse("move", 790, 590);
showSplash();
testRunFrames(4, 32);
splashCheck("the splash waits clear", isSplashShown() SPC splashAlpha(), "1 0");
testRunFrames(16, 32);
splashCheck("then fades in", splashAlpha() > 0 && splashAlpha() < 255, 1);
testRunFrames(30, 32);
splashCheck("and holds", splashAlpha() SPC SplashCard.done, "255 0");
testSaveFrame("splash");
testRunFrames(30, 32);
splashCheck("then fades out", splashAlpha() > 0 && splashAlpha() < 255, 1);
testRunFrames(30, 32);
splashCheck("the main menu follows once it is done", SplashCard.done SPC isMainMenuShown(), "1 1");

showSplash();
testRunFrames(20, 32);
testPostMouse("click", 400, 300);
testRunFrames(1, 16);
splashCheck("a click skips the splash", isMainMenuShown(), 1);

splashCheck("the menu's buttons pulse", MenuNewGame.getClassName(), "GuiPulsingScalingBitmapButtonCtrl");
testPostMouse("move", 790, 590);
testRunFrames(2, 32);
%first = testSaveFrame("main-menu-clouds");
testRunFrames(31, 32);
%second = testSaveFrame("main-menu-clouds-later");
splashCheck("the clouds drift and the buttons pulse", %first !$= %second && %first !$= "", 1);
testPostMouse("move", 400, 300);
testRunFrames(1, 16);
showMainMenu();
