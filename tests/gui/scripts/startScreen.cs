// End-to-end checks of the demo's start screen in the running program (shown
// as the villager's dialogue after New Game shows it): its window, the
// window's tab book and frame set, and the fonted title. The main menu is
// shown again at the end.
function startScreenCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

showStartScreen();
startScreenCheck("the start screen is shown", Canvas.getContent(), StartScreen.getId());
startScreenCheck("the start window is awake and titled", StartWindow.isAwake() SPC StartWindow.text, "1 Workshop");
startScreenCheck("the start book shows its last page", StartBook.getCount() SPC StartNotesPage.isVisible() SPC
                 StartFramesPage.isVisible(), "2 0 1");
startScreenCheck("the start book's pages carry their titles", StartNotesPage.getValue() SPC StartFramesPage.getValue(),
                 "Notes Frames");
StartBook.selectPage(0);
startScreenCheck("selecting the first page shows it", StartNotesPage.isVisible() SPC StartFramesPage.isVisible(),
                 "1 0");
startScreenCheck("the frame set splits its page in two by two", StartFrames.getColumnCount() SPC
                 StartFrames.getRowCount() SPC StartFrames.getColumnOffset(1), "2 2 96");
startScreenCheck("the title is a text control", StartTitleText.getClassName() SPC StartTitleText.getValue(),
                 "GuiTextCtrl Halcyne");
eval(StartWindow.closeCommand);
startScreenCheck("the close command hides the window", StartWindow.isVisible(), "0");
StartWindow.setVisible(true);
demoEscape();
startScreenCheck("Escape returns to the main menu", Canvas.getContent(), MainMenu.getId());
