// Player: what a character shows and sounds like beyond its animation: the
// eight spray and eight dust emitter slots (on the client object), the hit
// effects and blood decals, the footfall and the animation-keyed combat
// sounds, sleep and stun, the camera shake, weapon trails, the particle
// force, the props the triggers mount and the face parts by viewing side.
#include <cmath>
#include <cstring>
#include <string>

#include "audio/fmodManager.h"
#include "collision/odePhysics.h"
#include "console/console.h"
#include "console/stringStack.h"
#include "game/cameraFX.h"
#include "game/combat/attack.h"
#include "game/decalManager.h"
#include "game/gameConnection.h"
#include "game/gameState.h"
#include "game/particleEmitter.h"
#include "game/player.h"
#include "game/shapeBaseImage.h"
#include "math/mMathFn.h"
#include "math/mQuat.h"
#include "math/mathUtils.h"
#include "math/mRandom.h"
#include "sim/simBase.h"
#include "ts/tsShapeInstance.h"

namespace
{
/// The footfall event of the first surface bit that matches (else concrete).
struct SurfaceFootfall
{
   U32 bit;
   const char* event;
};
// Order decides when several bits are set, because footfallEventFor returns the first match: 0x18
// holds both 0x08 and 0x10 and gives the grass event, not the water one. Bits outside this table,
// such as 0x03, select nothing and fall through to ConcreteFootfall.
constexpr SurfaceFootfall SurfaceFootfalls[] = {
   {0x04, "quorl_ep1/permanent/Global/footfall_dirt"},  {0x08, "quorl_ep1/permanent/Global/footfall_grass"},
   {0x10, "quorl_ep1/permanent/Global/footfall_water"}, {0x20, "quorl_ep1/permanent/Global/footfall_wood"},
   {0x40, "quorl_ep1/permanent/Global/footfall_metal"},
};
constexpr const char* ConcreteFootfall = "quorl_ep1/permanent/Global/footfall_concrete";
constexpr const char* DefaultBlockSound = "quorl_ep1/permanent/Animation/gen_impact_block";
/// Blocked hits: the attack's block results 2 and 3.
constexpr S32 BlockedResults[] = {2, 3};
// This mask shares no bit with GroundRayMask, so the outward ray and the downward rays of
// bloodSplatter test separate sets of surfaces.
constexpr U32 SplatterRayMask = 0x300;
constexpr U32 GroundRayMask = 0xFF;
constexpr F32 SplatterLift = 1.25f;
constexpr F32 SplatterRange = 10.0f;
constexpr F32 SplatterReach = 2.0f;
constexpr F32 SplatterNear = 0.5f;
constexpr F32 SplatterJitter = 0.25f;
constexpr F32 AttackerHeightLift = 0.3f;
/// A marker object at or above this visibility counts as shown; a taken
/// marker is hidden with a value the animation never keys, so that one
/// showing plays its sound once however many frames it lasts.
constexpr F32 ShownVisibility = 0.5f;
constexpr F32 HiddenMarker = -1.0f;

// Gives null for a null or empty name, for a name that no object has and for an object of another
// class, so a single test by the caller covers all four cases.
template <class T> T* findNamed(const char* name) { return name && name[0] ? dynamic_cast<T*>(Sim::findObject(name)) : nullptr; }

const char* nameOf(const SimObject* object) { return object && object->getName() ? object->getName() : ""; }

/// Each component shifted by a random amount in [-0.25, 0.25), normalised.
Point3F jitter(Point3F direction)
{
   // For a unit direction the three shifts together are at most about 0.43 long, so they can't
   // cancel it and they turn it by less than 26 degrees. For example, (1, 0, 0) shifted by (-0.25,
   // 0.25, 0) becomes (0.75, 0.25, 0) and normalises to about (0.95, 0.32, 0).
   direction.x += randomFloatInRange(-SplatterJitter, SplatterJitter);
   direction.y += randomFloatInRange(-SplatterJitter, SplatterJitter);
   direction.z += randomFloatInRange(-SplatterJitter, SplatterJitter);
   direction.normalize();
   return direction;
}

/// A blood decal at the hit, of the data's random decal and colour.
void bloodDecal(const PlayerData* data, const RayInfo& hit)
{
   // With no decal in entry 0 of the data's list the pick is null and the hit leaves no mark. The
   // data pointer itself is used unchecked, so callers must have one.
   DecalData* decal = data->getRandomBloodDecal();
   if (decal && theDecalManager)
      ShapeBase::placeHitDecal(decal, data->getRandomBloodColor(), hit);
}
} // namespace

// ---- spray and dust slots -----------------------------------------------------------------------------

void Player::fillSpraySlot(SpraySlot& slot, S32 node, const Point3F* direction, const Point3F* offset, bool orient,
                           S32 imageSlot, bool useBloodColors)
{
   // The slot must already hold an emitter, which both calls in startSprayEmitter guarantee.
   // Everything else in the slot is overwritten, including emitWhenHidden, so an earlier
   // setSprayEmissionWhenHidden(false) lasts only until the slot is filled again.
   slot.node = node;
   slot.direction = direction ? *direction : Point3F{0, 0, 1};
   slot.offset = offset ? *offset : Point3F{};
   slot.emitWhenHidden = true;
   slot.orient = orient;
   slot.imageSlot = imageSlot;
   NewParticleEmitter* emitter = slot.emitter;
   // A reused emitter may still carry the colours of its last effect. They are cleared even when
   // no blood colours are wanted, or the old tint would show in the new effect.
   emitter->clearOverrideColors();
   if (useBloodColors && mPlayerData)
      for (U32 i = 0; i < mPlayerData->getBloodColorCount(); i++)
         emitter->addOverrideColor(mPlayerData->getBloodColor(i));
   // The emitter may have been stopped by stopSprayEmitter without having expired yet, so a
   // restart has to switch emission on again as well as reset its elapsed time.
   emitter->setEmitting(true);
   emitter->clearElapsed();
}

// Starts or refreshes an effect and returns its slot index, or -1 without data or a free slot.
// Callers may use either object of the character: the call moves to the client object, and the
// test against this ends the recursion there. The index therefore refers to the client object's
// slots, which stopSprayEmitter reaches by the same forwarding.
S32 Player::startSprayEmitter(NewParticleEmitterDataBlock* data, S32 node, const Point3F* direction,
                              const Point3F* offset, bool orient, S32 imageSlot, bool useBloodColors)
{
   Player* client = getClientObject();
   if (client && client != this)
      return client->startSprayEmitter(data, node, direction, offset, orient, imageSlot, useBloodColors);
   if (!data)
      return -1;
   // A live emitter with the same data block on the same node is refreshed instead of doubled, so
   // repeated hits on one joint don't use up the slots. Data blocks marked stackable skip this and
   // take a new slot each time. Direction, offset and image slot play no part in the match; the
   // new values replace the old ones.
   for (U32 i = 0; i < SpraySlots; i++)
   {
      NewParticleEmitter* emitter = mSprayEmitters[i].emitter;
      if (emitter && !emitter->hasExpired() && emitter->getDataBlock() == data && !data->stackable &&
          mSprayEmitters[i].node == node)
      {
         fillSpraySlot(mSprayEmitters[i], node, direction, offset, orient, imageSlot, useBloodColors);
         return S32(i);
      }
   }
   // The simple form knows neither image slots nor blood colours, so a newly taken slot is filled
   // a second time below to add them.
   const S32 slot = addSimpleSprayEmitter(data, node, direction ? *direction : Point3F{0, 0, 1},
                                          offset ? *offset : Point3F{}, orient, true);
   if (slot >= 0)
      fillSpraySlot(mSprayEmitters[slot], node, direction, offset, orient, imageSlot, useBloodColors);
   return slot;
}

// Takes the first slot whose emitter is absent, expired or no longer emitting, and works on this
// object without forwarding. A stopped slot can thus be handed to another effect while someone
// still holds its index, which is why code that stops an effect also resets its stored index to
// -1.
S32 Player::addSimpleSprayEmitter(NewParticleEmitterDataBlock* data, S32 node, const Point3F& direction,
                                  const Point3F& offset, bool orient, bool emitWhenHidden)
{
   for (U32 i = 0; i < SpraySlots; i++)
   {
      SpraySlot& slot = mSprayEmitters[i];
      NewParticleEmitter* emitter = slot.emitter;
      if (emitter && !emitter->hasExpired() && emitter->isEmitting())
         continue;
      if (emitter)
         emitter->onNewDataBlock(data);
      else
      {
         emitter = new NewParticleEmitter;
         emitter->onNewDataBlock(data);
         // The new emitter enters the slot only after registration succeeds. On failure it is
         // deleted here and the slot stays empty for a later attempt.
         if (!emitter->registerObject())
         {
            Con::warnf("Could not register emitter for particle of class: %s", nameOf(data));
            delete emitter;
            return -1;
         }
         slot.emitter = emitter;
      }
      // The whole slot is replaced, so the emitter pointer has to be passed back in or the slot
      // would lose it.
      slot = SpraySlot{slot.emitter, -1, node, offset, direction, orient, emitWhenHidden};
      emitter->clearOverrideColors();
      emitter->setEmitting(true);
      emitter->clearElapsed();
      return S32(i);
   }
   Con::errorf("TOO MANY SPRAY EMITTERS!");
   return -1;
}

// Ends emission but leaves the emitter in its slot, where addSimpleSprayEmitter can reuse it. An
// index of -1 is accepted and returns false, so callers can pass a stored index without checking
// whether the effect was ever started. A slot in range returns true even when it is empty.
bool Player::stopSprayEmitter(S32 slot)
{
   Player* client = getClientObject();
   if (client && client != this)
      return client->stopSprayEmitter(slot);
   if (slot < 0 || U32(slot) >= SpraySlots)
      return false;
   if (NewParticleEmitter* emitter = mSprayEmitters[slot].emitter)
      emitter->setEmitting(false);
   return true;
}

bool Player::setSprayEmissionWhenHidden(S32 slot, bool on)
{
   Player* client = getClientObject();
   if (client && client != this)
      return client->setSprayEmissionWhenHidden(slot, on);
   if (slot < 0 || U32(slot) >= SpraySlots)
      return false;
   mSprayEmitters[slot].emitWhenHidden = on;
   return true;
}

// Unlike the spray slots, a dust slot is reused only once its emitter has expired; having stopped
// emitting isn't enough. The call isn't forwarded to the client object, so the slots used are
// those of the object it is made on.
void Player::addDustEmitter(NewParticleEmitterDataBlock* data, const Matrix4F& transform)
{
   for (DustSlot& slot : mDustEmitters)
   {
      NewParticleEmitter* emitter = slot.emitter;
      if (emitter && !emitter->hasExpired())
         continue;
      if (emitter)
         emitter->onNewDataBlock(data);
      else
      {
         emitter = new NewParticleEmitter;
         emitter->onNewDataBlock(data);
         if (!emitter->registerObject())
         {
            Con::warnf("Could not register emitter for particle of class: %s", nameOf(data));
            delete emitter;
            return;
         }
         slot.emitter = emitter;
      }
      slot.transform = transform;
      return;
   }
   Con::errorf("TOO MANY DUST EMITTERS!");
}

// Each emitter is handed over before its slot is cleared, since clearing drops the pointer. The
// three remembered spray indices are reset too, because they would otherwise name empty slots or,
// later, somebody else's effect.
void Player::releaseEmitters()
{
   for (SpraySlot& slot : mSprayEmitters)
   {
      NewParticleEmitter::releaseToCleanup(slot.emitter);
      slot = SpraySlot{};
   }
   for (DustSlot& slot : mDustEmitters)
   {
      NewParticleEmitter::releaseToCleanup(slot.emitter);
      slot.emitter = nullptr;
   }
   mMusicNoteSlot = mGenericParticleSlot = mStunEmitterSlot = -1;
}

// ---- hit effects --------------------------------------------------------------------------------------

void Player::startCharacterBlood()
{
   // Passing no direction makes the droplets use the default of straight up, (0, 0, 1).
   if (!mPlayerData || !mShapeInstance)
      return;
   NewParticleEmitterDataBlock* data = findNamed<NewParticleEmitterDataBlock>(mPlayerData->bloodDropletName);
   if (data)
      startSprayEmitter(data, getShapeResource()->findNodeByName(mPlayerData->defaultHitJoint), nullptr, nullptr,
                        true, -1, true);
}

// Runs only for an attacker that is a Player and when the precalculated damage is above 0; a null
// attacker fails the cast and returns. The spray points from this character towards the attacker,
// while bloodSplatter throws its decals the opposite way. The splatter happens even if the spray's
// data block isn't found.
void Player::doBasicHitEffect(SceneObject* attacker, bool useAttackerHeight)
{
   if (!dynamic_cast<Player*>(attacker) || mStats.precalculatedDamage <= 0 || !mPlayerData || !mShapeInstance)
      return;
   Point3F towards = attacker->getPosition() - getPosition();
   towards.normalize();
   if (NewParticleEmitterDataBlock* blood = findNamed<NewParticleEmitterDataBlock>(mPlayerData->bloodName))
   {
      S32 node = getShapeResource()->findNodeByName(mPlayerData->defaultHitJoint);
      if (useAttackerHeight)
      {
         // Finds the node nearest to the attacker's raised position, replacing the default hit
         // joint. The transform is copied because it is inverted in place. A rigid inverse undoes
         // only rotation and translation, so scale is divided out by hand: on a character scaled
         // by 2, a point 3 units away lies at 1.5 in shape space.
         Matrix4F toObject = getTransform();
         MathRoutines::invertRigid(toObject);
         Point3F local = toObject.mulPoint(attacker->getPosition() + Point3F{0, 0, AttackerHeightLift});
         const Point3F& scale = getScale();
         local = {local.x / scale.x, local.y / scale.y, local.z / scale.z};
         // Node positions have to be current before the search, or the closest node would be
         // chosen from an older pose.
         mShapeInstance->updateNodeTransforms(false);
         node = mShapeInstance->findClosestNode(local);
      }
      startSprayEmitter(blood, node, &towards, nullptr, true, -1, true);
   }
   bloodSplatter(attacker->getPosition());
}

// Casts one jittered ray away from the given point and marks what it hits, then lets two drops
// fall from random points along the same general direction. Needs mPlayerData to be set, which
// doBasicHitEffect checks before calling.
void Player::bloodSplatter(const Point3F& from)
{
   const Point3F start = getPosition() + Point3F{0, 0, SplatterLift};
   Point3F away = getPosition() - from;
   away.normalize();
   Point3F direction = jitter(away);
   RayInfo hit;
   F32 reach = SplatterReach;
   const Point3F end = start + direction * SplatterRange;
   if (odeRayCast(&hit, &start, &end, SplatterRayMask))
   {
      bloodDecal(mPlayerData, hit);
      // Limits how far out the drops may start, so that they stay about on this side of the
      // surface just hit. A hit at 1.2 lowers the reach to 1.2; a hit at 7 or no hit leaves it at
      // 2.
      reach = hit.distance < SplatterReach ? hit.distance : SplatterReach;
   }
   for (int i = 0; i < 2; i++)
   {
      // Keeps the lower bound from passing the upper one. With a reach of 1.2 the drops start
      // between 0.5 and 1.2; with a reach of 0.3 both bounds become 0.3.
      const F32 near = reach < SplatterNear ? reach : SplatterNear;
      direction = jitter(away);
      const Point3F at = start + direction * randomFloatInRange(near, reach);
      const Point3F below = at - Point3F{0, 0, SplatterRange};
      RayInfo drop;
      if (odeRayCast(&drop, &at, &below, GroundRayMask))
         bloodDecal(mPlayerData, drop);
   }
}

// Both data blocks and the hit joint must be found before anything starts, so the two effects
// appear together or not at all. They share one node and one direction, towards the attacker.
void Player::doGoryHitEffect(SceneObject* attacker)
{
   if (!attacker || !mPlayerData || !mShapeInstance)
      return;
   NewParticleEmitterDataBlock* sprayback = findNamed<NewParticleEmitterDataBlock>(mPlayerData->bloodSpraybackName);
   NewParticleEmitterDataBlock* droplets = findNamed<NewParticleEmitterDataBlock>(mPlayerData->bloodDropletName);
   if (!sprayback || !droplets)
      return;
   const S32 node = getShapeResource()->findNodeByName(mPlayerData->defaultHitJoint);
   if (node < 0)
   {
      Con::errorf("Couldn't find a default hit joint for %s", nameOf(this));
      return;
   }
   Point3F towards = attacker->getPosition() - getPosition();
   towards.normalize();
   startSprayEmitter(sprayback, node, &towards, nullptr, false, -1, true);
   startSprayEmitter(droplets, node, &towards, nullptr, false, -1, true);
}

void Player::doBloodGeyser()
{
   if (!mPlayerData || !mShapeInstance)
      return;
   if (NewParticleEmitterDataBlock* geyser = findNamed<NewParticleEmitterDataBlock>(mPlayerData->bloodGeyserName))
      startSprayEmitter(geyser, getShapeResource()->findNodeByName(mPlayerData->defaultHitJoint), nullptr, nullptr,
                        false, -1, true);
}

void Player::doGibs()
{
   NewParticleEmitterDataBlock* gibs = findNamed<NewParticleEmitterDataBlock>("GibsEmitter");
   if (!gibs)
   {
      Con::errorf("Could not find GIBS data: %s", "GibsEmitter");
      return;
   }
   if (mPlayerData && mShapeInstance)
      startSprayEmitter(gibs, getShapeResource()->findNodeByName(mPlayerData->defaultHitJoint), nullptr, nullptr,
                        false, -1, true);
}

void Player::doBloodSprayAt(const Point3F& direction, const Point3F& offset, const char* nodeName)
{
   if (!mPlayerData || !mShapeInstance)
      return;
   if (NewParticleEmitterDataBlock* blood = findNamed<NewParticleEmitterDataBlock>(mPlayerData->bloodName))
      startSprayEmitter(blood, getShapeResource()->findNodeByName(nodeName), &direction, &offset, true, -1, true);
}

S32 Player::doGenericSpray(const char* emitterName, const char* nodeName, const Point3F* direction, bool orient,
                           bool useBloodColors, S32 imageSlot)
{
   NewParticleEmitterDataBlock* data = findNamed<NewParticleEmitterDataBlock>(emitterName);
   if (!data)
   {
      Con::errorf("Could not find generic spray emitter data: %s", emitterName);
      return -1;
   }
   // The node is on the mounted image's shape for an image slot, else on the character's.
   const TSShapeInstance* instance = mShapeInstance;
   // Node indices belong to one shape, so the lookup must use the same shape that the slot will
   // later follow. An image slot out of range or without a shape leaves no instance, which gives
   // node -1 and ends in the error below.
   if (imageSlot >= 0)
      instance = U32(imageSlot) < MaxMountedImages ? getMountedImageRecord(U32(imageSlot)).shapeInstance : nullptr;
   const S32 node = instance ? instance->getShape()->findNodeByName(nodeName) : -1;
   if (node < 0)
   {
      Con::errorf("Could not find node %s for generic spray emitter", nodeName);
      return -1;
   }
   return startSprayEmitter(data, node, direction, nullptr, orient, imageSlot, useBloodColors);
}

void Player::dropDecalUnderPlayer(const char* decalName)
{
   // The ray starts 1 unit above the character's position and ends 4 below it, so ground level
   // with the position, or slightly above it, is still crossed. If the name finds no decal, the
   // ray isn't cast at all.
   const Point3F start = getPosition() + Point3F{0, 0, 1.0f};
   const Point3F end = getPosition() - Point3F{0, 0, 4.0f};
   RayInfo hit;
   DecalData* decal = findNamed<DecalData>(decalName);
   if (decal && theDecalManager && odeRayCast(&hit, &start, &end, GroundRayMask))
      theDecalManager->addDecalProjected(decal, hit.point, hit.normal);
}

// ---- sounds -------------------------------------------------------------------------------------------

const char* Player::footfallEventFor(U32 surfaceBits) const
{
   // Flesh takes precedence over every surface bit, but only while the footprint counter stands at
   // exactly BloodyFootprintSteps and a blood source is set. At any other count the surface
   // decides.
   if (mBloodyFootprints == BloodyFootprintSteps && mFootprintBloodSource)
      return PlayerData::FleshFootfallEvent;
   for (const SurfaceFootfall& surface : SurfaceFootfalls)
      if (surfaceBits & surface.bit)
         return surface.event;
   return ConcreteFootfall;
}

void Player::playFootfallSound(U32 surfaceBits)
{
   gFMODManager.playEventAtTransform(footfallEventFor(surfaceBits), getTransform());
}

void Player::playInterruptible(const char* name) { gFMODManager.playInterruptibleEvent(name, mInterruptibleSound); }

const char* Player::getMarkerName(U32 marker)
{
   // Built once: the names are looked up when a data block is bound, never per frame.
   static const struct Names
   {
      // The longest name, "interruptibleSoundTrigger19", needs 28 characters with its terminator,
      // so 32 leaves little room for longer prefixes or larger counts.
      char text[MarkerCount][32];
      Names()
      {
         for (U32 i = 0; i < PlayerData::CombatSounds; i++)
         {
            std::snprintf(text[CombatSoundMarkers + i], sizeof(text[0]), "combatSoundTrigger%u", i);
            std::snprintf(text[InterruptibleSoundMarkers + i], sizeof(text[0]), "interruptibleSoundTrigger%u", i);
         }
         for (U32 i = 0; i < PlayerData::CombatHitSounds; i++)
            std::snprintf(text[HitSoundMarkers + i], sizeof(text[0]), "combatHitSoundTrigger%u", i);
         std::snprintf(text[LastHitMarker], sizeof(text[0]), "lastHit");
      }
   } names;
   return marker < MarkerCount ? names.text[marker] : "";
}

// Stores positions in meshObjects rather than pointers, with -1 for a marker the shape doesn't
// have. The positions fit only the shape instance they were taken from, so this has to run again
// when the instance changes.
void Player::findMarkerObjects()
{
   for (U32 i = 0; i < MarkerCount; i++)
   {
      TSShapeInstance::MeshObjectInstance* object =
         mShapeInstance ? mShapeInstance->findObjectByName(getMarkerName(i)) : nullptr;
      mMarkerObjects[i] = object ? S16(object - mShapeInstance->meshObjects.data()) : S16(-1);
      // Markers, not meshes: never drawn; their visibility and node still animate for the sounds.
      if (object)
         object->enabled = false;
   }
}

// Returns true once per showing. Suppose the visibility is 1: the bit is clear, so the result is
// true, the bit is set and the object is marked -1. If the animation writes 1 again next frame,
// the set bit makes the result false. Only a value below 0.5 written by the animation, or the end
// of the animation, clears the bit and lets the marker fire again.
bool Player::takeShownMarker(U32 marker)
{
   if (marker >= MarkerCount || mMarkerObjects[marker] < 0 || !mShapeInstance ||
       size_t(mMarkerObjects[marker]) >= mShapeInstance->meshObjects.size())
      return false;
   TSShapeInstance::MeshObjectInstance* object = &mShapeInstance->meshObjects[size_t(mMarkerObjects[marker])];
   // One bit per marker in a 64-bit mask. The names built in getMarkerName take 20 + 20 + 4 + 1 =
   // 45 of them, so further markers must stay within 64.
   const U64 bit = U64(1) << marker;
   // Only the animation playing now shows a marker; at rest they are markers, not meshes.
   if (!mShapeInstance->isNodeVisibilityAnimated(object->nodeIndex))
   {
      mShownMarkers &= ~bit;
      return false;
   }
   // Our own mark: the animation has not shown it again since it was taken.
   if (object->visibility == HiddenMarker)
      return false;
   const bool shown = object->visibility >= ShownVisibility;
   const bool rising = shown && !(mShownMarkers & bit);
   mShownMarkers = shown ? mShownMarkers | bit : mShownMarkers & ~bit;
   if (shown)
      object->visibility = HiddenMarker;
   return rising;
}

// Only reads the visibility and doesn't take the marker, so asking twice gives the same answer
// until the animation changes it. processSoundTriggers leaves this marker alone as well, so its
// sounds can't use up the showing.
bool Player::isLastHitVisible()
{
   const S16 index = mMarkerObjects[LastHitMarker];
   return index >= 0 && mShapeInstance && size_t(index) < mShapeInstance->meshObjects.size() &&
          mShapeInstance->meshObjects[size_t(index)].visibility >= ShownVisibility;
}

void Player::processSoundTriggers()
{
   if (!mPlayerData || !mShapeInstance)
      return;
   // The markers' visibility as the threads stand now (the last drawing's may be a frame old).
   bool animated = false;
   // Stops at the first marker that a playing animation drives. If there is none, the costlier
   // visibility update is skipped and all shown bits are dropped, so the next animation starts
   // with every marker ready to fire.
   for (U32 i = 0; i < MarkerCount && !animated; i++)
      animated = mMarkerObjects[i] >= 0 &&
                 mShapeInstance->isNodeVisibilityAnimated(mShapeInstance->meshObjects[size_t(mMarkerObjects[i])].nodeIndex);
   if (!animated || mShapeInstance->getShape()->subShapeFirstObject.empty())
   {
      mShownMarkers = 0;
      return;
   }
   mShapeInstance->animateVisibility(0);
   const Point3F position = getPosition();
   // The sound name is tested before the marker is taken, here and in the loops below, so a marker
   // without a sound keeps its visibility and its shown bit untouched.
   for (U32 i = 0; i < PlayerData::CombatSounds; i++)
      if (mPlayerData->combatSound[i][0] && takeShownMarker(CombatSoundMarkers + i))
         gFMODManager.playEvent(mPlayerData->combatSound[i], &position);
   for (U32 i = 0; i < PlayerData::CombatSounds; i++)
      if (mPlayerData->interruptibleSound[i][0] && takeShownMarker(InterruptibleSoundMarkers + i))
         playInterruptible(mPlayerData->interruptibleSound[i]);
   // The attack is read from the server object, whichever object this runs on. Without a current
   // attack nothing counts as blocked and the plain hit sounds are used.
   const Attack* attack = getServerPlayer()->getCurrentAttack();
   bool blocked = false;
   for (S32 result : BlockedResults)
      blocked = blocked || (attack && attack->blockResult == result);
   for (U32 i = 0; i < PlayerData::CombatHitSounds; i++)
   {
      // A blocked hit always has a sound, because an empty block entry falls back to the default.
      // An unblocked hit with an empty entry stays silent.
      const char* sound = blocked ? (mPlayerData->combatBlockSound[i][0] ? mPlayerData->combatBlockSound[i]
                                                                          : DefaultBlockSound)
                                  : mPlayerData->combatHitSound[i];
      if (sound[0] && takeShownMarker(HitSoundMarkers + i))
         playInterruptible(sound);
   }
}

// ---- sleep, stun, shake, trails, force ----------------------------------------------------------------

void Player::showZZZs()
{
   Player* client = getClientObject();
   const TSShape* shape = client ? client->getShapeResource() : nullptr;
   const S32 node = shape ? shape->findNodeByName("Neck_JNT") : -1;
   if (node < 0)
      return;
   NewParticleEmitterDataBlock* data = findNamed<NewParticleEmitterDataBlock>("Zzzz");
   if (!data)
   {
      Con::errorf("Could not find Zzzz data.");
      return;
   }
   // The index is stored on the client object, where the slot lives, and wakeUp reads it from
   // there to stop the effect.
   client->mMusicNoteSlot = client->startSprayEmitter(data, node, nullptr, nullptr, true, -1, false);
}

void Player::wakeUp()
{
   if (Player* client = getClientObject())
   {
      client->stopSprayEmitter(client->mMusicNoteSlot);
      client->mMusicNoteSlot = -1;
   }
   // Only a character in DeathState is moved on to RecoverState; in any other state this call just
   // ends the particles.
   Player* server = getServerPlayer();
   if (server->mAnimState == DeathState)
      server->setAnimState(RecoverState);
}

// Can be called on either object: the flag and the action belong to the server object, the
// particles to the client object. The action is refreshed only in IdleState; other states keep
// what they are playing. Without a client object the flag is still set and no effect is shown.
void Player::setStunned(bool stunned)
{
   Player* server = getServerPlayer();
   server->mStunned = stunned;
   if (server->mAnimState == IdleState)
      server->refreshAction(-1.0f);
   Player* client = getClientObject();
   if (!client)
      return;
   if (!stunned)
   {
      client->stopSprayEmitter(client->mStunEmitterSlot);
      client->mStunEmitterSlot = -1;
      return;
   }
   NewParticleEmitterDataBlock* data = findNamed<NewParticleEmitterDataBlock>("stun");
   if (!data)
   {
      Con::errorf("Could not find stun particle effect data.");
      return;
   }
   const TSShape* shape = client->getShapeResource();
   const Point3F offset{0, 0, 1};
   client->mStunEmitterSlot = client->startSprayEmitter(data, shape ? shape->findNodeByName("Neck_JNT") : -1, nullptr,
                                                        &offset, true, -1, false);
}

void Player::doCameraShake()
{
   if (!mPlayerData)
      return;
   // The shake is allocated here and passed to the camera effects manager; nothing in this method
   // deletes it. Its third component stays 0 in both frequency and amplitude.
   CameraShake* shake = new CameraShake;
   shake->duration = mPlayerData->shakeDuration;
   shake->frequency = {mPlayerData->shakeFrequency, mPlayerData->shakeFrequency, 0};
   shake->startAmplitude = {mPlayerData->shakeAmplitude, mPlayerData->shakeAmplitude, 0};
   shake->falloff = mPlayerData->shakeFalloff;
   shake->start();
   gCameraFXManager.addFX(shake);
}

// An index of -1 in mWeaponTrails means that no trail runs, so starting a running trail again
// changes nothing. The data must name a first node and a valid mount, and that mount must hold an
// image with a shape.
void Player::startWeaponTrail(U32 index)
{
   if (!mPlayerData || index >= MotionTrailSlots || !mPlayerData->weaponMotionNode0[index][0] ||
       mWeaponTrails[index] != -1)
      return;
   const S32 mount = mPlayerData->weaponMotionMountNumber[index];
   if (mount < 0 || U32(mount) >= MaxMountedImages)
      return;
   TSShapeInstance* image = getMountedImageRecord(U32(mount)).shapeInstance;
   if (!image)
      return;
   const ColorI& c = mPlayerData->weaponMotionColor[index];
   const TSShape* shape = image->getShape();
   // The nodes are looked up on the image's shape, not the character's, since the trail is drawn
   // by the image. Colour bytes are scaled to 0..1, so 51 becomes 0.2.
   mWeaponTrails[index] = image->startMotionTrailNamed(
      shape->findNodeByName(mPlayerData->weaponMotionNode0[index]),
      shape->findNodeByName(mPlayerData->weaponMotionNode1[index]),
      {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f}, mPlayerData->weaponMotionTextureName[index],
      mPlayerData->weaponMotionLifetime[index]);
}

void Player::stopWeaponTrail(U32 index)
{
   if (index >= MotionTrailSlots || mWeaponTrails[index] == -1 || !mPlayerData)
      return;
   const S32 mount = mPlayerData->weaponMotionMountNumber[index];
   TSShapeInstance* image =
      mount >= 0 && U32(mount) < MaxMountedImages ? getMountedImageRecord(U32(mount)).shapeInstance : nullptr;
   // The image may have been unmounted while its trail ran. Then there is nothing to clear, but
   // the index must still return to -1 or startWeaponTrail would refuse this slot from then on.
   if (image)
      image->clearMotionTrail(mWeaponTrails[index]);
   mWeaponTrails[index] = -1;
}

void Player::setParticleForceActive(bool on)
{
   if (!mPlayerData || on == mPlayerData->particleForce.active)
      return;
   Player* client = getClientObject();
   if (client)
   {
      // Registration is checked in both directions, so the client object is neither registered
      // twice nor removed when it isn't there.
      if (on && !ParticleForce::isRegistered(client))
         ParticleForce::registerForce(client);
      else if (!on && ParticleForce::isRegistered(client))
         ParticleForce::unregisterForce(client);
   }
   mPlayerData->particleForce.active = on;
}

// ---- props and nodes ----------------------------------------------------------------------------------

void Player::setCurrentMountPropName(const char* name, bool alternate)
{
   // An empty name is ignored and the previous prop name stays, so this can't be used to clear it.
   if (!name[0])
      return;
   (alternate ? mAltCurrentMountPropName : mCurrentMountPropName) = StringTable::insert(name);
   setMaskBits(CombatMask);
}

void Player::setPersistentPropName(const char* name)
{
   // The name is recorded even when no image data block has it; in that case nothing is mounted.
   mPersistentPropName = StringTable::insert(name);
   if (ShapeBaseImageData* image = findNamed<ShapeBaseImageData>(name))
      getServerPlayer()->mountImage(image, 1, true, 0);
}

void Player::setLockdownNode(const char* nodeName)
{
   const TSShape* shape = getShapeResource();
   mLockdownNode = shape ? shape->findNodeByName(nodeName) : -1;
}

// ---- face parts ---------------------------------------------------------------------------------------

namespace
{
/// The item-set slots of the face parts, in mFacePartNames' order: the
/// left-side items and their right-side twins.
const char* const FacePartSlots[Player::FacePartNames] = {"eyebrows", "eyes", "nose", "mouth"};
const char* const FacePartTwinSlots[Player::FacePartNames] = {"eyebrows1", "eyes1", "nose1", "mouth1"};

U32 gameStateBodyType() { return U32(GameState::get().getInt("bodyType")); }
} // namespace

void Player::updateFacePartsForView(Matrix4F& nodeTransform)
{
   if (!mPlayerData)
      return;
   // Stays 0 when there is no camera object. The right-side parts are then shown, since 0 passes
   // the >= 0 tests, and the node isn't turned.
   F32 side = 0;
   GameConnection* connection = dynamic_cast<GameConnection*>(NetConnection::getServerConnection());
   if (const ShapeBase* camera = connection ? connection->getCameraObject() : nullptr)
   {
      const Point3F d = camera->getPosition() - getPosition();
      const Matrix4F& transform = getTransform();
      const F32 dx = mDot(d, transform.getColumn3(0));
      const F32 dy = mDot(d, transform.getColumn3(1));
      // The camera offset is measured along the character's own first two axes, and the side
      // depends on whether the signs agree, with 0 counting as positive. Offsets (2, 3) and (-2,
      // -3) give -1, while (2, -3) and (-2, 3) give 1, so the side changes from one quadrant to
      // the next.
      side = (dx >= 0) == (dy >= 0) ? -1.0f : 1.0f;
   }
   if (!mFacePartNames[0][0] && mShapeInstance)
   {
      // A fixed face: the right-side objects face a camera on the right.
      for (U32 i = 0; i < mRightFacePartCount; i++)
         mShapeInstance->meshObjects[size_t(mRightFacePartObjects[i])].visibility = side >= 0 ? 1.0f : 0.0f;
      for (U32 i = 0; i < mLeftFacePartCount; i++)
         mShapeInstance->meshObjects[size_t(mLeftFacePartObjects[i])].visibility = side < 0 ? 1.0f : 0.0f;
   }
   else
   {
      // Chosen face parts: one side's items show the chosen types, the twins hide.
      const char* const* shown = side >= 0 ? FacePartTwinSlots : FacePartSlots;
      const char* const* hidden = side >= 0 ? FacePartSlots : FacePartTwinSlots;
      for (U32 part = 0; part < FacePartNames; part++)
      {
         mItemSet.hideItemByName(hidden[part]);
         mItemSet.setItemType(shown[part], mFacePartNames[part]);
      }
   }
   // Turns the node about its own third axis, normalised so that its length doesn't matter. With a
   // pivotAngle of 30, side -1 gives -30 degrees, about -0.52 radians.
   AngleAxisF turn;
   turn.axis = nodeTransform.getColumn3(2);
   turn.axis.normalize();
   turn.angle = mDegToRad(side * mPlayerData->pivotAngle);
   nodeTransform.mulRotation(turn);
}

// ---- appearance items ---------------------------------------------------------------------------------

void Player::randomCrap()
{
   if (isGhost())
      return;
   // The whole set is randomised first, then each face part gets its own draw. Those names are
   // kept in mFacePartNames because updateFacePartsForView applies them to whichever side is
   // shown.
   mItemSet.randomize(gameStateBodyType());
   for (U32 part = 0; part < FacePartNames; part++)
   {
      const U32 n = mItemSet.getItemTypeCount(FacePartSlots[part]);
      if (n == 0)
         continue;
      // The cast to unsigned comes before the remainder, so a negative random number still gives
      // an index from 0 to n - 1. The check for n == 0 above also prevents a division by zero.
      StringTableEntry type = mItemSet.getItemTypeNameByIndex(FacePartSlots[part], U32(globalRandom.nextInt()) % n);
      // The name must never be null, because updateFacePartsForView reads its first character to
      // tell chosen parts from a fixed face.
      mFacePartNames[part] = type ? type : StringTable::insert("");
   }
   setMaskBits(AppearanceMask);
}

void Player::setCrap(const char* slot, const char* type)
{
   if (isGhost())
      return;
   mItemSet.setItemType(slot, type);
   setMaskBits(AppearanceMask);
}

void Player::setNextCrapItemType(const char* slot, bool forward)
{
   if (isGhost())
      return;
   mItemSet.setNextItemType(slot, gameStateBodyType(), forward);
   setMaskBits(AppearanceMask);
}

void Player::dumpCrap()
{
   if (!isGhost())
      mItemSet.dump();
}

const char* Player::getCrapItems()
{
   if (isGhost())
      return "";
   std::string names;
   for (U32 i = 0; i < mItemSet.getItemCount(); i++)
   {
      if (i > 0)
         names += ' ';
      names += mItemSet.getItemName(i);
   }
   // The local string is gone once the method returns, so its text is copied into a console
   // buffer, with one extra byte for the terminator.
   char* out = Con::getReturnBuffer(U32(names.size() + 1));
   std::memcpy(out, names.c_str(), names.size() + 1);
   return out;
}

const char* Player::getCurrentCrapItemType(const char* slot)
{
   StringTableEntry type = mItemSet.getCurrentItemTypeName(slot);
   return type ? type : "";
}

// Returns false, leaving hsv untouched, for an index outside 0..2 or a colour with a negative
// component. A given type is asked for its own colour; otherwise the slot's stored colour is
// preferred.
bool Player::getItemColor(const char* slot, const char* type, S32 index, ColorF& hsv)
{
   if (index < 0 || index > 2)
      return false;
   // A slot answers with its stored colour; one never set (and a type's)
   // is read from the meshes, which only a client object's shape tints.
   ColorHSV stored[3];
   ColorHSV color;
   if (type)
      color = mItemSet.getItemTypeColor(slot, type, U32(index));
   else if (mItemSet.getItemColors(slot, stored) && stored[index].v >= 0)
      color = stored[index];
   else
      color = mItemSet.getItemColor(slot, U32(index));
   // A colour the set keeps from the mesh (or none at all) has no text.
   if (color.h < 0 || color.s < 0 || color.v < 0)
      return false;
   // The ColorF only carries the values: red holds hue, green saturation and blue value, so
   // callers mustn't use the result as an RGB colour.
   hsv.red = color.h;
   hsv.green = color.s;
   hsv.blue = color.v;
   hsv.alpha = color.a;
   return true;
}
