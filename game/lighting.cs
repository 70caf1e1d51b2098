// The village's lighting add-on (its objects are in the mission,
// quorl/data/missions/village.mis): the sky, which fogs the distance and
// blows the wind the mist and the rain drift with; a warm window light by
// the villager's hut whose shaft of light falls through the window (a
// volumeLight, textured with the glow guiskin writes); and a warm tint over
// the outdoors (a zone-0 mission lighting filter) on every light object.

datablock sgLightObjectData(VillageWindowLightData)
{
   Colour = "1 0.78 0.5 1";
   Radius = 3;
   AdvancedLightingModel = true;
   CastsShadows = false;
};

datablock sgMissionLightingFilterData(VillageWarmFilterData)
{
   LightingFilter = "1 0.95 0.85 1";
   LightingIntensity = 1;
};

/// The village's sky, or 0 before the level is placed.
function lightingSky()
{
   return isObject(Sky) ? Sky.getId() : 0;
}
