// ShapeBase: life, ticks and frames, energy, damage states, control, the
// camera fov, script threads and scoping.
#include "game/shapeBase.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/stringStack.h"
#include "core/stringTable.h"
#include "game/gameConnection.h"
#include "game/gameFunctions.h"
#include "game/shapeBaseText.h"
#include "math/mMathFn.h"
#include "math/mQuat.h"
#include "net/netStringTable.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/simBase.h"
#include "terrain/sky.h"
#include "ts/tsShapeInstance.h"

// Binds a game object to its data block, builds the animated shape from it and runs the object
// through ticks and frames until removal. onNewDataBlock resets the object's state and must have
// supplied a block by the time onAdd checks for one, because onAdd refuses the object otherwise.
// After that processTick moves energy, repair, triggers and images by fixed steps, while
// advanceTime moves what is drawn by frame time. Script animation records outlive the shape
// instance, so their sequences can start again when it is rebuilt. Changes made on the server set
// mask bits for the ghost update and call script functions on the data block.
IMPLEMENT_CO_NETOBJECT_V1(ShapeBase);

using ShapeBaseText::Int;

namespace
{
/// Without a sky the scoping distance is 1000 units.
constexpr F32 DefaultVisibleDistance = 1000.0f;
// Full angle in degrees; onCameraScopeQuery halves it after conversion. It stands when the
// connection is not a GameConnection.
constexpr F32 DefaultScopeFovDegrees = 90.0f;
/// Image slot 0 is wet above this water coverage.
constexpr F32 WetCoverage = 0.4f;

/// The damage state names, indexed by state.
const char* const DamageStateNames[ShapeBase::NumDamageStates] = {"Enabled", "Disabled", "Destroyed"};

// The outer max with 0 wins, so a negative maximum gives 0 rather than a negative energy, and a
// NaN value gives 0 as well.
F32 clampEnergy(F32 value, F32 maxEnergy) { return std::max(0.0f, std::min(value, maxEnergy)); }
} // namespace

// ---- text helpers ------------------------------------------------------------------------------

const char* ShapeBaseText::returnVector(const Point3F& v)
{
   // %g keeps six significant digits, so a float takes at most 12 characters and the three with
   // their spaces at most 38. Digits past the sixth are lost when script hands the text back.
   return Con::getReturnBufferf(100, "%g %g %g", v.x, v.y, v.z);
}

// Writes seven numbers in the order position, rotation axis, angle; code that parses the text
// depends on that order.
const char* ShapeBaseText::returnTransform(const Matrix4F& matrix)
{
   AngleAxisF rotation;
   rotation.fromMatrix(matrix);
   const Point3F p = matrix.getPosition();
   return Con::getReturnBufferf(200, "%g %g %g %g %g %g %g", p.x, p.y, p.z, rotation.axis.x, rotation.axis.y,
                                rotation.axis.z, rotation.angle);
}

// ---- construction -----------------------------------------------------------------------------------

ShapeBase::ShapeBase() { mTypeMask |= ShapeBaseObjectType; }

ShapeBase::~ShapeBase()
{
   // A ghost refused at registration is deleted without onRemove.
   detachMounts();
   // The hulls must go before deleteShapeInstance, since they point at node transforms inside the
   // instance.
   deleteConvexes();
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
      resetImageSlot(slot);
   removeImageLights();
   releaseImageEffectEmitters();
   deleteShapeInstance();
   freeCollisions();
   // Each non-zero handle gives back one reference of its own, so two names sharing one string are
   // released twice. The table itself may already be gone.
   if (NetStringTable* table = NetStringTable::get())
      for (U32 handle : {mShapeNameHandle, mSkinNameHandle})
         if (handle)
            table->removeString(handle);
}

void ShapeBase::initPersistFields()
{
   Parent::initPersistFields();
   // The field is bound by offset, so a script write lands in mCameraFov unclamped;
   // onStaticModified repairs it afterwards.
   addField("cameraFov", TypeF32, Offset(mCameraFov, ShapeBase));
}

void ShapeBase::scriptCallback(const char* name, const char* a, const char* b, const char* c)
{
   if (!isServerObject() || !mDataBlock)
      return;
   // Not getIdString: its one buffer may hold an argument (another object's id).
   const Int id{S32(getId())};
   // The count passed to executef covers the function name, the id and the arguments: three
   // arguments make 5. A null argument hides those after it.
   if (c)
      Con::executef(mDataBlock, 5, name, id.text, a, b, c);
   else if (b)
      Con::executef(mDataBlock, 4, name, id.text, a, b);
   else if (a)
      Con::executef(mDataBlock, 3, name, id.text, a);
   else
      Con::executef(mDataBlock, 2, name, id.text);
}

// ---- life ----------------------------------------------------------------------------------------------

bool ShapeBase::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Threads made while the data block was bound, before registration, get their recorded state
   // applied again.
   for (ScriptThread& record : mScriptThreads)
      if (record.thread)
         updateThread(record);
   // No block, or one that is not a ShapeBaseData, refuses the object before it enters the scene.
   if (!mShapeBaseData)
      return false;
   if (isGhost())
   {
      if (mShapeBaseData->cloakTexName[0])
         loadCloakTexture();
      if (hasImageLight())
         joinLightSet();
      // Planar shadows are cast by what the scene graph files as a shadow caster.
      if (mShapeBaseData->shadowEnable)
         addCategoryBits(PlanarShadowCategories);
   }
   addToScene();
   return true;
}

void ShapeBase::onRemove()
{
   deleteConvexes();
   detachMounts();
   if (SimSet* lights = Sim::getLightSet())
      lights->removeObject(this);
   removeImageLights();
   removeFromScene();
   Parent::onRemove();
}

void ShapeBase::onDeleteNotify(SimObject* object)
{
   // Tick ordering must not keep naming an object that is about to disappear.
   if (object == getProcessAfter())
      clearProcessAfter();
   Parent::onDeleteNotify(object);
   // mMount.object is a plain pointer that does not clear itself, so the mount has to be left
   // here, before its memory goes.
   if (object == mMount.object)
      unmount();
}

void ShapeBase::onSceneRemove()
{
   deleteConvexes();
   Parent::onSceneRemove();
}

void ShapeBase::deleteConvexes() { mConvexList.deleteAll(); }

void ShapeBase::onStaticModified(const char* slotName)
{
   Parent::onStaticModified(slotName);
   if (slotName && dStrcmp(slotName, "cameraFov") == 0)
   {
      // mCameraFov already holds the raw script value and is clamped in place: with limits 5 to
      // 120, a written 200 becomes 120, and the next line passes on that 120.
      setCameraFov(mCameraFov);
      gameSetCameraFov(getCameraFov());
   }
}

TSShape* ShapeBase::getShapeResource() const { return mShapeInstance ? mShapeInstance->getShape() : nullptr; }

void ShapeBase::deleteShapeInstance()
{
   // Debris still drawing parts of the instance keeps it alive.
   if (mShapeInstance && mShapeInstance->getUseCount() == 0)
      delete mShapeInstance;
   mShapeInstance = nullptr;
   // These threads belong to the instance just dropped. The script records lose only their thread
   // pointers; their sequence numbers stay, which is what lets buildShapeInstance restart them.
   mDamageThread = mHulkThread = nullptr;
   for (ScriptThread& record : mScriptThreads)
      record.thread = nullptr;
}

bool ShapeBase::onNewDataBlock(GameBaseData* dataBlock)
{
   if (!Parent::onNewDataBlock(dataBlock))
      return false;
   // The cast gives null for a block of another class, which is why the tick, energy and fov code
   // tests mShapeBaseData before using it.
   mShapeBaseData = dynamic_cast<ShapeBaseData*>(dataBlock);
   if (!mShapeBaseData)
      return false;
   setMaskBits(StatsMask);
   // Cleared here too, because a block without a shape skips buildShapeInstance, and the damage
   // updates below must then find no thread to pose.
   mDamageThread = mHulkThread = nullptr;

   if (mShapeBaseData->shape)
      buildShapeInstance();

   // Energy starts empty, not at the maximum; the recharge in tickEnergy fills it.
   mEnergy = 0;
   mInitiativeRate = mShapeBaseData->initiativeRate;
   mReadyInitiativeLevel = mShapeBaseData->readyInitiativeLevel;
   // Written directly instead of through setDamageState, so binding a block calls no script
   // function.
   mDamageState = Enabled;
   mStats.pendingRepair = 0;
   updateMass();
   updateDamageLevel();
   updateDamageState();
   bindExperience();
   mDrag = mShapeBaseData->drag;
   mCameraFov = mShapeBaseData->cameraDefaultFov;
   return true;
}

void ShapeBase::buildShapeInstance()
{
   TSShape* shape = mShapeBaseData->shape;
   // The hulls point into the old instance's node transforms.
   deleteConvexes();
   // Also clears the damage, hulk and script thread pointers, so every thread below is made anew
   // on the new instance.
   deleteShapeInstance();
   // Only a client draws: the server's instance needs no textures.
   mShapeInstance = new TSShapeInstance(TSShapeInstance::HoldsResource, shape, isGhost());
   if (isGhost())
      mShapeInstance->makeMaterialListUnique();
   // The default pose, so node and mount transforms hold before any animation.
   mShapeInstance->updateNodeTransforms(true);
   // The flags are indexed by node, so those of the old shape mean nothing here and all start at
   // 0.
   mStationaryNodes.setSize(U32(shape->nodes.count));
   mStationaryNodeCache.setSize(U32(shape->nodes.count));
   for (U32 i = 0; i < mStationaryNodes.size(); i++)
      mStationaryNodes[i] = 0;
   // The order matters: the world boxes are derived from the object box, and the container files
   // the object by its world box. There is no container while the object is outside the scene.
   setObjBox(shape->bounds);
   resetWorldBox();
   resetRenderWorldBox();
   if (Container* container = getContainer())
      container->checkBins(this);

   // The script threads start again on the new instance.
   const S32 sequenceCount = S32(shape->sequences.size());
   for (U32 slot = 0; slot < MaxScriptThreads; slot++)
   {
      ScriptThread& record = mScriptThreads[slot];
      if (record.sequence == -1)
         continue;
      // Valid indexes run from 0 to the count less one: on a shape with 5 sequences, a record
      // holding 5 is emptied.
      if (record.sequence > MaxSequenceIndex || record.sequence >= sequenceCount)
      {
         // The new shape has no such sequence.
         record.sequence = -1;
         continue;
      }
      setMaskBits(ThreadSlotsMask);
      mThreadDirtyMask |= 1u << slot;
      // A restarted slot plays forward from the beginning, even if it was stopped, paused,
      // reversed or finished on the old shape.
      record.state = ScriptThread::Play;
      record.atEnd = false;
      record.forward = true;
      record.thread = mShapeInstance->createThread();
      mShapeInstance->setThreadSequence(record.thread, record.sequence, 0);
      updateThread(record);
   }
   // -1 means the shape has no such sequence. This thread is never advanced by time:
   // updateDamageLevel sets its position, and updateDamageState does the same for the hulk thread.
   if (mShapeBaseData->damageSequence != -1)
   {
      mDamageThread = mShapeInstance->createThread();
      mShapeInstance->setThreadSequence(mDamageThread, mShapeBaseData->damageSequence, 0);
   }
   if (mShapeBaseData->hulkSequence != -1)
   {
      mHulkThread = mShapeInstance->createThread();
      mShapeInstance->setThreadSequence(mHulkThread, mShapeBaseData->hulkSequence, 0);
   }
   // The new instance knows nothing of a skin named earlier, so it is applied again.
   if (isGhost() && mSkinNameHandle)
      applySkin();
}

// ---- ticks and frames --------------------------------------------------------------------------------

void ShapeBase::processTick(const Move* move)
{
   Parent::processTick(move);
   // A ghost whose update named a block of another class is dropped with its connection.
   if (!mShapeBaseData)
      return;
   followMount(false);
   tickEnergy();
   tickRepair();
   if (isServerObject())
   {
      // Ghost threads are advanced by advanceTime with frame time instead; doing it here too would
      // move them twice.
      advanceThreads(TickSeconds);
      // Set before the image loop below, so that the state machines see this tick's wetness.
      setImageWetState(0, mWaterCoverage > WetCoverage);
      tickFade();
   }
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
      if (mMountedImages[slot].dataBlock)
         updateImageState(slot, TickSeconds);
   tickTriggers(move);
   tickFlash();
   tickInitiative();
   tickBuff();
}

void ShapeBase::advanceTime(F32 dt)
{
   Parent::advanceTime(dt);
   if (!mShapeBaseData)
      return;
   // Kept for the drawing code, which is not handed the frame time.
   mLastFrameTime = dt;
   advanceThreads(dt);
   for (U32 slot = 0; slot < MaxMountedImages; slot++)
      if (mMountedImages[slot].dataBlock)
         updateImageAnimation(slot, dt);
   advanceImageEffectEmitters(dt);
   advanceCloak(dt);
   if (mInvincibleOn)
      updateInvincibleEffect(dt);
   advanceFade(dt);
   followMount(true);
}

void ShapeBase::tickEnergy()
{
   if (mDamageState != Enabled || mShapeBaseData->inheritEnergyFromMount)
      return;
   // The rate is added per tick, not per second: at 0.032 s a tick, a rate of 0.5 yields about
   // 15.6 energy a second. A negative rate drains down to 0.
   const F32 energy = clampEnergy(mEnergy + mRechargeRate, mShapeBaseData->maxEnergy);
   // A full or unchanging store causes no call to the virtual setter.
   if (energy != mEnergy)
      setEnergyLevel(energy);
}

void ShapeBase::tickRepair()
{
   if (mShapeBaseData->isInvincible)
      return;
   // Two sources heal: the statistics' own rate, then the pending pool, drained at the data
   // block's rate. With 90 of 100 points, a rate of 2, 20 pending and a block rate of 3, the
   // points reach 92, the pool is cut to the missing 8, and a step of 3 leaves 95 points and 5
   // pending.
   ShapeBaseStats& s = mStats;
   const S32 old = s.hitPoints;
   const S32 maximum = s.getMaximum();
   s.hitPoints = std::min(s.hitPoints + s.repairRate, maximum);
   // Pending repair beyond the missing points is discarded, so it cannot heal damage taken later.
   s.pendingRepair = std::min(s.pendingRepair, maximum - s.hitPoints);
   if (s.pendingRepair > 0)
   {
      const S32 step = std::min(mShapeBaseData->repairRate, s.pendingRepair);
      s.hitPoints += step;
      s.pendingRepair -= step;
   }
   if (s.hitPoints == old)
      return;
   // Ghosts run this repair as well and pose their own damage thread; marking and script stay with
   // the server.
   updateDamageLevel();
   if (isServerObject())
   {
      setMaskBits(StatsMask);
      // The argument is new minus old, so healing is reported as a positive number.
      scriptCallback("onDamage", Int(s.hitPoints - old));
   }
}

void ShapeBase::tickTriggers(const Move* move)
{
   // A tick without a move leaves the keys as they were, so no release is reported for it.
   if (!isServerObject() || !move)
      return;
   for (U32 i = 0; i < MaxTriggerKeys; i++)
      if (move->trigger[i] != mTriggers[i])
      {
         // Stored before the callback, and compared with the last value, so a held key is reported
         // once when pressed and once when let go.
         mTriggers[i] = move->trigger[i];
         scriptCallback("onTrigger", Int(S32(i)), mTriggers[i] ? "1" : "0");
      }
}

void ShapeBase::tickInitiative()
{
   // The rate is per second here, unlike the energy recharge: at 0.5 a tick adds 0.016, so a gauge
   // going from 0 to 1 fills in 63 ticks, about two seconds.
   if (mReadyInitiativeLevel > mInitiativeLevel)
      mInitiativeLevel = std::min(mReadyInitiativeLevel, mInitiativeLevel + mInitiativeRate * TickSeconds);
}

F32 ShapeBase::getInitiativeFraction() const
{
   // A ready level of 0 gives 0 instead of a division by zero.
   return mReadyInitiativeLevel != 0 ? mInitiativeLevel / mReadyInitiativeLevel : 0.0f;
}

void ShapeBase::applyPhysicalZone(F32 gravityFactor, const Point3F& force)
{
   // Factors multiply and forces add, so overlapping zones stack in any order: two factors of 0.5
   // turn a modifier of 1 into 0.25.
   mGravityMod *= gravityFactor;
   mAppliedForce += force;
}

// ---- energy -------------------------------------------------------------------------------------------

F32 ShapeBase::getEnergyLevel()
{
   if (!mShapeBaseData || !mShapeBaseData->inheritEnergyFromMount)
      return mEnergy;
   // Mount chains never loop (mountObject refuses), so the walk ends.
   for (ShapeBase* mount = mMount.object; mount; mount = mount->mMount.object)
      if (!mount->mShapeBaseData || !mount->mShapeBaseData->inheritEnergyFromMount)
         return mount->mEnergy;
   // Reached when every shape up the chain inherits, or when an inheriting shape rides nothing.
   return 0;
}

// Returns a ratio, not a value out of 100. An inheriting shape reports its mount's ratio, and 0
// when it has no mount or the mount's maximum is not positive.
F32 ShapeBase::getEnergyPercent()
{
   if (!mShapeBaseData)
      return 0;
   if (!mShapeBaseData->inheritEnergyFromMount)
      return mShapeBaseData->maxEnergy > 0 ? mEnergy / mShapeBaseData->maxEnergy : 0.0f;
   ShapeBase* mount = mMount.object;
   if (!mount || !mount->mShapeBaseData || mount->mShapeBaseData->maxEnergy <= 0)
      return 0;
   // If the mount inherits too, the level comes from further up the chain but is still divided by
   // the direct mount's maximum.
   const F32 energy = mount->mShapeBaseData->inheritEnergyFromMount
                         ? (mount->mMount.object ? mount->mMount.object->getEnergyLevel() : 0.0f)
                         : mount->mEnergy;
   return energy / mount->mShapeBaseData->maxEnergy;
}

void ShapeBase::setEnergyLevel(F32 energy)
{
   // The value passes up the chain through the virtual setter, so a subclass on the way can handle
   // it. An inheriting shape that rides nothing drops the value.
   if (mShapeBaseData && mShapeBaseData->inheritEnergyFromMount)
   {
      if (mMount.object)
         mMount.object->setEnergyLevel(energy);
      return;
   }
   // A disabled or destroyed shape keeps the 0 that setDamageState gave it. Without a data block
   // the maximum counts as 0.
   if (mDamageState == Enabled)
      mEnergy = clampEnergy(energy, mShapeBaseData ? mShapeBaseData->maxEnergy : 0.0f);
}

// ---- damage states -------------------------------------------------------------------------------------

const char* ShapeBase::getDamageStateName(S32 state)
{
   return state >= 0 && state < NumDamageStates ? DamageStateNames[state] : "";
}

S32 ShapeBase::findDamageState(const char* name)
{
   for (S32 i = 0; i < NumDamageStates; i++)
      if (dStrcasecmp(name, DamageStateNames[i]) == 0)
         return i;
   return -1;
}

void ShapeBase::setDamageState(S32 state)
{
   if (state == mDamageState)
      return;
   const char* callback = nullptr;
   // Taken before the nested call below changes the state: going from Enabled straight to
   // Destroyed, script gets onDisabled and then onDestroyed, both with "Enabled".
   const char* left = getDamageStateName(mDamageState);
   if (isServerObject())
   {
      setMaskBits(StatsMask);
      if (state == Enabled)
         callback = "onEnabled";
      else if (state == Disabled)
         callback = mDamageState == Enabled ? "onDisabled" : nullptr;
      else if (state == Destroyed)
      {
         // The nested call runs the whole change to Disabled, callback included, before this one
         // continues. A ghost makes no such intermediate step.
         if (mDamageState == Enabled)
            setDamageState(Disabled);
         callback = "onDestroyed";
      }
   }
   // State, pending repair and energy are all settled before the callback, so script that queries
   // the object sees the new values.
   mDamageState = state;
   if (mDamageState != Enabled)
   {
      mStats.pendingRepair = 0;
      mEnergy = 0;
   }
   if (callback)
      scriptCallback(callback, left);
   // Both updates read mDamageState, not the parameter, so the poses still match if the callback
   // changed the state again.
   updateDamageState();
   updateDamageLevel();
}

void ShapeBase::updateDamageLevel()
{
   if (!mDamageThread || !mShapeBaseData)
      return;
   const F32 destroyedLevel = mShapeBaseData->destroyedLevel;
   const S32 lost = mStats.getMaximum() - mStats.hitPoints;
   F32 position;
   // At or below the destroyed level the damage pose is full, or back at 0 once Destroyed, when
   // the hulk thread takes over. Above it the lost points are divided by the level: with a maximum
   // of 100 and a level of 50, 80 points give 20 / 50 = 0.4. A level of 20 with 50 points gives
   // 2.5, which the clamp below cuts to 1.
   if (F32(mStats.hitPoints) <= destroyedLevel)
      position = mDamageState == Destroyed ? 0.0f : 1.0f;
   else if (destroyedLevel > 0)
      position = F32(lost) / destroyedLevel;
   else
      // A destroyed level of 0 (or below, or NaN) would divide by nothing.
      position = lost > 0 ? 1.0f : 0.0f;
   mShapeInstance->setThreadPos(mDamageThread, std::clamp(position, 0.0f, 1.0f));
}

void ShapeBase::updateDamageState()
{
   if (!mHulkThread)
      return;
   const F32 position = mDamageState == Destroyed ? 1.0f : 0.0f;
   // Only 0 and 1 are ever set here, so the exact comparison holds and an unchanged state costs no
   // animation.
   if (mShapeInstance->getThreadPos(mHulkThread) == position)
      return;
   mShapeInstance->setThreadPos(mHulkThread, position);
   if (isGhost())
      mShapeInstance->animateCurrentDetail();
}

// ---- control and camera fov -------------------------------------------------------------------------

void ShapeBase::setControllingObject(ShapeBase* object)
{
   if (object)
   {
      // A controlled shape stops ticking by itself and is ordered behind its controller.
      setProcessTicks(false);
      processAfter(object);
      mControllingObject = object;
      return;
   }
   setProcessTicks(true);
   // Must come before the reversal below, or the two objects would each wait for the other.
   clearProcessAfter();
   // A former controller that rides this shape is now ordered after it, so its tick follows a
   // mount that has already moved.
   if (ShapeBase* old = mControllingObject; old && old->getObjectMount() == this)
      old->processAfter(this);
   mControllingObject = nullptr;
}

// Needs a bound data block and four valid pointers; nothing is checked.
void ShapeBase::getCameraParameters(F32* min, F32* max, Point3F* offset, Matrix4F* rotation)
{
   *min = mShapeBaseData->cameraMinDist;
   *max = mShapeBaseData->cameraMaxDist;
   *offset = Point3F();
   *rotation = Matrix4F();
}

F32 ShapeBase::getDefaultCameraFov() { return mShapeBaseData ? mShapeBaseData->cameraDefaultFov : mCameraFov; }

void ShapeBase::setCameraFov(F32 fov)
{
   // std::clamp requires its low bound not to exceed the high one. The inner max guarantees that
   // for a block whose limits are reversed: a minimum of 60 and a maximum of 40 give 60.
   mCameraFov = mShapeBaseData ? std::clamp(fov, mShapeBaseData->cameraMinFov,
                                            std::max(mShapeBaseData->cameraMinFov, mShapeBaseData->cameraMaxFov))
                               : fov;
}

bool ShapeBase::isValidCameraFov(F32 fov)
{
   return mShapeBaseData && fov >= mShapeBaseData->cameraMinFov && fov <= mShapeBaseData->cameraMaxFov;
}

// ---- scoping ----------------------------------------------------------------------------------------

void ShapeBase::onCameraScopeQuery(NetConnection* connection, CameraScopeQuery* query)
{
   query->camera = this;
   F32 fov = DefaultScopeFovDegrees;
   if (GameConnection* game = dynamic_cast<GameConnection*>(connection))
      game->getControlCameraFov(&fov);
   // The query takes the half angle in radians: 90 degrees become about 0.785, with sine and
   // cosine both near 0.707.
   query->fov = mDegToRad(fov) * 0.5f;
   query->sinFov = std::sin(query->fov);
   query->cosFov = std::cos(query->fov);
   Matrix4F eye;
   getEyeTransform(&eye);
   query->pos = eye.getPosition();
   // Column 1 is the y axis of the eye transform, used as the view direction.
   query->orientation = eye.getColumn3(1);
   const Sky* sky = gServerSceneGraph ? gServerSceneGraph->getCurrentSky() : nullptr;
   query->visibleDistance = sky ? sky->visibleDistance : DefaultVisibleDistance;

   // Scoped outright, because a search from the eye need not find the shape itself or its mount.
   connection->objectInScope(this);
   if (mMount.object)
      connection->objectInScope(mMount.object);
   // The zones seen from the eye, within the visible distance.
   if (gServerSceneGraph && !gServerSceneGraph->getZoneManagers().empty())
   {
      gServerSceneGraph->scopeVisibleObjects(query->pos, query->visibleDistance, connection);
      return;
   }
   // Without a scene graph: every ghostable object that lies in no zone.
   for (SceneObject* object = gServerContainer.getFirstObject(); object;
        object = gServerContainer.getNextObject(object))
      if (object->getType() != 0 && object->getZoneRefCount() == 0 && object->isScopeable())
         connection->objectInScope(object);
}

// ---- script threads -----------------------------------------------------------------------------

void ShapeBase::markThread(U32 slot)
{
   setMaskBits(ThreadSlotsMask);
   // One bit a slot, so slot 2 sets 0x4. Callers check the slot range first.
   mThreadDirtyMask |= 1u << slot;
}

void ShapeBase::updateThread(ScriptThread& record)
{
   if (!record.thread || !mShapeInstance)
      return;
   TSShapeInstance& instance = *mShapeInstance;
   switch (record.state)
   {
   // Ends at the start of the sequence with time scale 0, while Pause below freezes the thread
   // wherever it is.
   case ScriptThread::Stop:
      instance.setThreadTimeScale(record.thread, 1);
      instance.setThreadPos(record.thread, 0);
      instance.setThreadTimeScale(record.thread, 0);
      break;
   case ScriptThread::Play:
      // A finished thread is held at the end it ran towards: position 1 when forward, 0 when
      // backward.
      if (record.atEnd)
      {
         instance.setThreadTimeScale(record.thread, 1);
         instance.setThreadPos(record.thread, record.forward ? 1.0f : 0.0f);
         instance.setThreadTimeScale(record.thread, 0);
      }
      else
         instance.setThreadTimeScale(record.thread, record.forward ? 1.0f : -1.0f);
      break;
   case ScriptThread::Pause:
      instance.setThreadTimeScale(record.thread, 0);
      break;
   default:
      break;
   }
}

bool ShapeBase::setThreadSequence(U32 slot, S32 sequence, bool reset)
{
   if (slot >= MaxScriptThreads)
      return false;
   ScriptThread& record = mScriptThreads[slot];
   // A sequence already in the Play state is not restarted, even with reset and even if it has
   // reached its end; the call still reports success.
   if (record.thread && record.sequence == sequence && record.state == ScriptThread::Play)
      return true;
   if (sequence < 0 || sequence > MaxSequenceIndex)
      return false;
   if (mShapeInstance && sequence >= S32(mShapeInstance->getShape()->sequences.size()))
      return false;
   markThread(slot);
   record.sequence = sequence;
   // Without reset the slot keeps its state, direction and end flag, and updateThread below
   // applies them to the new sequence.
   if (reset)
   {
      record.state = ScriptThread::Play;
      record.atEnd = false;
      record.forward = true;
   }
   // With no instance yet the record alone is kept; buildShapeInstance checks the index against
   // the shape and starts it.
   if (!mShapeInstance)
      return true;
   if (!record.thread)
      record.thread = mShapeInstance->createThread();
   mShapeInstance->setThreadSequence(record.thread, sequence, 0);
   updateThread(record);
   return true;
}

bool ShapeBase::setThreadState(U32 slot, S32 state)
{
   if (slot >= MaxScriptThreads)
      return false;
   ScriptThread& record = mScriptThreads[slot];
   if (record.sequence == -1 || record.state == state)
      return false;
   markThread(slot);
   record.state = state;
   updateThread(record);
   return true;
}

bool ShapeBase::stopThread(U32 slot) { return setThreadState(slot, ScriptThread::Stop); }

bool ShapeBase::pauseThread(U32 slot) { return setThreadState(slot, ScriptThread::Pause); }

bool ShapeBase::playThread(U32 slot) { return setThreadState(slot, ScriptThread::Play); }

bool ShapeBase::setThreadDir(U32 slot, bool forward)
{
   if (slot >= MaxScriptThreads)
      return false;
   ScriptThread& record = mScriptThreads[slot];
   if (record.sequence == -1)
      return false;
   if (record.forward == forward)
      return true;
   markThread(slot);
   // Clearing the flag lets a finished thread run again: one standing at 1 plays back to 0 and
   // reports its end a second time.
   record.atEnd = false;
   record.forward = forward;
   updateThread(record);
   return true;
}

void ShapeBase::advanceThreads(F32 dt)
{
   for (U32 slot = 0; slot < MaxScriptThreads; slot++)
   {
      ScriptThread& record = mScriptThreads[slot];
      if (!record.thread)
         continue;
      const TSShape* shape = mShapeInstance->getShape();
      const bool cyclic = (shape->sequences[size_t(record.sequence)].flags & TSShape::Sequence::Cyclic) != 0;
      if (!cyclic && !record.atEnd)
      {
         // The end is tested before advancing, so a thread that reaches it in one call is reported
         // in the next. Cyclic sequences never end.
         const F32 position = mShapeInstance->getThreadPos(record.thread);
         if (record.forward ? position >= 1.0f : position <= 0.0f)
         {
            // Set before the callback so that the end is reported once. Script may start the slot
            // again from there, and the test below reads the record afresh.
            record.atEnd = true;
            updateThread(record);
            scriptCallback("onEndSequence", Int(S32(slot)));
         }
      }
      // A stopped, paused or finished thread stands still (time scale 0):
      // updateThread already put it where it stays.
      if (record.state == ScriptThread::Play && !record.atEnd)
         mShapeInstance->advanceThread(record.thread, dt);
   }
}

// ---- script methods: energy, damage, control, fov, threads, dumps ------------------------------------

ConsoleMethod(ShapeBase, setEnergyLevel, void, 3, 3, "") { object->setEnergyLevel(F32(dAtof(argv[2]))); }

ConsoleMethod(ShapeBase, getEnergyLevel, F32, 2, 2, "") { return object->getEnergyLevel(); }

ConsoleMethod(ShapeBase, getEnergyPercent, F32, 2, 2, "") { return object->getEnergyPercent(); }

// The rate is energy per tick.
ConsoleMethod(ShapeBase, setRechargeRate, void, 3, 3, "") { object->setRechargeRate(F32(dAtof(argv[2]))); }

ConsoleMethod(ShapeBase, getRechargeRate, F32, 2, 2, "") { return object->getRechargeRate(); }

ConsoleMethod(ShapeBase, setDamageState, bool, 3, 3, "")
{
   const S32 state = ShapeBase::findDamageState(argv[2]);
   // An unknown name changes nothing and returns false; naming the current state returns true.
   if (state < 0)
      return false;
   object->setDamageState(state);
   return true;
}

ConsoleMethod(ShapeBase, getDamageState, const char*, 2, 2, "")
{
   return ShapeBase::getDamageStateName(object->getDamageState());
}

ConsoleMethod(ShapeBase, isDestroyed, bool, 2, 2, "") { return object->getDamageState() == ShapeBase::Destroyed; }

// True for Destroyed as well, since it asks for anything but Enabled.
ConsoleMethod(ShapeBase, isDisabled, bool, 2, 2, "") { return object->getDamageState() != ShapeBase::Enabled; }

ConsoleMethod(ShapeBase, isEnabled, bool, 2, 2, "") { return object->getDamageState() == ShapeBase::Enabled; }

ConsoleMethod(ShapeBase, getControllingClient, S32, 2, 2, "")
{
   GameConnection* client = object->getControllingClient();
   return client ? S32(client->getId()) : 0;
}

ConsoleMethod(ShapeBase, getControllingObject, S32, 2, 2, "")
{
   ShapeBase* controller = object->getControllingObject();
   return controller ? S32(controller->getId()) : 0;
}

ConsoleMethod(ShapeBase, getCameraFov, F32, 2, 2, "")
{
   // Ghosts report 0, and the setter below ignores them.
   return object->isServerObject() ? object->getCameraFov() : 0.0f;
}

ConsoleMethod(ShapeBase, setCameraFov, void, 3, 3, "")
{
   if (object->isServerObject())
      object->setCameraFov(F32(dAtof(argv[2])));
}

ConsoleMethod(ShapeBase, dumpShapeNodes, void, 2, 0, "")
{
   TSShapeInstance* instance = object->getShapeInstance();
   if (!instance)
      return;
   const char* rule = "==============================================";
   Con::printf("%s", rule);
   const TSShape* shape = instance->getShape();
   for (S32 i = 0; i < shape->nodes.count; i++)
   {
      char name[256];
      // Lowercasing works in place, so it is done on a bounded local copy and not on the shape's
      // own name.
      dStrcpyBounded(name, sizeof(name), shape->getName(shape->nodes[i].nameIndex));
      dStrToLower(name);
      Con::printf("%s", name);
   }
   Con::printf("%s", rule);
}

ConsoleMethod(ShapeBase, dumpClientID, void, 2, 2, "")
{
   if (!object->isServerObject())
   {
      Con::warnf("Object is not a server object");
      return;
   }
   // Calls a global script function of this name with the object's id, not a function of the data
   // block as scriptCallback does.
   Con::executef(2, "dumpClientID", object->getIdString());
}

namespace
{
/// The slot argument of the thread methods; MaxScriptThreads for anything else.
U32 threadSlot(const char* text)
{
   const S32 slot = dAtoi(text);
   // A negative number becomes 4, the first invalid slot. Numbers above 3 pass through unchanged,
   // and the thread methods refuse them.
   return slot >= 0 ? U32(slot) : ShapeBase::MaxScriptThreads;
}
} // namespace

ConsoleMethod(ShapeBase, playThread, bool, 3, 4, "")
{
   const U32 slot = threadSlot(argv[2]);
   if (slot >= ShapeBase::MaxScriptThreads)
      return false;
   // With only a slot given, the sequence already there resumes. With a name, that sequence is
   // looked up in the shape and set to play forward from its start, which fails if there is no
   // shape or no such name.
   if (argc == 3)
      return object->playThread(slot);
   TSShape* shape = object->getShapeResource();
   if (!shape)
      return false;
   const S32 sequence = shape->findSequenceByName(argv[3]);
   if (sequence < 0)
      return false;
   return object->setThreadSequence(slot, sequence, true);
}

ConsoleMethod(ShapeBase, setThreadDir, bool, 4, 4, "")
{
   return object->setThreadDir(threadSlot(argv[2]), dAtob(argv[3]));
}

ConsoleMethod(ShapeBase, stopThread, bool, 3, 3, "") { return object->stopThread(threadSlot(argv[2])); }

ConsoleMethod(ShapeBase, pauseThread, bool, 3, 3, "") { return object->pauseThread(threadSlot(argv[2])); }
