// The demo's particle effects, seen in the start screen's 3D view: a patch
// of mist lying by the path (a planar emitter node whose sprites the
// walking characters push aside), and a glint over the healing potion that
// lies there to be picked up (adventure.cs). Picking it up swaps the glint
// for a burst of sparks and takes the glint's node away; picking up
// anything else bursts sparks where it lay. The emitters are let go into
// "ParticleCleanup", where each dies out with its last spark. The sprite
// textures are written by guiskin (quorl/data/particles/glow and mist).

// Emitters that are let go die out here.
if (!isObject(ParticleCleanup))
   new SimGroup(ParticleCleanup);

datablock SpriteParticleDataBlock(PathMistParticle)
{
   textureName[0] = "quorl/data/particles/mist";
   billboard = true;
   inverseAlpha = true;
   lifetime = 2600;
   lifetimeVariance = 800;
   period = 50;
   ejectionVelocity = 0.1;
   ejectionVelocityVariance = 0.1;
   phi = 0;
   phiVariance = 40;
   rho = 0.1;
   drag = 0.3;
   randomInitialSpin = true;
   spinRateVariance = 20;
   baseSizeX = 1.3;
   lockScaleToX = true;
   sizeX[0] = 0.5;
   sizeX[1] = 0.9;
   sizeX[2] = 1.1;
   sizeX[3] = 1.2;
   sizeX[4] = 1.3;
   color[0] = "0.85 0.9 0.95 0";
   color[1] = "0.85 0.9 0.95 0.45";
   color[2] = "0.85 0.9 0.95 0.45";
   color[3] = "0.85 0.9 0.95 0.3";
   color[4] = "0.85 0.9 0.95 0";
   allowDisplacement = true;
   displacementVariance = 0.3;
   driftSpeed = 1.5;
};

datablock PlanarParticleEmitterDataBlock(PathMistEmitter)
{
   name[0] = "PathMistParticle";
   extentX = 2.4;
   extentY = 1.4;
};

datablock NewParticleEmitterNodeData(PathMistNodeData)
{
   timeMultiple = 1;
};

datablock SpriteParticleDataBlock(GlintParticle)
{
   billboard = true;
   lifetime = 500;
   lifetimeVariance = 200;
   period = 90;
   ejectionVelocity = 0.4;
   phi = 0;
   phiVariance = 25;
   rho = 0;
   drag = 1;
   baseSizeX = 0.35;
   lockScaleToX = true;
   color[0] = "1 0.85 0.3 0";
   color[1] = "1 0.85 0.3 1";
   color[4] = "1 0.9 0.5 0";
};

datablock NewParticleEmitterDataBlock(GlintEmitter)
{
   name[0] = "GlintParticle";
};

datablock SpriteParticleDataBlock(PickupSparkParticle)
{
   billboard = true;
   lifetime = 450;
   lifetimeVariance = 100;
   period = 30;
   particlesPerPeriod = 5;
   particlesPerPeriodVariance = 3;
   emitOnCreation = true;
   ejectionVelocity = 2.5;
   ejectionVelocityVariance = 1;
   phi = 0;
   phiVariance = 55;
   rho = 0;
   gravity = 0.5;
   drag = 1.5;
   baseSizeX = 0.3;
   lockScaleToX = true;
   sizeX[4] = 0.2;
   color[0] = "1 1 0.8 1";
   color[2] = "1 0.8 0.3 1";
   color[4] = "1 0.5 0.1 0";
};

datablock NewParticleEmitterDataBlock(PickupSparkEmitter)
{
   lifetime = 150;
   name[0] = "PickupSparkParticle";
};

datablock NewParticleEmitterNodeData(PickupNodeData)
{
   timeMultiple = 1;
};

// The longest a picked-up glint's sparks live: the burst's 150 ms and a spark's 550.
$Particles::pickupEffectMs = 700;

$Particles::glintPlace = "-3.1 -2.0 0.3";

/// Places the mist by the path and the glint beside it, into group. On the
/// client their emitters belong to the nodes' group, the connection.
function particlesPlace(%group)
{
   %mist = new NewParticleEmitterNode(PathMist)
   {
      dataBlock = PathMistNodeData;
      emitter = PathMistEmitter;
      position = "1.7 -2.4 0.05";
   };
   %group.add(%mist);
   // Nothing glints where the potion was picked up in this game.
   if (!adventureFound(GroundPotion))
      %group.add(new NewParticleEmitterNode(PickupGlint)
      {
         dataBlock = PickupNodeData;
         emitter = GlintEmitter;
         position = $Particles::glintPlace;
      });
   echo("Demo: the mist and the glint are placed");
}

/// The glint's part of picking up the potion: a burst of sparks where it
/// was, then the glint goes. False when it is gone already.
function particlesPickUp()
{
   if (!isObject(PickupGlint))
      return false;
   PickupGlint.setEmitterDataBlock(PickupSparkEmitter);
   PickupGlint.schedule(100, delete);
   echo("Demo: the glint is picked up");
   return true;
}

/// A burst of sparks at %place, into %group, where something was picked up.
function particlesBurst(%group, %place)
{
   %node = new NewParticleEmitterNode()
   {
      dataBlock = PickupNodeData;
      emitter = PickupSparkEmitter;
      position = VectorAdd(%place, "0 0 0.2");
   };
   %group.add(%node);
   // Long enough for its client copy to come and start the burst.
   %node.schedule(300, delete);
}
