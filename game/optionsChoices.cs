// The Options screen's choices from pop-up menus: the window's resolution
// (applied at once, kept in $pref::Video::windowedRes) and the difficulty
// (kept in $pref::Game::difficulty). A click opens a menu; Up and Down move in
// it, Return chooses and Escape closes it without a choice; the closed menu
// under the keyboard focus steps with Up and Down. The group of both,
// OptionsChoices, sits on the options screen under its sliders and shows the
// current choices each time the screen opens. Needs optionsScreen.cs
// (executed first).

$Options::resolutions = "640 480" TAB "800 600" TAB "1024 768" TAB "1280 720";
$Options::difficulties = "Easy" TAB "Normal" TAB "Hard";
if ($pref::Game::difficulty $= "")
   $pref::Game::difficulty = "Normal";

new GuiControlProfile(DemoPopUpProfile)
{
   opaque = true;
   border = 1;
   fillColor = "36 42 66 255";
   fillColorHL = "90 112 170 255";
   fillColorNA = "52 62 98 255";
   borderColorHL = "150 170 220 255";
   fontType = "Arial";
   fontSize = 16;
   fontColor = "220 226 240 255";
   fontColorHL = "255 236 190 255";
   fontColorSEL = "255 236 190 255";
   canKeyFocus = true;
   tab = true;
   modal = true;
};

new GuiControl(OptionsChoices)
{
   Profile = MenuClearProfile;
   Position = "40 268";
   Extent = "400 80";

   new GuiTextCtrl() { Profile = OptionsLabelProfile; Position = "0 6"; Extent = "150 24"; text = "Resolution"; };
   new GuiPopUpMenuCtrl(OptionsResolution)
   {
      Profile = DemoPopUpProfile;
      Position = "160 4";
      Extent = "240 28";
      maxPopupHeight = 200;
   };
   new GuiTextCtrl() { Profile = OptionsLabelProfile; Position = "0 46"; Extent = "150 24"; text = "Difficulty"; };
   new GuiPopUpMenuCtrl(OptionsDifficulty)
   {
      Profile = DemoPopUpProfile;
      Position = "160 44";
      Extent = "240 28";
      maxPopupHeight = 200;
   };
};
OptionsPanel.add(OptionsChoices);

/// Fills both menus, each showing the current choice.
function optionsChoicesRefresh()
{
   // Showing the current choices is no choice of the player's.
   $Options::filling = true;
   OptionsResolution.clear();
   %current = getWords(getRes(), 0, 1);
   %count = getFieldCount($Options::resolutions);
   for (%i = 0; %i < %count; %i++)
   {
      %size = getField($Options::resolutions, %i);
      OptionsResolution.add(getWord(%size, 0) @ " x " @ getWord(%size, 1), %i);
      if (%size $= %current)
         OptionsResolution.setSelected(%i);
   }
   OptionsDifficulty.clear();
   %count = getFieldCount($Options::difficulties);
   for (%i = 0; %i < %count; %i++)
   {
      OptionsDifficulty.add(getField($Options::difficulties, %i), %i);
      if (getField($Options::difficulties, %i) $= $pref::Game::difficulty)
         OptionsDifficulty.setSelected(%i);
   }
   $Options::filling = false;
}

function OptionsResolution::onSelect(%this, %id, %text)
{
   if ($Options::filling)
      return;
   %size = getField($Options::resolutions, %id);
   if (%size $= getWords(getRes(), 0, 1))
      return;
   if (setRes(getWord(%size, 0), getWord(%size, 1)))
   {
      $pref::Video::windowedRes = %size;
      echo("Demo: the window is now " @ %text);
   }
   else
      echo("Demo: the window could not become " @ %text);
}

function OptionsDifficulty::onSelect(%this, %id, %text)
{
   if ($Options::filling)
      return;
   $pref::Game::difficulty = %text;
   echo("Demo: difficulty " @ %text);
}

function OptionsChoices::onWake(%this)
{
   optionsChoicesRefresh();
}
