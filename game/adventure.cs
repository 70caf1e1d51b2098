// The demo's adventure layer on the server end of the 3D view's local game:
// the progress table Progress (a GameState, made with the scene), the two
// things on the ground and their picking up, the talk context the villager
// carries (her line follows the answer given to Mira, the key MiraAnswer),
// the old key the chest holds, and saving and loading: F5 in the 3D view
// saves slot 1 (saves/slot1.cs, the progress table written out, with the
// party's experience and potions); Load Game runs a save through
// loadGameState, which checks it first, and the next scene takes up what
// it holds: the party's standing, the chest open once it was opened, and
// nothing on the ground that was picked up.
//
// On the ground lie a healing potion, under the glint by the path
// (particles.cs), and a gear of the mill wheel the goblins broke, a key
// item. Each has a pick-up zone around it (a trigger box): the player's
// character walking in picks it up, once, with a sound and a burst of
// sparks; the potion joins the party's inventory, the gear counts in its
// key of the progress table (Gear), and the item presentation and the HUD
// show it (presentation.cs). The Pick up button picks up the potion too.

datablock ItemData(GroundPotionData)
{
   shapeFile = "quorl/data/shapes/potion.dts";
   pickUpName = "a healing potion";
   lightType = "PulsingLight";
   lightColor = "1 0.35 0.3 1";
   lightTime = 800;
   lightRadius = 2;
   // What picking it up gives: one of the party's combat items.
   combatItem = "Potion";
   description = "It gives back " @ $Battle::potionHeal @ " hit points in battle.";
};

datablock ItemData(GroundGearData)
{
   shapeFile = "quorl/data/shapes/gear.dts";
   pickUpName = "a gear of the mill wheel";
   // What picking it up gives: one more in its adventure item's key.
   adventureItem = "GearItem";
   description = "The goblins broke the wheel; this belongs in it.";
};

/// The adventure items the party carries, each counted by its key of the progress table.
datablock AdventureItemData(GearItem)
{
   shapeFile = "quorl/data/shapes/gear.dts";
   iconBitmap = "gui/hud/gear";
   gameStateFieldName = "Gear";
};

datablock AdventureItemData(OldKeyData)
{
   shapeFile = "quorl/data/shapes/chip.dts";
   iconBitmap = "gui/hud/oldKey";
   gameStateFieldName = "adv_Key";
};

datablock TriggerData(GroundItemZoneData)
{
   tickPeriodMS = 100;
};

datablock ContextDatablock(TalkContext)
{
   Icon = "quorl/data/gui/talk.png";
   Command = "presentationTalk";
   // The pop-up's button and heading.
   Label = "Talk";
   Title = "Mira";
   // A way of its own: the game view pulses the border over her (presentation.cs).
   Direction = "talk";
   Condition = "";
};

// The potion lies under the glint (particles.cs), the gear before the
// goblins on the right, off the ways the party walks to the stage and to
// the encounter (the way back from behind the stage, at x 0.5, passes its
// zone with 0.4 to spare).
$Adventure::potionPlace = getWords($Particles::glintPlace, 0, 1) SPC -0.05;
$Adventure::gearPlace = "1.8 -2.1 -0.05";
// A pick-up zone's half width: the character's box reaching this near the item picks it up.
$Adventure::reach = 0.5;

/// The progress table and the things on the ground not yet picked up, into %group.
function adventurePlace(%group)
{
   if (!isObject(Progress))
      new GameState(Progress);
   adventurePlaceItem(%group, GroundPotion, GroundPotionData, $Adventure::potionPlace);
   adventurePlaceItem(%group, GroundGear, GroundGearData, $Adventure::gearPlace);
   echo("Demo: the potion and the gear lie on the ground");
   adventureRestoreParty();
}

/// The ground item %name of %data at %place with its pick-up zone (the
/// item's zone field), unless the progress table says it was picked up.
function adventurePlaceItem(%group, %name, %data, %place)
{
   if (adventureFound(%name))
      return;
   %item = new Item(%name) { dataBlock = %data; static = true; rotate = true; position = %place; };
   %group.add(%item);
   // A trigger's polyhedron: its corner, then its three edges.
   %reach = $Adventure::reach;
   %corner = VectorSub(%place, %reach SPC %reach SPC 0.1);
   %item.zone = new Trigger(%name @ "Zone")
   {
      dataBlock = GroundItemZoneData;
      polyhedron = %corner SPC (2 * %reach) @ " 0 0 0 " @ (2 * %reach) @ " 0 0 0 2";
   };
   %item.zone.item = %item;
   %group.add(%item.zone);
}

/// Whether this game picked up the ground item %name (its progress key Found_<name>).
function adventureFound(%name)
{
   return isObject(Progress) && Progress.getFieldValue("Found_" @ %name);
}

/// Only the player's character picks things up; the companions walk over them.
function GroundItemZoneData::onEnterTrigger(%data, %trigger, %obj)
{
   if (isObject(Orvin) && %obj == Orvin.getId())
      adventurePickUp(%trigger.item);
}

/// Picks up a ground item: what it gives is the party's, a sound and a
/// burst of sparks where it lay, the progress table remembers it, and the
/// item presentation and the HUD show it. False when it is gone already.
function adventurePickUp(%item)
{
   // Its zone and the Pick up button may both ask before it goes.
   if (!isObject(%item) || adventureFound(%item.getName()))
      return false;
   Progress.setFieldValue("Found_" @ %item.getName(), 1);
   %data = %item.getDataBlock();
   if (isObject(%data.combatItem) && isObject(PartyInventory))
      PartyInventory.addObject(%data.combatItem, true, 1);
   if (isObject(%data.adventureItem))
      adventureCount(%data.adventureItem);
   FMODPlayEvent("quorl_ep1/permanent/Global/item_pickup");
   // The potion's sparks are its glint's (particles.cs).
   if (%item.getName() !$= "GroundPotion" || !particlesPickUp())
      particlesBurst(%item.getGroup(), %item.getPosition());
   echo("Demo: " @ %data.pickUpName @ " is picked up");
   // Not deleted here: this may run in the zone's callback.
   %item.zone.schedule(0, delete);
   %item.schedule(0, delete);
   presentationItemFound(isObject(%data.combatItem) ? %data.combatItem : %data.adventureItem, %data.pickUpName,
                         %data.description);
   return true;
}

/// One more of an adventure item: its key of the progress table counts it.
function adventureCount(%adventureItem)
{
   %key = %adventureItem.gameStateFieldName;
   Progress.setFieldValue(%key, Progress.getFieldValue(%key) + 1);
   echo("Demo: the party holds " @ %key SPC Progress.getFieldValue(%key));
}

/// How many of %data the party holds: an adventure item's key of the
/// progress table counts it, a combat item the party's inventory.
function adventureHeld(%data)
{
   if (%data.gameStateFieldName !$= "")
      return isObject(Progress) ? Progress.getFieldValue(%data.gameStateFieldName) + 0 : 0;
   return isObject(PartyInventory) ? PartyInventory.getItemQuantityByItemDatablockId(%data.getId()) : 0;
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

/// Whether the chest was opened in this game (a new scene places it open).
function adventureChestWasOpened()
{
   return isObject(Progress) && Progress.OpenedChest;
}

/// The chest holds the old key: opening it gives it to the party, once.
function adventureChestOpened()
{
   if (adventureChestWasOpened())
      return;
   Progress.OpenedChest = true;
   adventureTakeKey();
   presentationInventoryRefresh();
}

/// Takes up the old key: its adventure item's key counts one more.
function adventureTakeKey()
{
   adventureCount(OldKeyData);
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
