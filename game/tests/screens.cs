// Screenshots of the screens the demo reaches, kept as PNG files under the
// build folder ("build/shots" in the user folder, which a test run keeps in
// build/game): the main menu, the options, the start screen and the 3D
// view's village, that one as a JPEG too and as a panorama of three shots;
// F12 keeps one in "screenshots". A name that leaves both the user folder
// and the working directory writes nothing.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$screensFailed = 0;

function screensCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $screensFailed++;
   }
}

/// Shoots the screen as build/shots/<name>.<png or jpg>; the file's size.
function screensShot(%name, %format)
{
   %file = "build/shots/" @ %name @ (%format $= "JPEG" ? ".jpg" : ".png");
   screenShot(%file, %format);
   return testImageSize(%file);
}

function screensClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

function screensRun()
{
   %size = Canvas.getExtent();
   showMainMenu();
   testRunFrames(2, 16);
   screensCheck("the main menu's screenshot is a PNG of the canvas size", screensShot("main-menu", "PNG"), %size);
   showOptionsScreen();
   testRunFrames(2, 16);
   screensCheck("the options' screenshot", screensShot("options", "PNG"), %size);
   showStartScreen();
   testRunFrames(2, 16);
   screensCheck("the start screen's screenshot", screensShot("start", "PNG"), %size);

   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   screensClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   screenShot("build/shots/village.png", "PNG");
   screensCheck("the village's screenshot is a PNG of the canvas size", testImageSize("build/shots/village.png"), %size);
   screensCheck("the village as a JPEG", screensShot("village", "JPEG"), %size);
   panoramaScreenShot("build/shots/village-panorama", 3);
   screensCheck("a panorama of three shots", testImageSize("build/shots/village-panorama-0.png") SPC
                testImageSize("build/shots/village-panorama-2.png") SPC isFile("build/shots/village-panorama-3.png"),
                %size SPC %size SPC 0);
   testPostKey("f12");
   testRunFrames(1, 16);
   screensCheck("F12 keeps a screenshot", testImageSize("screenshots/quorl-" @ $Demo::screenShots @ ".png"), %size);

   screenShot("../../outside.png", "PNG");
   screensCheck("a name leaving both roots is refused", isFile("../../outside.png") SPC
                testImageSize("../../outside.png"), "0 ");
   if ($screensFailed == 0)
      echo("PASS screens");

   %back = SceneViewBackButton.getPosition();
   screensClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

screensRun();
