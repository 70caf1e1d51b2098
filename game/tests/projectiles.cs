// The 3D view's crate and bolts (projectiles.cs): a bolt fired at the
// practice target from 10 m hits it ("PASS hit", from its onCollision) and
// is gone 500 ms after it bursts ("PASS gone"); the crate dropped 2 m onto
// its plinth comes to rest within 3 s ("PASS rest") and the key T tumbles
// it ("PASS tumble").
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$projectilesFailed = 0;

package ProjectilesTest
{
   function BoltData::onCollision(%data, %bolt, %object, %fade, %point, %normal)
   {
      Parent::onCollision(%data, %bolt, %object, %fade, %point, %normal);
      if (%bolt == $ProjectilesTest::bolt && %object == PracticeTarget.getId())
         echo("PASS hit");
   }
   function BoltData::onExplode(%data, %bolt, %point, %fade)
   {
      Parent::onExplode(%data, %bolt, %point, %fade);
      if (%bolt == $ProjectilesTest::bolt)
         $ProjectilesTest::burstAt = getSimTime();
   }
};

function projectilesCheck(%what, %ok)
{
   if (%ok)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what);
      $projectilesFailed++;
   }
}

function projectilesClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

function projectilesRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   projectilesClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   projectilesCheck("the crate, the plinth and the target are placed",
                    isObject(DemoCrate) && isObject(CratePlinth) && isObject(PracticeTarget));
   activatePackage(ProjectilesTest);

   // A bolt from 10 m in front of the target, at its middle.
   %aim = VectorAdd(PracticeTarget.getPosition(), "0 0 1");
   $ProjectilesTest::burstAt = "";
   $ProjectilesTest::bolt = projectilesFire(VectorSub(%aim, "0 10 0"), %aim, 0);
   %bolt = $ProjectilesTest::bolt;
   for (%i = 0; %i < 40 && $ProjectilesTest::burstAt $= ""; %i++)
      testRunFrames(1, 32);
   projectilesCheck("the bolt bursts on the target", $ProjectilesTest::burstAt !$= "" && $Projectiles::lastHit $= "PracticeTarget");
   testSaveFrame("projectiles-burst");
   testRunFrames(12, 32);
   projectilesCheck("the burst bolt stays a while", isObject(%bolt));
   testRunFrames(6, 32);
   if (!isObject(%bolt) && getSimTime() - $ProjectilesTest::burstAt >= 500)
      echo("PASS gone");
   else
      projectilesCheck("the bolt is gone 500 ms after it burst", false);

   // The crate dropped 2 m onto its plinth.
   DemoCrate.setTransform(VectorAdd($Projectiles::cratePlace, "0 0 2") SPC "0 0 1 0");
   testRunFrames(3, 32);
   projectilesCheck("the dropped crate falls", getWord(DemoCrate.getVelocity(), 2) < 0);
   %rested = false;
   for (%i = 0; %i < 94 && !%rested; %i++)
   {
      testRunFrames(1, 32);
      %rested = DemoCrate.getVelocity() $= "0 0 0";
   }
   if (%rested)
      echo("PASS rest");
   else
      projectilesCheck("the crate rests within 3 s", false);
   projectilesCheck("on its plinth", mAbs(getWord(DemoCrate.getPosition(), 2) - getWord($Projectiles::cratePlace, 2)) < 0.1);
   testSaveFrame("projectiles-crate");

   testPostKey("t");
   testRunFrames(4, 32);
   projectilesCheck("tumble", DemoCrate.getVelocity() !$= "0 0 0" && getWord(DemoCrate.getTransform(), 6) != 0);
   testRunFrames(60, 32);

   deactivatePackage(ProjectilesTest);
   %back = SceneViewBackButton.getPosition();
   projectilesClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

projectilesRun();
