// The scene graphs: one for the server side's objects, one for the client
// side's, each holding the objects that are in its scene and their zones.
//
// Concepts:
// - An object enters a scene graph through SceneObject::addToScene
//   (addObjectToScene, which calls the object's onSceneAdd) and leaves it
//   through removeFromScene. While it is in, it holds one SceneZoneRef per
//   zone it lies in; moving it computes its zones again.
// - Zones are numbered from 0 and never reused. Zone managers own ranges of
//   zone numbers; the SceneRoot is added first and manages zone 0, the
//   outside. In this game the root is the only manager, so every object lies
//   in zone 0, but the bookkeeping is general.
// - Zone references come from blocks of 4096 through a free list; blocks
//   are freed only with the scene graph. A zone's members form a doubly
//   linked list headed by its SceneZoneRecord; an object's zones a singly
//   linked list through nextInObj (also the free-list link).
// - Fog: fog distance (haze begins), visible distance (5000 until a sky
//   sets it: the far plane and full haze), fog colour and up to three height-banded fog
//   volumes. The sky pushes them; every SceneState copies them.
// - renderScene (client): the lights of "LightSet" members registered
//   (SceneObject::registerLights), a SceneState from the GL camera, the zone
//   traversal (sceneState.h), the shadow images of shadow-casting lights,
//   then the sorted drawing of the state's render images.
// - scopeVisibleObjects (server): the traversal's flag pass for a network
//   connection; puts the scopeable objects of the flagged zones in scope.
// - traversalSerial grows at every traversal and scoping pass; objects
//   stamped with it have been visited.
// - The current sky is the last Sky added to the graph; the current
//   decal manager is the one the game's effects place decals in
//   (game/decalManager.h), remembered while it is in the graph.
//
// Rules: main thread only. Moving objects and rendering allocate nothing
// in the steady state (pooled references, reused scratch arrays).
#pragma once

#include <vector>

#include "core/dynamicArray.h"
#include "math/color.h"
#include "math/mPoint.h"
#include "platform/types.h"
#include "sceneGraph/lightManager.h"
#include "sceneGraph/sceneLighting.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneObject.h"

class DecalManager;
class NetConnection;
class Sky;

/// A horizontal slab of fog the sky describes.
struct FogVolume
{
   F32 visibleDistance = 0;
   F32 minHeight = 0;
   F32 maxHeight = 0;
   F32 percentage = 0;
   ColorF color{0, 0, 0, 1};
};

/// One object's membership of one zone.
struct SceneZoneRef
{
   SceneObject* object = nullptr;
   SceneZoneRef* nextInZone = nullptr;
   /// The previous member, or the zone record's head node for the first.
   SceneZoneRef* prevInZone = nullptr;
   /// The object's next zone; the next free reference while free.
   SceneZoneRef* nextInObj = nullptr;
   S32 zone = -1;
};

/// A zone: its manager and the head node of its member list.
struct SceneZoneRecord
{
   SceneObject* manager = nullptr;
   SceneZoneRef head;
   SceneZoneRef* first() const { return head.nextInZone; }
};

struct ZoneManagerEntry
{
   SceneObject* manager;
   U32 firstZone;
   U32 zoneCount;
};

class SceneGraph
{
public:
   static constexpr U32 ZoneRefBlockSize = 4096;
   static constexpr U32 MaxObjectZones = 128;
   static constexpr U32 MaxFogVolumes = 3;
   static constexpr U32 MaxShadowCasters = 16;
   /// Category bit of the objects that may take shadow images.
   static constexpr U32 ShadowObjectCategory = 0x100000;
   static constexpr F32 DefaultFogDistance = 250.0f;
   static constexpr F32 DefaultVisibleDistance = 5000.0f;
   /// Grows at every traversal and scoping pass.
   static U32 traversalSerial;

   explicit SceneGraph(bool isClient);
   ~SceneGraph();
   SceneGraph(const SceneGraph&) = delete;
   SceneGraph& operator=(const SceneGraph&) = delete;

   bool isClient() const { return mIsClient; }

   // ---- objects ----
   /// Registers the object; the object's onSceneAdd result.
   bool addObjectToScene(SceneObject* object);
   /// No effect for an object in no scene graph.
   void removeObjectFromScene(SceneObject* object);

   // ---- zones ----
   void addZoneManager(SceneObject* manager, U32 zoneCount);
   void removeZoneManager(SceneObject* manager);
   /// The object's zones, and when it manages zones those of the objects it overlaps.
   void insertIntoZones(SceneObject* object);
   /// Returns every zone reference of the object to the free list.
   void removeFromZones(SceneObject* object);
   void computeObjectZones(SceneObject* object);
   /// The innermost manager and zone holding the point; (root, 0) with only the root.
   void findZoneContaining(const Point3F& point, SceneObject*& manager, U32& zone);
   U32 getZoneCount() const { return mNextZoneNumber; }
   U32 getManagedZoneCount() const { return mManagedZoneCount; }
   const DynamicArray<ZoneManagerEntry>& getZoneManagers() const { return mZoneManagers; }
   /// The zone's record, or null for a removed or unknown zone.
   SceneZoneRecord* getZoneRecord(U32 zone) const { return zone < mZoneRecords.size() ? mZoneRecords[zone] : nullptr; }
   U32 getFreeZoneRefCount() const;
   U32 getZoneRefBlockCount() const { return mZoneRefBlocks.size(); }

   // ---- fog ----
   void setFogColor(const ColorF& color) { mFogColor = color; }
   void setFogDistance(F32 distance) { mFogDistance = distance; }
   /// The far plane and full haze (the sky's visible distance).
   void setVisibleDistance(F32 distance) { mVisibleDistance = distance; }
   /// Stores min(count, 3) volumes.
   void setFogVolumes(U32 count, const FogVolume* volumes);
   const ColorF& getFogColor() const { return mFogColor; }
   F32 getFogDistance() const { return mFogDistance; }
   F32 getVisibleDistance() const { return mVisibleDistance; }
   U32 getFogVolumeCount() const { return mFogVolumeCount; }
   const FogVolume* getFogVolumes() const { return mFogVolumes; }

   // ---- rendering and scoping ----
   /// Renders the client world into the current GL viewport with the loaded
   /// projection and camera.
   void renderScene(U32 typeMask);
   /// Puts in scope on connection the objects a camera at position sees within distance.
   void scopeVisibleObjects(const Point3F& position, F32 distance, NetConnection* connection);
   /// The zone traversal: the objects in view queue their images in state.
   void traverseZones(SceneState* state, SceneObject* manager, U32 zone, U32 typeMask);
   /// Prepares the object's zone managers first, then the object.
   void prepareObjectImages(SceneObject* object, SceneState* state, U32 key);
   /// Shadow images for the shadow-casting lights in view.
   void queueShadowImages(SceneState* state);
   /// Every member of "LightSet" in this graph hands its lights to the light
   /// manager, then appends its dynamic lights, which the manager holds for this frame.
   void registerObjectLights();
   /// The frame's dynamic lights as the light manager holds them (tests).
   const LightInfoList& getDynamicLights() const { return mSceneLighting.getGlobalLights(); }
   void drawSceneState(SceneState* state) { state->renderCurrentImages(); }

   // ---- what others read ----
   Sky* getCurrentSky() const { return mCurrentSky; }
   /// Set by a sky entering this graph; null clears it.
   void setCurrentSky(Sky* sky) { mCurrentSky = sky; }
   DecalManager* getCurrentDecalManager() const { return mCurrentDecalManager; }
   /// Set by a decal manager (type bit 512) entering this graph, cleared as it leaves.
   void setCurrentDecalManager(DecalManager* manager) { mCurrentDecalManager = manager; }
   LightManager& getLightManager() { return mLightManager; }
   SceneLighting& getSceneLighting() { return mSceneLighting; }
   const DynamicArray<SceneObject*>& getShadowObjects() const { return mShadowObjects; }
   /// The scene state of the render in progress, or of the last one.
   SceneState& getRenderState() { return mRenderState; }

   /// The function scoping uses to put an object in scope; tests replace it.
   typedef void (*ScopeFunction)(NetConnection* connection, NetObject* object);
   static ScopeFunction scopeFunction;

private:
   Container& getContainer() const;
   void allocateZoneRefBlock();
   SceneZoneRef* takeZoneRef();
   /// Re-zones every registered object of this side meeting the box, except skip.
   void rezoneObjectsIn(const Box3F& box, SceneObject* skip);
   /// Collects the zones of object from the managers, newest first.
   U32 gatherZones(SceneObject* object, U32* zones);
   /// The traversal root's single zone; reports the error when it lies in other than one.
   S32 traversalRootZone(SceneObject* manager);
   void collectVisibleObject(SceneObject* object);
   static void collectCallback(SceneObject* object, void* query);
   static void gatherCallback(SceneObject* object, void* list);

   bool mIsClient;
   U32 mNextZoneNumber = 0;
   U32 mManagedZoneCount = 0;
   U32 mFogVolumeCount = 0;
   FogVolume mFogVolumes[MaxFogVolumes];
   F32 mFogDistance = DefaultFogDistance;
   F32 mVisibleDistance = DefaultVisibleDistance;
   ColorF mFogColor{128, 128, 128, 1};
   SceneLighting mSceneLighting;
   LightManager mLightManager;
   /// The light manager's records of the frame's dynamic lights (kept storage).
   std::vector<ManagedLight> mDynamicManaged;
   U32 mDynamicManagedCount = 0;
   Sky* mCurrentSky = nullptr;
   DecalManager* mCurrentDecalManager = nullptr;
   DynamicArray<SceneObject*> mShadowObjects;
   SceneZoneRef* mFreeZoneRefs = nullptr;
   DynamicArray<SceneZoneRef*> mZoneRefBlocks;
   DynamicArray<ZoneManagerEntry> mZoneManagers;
   DynamicArray<SceneZoneRecord*> mZoneRecords;

   // Scratch kept between frames so rendering and scoping allocate nothing.
   SceneState mRenderState;
   SceneTraversalQuery mQuery;
   DynamicArray<U8> mScopeFlags;
   DynamicArray<SceneObject*> mRezoneList;
};

/// The zone manager of zone 0, the outside: added first to each scene graph.
class SceneRoot : public SceneObject
{
   typedef SceneObject Parent;

public:
   SceneRoot();
   bool getOverlappingZones(SceneObject* object, U32* zones, U32* count) override;
   bool startTraversal(const Point3F& position, F32 distance, U8* zoneFlags) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 startZone, bool modifyBase) override;
   bool onSceneAdd(SceneGraph* graph) override;
   void onSceneRemove() override;
};

/// Both scene graphs, each with its root added first: client side, then server side.
void createSceneGraphs();
/// Removes and deletes the roots, then deletes both scene graphs; the globals become null.
void destroySceneGraphs();

/// Made and destroyed by the game's start-up and shutdown (client first).
extern SceneGraph* gClientSceneGraph;
extern SceneGraph* gServerSceneGraph;
extern SceneRoot* gClientSceneRoot;
extern SceneRoot* gServerSceneRoot;
