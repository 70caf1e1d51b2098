// Exploring in the start screen's 3D view, the game view: the cursor over
// the ground asks for the ground cursor and the held button walks the
// player's character there; over the villager it asks for the context
// cursor, the border pulses, and a click opens the talk pop-up, whose Talk
// button sends the party to three places before the villager and flies the
// camera to the conversation, and back when it is over. A cell transition
// then moves the party behind a screen slide; picking up the glint presents
// the potion it held.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$exploreFailed = 0;

function exploreCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $exploreFailed++;
   }
}

/// The canvas point where the view sees the world point (x y).
function exploreScreenPoint(%world)
{
   %at = PlayGui.project(getWord(%world, 0), getWord(%world, 1), getWord(%world, 2));
   return mFloor(getWord(%at, 0)) SPC mFloor(getWord(%at, 1));
}

function exploreNear(%a, %b, %within)
{
   return VectorLen(VectorSub(%a, %b)) < %within;
}

function exploreDone() { $exploreCellDone++; }

function exploreRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   testPostKey("v");
   testRunFrames(30, 32);
   PresentationManager_UponLevelEntryInitObjects();

   // Click to move: the button held on the ground beside the party.
   %ground = exploreScreenPoint("-1.7 -3.1 -0.07");
   $Presentation::moves = 0;
   testPostMouse("move", getWord(%ground, 0), getWord(%ground, 1));
   testRunFrames(1, 32);
   exploreCheck("over the ground the view asks for the ground cursor", $Presentation::cursor, "ground");
   testPostMouse("down", getWord(%ground, 0), getWord(%ground, 1));
   testRunFrames(3, 32);
   exploreCheck("the held button asks to walk there every frame", $Presentation::moves >= 3, 1);
   testPostMouse("up", getWord(%ground, 0), getWord(%ground, 1));
   testRunFrames(1, 32);
   exploreCheck("Orvin walks to the clicked ground", exploreNear(Orvin.getMoveDestination(), "-1.7 -3.1 -0.07", 0.3), 1);
   testRunFrames(60, 32);

   // The villager, within reach and with something to say.
   %villager = VillagerSpawn.spawnNPC();
   %villager.setTransform("0.5 -1.1 0 0 0 1 3.14");
   %villager.addContext(TalkContext);
   testRunFrames(4, 32);
   %face = exploreScreenPoint("0.5 -1.1 1.0");
   testPostMouse("move", getWord(%face, 0), getWord(%face, 1));
   testRunFrames(2, 32);
   exploreCheck("over the villager the view asks for the context cursor", $Presentation::cursor, "context");
   exploreCheck("and the border pulses", RegularBorderGui.isVisible(), 1);
   testPostMouse("down", getWord(%face, 0), getWord(%face, 1));
   testPostMouse("up", getWord(%face, 0), getWord(%face, 1));
   testRunFrames(1, 32);
   exploreCheck("a click opens the talk pop-up, headed Mira", TalkPopup.isVisible() SPC TalkPopupTitle.text, "1 Mira");
   testClickControl(TalkPopupButton, 60, 16);
   exploreCheck("Talk closes the pop-up", TalkPopup.isVisible(), 0);
   exploreCheck("the conversation camera takes the view", LocalClientConnection.getCameraObject() == levelIntroCam.getId(), 1);
   for (%i = 0; %i < 120 && !ConversationCamInPosition(); %i++)
      testRunFrames(1, 32);
   exploreCheck("the camera reaches the conversation", ConversationCamInPosition(), 1);
   testRunFrames(60, 32);
   %placed = 0;
   for (%m = 0; %m < 3; %m++)
   {
      %member = getWord("Orvin Vesk Ulmar", %m);
      for (%s = 0; %s < 3; %s++)
         if (exploreNear(%member.getPosition(), ("TalkSpot" @ %s).getPosition(), 0.6))
            %placed++;
   }
   exploreCheck("the party stands on the three places before the villager", %placed, 3);
   testSaveFrame("conversation");
   presentationEndTalk();
   for (%i = 0; %i < 120 && PresentationManager_getState() != 0; %i++)
      testRunFrames(1, 32);
   exploreCheck("the gameplay camera is back after the talk", LocalClientConnection.getCameraObject() == LocalClientConnection.Camera.getId(), 1);
   VillagerSpawn.despawnNPC();

   // Picking up the glint presents the potion it held, until its OK.
   $Presentation::itemShown = 0;
   testClickControl(SceneViewPickupButton, 60, 20);
   for (%i = 0; %i < 100 && PresentationManager_getState() != 80; %i++)
      testRunFrames(1, 32);
   exploreCheck("the pick-up presents the item and waits", InGameItemPresentationBar.isVisible() SPC $Presentation::itemShown, "1 1");
   testClickControl(InGameItemPresentationOkButton, 60, 16);
   testRunFrames(2, 32);
   exploreCheck("OK puts it away", InGameItemPresentationBar.isVisible() SPC PresentationManager_getState(), "0 0");

   // The cell transition: the party goes to the left edge of the village behind a slide.
   $exploreCellDone = 0;
   eval("function DoneCellTransition() { exploreDone(); }");
   TriggerCellTransition("-6 -6 0 0 0 1 0", "left", "quorl_ep1/permanent/Global/welcome_chime");
   testRunFrames(1, 32);
   exploreCheck("the cell transition is a presentation", DoingPresentation(), 1);
   for (%i = 0; %i < 200 && PresentationManager_getState() != 0; %i++)
      testRunFrames(1, 32);
   exploreCheck("it ends and says so", $exploreCellDone, 1);
   exploreCheck("Orvin stands at the destination", exploreNear(Orvin.getPosition(), "-6 -6 0", 0.3), 1);
   exploreCheck("Vesk stands 3 behind him", exploreNear(Vesk.getPosition(), "-8.598 -7.5 0", 0.5), 1);
   exploreCheck("the play screen is back in place", PlayGuiSlider.getPosition(), "0 0");
}

exploreRun();
showMainMenu();
testRunFrames(1, 16);
