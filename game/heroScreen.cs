// New Game's first two screens and the demo's message log. The hero screen
// asks for the hero's name in a text edit (Return or Begin goes on); the
// dialogue screen shows the villager Mira's line as markup, with the two
// answers as game links, and the log of what happened so far. A click on an
// answer records it in $Game::villagerAnswer; "To the workshop" goes on to
// the start screen (startScreen.cs). The log is the MessageVector DemoLog:
// demoLog adds a line. Needs startScreen.cs and mainMenu.cs (executed first).

new MessageVector(DemoLog);
$Demo::logLines = 0;

/// Adds a line to the demo's message log (and the console).
function demoLog(%text)
{
   DemoLog.pushBackLine(%text, $Demo::logLines++);
   echo("Demo: " @ %text);
}

new GuiControlProfile(HeroLabelProfile)
{
   fontType = "Arial";
   fontSize = 16;
   fontColor = "220 226 240 255";
};

new GuiControlProfile(HeroEditProfile)
{
   opaque = true;
   fillColor = "16 20 34 255";
   fillColorHL = "90 112 170 255";
   border = 1;
   borderColor = "150 170 220 255";
   fontType = "Arial";
   fontSize = 18;
   fontColor = "255 255 255 255";
   fontColorHL = "255 236 190 255";
   fontColorNA = "150 150 160 255";
   cursorColor = "255 236 190 255";
   textOffset = "6 0";
   tab = true;
   canKeyFocus = true;
   modal = true;
};

new GuiControlProfile(DialogueTextProfile)
{
   fontType = "Arial";
   fontSize = 16;
   fontColor = "230 232 240 255";
   fontColorLink = "150 200 255 255";
   fontColorLinkHL = "255 236 190 255";
   modal = true;
};

new GuiControlProfile(DialogueAnswerProfile : DialogueTextProfile)
{
   fontSize = 18;
   soundButtonDown = "quorl_ep1/permanent/Global/generic_item_click";
};

new GuiControlProfile(DialogueLogProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "200 206 220 255";
   modal = true;
};

new GuiControlProfile(DialogueScrollProfile)
{
   opaque = true;
   fillColor = "16 20 34 255";
   fillColorHL = "90 112 170 255";
   borderColor = "70 90 140 255";
   modal = true;
};

new GuiControl(HeroScreen)
{
   Profile = MenuBackdropProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiControl(HeroPanel)
   {
      Profile = DemoPanelProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "200 150";
      Extent = "400 300";

      new GuiTextCtrl()
      {
         Profile = DemoTitleTextProfile;
         HorizSizing = "width";
         Position = "16 20";
         Extent = "368 40";
         text = "New Game";
      };
      new GuiTextCtrl()
      {
         Profile = HeroLabelProfile;
         Position = "40 86";
         Extent = "320 24";
         text = "Your hero's name";
      };
      new GuiTextEditCtrl(HeroNameEdit)
      {
         Profile = HeroEditProfile;
         Position = "40 114";
         Extent = "320 32";
         maxLength = 16;
         historySize = 4;
      };
      new GuiTextCtrl(HeroHint)
      {
         Profile = MenuHintProfile;
         HorizSizing = "width";
         Position = "16 156";
         Extent = "368 24";
         text = "";
      };
      new GuiBitmapButtonTextCtrl(HeroLook)
      {
         Profile = MenuButtonProfile;
         HorizSizing = "center";
         VertSizing = "top";
         Position = "100 184";
         Extent = "200 40";
         bitmap = $MainMenu::buttonImages;
         text = "Your look";
         Command = "showCharacterBuilder();";
      };
      new GuiBitmapButtonTextCtrl(HeroBegin)
      {
         Profile = MenuButtonProfile;
         HorizSizing = "center";
         VertSizing = "top";
         Position = "100 230";
         Extent = "200 40";
         bitmap = $MainMenu::buttonImages;
         text = "Begin";
         Command = "heroBegin();";
      };
   };
};

new GuiControl(DialogueScreen)
{
   Profile = MenuBackdropProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiControl(DialoguePanel)
   {
      Profile = DemoPanelProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "100 50";
      Extent = "600 500";

      new GuiTextCtrl()
      {
         Profile = DemoTitleTextProfile;
         HorizSizing = "width";
         Position = "16 16";
         Extent = "568 40";
         text = "The old mill";
      };
      new GuiMLTextCtrl(VillagerLine)
      {
         Profile = DialogueTextProfile;
         Position = "32 68";
         Extent = "536 90";
      };
      new GuiMLTextCtrl(VillagerAnswers)
      {
         Profile = DialogueAnswerProfile;
         Position = "48 170";
         Extent = "504 60";
      };
      new GuiTextCtrl()
      {
         Profile = HeroLabelProfile;
         Position = "32 244";
         Extent = "536 24";
         text = "What has happened";
      };
      new GuiScrollCtrl(DialogueLogScroll)
      {
         Profile = DialogueScrollProfile;
         Position = "32 270";
         Extent = "536 150";
         hScrollBar = "alwaysOff";
         vScrollBar = "dynamic";

         new GuiMessageVectorCtrl(DialogueLog)
         {
            Profile = DialogueLogProfile;
            Position = "0 0";
            Extent = "516 20";
            lineSpacing = 2;
            lineContinuedIndex = 16;
         };
      };
      new GuiBitmapButtonTextCtrl(DialogueContinue)
      {
         Profile = MenuButtonProfile;
         HorizSizing = "center";
         VertSizing = "top";
         Position = "200 436";
         Extent = "200 40";
         bitmap = $MainMenu::buttonImages;
         text = "To the workshop";
         Command = "showStartScreen();";
      };
   };
};

/// New Game: the episode starts over (a fresh progress table, no answer
/// given, no name typed), then the hero screen.
function newGame()
{
   if (isObject(Progress))
      Progress.delete();
   new GameState(Progress);
   $Game::heroName = "";
   $Game::villagerAnswer = "";
   HeroNameEdit.setText("");
   echo("Demo: a new game begins");
   showHeroScreen();
}

function showHeroScreen()
{
   HeroHint.setText("Type a name, then Return or Begin");
   Canvas.setCursor(DefaultCursor);
   Canvas.setContent(HeroScreen);
   HeroNameEdit.makeFirstResponder(true);
}

function HeroNameEdit::onReturn(%this)
{
   heroBegin();
}

/// The named hero meets the villager; without a name the hero screen stays.
function heroBegin()
{
   %name = trim(HeroNameEdit.getText());
   if (%name $= "")
   {
      HeroHint.setText("Your hero needs a name first");
      return;
   }
   $Game::heroName = %name;
   $Game::villagerAnswer = "";
   // The save lists its hero by this key (loadGameScreen.cs).
   if (isObject(Progress))
      Progress.OrvinName = %name;
   demoLog("The hero is called " @ %name @ ".");
   showDialogueScreen();
}

// The name goes into markup without its tags, so a name cannot restyle the line.
function heroMarkupName()
{
   return StripMLControlChars($Game::heroName);
}

function showDialogueScreen()
{
   VillagerLine.setText("<spush><color:ffecbe>Mira, the miller's daughter:<spop><br>Welcome, " @ heroMarkupName() @
                        "! The wheel of the old mill stopped last night, and the village has no flour. " @
                        "Will you help me find out why?");
   VillagerAnswers.setText("<a:gamelink yes>Yes, I will help.</a><br><a:gamelink no>Not now, Mira.</a>");
   Canvas.setCursor(DefaultCursor);
   Canvas.setContent(DialogueScreen);
   // The playtest log records the conversation until the screen goes.
   if (!$Playtest::inDialog)
   {
      PlaytestBeginDialog("Mira");
      $Playtest::inDialog = true;
   }
}

function DialogueScreen::onSleep(%this)
{
   if ($Playtest::inDialog)
      PlaytestEndDialog();
   $Playtest::inDialog = false;
}

// Only game links are acted on; any other target is left alone.
function VillagerAnswers::onURL(%this, %target)
{
   if (getWord(%target, 0) !$= "gamelink")
      return;
   %answer = getWord(%target, 1);
   if (%answer !$= "yes" && %answer !$= "no")
      return;
   $Game::villagerAnswer = %answer;
   // The answer is a key of the progress table: the villager in the 3D view reads it (adventure.cs).
   if (isObject(Progress))
      Progress.MiraAnswer = %answer;
   if (%answer $= "yes")
   {
      demoLog($Game::heroName @ " agreed to help Mira.");
      VillagerLine.setText("<spush><color:ffecbe>Mira:<spop><br>Thank you, " @ heroMarkupName() @
                           "! Meet me at the workshop.");
   }
   else
   {
      demoLog($Game::heroName @ " will not help Mira yet.");
      VillagerLine.setText("<spush><color:ffecbe>Mira:<spop><br>Then I will wait for you here.");
   }
}

// A log control shows its vector only while awake: it attaches as it wakes.
function DialogueLog::onWake(%this)
{
   %this.attach(DemoLog);
}

// The character builder "Your look" opens (it uses the profiles above).
exec("characterBuilder.cs");
