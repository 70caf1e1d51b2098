// The battle's effects in the start screen's 3D view, on the local game: a
// battle hit (the Fight button, or F) blasts the totem on the client end (an
// Explosion: its glowing shape swelling and fading, sparks, chips of debris
// thrown up and trailing smoke, a light and a shake of the camera), and the
// rain that falls while the battle goes on (a Precipitation in the view's
// scene, which a hit's storm brings from nothing to full in a second and a
// half); an area attack (the party's Sweep, chosen in the battle) raises a splash among the
// party (a Splash made on the server end; its client copy throws rings of
// spray, its spray emitter and a small burst). The drops and ripples are
// written by guiskin (quorl/data/textures/raindrops and ripples), the
// blast's and the chips' shapes by shapewriter (blast.dts, chip.dts).

datablock ParticleData(BattleSpark)
{
   textureName = "quorl/data/particles/glow";
   lifetimeMS = 600;
   lifetimeVarianceMS = 200;
   dragCoefficient = 1.5;
   gravityCoefficient = 0.4;
   windCoefficient = 0;
   times[0] = 0;
   times[1] = 0.4;
   times[2] = 1;
   sizes[0] = 0.25;
   sizes[1] = 0.2;
   sizes[2] = 0.05;
   colors[0] = "1 0.9 0.5 1";
   colors[1] = "1 0.5 0.1 0.8";
   colors[2] = "0.6 0.2 0 0";
};

datablock ParticleEmitterData(BattleSparks)
{
   particles = "BattleSpark";
   ejectionPeriodMS = 20;
   ejectionVelocity = 4;
   velocityVariance = 1.5;
   thetaVariance = 80;
   phiVariance = 360;
};

datablock SpriteParticleDataBlock(BattleSmoke)
{
   textureName[0] = "quorl/data/particles/smoke";
   billboard = true;
   inverseAlpha = true;
   lifetime = 500;
   lifetimeVariance = 100;
   period = 30;
   ejectionVelocity = 0.1;
   baseSizeX = 0.25;
   lockScaleToX = true;
   color[0] = "0.6 0.6 0.6 0.7";
   color[4] = "0.7 0.7 0.7 0";
};

datablock NewParticleEmitterDataBlock(BattleSmokeTrail)
{
   name[0] = "BattleSmoke";
};

datablock DebrisData(BattleChip)
{
   shapeFile = "quorl/data/shapes/chip.dts";
   emitters[0] = BattleSmokeTrail;
   lifetime = 1.6;
   lifetimeVariance = 0.3;
   minSpinSpeed = 200;
   maxSpinSpeed = 600;
   velocity = 5;
   velocityVariance = 1.5;
   gravModifier = 0.8;
   numBounces = 2;
};

datablock ExplosionData(BattleBlast)
{
   explosionShape = "quorl/data/shapes/blast.dts";
   playSpeed = 1;
   faceViewer = true;
   particleEmitter = BattleSparks;
   particleDensity = 60;
   particleRadius = 0.3;
   debris = BattleChip;
   debrisNum = 6;
   debrisNumVariance = 2;
   debrisThetaMin = 10;
   debrisThetaMax = 70;
   debrisVelocity = 5;
   times[0] = 0;
   times[1] = 0.3;
   times[2] = 1;
   sizes[0] = "0.5 0.5 0.5";
   sizes[1] = "2 2 2";
   sizes[2] = "0.2 0.2 0.2";
   shakeCamera = true;
   camShakeFreq = "8 8 8";
   camShakeAmp = "0.6 0.6 0.6";
   camShakeDuration = 0.6;
   camShakeRadius = 12;
   lightStartRadius = 6;
   lightEndRadius = 0;
   lightStartColor = "1 0.7 0.3 1";
   lightEndColor = "0.4 0.1 0 1";
};

datablock ParticleData(AreaSpray)
{
   textureName = "quorl/data/particles/mist";
   lifetimeMS = 700;
   gravityCoefficient = 0.6;
   windCoefficient = 0;
   times[0] = 0;
   times[1] = 1;
   sizes[0] = 0.3;
   sizes[1] = 0.6;
   colors[0] = "0.7 0.85 1 0.8";
   colors[1] = "0.7 0.85 1 0";
};

datablock ParticleEmitterData(AreaSprayEmitter)
{
   particles = "AreaSpray";
   ejectionPeriodMS = 25;
   ejectionVelocity = 3;
   velocityVariance = 1;
   thetaVariance = 35;
   phiVariance = 360;
   lifetimeMS = 600;
};

datablock ExplosionData(AreaBurst)
{
   particleEmitter = AreaSprayEmitter;
   particleDensity = 30;
   particleRadius = 0.5;
   lifetimeMS = 700;
};

datablock SplashData(AreaSplash)
{
   texture[0] = "quorl/data/particles/mist";
   emitter[0] = AreaSprayEmitter;
   explosion = AreaBurst;
   lifetimeMS = 900;
   numSegments = 16;
   velocity = 3.5;
   ejectionFreq = 8;
   ejectionAngle = 30;
   ringLifetime = 0.7;
   startRadius = 0.8;
   texWrap = 3;
   times[0] = 0;
   times[1] = 0.5;
   times[2] = 1;
   colors[0] = "0.6 0.8 1 1";
   colors[1] = "0.8 0.9 1 1";
   colors[2] = "1 1 1 1";
};

datablock PrecipitationData(BattleRainData)
{
   dropTexture = "quorl/data/textures/raindrops";
   splashTexture = "quorl/data/textures/ripples";
   dropSize = 0.12;
   splashSize = 0.25;
   useTrueBillboards = false;
};

/// Places the battle's rain (none falling yet) into group, on the server end.
function effectsPlace(%group)
{
   %rain = new Precipitation(BattleRain)
   {
      dataBlock = BattleRainData;
      numDrops = 1500;
      boxWidth = 16;
      boxHeight = 10;
      minSpeed = 0.25;
      maxSpeed = 0.35;
      doCollision = false;
   };
   %group.add(%rain);
   %rain.setPercentage(0);
   // A battle left unfinished with the view it rained in leaves none falling here.
   $Effects::raining = false;
   echo("Demo: the battle's rain is placed; none falls yet");
}

// ---- the server end ------------------------------------------------------------------

$effectsHits = 0;
$effectsSplashes = 0;
$Effects::raining = false;

/// The battle begins: the rain comes on.
function effectsBattleBegins()
{
   if (!isObject(BattleRain))
      return;
   BattleRain.modifyStorm(1, 1.5);
   $Effects::raining = true;
   if (isFunction("lightsBattleBegins"))
      lightsBattleBegins();
   echo("Demo: rain comes on for the battle");
}

/// The battle is over: the rain stops.
function effectsBattleEnds()
{
   if (!isObject(BattleRain))
      return;
   BattleRain.modifyStorm(0, 3);
   $Effects::raining = false;
   if (isFunction("lightsBattleEnds"))
      lightsBattleEnds();
   echo("Demo: the rain stops");
}

/// A hit of %attacker's %attack lands on %target: every client sees the
/// blast; an area attack also raises a splash at the target's feet.
function effectsBattleHit(%attacker, %target, %attack)
{
   %at = %target.getPosition();
   %where = getWord(%at, 0) SPC getWord(%at, 1) SPC getWord(%at, 2) + 1;
   for (%i = 0; %i < ClientGroup.getCount(); %i++)
      commandToClient(ClientGroup.getObject(%i), 'BattleHit', %where);
   if (isObject(%attack) && %attack.getClassName() $= "AreaAttack")
   {
      %splash = new Splash() { dataBlock = AreaSplash; position = %at; };
      if (isObject(%splash))
      {
         $effectsSplashes++;
         echo("Demo: " @ %attacker.getName() @ "'s " @ %attack.getName() @ " raises a splash at " @ %at);
      }
   }
}

// ---- the client end ------------------------------------------------------------------

function clientCmdBattleHit(%where)
{
   %blast = new Explosion() { dataBlock = BattleBlast; position = %where; };
   if (isObject(%blast))
      $effectsHits++;
}
