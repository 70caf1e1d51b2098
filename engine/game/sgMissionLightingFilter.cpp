/*
 * Tints the colours of lights by the filter object that covers their zone. Ghosts enter a shared
 * named set in onAdd and leave it in onRemove; applyMissionLightingFilter walks that set, picks
 * one filter by zone and hands its datablock to applyLightingFilterData, which changes the colour
 * and ambient in place. The settings travel from server to client in the datablock, while the
 * object itself sends just its transform, which decides the zone it stands in.
 */
#include "game/sgMissionLightingFilter.h"
#include <algorithm>
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/effectSupport.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/simBase.h"

IMPLEMENT_CO_DATABLOCK_V1(sgMissionLightingFilterData);
IMPLEMENT_CO_NETOBJECT_V1(sgMissionLightingFilter);

namespace
{
const Box3F UnitCube{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};

/// Each channel x factor's, clamped to [0, 1].
void filterChannels(ColorF& c, const F32 factors[4])
{
   F32* channels[4] = {&c.red, &c.green, &c.blue, &c.alpha};
   for (U32 i = 0; i < 4; i++)
      *channels[i] = std::clamp(*channels[i] * factors[i], 0.0f, 1.0f);
}

// Looked up by name on each call rather than cached, so a set that was deleted or not yet created
// gives null, which the callers test for.
SimSet* filterSet() { return dynamic_cast<SimSet*>(Sim::findObject(sgMissionLightingFilter::SetName)); }
} // namespace

// ---- the data ----------------------------------------------------------------------------------------------

void sgMissionLightingFilterData::initPersistFields()
{
   Parent::initPersistFields();
   addField("CinematicFilter", TypeBool, Offset(cinematicFilter, sgMissionLightingFilterData));
   addField("LightingIntensity", TypeF32, Offset(lightingIntensity, sgMissionLightingFilterData));
   addField("LightingFilter", TypeColorF, Offset(lightingFilter, sgMissionLightingFilterData));
   addField("CinematicFilterAmount", TypeF32, Offset(cinematicFilterAmount, sgMissionLightingFilterData));
   addField("CinematicFilterReferenceIntensity", TypeF32,
            Offset(cinematicFilterReferenceIntensity, sgMissionLightingFilterData));
   addField("CinematicFilterReferenceColor", TypeColorF,
            Offset(cinematicFilterReferenceColor, sgMissionLightingFilterData));
}

void sgMissionLightingFilterData::packData(BitStream* stream)
{
   // unpackData must read these values in exactly this order and with the matching calls, or every
   // later field is taken from the wrong bits.
   Parent::packData(stream);
   Effects::writeByteFlag(stream, cinematicFilter);
   stream->write(lightingIntensity);
   stream->writeColorF(lightingFilter);
   stream->write(cinematicFilterAmount);
   stream->write(cinematicFilterReferenceIntensity);
   stream->writeColorF(cinematicFilterReferenceColor);
}

void sgMissionLightingFilterData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   Effects::readByteFlag(stream, &cinematicFilter);
   Effects::readFinite(stream, &lightingIntensity);
   stream->readColorF(&lightingFilter);
   Effects::readFinite(stream, &cinematicFilterAmount);
   Effects::readFinite(stream, &cinematicFilterReferenceIntensity);
   stream->readColorF(&cinematicFilterReferenceColor);
}

void applyLightingFilterData(const sgMissionLightingFilterData& data, ColorF& color, ColorF& ambient)
{
   const ColorF& f = data.lightingFilter;
   const F32 i = data.lightingIntensity;
   const F32 factors[4] = {f.red * i, f.green * i, f.blue * i, f.alpha * i};
   filterChannels(color, factors);
   filterChannels(ambient, factors);
   if (!data.cinematicFilter)
      return;
   const ColorF& ref = data.cinematicFilterReferenceColor;
   // The reference is scaled by the same intensity as the light, so apart from clamping, changing
   // the intensity does not turn a bright light into a dim one.
   const F32 diff = (color.red + color.green + color.blue + ambient.red + ambient.green + ambient.blue) -
                    (ref.red + ref.green + ref.blue) * data.cinematicFilterReferenceIntensity * i;
   // Excess brightness counts a quarter as much as a shortfall, so bright lights shift more gently
   // than dim ones.
   const F32 s = diff > 0 ? diff * 0.25f : diff;
   const F32 t = s * data.cinematicFilterAmount * 0.1f;
   const F32 lo = 1 - t, hi = 1 + t;
   const F32 mid = 1 - (1 - std::min(lo, hi)) * 0.5f;
   // Red, green, blue, alpha. With white at full intensity as reference and an amount of 1, colour
   // 1,1,1 and ambient 0.5,0.5,0.5 give diff 1.5 and t 0.0375: red x 0.9625, green x 0.98125, blue
   // x 1.0375 before the clamp. Colour 0.2,0.2,0.2 with black ambient gives t -0.24: red x 1.24,
   // green x 0.88, blue x 0.76.
   const F32 shift[4] = {lo, mid, hi, 1};
   filterChannels(color, shift);
   filterChannels(ambient, shift);
}

void applyMissionLightingFilter(ColorF& color, ColorF& ambient, S32 zone)
{
   SimSet* set = filterSet();
   if (!set)
      return;
   sgMissionLightingFilter* chosen = nullptr;
   sgMissionLightingFilter* outdoor = nullptr;
   for (SimObject* member : *set)
      if (sgMissionLightingFilter* filter = dynamic_cast<sgMissionLightingFilter*>(member))
      {
         const S32 filterZone = filter->getZone();
         // Tested before the outdoor case, so for a light in zone 0 the first outdoor filter wins
         // and ends the search.
         if (filterZone == zone)
         {
            chosen = filter;
            break;
         }
         if (filterZone == 0)
            outdoor = filter;
      }
   if (!chosen)
      chosen = outdoor;
   // A chosen filter without data leaves the colours as they are; there is no second try with the
   // outdoor one.
   if (chosen && chosen->getFilterData())
      applyLightingFilterData(*chosen->getFilterData(), color, ambient);
}

// ---- the filter object -------------------------------------------------------------------------------------

sgMissionLightingFilter::sgMissionLightingFilter()
{
   mTypeMask |= Effects::ObjectTypes::Static | Effects::ObjectTypes::StaticTS | Effects::ObjectTypes::StaticRendered;
   mNetFlags |= Ghostable | ScopeAlways;
}

S32 sgMissionLightingFilter::getZone() const { return mZoneRefHead ? mZoneRefHead->zone : -1; }

bool sgMissionLightingFilter::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box must be set before resetWorldBox, which derives the world box from it.
   mObjBox = UnitCube;
   resetWorldBox();
   setRenderTransform(mObjToWorld);
   // Server objects stay out of the set, so a process running both sides does not find each filter
   // twice.
   if (isGhost())
      if (SimSet* set = filterSet())
      {
         set->addObject(this);
         mInSet = true;
      }
   addToScene();
   return true;
}

void sgMissionLightingFilter::onRemove()
{
   // The set is fetched again because it may have gone before this object; mInSet keeps objects
   // that never joined from searching for it.
   if (mInSet)
      if (SimSet* set = filterSet())
         set->removeObject(this);
   mInSet = false;
   removeFromScene();
   Parent::onRemove();
}

void sgMissionLightingFilter::inspectPostApply()
{
   Parent::inspectPostApply();
   // Marks everything dirty so that ghosts receive an update after an edit.
   setMaskBits(0xFFFFFFFF);
}

bool sgMissionLightingFilter::onNewDataBlock(GameBaseData* dataBlock)
{
   filterData = dynamic_cast<sgMissionLightingFilterData*>(dataBlock);
   return Parent::onNewDataBlock(dataBlock);
}

U32 sgMissionLightingFilter::packUpdate(NetConnection* connection, U32 mask, BitStream* stream)
{
   const U32 retMask = Parent::packUpdate(connection, mask, stream);
   // Written whatever the mask says, so unpackUpdate can read it unconditionally.
   stream->writeAffineTransform(mObjToWorld);
   return retMask;
}

void sgMissionLightingFilter::unpackUpdate(NetConnection* connection, BitStream* stream)
{
   Parent::unpackUpdate(connection, stream);
   Matrix4F transform;
   stream->readAffineTransform(&transform);
   // The transform is read in full before this test, which keeps the stream position right even
   // when the value is dropped and the old transform stays.
   if (!stream->getErrorFlag() && mAllFinite(transform.m, 16))
      setTransform(transform);
}
