/*
 * Extends the animated fxLight into a light that feeds the scene's light list, can follow an
 * object and can take its colour from a particle emitter. The server holds the attached object and
 * the emitter's name and sends them as ghost indices; the client turns an index back into an
 * object when it first needs it and keeps the result. addDynamicLights runs the animation, lets
 * fillLightInfo build the record from the animated state and the data block, and pushes that
 * record. The last part plugs scene lighting, sky wind and sky distance into hooks that other
 * modules call, and takes them out again.
 */
#include "game/sgLightObject.h"
#include <algorithm>
#include <cmath>
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/glDispatch.h"
#include "game/effectSupport.h"
#include "game/engineParticle.h"
#include "game/engineParticleEmitter.h"
#include "game/gameConnection.h"
#include "game/gameServices.h"
#include "game/particle.h"
#include "game/particleEmitter.h"
#include "game/particleEmitterNode.h"
#include "game/precipitation.h"
#include "game/sgMissionLightingFilter.h"
#include "game/shadowManager.h"
#include "game/shapeBase.h"
#include "math/mathTypes.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneLighting.h"
#include "sceneGraph/sgLightingModel.h"
#include "sceneGraph/sceneState.h"
#include "terrain/sky.h"

IMPLEMENT_CO_DATABLOCK_V1(sgLightObjectData);
IMPLEMENT_CO_DATABLOCK_V1(sgUniversalStaticLightData);
IMPLEMENT_CO_NETOBJECT_V1(sgLightObject);
IMPLEMENT_CO_NETOBJECT_V1(sgUniversalStaticLight);

namespace
{
constexpr U32 AdvancedModel = 1;
constexpr U32 StockModel = 0;

/// Reads a 12-bit ghost index behind a valid flag; -1 without one.
S32 readGhostIndex(BitStream* stream)
{
   return stream->readFlag() ? S32(stream->readInt(sgLightObject::GhostIndexBits)) : -1;
}

// An index outside 0 to 4095 is written as a cleared flag, which readGhostIndex returns as -1.
void writeGhostIndex(BitStream* stream, S32 index)
{
   if (stream->writeFlag(index >= 0 && index < (1 << sgLightObject::GhostIndexBits)))
      stream->writeInt(index, sgLightObject::GhostIndexBits);
}
} // namespace

// ---- the data ----------------------------------------------------------------------------------------------

sgLightObjectData::sgLightObjectData() { lightingModelName = StringTable::insert(""); }

void sgLightObjectData::initPersistFields()
{
   Parent::initPersistFields();
   addField("StaticLight", TypeBool, Offset(staticLight, sgLightObjectData));
   addField("SpotLight", TypeBool, Offset(spotLight, sgLightObjectData));
   addField("SpotAngle", TypeF32, Offset(spotAngle, sgLightObjectData));
   addField("AdvancedLightingModel", TypeBool, Offset(advancedLightingModel, sgLightObjectData));
   addField("EffectsDTSObjects", TypeBool, Offset(effectsDTSObjects, sgLightObjectData));
   addField("CastsShadows", TypeBool, Offset(castsShadows, sgLightObjectData));
   addField("DiffuseRestrictZone", TypeBool, Offset(diffuseRestrictZone, sgLightObjectData));
   addField("AmbientRestrictZone", TypeBool, Offset(ambientRestrictZone, sgLightObjectData));
   addField("LocalAmbientAmount", TypeF32, Offset(localAmbientAmount, sgLightObjectData));
   addField("SmoothSpotLight", TypeBool, Offset(smoothSpotLight, sgLightObjectData));
   addField("DoubleSidedAmbient", TypeBool, Offset(doubleSidedAmbient, sgLightObjectData));
   addField("LightingModelName", TypeString, Offset(lightingModelName, sgLightObjectData));
   addField("UseNormals", TypeBool, Offset(useNormals, sgLightObjectData));
   addField("MountPoint", TypeS32, Offset(mountPoint, sgLightObjectData));
   // Position and rotation are two views of the same matrix; setting one field leaves the other's
   // part to its own setter.
   addField("MountPosition", TypeMatrixPosition, Offset(mountTransform, sgLightObjectData));
   addField("MountRotation", TypeMatrixRotation, Offset(mountTransform, sgLightObjectData));
}

void sgLightObjectData::packData(BitStream* stream)
{
   // The order of writes is the wire format: unpackData must read the same fields in the same
   // order and with the matching widths.
   Parent::packData(stream);
   Effects::writeByteFlag(stream, staticLight);
   Effects::writeByteFlag(stream, spotLight);
   stream->write(spotAngle);
   for (bool flag : {advancedLightingModel, effectsDTSObjects, castsShadows, diffuseRestrictZone, ambientRestrictZone})
      Effects::writeByteFlag(stream, flag);
   stream->write(localAmbientAmount);
   Effects::writeByteFlag(stream, smoothSpotLight);
   Effects::writeByteFlag(stream, doubleSidedAmbient);
   // A null name is sent as an empty string, and at most 255 characters travel.
   stream->writeString(lightingModelName ? lightingModelName : "", 255);
   Effects::writeByteFlag(stream, useNormals);
   stream->write(mountPoint);
   stream->writeAffineTransform(mountTransform);
}

void sgLightObjectData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   Effects::readByteFlag(stream, &staticLight);
   Effects::readByteFlag(stream, &spotLight);
   // Floats go through readFinite, as a NaN angle or amount would spread into the lighting
   // arithmetic.
   Effects::readFinite(stream, &spotAngle);
   for (bool* flag : {&advancedLightingModel, &effectsDTSObjects, &castsShadows, &diffuseRestrictZone,
                      &ambientRestrictZone})
      Effects::readByteFlag(stream, flag);
   Effects::readFinite(stream, &localAmbientAmount);
   Effects::readByteFlag(stream, &smoothSpotLight);
   Effects::readByteFlag(stream, &doubleSidedAmbient);
   lightingModelName = stream->readInternedString(true);
   Effects::readByteFlag(stream, &useNormals);
   stream->read(&mountPoint);
   Matrix4F mount;
   stream->readAffineTransform(&mount);
   // A mount matrix with a non-finite element is replaced as a whole by the default matrix.
   mountTransform = mAllFinite(mount.m, 16) ? mount : Matrix4F();
}

// ---- the light object --------------------------------------------------------------------------------------

sgLightObject::sgLightObject() { particleEmitterName = StringTable::insert(""); }

sgLightObject::~sgLightObject()
{
   emitter = nullptr;
   attachedObject = nullptr;
}

void sgLightObject::initPersistFields()
{
   Parent::initPersistFields();
   addField("ParticleColorAttenuation", TypeF32, Offset(particleColorAttenuation, sgLightObject));
   addField("ParticleEmitterName", TypeString, Offset(particleEmitterName, sgLightObject));
}

bool sgLightObject::onAdd()
{
   if (!Parent::onAdd())
      return false;
   setMaskBits(0xFFFFFFFF);
   return true;
}

void sgLightObject::inspectPostApply()
{
   Parent::inspectPostApply();
   setMaskBits(0xFFFFFFFF);
}

bool sgLightObject::onNewDataBlock(GameBaseData* dataBlock)
{
   // A block of another class is refused, so a non-null mSgData is the same object as the block
   // given to the parent.
   sgLightObjectData* data = dynamic_cast<sgLightObjectData*>(dataBlock);
   if (!data)
      return false;
   mSgData = data;
   return Parent::onNewDataBlock(data);
}

void sgLightObject::setTransform(const Matrix4F& matrix)
{
   Parent::setTransform(matrix);
   // The light may have moved into another zone; -1 makes fillLightInfo look it up again.
   cachedZone = -1;
}

void sgLightObject::registerLights(LightManager*, bool)
{
   // fxLight's own toon light would light the scene a second time.
   removeLight();
}

// Fills the light record and returns false if the resulting colour is black, so that the caller
// does not push it. Needs a non-null mSgData and should run after animateLight, whose position,
// colour and radius it copies. The zone is settled before the mission filter because the filter
// takes it as an argument.
bool sgLightObject::fillLightInfo()
{
   const sgLightObjectData& d = *mSgData;
   light.position = mPosition;
   light.color = mColour;
   light.ambient = {0, 0, 0, 1};
   light.radius = mRadius;
   light.castsShadows = d.castsShadows;
   light.diffuseRestrictZone = d.diffuseRestrictZone;
   light.ambientRestrictZone = d.ambientRestrictZone;
   light.localAmbientAmount = d.localAmbientAmount;
   light.smoothSpotLight = d.smoothSpotLight;
   light.doubleSidedAmbient = d.doubleSidedAmbient;
   light.useNormals = d.useNormals;
   light.colorFromEmitter = false;
   light.transform = getTransform();
   // The record's matrix carries the rotation alone; the place is in light.position.
   light.transform.setPosition({0, 0, 0});
   // A model named in the data block wins; without a name, the advanced flag picks the model.
   light.lightingModelName = d.lightingModelName && d.lightingModelName[0]
                                ? d.lightingModelName
                                : lightingModelName(d.advancedLightingModel ? AdvancedModel : StockModel);

   // The lookup needs the client's scene graph, so it is limited to ghosts. If no zone is found
   // the cache stays at -1 and the next call tries again.
   if (cachedZone == -1 && isGhost() && gClientSceneGraph)
   {
      SceneObject* manager = nullptr;
      U32 zone = 0;
      gClientSceneGraph->findZoneContaining(getPosition(), manager, zone);
      cachedZone = manager ? S32(zone) : -1;
   }
   light.zone = cachedZone;
   light.secondZone = -1;
   // Takes the first referenced zone that differs from the main one: with main zone 3 and
   // references 3, 7, 9 it is 7, and 9 is not considered. A light within one zone keeps -1.
   for (const SceneZoneRef* ref = mZoneRefHead; ref; ref = ref->nextInObj)
      if (ref->zone != light.zone)
      {
         light.secondZone = ref->zone;
         break;
      }

   // While the emitter cannot be resolved, the animated colour stays in use. Once it can, the
   // particles' mean colour replaces it, scaled and clamped: a red of 0.8 becomes 0.4 at
   // attenuation 0.5, and 1 at attenuation 2.
   if (NewParticleEmitter* source = emitterGhost >= 0 ? resolveEmitter() : nullptr)
   {
      const ColorF mean = source->averageColor();
      const F32 k = particleColorAttenuation;
      light.color = {std::clamp(mean.red * k, 0.0f, 1.0f), std::clamp(mean.green * k, 0.0f, 1.0f),
                     std::clamp(mean.blue * k, 0.0f, 1.0f), std::clamp(mean.alpha * k, 0.0f, 1.0f)};
      light.colorFromEmitter = true;
   }
   applyMissionLightingFilter(light.color, light.ambient, light.zone);
   // Alpha does not count here: a light with no red, green or blue is left out whatever its alpha.
   if (light.color.red == 0 && light.color.green == 0 && light.color.blue == 0)
      return false;

   // Static lights are 4 and others 0, and a spot light adds 1.
   light.type = d.staticLight ? (d.spotLight ? 5 : 4) : (d.spotLight ? 1 : 0);
   if (d.spotLight)
   {
      const Matrix4F& t = getTransform();
      // Subtracting two transformed points cancels the translation. The direction is the local -z
      // axis, opposite to the +z axis along which renderObject draws the cone.
      light.direction = t.mulPoint({0, 0, 0}) - t.mulPoint({0, 0, 1});
      light.spotAngle = d.spotAngle;
      Point3F normal = -light.direction;
      // A transform that collapses the z axis gives length 0; the check avoids dividing by it.
      const F32 length = normal.len();
      if (length > 0)
         normal = normal * (1.0f / length);
      // The plane passes through the light and faces along the beam. With normal (0,0,1) and the
      // light at z 5 the constant is -5, so a point at z 8 evaluates to 3, in front.
      light.spotPlane.set(normal, -mDot(normal, light.position));
   }
   return true;
}

void sgLightObject::addDynamicLights(LightInfoList* list, bool lightingScene)
{
   if (!enable || !mSgData)
      return;
   sgLightObjectData& d = *mSgData;
   // While relighting the scene the animation holds still.
   bool* switches[5] = {&d.animColour, &d.animBrightness, &d.animRadius, &d.animOffsets, &d.animRotation};
   // The switches belong to the data block, which other lights can share. They must be put back
   // after animateLight, so no return may be added between here and the restoring loop.
   bool saved[5] = {};
   if (lightingScene)
      for (U32 i = 0; i < 5; i++)
      {
         saved[i] = *switches[i];
         *switches[i] = false;
      }
   // updateAttachedPosition works from these copies, so they are refreshed before the animation
   // runs.
   mountPoint = d.mountPoint;
   mountTransform = d.mountTransform;
   animateLight();
   if (lightingScene)
      for (U32 i = 0; i < 5; i++)
         *switches[i] = saved[i];
   // Tested after animateLight, so the animation advances even while the light is off.
   if (!d.lightOn)
      return;
   // A static light is listed while the scene is being lit, and otherwise if it should affect DTS
   // objects. A light that is not static is listed except while the scene is being lit.
   if (d.staticLight ? !(lightingScene || d.effectsDTSObjects) : lightingScene)
      return;
   // The list receives the address of a member, not a copy: the entry is valid while this object
   // lives, and the next call overwrites the record.
   if (fillLightInfo())
      list->push(&light);
}

// Returns the remembered emitter or tries to find it through the server connection; null while the
// node's ghost has not arrived, so callers must check. emitterGhost must not be negative, because
// it is cast to unsigned; fillLightInfo tests that before calling.
NewParticleEmitter* sgLightObject::resolveEmitter()
{
   if (!emitter.isNull())
      return emitter.getObject();
   NetConnection* connection = NetConnection::getServerConnection();
   if (!connection)
      return nullptr;
   if (NewParticleEmitterNode* node = dynamic_cast<NewParticleEmitterNode*>(connection->resolveGhost(U32(emitterGhost))))
      emitter = node->getEmitter();
   return emitter.getObject();
}

void sgLightObject::updateAttachedPosition()
{
   if (attachedGhost == -1)
      return;
   // The attached object's ghost can arrive later than the light's, so the lookup repeats until it
   // succeeds. Until then the light stays where it is.
   if (attachedObject.isNull())
      if (NetConnection* connection = NetConnection::getServerConnection())
         attachedObject = dynamic_cast<GameBase*>(connection->resolveGhost(U32(attachedGhost)));
   GameBase* object = attachedObject.getObject();
   if (!object)
      return;
   // A shape supplies a mount slot, and mountTransform is applied within the slot's own space, so
   // the light turns with it. Other objects supply only their position, and the light keeps its
   // rotation.
   if (ShapeBase* shape = dynamic_cast<ShapeBase*>(object))
   {
      Matrix4F slot, m;
      shape->getRenderSlotTransform(mountPoint, &slot);
      MathRoutines::multiplyMatrices(slot, mountTransform, m);
      mPosition = m.getPosition();
      // Going through setTransform also clears the cached zone, so the light's zone follows the
      // object.
      setTransform(m);
   }
   else
   {
      mPosition = object->getPosition();
      Matrix4F moved = getTransform();
      moved.setPosition(mPosition);
      setTransform(moved);
   }
}

// ---- attachment and ghosting ---------------------------------------------------------------------------

void sgLightObject::attachToObject(SimObject* object)
{
   // Null and objects that are not a GameBase are ignored, and so is a call on a ghost. An earlier
   // attachment then stays in place.
   GameBase* target = dynamic_cast<GameBase*>(object);
   if (isGhost() || !target)
      return;
   attachedObject = target;
   // The old index belonged to the previous object. The new one is looked up by
   // refreshGhostIndices when the update is packed.
   attachedGhost = -1;
   setMaskBits(AttachMask);
}

void sgLightObject::detachFromObject()
{
   if (isGhost())
      return;
   // With no object left, the attach block carries no index; the client reads -1 and stops
   // following.
   attachedObject = nullptr;
   attachedGhost = -1;
   setMaskBits(AttachMask);
}

SimObject* sgLightObject::findEmitterNode() const
{
   if (!particleEmitterName || !particleEmitterName[0])
      return nullptr;
   // An object of that name but of another class counts as not found.
   return dynamic_cast<NewParticleEmitterNode*>(Sim::findObject(particleEmitterName));
}

// Looks up the indices under which this connection's client knows the emitter node and the
// attached object. Ghost indices belong to a connection, so this runs while packing for it. When
// there is no index yet the stored value stays, and processTick can ask for another update.
void sgLightObject::refreshGhostIndices(NetConnection* connection)
{
   emitterNodeFound = false;
   if (!particleEmitterName || !particleEmitterName[0])
      emitterGhost = -1;
   else if (NetObject* node = dynamic_cast<NetObject*>(findEmitterNode()))
   {
      emitterNodeFound = true;
      const S32 index = connection ? connection->getGhostIndex(node) : -1;
      if (index >= 0)
         emitterGhost = index;
      else
         node->setScopeAlways();
   }
   if (GameBase* object = attachedObject.getObject())
   {
      const S32 index = connection ? connection->getGhostIndex(object) : -1;
      if (index >= 0)
         attachedGhost = index;
   }
}

void sgLightObject::processTick(const Move* move)
{
   Parent::processTick(move);
   if (isGhost())
      return;
   // A pack that found the node but no index leaves emitterNodeFound set and the index at -1.
   // Marking the block again each tick repeats the attempt until an index exists; the attachment
   // below works the same way.
   if (emitterNodeFound && emitterGhost == -1 && findEmitterNode())
      setMaskBits(EmitterMask);
   if (!attachedObject.isNull() && attachedGhost == -1)
      setMaskBits(AttachMask);
}

U32 sgLightObject::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   if (stream->writeFlag(mask & FxLightMask))
      stream->write(particleColorAttenuation);
   if (stream->writeFlag(mask & EmitterMask))
   {
      refreshGhostIndices(connection);
      writeGhostIndex(stream, emitterGhost);
   }
   if (stream->writeFlag(mask & AttachMask))
   {
      refreshGhostIndices(connection);
      // Without an attached object, -1 is written even if an old index is still stored.
      writeGhostIndex(stream, attachedObject.isNull() ? -1 : attachedGhost);
   }
   return retMask;
}

void sgLightObject::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   // Three optional blocks follow the parent's data, each behind its own flag and in packUpdate's
   // order.
   Parent::unpackUpdate(connection, stream);
   if (stream->readFlag())
      Effects::readFinite(stream, &particleColorAttenuation);
   if (stream->readFlag())
   {
      const S32 index = readGhostIndex(stream);
      // The emitter found earlier is kept if the index is unchanged, which saves a new lookup.
      if (index != emitterGhost)
         emitter = nullptr;
      emitterGhost = index;
   }
   if (stream->readFlag())
   {
      attachedGhost = readGhostIndex(stream);
      attachedToObject = attachedGhost >= 0;
      // Dropping the reference makes updateAttachedPosition resolve the new index.
      attachedObject = nullptr;
   }
}

// ---- drawing -----------------------------------------------------------------------------------------------

void sgLightObject::renderObject(SceneState* state, SceneRenderImage* image)
{
   const bool editing = Con::getBoolVariable("editingMission");
   // Outside the editor the parent draws only if the flare is on; the cone below is drawn in the
   // editor alone.
   if ((mLightData && mLightData->flareOn) || editing)
      Parent::renderObject(state, image);
   if (!mSgData || !mSgData->spotLight || !editing)
      return;
   const Matrix4F& t = getTransform();
   const F32 radius = mLightData->radius;
   // spotAngle is the full opening in degrees. For 60 degrees and radius 10 the half angle is 30,
   // so c = 8.66 and s = 5, and each edge line is again 10 long.
   const F32 half = mDegToRad(mSgData->spotAngle * 0.5f);
   const F32 c = std::cos(half) * radius, s = std::sin(half) * radius;
   const Point3F origin = t.mulPoint({0, 0, 0});
   GL::BlendFunc(GL_ONE, GL_ZERO);
   GL::Enable(GL_DEPTH_TEST);
   GL::Disable(GL_TEXTURE_2D);
   GL::Begin(GL_LINES);
   GL::Color3f(0, 1, 0);
   const Point3F tip = t.mulPoint({0, 0, radius});
   GL::Vertex3f(origin.x, origin.y, origin.z);
   GL::Vertex3f(tip.x, tip.y, tip.z);
   GL::Color3f(1, 1, 0);
   for (U32 i = 0; i < 4; i++)
   {
      // Steps 0 and 2 give the edges at +s and -s on the x axis, steps 1 and 3 those on the y
      // axis.
      const F32 sign = i >= 2 ? -s : s;
      const Point3F edge = t.mulPoint(i & 1 ? Point3F{0, sign, c} : Point3F{sign, 0, c});
      GL::Vertex3f(origin.x, origin.y, origin.z);
      GL::Vertex3f(edge.x, edge.y, edge.z);
   }
   GL::End();
}

// If no object is found, attachToObject receives null and leaves the attachment unchanged.
ConsoleMethod(sgLightObject, attachToObject, void, 3, 3, "") { object->attachToObject(Sim::findObject(argv[2])); }

ConsoleMethod(sgLightObject, detachFromObject, void, 2, 2, "") { object->detachFromObject(); }

// ---- the add-on's hooks --------------------------------------------------------------------------------------

namespace
{
// The hooks ask for this on each call and do not store it, so they follow a scene graph that is
// created or removed after they were installed.
SceneLighting* clientLighting() { return gClientSceneGraph ? &gClientSceneGraph->getSceneLighting() : nullptr; }

// Gives the record of a ghost that is an enabled static light with lightOn set, and null for
// anything else, a null ghost included. The result points into the light object.
LightInfo* lightGroupRecord(NetObject* ghost)
{
   sgLightObject* light = dynamic_cast<sgLightObject*>(ghost);
   const sgLightObjectData* data = light ? light->getSgData() : nullptr;
   if (!data || !data->staticLight || !data->lightOn || !light->isEnabled())
      return nullptr;
   return &light->getLightInfo();
}

void skyWind(const Point3F& wind, bool precipitation)
{
   // The same wind goes to both particle systems and to the precipitation; the flag concerns the
   // precipitation alone.
   particleWindVelocity = wind;
   NewParticle::setWindVelocity(wind);
   Precipitation::setSkyWind(precipitation, wind);
}

bool clientSkyDistance(F32* distance)
{
   Sky* sky = gClientSceneGraph ? gClientSceneGraph->getCurrentSky() : nullptr;
   if (!sky)
      return false;
   *distance = sky->visibleDistance;
   // On false the caller's distance has not been written.
   return true;
}

// The particles' plain forms, put back when the add-on leaves.
ParticleLightingServices gPlainParticleLighting;
bool gLightingInstalled = false;
} // namespace

void installLightingServices()
{
   // The plain particle functions are saved on the first install only. A second call without a
   // removal in between would save the hooks themselves, and removeLightingServices could no
   // longer restore the plain forms.
   ParticleLightingServices& particles = particleLightingServices();
   if (!gLightingInstalled)
      gPlainParticleLighting = particles;
   gLightingInstalled = true;
   particles.setupDynamicLights = [](SceneObject* object) {
      if (SceneLighting* lighting = clientLighting())
         lighting->setupDynamicLights(object);
   };
   particles.resetState = [] {
      if (SceneLighting* lighting = clientLighting())
         lighting->resetState();
   };
   particles.setupCombine = SceneLighting::setupCombine;
   particles.resetCombine = SceneLighting::resetCombine;
   ShadowLighting& shadows = shadowLighting();
   // Hands out the address of the list chooseLights returns, not a copy; null without a client
   // scene graph.
   shadows.lightsFor = [](SceneObject* shape) -> const DynamicArray<LightInfo*>* {
      SceneLighting* lighting = clientLighting();
      return lighting ? &lighting->chooseLights(shape) : nullptr;
   };
   shadows.sunLight = []() -> const LightInfo* {
      SceneLighting* lighting = clientLighting();
      return lighting ? lighting->getSunLight() : nullptr;
   };
   shadows.attenuation = [](LightInfo* light, const Point3F& point) {
      sgLightingModel& model = findLightingModel(light->lightingModelName);
      // The model is looked up by name and may serve several lights, so it is bound just for this
      // query. The value is kept in a local so that unbinding can happen before the return.
      model.bindLight(light);
      const F32 attenuation = model.getAttenuation(light, point);
      model.unbindLight();
      return attenuation;
   };
   SceneLighting::groupLight = lightGroupRecord;
   Sky::windListener = skyWind;
   gameServices().clientSkyVisibleDistance = clientSkyDistance;
}

void removeLightingServices()
{
   // Without a prior install the saved forms are still empty, and copying them would wipe out the
   // working functions.
   if (gLightingInstalled)
      particleLightingServices() = gPlainParticleLighting;
   gLightingInstalled = false;
   // These hooks had nothing saved to return to, so they go back to their empty state.
   shadowLighting() = ShadowLighting{};
   SceneLighting::groupLight = nullptr;
   Sky::windListener = nullptr;
   gameServices().clientSkyVisibleDistance = nullptr;
}
