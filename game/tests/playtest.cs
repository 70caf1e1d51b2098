// The playtest log of a run that talks and fights: with $quorl::playtestLog
// set, New Game's conversation with Mira (a posted click on an answer) and a
// battle in the 3D view (the goblins weakened so it ends soon) are logged;
// PlaytestEnd closes the log. Its file (playtest<date>.xml in the user
// folder) must parse as XML, every element closed in order, with the
// dialogue, the battle, its attacks and its end in call order. The switch is
// off again afterwards, so the shutdown adds nothing, and the main menu is
// shown again.
$playtestFailed = 0;

function playtestCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $playtestFailed++;
   }
}

function playtestClickAt(%control, %dx, %dy)
{
   %at = %control.getGlobalPosition();
   testPostMouse("move", getWord(%at, 0) + %dx, getWord(%at, 1) + %dy);
   testPostMouse("click", getWord(%at, 0) + %dx, getWord(%at, 1) + %dy);
   testRunFrames(2, 16);
}

/// The number of lines of a file.
function playtestLineCount(%file)
{
   %reader = new FileObject();
   %lines = 0;
   if (%reader.openForRead(%file))
      for (; !%reader.isEOF(); %lines++)
         %reader.readLine();
   %reader.close();
   %reader.delete();
   return %lines;
}

/// The playtest logs of the user folder, as "<name>#<lines>" separated by
/// spaces: a script before this one may have begun the run's log.
function playtestLogs()
{
   %files = getFileList(".");
   %logs = "";
   for (%i = 0; %i < getWordCount(%files); %i++)
   {
      %file = getWord(%files, %i);
      if (getSubStr(%file, 0, 8) $= "playtest" && fileExt(%file) $= ".xml")
         %logs = %logs @ (%logs $= "" ? "" : " ") @ %file @ "#" @ playtestLineCount(%file);
   }
   return %logs;
}

/// The log's elements as XML sees them: "" when a tag is not closed in
/// order (or text stands outside the root), else the element names in the
/// order they open, separated by spaces.
function playtestParse(%file)
{
   %reader = new FileObject();
   %stack = "";
   %opened = "";
   %good = %reader.openForRead(%file);
   while (%good && !%reader.isEOF())
   {
      %line = trim(%reader.readLine());
      while (%good && %line !$= "")
      {
         %open = strpos(%line, "<");
         if (%open < 0)
         {
            %good = %stack !$= "";
            break;
         }
         if (%open > 0 && %stack $= "")
            %good = false;
         %close = strpos(%line, ">", %open);
         if (%close < 0)
         {
            %good = false;
            break;
         }
         %tag = getSubStr(%line, %open + 1, %close - %open - 1);
         %line = getSubStr(%line, %close + 1, strlen(%line));
         if (getSubStr(%tag, 0, 3) $= "!--")
            continue;
         if (getSubStr(%tag, 0, 1) $= "/")
         {
            %good = getWord(%stack, 0) $= getSubStr(%tag, 1, strlen(%tag));
            %stack = removeWord(%stack, 0);
            continue;
         }
         %name = getWord(%tag, 0);
         %stack = trim(%name SPC %stack);
         %opened = trim(%opened SPC %name);
      }
   }
   %reader.close();
   %reader.delete();
   return %good && %stack $= "" ? %opened : "";
}

function playtestRun()
{
   %before = playtestLogs();
   $quorl::playtestLog = 1;
   PlaytestBegin();

   // The conversation.
   showMainMenu();
   testRunFrames(1, 16);
   HeroNameEdit.setText("Tess");
   showHeroScreen();
   testPostKey("return");
   testRunFrames(2, 16);
   playtestCheck("the hero meets Mira", Canvas.getContent(), DialogueScreen.getId());
   playtestClickAt(VillagerAnswers, 30, 10);
   playtestCheck("and answers", $Game::villagerAnswer, "yes");

   // The battle.
   %playerPicks = $Battle::playerPicks;
   $Battle::playerPicks = false;
   showStartScreen();
   testRunFrames(1, 16);
   playtestClickAt(StartViewButton, 70, 20);
   testRunFrames(30, 32);
   playtestClickAt(SceneViewBattleButton, 60, 20);
   playtestCheck("a battle begins", BattleDirector.combatIsActive(), 1);
   Goblin1.setHitPoints(1);
   Goblin2.setHitPoints(1);
   for (%frame = 0; %frame < 600 && !$Battle::over; %frame++)
      testRunFrames(1, 32);
   playtestCheck("and the party wins it", $Battle::over SPC $Battle::winner, "1 PlayerParty");
   $Battle::playerPicks = %playerPicks;
   playtestClickAt(SceneViewBackButton, 60, 20);

   PlaytestEnd();
   $quorl::playtestLog = 0;
   %log = "";
   %after = playtestLogs();
   for (%i = 0; %i < getWordCount(%after); %i++)
      if (strpos(" " @ %before @ " ", " " @ getWord(%after, %i) @ " ") < 0)
         %log = getSubStr(getWord(%after, %i), 0, strpos(getWord(%after, %i), "#"));
   playtestCheck("the run leaves its playtest file", %log !$= "", 1);
   %elements = playtestParse(%log);
   playtestCheck("it parses as XML", %elements !$= "", 1);
   %dialog = strpos(%elements, "dialog");
   %combat = strpos(%elements, "combat");
   %attack = strpos(%elements, "Attack", %combat);
   %end = strpos(%elements, "end", %attack);
   playtestCheck("with the dialogue, the battle, an attack and its end in call order",
                 getWord(%elements, 0) SPC (%dialog > 0 && %combat > %dialog && %attack > %combat && %end > %attack),
                 "playtest 1");
   playtestCheck("the end time last", getWord(%elements, getWordCount(%elements) - 1), "endtime");
   if ($playtestFailed == 0)
      echo("PASS the playtest log of a run that talks and fights: " @ %log);
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

playtestRun();
