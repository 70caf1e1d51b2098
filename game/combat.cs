// The demo's battles, on the server end of the local game: the level rows
// of the two character types, their attacks (and Orvin and Vesk's team-up
// attack) and the potion, the combat director, each fighter's inventory and
// initiative timer bank. In battle the goblins attack when their attack
// timer runs out ("onTimerExpiration" queues the attack); the party's
// attacks are the player's picks on the battle HUD (battleHud.cs), or, with
// $Battle::playerPicks off, the party attacks by itself too. The director
// hands the queued attacks out one at a time ("AttackDequeued"), each
// applies its damage (every attacker of a team-up strikes) and lets the
// next one go ("doNextAttack"). The battle ends when one side has no one
// standing, and the winning party's living members share the experience.
// The 3D view (sceneView.cs) shows each fighter's hit points and its attack
// timer filling. A fighter holding a weapon swings it as it strikes. A
// fighter whose item timer runs out throws a healing potion at a companion
// below half its hit points (battleThrowPotion): it flies on its arc and
// heals the companion where it stops ("onCombatItemStop"); until the
// mission brings a ground it falls out of the world, which stops it too.

$Battle::experience = 120;
/// The party's attacks wait for the player's picks on the battle HUD.
$Battle::playerPicks = true;

// With one attack a row, its table gives that attack every time.
datablock AIBehaviourModifierData(DefaultAIBehaviour)
{
   shadowEnable = false;
};

datablock CombatItemData(Potion)
{
   shapeFile = "quorl/data/shapes/potion.dts";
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

/// The menu button of an inventory entry: the object's own id until the battle HUD has buttons.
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
   %group.add(new Attack(Slash) { initiativePoints = 4; });
   %group.add(new SingleTargetAttack(Claw));
   // Ulmar's sweep reaches all around its target (effects.cs raises a splash there).
   %group.add(new AreaAttack(Sweep) { initiativePoints = 4; });
   %group.add(new TeamUpSpecialAttack(TwinStrike));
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
         speed = 1; attack1 = "Claw"; attack1InitiativePoints = 3;
      });
   }
   %group.add(new CombatDirector(BattleDirector));
}

function battleAddRow(%group, %row)
{
   %group.add(%row);
   LevelStatObjects.add(%row);
}

/// %fighter's inventory (holding %attack, linked to %parent when given) and
/// its timer bank "<name>Bank", in %group.
function battleEquip(%group, %fighter, %attack, %parent)
{
   %inventory = new Inventory(%fighter.getName() @ "Inventory");
   %group.add(%inventory);
   if (isObject(%parent))
      %inventory.linkToParentInventory(%parent);
   %inventory.addObject(%attack, false);
   $Battle::attackOf[%fighter.getName()] = %attack;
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
   $Battle::expirations = 0;
   $Battle::over = false;
   $Battle::winner = "";
   if (!BattleDirector.beginCombat(EncounterGroup))
      return false;
   BattleDirector.maxInitiative();
   BattleDirector.restartInitiative();
   // The first attack may leave the queue as soon as one is queued.
   BattleDirector.doNextAttack();
   return true;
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
// party's, while the player picks them); a full item timer throws a potion
// at a companion below half its hit points.
function InitiativeTimerBank::onTimerExpiration(%bank, %objectId, %menuId, %timerId)
{
   $Battle::expirations++;
   %fighter = %bank.getPlayer();
   if ($Battle::over || !isObject(%fighter) || !%fighter.isAlive())
      return;
   %kind = %bank.getTimerType(%timerId);
   if (%kind == 3)
   {
      battleHelpCompanion(%fighter, %bank, %timerId);
      return;
   }
   // Attacks and special attacks (Ulmar's sweep) go in the queue.
   if (%kind != 1 && %kind != 2)
      return;
   if ($Battle::playerPicks && !%fighter.isEnemy())
      return;
   battleQueueAttack(%fighter, %bank, %timerId, %fighter.getId());
}

/// Queues the attack of timer %timerId of %bank by %attackers (ids) on a
/// living foe of %fighter; false when there is none.
function battleQueueAttack(%fighter, %bank, %timerId, %attackers)
{
   %target = %fighter.getAITargetSelection(BattleDirector.getOpposingParty(%fighter));
   if (!%target)
      return false;
   BattleDirector.addCombatQueueItem(%timerId, %attackers, %target, %bank.getId(), 0, 0, 0);
   return true;
}

// The attack the director hands out: each living attacker's damage, the
// timer pushed back, the next one let go.
function AttackDequeued(%timerId, %attackers, %target, %bank, %scriptFlag, %lastInQueue, %attackName)
{
   %attacker = getWord(%attackers, 0);
   $Battle::lastAttackers = %attackers;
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
      for (%i = 0; %target && %i < getWordCount(%attackers); %i++)
      {
         %striker = getWord(%attackers, %i);
         if (isObject(%striker) && %striker.isAlive() && %target.isAlive())
            battleStrike(%striker, %target);
      }
      PlaytestAttackEnd();
      %bank.resetInitiative(%timerId);
   }
   battleCheckEnd();
   if (!$Battle::over)
      BattleDirector.doNextAttack();
}

function battleStrike(%attacker, %target)
{
   $Battle::turns++;
   %before = %target.getHitPoints();
   // A held weapon swings (the image's fire state, which its clients follow).
   if (%attacker.getMountedImage(0))
   {
      %attacker.setImageTrigger(0, true);
      %attacker.setImageTrigger(0, false);
   }
   %target.calculateDamage(3 * %attacker.getCombatRating(), 0, %target.inParty(), false, 0, 0);
   %target.applyDamageAmount();
   if (%target.isAlive())
      %target.setHitState();
   if (isFunction("effectsBattleHit"))
      effectsBattleHit(%attacker, %target, $Battle::attackOf[%attacker.getName()]);
   echo("Demo: " @ %attacker.getName() @ " hits " @ %target.getName() @ ", " @ %target.getHitPoints() @ " left");
   // The battle HUD shows the hit (the client's GUI sees the server's objects on the local game).
   if (isFunction("battleHudShowHit"))
      battleHudShowHit(%target, %before - %target.getHitPoints());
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
   $Battle::levelledUp = %winners.addXPToLivingPlayers($Battle::experience);
   for (%i = 0; %i < %winners.getPartySize(); %i++)
   {
      %member = %winners.getPlayer(%i);
      if (isObject(%member) && %member.isAlive())
         %member.setVictoryState();
   }
   BattleDirector.endCombat();
}

/// The fighter's item timer ran out: the most hurt companion below half its
/// hit points gets a potion, and the timer starts again.
function battleHelpCompanion(%fighter, %bank, %timerId)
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
   if (%neediest && battleThrowPotion(%fighter, %neediest))
      %bank.resetInitiative(%timerId);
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
      %companion.healHP($Battle::potionHeal);
      echo("Demo: the potion heals " @ %companion.getName() @ " to " @ %companion.getHitPoints());
   }
   $Battle::potionsStopped++;
   %potion.schedule(0, delete);
}
