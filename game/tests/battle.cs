// The battle, played by itself: in the 3D view the level has formed the party (Orvin, the
// player's character, and the companions Vesk and Ulmar, sharing an
// inventory with potions) and an encounter of two goblins with their
// behaviour table (GoblinTactics). A posted click on the Battle button
// begins combat (beginCombat); both sides' choreographers bring the
// fighters to their battle positions (the party walks there, the goblins
// are put there), checked before the first turn ("PASS battle staging");
// then each full attack timer ("onTimerExpiration")
// queues its fighter's attack, and the script queues Orvin and Vesk's twin
// strike as one entry naming both, as the HUD's team-up button does. Each
// attack the director hands out ("AttackDequeued") is played through its
// Attack object: attackTrigger, calculateDamage from the attackers'
// ratings, attemptBlock (the party's block, where the HUD's timed key will
// call it) or the goblins' AI block, applyDamage; then doNextAttack, until
// the goblins are all down. The battle panel's timer bars fill on the way.
// The party attacks by itself here ($Battle::playerPicks off;
// 50-battle-hud.cs picks). Every hit blasts its target: the client's
// connection to the server holds the blasts (Explosion) and their chips
// (Debris); Ulmar's sweep, an area attack, raises a splash (Splash); rain
// falls while the battle lasts. The living members share the experience
// and level up. Prints "PASS attack ..." for a single-target, an area, a
// team-up and a blocked use with their targets' hit points and block
// results, and "PASS battle turns=N" with the party's hit points and
// experience.
// Then Orvin throws one of the party's potions at the more hurt companion
// (throwItem, a combat item on its arc; its client copy flies with it), and
// where it stops ("onCombatItemStop") it heals the companion: prints "PASS
// item heal" with the hit points before and after. By then the blasts,
// chips and splashes are gone.
// The blows land on the attack animation's "hit" trigger: the attacker's
// data block hears "onHitOpponent" and combat.cs applies the damage then;
// the swing and impact (or block) sounds play from the marker objects the
// animation shows. Prints "PASS presentation" with the hits and the sound
// events heard.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$battleFailed = 0;

function battleTestCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $battleFailed++;
   }
}

/// The members of the client's connection to the server of class %class.
function battleTestCount(%class)
{
   %count = 0;
   for (%i = 0; %i < SceneViewConnection.getCount(); %i++)
      if (SceneViewConnection.getObject(%i).getClassName() $= %class)
         %count++;
   return %count;
}

/// The blasts, chips and splashes on the client, "E D S".
function battleTestEffectsLeft()
{
   return battleTestCount("Explosion") SPC battleTestCount("Debris") SPC battleTestCount("Splash");
}

function battleTestMost(%a, %b)
{
   return %a > %b ? %a : %b;
}

/// The party's hit points and experience, "Orvin 100/120 xp 120, ...".
function battleTestPartyText()
{
   %text = "";
   for (%i = 0; %i < PlayerParty.getPartySize(); %i++)
   {
      %member = PlayerParty.getPlayer(%i);
      %text = %text @ (%i ? ", " : "") @ %member.getName() SPC %member.getHitPoints() @ "/" @
              %member.getMaxHitPoints() @ " xp " @ %member.getXP();
   }
   return %text;
}

function battleTestRun()
{
   %playerPicks = $Battle::playerPicks;
   $Battle::playerPicks = false;
   // A fresh progress table: the weapon bonuses earlier battles added would
   // end this one before its area attacks find two goblins.
   if (isObject(Progress))
      Progress.delete();
   new GameState(Progress);
   // New Game names the hero first; the start screen is opened directly.
   showStartScreen();
   testRunFrames(1, 16);
   testClickControl(StartViewButton, 70, 20);
   testRunFrames(30, 32);
   battleTestCheck("the party is formed", PlayerParty.getPartySize() SPC Orvin.isPC() SPC Vesk.isVesk() SPC
                   Ulmar.isUlmar() SPC Vesk.inParty(), "3 1 1 1 1");
   // Two goblins, their tactics, their two battle positions and the choreographer that brings them there.
   battleTestCheck("the encounter has two goblins and their tactics", EncounterGroup.getCount() SPC
                   Goblin1.isAlive() SPC Goblin2.isAlive() SPC GoblinTactics.getClassName(), "6 1 1 AIBehaviourModifier");
   battleTestCheck("the potions are in the party's inventory",
                   OrvinInventory.getItemQuantityByItemDatablockId(Potion.getId()), $Level::potions);
   battleTestCheck("a potion has its item timer", OrvinBank.getItemTimer() >= 0 &&
                   OrvinBank.getTimerType(OrvinBank.getItemTimer()) == 3, 1);
   battleTestCheck("no battle yet", BattleDirector.combatIsActive() SPC BattlePanel.isVisible(), "0 0");
   battleTestCheck("the battle's rain reaches the client, none falling yet",
                   isObject(BattleRain) && sceneViewGhostOf(BattleRain) != 0 && !$Effects::raining, 1);
   %before = testSaveFrame("battle-before");

   // No critical hits in this battle (5 in 100 a blow by default): a doubled
   // blow can end it before the goblins strike or before Ulmar's sweep finds
   // both of them; without, the party needs five blows or more.
   battleTestCriticalHits(0);
   testClickControl(SceneViewBattleButton, 60, 20);
   battleTestCheck("the Battle button begins combat", BattleDirector.combatIsActive() SPC
                   EncounterParty.getPartySize() SPC Goblin1.isEnemy(), "1 2 1");
   battleTestStaging();
   battleTestCheck("rain comes on", $Effects::raining, 1);
   battleTestCheck("the panel lists the five fighters", BattlePanel.isVisible() SPC $BattlePanel::rows, "1 5");
   // The team-up button's entry: one queue entry naming both attackers.
   BattleDirector.addCombatQueueItem(battleHudTimerOf(Orvin, TwinStrike), Orvin.getId() SPC Vesk.getId(),
                                     Goblin1.getId(), OrvinBank.getId(), 0, 0, 0);
   testRunFrames(20, 32);
   %early = battlePanelFill(0);
   testRunFrames(20, 32);
   %later = battlePanelFill(0);
   battleTestCheck("Orvin's attack timer fills", %early > 0 && %later > %early && %later < 1, 1);
   battleTestCheck("its bar grows", getWord($BattlePanel::bar[0].getExtent(), 0) > 0, 1);
   %filling = testSaveFrame("battle-timers");
   battleTestCheck("the view shows the battle panel", %filling !$= %before, 1);

   // Battles of earlier scripts counted their hits too.
   %hitsBefore = $effectsHits;
   %battleHitsBefore = $Battle::hits;
   %splashesBefore = $effectsSplashes;
   %blasts = 0;
   %chips = 0;
   %splashes = 0;
   %heard = "";
   for (%frame = 0; %frame < 900 && !$Battle::over; %frame++)
   {
      testRunFrames(1, 32);
      %heard = battleTestHeard(%heard);
      %blasts = battleTestMost(%blasts, battleTestCount("Explosion"));
      %chips = battleTestMost(%chips, battleTestCount("Debris"));
      %splashes = battleTestMost(%splashes, battleTestCount("Splash"));
      if (%splashes && !%splashFrame)
         %splashFrame = testSaveFrame("battle-splash");
   }
   battleTestCheck("the party wins", $Battle::over SPC $Battle::winner, "1 PlayerParty");
   battleTestCheck("the goblins are down", EncounterParty.areAllPlayersDead() SPC Goblin1.isAlive() SPC
                   Goblin2.isAlive() SPC getSubStr(Goblin1.getState(), 0, 2), "1 0 0 De");
   battleTestCheck("the timers ran out for the attacks", $Battle::expirations >= $Battle::turns && $Battle::turns >= 6, 1);
   battleTestCheck("the battle is over", BattleDirector.combatIsActive() SPC OrvinBank.isActive(), "0 0");
   battleTestCheck("the living members share the experience", Orvin.getXP() SPC Vesk.getXP() SPC Ulmar.getXP(),
                   $Battle::experience SPC $Battle::experience SPC $Battle::experience);
   battleTestCheck("and level up", Orvin.getLevel() SPC Orvin.levelIncreased() SPC Orvin.hitPointsIncreased() SPC
                   Orvin.getMaxHitPoints(), "2 1 1 120");
   battleTestAttacks();
   battleTestPresentation(%heard);
   // The last hit's blast reaches the client with the next packet.
   testRunFrames(4, 32);
   battleTestCheck("the hits blast their targets", $effectsHits - %hitsBefore == $Battle::hits - %battleHitsBefore &&
                   %blasts >= 1, 1);
   battleTestCheck("and throw chips of debris", %chips >= 4, 1);
   battleTestCheck("Ulmar's sweep raises a splash", $effectsSplashes - %splashesBefore >= 1 && %splashes >= 1, 1);
   battleTestCheck("the rain stops with the battle", $Effects::raining, 0);
   testSaveFrame("battle-won");
   if ($battleFailed == 0)
      echo("PASS battle turns=" @ $Battle::turns @ " " @ battleTestPartyText());
   // The last blast lives a second, its chips under two, the splash 1.6 s:
   // they end while the potion flies (else within 90 frames more).
   battleTestPotion();
   for (%frame = 0; %frame < 90 && battleTestEffectsLeft() !$= "0 0 0"; %frame++)
      testRunFrames(1, 32);
   battleTestCheck("the blasts, their debris and the splashes are gone after their lives", battleTestEffectsLeft(),
                   "0 0 0");

   testClickControl(SceneViewBackButton, 60, 20);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
   battleTestCriticalHits("");
   $Battle::playerPicks = %playerPicks;
}

/// Sets every level row's chance of a critical hit to %chance, keeping what
/// they held; "" gives them back what they held.
function battleTestCriticalHits(%chance)
{
   for (%i = 0; isObject(LevelStatObjects) && %i < LevelStatObjects.getCount(); %i++)
   {
      %row = LevelStatObjects.getObject(%i);
      if (%chance $= "")
      {
         if (%row.keptCriticalHitProbability !$= "")
            %row.criticalHitProbability = %row.keptCriticalHitProbability;
         continue;
      }
      %row.keptCriticalHitProbability = %row.criticalHitProbability;
      %row.criticalHitProbability = %chance;
   }
}

/// Whether each of %names stands within 0.3 of %stage's marker at its
/// place in the list and faces the marker's way; "1", or the first that does not.
function battleTestOnSpots(%names, %stage)
{
   for (%i = 0; %i < getWordCount(%names); %i++)
   {
      %character = getWord(%names, %i);
      %spot = %stage @ "Spot" @ %i;
      %at = %character.getPosition();
      %want = %spot.getPosition();
      %gap = VectorDist(getWords(%at, 0, 1) SPC 0, getWords(%want, 0, 1) SPC 0);
      if (%gap >= 0.3 || VectorDot(%character.getForwardVector(), %spot.getForwardVector()) < 0.99)
         return %character SPC %at SPC "for" SPC %want;
   }
   return 1;
}

/// Both sides take their battle positions before the first turn: the party
/// walks there, the goblins are put there; the timers wait until both stand.
function battleTestStaging()
{
   %failedBefore = $battleFailed;
   battleTestCheck("no timer runs while the sides take their places", OrvinBank.isActive() SPC $Battle::turns, "0 0");
   %walked = "";
   for (%frame = 0; %frame < 150 && $Battle::staged < 2; %frame++)
   {
      testRunFrames(1, 32);
      for (%i = 0; %i < 3; %i++)
         if (getWord("Orvin Vesk Ulmar", %i).getState() $= "Move" && strpos(%walked, %i) < 0)
            %walked = %walked @ %i;
   }
   battleTestCheck("the party walked to its battle positions", strlen(%walked), 3);
   battleTestCheck("both sides stand on their battle positions", $Battle::staged SPC (%frame < 150), "2 1");
   battleTestCheck("the party on its markers, facing the goblins", battleTestOnSpots("Orvin Vesk Ulmar", PartyStage), 1);
   battleTestCheck("the goblins on theirs, facing the party", battleTestOnSpots("Goblin1 Goblin2", GoblinStage), 1);
   battleTestCheck("before the first turn, and then the timers run", $Battle::turns SPC OrvinBank.isActive(), "0 1");
   if ($battleFailed == %failedBefore)
      echo("PASS battle staging frames=" @ %frame @ " Orvin " @ Orvin.getPosition() @ ", Goblin1 " @ Goblin1.getPosition());
}

/// The targets of %use ("Name by A B: T1 40>31 T2 ... block N"), or 0 when
/// %hurt asks that every one lost hit points and one did not.
function battleTestTargets(%use, %hurt)
{
   %targets = getSubStr(%use, strpos(%use, ":") + 2, 1000);
   %count = 0;
   for (%i = 0; %i + 1 < getWordCount(%targets) && getWord(%targets, %i) !$= "block"; %i += 2)
   {
      %hp = strreplace(getWord(%targets, %i + 1), ">", " ");
      if (%hurt && getWord(%hp, 1) >= getWord(%hp, 0))
         return 0;
      %count++;
   }
   return %count;
}

/// The uses the battle made of each kind of attack, and the goblins' table at work.
function battleTestAttacks()
{
   %failedBefore = $battleFailed;
   %single = $Battle::use["SingleTargetAttack"];
   %area = $Battle::widestAreaUse;
   %teamUp = $Battle::use["TeamUpSpecialAttack"];
   battleTestCheck("single-target attacks hit one target each", $Battle::uses["SingleTargetAttack"] > 0 &&
                   battleTestTargets(%single, true) == 1, 1);
   battleTestCheck("an area attack took several targets at once", $Battle::widestArea >= 2 &&
                   battleTestTargets(%area, false) == $Battle::widestArea, 1);
   battleTestCheck("the twin strike was one entry of both attackers", ($Battle::uses["TeamUpSpecialAttack"] >= 1) SPC
                   getWords(%teamUp, 0, 3) SPC battleTestTargets(%teamUp, true), "1 TwinStrike by Orvin Vesk: 1");
   battleTestCheck("a goblin's blow was blocked", getWord($Battle::blocked, getWordCount($Battle::blocked) - 1) > 0, 1);
   // The table gives Stomp 60 in 100 of a goblin's picks; the defaults give it about 16.
   %stomps = 0;
   for (%i = 0; %i < 50; %i++)
   {
      Goblin1.pickNextAttack(0);
      %stomps += Goblin1.getNextAttackID() == Stomp.getId();
   }
   battleTestCheck("the goblins pick by their table", %stomps >= 20, 1);
   if ($battleFailed == %failedBefore)
   {
      echo("PASS attack single " @ %single);
      echo("PASS attack area " @ %area);
      echo("PASS attack team-up " @ %teamUp);
      echo("PASS attack blocked " @ $Battle::blocked);
      echo("PASS attack table stomps=" @ %stomps @ "/50");
   }
}

function battleTestPotion()
{
   %failedBefore = $battleFailed;
   %companion = Vesk.getHitPoints() * Ulmar.getMaxHitPoints() <= Ulmar.getHitPoints() * Vesk.getMaxHitPoints() ?
                Vesk : Ulmar;
   // Levelling up may have healed it: a potion has something to heal.
   if (%companion.getHitPoints() > %companion.getMaxHitPoints() - $Battle::potionHeal)
      %companion.setHitPoints(%companion.getMaxHitPoints() - 2 * $Battle::potionHeal);
   %hurt = %companion.getHitPoints();
   %potions = PartyInventory.getItemQuantityByItemDatablockId(Potion.getId());
   $Battle::potionsStopped = 0;
   %potion = battleThrowPotion(Orvin, %companion);
   battleTestCheck("Orvin throws a potion from the party's inventory", isObject(%potion) SPC
                   PartyInventory.getItemQuantityByItemDatablockId(Potion.getId()), "1" SPC (%potions - 1));
   %hand = getWord(Orvin.getSlotTransform(0), 2);
   testRunFrames(4, 32);
   battleTestCheck("it rises on its arc", getWord(%potion.getPosition(), 2) > %hand, 1);
   %ghost = sceneViewGhostOf(%potion);
   battleTestCheck("its client copy flies with it", %ghost != 0 &&
                   VectorDist(%ghost.getPosition(), %potion.getPosition()) < 0.5, 1);
   testSaveFrame("battle-potion");
   for (%frame = 0; %frame < 500 && !$Battle::potionsStopped; %frame++)
      testRunFrames(1, 32);
   battleTestCheck("it stops once and heals the companion", $Battle::potionsStopped SPC %companion.getHitPoints(),
                   "1" SPC (%hurt + $Battle::potionHeal));
   testRunFrames(2, 32);
   battleTestCheck("and goes", isObject(%potion), 0);
   if ($battleFailed == %failedBefore)
      echo("PASS item heal " @ %companion.getName() @ " " @ %hurt @ " " @ %companion.getHitPoints());
}

/// The character sound events playing now added to %heard (each named once).
function battleTestHeard(%heard)
{
   for (%i = 0; %i < 3; %i++)
   {
      %name = getWord("gen_swing gen_impact gen_impact_block", %i);
      if (strpos(" " @ %heard @ " ", " " @ %name @ " ") < 0 &&
          testAudioEventsPlaying("quorl_ep1/permanent/Animation/" @ %name) > 0)
         %heard = trim(%heard SPC %name);
   }
   return %heard;
}

/// Every lone attacker's blow came from its animation's "hit" trigger, and the sounds were heard.
function battleTestPresentation(%heard)
{
   %failedBefore = $battleFailed;
   %single = $Battle::uses["SingleTargetAttack"] + $Battle::uses["AreaAttack"];
   battleTestCheck("the blows land on the attack animation's hit", $Battle::hitTriggers >= %single && %single > 0, 1);
   battleTestCheck("the swing and impact sounds play from the animation",
                   strpos(%heard, "gen_swing") >= 0 && strpos(%heard, "gen_impact") >= 0, 1);
   if ($battleFailed == %failedBefore)
      echo("PASS presentation hits=" @ $Battle::hitTriggers @ " heard=" @ %heard);
}

battleTestRun();
