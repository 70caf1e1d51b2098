// StaticShape: a placed shape of the shape base that does not move by
// itself (statistics, damage, images and mounts as any ShapeBase), powered
// on and off by scripts; StaticShapeData: its data block. ScopeAlwaysShape
// (and ScopeAlwaysShapeData): the same, ghosted to every client wherever
// its camera is.
//
// Concepts:
// - The data block's dynamicType (low 24 bits) joins the type mask of every
//   shape on it; shadows are on by default for these blocks.
// - The controlling move's first two triggers press image slots 0 and 1
//   while the shape is undamaged.
// - A mounted static shape follows its mount each tick and frame without
//   marking its position.
// - The ghost update adds, after the shape base's: the placement (0x100000),
//   the powered flag (always; false until setPoweredState, and a change is
//   sent at once under the placement bit), the lighting block (0x200000).
//
// Rules: main thread only.
#pragma once

#include "game/shapeBase.h"

class StaticShapeData : public ShapeBaseData
{
   typedef ShapeBaseData Parent;

public:
   static constexpr U32 DynamicTypeBits = 0xFFFFFF;

   StaticShapeData();

   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(StaticShapeData);

   bool noIndividualDamage = false;
   S32 dynamicType = 0;
};

class StaticShape : public ShapeBase
{
   typedef ShapeBase Parent;

public:
   static constexpr U32 StaticObjectType = 0x1;
   static constexpr U32 StaticShapeObjectType = 0x2000;
   static constexpr U32 PositionMask = ShapeBase::NextFreeMask;
   static constexpr U32 LightingMask = ShapeBase::NextFreeMask << 1;

   StaticShape();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   void setTransform(const Matrix4F& matrix) override;
   bool onNewDataBlock(GameBaseData* dataBlock) override;
   void processTick(const Move* move) override;
   void interpolateTick(F32 delta) override;
   /// Marks the position only; no script callback.
   void onUnmount(ShapeBase* mount, S32 node) override;
   void renderShadow(F32 distance, F32 fogAmount) override;

   /// Server objects only (a ghost keeps what its updates say).
   void setPoweredState(bool powered);
   bool isPowered() const { return mPowered; }
   StaticShapeData* getStaticShapeData() const { return mStaticData; }

   static void initPersistFields();
   DECLARE_CONOBJECT(StaticShape);

private:
   StaticShapeData* mStaticData = nullptr;
   bool mPowered = false;
};

class ScopeAlwaysShapeData : public StaticShapeData
{
   typedef StaticShapeData Parent;

public:
   DECLARE_CONOBJECT(ScopeAlwaysShapeData);
};

class ScopeAlwaysShape : public StaticShape
{
   typedef StaticShape Parent;

public:
   /// Type bit 28, which no script constant names (TSStatic sets it too).
   static constexpr U32 UnnamedStaticTypeBit = 0x10000000;

   ScopeAlwaysShape();
   DECLARE_CONOBJECT(ScopeAlwaysShape);
};
