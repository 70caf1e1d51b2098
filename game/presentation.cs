// The 3D view's presentations, played by the presentation manager: the
// level intro (the still picture fades away under the title card while
// the intro camera flies to the party), the border that pulses while the
// cursor rests on someone to talk to, the combat entry and exit, and the
// victory screen with the experience bars, level-ups and the found items,
// the item presentation of something picked up, and the HUD's row of what
// the party carries.
// The view itself is the game view (PlayGui, a GameTSCtrl): the cursor over
// the ground asks for the ground cursor and a held button walks the
// player's character there; over the villager within 25 units it asks for
// the context cursor, and a click opens the talk pop-up, whose Talk button
// brings the party into place and flies the camera to the conversation.
// Name plates follow the party on screen.

// Texts take no clicks: a name plate over a button leaves it the click.
new GuiControlProfile(PresentationTextProfile)
{
   modal = false;
   fontType = "Arial";
   fontSize = 16;
   fontColor = "255 255 255 255";
};

// The screen-wide overlays (borders, gloom, still pictures, the title card)
// let the clicks through to the game view under them.
new GuiControlProfile(PresentationOverlayProfile)
{
   modal = false;
};

new GuiControlProfile(PresentationPanelProfile)
{
   opaque = true;
   fillColor = "20 24 40 230";
};

new GuiControlProfile(PresentationBarProfile)
{
   opaque = true;
   fillColor = "60 60 90 255";
   fillColorHL = "240 200 60 255";
};

/// The presentation controls on the play screen, over the 3D view.
function presentationAddControls(%screen)
{
   // The cell transition slides the game view away and back: it rides a
   // slider of its own, behind everything else on the play screen.
   %slider = new GuiSlideInCtrl(PlayGuiSlider)
   {
      Profile = PresentationOverlayProfile; HorizSizing = "width"; VertSizing = "height"; Position = "0 0"; Extent = "800 600";
   };
   %screen.add(%slider);
   %slider.add(PlayGui);
   %screen.bringToFront(%slider);
   %screen.add(new GuiPanelCtrl(RegularBorderGui)
   {
      Profile = PresentationOverlayProfile; HorizSizing = "width"; VertSizing = "height"; Position = "0 0"; Extent = "800 600";
      bitmap = "gui/border"; backgroundColor = "0 0 0 0"; Visible = false;
   });
   %screen.add(new GuiPanelCtrl(CombatBorderGui)
   {
      Profile = PresentationOverlayProfile; HorizSizing = "width"; VertSizing = "height"; Position = "0 0"; Extent = "800 600";
      bitmap = "gui/border"; backgroundColor = "0 0 0 0"; Visible = false;
   });
   %screen.add(new GuiFadeinAlphaBitmapCtrl(CombatEntryGloomOverlay)
   {
      Profile = PresentationOverlayProfile; HorizSizing = "width"; VertSizing = "height"; Position = "0 0"; Extent = "800 600";
      bitmap = "gui/gloom"; waitTime = 0; fadeinTime = 300; Visible = false;
   });
   %screen.add(new GuiSlideInCtrl(ScreenShotGuiSlider)
   {
      Profile = PresentationOverlayProfile; HorizSizing = "width"; VertSizing = "height"; Position = "0 0"; Extent = "800 600";
      Visible = false;
      new GuiBitmapCtrl(ScreenShotGui) { Profile = PresentationOverlayProfile; HorizSizing = "width"; VertSizing = "height"; Extent = "800 600"; };
   });
   %screen.add(new GuiUnveilChildCtrl(CombatEntryUnveilCtrl)
   {
      Profile = PresentationOverlayProfile; Position = "200 250"; Extent = "400 100"; timeToUnveil = 0.4; wipeTime = 0.3; Visible = false;
      new GuiBitmapCtrl(CombatEntryBanner) { Profile = PresentationOverlayProfile; Extent = "400 100"; bitmap = "gui/title"; };
   });
   %screen.add(new GuiFadeoutBitmapCtrl(FullScreenFadeoutBitmap)
   {
      Profile = PresentationOverlayProfile; HorizSizing = "width"; VertSizing = "height"; Position = "0 0"; Extent = "800 600";
      waitTime = 200; fadeoutTime = 600; Visible = false;
   });
   %screen.add(new GuiFadeinAlphaBitmapCtrl(LevelIntroText)
   {
      Profile = PresentationOverlayProfile; Position = "144 60"; Extent = "512 256"; bitmap = "gui/splash";
      waitTime = 0; fadeinTime = 500; holdTime = 600; fadeOutTime = 400; Visible = false;
   });
   %screen.add(new GuiControl(TalkPopup)
   {
      Profile = PresentationPanelProfile; Position = "330 380"; Extent = "140 70"; Visible = false;
      new GuiTextCtrl(TalkPopupTitle) { Profile = PresentationTextProfile; Position = "10 6"; Extent = "120 20"; };
      new GuiButtonCtrl(TalkPopupButton)
      {
         Profile = DemoButtonProfile; Position = "10 30"; Extent = "120 32"; text = "Talk";
         Command = "presentationContextAction();";
      };
   });
   // The conversation's line, and the click that ends it.
   %screen.add(new GuiControl(TalkLinePanel)
   {
      Profile = PresentationPanelProfile; Position = "150 340"; Extent = "500 136"; Visible = false;
      new GuiMLTextCtrl(TalkLineText) { Profile = PresentationTextProfile; Position = "12 10"; Extent = "476 80"; };
      new GuiButtonCtrl(TalkFarewellButton)
      {
         Profile = DemoButtonProfile; Position = "190 96"; Extent = "120 32"; text = "Farewell";
         Command = "presentationEndTalk();";
      };
   });
   presentationAddInventoryHud(%screen);
   presentationAddVictoryScreen(%screen);
   presentationAddItemPresentation(%screen);
   for (%i = 0; %i < 3; %i++)
   {
      %member = getWord("Orvin Vesk Ulmar", %i);
      %screen.add(new GuiPlayerFollowingCtrl(%member @ "NamePlate")
      {
         Profile = PresentationOverlayProfile; Extent = "80 20"; TSControl = "PlayGui"; offset = "0 -40";
         new GuiTextCtrl() { Profile = PresentationTextProfile; Extent = "80 20"; text = %member; };
      });
   }
}

/// One panel per party member and the click prompt.
function presentationAddVictoryScreen(%screen)
{
   %gui = new GuiControl(CombatVictoryGui)
   {
      HorizSizing = "width"; VertSizing = "height"; Position = "0 0"; Extent = "800 600"; Visible = false;
   };
   %screen.add(%gui);
   %x = 40;
   for (%m = 0; %m < 3; %m++)
   {
      %member = getWord("Vesk Orvin Ulmar", %m);
      %panel = new GuiControl("CombatVictoryGui" @ %member)
      {
         Profile = PresentationPanelProfile; Position = %x SPC 140; Extent = "220 200"; Visible = false;
      };
      %gui.add(%panel);
      %panel.add(new GuiTextCtrl() { Profile = PresentationTextProfile; Position = "10 8"; Extent = "200 20"; text = %member; });
      %panel.add(new GuiTextCtrl("CombatVictory" @ %member @ "Level") { Profile = PresentationTextProfile; Position = "10 32"; Extent = "200 20"; });
      %panel.add(new GuiTextCtrl("CombatVictory" @ %member @ "Experience") { Profile = PresentationTextProfile; Position = "10 56"; Extent = "200 20"; });
      %panel.add(new GuiTextCtrl("CombatVictory" @ %member @ "EarnedText") { Profile = PresentationTextProfile; Position = "10 80"; Extent = "200 20"; });
      %panel.add(new GuiLevelCtrl("CombatVictory" @ %member @ "ExperienceBar") { Profile = PresentationBarProfile; Position = "10 106"; Extent = "200 14"; range = "0 1"; });
      %panel.add(new GuiTextCtrl("CombatVictory" @ %member @ "LevelUpStamp") { Profile = PresentationTextProfile; Position = "10 128"; Extent = "200 20"; text = "LEVEL UP!"; Visible = false; });
      %panel.add(new GuiTextCtrl("CombatVictory" @ %member @ "HitPointsText") { Profile = PresentationTextProfile; Position = "10 150"; Extent = "200 20"; Visible = false; });
      %x += 250;
   }
   %items = new GuiControl(CombatVictoryGuiItems) { Position = "40 370"; Extent = "720 90"; Visible = false; };
   %gui.add(%items);
   // The bar for n items holds a background splat and an icon splat (its image and amount) per item.
   for (%n = 1; %n <= 2; %n++)
   {
      %bar = new GuiControl("CombatVictoryGuiItemBar" @ %n) { Profile = PresentationPanelProfile; Position = "0 0"; Extent = (%n * 100) SPC 80; Visible = false; };
      %items.add(%bar);
      for (%i = 0; %i < %n; %i++)
      {
         %bar.add(new GuiSplatCtrl() { Position = (%i * 100 + 10) SPC 10; Extent = "60 60"; timeToSplat = 0.3; Visible = false; });
         %icon = new GuiSplatCtrl() { Position = (%i * 100 + 10) SPC 10; Extent = "60 60"; timeToSplat = 0.3; Visible = false; };
         %bar.add(%icon);
         %icon.add(new GuiBitmapCtrl() { Extent = "40 40"; bitmap = "gui/hud/posAttack"; });
         %icon.add(new GuiTextCtrl() { Profile = PresentationTextProfile; Position = "40 40"; Extent = "40 20"; });
      }
   }
   %gui.add(new GuiTextCtrl(CombatVictoryClickToContinue)
   {
      Profile = PresentationTextProfile; Position = "320 470"; Extent = "200 20"; text = "Click to continue"; Visible = false;
   });
   // A click hurries the bars along, and once they are done goes on.
   %gui.add(new GuiButtonCtrl(CombatVictoryContinueButton)
   {
      Profile = DemoButtonProfile; Position = "340 500"; Extent = "120 32"; text = "Continue";
      Command = "PresentationManager_CombatVictoryGuiClick();";
   });
   %gui.add(new GuiControl(CombatVictoryGuiSpecialAttackInfo) { Extent = "800 600"; Visible = false; });
}

/// The bar that shows an item just received, and the click that puts it away.
/// The icon rides the bar: putting the bar away puts it away too.
function presentationAddItemPresentation(%screen)
{
   %screen.add(new GuiBitmapCtrl(InGameItemPresentationBmpBackground)
   {
      Profile = PresentationPanelProfile; Position = "230 70"; Extent = "70 70"; Visible = false;
   });
   %screen.add(new GuiBitmapCtrl(InGameItemPresentationBar)
   {
      Profile = PresentationPanelProfile; Position = "220 60"; Extent = "360 90"; Visible = false;
      new GuiMLTextCtrl(InGameItemPresentationText) { Profile = PresentationTextProfile; Position = "100 12"; Extent = "250 20"; };
      new GuiMLTextCtrl(InGameItemPresentationTooltipText) { Profile = PresentationTextProfile; Position = "100 40"; Extent = "250 20"; };
      new GuiSplatCtrl(InGameItemPresentationSplat)
      {
         Position = "15 15"; Extent = "60 60"; timeToSplat = 0.3; Visible = false;
         new GuiBitmapCtrl(InGameItemPresentationBmp) { Extent = "60 60"; };
      };
      new GuiBitmapCtrl(InGameItemPresentationMaxBmp) { Position = "60 60"; Extent = "20 20"; Visible = false; };
   });
   %screen.add(new GuiControl(InGameItemPresentationClick)
   {
      Position = "340 160"; Extent = "120 60"; Visible = false;
      new GuiButtonCtrl(InGameItemPresentationOkButton)
      {
         Profile = DemoButtonProfile; Position = "0 24"; Extent = "120 32"; text = "OK";
         Command = "PresentationManager_InGameItemPresentationClick();";
      };
   });
   %screen.add(new GuiTextCtrl(InGameItemPresentationClickToContinue)
   {
      Profile = PresentationTextProfile; Position = "330 160"; Extent = "140 20"; text = "Click to continue"; Visible = false;
   });
}

/// What was picked up (adventure.cs): the item presentation shows %data,
/// the item the party got, with its %name and %description, and the HUD counts it.
function presentationItemFound(%data, %name, %description)
{
   presentationInventoryRefresh();
   PresentationManager_UponLevelEntryInitObjects();
   PresentationManager_TriggerInGameItemPresentation(%data);
   // The texts are the caller's: the game has no language table to look them up in.
   InGameItemPresentationText.setText(strupr(getSubStr(%name, 0, 1)) @ getSubStr(%name, 1, strlen(%name)));
   InGameItemPresentationTooltipText.setText(%description);
}

// The HUD's items, what the party carries (adventure.cs): each its block's
// icon, dim while none is held, and its count.
$Presentation::hudItems = "Potion GearItem OldKeyData";

/// The HUD's row of items, at the bottom left over the 3D view.
function presentationAddInventoryHud(%screen)
{
   %count = getWordCount($Presentation::hudItems);
   %hud = new GuiControl(InventoryHud)
   {
      Profile = PresentationPanelProfile; VertSizing = "top"; Position = "20 484"; Extent = (%count * 64 + 4) SPC 48;
   };
   %screen.add(%hud);
   for (%i = 0; %i < %count; %i++)
   {
      %item = getWord($Presentation::hudItems, %i);
      %hud.add(new GuiStateBitmapCtrl("InventoryHud" @ %item)
      {
         Profile = PresentationOverlayProfile; Position = (%i * 64 + 6) SPC 4; Extent = "40 40";
         numStates = 2; bitmap = %item.iconBitmap;
      });
      %hud.add(new GuiTextCtrl("InventoryHud" @ %item @ "Count")
      {
         Profile = PresentationTextProfile; Position = (%i * 64 + 44) SPC 24; Extent = "22 20";
      });
   }
}

/// The HUD shows what the party holds now: at the scene's arrival, a pick-up,
/// the chest's key and each change of an inventory's count (battleHud.cs).
function presentationInventoryRefresh()
{
   if (!isObject(InventoryHud))
      return;
   for (%i = 0; %i < getWordCount($Presentation::hudItems); %i++)
   {
      %item = getWord($Presentation::hudItems, %i);
      %held = adventureHeld(%item);
      ("InventoryHud" @ %item).state = %held > 0;
      ("InventoryHud" @ %item @ "Count").setText(%held > 0 ? "x" @ %held : "");
   }
}

function enableInGameItemsActionMap() { $Presentation::itemShown++; }

// ---- the game view's callbacks ---------------------------------------------------------------

function GameTSCtrl::setDefaultCursor(%this) { $Presentation::cursor = "default"; }
function GameTSCtrl::setGroundCursor(%this) { $Presentation::cursor = "ground"; }
function GameTSCtrl::setAttackCursor(%this) { $Presentation::cursor = "attack"; }
function GameTSCtrl::setContextCursor(%this, %target) { $Presentation::cursor = "context"; }

/// The player's character walks where the button is held (on the server of
/// the local game): the click hands it back to its leader navigator, which
/// takes the point where the button is let go as its goal.
function GameTSCtrl::clientClickedMoveTo(%this, %point)
{
   $Presentation::moves++;
   if (!isObject(Orvin))
      return;
   Orvin.enableAIFollowMode();
   Orvin.setMoveDestination(%point);
}

function GameTSCtrl::enableContext(%this, %x, %y, %z, %mouseX, %mouseY, %target)
{
   $Presentation::talkTarget = %target;
   // The heading names what was clicked: the context's Title (the clicked
   // object may be the view's ghost, which carries no fields of the script's).
   TalkPopupTitle.setText(%target.getContext(0).Title);
   TalkPopupButton.setText(%target.getContext(0).Label);
   TalkPopup.setVisible(true);
   echo("Demo: the talk pop-up opens");
}

function GameTSCtrl::disableContext(%this)
{
   TalkPopup.setVisible(false);
}

/// The pop-up's button: the first context's Command runs on the clicked object.
function presentationContextAction()
{
   TalkPopup.setVisible(false);
   %target = $Presentation::talkTarget;
   if (!isObject(%target) || %target.getNumContexts() == 0)
      return;
   call(%target.getContext(0).Command, %target);
}

/// Talk: the party walks into place before the villager and the camera flies to the conversation.
function presentationTalk()
{
   TalkPopup.setVisible(false);
   if (!isObject(Villager))
      return;
   %at = Villager.getPosition();
   %markers = "";
   for (%i = 0; %i < 3; %i++)
   {
      %marker = new Marker("TalkSpot" @ %i);
      SceneViewGroup.add(%marker);
      %marker.setTransform((getWord(%at, 0) - 1.5 + %i * 1.5) SPC (getWord(%at, 1) - 2.5) SPC getWord(%at, 2) SPC "0 0 1 0");
   }
   MoveCharactersIntoDialogPosition(Orvin, TalkSpot0, Vesk, TalkSpot1, Ulmar, TalkSpot2);
   new Marker(TalkCameraSpot);
   SceneViewGroup.add(TalkCameraSpot);
   TalkCameraSpot.setTransform(getWord(%at, 0) SPC (getWord(%at, 1) - 7) SPC (getWord(%at, 2) + 2) SPC "0 0 1 0");
   presentationCameraPath();
   SetConversationCamera(TalkCameraSpot);
   echo("Demo: the conversation begins");
   PlaytestBeginDialog("Villager");
   TalkLineText.setText(adventureTalk(Villager));
   TalkLinePanel.setVisible(true);
}

function presentationEndTalk()
{
   if (TalkLinePanel.isVisible())
      PlaytestEndDialog();
   TalkLinePanel.setVisible(false);
   ConversationDoneRestoreCamera();
}

// ---- the manager's callbacks -----------------------------------------------------------------

function isPauseMenuActive() { return 0; }
function isAgencyScreenUp() { return 0; }
function MakeSureItemPresentationIsGone() {}
function testAndSetForFirstTimeReceivingItem(%item) { return 0; }
function StopLoadingGuiFlash() {}
function TestToTurnOnTutorial() {}
function CombatVictorySetHappyCrap() {}
function CombatVictorySetNormalCrap() {}
function FadeTextIn(%control, %from, %step)
{
   %control.setOpacity(1);
}
function PlayGUI::enableCombatGui() { $Presentation::hud = "combat"; }
function PlayGUI::enableMainGUI() { $Presentation::hud = "main"; }

function DoneLevelIntro()
{
   $Presentation::introDone++;
   echo("Demo: the level intro is done");
}

function setNormalGameplayCamera()
{
   if (isObject(LocalClientConnection) && isObject(LocalClientConnection.Camera))
      LocalClientConnection.setCameraObject(LocalClientConnection.Camera);
}

function combatEndPresentationDone(%result)
{
   $Presentation::combatDone = %result;
   echo("Demo: the victory screen is done");
}

/// The path the intro camera flies (the level intro and the conversation
/// camera set its two markers), made once per scene and bound to the manager.
function presentationCameraPath()
{
   if (isObject(levelStartInterpolationPath))
      return;
   %path = new Path(levelStartInterpolationPath) { isLooping = false; };
   SceneViewGroup.add(%path);
   %path.add(new Marker(levelStartInterpolationPath_m0));
   // The flight ends at the second marker: nothing comes after it.
   %path.add(new Marker(levelStartInterpolationPath_m1) { msToNext = 0; });
   %start = new Marker(LevelIntroStart);
   SceneViewGroup.add(%start);
   %start.setTransform("0 -16 8 1 0 0 0.4");
   PresentationManager_UponLevelEntryInitObjects();
}

/// Each name plate follows its member's client copy; the HUD shows what the party holds.
function presentationSceneArrived()
{
   presentationInventoryRefresh();
   for (%i = 0; %i < 3; %i++)
   {
      %member = getWord("Orvin Vesk Ulmar", %i);
      (%member @ "NamePlate").setControlObject(isObject(%member) ? sceneViewGhostOf(%member) : 0);
   }
}

/// The level intro from the intro camera's start to the player's character.
function presentationLevelIntro()
{
   PresentationManager_UponLevelEntryInitObjects();
   presentationSceneArrived();
   presentationCameraPath();
   PresentationManager_BeginFirstTimeLevelIntro("gui/title", "quorl_ep1/permanent/Global/welcome_chime", "",
                                                LevelIntroStart, LocalClientConnection.Camera);
}

// ---- the battle's presentations ----------------------------------------------------------------

// With $Presentation::battleOnTrigger set, walking into the encounter's
// zone starts the battle behind the combat entry (village.cs); a battle won
// after it ends on the victory screen, which hands out the experience and
// the found items. Scripts that walk the party there for other reasons
// may clear it.
$Presentation::battleOnTrigger = true;
$Presentation::battle = false;
$Presentation::foundItems = "Potion 2 Potion 3";

/// The group of the goblins' encounter the combat entry names (its music plays at the battle's start).
function presentationEncounterGroup()
{
   if (!isObject(GoblinEncounters))
   {
      %group = new SimGroup(GoblinEncounters);
      SceneViewGroup.add(%group);
      %group.add(new Encounter(GoblinEncounter) { encounterMusic = "quorl_ep1/permanent/Global/welcome_chime"; });
      SceneViewGroup.add(new ScriptObject(BattleEntry));
   }
   return GoblinEncounters;
}

function presentationBattleOnTrigger()
{
   if (!$Presentation::battleOnTrigger || !isObject(BattleDirector) || BattleDirector.combatIsActive() ||
       PresentationManager_getState() != 0)
      return;
   PresentationManager_UponLevelEntryInitObjects();
   PresentationManager_BeginCombatEncounterTransition(BattleEntry, presentationEncounterGroup(), 0);
}

/// The entry's end: the battle begins.
function BattleEntry::start(%this, %group, %second)
{
   $Presentation::battle = startSceneBattle();
   echo("Demo: the combat entry is done");
}

/// Whether the battle's end is the victory screen's (which then credits the experience).
function presentationVictory(%winners)
{
   if (!$Presentation::battle)
      return false;
   $Presentation::battle = false;
   if (%winners.getName() !$= "PlayerParty")
      return false;
   PresentationManager_CombatVictory($Battle::experience, $Presentation::foundItems);
   return true;
}
