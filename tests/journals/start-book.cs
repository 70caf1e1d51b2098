// The session of the journal start-book (tools/record-journal.sh
// start-book): the start screen's tab book switched to its notes and back by
// clicks on its tabs, then the frame set's column and row dividers dragged.
// Everything reaches the game as posted input or as a yielded call, so the
// journal replays it; the checks only look.
function startBookJournalCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

/// A posted click; the frame after it shows what it did.
function startBookJournalClick(%x, %y)
{
   testPostMouse("click", %x, %y);
   testRunFrames(1, 16);
}

/// A posted drag from one point to another, through the middle.
function startBookJournalDrag(%x, %y, %toX, %toY)
{
   testPostMouse("down", %x, %y);
   testPostMouse("move", (%x + %toX) / 2, (%y + %toY) / 2);
   testPostMouse("up", %toX, %toY);
   testRunFrames(1, 16);
}

yield("showStartScreen");
testRunFrames(1, 16);
startBookJournalCheck("the session starts on the start screen", Canvas.getContent(), StartScreen.getId());

// The tabs are 24 high across the top of the book (at 6 30 in the window at 590 40).
startBookJournalClick(606, 82);
startBookJournalCheck("a click on the Notes tab shows the notes", StartNotesPage.isVisible(), 1);
testSaveFrame("start-book-notes");
startBookJournalClick(670, 82);
startBookJournalCheck("a click on the Frames tab shows the frames", StartFramesPage.isVisible(), 1);

// The frame set fills the page below the tabs: its column divider at 96, its row divider at 120.
startBookJournalDrag(690, 150, 660, 150);
startBookJournalCheck("the column divider follows the drag", StartFrames.getColumnOffset(1) < 96, 1);
startBookJournalDrag(640, 212, 640, 242);
startBookJournalCheck("the row divider follows the drag", StartFrames.getRowOffset(1) > 120, 1);
testSaveFrame("start-book-divided");
