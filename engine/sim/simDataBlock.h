// Data blocks: shared parameter objects with their own id range.
//
// Data blocks take ids 3 to 4098, ordinary objects ids from 4099 on, so the
// two ranges never meet. Each block joins the data-block group when added and
// carries a modification key (from one program-wide counter) that tells the
// network layer which blocks a client has not yet been sent.
#pragma once

#include "sim/simSet.h"

class BitStream;

class SimDataBlock : public SimObject
{
   typedef SimObject Parent;

public:
   static constexpr U32 FirstDataBlockId = 3;
   static constexpr U32 LastDataBlockId = 4098;

   SimDataBlock() = default;

   /// Gives a block outside the data-block range the next data-block id. False,
   /// with a console error, when the range is used up: the block then keeps no
   /// id and its registration fails rather than taking an ordinary object's id.
   bool assignId();
   U32 getModifiedKey() const { return mModifiedKey; }
   /// Registration; fails at once, taking no object id, after assignId was refused.
   using Parent::registerObject;
   bool registerObject();

   bool onAdd() override;
   void onStaticModified(const char* slotName) override;
   /// Writes the transmitted fields; data-block classes override it.
   virtual void packData(BitStream* stream) {}
   /// Reads what packData wrote, in the same order.
   virtual void unpackData(BitStream* stream) {}
   /// Resolves what the block needs before use; on failure writes a reason
   /// into errorBuffer (at most bufferSize bytes) and returns false.
   virtual bool preload(bool server, char* errorBuffer, U32 bufferSize) { return true; }

   static bool isDataBlockId(U32 id) { return id >= FirstDataBlockId && id <= LastDataBlockId; }
   /// Restarts the id and key counters (deleteDataBlocks).
   static void resetCounters();
   static U32 getNextDataBlockId();
   static U32 getModificationCounter();

   DECLARE_CONOBJECT(SimDataBlock);

private:
   U32 mModifiedKey = 0;
   bool mIdRefused = false;
};

/// The one group "DataBlockGroup"; scripts see it as a SimGroup.
class SimDataBlockGroup : public SimGroup
{
};
