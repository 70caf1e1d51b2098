// The sword: in the 3D view's scene the player's character holds the sword
// (weapons.cs, taken by setWeapon when the level places the party) in image
// slot 0 on its right hand. Its client object carries the same image in
// the same state. Pressing the trigger on the server swings it: the state
// script runs once, the fire count goes over and the client swings too,
// then both come back to "Ready"; the frames at rest and mid-swing differ
// (the blade dips, the glint shines). Prints "PASS sword" with the swings.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$swordFailed = 0;

function swordCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $swordFailed++;
   }
}

function swordClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// The client's ghost of a server object (0 for none).
function swordGhostOf(%object)
{
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

function swordRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   swordClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   %ghost = swordGhostOf(Orvin);
   swordCheck("the player's character holds the sword", Orvin.getMountedImage(0) SPC Orvin.getMountSlot(SwordImage),
              SwordImage.getId() SPC 0);
   swordCheck("as its weapon", Orvin.getWeaponPowerRating(), 1.2);
   swordCheck("its client object holds it too", %ghost != 0 && %ghost.getMountedImage(0) == SwordImage.getId(), 1);
   swordCheck("both rest in Ready", Orvin.getImageState(0) SPC %ghost.getImageState(0), "Ready Ready");
   swordCheck("the sword's light joins the light set", LightSet.isMember(%ghost), 1);
   $swordRest = testSaveFrame("sword-rest");

   $Weapons::swings = 0;
   swordCheck("the trigger swings it", Orvin.setImageTrigger(0, true) SPC Orvin.getImageState(0), "1 Swing");
   Orvin.setImageTrigger(0, false);
   testRunFrames(2, 32);
   swordCheck("the client swings with the server", %ghost.isImageFiring(0) SPC %ghost.getImageState(0), "1 Swing");
   $swordSwing = testSaveFrame("sword-swing");
   swordCheck("the view shows the swing", $swordSwing !$= $swordRest, 1);
   testRunFrames(30, 32);
   swordCheck("both come back to Ready", Orvin.getImageState(0) SPC %ghost.getImageState(0), "Ready Ready");
   swordCheck("the swing's script ran once", $Weapons::swings, 1);
   if ($swordFailed == 0)
      echo("PASS sword swings=" @ $Weapons::swings @ " state=" @ %ghost.getImageState(0));

   %back = SceneViewBackButton.getPosition();
   swordClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

swordRun();
