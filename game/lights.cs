// The scripted lights of the start screen's 3D view, made on the server end
// of the local game: a torch by the villager's hut (an fxLight whose
// brightness flickers by key letters, with a lens flare that fades when
// something stands between it and the camera), the sun's flares low in the
// sky (fxSunLight), a soft glowing quad over the glint that lies by the path
// (a BillboardedQuad: it goes dark as the camera comes close), and over the
// goblins a storm that comes with the battle: lightning strikes among them
// (Lightning; a struck fighter takes damage through
// BattleLightningData::applyDamage) and a storm light flashes the scene
// (StormLight). The chest's glow as it opens is a particle light of its
// state prop (stateProps.cs). The flares and the quad use the glow texture
// guiskin writes (quorl/data/particles/glow).

datablock fxLightData(VillageTorchData)
{
   Colour = "1 0.6 0.25 1";
   Radius = 6;
   AnimBrightness = true;
   BrightnessKeys = "mqzpxmtzo";
   BrightnessTime = 1.6;
   MinBrightness = 0.5;
   MaxBrightness = 1.2;
   FlareOn = true;
   FlareBitmap = "quorl/data/particles/glow";
   NearSize = 0.5;
   FarSize = 0.25;
   NearDistance = 4;
   FarDistance = 20;
   FadeTime = 0.3;
};

datablock LightningData(BattleLightningData)
{
   strikeTextures[0] = "quorl/data/particles/glow";
};

/// The storm's hit: the struck fighter loses hit points as from a blow.
function BattleLightningData::applyDamage(%data, %storm, %target, %position, %normal)
{
   $Lights::struck = %target.getName();
   $Lights::strikes++;
   if (%target.isAlive())
   {
      %target.calculateDamage(8, 0, %target.inParty(), false, 0, 0);
      %target.applyDamageAmount();
   }
   echo("Demo: lightning strikes " @ %target.getName() @ " at " @ %position);
}

$Lights::struck = "";
$Lights::strikes = 0;

/// Places the torch, the sun, the glint's glow and the battle's storm (still) into %group.
function lightsPlace(%group)
{
   %group.add(new fxLight(VillageTorch)
   {
      dataBlock = VillageTorchData;
      position = "-1.4 2.0 1.6";
   });
   %group.add(new fxSunLight(VillageSun)
   {
      LocalFlareBitmap = "quorl/data/particles/glow";
      RemoteFlareBitmap = "quorl/data/particles/glow";
      LockToRealSun = false;
      SunAzimuth = 20;
      SunElevation = 25;
      FlareSize = 0.08;
      Colour = "1 0.9 0.7 1";
   });
   %group.add(new BillboardedQuad(KeyGlow)
   {
      textureName = "quorl/data/particles/glow";
      position = "-3.1 -2.0 0.8";
      scale = "0.35 1 0.35";
      overrideColor = true;
      color = "255 220 120 255";
   });
   %group.add(new Lightning(BattleLightning)
   {
      dataBlock = BattleLightningData;
      position = "0 -1.4 12";
      scale = "4 1 24";
      strikesPerMinute = 20;
      strikeWidth = 0.25;
      strikeRadius = 0.6;
      boltStartRadius = 1.5;
      chanceToHitTarget = 0.3;
      color = "0.9 0.9 1 1";
      fadeColor = "0.3 0.3 1 1";
      enabled = false;
   });
   echo("Demo: the torch, the sun, the glint's glow and the storm are placed");
}

/// The battle begins: lightning over the goblins and the storm light's flashes.
function lightsBattleBegins()
{
   if (!isObject(BattleLightning))
      return;
   BattleLightning.enabled = true;
   if (!isObject(BattleStormLight))
      SceneViewGroup.add(new StormLight(BattleStormLight)
      {
         color = "0.75 0.8 1";
         interval = 2.5;
         intervalVariance = 1;
         scale = "60 60 60";
         rotation = "1 0 0 -130";
      });
   echo("Demo: the storm breaks over the battle");
}

/// The battle is over: the lightning stops and the storm light goes.
function lightsBattleEnds()
{
   if (isObject(BattleLightning))
   {
      BattleLightning.enabled = false;
   }
   if (isObject(BattleStormLight))
      BattleStormLight.delete();
   echo("Demo: the storm passes");
}
