/*
 * Sorts scene objects into numbered zones and uses those zones to draw a frame and to choose what
 * a network connection gets to know about. Zone managers own ranges of zone numbers; each
 * object-zone pair is one SceneZoneRef, linked into both the object's list and the zone's list.
 * renderScene registers the frame's lights, walks outward from the camera's zone, gathers visible
 * objects and draws them; scopeVisibleObjects makes a similar walk with one flag per zone. Both
 * stamp their walk with a fresh traversalSerial. The scene root supplies zone 0 and must be the
 * first manager registered.
 */
#include "sceneGraph/sceneGraph.h"

#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "dgl/glState.h"
#include "math/mMathFn.h"
#include "net/netConnection.h"
#include "sceneGraph/detailManager.h"
#include "sceneGraph/sgUtil.h"
#include "sim/simBase.h"

SceneGraph* gClientSceneGraph = nullptr;
SceneGraph* gServerSceneGraph = nullptr;
SceneRoot* gClientSceneRoot = nullptr;
SceneRoot* gServerSceneRoot = nullptr;

// Shared by both graphs. A traversal takes the next value and compares it with the mLastStateKey
// of objects, so no marks need clearing beforehand.
U32 SceneGraph::traversalSerial = 0;

namespace
{
void putInScope(NetConnection* connection, NetObject* object) { connection->objectInScope(object); }

bool boxesOverlap(const Box3F& a, const Box3F& b)
{
   return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
          a.min.z <= b.max.z && a.max.z >= b.min.z;
}

bool boxEncloses(const Box3F& outer, const Box3F& inner)
{
   return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.min.z <= inner.min.z &&
          outer.max.x >= inner.max.x && outer.max.y >= inner.max.y && outer.max.z >= inner.max.z;
}

/// The world box's point nearest to p.
Point3F nearestPoint(const Box3F& box, const Point3F& p)
{
   // Clamps each axis, so a point inside the box is its own nearest point and gives distance 0.
   return {std::min(std::max(p.x, box.min.x), box.max.x), std::min(std::max(p.y, box.min.y), box.max.y),
           std::min(std::max(p.z, box.min.z), box.max.z)};
}

/// Whether a world box lies wholly outside one of the six planes of a
/// combined projection x camera matrix (row-major, clip = M p).
bool isBoxOutsideView(const Matrix4F& m, const Box3F& box)
{
   // Row 3 plus or minus one of rows 0 to 2 gives one clip plane, with the inside at values >= 0.
   // Testing the corner furthest along the plane's normal is enough: if that one is outside, the
   // whole box is. A box beyond a corner of the view may still pass, which costs work but hides
   // nothing.
   for (U32 row = 0; row < 3; ++row)
      for (F32 sign : {1.0f, -1.0f})
      {
         const F32 a = m(3, 0) + sign * m(row, 0), b = m(3, 1) + sign * m(row, 1);
         const F32 c = m(3, 2) + sign * m(row, 2), d = m(3, 3) + sign * m(row, 3);
         const Point3F farthest{a >= 0 ? box.max.x : box.min.x, b >= 0 ? box.max.y : box.min.y,
                                c >= 0 ? box.max.z : box.min.z};
         if (a * farthest.x + b * farthest.y + c * farthest.z + d < 0)
            return true;
      }
   return false;
}

const char* nameOf(SceneObject* object) { return object->getName() ? object->getName() : ""; }
} // namespace

SceneGraph::ScopeFunction SceneGraph::scopeFunction = putInScope;

SceneGraph::SceneGraph(bool isClient) : mIsClient(isClient) { allocateZoneRefBlock(); }

SceneGraph::~SceneGraph()
{
   // References live inside the blocks and are freed with them, so no object may use its zone list
   // after this.
   for (SceneZoneRef* block : mZoneRefBlocks)
      delete[] block;
   // Records of managers never removed go with the graph.
   for (SceneZoneRecord* record : mZoneRecords)
      delete record;
}

Container& SceneGraph::getContainer() const { return mIsClient ? gClientContainer : gServerContainer; }

// ---- objects ----------------------------------------------------------------------------------

bool SceneGraph::addObjectToScene(SceneObject* object)
{
   if (object->getCategoryBits() & ShadowObjectCategory)
      mShadowObjects.push_back(object);
   return object->onSceneAdd(this);
}

void SceneGraph::removeObjectFromScene(SceneObject* object)
{
   // An object that is in no scene is ignored, so a second removal does no harm.
   if (!object->getSceneGraph())
      return;
   if (object->getCategoryBits() & ShadowObjectCategory)
   {
      const S32 index = mShadowObjects.indexOf(object);
      if (index >= 0)
         mShadowObjects.erase(U32(index));
   }
   object->onSceneRemove();
}

void SceneGraph::setFogVolumes(U32 count, const FogVolume* volumes)
{
   // Volumes beyond MaxFogVolumes are dropped.
   mFogVolumeCount = std::min(count, MaxFogVolumes);
   for (U32 i = 0; i < mFogVolumeCount; ++i)
      mFogVolumes[i] = volumes[i];
}

// ---- zone references -------------------------------------------------------------------------

void SceneGraph::allocateZoneRefBlock()
{
   // Free references are chained through nextInObj. Blocks are neither moved nor freed before the
   // graph goes, so pointers to references stay valid.
   SceneZoneRef* block = new SceneZoneRef[ZoneRefBlockSize];
   mZoneRefBlocks.push_back(block);
   for (U32 i = 0; i < ZoneRefBlockSize; ++i)
   {
      block[i].nextInObj = mFreeZoneRefs;
      mFreeZoneRefs = &block[i];
   }
}

SceneZoneRef* SceneGraph::takeZoneRef()
{
   if (!mFreeZoneRefs)
      allocateZoneRefBlock();
   // The reference still carries its old free-list link; computeObjectZones overwrites all its
   // fields.
   SceneZoneRef* ref = mFreeZoneRefs;
   mFreeZoneRefs = ref->nextInObj;
   return ref;
}

U32 SceneGraph::getFreeZoneRefCount() const
{
   U32 count = 0;
   for (const SceneZoneRef* ref = mFreeZoneRefs; ref; ref = ref->nextInObj)
      ++count;
   return count;
}

void SceneGraph::removeFromZones(SceneObject* object)
{
   SceneZoneRef* ref = object->mZoneRefHead;
   while (ref)
   {
      SceneZoneRef* next = ref->nextInObj;
      // prevInZone is not null for a linked reference, because the zone record's own head stands
      // before the first member. Unlinking therefore needs no special case.
      ref->prevInZone->nextInZone = ref->nextInZone;
      if (ref->nextInZone)
         ref->nextInZone->prevInZone = ref->prevInZone;
      ref->object = nullptr;
      ref->zone = -1;
      ref->nextInZone = ref->prevInZone = nullptr;
      // nextInObj now serves the free list, which is why next was read at the top of the loop.
      ref->nextInObj = mFreeZoneRefs;
      mFreeZoneRefs = ref;
      ref = next;
   }
   object->mZoneRefHead = nullptr;
   object->mZoneRefCount = 0;
}

// Asks the managers from the newest to the oldest until one answers that the search is over; the
// scene root does so, after giving zone 0. The zones array needs room for MaxObjectZones entries.
// Surplus zones are dropped with one error message, however many there are.
U32 SceneGraph::gatherZones(SceneObject* object, U32* zones)
{
   U32 count = 0;
   bool overflowed = false;
   for (S32 i = S32(mZoneManagers.size()) - 1; i >= 0; --i)
   {
      SceneObject* manager = mZoneManagers[U32(i)].manager;
      // A manager is not placed in its own zones; it belongs to the zones around it.
      if (manager == object)
         continue;
      if (!dynamic_cast<SceneRoot*>(manager))
      {
         // Skips managers the object does not touch, and those it wholly encloses: an object
         // larger than the manager counts as lying outside it.
         if (!boxesOverlap(object->getWorldBox(), manager->getWorldBox()) ||
             boxEncloses(object->getWorldBox(), manager->getWorldBox()))
            continue;
      }
      U32 found[MaxObjectZones];
      U32 foundCount = 0;
      const bool goOn = manager->getOverlappingZones(object, found, &foundCount);
      foundCount = std::min(foundCount, MaxObjectZones);
      for (U32 z = 0; z < foundCount; ++z)
      {
         if (count < MaxObjectZones)
            zones[count++] = found[z];
         else
            overflowed = true;
      }
      if (!goOn)
         break;
   }
   if (overflowed)
      Con::errorf(ConsoleLogType(0), "Zone Overflow!  Object will NOT render correctly.  Copying out as many as possible");
   return count;
}

// Drops the old references first and builds the list afresh, so it can be called at any time after
// a move. New references go to the front of both lists, so mZoneRefHead ends up as the last zone
// gathered.
void SceneGraph::computeObjectZones(SceneObject* object)
{
   removeFromZones(object);
   U32 zones[MaxObjectZones];
   const U32 count = gatherZones(object, zones);
   object->mZoneRefCount = count;
   for (U32 i = 0; i < count; ++i)
   {
      SceneZoneRecord* record = getZoneRecord(zones[i]);
      if (!record)
         continue; // a manager answered a zone it does not own
      SceneZoneRef* ref = takeZoneRef();
      ref->object = object;
      ref->zone = S32(zones[i]);
      ref->prevInZone = &record->head;
      ref->nextInZone = record->head.nextInZone;
      if (ref->nextInZone)
         ref->nextInZone->prevInZone = ref;
      record->head.nextInZone = ref;
      ref->nextInObj = object->mZoneRefHead;
      object->mZoneRefHead = ref;
   }
}

void SceneGraph::gatherCallback(SceneObject* object, void* list)
{
   static_cast<DynamicArray<SceneObject*>*>(list)->push_back(object);
}

void SceneGraph::rezoneObjectsIn(const Box3F& box, SceneObject* skip)
{
   // The container search finishes before any zone list changes. Objects found there that belong
   // to no graph, or to another one, are left alone.
   mRezoneList.clear();
   getContainer().findObjects(box, 0xFFFFFFFFu, gatherCallback, &mRezoneList);
   for (SceneObject* object : mRezoneList)
      if (object != skip && object->getSceneGraph() == this)
         computeObjectZones(object);
}

void SceneGraph::insertIntoZones(SceneObject* object)
{
   computeObjectZones(object);
   // A zone manager carries its zones along, so the objects within its box need new zones too.
   if (object->mManagingZoneFirst != -1)
      rezoneObjectsIn(object->getWorldBox(), object);
}

// Zone numbers count upwards and are not reused, and a zone's number is its index in mZoneRecords.
// A manager with 3 zones that arrives when the next number is 1 gets 1, 2 and 3.
void SceneGraph::addZoneManager(SceneObject* manager, U32 zoneCount)
{
   const U32 first = mNextZoneNumber;
   mNextZoneNumber += zoneCount;
   mManagedZoneCount += zoneCount;
   for (U32 i = 0; i < zoneCount; ++i)
   {
      SceneZoneRecord* record = new SceneZoneRecord;
      record->manager = manager;
      mZoneRecords.push_back(record);
   }
   mZoneManagers.push_back({manager, first, zoneCount});
   manager->mManagingZoneFirst = S32(first);
   // Objects already inside the manager's box may now belong to its zones.
   rezoneObjectsIn(manager->getWorldBox(), manager);
}

void SceneGraph::removeZoneManager(SceneObject* manager)
{
   for (U32 i = 0; i < mZoneManagers.size(); ++i)
   {
      // A copy, because the entry is erased from the array further down.
      const ZoneManagerEntry entry = mZoneManagers[i];
      if (entry.manager != manager)
         continue;
      for (U32 zone = entry.firstZone; zone < entry.firstZone + entry.zoneCount; ++zone)
      {
         SceneZoneRecord* record = mZoneRecords[zone];
         // The slot stays as null, so later zone numbers keep their index.
         mZoneRecords[zone] = nullptr;
         // Every member leaves this zone: unlink it from its object's list.
         while (SceneZoneRef* ref = record->head.nextInZone)
         {
            record->head.nextInZone = ref->nextInZone;
            SceneObject* object = ref->object;
            // The object's list is singly linked, so the walk keeps the address of the link to
            // patch; removing the first entry then works like any other.
            for (SceneZoneRef** link = &object->mZoneRefHead; *link; link = &(*link)->nextInObj)
               if (*link == ref)
               {
                  *link = ref->nextInObj;
                  break;
               }
            object->mZoneRefCount--;
            ref->object = nullptr;
            ref->zone = -1;
            ref->nextInZone = ref->prevInZone = nullptr;
            ref->nextInObj = mFreeZoneRefs;
            mFreeZoneRefs = ref;
         }
         delete record;
      }
      mZoneManagers.erase(i);
      mManagedZoneCount -= entry.zoneCount;
      break;
   }
   manager->mManagingZoneFirst = -1;
   // Objects that lost their zones are sorted into the remaining ones. The scene root is left out,
   // as its box covers practically the whole world.
   if (!dynamic_cast<SceneRoot*>(manager))
      rezoneObjectsIn(manager->getWorldBox(), manager);
}

// Descends from the outermost zone. A manager is considered when its own first zone is the current
// one, and if it holds the point, its zone becomes the current one and the search starts over.
// With one manager in zone 0 answering 3 and another in zone 3 answering 7, the result goes 0, 3,
// 7. Without managers the result is null and zone 0.
void SceneGraph::findZoneContaining(const Point3F& point, SceneObject*& manager, U32& zone)
{
   zone = 0;
   manager = mZoneManagers.empty() ? nullptr : mZoneManagers[0].manager;
   bool changed = true;
   while (changed)
   {
      changed = false;
      for (U32 i = 1; i < mZoneManagers.size(); ++i)
      {
         SceneObject* candidate = mZoneManagers[i].manager;
         if (!candidate->mZoneRefHead || candidate->mZoneRefHead->zone != S32(zone))
            continue;
         // An answer of 0 means the point is in none of this manager's zones.
         const U32 inner = candidate->getPointZone(point);
         if (inner != 0 && inner != zone)
         {
            zone = inner;
            manager = candidate;
            changed = true;
            break;
         }
      }
   }
}

// Gives the zone the manager itself lies in, or -1 for none. With several zones it reports the
// error and goes on with the first in the list.
S32 SceneGraph::traversalRootZone(SceneObject* manager)
{
   if (manager->mZoneRefCount != 1)
      Con::errorf(ConsoleLogType(0), "Error, must have one and only one zone to be a traversal root.  %s has %d",
                  nameOf(manager), S32(manager->mZoneRefCount));
   return manager->mZoneRefHead ? manager->mZoneRefHead->zone : -1;
}

// ---- rendering --------------------------------------------------------------------------------

void SceneGraph::renderScene(U32 typeMask)
{
   // The caller must have set the projection, the viewport and a model-view matrix that is purely
   // the camera: its inverse gives the camera position.
   const Matrix4F modelview = GLState::getModelview();
   Matrix4F inverse = modelview;
   inverse.invertGeneral();

   SceneStateSetup setup;
   F64 nearDist = 0, farDist = 0;
   GLState::getProjectionParamsDouble(setup.left, setup.right, setup.bottom, setup.top, nearDist, farDist);
   // The highest number handed out so far, not the count of live zones, because zone states are
   // looked up by zone number.
   setup.zoneCount = mNextZoneNumber;
   setup.nearDistance = nearDist;
   // The far distance comes from the scene's visible distance and not from the GL projection.
   setup.farDistance = mVisibleDistance;
   setup.viewport = GLState::getViewport();
   setup.cameraPosition = inverse.getPosition();
   setup.cameraMatrix = modelview;
   setup.fogDistance = mFogDistance;
   setup.visibleDistance = mVisibleDistance;
   setup.fogColor = mFogColor;
   setup.fogVolumeCount = mFogVolumeCount;
   setup.fogVolumes = mFogVolumes;
   mRenderState.reset(setup);

   registerObjectLights();
   SceneObject* manager = nullptr;
   U32 zone = 0;
   findZoneContaining(setup.cameraPosition, manager, zone);
   if (gDetailManager)
      gDetailManager->beginPrep();
   if (manager)
      traverseZones(&mRenderState, manager, zone, typeMask);
   if (gDetailManager)
      gDetailManager->endPrep();
   // Shadow images join those the traversal collected, so this must come before the drawing.
   queueShadowImages(&mRenderState);
   drawSceneState(&mRenderState);
   mRenderState.clearImages();
}

void SceneGraph::registerObjectLights()
{
   // The light manager holds pointers into mDynamicManaged, so last frame's lights must leave it
   // before the array may grow and move.
   for (U32 i = 0; i < mDynamicManagedCount; i++)
      mLightManager.removeLight(&mDynamicManaged[i]);
   mDynamicManagedCount = 0;
   mSceneLighting.registerGlobalLights(this, &mLightManager, false);
   const LightInfoList& dynamicLights = mSceneLighting.getGlobalLights();
   // None is registered now, so the records may move as they grow.
   if (mDynamicManaged.size() < dynamicLights.size())
      mDynamicManaged.resize(dynamicLights.size());
   for (U32 i = 0; i < dynamicLights.size(); i++)
   {
      const LightInfo& info = *dynamicLights[i];
      ManagedLight& light = mDynamicManaged[i];
      // Records are reused from frame to frame; the reset clears the mask, texture and shadow flag
      // of the light that was here before.
      light = ManagedLight();
      // The add-on's static point and spot (4, 5) light as point and spot.
      light.type = info.type == 4 ? LightPoint : (info.type == 5 ? LightSpot : info.type);
      if (light.type < LightPoint || light.type >= LightTypeCount)
         light.type = LightPoint;
      light.position = info.position;
      light.basis[1] = info.direction;
      light.color = info.color;
      light.radius = info.radius;
      // The source record holds the full cone angle and ManagedLight the half: 90 becomes 45.
      light.spotAngle = info.spotAngle * 0.5f;
      mLightManager.addLight(&light);
   }
   mDynamicManagedCount = dynamicLights.size();
}

void SceneGraph::queueShadowImages(SceneState* state)
{
   ManagedLight* casters[MaxShadowCasters];
   const U32 count = mLightManager.getShadowCasters(casters, MaxShadowCasters);
   if (!count)
      return;
   Matrix4F view;
   // Projection times camera takes world points to clip space, as isBoxOutsideView expects.
   MathRoutines::multiplyMatrices(GLState::getProjection(), GLState::getCameraMatrix(), view);
   for (U32 i = 0; i < count; ++i)
   {
      const ManagedLight* light = casters[i];
      const Point3F reach{light->radius, light->radius, light->radius};
      const Box3F box{light->position - reach, light->position + reach};
      // A light whose reach lies wholly outside the view is skipped before the objects are looped
      // over.
      if (isBoxOutsideView(view, box))
         continue;
      for (SceneObject* object : mShadowObjects)
         if (boxesOverlap(object->getWorldBox(), box))
            object->addShadowRenderImage(state, casters[i]);
   }
}

// Works in two stages. First it walks outward from the camera's zone, manager by manager, for as
// long as prepRenderImage asks for more. Then it searches the container for objects in the view
// volume and prepares those that pass, each after the managers of its zones.
void SceneGraph::traverseZones(SceneState* state, SceneObject* manager, U32 zone, U32 typeMask)
{
   const U32 key = ++traversalSerial;
   // Managers may alter the base zone state on the way out; the search below needs the original
   // frustum, so it is put back.
   const ZoneState savedBase = state->getBaseZoneState();

   while (manager->prepRenderImage(state, key, zone, true))
   {
      const S32 outer = traversalRootZone(manager);
      SceneZoneRecord* record = outer >= 0 ? getZoneRecord(U32(outer)) : nullptr;
      if (!record)
         break; // a root in no zone: nowhere further out to go
      zone = U32(outer);
      manager = record->manager;
   }
   state->getBaseZoneState() = savedBase;

   SceneTraversalQuery& query = mQuery;
   query.state = state;
   state->computeFarCorners(savedBase.frustum, query.farCorners);
   query.cameraPosition = state->getCameraPosition();
   query.visibleDistanceSquared = state->getVisibleDistance() * state->getVisibleDistance();
   Box3F& box = query.searchBox;
   // Starts as the camera point and grows to take in the four far corners, giving the box around
   // the view pyramid.
   box.min = box.max = query.cameraPosition;
   for (const Point3F& corner : query.farCorners)
      for (U32 axis = 0; axis < 3; ++axis)
      {
         box.min[axis] = std::min(box.min[axis], corner[axis]);
         box.max[axis] = std::max(box.max[axis], corner[axis]);
      }
   SGUtil::buildViewPlanes(query.clipPlanes, query.cameraPosition, query.farCorners[0], query.farCorners[1],
                           query.farCorners[2], query.farCorners[3]);
   const Box3F& limit = manager->getWorldBox();
   for (U32 axis = 0; axis < 3; ++axis)
   {
      // Cuts the box to the outermost manager reached, then widens it by 5 units. A range of 0 to
      // 900 against a limit of -200 to 300 becomes -5 to 305.
      box.min[axis] = std::max(box.min[axis], limit.min[axis]) - 5.0f;
      box.max[axis] = std::min(box.max[axis], limit.max[axis]) + 5.0f;
   }

   query.candidates.clear();
   // Only the client side is drawn, whichever graph traverses.
   gClientContainer.findObjects(box, typeMask, collectCallback, this);
   // All marks are reset before the first object is prepared, because preparing one object can
   // also prepare managers later in the list.
   for (SceneObject* object : query.candidates)
      object->mTraversalState = 0;
   for (SceneObject* object : query.candidates)
      if (object->mTraversalState == 0)
         prepareObjectImages(object, state, key);
}

void SceneGraph::collectCallback(SceneObject* object, void* graph)
{
   static_cast<SceneGraph*>(graph)->collectVisibleObject(object);
}

void SceneGraph::collectVisibleObject(SceneObject* object)
{
   SceneTraversalQuery& query = mQuery;
   const Box3F& box = object->getWorldBox();
   const Point3F nearest = nearestPoint(box, query.cameraPosition);
   const F32 distanceSquared = (nearest - query.cameraPosition).lenSquared();
   // The tests run from cheap to costly: squared distance, then fog, which needs the root, then
   // the view planes. An object exactly at the visible distance is left out.
   if (distanceSquared >= query.visibleDistanceSquared)
      return;
   if (!query.state->isBoxFogVisible(std::sqrt(distanceSquared), box.max.z, box.min.z))
      return;
   if (!SceneState::isBoxInsidePlanes(query.clipPlanes, object->getObjBox(), object->getScale(),
                                      object->getRenderTransform()))
      return;
   query.candidates.push_back(object);
}

// Goes depth first through the zone managers, so that a manager has set up its zones before their
// contents are prepared. mTraversalState is 0 for waiting, 1 for in progress and 2 for done; the 1
// stops endless recursion when managers lie in each other's zones.
void SceneGraph::prepareObjectImages(SceneObject* object, SceneState* state, U32 key)
{
   if (!object->mZoneRefHead)
   {
      // An object in no zone is marked done without being prepared.
      object->mTraversalState = 2;
      return;
   }
   object->mTraversalState = 1;
   for (SceneZoneRef* ref = object->mZoneRefHead; ref; ref = ref->nextInObj)
   {
      SceneZoneRecord* record = getZoneRecord(U32(ref->zone));
      if (record && record->manager->mTraversalState == 0)
         prepareObjectImages(record->manager, state, key);
   }
   object->mTraversalState = 2;
   // The zone of -1 and the false flag tell the object that it is not a root of the outward walk.
   object->prepRenderImage(state, key, U32(-1), false);
}

// ---- scoping ----------------------------------------------------------------------------------

void SceneGraph::scopeVisibleObjects(const Point3F& position, F32 distance, NetConnection* connection)
{
   SceneObject* manager = nullptr;
   U32 zone = 0;
   findZoneContaining(position, manager, zone);
   if (!manager)
      return;
   // One byte per zone number; startTraversal sets the flags of the zones that can be seen.
   mScopeFlags.setSize(mNextZoneNumber);
   if (mNextZoneNumber)
      std::memset(mScopeFlags.address(), 0, mNextZoneNumber);
   const U32 serial = ++traversalSerial;

   while (true)
   {
      if (manager->isScopeable())
         scopeFunction(connection, manager);
      // The stamp keeps the last loop from scoping this manager again.
      manager->mLastStateKey = serial;
      if (!manager->startTraversal(position, distance, mScopeFlags.address()))
         break;
      const S32 outer = traversalRootZone(manager);
      SceneZoneRecord* record = outer >= 0 ? getZoneRecord(U32(outer)) : nullptr;
      if (!record)
         break;
      manager = record->manager;
   }

   // Opens managers the walk did not pass through but whose own zone was flagged. They run in
   // registration order, so one can build on flags set by an earlier one. They are not stamped
   // here, so the last loop can still scope them as ordinary objects.
   for (U32 i = 1; i < mZoneManagers.size(); ++i)
   {
      SceneObject* other = mZoneManagers[i].manager;
      if (other->mLastStateKey == serial || !other->mZoneRefHead)
         continue;
      const S32 ownZone = other->mZoneRefHead->zone;
      if (ownZone >= 0 && U32(ownZone) < mScopeFlags.size() && mScopeFlags[U32(ownZone)])
         other->startTraversal(position, distance, mScopeFlags.address());
   }

   for (U32 z = 0; z < mScopeFlags.size(); ++z)
   {
      if (!mScopeFlags[z] || !mZoneRecords[z])
         continue;
      for (SceneZoneRef* ref = mZoneRecords[z]->first(); ref; ref = ref->nextInZone)
      {
         SceneObject* object = ref->object;
         // An object in several flagged zones is handled once.
         if (object->mLastStateKey == serial)
            continue;
         object->mLastStateKey = serial;
         if (!object->isScopeable())
            continue;
         const SphereF& sphere = object->getWorldSphere();
         const F32 centreDistance = (sphere.center - position).len();
         // Passes when the sphere reaches into the scope distance. At distance 100, a centre 110
         // away passes with radius 15 (95 < 100) but not with radius 5 (105).
         if (centreDistance < distance || distance > centreDistance - sphere.radius)
            scopeFunction(connection, object);
      }
   }
}

// ---- the scene root ------------------------------------------------------------------------

SceneRoot::SceneRoot()
{
   // Large enough to hold any object, so the limit in traverseZones hardly cuts when the walk ends
   // here.
   mObjBox = {{-1e10f, -1e10f, -1e10f}, {1e10f, 1e10f, 1e10f}};
   resetWorldBox();
}

bool SceneRoot::getOverlappingZones(SceneObject*, U32* zones, U32* count)
{
   // The root takes whatever it is asked about, and the false ends the search in gatherZones.
   zones[0] = 0;
   *count = 1;
   return false;
}

bool SceneRoot::startTraversal(const Point3F&, F32, U8* zoneFlags)
{
   // The root's zone is visible, and nothing lies further out, so the walk stops.
   zoneFlags[0] = 1;
   return false;
}

bool SceneRoot::prepRenderImage(SceneState* state, U32 stateKey, U32, bool)
{
   mLastState = state;
   mLastStateKey = stateKey;
   // Zone 0 is seen through the full view: it takes over the base frustum and viewport. The false
   // returned below ends the outward walk.
   ZoneState& zone = state->getZoneState(0);
   const ZoneState& base = state->getBaseZoneState();
   std::copy(base.frustum, base.frustum + 4, zone.frustum);
   zone.viewport = base.viewport;
   zone.rendered = true;
   return false;
}

bool SceneRoot::onSceneAdd(SceneGraph* graph)
{
   // The other methods of the root use zone 0 outright, so this must be the first addZoneManager
   // call on the graph.
   mSceneGraph = graph;
   graph->addZoneManager(this, 1);
   return true;
}

void SceneRoot::onSceneRemove()
{
   // Must run while mSceneGraph is still set.
   mSceneGraph->removeZoneManager(this);
   mManagingZoneFirst = -1;
   mSceneGraph = nullptr;
}

// ---- the two scene graphs ------------------------------------------------------------------

void createSceneGraphs()
{
   // Each root goes in straight after its graph is made, before other objects can claim zone 0.
   gClientSceneGraph = new SceneGraph(true);
   gClientSceneRoot = new SceneRoot;
   gClientSceneGraph->addObjectToScene(gClientSceneRoot);
   gServerSceneGraph = new SceneGraph(false);
   gServerSceneRoot = new SceneRoot;
   gServerSceneGraph->addObjectToScene(gServerSceneRoot);
}

void destroySceneGraphs()
{
   // The roots leave their graphs while both still exist, and are deleted before the graphs. A
   // missing graph or root is tolerated, and the pointers end up null, so a second call does
   // nothing.
   if (gClientSceneGraph && gClientSceneRoot)
      gClientSceneGraph->removeObjectFromScene(gClientSceneRoot);
   if (gServerSceneGraph && gServerSceneRoot)
      gServerSceneGraph->removeObjectFromScene(gServerSceneRoot);
   delete gClientSceneRoot;
   delete gServerSceneRoot;
   delete gClientSceneGraph;
   delete gServerSceneGraph;
   gClientSceneRoot = gServerSceneRoot = nullptr;
   gClientSceneGraph = gServerSceneGraph = nullptr;
}
