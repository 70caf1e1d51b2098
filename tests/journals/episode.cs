// The journal of the whole episode (tools/record-journal.sh episode): game/tests/90-episode.cs as it
// stands below, keeping two screens of menus as its checked frames (the Load Game list shows the clock).
$episodeKeepFrames = "episode-main-menu episode-dialogue";
// The whole episode as a player plays it, through posted input only (keys,
// and the pointer at the controls and the things it means): the splash
// (skipped by a click), New Game, the hero's name typed and the look built,
// Mira's question answered (the answer is the progress key MiraAnswer), the
// workshop's 3D view and its level intro, a walk by the keys and one by a
// click on far ground, where the hero stops, with the companions setting off
// after him, the villager's talk (her line follows the answer), the potion
// under the glint and the mill wheel's gear picked up by walking over them
// (each with its sound, sparks and presentation, into the inventory and the
// progress table, on the HUD; once: walking over the potion's place again
// adds nothing), the chest opened (it holds the old key), the battle
// entered by walking into the encounter's zone and fought by clicks on the
// battle HUD's buttons when their timers are full (a potion, too, on a hurt
// companion clicked in the view), the victory screen's experience and
// level-up, F5, a New Game that forgets it all and Load Game that brings it
// back (the items on the HUD, none on the ground again, the chest open with
// no second key), and the main menu again. With the playtest and the
// file-access logs on, the
// playtest log must hold the talks and the battle with its attacks and its
// end, and the access log every compiled script the session read. Each
// screen is kept as testFrames/episode-*.png (episode-battle.png is the
// README's). What the script does reaches the game as posted input or a
// yielded call, so its journal replays it (tests/journals/episode.cs); the
// checks only look. A New Game starts it over, so it may run again.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$episodeFailed = 0;

function episodeCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS episode: " @ %what);
   else
   {
      echo("FAIL episode: " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $episodeFailed++;
   }
}

/// Keeps the frame as testFrames/<name>.png; a journal's recording keeps
/// only those named in $episodeKeepFrames (when it is set).
function episodeSaveFrame(%name)
{
   if ($episodeKeepFrames $= "" || strpos(" " @ $episodeKeepFrames @ " ", " " @ %name @ " ") >= 0)
      testSaveFrame(%name);
}

function episodeFrames(%count)
{
   testRunFrames(%count, 32);
}

/// A posted click at (x y), and a frame to see it.
function episodeClickAt(%point)
{
   %x = getWord(%point, 0);
   %y = getWord(%point, 1);
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// A posted click at the middle of a control.
function episodeClick(%control)
{
   episodeClickAt(%control.getGlobalCenter());
}

/// Frames of 32 ms until %condition (script text) holds, at most %limit; whether it held.
function episodeWaitFor(%condition, %limit)
{
   for (%frame = 0; %frame < %limit; %frame++)
   {
      if (eval("return " @ %condition @ ";"))
         return true;
      testRunFrames(1, 32);
   }
   return eval("return " @ %condition @ ";");
}

/// The canvas point where the game view sees the world point.
function episodeScreenPoint(%world)
{
   %at = PlayGui.project(getWord(%world, 0), getWord(%world, 1), getWord(%world, 2));
   return mFloor(getWord(%at, 0)) SPC mFloor(getWord(%at, 1));
}

// Grass behind the stage that a click walks the hero to: more than their
// trigger distance (5 +- 1) from where the companions stand.
$episodeFarGround = "0.5 4 -0.07";
// The hero's way across, below the villager and above the party's places before her.
$episodeLane = -3.6;

function episodeFlat(%a, %b)
{
   return VectorDist(getWords(%a, 0, 1) SPC 0, getWords(%b, 0, 1) SPC 0);
}

function episodeShown()
{
   return Canvas.getContent();
}

function episodePotions()
{
   return PartyInventory.getItemQuantityByItemDatablockId(Potion.getId());
}

/// The logs of the user folder whose names start with %prefix, each as
/// "<name> <length>", separated by tabs.
function episodeLogs(%prefix)
{
   %files = getFileList(".");
   %logs = "";
   for (%i = 0; %i < getWordCount(%files); %i++)
   {
      %file = getWord(%files, %i);
      if (getSubStr(%file, 0, strlen(%prefix)) $= %prefix && fileExt(%file) $= ".xml")
         %logs = %logs @ (%logs $= "" ? "" : "\t") @ %file SPC strlen(episodeReadText(%file));
   }
   return %logs;
}

/// The log among %after that is new or changed since %before ("" for none).
function episodeWrittenLog(%before, %after)
{
   for (%i = 0; %i < getFieldCount(%after); %i++)
      if (strpos("\t" @ %before @ "\t", "\t" @ getField(%after, %i) @ "\t") < 0)
         return getWord(getField(%after, %i), 0);
   return "";
}

/// The whole text of a file, its lines joined by newlines.
function episodeReadText(%file)
{
   %reader = new FileObject();
   %text = "";
   if (%reader.openForRead(%file))
      while (!%reader.isEOF())
         %text = %text @ trim(%reader.readLine()) @ "\n";
   %reader.close();
   %reader.delete();
   return %text;
}

// ---- the steps ----------------------------------------------------------------------------------

function episodeStart()
{
   // The logs of the session; the game allows them as $-variables (a
   // yielded statement, so a journal of the session switches them too).
   yield("eval", "$quorl::playtestLog = 1; $quorl::logFileAccess = 1; PlaytestBegin();");
   yield("showSplash");
   testPostMouse("move", 790, 590);
   episodeFrames(20);
   episodeCheck("the splash card shows", isSplashShown(), 1);
   episodeSaveFrame("episode-splash");
   episodeClickAt("400 300");
   episodeCheck("a click skips it to the main menu", episodeShown(), MainMenu.getId());
   testPostMouse("move", 790, 590);
   episodeFrames(2);
   episodeSaveFrame("episode-main-menu");
}

function episodeNewGame()
{
   episodeClick(MenuNewGame);
   episodeFrames(1);
   episodeCheck("New Game asks for the hero's name", episodeShown(), HeroScreen.getId());
   episodeCheck("and starts the episode over", Progress.MiraAnswer SPC Progress.adv_Key + 0 SPC Progress.XP_Orvin + 0,
                " 0 0");
   testPostKey("shift t");
   testPostKey("e");
   testPostKey("s");
   testPostKey("s");
   episodeFrames(1);
   episodeCheck("the typed name stands in the edit", HeroNameEdit.getText(), "Tess");

   episodeClick(HeroLook);
   episodeCheck("Your look opens the character builder", episodeShown(), CharacterBuilder.getId());
   episodeFrames(10);
   %before = BuilderPreview.bodyType;
   episodeClick(BuilderBody);
   // The hair and the shirt are compared with the new body's: a body of the
   // other sex brings back the look that sex wore last (the builder keeps one
   // per sex), which after some plays in one program is any look at all.
   %hair = BuilderPreview.getCurrentCrapItemType("hair");
   %hue = BuilderPreview.getItemColorHue("torso", 0);
   episodeClick(BuilderHair);
   episodeClick(BuilderShirt);
   episodeCheck("a body, a hair and a shirt colour picked",
                BuilderPreview.bodyType !$= %before && BuilderPreview.getCurrentCrapItemType("hair") !$= %hair &&
                BuilderPreview.getItemColorHue("torso", 0) != %hue, 1);
   %body = BuilderPreview.bodyType;
   episodeFrames(4);
   episodeSaveFrame("episode-character");
   episodeClick(BuilderDone);
   episodeCheck("Done goes back to the name with the look stored", episodeShown() SPC Progress.bodyType,
                HeroScreen.getId() SPC %body);

   testPostKey("return");
   episodeFrames(1);
   episodeCheck("Return brings the hero to Mira", episodeShown() SPC $Game::heroName, DialogueScreen.getId() SPC "Tess");
   episodeSaveFrame("episode-dialogue");
   // "Yes, I will help." is the answers' first line.
   %at = VillagerAnswers.getGlobalPosition();
   episodeClickAt(getWord(%at, 0) + 30 SPC getWord(%at, 1) + 10);
   episodeCheck("the answer is a key of the progress table", Progress.MiraAnswer, "yes");
   episodeClick(DialogueContinue);
   episodeCheck("To the workshop", episodeShown(), StartScreen.getId());
}

function episodeIntro()
{
   testPostKey("v");
   episodeFrames(20);
   episodeCheck("V opens the 3D view with the party", episodeShown() SPC isObject(Orvin) SPC isObject(Vesk) SPC
                isObject(Ulmar), PlayGuiBase.getId() SPC "1 1 1");
   episodeCheck("the villager stands by the path", isObject(Villager), 1);
   testPostMouse("move", 400, 100);
   %done = $Presentation::introDone;
   testPostKey("l");
   episodeFrames(30);
   episodeCheck("L shows the level's title card", LevelIntroText.isVisible(), 1);
   episodeSaveFrame("episode-level-intro");
   episodeWaitFor("PresentationManager_getState() == 0", 150);
   episodeCheck("and the level fades in", $Presentation::introDone - %done SPC Canvas.isCursorShown(), "1 1");
}

function episodeExplore()
{
   %start = Orvin.getPosition();
   %veskStart = Vesk.getPosition();
   testPostKey("left");
   testPostKey("left");
   testPostKey("down");
   episodeFrames(2);
   episodeWaitFor("Orvin.getState() $= \"Idle\"", 60);
   episodeCheck("the keys walk the hero", episodeFlat(Orvin.getPosition(), VectorAdd(%start, "-1 -0.5 0")) < 0.3, 1);
   // The click below comes while a key walk is still under way.
   testPostKey("up");
   testPostKey("up");
   episodeFrames(2);
   episodeCheck("a key walk is under way", Orvin.getState(), "Move");

   // A click on the grass behind the stage, between the totem and the
   // figure (the stage itself is no ground to walk to), farther from the
   // companions than they let him go: he walks there and stops at the
   // clicked point, and they set off after him.
   %ground = $episodeFarGround;
   %point = episodeScreenPoint(%ground);
   testPostMouse("move", getWord(%point, 0), getWord(%point, 1));
   episodeFrames(1);
   episodeCheck("over the grass the cursor offers a walk", $Presentation::cursor, "ground");
   testPostMouse("down", getWord(%point, 0), getWord(%point, 1));
   episodeFrames(2);
   testPostMouse("up", getWord(%point, 0), getWord(%point, 1));
   episodeFrames(1);
   episodeCheck("a click on the ground walks the hero there", episodeFlat(Orvin.getMoveDestination(), %ground) < 0.3, 1);
   %off = "";
   // Where he first stands still: a companion arriving late may still nudge him after.
   %stop = "";
   for (%i = 0; %i < 250; %i++)
   {
      episodeFrames(1);
      if (%stop $= "" && Orvin.getState() $= "Idle")
         %stop = Orvin.getPosition();
      for (%m = 0; %m < 2; %m++)
      {
         %companion = getWord("Vesk Ulmar", %m);
         if (%companion.getState() $= "Move" && strpos(%off, %companion) < 0)
            %off = trim(%off SPC %companion);
      }
      if (%i > 10 && Orvin.getState() $= "Idle" && Vesk.getState() $= "Idle" && Ulmar.getState() $= "Idle")
         break;
   }
   episodeCheck("he stops at the clicked point (" @ %stop @ ")", %stop !$= "" && episodeFlat(%stop, %ground) < 0.4, 1);
   episodeCheck("the companions set off after him", %off $= "Vesk Ulmar" || %off $= "Ulmar Vesk", 1);
   episodeCheck("and end near him, apart", episodeFlat(Vesk.getPosition(), Orvin.getPosition()) < 4.5 &&
                episodeFlat(Ulmar.getPosition(), Orvin.getPosition()) < 4.5 &&
                episodeFlat(Vesk.getPosition(), Ulmar.getPosition()) > 0.8, 1);
   episodeSaveFrame("episode-explore");
   // Back to the path by the keys, over the stage, where the talk begins.
   episodeWalkAxis(1, getWord(%start, 1));
   episodeWalkAxis(0, getWord(%start, 0));
}

function episodeTalk()
{
   %face = episodeScreenPoint(VectorAdd(Villager.getPosition(), "0 0 1.6"));
   testPostMouse("move", getWord(%face, 0), getWord(%face, 1));
   episodeFrames(2);
   episodeCheck("over the villager the cursor offers a talk", $Presentation::cursor, "context");
   episodeClickAt(%face);
   episodeCheck("a click on her opens the talk pop-up, headed with her name", TalkPopup.isVisible() SPC
                TalkPopupTitle.text, "1 Mira");
   episodeClick(TalkPopupButton);
   episodeWaitFor("ConversationCamInPosition()", 120);
   episodeCheck("Talk flies the camera to the conversation", ConversationCamInPosition(), 1);
   episodeCheck("her line follows the answer to Mira", TalkLinePanel.isVisible() SPC
                (strpos(TalkLineText.getText(), "Mira told me you would help") > 0), "1 1");
   episodeFrames(10);
   episodeSaveFrame("episode-talk");
   episodeClick(TalkFarewellButton);
   episodeWaitFor("PresentationManager_getState() == 0", 120);
   episodeCheck("Farewell ends it and the gameplay camera is back", TalkLinePanel.isVisible() SPC
                (LocalClientConnection.getCameraObject() == LocalClientConnection.Camera.getId()), "0 1");
}

/// Walks the hero by the arrow keys along %axis (0 for x, 1 for y) to about
/// %to, then frames until he stands still, listening for a pick-up on the way.
function episodeWalkAxis(%axis, %to)
{
   %steps = mFloor((%to - getWord(Orvin.getPosition(), %axis)) / $SceneView::step + 0.5);
   %key = getWord(%axis == 0 ? "left right" : "down up", %steps > 0);
   for (%i = 0; %i < mAbs(%steps); %i++)
      testPostKey(%key);
   episodeFrames(2);
   episodeWaitFor("episodeStill()", 150);
}

/// Whether the hero stands still; notes a pick-up's sound and sparks meanwhile.
function episodeStill()
{
   if (testAudioEventsPlaying("quorl_ep1/permanent/Global/item_pickup") > 0)
      $episodeHeard = true;
   if (episodeSparksAt($episodeSparkPlace))
      $episodeSparks = true;
   return Orvin.getState() $= "Idle";
}

/// Whether sparks fly at %place on the client: the glint's let go, or a burst's node there.
function episodeSparksAt(%place)
{
   if (ParticleCleanup.getCount() > 0)
      return true;
   %glint = isObject(PickupGlint) ? sceneViewGhostOf(PickupGlint) : 0;
   for (%i = 0; %i < SceneViewConnection.getCount(); %i++)
   {
      %object = SceneViewConnection.getObject(%i);
      if (%object.getClassName() $= "NewParticleEmitterNode" && %object != %glint &&
          episodeFlat(%object.getPosition(), %place) < 0.6)
         return true;
   }
   return false;
}

/// The HUD's icon and count of %item (Potion, GearItem, OldKeyData): lit, and "x<count>".
function episodeHud(%item)
{
   return ("InventoryHud" @ %item).state SPC ("InventoryHud" @ %item @ "Count").text;
}

/// Walks the hero over the ground item %item, x then y; whether he heard
/// and saw it picked up (its sound, its sparks) and its presentation shows.
function episodeWalkOver(%item)
{
   %at = %item.getPosition();
   $episodeHeard = false;
   $episodeSparks = false;
   $episodeSparkPlace = %at;
   episodeWalkAxis(0, getWord(%at, 0));
   episodeWalkAxis(1, getWord(%at, 1));
   // Still listening: the last step may be the one that picks it up.
   episodeWaitFor("episodeStill() && PresentationManager_getState() == 80", 100);
   return $episodeHeard SPC $episodeSparks SPC InGameItemPresentationBar.isVisible() SPC isObject(%item);
}

function episodeCollect()
{
   // The talk left the hero before the villager, below and right of the
   // glint over the potion: the arrow keys walk him across and up over it.
   %potions = episodePotions();
   %back = Orvin.getPosition();
   episodeCheck("the HUD shows the party's potions and no gear or key yet",
                episodeHud(Potion) SPC episodeHud(GearItem) SPC episodeHud(OldKeyData), "1 x" @ %potions @ " 0  0 ");
   %potion = GroundPotion.getPosition();
   episodeCheck("walking over the potion picks it up: a sound, sparks, its presentation",
                episodeWalkOver(GroundPotion) SPC isObject(PickupGlint), "1 1 1 0 0");
   episodeSaveFrame("episode-item");
   episodeClick(InGameItemPresentationOkButton);
   episodeFrames(2);
   episodeCheck("and puts it into the party's inventory, which the HUD counts", InGameItemPresentationBar.isVisible()
                SPC episodePotions() SPC episodeHud(Potion), "0" SPC (%potions + 1) SPC "1 x" @ (%potions + 1));
   // Away and over the place again: it was picked up once.
   episodeWalkAxis(1, getWord(%back, 1));
   episodeWalkAxis(1, getWord(%potion, 1));
   episodeFrames(10);
   episodeCheck("walking over its place again adds nothing", episodePotions() SPC PresentationManager_getState(),
                %potions + 1 SPC 0);
   testPostKey("p");
   episodeFrames(10);
   episodeCheck("P has nothing left to pick up", episodePotions() SPC PresentationManager_getState(), %potions + 1 SPC 0);

   // Down below the villager, right and up over the gear before the goblins.
   episodeWalkAxis(1, $episodeLane);
   %gear = episodeWalkOver(GroundGear);
   episodeCheck("walking over the gear picks it up: a sound, sparks, its presentation names it",
                %gear SPC InGameItemPresentationText.getText(), "1 1 1 0 A gear of the mill wheel");
   episodeClick(InGameItemPresentationOkButton);
   episodeFrames(2);
   episodeCheck("the gear is a key item of the progress table, and the HUD shows it", Progress.Gear SPC episodeHud(GearItem),
                "1 1 x1");
   episodeSaveFrame("episode-gear");
   episodeWalkAxis(1, $episodeLane);
   episodeWalkAxis(0, getWord(%back, 0));
   episodeWalkAxis(1, getWord(%back, 1));

   %keys = Progress.adv_Key + 0;
   episodeOpenChestByClick();
   episodeWaitFor("$StateProps::chestState $= \"Open\"", 100);
   episodeCheck("Open swings the chest's lid open", DemoChest.stateName, "Open");
   episodeFrames(2);
   episodeCheck("and the old key in it is the party's, on the HUD", Progress.adv_Key - %keys SPC episodeHud(OldKeyData),
                "1 1 x1");
   episodeFrames(10);
   episodeSaveFrame("episode-chest");
}

/// A click on the chest in the world, then the pop-up's Open.
function episodeOpenChestByClick()
{
   %lid = episodeScreenPoint(VectorAdd(DemoChest.getPosition(), "0 0 0.3"));
   testPostMouse("move", getWord(%lid, 0), getWord(%lid, 1));
   episodeFrames(2);
   episodeCheck("over the closed chest the cursor offers an action", $Presentation::cursor, "context");
   episodeClickAt(%lid);
   episodeCheck("a click on it opens the pop-up with Open, headed Old chest", TalkPopup.isVisible() SPC
                TalkPopupButton.getText() SPC TalkPopupTitle.text, "1 Open Old chest");
   episodeClick(TalkPopupButton);
   episodeCheck("Open closes the pop-up, and the chest offers nothing more", TalkPopup.isVisible() SPC
                DemoChest.getNumContexts(), "0 0");
}

/// Clicks every attack button of the battle HUD that is alive (its timer
/// full), and the team-up's; how many it clicked.
function episodePickAttacks()
{
   %clicked = 0;
   for (%row = 0; %row < 3; %row++)
   {
      %button = "BattleHudAttack" @ %row;
      if (%button.isActive() && %button.isVisible())
      {
         episodeClick(%button);
         %clicked++;
      }
   }
   if (BattleHudTeamUp.isActive())
   {
      episodeClick(BattleHudTeamUp);
      %clicked++;
   }
   return %clicked;
}

/// Once a companion is hurt and another member's potion button is awake:
/// a click on Potion, then one on the companion in the view. The given
/// potion as "<row of the companion> <its bar's hit points>", or "" when none was.
function episodeGivePotion()
{
   for (%hurt = 0; %hurt < 3; %hurt++)
   {
      %companion = getWord($BattleHud::members, %hurt);
      if (!%companion.isAlive() || %companion.getHitPoints() >= %companion.getMaxHitPoints())
         continue;
      for (%row = 0; %row < 3; %row++)
      {
         %button = "BattleHudPotion" @ %row;
         if (%row == %hurt || !%button.isActive() || !%button.isVisible())
            continue;
         %given = $BattleHud::potions;
         %bar = "BattleHudBar" @ %hurt;
         %shown = %bar.getDisplayedHitPoints();
         episodeClick(%button);
         %at = episodeScreenPoint(VectorAdd(%companion.getPosition(), "0 0 1"));
         testPostMouse("move", getWord(%at, 0), getWord(%at, 1));
         episodeFrames(2);
         episodeClickAt(%at);
         return $BattleHud::potions > %given ? %hurt SPC %shown : "";
      }
   }
   return "";
}

function episodeBattle()
{
   // The encounter's zone lies to the right of the path, near the view: the
   // arrow keys walk the hero in.
   %steps = mCeil((2.6 - getWord(Orvin.getPosition(), 0)) / $SceneView::step);
   for (%i = 0; %i < %steps; %i++)
      testPostKey("right");
   %steps = mCeil((getWord(Orvin.getPosition(), 1) + 3.5) / $SceneView::step);
   for (%i = 0; %i < %steps; %i++)
      testPostKey("down");
   episodeFrames(1);
   episodeWaitFor("PresentationManager_getState() != 0", 200);
   episodeCheck("walking into the encounter's zone starts the combat entry", PresentationManager_getState() >= 27, 1);
   testPostMouse("move", 400, 100);
   episodeWaitFor("PresentationManager_getState() == 0", 150);
   episodeCheck("then the battle begins with the battle HUD", BattleDirector.combatIsActive() SPC $Presentation::hud,
                "1 combat");
   %xp = Orvin.getXP();
   %level = Orvin.getLevel();
   %goblins = Goblin1.getHitPoints() + Goblin2.getHitPoints();
   %picks = 0;
   %shot = false;
   %potions = episodePotions();
   %potion = "";
   %stopped = $Battle::potionsStopped + 0;
   for (%frame = 0; %frame < 1500 && !$Battle::over; %frame++)
   {
      if (%potion $= "")
         %potion = episodeGivePotion();
      %picks += episodePickAttacks();
      episodeFrames(1);
      if (!%shot && %picks > 0 && Goblin1.getHitPoints() + Goblin2.getHitPoints() < %goblins)
      {
         %shot = true;
         episodeSaveFrame("episode-battle");
      }
   }
   episodeCheck("the attacks were the player's clicks on full timers", %picks > 0 && $BattleHud::picks > 0, 1);
   episodeCheck("the party wins", $Battle::over SPC $Battle::winner, "1 PlayerParty");
   episodeCheck("the goblins are down", Goblin1.isAlive() SPC Goblin2.isAlive(), "0 0");
   episodeBattlePotion(%potion, %potions, %stopped);

   episodeWaitFor("CombatVictoryGui.isVisible()", 200);
   episodeCheck("the victory screen shows", CombatVictoryGui.isVisible(), 1);
   episodeWaitFor("PresentationManager_getState() == 59", 300);
   episodeCheck("it awards the battle's experience", Orvin.getXP() - %xp, $Battle::experience);
   episodeCheck("and Orvin rises a level", Orvin.getLevel() - %level SPC CombatVictoryOrvinLevelUpStamp.isVisible(), "1 1");
   episodeSaveFrame("episode-victory");
   episodeClick(CombatVictoryContinueButton);
   episodeWaitFor("PresentationManager_getState() == 0", 30);
   episodeCheck("Continue brings the game's HUD back", CombatVictoryGui.isVisible() SPC $Presentation::hud, "0 main");
}

/// The potion given in the battle (%potion of episodeGivePotion, %potions
/// the party's before it, %stopped the potions stopped before) left the
/// inventory and healed its companion, whose bar rose.
function episodeBattlePotion(%potion, %potions, %stopped)
{
   episodeCheck("Potion and a click on a hurt companion in the view gave a potion", %potion !$= "" &&
                $BattleHud::potions == 1, 1);
   %companion = getWord($BattleHud::members, getWord(%potion, 0));
   episodeWaitFor("$Battle::potionsStopped > " @ %stopped, 150);
   episodeFrames(10);
   %heal = strreplace(getWord($Battle::healed, 1), ">", " ");
   episodeCheck("it left the party's inventory", episodePotions(), %potions - 1);
   episodeCheck("and healed " @ %companion @ " (" @ getWord($Battle::healed, 1) @ ")", getWord($Battle::healed, 0) SPC
                (getWord(%heal, 1) > getWord(%heal, 0)), %companion SPC 1);
   %bar = "BattleHudBar" @ getWord(%potion, 0);
   // A blow after the heal may take the bar below where it stood at the click.
   %rose = %bar.getDisplayedHitPoints() > getWord(%potion, 1) || %companion.getHitPoints() < getWord(%heal, 1);
   episodeCheck("its health bar rose with it", %rose && %bar.getDisplayedHitPoints() == %companion.getHitPoints(), 1);
}

function episodeSaveAndLoad()
{
   %file = loadGameFile(1);
   if (isFile(%file))
      fileDelete(%file);
   %xp = Orvin.getXP();
   %level = Orvin.getLevel();
   %potions = episodePotions();
   testPostKey("f5");
   episodeFrames(1);
   episodeCheck("F5 saves the game", isFile(%file) SPC Progress.isDirty(), "1 0");
   testPostKey("escape");
   episodeFrames(1);
   episodeCheck("Escape leaves for the main menu", episodeShown(), MainMenu.getId());

   // A new game forgets it all ...
   episodeClick(MenuNewGame);
   episodeCheck("a New Game forgets the answer, the key, the gear, the chest and the experience",
                Progress.MiraAnswer SPC Progress.adv_Key + 0 SPC Progress.Gear + 0 SPC Progress.OpenedChest + 0 SPC
                Progress.XP_Orvin + 0, " 0 0 0 0");
   testPostKey("escape");
   episodeFrames(1);
   // ... and Load Game brings it back.
   episodeClick(MenuLoadGame);
   episodeCheck("Load Game lists the save", episodeShown() SPC LoadGameList.getSelectedId(),
                LoadGameScreen.getId() SPC 1);
   episodeSaveFrame("episode-load-game");
   episodeClick(LoadGameLoad);
   episodeCheck("Load goes on at the workshop", episodeShown(), StartScreen.getId());
   episodeCheck("with the game-state keys as saved", Progress.MiraAnswer SPC Progress.adv_Key SPC Progress.Gear SPC
                Progress.OrvinName, "yes 1 1 Tess");
   testPostKey("v");
   episodeFrames(20);
   episodeCheck("the party comes back with its experience", Orvin.getXP() SPC Orvin.getLevel(), %xp SPC %level);
   episodeCheck("and its inventory, on the HUD", episodePotions() SPC episodeHud(Potion) SPC episodeHud(GearItem) SPC
                episodeHud(OldKeyData), %potions SPC "1 x" @ %potions @ " 1 x1 1 x1");
   episodeCheck("what was picked up lies on the ground no more", isObject(GroundPotion) SPC isObject(GroundGear) SPC
                isObject(PickupGlint), "0 0 0");
   %lid = episodeScreenPoint(VectorAdd(DemoChest.getPosition(), "0 0 0.3"));
   testPostMouse("move", getWord(%lid, 0), getWord(%lid, 1));
   episodeFrames(2);
   episodeClickAt(%lid);
   episodeCheck("the loaded open chest offers nothing: no context, no pop-up", DemoChest.getNumContexts() SPC
                TalkPopup.isVisible() SPC ($Presentation::cursor !$= "context"), "0 0 1");
   episodeClick(SceneViewOpenButton);
   episodeFrames(10);
   episodeCheck("the chest stands open and gives no second key", DemoChest.stateName SPC Progress.adv_Key, "Open 1");
   episodeSaveFrame("episode-loaded");
   testPostKey("escape");
   episodeFrames(1);
   episodeCheck("Escape ends at the main menu", episodeShown(), MainMenu.getId());
}

/// The playtest log holds the talks and the battle; the access log lists
/// only compiled scripts of the game, each one read while it was on.
function episodeLogsCheck()
{
   yield("eval", "PlaytestEnd(); $quorl::playtestLog = 0; $quorl::logFileAccess = 0;");
   testRunFrames(0, 0);
   %log = episodeWrittenLog($episodePlaytestLogs, episodeLogs("playtest"));
   %text = episodeReadText(%log);
   // The session's part of the log: a log of the same run may hold earlier ones.
   for (%at = strpos(%text, "<playtest>"); %at >= 0; %at = strpos(%text, "<playtest>", %at + 1))
      %start = %at;
   %text = getSubStr(%text, %start, strlen(%text));
   %dialog = strpos(%text, "<dialog>Mira");
   %villager = strpos(%text, "<dialog>Villager", %dialog);
   %combat = strpos(%text, "<combat>Goblins", %villager);
   %attack = strpos(%text, "<Attack>", %combat);
   %end = strpos(%text, "</combat>", %attack);
   %item = strpos(%text, "<itemused>Potion</itemused>", %combat);
   episodeCheck("the playtest log " @ %log @ " holds both talks, the battle, its attacks and its end in order",
                %log !$= "" && %dialog >= 0 && %villager > %dialog && %combat > %villager && %attack > %combat &&
                %end > %attack, 1);
   episodeCheck("and the potion used in the battle", %item > %combat && %item < %end, 1);
   episodeCheck("and closes", strpos(%text, "</playtest>", %end) > %end, 1);

   // Every compiled script loads at start-up, before the session switched
   // the log on; whatever it lists must be one of the game's compiled scripts.
   %access = episodeWrittenLog($episodeAccessLogs, episodeLogs("access"));
   %text = %access $= "" ? "" : episodeReadText(%access);
   %strange = "";
   %listed = 0;
   for (%line = 0; %line < getRecordCount(%text); %line++)
   {
      %name = getRecord(%text, %line);
      if (%name $= "" || getSubStr(%name, 0, 3) $= "//-")
         continue;
      %listed++;
      if (fileExt(%name) !$= ".dso" || !isFile(%name))
         %strange = trim(%strange SPC %name);
   }
   episodeCheck("the access log lists only compiled scripts the game read (" @ %listed @ ")", %strange, "");
}

function episodeRun()
{
   $episodePlaytestLogs = episodeLogs("playtest");
   $episodeAccessLogs = episodeLogs("access");
   episodeStart();
   episodeNewGame();
   episodeIntro();
   episodeExplore();
   if ($episodeDebugStop) return;
   episodeTalk();
   episodeCollect();
   episodeBattle();
   episodeSaveAndLoad();
   episodeLogsCheck();
   if ($episodeFailed == 0)
      echo("PASS the episode, from the splash to the save and its load");
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
}

episodeRun();
