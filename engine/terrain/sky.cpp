/*
 * Holds a mission's fog, wind and storm settings on the server and copies them to clients. Script
 * commands such as stormFog store their values and mark a dirty bit; packUpdate writes the marked
 * sections, and unpackUpdate reads them back in the same order, so the two must change together.
 * On the client, the init and visibility sections end in applyFogToScene, which passes the fog on
 * only once onAdd has put the sky in the scene. numFogVolumes bounds the loops over the volumes,
 * so it has to be recounted after the volumes are edited.
 */
#include "terrain/sky.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "dgl/materialList.h"
#include "math/mathTypes.h"
#include "sim/simEvents.h"
#include "ts/tsShapeConstruct.h"

IMPLEMENT_CO_NETOBJECT_V1(Sky);

// There is one pointer for the whole process, so a server sky and a client sky running together
// both report to it. It may stay null; applyWind tests it before the call.
void (*Sky::windListener)(const Point3F& wind, bool precipitation) = nullptr;

namespace
{
// A failed read leaves value untouched. readInitSection ignores the result for several flags and
// relies on this to keep the earlier setting. Any byte other than 0 counts as true.
bool readU8Flag(BitStream* stream, bool* value)
{
   U8 byte = 0;
   if (!stream->read(&byte))
      return false;
   *value = byte != 0;
   return true;
}

// Takes a whole byte, while writeFlag takes one bit, so a value written here must be read with
// readU8Flag to keep the stream in step.
void writeU8Flag(BitStream* stream, bool value) { stream->write(U8(value ? 1 : 0)); }

/// count floats, each finite; false (values unusable) otherwise.
bool readFloats(BitStream* stream, F32* values, U32 count)
{
   for (U32 i = 0; i < count; i++)
      if (!stream->read(&values[i]))
         return false;
   // The check runs after count floats have been taken, so a non-finite value fails the call but
   // leaves the stream at the next field. The array is overwritten even then, which is why callers
   // read into locals first.
   return mAllFinite(values, count);
}
} // namespace

Sky::Sky()
{
   mTypeMask |= EnvironmentObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
   materialList = StringTable::insert("");
   for (U32 i = 0; i < CloudLayers; i++)
      cloudText[i] = StringTable::insert("");
   for (FogVolume& volume : fogVolumes)
   {
      // With -1 a volume is unused, so countFogVolumes stops at the first one the mission leaves
      // alone.
      volume.visibleDistance = -1;
      volume.minHeight = volume.maxHeight = 0;
      volume.percentage = 1;
      volume.color = {128, 128, 128, 1};
   }
}

Sky::~Sky() { releaseMaterials(); }

// Fields are registered by their offset, so no Sky method runs when one is set. After editing a
// live sky, inspectPostApply (applySkyChanges in script) has to recount the volumes and mark the
// sections to send.
void Sky::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Media");
   addField("materialList", TypeFilename, Offset(materialList, Sky));
   endGroup("Media");
   addGroup("Clouds");
   addField("cloudText", TypeString, Offset(cloudText, Sky), CloudLayers);
   addField("cloudHeightPer", TypeF32, Offset(cloudHeightPer, Sky), CloudLayers);
   // The script names count from 1 and the elements from 0, so cloudSpeed3 is cloudSpeed[2]. The
   // storm flags and fog volumes below are numbered the same way.
   addField("cloudSpeed1", TypeF32, Offset(cloudSpeed[0], Sky));
   addField("cloudSpeed2", TypeF32, Offset(cloudSpeed[1], Sky));
   addField("cloudSpeed3", TypeF32, Offset(cloudSpeed[2], Sky));
   endGroup("Clouds");
   addGroup("Visibility");
   addField("visibleDistance", TypeF32, Offset(visibleDistance, Sky));
   endGroup("Visibility");
   addGroup("Fog");
   addField("fogDistance", TypeF32, Offset(fogDistance, Sky));
   addField("fogColor", TypeColorF, Offset(fogColor, Sky));
   addField("fogStorm1", TypeBool, Offset(fogStorm[0], Sky));
   addField("fogStorm2", TypeBool, Offset(fogStorm[1], Sky));
   addField("fogStorm3", TypeBool, Offset(fogStorm[2], Sky));
   // A volume's first three members are its visible distance and heights.
   addField("fogVolume1", TypePoint3F, Offset(fogVolumes[0].visibleDistance, Sky));
   addField("fogVolume2", TypePoint3F, Offset(fogVolumes[1].visibleDistance, Sky));
   addField("fogVolume3", TypePoint3F, Offset(fogVolumes[2].visibleDistance, Sky));
   addField("fogVolumeColor1", TypeColorF, Offset(fogVolumes[0].color, Sky));
   addField("fogVolumeColor2", TypeColorF, Offset(fogVolumes[1].color, Sky));
   addField("fogVolumeColor3", TypeColorF, Offset(fogVolumes[2].color, Sky));
   endGroup("Fog");
   addGroup("Wind");
   addField("windVelocity", TypePoint3F, Offset(windVelocity, Sky));
   addField("windEffectPrecipitation", TypeBool, Offset(windEffectPrecipitation, Sky));
   endGroup("Wind");
   addGroup("Misc");
   addField("SkySolidColor", TypeColorF, Offset(skySolidColor, Sky));
   addField("useSkyTextures", TypeBool, Offset(useSkyTextures, Sky));
   addField("renderBottomTexture", TypeBool, Offset(renderBottomTexture, Sky));
   addField("noRenderBans", TypeBool, Offset(noRenderBans, Sky));
   endGroup("Misc");
}

// ---- life ---------------------------------------------------------------------------------------------------

void Sky::countFogVolumes()
{
   numFogVolumes = 0;
   // Visible distances of 100, 0 and 50 give a count of 1: the 0 ends the list and the third
   // volume is ignored although it is filled in.
   while (numFogVolumes < MaxFogVolumes && fogVolumes[numFogVolumes].visibleDistance != -1 &&
          fogVolumes[numFogVolumes].visibleDistance != 0)
      numFogVolumes++;
}

bool Sky::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box reaches 1e9 units each way from the origin, so the sky's bounds cover the mission
   // wherever the camera is.
   mObjBox.min = {-1e9f, -1e9f, -1e9f};
   mObjBox.max = {1e9f, 1e9f, 1e9f};
   resetWorldBox();
   countFogVolumes();
   for (U32 i = 0; i < numFogVolumes; i++)
      fogVolumes[i].percentage = fogStorm[i] ? 0.0f : 1.0f;
   // Only the server passes its wind on here; a client gets its wind from readInitSection. A
   // client whose material list does not load fails onAdd before it is put in the scene.
   if (isServerObject())
   {
      applyWind(windVelocity);
      assignName("Sky");
   }
   else if (!loadMaterialList())
      return false;
   addToScene();
   // Has to be set before applyFogToScene below, which returns at once while it is false.
   mInScene = true;
   if (mSceneGraph)
      mSceneGraph->setCurrentSky(this);
   applyFogToScene();
   return true;
}

void Sky::onRemove()
{
   // The pointer is cleared only if it still names this sky, so another sky that has since become
   // current keeps its place.
   if (mSceneGraph && mSceneGraph->getCurrentSky() == this)
      mSceneGraph->setCurrentSky(nullptr);
   removeFromScene();
   mInScene = false;
   Parent::onRemove();
}

void Sky::inspectPostApply()
{
   countFogVolumes();
   // Two bits are needed because the init section does not carry the visible and fog distances;
   // those travel only in the visibility section. An edited windVelocity goes out with the init
   // section.
   setMaskBits(InitMask | VisibilityMask);
}

// Empties all that loadMaterialList fills, so the list can be loaded again: on a client both
// readInitSection and onAdd load it. Without the reset of numCloudLayers, the count would grow
// with every load.
void Sky::releaseMaterials()
{
   for (TextureRef& face : faceTextures)
      face.release();
   for (TextureRef& layer : cloudLayers)
      layer.release();
   RefCountedObj::Release(materials);
   materials = nullptr;
   numCloudLayers = 0;
}

bool Sky::loadMaterialList()
{
   releaseMaterials();
   const char* path = materialList ? materialList : "";
   // The name comes from the server: only a plain path inside the game's data.
   if (!TSShapeConstructor::isPlainDataPath(path))
   {
      // A refused empty name fails without a log line.
      if (path[0])
         Con::errorf("Sky: refused the material list \"%s\"", path);
      return false;
   }
   Stream* stream = ResourceAccess::openStream(path);
   if (!stream)
      return false;
   MaterialList* list = new MaterialList;
   const bool read = list->read(*stream);
   ResourceAccess::closeStream(stream);
   // The member takes the list before the result is checked, so after a failed read or load the
   // next releaseMaterials still releases it.
   materials = list;
   if (!read)
      return false;
   char folder[256];
   dStrncpy(folder, path, sizeof(folder));
   // strncpy-style copying leaves no terminator when the path fills the buffer, and strrchr below
   // needs one.
   folder[sizeof(folder) - 1] = 0;
   // Cuts the file name off: "a/b/sky.dml" becomes "a/b", the folder handed to the list's load.
   if (char* slash = std::strrchr(folder, '/'))
      *slash = 0;
   list->setTextureType(TextureType::Sky);
   list->setClamp(false);
   if (!list->load(folder))
      return false;
   for (U32 i = 0; i < FaceTextures && i < list->size(); i++)
   {
      // The list as a whole was set not to clamp; the face textures, entries 0 to 5, are switched
      // back to clamping one by one.
      list->getMaterial(i).setClamp(true);
      faceTextures[i] = list->getMaterial(i);
   }
   // Entry 6 is used by neither loop. A list of 9 entries fills cloud layers 0 and 1 from entries
   // 7 and 8 and gives numCloudLayers 2; an entry with a null texture is still counted.
   for (U32 i = FirstCloudEntry; i < FirstCloudEntry + CloudLayers && i < list->size(); i++)
   {
      TextureRef& layer = list->getMaterial(i);
      if (!layer.isNull())
      {
         layer.setClamp(false);
         cloudLayers[i - FirstCloudEntry] = layer;
      }
      numCloudLayers++;
   }
   return true;
}

void Sky::applyFogToScene()
{
   // Updates can be read before the sky is in the scene. The values then just stay in the members,
   // and onAdd calls this again once they can be passed on.
   if (!mInScene || !mSceneGraph)
      return;
   mSceneGraph->setFogColor(fogColor);
   mSceneGraph->setFogDistance(fogDistance);
   mSceneGraph->setVisibleDistance(visibleDistance);
   mSceneGraph->setFogVolumes(numFogVolumes, fogVolumes);
}

void Sky::applyWind(const Point3F& wind)
{
   windVelocity = wind;
   if (windListener)
      windListener(wind, windEffectPrecipitation);
   // Only the server marks the section. A client also comes through here when it unpacks a wind,
   // and has nobody to send it to.
   if (isServerObject())
      setMaskBits(WindMask);
}

// ---- the storm commands ------------------------------------------------------------------------------------

void Sky::stormFog(F32 percentage, F32 time)
{
   stormFogTime = time;
   // A target below 0 means no storm command has been given yet. Otherwise the earlier storm
   // counts as finished and the new one starts from its target.
   if (stormFogTarget >= 0)
      stormFogCurrent = stormFogTarget;
   // State 1 is rising or level, 2 is falling. From a fresh sky stormFog(0.8, 10) compares 0.8
   // with 0 and gives 1; a following stormFog(0.2, 5) first moves the current value to 0.8 and
   // gives 2.
   stormFogState = percentage < stormFogCurrent ? 2 : 1;
   stormFogTarget = percentage;
   setMaskBits(StormFogMask);
}

void Sky::stormClouds(bool on, F32 time)
{
   // 0, the initial state, is left for a sky that has had no cloud command.
   stormCloudState = on ? 1 : 2;
   stormCloudTime = time;
   setMaskBits(StormCloudsMask);
}

void Sky::realFog(S32 on, F32 other, F32 end, F32 speed)
{
   realFogOn = on;
   realFogOther = other;
   realFogEnd = end;
   realFogSpeed = speed;
   setMaskBits(RealFogMask);
}

void Sky::stormCloudsShow(bool shown)
{
   cloudsShown = shown;
   setMaskBits(CloudsShowMask);
}

void Sky::stormFogShow(bool shown)
{
   stormFogActive = shown;
   setMaskBits(FogShowMask);
}

void Sky::setEndPercentages(F32 storm)
{
   // A volume that is not storm-driven gets its own percentage as its end, so a storm leaves it
   // where it is.
   for (U32 i = 0; i < numFogVolumes; i++)
      stormEndPercentage[i] = fogStorm[i] ? storm : fogVolumes[i].percentage;
}

// ---- the network state -------------------------------------------------------------------------------------

bool Sky::stormFogRunning(U32 now, U32* elapsed) const
{
   *elapsed = now - stormFogStartTime;
   // Times are in milliseconds and stormFogTime in seconds. A 10 second storm started at 5000 and
   // asked about at 12000 has 7000 elapsed; 10 > 7.0, so it is running.
   return stormFogTime > F32(*elapsed) / 1000.0f;
}

// readInitSection takes these fields in the same order and widths, so a change here needs its twin
// there. Colour alphas and volume percentages are not sent; the client keeps its own.
void Sky::writeInitSection(BitStream* stream)
{
   stream->writeString(materialList ? materialList : "");
   for (F32 v : {fogColor.red, fogColor.green, fogColor.blue})
      stream->write(v);
   stream->write(numFogVolumes);
   writeU8Flag(stream, useSkyTextures);
   writeU8Flag(stream, renderBottomTexture);
   for (F32 v : {skySolidColor.red, skySolidColor.green, skySolidColor.blue})
      stream->write(v);
   writeU8Flag(stream, windEffectPrecipitation);
   // This one is a single bit, unlike the byte flags around it, and is read with readFlag.
   stream->writeFlag(noRenderBans);
   for (U32 i = 0; i < numFogVolumes; i++)
   {
      const FogVolume& v = fogVolumes[i];
      for (F32 value : {v.visibleDistance, v.minHeight, v.maxHeight, v.color.red, v.color.green, v.color.blue})
         stream->write(value);
      writeU8Flag(stream, fogStorm[i]);
   }
   for (U32 i = 0; i < CloudLayers; i++)
   {
      stream->writeString(cloudText[i] ? cloudText[i] : "");
      stream->write(cloudHeightPer[i]);
      stream->write(cloudSpeed[i]);
   }
   for (F32 v : {windVelocity.x, windVelocity.y, windVelocity.z})
      stream->write(v);
   stream->write(stormFogVolumeIndex);
   U32 elapsed = 0;
   // A client that joins in mid-storm gets the elapsed time too, so it can place the start on its
   // own clock.
   if (stream->writeFlag(stormFogRunning(Sim::getCurrentTime(), &elapsed)))
   {
      stream->write(stormFogCurrent);
      stream->write(stormFogTime);
      stream->write(stormFogState);
      stream->write(elapsed);
      stream->write(stormFogTarget);
      Con::printf("WRITE OFFSET: %g", F64(elapsed) / 32.0);
   }
}

// Colours, volumes and cloud values are read into locals and stored only after the last cloud
// float has arrived, so a section cut short leaves the old ones in place. The material list and
// the single flags are stored as they are read.
bool Sky::readInitSection(BitStream* stream)
{
   materialList = stream->readInternedString(true);
   // The result is not used: a list that fails to load does not stop the fog and wind from being
   // read.
   loadMaterialList();
   ColorF fog = fogColor;
   // Reads red, green and blue as three adjacent floats through the address of the first. The wind
   // is read the same way from x.
   if (!readFloats(stream, &fog.red, 3))
      return false;
   U32 volumes = 0;
   if (!stream->read(&volumes))
      return false;
   // The count comes off the wire and indexes arrays of MaxFogVolumes, so it is capped before use.
   volumes = std::min(volumes, MaxFogVolumes);
   readU8Flag(stream, &useSkyTextures);
   readU8Flag(stream, &renderBottomTexture);
   ColorF solid = skySolidColor;
   if (!readFloats(stream, &solid.red, 3))
      return false;
   readU8Flag(stream, &windEffectPrecipitation);
   noRenderBans = stream->readFlag();
   FogVolume received[MaxFogVolumes];
   bool storms[MaxFogVolumes] = {};
   for (U32 i = 0; i < volumes; i++)
   {
      F32 v[6];
      if (!readFloats(stream, v, 6))
         return false;
      // Starting from the present volume keeps its percentage, which is not in the stream.
      received[i] = fogVolumes[i];
      received[i].visibleDistance = v[0];
      received[i].minHeight = v[1];
      received[i].maxHeight = v[2];
      received[i].color = {v[3], v[4], v[5], fogVolumes[i].color.alpha};
      storms[i] = fogStorm[i];
      readU8Flag(stream, &storms[i]);
   }
   StringTableEntry texts[CloudLayers];
   F32 clouds[CloudLayers][2];
   for (U32 i = 0; i < CloudLayers; i++)
   {
      texts[i] = stream->readInternedString(true);
      if (!readFloats(stream, clouds[i], 2))
         return false;
   }
   // Everything up to the clouds arrived whole: take it and fog the scene.
   fogColor = {fog.red, fog.green, fog.blue, fogColor.alpha};
   skySolidColor = {solid.red, solid.green, solid.blue, skySolidColor.alpha};
   numFogVolumes = volumes;
   for (U32 i = 0; i < volumes; i++)
   {
      fogVolumes[i] = received[i];
      fogStorm[i] = storms[i];
   }
   for (U32 i = 0; i < CloudLayers; i++)
   {
      cloudText[i] = texts[i];
      cloudHeightPer[i] = clouds[i][0];
      cloudSpeed[i] = clouds[i][1];
   }
   applyFogToScene();
   Point3F wind;
   // The precipitation flag was stored further up, so the listener gets the new flag with the new
   // wind. A non-finite wind is skipped and the reading goes on.
   if (readFloats(stream, &wind.x, 3))
      applyWind(wind);
   stream->read(&stormFogVolumeIndex);
   if (!stream->readFlag())
      return !stream->getErrorFlag();
   F32 current = 0, time = 0, target = 0;
   S32 state = 0;
   U32 elapsed = 0;
   if (!stream->read(&current) || !stream->read(&time) || !stream->read(&state) || !stream->read(&elapsed) ||
       !stream->read(&target) || !mAllFinite(&current, 1) || !mAllFinite(&time, 1) || !mAllFinite(&target, 1))
      return false;
   stormFogCurrent = current;
   stormFogTime = time;
   stormFogState = state;
   stormFogTarget = target;
   if (stormFogTime != 0)
   {
      const U32 now = Sim::getCurrentTime();
      Con::printf("Server Storm Time: %u", elapsed);
      Con::printf("Get Current Time: %u", now);
      stormFogActive = true;
      // Moves the start onto this side's clock. The arithmetic is unsigned: with 7000 elapsed at
      // local time 2000 the start wraps below zero, yet now minus start still gives 7000.
      stormFogStartTime = now - elapsed;
      Con::printf("READ OFFSET: %g", F64(now - stormFogStartTime) / 32.0);
      for (U32 i = 0; i < numFogVolumes; i++)
         if (fogStorm[i])
            fogVolumes[i].percentage = stormFogCurrent;
   }
   // Comes after the volumes are stored, because it reads their percentages for those a storm does
   // not drive.
   setEndPercentages(stormFogTarget);
   return true;
}

void Sky::writeVisibility(BitStream* stream)
{
   if (visibleDistance > MaxVisibleDistance)
   {
      Con::errorf("Error: visibleDistance is capped at %g.", F64(MaxVisibleDistance));
      Con::errorf("Raising the cap needs a change in the engine's code (terrain/sky.cpp).");
      Con::errorf("See the comment at the top of terrain/sky.h for why.");
      // The server's own field is lowered as well. A distance of 3000 is reported once and becomes
      // 2000, so later updates send it without the errors.
      visibleDistance = MaxVisibleDistance;
   }
   stream->write(visibleDistance);
   stream->write(fogDistance);
}

U32 Sky::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & InitMask))
      writeInitSection(stream);
   if (stream->writeFlag(mask & CloudsShowMask))
      writeU8Flag(stream, cloudsShown);
   if (stream->writeFlag((mask & FogShowMask) && !(mask & InitMask)))
      writeU8Flag(stream, stormFogActive);
   if (stream->writeFlag(mask & VisibilityMask))
      writeVisibility(stream);
   if (stream->writeFlag(mask & StormCloudsMask))
   {
      stream->write(stormCloudState);
      stream->write(stormCloudTime);
   }
   // Left out when the init section goes, since that already describes a running storm. Sending
   // both would make startClientStormFog restart the client's clock from the present.
   if (stream->writeFlag((mask & StormFogMask) && !(mask & InitMask)))
   {
      stream->write(stormFogTarget);
      stream->write(stormFogTime);
      stream->write(stormFogVolumeIndex);
      // Starts the clock that stormFogRunning measures from, at the moment the command is sent and
      // not when it was given.
      stormFogStartTime = Sim::getCurrentTime();
   }
   if (stream->writeFlag(mask & RealFogMask))
   {
      stream->write(realFogOn);
      for (F32 v : {realFogOther, realFogEnd, realFogSpeed})
         stream->write(v);
   }
   if (stream->writeFlag(mask & WindMask))
      for (F32 v : {windVelocity.x, windVelocity.y, windVelocity.z})
         stream->write(v);
   // No bits are held back for a later update.
   return 0;
}

void Sky::startClientStormFog()
{
   if (stormFogTime == 0)
      return;
   stormFogStartTime = Sim::getCurrentTime();
   // A storm that is already active is finished first by jumping to its end percentages. This must
   // happen before new ends are stored, or the old ones would be lost.
   if (stormFogActive)
      for (U32 i = 0; i < numFogVolumes; i++)
         fogVolumes[i].percentage = stormEndPercentage[i];
   stormFogActive = true;
   // Any negative index means every volume; one past the counted volumes means none.
   if (stormFogVolumeIndex < 0)
      setEndPercentages(stormFogCurrent);
   else if (U32(stormFogVolumeIndex) < numFogVolumes)
      stormEndPercentage[stormFogVolumeIndex] = stormFogCurrent;
}

// Sections follow each other without lengths, so after a failed read the start of the next one is
// unknown and the rest of the update is given up. Sections already taken stay in force.
void Sky::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag() && !readInitSection(stream))
      return;
   if (stream->readFlag())
      readU8Flag(stream, &cloudsShown);
   // Hiding the storm fog drops the storm-driven volumes to 0 at once; showing it only sets the
   // flag.
   if (stream->readFlag() && readU8Flag(stream, &stormFogActive) && !stormFogActive)
      for (U32 i = 0; i < numFogVolumes; i++)
         if (fogStorm[i])
            fogVolumes[i].percentage = 0;
   if (stream->readFlag())
   {
      F32 distances[2];
      if (!readFloats(stream, distances, 2))
         return;
      visibleDistance = distances[0];
      fogDistance = distances[1];
      applyFogToScene();
   }
   if (stream->readFlag())
   {
      S32 state = 0;
      F32 time = 0;
      if (!stream->read(&state) || !readFloats(stream, &time, 1))
         return;
      stormCloudState = state;
      stormCloudTime = time;
   }
   if (stream->readFlag())
   {
      F32 values[2];
      S32 index = -1;
      if (!readFloats(stream, values, 2) || !stream->read(&index))
         return;
      // The server sends its target here and the client keeps it as its current value, which
      // startClientStormFog then uses as the new end percentage.
      stormFogCurrent = values[0];
      stormFogTime = values[1];
      stormFogVolumeIndex = index;
      startClientStormFog();
   }
   if (stream->readFlag())
   {
      S32 on = 0;
      F32 values[3];
      if (!stream->read(&on) || !readFloats(stream, values, 3))
         return;
      realFogOn = on;
      realFogOther = values[0];
      realFogEnd = values[1];
      realFogSpeed = values[2];
      // Unlike a storm, this sets the end for every counted volume, storm-driven or not. Switching
      // it off leaves the ends as they are.
      if (realFogOn)
         for (U32 i = 0; i < numFogVolumes; i++)
            stormEndPercentage[i] = realFogEnd;
   }
   if (stream->readFlag())
   {
      Point3F wind;
      if (readFloats(stream, &wind.x, 3))
         applyWind(wind);
   }
}

// ---- script methods -----------------------------------------------------------------------------------------

ConsoleMethod(Sky, stormClouds, void, 4, 4, "") { object->stormClouds(dAtoi(argv[2]) != 0, dAtof(argv[3])); }

// argv[2] is the first script argument, since the method name and the object come before it; the
// counts of 4 include those two.
ConsoleMethod(Sky, stormFog, void, 4, 4, "") { object->stormFog(dAtof(argv[2]), dAtof(argv[3])); }

ConsoleMethod(Sky, realFog, void, 6, 6, "")
{
   object->realFog(dAtoi(argv[2]), dAtof(argv[3]), dAtof(argv[4]), dAtof(argv[5]));
}

ConsoleMethod(Sky, getWindVelocity, const char*, 2, 2, "")
{
   char* buffer = Con::getReturnBuffer(128);
   const Point3F& wind = object->getWindVelocity();
   // A float printed with %g takes about 12 characters at most, as in -1.17549e-38, so three with
   // their spaces fit well within 128.
   dSprintf(buffer, 128, "%g %g %g", F64(wind.x), F64(wind.y), F64(wind.z));
   return buffer;
}

ConsoleMethod(Sky, applySkyChanges, void, 2, 2, "") { object->inspectPostApply(); }

ConsoleMethod(Sky, setWindVelocity, void, 5, 5, "")
{
   // A ghost's wind comes from the server, so a script on the client cannot set it here.
   if (object->isGhost())
      return;
   object->applyWind({dAtof(argv[2]), dAtof(argv[3]), dAtof(argv[4])});
}

ConsoleMethod(Sky, stormCloudsShow, void, 3, 3, "") { object->stormCloudsShow(dAtob(argv[2])); }

ConsoleMethod(Sky, stormFogShow, void, 3, 3, "") { object->stormFogShow(dAtob(argv[2])); }
