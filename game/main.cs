// The demo's start-up script: shows its arguments and runs a few scheduled
// calls. On a dedicated server it quits after the last one; otherwise it
// opens the game window with its sound, shows the splash screen
// (splashScreen.cs) and then its main menu (mainMenu.cs), from
// which Intro plays the Flash intro (introScreen.cs), New Game asks for the
// hero's name and leads through the villager's dialogue (heroScreen.cs) to
// the start screen (startScreen.cs, with its 3D view, sceneView.cs), Load
// Game and Options to their screens (loadGameScreen.cs, optionsScreen.cs,
// optionsKeys.cs). Escape quits from the main menu and returns to it from
// anywhere else; F7 shows the frame graph (debugGraph.cs); Space clicks and
// the greet key greets, unless a text field
// takes the key (DemoKeys, the demo's own action map, hears only keys the
// screens leave); F12 keeps a screenshot.
// The "$pref::" settings are kept in prefs.cs beside this script.
// "-quitAfter <seconds>" quits by itself after that long, for runs nobody
// watches.
// "-journalRecord <file>" records the session into a journal from the end of
// the start-up on; "-journalPlay <file>" plays one back and quits at its end
// with the status the scripts set; "-journalFrames <list>" prints the CRCs
// of those frames (see testFrameCRCs in the README). A journal's session
// starts from the defaults, not the saved settings, so it plays the same
// anywhere (tools/record-journal.sh, tests/journals).

function onExit()
{
   echo("Demo: onExit");
   FMODShutdown();
}

// The sound set-up calls these when it fails; sound is then off.
function SetFMODInitFailedFlag()
{
   echo("Demo: the sound system could not start");
}

function SetFMODInitDriverIndexFailed()
{
   echo("Demo: no such sound driver");
}

function SetFMODInitLinuxOutputModeFailed()
{
   echo("Demo: that sound output is not available");
}

function startDemoSound()
{
   FMODInit(true);
   FMODMusicVolumeAdjust($pref::Audio::musicVolume);
   FMODSFXVolumeAdjust($pref::Audio::sfxVolume);
   FMODPlayEvent("quorl_ep1/permanent/Global/welcome_chime");
   DemoKeys.bindCmd(keyboard, "space", "FMODPlayEvent(\"quorl_ep1/permanent/Global/generic_item_click\");", "");
}

function demoTick(%count)
{
   echo("Demo: scheduled call " @ %count);
   if (%count < 3)
      schedule(100, 0, demoTick, %count + 1);
   else if ($Demo::dedicated)
      quit();
}

// The shipped game reads its scripts and data from its archives beside this
// script; the build's content folder has none, and then nothing is added.
setModPaths("quorl_scripts;quorl_data");

// The settings' defaults, then the saved ones.
$Demo::prefsFile = "prefs.cs";
$pref::Audio::musicVolume = 0.8;
$pref::Audio::sfxVolume = 0.8;
$pref::Audio::clickVolume = 0.5;
$pref::Gui::subtitles = 1;

function loadDemoPrefs()
{
   if (isFile($Demo::prefsFile))
      exec($Demo::prefsFile);
}

function saveDemoPrefs()
{
   export("$pref::*", $Demo::prefsFile, false);
}

// F12 keeps the screen as a PNG in the user folder's "screenshots".
$Demo::screenShots = 0;

function demoScreenShot()
{
   $Demo::screenShots++;
   %name = "screenshots/quorl-" @ $Demo::screenShots @ ".png";
   screenShot(%name, "PNG");
   echo("Demo: screenshot " @ %name);
}

// The splash is the front of the main menu: Escape quits from either.
function demoEscape()
{
   if (isMainMenuShown() || isSplashShown())
      quit();
   else
      showMainMenu();
}

// A journal covers the session from here on; start-up has run already, so
// the screens it loads may grow without changing a journal.
function startDemoJournal()
{
   if ($Demo::journalFrames !$= "")
      testFrameCRCs($Demo::journalFrames);
   if ($Demo::journalRecord !$= "")
   {
      echo("Demo: recording the journal " @ $Demo::journalRecord);
      saveJournal($Demo::journalRecord);
   }
   else if ($Demo::journalPlay !$= "")
   {
      echo("Demo: playing the journal " @ $Demo::journalPlay);
      playJournal($Demo::journalPlay, true);
   }
   else
      return;
   // The random numbers start from a seed that the journal keeps.
   setRandomSeed();
}

function openDemoWindow()
{
   // Shapes are toon shaded per fragment, with their outlines, where the card can.
   if ($pref::Video::shading $= "")
      $pref::Video::shading = 1;
   if (!createCanvas("Quorl Demo"))
   {
      echo("Demo: the game is running already");
      quit();
      return;
   }
   GlobalActionMap.bindCmd(keyboard, "escape", "demoEscape();", "");
   GlobalActionMap.bindCmd(keyboard, "f12", "demoScreenShot();", "");
   new ActionMap(DemoKeys);
   DemoKeys.push();
   exec("startScreen.cs");
   exec("characters.cs");
   exec("weapons.cs");
   exec("level.cs");
   exec("sceneView.cs");
   exec("mainMenu.cs");
   exec("introScreen.cs");
   exec("heroScreen.cs");
   exec("loadGameScreen.cs");
   exec("optionsScreen.cs");
   exec("optionsChoices.cs");
   exec("optionsKeys.cs");
   exec("missionTree.cs");
   exec("consoleScreen.cs");
   exec("guiEditorScreen.cs");
   exec("debugGraph.cs");
   exec("splashScreen.cs");
   showSplash();
   startDemoSound();
   // With "$quorl::playtestLog" set (in prefs.cs, say) the run is logged;
   // the game's shutdown closes the log.
   PlaytestBegin();
   echo("Demo: window open, Escape quits");
}

// The fonts the build made beside this script.
$fontPath = "fonts";

enableWinConsole(true);
echo("Demo: " @ $Game::argc @ " arguments");
for ($i = 0; $i < $Game::argc; $i++)
{
   echo("Demo: argument " @ $i @ ": " @ $Game::argv[$i]);
   if ($Game::argv[$i] $= "-dedicated")
      $Demo::dedicated = true;
   else if ($i + 1 >= $Game::argc)
      continue;
   else if ($Game::argv[$i] $= "-quitAfter")
      $Demo::quitAfter = $Game::argv[$i + 1];
   else if ($Game::argv[$i] $= "-journalRecord")
      $Demo::journalRecord = $Game::argv[$i + 1];
   else if ($Game::argv[$i] $= "-journalPlay")
      $Demo::journalPlay = $Game::argv[$i + 1];
   else if ($Game::argv[$i] $= "-journalFrames")
      $Demo::journalFrames = $Game::argv[$i + 1];
}
if ($Demo::journalRecord $= "" && $Demo::journalPlay $= "")
   loadDemoPrefs();
if (!$Demo::dedicated)
   openDemoWindow();
if ($Demo::quitAfter > 0)
{
   echo("Demo: quitting after " @ $Demo::quitAfter @ " seconds");
   schedule($Demo::quitAfter * 1000, 0, quit);
}
schedule(100, 0, demoTick, 1);
startDemoJournal();
