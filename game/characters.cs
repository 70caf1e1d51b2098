// The demo's characters: the player's own character and the two companions,
// Vesk and Ulmar, on the character shape (quorl/data/shapes/character.dts).
// The shape's footsteps are labelled here ("leftStep", "rightStep" on
// "run") and the blow of "attack" ("hit"); the characters play the
// footfall of the ground they step on, and the swing and impact sounds
// their attack shows (the block sound when the blow was blocked). Each character echoes
// when it reaches the destination it was given.

datablock TSShapeConstructor(CharacterDts)
{
   baseShape = "quorl/data/shapes/character.dts";
   animTrigger = "run 0.25 leftStep";
   animTrigger = "run 0.75 rightStep";
   // The blow lands as the swing comes down (combat.cs applies it then).
   animTrigger = "attack 0.5 hit";
};

// The created character's block: its appearance items come from the game state.
// Every member of the party is of the character type "Hero" (the level rows, combat.cs).
datablock CrapPlayerData(OrvinData)
{
   shapeFile = "quorl/data/shapes/character.dts";
   boundingBox = "0.6 0.6 1.8";
   maxForwardSpeed = 4;
   characterType = "Hero";
   // Walking through the mist by the path parts it (the radius is compared
   // with the squared distance: about a unit's reach).
   particleForceActive = true;
   particleForceRadius = 1.2;
   particleForceAmount = 0.4;
   combatSound0 = "quorl_ep1/permanent/Animation/gen_swing";
   combatHitSound0 = "quorl_ep1/permanent/Animation/gen_impact";
};

datablock PlayerData(VeskData)
{
   shapeFile = "quorl/data/shapes/character.dts";
   boundingBox = "0.6 0.6 1.8";
   maxForwardSpeed = 4;
   characterType = "Hero";
   // Comrades follow at their own angle about the player, each keeping the
   // side it is placed on (Vesk at -x of him, Ulmar at +x; the angle turns
   // the way back to the party clockwise). With the sides swapped their ways
   // cross, and two that set off together meet head-on there and push him
   // off his goal.
   followAngle = -2.4;
   particleForceActive = true;
   particleForceRadius = 1.2;
   particleForceAmount = 0.4;
   combatSound0 = "quorl_ep1/permanent/Animation/gen_swing";
   combatHitSound0 = "quorl_ep1/permanent/Animation/gen_impact";
};

datablock PlayerData(UlmarData : VeskData)
{
   followAngle = 2.4;
};

function characterReached(%data, %obj)
{
   echo("Demo: " @ %obj.getName() @ " reached " @ %obj.getMoveDestination());
}

/// A walk of the player's character is over. One the keys steered set his
/// leader navigator aside (sceneView.cs): it takes him back now, standing
/// where he is, so that a click later walks him to its point (taken back
/// only by the click, it would first take his place at the button's release
/// for its goal, and stop him there).
function OrvinData::onReachDestination(%data, %obj)
{
   characterReached(%data, %obj);
   %obj.enableAIFollowMode();
}
function VeskData::onReachDestination(%data, %obj) { characterReached(%data, %obj); }
function UlmarData::onReachDestination(%data, %obj) { characterReached(%data, %obj); }
