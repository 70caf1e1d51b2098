// The Options screen: music and effects volume sliders bound to their
// "$pref::Audio::" variables (Shift snaps them to tenths), a level meter that
// sets the click volume and clicks at it, and a subtitle check box bound to
// "$pref::Gui::subtitles"; optionsChoices.cs and optionsKeys.cs add their
// rows below. Back saves the "$pref::" variables to $Demo::prefsFile and
// returns to the main menu, which shows "Settings saved".
// Needs startScreen.cs and mainMenu.cs (executed first).

new GuiControlProfile(OptionsLabelProfile)
{
   fontType = "Arial";
   fontSize = 16;
   fontColor = "220 226 240 255";
};

new GuiControlProfile(OptionsSliderProfile)
{
   fontType = "Arial";
   fontSize = 16;
   fontColor = "220 226 240 255";
   bitmap = "gui/slider.png";
   soundButtonOver = "quorl_ep1/permanent/Global/menu_hover";
};

new GuiControlProfile(OptionsMeterProfile)
{
   bitmap = "gui/meter.png";
   fillColorHL = "120 200 110 255";
   fillColor = "50 60 90 255";
   soundButtonDown = "quorl_ep1/permanent/Global/generic_item_click";
};

new GuiControlProfile(OptionsCheckBoxProfile)
{
   fontType = "Arial";
   fontSize = 16;
   fontColor = "220 226 240 255";
   fontColorHL = "255 236 190 255";
   bitmap = "gui/checkbox.png";
   soundButtonDown = "quorl_ep1/permanent/Global/generic_item_click";
};

new GuiControl(OptionsScreen)
{
   Profile = MenuBackdropProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiControl(OptionsPanel)
   {
      Profile = DemoPanelProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "160 65";
      Extent = "480 470";

      new GuiTextCtrl(OptionsTitle)
      {
         Profile = DemoTitleTextProfile;
         HorizSizing = "width";
         Position = "16 20";
         Extent = "448 40";
         text = "Options";
      };
      new GuiTextCtrl() { Profile = OptionsLabelProfile; Position = "40 90"; Extent = "150 24"; text = "Music volume"; };
      new GuiSliderCtrl(OptionsMusicSlider)
      {
         Profile = OptionsSliderProfile;
         Position = "200 86";
         Extent = "240 20";
         range = "0 1";
         ticks = 9;
         Variable = "$pref::Audio::musicVolume";
         AltCommand = "FMODMusicVolumeAdjust($pref::Audio::musicVolume);";
      };
      new GuiTextCtrl() { Profile = OptionsLabelProfile; Position = "40 140"; Extent = "150 24"; text = "Effects volume"; };
      new GuiSliderCtrl(OptionsEffectsSlider)
      {
         Profile = OptionsSliderProfile;
         Position = "200 136";
         Extent = "240 20";
         range = "0 1";
         ticks = 9;
         Variable = "$pref::Audio::sfxVolume";
         AltCommand = "FMODSFXVolumeAdjust($pref::Audio::sfxVolume);";
      };
      new GuiTextCtrl() { Profile = OptionsLabelProfile; Position = "40 190"; Extent = "150 24"; text = "Click volume"; };
      new GuiLevelCtrl(OptionsClickLevel)
      {
         Profile = OptionsMeterProfile;
         Position = "200 190";
         Extent = "240 16";
         range = "0 1";
         Command = "$pref::Audio::clickVolume = OptionsClickLevel.getValue();";
      };
      new GuiCheckBoxCtrl(OptionsSubtitles)
      {
         Profile = OptionsCheckBoxProfile;
         Position = "40 236";
         Extent = "240 24";
         text = "Subtitles";
         Variable = "$pref::Gui::subtitles";
      };
      new GuiBitmapButtonTextCtrl(OptionsBack)
      {
         Profile = MenuButtonProfile;
         HorizSizing = "center";
         VertSizing = "top";
         Position = "140 410";
         Extent = "200 40";
         bitmap = $MainMenu::buttonImages;
         text = "Back";
         Command = "closeOptionsScreen();";
      };
   };
};

// The controls take the saved values each time the screen opens.
function showOptionsScreen()
{
   OptionsMusicSlider.value = $pref::Audio::musicVolume;
   OptionsEffectsSlider.value = $pref::Audio::sfxVolume;
   OptionsClickLevel.setValue($pref::Audio::clickVolume);
   Canvas.setContent(OptionsScreen);
}

function closeOptionsScreen()
{
   saveDemoPrefs();
   showMainMenu();
   showMainMenuNotice("Settings saved");
}
