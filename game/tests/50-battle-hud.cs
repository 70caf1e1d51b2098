// The battle HUD played through posted input: in the 3D view a posted
// click on Battle slides the battle menu in, with a health bar per party
// member showing its hit points, an initiative button filling per member
// and its attack button, inactive until the button is full. The script
// waits for Orvin's button to fill ("onStateChange" once), clicks his
// attack, sees it land (a splat beside the enemy leader's ring), checks
// every bar against getHitPoints once the goblins have struck back, waits
// for the team-up button to come alive and clicks it, and Orvin and Vesk
// strike together. Then the potion: its buttons show only while the party
// holds one; once Orvin's item timer is full a click on his Potion asks
// for a companion, and a posted click on Vesk in the view queues it; Orvin
// throws it, one potion leaves the party's inventory, and it heals Vesk
// where it lands, his bar gliding up with him. The frame battle-hud is kept. Run by quorl_ep1
// -testScripts (see the README); the main menu is shown again at the end.
$battleHudFailed = 0;

function battleHudCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $battleHudFailed++;
   }
}

/// A posted click at the middle of a control, and a frame to see it.
function battleHudClickOn(%control)
{
   %at = %control.getGlobalPosition();
   %size = %control.getExtent();
   %x = getWord(%at, 0) + mFloor(getWord(%size, 0) / 2);
   %y = getWord(%at, 1) + mFloor(getWord(%size, 1) / 2);
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// Frames of 32 ms until %condition (script text) holds, at most %limit; whether it held.
function battleHudWaitFor(%condition, %limit)
{
   for (%frame = 0; %frame < %limit; %frame++)
   {
      if (eval("return " @ %condition @ ";"))
         return true;
      testRunFrames(1, 32);
   }
   return eval("return " @ %condition @ ";");
}

/// Every row's bar shows its member's hit points: "1 1 1" when all do.
function battleHudBarsAgree()
{
   %text = "";
   for (%row = 0; %row < 3; %row++)
   {
      %bar = "BattleHudBar" @ %row;
      %member = getWord($BattleHud::members, %row);
      %text = %text @ (%row ? " " : "") @ (%bar.getDisplayedHitPoints() == %member.getHitPoints());
   }
   return %text;
}

/// A posted click on %character in the game view (at its middle), the pointer left there two frames first.
function battleHudClickInView(%character)
{
   %middle = VectorAdd(%character.getPosition(), "0 0 1");
   %at = PlayGui.project(getWord(%middle, 0), getWord(%middle, 1), getWord(%middle, 2));
   %x = mFloor(getWord(%at, 0));
   %y = mFloor(getWord(%at, 1));
   testPostMouse("move", %x, %y);
   testRunFrames(2, 16);
   $battleHudSelected = PlayGui.getSelectedPlayer();
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

function battleHudPartyPotions()
{
   return PartyInventory.getItemQuantityByItemDatablockId(Potion.getId());
}

/// The potion buttons and their tracks shown, "1 1 1 1 1 1" when all are.
function battleHudPotionsShown()
{
   %text = "";
   for (%row = 0; %row < 3; %row++)
   {
      %button = "BattleHudPotion" @ %row;
      %track = "BattleHudItemTrack" @ %row;
      %text = trim(%text SPC %button.isVisible() SPC %track.isVisible());
   }
   return %text;
}

/// Orvin's potion for Vesk, picked on the HUD and in the view.
function battleHudTestPotion()
{
   %failedBefore = $battleHudFailed;
   %potions = battleHudPartyPotions();
   battleHudCheck("the party's potions show their buttons", (%potions > 0) SPC battleHudPotionsShown(), "1 1 1 1 1 1 1");
   PartyInventory.addObject(Potion, true, -%potions);
   battleHudCheck("with none left they hide", battleHudPotionsShown(), "0 0 0 0 0 0");
   PartyInventory.addObject(Potion, true, %potions);
   battleHudCheck("and show again with them", battleHudPotionsShown(), "1 1 1 1 1 1");
   // A companion with something to heal.
   Vesk.setHitPoints(Vesk.getMaxHitPoints() - 2 * $Battle::potionHeal);
   battleHudCheck("Orvin's potion waits for his item timer", battleHudWaitFor("BattleHudPotion0.isActive()", 300), 1);
   battleHudClickOn(BattleHudPotion0);
   battleHudCheck("a click on Potion asks for a companion", BattleHudHint.isVisible() SPC $BattleHud::potionRow, "1 0");
   battleHudClickInView(Orvin);
   battleHudCheck("Orvin is no companion of his own", $BattleHud::potions SPC BattleHudHint.isVisible(), "0 1");
   $Battle::potionsStopped = 0;
   $Battle::healed = "";
   battleHudClickInView(Vesk);
   battleHudCheck("the view sees Vesk under the pointer", $battleHudSelected, Vesk.getId());
   battleHudCheck("a click on him gives him Orvin's potion", $BattleHud::potions SPC BattleHudHint.isVisible(), "1 0");
   testRunFrames(1, 32);
   battleHudCheck("and Orvin's potion waits again", BattleHudPotion0.isActive(), 0);
   battleHudCheck("Orvin throws it from the party's inventory",
                  battleHudWaitFor("battleHudPartyPotions() < " @ %potions, 200) SPC battleHudPartyPotions(),
                  "1" SPC (%potions - 1));
   battleHudCheck("it heals Vesk where it lands", battleHudWaitFor("$Battle::potionsStopped > 0", 300) SPC
                  getWord($Battle::healed, 0) SPC (getWord(strreplace(getWord($Battle::healed, 1), ">", " "), 1) >
                  getWord(strreplace(getWord($Battle::healed, 1), ">", " "), 0)), "1 Vesk 1");
   %hurt = getWord(strreplace(getWord($Battle::healed, 1), ">", " "), 0);
   testRunFrames(20, 32);
   battleHudCheck("his bar glides up with him", BattleHudBar1.getDisplayedHitPoints() == Vesk.getHitPoints() &&
                  BattleHudBar1.getDisplayedHitPoints() > %hurt, 1);
   if ($battleHudFailed == %failedBefore)
      echo("PASS battle HUD potion: Vesk " @ getWord($Battle::healed, 1) @ ", " @ battleHudPartyPotions() @ " left");
}

function battleHudGoblinHitPoints()
{
   return Goblin1.getHitPoints() + Goblin2.getHitPoints();
}

function battleHudTestRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   battleHudClickOn(StartViewButton);
   testRunFrames(30, 32);
   battleHudCheck("no battle menu before the battle", BattleHudMenu.isVisible() SPC BattleBossFrame.isVisible(), "0 0");

   battleHudClickOn(SceneViewBattleButton);
   battleHudCheck("the Battle button begins combat and the menu slides in", BattleDirector.combatIsActive() SPC
                  BattleHudMenu.isSlidIn() SPC BattleHudMenu.isVisible(), "1 1 1");
   testRunFrames(25, 32);
   battleHudCheck("the menu has slid in to its place", BattleHudMenu.getPosition(), "470 20");
   battleHudCheck("the rows name the party", BattleHudName0.getValue() SPC BattleHudName1.getValue() SPC
                  BattleHudName2.getValue(), "Orvin Vesk Ulmar");
   battleHudCheck("each health bar shows its member's hit points", battleHudBarsAgree(), "1 1 1");
   battleHudCheck("the attack buttons wait for their initiative", BattleHudAttack0.isActive() SPC
                  BattleHudAttack1.isActive() SPC BattleHudAttack2.isActive(), "0 0 0");
   battleHudCheck("the leader's ring is full", BattleBossName.getValue() SPC BattleBossHealth.desiredHealth, "Goblin1 1");
   battleHudCheck("the team-up waits while both its timers run", BattleHudTeamUp.isActive(), 0);

   battleHudCheck("Orvin's initiative button fills", battleHudWaitFor("BattleHudAttack0.isActive()", 200), 1);
   battleHudCheck("it said so once", $BattleHud::ready[0], 1);
   %goblins = battleHudGoblinHitPoints();
   battleHudClickOn(BattleHudAttack0);
   battleHudCheck("a click on Slash picks Orvin's attack", $BattleHud::picks, 1);
   testRunFrames(1, 32);
   battleHudCheck("and his button drains: the attack waits again", BattleHudAttack0.isActive(), 0);
   battleHudCheck("the attack lands", battleHudWaitFor("battleHudGoblinHitPoints() < " @ %goblins, 150), 1);
   battleHudCheck("its damage splats beside the ring", BattleFoeSplat.isVisible() SPC
                  getSubStr(BattleFoeSplatText.getValue(), 0, 6), "1 Goblin");
   battleHudCheck("the ring follows the leader", mAbs(BattleBossHealth.desiredHealth -
                  Goblin1.getHitPoints() / Goblin1.getMaxHitPoints()) < 0.001, 1);

   // The goblins strike back; the bars glide down to the hit points.
   battleHudCheck("a goblin strikes", battleHudWaitFor("Orvin.getHitPoints() + Vesk.getHitPoints() + " @
                  "Ulmar.getHitPoints() < 300", 200), 1);
   testRunFrames(40, 32);
   battleHudCheck("every bar agrees with getHitPoints after the hit", battleHudBarsAgree(), "1 1 1");
   testSaveFrame("battle-hud");

   battleHudCheck("the team-up comes alive", battleHudWaitFor("BattleHudTeamUp.isActive()", 520), 1);
   $Battle::lastAttackers = "";
   battleHudClickOn(BattleHudTeamUp);
   battleHudCheck("a click on Twin Strike picks the team-up", $BattleHud::teamUps, 1);
   testRunFrames(1, 32);
   battleHudCheck("and the team-up waits again", BattleHudTeamUp.isActive(), 0);
   battleHudCheck("Orvin and Vesk strike together",
                  battleHudWaitFor("$Battle::lastAttackers $= (Orvin.getId() SPC Vesk.getId())", 150), 1);
   battleHudTestPotion();
   if ($battleHudFailed == 0)
      echo("PASS battle HUD: " @ $Battle::turns @ " strikes, Goblin1 at " @ Goblin1.getHitPoints());

   battleHudClickOn(SceneViewBackButton);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

battleHudTestRun();
