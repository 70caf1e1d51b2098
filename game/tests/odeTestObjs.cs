// The physics test objects in the level: from the start screen's 3D view
// (the party placed), spawnOdeTestObjs() drops 10 to 15 capsules at height
// 25 around the object the player controls (the stage the party stands
// on, SceneStage). They fall past the party (the frame ode-test-objects is
// kept), each with its client copy; then each, tilted and set apart, is
// upright again (its up axis within 0.95 of +z) after 3 s of posted frames.
// The capsules go again and the main menu is shown.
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

   // Halfway they pass the party.
   testRunFrames(47, 32);
   testSaveFrame("ode-test-objects");
   %fallen = 0;
   %ghosts = 0;
   for (%i = 0; %i < %count; %i++)
   {
      %object = getWord(%objects, %i);
      if (getWord(%object.getPosition(), 2) < 25)
         %fallen++;
      if (LocalClientConnection.getGhostID(%object) >= 0)
         %ghosts++;
   }
   odeCheck("they fall below 25", %fallen, %count);
   odeCheck("each has its client copy", %ghosts, %count);

   // Whatever knocked them over (the party, one another, a push) is left
   // behind: each stands in open ground of its own, 100 apart, tilted 30
   // degrees and at rest, and has 3 s to stand up again while it falls.
   for (%i = 0; %i < %count; %i++)
      getWord(%objects, %i).setTransform((200 + 100 * %i) SPC "200 0 1 0 0 0.5236");
   testRunFrames(94, 32);
   %fallen = 0;
   %upright = 0;
   for (%i = 0; %i < %count; %i++)
   {
      %object = getWord(%objects, %i);
      if (getWord(%object.getPosition(), 2) < 0)
         %fallen++;
      if (getWord(%object.getUpVector(), 2) >= 0.95)
         %upright++;
   }
   odeCheck("after 3 s every capsule has fallen on", %fallen, %count);
   odeCheck("and stands upright again, its up axis within 0.95 of +z", %upright, %count);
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
