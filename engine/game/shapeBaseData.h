// ShapeBaseData: the data block of every ShapeBase. It names the shape file
// and holds the destruction effects, physics constants, combat settings,
// camera limits and a few presentation values; every shaped data-block class
// derives from it, calls its operations first and appends its own.
//
// Concepts:
// - Scripts create data blocks on the server; each is sent to the client
//   once (packData / unpackData) and both sides preload it: the shape is
//   loaded and its nodes, details and sequences are looked up.
// - Floats go on the wire only when they differ from the class's prototype
//   (the constructor's defaults): a flag, then the raw value.
// - A received block holds the ids of the blocks it refers to (explosion,
//   underwater explosion, debris) until the client's preload resolves them.
// - Names received from the server (shape, debris shape, cloak texture) must
//   be plain data paths before anything is loaded.
// - Derived indexes are -1 where the shape lacks the name. Mount point n is
//   the node "mount<n>"; mount point 31 is the node "AIRepairNode".
//
// Rules: main thread only.
#pragma once

#include "collision/hullMesh.h"
#include "core/stringTable.h"
#include "dgl/textureManager.h"
#include "game/gameBase.h"

class BitStream;
class DebrisData;
class ExplosionData;
class TSMesh;
class TSShape;

class ShapeBaseData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   static constexpr U32 MaxMountPoints = 32;
   static constexpr U32 AIRepairMountPoint = 31;
   static constexpr U32 HudImages = 8;
   static constexpr U32 MaxCollisionDetails = 8;
   static constexpr U32 MaxNameLength = 255;

   ShapeBaseData();
   ~ShapeBaseData() override;

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   /// Loads the shapes and looks up the derived indexes; the client also
   /// resolves the referenced blocks and loads the HUD textures. False with
   /// the reason in errorBuffer.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   /// The detail index of a collision detail (0 .. getCollisionDetailCount()-1).
   S32 getCollisionDetail(U32 i) const { return i < mCollisionDetailCount ? mCollisionDetails[i] : -1; }
   U32 getCollisionDetailCount() const { return mCollisionDetailCount; }
   /// The box of collision detail i's first mesh, in its node's space.
   const Box3F& getCollisionDetailBox(U32 i) const { return mCollisionHulls[i < mCollisionDetailCount ? i : 0].box; }
   /// The node carrying collision detail i's first mesh; -1 for none.
   S32 getCollisionDetailNode(U32 i) const { return i < mCollisionDetailCount ? mCollisionHulls[i].node : -1; }
   /// Collision detail i's first mesh as a convex hull in its node's space
   /// (empty when the mesh has no plain triangles or is too large).
   const HullMesh& getCollisionDetailHull(U32 i) const { return mCollisionHulls[i < mCollisionDetailCount ? i : 0].mesh; }
   S32 getLOSDetail(U32 i) const { return i < mLOSDetailCount ? mLOSDetails[i] : -1; }
   U32 getLOSDetailCount() const { return mLOSDetailCount; }
   /// The node of mount point 0..31, -1 for none or a point out of range.
   S32 getMountPointNode(S32 mountPoint) const
   {
      return mountPoint >= 0 && mountPoint < S32(MaxMountPoints) ? mountPointNode[mountPoint] : -1;
   }
   /// The debris block, or a default one made (and owned) on first use.
   DebrisData* getDebrisData();
   /// Whether a received name may go to the resource layer ("" may).
   static bool isLoadableName(const char* name);

   static void initPersistFields();
   DECLARE_CONOBJECT(ShapeBaseData);

   // ---- persistent fields ----
   bool shadowEnable = false;
   bool shadowCanMove = false;
   bool shadowCanAnimate = false;
   StringTableEntry shapeName;
   StringTableEntry cloakTexName;
   bool emap = false;
   ExplosionData* explosion = nullptr;
   ExplosionData* underwaterExplosion = nullptr;
   DebrisData* debris = nullptr;
   bool renderWhenDestroyed = true;
   StringTableEntry debrisShapeName;
   F32 mass = 1.0f;
   F32 drag = 0;
   F32 density = 1.0f;
   F32 maxEnergy = 0;
   S32 startingXP = 0;
   S32 level = 0;
   StringTableEntry characterType;
   F32 disabledLevel = 1.0f;
   F32 destroyedLevel = 1.0f;
   S32 repairRate = 1;
   F32 initiativeRate = 0.5f;
   F32 readyInitiativeLevel = 1.0f;
   bool inheritEnergyFromMount = false;
   bool isInvincible = false;
   F32 cameraMaxDist = 0;
   F32 cameraMinDist = 0.2f;
   F32 cameraDefaultFov = 64.0f;
   F32 cameraMinFov = 5.0f;
   F32 cameraMaxFov = 90.0f;
   bool firstPersonOnly = false;
   bool useEyePoint = false;
   bool observeThroughObject = false;
   /// "hudImageName" and "hudImageNameFriendly" share this storage.
   StringTableEntry hudImageNameFriendly[HudImages];
   StringTableEntry hudImageNameEnemy[HudImages];
   bool hudRenderCenter[HudImages] = {};
   bool hudRenderModulated[HudImages] = {};
   bool hudRenderAlways[HudImages] = {};
   bool hudRenderDistance[HudImages] = {};
   bool hudRenderName[HudImages] = {};
   bool aiAvoidThis = false;
   bool computeCRC = false;
   S32 displayStringID = 0;
   S32 tooltipStringID = 0;
   StringTableEntry iconBitmap;

   // ---- derived by preload ----
   TSShape* shape = nullptr;      ///< one reference held
   TSShape* debrisShape = nullptr; ///< one reference held
   /// The shape file's CRC (the server's, sent when computeCRC is set).
   U32 mCRC = 0;
   S32 debrisDetail = -1;
   S32 eyeNode = -1;
   S32 cameraNode = -1;
   S32 mountPointNode[MaxMountPoints];
   S32 damageSequence = -1;
   S32 hulkSequence = -1;
   /// The shadow settings without script fields (projected shadows).
   F32 genericShadowLevel = 2.0f;
   F32 noShadowLevel = 2.0f;
   S32 shadowNode = -1;
   /// Friendly textures 0..7, enemy textures 8..15 (client).
   TextureRef hudImages[2 * HudImages];

   // Received block ids until the client's preload resolves them (0: none).
   U32 mExplosionId = 0;
   U32 mUnderwaterExplosionId = 0;
   U32 mDebrisId = 0;

private:
   /// The prototype's value of a transmitted float (the constructor's default).
   static const ShapeBaseData& prototype();
   bool loadShapes(bool server, char* errorBuffer, U32 bufferSize);
   void resolveReferences();
   void lookUpShapeIndexes();
   void loadHudTextures();

   /// One collision detail's hull: the mesh box, its node and its corners and faces.
   struct CollisionHull
   {
      Box3F box;
      S32 node = -1;
      HullMesh mesh;
   };
   void findCollisionHulls();
   /// hull from the mesh's first frame (empty for a skinned mesh).
   static void buildHullMesh(const TSMesh& mesh, HullMesh& hull);

   S32 mCollisionDetails[MaxCollisionDetails];
   CollisionHull mCollisionHulls[MaxCollisionDetails];
   U32 mCollisionDetailCount = 0;
   S32 mLOSDetails[MaxCollisionDetails];
   U32 mLOSDetailCount = 0;
   /// The names arrived from the network and are not plain data paths.
   bool mRefusedNames = false;
   /// The default debris block getDebrisData made, deleted with this block.
   DebrisData* mDefaultDebris = nullptr;
};

DefineConsoleType(TypeShapeBaseDataPtr)
