// The demo's adventure layer on the server end of the 3D view's local game:
// the progress table Progress (a GameState, made with the scene), two
// things on the ground (a healing potion that glows with a pulsing light,
// and the old key, an adventure item counted by the key adv_Key), the talk
// context the villager carries (her line follows the answer given to Mira,
// the key MiraAnswer), the key the chest holds, and saving and loading: F5
// in the 3D view saves slot 1 (saves/slot1.cs, the progress table written
// out, with the party's experience and potions); Load Game runs a save
// through loadGameState, which checks it first, and the next scene's party
// takes up what it holds.

datablock ItemData(GroundPotionData)
{
   shapeFile = "quorl/data/shapes/potion.dts";
   pickUpName = "a healing potion";
   lightType = "PulsingLight";
   lightColor = "1 0.35 0.3 1";
   lightTime = 800;
   lightRadius = 2;
};

datablock ItemData(GroundKeyData)
{
   shapeFile = "quorl/data/shapes/chip.dts";
   pickUpName = "the old key";
};

/// What the key counts in the progress table.
datablock AdventureItemData(OldKeyData)
{
   shapeFile = "quorl/data/shapes/chip.dts";
   gameStateFieldName = "adv_Key";
};

datablock ContextDatablock(TalkContext)
{
   Icon = "quorl/data/gui/talk.png";
   Command = "adventureTalk";
   // A way of its own: the game view pulses the border over her (presentation.cs).
   Direction = "talk";
   Condition = "";
};

// Far out on the grass, away from the stage and the battle: their spin and
// glow keep no other view from holding still.
$Adventure::potionPlace = "6.5 -6.5 0.1";
$Adventure::keyPlace = "-6.5 -6.5 0.05";

/// The progress table and the things on the ground, into %group.
function adventurePlace(%group)
{
   if (!isObject(Progress))
      new GameState(Progress);
   %group.add(new Item(GroundPotion)
   {
      dataBlock = GroundPotionData;
      static = true;
      rotate = true;
      position = $Adventure::potionPlace;
   });
   %group.add(new Item(GroundKey)
   {
      dataBlock = GroundKeyData;
      static = true;
      position = $Adventure::keyPlace;
      adventureItem = OldKeyData;
   });
   echo("Demo: the potion and the key lie on the ground");
   adventureRestoreParty();
}

$Adventure::party = "Orvin Vesk Ulmar";

/// The party's standing into the progress table: each member's experience
/// (XP_<member>, never less than the table holds) and the potions the party
/// carries (adv_Potion).
function adventureStoreParty()
{
   for (%i = 0; %i < getWordCount($Adventure::party); %i++)
   {
      %member = getWord($Adventure::party, %i);
      %key = "XP_" @ %member;
      if (isObject(%member) && %member.getXP() > Progress.getFieldValue(%key))
         Progress.setFieldValue(%key, %member.getXP());
   }
   if (isObject(PartyInventory))
      Progress.adv_Potion = PartyInventory.getItemQuantityByItemDatablockId(Potion.getId());
}

/// A new scene's party takes up the standing the progress table keeps (a loaded game's).
function adventureRestoreParty()
{
   for (%i = 0; %i < getWordCount($Adventure::party); %i++)
   {
      %member = getWord($Adventure::party, %i);
      %xp = Progress.getFieldValue("XP_" @ %member);
      if (isObject(%member) && %xp > 0)
         %member.setXP(%xp);
   }
   if (!isObject(PartyInventory))
      return;
   %more = Progress.adv_Potion - PartyInventory.getItemQuantityByItemDatablockId(Potion.getId());
   if (%more > 0)
      PartyInventory.addObject(Potion, true, %more);
}

/// The villager's talk: a conversation flag of the progress table. Her line
/// (markup, the result) follows what the hero answered Mira (MiraAnswer).
function adventureTalk(%who)
{
   Progress.TalkedToVillager = true;
   echo("Demo: talked to the villager");
   if (Progress.MiraAnswer $= "yes")
      %line = "Mira told me you would help. The goblins past the path broke the wheel; the old key opens its shed.";
   else if (Progress.MiraAnswer $= "no")
      %line = "Mira is still waiting for you at the mill.";
   else
      %line = "Good day, stranger.";
   echo("Demo: the villager says: " @ %line);
   return "<spush><color:ffecbe>Villager:<spop><br>" @ %line;
}

/// The chest holds the old key: opening it gives it to the party.
function adventureChestOpened()
{
   adventureTakeKey();
}

/// Takes up the key: its adventure item's key counts one more.
function adventureTakeKey()
{
   %key = GroundKey.adventureItem.gameStateFieldName;
   Progress.setFieldValue(%key, Progress.getFieldValue(%key) + 1);
   echo("Demo: the key is taken (" @ %key @ " " @ Progress.getFieldValue(%key) @ ")");
}

/// Writes the progress table to a save slot.
function saveGame(%slot)
{
   if (!isObject(Progress))
      return false;
   adventureStoreParty();
   Progress.SaveDate = PlatformGetLocalTimeString();
   %file = loadGameFile(%slot);
   createPath(%file);
   %saved = Progress.save(%file);
   if (%saved)
      Progress.setDirty(false);
   echo("Demo: saved slot " @ %slot @ (%saved ? "" : " FAILED"));
   return %saved;
}

/// Load Game's step: a save that passes the check replaces the progress table.
function onLoadGame(%slot, %file)
{
   %loaded = loadGameState(%file);
   echo("Demo: loaded slot " @ %slot @ (%loaded ? "" : " FAILED"));
   return %loaded;
}
