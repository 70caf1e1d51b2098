// The Windows console window: a line typed into it as key records runs as
// script. The typed line echoes "PASS console" (tools/run-windows.sh looks
// for that line in console.log).
// Run by tools/run-windows.sh (quorl_ep1_final -testScripts tests/windows).
enableWinConsole(1);
if (testTypeConsole("echo(\"PASS console\");"))
   testRunPasses(5, 10);
else
   echo("FAIL the console window takes no typed records");
