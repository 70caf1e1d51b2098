/*
 * Runs a per-frame cycle: preparation asks the hooks for each registered shape's level and stores
 * it in a pooled record, and drawing later applies that record. Instances and parts go through the
 * same templates, which differ only in the hooks and in the owner field they use. Beginning a
 * preparation advances the frame stamp by which its end tells filled records from stale ones, so
 * the two calls must come in pairs.
 */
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

bool ownsRecord(const DetailRecord* record, const TSShapeInstance* owner) { return record && record->instance == owner; }
bool ownsRecord(const DetailRecord* record, const TSShapePart* owner) { return record && record->part == owner; }
void setOwner(DetailRecord* record, TSShapeInstance* owner) { record->instance = owner; }
void setOwner(DetailRecord* record, TSShapePart* owner) { record->part = owner; }
} // namespace

DetailManager::~DetailManager()
{
   // Each record sits in exactly one of the two lists, and the owners' slots only borrow it.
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
   // With scale 1 this is 2000 + 18000 = 20000; a scale of 0.5 would give 11000.
   mPolyLimit = MinPolyLimit + S32(F32(MaxPolyLimit - MinPolyLimit) * PolyLimitScale);
}

void DetailManager::endPrep()
{
   mPrepping = false;
   // Walking backwards keeps the indices still to be visited valid when a record is erased.
   for (S32 i = S32(mActiveRecords.size()) - 1; i >= 0; --i)
   {
      DetailRecord* record = mActiveRecords[U32(i)];
      if (record->frameStamp == mFrameCount)
         continue;
      // The owner's slot may still point at this record. With both links null the ownership test
      // fails there, so the slot needs no clearing.
      record->instance = nullptr;
      record->part = nullptr;
      mActiveRecords.erase(U32(i));
      mFreeRecords.push_back(record);
   }
}

template <class Owner> DetailRecord* DetailManager::claimRecord(DetailRecord** slot, Owner* owner)
{
   // The slot may hold a record that has since gone to another shape, so it counts only if the
   // record names this owner back.
   DetailRecord* record = *slot;
   if (ownsRecord(record, owner))
      return record;
   if (mFreeRecords.empty())
      record = new DetailRecord;
   else
   {
      record = mFreeRecords.last();
      mFreeRecords.pop_back();
   }
   mActiveRecords.push_back(record);
   setOwner(record, owner);
   *slot = record;
   return record;
}

template <class Owner>
void DetailManager::recordDetail(Owner* owner, F32 distance, ChooseHook<Owner> choose, RecordHook<Owner> recordOf)
{
   if (!choose || !recordOf)
      return;
   F32 intra = 0;
   S32 polys = 0;
   const S32 detail = choose(owner, distance, intra, polys);
   if (detail < 0)
      return; // too far to draw: no record
   // An owner that was too far returned above with its old record unstamped, and endPrep then
   // frees that record.
   DetailRecord* record = claimRecord(recordOf(owner), owner);
   record->frameStamp = mFrameCount;
   record->detail = detail;
   record->intraDetail = intra;
   mPolyCount += polys;
}

template <class Owner> bool DetailManager::applyDetail(Owner* owner, ApplyHook<Owner> apply, RecordHook<Owner> recordOf)
{
   if (!apply || !recordOf)
      return false;
   const DetailRecord* record = *recordOf(owner);
   if (!ownsRecord(record, owner))
      return false;
   apply(owner, record->detail, record->intraDetail);
   return true;
}

void DetailManager::selectPotentialDetails(TSShapeInstance* instance, F32 distance, F32 inverseScale)
{
   const DetailShapeHooks& hooks = detailShapeHooks();
   // A distance of 10 with an inverse scale of 0.5 is judged as 5, so the shape gets the level of
   // a nearer one.
   recordDetail(instance, distance * inverseScale, hooks.chooseInstanceDetail, hooks.instanceRecord);
}

void DetailManager::selectPotentialDetails(TSShapePart* part, F32 distance, F32 inverseScale)
{
   const DetailShapeHooks& hooks = detailShapeHooks();
   recordDetail(part, distance * inverseScale, hooks.choosePartDetail, hooks.partRecord);
}

bool DetailManager::selectDetail(TSShapeInstance* instance)
{
   return applyDetail(instance, detailShapeHooks().applyInstanceDetail, detailShapeHooks().instanceRecord);
}

bool DetailManager::selectDetail(TSShapePart* part)
{
   return applyDetail(part, detailShapeHooks().applyPartDetail, detailShapeHooks().partRecord);
}
