// The shape viewer as a content author opens it: F10's GUI editor, File >
// Shape Viewer... (posted clicks), then every shape the viewer lists loaded
// by a click on its row: the one shape shown (the set "showSet"), the
// sequence list naming its sequences, the thread playing; then the totem
// clicked again, played and stopped with the panel's buttons: Stop freezes
// the thread's position. The frame shape-viewer-totem is kept. Close and F10
// take the screens away, and the main menu is shown again.
$viewerFailed = 0;

function viewerCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
   {
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
      $viewerFailed++;
   }
}

function viewerClickAt(%x, %y)
{
   testPostMouse("move", %x, %y);
   testPostMouse("click", %x, %y);
   testRunFrames(2, 16);
}

/// A click in row %row of a text list (scrolled into view first).
function viewerClickRow(%list, %row)
{
   %list.scrollVisible(%row);
   testRunFrames(1, 16);
   %at = %list.getGlobalPosition();
   %rowHeight = getWord(%list.getExtent(), 1) / %list.rowCount();
   viewerClickAt(getWord(%at, 0) + 16, getWord(%at, 1) + mFloor((%row + 0.5) * %rowHeight));
}

function viewerClickButton(%button)
{
   %at = %button.getGlobalCenter();
   viewerClickAt(getWord(%at, 0), getWord(%at, 1));
}

/// The rows of a text list as one text, separated by spaces.
function viewerRows(%list)
{
   %text = "";
   for (%i = 0; %i < %list.rowCount(); %i++)
      %text = %text @ (%i ? " " : "") @ %list.getRowText(%i);
   return %text;
}

// Each demo shape and the sequences it carries.
$viewerSequences["blast.dts"] = "ambient";
$viewerSequences["chest.dts"] = "open";
$viewerSequences["character.dts"] = "root combatroot combatidle run hit death victory1 Attack";
$viewerSequences["figure.dts"] = "walk";
$viewerSequences["sword.dts"] = "fire_vis fire ambient spin";
$viewerSequences["totem.dts"] = "swing walk";
$viewerShapes = "barrel.dts blast.dts bolt.dts character.dts chest.dts chip.dts crate.dts figure.dts gear.dts ground.dts hut.dts " @
                "misc/cylinder.dts misc/sphere.dts plinth.dts potion.dts rock.dts stage.dts sword.dts target.dts totem.dts tree.dts";

function viewerTestRun()
{
   showMainMenu();
   testRunFrames(2, 16);
   testPostKey("f10");
   testRunFrames(2, 16);
   // File is the bar's first menu; Shape Viewer... its fourth row.
   %bar = DemoGuiMenuBar.getGlobalPosition();
   viewerClickAt(getWord(%bar, 0) + 10, getWord(%bar, 1) + 10);
   %background = Canvas.getObject(Canvas.getCount() - 1);
   %list = %background.getClassName() $= "GuiMenuBackgroundCtrl" ? %background.getObject(0).getObject(0) : "";
   viewerCheck("File opens its list with Shape Viewer...", %list !$= "" && strstr(%list.getRowText(3), "Shape Viewer...") >= 0,
               1);
   if (%list !$= "")
      viewerClickRow(%list, 3);
   viewerCheck("File > Shape Viewer... shows the viewer", ShapeViewerScreen.isAwake() SPC ShapeViewerView.isAwake(), "1 1");
   viewerCheck("the viewer lists the demo's shapes", viewerRows(ShapeViewerList), $viewerShapes);
   %empty = testSaveFrame("shape-viewer-empty");

   for (%row = 0; %row < ShapeViewerList.rowCount(); %row++)
   {
      %shape = ShapeViewerList.getRowText(%row);
      viewerClickRow(ShapeViewerList, %row);
      testRunFrames(2, 16);
      viewerCheck(%shape @ ": a click shows it, the one shape of showSet", isObject(showSet) && showSet.getCount() == 1 &&
                  showSet.getObject(0).getClassName() $= "SceneObject", 1);
      viewerCheck(%shape @ ": the sequence list names its sequences", viewerRows(sequenceList), $viewerSequences[%shape]);
      viewerCheck(%shape @ ": a thread for a shape with sequences", threadList.rowCount(),
                  $viewerSequences[%shape] $= "" ? 0 : 1);
   }

   // The totem shown again, its arm swinging.
   %totemRow = 0;
   for (%row = 0; %row < ShapeViewerList.rowCount(); %row++)
      if (ShapeViewerList.getRowText(%row) $= "totem.dts")
         %totemRow = %row;
   viewerClickRow(ShapeViewerList, %totemRow);
   testRunFrames(2, 16);
   viewerCheck("the totem is shown", ShapeViewerList.getRowText(ShapeViewerList.getSelectedRow()), "totem.dts");
   testRunFrames(10, 32);
   %early = threadPosition.getValue();
   testRunFrames(10, 32);
   %later = threadPosition.getValue();
   viewerCheck("its thread plays: the position slider moves", %later != %early, 1);
   %frame = testSaveFrame("shape-viewer-totem");
   viewerCheck("the view shows the shape", %frame !$= %empty, 1);
   viewerClickButton(ShapeViewerStopButton);
   %stopped = threadPosition.getValue();
   testRunFrames(10, 32);
   viewerCheck("Stop (showStop) freezes the position", threadPosition.getValue(), %stopped);
   viewerClickButton(ShapeViewerPlayButton);
   testRunFrames(10, 32);
   viewerCheck("Play runs it again", threadPosition.getValue() != %stopped, 1);

   viewerClickButton(ShapeViewerCloseButton);
   viewerCheck("Close takes the viewer and its shape away", ShapeViewerScreen.isAwake() SPC showSet.getCount(), "0 0");
   testPostKey("f10");
   testRunFrames(2, 16);
   if ($viewerFailed == 0)
      echo("PASS the shape viewer shows, plays and stops the demo's shapes");
   testPostMouse("move", 400, 300);
   testRunFrames(1, 16);
   showMainMenu();
}

viewerTestRun();
