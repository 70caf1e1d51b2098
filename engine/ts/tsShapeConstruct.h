// TSShapeConstructor: the data block that extends a shape file with
// sequence files (each under one more alias) and labelled animation
// triggers. Preloading loads the base shape and extends it once
// (`sequencesConstructed`); every later user of that file sees the result.
//
// Rules:
// - "sequence%i" entries hold "file alias"; they are used from 0 up to the
//   first empty one. "animTrigger" assignments are kept sorted in
//   `animTriggers` (at most 254): "sequence position [label]"; the slot
//   number of an entry is its trigger state.
// - Names from the network must be plain relative data paths (no absolute
//   path, "..", backslash or drive letter), and at most 254 triggers are
//   taken from it; anything else is refused before the resource layer
//   sees it.
#pragma once

#include "core/stringTable.h"
#include "sim/simDataBlock.h"
#include "ts/tsShape.h"

class TSShapeConstructor : public SimDataBlock
{
   typedef SimDataBlock Parent;

public:
   static constexpr U32 MaxSequences = 127;
   static constexpr U32 MaxTriggers = TSShape::AnimTriggerSlots;

   TSShapeConstructor();
   ~TSShapeConstructor() override;

   bool onAdd() override;
   void onStaticModified(const char* slotName) override;
   void packData(BitStream* stream) override;
   void unpackData(BitStream* stream) override;
   bool preload(bool server, char* errorBuffer, U32 bufferSize) override;

   /// Whether a received name can be handed to the resource layer.
   static bool isPlainDataPath(const char* path);
   /// Adds a trigger entry in sorted order; false (nothing added) when all 254 slots are used.
   bool insertAnimTrigger(const char* entry);
   /// False after a received block was refused (names or counts).
   bool isValid() const { return mValid; }

   static void initPersistFields();
   DECLARE_CONOBJECT(TSShapeConstructor);

   StringTableEntry baseShape = nullptr;
   StringTableEntry sequences[MaxSequences] = {};
   StringTableEntry animTriggers[MaxTriggers] = {};
   StringTableEntry animTrigger = nullptr;
   U32 animTriggerCount = 0;
   TSShape* shape = nullptr; ///< one reference held

private:
   bool importSequenceEntry(const char* entry, char* errorBuffer, U32 bufferSize);
   void applyAnimTrigger(U32 slot);
   bool mValid = true;
};
