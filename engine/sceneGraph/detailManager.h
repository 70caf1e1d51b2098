// The detail manager: remembers, for one prepared frame, the detail level
// chosen for each shape instance or shape part while the scene was being
// prepared, so that drawing uses exactly that level; and keeps the running
// polygon count of the chosen levels.
//
// Concepts:
// - SceneGraph::renderScene brackets the preparation with beginPrep and
//   endPrep; shapes register with selectPotentialDetails while preparing and
//   call selectDetail when they draw (false: no record, draw the fallback).
// - A DetailRecord counts for its owner only while it names the owner. A
//   record not filled in a prepared frame goes back to the free list at that
//   frame's endPrep, without touching its (possibly destroyed) owner.
// - What the manager asks of shapes goes through DetailShapeHooks, filled
//   by the shape code (and by tests); an unset hook records nothing.
//
// Rules: main thread only; records are recycled, a steady scene allocates nothing.
#pragma once

#include "core/dynamicArray.h"
#include "platform/types.h"

class TSShapeInstance;
class TSShapePart;

struct DetailRecord
{
   U32 frameStamp = 0;
   TSShapeInstance* instance = nullptr;
   TSShapePart* part = nullptr;
   S32 detail = 0;
   F32 intraDetail = 0;
};

/// What the manager needs of instances and parts. For a distance, choose*
/// sets the owner's detail and answers it (negative: nothing drawn) with its
/// intra-detail value and polygon count; apply* sets a recorded level;
/// record* answers the owner's record slot.
struct DetailShapeHooks
{
   S32 (*chooseInstanceDetail)(TSShapeInstance* instance, F32 distance, F32& intraDetail, S32& polyCount) = nullptr;
   void (*applyInstanceDetail)(TSShapeInstance* instance, S32 detail, F32 intraDetail) = nullptr;
   DetailRecord** (*instanceRecord)(TSShapeInstance* instance) = nullptr;
   S32 (*choosePartDetail)(TSShapePart* part, F32 distance, F32& intraDetail, S32& polyCount) = nullptr;
   void (*applyPartDetail)(TSShapePart* part, S32 detail, F32 intraDetail) = nullptr;
   DetailRecord** (*partRecord)(TSShapePart* part) = nullptr;
};
DetailShapeHooks& detailShapeHooks();

class DetailManager
{
public:
   static constexpr S32 MinPolyLimit = 2000;
   static constexpr S32 MaxPolyLimit = 20000;

   DetailManager() = default;
   ~DetailManager();
   DetailManager(const DetailManager&) = delete;
   DetailManager& operator=(const DetailManager&) = delete;

   void beginPrep();
   void endPrep();
   /// Records the instance's detail for distance x inverseScale (nothing when too far).
   void selectPotentialDetails(TSShapeInstance* instance, F32 distance, F32 inverseScale);
   void selectPotentialDetails(TSShapePart* part, F32 distance, F32 inverseScale);
   /// Applies the recorded level; false when the owner has no record this frame.
   bool selectDetail(TSShapeInstance* instance);
   bool selectDetail(TSShapePart* part);

   U32 getFrameCount() const { return mFrameCount; }
   S32 getPolyLimit() const { return mPolyLimit; }
   S32 getPolyCount() const { return mPolyCount; }
   bool isPrepping() const { return mPrepping; }
   const DynamicArray<DetailRecord*>& getActiveRecords() const { return mActiveRecords; }
   const DynamicArray<DetailRecord*>& getFreeRecords() const { return mFreeRecords; }

private:
   template <class Owner> using ChooseHook = S32 (*)(Owner*, F32, F32&, S32&);
   template <class Owner> using ApplyHook = void (*)(Owner*, S32, F32);
   template <class Owner> using RecordHook = DetailRecord** (*)(Owner*);

   /// The owner's record if it still names the owner, else a free (or new) one linked to it.
   template <class Owner> DetailRecord* claimRecord(DetailRecord** slot, Owner* owner);
   template <class Owner>
   void recordDetail(Owner* owner, F32 distance, ChooseHook<Owner> choose, RecordHook<Owner> recordOf);
   template <class Owner> bool applyDetail(Owner* owner, ApplyHook<Owner> apply, RecordHook<Owner> recordOf);

   U32 mFrameCount = 0;
   S32 mPolyLimit = MaxPolyLimit;
   bool mPrepping = false;
   S32 mPolyCount = 0;
   DynamicArray<DetailRecord*> mActiveRecords;
   DynamicArray<DetailRecord*> mFreeRecords;
};

/// Made by the game's start-up after the scene graphs, destroyed at shutdown.
extern DetailManager* gDetailManager;
