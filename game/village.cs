// The village, the demo's first level (quorl/data/missions/village.mis):
// its data blocks and callbacks, and its placing on the server end of the
// 3D view's local game. The encounter's trigger zone lies to the right of
// the party: the player's character walking in says "encounter start",
// rings the chime in the zone's group and starts the battle behind the
// combat entry (presentation.cs; the Battle button starts it at once,
// combat.cs). The spawn marker by the path makes a
// villager on demand (spawnNPC).

datablock TriggerData(VillageEncounterData)
{
   tickPeriodMS = 100;
};

datablock MissionMarkerData(VillageMarkerData)
{
   category = "Misc";
};

$Village::mission = "quorl/data/missions/village.mis";
$Village::encounters = 0;

function VillageEncounterData::onEnterTrigger(%data, %trigger, %obj)
{
   if (isObject(Orvin) && %obj == Orvin.getId())
   {
      $Village::encounters++;
      echo("Demo: encounter start");
      // The battle begins behind the combat entry (presentation.cs).
      presentationBattleOnTrigger();
   }
   // The zone's group hears it too (the chime).
   Parent::onEnterTrigger(%data, %trigger, %obj);
}

function VillageEncounterData::onLeaveTrigger(%data, %trigger, %obj)
{
   Parent::onLeaveTrigger(%data, %trigger, %obj);
}

/// The villager the spawn marker asks for, standing on the marker.
function VillagerSpawn::onSpawnNPC(%this, %tiny)
{
   %villager = new Player(Villager) { dataBlock = %this.PlayerDatablock; };
   MissionGroup.add(%villager);
   %villager.setTransform(%this.getPosition() SPC "0 0 1 0");
   %villager.enableGravityOnPlayer(false);
   // No foe: the party walking up to her starts no battle (and looks for no encounter of hers).
   %villager.testAgainstThisGuyForCombat = false;
   // The player may talk to the villager (adventure.cs); a click on her opens
   // the game view's talk pop-up (presentation.cs).
   %villager.addContext(TalkContext);
   $Village::spawned = %villager;
   %this.setSpawnedNPC(%villager);
}

function VillagerSpawn::onDespawnNPC(%this, %npc)
{
   if (isObject(%npc))
      %npc.delete();
}

/// Loads the village into %group (the 3D view's scene group).
function villagePlace(%group)
{
   if (isObject(MissionGroup))
      MissionGroup.delete();
   exec($Village::mission);
   if (!isObject(MissionGroup))
   {
      echo("Demo: the village could not be loaded");
      return;
   }
   %group.add(MissionGroup);
   // The villager stands by the path, waiting to be talked to.
   VillagerSpawn.spawnNPC();
   echo("Demo: the village is placed");
}
