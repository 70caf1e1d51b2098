// CrapItemSet: a character's appearance items (the created character's body
// parts, outfit and colours), found in the character's shape.
//
// Concepts:
// - Slots and types: a mesh named slot_type (the type ends at a further "_"
//   or, without one, at the first "-": "hair_long-b_2" is slot hair, type
//   long-b; "hair_long-b" is type long) is one mesh of a type of a slot.
//   Slots and types keep the order of their first mesh. Exactly one type of
//   a slot is shown (or none: the slot is hidden) by the meshes' enabled
//   flags. Names match by identity or, upper-cased, by substring: the first
//   slot (type) whose name contains the query wins.
// - Colours: three HSV colours per slot (red, green, blue: the toon
//   shader's "redColor", "greenColor", "blueColor" of the meshes whose
//   shader "name" is the slot's). A component of -1 keeps the mesh's own.
// - Body types: single bits (BodyTypes); a type's exclusion mask skips it
//   for body types (always 0 from a shape).
// - Snapshots: the appearance as records by name, which survive a rebuild on
//   another body type's shape; the per-gender memories bring back the last
//   appearance used with the other gender.
// - The ghost record: count, then per changed slot its index, type (255 for
//   none) and nine colour bytes (byte 255 carries "keep", 0..254 carry 0..1).
//
// Rules: main thread only. The owner owns the shape instance and rebuilds or
// drops the set before deleting it. The ghost record is outside input: a
// count or an index beyond the set's items refuses the update
// (NetConnection::setLastError).
#pragma once

#include <vector>

#include "console/console.h"
#include "game/colorHSV.h"
#include "platform/types.h"

class BitStream;
class TSShapeInstance;

class CrapItemSet
{
public:
   /// Bits of each number of the ghost record.
   static constexpr U32 RecordBits = 8;
   /// Colour channels per item in the ghost record (three colours of three).
   static constexpr U32 ColorChannels = 9;
   /// The record byte of a "keep" component (and of no type).
   static constexpr U32 KeepByte = 255;
   /// Slot and type names are compared within this many characters.
   static constexpr U32 NameBytes = 128;
   static constexpr U32 MaxShaders = 256;

   struct BodyType
   {
      U32 bit;
      const char* name; ///< the slot name of its shape folder
      const char* text; ///< the preview's field text
      bool male;
   };
   static const BodyType BodyTypes[5];
   /// The name of a body-type bit; "maleSkinny" for any other value.
   static const char* bodyTypeSlot(U32 bit);
   static bool isMaleBodyType(U32 bit);

   struct Type
   {
      U32 exclusionMask = 0;
      StringTableEntry name = nullptr;
      std::vector<S32> meshes;
   };
   struct Slot
   {
      StringTableEntry name = nullptr;
      std::vector<Type> types;
      ColorHSV colors[3];
      S32 current = -1;
      bool dirty = false;
   };
   struct Record
   {
      StringTableEntry slot = nullptr;
      StringTableEntry type = nullptr;
      ColorHSV colors[3];
   };

   // ---- building ----
   /// Finds the items among the instance's meshes; every item mesh hidden, no type chosen.
   void buildFromShape(TSShapeInstance* instance);
   /// Forgets the instance and the slots (the owner deletes its instance).
   void release();
   TSShapeInstance* getShapeInstance() const { return mInstance; }

   // ---- lookup (unknown names give -1, null or 0) ----
   S32 findItem(const char* name) const;
   bool hasItem(const char* name) const { return findItem(name) >= 0; }
   S32 findItemType(S32 slot, const char* name) const;
   bool hasItemType(const char* slotName, const char* typeName) const;
   U32 getItemCount() const { return U32(mSlots.size()); }
   const Slot* getSlot(U32 i) const { return i < mSlots.size() ? &mSlots[i] : nullptr; }
   StringTableEntry getItemName(U32 i) const { return i < mSlots.size() ? mSlots[i].name : nullptr; }
   U32 getItemTypeCount(const char* slotName) const;
   U32 getItemTypeCountAt(U32 i) const { return i < mSlots.size() ? U32(mSlots[i].types.size()) : 0; }
   StringTableEntry getItemTypeName(U32 i, U32 j) const;
   StringTableEntry getItemTypeNameByIndex(const char* slotName, U32 j) const;
   StringTableEntry getCurrentItemTypeName(const char* slotName) const;
   S32 getCurrentItemTypeIndex(const char* slotName) const;
   /// The neighbouring type's name, wrapping (an unknown type counts as -1).
   StringTableEntry getNextItemType(const char* slotName, const char* typeName) const;
   StringTableEntry getPreviousItemType(const char* slotName, const char* typeName) const;
   /// No type, or no mesh of the slot shown.
   bool isItemHiddenAt(S32 i) const;
   bool isItemHidden(const char* slotName) const { return isItemHiddenAt(findItem(slotName)); }

   // ---- changes ----
   bool setItemType(const char* slotName, const char* typeName);
   /// Selects type j of the slot; false out of range or for a type without a name.
   bool setItemTypeByIndex(const char* slotName, U32 j);
   /// Steps from the current type; see stepItemType.
   void setNextItemType(const char* slotName, U32 bodyType, bool forward);
   /// Steps from index from (-1: none) to the next type not excluded for the body type, and selects it.
   void stepItemType(const char* slotName, S32 from, U32 bodyType, bool forward);
   void hideItem(S32 i);
   void hideItemByName(const char* slotName) { hideItem(findItem(slotName)); }
   /// Stores the colours and tints every mesh of every type of the slot.
   bool setItemColor(const char* slotName, const ColorHSV& c0, const ColorHSV& c1, const ColorHSV& c2);
   bool getItemColors(const char* slotName, ColorHSV* out) const;
   /// Colour k (0..2) of the shown type, read from its meshes (the brightest); (-1, -1, -1, 1) when none.
   ColorHSV getItemColor(const char* slotName, U32 k) const;
   ColorHSV getItemTypeColor(const char* slotName, const char* typeName, U32 k) const;
   void randomize(U32 bodyType);
   /// Picks a random variant of every toon "baseTexture" named prefix_count_index.
   void randomizeTextures();
   void setDefaultAppearance();
   void takeSnapshot(bool isMale);
   void applySnapshot(U32 bodyType);
   const std::vector<Record>& getSnapshot() const { return mSnapshot; }
   /// Tints one mesh (colours of -1 keep the mesh's own components).
   void applyMeshColors(S32 mesh, const ColorHSV* colors, StringTableEntry slotName);

   // ---- ghosting ----
   /// The changed items (count, then per item its index, type and colour
   /// channels); clears their changed flags.
   void packUpdate(BitStream* stream);
   /// Reads packUpdate's record and applies it; false (after setLastError)
   /// for a count or an index beyond the items.
   bool unpackUpdate(BitStream* stream);
   /// The console listing of slots and types.
   void dump() const;

private:
   void selectType(Slot& slot, S32 index, bool markDirty = true);
   void setMeshShown(S32 mesh, bool shown);
   bool isMeshShown(S32 mesh) const;
   void applySlotColors(Slot& slot);
   S32 findItemIn(const std::vector<Slot>& slots, const char* name) const;
   Slot* slotNamed(const char* name);
   const Slot* slotNamed(const char* name) const;

   TSShapeInstance* mInstance = nullptr;
   std::vector<Slot> mSlots;
   std::vector<Record> mSnapshot;
   std::vector<Record> mMaleMemory;
   std::vector<Record> mFemaleMemory;
   bool mMale = true;
};
