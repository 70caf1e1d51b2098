// The soak: the whole episode played 20 times in one process. After each
// loop it prints "Soak loop <n>: resident <KiB> KiB"; at the end a PASS or
// FAIL line for the resident memory after the last loop, within 5% of its
// size after the first, and a FAIL line for every console error line of the
// run. Memory that grows from loop to loop is a fault (a leak, a list that
// grows per play, textures loaded again and kept), never a reason to loosen
// the bound.
// Run by quorl_ep1 -testScripts game/tests/soak (CTest: program_soak_tests,
// labelled soak); the scripts it plays are those of game/tests.
$soakLoops = 20;
$soakGrowthBound = 0.05;
$soakFolder = filePath(filePath($Con::File));
// The whole-episode script; until it exists, the step scripts that play
// most of the episode, in its order, and can play again in one process (each
// ends on the main menu). Left out: 40-character.cs and chest.cs expect a
// fresh builder and a closed chest, 41-save-load.cs prints the error of the
// tampered save it refuses, battle.cs after 73-victory.cs finds its battle
// over before the goblins' blows it counts.
$soakEpisode = "90-episode.cs";
$soakStandIn = "00-test-driver.cs 71-explore.cs 72-battle.cs 73-victory.cs";

/// The scripts one loop plays.
function soakScripts()
{
   return isFile($soakFolder @ "/" @ $soakEpisode) ? $soakEpisode : $soakStandIn;
}

/// Plays %scripts once; false when one of them did not run.
function soakPlay(%scripts)
{
   for (%i = 0; %i < getWordCount(%scripts); %i++)
      if (!testRunScript($soakFolder @ "/" @ getWord(%scripts, %i)))
         return false;
   return true;
}

/// A FAIL line for each line of the error log %file.
function soakReportErrors(%file)
{
   %log = new FileObject();
   %errors = 0;
   if (%log.openForRead(%file))
      while (!%log.isEOF())
      {
         %line = %log.readLine();
         if (%line !$= "")
         {
            echo("FAIL a console error line: " @ %line);
            %errors++;
         }
      }
   %log.close();
   %log.delete();
   return %errors;
}

function soakRun()
{
   %scripts = soakScripts();
   echo("Soak: " @ $soakLoops @ " loops of " @ %scripts @ ", shading " @ $pref::Video::shading);
   new ConsoleLogger(SoakErrors, "soak-errors.log");
   SoakErrors.level = "error";
   for (%loop = 1; %loop <= $soakLoops; %loop++)
   {
      if (!soakPlay(%scripts))
         break;
      %resident[%loop] = testResidentKilobytes();
      echo("Soak loop " @ %loop @ ": resident " @ %resident[%loop] @ " KiB");
   }
   SoakErrors.delete();
   %errors = soakReportErrors("soak-errors.log");
   if (%loop <= $soakLoops)
   {
      echo("FAIL the soak stopped in loop " @ %loop);
      return;
   }
   %first = %resident[1];
   %last = %resident[$soakLoops];
   %growth = %first > 0 ? (%last - %first) / %first : 1;
   %what = "the resident memory after loop " @ $soakLoops @ " (" @ %last @ " KiB) within " @ $soakGrowthBound * 100 @
           "% of loop 1's (" @ %first @ " KiB)";
   if (%first > 0 && %growth <= $soakGrowthBound)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": it grew by " @ mFloatLength(%growth * 100, 1) @ "%");
   if (%errors == 0)
      echo("PASS no console error line in " @ $soakLoops @ " loops");
}

soakRun();
