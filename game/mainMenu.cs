// The demo's main menu, its entry point: a column of bitmap buttons (their
// four state images written by our guiskin tool) that pulse gently while
// idle, grow under the pointer, and sound as the pointer rests on them and
// as they are pressed, a line of hint text for the entry under the
// pointer, clouds drifting across the sky behind the panel, and "Settings
// saved", which fades out after the options are saved. Sparkles rise on
// both sides of the title: two particle effects (GuiParticleEffect) of the
// engine's particles, which run once the game's main view (PlayGui,
// sceneView.cs) exists.
// Other screens hang from it: each lives in its own script and adds its entry
// with addMainMenuEntry. Needs the profiles of startScreen.cs (executed first).

new GuiControlProfile(MenuBackdropProfile)
{
   opaque = true;
   fillColor = "24 28 44 255";
   modal = true;
};

// Containers that show only their children.
new GuiControlProfile(MenuClearProfile)
{
   opaque = false;
   modal = true;
};

new GuiControlProfile(MenuButtonProfile)
{
   fontType = "Arial";
   fontSize = 18;
   fontColor = "255 255 255 255";
   fontColorHL = "255 236 190 255";
   fontColorNA = "150 150 160 255";
   fontColorSEL = "220 226 240 255";
   justify = "center";
   soundButtonOver = "quorl_ep1/permanent/Global/menu_hover";
   soundButtonDown = "quorl_ep1/permanent/Global/generic_item_click";
   modal = true;
};

// The sky's clouds: drawn, never in the pointer's way.
new GuiControlProfile(MenuSkyProfile)
{
   opaque = false;
   modal = false;
};

// The entries' captions: drawn over their buttons, which take the pointer.
new GuiControlProfile(MenuLabelProfile)
{
   fontType = "Arial";
   fontSize = 18;
   fontColor = "255 255 255 255";
   justify = "center";
   modal = false;
};

new GuiControlProfile(MenuHintProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "220 226 240 255";
   justify = "center";
};

new GuiControlProfile(MenuNoticeProfile)
{
   fontType = "Arial";
   fontSize = 18;
   fontColor = "255 236 190 255";
   justify = "center";
};

// The title's sparkles: warm dots thrown up the screen, falling back as
// they fade (screen units: pixels, and sizes in widths of the effect).
datablock ParticleData(MenuSparkle)
{
   textureName = "quorl/data/particles/glow";
   lifetimeMS = 1100;
   lifetimeVarianceMS = 300;
   gravityCoefficient = 3;
   dragCoefficient = 0.6;
   windCoefficient = 0;
   spinSpeed = 90;
   times[0] = 0;
   times[1] = 0.2;
   times[2] = 1;
   sizes[0] = 0.2;
   sizes[1] = 0.4;
   sizes[2] = 0.08;
   colors[0] = "1 0.95 0.7 0";
   colors[1] = "1 0.85 0.4 1";
   colors[2] = "1 0.6 0.2 0";
};

datablock FEParticleEmitterData(MenuSparkleEmitter)
{
   particles = "MenuSparkle";
   ejectionPeriodMS = 70;
   periodVarianceMS = 20;
   ejectionVelocity = 80;
   velocityVariance = 30;
   thetaVariance = 70;
};

// The state images of every menu button: gui/menuButton_n, _h, _d and _i.
$MainMenu::buttonImages = "gui/menuButton";
/// Milliseconds of one pulse of the entries' buttons.
$MainMenu::pulseRate = 1600;

new GuiControl(MainMenu)
{
   Profile = MenuBackdropProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   // Three clouds, each in a zone of its own across the sky at its own
   // height, drifting slowly to and fro at its own speed.
   new GuiMovementZoneCtrl(MainMenuClouds0)
   {
      Profile = MenuSkyProfile;
      HorizSizing = "width";
      Position = "0 30";
      Extent = "800 64";
      direction = "14 0";

      new GuiBitmapCtrl() { Profile = MenuSkyProfile; Position = "60 0"; Extent = "128 64"; bitmap = "gui/cloud"; };
   };
   new GuiMovementZoneCtrl(MainMenuClouds1)
   {
      Profile = MenuSkyProfile;
      HorizSizing = "width";
      Position = "0 130";
      Extent = "800 48";
      direction = "9 0";

      new GuiBitmapCtrl() { Profile = MenuSkyProfile; Position = "520 0"; Extent = "96 48"; bitmap = "gui/cloud"; };
   };
   new GuiMovementZoneCtrl(MainMenuClouds2)
   {
      Profile = MenuSkyProfile;
      HorizSizing = "width";
      Position = "0 470";
      Extent = "800 80";
      direction = "20 0";
      turbulence = true;
      turbulenceFreq = 400;
      turbulenceProb = 0.5;
      turbulenceFactor = "0 2";

      new GuiBitmapCtrl() { Profile = MenuSkyProfile; Position = "20 0"; Extent = "160 80"; bitmap = "gui/cloud"; };
   };
   new GuiControl(MainMenuPanel)
   {
      Profile = DemoPanelProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "240 90";
      Extent = "320 420";

      new GuiTextCtrl(MainMenuTitle)
      {
         Profile = DemoTitleTextProfile;
         HorizSizing = "width";
         Position = "16 20";
         Extent = "288 40";
         text = "Halcyne";
      };
      new GuiStackControl(MainMenuEntries)
      {
         Profile = MenuClearProfile;
         HorizSizing = "center";
         Position = "60 80";
         Extent = "200 40";
         StackingType = "Vertical";
         Padding = 12;
      };
      new GuiTextCtrl(MainMenuHint)
      {
         Profile = MenuHintProfile;
         HorizSizing = "width";
         VertSizing = "top";
         Position = "16 372";
         Extent = "288 24";
         text = "";
      };
   };
   new GuiParticleEffect(MainMenuSparkleLeft)
   {
      HorizSizing = "center";
      Position = "300 122";
      Extent = "48 48";
      emitterData = MenuSparkleEmitter;
      direction = "0 -1 0";
   };
   new GuiParticleEffect(MainMenuSparkleRight)
   {
      HorizSizing = "center";
      Position = "500 122";
      Extent = "48 48";
      emitterData = MenuSparkleEmitter;
      direction = "0 -1 0";
   };
   new GuiTextFadeCtrl(MainMenuNotice)
   {
      Profile = MenuNoticeProfile;
      HorizSizing = "center";
      VertSizing = "top";
      Position = "240 530";
      Extent = "320 30";
      text = "Settings saved";
      Visible = false;
   };
};

// Adds a menu entry named name showing label that runs command when clicked;
// hint is the line shown while the pointer rests on it. With before (an
// entry's name) the entry goes in above that one, else at the end.
function addMainMenuEntry(%name, %label, %command, %hint, %before)
{
   %entry = new GuiPulsingScalingBitmapButtonCtrl(%name)
   {
      Profile = MenuButtonProfile;
      class = "MainMenuEntry";
      Extent = "200 40";
      bitmap = $MainMenu::buttonImages;
      text = %label;
      Command = %command;
      scaleFactor = 1.06;
      minAlpha = 170;
      pulseRateMS = $MainMenu::pulseRate;
   };
   %entry.add(new GuiTextCtrl()
   {
      Profile = MenuLabelProfile;
      HorizSizing = "width";
      VertSizing = "height";
      Extent = "200 40";
      text = %label;
   });
   %entry.hint = %hint;
   MainMenuEntries.addGuiControl(%entry);
   if (%before !$= "" && isObject(%before))
      MainMenuEntries.reorderChild(%entry, %before);
   return %entry;
}

function MainMenuEntry::onMouseEnter(%this)
{
   MainMenuHint.setText(%this.hint);
}

function MainMenuEntry::onMouseLeave(%this)
{
   MainMenuHint.setText("");
}

function showMainMenu()
{
   MainMenuHint.setText("");
   Canvas.setCursor(DefaultCursor);
   Canvas.setContent(MainMenu);
}

function isMainMenuShown()
{
   return Canvas.getContent() == MainMenu.getId();
}

// The notice shows at full strength and fades out over two seconds.
function showMainMenuNotice(%text)
{
   MainMenuNotice.setText(%text);
   MainMenuNotice.setFadeTime(2);
}

addMainMenuEntry(MenuIntro, "Intro", "showIntro();", "Watch the opening");
addMainMenuEntry(MenuNewGame, "New Game", "newGame();", "Name your hero and begin");
addMainMenuEntry(MenuLoadGame, "Load Game", "showLoadGameScreen();", "Go on from a saved game");
addMainMenuEntry(MenuOptions, "Options", "showOptionsScreen();", "Sound and subtitles");
addMainMenuEntry(MenuQuit, "Quit", "quit();", "Leave the demo");
