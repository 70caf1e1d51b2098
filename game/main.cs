// The demo's start-up script: shows its arguments, runs a few scheduled
// calls and, on a dedicated server, quits after the last one.

function onExit()
{
   echo("Demo: onExit");
}

function demoTick(%count)
{
   echo("Demo: scheduled call " @ %count);
   if (%count < 3)
      schedule(100, 0, demoTick, %count + 1);
   else if ($Demo::dedicated)
      quit();
}

enableWinConsole(true);
echo("Demo: " @ $Game::argc @ " arguments");
for ($i = 0; $i < $Game::argc; $i++)
{
   echo("Demo: argument " @ $i @ ": " @ $Game::argv[$i]);
   if ($Game::argv[$i] $= "-dedicated")
      $Demo::dedicated = true;
}
schedule(100, 0, demoTick, 1);
