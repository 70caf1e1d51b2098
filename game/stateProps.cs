// The demo's state props, in the start screen's 3D view: a chest to the
// right of the party whose lid swings open (a click on it in the game
// view, then the pop-up's Open; or the Open button, or O) with a creak,
// and a barrel that drops from the sky onto the ground to the left and
// rests there (a rigid body). Both are made on the server end of the
// local game; their client copies play what the server's states say.
// As the chest opens a glow rises from it (a particle light). A chest once
// opened stays open in the game's progress: a saved game loads with it open.

datablock StatePropState(ChestClosedState)
{
   name = "Closed";
   sequenceName = "open";
   firstFrame = 0;
   lastFrame = 0;
};

datablock StatePropState(ChestOpeningState)
{
   name = "Opening";
   sequenceName = "open";
   nextStateName = "Open";
};

datablock StatePropState(ChestOpenState)
{
   name = "Open";
   sequenceName = "open";
   firstFrame = 30;
   lastFrame = 30;
};

// The hinge creaks as the lid starts to move.
datablock StatePropAudioEvent(ChestCreakEvent)
{
   stateName = "Opening";
   triggerTime = 0;
   soundEventName = "quorl_ep1/permanent/Global/chest_creak";
};

// As the lid opens a warm glow rises from inside: a particle light that
// takes its colour from its embers and flickers.
datablock SpriteParticleDataBlock(ChestGlowParticle)
{
   textureName[0] = "quorl/data/particles/glow";
   billboard = true;
   lifetime = 900;
   lifetimeVariance = 200;
   period = 60;
   ejectionVelocity = 0.4;
   baseSizeX = 0.25;
   lockScaleToX = true;
   color[0] = "1 0.8 0.3 0.9";
   color[4] = "1 0.45 0.1 0";
};

datablock NewParticleEmitterDataBlock(ChestGlowEmitter)
{
   name[0] = "ChestGlowParticle";
   lifetime = 2500;
};

datablock StatePropParticleLightEvent(ChestGlowEvent)
{
   stateName = "Opening";
   triggerTime = 0;
   emitter = ChestGlowEmitter;
   mask = "Environment,Actors,Props";
   noiseFreq = 6;
   noiseScale = 0.4;
   lightScale = 4;
};

// A closed chest offers Open in the game view's pop-up (presentation.cs).
datablock ContextDatablock(ChestContext)
{
   Icon = "gui/chestOpen";
   Command = "statePropsOpenChest";
   Label = "Open";
   // The pop-up's heading.
   Title = "Old chest";
   Direction = "";
   Condition = "";
};

datablock StateProp(ChestProp)
{
   shapeName = "quorl/data/shapes/chest.dts";
   states[0] = ChestClosedState;
   states[1] = ChestOpeningState;
   states[2] = ChestOpenState;
   events[0] = ChestCreakEvent;
   events[1] = ChestGlowEvent;
   // Every state it enters is told to its script (DemoChest::onAdoptNewState).
   saveState = true;
};

datablock StatePropState(BarrelStandingState)
{
   name = "Standing";
};

datablock StateProp(BarrelProp)
{
   shapeName = "quorl/data/shapes/barrel.dts";
   states[0] = BarrelStandingState;
   hasRigidBody = true;
   // A thud when it lands hard.
   collisionSound = "quorl_ep1/permanent/Global/generic_item_click";
};

// The chest's states as its script hears them, and when.
$StateProps::chestState = "";
$StateProps::chestStateTime = 0;
// The lid's swing: the "open" sequence's second.
$StateProps::chestOpenMs = 1000;

/// Places the chest (open when this game opened it, adventure.cs) and the
/// barrel (high above the ground) into group.
function statePropsPlace(%group)
{
   // A new scene's chest has told nothing yet.
   $StateProps::chestState = "";
   $StateProps::chestStateTime = 0;
   %chest = new StatePropInstance(DemoChest)
   {
      prop = ChestProp;
      stateName = adventureChestWasOpened() ? "Open" : "Closed";
      position = "3.0 -0.7 -0.07";
      rotation = "0 0 1 -20";
   };
   %group.add(%chest);
   // Only a closed chest has something to offer.
   if (%chest.stateName $= "Closed")
      %chest.addContext(ChestContext);
   %barrel = new StatePropInstance(DemoBarrel)
   {
      prop = BarrelProp;
      stateName = "Standing";
      position = "-2.8 -1.2 2.5";
   };
   %group.add(%barrel);
   echo("Demo: the chest and the barrel are placed");
}

/// Opens the chest (once: an open chest stays open).
function statePropsOpenChest()
{
   if (!isObject(DemoChest) || DemoChest.stateName !$= "Closed")
      return false;
   DemoChest.stateName = "Opening";
   DemoChest.removeContext(ChestContext.getId());
   echo("Demo: the chest opens");
   return true;
}

function DemoChest::onAdoptNewState(%this, %state)
{
   $StateProps::chestState = %state.name;
   $StateProps::chestStateTime = getSimTime();
   echo("Demo: the chest is " @ %state.name);
   // What it holds is the party's once it stands open (adventure.cs).
   if (%state.name $= "Open")
      adventureChestOpened();
}
