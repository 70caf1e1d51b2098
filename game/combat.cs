// The demo's battles, on the server end of the local game: the level rows
// of the two character types, their attacks (and Orvin and Vesk's team-up
// attack) and the potion, the combat director, each fighter's inventory and
// initiative timer bank. A battle begins with both sides' choreographers
// (level.cs) bringing their fighters to their battle positions; once both
// stand ("onAttackPhaseStarted") the timers run. In battle the goblins attack when their attack
// timer runs out ("onTimerExpiration" queues the attack their behaviour
// table picked: GoblinTactics, an AIBehaviourModifier in the encounter's
// group, makes them stomp more often than the defaults would); the party's
// attacks are the player's picks on the battle HUD (battleHud.cs), or, with
// $Battle::playerPicks off, the party attacks by itself too. The director
// hands the queued attacks out one at a time ("AttackDequeued"); each is
// played through its Attack object (battleUseAttack): aimed at the target,
// triggered (the attack gathers its targets: Slash and Claw the one aimed
// at, Ulmar's Sweep and the goblins' Stomp everyone near it), its damage
// computed from the attackers' statistics, blocked (the party blocks the
// goblins' blows where the HUD's timed key will, the goblins by chance) and
// applied; then the next one goes ("doNextAttack"). The battle ends when one
// side has no one standing, and the winning party's living members share
// the experience.
// The 3D view (sceneView.cs) shows each fighter's hit points and its attack
// timer filling. A goblin's strike is ranged: it fires a bolt at its foe. A
// fighter holding a weapon swings it as it strikes.
// A party member whose item timer is full may give a companion one of the
// party's potions: the player picks it on the battle HUD (the potion, then
// the companion), or, with $Battle::playerPicks off, a member whose item
// timer runs out picks the companion most hurt below half its hit points.
// The use is queued like an attack (battleQueueItem); when the director
// hands it out the member throws the potion (battleThrowPotion): it flies
// on its arc and heals the companion where it stops ("onCombatItemStop");
// should it miss the ground it falls out of the world, which stops it too.

$Battle::experience = 120;
/// A swing whose "hit" never comes lands after this long.
$Battle::blowFallbackMs = 1500;
/// The party's attacks wait for the player's picks on the battle HUD.
$Battle::playerPicks = true;

// Every character starts with the default table (Player's "DefaultAIBehaviour").
datablock AIBehaviourModifierData(DefaultAIBehaviour)
{
   shadowEnable = false;
};

// The goblins' table: with their two attacks (Claw, Stomp) they stomp three
// times in five; the other rows keep the defaults.
datablock AIBehaviourModifierData(GoblinBehaviour)
{
   shadowEnable = false;
   activeOnStartup = true;
   AttackProbabilities[1] = "40 60 0 0 0 0";
};

datablock CombatItemData(Potion)
{
   shapeFile = "quorl/data/shapes/potion.dts";
   iconBitmap = "gui/hud/potion";
   // It stops where it comes down, exactly at its target.
   sticky = true;
   closeDistance = 1.5;
};

/// The hit points one potion gives back.
$Battle::potionHeal = 30;

datablock PlayerData(GoblinData : VeskData)
{
   characterType = "Goblin";
   followAngle = 0;
};

/// The menu button of an inventory entry: the object's own id (the battle HUD finds its buttons by row).
function findGUIDatablock(%id)
{
   return %id;
}

/// The rows, the attacks, the sets the combat rules look in and the
/// director, in %group. Characters made afterwards take their level from the rows.
function battleMakeRules(%group)
{
   %group.add(new SimSet(LevelStatObjects));
   %group.add(new SimSet(InitiativeTimerGroup));
   // The party's: a blow at one foe, Ulmar's sweep all around his target
   // (effects.cs raises a splash there), Orvin and Vesk's twin strike.
   %group.add(new SingleTargetAttack(Slash) { initiativePoints = 4; weaponRatingMin = 6; weaponRatingMax = 10; });
   %group.add(new AreaAttack(Sweep) { initiativePoints = 4; radius = 4; weaponRatingMin = 14; weaponRatingMax = 18; });
   %group.add(new TeamUpSpecialAttack(TwinStrike) { weaponRatingMin = 8; weaponRatingMax = 12; });
   // The goblins': a claw the party blocks, a stomp it blocks in part.
   %group.add(new SingleTargetAttack(Claw) { weaponRatingMin = 3; weaponRatingMax = 6; });
   %group.add(new AreaAttack(Stomp) { radius = 3; weaponRatingMin = 4; weaponRatingMax = 7; });
   Claw.setBlockStateBlockable();
   Stomp.setBlockStatePartiallyBlockable();
   for (%level = 1; %level <= 3; %level++)
   {
      battleAddRow(%group, new LevelStats()
      {
         name = "Hero"; level = %level; XP = getWord("0 100 300", %level - 1);
         hitPoints = getWord("100 120 150", %level - 1); combat = 4 + 2 * %level; toughness = 1 + %level;
         speed = 2; attack1 = "Slash"; attack1InitiativePoints = 4; attack2 = "Sweep"; attack2InitiativePoints = 4;
         itemInitiativePoints = 6;
      });
      battleAddRow(%group, new LevelStats()
      {
         name = "Goblin"; level = %level; XP = getWord("0 50 150", %level - 1);
         hitPoints = getWord("40 50 60", %level - 1); combat = 2 + %level; toughness = %level;
         speed = 1; attack1 = "Claw"; attack1InitiativePoints = 3; attack2 = "Stomp"; attack2InitiativePoints = 4;
      });
   }
   %group.add(new CombatDirector(BattleDirector));
}

function battleAddRow(%group, %row)
{
   %group.add(%row);
   LevelStatObjects.add(%row);
}

/// %fighter's inventory (holding the attacks %attacks, linked to %parent
/// when given) and its timer bank "<name>Bank", in %group.
function battleEquip(%group, %fighter, %attacks, %parent)
{
   %inventory = new Inventory(%fighter.getName() @ "Inventory");
   %group.add(%inventory);
   if (isObject(%parent))
      %inventory.linkToParentInventory(%parent);
   for (%i = 0; %i < getWordCount(%attacks); %i++)
      %inventory.addObject(getWord(%attacks, %i), false);
   // The fighter's own attack, the first it holds (a goblin's table picks among its attacks).
   $Battle::attackOf[%fighter.getName()] = getWord(%attacks, 0);
   %bank = new InitiativeTimerBank(%fighter.getName() @ "Bank");
   %group.add(%bank);
   InitiativeTimerGroup.add(%bank);
   %bank.attachToInventory(%inventory, %fighter);
}

// ---- the battle ------------------------------------------------------------------------------------

/// Starts the battle of the player's party against the encounter; false when one runs or cannot start.
function battleStart()
{
   if (!isObject(BattleDirector) || BattleDirector.combatIsActive() || !isObject(EncounterGroup))
      return false;
   $Battle::turns = 0;
   $Battle::hits = 0;
   $Battle::expirations = 0;
   $Battle::widestArea = 0;
   $Battle::widestAreaUse = "";
   $Battle::blocked = "";
   for (%i = 0; %i < 3; %i++)
   {
      %kind = getWord("SingleTargetAttack AreaAttack TeamUpSpecialAttack", %i);
      $Battle::use[%kind] = "";
      $Battle::uses[%kind] = 0;
   }
   $Battle::over = false;
   $Battle::winner = "";
   $Battle::blow = "";
   $Battle::after = "";
   $Battle::hitTriggers = 0;
   if (!BattleDirector.beginCombat(EncounterGroup))
      return false;
   // Both sides go to their battle positions first; the fight starts once both stand.
   $Battle::staged = 0;
   for (%i = 0; %i < 2; %i++)
   {
      %stage = getWord("PartyStage GoblinStage", %i);
      %stage.restart();
      if (!%stage.enable())
         $Battle::staged++;
   }
   return true;
}

/// A side stands on its battle positions; with both the timers start.
function CombatChoreographer::onAttackPhaseStarted(%this)
{
   if (!BattleDirector.combatIsActive() || $Battle::staged >= 2)
      return;
   $Battle::staged++;
   echo("Demo: " @ %this.getName() @ " stands on its battle positions");
   if ($Battle::staged == 2)
      battleFight();
}

/// The timers run; the first attack may leave the queue as soon as one is queued.
function battleFight()
{
   BattleDirector.maxInitiative();
   BattleDirector.restartInitiative();
   BattleDirector.doNextAttack();
}

function CombatDirector::onCombatStart(%this)
{
   if (isFunction("effectsBattleBegins"))
      effectsBattleBegins();
   echo("Demo: the battle begins, " @ PlayerParty.getPartySize() @ " against " @ EncounterParty.getPartySize());
   PlaytestCombatBegin("Goblins");
}

function CombatDirector::onCombatEnd(%this)
{
   if (isFunction("effectsBattleEnds"))
      effectsBattleEnds();
   echo("Demo: the battle is over after " @ $Battle::turns @ " turns; " @ $Battle::winner @ " won");
   if ($Battle::winner $= "EncounterParty")
      PlaytestCombatFailed();
   else
      PlaytestCombatEnd();
}

// A full attack timer queues its fighter's attack on a living foe (but the
// party's, while the player picks them): a goblin's the one its table
// picked, a member's its own, and Orvin's full team-up timer the twin
// strike with Vesk. A member's full item timer (again, unless the player picks)
// queues a potion for a companion below half its hit points.
function InitiativeTimerBank::onTimerExpiration(%bank, %objectId, %menuId, %timerId)
{
   $Battle::expirations++;
   %fighter = %bank.getPlayer();
   if ($Battle::over || !isObject(%fighter) || !%fighter.isAlive())
      return;
   %type = %bank.getTimerType(%timerId);
   if (%fighter.isEnemy())
   {
      if (%type != 3)
         battleQueueAttack(%fighter, %bank, %timerId, %fighter.getId(), %objectId.getName());
      return;
   }
   if ($Battle::playerPicks)
      return;
   if (%type == 3)
      battleHelpCompanion(%fighter, %bank);
   else if (%type == 1 || %type == 2)
      battleQueueAttack(%fighter, %bank, %timerId, %fighter.getId());
   else if (%type == 4 && %fighter.getName() $= "Orvin" && Vesk.isAlive())
      battleQueueAttack(%fighter, %bank, %timerId, %fighter.getId() SPC Vesk.getId());
}

/// Queues the attack of timer %timerId of %bank by %attackers (ids) on a
/// living foe of %fighter, naming %attackName when given; false when there is no foe.
function battleQueueAttack(%fighter, %bank, %timerId, %attackers, %attackName)
{
   %target = %fighter.getAITargetSelection(BattleDirector.getOpposingParty(%fighter));
   if (!%target)
      return false;
   if (%attackName !$= "")
      BattleDirector.addAICombatQueueItem(0, %attackers, %target, %bank.getId(), 0, 0, %attackName);
   else
      BattleDirector.addCombatQueueItem(%timerId, %attackers, %target, %bank.getId(), 0, 0, 0);
   return true;
}

/// The attack an entry stands for: the twin strike for two attackers, the named one, or the fighter's own.
function battleAttackOf(%attackers, %attackName)
{
   if (getWordCount(%attackers) > 1)
      return TwinStrike;
   if (%attackName !$= "" && isObject(%attackName))
      return %attackName;
   %own = $Battle::attackOf[getWord(%attackers, 0).getName()];
   return isObject(%own) ? %own : Slash;
}

/// Queues %thrower's use of a potion (timer bank %bank) on %companion;
/// false when the party has none left or %companion is no living companion.
function battleQueueItem(%thrower, %bank, %companion)
{
   if (PartyInventory.getItemQuantityByItemDatablockId(Potion.getId()) < 1 || !isObject(%companion) ||
       !%companion.isAlive() || %companion.getId() == %thrower.getId() || !PlayerParty.isInParty(%companion))
      return false;
   // A priority entry: a hurt companion does not wait for the attacks queued before it.
   BattleDirector.addCombatQueueItem(%bank.getItemTimer(), %thrower.getId(), %companion.getId(), %bank.getId(), 0, 0, 1);
   return true;
}

// The action the director hands out: an item entry (its timer is the
// thrower's item timer) throws the potion at its companion; an attack is
// played through its Attack object. Then the attacker's next attack is
// picked (a goblin's) or its timers pushed back, and the next one let go.
function AttackDequeued(%timerId, %attackers, %target, %bank, %scriptFlag, %lastInQueue, %attackName)
{
   %attacker = getWord(%attackers, 0);
   $Battle::lastAttackers = %attackers;
   if (!$Battle::over && isObject(%attacker) && %attacker.isAlive() && %attackName $= "" &&
       %bank.getTimerType(%timerId) == 3)
   {
      if (isObject(%target) && %target.isAlive() && battleThrowPotion(%attacker, %target))
         $Battle::after = %attacker SPC %bank SPC %timerId;
      battleAfterAction();
      return;
   }
   if (!$Battle::over && isObject(%attacker) && %attacker.isAlive())
   {
      if (!isObject(%target) || !%target.isAlive())
         %target = %attacker.getAITargetSelection(BattleDirector.getOpposingParty(%attacker));
      // The playtest log: a team-up is a special attack.
      %logName = %attackName !$= "" ? %attackName : %attacker.getName();
      if (getWordCount(%attackers) > 1)
         PlaytestSpecialAttack(%logName);
      else
         PlaytestAttack(%logName);
      $Battle::after = %attacker SPC %bank SPC %timerId;
      // A lone attacker swings first: the blow lands on its "hit" trigger.
      if (%target && battleUseAttack(battleAttackOf(%attackers, %attackName), %attackers, %target))
         return;
      battleAfterAttack();
      return;
   }
   battleCheckEnd();
   if (!$Battle::over)
      BattleDirector.doNextAttack();
}

/// After an attack's use (or at once without one): its end in the playtest log, then battleAfterAction.
function battleAfterAttack()
{
   PlaytestAttackEnd();
   battleAfterAction();
}

/// After an action: the attacker's next pick or its timers pushed back by
/// the action's time, the end check, the next action let go.
function battleAfterAction()
{
   %attacker = getWord($Battle::after, 0);
   %bank = getWord($Battle::after, 1);
   %timerId = getWord($Battle::after, 2);
   $Battle::after = "";
   if (isObject(%attacker))
   {
      if (%attacker.isEnemy())
         %attacker.pickNextAttack(%bank);
      else
         %bank.resetInitiative(%timerId);
   }
   battleCheckEnd();
   if (!$Battle::over)
      BattleDirector.doNextAttack();
}

/// One use of %attack by %attackers (ids; every living one swings and adds
/// its combat rating) aimed at %target: aimed, its targets gathered, its
/// damage computed and blocked. A lone attacker plays its attack and the
/// blow lands when the animation's "hit" trigger calls "onHitOpponent"
/// (true is returned: battleLandBlow and battleAfterAttack follow then);
/// a team-up lands at once (false). The use is recorded by battleLandBlow. Records the last unblocked use of
/// each class as $Battle::use[<class>] ("Sweep by Ulmar: Goblin1 40>31
/// Goblin2 40>33 block -1"), the last blocked one as $Battle::blocked, the
/// uses of each class as $Battle::uses[<class>] and the use of an area
/// attack with the most targets as $Battle::widestAreaUse (their count
/// $Battle::widestArea).
function battleUseAttack(%attack, %attackers, %target)
{
   $Battle::turns++;
   %attacker = getWord(%attackers, 0);
   // A goblin's attack is ranged: a bolt flies at its foe (projectiles.cs).
   if (isObject(%attacker) && %attacker.isEnemy() && isFunction("projectilesFire"))
      projectilesFire(VectorAdd(%attacker.getPosition(), "0 0 1"), VectorAdd(%target.getPosition(), "0 0 1"), %attacker);
   %rating = 0;
   %magic = 0;
   %names = "";
   for (%i = 0; %i < getWordCount(%attackers); %i++)
   {
      %striker = getWord(%attackers, %i);
      if (!isObject(%striker) || !%striker.isAlive())
         continue;
      %rating += %striker.getCombatRating();
      %magic += %striker.getMagicRating();
      %names = trim(%names SPC %striker.getName());
      // A held weapon swings (the image's fire state, which its clients follow).
      if (%striker.getMountedImage(0))
      {
         %striker.setImageTrigger(0, true);
         %striker.setImageTrigger(0, false);
      }
   }
   %struck = BattleDirector.getOpposingParty(%attacker);
   %attack.setTargetPosition(%target);
   %attack.attackTrigger(%attacker, %struck, false, 0);
   %count = %attack.getNumTargets();
   for (%i = 0; %i < %count; %i++)
      %before[%i] = %attack.getTargetedPlayer(%i).getHitPoints();
   %attack.calculateDamage(%rating, 0, %magic, 0, %struck == PlayerParty.getId());
   if (%struck == PlayerParty.getId())
      %block = %attack.attemptBlock(); // the HUD's timed key will make this call
   else
   {
      for (%i = 0; %i < %count; %i++)
         %attack.checkForAIBlock(%attack.getTargetedPlayer(%i));
      %block = -1;
   }
   $Battle::blow = %attack SPC %attacker SPC %block SPC %count;
   $Battle::blowNames = %names;
   for (%i = 0; %i < %count; %i++)
      $Battle::blowBefore[%i] = %before[%i];
   if (getWordCount(%attackers) == 1 && isObject(%attacker) && %attacker.isAlive())
   {
      %attacker.setOpponent(%target);
      // From the start, also when its last swing still plays.
      %attacker.setIdleState();
      %attacker.setAttackState();
      // The ring under the chosen target: red for a foe of the party, green for a member.
      $Battle::blowTarget = %target;
      %target.markAsSelected(true, %target.inParty());
      // Should the animation never reach its hit, the blow still lands.
      $Battle::blowFallback = schedule($Battle::blowFallbackMs, 0, battleBlowLands, %attacker);
      return true;
   }
   battleLandBlow();
   return false;
}

/// The pending blow lands when its attacker's animation hits.
function battleBlowLands(%attacker)
{
   if (getWord($Battle::blow, 1) !$= %attacker.getId() && getWord($Battle::blow, 1) !$= %attacker)
      return;
   cancel($Battle::blowFallback);
   battleLandBlow();
   battleAfterAttack();
}

function battleHitOpponent(%attacker, %last)
{
   $Battle::hitTriggers++;
   battleBlowLands(%attacker);
}

function OrvinData::onHitOpponent(%data, %obj, %last, %unused) { battleHitOpponent(%obj, %last); }
function VeskData::onHitOpponent(%data, %obj, %last, %unused) { battleHitOpponent(%obj, %last); }
function UlmarData::onHitOpponent(%data, %obj, %last, %unused) { battleHitOpponent(%obj, %last); }
function GoblinData::onHitOpponent(%data, %obj, %last, %unused) { battleHitOpponent(%obj, %last); }

/// The pending blow's damage applied, its targets shown hit, the use recorded.
function battleLandBlow()
{
   if ($Battle::blow $= "")
      return;
   %attack = getWord($Battle::blow, 0);
   %attacker = getWord($Battle::blow, 1);
   %block = getWord($Battle::blow, 2);
   %count = getWord($Battle::blow, 3);
   %names = $Battle::blowNames;
   $Battle::blow = "";
   if (isObject($Battle::blowTarget))
      $Battle::blowTarget.markAsSelected(false, true);
   $Battle::blowTarget = "";
   for (%i = 0; %i < %count; %i++)
      %before[%i] = $Battle::blowBefore[%i];
   %attack.applyDamage();
   %text = %attack.getName() @ " by " @ %names @ ":";
   for (%i = 0; %i < %count; %i++)
   {
      %hit = %attack.getTargetedPlayer(%i);
      if (!isObject(%hit))
         continue;
      %text = %text SPC %hit.getName() SPC %before[%i] @ ">" @ %hit.getHitPoints();
      if (%hit.isAlive())
         %hit.setHitState();
      $Battle::hits++;
      if (isFunction("effectsBattleHit"))
         effectsBattleHit(%attacker, %hit, %attack);
      // The battle HUD shows the hit (the client's GUI sees the server's objects on the local game).
      if (isFunction("battleHudShowHit"))
         battleHudShowHit(%hit, %before[%i] - %hit.getHitPoints());
   }
   %text = %text @ " block " @ %block;
   %kind = %attack.getClassName();
   $Battle::uses[%kind]++;
   if (%kind $= "AreaAttack" && %count > $Battle::widestArea)
   {
      $Battle::widestArea = %count;
      $Battle::widestAreaUse = %text;
   }
   if (%block > 0)
      $Battle::blocked = %text;
   else
      $Battle::use[%kind] = %text;
   echo("Demo: " @ %text);
}

/// A fighter brought down falls, and its queued attacks go.
function battleFallen(%fighter)
{
   %fighter.setDeathState();
   BattleDirector.removePlayerAttacks(%fighter);
}

function GoblinData::onKilled(%data, %obj) { battleFallen(%obj); }
function OrvinData::onKilled(%data, %obj) { battleFallen(%obj); }
function VeskData::onKilled(%data, %obj) { battleFallen(%obj); }
function UlmarData::onKilled(%data, %obj) { battleFallen(%obj); }

function battleCheckEnd()
{
   if ($Battle::over)
      return;
   if (EncounterParty.areAllPlayersDead())
      battleEnd(PlayerParty);
   else if (PlayerParty.areAllPlayersDead())
      battleEnd(EncounterParty);
}

/// The winners' living members share the experience and cheer.
function battleEnd(%winners)
{
   $Battle::over = true;
   $Battle::winner = %winners.getName();
   BattleDirector.stopInitiative();
   // After the combat entry the victory screen credits the experience (presentation.cs).
   if (!(isFunction("presentationVictory") && presentationVictory(%winners)))
      $Battle::levelledUp = %winners.addXPToLivingPlayers($Battle::experience);
   for (%i = 0; %i < %winners.getPartySize(); %i++)
   {
      %member = %winners.getPlayer(%i);
      if (isObject(%member) && %member.isAlive())
         %member.setVictoryState();
   }
   BattleDirector.endCombat();
}

/// The fighter's item timer ran out: a potion is queued for the most hurt
/// companion below half its hit points.
function battleHelpCompanion(%fighter, %bank)
{
   if (!PlayerParty.isInParty(%fighter))
      return;
   %neediest = 0;
   for (%i = 0; %i < PlayerParty.getPartySize(); %i++)
   {
      %member = PlayerParty.getPlayer(%i);
      if (%member == %fighter.getId() || !isObject(%member) || !%member.isAlive() ||
          %member.getHitPoints() * 2 >= %member.getMaxHitPoints())
         continue;
      if (!%neediest || %member.getHitPoints() < %neediest.getHitPoints())
         %neediest = %member;
   }
   if (%neediest)
      battleQueueItem(%fighter, %bank, %neediest);
}

/// Throws one of the party's potions from the thrower's hand at a
/// companion, who is healed where it stops; the potion, or 0 when none is left.
function battleThrowPotion(%thrower, %companion)
{
   if (PartyInventory.getItemQuantityByItemDatablockId(Potion.getId()) < 1)
      return 0;
   PartyInventory.decrementObjectCount(Potion);
   %potion = new CombatItem() { dataBlock = Potion; };
   SceneViewGroup.add(%potion);
   %potion.healTarget = %companion;
   %hand = %thrower.getSlotTransform(0);
   %thrower.throwItem(%potion, getWords(%hand, 0, 2), %companion.getPosition());
   echo("Demo: " @ %thrower.getName() @ " throws a potion to " @ %companion.getName());
   PlaytestCombatItemUsed("Potion");
   return %potion;
}

function Potion::onCombatItemStop(%data, %potion)
{
   %companion = %potion.healTarget;
   if (isObject(%companion) && %companion.isAlive())
   {
      %before = %companion.getHitPoints();
      %companion.healHP($Battle::potionHeal);
      // "Vesk 62>92": the last heal, for the scripts that check it.
      $Battle::healed = %companion.getName() SPC %before @ ">" @ %companion.getHitPoints();
      echo("Demo: the potion heals " @ %companion.getName() @ " to " @ %companion.getHitPoints());
   }
   $Battle::potionsStopped++;
   %potion.schedule(0, delete);
}
