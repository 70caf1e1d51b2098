// The game's view hooks in the start screen's 3D view: the field of view
// zooms from the gameplay camera's to 45 degrees in a quarter second at zoom
// speed 500, the Zoom key (Z) narrows and widens it, and a camera refuses a
// fov beyond its limits; the control object's damage flash tints the view;
// F8 shows the collision view. The ban list's export, run as a script,
// rebuilds the list; an AI connection joins the game with its values as
// data and keeps the move a script sets.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$gameViewFailed = 0;

function gameViewCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $gameViewFailed++;
   }
}

function gameViewClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

function AIConnection::onConnect(%this, %name, %role)
{
   $gameViewAIJoined = %name @ "/" @ %role;
}

function gameViewFov()
{
   // Hundredths, so the check reads the same on every machine.
   return mFloor($cameraFov * 100 + 0.5) / 100;
}

function gameViewRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   gameViewClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   %wide = GameplayCameraData.cameraDefaultFov;
   gameViewCheck("the view starts at the gameplay camera's fov", gameViewFov(), %wide);

   // 90 degrees take 500 ms: the way from the camera's fov to 45 takes its share of them.
   setZoomSpeed(500);
   setFov(45);
   testRunFrames(1, 50);
   gameViewCheck("the zoom moves 9 degrees in 50 ms", gameViewFov(), %wide - 9);
   testRunFrames(1, 200);
   gameViewCheck("and reaches 45, never past it", gameViewFov(), 45);
   setFov(90);
   testRunFrames(1, 250);
   gameViewCheck("from 45 to 90 in 250 ms", gameViewFov(), 90);
   setFov(0);
   testRunFrames(20, 32);
   gameViewCheck("setFov(0) aims at 1; the camera stops the zoom at its least fov", gameViewFov(),
                 GameplayCameraData.cameraMinFov);
   setFov(%wide);
   testRunFrames(20, 32);

   $gameViewPlain = testSaveFrame("game-view-plain");
   testPostKey("z");
   testRunFrames(10, 32);
   gameViewCheck("the Zoom key narrows the view", gameViewFov() SPC $SceneView::zoomed, $SceneView::zoomFov SPC 1);
   gameViewCheck("the zoomed view shows another picture", testSaveFrame("game-view-zoomed") !$= $gameViewPlain, 1);
   screenShot("build/shots/village-zoomed.png", "PNG");
   testPostKey("z");
   testRunFrames(10, 32);
   gameViewCheck("and widens it again", gameViewFov(), %wide);

   // The server's control object flashes; the client's view is tinted.
   testRunFrames(1, 32);
   %before = testSaveFrame("game-view-before-flash");
   SceneStage.setDamageFlash(1);
   testRunFrames(1, 32);
   gameViewCheck("the damage flash tints the view", testSaveFrame("game-view-flash") !$= %before, 1);
   screenShot("build/shots/village-damage-flash.png", "PNG");
   SceneStage.setDamageFlash(0);
   testRunFrames(2, 32);

   // F8: the collision view around the stage. Its switches are the engine's
   // own: one no script has set reads the engine's value.
   gameViewCheck("the collision view's box size is the engine's", $Collision::boxSize, 2);
   %before = testSaveFrame("game-view-before-collision");
   testPostKey("f8");
   testRunFrames(1, 32);
   gameViewCheck("F8 turns the collision view on", $Collision::renderAlways SPC $Collision::testClippedPolyList, "1 1");
   gameViewCheck("the collision view draws its box", testSaveFrame("game-view-collision") !$= %before, 1);
   screenShot("build/shots/village-collision.png", "PNG");
   testPostKey("f8");
   testRunFrames(1, 32);
   gameViewCheck("and off", $Collision::renderAlways, 0);

   // The ban list survives its export.
   BanList::add(7, "ip:127.0.0.1:28000", -1);
   BanList::export("bans.cs");
   BanList::removeBan(7, 0);
   gameViewCheck("a removed ban is gone", BanList::isBanned(7, 0), 0);
   exec("bans.cs");
   gameViewCheck("the exported ban list rebuilds the list", BanList::isBanned(7, 0), 1);
   BanList::removeBan(7, 0);

   // An AI connection: its values reach onConnect as data, its move stays as set.
   %ai = aiConnect("Scout", "\"); $gameViewOwned = 1; (\"");
   gameViewCheck("aiConnect hands its values to onConnect", $gameViewAIJoined, "Scout/\"); $gameViewOwned = 1; (\"");
   gameViewCheck("no value runs as script", $gameViewOwned $= "", 1);
   gameViewCheck("an AI connection is a client of the game", ClientGroup.isMember(%ai) SPC %ai.isAIControlled() SPC
                 %ai.getAddress(), "1 1 ai:local");
   %ai.setMove("x", 5);
   %ai.setMove("yaw", -1);
   gameViewCheck("its move is clamped and kept", %ai.getMove("x") SPC mFloor(%ai.getMove("yaw") * 1000),
                 "1 " @ mFloor((6.283185 - 1) * 1000));
   %ai.delete();

   if ($gameViewFailed == 0)
      echo("PASS game view");
   %back = SceneViewBackButton.getPosition();
   gameViewClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

gameViewRun();
