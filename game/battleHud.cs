// The battle HUD of the 3D view, on the client end of the local game (its
// controls read the server's characters and timer banks directly, as the
// battle panel does). When a battle begins the battle menu slides in from
// the right: a row for each party member with its health bar (hit points,
// status icons), its initiative button filling in its track as the
// member's attack timer runs down and, as the button's companion, the
// attack button, active only while the timer is full; a click on it
// queues the member's attack and starts the timer again, and the button
// drains. Beside it, while the party holds a potion, the potion button
// waits on the member's item timer in the same way: a click on it asks for
// a companion, and a click on that companion in the view queues the
// member's potion for it (combat.cs throws it; it heals where it lands).
// Below the rows the team-up button serves Orvin and Vesk: it is
// active once at most one of their team-up timers still runs, and a click
// queues TwinStrike, which both deliver. Every hit splats its damage over
// the health bar it hit, or beside the enemy leader's health ring at the
// top, whose ring (a BossHealth) follows the leader's hit points. When the
// battle ends the menu slides out again.

new GuiControlProfile(BattleHudClearProfile)
{
   opaque = false;
   modal = false;
};

new GuiControlProfile(BattleHudPanelProfile)
{
   opaque = true;
   fillColor = "20 24 40 200";
   modal = false;
};

new GuiControlProfile(BattleHudNameProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "255 236 190 255";
   modal = false;
};

new GuiControlProfile(BattleHudBarProfile)
{
   fontType = "Arial";
   fontSize = 12;
   fontColor = "255 255 255 255";
   justify = "center";
   modal = false;
};

new GuiControlProfile(BattleHudTrackProfile)
{
   opaque = true;
   fillColor = "40 44 64 255";
   modal = false;
};

new GuiControlProfile(BattleHudInitiativeProfile)
{
   opaque = true;
   fillColor = "240 200 60 255";
   modal = false;
};

new GuiControlProfile(BattleHudButtonProfile)
{
   fontType = "Arial";
   fontSize = 14;
   fontColor = "255 255 255 255";
   fontColorHL = "255 236 190 255";
   fontColorNA = "150 150 160 255";
   fontColorSEL = "220 226 240 255";
   justify = "center";
   soundButtonOver = "quorl_ep1/permanent/Global/menu_hover";
   soundButtonDown = "quorl_ep1/permanent/Global/generic_item_click";
   modal = true;
};

new GuiControlProfile(BattleHudSplatProfile)
{
   fontType = "Arial";
   fontSize = 18;
   fontStyle = "Bold";
   fontColor = "255 250 230 255";
   justify = "center";
   modal = false;
};

/// The party's rows, top to bottom, and the enemy leader the ring follows.
$BattleHud::members = "Orvin Vesk Ulmar";
$BattleHud::leader = "Goblin1";
$BattleHud::rowHeight = 66;
/// Milliseconds of the menu's slides and of a splat's stay.
$BattleHud::slideTime = 600;
$BattleHud::splatStay = 900;

new GuiSlideInCtrl(BattleHudMenu)
{
   Profile = BattleHudPanelProfile;
   HorizSizing = "left";
   Position = "470 20";
   Extent = "310 256";
   slideInFrom = "Right";
   Visible = false;
};

/// A splat named %name at %position, %extent in %parent: a burst behind its text, both growing with it.
function battleHudAddSplat(%parent, %name, %position, %extent)
{
   %splat = new GuiSplatCtrl(%name)
   {
      Profile = BattleHudClearProfile;
      Position = %position;
      Extent = %extent;
      scaleFactor = 2.2;
      timeToSplat = 0.5;
      Visible = false;
   };
   %parent.add(%splat);
   %splat.add(new GuiBitmapCtrl()
   {
      Profile = BattleHudClearProfile;
      HorizSizing = "width";
      VertSizing = "height";
      Extent = %extent;
      bitmap = "gui/hud/splat";
   });
   %splat.add(new GuiTextCtrl(%name @ "Text")
   {
      Profile = BattleHudSplatProfile;
      HorizSizing = "width";
      VertSizing = "height";
      Position = "0" SPC (getWord(%extent, 1) / 2 - 11);
      Extent = getWord(%extent, 0) SPC 22;
   });
}

/// A choice of row %row at x %x below %top: its initiative track and button
/// (of %class) and, as the button's companion, the choice's button with its
/// %bitmap, %text and %command. %names are the three controls' names, before the row.
function battleHudAddChoice(%row, %x, %top, %names, %class, %bitmap, %text, %command)
{
   %track = new GuiControl(getWord(%names, 0) @ %row)
   {
      Profile = BattleHudTrackProfile;
      Position = %x SPC (%top + 4);
      Extent = "47 14";
   };
   BattleHudMenu.add(%track);
   %track.add(new GuiInitiativeButtonCtrl(getWord(%names, 1) @ %row)
   {
      Profile = BattleHudInitiativeProfile;
      class = %class;
      Extent = "47 14";
      Active = true;
      row = %row;
   });
   BattleHudMenu.add(new GuiBitmapButtonTextCtrl(getWord(%names, 2) @ %row)
   {
      Profile = BattleHudButtonProfile;
      Position = %x SPC (%top + 22);
      Extent = "47 26";
      bitmap = %bitmap;
      text = %text;
      Active = false;
      Command = %command;
   });
}

/// Row %row of the menu: name, health bar, the attack and the potion (each with its initiative), splat.
function battleHudAddRow(%row)
{
   %top = 6 + %row * $BattleHud::rowHeight;
   BattleHudMenu.add(new GuiTextCtrl("BattleHudName" @ %row)
   {
      Profile = BattleHudNameProfile;
      Position = "10" SPC %top;
      Extent = "120 18";
   });
   BattleHudMenu.add(new GuiHealthBar("BattleHudBar" @ %row)
   {
      Profile = BattleHudBarProfile;
      Position = "6" SPC (%top + 18);
      Extent = "190 30";
      drawCentre = "0.26 0.6";
      meterHeight = 12;
      meterLengthMin = 40;
      statusIconSize = "14 14";
      statusIconSpacing = 2;
      posAttackIcon = "gui/hud/posAttack";
      negAttackIcon = "gui/hud/negAttack";
      posDefenseIcon = "gui/hud/posDefense";
      negDefenseIcon = "gui/hud/negDefense";
      posInitiativeIcon = "gui/hud/posInitiative";
      negInitiativeIcon = "gui/hud/negInitiative";
      stunnedIcon = "gui/hud/stunned";
      bleedingIcon = "gui/hud/bleeding";
   });
   battleHudAddChoice(%row, 205, %top, "BattleHudTrack BattleHudInitiative BattleHudAttack", "BattleHudInitiative",
                      "gui/hud/attackButton", "Slash", "battleHudAttack(" @ %row @ ");");
   battleHudAddChoice(%row, 254, %top, "BattleHudItemTrack BattleHudItem BattleHudPotion", "",
                      "gui/hud/potionButton", "Potion", "battleHudPotion(" @ %row @ ");");
   battleHudAddSplat(BattleHudMenu, "BattleHudSplat" @ %row, "96" SPC (%top + 14), "64 32");
}

for ($BattleHud::row = 0; $BattleHud::row < getWordCount($BattleHud::members); $BattleHud::row++)
   battleHudAddRow($BattleHud::row);

BattleHudMenu.add(new GuiTeamUpButtonCtrl(BattleHudTeamUp)
{
   Profile = BattleHudButtonProfile;
   Position = "6 198";
   Extent = "150 30";
   bitmap = "gui/hud/teamButton";
   Command = "battleHudTeamUp();";
});
BattleHudTeamUp.add(new GuiTextCtrl()
{
   Profile = BattleHudBarProfile;
   Position = "0 7";
   Extent = "150 16";
   text = "Twin Strike";
});
BattleHudMenu.add(new GuiTextCtrl()
{
   Profile = BattleHudNameProfile;
   Position = "164 205";
   Extent = "140 18";
   text = "Orvin and Vesk";
});
BattleHudMenu.add(new GuiTextCtrl(BattleHudHint)
{
   Profile = BattleHudNameProfile;
   Position = "10 234";
   Extent = "290 18";
   Visible = false;
});

// The enemy leader's ring: a dark track, the trail (the shown health,
// gliding) and the red ring (the health now) in front of it.
new GuiControl(BattleBossFrame)
{
   Profile = BattleHudClearProfile;
   HorizSizing = "center";
   Position = "352 16";
   Extent = "96 124";
   Visible = false;

   new GuiBitmapCtrl()
   {
      Profile = BattleHudClearProfile;
      Extent = "96 96";
      bitmap = "gui/hud/bossRingTrack";
   };
   new GuiCircleBitmapCtrl(BattleBossTrail)
   {
      Profile = BattleHudClearProfile;
      Extent = "96 96";
      bitmap = "gui/hud/bossRingTrail";
      spin = 180;
      numSegmentsInCircle = 48;
   };
   new GuiCircleBitmapCtrl(BattleBossRing)
   {
      Profile = BattleHudClearProfile;
      Extent = "96 96";
      bitmap = "gui/hud/bossRing";
      spin = 180;
      numSegmentsInCircle = 48;
   };
   new GuiTextCtrl(BattleBossName)
   {
      Profile = BattleHudBarProfile;
      Position = "0 100";
      Extent = "96 18";
   };
};
battleHudAddSplat(BattleBossFrame, "BattleFoeSplat", "8 32", "80 32");

PlayGuiBase.add(BattleHudMenu);
PlayGuiBase.add(BattleBossFrame);

// ---- the battle --------------------------------------------------------------------------------------

/// The timer handle of %item in %member's own inventory (its first entry when %item is ""); -1 for none.
function battleHudTimerOf(%member, %item)
{
   %inventory = %member.getName() @ "Inventory";
   %bank = %member.findTimerBank();
   for (%inventory.getFirst(); !%inventory.reachedEnd(); %inventory.getNext())
      if (%item $= "" || %inventory.getCurrentItemID() == %item.getId())
         return %inventory.getCurrentTimerHandle(%bank);
   return -1;
}

/// Binds the HUD to the battle's fighters and slides the menu in.
function battleHudOpen()
{
   for (%row = 0; %row < getWordCount($BattleHud::members); %row++)
   {
      %member = getWord($BattleHud::members, %row);
      $BattleHud::ready[%row] = 0;
      %name = "BattleHudName" @ %row;
      %name.setText(%member);
      %bar = "BattleHudBar" @ %row;
      %bar.setControlObject(%member);
      %button = "BattleHudInitiative" @ %row;
      %button.setTimer(%member.findTimerBank(), battleHudTimerOf(%member, ""));
      %button.clearOtherControls();
      %button.addOtherControl("BattleHudAttack" @ %row);
      %button = "BattleHudItem" @ %row;
      %button.setTimer(%member.findTimerBank(), battleHudTimerOf(%member, Potion));
      %button.clearOtherControls();
      %button.addOtherControl("BattleHudPotion" @ %row);
      // The button names the member's own attack (combat.cs).
      %attackButton = "BattleHudAttack" @ %row;
      if ($Battle::attackOf[%member] !$= "")
         %attackButton.setText($Battle::attackOf[%member]);
   }
   BattleHudTeamUp.clearTimers();
   for (%i = 0; %i < 2; %i++)
   {
      %member = getWord($BattleHud::members, %i);
      BattleHudTeamUp.addTimer(%member.findTimerBank());
      $BattleHud::teamTimer[%i] = battleHudTimerOf(%member, TwinStrike);
   }
   $BattleHud::picks = 0;
   $BattleHud::teamUps = 0;
   $BattleHud::potions = 0;
   battleHudAimPotion(-1);
   battleHudShowPotions();
   BattleBossName.setText($BattleHud::leader);
   if (isObject(BattleBossHealth))
      BattleBossHealth.delete();
   new BossHealth(BattleBossHealth) { desiredHealth = 1; };
   BattleBossHealth.assignSlideControl(BattleBossTrail);
   BattleBossHealth.assignPopControl(BattleBossRing);
   BattleBossFrame.setVisible(true);
   BattleHudMenu.slideIn($BattleHud::slideTime);
   battleHudWatch();
}

function BattleHudMenu::onDoneSlide(%this, %in)
{
   echo("Demo: the battle menu is " @ (%in ? "in" : "out"));
}

// An initiative button full (or no longer full): its member may attack.
function BattleHudInitiative::onStateChange(%this, %full)
{
   if (!%full)
      return;
   $BattleHud::ready[%this.row]++;
   echo("Demo: " @ getWord($BattleHud::members, %this.row) @ " may attack");
}

/// Row %row's attack: queued on a living goblin, its timer started again.
function battleHudAttack(%row)
{
   %member = getWord($BattleHud::members, %row);
   if ($Battle::over || !BattleDirector.combatIsActive() || !isObject(%member) || !%member.isAlive())
      return;
   %bank = %member.findTimerBank();
   %button = "BattleHudInitiative" @ %row;
   %timer = %button.getHandle();
   if (%bank.getInitiativePercentage(%timer) > 0 || !battleQueueAttack(%member, %bank, %timer, %member.getId()))
      return;
   %bank.resetSingleTimerInitiative(%timer);
   $BattleHud::picks++;
   echo("Demo: " @ %member @ " attacks");
}

/// The potion buttons and their tracks show while the party holds a potion.
function battleHudShowPotions()
{
   %shown = isObject(PartyInventory) && PartyInventory.getItemQuantityByItemDatablockId(Potion.getId()) > 0;
   for (%row = 0; %row < getWordCount($BattleHud::members); %row++)
   {
      %button = "BattleHudPotion" @ %row;
      %button.setVisible(%shown);
      %track = "BattleHudItemTrack" @ %row;
      %track.setVisible(%shown);
   }
   if (!%shown)
      battleHudAimPotion(-1);
}

function ItemInventoryProxy::onInventoryItemCountChange(%proxy, %menuId, %count)
{
   battleHudShowPotions();
   presentationInventoryRefresh();
}

/// Row %row's potion is to be given: the hint asks for the companion (-1: none is).
function battleHudAimPotion(%row)
{
   $BattleHud::potionRow = %row;
   BattleHudHint.setVisible(%row >= 0);
   if (%row >= 0)
      BattleHudHint.setText("Click a companion for " @ getWord($BattleHud::members, %row) @ "'s potion");
}

/// Row %row's potion button: it asks for a companion (a second click takes it back).
function battleHudPotion(%row)
{
   %member = getWord($BattleHud::members, %row);
   if ($Battle::over || !BattleDirector.combatIsActive() || !isObject(%member) || !%member.isAlive())
      return;
   battleHudAimPotion($BattleHud::potionRow == %row ? -1 : %row);
}

/// The companion %companion clicked in the view gets the aiming row's potion,
/// its item timer started again; whether it was queued.
function battleHudGivePotion(%companion)
{
   %row = $BattleHud::potionRow;
   if (%row < 0 || $Battle::over || !BattleDirector.combatIsActive())
      return false;
   %member = getWord($BattleHud::members, %row);
   %bank = %member.findTimerBank();
   %button = "BattleHudItem" @ %row;
   %timer = %button.getHandle();
   // The member may have fallen or its timer been spent meanwhile.
   if (!%member.isAlive() || %bank.getInitiativePercentage(%timer) > 0)
   {
      battleHudAimPotion(-1);
      return false;
   }
   if (!battleQueueItem(%member, %bank, %companion))
      return false;
   %bank.resetSingleTimerInitiative(%timer);
   battleHudAimPotion(-1);
   $BattleHud::potions++;
   echo("Demo: " @ %member @ " gives " @ %companion.getName() @ " a potion");
   return true;
}

function GameTSCtrl::onPlayerClicked(%this, %player, %x, %y)
{
   battleHudGivePotion(%player);
}

/// Orvin and Vesk's TwinStrike, both timers started again.
function battleHudTeamUp()
{
   %first = getWord($BattleHud::members, 0);
   %second = getWord($BattleHud::members, 1);
   if ($Battle::over || !BattleDirector.combatIsActive() || !%first.isAlive() || !%second.isAlive())
      return;
   if (!battleQueueAttack(%first, %first.findTimerBank(), $BattleHud::teamTimer[0],
                          %first.getId() SPC %second.getId()))
      return;
   for (%i = 0; %i < 2; %i++)
   {
      %member = getWord($BattleHud::members, %i);
      %bank = %member.findTimerBank();
      %bank.resetSingleTimerInitiative($BattleHud::teamTimer[%i]);
   }
   $BattleHud::teamUps++;
   echo("Demo: " @ %first @ " and " @ %second @ " strike together");
}

/// A splat of %text: shown, splatted, hidden again after a while.
function battleHudSplat(%splat, %text)
{
   cancel(%splat.hide);
   %label = %splat.getName() @ "Text";
   %label.setText(%text);
   %splat.setVisible(true);
   %splat.splat();
   %splat.hide = %splat.schedule($BattleHud::splatStay, "setVisible", false);
}

/// The hit of a strike (combat.cs): its splat, and the ring when the leader was hit.
function battleHudShowHit(%target, %lost)
{
   for (%row = 0; %row < getWordCount($BattleHud::members); %row++)
      if (%target.getName() $= getWord($BattleHud::members, %row))
      {
         battleHudSplat("BattleHudSplat" @ %row, "-" @ %lost);
         return;
      }
   battleHudSplat(BattleFoeSplat, %target.getName() SPC "-" @ %lost);
   if (%target.getName() $= $BattleHud::leader && isObject(BattleBossHealth))
      BattleBossHealth.desiredHealth = %target.getHitPoints() / %target.getMaxHitPoints();
}

/// Slides the menu out once the battle is over.
function battleHudWatch()
{
   if (!isObject(BattleDirector) || !BattleDirector.combatIsActive() || $Battle::over)
   {
      battleHudClose($BattleHud::slideTime);
      return;
   }
   schedule(250, 0, battleHudWatch);
}

/// The menu out (over %ms), the ring hidden, the buttons let go of the banks.
function battleHudClose(%ms)
{
   BattleHudMenu.abortSlide();
   BattleHudMenu.slideOut(%ms);
   BattleBossFrame.setVisible(false);
   if (isObject(BattleBossHealth))
      BattleBossHealth.delete();
   for (%row = 0; %row < getWordCount($BattleHud::members); %row++)
   {
      %button = "BattleHudInitiative" @ %row;
      %button.clearTimer();
      %button = "BattleHudItem" @ %row;
      %button.clearTimer();
      %bar = "BattleHudBar" @ %row;
      %bar.setControlObject(0);
   }
   BattleHudTeamUp.clearTimers();
   battleHudAimPotion(-1);
}
