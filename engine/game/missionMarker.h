// The mission's markers.
//
// - BaseMarker: an invisible-in-play scene object that marks a place and a
//   facing (paths' waypoints derive from it). It is in the scene and
//   ghosted only while the mission editor is active ("editingMission"):
//   enterEditMode makes it ghostable, scope-always and adds it to the
//   scene; leaveEditMode undoes that. Its update carries the transform and
//   the colour, whatever the mask. It draws a small wire shape in its
//   colour (renderMarker).
// - NPCSpawnMarker: a BaseMarker describing a non-player character to spawn
//   there (its data block, combat settings, contexts, spawn switches).
//   spawnNPC asks the script ("onSpawnNPC") to make the character, which
//   hands it back with setSpawnedNPC; the marker holds it by a reference
//   cleared on its deletion until despawnNPC ("onDespawnNPC").
// - MissionMarker (on a MissionMarkerData): a shape-based marker, ghosted
//   always but in the scene (so drawn) only while editing. WayPoint: a
//   named, team-tagged one whose ghosts gather in "WayPointSet" (the team is
//   the console type TypeWayPointTeam); SpawnSphere: one with a radius and
//   three weights scripts choose spawn places by.
// - MarkerSphere (missionMarkerSphere.cpp): a unit sphere tessellated from a
//   tetrahedron, octahedron or icosahedron, up to level 5; the module makes
//   one from the octahedron at start-up (nothing draws it).
//
// Rules: main thread only.
#pragma once

#include <vector>

#include "game/shapeBase.h"
#include "math/color.h"
#include "sim/sceneObject.h"

class GameBaseData;
class Player;

class BaseMarker : public SceneObject
{
   typedef SceneObject Parent;

public:
   static constexpr U32 MarkerObjectType = 0x40;
   static constexpr U32 MarkerCategoryBit = 0x40000;
   static constexpr U32 UpdateMask = 0x8;
   /// Half the size of the object box on every axis.
   static constexpr F32 HalfSize = 0.25f;

   BaseMarker();

   bool onAdd() override;
   void onRemove() override;
   void onStaticModified(const char* slotName) override;
   void inspectPostApply() override;
   /// Ghostable, scope-always and in the scene (the mission editor's call).
   void enterEditMode() override;
   void leaveEditMode() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   /// The marker's wire shape at its transform and scale (matrices and viewport kept).
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// Each triangle of the class's wire shape as a line loop in the colour, at point + 0.25 x vertex.
   virtual void renderMarker(const Point3F& point);

   static void initPersistFields();
   DECLARE_CONOBJECT(BaseMarker);

   ColorF mColour{1, 0, 0, 1};

protected:
   /// A wire shape: its vertices and triangles.
   struct WireShape
   {
      const Point3F* vertices;
      const U8 (*triangles)[3];
      U32 triangleCount;
   };
   void drawWireShape(const WireShape& shape, const Point3F& point) const;
};

class NPCSpawnMarker : public BaseMarker
{
   typedef BaseMarker Parent;

public:
   static constexpr U32 ContextCount = 8;

   NPCSpawnMarker();
   ~NPCSpawnMarker() override;

   /// "onGroupPlacement"; dynamic fields stay unsaved.
   void onGroupAdd() override;
   void renderMarker(const Point3F& point) override;

   /// The held character, else the one "onSpawnNPC" hands back; none (with a
   /// warning) without a character data block.
   Player* spawnNPC();
   /// "onDespawnNPC" for a held character, then the reference goes.
   void despawnNPC();
   /// Holds object when it is a character (anything else: none).
   void setSpawnedNPC(SimObject* object);
   Player* getSpawnedNPC() const;

   static void initPersistFields();
   DECLARE_CONOBJECT(NPCSpawnMarker);

   bool mSpawnImmediately = true;
   bool mSpawnTiny = false;
   bool mSpawnAsleep = false;
   bool mManualSpawn = false;
   bool mManualDeathAnimation = false;
   bool mTestAgainstThisGuyForCombat = false;
   F32 mCombatProximityRadius = 4.0f;
   StringTableEntry mCombatItemDistributor = nullptr;
   StringTableEntry mAdventureItemDistributor = nullptr;
   StringTableEntry mCombatProxyPositionMarker = nullptr;
   StringTableEntry mWanderingPathName = nullptr;
   GameBaseData* mPlayerDatablock = nullptr;
   SimObject* mContexts[ContextCount] = {};

private:
   SimObjectPtr<SimObject> mSpawnedNPC;
};

class MissionMarkerData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   DECLARE_CONOBJECT(MissionMarkerData);
};

class MissionMarker : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   static constexpr U32 StaticObjectType = 0x1;
   static constexpr U32 StaticShapeObjectType = 0x2000;
   static constexpr U32 PositionMask = ShapeBase::NextFreeMask;
   static constexpr U32 NextFreeMask = PositionMask << 1;

   MissionMarker();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   void enterEditMode() override;
   void leaveEditMode() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const Matrix4F& matrix) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;

   bool isAddedToScene() const { return mAddedToScene; }
   DECLARE_CONOBJECT(MissionMarker);

protected:
   MissionMarkerData* mMarkerData = nullptr;
   bool mAddedToScene = false;
};

class WayPoint;

/// A way point's team: the number and its way point (set when the server object is added).
struct WayPointTeam
{
   S32 team = 0;
   WayPoint* owner = nullptr;
};
DefineConsoleType(TypeWayPointTeam)

class WayPoint : public MissionMarker
{
   typedef MissionMarker Parent;

public:
   static constexpr U32 NameMask = MissionMarker::NextFreeMask;
   static constexpr U32 TeamMask = NameMask << 1;
   static constexpr U32 HiddenMask = TeamMask << 1;

   bool onAdd() override;
   void inspectPostApply() override;
   /// On the server object the hidden state travels under its own bit.
   void setObjectHidden(bool hidden) override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(WayPoint);

   StringTableEntry mName = nullptr;
   WayPointTeam mTeam;
};

class SpawnSphere : public MissionMarker
{
   typedef MissionMarker Parent;

public:
   static constexpr U32 SphereMask = MissionMarker::NextFreeMask;

   bool onAdd() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(SpawnSphere);

   F32 mRadius = 100.0f;
   F32 mSphereWeight = 100.0f;
   F32 mIndoorWeight = 100.0f;
   F32 mOutdoorWeight = 100.0f;
};

class MarkerSphere
{
public:
   struct Triangle
   {
      Point3F p[3];
      /// (p1 - p0) x (p2 - p0), not normalised.
      Point3F normal;
   };
   typedef std::vector<Triangle> Mesh;
   static constexpr U32 MaxLevel = 5;

   /// baseFaces: 4, 8 or 20 (anything else is taken as 8).
   explicit MarkerSphere(U32 baseFaces);
   /// Level min(level, 5), built from the levels before when missing.
   const Mesh& getMesh(U32 level);

private:
   std::vector<Mesh> mLevels;
};
