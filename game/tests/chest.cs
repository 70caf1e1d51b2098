// The state props of the 3D view (stateProps.cs): the chest and the barrel
// reach the client; the barrel falls onto the ground and rests there; a
// posted O opens the chest on the server, which reports "Open" through
// onAdoptNewState within the lid's second plus two frames; the creak starts
// once, on the client. Prints "PASS chest open" and "PASS creak once".
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$chestFailed = 0;

function chestCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $chestFailed++;
   }
}

function chestClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// The client's ghost of a server object (0 for none).
function chestGhostOf(%object)
{
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

/// The creaks playing now.
function chestChannels()
{
   return testAudioEventsPlaying("quorl_ep1/permanent/Global/chest_creak");
}

function chestRun()
{
   // A game an earlier script left (a loaded save's, with the chest open and
   // the potion picked up) is not this one's: the scene makes a fresh table.
   if (isObject(Progress))
      Progress.delete();
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   chestClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   chestCheck("the chest and the barrel are placed", isObject(DemoChest) && isObject(DemoBarrel), 1);
   %chest = chestGhostOf(DemoChest);
   %barrel = chestGhostOf(DemoBarrel);
   chestCheck("both reach the client", %chest != 0 && %barrel != 0, 1);
   chestCheck("the chest starts closed", DemoChest.stateName SPC %chest.stateName, "Closed Closed");

   // The barrel has fallen from 2.5 onto the ground (its top at -0.07, the barrel 0.8 high).
   testRunFrames(40, 32);
   %z = getWord(%barrel.getPosition(), 2);
   testRunFrames(10, 32);
   %later = getWord(%barrel.getPosition(), 2);
   chestCheck("the barrel lies on the ground (" @ %z @ ")", mAbs(%z - 0.33) < 0.05, 1);
   chestCheck("and rests there", mAbs(%later - %z) < 0.01, 1);
   testSaveFrame("chest-closed");

   // O opens it: the server's states, the client's creak.
   %quiet = chestChannels();
   %start = getSimTime();
   testPostKey("o");
   %frames = 0;
   %creaks = 0;
   %playing = %quiet;
   while ($StateProps::chestState !$= "Open" && %frames < 100)
   {
      testRunFrames(1, 32);
      %frames++;
      %now = chestChannels();
      if (%now > %playing)
         %creaks += %now - %playing;
      %playing = %now;
   }
   %took = $StateProps::chestStateTime - %start;
   %limit = $StateProps::chestOpenMs + 2 * 32 + 16;
   chestCheck("the server's chest is open", DemoChest.stateName, "Open");
   if ($StateProps::chestState $= "Open" && %took <= %limit)
      echo("PASS chest open: onAdoptNewState reported Open after " @ %took @ " ms (at most " @ %limit @ ")");
   else
   {
      echo("FAIL chest open: \"" @ $StateProps::chestState @ "\" after " @ %took @ " ms, wanted Open within " @ %limit);
      $chestFailed++;
   }
   for (%i = 0; %i < 20; %i++)
   {
      testRunFrames(1, 32);
      %now = chestChannels();
      if (%now > %playing)
         %creaks += %now - %playing;
      %playing = %now;
   }
   chestCheck("the client's chest is open", %chest.stateName, "Open");
   if (%creaks == 1)
      echo("PASS creak once");
   else
   {
      echo("FAIL creak once: the creak started " @ %creaks @ " times");
      $chestFailed++;
   }
   chestCheck("a second O leaves it open", statePropsOpenChest(), 0);
   testSaveFrame("chest-open");

   %back = SceneViewBackButton.getPosition();
   chestClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   chestCheck("nothing lingers after the local game", isObject(DemoChest), 0);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

chestRun();
