// The demo's weapons, on the server end of the local game. The sword is
// an image (quorl/data/shapes/sword.dts) a character holds in image slot 0
// on its right hand's "mount0"; its states rest in "Ready" until the
// trigger swings it: "Swing" (the fire state, so every client swings when
// the server does) plays the blade's dip with the glint's flash ("fire_vis")
// and a camera-facing glint at the tip, recoils lightly and times out into
// "Recover", which spins the guard's ring down and returns to "Ready". The
// blade glows softly (a pulsing light). The player's character takes the
// sword as its weapon when the level places the party (level.cs).

datablock ShapeBaseImageData(SwordImage)
{
   shapeFile = "quorl/data/shapes/sword.dts";
   mountPoint = 0;
   // Held a little in front of the arm.
   offset = "0 0.12 0";
   mass = 2;
   // A sword's swing hits nothing by ray.
   bulletHitDecalName = "";
   lightType = "PulsingLight";
   lightColor = "0.55 0.65 1 1";
   lightRadius = 2.5;
   lightTime = 1500;

   stateName[0] = "Activate";
   stateTimeoutValue[0] = 0.2;
   stateLoadedFlag[0] = "Loaded";
   stateTransitionOnTimeout[0] = "Ready";

   stateName[1] = "Ready";
   stateSpinThread[1] = "FullSpeed";
   stateTransitionOnTriggerDown[1] = "Swing";

   stateName[2] = "Swing";
   stateFire[2] = true;
   stateRecoil[2] = "LightRecoil";
   stateSequence[2] = "fire";
   stateSequenceRandomFlash[2] = true;
   stateTimeoutValue[2] = 0.3;
   stateAllowImageChange[2] = false;
   stateScript[2] = "onSwing";
   stateBillboardTexture[2] = "quorl/data/textures/glint";
   stateBillboardScale[2] = 0.3;
   stateBillboardColor[2] = "255 240 200 255";
   stateBillboardColorFade[2] = 0.3;
   stateTransitionOnTimeout[2] = "Recover";

   stateName[3] = "Recover";
   stateSequence[3] = "fire";
   stateDirection[3] = false;
   stateSpinThread[3] = "SpinDown";
   stateTimeoutValue[3] = 0.4;
   stateTransitionOnTimeout[3] = "Ready";
};

datablock WeaponData(SwordWeapon)
{
   propName = "SwordImage";
   weaponPowerRating = 1.2;
};

function SwordImage::onSwing(%this, %obj, %slot)
{
   $Weapons::swings++;
   echo("Demo: " @ %obj.getName() @ " swings the sword");
}
