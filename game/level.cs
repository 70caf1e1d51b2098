// The demo level's placements, on the server end of the local game: the
// player's character and the two companions, standing in front of the
// stage, facing it, formed into the player's party; and an encounter of two
// goblins between them and the stage, facing the party, for the battle
// (combat.cs). Each side has its battle positions (markers) and a combat
// choreographer that brings it there when the battle begins: the party
// walks a step up to face the goblins, the goblins are put on theirs. The
// level has no collision ground yet (the mission objects bring one), so the
// characters walk without gravity. Outside battle the companions follow the
// player's character by their navigators ("setAsComrade").

exec("combat.cs");

$Level::orvinPlace = "0 -3.2 0";
$Level::veskPlace = "-0.9 -3.6 0";
$Level::ulmarPlace = "0.9 -3.6 0";
$Level::goblinPlaces = "-1.6 -1.4 0\t1.6 -1.4 0";
/// Each goblin turned to face the middle of the party.
$Level::goblinAngles = "-2.47 2.47";
/// The battle positions of Orvin, Vesk and Ulmar (facing the goblins), and of the goblins (facing the party).
$Level::partySpots = "0 -2.6 0\t-1.3 -3.0 0\t1.3 -3.0 0";
$Level::goblinSpots = "-1.3 -0.9 0\t1.3 -0.9 0";
/// (degrees about z, as a marker's rotation takes them).
$Level::goblinSpotAngles = "-149 149";
/// Each potion in the party's shared inventory.
$Level::potions = 2;

function levelPlaceCharacter(%group, %name, %data, %place, %angle)
{
   %character = new Player(%name) { dataBlock = %data; };
   %group.add(%character);
   %character.setTransform(%place SPC "0 0 1" SPC (%angle $= "" ? 0 : %angle));
   %character.enableGravityOnPlayer(false);
   return %character;
}

/// Places the party into group; the player's character is Orvin. Then the
/// encounter it can fight.
function levelPlaceParty(%group)
{
   battleMakeRules(%group);
   levelPlaceCharacter(%group, Orvin, OrvinData, $Level::orvinPlace);
   // The player's character holds the sword (weapons.cs).
   Orvin.setWeapon(SwordWeapon);
   levelPlaceCharacter(%group, Vesk, VeskData, $Level::veskPlace);
   levelPlaceCharacter(%group, Ulmar, UlmarData, $Level::ulmarPlace);
   levelFormParty(%group);
   levelPlaceStage(%group, PartyStage, $Level::partySpots, "", "Walk");
   levelPlaceEncounter(%group);
   echo("Demo: the party is placed");
}

/// Orvin leads, Vesk and Ulmar follow; they share one inventory of potions.
/// Orvin and Vesk also hold their team-up attack, TwinStrike.
function levelFormParty(%group)
{
   Orvin.setAsPC();
   Vesk.setVesk(true);
   Vesk.setAsComrade();
   Ulmar.setUlmar(true);
   Ulmar.setAsComrade();
   %group.add(new Party(PlayerParty));
   %group.add(new Inventory(PartyInventory));
   PartyInventory.addObject(Potion, true, $Level::potions);
   // Orvin and Vesk slash; Ulmar sweeps (an area attack).
   %members = "Orvin Vesk Ulmar";
   %attacks = "Slash Slash Sweep";
   for (%i = 0; %i < getWordCount(%members); %i++)
   {
      %member = getWord(%members, %i);
      PlayerParty.addMember(%member);
      battleEquip(%group, %member, getWord(%attacks, %i), PartyInventory);
   }
   for (%i = 0; %i < 2; %i++)
   {
      %member = getWord(%members, %i);
      %inventory = %member @ "Inventory";
      %bank = %member @ "Bank";
      %inventory.addObject(TwinStrike, false);
      %bank.attachToInventory(%inventory, %member);
   }
}

/// The encounter's goblins and their tactics, in the group EncounterGroup, and its party.
function levelPlaceEncounter(%group)
{
   %group.add(new Party(EncounterParty));
   EncounterParty.setEnemyParty(true);
   %group.add(new SimGroup(EncounterGroup));
   for (%i = 0; %i < getFieldCount($Level::goblinPlaces); %i++)
   {
      %goblin = levelPlaceCharacter(EncounterGroup, "Goblin" @ (%i + 1), GoblinData, getField($Level::goblinPlaces, %i),
                                    getWord($Level::goblinAngles, %i));
      battleEquip(%group, %goblin, "Claw Stomp");
      // The battle begins from the Battle button, not by walking up to them.
      %goblin.testAgainstThisGuyForCombat = false;
   }
   levelPlaceStage(EncounterGroup, GoblinStage, $Level::goblinSpots, $Level::goblinSpotAngles, "Teleport");
   // The goblins' behaviour table: joining their group gives it to each "Goblin..." at once.
   EncounterGroup.add(new AIBehaviourModifier(GoblinTactics) { dataBlock = GoblinBehaviour; Name = "Goblin*"; });
   BattleDirector.setParties(PlayerParty, EncounterParty);
}

datablock BehaviourBaseData(BattleStageData)
{
   shadowEnable = false;
};

/// The battle positions %spots (turned by %angles in degrees, 0 for none) of the
/// characters of %group, in their order, and the choreographer %name that
/// brings them there by %movement ("Walk", "Teleport" or "Jump").
function levelPlaceStage(%group, %name, %spots, %angles, %movement)
{
   for (%i = 0; %i < getFieldCount(%spots); %i++)
   {
      %angle = getWord(%angles, %i);
      %group.add(new Marker(%name @ "Spot" @ %i)
      {
         position = getField(%spots, %i);
         rotation = "0 0 1" SPC (%angle $= "" ? 0 : %angle);
      });
   }
   %group.add(new CombatChoreographer(%name) { dataBlock = BattleStageData; defaultMovementType = %movement; });
}
