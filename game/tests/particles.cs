// The particles of the 3D view (particles.cs): the mist by the path and the
// glint reach the client, whose emitters run there. A posted P picks the glint up: a burst of
// sparks, and the glint's emitter, let go, shows in "ParticleCleanup"; the
// count is 0 again within the effect's life plus two ticks. Prints
// "PASS particles" with the times.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$particlesFailed = 0;

function particlesCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $particlesFailed++;
   }
}

function particlesClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// The client's ghost of a server object (0 for none).
function particlesGhostOf(%object)
{
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

function particlesRun()
{
   // A game an earlier script left (a loaded save's, with the chest open and
   // the potion picked up) is not this one's: the scene makes a fresh table.
   if (isObject(Progress))
      Progress.delete();
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   particlesClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   particlesCheck("the mist and the glint are placed", isObject(PathMist) && isObject(PickupGlint), 1);
   particlesCheck("both reach the client", particlesGhostOf(PathMist) != 0 && particlesGhostOf(PickupGlint) != 0, 1);
   particlesCheck("nothing is let go yet", ParticleCleanup.getCount(), 0);
   testRunFrames(20, 32);
   testSaveFrame("particles-mist");

   // P picks the glint up.
   testPostKey("p");
   testRunFrames(1, 16);
   %frames = 0;
   while (ParticleCleanup.getCount() == 0 && %frames < 20)
   {
      testRunFrames(1, 32);
      %frames++;
   }
   particlesCheck("the glint goes and its emitter is let go", !isObject(PickupGlint) SPC ParticleCleanup.getCount(), "1 1");
   testSaveFrame("particles-sparks");
   %waited = 0;
   while (ParticleCleanup.getCount() > 0 && %waited < 2000)
   {
      testRunFrames(1, 32);
      %waited += 32;
   }
   %limit = $Particles::pickupEffectMs + 64;
   particlesCheck("the sparks die out and their emitter goes within " @ %limit @ " ms",
                  ParticleCleanup.getCount() == 0 && %waited <= %limit, 1);
   if ($particlesFailed == 0)
      echo("PASS particles: let go after " @ %frames @ " frames, gone " @ %waited @ " ms later");

   %back = SceneViewBackButton.getPosition();
   particlesClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   particlesCheck("nothing lingers after the local game", isObject(PathMist) SPC ParticleCleanup.getCount(), "0 0");
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

particlesRun();
