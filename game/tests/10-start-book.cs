// The workshop window's tab book on the start screen: its tabs carry the
// pages' titles, and a posted click on a tab shows that page.
// Run by quorl_ep1 -testScripts (see the README); the start screen is opened
// as New Game's dialogue opens it (20-text.cs plays that way there) and the
// main menu shown again at the end.
function startBookCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

/// A posted click at the middle of a tab's first 20 pixels (tabs are 24 high
/// and at least 64 long; the first starts at the book's left edge).
function startBookClickTab(%index)
{
   %book = StartBook.getPosition();
   %window = StartWindow.getPosition();
   %x = getWord(%window, 0) + getWord(%book, 0) + 10 + %index * 64;
   %y = getWord(%window, 1) + getWord(%book, 1) + 12;
   testPostMouse("move", %x, %y);
   testPostMouse("down", %x, %y);
   testPostMouse("up", %x, %y);
   testRunFrames(1, 16);
}

showStartScreen();
startBookCheck("the pages are titled Notes and Frames", StartNotesPage.getValue() SPC StartFramesPage.getValue(),
               "Notes Frames");
startBookCheck("the book shows its last page", StartNotesPage.isVisible() SPC StartFramesPage.isVisible(), "0 1");
startBookClickTab(0);
startBookCheck("a click on the Notes tab shows the notes", StartNotesPage.isVisible() SPC StartFramesPage.isVisible(),
               "1 0");
startBookCheck("the notes page holds its note", StartNote.isVisible() SPC StartNote.getValue(),
               "1 Drag the title bar.");
startBookClickTab(1);
startBookCheck("a click on the Frames tab shows the frames again",
               StartNotesPage.isVisible() SPC StartFramesPage.isVisible(), "0 1");

testPostMouse("move", 400, 300);
testRunFrames(1, 16);
showMainMenu();
