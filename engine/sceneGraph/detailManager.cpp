#include "sceneGraph/detailManager.h"

DetailManager* gDetailManager = nullptr;

DetailShapeHooks& detailShapeHooks()
{
   static DetailShapeHooks hooks;
   return hooks;
}

namespace
{
/// The budget: min + (max - min) x scale, with scale 1.
constexpr F32 PolyLimitScale = 1.0f;

template <class Owner> bool ownsRecord(DetailRecord* record, Owner* owner);
template <> bool ownsRecord(DetailRecord* record, TSShapeInstance* owner) { return record && record->instance == owner; }
template <> bool ownsRecord(DetailRecord* record, TSShapePart* owner) { return record && record->part == owner; }
} // namespace

DetailManager::~DetailManager()
{
   for (DetailRecord* record : mActiveRecords)
      delete record;
   for (DetailRecord* record : mFreeRecords)
      delete record;
}

void DetailManager::beginPrep()
{
   mFrameCount++;
   mPrepping = true;
   mPolyCount = 0;
   mPolyLimit = MinPolyLimit + S32(F32(MaxPolyLimit - MinPolyLimit) * PolyLimitScale);
}

void DetailManager::endPrep()
{
   mPrepping = false;
   for (S32 i = S32(mActiveRecords.size()) - 1; i >= 0; --i)
   {
      DetailRecord* record = mActiveRecords[U32(i)];
      if (record->frameStamp == mFrameCount)
         continue;
      record->instance = nullptr;
      record->part = nullptr;
      mActiveRecords.erase(U32(i));
      mFreeRecords.push_back(record);
   }
}

DetailRecord* DetailManager::claimRecord(DetailRecord** slot, TSShapeInstance* instance, TSShapePart* part)
{
   DetailRecord* record = *slot;
   if (instance ? ownsRecord(record, instance) : ownsRecord(record, part))
      return record;
   if (mFreeRecords.empty())
      record = new DetailRecord;
   else
   {
      record = mFreeRecords.last();
      mFreeRecords.pop_back();
   }
   mActiveRecords.push_back(record);
   record->instance = instance;
   record->part = part;
   *slot = record;
   return record;
}

void DetailManager::fill(DetailRecord* record, S32 detail, F32 intraDetail, S32 polyCount)
{
   record->frameStamp = mFrameCount;
   record->detail = detail;
   record->intraDetail = intraDetail;
   mPolyCount += polyCount;
}

void DetailManager::selectPotentialDetails(TSShapeInstance* instance, F32 distance, F32 inverseScale)
{
   const DetailShapeHooks& hooks = detailShapeHooks();
   if (!hooks.chooseInstanceDetail || !hooks.instanceRecord)
      return;
   F32 intra = 0;
   S32 polys = 0;
   const S32 detail = hooks.chooseInstanceDetail(instance, distance * inverseScale, intra, polys);
   if (detail < 0)
      return;
   fill(claimRecord(hooks.instanceRecord(instance), instance, nullptr), detail, intra, polys);
}

void DetailManager::selectPotentialDetails(TSShapePart* part, F32 distance, F32 inverseScale)
{
   const DetailShapeHooks& hooks = detailShapeHooks();
   if (!hooks.choosePartDetail || !hooks.partRecord)
      return;
   F32 intra = 0;
   S32 polys = 0;
   const S32 detail = hooks.choosePartDetail(part, distance * inverseScale, intra, polys);
   if (detail < 0)
      return;
   fill(claimRecord(hooks.partRecord(part), nullptr, part), detail, intra, polys);
}

bool DetailManager::selectDetail(TSShapeInstance* instance)
{
   const DetailShapeHooks& hooks = detailShapeHooks();
   if (!hooks.instanceRecord || !hooks.applyInstanceDetail)
      return false;
   DetailRecord* record = *hooks.instanceRecord(instance);
   if (!ownsRecord(record, instance))
      return false;
   hooks.applyInstanceDetail(instance, record->detail, record->intraDetail);
   return true;
}

bool DetailManager::selectDetail(TSShapePart* part)
{
   const DetailShapeHooks& hooks = detailShapeHooks();
   if (!hooks.partRecord || !hooks.applyPartDetail)
      return false;
   DetailRecord* record = *hooks.partRecord(part);
   if (!ownsRecord(record, part))
      return false;
   hooks.applyPartDetail(part, record->detail, record->intraDetail);
   return true;
}
