// SceneObject: the base of every placed world object, and the spatial
// Container that files scene objects for box, radius and segment queries.
//
// Concepts:
// - Placement: the object-to-world transform (and its inverse), a per-axis
//   scale applied to the object box, the world box (the axis-aligned box of
//   the scaled, transformed object box) and its bounding sphere. A separate
//   render transform with its own box and sphere is what drawing uses;
//   setTransform sets both, subclasses may move the render transform alone.
// - The position limit: a translation component outside the open interval
//   (-5000, 5000), or NaN, becomes 0. The render transform is not limited.
// - Sides: a server object or a client ghost (the ghost net flag). An object
//   enters the world in two steps: onAdd computes its boxes; its class then
//   calls addToScene, which files it into its side's container
//   ("serverContainer" or "clientContainer") and scene graph, and on the
//   server side makes its physics geom. removeFromScene undoes it all and
//   must run before the object is deleted.
// - The container folds world x and y modulo 1024 onto 16 x 16 bins of 64
//   units; an object is filed under every bin its world box covers (or the
//   overflow bin when it spans the grid). Every query filters by the real
//   world box. A shared query key reports each object once per query.
// - Collision categories: category and collide bits for the physics bridge;
//   a collision-disable count makes container queries skip the object.
// - Physics: a server object entering the scene gets a box geom sized from
//   its box and scale (collision/odeGeom.h); moves, scale and mask changes
//   follow it while physics is enabled. The object holds the geom through a
//   holder it only declares, so this header and the physics bridge's
//   include nothing of each other. The physics step calls the hooks
//   prePhysicsStep, postPhysicsStep and onPhysicsContact of registered objects.
// - Ray results: SceneRayInfo (object, world point, normal, material, t as
//   the fraction of the segment). An object's castRay works in object space
//   (start and end divided by the scale) and answers its normal in object
//   space; the container turns it into world space.
//
// Shape-based queries (buildPolyList, buildConvex) are answered by the
// classes that own shapes; the base adds nothing.
//
// Rules: main thread only; the containers, their query key and the scratch
// ray record are process-wide and unlocked. Steady-state queries and moves
// allocate nothing: bin references come from chunks of 4096 and are reused.
#pragma once

#include <memory>

#include "core/dynamicArray.h"
#include "math/color.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint.h"
#include "math/mSphere.h"
#include "net/netObject.h"

// The physics library's handles, declared as the library declares them.
struct dxGeom;
typedef struct dxGeom* dGeomID;
struct dContact;

class AbstractPolyList;
class Container;
class Convex;
class LightInfo;
class LightManager;
struct ManagedLight;
class OdeGeomHolder;
class ParticleForce;
class Polyhedron;
class SceneGraph;
class SceneObject;
class SceneRenderImage;
class SceneState;

/// What a segment cast found: the nearest object, the world point, the
/// normal, the material and t, the hit's fraction of the segment.
struct SceneRayInfo
{
   SceneObject* object = nullptr;
   Point3F point;
   Point3F normal;
   U32 material = 0;
   /// Further words an object's ray test may fill; copied unchanged.
   U32 extra[3] = {0, 0, 0};
   F32 t = 0;
};

/// One filing of an object under one bin.
struct SceneObjectRef
{
   SceneObject* object = nullptr;
   SceneObjectRef* nextInBin = nullptr;
   SceneObjectRef* prevInBin = nullptr;
   SceneObjectRef* nextInObj = nullptr;
};

/// The scene graph's zone reference of an object (owned by the scene graph).
struct SceneZoneRef;

class Container
{
public:
   /// A link of the ring of all filed objects; a fresh link is a ring of itself.
   struct Link
   {
      Link* next;
      Link* prev;
      Link() { init(); }
      void init() { next = prev = this; }
      void linkAfter(Link* link);
      void unlink();
   };

   static constexpr U32 BinsPerAxis = 16;
   static constexpr U32 BinCount = BinsPerAxis * BinsPerAxis;
   static constexpr F32 BinSize = 64.0f;
   static constexpr F32 WrapSize = 1024.0f;
   static constexpr U32 RefChunkSize = 4096;
   /// The t of "nothing hit yet" in castRay.
   static constexpr F32 NoHitT = 2.0f;

   typedef void (*FindCallback)(SceneObject* object, void* userData);

   Container();
   ~Container();
   Container(const Container&) = delete;
   Container& operator=(const Container&) = delete;

   /// The bins [first, last] an interval covers on one axis (indices are
   /// used modulo 16; last may exceed 15 when the interval wraps).
   static void getBinRange(F32 min, F32 max, U32& first, U32& last);

   /// Files the object and puts it on the ring.
   void addObject(SceneObject* object);
   /// Unfiles the object and takes it off the ring.
   void removeFromBins(SceneObject* object);
   /// Files the object under the bins of its world box.
   void addToBins(SceneObject* object);
   void insertIntoBins(SceneObject* object, U32 minX, U32 maxX, U32 minY, U32 maxY);
   /// Re-files the object when its bin range changed (or it has no filing).
   void checkBins(SceneObject* object);

   /// callback(object, userData) for every object of the mask, not disabled,
   /// whose world box meets box (closed); each once, overflow objects last.
   void findObjects(const Box3F& box, U32 mask, FindCallback callback, void* userData);
   /// The nearest hit of the segment among objects of the mask; false (out
   /// untouched) when there is none.
   bool castRay(const Point3F& start, const Point3F& end, U32 mask, SceneRayInfo* out);
   /// Every object's box test (no bins); the smallest t.
   bool castRayBoxes(const Point3F& start, const Point3F& end, U32 mask, SceneRayInfo* out);
   /// Gathers polygons of the objects meeting box (each object's
   /// buildPolyList, or callback); true when the list is not empty.
   bool buildPolyList(const Box3F& box, U32 mask, AbstractPolyList* polyList, FindCallback callback = nullptr,
                      void* key = nullptr);
   /// A findObjects callback appending to a DynamicArray<SceneObject*>.
   static void findObjectsCollector(SceneObject* object, void* userData);

   // ---- radius searches ----
   /// Collects the objects of the mask whose world boxes come within radius
   /// of centre, nearest box centre first.
   void initRadiusSearch(const Point3F& centre, F32 radius, U32 mask);
   /// The id of the next result still alive; 0 at the end.
   U32 searchNext();
   /// Distance from the centre to the current result's box centre (0 for none).
   F32 getCurrSearchDistance();
   /// That distance less the smallest extent of the box, not below 0.
   F32 getCurrSearchRadiusDistance();
   U32 getSearchResultCount() const { return mSearchList.size(); }

   /// The ring of filed objects: first, and next until none.
   SceneObject* getFirstObject() const;
   SceneObject* getNextObject(const SceneObject* object) const;
   /// How many references the object has in bin (x, y), for tests; the
   /// overflow bin is (BinsPerAxis, 0).
   U32 countRefsInBin(const SceneObject* object, U32 x, U32 y) const;

private:
   void allocateRefChunk();
   /// The bins of a world box as four bounds.
   static void getBinRanges(const Box3F& box, U32& minX, U32& maxX, U32& minY, U32& maxY);
   /// Tests one object against the segment and keeps the hit when it is nearer.
   void castRayObject(SceneObject* object, const Point3F& start, const Point3F& end, F32& bestT, SceneRayInfo* out);
   /// Marks the object visited by the current query; whether it takes part.
   static bool takeForQuery(SceneObject* object, U32 mask);
   void releaseRefs(SceneObject* object);
   void clearSearchResults();
   void addSearchResult(SceneObject* object);
   SceneObject* currentSearchObject();
   void castRayBin(SceneObjectRef& bin, const Point3F& start, const Point3F& end, U32 mask, bool takeGlobalBounds,
                   F32& bestT, SceneRayInfo* out);

   Link mStart;
   Link mEnd;
   SceneObjectRef* mFreeRefs = nullptr;
   DynamicArray<SceneObjectRef*> mRefChunks;
   SceneObjectRef* mBins = nullptr;
   SceneObjectRef mOverflowBin;
   DynamicArray<SimObjectPtr<SceneObject>*> mSearchList;
   /// Result references kept for the next search.
   DynamicArray<SimObjectPtr<SceneObject>*> mSpareSearchRefs;
   S32 mCurrSearchPos = -1;
   Point3F mSearchReferencePoint;

   static U32 smCurrSeqKey;
};

/// The two containers: server objects and client ghosts.
extern Container gServerContainer;
extern Container gClientContainer;

class SceneObject : public NetObject, public Container::Link
{
   typedef NetObject Parent;

public:
   /// Ghost mask bits this class sets (the subclasses pack them).
   enum SceneObjectMasks : U32
   {
      ScaleMask = 0x2,
      HiddenMask = 0x4,
      NextFreeMask = 0x8,
   };

   /// The state of getFadedAmbientColor.
   struct AmbientFade
   {
      bool valid = false;
      bool reset = false;
      ColorF ambientColor{0.5f, 0.5f, 0.5f, 1};
      bool faded = false;
      ColorF lastColor{0.5f, 0.5f, 0.5f, 1};
      U32 lastTime = 0;
   };

   static constexpr F32 PositionLimit = 5000.0f;

   SceneObject();
   ~SceneObject() override;

   // ---- SimObject and NetObject ----
   bool onAdd() override;
   void onRemove() override;
   /// "position" edits get the position limit.
   void onStaticModified(const char* slotName) override;
   /// Server objects: setTransform and setScale with the current values.
   void inspectPostApply() override;
   bool isObjectHidden() override { return mHidden; }
   /// On a server object also mask bit 0x4.
   void setObjectHidden(bool hidden) override;

   // ---- collision and contacts ----
   virtual void disableCollision() { mCollisionCount++; }
   virtual void enableCollision()
   {
      if (mCollisionCount)
         mCollisionCount--;
   }
   U32 getCollisionCount() const { return mCollisionCount; }
   virtual bool isRigidContact() { return false; }
   virtual Point3F getContactVelocity() { return Point3F(); }
   virtual void applyContactImpulse(const Point3F& position, const Point3F& impulse) {}
   virtual F32 getContactMass() { return 1.0f; }
   virtual bool getContactState(void* state) { return false; }

   // ---- placement ----
   /// Sets the transform (position limited), boxes, render transform; re-files.
   virtual void setTransform(const Matrix4F& matrix);
   /// Sets the scale and re-applies the transform; mask bit 0x2.
   virtual void setScale(const Point3F& scale);
   /// The drawing transform and its box and sphere.
   virtual void setRenderTransform(const Matrix4F& matrix);

   // ---- geometry queries (shape-based ones answered by subclasses) ----
   virtual void buildConvex(const Box3F& box, Convex* convex) {}
   virtual bool buildPolyList(AbstractPolyList* polyList, const Box3F& box, const SphereF& sphere) { return false; }
   virtual Convex* buildCollisionConvex(void* record, const Box3F& box, const SphereF& sphere) { return nullptr; }
   /// Segment in object space (scale divided out); normal answered in object space.
   virtual bool castRay(const Point3F& start, const Point3F& end, SceneRayInfo* info) { return false; }
   /// The segment against the object box (slab test); a start inside misses.
   virtual bool castRayBox(const Point3F& start, const Point3F& end, SceneRayInfo* info);
   virtual Point3F getVelocity() const { return Point3F(); }
   virtual void setVelocity(const Point3F& velocity) {}

   // ---- zones and rendering (the scene graph's calls) ----
   virtual bool getOverlappingZones(SceneObject* object, U32* zones, U32* count);
   virtual U32 getPointZone(const Point3F& point);
   /// Scoping from a position: flags the zones seen; true to go on outward.
   virtual bool startTraversal(const Point3F& position, F32 distance, U8* zoneFlags) { return false; }
   virtual void renderObject(SceneState* state, SceneRenderImage* image) {}
   virtual void renderHook() {}
   virtual bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) { return false; }
   virtual void addShadowRenderImage(SceneState* state, ManagedLight* light) {}
   /// Members of "LightSet" hand their lights to the manager every frame
   /// (lightingScene: the lighting add-on is lighting the scene).
   virtual void registerLights(LightManager* manager, bool lightingScene) {}
   /// Stores the scene graph and enters its zones; true.
   virtual bool onSceneAdd(SceneGraph* graph);
   /// Leaves the zones; clears the scene graph.
   virtual void onSceneRemove();
   virtual void onScaleChanged() {}
   virtual void portalModelview();
   virtual void portalPosition();
   virtual bool portalFrustum();
   virtual void beginPortal();
   virtual void endPortal();
   virtual void portalPlane();
   /// The faded ambient colour (see the lighting fields); true.
   virtual bool getFadedAmbientColor(ColorF& out);

   // ---- physics categories and the physics geom ----
   virtual void setCategoryBits(U32 bits);
   virtual void addCategoryBits(U32 bits);
   virtual void clearCategoryBits(U32 bits);
   virtual U32 getCategoryBits() const { return mCategoryBits; }
   virtual void setCollideBits(U32 bits);
   virtual void addCollideBits(U32 bits);
   virtual void clearCollideBits(U32 bits);
   virtual U32 getCollideBits() const { return mCollideBits; }
   /// Server objects only: a box geom from the object box.
   virtual void createPhysicsGeom();
   virtual void destroyPhysicsGeom();
   virtual void updatePhysicsGeomTransform();
   virtual void updatePhysicsGeomSize();
   virtual void applyCategoryBits();
   /// Also re-files the geom in its collision space.
   virtual void applyCollideBits();
   /// After each fixed step of an update.
   virtual void prePhysicsStep(F32 step) {}
   /// Once after the last step of an update, with the time stepped.
   virtual void postPhysicsStep(F32 step) {}
   /// Before a contact with other becomes a joint; false drops it.
   virtual bool onPhysicsContact(dContact* contact, dGeomID other, bool objectIsFirst) { return true; }
   /// The physics geom, or none.
   virtual dGeomID getPhysicsGeom();
   virtual void renderPhysicsGeom(const ColorF& lineColor, bool fill, const ColorF& fillColor);
   bool hasPhysicsGeom() const { return mPhysicsGeomCreated; }
   bool isPhysicsEnabled() const { return mPhysicsEnabled; }
   void setPhysicsEnabled(bool on) { mPhysicsEnabled = on; }
   bool isPhysicsStepRegistered() const { return mPhysicsStepRegistered; }
   void setPhysicsStepRegistered(bool on) { mPhysicsStepRegistered = on; }

   // ---- game hooks ----
   virtual bool hasContextName() { return false; }
   virtual const char* getContextName() { return nullptr; }
   /// The force with which the object pushes particles aside (game/particleForce.h); none here.
   virtual ParticleForce* getParticleForce() const { return nullptr; }
   virtual Point3F getAttackPosition() { return getPosition(); }

   // ---- non-virtual placement ----
   const Matrix4F& getTransform() const { return mObjToWorld; }
   const Matrix4F& getWorldTransform() const { return mWorldToObj; }
   const Matrix4F& getRenderTransform() const { return mRenderObjToWorld; }
   const Matrix4F& getRenderWorldTransform() const { return mRenderWorldToObj; }
   const Point3F& getScale() const { return mObjScale; }
   const Box3F& getObjBox() const { return mObjBox; }
   void setObjBox(const Box3F& box) { mObjBox = box; }
   const Box3F& getWorldBox() const { return mWorldBox; }
   const SphereF& getWorldSphere() const { return mWorldSphere; }
   const Box3F& getRenderWorldBox() const { return mRenderWorldBox; }
   const SphereF& getRenderWorldSphere() const { return mRenderWorldSphere; }
   Point3F getPosition() const { return mObjToWorld.getPosition(); }
   Point3F getRenderPosition() const { return mRenderObjToWorld.getPosition(); }
   /// Keeps the rotation.
   void setPosition(const Point3F& position);
   /// The heading (radians) of the transform.
   F32 getZRotation() const;
   /// The transform of script text "x y z ax ay az angle" (position, rotation
   /// axis and angle in radians); missing numbers are kept from current.
   static Matrix4F parseTransform(const char* text, const Matrix4F& current);
   void resetWorldBox();
   void resetRenderWorldBox();
   /// The position limit applied to the transform in place.
   void limitPosition();
   /// The position limit applied to one point.
   static void limitPoint(Point3F& point);

   /// Does nothing for an object already in the scene.
   void addToScene();
   void removeFromScene();
   Container* getContainer() const { return mContainer; }
   SceneGraph* getSceneGraph() const { return mSceneGraph; }
   bool isGlobalBounds() const { return mGlobalBounds; }
   void setGlobalBounds(bool on) { mGlobalBounds = on; }
   /// Bin bounds filed under: min x, max x, min y, max y.
   const U32* getBinRange() const { return mBinRange; }
   U32 getZoneRefCount() const { return mZoneRefCount; }

   // ---- lighting fields ----
   /// The most lights a ghost update names (a 3-bit count).
   static constexpr U32 MaxSentLights = 7;
   static constexpr U32 LightGhostBits = 12;
   /// The shape classes' field group "Lighting", receiveSunLight to lightGroupName.
   static void addLightingFields();
   /// Resolves the light names into ghost indices on connection.
   void parseNameList(NetConnection* connection);
   /// The lighting part of a shape's ghost update: four flags, the ambient
   /// colour as bytes, receiveLMLighting, then the first MaxSentLights of the
   /// light list rebuilt for connection.
   void writeLightingBlock(NetConnection* connection, BitStream* stream);
   void readLightingBlock(BitStream* stream);
   const DynamicArray<S32>& getLightGroupGhosts() const { return mLightGroupGhosts; }
   AmbientFade& getAmbientFade() { return mAmbientFade; }

   static void initPersistFields();
   DECLARE_CONOBJECT(SceneObject);

   // Lighting settings, read by scene lighting; fields of the shape classes.
   bool mUseDefaultLighting = true;
   bool mReceiveLMLighting = true;
   bool mReceiveSunLight = true;
   bool mUseAdaptiveSelfIllumination = false;
   bool mUseCustomAmbientLighting = false;
   bool mCustomAmbientSelfIllumination = false;
   ColorF mCustomAmbientLighting{0, 0, 0, 1};
   StringTableEntry mLightGroupName = nullptr;

   // Scene traversal bookkeeping (the scene graph's).
   SceneZoneRef* mZoneRefHead = nullptr;
   S32 mManagingZoneFirst = -1;
   U32 mZoneRefCount = 0;
   U32 mTraversalState = 0;
   SceneState* mLastState = nullptr;
   U32 mLastStateKey = 0;
   /// Records a prepRenderImage call's state and key; false when they are
   /// the last call's (an object queues nothing twice for one state).
   bool takeRenderState(SceneState* state, U32 stateKey)
   {
      if (mLastState == state && mLastStateKey == stateKey)
         return false;
      mLastState = state;
      mLastStateKey = stateKey;
      return true;
   }

protected:
   friend class Container;

   Container* mContainer = nullptr;
   Matrix4F mObjToWorld;
   Matrix4F mWorldToObj;
   Point3F mObjScale{1, 1, 1};
   Box3F mObjBox;
   Box3F mWorldBox;
   SphereF mWorldSphere;
   Matrix4F mRenderObjToWorld;
   Matrix4F mRenderWorldToObj;
   Box3F mRenderWorldBox;
   SphereF mRenderWorldSphere;
   SceneObjectRef* mBinRefHead = nullptr;
   U32 mBinRange[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
   U32 mContainerSeqKey = 0;
   U32 mCollisionCount = 0;
   bool mGlobalBounds = false;
   SceneGraph* mSceneGraph = nullptr;
   U32 mCategoryBits = 0;
   U32 mCollideBits = 0;
   /// Made by the first createPhysicsGeom, kept (empty or not) until the object goes.
   std::unique_ptr<OdeGeomHolder> mPhysicsGeom;
   bool mPhysicsGeomCreated = false;
   bool mPhysicsEnabled = true;
   bool mPhysicsStepRegistered = false;
   bool mHidden = false;

private:
   DynamicArray<S32> mLightGroupGhosts;
   AmbientFade mAmbientFade;
};

/// The light record scene lighting fills for the object it lights.
extern LightInfo* gSceneObjectEnvironmentLight;

/// What scene objects ask of subsystems built above them; each entry may be
/// unset, and the operation that needs it then does nothing.
struct SceneObjectServices
{
   /// Whether an object is a light object (light group names name them).
   bool (*isLightObject)(SimObject* object) = nullptr;
   /// The control camera transform of the connection "LocalClientConnection".
   bool (*localControlCamera)(Matrix4F* transform) = nullptr;
};
SceneObjectServices& sceneObjectServices();
