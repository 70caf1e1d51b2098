// Text as a player meets it, from the main menu: New Game asks for the
// hero's name, typed and pasted into its text edit; Return brings Mira's
// line as markup, and a click on the first answer's game link records it and
// lists it in the message log; on Options the greet key is bound by pressing
// a key, which then greets. The frames hero-name and dialogue are kept; the
// settings and the screen are left as found, with the main menu shown again.

function textCheck(%what, %got, %want)
{
   if (%got $= %want)
      echo("PASS " @ %what);
   else
      echo("FAIL " @ %what @ ": got \"" @ %got @ "\", wanted \"" @ %want @ "\"");
}

/// A posted click at a point inside a control, x and y pixels from its top-left corner.
function textClickAt(%control, %x, %y)
{
   %at = %control.getGlobalPosition();
   %px = getWord(%at, 0) + %x;
   %py = getWord(%at, 1) + %y;
   testPostMouse("move", %px, %py);
   testPostMouse("click", %px, %py);
   testRunFrames(2, 16);
}

function textClick(%control)
{
   %size = %control.getExtent();
   textClickAt(%control, mFloor(getWord(%size, 0) / 2), mFloor(getWord(%size, 1) / 2));
}

$textSaved = $pref::Input::greetKey TAB $Game::heroName;

// ---- the hero's name ----
showMainMenu();
testRunFrames(1, 16);
textClick(MenuNewGame);
textCheck("New Game asks for the hero's name", Canvas.getContent(), HeroScreen.getId());
HeroNameEdit.setText("");
testPostKey("shift a");
testPostKey("r");
testPostKey("i");
testPostKey("a");
testRunFrames(1, 16);
textCheck("typed keys make the name", HeroNameEdit.getText(), "Aria");
setClipboard("<color:ff0000> of the Mill and more");
testPostKey("ctrl v");
testRunFrames(1, 16);
textCheck("a paste drops its markup and stops at the field's 16 characters", HeroNameEdit.getText(),
          "Aria of the Mill");
testPostKey("backspace");
testPostKey("ctrl z");
testRunFrames(1, 16);
textCheck("Ctrl+Z undoes the last edit", HeroNameEdit.getText(), "Aria of the Mill");
testSaveFrame("hero-name");

// ---- Mira's line and the answers ----
testPostKey("return");
testRunFrames(2, 16);
textCheck("Return names the hero and shows the dialogue", Canvas.getContent() SPC $Game::heroName,
          DialogueScreen.getId() SPC "Aria of the Mill");
textCheck("the villager's line greets the hero by name",
          strstr(VillagerLine.getText(), "Welcome, Aria of the Mill!") >= 0, 1);
textCheck("the log lists the naming", DemoLog.getLineText(DemoLog.getNumLines() - 1),
          "The hero is called Aria of the Mill.");
testSaveFrame("dialogue");
// The first answer's link starts the answers' first line.
textClickAt(VillagerAnswers, 30, 10);
textCheck("a click on the first answer records it", $Game::villagerAnswer, "yes");
textCheck("the log lists the answer", DemoLog.getLineText(DemoLog.getNumLines() - 1),
          "Aria of the Mill agreed to help Mira.");
textCheck("Mira answers", strstr(VillagerLine.getText(), "Thank you") >= 0, 1);
textClick(DialogueContinue);
textCheck("To the workshop shows the start screen", Canvas.getContent(), StartScreen.getId());

// ---- Options: the greet key ----
$textSavedPrefs = $Demo::prefsFile;
$Demo::prefsFile = "testFrames/text-prefs.cs";
showMainMenu();
testRunFrames(1, 16);
textClick(MenuOptions);
textClick(OptionsGreetKey);
textCheck("the greet key button asks for a key", KeyCaptureDialog.isAwake() SPC KeyCapture.isAwake(), "1 1");
testPostKey("k");
testRunFrames(1, 16);
textCheck("the pressed key is bound", $pref::Input::greetKey SPC OptionsGreetKey.getText() SPC KeyCaptureDialog.isAwake(),
          "k k 0");
%lines = DemoLog.getNumLines();
testPostKey("k");
testRunFrames(1, 16);
textCheck("the bound key greets", DemoLog.getLineText(DemoLog.getNumLines() - 1), "Aria of the Mill greets everyone.");
textCheck("one greeting a press", DemoLog.getNumLines(), %lines + 1);

// Put the old key back, as a player would.
textClick(OptionsGreetKey);
testPostKey(getField($textSaved, 0));
testRunFrames(1, 16);
textCheck("the old key is bound again", $pref::Input::greetKey, getField($textSaved, 0));
textClick(OptionsBack);
fileDelete($Demo::prefsFile);
$Demo::prefsFile = $textSavedPrefs;
$Game::heroName = getField($textSaved, 1);
testPostMouse("move", 400, 300);
testRunFrames(1, 16);
showMainMenu();
