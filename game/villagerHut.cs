// The villager's hut behind the stage of the start screen's 3D view, and the
// smoke that rises from its chimney: an emitter node of the engine's
// particles (ParticleEmitterNode) at the chimney's top, on the server end
// of the local game; its client copy streams the puffs, which drift up,
// grow and thin out. The puffs' texture is a soft grey dot written by
// guiskin (quorl/data/particles/smoke).

datablock ShapeBaseData(VillagerHutData)
{
   shapeFile = "quorl/data/shapes/hut.dts";
};

datablock ParticleData(ChimneySmokePuff)
{
   textureName = "quorl/data/particles/smoke";
   useInvAlpha = true;
   lifetimeMS = 2600;
   lifetimeVarianceMS = 500;
   // Warm smoke rises, and the air slows it.
   gravityCoefficient = -0.06;
   dragCoefficient = 0.5;
   windCoefficient = 0;
   spinRandomMin = -40;
   spinRandomMax = 40;
   randomInitialSpin = true;
   sizeVariance = 0.3;
   times[0] = 0;
   times[1] = 0.15;
   times[2] = 0.6;
   times[3] = 1;
   sizes[0] = 0.4;
   sizes[1] = 0.8;
   sizes[2] = 1.5;
   sizes[3] = 2.2;
   colors[0] = "0.8 0.8 0.82 0";
   colors[1] = "0.75 0.75 0.78 0.8";
   colors[2] = "0.85 0.85 0.87 0.5";
   colors[3] = "0.95 0.95 0.95 0";
};

datablock ParticleEmitterData(ChimneySmokeEmitter)
{
   particles = "ChimneySmokePuff";
   ejectionPeriodMS = 90;
   periodVarianceMS = 20;
   ejectionVelocity = 0.5;
   velocityVariance = 0.2;
   // Up the node's axis, tilted a little, all the way round it.
   phiVariance = 20;
   thetaVariance = 180;
};

datablock ParticleEmitterNodeData(ChimneySmokeNodeData)
{
   timeMultiple = 1;
};

// The hut stands on the stage's mount point 2, at -2.9 2.2 0; its chimney's
// top (the shape's "smoke" node) is above that.
$VillagerHut::mountPoint = 2;
$VillagerHut::chimneyTop = "-2.4 2.5 2.5";

/// Places the hut on stage and its smoking chimney, into group.
function villagerHutPlace(%group, %stage)
{
   %hut = new ShapeBase(VillagerHut) { dataBlock = VillagerHutData; };
   %group.add(%hut);
   %stage.mountObject(%hut, $VillagerHut::mountPoint);
   %smoke = new ParticleEmitterNode(ChimneySmoke)
   {
      dataBlock = ChimneySmokeNodeData;
      emitter = ChimneySmokeEmitter;
      position = $VillagerHut::chimneyTop;
   };
   %group.add(%smoke);
   echo("Demo: the villager's hut is placed; smoke rises from its chimney");
}
