// The engine's particles in the demo. On the main menu the title's sparkles
// (two GuiParticleEffects) animate the frame, which holds still once they
// are hidden (the menu's clouds and the pulse of its buttons stopped too).
// convertParticleSystems() writes the demo's emitter blocks as blocks of
// the game's own particles, and the file, run, makes them: each a
// NewParticleEmitterDataBlock naming its "_"-named sprite blocks (the old
// blocks step aside for it under other names, and get theirs back after).
// In the 3D view the villager's chimney smokes: its emitter node reaches the
// client, and with the rest of the view held still the smoke alone moves
// the frame; deactivate() and activate() on the server reach the client's
// copy, and once deactivated the smoke dies out and the frame holds still. Prints "PASS engine particles" when all of it holds.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$engineParticlesFailed = 0;

function engineParticlesCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $engineParticlesFailed++;
   }
}

function engineParticlesSparkles(%visible)
{
   MainMenuSparkleLeft.setVisible(%visible);
   MainMenuSparkleRight.setVisible(%visible);
}

/// The menu's other motion stopped (or started again): its clouds hidden, its buttons' pulse off.
function engineParticlesHoldMenu(%hold)
{
   for (%i = 0; %i < 3; %i++)
   {
      %clouds = "MainMenuClouds" @ %i;
      %clouds.setVisible(!%hold);
   }
   for (%i = 0; %i < MainMenuEntries.getCount(); %i++)
      MainMenuEntries.getObject(%i).pulseRateMS = %hold ? 0 : $MainMenu::pulseRate;
}

function engineParticlesMenu()
{
   showMainMenu();
   engineParticlesHoldMenu(true);
   // The pointer rests where no entry is, so no hint or tooltip shows.
   testPostMouse("move", 20, 580);
   testRunFrames(30, 32);
   %first = testSaveFrame("menu-sparkles");
   testRunFrames(3, 32);
   engineParticlesCheck("the menu's sparkles move", testSaveFrame("menu-sparkles-later") !$= %first, 1);
   engineParticlesSparkles(false);
   testRunFrames(2, 32);
   %still = testSaveFrame("menu-without-sparkles");
   testRunFrames(3, 32);
   engineParticlesCheck("without them the menu holds still", testSaveFrame("menu-without-sparkles-later"), %still);
   engineParticlesSparkles(true);
   engineParticlesHoldMenu(false);
}

// The demo's emitter blocks of the engine's particles and the particle block each names first.
$engineParticlesConverted = "ChimneySmokeEmitter ChimneySmokePuff MenuSparkleEmitter MenuSparkle";

function engineParticlesConversion()
{
   convertParticleSystems();
   %count = getWordCount($engineParticlesConverted);
   for (%i = 0; %i < %count; %i += 2)
   {
      %name = getWord($engineParticlesConverted, %i);
      %name.setName(%name @ "Old");
   }
   exec("quorl/server/newparticles.cs");
   for (%i = 0; %i < %count; %i += 2)
   {
      %name = getWord($engineParticlesConverted, %i);
      %sprite = %name @ "_" @ getWord($engineParticlesConverted, %i + 1);
      engineParticlesCheck(%name @ " is a new emitter block", isObject(%name) ? %name.getClassName() : "",
                           "NewParticleEmitterDataBlock");
      engineParticlesCheck(%name @ " names its sprite block", %name.name[0], %sprite);
      engineParticlesCheck(%sprite @ " is a sprite block", isObject(%sprite) ? %sprite.getClassName() : "",
                           "SpriteParticleDataBlock");
      // The demo goes on with its own blocks.
      if (isObject(%name))
         %name.delete();
      if (isObject(%sprite))
         %sprite.delete();
      %old = %name @ "Old";
      %old.setName(%name);
   }
}

/// The client's ghost of a server object (0 for none).
function engineParticlesGhostOf(%object)
{
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

// Holds the rest of the 3D view still (the characters hidden, the totem and
// the figure paused, every other emitter node stopped), so that only %node's
// smoke can change the frame.
function engineParticlesHoldStillBut(%node)
{
   engineParticlesStopGroupBut(SceneViewGroup, %node);
   SceneTotem.pauseThread(0);
   SceneFigure.pauseThread(0);
}

// Hides the characters, the items (the potion turns and glows) and the state props (a resting body never holds quite
// still), puts out the flickering torch and stops the emitter nodes but %node in %group and the groups
// within it (the encounter's goblins have a group of their own).
function engineParticlesStopGroupBut(%group, %node)
{
   for (%i = 0; %i < %group.getCount(); %i++)
   {
      %object = %group.getObject(%i);
      %class = %object.getClassName();
      if (%class $= "Player" || %class $= "StatePropInstance" || %class $= "Item")
         %object.setHidden(true);
      else if (%object != %node.getId() && (%class $= "NewParticleEmitterNode" || %class $= "ParticleEmitterNode"))
         %object.deactivate();
      else if (%class $= "fxLight")
         %object.setEnable(false);
      else if (%class $= "SimGroup")
         engineParticlesStopGroupBut(%object, %node);
   }
}

function engineParticlesSmoke()
{
   showStartScreen();
   testRunFrames(1, 16);
   testPostKey("v");
   testRunFrames(30, 32);
   engineParticlesCheck("the chimney's smoke is placed", isObject(VillagerHut) && isObject(ChimneySmoke), 1);
   %ghost = engineParticlesGhostOf(ChimneySmoke);
   engineParticlesCheck("its node reaches the client, streaming", %ghost != 0 && %ghost.active, 1);
   // The pointer rests where no tooltip shows. The other particles die out
   // (the mist's live up to 3.4 s) while the stream grows to its length (the
   // puffs live up to 3.1 s).
   testPostMouse("move", 400, 100);
   engineParticlesHoldStillBut(ChimneySmoke);
   testRunFrames(120, 32);
   %smoke = testSaveFrame("chimney-smoke");
   testRunFrames(3, 32);
   engineParticlesCheck("the rising smoke moves the frame", testSaveFrame("chimney-smoke-later") !$= %smoke, 1);
   ChimneySmoke.deactivate();
   testRunFrames(3, 32);
   engineParticlesCheck("deactivate reaches the client's copy", %ghost.active, 0);
   // Once the last puffs have lived out their life the frame holds still.
   testRunFrames(110, 32);
   %gone = testSaveFrame("chimney-smoke-gone");
   testRunFrames(2, 32);
   engineParticlesCheck("the smoke is gone after its life", testSaveFrame("chimney-smoke-gone-later") SPC
                        (%gone !$= %smoke), %gone SPC 1);
   ChimneySmoke.activate();
   testRunFrames(3, 32);
   engineParticlesCheck("and activate reaches it", %ghost.active, 1);
   testPostKey("b");
   testRunFrames(2, 16);
}

function engineParticlesRun()
{
   engineParticlesMenu();
   engineParticlesConversion();
   engineParticlesSmoke();
   if ($engineParticlesFailed == 0)
      echo("PASS engine particles");
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

engineParticlesRun();
