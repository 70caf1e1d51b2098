// The demo's main menu played through posted input: a hover shows the
// entry's hint, a click opens Options, a Shift drag snaps the music slider
// to a tenth, a click on the level meter sets the click volume, a click on
// the check box turns subtitles off, and Back saves the settings and shows
// "Settings saved", which fades out. The frames main-menu and options are
// kept; the settings and the screen are left as found.
function mainMenuCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

function mainMenuNear(%what, %got, %want)
{
   mainMenuCheck(%what, %got > %want - 0.001 && %got < %want + 0.001, 1);
}

// The canvas point at a share (0..1 each way) of a control's extent.
function mainMenuPoint(%control, %x, %y)
{
   %at = %control.getGlobalPosition();
   %size = %control.getExtent();
   return mFloor(getWord(%at, 0) + getWord(%size, 0) * %x) SPC mFloor(getWord(%at, 1) + getWord(%size, 1) * %y);
}

function mainMenuPost(%action, %point, %modifiers)
{
   testPostMouse(%action, getWord(%point, 0), getWord(%point, 1), %modifiers);
}

$mainMenuSaved = $pref::Audio::musicVolume TAB $pref::Audio::sfxVolume TAB $pref::Audio::clickVolume TAB
                 $pref::Gui::subtitles TAB $Demo::prefsFile;
$Demo::prefsFile = "testFrames/main-menu-prefs.cs";
$pref::Gui::subtitles = 1;

showMainMenu();
testPostMouse("move", 20, 20);
testRunFrames(1, 16);
mainMenuCheck("the menu offers five entries in order", MainMenuEntries.getCount() SPC
              MainMenuEntries.getObject(0).getText() @ "," @ MainMenuEntries.getObject(1).getText() @ "," @
              MainMenuEntries.getObject(2).getText() @ "," @ MainMenuEntries.getObject(3).getText() @ "," @
              MainMenuEntries.getObject(4).getText(),
              "5 Intro,New Game,Load Game,Options,Quit");

mainMenuPost("move", mainMenuPoint(MenuOptions, 0.5, 0.5));
testRunFrames(1, 16);
mainMenuCheck("resting the pointer on Options shows its hint", MainMenuHint.getValue(), "Sound and subtitles");
testSaveFrame("main-menu");
mainMenuPost("click", mainMenuPoint(MenuOptions, 0.5, 0.5));
testRunFrames(2, 16);
mainMenuCheck("a click on Options opens the options", Canvas.getContent(), OptionsScreen.getId());

// The slider's track starts half a thumb in; 0.43 of the way snaps to 0.4 with Shift held.
%track = OptionsMusicSlider.getGlobalPosition();
%y = getWord(%track, 1) + 10;
%start = getWord(%track, 0) + 6;
%length = getWord(OptionsMusicSlider.getExtent(), 0) - 12;
testPostMouse("move", %start + %length * 0.8, %y);
testPostMouse("down", %start + %length * 0.8, %y);
testPostMouse("move", %start + %length * 0.6, %y, "shift");
testPostMouse("move", mFloor(%start + %length * 0.43), %y, "shift");
testPostMouse("up", mFloor(%start + %length * 0.43), %y, "shift");
testRunFrames(2, 16);
mainMenuNear("a Shift drag snaps the music volume to a tenth", $pref::Audio::musicVolume, 0.4);
mainMenuNear("the slider shows what its variable holds", OptionsMusicSlider.getValue(), 0.4);

mainMenuPost("click", mainMenuPoint(OptionsClickLevel, 0.75, 0.5));
testRunFrames(2, 16);
mainMenuNear("a click three quarters along the meter sets the click volume", $pref::Audio::clickVolume, 0.75);

mainMenuPost("click", mainMenuPoint(OptionsSubtitles, 0.05, 0.5));
testRunFrames(2, 16);
mainMenuCheck("a click on the check box turns subtitles off", $pref::Gui::subtitles SPC OptionsSubtitles.getValue(),
              "0 0");
testSaveFrame("options");

mainMenuPost("click", mainMenuPoint(OptionsBack, 0.5, 0.5));
testRunFrames(2, 16);
mainMenuCheck("Back returns to the main menu", Canvas.getContent(), MainMenu.getId());
mainMenuCheck("Back saves the settings", isFile($Demo::prefsFile), 1);
mainMenuCheck("the menu says the settings were saved", MainMenuNotice.isVisible() SPC MainMenuNotice.getValue(),
              "1 Settings saved");
testRunFrames(30, 32);
mainMenuCheck("the notice is still fading after a second", MainMenuNotice.isVisible(), 1);
testRunFrames(40, 32);
mainMenuCheck("the notice is gone after two seconds", MainMenuNotice.isVisible(), 0);

// Escape from another screen returns to the menu.
MenuLoadGame.performClick();
testPostKey("escape");
testRunFrames(1, 16);
mainMenuCheck("Escape from Load Game returns to the main menu", Canvas.getContent(), MainMenu.getId());

fileDelete($Demo::prefsFile);
$pref::Audio::musicVolume = getField($mainMenuSaved, 0);
$pref::Audio::sfxVolume = getField($mainMenuSaved, 1);
$pref::Audio::clickVolume = getField($mainMenuSaved, 2);
$pref::Gui::subtitles = getField($mainMenuSaved, 3);
$Demo::prefsFile = getField($mainMenuSaved, 4);
FMODMusicVolumeAdjust($pref::Audio::musicVolume);
testPostMouse("move", 400, 300);
testRunFrames(1, 16);
