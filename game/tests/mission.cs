// The village (quorl/data/missions/village.mis, village.cs), loaded into the
// 3D view's local game: every TSStatic of the mission reaches the client,
// the mission area's client copy holds the server's area, the player's
// character walking into the encounter's trigger zone says "encounter
// start", and the spawn marker's spawnNPC() answers the villager its
// "onSpawnNPC" made. Prints "PASS mission" when all of it holds.
// Run by quorl_ep1 -testScripts (see the README); the main menu is shown again at the end.
$missionFailed = 0;

function missionCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $missionFailed++;
   }
}

function missionClick(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

/// The client's ghost of a server object (0 for none).
function missionGhostOf(%object)
{
   %index = LocalClientConnection.getGhostID(%object);
   return %index < 0 ? 0 : SceneViewConnection.resolveGhostID(%index);
}

/// Walks Orvin to %to and waits (at most about four seconds) until he stands again.
function missionWalk(%to)
{
   scenePlayerWalkTo(%to);
   for (%i = 0; %i < 130 && Orvin.getState() $= "Move"; %i++)
      testRunFrames(1, 32);
}

function missionRun()
{
   showStartScreen();
   testRunFrames(1, 16);
   %panel = StartPanel.getPosition();
   %button = StartViewButton.getPosition();
   missionClick(getWord(%panel, 0) + getWord(%button, 0) + 70, getWord(%panel, 1) + getWord(%button, 1) + 20);
   testRunFrames(30, 32);
   missionCheck("the village is loaded", isObject(MissionGroup) && isObject(VillageGround), 1);

   %statics = 0;
   %ghosted = 0;
   for (%i = 0; %i < MissionGroup.getCount(); %i++)
   {
      %object = MissionGroup.getObject(%i);
      if (%object.getClassName() !$= "TSStatic")
         continue;
      %statics++;
      if (missionGhostOf(%object) != 0)
         %ghosted++;
   }
   missionCheck("every TSStatic of the village has a client copy (" @ %statics @ ")", %ghosted SPC (%statics >= 6), %statics SPC 1);
   %area = missionGhostOf(VillageArea);
   missionCheck("the mission area's client copy holds the server's area", %area != 0 && %area.getArea() $= VillageArea.getArea(), 1);
   missionCheck("the area is the village's", VillageArea.getArea(), "-12 -12 24 24");
   testSaveFrame("mission-village");

   // Down past the companions, then right into the zone (without the
   // battle it would start: 72-battle.cs plays that).
   $Village::encounters = 0;
   %battleOnTrigger = $Presentation::battleOnTrigger;
   $Presentation::battleOnTrigger = false;
   missionWalk("0 -4.6 0");
   missionWalk("2.75 -4.2 0");
   testRunFrames(6, 32);
   missionCheck("walking into the zone says encounter start", $Village::encounters >= 1, 1);
   missionCheck("the zone holds the player's character", VillageEncounterZone.getNumObjects() >= 1, 1);
   testSaveFrame("mission-encounter-zone");
   $Presentation::battleOnTrigger = %battleOnTrigger;

   %npc = VillagerSpawn.spawnNPC();
   missionCheck("spawnNPC answers what onSpawnNPC made", %npc != 0 && %npc == $Village::spawned.getId(), 1);
   missionCheck("the marker holds it", VillagerSpawn.isSpawned() SPC (VillagerSpawn.getSpawnedNPC() == %npc), "1 1");
   VillagerSpawn.despawnNPC();
   missionCheck("despawnNPC lets it go", VillagerSpawn.isSpawned() SPC isObject(%npc), "0 0");
   if ($missionFailed == 0)
      echo("PASS mission");

   %back = SceneViewBackButton.getPosition();
   missionClick(getWord(%back, 0) + 60, getWord(%back, 1) + 20);
   missionCheck("the village goes with the local game", isObject(MissionGroup), 0);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

missionRun();
