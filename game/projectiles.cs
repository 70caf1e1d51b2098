// The 3D view's rigid shape and projectiles, on the server end of the local
// game: a crate (a RigidShape) resting on a stone plinth (a StaticShape) to
// the right of the goblins, behind the chest, which the key T tumbles with
// an impulse, and a straw practice target to the left, at which the key G
// has the player's character fire a bolt (a Projectile on the shapewriter
// bolt: ballistic, lit, a sparking trail). A bolt that hits says so
// ("onCollision") and bursts ("onExplode"); half a second later it is gone.
// In battle the goblins' ranged attack fires a bolt at their foe as they
// strike (combat.cs).
// Rigid shapes and projectiles meet shapes only (the village's ground is
// scenery, which the engine's rays and convexes pass through).

datablock RigidShapeData(CrateData)
{
   shapeFile = "quorl/data/shapes/crate.dts";
   mass = 2;
   drag = 2;
   dragForce = 0.05;
   bodyRestitution = 0;
   bodyFriction = 0.5;
   integration = 4;
   cameraMinDist = 1;
   cameraMaxDist = 4;
   shadowEnable = true;
};

datablock StaticShapeData(PlinthData)
{
   shapeFile = "quorl/data/shapes/plinth.dts";
};

datablock StaticShapeData(PracticeTargetData)
{
   shapeFile = "quorl/data/shapes/target.dts";
};

datablock SpriteParticleDataBlock(BoltSparkParticle)
{
   billboard = true;
   lifetime = 300;
   lifetimeVariance = 100;
   period = 30;
   ejectionVelocity = 0.3;
   phiVariance = 60;
   drag = 2;
   baseSizeX = 0.12;
   lockScaleToX = true;
   color[0] = "1 0.8 0.4 1";
   color[4] = "1 0.4 0.1 0";
};

datablock NewParticleEmitterDataBlock(BoltTrailEmitter)
{
   name[0] = "BoltSparkParticle";
};

// A bursting bolt: a puff of the battle's sparks (effects.cs) and a brief glow.
datablock ExplosionData(BoltBurst)
{
   particleEmitter = BattleSparks;
   particleDensity = 20;
   particleRadius = 0.15;
   lifetimeMS = 400;
   lightStartRadius = 3;
   lightEndRadius = 0;
   lightStartColor = "1 0.7 0.3 1";
   lightEndColor = "0.4 0.1 0 1";
};

datablock ProjectileData(BoltData)
{
   projectileShapeName = "quorl/data/shapes/bolt.dts";
   particleEmitter = BoltTrailEmitter;
   explosion = BoltBurst;
   isBallistic = true;
   gravityMod = 0.3;
   muzzleVelocity = 25;
   lifetime = 3000;
   hasLight = true;
   lightRadius = 3;
   lightColor = "1 0.7 0.3 1";
};

// The plinth stands behind the chest (stateProps.cs), clear of it.
$Projectiles::plinthPlace = "3.4 1.2 0";
$Projectiles::cratePlace = "3.45 1.25 0.88";
$Projectiles::targetPlace = "-3.2 0.4 0";
$Projectiles::hits = 0;
$Projectiles::explodes = 0;

/// Places the plinth with its crate and the practice target into %group.
function projectilesPlace(%group)
{
   %group.add(new StaticShape(CratePlinth) { dataBlock = PlinthData; position = $Projectiles::plinthPlace; });
   %group.add(new RigidShape(DemoCrate) { dataBlock = CrateData; position = $Projectiles::cratePlace; });
   %group.add(new StaticShape(PracticeTarget) { dataBlock = PracticeTargetData; position = $Projectiles::targetPlace; });
   echo("Demo: the crate, its plinth and the practice target are placed");
}

/// Fires a bolt from %from towards %at (level, at the bolt's muzzle speed) for %source (0: none); the bolt.
function projectilesFire(%from, %at, %source)
{
   %along = VectorNormalize(VectorSub(%at, %from));
   %bolt = new Projectile()
   {
      dataBlock = BoltData;
      initialPosition = %from;
      // A little upwards, so the arc comes down on the aim.
      initialVelocity = VectorAdd(VectorScale(%along, BoltData.muzzleVelocity), "0 0 1");
      sourceObject = %source ? %source : -1;
   };
   if (isObject(SceneViewGroup))
      SceneViewGroup.add(%bolt);
   return %bolt;
}

function BoltData::onCollision(%data, %bolt, %object, %fade, %point, %normal)
{
   $Projectiles::hits++;
   $Projectiles::lastHit = %object.getName();
   echo("Demo: the bolt hits " @ %object.getName() @ " at " @ %point);
}

function BoltData::onExplode(%data, %bolt, %point, %fade)
{
   $Projectiles::explodes++;
   $Projectiles::lastBurst = %bolt;
   echo("Demo: the bolt bursts at " @ %point);
}

function serverCmdTumbleCrate(%client)
{
   if (!isObject(DemoCrate))
      return;
   // Pushed sideways above its centre: it tips over and rolls.
   %top = VectorAdd(DemoCrate.getPosition(), "0 0 0.2");
   DemoCrate.applyImpulse(%top, "-3 1.5 5");
   echo("Demo: the crate tumbles");
}

function serverCmdFireBolt(%client)
{
   if (!isObject(Orvin) || !isObject(PracticeTarget))
      return;
   %from = VectorAdd(Orvin.getPosition(), "0 0 1.2");
   projectilesFire(%from, VectorAdd(PracticeTarget.getPosition(), "0 0 1"), Orvin);
}

ScenePlayerKeys.bindCmd(keyboard, "t", "commandToServer('TumbleCrate');", "");
ScenePlayerKeys.bindCmd(keyboard, "g", "commandToServer('FireBolt');", "");
