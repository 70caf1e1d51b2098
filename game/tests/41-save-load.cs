// Saving and loading the progress table: in the 3D view the potion and the
// gear lie on the ground (the potion's light pulsing) and the villager carries
// its talk context; F5 saves slot 1 (saves/slot1.cs); after keys change,
// Load Game's step brings every key and the encounter's completion back, and
// a save that holds more than the progress table is refused unrun.
// Run by quorl_ep1 -testScripts (see the README).
function saveLoadCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

// The table an earlier screen made (the character builder's) is not the scene's.
if (isObject(Progress))
   Progress.delete();
showStartScreen();
openSceneView();
testRunFrames(20, 32);
saveLoadCheck("the progress table is made with the scene", isObject(Progress), 1);
saveLoadCheck("a new table shows its defaults",
              Progress.Miss_Village SPC Progress.Miss_Woods SPC Progress.OrvinName SPC Progress.Version, "1 0 Orvin 10");
saveLoadCheck("the potion lies on the ground with its pulsing light",
              isObject(GroundPotion) && GroundPotion.getDataBlock().lightType $= "PulsingLight", 1);
saveLoadCheck("the gear on the ground is a key item of the progress table",
              GroundGear.getDataBlock().adventureItem.gameStateFieldName, "Gear");
VillagerSpawn.spawnNPC();
saveLoadCheck("the villager carries a talk context",
              isObject(Villager) && Villager.getContext(0) == TalkContext.getId(), 1);

adventureTalk(Villager);
adventureTakeKey();
adventurePickUp(GroundGear);
Progress.updateCrap("3 5 7 ");
Progress.NPC_Enemy_By_Index[5] = true;
Progress.XP_Vesk = 120;
Progress.OrvinName = "\"; quit(); \"";
new Encounter(BogFight) { active = true; };
Progress.Encounter_BogFight = "1";
saveLoadCheck("updateCrap counts its parts", Progress.NumCrapParts, 3);
saveLoadCheck("the progress is unsaved", Progress.isDirty(), 1);
testPostKey("f5");
testRunFrames(2, 16);
saveLoadCheck("F5 writes slot 1", isFile("saves/slot1.cs"), 1);
saveLoadCheck("and the progress counts as saved", Progress.isDirty(), 0);

Progress.XP_Vesk = 1;
Progress.TalkedToVillager = false;
Progress.Encounter_BogFight = "0";
onLoadGame(1, "saves/slot1.cs");
saveLoadCheck("Load Game brings the progress table back", isObject(Progress), 1);
saveLoadCheck("every key reads as saved",
              Progress.XP_Vesk SPC Progress.TalkedToVillager SPC Progress.adv_Key SPC Progress.Gear SPC
              Progress.Found_GroundGear SPC Progress.NumCrapParts SPC Progress.Crap_Parts[2] SPC Progress.NPC_CaveBat,
              "120 1 1 1 1 3 7 1");
saveLoadCheck("a name with quotes stays text", Progress.OrvinName, "\"; quit(); \"");
saveLoadCheck("the encounter's completion reads as saved", Progress.Encounter_BogFight, "1");
saveLoadCheck("the version stays", Progress.Version, 10);

%writer = new FileObject();
%writer.openForWrite("saves/slot2.cs");
%writer.writeLine("new GameState(Progress) {");
%writer.writeLine("};");
%writer.writeLine("echo(\"FAIL a tampered save ran\");");
%writer.close();
%writer.delete();
saveLoadCheck("a save with more than the table is refused", onLoadGame(2, "saves/slot2.cs"), 0);
saveLoadCheck("and the table in play stays", Progress.XP_Vesk, 120);
fileDelete("saves/slot2.cs");
BogFight.delete();
// The keys set here are no later scene's: the next one makes a fresh table.
Progress.delete();

closeSceneView();
showMainMenu();
