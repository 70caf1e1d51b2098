// The Load Game screen: the saved games to go on from (none yet in the
// demo) and a way back to the main menu. Needs startScreen.cs and
// mainMenu.cs (executed first).

new GuiControl(LoadGameScreen)
{
   Profile = MenuBackdropProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiControl(LoadGamePanel)
   {
      Profile = DemoPanelProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "200 120";
      Extent = "400 360";

      new GuiTextCtrl(LoadGameTitle)
      {
         Profile = DemoTitleTextProfile;
         HorizSizing = "width";
         Position = "16 20";
         Extent = "368 40";
         text = "Load Game";
      };
      new GuiTextCtrl(LoadGameEmpty)
      {
         Profile = MenuHintProfile;
         HorizSizing = "width";
         Position = "16 150";
         Extent = "368 24";
         text = "No saved games yet.";
      };
      new GuiBitmapButtonTextCtrl(LoadGameBack)
      {
         Profile = MenuButtonProfile;
         HorizSizing = "center";
         VertSizing = "top";
         Position = "100 296";
         Extent = "200 40";
         bitmap = $MainMenu::buttonImages;
         text = "Back";
         Command = "showMainMenu();";
      };
   };
};

function showLoadGameScreen()
{
   Canvas.setContent(LoadGameScreen);
}
