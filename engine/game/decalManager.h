// Decals: flat textured quads laid just above a surface (footprints, hit
// marks, splats). DecalData is their data block; DecalManager, a scene
// object of the client side, owns every placed decal, ages and draws them.
//
// Concepts:
// - theDecalManager: the one manager the game and the script functions
//   place decals in, made by the scene start-up (game/startupServices.cpp),
//   filed in the client container and the client scene graph (type bit
//   512, which the scene graph knows it by), deleted at shutdown. Scripts
//   may make further managers; nothing places decals in them.
// - A decal lives for its data block's LifeSpan (virtual milliseconds),
//   fades out over the last quarter of it, may grow over the first part
//   (scaleOverTime, scaleOverTimeLifePCT), and is drawn after the opaque
//   scene, modulated by its colour (alpha blended, or added when
//   SelfIlluminated). Aging happens only while decals are on and drawn.
// - "$pref::Decal::maxNumDecals" bounds the decals; at the bound the least
//   important decal makes room (lowest priority, then least life left; the
//   oldest when none qualifies). A bound of 0 or less disables adding.
// - Records come from blocks of 256 through a free list and are only freed
//   with the manager; decals are sorted by data block after additions so a
//   frame binds each texture once.
// - The add operations: oriented by a direction across the normal
//   (addDecal, addDecalOriented, addOwnedDecal), or by the normal alone with
//   a random size spread (addDecalOnNormal, and addDecalProjected, which the
//   game's effects call). Every add refuses a null data block.
//
// Rules: main thread only. A steady frame allocates nothing, adds at the
// bound included.
#pragma once

#include "dgl/textureManager.h"
#include "game/gameBase.h"
#include "math/color.h"
#include "math/mPoint.h"
#include "sim/sceneObject.h"

class DecalData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   enum Priority : S32
   {
      Low = 0,
      Medium = 1,
      High = 2,
   };

   DecalData();
   ~DecalData() override;

   void packData(BitStream* stream) override;
   /// A texture name that is not a plain data path, or a priority outside
   /// Low..High, is remembered and refused by preload.
   void unpackData(BitStream* stream) override;
   /// Clamps negative sizes to 0 and, on the client, loads the texture.
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(DecalData);

   F32 sizeX = 1.0f;
   F32 sizeY = 1.0f;
   F32 sizeVariance = 0;
   F32 scaleOverTime = 1.0f;
   F32 scaleOverTimeLifePCT = 1.0f;
   StringTableEntry textureName;
   bool selfIlluminated = false;
   /// Milliseconds ("$pref::Decal::decalTimeout" at construction).
   S32 lifeSpan;
   S32 priority = Medium;
   TextureRef texture;

private:
   bool mRefusedInput = false;
};

DefineConsoleType(TypeDecalDataPtr)

/// One placed decal.
struct DecalInstance
{
   DecalData* data = nullptr;
   Point3F corners[4];
   /// The object that placed it (a decal projector), or none.
   const SimObject* owner = nullptr;
   /// Virtual milliseconds when it was placed.
   U32 birth = 0;
   F32 fade = 1;
   F32 scale = 1;
   ColorF color;
   DecalInstance* next = nullptr;
};

class DecalManager : public SceneObject
{
   typedef SceneObject Parent;

public:
   /// The type-mask bit by which the scene graph knows a decal manager.
   static constexpr U32 DecalManagerObjectType = 512;
   static constexpr U32 BlockSize = 256;
   /// How far above its surface a decal lies.
   static constexpr F32 SurfaceLift = 0.008f;
   /// An oriented add whose direction has at least this dot with the normal is refused.
   static constexpr F32 MaxDirectionDot = 0.98f;

   /// "$pref::decalsOn", "$pref::Decal::maxNumDecals", "$pref::Decal::decalTimeout".
   static bool smDecalsOn;
   static S32 smMaxNumDecals;
   static S32 smDecalTimeout;

   DecalManager();
   ~DecalManager() override;

   // ---- adding ----
   /// addDecalOriented with scale (1, 1, 1).
   void addDecal(const Point3F& position, const Point3F& direction, const Point3F& normal, DecalData* data,
                 const ColorF& color);
   /// A quad across the direction on the surface of the normal, scaled per
   /// axis; refused when the direction lies along the normal.
   void addDecalOriented(const Point3F& position, const Point3F& direction, const Point3F& normal,
                         const Point3F& scale, DecalData* data, const ColorF& color);
   /// addDecalOriented with the owner recorded (removeOwnedDecals).
   void addOwnedDecal(const Point3F& position, const Point3F& direction, const Point3F& normal, const Point3F& scale,
                      DecalData* data, const SimObject* owner, const ColorF& color);
   /// Oriented by the normal alone (normalised in place), with the data's random size spread.
   void addDecalOnNormal(const Point3F& position, Point3F& normal, DecalData* data, const ColorF& color);
   /// The game's effects' add: addDecalOnNormal in opaque white.
   void addDecalProjected(DecalData* data, const Point3F& point, const Point3F& normal = {0, 0, 1});

   // ---- removing ----
   void removeOwnedDecals(const SimObject* owner);
   void removeDataDecals(const DecalData* data);
   void removeAllDecals();

   // ---- the frame ----
   /// Ages the decals to now: fade, growth, removal past their life; sorts after additions.
   void updateDecals(U32 now);
   /// The GL work of a frame: the decals with alpha above 0, in list order.
   void renderDecals();
   /// Queues the after-opaque image and ages the decals (nothing while decals are off).
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool modifyBase) override;
   /// The base projection and renderDecals.
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// Becomes the graph's current decal manager.
   bool onSceneAdd(SceneGraph* graph) override;
   void onSceneRemove() override;

   U32 getDecalCount() const { return mDecals.size(); }
   const DecalInstance& getDecal(U32 index) const { return *mDecals[index]; }
   U32 getBlockCount() const { return mBlocks.size(); }

   static void initPersistFields();
   DECLARE_CONOBJECT(DecalManager);

private:
   /// A record for a new decal with its data, owner, birth and colour, room
   /// made first; null when adding is off or there is no data.
   DecalInstance* takeDecal(DecalData* data, const SimObject* owner, const ColorF& color);
   /// Files a filled record.
   void appendDecal(DecalInstance* decal);
   DecalInstance* allocDecal();
   void freeDecal(DecalInstance* decal);
   /// Frees the least important decal to make room.
   void evictOne();
   /// Frees every decal that matches, keeping the others' order.
   template <class Match> void removeWhere(Match match);

   DynamicArray<DecalInstance*> mDecals;
   bool mNeedsSort = false;
   DynamicArray<DecalInstance*> mBlocks;
   DecalInstance* mFreeList = nullptr;
};

/// The client side's manager (null before start-up and after shutdown).
extern DecalManager* theDecalManager;

/// Makes theDecalManager and files it in the client container and scene
/// graph; removes and deletes it.
void createDecalManager();
void destroyDecalManager();

/// What a walking character calls at each footstep: its footprint decal at
/// the foot's point on the ground's normal, projected into theDecalManager
/// (nothing without a manager or a decal).
void placeFootprint(DecalData* data, const Point3F& footPoint, const Point3F& groundNormal);
