// The demo level's placements, on the server end of the local game: the
// player's character and the two companions, standing in front of the
// stage, facing it. The level has no collision ground yet (the mission
// objects bring one), so the characters walk without gravity.

$Level::orvinPlace = "0 -3.2 0";
$Level::veskPlace = "-0.9 -3.6 0";
$Level::ulmarPlace = "0.9 -3.6 0";

function levelPlaceCharacter(%group, %name, %data, %place)
{
   %character = new Player(%name) { dataBlock = %data; };
   %group.add(%character);
   %character.setTransform(%place SPC "0 0 1 0");
   %character.enableGravityOnPlayer(false);
   return %character;
}

/// Places the party into group; the player's character is Orvin.
function levelPlaceParty(%group)
{
   levelPlaceCharacter(%group, Orvin, OrvinData, $Level::orvinPlace);
   // The player's character holds the sword (weapons.cs).
   Orvin.setWeapon(SwordWeapon);
   levelPlaceCharacter(%group, Vesk, VeskData, $Level::veskPlace);
   levelPlaceCharacter(%group, Ulmar, UlmarData, $Level::ulmarPlace);
   echo("Demo: the party is placed");
}
