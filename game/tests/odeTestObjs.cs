// The physics test objects in the level: from the start screen's 3D view
// (the party placed), spawnOdeTestObjs() drops 10 to 15 capsules at height
// 25 around the object the player controls (the stage the party stands
// on, SceneStage); after 3 s of posted frames each has
// fallen below 25, still upright (its up axis within 0.95 of +z), and each
// has its client copy. The frame ode-test-objects is kept; the capsules go
// again and the main menu is shown.
$odeFailed = 0;

function odeCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $odeFailed++;
   }
}

function odeClick(%control, %dx, %dy)
{
   %at = %control.getGlobalPosition();
   testPostMouse("move", getWord(%at, 0) + %dx, getWord(%at, 1) + %dy);
   testPostMouse("click", getWord(%at, 0) + %dx, getWord(%at, 1) + %dy);
   testRunFrames(1, 16);
}

/// The test objects of the root group, as ids separated by spaces.
function odeTestObjects()
{
   %list = "";
   for (%i = 0; %i < RootGroup.getCount(); %i++)
   {
      %object = RootGroup.getObject(%i);
      if (%object.getClassName() $= "ODETestObj")
         %list = %list @ (%list $= "" ? "" : " ") @ %object.getId();
   }
   return %list;
}

function odeTestRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   odeClick(StartViewButton, 70, 20);
   testRunFrames(30, 32);
   odeCheck("the level has the party and its stage", isObject(Orvin) && Orvin.isPC() && isObject(SceneStage), 1);
   %player = SceneStage.getPosition();
   spawnOdeTestObjs();
   %objects = odeTestObjects();
   %count = getWordCount(%objects);
   odeCheck("spawnOdeTestObjs makes 10 to 15 capsules", %count >= 10 && %count <= 15, 1);
   %placed = 0;
   for (%i = 0; %i < %count; %i++)
   {
      %at = getWord(%objects, %i).getPosition();
      if (getWord(%at, 2) == 25 && mAbs(getWord(%at, 0) - getWord(%player, 0)) <= 5 &&
          mAbs(getWord(%at, 1) - getWord(%player, 1)) <= 5)
         %placed++;
   }
   odeCheck("each at height 25 within 5 of the controlled object", %placed, %count);

   // Halfway they pass the stage.
   testRunFrames(47, 32);
   testSaveFrame("ode-test-objects");
   testRunFrames(47, 32);
   %fallen = 0;
   %upright = 0;
   %ghosts = 0;
   for (%i = 0; %i < %count; %i++)
   {
      %object = getWord(%objects, %i);
      if (getWord(%object.getPosition(), 2) < 25)
         %fallen++;
      if (getWord(%object.getUpVector(), 2) >= 0.95)
         %upright++;
      if (LocalClientConnection.getGhostID(%object) >= 0)
         %ghosts++;
   }
   odeCheck("after 3 s every capsule is below 25", %fallen, %count);
   odeCheck("and upright, its up axis within 0.95 of +z", %upright, %count);
   odeCheck("each has its client copy", %ghosts, %count);
   for (%i = 0; %i < %count; %i++)
      getWord(%objects, %i).delete();
   odeCheck("the capsules go again", odeTestObjects(), "");
   if ($odeFailed == 0)
      echo("PASS physics test objects fall and stay upright");

   odeClick(SceneViewBackButton, 60, 20);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

odeTestRun();
