// The mission lighting filter: a placeable object that tints and scales the
// add-on's light objects (game/sgLightObject.h) in its zone, with an
// optional cinematic shift that cools bright lights and warms dim ones
// against a reference colour. Its settings are an
// sgMissionLightingFilterData.
//
// Concepts:
// - Client copies join "sgMissionLightingFilterSet"; a light takes the
//   first filter of its own zone, else the last of zone 0 (outdoors), else
//   none (applyMissionLightingFilter).
//
// Rules: main thread only.
#pragma once

#include "game/gameBase.h"
#include "math/color.h"

class sgMissionLightingFilterData : public GameBaseData
{
   typedef GameBaseData Parent;

public:
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;

   static void initPersistFields();
   DECLARE_CONOBJECT(sgMissionLightingFilterData);

   bool cinematicFilter = false;
   F32 lightingIntensity = 1;
   ColorF lightingFilter{1, 1, 1, 1};
   F32 cinematicFilterAmount = 1;
   F32 cinematicFilterReferenceIntensity = 1;
   ColorF cinematicFilterReferenceColor{1, 1, 1, 1};
};

class sgMissionLightingFilter : public GameBase
{
   typedef GameBase Parent;

public:
   static constexpr U32 TransformMask = 0x100;
   static constexpr const char* SetName = "sgMissionLightingFilterSet";

   sgMissionLightingFilter();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection* connection, U32 mask, BitStream* stream) override;
   void unpackUpdate(NetConnection* connection, BitStream* stream) override;
   /// A block of another class is accepted and leaves the filter without data.
   bool onNewDataBlock(GameBaseData* dataBlock) override;

   sgMissionLightingFilterData* getFilterData() const { return filterData; }
   /// The zone of the first zone reference, -1 in none.
   S32 getZone() const;

   DECLARE_CONOBJECT(sgMissionLightingFilter);

private:
   sgMissionLightingFilterData* filterData = nullptr;
   bool mInSet = false;
};

/// color and ambient through the filter data (both changed in place).
void applyLightingFilterData(const sgMissionLightingFilterData& data, ColorF& color, ColorF& ambient);
/// color and ambient through the filter of zone (both changed in place; unchanged without one).
void applyMissionLightingFilter(ColorF& color, ColorF& ambient, S32 zone);
