// The decal projector: a placeable object that leaves one decal where its
// local +z axis meets terrain or an interior. The server casts the ray
// (findDropPoint) and sends the point and normal; each client hands the
// decal to theDecalManager as its owner, replacing the one it placed
// before (projectDecal). In the editor it shows its projection axis.
// _sgCreateDecal and _sgDropDecal place free decals on the client.
//
// Rules: main thread only. A received drop point that is not finite is
// dropped (no decal).
#pragma once

#include "game/gameBase.h"

class DecalData;

class sgDecalProjector : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 DropMask = 0x100;
   /// Terrain and interior objects.
   static constexpr U32 DropTypes = 0xC;
   static constexpr F32 DropLength = 100.0f;

   sgDecalProjector();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const Matrix4F& matrix) override;
   bool prepRenderImage(SceneState* state, U32 stateKey, U32 zone, bool flag) override;
   void renderObject(SceneState* state, SceneRenderImage* image) override;
   /// A block of another class is accepted and leaves the projector without a decal.
   bool onNewDataBlock(GameBaseData* dataBlock) override;

   /// Server: casts along the local +z axis for the drop point.
   void findDropPoint();
   /// Client: replaces the projector's decal.
   void projectDecal();

   bool hasDrop() const { return hasDropPoint; }
   const Point3F& getDropPoint() const { return dropPoint; }
   const Point3F& getDropNormal() const { return dropNormal; }

   DECLARE_CONOBJECT(sgDecalProjector);

private:
   DecalData* decalData = nullptr;
   bool needsDrop = true;
   bool hasDropPoint = false;
   Point3F dropPoint;
   Point3F dropNormal;
};
