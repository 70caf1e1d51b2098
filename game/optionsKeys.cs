// The Options screen's key binding: a button shows the key that greets
// (kept in $pref::Input::greetKey, "g" at first); a click on it shows a
// prompt over the screen whose GuiInputCtrl takes the next key pressed and
// binds it in DemoKeys, the demo's own action map. A mouse button keeps the
// old key; Escape returns to the main menu as everywhere. The greeting adds a
// line to the message log (heroScreen.cs). Needs optionsScreen.cs and
// heroScreen.cs (executed first).

if ($pref::Input::greetKey $= "")
   $pref::Input::greetKey = "g";

new GuiControlProfile(KeyCaptureBackProfile)
{
   opaque = true;
   fillColor = "0 0 0 170";
   modal = true;
};

new GuiControlProfile(KeyCaptureProfile)
{
   canKeyFocus = true;
   modal = true;
};

new GuiTextCtrl(OptionsGreetKeyLabel)
{
   Profile = OptionsLabelProfile;
   Position = "40 364";
   Extent = "150 24";
   text = "Greet key";
};
new GuiBitmapButtonTextCtrl(OptionsGreetKey)
{
   Profile = MenuButtonProfile;
   Position = "200 356";
   Extent = "200 40";
   bitmap = $MainMenu::buttonImages;
   text = $pref::Input::greetKey;
   Command = "optionsCaptureGreetKey();";
};
OptionsPanel.add(OptionsGreetKeyLabel);
OptionsPanel.add(OptionsGreetKey);

new GuiControl(KeyCaptureDialog)
{
   Profile = KeyCaptureBackProfile;
   HorizSizing = "width";
   VertSizing = "height";
   Extent = "800 600";

   new GuiTextCtrl(KeyCapturePrompt)
   {
      Profile = MenuNoticeProfile;
      HorizSizing = "center";
      VertSizing = "center";
      Position = "150 285";
      Extent = "500 30";
      text = "Press the key to greet with";
   };
   new GuiInputCtrl(KeyCapture)
   {
      Profile = KeyCaptureProfile;
      HorizSizing = "width";
      VertSizing = "height";
      Extent = "800 600";
   };
};

function demoGreet()
{
   demoLog(($Game::heroName $= "" ? "Someone" : $Game::heroName) @ " greets everyone.");
}

/// Binds the greeting to key, in place of the key it had.
function optionsSetGreetKey(%key)
{
   DemoKeys.unbind(keyboard, $pref::Input::greetKey);
   $pref::Input::greetKey = %key;
   DemoKeys.bindCmd(keyboard, %key, "demoGreet();", "");
   OptionsGreetKey.setText(%key);
   demoLog("The greet key is now " @ %key @ ".");
}

function optionsCaptureGreetKey()
{
   Canvas.pushDialog(KeyCaptureDialog, 0);
}

// The device and input name are data: only a keyboard key is bound.
function KeyCapture::onInputEvent(%this, %device, %name, %make)
{
   if (%make !$= "1")
      return;
   Canvas.popDialog(KeyCaptureDialog);
   if (%device $= "keyboard")
      optionsSetGreetKey(%name);
   else
      echo("Demo: the greet key stays " @ $pref::Input::greetKey);
}

DemoKeys.bindCmd(keyboard, $pref::Input::greetKey, "demoGreet();", "");
